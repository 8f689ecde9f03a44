#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** Listens to every parameter of a processor as a host recording automation does: notes which parameters changed,
    which changed while no change gesture of theirs was open, which gestures were left open, and each parameter's
    gestures and changes in order. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    /** Ids of the parameters that changed. */
    juce::StringArray changed() const { return ids (changes); }
    /** Ids of the parameters that changed outside a gesture, space-separated: a touch-mode host misses these. */
    juce::String changedOutsideAGesture() const { return ids (unguarded).joinIntoString (" "); }
    /** Ids of the parameters whose gestures did not all end, or ended more often than they began. */
    juce::String unbalancedGestures() const
    {
        juce::StringArray result;
        for (const auto& [index, depth] : openGestures)
            if (depth != 0)
                result.add (idOf (index));
        return result.joinIntoString (" ");
    }

    /** What the host saw of one parameter, in order: "begin", "set" and "end", space-separated. */
    juce::String trace (const juce::String& id) const
    {
        for (const auto& [index, seen] : events)
            if (idOf (index) == id)
                return seen.joinIntoString (" ");
        return {};
    }

    void clear()
    {
        changes.clear();
        unguarded.clear();
        openGestures.clear();
        events.clear();
    }

private:
    void parameterValueChanged (int index, float) override
    {
        ++changes[index];
        if (openGestures[index] <= 0)
            ++unguarded[index];
        events[index].add ("set");
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        openGestures[index] += starting ? 1 : -1;
        events[index].add (starting ? "begin" : "end");
    }

    juce::String idOf (int index) const
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return ranged->getParameterID();
        return juce::String (index);
    }

    juce::StringArray ids (const std::map<int, int>& counts) const
    {
        juce::StringArray result;
        for (const auto& [index, count] : counts)
            if (count > 0)
                result.add (idOf (index));
        return result;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> changes, unguarded, openGestures;
    std::map<int, juce::StringArray> events;
};
