/*
 * Runs PresetManager against a real processor, with HOME pointed at a fresh temporary folder so
 * the user preset folder and every saved file live there. The tests cover the starting state,
 * factory loads by row, and the next/previous ring through Default. They also cover saving with a
 * forced .kl2p extension, loading it back, and the many files a load must refuse while leaving
 * state and name untouched. The rest deal with MIDI mappings inside a file and with restoring name
 * and index from saved state. State is compared as the XML text of copyState, so a change to any
 * parameter or property shows.
 */
#include "PluginProcessor.h"
#include "PresetManager.h"
#include "XmlSafety.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A processor and its preset manager in a temporary home folder, so the user presets land there. */
class PresetManagerTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the processor already exists here; only the
    // manager waits until HOME has been switched.
    PresetManagerTest()
    {
        // JUCE looks the documents folder up from HOME on every call, so this must precede the manager.
        home.getFile().createDirectory();
        // The previous HOME is kept, as an empty string when unset, so the destructor can write it
        // back for later tests.
        const char* previous = std::getenv ("HOME");
        previousHome = previous != nullptr ? previous : "";
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        manager = std::make_unique<PresetManager> (processor);
    }

    ~PresetManagerTest() override { setenv ("HOME", previousHome.toRawUTF8(), 1); }

    // The plain value held in the apvts atomic, which is what the engine reads.
    float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Sets a parameter by plain value, mapping it to normalised first and notifying the host as a
    // control would.
    void set (const juce::String& id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    juce::var property (const char* name) { return processor.apvts.state.getProperty (name); }

    juce::String stateText() { return processor.apvts.copyState().toXmlString(); }

    juce::File presetFile (const juce::String& name) { return home.getFile().getChildFile (name); }

    // A temporary path used as a directory: the constructor creates it, and it serves both as HOME
    // and as the place test presets are written.
    juce::TemporaryFile home;
    juce::String previousHome;
    BNKelvaneAudioProcessor processor;
    // Held by pointer so its construction can wait until HOME is set.
    std::unique_ptr<PresetManager> manager;
};
} // namespace

TEST_F (PresetManagerTest, StartsAsDefaultAndMakesTheUserFolder)
{
    // A fresh manager has no preset chosen: it is named Default, with index -1.
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
    EXPECT_EQ (manager->currentIndex, -1);
    EXPECT_EQ (manager->getPresetExtension(), ".kl2p");
    const auto folder = manager->getPresetFolder();
    EXPECT_EQ (folder.getFileName(), "BNKelvane Presets");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (home.getFile()));
    // There are 261 factory rows, indexed 0 to 260; each name is the row number plus one, a
    // hyphen, then a title.
    ASSERT_EQ (manager->getFactoryPresetNames().size(), 261);
    EXPECT_EQ (manager->getFactoryPresetNames()[260], "261-Tasteful Vinyl Noise");
}

TEST_F (PresetManagerTest, FactoryLoadAppliesTextAndReportsTheRowIndex)
{
    // The row index wins over the text: currentPresetIndex reads 92 although the text holds 90,
    // and the name and the presetName and presetIndex properties all follow the row.
    manager->loadFactoryPreset (92); // its text holds currentPresetIndex 90
    EXPECT_EQ (value ("currentPresetIndex"), 92.0f);
    EXPECT_EQ (value ("exciterFreq"), 2000.0f);
    EXPECT_EQ (value ("exciterMix"), 75.0f);
    EXPECT_EQ (value ("pageNum"), 3.0f);
    EXPECT_EQ (manager->getCurrentPresetName(), "93-Presence Bliss");
    EXPECT_EQ (property ("presetName").toString(), "93-Presence Bliss");
    EXPECT_EQ ((int)property ("presetIndex"), 92);

    // Row 40's text has no currentPresetIndex line, yet the value still becomes 40. Its
    // lopassFreqRange differs from lopassFreq, so the twins are loaded independently.
    manager->loadFactoryPreset (40);
    EXPECT_EQ (value ("lopassFreq"), 20.0f);
    EXPECT_NEAR (value ("lopassFreqRange"), 2715.35546875f, 0.01f);
    EXPECT_EQ (value ("hipassFreq"), 200.0f);
    EXPECT_EQ (value ("pageNum"), 2.0f);
    EXPECT_EQ (value ("stutterTimeBpm"), 21.0f);
    EXPECT_EQ (value ("currentPresetIndex"), 40.0f);
}

TEST_F (PresetManagerTest, FactoryIndexOutsideTheListChangesNothing)
{
    set ("mix", 42.0f);
    const auto before = stateText();
    // Below zero, one past the last row, and far beyond: none of these may touch state or name.
    for (int index : {-1, 261, 100000})
        manager->loadFactoryPreset (index);
    EXPECT_EQ (stateText(), before);
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
}

TEST_F (PresetManagerTest, ArrowsWalkTheRingThroughDefault)
{
    // From Default, next goes to row 0 and previous returns to Default. Previous from Default
    // stays there rather than wrapping to the last row.
    manager->loadNextPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "1-Classic Eighths");
    manager->loadPreviousPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
    manager->loadPreviousPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");

    // From the last row, next wraps to Default, which only renames and resets the index. The
    // parameter part of the state, compared from the first PARAM onward, must stay as row 260 left
    // it.
    manager->loadFactoryPreset (260);
    const auto valuesOfLast = stateText().fromFirstOccurrenceOf ("<PARAM ", true, false);
    manager->loadNextPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
    EXPECT_EQ (manager->currentIndex, -1);
    EXPECT_EQ ((int)property ("presetIndex"), -1);
    EXPECT_EQ (stateText().fromFirstOccurrenceOf ("<PARAM ", true, false), valuesOfLast);
    EXPECT_EQ (value ("currentPresetIndex"), 260.0f); // Default leaves the host's index alone
    // From that Default, next starts again at row 0.
    manager->loadNextPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "1-Classic Eighths");
    manager->loadNextPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "2-Glitchy Triplet Chops");
}

TEST_F (PresetManagerTest, SaveForcesTheExtensionAndLoadRestores)
{
    set ("gateMix", 60.0f);
    set ("lopassFreq", 1234.5f);
    // Live.txt is written as Live.kl2p and named Live, with presetIndex -1; the preset folder then
    // follows the folder of this save.
    manager->savePresetFile (presetFile ("Live.txt"));

    const auto saved = presetFile ("Live.kl2p");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (presetFile ("Live.txt").exists());
    EXPECT_EQ (manager->getCurrentPresetName(), "Live");
    EXPECT_EQ ((int)property ("presetIndex"), -1);
    EXPECT_EQ (manager->getPresetFolder(), home.getFile());
    // The file must begin with the XML declaration, two CRLF line ends and then the PARAMETERS
    // root.
    EXPECT_TRUE (saved.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS"));

    manager->savePresetFile (presetFile ("Set"));
    EXPECT_TRUE (presetFile ("Set.kl2p").existsAsFile());

    set ("gateMix", 0.0f);
    set ("lopassFreq", 8000.0f);
    // A factory row is loaded first so the user file has something to replace, including a
    // currentPresetIndex that must return to -1.
    manager->loadFactoryPreset (3);
    // An upper-case copy of the extension must still be accepted on load.
    ASSERT_TRUE (saved.copyFileTo (presetFile ("Groove.KL2P")));
    manager->loadPresetFile (presetFile ("Groove.KL2P"));
    EXPECT_EQ (value ("gateMix"), 60.0f);
    EXPECT_NEAR (value ("lopassFreq"), 1234.5f, 0.01f);
    EXPECT_EQ (manager->getCurrentPresetName(), "Groove");
    EXPECT_EQ (manager->currentIndex, -1);
    EXPECT_EQ (value ("currentPresetIndex"), -1.0f);

    manager->loadNextPreset(); // after a user file the next preset is the first factory one
    EXPECT_EQ (manager->getCurrentPresetName(), "1-Classic Eighths");
}

TEST_F (PresetManagerTest, RejectedFilesChangeNothing)
{
    set ("mix", 33.0f);
    manager->savePresetFile (presetFile ("Good.kl2p"));
    const auto goodText = presetFile ("Good.kl2p").loadFileAsString();
    set ("mix", 77.0f);

    // Each text is one way a load must fail. The Exponent entry relies on the saved text holding
    // value="33.0" for mix.
    const std::pair<const char*, juce::String> files[] = {
        {"Groove.xml", goodText},                                       // wrong extension
        {"Other.kl2p", goodText.replace ("PARAMETERS", "PRESET")},      // wrong root
        {"Broken.kl2p", goodText.substring (0, goodText.length() / 2)}, // cut short
        {"Empty.kl2p", {}},
        {"Looping.kl2p", "<PARAMETERS><?pi?>text</PARAMETERS>"}, // would hang JUCE's parser
        // Found by fuzzing: JUCE's number reader overflows an int on a long exponent.
        {"Exponent.kl2p", goodText.replace ("value=\"33.0\"", "value=\"1e99999999999\"")},
        {"Padded.kl2p", goodText + juce::String::repeatedString (" ", maxUntrustedXmlBytes)}, // too long
    };
    for (const auto& [name, text] : files)
        ASSERT_TRUE (presetFile (name).replaceWithText (text));
    // Bytes that are not valid UTF-8, written raw so no encoding step alters them.
    const char notUtf8[] = "<PARAMETERS \xff\xfe/>";
    ASSERT_TRUE (presetFile ("Bad.kl2p").replaceWithData (notUtf8, sizeof (notUtf8) - 1));

    // A user name is set so the check below also shows that no refused file renamed the preset.
    manager->setCurrentPresetName ("Mine");
    const auto before = stateText();
    for (const auto& [name, text] : files)
        manager->loadPresetFile (presetFile (name));
    manager->loadPresetFile (presetFile ("Bad.kl2p"));
    // A missing file and a folder must be refused like the bad contents.
    manager->loadPresetFile (presetFile ("Missing.kl2p"));
    manager->loadPresetFile (home.getFile()); // a folder
    EXPECT_EQ (stateText(), before);
    EXPECT_EQ (manager->getCurrentPresetName(), "Mine");

    // A lower-case root is the same state type.
    ASSERT_TRUE (presetFile ("Lower.kl2p").replaceWithText (goodText.replace ("PARAMETERS", "parameters")));
    manager->loadPresetFile (presetFile ("Lower.kl2p"));
    EXPECT_EQ (value ("mix"), 33.0f);
}

TEST_F (PresetManagerTest, HugeFileIsRefusedBeforeItIsRead)
{
    // A valid preset followed by a hole up to 2 GiB - 1: the text ends at the first 0 byte, so only the size of
    // the file tells it apart. Sparse, so it takes no space.
    set ("mix", 33.0f);
    manager->savePresetFile (presetFile ("Huge.kl2p"));
    set ("mix", 77.0f);
    const auto huge = presetFile ("Huge.kl2p");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        // Seeking to one below the int maximum and writing a single zero byte makes the file
        // exactly 2147483647 bytes long.
        ASSERT_TRUE (out.setPosition (std::numeric_limits<int>::max() - 1));
        out.writeByte (0);
    }
    ASSERT_EQ (huge.getSize(), (juce::int64)std::numeric_limits<int>::max());

    // mix must stay at 77, which shows the file was refused rather than its leading preset, which
    // holds 33, being read.
    manager->loadPresetFile (huge);
    EXPECT_EQ (value ("mix"), 77.0f);
    huge.deleteFile();
}

TEST_F (PresetManagerTest, FileNamedOnlyByItsExtensionKeepsThatName)
{
    // Saving as x.kl2p and then renaming gives a file whose whole name is the extension; the
    // preset name keeps all of ".kl2p" instead of going empty.
    manager->savePresetFile (presetFile ("x.kl2p"));
    ASSERT_TRUE (presetFile ("x.kl2p").moveFileTo (presetFile (".kl2p")));
    manager->loadPresetFile (presetFile (".kl2p"));
    EXPECT_EQ (manager->getCurrentPresetName(), ".kl2p");
}

TEST_F (PresetManagerTest, LoadedFileMappingsDoNotReplaceTheActiveOnes)
{
    auto& midi = processor.midiLearnManager;
    manager->savePresetFile (presetFile ("Mapped.kl2p"));
    auto text = presetFile ("Mapped.kl2p").loadFileAsString();
    // Inserts a MIDI_MAPPINGS block before the closing tag, mapping controller 1 on channel 1 to
    // mix.
    text = text.replace ("</PARAMETERS>",
                         "<MIDI_MAPPINGS><MAP cc=\"1\" ch=\"1\" param=\"mix\"/></MIDI_MAPPINGS></PARAMETERS>");
    ASSERT_TRUE (presetFile ("Mapped.kl2p").replaceWithText (text));

    // Learns an active mapping: arm learning, feed controller 7 on channel 2 with value 10, run
    // the timer callback by hand, then assign the learned controller to gateMix.
    midi.startLearning();
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::controllerEvent (2, 7, 10), 0);
    midi.processMidi (buffer);
    midi.timerCallback();
    midi.assignMapping ("gateMix");

    // After the load, only the learned gateMix mapping may remain; the file's mapping to mix is
    // not taken.
    manager->loadPresetFile (presetFile ("Mapped.kl2p"));
    const auto mappings = midi.getMappings();
    ASSERT_EQ (mappings.size(), 1u);
    EXPECT_EQ (mappings[0].paramId, "gateMix");
}

TEST_F (PresetManagerTest, RestoreFromStateFindsNameOrFallsBack)
{
    // The argument is the index used when the state holds no preset properties. Here 5 gives row
    // 5, named 6-Triple Threat.
    manager->restoreFromState (5); // no properties: the fallback names the preset
    EXPECT_EQ (manager->getCurrentPresetName(), "6-Triple Threat");
    EXPECT_EQ (manager->currentIndex, 5);

    PresetManager other (processor);
    // -1 falls back to Default, and 261, one past the last row, leaves the index at -1.
    other.restoreFromState (-1);
    EXPECT_EQ (other.getCurrentPresetName(), "Default");
    other.restoreFromState (261);
    EXPECT_EQ (other.currentIndex, -1);

    // The load stores presetName and presetIndex in the state, so a new manager on the same
    // processor takes 131 over the fallback 0. The stored index picks the row even though the
    // title part of its name also appears in other rows.
    manager->loadFactoryPreset (131); // "132-Lowpass Cut", a title that repeats
    PresetManager reopened (processor);
    reopened.restoreFromState (0);
    EXPECT_EQ (reopened.currentIndex, 131);
    EXPECT_EQ (reopened.getCurrentPresetName(), "132-Lowpass Cut");

    // A user name stored in the state wins over fallback 7 and leaves no factory index.
    manager->setCurrentPresetName ("My Set");
    PresetManager afterUserFile (processor);
    afterUserFile.restoreFromState (7);
    EXPECT_EQ (afterUserFile.getCurrentPresetName(), "My Set");
    EXPECT_EQ (afterUserFile.currentIndex, -1);
}

TEST_F (PresetManagerTest, ValuesThatAreNotFiniteLoadAsTheDefault)
{
    set ("mix", 33.0f);
    set ("input", 6.0f);
    manager->savePresetFile (presetFile ("Good.kl2p"));
    const auto goodText = presetFile ("Good.kl2p").loadFileAsString();
    // The save must have written input's 6 as "6.0" for the replacement below to reach it.
    ASSERT_TRUE (goodText.contains ("value=\"6.0\""));
    ASSERT_TRUE (presetFile ("Broken.kl2p").replaceWithText (goodText.replace ("value=\"6.0\"", "value=\"nan\"")));
    set ("mix", 77.0f);

    // input falls to its default of 0 while mix still loads its 33, and the file counts as loaded
    // under its own name.
    manager->loadPresetFile (presetFile ("Broken.kl2p"));
    EXPECT_EQ (value ("input"), 0.0f);
    EXPECT_EQ (value ("mix"), 33.0f);
    EXPECT_EQ (manager->getCurrentPresetName(), "Broken");

    manager->savePresetFile (presetFile ("Saved.kl2p"));
    // Saving again after that load must write only finite values, one per PARAM.
    const auto saved = juce::parseXML (presetFile ("Saved.kl2p"));
    ASSERT_NE (saved, nullptr);
    for (const auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        EXPECT_TRUE (std::isfinite (param->getDoubleAttribute ("value"))) << param->toString();
}

TEST_F (PresetManagerTest, OnlyRegularFilesAreRead)
{
    set ("mix", 33.0f);
    manager->savePresetFile (presetFile ("Good.kl2p"));
    set ("mix", 77.0f);
    manager->setCurrentPresetName ("Mine");
    const auto before = stateText();

    // Both report a size of 0: reading /dev/zero never ends, and opening a FIFO waits for a writer.
    const auto zero = presetFile ("Zero.kl2p");
    // /dev/zero is reached through a symbolic link named like a preset.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    manager->loadPresetFile (zero);

    const auto fifo = presetFile ("Fifo.kl2p");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The load runs on its own thread so an open that blocks cannot hang the test; the promise
    // reports when it returns.
    std::promise<void> finished;
    auto loaded = finished.get_future();
    std::thread loader (
        [&]
        {
            manager->loadPresetFile (fifo);
            finished.set_value();
        });
    // A load that waits in open fails the test; a writer that comes and goes lets it end.
    const bool returned = loaded.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    // Keeps opening and closing a non-blocking writer until the load has returned, so a load stuck
    // in open is released and the thread can be joined. Such an open fails while no reader is
    // waiting, hence the repeated attempts.
    while (loaded.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready)
        if (const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close (writer);
    loader.join();
    EXPECT_TRUE (returned);

    // Neither special file may have changed the state or the name.
    EXPECT_EQ (stateText(), before);
    EXPECT_EQ (manager->getCurrentPresetName(), "Mine");

    // A link to a regular preset file is read as that file.
    const auto link = presetFile ("Link.kl2p");
    ASSERT_TRUE (presetFile ("Good.kl2p").createSymbolicLink (link, true));
    // The link's own name, Link, becomes the preset name, not the name of its target.
    manager->loadPresetFile (link);
    EXPECT_EQ (value ("mix"), 33.0f);
    EXPECT_EQ (manager->getCurrentPresetName(), "Link");
}
