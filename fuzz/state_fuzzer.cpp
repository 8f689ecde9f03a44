// Feeds arbitrary bytes to the processor as a host state block.
#include "PluginProcessor.h"
#include "SavedStateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace
{
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;
    BNKelvaneAudioProcessor processor;
};

Session* session = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    session = new Session(); // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;

    session->processor.setStateInformation (data, (int)size);
    abortUnlessSavedStateLoads (session->processor);
    return 0;
}
