/*
 * Lays out a preset bar (menu button, save button, preset drop-down and previous/next arrows) and
 * turns clicks on it into calls on a PresetManager it owns. Every path that changes the loaded
 * preset ends in presetChanged, which refreshes the shown name and then runs onPresetLoaded;
 * saving only refreshes the name. File choosers, confirmation dialogs and browser links go through
 * a DesktopServices object created in the constructor. Their asynchronous callbacks hold a
 * SafePointer and do nothing once the bar is gone. Reset, MIDI learn and clearing mappings are
 * handed to optional callbacks.
 */
#include "TaskbarComponent.h"

#include "PluginProcessor.h"

namespace
{
const juce::Identifier presetIndexProperty{"presetIndex"};

// The preset to show when the state names none: the stored index, else the host's preset index parameter.
int fallbackPresetIndex (juce::AudioProcessorValueTreeState& apvts)
{
    // A stored presetIndex property wins over the parameter; with neither, -1 is passed on.
    if (apvts.state.hasProperty (presetIndexProperty))
        return (int)apvts.state.getProperty (presetIndexProperty);
    // The whole number the integer parameter holds.
    if (auto* parameter = apvts.getParameter ("currentPresetIndex"))
        return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
    return -1;
}
} // namespace

TaskbarComponent::TaskbarComponent (BNKelvaneAudioProcessor& processor, juce::AudioProcessorValueTreeState& state)
    : apvts (state), presetManager (std::make_unique<PresetManager> (processor))
{
    // Created before anything that opens a chooser, dialog or link can run.
    desktop = DesktopServices::createNative (this);
    // The manager is restored before the drop-down is filled, and refreshPresetDisplay at the end
    // shows the name it settled on.
    presetManager->restoreFromState (fallbackPresetIndex (apvts));

    for (auto* button : {&burgerButton, &saveButton, &previousButton, &nextButton})
    {
        button->setLookAndFeel (&buttonLookAndFeel);
        // Plain action buttons: a click never leaves them toggled on.
        button->setClickingTogglesState (false);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    presetDropdown.setLookAndFeel (&dropdownLookAndFeel);
    presetDropdown.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    presetDropdown.clear (juce::dontSendNotification);
    presetDropdown.addItem ("Load Custom Preset...", loadCustomItemId);
    presetDropdown.addSeparator();
    const auto names = presetManager->getFactoryPresetNames();
    for (int i = 0; i < names.size(); ++i)
        presetDropdown.addItem (names[i], i + firstFactoryItemId);

    burgerButton.onClick = [this] { showMenu(); };
    saveButton.onClick = [this] { savePresetAs(); };
    presetDropdown.onChange = [this] { presetChosen(); };
    previousButton.onClick = [this] { showPreviousPreset(); };
    nextButton.onClick = [this] { showNextPreset(); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{&burgerButton, &saveButton, &presetDropdown,
                                                                          &previousButton, &nextButton})
        addAndMakeVisible (child);
    refreshPresetDisplay();
}

TaskbarComponent::~TaskbarComponent()
{
    // Each child is detached from the bar's look-and-feel objects before the members are torn
    // down.
    for (juce::Component* child : std::initializer_list<juce::Component*>{&burgerButton, &saveButton, &presetDropdown,
                                                                          &previousButton, &nextButton})
        child->setLookAndFeel (nullptr);
}

void TaskbarComponent::resized()
{
    // A grid of 300 x 25 units over the bar.
    const float unitWidth = (float)getWidth() / 300.0f;
    const float unitHeight = (float)getHeight() / 25.0f;
    const auto place = [unitWidth, unitHeight] (juce::Component& c, float x, float width)
    {
        // Every child takes the full bar height; with a 600-pixel-wide bar a unit is 2 pixels, so
        // the drop-down starts at x = 100 and is 400 wide.
        c.setBounds (juce::roundToInt (x * unitWidth), 0, juce::roundToInt (width * unitWidth),
                     juce::roundToInt (25.0f * unitHeight));
    };
    // The five slots, 25 + 25 + 200 + 25 + 25 units, fill the 300-unit width with no gap.
    place (burgerButton, 0.0f, 25.0f);
    place (saveButton, 25.0f, 25.0f);
    place (presetDropdown, 50.0f, 200.0f);
    place (previousButton, 250.0f, 25.0f);
    place (nextButton, 275.0f, 25.0f);
}

void TaskbarComponent::setScale (float scale)
{
    // The drop-down's look-and-feel carries the scale for its fonts; the popup menu from
    // createMenu uses the same object.
    dropdownLookAndFeel.scale = scale;
    // The text label takes its font from the look-and-feel when the box lays it out.
    presetDropdown.resized();
}

void TaskbarComponent::refreshPresetDisplay()
{
    // No notification, so showing the name does not run presetChosen again.
    presetDropdown.setText (presetManager->getCurrentPresetName(), juce::dontSendNotification);
}

void TaskbarComponent::presetChanged()
{
    refreshPresetDisplay();
    if (onPresetLoaded)
        onPresetLoaded();
}

void TaskbarComponent::presetChosen()
{
    const int id = presetDropdown.getSelectedId();
    if (id == loadCustomItemId)
    {
        loadPresetFromFile();
        return;
    }
    // Any id below the load item's is not a preset and changes nothing.
    if (id < loadCustomItemId)
        return;
    presetManager->loadFactoryPreset (id - firstFactoryItemId);
    presetChanged();
}

void TaskbarComponent::showPreviousPreset()
{
    presetManager->loadPreviousPreset();
    presetChanged();
}

void TaskbarComponent::showNextPreset()
{
    presetManager->loadNextPreset();
    presetChanged();
}

juce::PopupMenu TaskbarComponent::createMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&dropdownLookAndFeel);
    menu.addItem (resetItem, "Reset");
    menu.addSeparator();
    menu.addItem (savePresetItem, "Save Preset");
    menu.addItem (loadPresetItem, "Load Preset");
    menu.addSeparator();
    menu.addItem (midiLearnItem, "MIDI Learn...");
    menu.addItem (clearMidiMappingsItem, "Clear All MIDI Mappings");
    menu.addSeparator();
    menu.addItem (manualItem, "Manual");
    menu.addItem (helpItem, "Help");
    menu.addSeparator();
    // Disabled: it only shows the version.
    menu.addItem (versionItem, juce::String ("Version ") + JucePlugin_VersionString, false);
    return menu;
}

void TaskbarComponent::showMenu()
{
    createMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&burgerButton).withStandardItemHeight (menuItemHeight()),
        [safe = SafePointer<TaskbarComponent> (this)] (int result)
        {
            // A result of 0 means the menu was dismissed without a choice.
            if (safe != nullptr && result != 0)
                safe->handleMenuResult (result);
        });
}

void TaskbarComponent::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        case resetItem:
            if (onReset)
                onReset();
            // Only the name changes: the next arrow still steps on from the preset before the reset.
            presetManager->setCurrentPresetName ("Default");
            // Runs onPresetLoaded as a load would, so listeners see the new name.
            presetChanged();
            break;
        case savePresetItem:
            savePresetAs();
            break;
        case loadPresetItem:
            loadPresetFromFile();
            break;
        case manualItem:
            desktop->openInBrowser (juce::URL (manualAddress));
            break;
        case helpItem:
            desktop->openInBrowser (juce::URL (helpAddress));
            break;
        case midiLearnItem:
            if (onMidiLearn)
                onMidiLearn();
            break;
        case clearMidiMappingsItem:
            if (onClearMidiMappings)
                onClearMidiMappings();
            break;
        default:
            break;
    }
}

void TaskbarComponent::loadPresetFromFile()
{
    desktop->chooseFile (DesktopServices::ChooserMode::open, "Load Preset", presetManager->getPresetFolder(),
                         "*" + presetManager->getPresetExtension(),
                         [safe = SafePointer<TaskbarComponent> (this)] (const juce::File& file)
                         {
                             // An empty path means the chooser was cancelled; a file that
                             // readPresetFile rejects is not loaded, leaving the current preset in
                             // place.
                             if (safe == nullptr || file.getFullPathName().isEmpty() || !safe->isValidPresetFile (file))
                                 return;
                             safe->presetManager->loadPresetFile (file);
                             safe->presetChanged();
                         });
}

bool TaskbarComponent::isValidPresetFile (const juce::File& file) const
{
    return file.getFullPathName().isNotEmpty() && presetManager->readPresetFile (file) != nullptr;
}

void TaskbarComponent::savePresetAs()
{
    desktop->chooseFile (DesktopServices::ChooserMode::save, "Save Preset", presetManager->getPresetFolder(),
                         "*" + presetManager->getPresetExtension(),
                         [safe = SafePointer<TaskbarComponent> (this)] (const juce::File& file)
                         {
                             // An empty path means the save was cancelled.
                             if (safe != nullptr && file.getFullPathName().isNotEmpty())
                                 safe->saveChosenFile (file);
                         });
}

void TaskbarComponent::saveChosenFile (const juce::File& chosen)
{
    // saveTargetFor gives the file that would actually be written, which may differ from the
    // chosen one; only its existence decides whether to ask.
    const auto target = presetManager->saveTargetFor (chosen);
    if (!target.existsAsFile())
    {
        writePreset (chosen);
        return;
    }

    // The extension rule can turn the chosen name into another file's ("Beat v1.2" into "Beat v1.kl2p").
    const auto question = target == chosen
                              ? "\"" + target.getFileName() + "\" already exists. Do you want to replace it?"
                              : "The preset will be saved as \"" + target.getFileName() +
                                    "\", which already exists. Do you want to "
                                    "replace it?";
    desktop->confirm ("Save Preset", question, "Replace",
                      [safe = SafePointer<TaskbarComponent> (this), chosen] (bool replace)
                      {
                          // Replacing writes the chosen file, as the path without a conflict does;
                          // declining writes nothing.
                          if (safe != nullptr && replace)
                              safe->writePreset (chosen);
                      });
}

void TaskbarComponent::writePreset (const juce::File& chosen)
{
    presetManager->savePresetFile (chosen);
    // Only the shown name is refreshed: presetChanged and onPresetLoaded are not run for a save.
    refreshPresetDisplay();
}
