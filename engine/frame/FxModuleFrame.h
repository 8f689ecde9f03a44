#pragma once

/*
    The frame every effect module is built on.

    A module is a plain class held by value in StutterEngine's FxModuleSet: no base class, no virtuals.
    It holds its controls as public fields and offers the calls that the chain driver makes directly:

        FxModuleFrame frame { -24.0f, 24.0f };        // follow mode, mix, input and output gain (gain limits)
        SweptControl threshold { -30.0f, -80.0f, 0.0f }; // construction value, lower limit, upper limit
        ControlValue shape { 0.0f, 0.0f, 6.0f };       // a control without a `Range` twin

        void prepare (const juce::dsp::ProcessSpec&); // message thread or prepareToPlay: store the rate,
                                                      // recompute, size buffers, then reset()
        void reset();                                 // audio thread: clear running state, keep the controls
        void processBlock (const ChainBlock&);        // audio thread: the whole block in place, frame by frame
        float processSample (float x, int channel, int stutterPos, int stutterLength,
                             int refreshPos, int refreshLength); // one sample, channel 0 before channel 1

    The engine runs each active module over the whole block in chain order (ChainBlock carries the per-sample
    cycle positions), so a module's loop stays tight. processBlock is usually processFramesOf (*this, block), or
    processFramesOf<&Module::processSampleInline> (*this, block) where a private forcedinline member holds the
    per-sample work: the compiler leaves a processSample defined in the .cpp out of line (a call per sample and
    channel) unless it is forced. A module that runs both channels of a frame together takes a block that
    holdsStereoFrames through forEachStereoFrame<&Module::stereoFrame> (*this, block) (StereoFrames.h), a
    forcedinline member for one frame, and any other block sample by sample.

    The frame's values (progress t, sweep position, mix, input and output gain) come once a frame for both channels
    from RampedFrameGains (the gains on DecibelRamps, FrameValues.h), and a module sweeps its own pairs with t. The
    frame runs each sample's road around the module's effect, a forcedinline member that gets the sample times the
    input gain and the frame's values and gives the output through one of the frame's forms:

        forcedinline float effect (const FrameSample& s, int channel)
        {
            return s.gainOnMix (shaped (s.xi, threshold.sweep (s.f.t)));
        }
        ... return gains.runOnMix<&Module::effect> (*this, channel, x, {stutterPos, stutterLength, refreshPos,
                                                                      refreshLength});

    runOnMix gives x itself while the follow mode is Inactive and x through both gains while the mix is off;
    runOnWet is the same for a module whose output gain acts on the wet part only (with the mix off, x through the
    input gain alone), runWhereMixOn for one whose ramps step only on frames whose mix is on (which frames step a
    ramp decides its bits). runStereoFramesOnMix and its kin run a stereo block's frames the same way, and
    FrameSharedGains::forEachRun hands a module the values of a run of frames. The output forms are
    FrameValues::gainOnMix, gainOnWet and their Held kin, on floats or on FloatLanes. An effect handed in as a
    lambda would be left a call per sample; a forcedinline member is inlined.
    The limiter runs once per block instead: processBlock (buffer, stutterPos, stutterLength, refreshPos,
    refreshLength) and getLatencySamples(), its look-ahead, which the engine reports while the limiter is active.

    The engine's setters write the controls from whichever thread changed a parameter, so every control is a
    relaxed atomic: setStart/setEnd/set clamp to the control's limits and ignore NaN; reads are plain loads.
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
