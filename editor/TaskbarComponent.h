#pragma once

#include "DesktopServices.h"
#include "EditorLookAndFeels.h"
#include "PresetDropdownLookAndFeel.h"
#include "PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class BNKelvaneAudioProcessor;

/** The preset strip at the top of the editor: menu and save buttons, the preset dropdown and the arrows.

    Owns the preset manager, so the manager lives while the editor is open. The buttons are hit areas over the
    skin. Message thread only; answers from menus, choosers and questions that arrive after the bar is gone do
    nothing. */
class TaskbarComponent : public juce::Component
{
public:
    /** Dropdown item of the custom preset file; factory preset k has the id k + firstFactoryItemId. */
    static constexpr int loadCustomItemId = 1;
    static constexpr int firstFactoryItemId = 2;

    /** Burger menu item ids. */
    enum MenuItem
    {
        resetItem = 1,
        savePresetItem = 2,
        loadPresetItem = 3,
        manualItem = 4,
        helpItem = 5,
        midiLearnItem = 6,
        clearMidiMappingsItem = 7,
        versionItem = 8
    };

    static constexpr const char* manualAddress = "https://brindelle.example/kelvane/manual";
    static constexpr const char* helpAddress = "https://brindelle.example/contact";

    TaskbarComponent (BNKelvaneAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~TaskbarComponent() override;

    void resized() override;

    /** Shows the current preset's name in the dropdown without a change notification. */
    void refreshPresetDisplay();
    /** The dropdown's change handler. */
    void presetChosen();
    void showPreviousPreset();
    void showNextPreset();
    /** The burger menu: reset, save, load, MIDI learn, clear mappings, manual, help and the version. */
    juce::PopupMenu createMenu();
    /** Opens the burger menu under its button. */
    void showMenu();
    /** Row height of the burger menu, scaled with the editor. */
    int menuItemHeight() const noexcept { return dropdownLookAndFeel.menuItemHeight(); }
    void handleMenuResult (int itemId);
    /** Asks for a preset file and loads it. */
    void loadPresetFromFile();
    /** Asks for a file name and saves the state there; asks before replacing an existing file. */
    void savePresetAs();
    /** True when the file would load: an existing ".kl2p" file whose root element is the state type. */
    bool isValidPresetFile (const juce::File& file) const;
    /** Passes the editor's scale on to the dropdown's texts. */
    void setScale (float scale);

    PresetManager& getPresetManager() noexcept { return *presetManager; }
    /** Replaces the desktop the bar asks for files and questions (tests put a recorder here). */
    void setDesktopServices (std::unique_ptr<DesktopServices> services) { desktop = std::move (services); }

    std::function<void()> onMidiLearn;
    std::function<void()> onClearMidiMappings;
    std::function<void()> onReset;
    std::function<void()> onPresetLoaded;

private:
    void saveChosenFile (const juce::File& chosen);
    void writePreset (const juce::File& chosen);
    void presetChanged();

    juce::AudioProcessorValueTreeState& apvts;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<DesktopServices> desktop;

    // Declared before the children that use them, so they outlive them. The three buttons draw nothing.
    InvisibleButtonLookAndFeel buttonLookAndFeel;
    PresetDropdownLookAndFeel dropdownLookAndFeel;

public:
    juce::TextButton burgerButton, saveButton;
    juce::ComboBox presetDropdown;
    juce::TextButton previousButton, nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaskbarComponent)
};
