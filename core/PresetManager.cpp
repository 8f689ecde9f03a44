/*
 * Moves presets between the processor's parameter tree and either factory texts or user files. A
 * load parses XML and requires a root tagged with the state type. It then swaps the tree in
 * through replaceStateTree and records the name and index, both in members and as the root
 * properties presetName and presetIndex. Factory and file loads also report the index through the
 * host parameter currentPresetIndex. A save writes copyStateForSaving as XML. currentIndex is -1
 * for anything that is not a factory preset, and next/previous walk the factory list with Default
 * at both ends.
 */
#include "PresetManager.h"

#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "XmlSafety.h"

namespace
{
// StateRestore keeps these two root properties when a tree is swapped in, so a loaded state
// carries its preset name and index along.
const juce::Identifier presetNameProperty{"presetName"};
const juce::Identifier presetIndexProperty{"presetIndex"};
} // namespace

PresetManager::PresetManager (BNKelvaneAudioProcessor& processorToUse) : processor (processorToUse)
{
    refreshFactoryPresets();
    presetFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (folderName);
    if (!presetFolder.exists())
        presetFolder.createDirectory(); // a folder that cannot be made only leaves the chooser elsewhere
}

void PresetManager::refreshFactoryPresets()
{
    factoryPresets.clear();
    factoryPresets.reserve ((size_t)numFactoryPresets);
    const auto* table = getFactoryPresetTable();
    // Copies each name into a juce::String but keeps only the pointer and size of the constant
    // text, which is parsed only when that preset is loaded.
    for (int i = 0; i < numFactoryPresets; ++i)
        factoryPresets.push_back ({juce::String::fromUTF8 (table[i].name), table[i].xmlText, table[i].xmlSize});
}

juce::StringArray PresetManager::getFactoryPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add (preset.name);
    return names;
}

bool PresetManager::isValidPresetXml (const juce::XmlElement& element) const
{
    // The comparison ignores letter case, so a root named "parameters" is accepted too.
    return element.getTagName().equalsIgnoreCase (BNKelvaneAudioProcessor::stateType);
}

void PresetManager::applyPresetXml (std::unique_ptr<juce::XmlElement> element)
{
    if (element == nullptr)
        return;
    // An element that gives no valid tree is dropped silently, and the live state stays as it was.
    if (auto tree = juce::ValueTree::fromXml (*element); tree.isValid())
        processor.replaceStateTree (tree);
}

void PresetManager::loadFactoryPreset (int index)
{
    // With three presets only 0, 1 and 2 pass; a negative index or one at or past the size returns
    // without any change.
    if (!juce::isPositiveAndBelow (index, (int)factoryPresets.size()))
        return;

    const auto& preset = factoryPresets[(size_t)index];
    // Factory text goes through the same parser as user files; if parsing or the tag check fails,
    // the state, name and index all stay unchanged.
    auto xml = parseUntrustedXml (preset.xmlData, preset.xmlSize);
    if (xml == nullptr || !isValidPresetXml (*xml))
        return;

    applyPresetXml (std::move (xml));
    // The name and index are set after the swap, so they overwrite whatever presetName and
    // presetIndex the preset's own tree carried.
    setCurrentPresetName (preset.name);
    currentIndex = index;
    setPresetIndexProperty (index);
    reportPresetIndexToHost (index);
}

std::unique_ptr<juce::XmlElement> PresetManager::readPresetFile (const juce::File& file) const
{
    // The size is checked before the file is opened. Only a regular file reports a size above 0 (a symbolic link
    // counts as what it points to): a FIFO would block in open and a device such as /dev/zero never ends, and an
    // empty file is no preset either. A huge file picked by mistake is never read.
    const auto size = file.getSize();
    if (!file.getFileName().endsWithIgnoreCase (extension) || !file.existsAsFile() || size <= 0 ||
        size > maxUntrustedXmlBytes)
        return nullptr;

    // Reads one byte past the limit at most, so a file that grew after the check is refused, not read whole.
    juce::FileInputStream stream (file);
    juce::MemoryBlock bytes;
    const auto limit = (juce::pointer_sized_int)maxUntrustedXmlBytes;
    if (!stream.openedOk() || stream.readIntoMemoryBlock (bytes, limit + 1) > (size_t)limit)
        return nullptr;

    auto xml = parseUntrustedXml (static_cast<const char*> (bytes.getData()), (int)bytes.getSize());
    if (xml == nullptr || !isValidPresetXml (*xml))
        return nullptr;
    return xml;
}

void PresetManager::loadPresetFile (const juce::File& file)
{
    auto xml = readPresetFile (file);
    if (xml == nullptr)
        return;

    applyPresetXml (std::move (xml));
    setCurrentPresetName (file.getFileNameWithoutExtension());
    // A user file is not a factory preset, so the index is -1 and the file choosers move to the
    // file's folder.
    currentIndex = -1;
    setPresetIndexProperty (-1);
    setPresetFolderFromFile (file);
    reportPresetIndexToHost (-1);
}

juce::File PresetManager::saveTargetFor (const juce::File& chosen) const
{
    return chosen.getFileName().endsWithIgnoreCase (extension) ? chosen : chosen.withFileExtension (extension);
}

void PresetManager::savePresetFile (const juce::File& file)
{
    // The copy also holds the MIDI mappings, so a saved file keeps them; unlike a load, a save
    // leaves the host's preset index untouched.
    const auto xml = processor.copyStateForSaving().createXml();
    if (xml == nullptr)
        return;

    const auto target = saveTargetFor (file);
    // If the write fails, the name, index and folder stay as they were.
    if (!xml->writeTo (target))
        return;

    setCurrentPresetName (target.getFileNameWithoutExtension());
    currentIndex = -1;
    setPresetIndexProperty (-1);
    setPresetFolderFromFile (target);
}

void PresetManager::selectDefaultPreset()
{
    // Swapping in a copy of the current state keeps every value, so no parameter changes.
    processor.replaceStateTree (copyProcessorState());
    // Only the name and index change here, both in the members and in the root properties.
    setCurrentPresetName ("Default");
    currentIndex = -1;
    setPresetIndexProperty (-1);
}

void PresetManager::loadNextPreset()
{
    // With three presets, -1 goes to 0, 0 goes to 1, 2 goes to Default (-1), and Default goes to 0
    // again. With no presets, Default stays put.
    const int count = (int)factoryPresets.size();
    if (currentIndex == -1)
    {
        if (count > 0)
            loadFactoryPreset (0);
    }
    else if (currentIndex < count - 1)
        loadFactoryPreset (currentIndex + 1);
    else
        selectDefaultPreset();
}

void PresetManager::loadPreviousPreset()
{
    // Both index 0 and -1 (Default or a user file) go to Default; index 2 goes to 1.
    if (currentIndex < 1)
        selectDefaultPreset();
    else
        loadFactoryPreset (currentIndex - 1);
}

void PresetManager::restoreFromState (int fallbackIndex)
{
    const auto name = processor.apvts.state.getProperty (presetNameProperty).toString();
    // A stored name wins over fallbackIndex. Its index is the first factory preset with exactly
    // that name, so a user file named like a factory preset counts as that preset.
    if (name.isNotEmpty())
    {
        currentName = name;
        currentIndex = -1;
        for (size_t i = 0; i < factoryPresets.size(); ++i)
        {
            if (factoryPresets[i].name == name)
            {
                currentIndex = (int)i;
                break;
            }
        }
    }
    else if (juce::isPositiveAndBelow (fallbackIndex, (int)factoryPresets.size()))
    {
        currentIndex = fallbackIndex;
        currentName = factoryPresets[(size_t)fallbackIndex].name;
    }
    else
    {
        // With neither a name nor a usable fallback, the index becomes -1 but the current name is
        // kept.
        currentIndex = -1;
    }
}

void PresetManager::setCurrentPresetName (const juce::String& name)
{
    currentName = name;
    processor.setStateProperty (presetNameProperty, name);
}

void PresetManager::setPresetIndexProperty (int index) { processor.setStateProperty (presetIndexProperty, index); }

juce::ValueTree PresetManager::copyProcessorState() { return processor.apvts.copyState(); }

void PresetManager::reportPresetIndexToHost (int index)
{
    // The index is mapped through the parameter's own range to the 0..1 value the host sees; the
    // call is skipped when no parameter has that id.
    if (auto* parameter = processor.apvts.getParameter ("currentPresetIndex"))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float)index));
}
