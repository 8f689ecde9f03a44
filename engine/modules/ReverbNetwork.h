#pragma once

#include <array>
#include <cstddef>
#include <vector>

/**
    Stereo reverberator running at half the sample rate.

    Each frame is pre-emphasised and decimated by a polyphase half-band pair of all-pass branches; the core feeds
    a figure-of-eight loop of all-pass diffusers kept in one circular buffer (offsets are ages: the base index
    falls by one per core sample), with two slowly modulated delays and two decay stages, and reads four taps per
    side; the result is interpolated back to the full rate, shelved, DC-blocked and de-emphasised.
*/
class ReverbNetwork
{
public:
    ReverbNetwork() noexcept;

    /** Sizes the buffers and designs the filters for `rate` (48000 when it is 8000 or less), then clears. */
    void prepare (double rate);

    /** Zeroes every buffer and filter state; nothing happens before prepare. */
    void clear() noexcept;

    /** Sets the decay from a tail control 0..1 (0.01 is the shortest tail, 1 about 70 s). */
    void setDecay (float tailControl) noexcept;

    /** Scales every diffuser's coefficient by `factor` 0..1; 0 leaves plain delays. */
    void setDiffusion (float factor) noexcept;

    /** The 60 dB decay time the loop gains are set for at the current decay (s). */
    float reverbTime() const noexcept { return rt60; }

    /** One full-rate frame. */
    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    /** True once prepare has sized the buffers. */
    bool isPrepared() const noexcept { return !loop.empty(); }

private:
    // A first-order section of a half-band branch: v = in - k s; out = k v + s; s = v.
    struct Branch
    {
        std::array<float, 4> s{};
        float process (float in, const float* k) noexcept
        {
            for (int i = 0; i < 4; ++i)
            {
                const float v = in - k[i] * s[(std::size_t)i];
                in = k[i] * v + s[(std::size_t)i];
                s[(std::size_t)i] = v;
            }
            return in;
        }
    };

    // The full-rate path of one channel on each side of the core.
    struct ChannelState
    {
        float previousInput = 0.0f; // pre-emphasis
        float oddInput = 0.0f;      // pre-emphasised input of the odd frame
        Branch decimateA, decimateB, interpolateA, interpolateB;
        float shelf = 0.0f, dcBlock = 0.0f, deemphasis = 0.0f;
        float secondOutput = 0.0f; // the odd frame's output, computed with the even one

        float finish (float y, const ReverbNetwork& net) noexcept;
    };

    // The input stage of one half of the loop: a low/high split with its own decay gains, then the loop shelf.
    struct InputStage
    {
        int read = 0, write = 0;
        float split = 0.0f, shelf = 0.0f;
    };

    struct ModulatedDelay
    {
        std::array<float, 1024> buffer{};
        int index = 0;
        int offset = 0;
        float phase = 0.0f, increment = 0.0f;
    };

    struct Node
    {
        int in = 0, out = 0;
        float coefficient = 0.0f; // before diffusion
        float k = 0.0f;           // after diffusion
    };

    float& at (int offset) noexcept { return loop[(std::size_t) ((base + offset) & loopMask)]; }
    float runInputStage (InputStage& stage, const std::vector<float>& input) noexcept;
    void runModulatedDelay (ModulatedDelay& delay) noexcept;
    void runCore (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;
    void designOutputFilters() noexcept;

    static constexpr int loopSize = 0x40000, loopMask = loopSize - 1;
    static constexpr int inputSize = 0x20000, inputMask = inputSize - 1;

    double rate = 48000.0, coreRate = 24000.0;
    std::vector<float> loop, inputLeft, inputRight;
    int base = 0, inputIndex = 0, inputDelay = 480;
    float loopLength = 13452.0f;
    InputStage stageLeft, stageRight;
    std::array<Node, 4> diffusers{};
    std::array<Node, 10> allpasses{};
    std::array<int, 4> tapsLeft{}, tapsRight{};
    ModulatedDelay modulation1, modulation2;
    float modulationDepth = 12.0f;
    ChannelState left, right;
    bool oddFrame = false;
    float dither = 1.0e-20f; // a tiny alternating offset that keeps the loop out of denormals

    float decay = 0.2f, diffusion = 0.7f, rt60 = 0.5f;
    float highGain = 1.0f, lowGain = 1.0f;
    // Loop shelf (out = c0 x + z; z = c2 out + c1 x), low/high split (out = (1 - |g|) x + z; z = a out).
    float shelfC0 = 1.0f, shelfC1 = 0.0f, shelfC2 = 0.0f, splitGain = 1.0f, splitPole = 0.0f;
    // Output shelf (out = v x + z; z = u x - t out), DC blocker (out = x + z; z = -x - w out).
    float outV = 1.0f, outU = 0.0f, outT = 0.0f, dcW = 0.0f;
};
