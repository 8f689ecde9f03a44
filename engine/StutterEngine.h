#pragma once

#include "frame/ChainBlock.h"
#include "EngineParameterBinding.h"
#include "EngineSetterList.h"
#include "FxModuleSet.h"
#include "LatencyAlignment.h"
#include "ProgressDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

/**
    The audio engine: captures a slice at the start of every refresh cycle, repeats it to the cycle's end, and
    runs every sample through the effect chain (modules 0..22 per sample, then the limiter over the block).

    Threads: process() runs on the audio thread; prepare() on the host thread that prepares the processor; the
    setters on whichever thread changed a parameter; activatePendingModules() on the message thread.
*/
class StutterEngine
{
public:
    /** Builds the engine over the parameter values the processor binds to it. */
    explicit StutterEngine (const EngineParameterBinding& parameterBinding);

    /** Sizes the capture buffer, computes the cycle lengths and sets up the modules; a spec whose sample rate is
        not within 8 kHz..768 kHz, or without channels, leaves the engine unprepared, passing audio through. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Processes one block in place at the host tempo; passes it through while the transport is stopped. While
        the limiter's look-ahead is reported, every block comes out delayed by it, processed or not. Returns
        false when the block came out untouched (stopped, skipped or unprepared, without a latency). */
    bool process (juce::AudioBuffer<float>& buffer, float bpm, bool playing) noexcept;

    /** The limiter's look-ahead while the limiter is active and not Inactive, else 0. */
    int getLatencySamples() const noexcept;
    /** The largest latency the engine can report at `sampleRate`: the limiter's look-ahead plus the saturation's
        delay; 0 at a rate the engine cannot use. */
    static int maximumLatencySamples (double sampleRate) noexcept;
    /** The delay the latest block came out with (the latency as it stood when that block began). */
    int getAppliedLatency() const noexcept { return lastLatency > 0 ? lastLatency : 0; }

    /** True for a sample rate within 8 kHz..768 kHz, the rates prepare() sizes the engine for. */
    static bool isUsableSampleRate (double sampleRate) noexcept;

    /** Progress 0..1 of the current stutter slice, undelayed. */
    float getStutterProgress() const noexcept;
    /** Progress 0..1 of the current refresh cycle, undelayed. */
    float getRefreshProgress() const noexcept;

    /** Length of the stutter slice in samples. */
    int getStutterLength() const noexcept { return stutterLength; }
    /** Length of the refresh cycle in samples. */
    int getRefreshLength() const noexcept { return refreshLength; }
    /** Length of the slice-edge and end-of-cycle fades in samples. */
    int getFadeLength() const noexcept { return fadeLength; }
    /** Samples per channel the capture buffer holds. */
    int getCaptureCapacity() const noexcept { return captureBuffer.getNumSamples(); }
    /** True once prepared with a positive sample rate and at least one channel. */
    bool isPrepared() const noexcept { return prepared; }

    /** Runs modules 0..22 on one sample of one channel, each while its activity flag is set. */
    float processEffectChain (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                              int refreshLength, float bpm, bool playing, int sampleIndex) noexcept;
    /** Resets the active modules among `modulesToReset` (all by default). */
    void resetModules (std::uint32_t modulesToReset = allModules) noexcept;

    /** True while the module runs. */
    bool isModuleActive (FxModuleId id) const noexcept { return (activityMask.load() & bit (id)) != 0; }
    /** True while every parameter the module's activation watches is within 0.001 of its default. */
    bool isModuleAtDefault (FxModuleId id) const noexcept;
    /** Prepares and switches on the modules that threads other than the message thread asked for. */
    void activatePendingModules();

    // One setter per module parameter, named after it (see EngineSetterList.h). Each runs the module's activation
    // check and stores the value clamped to the module's limits; NaN is ignored.
#define KELVANE_DECLARE_SWEPT(id, Name, module, control)                                                               \
    void set##Name (float value);                                                                                      \
    void set##Name##Range (float value);
#define KELVANE_DECLARE_ONE(id, Name, ...) void set##Name (float value);
    KELVANE_ENGINE_SETTERS (KELVANE_DECLARE_SWEPT, KELVANE_DECLARE_ONE, KELVANE_DECLARE_ONE, KELVANE_DECLARE_ONE)
#undef KELVANE_DECLARE_SWEPT
#undef KELVANE_DECLARE_ONE

    /** The effect modules, in chain order. */
    FxModuleSet modules;

    /** Stutter progress delayed by the latency, for the editor. */
    std::atomic<float> stutterProgressDisplay{0.0f};
    /** Refresh progress delayed by the latency, for the editor. */
    std::atomic<float> refreshProgressDisplay{0.0f};

private:
    static constexpr std::uint32_t bit (FxModuleId id) noexcept { return 1u << static_cast<int> (id); }
    // The chain's modules, which run over each block sample by sample; the limiter runs once over the whole block.
#define KELVANE_CHAIN_BIT(id, Type) | (1u << static_cast<int> (FxModuleId::id))
#define KELVANE_BLOCK_BIT(id, Type)
    static constexpr std::uint32_t perSampleModules = 0u KELVANE_FX_MODULES (KELVANE_CHAIN_BIT, KELVANE_BLOCK_BIT);
#undef KELVANE_CHAIN_BIT
#undef KELVANE_BLOCK_BIT
    static constexpr std::uint32_t allModules = (1u << numFxModules) - 1u;
    static constexpr int maxChannels = 2;

    void updateStutterLength() noexcept;
    void updateRefreshLength() noexcept;
    int computeCycleLength (const EngineParameterBinding::CycleSettings& settings) const noexcept;
    void updateLatencyCompensation() noexcept;
    void restartCycle (std::uint32_t modulesToReset) noexcept;
    bool processPart (juce::AudioBuffer<float>& buffer, float bpm, bool playing) noexcept;
    // The capture-and-repeat road and the per-sample chain; false when the block was left unprocessed.
    bool runCycle (juce::AudioBuffer<float>& buffer, float bpm, bool playing) noexcept;
    void publishProgress (float stutter, float refresh) noexcept;

    // Active per-sample modules that are not Inactive: the ones whose output can differ from their input.
    std::uint32_t modulesToRun() const noexcept;
    void prepareModules(); // with modulePreparationLock held
    void prepareModule (FxModuleId id, const juce::dsp::ProcessSpec& spec);
    juce::dsp::ProcessSpec moduleSpec() const noexcept;
    void updateModuleActivation (FxModuleId id);
    void activateModule (FxModuleId id);
    bool isMessageThread() const noexcept;
    // Runs the modules in `mask` over the block, one module at a time in chain order.
    void runEffectChain (std::uint32_t mask, const ChainBlock& block) noexcept;

    const EngineParameterBinding binding;

    // Modules running, one bit per FxModuleId; bits are set after the module is prepared and cleared only by prepare.
    std::atomic<std::uint32_t> activityMask{0};
    // Modules that a thread other than the message thread found off their defaults, waiting for the message thread.
    std::atomic<std::uint32_t> pendingActivations{0};
    std::atomic<juce::Thread::ThreadID> messageThreadId{nullptr};
    std::mutex modulePreparationLock; // prepare() and message-thread activation, never the audio thread

    float sampleRate = 44100.0f;
    int blockSize = 0;
    int numChannels = 0;
    bool prepared = false;
    float lastBpm = 120.0f;

    juce::AudioBuffer<float> captureBuffer;
    int stutterLength = 0;
    int writePos = 0;
    int readPos = 0;
    int refreshLength = 0;
    int refreshPos = 0;
    bool recording = true;
    bool wasPlaying = false;
    bool restartPending = false;
    int lastLatency = -1;
    int fadeLength = 0;
    ProgressDelay progressDelay;
    LatencyAlignment alignment;

    // The cycle positions of every sample of the block being processed.
    struct BlockPositions
    {
        std::vector<int> stutterPos, stutterLength, refreshPos, refreshLength;
        void resize (int samples)
        {
            for (auto* v : {&stutterPos, &stutterLength, &refreshPos, &refreshLength})
                v->assign ((size_t)samples, 0);
        }
    } positions;

    JUCE_DECLARE_NON_COPYABLE (StutterEngine)
};
