#pragma once

#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "frame/StereoFrames.h"
#include "dsp/PhaseSine.h"

/** Pitch vibrato: a delay of up to 50 ms swept by a sine, read with linear interpolation from a circular buffer of
    one second plus one block per channel. The output gain acts on the wet signal only. */
class VibratoModule
{
public:
    /** Stores the rate, sizes the two channel buffers, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Empties the buffers and restarts the oscillator. */
    void reset() noexcept;
    /** One sample of one channel; channel 0 advances the oscillator and the write index. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept;
    /** Runs the module over the block in place, frame by frame. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Rate start and end (Hz). */
    SweptControl rate{1.0f, 0.1f, 10.0f};
    /** Depth start and end (%). */
    SweptControl depth{50.0f, 0.0f, 100.0f};

private:
    // The modulated delay on one sample, inside the frame's road and forced inline into it: the output from the
    // input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept;
    // The oscillator's delay (samples, 0..bufferLength - 2) at its phase, for the depth in percent.
    float delayAt (float depthPercent) noexcept;
    // Writes `xi` at the write index of `data`, then reads it back `delay` samples earlier.
    float writeAndRead (float* data, float xi, float delay) noexcept;
    // Moves the oscillator on by a sample at the rate (Hz), and the write index by one slot.
    void advance (float rateHz) noexcept;
    // Both input-gained channels of a stereo block's frame, through the channels' lines; forced inline into the
    // frame's stereo road.
    forcedinline StereoSample stereoEffect (const FrameValues& f, float xl, float xr, float* leftLine,
                                            float* rightLine) noexcept;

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
