#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "dsp/PhaseSine.h"

/** Pitch vibrato: a delay of up to 50 ms swept by a sine, read with linear interpolation from a circular buffer of
    one second plus one block per channel. The output gain acts on the wet signal only. */
class VibratoModule : public FrameRoads<VibratoModule, MixOffPass::throughInputGain>
{
public:
    /** Stores the rate, sizes the two channel buffers, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the buffers and restarts the oscillator. */
    void reset() noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Rate start and end (Hz). */
    SweptControl rate{1.0f, 0.1f, 10.0f};
    /** Depth start and end (%). */
    SweptControl depth{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // The modulated delay on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // The oscillator's delay (samples, 0..bufferLength - 2) at its phase, for the depth in percent.
    float delayAt (float depthPercent) noexcept;
    // Writes `xi` at the write index of `data`, then reads it back `delay` samples earlier.
    float writeAndRead (float* data, float xi, float delay) noexcept;
    // Moves the oscillator on by a sample at the rate (Hz), and the write index by one slot.
    void advance (float rateHz) noexcept;
    // The channels' lines, held in locals while a stereo block runs.
    struct Lines
    {
        float* left;
        float* right;
    };
    // Both channels of a frame, through the channels' lines.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s, Lines& lines) noexcept;
    // Stereo blocks need the lines, which prepare sizes.
    bool takesStereoFrames() const noexcept { return bufferLength >= 2; }
    Lines stereoState (const ChainBlock&) noexcept { return {buffer.getWritePointer (0), buffer.getWritePointer (1)}; }

    float sampleRate = 44100.0f;
    // Always two channels, sized in prepare: the audio thread never resizes it.
    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;
    int bufferLength = 0;
    float phase = 0.0f;
    // The oscillator's sine: channel 1 asks for the phase the next frame's channel 0 asks for again.
    PhaseSine sine;
    RampedFrameGains gains;
};
