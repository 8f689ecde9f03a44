#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

/** Listens to every parameter of a processor as a host recording automation does: notes which parameters changed,
    which changed while no change gesture of theirs was open, which gestures were left open, and each parameter's
    gestures, changes and values in order, with the times they came at. Works for the plug-in's own processor and for
    a hosted instance of it alike. */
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
        static const char* const names[] = {"begin", "set", "end"};
        juce::StringArray result;
        for (const auto& event : eventsOf (indexOf (id)))
            result.add (names[(int)event.kind]);
        return result.joinIntoString (" ");
    }

    /** The values the host was sent for one parameter, in order, in the parameter's own units with two decimals,
        space-separated. */
    juce::String values (const juce::String& id) const
    {
        const int index = indexOf (id);
        juce::StringArray result;
        for (const auto& event : eventsOf (index))
            if (event.kind == Kind::set)
                result.add (juce::String (realValue (index, event.value), 2));
        return result.joinIntoString (" ");
    }

    /** A parameter's last gesture as the host saw it, on the real clock (milliseconds); -1 where nothing came. */
    struct Gesture
    {
        double beganMs = -1.0, endedMs = -1.0;
        double lastSetMs = -1.0; // the last value written inside it
        float lastValue = -1.0f; // normalised
        int sets = 0;
    };

    Gesture lastGesture (const juce::String& id) const
    {
        Gesture gesture;
        for (const auto& event : eventsOf (indexOf (id)))
        {
            if (event.kind == Kind::begin)
                gesture = {event.ms, -1.0, -1.0, -1.0f, 0};
            else if (event.kind == Kind::end)
                gesture.endedMs = event.ms;
            else if (gesture.beganMs >= 0.0 && gesture.endedMs < 0.0)
            {
                gesture.lastSetMs = event.ms;
                gesture.lastValue = event.value;
                ++gesture.sets;
            }
        }
        return gesture;
    }

    /** How many values a parameter was sent after a point of the real clock. */
    int setsSince (const juce::String& id, double ms) const
    {
        int count = 0;
        for (const auto& event : eventsOf (indexOf (id)))
            count += event.kind == Kind::set && event.ms > ms ? 1 : 0;
        return count;
    }

    static double now() { return juce::Time::getMillisecondCounterHiRes(); }

    void clear()
    {
        timed.clear();
        changes.clear();
        unguarded.clear();
        openGestures.clear();
    }

private:
    enum class Kind
    {
        begin,
        set,
        end
    };
    struct TimedEvent
    {
        Kind kind;
        float value;
        double ms;
    };

    void parameterValueChanged (int index, float value) override
    {
        ++changes[index];
        if (openGestures[index] <= 0)
            ++unguarded[index];
        timed[index].push_back ({Kind::set, value, now()});
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        openGestures[index] += starting ? 1 : -1;
        timed[index].push_back ({starting ? Kind::begin : Kind::end, 0.0f, now()});
    }

    juce::String idOf (int index) const
    {
        auto* parameter = processor.getParameters()[index];
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            return ranged->getParameterID();
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            return hosted->getParameterID();
        return juce::String (index);
    }

    int indexOf (const juce::String& id) const
    {
        for (int index = 0; index < processor.getParameters().size(); ++index)
            if (idOf (index) == id)
                return index;
        return -1;
    }

    const std::vector<TimedEvent>& eventsOf (int index) const
    {
        static const std::vector<TimedEvent> none;
        const auto found = timed.find (index);
        return found == timed.end() ? none : found->second;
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
    std::map<int, std::vector<TimedEvent>> timed;
    std::map<int, int> changes, unguarded, openGestures;
};
