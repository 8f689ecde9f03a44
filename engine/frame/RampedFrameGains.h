#pragma once

#include "dsp/DecibelRamp.h"
#include "frame/FrameValues.h"

/** A frame's values with both swept gains on DecibelRamps (one multiplication a frame each). A second call at the
    same positions (channel 1 of a frame) gives the same values and leaves the ramps as they were. */
class RampedFrameGains
{
public:
    /** The frame's values at `at`; both ramps step to its sweep position. */
    forcedinline FrameValues valuesAt (const FxModuleFrame& frame, const FramePositions& at) noexcept
    {
        FrameValues values = sweptValues (frame, at);
        takeGains (frame, values);
        return values;
    }

    /** The frame's values at `at` for a module whose ramps step only on frames whose mix is on (which frames step a
        ramp decides its bits): false, the ramps left alone and the gains 1, when the mix is off. */
    forcedinline bool valuesWhereMixOn (const FxModuleFrame& frame, const FramePositions& at,
                                        FrameValues& values) noexcept
    {
        values = sweptValues (frame, at);
        if (values.mixOff())
            return false;
        takeGains (frame, values);
        return true;
    }

    /** The per-sample road of `module` (its `frame` the frame) with the output gain on the whole mix: x unchanged
        while the follow mode is Inactive (the ramps left alone), x through both gains while the mix is off,
        otherwise what `(module.*effect) (sample, channel, extra...)` gives (runOnMixAt). */
    template <auto effect, typename Module, typename... Extra>
    forcedinline float runOnMix (Module& module, int channel, float x, const FramePositions& at,
                                 Extra&&... extra) noexcept
    {
        if (module.frame.follow.isInactive())
            return x;
        return runOnMixAt<effect> (module, valuesAt (module.frame, at), channel, x, extra...);
    }

    /** runOnMix for a module whose output gain acts on the wet part only: with the mix off, x through the input gain
        alone. */
    template <auto effect, typename Module, typename... Extra>
    forcedinline float runOnWet (Module& module, int channel, float x, const FramePositions& at,
                                 Extra&&... extra) noexcept
    {
        if (module.frame.follow.isInactive())
            return x;
        return runOnWetAt<effect> (module, valuesAt (module.frame, at), channel, x, extra...);
    }

    /** runOnMix for a module whose ramps step only on frames whose mix is on: with the mix off, x unchanged. */
    template <auto effect, typename Module, typename... Extra>
    forcedinline float runWhereMixOn (Module& module, int channel, float x, const FramePositions& at,
                                      Extra&&... extra) noexcept
    {
        FrameValues f;
        if (module.frame.follow.isInactive() || !valuesWhereMixOn (module.frame, at, f))
            return x;
        return (module.*effect) (FrameSample{x, x * f.gIn, f}, channel, extra...);
    }

    /** Runs the stereo road of `module` over a block that holdsStereoFrames, the output gain on the whole mix: a frame
        whose mix is off passes through both gains; any other takes `(module.*effect) (values, left times the input
        gain, right times it, extra...)`, a forcedinline member giving a StereoSample. */
    template <auto effect, typename Module, typename... Extra>
    forcedinline void runStereoFramesOnMix (Module& module, const ChainBlock& block, Extra&&... extra) noexcept
    {
        runStereoFrames<effect, false> (module, block, extra...);
    }

    /** runStereoFramesOnMix for a module whose output gain acts on the wet part only: a frame whose mix is off passes
        through the input gain alone. */
    template <auto effect, typename Module, typename... Extra>
    forcedinline void runStereoFramesOnWet (Module& module, const ChainBlock& block, Extra&&... extra) noexcept
    {
        runStereoFrames<effect, true> (module, block, extra...);
    }

    /** Runs the stereo road of a module whose ramps step only on frames whose mix is on over a block that
        holdsStereoFrames: a frame whose mix is off passes unchanged; any other takes `(module.*effect) (values, left,
        right, extra...)`, a forcedinline member that works on both samples in place. */
    template <auto effect, typename Module, typename... Extra>
    forcedinline void runStereoFramesWhereMixOn (Module& module, const ChainBlock& block, Extra&&... extra) noexcept
    {
        float* const left = block.channels[0];
        float* const right = block.channels[1];
        for (int i = 0; i < block.numSamples; ++i)
        {
            FrameValues f;
            if (valuesWhereMixOn (module.frame, block.positionsAt (i), f))
                (module.*effect) (f, left[i], right[i], extra...);
        }
    }

    /** Forgets both ramps' anchors. */
    void reset() noexcept
    {
        input.reset();
        output.reset();
    }

private:
    // Steps both ramps to the sweep position of `values` and sets its gains.
    forcedinline void takeGains (const FxModuleFrame& frame, FrameValues& values) noexcept
    {
        values.gIn = input.gainAt (frame.inputGain.start(), frame.inputGain.end(), values.pos, values.length);
        values.gOut = output.gainAt (frame.outputGain.start(), frame.outputGain.end(), values.pos, values.length);
    }

    template <auto effect, bool outputGainOnWet, typename Module, typename... Extra>
    forcedinline void runStereoFrames (Module& module, const ChainBlock& block, Extra&&... extra) noexcept
    {
        float* const left = block.channels[0];
        float* const right = block.channels[1];
        for (int i = 0; i < block.numSamples; ++i)
        {
            const auto f = valuesAt (module.frame, block.positionsAt (i));
            if (f.mixOff())
            {
                if constexpr (outputGainOnWet)
                    f.throughInputGain (left[i], right[i]);
                else
                    f.throughGains (left[i], right[i]);
                continue;
            }
            const StereoSample y = (module.*effect) (f, left[i] * f.gIn, right[i] * f.gIn, extra...);
            left[i] = y.left;
            right[i] = y.right;
        }
    }

    DecibelRamp input;
    DecibelRamp output;
};
