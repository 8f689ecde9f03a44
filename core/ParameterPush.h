#pragma once

#include "StutterEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Binds the engine to the cycle settings and to the parameters each module's activation watches. */
EngineParameterBinding makeEngineParameterBinding (juce::AudioProcessorValueTreeState& state);

/** An engine setter taking a parameter's real value. */
using EngineSetter = void (StutterEngine::*) (float);

/** The engine setter of the parameter at this host index, or nullptr when the push handles it otherwise. */
EngineSetter engineSetterFor (int parameterIndex) noexcept;

/** Stores a parameter's value into the engine: through its setter, or straight into a module's follow mode. */
void pushParameterToEngine (StutterEngine& engine, int parameterIndex, float value);

/** Message-thread timer that prepares and switches on the modules other threads asked for. */
class PendingActivationTimer : private juce::Timer
{
public:
    /** Starts polling the engine every 16 ms. */
    explicit PendingActivationTimer (StutterEngine& engineToServe) : engine (engineToServe) { startTimer (16); }
    ~PendingActivationTimer() override { stopTimer(); }

private:
    void timerCallback() override { engine.activatePendingModules(); }

    StutterEngine& engine;
};
