#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/FrameSharedGains.h"

#include <array>
#include <atomic>

/** Phaser: a chain of first-order all-pass stages with feedback, each stage's -90 degree point swept between
    (1 - 0.9 depth) 800 Hz and (3 depth + 1) 800 Hz by a raised cosine; the right channel's sweep runs a quarter
    cycle ahead of the left's. Channel 0 (or a negative index) advances the sweep; any other index runs the right chain.
 */
class PhaserModule : public FrameRoads<PhaserModule>
{
public:
    /** Stores the rate and takes the stage count, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Restarts the sweep and clears every stage and the feedback. */
    void reset() noexcept;

    /** Stores the order and the stage count trunc(order) limited to 1..12. Any thread: the audio thread takes the
        new count at the start of its next sample frame. */
    void setOrder (float value) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Depth start and end (%). */
    SweptControl depth{25.0f, 0.0f, 100.0f};
    /** Rate start and end (Hz). */
    SweptControl rate{1.0f, 0.1f, 10.0f};
    /** Order; the stage count follows it. */
    ControlValue order{2.0f, 1.0f, 6.0f};
    /** Number of all-pass stages asked for; the audio thread reads it once per sample frame. */
    std::atomic<int> stageCount{2};

    static constexpr int maximumStages = 12;

private:
    friend FrameRoads;
    // The all-pass chain on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    struct Chain
    {
        std::array<float, maximumStages> state{};
        float lastOutput = 0.0f;

        // The stages in turn with coefficient a, after adding the fed-back last output.
        float process (float x, float a, int stages) noexcept;
    };

    // Stage coefficient whose -90 degree point lies at the sweep's frequency for LFO phase `cycles` (0..1).
    forcedinline float coefficientAt (float cycles, float fmin, float span) const noexcept;
    // Takes the stage count asked for; stages joining the chain start from silence.
    void takeStageCount() noexcept;

    float sampleRate = 44100.0f; // the sweep's rate: 44100 until prepared with a rate above 0
    int stages = 2;              // the count the running frame uses, changed only between frames
    float phase = 0.0f;          // LFO position in cycles, 0..1
    float rightCoefficient = 0.0f;
    Chain left, right;
    FrameSharedGains gains;
};
