// Feeds arbitrary bytes to the preset manager as a user preset file.
#include "PluginProcessor.h"
#include "PresetManager.h"
#include "SavedStateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdlib>

namespace
{
struct Session
{
    Session()
    {
        // The manager makes its folder under the documents folder; keep that inside a scratch home.
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        manager = std::make_unique<PresetManager> (processor);
    }

    // tools/run-fuzzers.sh hands over a scratch folder that it removes when the run ends.
    static juce::File scratchHome()
    {
        if (const char* given = std::getenv ("KELVANE_FUZZ_HOME");
            given != nullptr && juce::File::isAbsolutePath (given))
            return juce::File (given);
        return juce::File::createTempFile ("kelvane-fuzz-home");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File home{scratchHome()};
    juce::File input{home.getChildFile ("input.kl2p")};
    BNKelvaneAudioProcessor processor;
    std::unique_ptr<PresetManager> manager;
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
    if (size > 1 << 20 || !session->input.replaceWithData (data, size))
        return 0;

    session->manager->loadPresetFile (session->input);

    abortUnlessSavedStateLoads (session->processor);
    return 0;
}
