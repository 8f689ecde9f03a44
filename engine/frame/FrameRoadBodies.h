/*
 * Supplies the bodies of FrameRoads' calls, which route each block or sample to one of three
 * roads. processBlock sends a block whose channels 0 and 1 are both processed to the module's
 * stereo effect (stereoFrames) or batched road (runsOfFrames) when the module declares one, and
 * any other block to eachSample, which calls sampleRoad per channel of each frame. Each road takes
 * the frame's values from the module's `gains`, handles a frame whose mix is off through
 * mixOffSample according to MixOffPass, and otherwise hands the samples to the module's effect. A
 * stereo state, if the module has one, is fetched with stereoState before the first frame and
 * given back with keepStereoState after the last.
 */
#pragma once

// The bodies of FrameRoads' calls. Only a module's .cpp includes this header, where it instantiates them once
// (`template class FrameRoads<Module, ...>;`) with the module's effect inlined into their loops; everything else
// calls that instantiation.

#include "frame/FrameRoads.h"
#include "frame/StereoFrames.h"

#include <algorithm>
#include <type_traits>

template <typename Module, MixOffPass mixOffPass, typename... Extra>
constexpr bool FrameRoads<Module, mixOffPass, Extra...>::hasStereoEffect() noexcept
{
    // A module without its own stereoEffect names the inherited declaration here, whose pointer
    // type belongs to FrameRoads, so the types match and this is false; a module's own member
    // gives a Module pointer type and the types differ.
    return !std::is_same_v<decltype (&Module::stereoEffect), decltype (&FrameRoads::stereoEffect)>;
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
constexpr bool FrameRoads<Module, mixOffPass, Extra...>::hasRuns() noexcept
{
    // Module::Run resolves to the frame's declared-only Run unless the module declares its own,
    // the same test as hasStereoEffect.
    return !std::is_same_v<typename Module::Run, typename FrameRoads::Run>;
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
constexpr bool FrameRoads<Module, mixOffPass, Extra...>::hasDry() noexcept
{
    return !std::is_same_v<decltype (&Module::dry), decltype (&FrameRoads::dry)>;
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
float FrameRoads<Module, mixOffPass, Extra...>::processSample (float x, int channel, int stutterPos, int stutterLength,
                                                               int refreshPos, int refreshLength,
                                                               Extra... extra) noexcept
{
    return sampleRoad (x, channel, {stutterPos, stutterLength, refreshPos, refreshLength}, extra...);
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
void FrameRoads<Module, mixOffPass, Extra...>::processBlock (const ChainBlock& block) noexcept
{
    // Both roads take frames together, so neither gets a per-channel path; a module declaring both
    // stops the build here.
    static_assert (!(hasStereoEffect() && hasRuns()), "a module has a stereo effect or a batched road, not both");
    if constexpr (hasStereoEffect() || hasRuns())
    {
        bool together = holdsStereoFrames (block);
        if constexpr (hasRuns())
            together = together || (Module::Run::takesMono && holdsWholeFrames (block));
        // A block with channel 0 or 1 passed, or a module not ready for stereo frames, falls
        // through to the per-sample road.
        if (together && !self().passes (0) && !self().passes (1) && self().takesStereoFrames())
        {
            // Leaving the block untouched gives what the per-sample road gives while Inactive: x
            // itself for every sample.
            if (self().frame.follow.isInactive())
                return;
            if constexpr (hasRuns())
                runsOfFrames (block);
            else
                stereoFrames (block);
            return;
        }
    }
    eachSample (block);
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
template <typename>
forcedinline float FrameRoads<Module, mixOffPass, Extra...>::mixOffSample (float d, float xi,
                                                                           const FrameValues& f) noexcept
{
    // The else branch is MixOffPass::unchanged and none: the dry sample as it is.
    if constexpr (mixOffPass == MixOffPass::throughGains)
        return f.gOut * xi;
    else if constexpr (mixOffPass == MixOffPass::throughInputGain)
        return xi;
    else if constexpr (mixOffPass == MixOffPass::throughOutputGain)
        return d * f.gOut;
    else
        return d;
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
template <typename>
forcedinline float FrameRoads<Module, mixOffPass, Extra...>::sampleRoad (float x, int channel, const FramePositions& at,
                                                                         Extra... extra) noexcept
{
    static_assert (
        std::is_same_v<decltype (&Module::effect), float (Module::*) (const FrameSample&, int, Extra...) noexcept>,
        "a module's effect: float effect (const FrameSample& s, int channel[, extra]) noexcept");
    auto& module = self();
    // These checks come before dry and the gains, so a passed sample advances neither a dry delay
    // nor the gain ramps.
    if (module.frame.follow.isInactive() || module.passes (channel) || module.passesFrame (at))
        return x;
    // The dry hook runs for every sample that is not passed, mix on or off, so a latency delay of
    // the dry signal stays in step.
    const float d = module.dry (x, channel);
    FrameValues f;
    if constexpr (mixOffPass == MixOffPass::unchanged)
    {
        // A false return means the mix is off; the ramps have not stepped, and the dry sample goes
        // out.
        if (!module.gains.valuesWhereMixOn (module.frame, at, f))
            return d;
    }
    else
    {
        // The channel lets a gain rule such as FrameSharedGains reuse channel 0's values for
        // channel 1.
        f = module.gains.valuesAt (module.frame, channel, at);
    }
    const float xi = x * f.gIn;
    if constexpr (mixOffPass != MixOffPass::unchanged && mixOffPass != MixOffPass::none)
        if (f.mixOff())
            return mixOffSample (d, xi, f);
    // For example, a mix of 0.0005 % is mixOff and never reaches this call; under throughGains it
    // gives gOut * x * gIn.
    return module.effect (FrameSample{d, xi, f, at}, channel, extra...);
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
template <typename>
forcedinline void FrameRoads<Module, mixOffPass, Extra...>::eachSample (const ChainBlock& block) noexcept
{
    // Written out rather than handed a lambda, which the compiler may split and share with the out-of-line
    // processSample, putting a call per sample back.
    for (int i = 0; i < block.numSamples; ++i)
    {
        // Positions are read once per frame and shared by its channels.
        const FramePositions at = block.positionsAt (i);
        for (int c = block.firstChannel; c < block.endChannel; ++c)
        {
            if constexpr (sizeof...(Extra) == 0)
                block.channels[c][i] = sampleRoad (block.channels[c][i], c, at);
            else
                block.channels[c][i] = sampleRoad (block.channels[c][i], c, at, self().extraAt (block, i));
        }
    }
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
template <typename>
void FrameRoads<Module, mixOffPass, Extra...>::stereoFrames (const ChainBlock& block) noexcept
{
    if constexpr (hasStereoEffect())
    {
        auto& module = self();
        // The state lives in locals across the loop and goes back to the module only after the
        // last frame.
        auto state = module.stereoState (block);
        using State = decltype (state);
        constexpr bool hasState = !std::is_same_v<State, NoStereoState>;
        if constexpr (hasState)
            static_assert (
                std::is_same_v<decltype (&Module::stereoEffect),
                               StereoSample (Module::*) (const StereoFrameSample&, Extra..., State&) noexcept>,
                "a module's stereo effect with a state: StereoSample stereoEffect (const StereoFrameSample& s[, "
                "extra], State& state) noexcept");
        else
            static_assert (std::is_same_v<decltype (&Module::stereoEffect),
                                          StereoSample (Module::*) (const StereoFrameSample&, Extra...) noexcept>,
                           "a module's stereo effect: StereoSample stereoEffect (const StereoFrameSample& s[, extra]) "
                           "noexcept");
        float* const left = block.channels[0];
        float* const right = block.channels[1];
        for (int i = 0; i < block.numSamples; ++i)
        {
            const FramePositions at = block.positionsAt (i);
            // A passed frame keeps its samples, and the dry hook is not called for it.
            if (module.passesFrame (at))
                continue;
            // The samples are read once the frame's values are taken: the gains' state could share their memory as
            // far as the compiler knows, and samples read before would have to be kept across it.
            FrameValues f;
            bool mixOn = true;
            if constexpr (mixOffPass == MixOffPass::unchanged)
                mixOn = module.gains.valuesWhereMixOn (module.frame, at, f);
            else
                f = module.gains.valuesAt (module.frame, 0, at);
            StereoFrameSample s;
            s.x.left = module.dry (left[i], 0);
            s.x.right = module.dry (right[i], 1);
            // The mix is off under MixOffPass::unchanged; without a dry hook of its own the dry
            // pair equals the buffer, so nothing is written.
            if (!mixOn)
            {
                if constexpr (hasDry())
                {
                    left[i] = s.x.left;
                    right[i] = s.x.right;
                }
                continue;
            }
            if constexpr (mixOffPass != MixOffPass::unchanged && mixOffPass != MixOffPass::none)
            {
                if (f.mixOff())
                {
                    // The mix-off pass takes the dry pair as d and the buffer's samples times gIn
                    // as xi.
                    left[i] = mixOffSample (s.x.left, left[i] * f.gIn, f);
                    right[i] = mixOffSample (s.x.right, right[i] * f.gIn, f);
                    continue;
                }
            }
            // xi comes from the buffer, not from the dry pair, which the dry hook may have
            // delayed.
            s.xi.left = left[i] * f.gIn;
            s.xi.right = right[i] * f.gIn;
            s.f = f;
            s.at = at;
            StereoSample y;
            if constexpr (sizeof...(Extra) == 0 && !hasState)
                y = module.stereoEffect (s);
            else if constexpr (sizeof...(Extra) == 0)
                y = module.stereoEffect (s, state);
            else if constexpr (!hasState)
                y = module.stereoEffect (s, module.extraAt (block, i));
            else
                y = module.stereoEffect (s, module.extraAt (block, i), state);
            left[i] = y.left;
            right[i] = y.right;
        }
        module.keepStereoState (state);
    }
}

template <typename Module, MixOffPass mixOffPass, typename... Extra>
template <typename>
void FrameRoads<Module, mixOffPass, Extra...>::runsOfFrames (const ChainBlock& block) noexcept
{
    if constexpr (hasRuns())
    {
        using ModuleRun = typename Module::Run;
        static_assert (mixOffPass != MixOffPass::unchanged, "a batched road steps the gain ramps at every frame");
        static_assert (std::is_same_v<decltype (&Module::takeFrame),
                                      void (Module::*) (ModuleRun&, int, int, const StereoFrameSample&) noexcept>,
                       "a batched road's takeFrame: void takeFrame (Run&, int k, int i, const StereoFrameSample& s) "
                       "noexcept");
        auto& module = self();
        auto state = module.stereoState (block);
        using State = decltype (state);
        constexpr bool hasState = !std::is_same_v<State, NoStereoState>;
        if constexpr (hasState)
            static_assert (std::is_same_v<decltype (&Module::finishRun),
                                          void (Module::*) (ModuleRun&, int, int, const ChainBlock&, State&) noexcept>,
                           "a batched road's finishRun with a state: void finishRun (Run&, int start, int count, const "
                           "ChainBlock&, State&) noexcept");
        else
            static_assert (std::is_same_v<decltype (&Module::finishRun),
                                          void (Module::*) (ModuleRun&, int, int, const ChainBlock&) noexcept>,
                           "a batched road's finishRun: void finishRun (Run&, int start, int count, const ChainBlock&) "
                           "noexcept");
        ModuleRun run;
        float* const left = block.channels[0];
        // A mono block has no right channel; right stays null and hasRight below is false.
        float* const right = block.endChannel > 1 ? block.channels[1] : nullptr;
        // A Run that does not take mono only reaches this road for a stereo block, so right is set
        // whenever takesMono is false.
        const bool hasRight = !ModuleRun::takesMono || right != nullptr;
        int lastTaken = -1;
        // Runs hold at most capacity frames; with capacity 64 and 150 samples the starts are 0, 64
        // and 128, the last run covering 22 frames.
        for (int start = 0; start < block.numSamples; start += ModuleRun::capacity)
        {
            const int end = std::min (start + ModuleRun::capacity, block.numSamples);
            // count counts the slots taken, so a passed or mix-off frame leaves no slot, and slot
            // k can lag behind i - start.
            int count = 0;
            for (int i = start; i < end; ++i)
            {
                const FramePositions at = block.positionsAt (i);
                if (module.passesFrame (at))
                    continue;
                // The run form of valuesAt, called without a channel; the last frame's values are
                // kept separately after the loop.
                const FrameValues f = module.gains.valuesAt (module.frame, at);
                // Set before the mix-off check, so a frame handled by the mix-off pass can still
                // be the last one kept.
                lastTaken = i;
                StereoFrameSample s;
                s.x.left = left[i];
                s.x.right = hasRight ? right[i] : 0.0f;
                s.xi.left = s.x.left * f.gIn;
                s.xi.right = s.x.right * f.gIn;
                // A Run that takes mix-off frames gets them through takeFrame and passes them
                // itself.
                if constexpr (!ModuleRun::takesMixOff && mixOffPass != MixOffPass::none)
                {
                    if (f.mixOff())
                    {
                        left[i] = mixOffSample (s.x.left, s.xi.left, f);
                        if (hasRight)
                            right[i] = mixOffSample (s.x.right, s.xi.right, f);
                        continue;
                    }
                }
                s.f = f;
                s.at = at;
                module.takeFrame (run, count++, i, s);
            }
            // finishRun is called for every run, even when count is 0 because every frame was
            // passed or mix-off.
            if constexpr (hasState)
                module.finishRun (run, start, count, block, state);
            else
                module.finishRun (run, start, count, block);
        }
        module.keepStereoState (state);
        // The last frame's values, for a per-sample call that finishes it.
        if (lastTaken >= 0)
            module.gains.keepFrameAt (module.frame, block.positionsAt (lastTaken));
    }
}
