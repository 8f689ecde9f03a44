/*
 * Tests the editor's preset bar. A fixture builds a full editor over a processor harness and gives
 * it a temporary folder for preset files. It also swaps the bar's desktop services for a recorder
 * that stores each file-chooser and confirmation request together with its callback. Nothing
 * happens until a test answers a stored callback by hand, so each test triggers an action and then
 * answers the latest request with choose or answerQuestion. The tests cover dropdown contents,
 * arrow navigation, menu items and actions, load and save rules, overwrite questions, answers
 * after the editor closes, layout scaling and the dropdown look-and-feel drawing.
 */
#include "PluginEditor.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** What the preset bar asked of the desktop, with the answers still to give. */
struct DesktopRecorder
{
    // One recorded file-chooser request; done is called later by the test with the chosen file, or
    // with an empty File to act as a cancel.
    struct Chooser
    {
        DesktopServices::ChooserMode mode;
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
        std::function<void (const juce::File&)> done;
    };
    // One recorded confirmation; the title and button text given to confirm are dropped, only the
    // message is kept for comparison.
    struct Question
    {
        juce::String message;
        std::function<void (bool)> done;
    };

    // Requests pile up in call order; helpers answer back() as the latest, while some tests index
    // earlier entries directly to answer them out of order.
    std::vector<Chooser> choosers;
    std::vector<Question> questions;
    // Stored via toString(false), so without URL parameters, which lets them compare directly with
    // the bar's address constants.
    juce::StringArray openedAddresses;
};

// A DesktopServices that only records: it shows nothing and runs no callback itself.
class RecordingDesktop : public DesktopServices
{
public:
    // Keeps a reference, so the recorder must outlive this object; in the fixture desktop is
    // declared before editor and is therefore destroyed after the editor that owns this.
    explicit RecordingDesktop (DesktopRecorder& r) : recorder (r) {}

    void chooseFile (ChooserMode mode, const juce::String& title, const juce::File& startFolder,
                     const juce::String& pattern, std::function<void (const juce::File&)> done) override
    {
        recorder.choosers.push_back ({mode, title, startFolder, pattern, std::move (done)});
    }

    void confirm (const juce::String&, const juce::String& message, const juce::String&,
                  std::function<void (bool)> done) override
    {
        recorder.questions.push_back ({message, std::move (done)});
    }

    void openInBrowser (const juce::URL& address) override { recorder.openedAddresses.add (address.toString (false)); }

private:
    DesktopRecorder& recorder;
};

/** An editor whose preset bar asks a recorder instead of the desktop, and a folder for preset files. */
struct PresetBarFixture : ::testing::Test
{
    // The temporary file's path is turned into a directory before the editor opens, so preset
    // files can be written there.
    PresetBarFixture()
    {
        folder.getFile().createDirectory();
        makeEditor();
    }

    // Removes the folder with every preset the test saved into it.
    ~PresetBarFixture() override { folder.getFile().deleteRecursively(); }

    // Each new editor has a new bar, so the recording desktop and the load counter must be
    // installed again; tests call this after editor.reset() to reopen the editor on the same
    // processor.
    void makeEditor()
    {
        editor = std::make_unique<BNKelvaneAudioProcessorEditor> (processor, processor.apvts);
        bar().setDesktopServices (std::make_unique<RecordingDesktop> (desktop));
        bar().onPresetLoaded = [this] { ++presetsLoaded; };
    }

    TaskbarComponent& bar() { return editor->presetBar; }
    juce::String shownName() { return bar().presetDropdown.getText(); }
    // Reads the raw, not the 0..1, value, so "mix" compares as 40 or 55.
    float get (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
    juce::File file (const juce::String& name) { return folder.getFile().getChildFile (name); }

    /** A file of the preset folder holding `text`. */
    juce::File fileWith (const juce::String& name, const juce::String& text)
    {
        const auto written = file (name);
        EXPECT_TRUE (written.replaceWithText (text));
        return written;
    }

    /** Every parameter's 0..1 value, in parameter order. */
    std::vector<float> parameterValues()
    {
        // Uses normalised getValue, so comparing two snapshots detects a change in any parameter.
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    /** Answers the latest file chooser. */
    void choose (const juce::File& chosen)
    {
        // ASSERT in a void helper only returns from the helper; the calling test carries on.
        ASSERT_FALSE (desktop.choosers.empty());
        // The callback is copied first because answering may make the bar push a new request, and
        // a push_back can reallocate the vector under a callback that is still running.
        auto done = desktop.choosers.back().done;
        done (chosen);
    }

    void answerQuestion (bool agree)
    {
        ASSERT_FALSE (desktop.questions.empty());
        // Copied for the same reason as in choose.
        auto done = desktop.questions.back().done;
        done (agree);
    }

    ProcessorHarness harness;
    BNKelvaneAudioProcessor& processor = harness.processor;
    juce::TemporaryFile folder;
    DesktopRecorder desktop;
    std::unique_ptr<BNKelvaneAudioProcessorEditor> editor;
    int presetsLoaded = 0;
};

const juce::String firstPreset = "1-Classic Eighths";
const juce::String lastPreset = "261-Tasteful Vinyl Noise";
// Smallest accepted preset: a PARAMETERS root setting mix to 55.
const juce::String mixAt55 = "<PARAMETERS><PARAM id=\"mix\" value=\"55\"/></PARAMETERS>";
} // namespace

TEST_F (PresetBarFixture, DropdownOffersTheCustomLoadThenTheFactoryPresetsByIndexPlusTwo)
{
    auto& dropdown = bar().presetDropdown;
    // 262 items: the custom-load entry plus 261 factory presets, the last being "261-…".
    ASSERT_EQ (dropdown.getNumItems(), 262);
    EXPECT_EQ (dropdown.getItemId (0), 1);
    EXPECT_EQ (dropdown.getItemText (0), "Load Custom Preset...");
    // Item id is preset index plus two, and the names are numbered from one: id 6 is index 4,
    // named "5-Long Chops".
    EXPECT_EQ (dropdown.getItemId (1), 2);
    EXPECT_EQ (dropdown.getItemText (1), firstPreset);
    EXPECT_EQ (dropdown.getItemId (5), 6);
    EXPECT_EQ (dropdown.getItemText (5), "5-Long Chops");
    EXPECT_EQ (dropdown.getItemId (261), 262);
    EXPECT_EQ (dropdown.getItemText (261), lastPreset);

    // A fresh state names no preset: "Default", with no item selected.
    EXPECT_EQ (shownName(), "Default");
    // Id 0 means no item is selected.
    EXPECT_EQ (dropdown.getSelectedId(), 0);

    // The synchronous notification makes the bar load the preset before the next line runs.
    dropdown.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (shownName(), "5-Long Chops");
    // The manager index and the host-visible "currentPresetIndex" parameter both carry index 4.
    EXPECT_EQ (bar().getPresetManager().currentIndex, 4);
    EXPECT_EQ (get ("currentPresetIndex"), 4.0f);
    EXPECT_EQ (presetsLoaded, 1);
}

TEST_F (PresetBarFixture, ArrowsWalkTheRingFromDefaultThroughEveryPresetBackToDefault)
{
    // next and previous press the arrow buttons; chooseLast selects id 262, the last preset, from
    // the dropdown.
    enum Step
    {
        next,
        previous,
        chooseLast
    };
    // Each entry is the step, the name then shown and the selected id. Previous at Default stays
    // at Default. Next after the last preset wraps to Default.
    const std::tuple<Step, juce::String, int> steps[] = {
        {next, firstPreset, 2},     {next, "2-Glitchy Triplet Chops", 3},
        {previous, firstPreset, 2}, {previous, "Default", 0},
        {previous, "Default", 0},   {chooseLast, lastPreset, 262},
        {next, "Default", 0},       {next, firstPreset, 2},
    };
    int calls = 0;
    for (const auto& [step, name, selectedId] : steps)
    {
        SCOPED_TRACE (name);
        // Snapshot taken before each step, so a step to Default can be checked for leaving the
        // parameters as they are.
        const auto before = parameterValues();
        if (step == next)
            bar().nextButton.onClick();
        else if (step == previous)
            bar().previousButton.onClick();
        else
            bar().presetDropdown.setSelectedId (262, juce::sendNotificationSync);
        EXPECT_EQ (shownName(), name);
        EXPECT_EQ (bar().presetDropdown.getSelectedId(), selectedId);
        // Every step, even one that stays at Default, counts as one preset load.
        EXPECT_EQ (presetsLoaded, ++calls);
        if (name == "Default")
        {
            EXPECT_EQ (parameterValues(), before); // Default keeps the values as they are
        }
    }
}

TEST_F (PresetBarFixture, StateWithoutPresetPropertiesShowsThePresetOfTheHostIndex)
{
    // Closing the editor first lets the state be changed with no bar listening.
    editor.reset();
    harness.set ("currentPresetIndex", 5.0f);
    // Without stored presetName and presetIndex the reopened bar must fall back to the index
    // parameter: index 5 shows "6-Triple Threat".
    ASSERT_FALSE (processor.apvts.state.hasProperty ("presetName"));
    ASSERT_FALSE (processor.apvts.state.hasProperty ("presetIndex"));
    makeEditor();
    EXPECT_EQ (shownName(), "6-Triple Threat");
    bar().showNextPreset();
    EXPECT_EQ (shownName(), "7-EDM Synth Intro");

    // After a load the name travels in the state to the next opening of the editor.
    editor.reset();
    makeEditor();
    EXPECT_EQ (shownName(), "7-EDM Synth Intro");
    // Index 6 is "7-EDM Synth Intro", restored from the state rather than from the parameter
    // alone.
    EXPECT_EQ (bar().getPresetManager().currentIndex, 6);
}

TEST_F (PresetBarFixture, OpeningTheEditorMakesTheUserPresetFolder)
{
    // Made during the editor's construction, before any save or load.
    const auto presets = bar().getPresetManager().getPresetFolder();
    EXPECT_EQ (presets.getFileName(), "BNKelvane Presets");
    EXPECT_TRUE (presets.isDirectory());
}

TEST_F (PresetBarFixture, MenuHoldsItsItemsInOrderWithTheVersionDisabled)
{
    struct Item
    {
        // Id 0 marks a separator in the expected list.
        int id;
        const char* text;
        bool enabled;
    };
    const Item expected[] = {
        {1, "Reset", true},
        {0, "", true},
        {2, "Save Preset", true},
        {3, "Load Preset", true},
        {0, "", true},
        {6, "MIDI Learn...", true},
        {7, "Clear All MIDI Mappings", true},
        {0, "", true},
        {4, "Manual", true},
        {5, "Help", true},
        {0, "", true},
        {8, "Version 2.5.0", false},
    };
    auto menu = bar().createMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.text);
        ASSERT_TRUE (items.next());
        const auto& item = items.getItem();
        // Separators are recognised by id 0, and no entry is ticked.
        EXPECT_EQ (item.isSeparator, e.id == 0);
        EXPECT_EQ (item.itemID, e.id);
        EXPECT_EQ (item.text, e.text);
        EXPECT_EQ (item.isEnabled, e.enabled);
        EXPECT_FALSE (item.isTicked);
    }
    // The iterator must be exhausted, so the menu has no extra trailing item.
    EXPECT_FALSE (items.next());
}

TEST_F (PresetBarFixture, MenuActionsReachTheEditorTheManagerAndTheBrowser)
{
    auto& manager = processor.midiLearnManager;

    // The manual and help items open their addresses in the browser, in that order.
    bar().handleMenuResult (TaskbarComponent::manualItem);
    bar().handleMenuResult (TaskbarComponent::helpItem);
    EXPECT_EQ (desktop.openedAddresses,
               juce::StringArray (TaskbarComponent::manualAddress, TaskbarComponent::helpAddress));

    bar().handleMenuResult (TaskbarComponent::midiLearnItem);
    // MIDI learn puts the manager into learning and covers the whole editor with an overlay.
    EXPECT_EQ (manager.learnState, MidiLearnManager::Learning);
    ASSERT_NE (editor->midiLearnOverlay, nullptr);
    EXPECT_EQ (editor->midiLearnOverlay->getBounds(), editor->getLocalBounds());
    // Cancelled so the steps that follow do not run while the manager is learning.
    manager.cancelLearning();

    // Two mappings give the clear item something to remove.
    manager.setMappings ({{20, 1, "mix"}, {74, 2, "lopassFreq"}});
    bar().handleMenuResult (TaskbarComponent::clearMidiMappingsItem);
    EXPECT_TRUE (manager.getMappings().empty());

    // Save and load only open choosers here; nothing is written or read until a chooser is
    // answered.
    bar().handleMenuResult (TaskbarComponent::savePresetItem);
    bar().handleMenuResult (TaskbarComponent::loadPresetItem);
    ASSERT_EQ (desktop.choosers.size(), 2u);
    EXPECT_EQ (desktop.choosers[0].mode, DesktopServices::ChooserMode::save);
    EXPECT_EQ (desktop.choosers[1].mode, DesktopServices::ChooserMode::open);

    // The disabled version entry and unknown ids do nothing.
    for (int id : {0, (int)TaskbarComponent::versionItem, 99})
        bar().handleMenuResult (id);
    EXPECT_EQ (desktop.choosers.size(), 2u);
    EXPECT_EQ (desktop.openedAddresses.size(), 2);
    // No menu action counts as a preset load.
    EXPECT_EQ (presetsLoaded, 0);
}

TEST_F (PresetBarFixture, ResetRenamesToDefaultButTheArrowsStepOnFromThePresetBefore)
{
    bar().presetDropdown.setSelectedId (6, juce::sendNotificationSync); // "5-Long Chops", index 4
    int resets = 0;
    // The callback checks that the old name is still shown, proving the parameters are reset
    // before the bar renames to Default.
    bar().onReset = [&]
    {
        ++resets;
        EXPECT_EQ (shownName(), "5-Long Chops"); // the parameters are reset before the rename
    };
    bar().handleMenuResult (TaskbarComponent::resetItem);
    EXPECT_EQ (resets, 1);
    EXPECT_EQ (shownName(), "Default");
    EXPECT_EQ (bar().presetDropdown.getSelectedId(), 0);
    // The state stores the Default name but keeps index 4, which is why the next arrow lands on
    // index 5.
    EXPECT_EQ (processor.apvts.state.getProperty ("presetName").toString(), "Default");
    EXPECT_EQ ((int)processor.apvts.state.getProperty ("presetIndex"), 4);
    // Two loads: one from selecting "5-Long Chops", one from the reset.
    EXPECT_EQ (presetsLoaded, 2);

    bar().showNextPreset();
    EXPECT_EQ (shownName(), "6-Triple Threat");
}

TEST_F (PresetBarFixture, LoadChooserStartsInThePresetFolderAndLoadsOnlyValidFiles)
{
    harness.set ("mix", 40.0f);
    // The upper-case ".KL2P" extension is accepted, so the extension match ignores case.
    const auto good = fileWith ("Groove.KL2P", mixAt55);
    const auto wrongRoot = fileWith ("Other.kl2p", "<OTHER><PARAM id=\"mix\" value=\"10\"/></OTHER>");
    const auto wrongExtension = fileWith ("Groove.xml", mixAt55);

    // Refused in turn: a cancel, an XML file with the wrong root, a good file with the wrong
    // extension, a missing file and a directory. Each one reopens the chooser and leaves mix and
    // the name unchanged.
    for (const auto& refused : {juce::File(), wrongRoot, wrongExtension, file ("Missing.kl2p"), folder.getFile()})
    {
        SCOPED_TRACE (refused.getFullPathName());
        bar().loadPresetFromFile();
        const auto& chooser = desktop.choosers.back();
        EXPECT_EQ (chooser.title, "Load Preset");
        EXPECT_EQ (chooser.pattern, "*.kl2p");
        // Before any file is loaded, the chooser starts in the manager's preset folder.
        EXPECT_EQ (chooser.startFolder, bar().getPresetManager().getPresetFolder());
        choose (refused);
        EXPECT_EQ (get ("mix"), 40.0f);
        EXPECT_EQ (shownName(), "Default");
    }
    EXPECT_EQ (presetsLoaded, 0);

    // Selecting the custom-load dropdown entry opens the same load chooser.
    bar().presetDropdown.setSelectedId (TaskbarComponent::loadCustomItemId, juce::sendNotificationSync);
    choose (good);
    EXPECT_EQ (get ("mix"), 55.0f);
    // The name shown is the file name without its extension.
    EXPECT_EQ (shownName(), "Groove");
    EXPECT_EQ (presetsLoaded, 1);
    // After a load, the preset folder follows the folder of the loaded file.
    EXPECT_EQ (bar().getPresetManager().getPresetFolder(), folder.getFile());
}

TEST_F (PresetBarFixture, SavingAsAnotherExtensionWritesAKl2pFileAndShowsItsName)
{
    bar().savePresetAs();
    ASSERT_EQ (desktop.choosers.size(), 1u);
    EXPECT_EQ (desktop.choosers[0].title, "Save Preset");
    EXPECT_EQ (desktop.choosers[0].pattern, "*.kl2p");
    // The chosen ".txt" name is saved with ".kl2p" in its place, and no question is asked because
    // that target does not yet exist.
    choose (file ("Live.txt"));
    EXPECT_TRUE (desktop.questions.empty());
    EXPECT_TRUE (file ("Live.kl2p").existsAsFile());
    EXPECT_FALSE (file ("Live.txt").exists());
    EXPECT_EQ (shownName(), "Live");
    EXPECT_EQ (presetsLoaded, 0); // a save is no preset change

    bar().loadPresetFromFile();
    // After a save, the load chooser starts in the folder saved into.
    EXPECT_EQ (desktop.choosers.back().startFolder, folder.getFile());

    // A cancelled chooser writes nothing.
    bar().savePresetAs();
    choose ({});
    // Only Live.kl2p from the first save remains.
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (PresetBarFixture, SavingOverAnExistingFileAsksFirst)
{
    struct Case
    {
        const char* existing; // the file already there
        const char* chosen;
        bool agree;
        const char* question; // what the question says, or nullptr when none is asked
    };
    // "Beat v1.3" loses ".3" as its extension and targets "Beat v1.kl2p". "Beat v1.2" also targets
    // "Beat v1.kl2p", which does not exist next to "Beat v1.3.kl2p", so no question is asked.
    const Case cases[] = {
        {"Groove.kl2p", "Groove.kl2p", false, "\"Groove.kl2p\" already exists. Do you want to replace it?"},
        {"Groove.kl2p", "Groove.kl2p", true, "\"Groove.kl2p\" already exists. Do you want to replace it?"},
        // The extension rule writes another file than the one chosen.
        {"Beat v1.kl2p", "Beat v1.3", false,
         "The preset will be saved as \"Beat v1.kl2p\", which already exists. Do you want to replace it?"},
        {"Beat v1.kl2p", "Beat v1.3", true,
         "The preset will be saved as \"Beat v1.kl2p\", which already exists. Do you want to replace it?"},
        {"Beat v1.3.kl2p", "Beat v1.2", false, nullptr},
    };
    const juce::String oldText = "<PARAMETERS presetName=\"old\"/>";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chosen) + (c.agree ? " agree" : " refuse"));
        // Every case starts from a folder holding only its existing file.
        folder.getFile().deleteRecursively();
        folder.getFile().createDirectory();
        fileWith (c.existing, oldText);
        const auto nameBefore = shownName();
        // Cleared so questions[0] is this case's question.
        desktop.questions.clear();

        bar().savePresetAs();
        choose (file (c.chosen));
        // saveTargetFor gives the same file the bar computed from the chosen one.
        const auto target = bar().getPresetManager().saveTargetFor (file (c.chosen));
        if (c.question == nullptr)
        {
            EXPECT_TRUE (desktop.questions.empty());
            EXPECT_TRUE (target.existsAsFile());
            // In the no-question case the other file that was already there stays untouched.
            EXPECT_EQ (file (c.existing).loadFileAsString(), oldText);
            continue;
        }
        ASSERT_EQ (desktop.questions.size(), 1u);
        EXPECT_EQ (desktop.questions[0].message, c.question);
        EXPECT_EQ (target.loadFileAsString(), oldText); // nothing written before the answer
        answerQuestion (c.agree);
        if (c.agree)
        {
            EXPECT_TRUE (target.loadFileAsString().contains ("<PARAM id="));
            // After an agreed replace, the bar shows the target's name, not the chosen one's.
            EXPECT_EQ (shownName(), target.getFileNameWithoutExtension());
        }
        else
        {
            EXPECT_EQ (target.loadFileAsString(), oldText);
            EXPECT_EQ (shownName(), nameBefore);
        }
        // Replacing overwrites in place, so exactly one file remains whatever the answer.
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);
    }
}

TEST_F (PresetBarFixture, AnswersThatArriveAfterTheEditorClosedDoNothing)
{
    harness.set ("mix", 40.0f);
    const auto preset = fileWith ("Groove.kl2p", mixAt55);
    const auto existing = fileWith ("Kept.kl2p", "kept");

    // Three choosers: a load, then two saves. The last save is answered with an existing file,
    // which raises a question. All of these are still pending when the editor closes.
    bar().loadPresetFromFile();
    bar().savePresetAs();
    bar().savePresetAs();
    choose (existing); // asks before replacing
    ASSERT_EQ (desktop.choosers.size(), 3u);
    ASSERT_EQ (desktop.questions.size(), 1u);
    editor.reset();

    // Late answers to the load, the second save and the question must change no parameter, file or
    // state.
    desktop.choosers[0].done (preset);
    desktop.choosers[1].done (file ("Late.kl2p"));
    desktop.questions[0].done (true);
    EXPECT_EQ (get ("mix"), 40.0f);
    EXPECT_FALSE (file ("Late.kl2p").exists());
    EXPECT_EQ (existing.loadFileAsString(), "kept");
    // No presetName was ever written, because no answer reached a live bar.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("presetName"));
}

TEST_F (PresetBarFixture, BarLaysItsChildrenOutOnA300By25Grid)
{
    // At 600 x 50 the bar is its 300 x 25 grid doubled: 25, 25, 200, 25 and 25 design units become
    // widths 50, 50, 400, 50 and 50.
    bar().setBounds (0, 0, 600, 50);
    EXPECT_EQ (bar().burgerButton.getBounds(), juce::Rectangle<int> (0, 0, 50, 50));
    EXPECT_EQ (bar().saveButton.getBounds(), juce::Rectangle<int> (50, 0, 50, 50));
    EXPECT_EQ (bar().presetDropdown.getBounds(), juce::Rectangle<int> (100, 0, 400, 50));
    EXPECT_EQ (bar().previousButton.getBounds(), juce::Rectangle<int> (500, 0, 50, 50));
    EXPECT_EQ (bar().nextButton.getBounds(), juce::Rectangle<int> (550, 0, 50, 50));

    // In the editor the bar follows the window's scale: (250, 7, 300, 25) design units.
    editor->setSize (400, 300);
    // At 400 x 300, half the 800 x 600 design, (250, 7, 300, 25) becomes (125, 3.5, 150, 12.5),
    // which rounds to (125, 4, 150, 12).
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (125, 4, 150, 12));
    editor->setSize (1600, 1200);
    // At 1600 x 1200 the factor is 2.
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (500, 14, 600, 50));
}

TEST_F (PresetBarFixture, MenuIsMeasuredInItsDrawnFontAndKeepsItsShareOfTheWindowAtEveryScale)
{
    // Draws one active, unhighlighted item on white, so any two drawings can be compared pixel by
    // pixel.
    const auto drawItem = [] (PresetDropdownLookAndFeel& look, const juce::String& text, int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        look.drawPopupMenuItem (g, {0, 0, width, height}, false, true, false, false, false, text, {}, nullptr, nullptr);
        return image;
    };
    // At 800 x 600: eight rows of 25, four separators of 2 and a 2-pixel frame above and below.
    const float designShare = (8.0f * 25.0f + 4.0f * 2.0f + 2.0f * 2.0f) / 600.0f;

    for (const int width : {400, 800, 1600})
    {
        SCOPED_TRACE (width);
        editor->setSize (width, width * 3 / 4);
        auto& look = dynamic_cast<PresetDropdownLookAndFeel&> (bar().presetDropdown.getLookAndFeel());
        // The menu font is 12 at 800 wide and scales with width: 6 at 400, 24 at 1600.
        EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 12.0f * (float)width / 800.0f); // what items draw in
        // The running height starts with the top and bottom frame.
        int menuHeight = 2 * look.getPopupMenuBorderSize();
        auto menu = bar().createMenu();
        juce::PopupMenu::MenuItemIterator items (menu);
        while (items.next())
        {
            const auto& item = items.getItem();
            int idealWidth = 0, idealHeight = 0;
            look.getIdealPopupMenuItemSize (item.text, item.isSeparator, bar().menuItemHeight(), idealWidth,
                                            idealHeight);
            menuHeight += idealHeight;
            if (item.isSeparator)
                continue;
            // The whole text fits: the item drawn at its ideal width shows what a far wider one shows there.
            const auto ideal = drawItem (look, item.text, idealWidth, idealHeight);
            const auto wide = drawItem (look, item.text, idealWidth + 400, idealHeight);
            bool same = true;
            for (int y = 0; y < idealHeight && same; ++y)
                for (int x = 0; x < idealWidth && same; ++x)
                    same = ideal.getPixelAt (x, y) == wide.getPixelAt (x, y);
            EXPECT_TRUE (same) << item.text << " is cut at width " << idealWidth;
        }
        // Each of the eight rows and two frame edges may round by half a pixel, each separator by one.
        const float share = (float)menuHeight / (float)editor->getHeight();
        // Allowed error is 8 + 1 = 9 pixels: 10 halves for the rows and frame edges, plus 4 for
        // the separators. At 300 high that is 0.03 of the window.
        EXPECT_NEAR (share, designShare, (10.0f * 0.5f + 4.0f) / (float)editor->getHeight());
    }
}

TEST (PresetBarQuestion, SitsOverTheEditorAndInsideTheScreen)
{
    using R = juce::Rectangle<int>;
    const R screen (0, 0, 1280, 1000);
    struct Case
    {
        const char* name;
        R editor, expected;
    };
    // The box is centred on the editor and then pushed inside the screen. In the free case the
    // editor centre (600, 500) gives (450, 450). Past the right edge x is clamped to 1280 − 300 =
    // 980. Past the bottom y is clamped to 1000 − 100 = 900. Mostly above the screen y is clamped
    // to 0.
    const Case cases[] = {
        {"free", {200, 200, 800, 600}, {450, 450, 300, 100}},
        {"editor at the top", {0, -20, 800, 600}, {250, 230, 300, 100}},
        {"editor mostly above the screen", {0, -560, 800, 600}, {250, 0, 300, 100}},
        {"editor past the right edge", {1200, 500, 800, 600}, {980, 750, 300, 100}},
        {"editor past the bottom", {100, 900, 400, 300}, {150, 900, 300, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DesktopServices::placeOnScreen ({0, 0, 300, 100}, c.editor, screen), c.expected);
    }
    // Larger than the screen: shrunk to it.
    EXPECT_EQ (DesktopServices::placeOnScreen ({0, 0, 2000, 100}, {0, 0, 800, 600}, screen), R (0, 250, 1280, 100));
}

TEST_F (PresetBarFixture, OverwriteQuestionStaysOnTheScreenWithTheEditorAtItsTop)
{
    // The question is a real window: without an X display there is no screen to stay on.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Skipped unless both a primary display and a DISPLAY variable exist.
    if (display == nullptr || !juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        GTEST_SKIP() << "needs a display";
    const auto screen = display->userArea;
    for (const int width : {400, 1600})
    {
        SCOPED_TRACE (width);
        editor->setSize (width, width * 3 / 4);
        // Puts the editor on the desktop at the screen's top-left corner, so a question centred on
        // it would rise above the screen unless it is kept inside.
        editor->addToDesktop (0);
        editor->setTopLeftPosition (screen.getTopLeft());
        editor->setVisible (true);

        // The native services use the bar as the component the question belongs to.
        auto native = DesktopServices::createNative (&bar());
        native->confirm ("Save Preset", "\"Live.kl2p\" already exists. Do you want to replace it?", "Replace",
                         [] (bool) {});
        // The confirmation shows as the modal component; its answer callback is ignored.
        auto* question = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (question, nullptr);
        EXPECT_TRUE (screen.contains (question->getScreenBounds()))
            << question->getScreenBounds().toString() << " on " << screen.toString();
        // The question must also cover the editor's centre.
        EXPECT_TRUE (question->getScreenBounds().contains (editor->getScreenBounds().getCentre()));

        delete question; // the modal manager lets go of a window deleted under it
        editor->removeFromDesktop();
    }
}

TEST (PresetDropdownLookAndFeel, DisabledItemsLookEnabledSeparatorsAreGreyLinesHighlightIsLightBlue)
{
    PresetDropdownLookAndFeel look;
    const juce::Rectangle<int> area (0, 0, 120, 25);
    const auto draw = [&] (bool separator, bool active, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, 120, 25, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        look.drawPopupMenuItem (g, area, separator, active, highlighted, false, false, "Version 2.5.0", {}, nullptr,
                                nullptr);
        return image;
    };
    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // An inactive item draws exactly like an active one.
    EXPECT_TRUE (sameImage (draw (false, false, false), draw (false, true, false)));

    const auto separator = draw (true, true, false);
    // The separator is a grey line on row 12 that starts after x = 1 and leaves row 11 white.
    EXPECT_EQ (separator.getPixelAt (60, 12), juce::Colour::fromRGB (128, 128, 128));
    EXPECT_EQ (separator.getPixelAt (1, 12), juce::Colours::white);
    EXPECT_EQ (separator.getPixelAt (60, 11), juce::Colours::white);

    // Light blue at 0.3 over white, away from the text.
    const auto highlighted = draw (false, true, true).getPixelAt (118, 2);
    // Light blue (173, 216, 230) at 0.3 over white gives about 230 red and 243 green.
    EXPECT_NEAR (highlighted.getRed(), 255 - 0.3 * (255 - 173), 1);
    EXPECT_NEAR (highlighted.getGreen(), 255 - 0.3 * (255 - 216), 1);

    juce::ComboBox box;
    box.setSize (400, 50);
    juce::Label label;
    // At scale 2 the text label fills the box minus 5 pixels on each side, in a 24-high font, in
    // black.
    look.scale = 2.0f;
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (5, 0, 390, 50));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 24.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::black);
}
