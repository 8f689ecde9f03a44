#pragma once

/*
    The frame every effect module is built on.

    What a new module writes: its own .h and .cpp under modules/, a plain class held by value in FxModuleSet (no
    virtuals), on FrameRoads (FrameRoads.h), which gives it processSample and processBlock from its effect:

        class EchoModule : public FrameRoads<EchoModule>
        {
        public:
            void prepare (const juce::dsp::ProcessSpec&); // message thread or prepareToPlay: store the rate,
                                                          // recompute, size buffers, then reset()
            void reset() noexcept;                        // audio thread: clear running state, keep the controls

            FxModuleFrame frame{-24.0f, 24.0f};           // follow mode, mix, input and output gain (gain limits)
            SweptControl time{250.0f, 10.0f, 2000.0f};    // construction value, lower limit, upper limit
            ControlValue shape{0.0f, 0.0f, 6.0f};         // a control without a `Range` twin

        private:
            friend FrameRoads;
            // One sample of one channel: s.xi is the sample times the input gain, s.f the frame's values.
            forcedinline float effect (const FrameSample& s, int channel) noexcept
            {
                return s.gainOnMix (echoed (s.xi, time.sweep (s.f.t), channel));
            }
            RampedFrameGains gains;                       // the frame's values, its gains on decibel ramps
        };

        // EchoModule.cpp includes "frame/FrameRoadBodies.h" and ends with
        template class FrameRoads<EchoModule>;

    Every place a new module takes, in this order (the README's layout section says more of each):
    - its .h and .cpp under modules/, as above (an effect of another shape stops the build with the frame's message);
    - one row in FxModuleList.h, at its place in the chain, the parameters and the editor's pages: its id, its
      FxModuleSet member, its chain step, its activity flag and the tests' lists of every module follow from it;
    - its header's include in FxModuleSet.h (else the build stops at its type);
    - its row in MODULE_CONTROLS of tools/parameter_declarations.py and the parameter count there, then
      python3 tools/gen_parameter_table.py (which stops, naming both lists, while a module of FxModuleList.h has no
      row; a unit test fails while the generated table is out of date);
    - its setters' rows in EngineSetterList.h (these build without; a unit test names each parameter left without);
    - its row in watchedParameters in core/ParameterPush.cpp and in mixZeroRules in tests/unit/ModuleMixZeroTests.cpp
      (the build stops without them, naming the table and the module);
    - its row in PAGE_MODULES of tools/editor_layout.py, then the editor's generators (the unit tests' build stops
      without it; a 25th module needs a ninth page, its skin and SkinImages::numPages, which the build checks);
    - the new counts in the tests that pin the parameter set, which fail and name themselves.

    The road every sample takes (FrameRoadBodies.h): x itself while the follow mode is Inactive; otherwise the frame's
    values once a frame (progress t, sweep position, mix, input and output gain, FrameValues.h); x through both gains
    while the mix is below 0.001 % (MixOffPass::throughGains); otherwise the effect, which gives its output through
    s.gainOnMix (the output gain on the whole mix). A new module takes these: the default pass and gainOnMix. The
    effect is a forcedinline member, inlined into both calls; a shape other than the one above fails to build.

    Where a module needs more, it adds a hook of the same name and the frame takes it (FrameRoads.h):
    - stereoEffect: both channels of a frame whose mix is on at once, for a stereo block, with stereoState and
      keepStereoState where the block's frames carry state in locals (the de-esser's band splits in lanes);
    - a batched road (Run, takeFrame, finishRun): a stereo block's runs of frames, each frame's controls first and the
      kernel over the run after (the sloped filters, compressor, tape, tremolo, vinyl, chorus, flanger);
    - passes (channels left alone, or everything before prepare), passesFrame, takesStereoFrames, dry (a latency
      delay of the dry signal: the saturation), extraAt (one more argument: the delay's tempo, the vinyl's frame).

    Forms that exist for particular modules, or to keep their recorded bits, rather than for a new module:
    - MixOffPass::throughInputGain with gainOnWet: the output gain on the wet part only (telephone, tape, vibrato);
    - MixOffPass::unchanged: x passes while the mix is off and the gain ramps step only on frames whose mix is on,
      which decides their bits (gate, distortion, saturation);
    - MixOffPass::throughOutputGain (lo-fi) and MixOffPass::none (spread: no mix-off pass);
    - gainOnMixHeld and gainOnWetHeld: the mix held within 0..100 % by a product, whose rounding the gate, the
      compressor and the spread keep; the free outputGainOnMix and outputGainOnWet for values a batched road stored;
    - FrameSharedGains: channel 1 reuses channel 0's values (chorus, flanger, phaser); a gain rule of the module's
      own in place of RampedFrameGains (the exciter's).
    The fade and the sidechain keep calls of their own (no channel; their gains in cells), and the limiter runs once
    per block: processBlock (buffer, stutterPos, stutterLength, refreshPos, refreshLength) and getLatencySamples(),
    its look-ahead, which the engine reports while the limiter is active.

    The engine's setters write the controls from whichever thread changed a parameter, so every control is a
    relaxed atomic: setStart/setEnd/set clamp to the control's limits and ignore NaN; a switch stores value > 0.5, so
    NaN switches it off. Reads are plain loads.
*/

#include "frame/FollowMode.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

/** A control value limited to [minimum, maximum], written by any thread and read by the audio thread. */
class ControlValue
{
public:
    /** Starts at `initial`; later values are clamped to `lo`..`hi`. */
    ControlValue (float initial, float lo, float hi) noexcept : minimum (lo), maximum (hi), value (initial) {}

    /** Stores the value limited to the control's range; NaN leaves the stored value alone. */
    void set (float newValue) noexcept
    {
        if (!std::isnan (newValue))
            value.store (limit (newValue), std::memory_order_relaxed);
    }

    /** The stored value. */
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    /** `newValue` limited to the control's range (NaN stays NaN). */
    float limit (float newValue) const noexcept
    {
        return newValue < minimum ? minimum : (newValue > maximum ? maximum : newValue);
    }

    /** Lowest value the control stores. */
    const float minimum;
    /** Highest value the control stores. */
    const float maximum;

private:
    std::atomic<float> value;
};

/** Position 0..1 inside the slice or the cycle, as a module's follow mode selects. */
inline float moduleProgress (int followMode, int stutterPos, int stutterLength, int refreshPos,
                             int refreshLength) noexcept
{
    float t = 0.0f;
    if (followMode == static_cast<int> (FollowMode::stutter) && stutterLength >= 1)
        t = static_cast<float> (stutterPos) / static_cast<float> (stutterLength);
    else if (followMode == static_cast<int> (FollowMode::refresh) && refreshLength >= 1)
        t = static_cast<float> (refreshPos) / static_cast<float> (refreshLength);
    return t > 0.0f ? std::min (t, 1.0f) : 0.0f;
}

/** Value between a start and an end at progress t; pairs closer than 0.001 hold their start. */
inline float sweepValue (float start, float end, float t) noexcept
{
    return std::abs (end - start) < 0.001f ? start : start + (end - start) * t;
}

/** A start/end pair that a module sweeps over the slice or the cycle; the end is the `Range` twin. */
class SweptControl
{
public:
    /** Both ends start at `initial` and are clamped to `lo`..`hi`. */
    SweptControl (float initial, float lo, float hi) noexcept : startValue (initial, lo, hi), endValue (initial, lo, hi)
    {
    }

    /** Stores the start value, clamped. */
    void setStart (float value) noexcept { startValue.set (value); }
    /** Stores the end value, clamped. */
    void setEnd (float value) noexcept { endValue.set (value); }
    /** The start value. */
    float start() const noexcept { return startValue.get(); }
    /** The end value. */
    float end() const noexcept { return endValue.get(); }
    /** The value at progress t. */
    float sweep (float t) const noexcept { return sweepValue (start(), end(), t); }
    /** `value` limited to the pair's range (NaN stays NaN). */
    float limit (float value) const noexcept { return startValue.limit (value); }

private:
    ControlValue startValue;
    ControlValue endValue;
};

/** An on/off control: values above 0.5 are on. */
class SwitchControl
{
public:
    /** Stores value > 0.5. */
    void set (float value) noexcept { on.store (value > 0.5f, std::memory_order_relaxed); }
    /** True when switched on. */
    bool get() const noexcept { return on.load (std::memory_order_relaxed); }

private:
    std::atomic<bool> on{false};
};

/** A module's `FollowMode`, written by any thread. */
class FollowSetting
{
public:
    /** Stores the value truncated toward zero and clamped to 0..2; NaN leaves the mode alone. */
    void set (float newValue) noexcept
    {
        if (!std::isnan (newValue))
            mode.store (static_cast<int> (juce::jlimit (0.0f, 2.0f, std::trunc (newValue))), std::memory_order_relaxed);
    }

    /** The mode as a `FollowMode` value 0..2. */
    int get() const noexcept { return mode.load (std::memory_order_relaxed); }

    /** True when the module passes audio unchanged. */
    bool isInactive() const noexcept { return get() == static_cast<int> (FollowMode::inactive); }

private:
    std::atomic<int> mode{static_cast<int> (FollowMode::stutter)};
};

/** The follow mode, mix and input/output gains that every module shares. */
struct FxModuleFrame
{
    /** Mix 0..100 %; input and output gains clamped to `gainLo`..`gainHi` dB. */
    FxModuleFrame (float gainLo, float gainHi) noexcept
        : inputGain (0.0f, gainLo, gainHi), outputGain (0.0f, gainLo, gainHi)
    {
    }

    /** Progress 0..1 for this module's follow mode. */
    float progress (int stutterPos, int stutterLength, int refreshPos, int refreshLength) const noexcept
    {
        return moduleProgress (follow.get(), stutterPos, stutterLength, refreshPos, refreshLength);
    }

    /** The position and length this module's follow mode sweeps over; a length of 0 holds the start values. */
    void sweepPosition (int stutterPos, int stutterLength, int refreshPos, int refreshLength, int& pos,
                        int& length) const noexcept
    {
        const int mode = follow.get();
        pos = mode == static_cast<int> (FollowMode::stutter) ? stutterPos : refreshPos;
        length = mode == static_cast<int> (FollowMode::stutter)
                     ? stutterLength
                     : (mode == static_cast<int> (FollowMode::refresh) ? refreshLength : 0);
    }

    /** Stutter, Refresh or Inactive. */
    FollowSetting follow;
    /** Module mix in percent. */
    SweptControl mix{0.0f, 0.0f, 100.0f};
    /** Module input gain in dB. */
    SweptControl inputGain;
    /** Module output gain in dB. */
    SweptControl outputGain;
};
