#pragma once

#include "CachedDecibelGain.h"
#include "ChainBlock.h"
#include "FxModuleFrame.h"

#include <array>
#include <atomic>

/** Sidechain-style ducking: the signal times an embedded one-second envelope stretched over the slice or cycle. */
class SidechainModule
{
public:
    /** Number of embedded envelope shapes. */
    static constexpr int numShapes = 7;

    /** Reads the seven embedded envelopes. */
    SidechainModule();

    /** Stores the rate and channel count, sets the edge fade and the 50 ms smoothers, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** The smoothers jump to the start values. */
    void reset() noexcept;

    /** Stores a new follow mode (0..2); a change resets the module before its next sample. */
    void setFollow (int mode) noexcept;

    /** One sample of either channel; every call advances the shared smoothers. */
    float processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength, bool playing,
                         int currentStutterLength, int currentRefreshLength) noexcept;

    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** The current shape read at `position` of a pass `period` samples long; 1 when not playing. */
    float shapeValue (int position, int period, bool playing) const noexcept;

    /** Reads one WAV envelope into `buffer`; unreadable data leaves one silent sample. */
    static void loadShape (const void* data, size_t numBytes, juce::AudioBuffer<float>& buffer);

    /** Follow mode (set through setFollow), mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Level of the ducked signal in dB; -60.1 is silence. */
    SweptControl volume{-60.1f, -60.1f, 0.0f};
    /** Envelope shape 0..6, used truncated. */
    ControlValue shape{0.0f, 0.0f, static_cast<float> (numShapes - 1)};

private:
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength, bool playing, int currentStutterLength,
                                            int currentRefreshLength) noexcept;
    float cachedShapeValue (int position, int period, bool playing) noexcept;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    float sampleRate = 44100.0f;
    int numChannels = 2;
    int fadeLength = 441;
    Smoother mixSmoother;
    Smoother volumeSmoother;
    Smoother inputSmoother;
    Smoother outputSmoother;
    CachedDecibelGain inputGain;
    CachedDecibelGain volumeGain;
    CachedDecibelGain outputGain;
    std::array<juce::AudioBuffer<float>, numShapes> shapes;
    // The last shape read: channel 1 of a frame reads what channel 0 read.
    struct ShapeRead
    {
        int shape = -1, position = -1, period = -1;
        float value = 1.0f;
    } lastShapeRead;
    // Set by setFollow on any thread, taken by the audio thread, which alone touches the smoothers.
    std::atomic<bool> resetPending{false};
};
