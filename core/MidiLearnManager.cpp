/*
 * Routes MIDI control changes to parameters and runs the learn steps. On the audio thread,
 * processMidi looks each controller up in a 16×128 table of atomic parameter pointers. It writes
 * each mapped change into pendingChanges through an AbstractFifo, and the 16 ms timer drains them
 * with host notification. While learning, the audio thread instead drops the first controller it
 * sees into raw atomics and raises pendingCapture. The timer copies that into the captured fields
 * and moves to Captured, after which assignMapping edits the mapping list under mappingsLock and
 * rebuilds the table. Mappings are saved as MAP children of one MIDI_MAPPINGS tree.
 */
#include "MidiLearnManager.h"

#include <optional>

namespace
{
const juce::Identifier mappingsType{"MIDI_MAPPINGS"};
const juce::Identifier mapType{"MAP"};
const juce::Identifier ccProperty{"cc"};
const juce::Identifier channelProperty{"ch"};
const juce::Identifier paramProperty{"param"};

// A stored number counts only as plain decimal digits (or an integer) within lowest..highest; anything else,
// a missing attribute included, is no number.
std::optional<int> storedNumber (const juce::var& value, int lowest, int highest)
{
    // -1 lies below both lower bounds used here (0 and 1), so a value that is neither an integer
    // nor a string is refused.
    juce::int64 number = -1;
    if (value.isInt() || value.isInt64())
        number = (juce::int64)value;
    else if (value.isString())
    {
        const auto text = value.toString();
        // At most three digits, with no sign: "007" gives 7, while "-1", "12a" and "1000" are
        // refused before any conversion.
        if (text.isEmpty() || text.length() > 3 || !text.containsOnly ("0123456789"))
            return std::nullopt;
        number = text.getLargeIntValue();
    }
    if (number < lowest || number > highest)
        return std::nullopt;
    return (int)number;
}
} // namespace

MidiLearnManager::MidiLearnManager (juce::AudioProcessorValueTreeState& state) : apvts (state)
{
    rebuildLookupTable();
    startTimer (16);
}

MidiLearnManager::~MidiLearnManager() { stopTimer(); }

void MidiLearnManager::processMidi (const juce::MidiBuffer& midi) noexcept
{
    // The state is read once, so a whole block is handled under one learn state.
    const int state = audioLearnState.load();

    for (const auto event : midi)
    {
        // A control change needs three bytes; a shorter event has no data bytes to read.
        if (event.numBytes < 3)
            continue;

        const auto status = event.data[0];
        // A high nibble of 0xB gives a control change on any channel; the low nibble 0..15 becomes
        // channel 1..16.
        if ((status & 0xF0) != 0xB0)
            continue;

        const int controller = event.data[1];
        const int value = event.data[2];
        const int channel = (status & 0x0F) + 1;

        if (state == Learning)
        {
            // Only the first controller since the flag was cleared is kept; later ones are dropped
            // until the timer takes it. The release store publishes the two raw values to the
            // timer's acquire load.
            if (!pendingCapture.load (std::memory_order_acquire))
            {
                rawController.store (controller, std::memory_order_relaxed);
                rawChannel.store (channel, std::memory_order_relaxed);
                pendingCapture.store (true, std::memory_order_release);
            }
            continue;
        }

        // This guards the table index against any byte the buffer carries.
        if (channel < 1 || channel > numChannels || controller < 0 || controller >= numControllers)
            continue;

        auto* parameter = lookupTable[(size_t)channel - 1][(size_t)controller].load (std::memory_order_acquire);
        // When the queue is full the change is dropped, never waited on, so the audio thread never
        // blocks.
        if (parameter == nullptr || fifo.getFreeSpace() < 1)
            continue;

        const auto scope = fifo.write (1);
        // 7-bit values map to 0..1; for example, 127 gives 1.0 and 64 gives about 0.504.
        if (scope.blockSize1 > 0)
            pendingChanges[(size_t)scope.startIndex1] = {parameter, (float)value / 127.0f};
    }
}

void MidiLearnManager::applyPendingParameterChanges()
{
    // This takes every ready slot; forEach walks both parts when the range wraps around the end of
    // the ring.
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

    // A capture is published only while still learning; cancelLearning clears the flag, so a late
    // capture is lost.
    if (learnState == Learning && pendingCapture.load (std::memory_order_acquire))
    {
        capturedController = rawController.load (std::memory_order_relaxed);
        capturedChannel = rawChannel.load (std::memory_order_relaxed);
        // Clearing the flag lets the audio thread capture again.
        pendingCapture.store (false);
        setLearnState (Captured);
    }
}

void MidiLearnManager::setLearnState (LearnState state)
{
    learnState = state;
    // The audio thread's copy, read by processMidi at the start of each block.
    audioLearnState.store (state);
    if (onChange)
        onChange();
}

void MidiLearnManager::startLearning()
{
    // Clearing the old capture first stops an earlier controller from counting as the new one.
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
    // Nothing is assigned until a controller has been captured, because startLearning resets
    // capturedController to -1.
    if (capturedController < 0 || paramId.isEmpty())
        return;

    {
        const juce::ScopedLock lock (mappingsLock);
        const int cc = capturedController;
        const int channel = capturedChannel;
        // This drops any mapping on the same controller and channel, and any old mapping of the
        // same parameter. Each controller then drives one parameter, and each parameter has one
        // controller. For example, mapping CC 7/ch 1 to a parameter that CC 10/ch 2 drove removes
        // both older entries.
        mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                        [&] (const MidiMapping& m)
                                        { return (m.cc == cc && m.channel == channel) || m.paramId == paramId; }),
                        mappings.end());
        mappings.push_back ({cc, channel, paramId});
    }

    lastLearnedParamId = paramId;
    // rebuildLookupTable takes the lock itself, so it runs after the scoped lock above has been
    // released.
    rebuildLookupTable();
    setLearnState (Assigned);
}

void MidiLearnManager::clearAllMappings()
{
    {
        const juce::ScopedLock lock (mappingsLock);
        mappings.clear();
    }
    rebuildLookupTable();
}

void MidiLearnManager::rebuildLookupTable()
{
    const juce::ScopedLock lock (mappingsLock);

    // Every entry is cleared first so removed mappings stop at once; until the refill, the audio
    // thread may see null and skip a change.
    for (auto& row : lookupTable)
        for (auto& entry : row)
            entry.store (nullptr, std::memory_order_release);

    for (const auto& mapping : mappings)
    {
        if (mapping.channel < 1 || mapping.channel > numChannels || mapping.cc < 0 || mapping.cc >= numControllers)
            continue;
        // A mapping whose paramId names no parameter stays in the list but drives nothing.
        if (auto* parameter = apvts.getParameter (mapping.paramId))
            lookupTable[(size_t)mapping.channel - 1][(size_t)mapping.cc].store (parameter, std::memory_order_release);
    }
}

void MidiLearnManager::removeMappingsFrom (juce::ValueTree& state)
{
    // Walking backwards keeps the indices still to visit valid as children are removed.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (mappingsType))
            state.removeChild (i, nullptr);
}

void MidiLearnManager::writeMappingsTo (juce::ValueTree& state) const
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

    // Old mapping children are removed first, so the saved tree holds exactly one.
    removeMappingsFrom (state);
    state.appendChild (tree, nullptr);
}

std::vector<MidiMapping> MidiLearnManager::readMappings (const juce::ValueTree& state)
{
    std::vector<MidiMapping> result;
    // A missing child yields an invalid tree with no children, so the result is empty; only the
    // first matching child is read.
    for (const auto& child : state.getChildWithName (mappingsType))
    {
        const auto cc = storedNumber (child.getProperty (ccProperty), 0, numControllers - 1);
        const auto channel = storedNumber (child.getProperty (channelProperty), 1, numChannels);
        // paramId is not checked here; an unknown id is filtered out only when the table is
        // rebuilt.
        if (cc && channel)
            result.push_back ({*cc, *channel, child.getProperty (paramProperty).toString()});
    }
    return result;
}

void MidiLearnManager::setMappings (std::vector<MidiMapping> newMappings)
{
    {
        const juce::ScopedLock lock (mappingsLock);
        mappings = std::move (newMappings);
    }
    rebuildLookupTable();
}

std::vector<MidiMapping> MidiLearnManager::getMappings() const
{
    const juce::ScopedLock lock (mappingsLock);
    // Returning a copy under the lock means the caller never shares the list with another thread.
    return mappings;
}
