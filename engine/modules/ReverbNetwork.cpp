/*
 * Runs a stereo reverberator whose core works at half the sample rate. prepare scales every loop
 * offset from a 20 kHz design to the core rate, sets the decay and diffusion coefficients and
 * designs the split and shelf filters, then clear zeroes the state and designs the output filters,
 * so prepare must run before process. Each process call pre-emphasises one full-rate frame; the
 * even frame runs the decimators, runCore and the interpolators, while the odd frame only stores
 * its input and returns the output computed with the even one. runCore reaches the single loop
 * buffer through at, so every offset is an age relative to base, which falls by one per core
 * sample.
 */
#include "modules/ReverbNetwork.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.283185307179586f;
constexpr float emphasis = 0.7554991f;
constexpr float outputScale = 0.9999285f;
constexpr float log001 = -6.9077554f; // ln 0.001: 60 dB

// Polyphase half-band branches (first-order sections at the core rate).
constexpr float branchA[4] = {0.03583278879523277f, 0.27204012870788574f, 0.5720571875572205f, 0.8271247744560242f};
constexpr float branchB[4] = {0.1340901404619217f, 0.4243248701095581f, 0.7062921524047852f, 0.94150310754776f};

constexpr float tapGains[4] = {0.734375f, 0.546875f, -0.34375f, 0.3125f};
// Wraps indices into the 1024-entry buffer of each modulated delay.
constexpr int modulationMask = 0x3ff;
} // namespace

ReverbNetwork::ReverbNetwork() noexcept
{
    // The two modulators start a quarter period apart; clear restores these same phases.
    modulation1.phase = 0.0f;
    modulation2.phase = 0.25f;
}

void ReverbNetwork::prepare (double sampleRate)
{
    // Rates of 8000 or less fall back to 48000; the core runs at half the rate, so 44100 gives a
    // 22050 core.
    rate = sampleRate > 8000.0 ? sampleRate : 48000.0;
    coreRate = rate * 0.5;
    loop.assign ((size_t)loopSize, 0.0f);
    inputLeft.assign ((size_t)inputSize, 0.0f);
    inputRight.assign ((size_t)inputSize, 0.0f);
    // 480 core samples at a 24 kHz core, scaled and rounded: a 22050 core gives 441.
    inputDelay = static_cast<int> (coreRate * 480.0 / 24000.0 + 0.5);

    // Offsets designed at a 20 kHz core, scaled in float and truncated.
    const auto b = static_cast<float> (coreRate / 20000.0);
    // At a 22050 core b is 1.1025, so the design offset 11220 becomes 12370.
    const auto scaled = [b] (float n) { return static_cast<int> (b * n); };
    stageLeft.read = scaled (11220.0f);
    stageLeft.write = 0;
    stageRight.read = scaled (6000.0f);
    stageRight.write = scaled (6020.0f);
    // Each half chains two diffusers: a..bb then bb+1 onward on the left, c..d then d+1 onward on
    // the right.
    const int a = scaled (3.0f), bb = a + scaled (140.0f), c = scaled (6023.0f), d = c + scaled (120.0f);
    diffusers = {{{a, bb, -0.75f, 0.0f},
                  {bb + 1, bb + 1 + scaled (240.0f), -0.656f, 0.0f},
                  {c, d, -0.75f, 0.0f},
                  {d + 1, d + 1 + scaled (200.0f), -0.656f, 0.0f}}};
    const float spans[10][3] = {{1000, 2598, -0.5f},   {1110, 2240, -0.25f}, {2800, 5080, -0.5f},  {2900, 4304, -0.25f},
                                {3000, 3860, -0.25f},  {7020, 8526, -0.5f},  {7120, 8312, -0.25f}, {8820, 11210, -0.5f},
                                {8920, 10426, -0.25f}, {9020, 10022, -0.25f}};
    for (size_t i = 0; i < allpasses.size(); ++i)
        allpasses[i] = {scaled (spans[i][0]), scaled (spans[i][1]), spans[i][2], 0.0f};
    tapsLeft = {a + scaled (533.0f), scaled (2620.0f), scaled (8640.0f), scaled (5400.0f)};
    tapsRight = {c + scaled (401.0f), scaled (8800.0f), scaled (2780.0f), scaled (11215.0f)};
    // Kept fractional; setDecay takes it as the length of one loop round in core samples.
    loopLength = b * 11210.0f;

    // Each modulated point sits one sample before the out offset of an all-pass (spans 4 and 9).
    modulation1.offset = scaled (3860.0f) - 1;
    modulation2.offset = scaled (10022.0f) - 1;
    // Phase steps per core sample, so the sines run at 0.55 and 0.74 cycles per second.
    modulation1.increment = static_cast<float> (0.55 / coreRate);
    modulation2.increment = static_cast<float> (0.74 / coreRate);
    modulationDepth = static_cast<float> (coreRate * 12.0 / 24000.0);

    // Re-applied now that loopLength, coreRate and the base coefficients exist for this rate; the
    // stored decay and diffusion carry over.
    setDecay (decay);
    setDiffusion (diffusion);

    // Loop shelf: unity at DC, -9 dB at the top, corner from 7 kHz at the full rate.
    const double fs = rate;
    const double shelfT = fs / (2.0 * 3.141592653589793 * 7000.0);
    const double shelfG = std::pow (10.0, -9.0 / 20.0);
    const double l = shelfT + 1.0;
    shelfC0 = static_cast<float> ((shelfG * shelfT + 1.0) / l);
    shelfC1 = static_cast<float> ((1.0 - shelfG * shelfT) / l);
    // DC gain (c0 + c1) / (1 - c2) works out to exactly 1, and the gain at the top, (c0 - c1) / (1
    // + c2), to shelfG.
    shelfC2 = static_cast<float> (-(1.0 - shelfT) / l);

    // One-pole split at 300 Hz (at the full rate); the decay gains weigh its low and high parts apart.
    const double splitT = fs / (6.28318 * 300.0);
    // At 48000 splitT is about 25.46 and g about -0.924, so splitGain is about 0.076 and splitPole
    // 0.924; DC passes at gain 1 because 1 - |g| equals 1 + g.
    const double g = (1.0 - splitT) / (1.0 + splitT);
    splitGain = static_cast<float> (1.0 - std::abs (g));
    splitPole = static_cast<float> (-g);

    // clear also designs the output filters, which depend on rate.
    clear();
}

void ReverbNetwork::designOutputFilters() noexcept
{
    // Output shelf from 8 kHz down to 0.01 at the top, DC blocker at 20 Hz, both designed at twice the rate.
    const double fs2 = 2.0 * rate;
    const double t = fs2 / (2.0 * 3.141592653589793 * 8000.0);
    const double r = t + 1.0;
    outT = static_cast<float> ((1.0 - t) / r);
    // The shelf's DC gain (v + u) / (1 + t) is 1 and its top gain (v - u) / (1 - t) is 0.01.
    outV = static_cast<float> ((1.0 + 0.01 * t) / r);
    outU = static_cast<float> ((1.0 - 0.01 * t) / r);
    const double bw = fs2 / (2.0 * 3.141592653589793 * std::max (5.0, 20.0));
    dcW = static_cast<float> ((1.0 - bw) / (1.0 + bw));
}

void ReverbNetwork::clear() noexcept
{
    // Before prepare the buffers are empty and there is nothing to zero.
    if (loop.empty())
        return;
    std::fill (loop.begin(), loop.end(), 0.0f);
    std::fill (inputLeft.begin(), inputLeft.end(), 0.0f);
    std::fill (inputRight.begin(), inputRight.end(), 0.0f);
    base = inputIndex = 0;
    stageLeft.split = stageLeft.shelf = stageRight.split = stageRight.shelf = 0.0f;
    left = ChannelState{};
    right = ChannelState{};
    oddFrame = false;
    dither = 1.0e-20f;
    for (auto* m : {&modulation1, &modulation2})
    {
        m->buffer.fill (0.0f);
        m->index = 0;
    }
    modulation1.phase = 0.0f;
    modulation2.phase = 0.25f;
    designOutputFilters();
}

void ReverbNetwork::setDecay (float tailControl) noexcept
{
    decay = std::clamp (tailControl, 0.0f, 1.0f);
    // rt60 is 0.2 s at decay 0 and 70 s at 1; decay 0.5 gives about 7.0 s.
    const double a = decay > 0.0f ? std::pow ((double)decay, 1.0 / 0.2976526618003845) : 0.0;
    rt60 = static_cast<float> (a * 69.8 + 0.2);
    // The loop passes two input stages per round, so each takes the square root of the round's decay.
    highGain = static_cast<float> (std::sqrt (std::exp (log001 * loopLength / (rt60 * coreRate))));
    // The low part uses 1.5 times rt60, so it rings longer; at a 24000 core with rt60 7 s,
    // highGain is about 0.758.
    lowGain = static_cast<float> (std::sqrt (std::exp (log001 * loopLength / (rt60 * 1.5 * coreRate))));
}

void ReverbNetwork::setDiffusion (float factor) noexcept
{
    diffusion = std::clamp (factor, 0.0f, 1.0f);
    for (auto& node : diffusers)
        node.k = node.coefficient * diffusion;
    // The all-passes are scaled too, so at 0 both node kinds leave their samples unchanged.
    for (auto& node : allpasses)
        node.k = node.coefficient * diffusion;
}

forcedinline float ReverbNetwork::runInputStage (InputStage& stage, const std::vector<float>& input) noexcept
{
    const float x = at (stage.read);
    const float lo = splitGain * x + stage.split;
    stage.split = splitPole * lo;
    // x - lo is the high part and lo the low part, each with its own gain; the input is read
    // inputDelay core samples late, because inputIndex falls each sample and the higher index
    // holds an older entry.
    const float m = (x - lo) * highGain + lo * lowGain + input[(size_t)((inputIndex + inputDelay) & inputMask)];
    const float y = shelfC0 * m + stage.shelf;
    stage.shelf = shelfC2 * y + shelfC1 * m;
    return y;
}

forcedinline void ReverbNetwork::runModulatedDelay (ModulatedDelay& delay) noexcept
{
    // The loop sample is saved into the ring, then replaced by a ring value 1 to 1 + depth samples
    // old, linearly interpolated.
    float& point = at (delay.offset);
    delay.buffer[(size_t)delay.index] = point;
    delay.phase += delay.increment;
    if (delay.phase >= 1.0f)
        delay.phase -= 1.0f;
    // The cap at 1000 keeps j + 1 within the 1024-entry ring's history.
    const float z = std::min ((std::sin (twoPi * delay.phase) * 0.5f + 0.5f) * modulationDepth + 1.0f, 1000.0f);
    const int whole = static_cast<int> (z);
    const int j = delay.index + whole;
    const float v0 = delay.buffer[(size_t)(j & modulationMask)];
    const float v1 = delay.buffer[(size_t)((j + 1) & modulationMask)];
    point = v0 + (v1 - v0) * (z - (float)whole);
    delay.index = (delay.index - 1) & modulationMask;
}

forcedinline void ReverbNetwork::runCore (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    inputLeft[(size_t)inputIndex] = inLeft;
    inputRight[(size_t)inputIndex] = inRight;

    // Each half's input stage reads the end of the other half: the figure of eight.
    at (stageLeft.write) = runInputStage (stageLeft, inputLeft);
    at (stageRight.write) = runInputStage (stageRight, inputRight);

    // Diffusers run in array order, so each reads what the one before it wrote this sample.
    for (const auto& node : diffusers)
    {
        const float x = at (node.in);
        float& o = at (node.out);
        const float out = node.k * x + o;
        o = out;
        at (node.in) = x - node.k * out;
    }
    for (const auto& node : allpasses)
    {
        float& i = at (node.in);
        float& o = at (node.out);
        const float d = o;
        const float v = i - node.k * d;
        i = v;
        o = node.k * v + d;
    }

    float l = 0.0f, r = 0.0f;
    for (size_t n = 0; n < 4; ++n)
    {
        l += tapGains[n] * at (tapsLeft[n]);
        r += tapGains[n] * at (tapsRight[n]);
    }
    outLeft = l;
    outRight = r;

    runModulatedDelay (modulation1);
    runModulatedDelay (modulation2);

    // Moving base down ages every stored sample by one; the masks keep both indices in range.
    base = (base - 1) & loopMask;
    inputIndex = (inputIndex - 1) & inputMask;
}

forcedinline float ReverbNetwork::ChannelState::finish (float y, const ReverbNetwork& net) noexcept
{
    const float s = net.outV * y + shelf;
    shelf = net.outU * y - net.outT * s;
    const float d = s + dcBlock;
    dcBlock = -s - net.dcW * d;
    const float e = d + deemphasis;
    deemphasis = emphasis * e;
    return e * outputScale;
}

void ReverbNetwork::process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    // Pre-emphasis: the previous input minus emphasis times this one.
    const float uLeft = -emphasis * inLeft + left.previousInput;
    const float uRight = -emphasis * inRight + right.previousInput;
    left.previousInput = inLeft;
    right.previousInput = inRight;

    if (oddFrame)
    {
        left.oddInput = uLeft;
        right.oddInput = uRight;
        outLeft = left.secondOutput;
        outRight = right.secondOutput;
        oddFrame = false;
        return;
    }

    // Branch A takes this frame's input and branch B the odd frame's, stored earlier; their mean
    // is the core sample. dither is added on the left, subtracted on the right, then flips sign.
    const float dLeft =
        0.5f * (left.decimateA.process (uLeft, branchA) + left.decimateB.process (left.oddInput, branchB)) + dither;
    const float dRight =
        0.5f * (right.decimateA.process (uRight, branchA) + right.decimateB.process (right.oddInput, branchB)) - dither;
    dither = -dither;

    float yLeft = 0.0f, yRight = 0.0f;
    runCore (dLeft, dRight, yLeft, yRight);

    // Back to the full rate: branch A gives this frame's sample, branch B the next one's.
    const auto interpolate = [this] (ChannelState& channel, float y)
    {
        const float first = channel.interpolateA.process (y, branchA);
        const float second = channel.interpolateB.process (y, branchB);
        const float out = channel.finish (first, *this);
        channel.secondOutput = channel.finish (second, *this);
        return out;
    };
    outLeft = interpolate (left, yLeft);
    outRight = interpolate (right, yRight);
    oddFrame = true;
}
