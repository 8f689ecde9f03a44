#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class BNKelvaneAudioProcessor;

/** Loads factory presets and user preset files into the parameter tree and saves it as a user preset.

    Lives with the editor's preset bar; every operation runs on the message thread.
*/
class PresetManager
{
public:
    /** One entry of the factory list: a copy of the table's name and its constant text. */
    struct FactoryPreset
    {
        juce::String name;
        const char* xmlData = nullptr;
        int xmlSize = 0;
    };

    /** Copies the factory table and makes sure the user preset folder exists. */
    explicit PresetManager (BNKelvaneAudioProcessor& processor);

    /** Applies factory preset `index`; an index outside the list or an unparsable text is ignored. */
    void loadFactoryPreset (int index);
    /** Applies a ".kl2p" file whose root is the state type; anything else is ignored. */
    void loadPresetFile (const juce::File& file);
    /** Writes the whole state as a ".kl2p" file (the extension is forced). */
    void savePresetFile (const juce::File& file);
    /** The file savePresetFile writes for a chosen file: the same one when it ends with the extension, else the
        file with its extension replaced ("Live.txt" becomes "Live.kl2p", "Beat v1.2" becomes "Beat v1.kl2p"). */
    juce::File saveTargetFor (const juce::File& chosen) const;
    /** The root element of a preset file that loadPresetFile would apply, or nullptr when it would ignore it. */
    std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file) const;
    /** Keeps the current values and names the state "Default". */
    void selectDefaultPreset();
    /** Steps forward through Default, the factory presets, Default, ... */
    void loadNextPreset();
    /** Steps back; from the first factory preset or Default it selects Default. */
    void loadPreviousPreset();
    /** Rebuilds the current name and index from the state, or from `fallbackIndex` when it names none. */
    void restoreFromState (int fallbackIndex);
    /** Sets the current name and the state's "presetName" property. */
    void setCurrentPresetName (const juce::String& name);
    /** Sets the state's "presetIndex" property. */
    void setPresetIndexProperty (int index);
    /** True when the element's tag is the state type, letter case ignored. */
    bool isValidPresetXml (const juce::XmlElement& element) const;
    /** Replaces the parameter state with the element's tree. */
    void applyPresetXml (std::unique_ptr<juce::XmlElement> element);
    /** The 261 factory names in table order. */
    juce::StringArray getFactoryPresetNames() const;
    /** Name of the current preset. */
    juce::String getCurrentPresetName() const { return currentName; }
    /** Folder offered by the file choosers. */
    juce::File getPresetFolder() const { return presetFolder; }
    /** The user preset extension, with its dot. */
    juce::String getPresetExtension() const { return extension; }
    /** Makes the file's parent folder the preset folder. */
    void setPresetFolderFromFile (const juce::File& file) { presetFolder = file.getParentDirectory(); }
    /** Refills the factory list from the table. */
    void refreshFactoryPresets();
    /** A deep copy of the parameter state with the current values. */
    juce::ValueTree copyProcessorState();

    BNKelvaneAudioProcessor& processor;
    const juce::String folderName{"BNKelvane Presets"};
    const juce::String extension{".kl2p"};
    juce::String currentName{"Default"};
    int currentIndex = -1;
    juce::File presetFolder;
    std::vector<FactoryPreset> factoryPresets;

private:
    void reportPresetIndexToHost (int index);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
