#pragma once

#include "ParameterTable.h"
#include "PluginProcessor.h"

#include <cmath>

/** Switches on every module that `includeModule(moduleIndex)` accepts, with every start/end pair apart.

    Each module's mix starts at 60 % and sweeps to 100 %; every other end value sits a third of its parameter's
    range away from its start, so every swept control moves across each slice: input gains rise to +16 dB while
    output gains fall to -16 dB, so the chain's level stays in reach of what the modules do to it. The follow modes keep
   their defaults. Parameters are set as a host would, with notification.
*/
template <typename ModuleFilter>
void setModulesSweeping (BNKelvaneAudioProcessor& processor, ModuleFilter includeModule)
{
    for (const auto& info : parameterTable)
    {
        if (info.module < 0 || !includeModule (info.module))
            continue;
        const juce::String id (info.id);
        auto* parameter = processor.apvts.getParameter (info.id);
        if (id.endsWith ("MixRange"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (100.0f));
        else if (id.endsWith ("Mix"))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (60.0f));
        else if (id.endsWith ("OutputRange"))
            parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + 0.67f, 1.0f));
        else if (id.endsWith ("Range"))
            parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + 0.33f, 1.0f));
    }
}

/** Every one of the 24 modules active and sweeping. */
inline void setEveryModuleSweeping (BNKelvaneAudioProcessor& processor)
{
    setModulesSweeping (processor, [] (int) { return true; });
}
