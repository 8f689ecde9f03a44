#pragma once

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "SweepingValue.h"

/** Switches on every module that `includeModule(moduleIndex)` accepts, with every start/end pair apart (see
    `sweepingValue`). Parameters are set as a host would, with notification. */
template <typename ModuleFilter>
void setModulesSweeping (BNKelvaneAudioProcessor& processor, ModuleFilter includeModule)
{
    for (const auto& info : parameterTable)
    {
        if (info.module < 0 || !includeModule (info.module))
            continue;
        auto* parameter = processor.apvts.getParameter (info.id);
        const float value = sweepingValue (info.id, parameter->getValue(), info.min, info.max);
        if (value != parameter->getValue())
            parameter->setValueNotifyingHost (value);
    }
}

/** Every one of the 24 modules active and sweeping. */
inline void setEveryModuleSweeping (BNKelvaneAudioProcessor& processor)
{
    setModulesSweeping (processor, [] (int) { return true; });
}
