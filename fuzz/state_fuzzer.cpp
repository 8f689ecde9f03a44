// Feeds arbitrary bytes to the processor as a host state block.
#include "HostState.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>

namespace
{
struct Session
{
    juce::ScopedJuceInitialiser_GUI juce;
    BNKelvaneAudioProcessor processor;
};

Session* session = nullptr;

juce::MemoryBlock stateOf (BNKelvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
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

    auto& processor = session->processor;
    processor.setStateInformation (data, (int)size);

    // Whatever was accepted, the block written next must be one the processor reads back.
    const auto written = stateOf (processor);
    if (parseStateBlock (written.getData(), (int)written.getSize()) == nullptr)
        std::abort();
    return 0;
}
