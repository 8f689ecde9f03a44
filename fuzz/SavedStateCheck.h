#pragma once

#include "HostState.h"
#include "PluginProcessor.h"

#include <cstdlib>

/** Aborts unless the state block the processor writes now is one it reads back: whatever a load accepted must
    survive the host's next save and reload. */
inline void abortUnlessSavedStateLoads (BNKelvaneAudioProcessor& processor)
{
    juce::MemoryBlock written;
    processor.getStateInformation (written);
    if (parseStateBlock (written.getData(), (int)written.getSize()) == nullptr)
        std::abort();
}
