#include "MidiLearnManager.h"

namespace
{
const juce::Identifier mappingsType{"MIDI_MAPPINGS"};
const juce::Identifier mapType{"MAP"};
const juce::Identifier ccProperty{"cc"};
const juce::Identifier channelProperty{"ch"};
const juce::Identifier paramProperty{"param"};
} // namespace

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& state) : apvts (state)
{
    rebuildLookupTable();
    startTimer (16);
}

MidiLearnManager::~MidiLearnManager() { stopTimer(); }

void MidiLearnManager::processMidi (const juce::MidiBuffer& midi) noexcept
{
    const int state = audioLearnState.load();

    for (const auto event : midi)
    {
        // A control change needs three bytes; a shorter event has no data bytes to read.
        if (event.numBytes < 3)
            continue;

        const auto status = event.data[0];
        if ((status & 0xF0) != 0xB0)
            continue;

        const int controller = event.data[1];
        const int value = event.data[2];
        const int channel = (status & 0x0F) + 1;

        if (state == Learning)
        {
            if (!pendingCapture.load (std::memory_order_acquire))
            {
                rawController.store (controller, std::memory_order_relaxed);
                rawChannel.store (channel, std::memory_order_relaxed);
                pendingCapture.store (true, std::memory_order_release);
            }
            continue;
        }

        if (channel < 1 || channel > numChannels || controller < 0 || controller >= numControllers)
            continue;

        auto* parameter = lookupTable[(size_t)channel - 1][(size_t)controller].load (std::memory_order_acquire);
        if (parameter == nullptr || fifo.getFreeSpace() < 1)
            continue;

        const auto scope = fifo.write (1);
        if (scope.blockSize1 > 0)
            pendingChanges[(size_t)scope.startIndex1] = {parameter, (float)value / 127.0f};
    }
}

void MidiLearnManager::applyPendingParameterChanges()
{
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach (
        [this] (int index)
        {
            const auto& change = pendingChanges[(size_t)index];
            if (change.parameter != nullptr)
                change.parameter->setValueNotifyingHost (change.normalisedValue);
        });
}

void MidiLearnManager::timerCallback()
{
    applyPendingParameterChanges();

    if (learnState == Learning && pendingCapture.load (std::memory_order_acquire))
    {
        capturedController = rawController.load (std::memory_order_relaxed);
        capturedChannel = rawChannel.load (std::memory_order_relaxed);
        pendingCapture.store (false);
        setLearnState (Captured);
    }
}

void MidiLearnManager::setLearnState (LearnState state)
{
    learnState = state;
    audioLearnState.store (state);
    if (onChange)
        onChange();
}

void MidiLearnManager::startLearning()
{
    pendingCapture.store (false);
    capturedController = -1;
    capturedChannel = -1;
    setLearnState (Learning);
}

void MidiLearnManager::cancelLearning()
{
    pendingCapture.store (false);
    setLearnState (Idle);
}

void MidiLearnManager::assignMapping (const juce::String& paramId)
{
    if (capturedController < 0 || paramId.isEmpty())
        return;

    {
        const juce::ScopedLock lock (mappingsLock);
        const int cc = capturedController;
        const int channel = capturedChannel;
        mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                        [&] (const MidiMapping& m)
                                        { return (m.cc == cc && m.channel == channel) || m.paramId == paramId; }),
                        mappings.end());
        mappings.push_back ({cc, channel, paramId});
    }

    lastLearnedParamId = paramId;
    rebuildLookupTable();
    saveMappingsToState();
    setLearnState (Assigned);
}

void MidiLearnManager::clearAllMappings()
{
    {
        const juce::ScopedLock lock (mappingsLock);
        mappings.clear();
    }
    rebuildLookupTable();
    saveMappingsToState();
}

void MidiLearnManager::rebuildLookupTable()
{
    const juce::ScopedLock lock (mappingsLock);

    for (auto& row : lookupTable)
        for (auto& entry : row)
            entry.store (nullptr, std::memory_order_release);

    for (const auto& mapping : mappings)
    {
        if (mapping.channel < 1 || mapping.channel > numChannels || mapping.cc < 0 || mapping.cc >= numControllers)
            continue;
        if (auto* parameter = apvts.getParameter (mapping.paramId))
            lookupTable[(size_t)mapping.channel - 1][(size_t)mapping.cc].store (parameter, std::memory_order_release);
    }
}

void MidiLearnManager::removeMappingsChild()
{
    if (auto existing = apvts.state.getChildWithName (mappingsType); existing.isValid())
        apvts.state.removeChild (existing, nullptr);
}

void MidiLearnManager::saveMappingsToState()
{
    juce::ValueTree tree (mappingsType);
    {
        const juce::ScopedLock lock (mappingsLock);
        for (const auto& mapping : mappings)
        {
            juce::ValueTree map (mapType);
            map.setProperty (ccProperty, mapping.cc, nullptr);
            map.setProperty (channelProperty, mapping.channel, nullptr);
            map.setProperty (paramProperty, mapping.paramId, nullptr);
            tree.appendChild (map, nullptr);
        }
    }

    removeMappingsChild();
    apvts.state.appendChild (tree, nullptr);
}

void MidiLearnManager::loadMappingsFromState()
{
    {
        const juce::ScopedLock lock (mappingsLock);
        mappings.clear();
        const auto tree = apvts.state.getChildWithName (mappingsType);
        for (const auto& child : tree)
            mappings.push_back ({(int)child.getProperty (ccProperty, -1), (int)child.getProperty (channelProperty, -1),
                                 child.getProperty (paramProperty).toString()});
    }
    rebuildLookupTable();
}

std::vector<MidiMapping> MidiLearnManager::getMappings() const
{
    const juce::ScopedLock lock (mappingsLock);
    return mappings;
}
