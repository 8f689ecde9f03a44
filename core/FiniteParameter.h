#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/** A JUCE parameter that never keeps a value that is not finite: setting one (a host sending NaN, say) gives the
    parameter its default instead, before any listener, the engine or a saved state sees it.

    `Base` is one of JUCE's parameter classes and `Value` the type its valueChanged hook takes. */
template <typename Base, typename Value> class FiniteParameter : public Base
{
public:
    using Base::Base;

protected:
    // JUCE stores the new value and then calls this, still inside setValue and before the listeners hear of it.
    void valueChanged (Value) override
    {
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);
        if (!std::isfinite (parameter.getValue()))
            parameter.setValue (parameter.getDefaultValue());
    }
};
