#include "PluginProcessor.h"

#include "ParameterTable.h"

void BNKelvaneAudioProcessor::pushParameter (int index, float value)
{
    switch (index)
    {
        case ParamIndex::input: inputGainDb.store (value); break;
        case ParamIndex::mix: mixPercent.store (value); break;
        case ParamIndex::output: outputGainDb.store (value); break;
        default: break;
    }
}

void BNKelvaneAudioProcessor::updateEngineFromParameters()
{
    for (int index : { ParamIndex::input, ParamIndex::mix, ParamIndex::output })
        pushParameter (index, apvts.getRawParameterValue (ParameterIdStrings::id (index))->load());
}
