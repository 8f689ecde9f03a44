/*
 * Carries parameter values into the processor and its StutterEngine. watchedParameters lists the
 * parameters each module's activation watches, and compile-time checks bound each row's length.
 * makeEngineParameterBinding resolves those parameters and the stutter and refresh cycle settings
 * once. engineSetters, built from the engine's setter macros, maps a host index to a member
 * function. pushParameterToEngine calls that function, or sets follow modes by hand when an index
 * has none. The processor's pushParameter keeps input, mix and output in its own atomics, and
 * updateEngineFromParameters replays every value into them.
 */
#include "ParameterPush.h"

#include "OneRowPerModule.h"
#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <array>
#include <initializer_list>

namespace
{
// The parameters each module's activation watches: its first control, mix, input and output (start values only).
struct WatchedRow
{
    FxModuleId module;
    std::initializer_list<int> parameters;
};

// The order of rows does not matter, because the binding indexes its arrays by each row's module.
constexpr WatchedRow watchedParameters[]{
    {FxModuleId::gate,
     {ParamIndex::gateThreshold, ParamIndex::gateMix, ParamIndex::gateAttack, ParamIndex::gateRelease,
      ParamIndex::gateInput, ParamIndex::gateOutput}},
    {FxModuleId::sidechain,
     {ParamIndex::sidechainVol, ParamIndex::sidechainMix, ParamIndex::sidechainInput, ParamIndex::sidechainOutput}},
    {FxModuleId::fade, {ParamIndex::fadeVol, ParamIndex::fadeMix, ParamIndex::fadeInput, ParamIndex::fadeOutput}},
    {FxModuleId::lopass,
     {ParamIndex::lopassFreq, ParamIndex::lopassMix, ParamIndex::lopassQ, ParamIndex::lopassInput,
      ParamIndex::lopassOutput}},
    {FxModuleId::hipass,
     {ParamIndex::hipassFreq, ParamIndex::hipassMix, ParamIndex::hipassQ, ParamIndex::hipassInput,
      ParamIndex::hipassOutput}},
    {FxModuleId::telephone,
     {ParamIndex::telephonePeak, ParamIndex::telephoneMix, ParamIndex::telephoneInput, ParamIndex::telephoneOutput}},
    {FxModuleId::saturation,
     {ParamIndex::saturationDrive, ParamIndex::saturationMix, ParamIndex::saturationInput,
      ParamIndex::saturationOutput}},
    {FxModuleId::distortion,
     {ParamIndex::distortionDrive, ParamIndex::distortionMix, ParamIndex::distortionInput,
      ParamIndex::distortionOutput}},
    {FxModuleId::exciter,
     {ParamIndex::exciterFreq, ParamIndex::exciterMix, ParamIndex::exciterInput, ParamIndex::exciterOutput}},
    {FxModuleId::bitcrusher,
     {ParamIndex::bitcrusherBit, ParamIndex::bitcrusherMix, ParamIndex::bitcrusherInput, ParamIndex::bitcrusherOutput}},
    {FxModuleId::lofi, {ParamIndex::lofiDegrade, ParamIndex::lofiMix, ParamIndex::lofiInput, ParamIndex::lofiOutput}},
    {FxModuleId::vinyl, {ParamIndex::vinylAge, ParamIndex::vinylMix, ParamIndex::vinylInput, ParamIndex::vinylOutput}},
    {FxModuleId::vibrato,
     {ParamIndex::vibratoRate, ParamIndex::vibratoMix, ParamIndex::vibratoInput, ParamIndex::vibratoOutput}},
    {FxModuleId::tremolo,
     {ParamIndex::tremoloSpeed, ParamIndex::tremoloMix, ParamIndex::tremoloInput, ParamIndex::tremoloOutput}},
    {FxModuleId::tapesim,
     {ParamIndex::tapesimWow, ParamIndex::tapesimMix, ParamIndex::tapesimInput, ParamIndex::tapesimOutput}},
    {FxModuleId::chorus,
     {ParamIndex::chorusDepth, ParamIndex::chorusMix, ParamIndex::chorusInput, ParamIndex::chorusOutput}},
    {FxModuleId::flanger,
     {ParamIndex::flangerDepth, ParamIndex::flangerMix, ParamIndex::flangerInput, ParamIndex::flangerOutput}},
    {FxModuleId::phaser,
     {ParamIndex::phaserDepth, ParamIndex::phaserMix, ParamIndex::phaserInput, ParamIndex::phaserOutput}},
    {FxModuleId::deesser,
     {ParamIndex::deesserFreq, ParamIndex::deesserMix, ParamIndex::deesserInput, ParamIndex::deesserOutput}},
    {FxModuleId::delay, {ParamIndex::delayTime, ParamIndex::delayMix, ParamIndex::delayInput, ParamIndex::delayOutput}},
    {FxModuleId::reverb,
     {ParamIndex::reverbTail, ParamIndex::reverbMix, ParamIndex::reverbInput, ParamIndex::reverbOutput}},
    {FxModuleId::spread,
     {ParamIndex::spreadWidth, ParamIndex::spreadMix, ParamIndex::spreadInput, ParamIndex::spreadOutput}},
    {FxModuleId::compressor,
     {ParamIndex::compressorThreshold, ParamIndex::compressorMix, ParamIndex::compressorInput,
      ParamIndex::compressorOutput}},
    {FxModuleId::limiter,
     {ParamIndex::limiterThreshold, ParamIndex::limiterMix, ParamIndex::limiterInput, ParamIndex::limiterOutput}},
};

// KELVANE_ONE_ROW_PER_MODULE is expanded over watchedParameters once for each module that
// KELVANE_FX_MODULES lists.
#define KELVANE_CHECK_WATCHED(id, Type) KELVANE_ONE_ROW_PER_MODULE (watchedParameters, id)
KELVANE_FX_MODULES (KELVANE_CHECK_WATCHED, KELVANE_CHECK_WATCHED)
#undef KELVANE_CHECK_WATCHED

constexpr bool everyRowFitsTheBinding()
{
    for (const auto& row : watchedParameters)
        if (row.parameters.size() > (size_t)EngineParameterBinding::maxWatched)
            return false;
    return true;
}
static_assert (everyRowFitsTheBinding(), "watchedParameters has a row longer than EngineParameterBinding::maxWatched");

std::array<EngineSetter, numParameters> makeEngineSetters()
{
    // The array is value-initialised, so every index without a setter is nullptr, which
    // pushParameterToEngine takes as the cue for its switch.
    std::array<EngineSetter, numParameters> setters{};
// An entry with id x and Name X fills index x with setX and index xRange with setXRange.
#define KELVANE_PAIR_SWEPT(id, Name, ...)                                                                              \
    setters[ParamIndex::id] = &StutterEngine::set##Name;                                                               \
    setters[ParamIndex::id##Range] = &StutterEngine::set##Name##Range;
#define KELVANE_PAIR_ONE(id, Name, ...) setters[ParamIndex::id] = &StutterEngine::set##Name;
    // The last three entry kinds each fill one index.
    KELVANE_ENGINE_SETTERS (KELVANE_PAIR_SWEPT, KELVANE_PAIR_ONE, KELVANE_PAIR_ONE, KELVANE_PAIR_ONE)
#undef KELVANE_PAIR_SWEPT
#undef KELVANE_PAIR_ONE
    return setters;
}

// Built when the module loads, so no push ever builds it on the audio thread.
const std::array<EngineSetter, numParameters> engineSetters = makeEngineSetters();

const juce::String& idOf (int index) { return ParameterIdStrings::id (index); }
} // namespace

EngineParameterBinding makeEngineParameterBinding (juce::AudioProcessorValueTreeState& state)
{
    EngineParameterBinding binding;
    binding.stutter = {state.getRawParameterValue (idOf (ParamIndex::stutterSync)),
                       state.getRawParameterValue (idOf (ParamIndex::stutterTimeFree)),
                       state.getRawParameterValue (idOf (ParamIndex::stutterTimeBpm))};
    binding.refresh = {state.getRawParameterValue (idOf (ParamIndex::refreshSync)),
                       state.getRawParameterValue (idOf (ParamIndex::refreshTimeFree)),
                       state.getRawParameterValue (idOf (ParamIndex::refreshTimeBpm))};

    for (const auto& row : watchedParameters)
    {
        // The module's enumerator value indexes both watched and watchedCount.
        const auto module = static_cast<size_t> (row.module);
        int count = 0;
        for (int index : row.parameters)
            binding.watched[module][(size_t)count++] = state.getParameter (idOf (index));
        binding.watchedCount[module] = count;
    }
    return binding;
}

EngineSetter engineSetterFor (int parameterIndex) noexcept
{
    // An index outside the table yields nullptr, so the push falls to the switch, which ignores
    // it.
    return parameterIndex >= 0 && parameterIndex < numParameters ? engineSetters[(size_t)parameterIndex] : nullptr;
}

void pushParameterToEngine (StutterEngine& engine, int parameterIndex, float value)
{
    // A setter always wins; the switch below is reached only for indices without one.
    if (const auto setter = engineSetterFor (parameterIndex))
    {
        (engine.*setter) (value);
        return;
    }

    auto& m = engine.modules;
    switch (parameterIndex)
    {
        case ParamIndex::gateFollow:
            m.gate.frame.follow.set (value);
            break;
        case ParamIndex::fadeFollow:
            m.fade.frame.follow.set (value);
            break;
        case ParamIndex::lopassFollow:
            m.lopass.frame.follow.set (value);
            break;
        case ParamIndex::hipassFollow:
            m.hipass.frame.follow.set (value);
            break;
        case ParamIndex::telephoneFollow:
            m.telephone.frame.follow.set (value);
            break;
        case ParamIndex::sidechainFollow:
            // A NaN is ignored. Other values are truncated, then clamped to -1..3: 2.7 gives 2, 5
            // gives 3, -4 gives -1, and -0.5 gives 0.
            if (!std::isnan (value))
                m.sidechain.setFollow (static_cast<int> (juce::jlimit (-1.0f, 3.0f, std::trunc (value))));
            break;
        // Any other index without a setter has no engine effect.
        default:
            break;
    }
}

void BNKelvaneAudioProcessor::pushParameter (int index, float value)
{
    switch (index)
    {
        case ParamIndex::input:
            // The three master values stay on the processor, not in the engine.
            inputGainDb.store (value);
            break;
        case ParamIndex::mix:
            mixPercent.store (value);
            break;
        case ParamIndex::output:
            outputGainDb.store (value);
            break;
        default:
            pushParameterToEngine (stutterEngine, index, value);
            break;
    }
}

void BNKelvaneAudioProcessor::updateEngineFromParameters()
{
    // getRawParameterValue gives the real, denormalised value, which is what the setters take. The
    // loop covers gateFollow to the last index, and input, mix and output are pushed after it.
    for (int index = ParamIndex::gateFollow; index < numParameters; ++index)
        pushParameter (index, apvts.getRawParameterValue (idOf (index))->load());
    for (int index : {ParamIndex::input, ParamIndex::mix, ParamIndex::output})
        pushParameter (index, apvts.getRawParameterValue (idOf (index))->load());
}
