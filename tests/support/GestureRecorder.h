#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

/** Listens to every parameter of a processor as a host recording automation does: notes which parameters changed,
    which changed while no change gesture of theirs was open, which gestures were left open, and each parameter's
    gestures, changes and values in order. */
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

    /** The values the host was sent for one parameter, in order, in the parameter's own units with two decimals,
        space-separated. */
    juce::String values (const juce::String& id) const
    {
        juce::StringArray result;
        for (const auto& [index, sent] : written)
            if (idOf (index) == id)
                for (auto normalised : sent)
                    result.add (juce::String (realValue (index, normalised), 2));
        return result.joinIntoString (" ");
    }

    void clear()
    {
        changes.clear();
        unguarded.clear();
        openGestures.clear();
        events.clear();
        written.clear();
    }

private:
    void parameterValueChanged (int index, float value) override
    {
        ++changes[index];
        if (openGestures[index] <= 0)
            ++unguarded[index];
        events[index].add ("set");
        written[index].push_back (value);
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

    float realValue (int index, float normalised) const
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return ranged->convertFrom0to1 (normalised);
        return normalised;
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
    std::map<int, std::vector<float>> written;
};
