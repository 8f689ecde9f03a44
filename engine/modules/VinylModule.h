#pragma once

#include "dsp/BatchedJuceRandom.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "modules/VinylNoise.h"

#include <array>
#include <cstdint>

/** Record-surface noise scaled by the age: random clicks, crackle on jumps of a slowly stepping random signal,
    rumble from that signal and low-passed hiss, faded at the slice or cycle edges and mixed with the input. */
class VinylModule : public FrameRoads<VinylModule, MixOffPass::throughGains, std::uint32_t>
{
public:
    /** Stores the rate and channel count, sets the generators, decay and hiss filters, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the envelopes, the held noise pair, the hiss and DC filters; the generators keep running. */
    void reset() noexcept;
    /** Runs the module over the block in place, its frames numbered on from the last block's; a block starting past
        channel 0 completes the frame the previous block began. processSample takes the frame's number last: in
        stereo a new noise pair is drawn when it changes, and both channels of one frame share it. */
    void processBlock (const ChainBlock& block) noexcept;
    /** Restarts the random generator from `seed`, for a repeatable noise sequence. */
    void setSeed (std::int64_t seed) noexcept { random.setSeed (seed); }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-60.0f, 60.0f};
    /** Age start and end (%). */
    SweptControl age{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // An empty slice or cycle passes through.
    bool passesFrame (const FramePositions& at) const noexcept
    {
        return at.stutterLength <= 0 || at.refreshLength <= 0;
    }
    // The number of frame i of the block running.
    std::uint32_t extraAt (const ChainBlock&, int i) const noexcept
    {
        return blockFirstFrame + static_cast<std::uint32_t> (i);
    }
    // The record noise on one sample of frame `frameNumber`: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel, std::uint32_t frameNumber) noexcept;
    // The edge-fade gains of one frame: the noisy sum is multiplied by the first, then by the second.
    struct EdgeFades
    {
        float first, second;
    };

    // A stereo block's runs of frames whose mix is on: first what each frame takes from the controls, the positions
    // and the random draws (no frame waits for the one before, so their long divisions overlap), then the
    // generators' running state and the output. Both sides' noise state is held side by side, in lanes, while the
    // block runs.
    struct Run : FrameRun<32>
    {
        int frame[capacity];
        bool draws[capacity];
        float left[capacity], right[capacity], mixFraction[capacity], gOut[capacity];
        EdgeFades fades[capacity];
        VinylNoiseInputs<FloatLanes> inputs[capacity];
    };
    VinylNoise<FloatLanes> stereoState (const ChainBlock&) noexcept { return sideBySide (sides[0], sides[1]); }
    void keepStereoState (VinylNoise<FloatLanes>& pair) noexcept { takeApart (pair, sides[0], sides[1]); }
    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
    forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block,
                                 VinylNoise<FloatLanes>& pair) noexcept;
    // Stereo blocks share one noise draw a frame when both channels were prepared.
    bool takesStereoFrames() const noexcept { return numChannels >= 2; }
    // The age a (0..1) at progress t.
    forcedinline float ageAt (float t) const noexcept { return juce::jlimit (0.0f, 1.0f, age.sweep (t) * 0.01f); }
    // The fade gains at the given positions, as the follow mode selects them.
    forcedinline EdgeFades edgeFades (int stutterPos, int stutterLength, int refreshPos,
                                      int refreshLength) const noexcept;
    // The output for the input-gained sample xi and the noise n, with the mix as a fraction.
    forcedinline float mixed (float xi, float n, float mixFraction, float gOut, EdgeFades fades) const noexcept;
    // Draws a noise pair's inputs for the age a (0..1), left in lane 0 and right in lane 1.
    forcedinline VinylNoiseInputs<FloatLanes> drawPair (float a) noexcept;
    // Draws the left side's inputs alone for the age a (0..1), passing over the right side's draws: the mono noise.
    forcedinline VinylNoiseInputs<float> drawLeft (float a) noexcept;
    // True, and `frameNumber` becomes the held frame, unless it is the frame whose pair is held.
    forcedinline bool drawsFor (std::uint32_t frameNumber) noexcept;
    // Advances both sides' noise (`pair`, the sides' state side by side) with `inputs` and holds the noise pair.
    forcedinline void holdNoise (VinylNoise<FloatLanes>& pair, const VinylNoiseInputs<FloatLanes>& inputs) noexcept;

    double inverseSampleRate = 1.0 / 44100.0; // 1 / the rate as a float: the rates' divisions become products
    int numChannels = 2;
    int fadeLength = 441;
    VinylNoiseCoefficients coefficients;
    std::array<VinylNoise<float>, 2> sides; // left and right; per instance: never shared between plug-in instances
    BatchedJuceRandom<8> random;            // a noise pair's eight draws at a time
    std::uint32_t heldFrame = 0;
    bool holding = false;
    std::array<float, 2> held{0.0f, 0.0f};
    std::uint32_t framesProcessed = 0;
    std::uint32_t blockFirstFrame = 0; // the number of the running block's first frame
    RampedFrameGains gains;
};
