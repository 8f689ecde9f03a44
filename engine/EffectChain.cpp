/*
 * Runs the effect chain on a single sample, and picks, resets and prepares the effect modules.
 * prepareModules decides which modules are active: it stores in activityMask a bit for each module
 * that is not at its defaults, and prepares only those modules. processEffectChain, modulesToRun
 * and resetModules all mask with activityMask. A module that was at its defaults at the last
 * prepareModules call is therefore skipped by all three until prepareModules runs again.
 */
#include "EffectChainSteps.h"

#include <array>

float StutterEngine::processEffectChain (float x, int channel, int stutterPos, int stutterLen, int refreshPosition,
                                         int refreshLen, float bpm, bool playing, int sampleIndex) noexcept
{
    const std::uint32_t mask = activityMask.load (std::memory_order_acquire) & perSampleModules;
    // A channel outside 0..maxChannels-1 or a negative sample index returns the input unchanged.
    if (mask == 0 || channel < 0 || channel >= maxChannels || sampleIndex < 0)
        return x;

    // A block of one frame whose only processed channel is `channel`.
    std::array<float, maxChannels> frame{};
    // The other channels stay zero. Only the first..end channel range is processed, so the other
    // pointers just need valid addresses.
    frame[(size_t)channel] = x;
    std::array<float*, maxChannels> pointers{};
    for (size_t c = 0; c < pointers.size(); ++c)
        pointers[c] = &frame[c];
    ChainBlock block;
    block.channels = pointers.data();
    block.firstChannel = channel;
    block.endChannel = channel + 1;
    block.sampleOffset = sampleIndex;
    block.numSamples = 1;
    // With numSamples 1, each position field points at the single value passed in.
    block.stutterPos = &stutterPos;
    block.stutterLength = &stutterLen;
    block.refreshPos = &refreshPosition;
    block.refreshLength = &refreshLen;
    block.bpm = bpm;
    block.playing = playing;
    runEffectChain (mask, block);
    return frame[(size_t)channel];
}

std::uint32_t StutterEngine::modulesToRun() const noexcept
{
    std::uint32_t mask = activityMask.load (std::memory_order_acquire) & perSampleModules;
    for (int index = 0; index < numFxModules; ++index)
    {
        const auto id = static_cast<FxModuleId> (index);
        if ((mask & bit (id)) == 0)
            continue;
        bool inactive = false;
        // visit takes a non-const set, but the lambda only reads. A module whose follow mode
        // reports inactive is dropped from the returned mask only; activityMask stays as it is.
        const_cast<FxModuleSet&> (modules).visit (id, [&inactive] (const auto& module)
                                                  { inactive = module.frame.follow.isInactive(); });
        if (inactive)
            mask &= ~bit (id);
    }
    return mask;
}

void StutterEngine::resetModules (std::uint32_t modulesToReset) noexcept
{
    // Only modules that are both requested and active are reset.
    const std::uint32_t mask = activityMask.load (std::memory_order_acquire) & modulesToReset;
    for (int index = 0; index < numFxModules; ++index)
    {
        const auto id = static_cast<FxModuleId> (index);
        if ((mask & bit (id)) != 0)
            modules.visit (id, [] (auto& module) { module.reset(); });
    }
}

juce::dsp::ProcessSpec StutterEngine::moduleSpec() const noexcept
{
    return {static_cast<double> (sampleRate), static_cast<juce::uint32> (blockSize),
            static_cast<juce::uint32> (numChannels)};
}

void StutterEngine::prepareModule (FxModuleId id, const juce::dsp::ProcessSpec& spec)
{
    modules.visit (id, [&spec] (auto& module) { module.prepare (spec); });
}

void StutterEngine::prepareModules()
{
    // The only place a module is switched off: whatever is back at its defaults stops running here.
    std::uint32_t mask = 0;
    for (int index = 0; index < numFxModules; ++index)
        if (!isModuleAtDefault (static_cast<FxModuleId> (index)))
            mask |= bit (static_cast<FxModuleId> (index));
    activityMask.store (mask);

    const auto spec = moduleSpec();
    // Modules at their defaults are not prepared here.
    for (int index = 0; index < numFxModules; ++index)
        if ((mask & bit (static_cast<FxModuleId> (index))) != 0)
            prepareModule (static_cast<FxModuleId> (index), spec);
}
