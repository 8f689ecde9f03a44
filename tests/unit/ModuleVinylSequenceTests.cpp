#include "modules/VinylModule.h"

#include "ModulationModuleRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// FNV-1a over the bit patterns of both channels: any changed sample changes it.
std::uint64_t bitHash (const StereoSignal& s)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto* channel : {&s.left, &s.right})
        for (const float v : *channel)
        {
            const std::uint32_t bits = bitsOf (v);
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }
    return hash;
}

// Everything sweeping in Stutter mode over 24000-frame slices (edge fades included), seed 1234.
void setUpSweeping (VinylModule& vinyl, int channels)
{
    sweepFrameControls (vinyl.frame, 0.0f);
    setSweep (vinyl.age, 20.0f, 100.0f);
    vinyl.prepare ({48000.0, 512, (juce::uint32)channels});
    vinyl.setSeed (1234);
}

// The module called one sample at a time, channel 0 before channel 1, frames numbered from 0.
StereoSignal runPerSample (VinylModule& vinyl, const StereoSignal& input, int cycleLength)
{
    StereoSignal out = input;
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        const int pos = (int)i % cycleLength;
        out.left[i] = vinyl.processSample (out.left[i], 0, pos, cycleLength, pos, cycleLength, (std::uint32_t)i);
        if (!out.right.empty())
            out.right[i] = vinyl.processSample (out.right[i], 1, pos, cycleLength, pos, cycleLength, (std::uint32_t)i);
    }
    return out;
}
} // namespace

TEST (VinylModuleSequence, AFixedSeedGivesTheRecordedOutputOnEveryRoad)
{
    // Recorded from the module drawing its noise one juce::Random call at a time: the noise, its clicks and the
    // stepped rumble must stay bit for bit what they were, in stereo and in mono, in blocks of any size and one
    // sample at a time.
    struct Case
    {
        int channels;
        std::uint64_t hash;
    };
    const Case cases[] = {{2, 0xad70fd058fa58e3aull}, {1, 0xd8fb31dc3159e6ebull}};
    constexpr int cycleLength = 24000;
    for (const auto& c : cases)
    {
        auto input = moduleTestSignal (96000, 0.5f);
        if (c.channels == 1)
            input.right.clear();
        for (const int blockSize : {512, 7, 1, 0})
        {
            VinylModule vinyl;
            setUpSweeping (vinyl, c.channels);
            const auto out = blockSize > 0 ? runModuleInBlocks (vinyl, input, blockSize, cycleLength)
                                           : runPerSample (vinyl, input, cycleLength);
            EXPECT_EQ (bitHash (out), c.hash)
                << std::hex << bitHash (out) << std::dec << ", channels " << c.channels << ", blocks " << blockSize;
        }
    }
}

TEST (BatchedJuceRandom, DrawsJuceRandomsSequence)
{
    // The seed whose first draw is 0xffffffff: nextFloat's rounding up to 1 comes in the first batch. The step
    // s -> s * 0x5deece66d + 11 is undone with the multiplier's inverse modulo 2^64 (Newton's iteration).
    std::uint64_t inverse = 0x5deece66dull;
    for (int i = 0; i < 6; ++i)
        inverse *= 2u - 0x5deece66dull * inverse;
    const auto topSeed = (juce::int64) (((0xffffffff0000ull - 11u) * inverse) & 0xffffffffffffull);
    ASSERT_EQ (juce::Random (topSeed).nextFloat(), 1.0f - std::numeric_limits<float>::epsilon());

    const std::vector<juce::int64> seeds{0, 1234, -7, topSeed, 0x7fffffffffffffff, juce::Random().getSeed()};
    for (const auto seed : seeds)
    {
        juce::Random reference (seed);
        BatchedJuceRandom<8> batched (seed);
        for (int batch = 0; batch < 1000; ++batch)
        {
            const auto values = batched.next();
            for (size_t k = 0; k < values.size(); k += 4)
            {
                ASSERT_EQ (BatchedJuceRandom<8>::toFloat (values[k]), reference.nextFloat()) << seed << " " << batch;
                ASSERT_EQ (BatchedJuceRandom<8>::below (values[k + 1], 32768), reference.nextInt (32768)) << seed;
                ASSERT_EQ (values[k + 2], (std::uint32_t)reference.nextInt()) << seed << " " << batch;
                ASSERT_EQ (BatchedJuceRandom<8>::below (values[k + 3], 3), reference.nextInt (3)) << seed;
            }
        }
    }
}

TEST (BatchedJuceRandom, ConvertsFourDrawsAsTheScalarConversions)
{
    // Draws at the edges: the top ones round to 1 in a float and must come out just below it, ties of the rounding
    // to float go to the even neighbour, and the top bit reads as a value, not a sign.
    using Draws = BatchedJuceRandom<8>;
    const std::uint32_t edges[] = {0xffffffffu, 0xffffff80u, 0xffffff7fu, 0u,          1u,          0xffffu,
                                   0x10000u,    0x1ffffu,    0x7fffffffu, 0x80000000u, 0x80000080u, 0x80000180u,
                                   0x01000001u, 0x01000003u, 0x00ffffffu, 0xfffe0000u};
    for (size_t k = 0; k < std::size (edges); k += 4)
    {
        const auto lanes = IntLanes::of ((std::int32_t)edges[k], (std::int32_t)edges[k + 1], (std::int32_t)edges[k + 2],
                                         (std::int32_t)edges[k + 3]);
        const FloatLanes floats = Draws::toFloat (lanes), units = Draws::toUnit (lanes);
        for (int lane = 0; lane < 4; ++lane)
        {
            const std::uint32_t draw = edges[k + (size_t)lane];
            EXPECT_LT (floats.lane (lane), 1.0f) << std::hex << draw;
            EXPECT_EQ (bitsOf (floats.lane (lane)), bitsOf (Draws::toFloat (draw))) << std::hex << draw;
            EXPECT_EQ (bitsOf (units.lane (lane)), bitsOf (Draws::toUnit (draw))) << std::hex << draw;
        }
    }
    EXPECT_EQ (Draws::toFloat (0xffffffffu), 1.0f - std::numeric_limits<float>::epsilon());
    EXPECT_EQ (Draws::toUnit (0xffffffffu), 1.0f);
    EXPECT_EQ (bitsOf (Draws::toUnit (0u)), 0u);

    // Every nextInt (32768) k, with the bits below it set in several ways: k / 32767 as the float division rounds it.
    for (std::uint32_t k = 0; k < 32768; k += 4)
    {
        const std::uint32_t draws[] = {k << 17, (k + 1) << 17 | 0x1ffffu, (k + 2) << 17, (k + 3) << 17 | 0x10000u};
        const FloatLanes units = Draws::toUnit (IntLanes::of ((std::int32_t)draws[0], (std::int32_t)draws[1],
                                                              (std::int32_t)draws[2], (std::int32_t)draws[3]));
        for (std::uint32_t lane = 0; lane < 4; ++lane)
        {
            ASSERT_EQ (units.lane ((int)lane), (float)(k + lane) / 32767.0f) << k + lane;
            ASSERT_EQ (Draws::toUnit (draws[lane]), (float)(k + lane) / 32767.0f) << k + lane;
        }
    }
}

namespace
{
// Lane 0 of `both` against `left` and lane 1 against `right`, bit for bit.
::testing::AssertionResult sameSides (FloatLanes both, float left, float right)
{
    if (bitsOf (both.lane (0)) == bitsOf (left) && bitsOf (both.lane (1)) == bitsOf (right))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lanes " << both.lane (0) << ", " << both.lane (1) << " for sides " << left
                                         << ", " << right;
}

// A triangle wave of period `period` frames, 0..1.
float triangle (int frame, int period)
{
    const float phase = (float)(frame % period) / (float)period;
    return 1.0f - std::abs (2.0f * phase - 1.0f);
}
} // namespace

TEST (VinylNoise, TheLanesGiveEachSidesOneValueNoiseBitForBit)
{
    // Both sides in lanes against each side alone in float, from the same draws: every input, output and state
    // word the same bits, frame by frame. The age sweeps 0..1 (resting at both ends) and the sample rate 4 Hz ..
    // 262 kHz, so the rumble steps rarely or at every sample, its rate crosses the white-noise blend above a
    // quarter step per sample and its clamp at 1, the clicks fire and the crackle restarts, on both sides.
    BatchedJuceRandom<8> random (1234);
    const auto coefficients = VinylNoiseCoefficients::at (48000.0);
    std::array<VinylNoise<float>, 2> sides;
    auto pair = sideBySide (sides[0], sides[1]);
    struct Seen
    {
        int steps = 0, blends = 0, clamps = 0, clicks = 0, crackles = 0;
    };
    std::array<Seen, 2> seen;
    for (int frame = 0; frame < 200000; ++frame)
    {
        const float a = std::clamp (1.2f * triangle (frame, 3001) - 0.1f, 0.0f, 1.0f);
        const auto sampleRate = (float)(4.0 * std::exp2 (16.0 * triangle (frame, 8192)));
        const double inverseSampleRate = 1.0 / (double)sampleRate;

        const auto both = noiseInputs (pairDraws (random), a, inverseSampleRate);
        const std::array<VinylNoiseInputs<float>, 2> each{noiseInputs (sideDraws (random, 0), a, inverseSampleRate),
                                                          noiseInputs (sideDraws (random, 1), a, inverseSampleRate)};
        random.skip();
        ASSERT_TRUE (sameSides (both.rate, each[0].rate, each[1].rate)) << "rates, frame " << frame;
        ASSERT_TRUE (sameSides (both.g, each[0].g, each[1].g)) << "stepped values, frame " << frame;
        ASSERT_TRUE (sameSides (both.click, each[0].click, each[1].click)) << "clicks, frame " << frame;
        ASSERT_TRUE (sameSides (both.hiss, each[0].hiss, each[1].hiss)) << "hiss, frame " << frame;
        ASSERT_TRUE (sameSides (both.age, each[0].age, each[1].age)) << "age, frame " << frame;

        std::array<float, 2> phases{sides[0].rumble.phase, sides[1].rumble.phase};
        const FloatLanes noise = pair.next (both, coefficients);
        const float left = sides[0].next (each[0], coefficients), right = sides[1].next (each[1], coefficients);
        ASSERT_TRUE (sameSides (noise, left, right)) << "noise, frame " << frame;
        int word = 0;
        forEachStateWord (
            [&] (const FloatLanes& lanes, float l, float r)
            {
                EXPECT_TRUE (sameSides (lanes, l, r)) << "state word " << word << ", frame " << frame;
                ++word;
            },
            pair, sides[0], sides[1]);
        ASSERT_FALSE (::testing::Test::HasFailure());

        for (size_t k = 0; k < 2; ++k)
        {
            seen[k].steps += sides[k].rumble.phase < phases[k] + each[k].rate ? 1 : 0;
            seen[k].blends += each[k].rate > 0.25f && each[k].rate < 1.0f ? 1 : 0;
            seen[k].clamps += each[k].rate == 1.0f ? 1 : 0;
            seen[k].clicks += each[k].click > 0.0f ? 1 : 0;
            seen[k].crackles += sides[k].crackle == 1.0f ? 1 : 0;
        }
    }
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_GT (seen[k].steps, 1000) << k;
        EXPECT_GT (seen[k].blends, 1000) << k;
        EXPECT_GT (seen[k].clamps, 1000) << k;
        EXPECT_GT (seen[k].clicks, 1000) << k;
        EXPECT_GT (seen[k].crackles, 1000) << k;
    }
}

TEST (VinylModuleSequence, DivisionsAsDoubleProductsRoundAsTheFloatDivisions)
{
    // The mix percentage over 100 and the rumble rates over the sample rate: a dense walk over each one's range,
    // each point with its float neighbours.
    const auto expectQuotients = [] (float divisor, float low, float high)
    {
        const double inverse = 1.0 / (double)divisor;
        constexpr int points = 1 << 20;
        for (int i = 0; i <= points; ++i)
        {
            float x = std::nextafter (low + (high - low) * (float)i / (float)points, 0.0f);
            for (int neighbour = 0; neighbour < 3; ++neighbour, x = std::nextafter (x, high + 1.0f))
                ASSERT_EQ (quotientByProduct (x, inverse), x / divisor) << x << " / " << divisor;
        }
    };
    expectQuotients (100.0f, 0.0f, 100.0f);
    for (const float rate : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f})
        expectQuotients (rate, 0.5f, 14.0f);
}
