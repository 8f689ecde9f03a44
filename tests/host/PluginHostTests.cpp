/*
 * Loads the plug-in's VST3 bundle through JUCE's host classes and checks what a host sees of it.
 * The checks cover the scan's description and class id, the program list read through the SDK's
 * unit interface, and the accepted bus layouts. They also cover parameter names and defaults, the
 * global gains and mix acting on audio, a state round trip, separate instances, and the editor's
 * life in a desktop window. Each test loads its own instance, or two, at 48 kHz with 512-sample
 * blocks where audio is involved.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Two-channel sine of amplitude 0.4, channel 1 phase-shifted by 0.5 rad, so a channel swap or gain
// error shows in the comparison.
juce::AudioBuffer<float> makeSine (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, 0.4f * std::sin (0.013f * (float) i + 0.5f * (float) c));
    return buffer;
}

// ASSERT_NE in this void helper returns only from the helper; the calling test records the failure
// and carries on.
void setReal (juce::AudioPluginInstance& plugin, const juce::String& id, float normalised)
{
    auto* parameter = findHostedParameter (plugin, id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalised);
}

// Normalised position of a value on a linear range.
float linear (float value, float min, float max) { return (value - min) / (max - min); }
} // namespace

TEST (HostedKelvane, ScanShowsOneEffectWithItsIdentity)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // Scans the bundle's path as a host scan would; the bundle must yield exactly one plug-in
    // type.
    format.findAllTypesForFile (types, kelvaneBundle().getFullPathName());
    ASSERT_EQ (types.size(), 1);
    const auto& description = *types[0];
    EXPECT_EQ (description.name, "Kelvane");
    EXPECT_EQ (description.manufacturerName, "Brindelle");
    EXPECT_EQ (description.version, "2.5.0");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);

    // The audio module's class id: ABCDEF01 9182FAEB, then the codes "Brnl" and "Kl2b".
    juce::uint32 hash = 0;
    // The words fold as hash * 31 + word in unsigned arithmetic, which wraps modulo 2^32. The
    // result is then compared with uniqueId as an int.
    for (juce::uint32 word : { 0xABCDEF01u, 0x9182FAEBu, 0x42726E6Cu, 0x4B6C3262u })
        hash = hash * 31 + word;
    EXPECT_EQ (description.uniqueId, (int) hash);
}

TEST (HostedKelvane, ProgramListNamesItsOneProgram)
{
    // Asked as a host that shows programs asks: through the component's unit information.
    auto plugin = loadKelvane();
    ASSERT_NE (plugin, nullptr);
    // getExtensions calls visitVST3Client only for a VST3-hosted instance. The pointer otherwise
    // stays null, which the next assertion catches.
    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // queryInterface follows the VST3 reference-counting rule, so the interface it returns is
    // released at the end of the test.
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)),
               Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);
    Steinberg::Vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListCount(), 1);
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);
    // String128 is a fixed UTF-16 buffer; zero-initialising it keeps the name terminated.
    Steinberg::Vst::String128 name{};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    // The UTF-16 buffer is read as JUCE's UTF-16 character type to compare it with a plain string.
    EXPECT_EQ (
        juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
        "Default");
    units->release();
}

TEST (HostedKelvane, BusesAreStereoAndOnlyMatchingMonoOrStereoLayoutsAreAccepted)
{
    auto plugin = loadKelvane (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    plugin->releaseResources(); // a hosted VST3 answers layout questions only while inactive

    using Set = juce::AudioChannelSet;
    // Matching mono or stereo on input and output is accepted; any mixed pair is rejected.
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& [in, out, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted)
            << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST (HostedKelvane, ExposesTheParametersWithTheirNamesAndDefaults)
{
    auto plugin = loadKelvane (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    struct Row
    {
        const char* id;
        const char* name;
        float defaultNormalised;
    };
    // Defaults are in normalised form: linear (375, 5, 10000) is 370 / 9995, about 0.037, and log
    // (400) / log (900) is about 5.991 / 6.802, about 0.881.
    const Row rows[] = {
        { "currentPresetIndex", "Current Preset Index", 0.0f },
        { "pageNum", "Page Num", 0.0f },
        { "input", "Input", 0.5f },
        { "mix", "Mix", 1.0f },
        { "stutterSync", "Stutter Sync", 1.0f },
        { "stutterTimeFree", "Stutter Time Free", linear (375, 5, 10000) },
        { "stutterTimeBpm", "Stutter Time BPM", linear (14, 0, 22) },
        { "refreshTimeBpm", "Refresh Time BPM", linear (16, 0, 22) },
        { "gateFollow", "Gate Follow", 0.0f },
        { "gateThreshold", "Gate Threshold", linear (-30, -60, 0) },
        { "sidechainVol", "Sidechain Volume", 1.0f },
        { "lopassFreq", "Lopass Frequency", std::log (400.0f) / std::log (900.0f) },
        { "lopassFreqRange", "Lopass Frequency Range", std::log (400.0f) / std::log (900.0f) },
        { "exciterFreq", "Exciter Frequency", std::log (5.0f) / std::log (20.0f) },
        { "deesserFreq", "Deesser Frequency", std::log (5.0f) / std::log (10.0f) },
        { "delayPingPongDirection", "Delay Ping Pong Direction", 0.0f },
        { "reverbPreDelay", "Reverb Pre-Delay", 0.0f },
        { "compressorRatio", "Compressor Ratio", linear (4, 1, 20) },
        { "limiterOutputRange", "Limiter Output Range", 0.5f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = findHostedParameter (*plugin, row.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_NEAR (parameter->getDefaultValue(), row.defaultNormalised, 1.0e-4f);
        // getValue is checked as well, so a freshly loaded instance must start at each default.
        EXPECT_NEAR (parameter->getValue(), row.defaultNormalised, 1.0e-4f);
    }

    // Kelvane's own parameters, told apart from the host layer's bypass and MIDI-controller ones by their names.
    int own = 0;
    // Parameters the host layer adds are recognised only by these names, so 278 counts everything
    // else.
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (100) != "Bypass" && ! parameter->getName (100).startsWith ("MIDI CC "))
            ++own;
    EXPECT_EQ (own, 278);
}

TEST (HostedKelvane, GlobalGainsAndMixActOnAudioWithAMovingPlayHead)
{
    struct Case
    {
        float inputNormalised, mixNormalised, outputNormalised, gain;
    };
    // linear (6, -24, 24) is 30 / 48 = 0.625, and +6 dB is 10^(6/20), about 1.99526. In the third
    // row +6 dB in and -6 dB out cancel, so with mix 0 the output equals the input.
    const Case cases[] = {
        { 0.5f, 1.0f, 0.5f, 1.0f },                               // defaults: unchanged
        { linear (6, -24, 24), 1.0f, 0.5f, 1.99526f },            // +6 dB in
        { linear (6, -24, 24), 0.0f, linear (-6, -24, 24), 1.0f }, // mix 0: dry × both gains
    };
    for (const auto& c : cases)
    {
        auto plugin = loadKelvane (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        setReal (*plugin, "input", c.inputNormalised);
        setReal (*plugin, "mix", c.mixNormalised);
        setReal (*plugin, "output", c.outputNormalised);

        ScriptedPlayHead playHead;
        playHead.playing = false; // a stopped transport leaves the engine out, only the global stages act
        const auto input = makeSine (blockSize * 8);
        auto audio = input;
        renderInBlocks (*plugin, audio, blockSize, playHead);
        // renderInBlocks advances the play head by each block: 8 × 512 = 4096.
        EXPECT_EQ (playHead.timeInSamples, blockSize * 8);
        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (c2, i), input.getSample (c2, i) * c.gain, 1.0e-5f) << i;
    }
}

TEST (HostedKelvane, StateRoundTripRestoresParametersInAFreshInstance)
{
    auto first = loadKelvane (sampleRate, blockSize);
    ASSERT_NE (first, nullptr);
    setReal (*first, "gateThreshold", 0.25f);
    setReal (*first, "lopassFreq", 0.3f);
    // mix is left untouched, so the list at the end also checks that an unchanged value survives
    // the round trip.
    setReal (*first, "refreshSync", 0.0f);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    auto second = loadKelvane (sampleRate, blockSize);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    for (const char* id : { "gateThreshold", "lopassFreq", "refreshSync", "mix" })
        EXPECT_NEAR (findHostedParameter (*second, id)->getValue(), findHostedParameter (*first, id)->getValue(), 1.0e-4f)
            << id;
}

TEST (HostedKelvane, TwoInstancesKeepTheirOwnParameters)
{
    auto first = loadKelvane (sampleRate, blockSize);
    auto second = loadKelvane (sampleRate, blockSize);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    // Only the first instance is set; the second must still read its default of 1.0, so no
    // parameter storage is shared.
    setReal (*first, "mix", 0.25f);
    EXPECT_NEAR (findHostedParameter (*first, "mix")->getValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (findHostedParameter (*second, "mix")->getValue(), 1.0f, 1.0e-4f);
}

TEST (HostedKelvane, EditorOpensResizesPagesThroughAllSkinsAndReopens)
{
    // Without an X display no window can be shown, so the test is skipped rather than failed.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    auto plugin = loadKelvane (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    auto* page = findHostedParameter (*plugin, "pageNum");
    ASSERT_NE (page, nullptr);
    auto* messages = juce::MessageManager::getInstance();

    // Two passes check that the editor can be destroyed and created again on the same instance.
    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 600);

        // On the desktop, so the plug-in's view is attached and paints as in a host's window.
        juce::DocumentWindow window ("Kelvane", juce::Colours::black, 0);
        window.setUsingNativeTitleBar (true);
        // Non-owned content leaves deletion to the unique_ptr; true resizes the window to the
        // editor.
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        messages->runDispatchLoopUntil (200);

        // The editor must accept twice its design size; it is set back to 800 × 600 before paging.
        editor->setSize (1600, 1200);
        messages->runDispatchLoopUntil (100);
        EXPECT_EQ (editor->getWidth(), 1600);
        editor->setSize (800, 600);

        // Automation pages through all eight skins while the editor is open.
        for (int p = 1; p <= 8; ++p)
        {
            // pageNum maps page p to (p - 1) / 7: page 1 is 0.0 and page 8 is 1.0.
            page->setValueNotifyingHost ((float)(p - 1) / 7.0f);
            messages->runDispatchLoopUntil (50);
        }
        page->setValueNotifyingHost (0.0f);
        messages->runDispatchLoopUntil (50);

        // The window lets go of the editor before it is deleted, so it never holds a pointer to a
        // destroyed component.
        window.clearContentComponent();
        editor.reset();
        messages->runDispatchLoopUntil (50);
    }
}
