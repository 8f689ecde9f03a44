#pragma once

#include "BatchedJuceRandom.h"
#include "BiquadSection.h"
#include "ChainBlock.h"
#include "FxModuleFrame.h"
#include "RampedFrameGains.h"
#include "SteppedNoise.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>

/** x / divisor rounded as the float division rounds it, for float x and divisor, given 1 / divisor in double: a
    quotient of two floats lies at least 2^-49 of itself from any float's rounding edge, the double product within
    2^-52 of the quotient. */
inline float quotientByProduct (float x, double inverse) noexcept
{
    return static_cast<float> (static_cast<double> (x) * inverse);
}

/** Record-surface noise scaled by the age: random clicks, crackle on jumps of a slowly stepping random signal,
    rumble from that signal and low-passed hiss, faded at the slice or cycle edges and mixed with the input. */
class VinylModule
{
public:
    /** Stores the rate and channel count, sets the generators, decay and hiss filters, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the envelopes, the held noise pair, the hiss and DC filters; the generators keep running. */
    void reset() noexcept;
    /** One sample of one channel. `frame` numbers sample frames in processing order: in stereo a new noise pair is
        drawn when it changes, and both channels of one frame share it. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                         std::uint32_t frame) noexcept;
    /** Runs the module over the block in place, frame by frame; a block starting past channel 0 completes the frame
        the previous block began. */
    void processBlock (const ChainBlock& block) noexcept;
    /** Restarts the random generator from `seed`, for a repeatable noise sequence. */
    void setSeed (std::int64_t seed) noexcept { random.setSeed (seed); }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-60.0f, 60.0f};
    /** Age start and end (%). */
    SweptControl age{50.0f, 0.0f, 100.0f};

    /** Highest hiss cutoff as a fraction of the sample rate, below the Nyquist frequency. */
    static constexpr double maximumCutoffRatio = 0.45;
    /** Corner of the high-pass that keeps the noise free of DC (Hz). */
    static constexpr double dcBlockerHz = 10.0;

private:
    // The edge-fade gains of one frame: the noisy sum is multiplied by the first, then by the second.
    struct EdgeFades
    {
        float first, second;
    };

    // processSample's work, forced inline into processBlock's loops.
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength, std::uint32_t frameNumber) noexcept;
    // Both channels of the block's frames: what they share (gains, mix, age, fades, noise) once per frame.
    void processStereoFrames (const ChainBlock& block, std::uint32_t firstFrame) noexcept;
    // The age a (0..1) at progress t.
    forcedinline float ageAt (float t) const noexcept { return juce::jlimit (0.0f, 1.0f, age.sweep (t) * 0.01f); }
    // The fade gains at the given positions, as the follow mode selects them.
    forcedinline EdgeFades edgeFades (int stutterPos, int stutterLength, int refreshPos,
                                      int refreshLength) const noexcept;
    // The output for the input-gained sample xi and the noise n, with the mix as a fraction.
    forcedinline float mixed (float xi, float n, float mixFraction, float gOut, EdgeFades fades) const noexcept;
    // The noise generators' running state, left in lane 0 and right in lane 1 of each register (lanes 2 and 3
    // unused), held in registers while a block runs.
    struct NoiseLanes
    {
        __m128 phase, level, carried, rate, lastRumble, crackle, click, z1, z2, dcIn, dcOut;
    };
    // The members' noise state as lanes, and back.
    NoiseLanes loadNoise() const noexcept;
    void storeNoise (const NoiseLanes& lanes) noexcept;
    // What one noise pair takes from the random draws and the age, lane 0 left and lane 1 right: the rumble rates,
    // the stepped values, the clicks (0 where none), the hiss generator's input, and the age a (0..1) itself.
    struct NoiseDraw
    {
        __m128 rate, g, clicks, hiss, age;
    };
    // Draws one noise pair's random values for the age a (0..1).
    forcedinline NoiseDraw drawNoise (float a) noexcept;
    // Advances both sides' generators by one sample with `draw`; lanes 0 and 1 hold the noise pair.
    forcedinline __m128 advanceNoise (NoiseLanes& lanes, const NoiseDraw& draw) noexcept;
    // True, and `frameNumber` becomes the held frame, unless it is the frame whose pair is held.
    forcedinline bool drawsFor (std::uint32_t frameNumber) noexcept;
    // Holds the noise pair that `draw` gives.
    forcedinline void holdNoise (NoiseLanes& lanes, const NoiseDraw& draw) noexcept;

    double inverseSampleRate = 1.0 / 44100.0; // 1 / the rate as a float: the rates' divisions become products
    int numChannels = 2;
    int fadeLength = 441;
    std::array<SteppedNoise, 2> rumble;
    std::array<float, 2> lastRumble{0.0f, 0.0f}; // per instance: never shared between plug-in instances
    std::array<float, 2> crackleEnvelope{0.0f, 0.0f};
    std::array<float, 2> clickEnvelope{0.0f, 0.0f};
    float decay = 0.0f;
    std::array<BiquadSection, 2> hiss;
    float dcPole = 0.0f;
    std::array<float, 2> dcInput{0.0f, 0.0f};
    std::array<float, 2> dcOutput{0.0f, 0.0f};
    BatchedJuceRandom<8> random; // one makeNoise's eight draws at a time
    std::uint32_t heldFrame = 0;
    bool holding = false;
    std::array<float, 2> held{0.0f, 0.0f};
    std::uint32_t framesProcessed = 0;
    RampedFrameGains gains;
};
