#include "VinylModule.h"

#include "ModulationModuleRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// FNV-1a over the bit patterns of both channels: any changed sample changes it.
std::uint64_t bitHash (const StereoSignal& s)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto* channel : {&s.left, &s.right})
        for (const float v : *channel)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &v, sizeof (bits));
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
    // The top draw 0xffffffff rounds to 1 in a float and must come out just below it; a draw k / 32767 through the
    // double product must round as the float division does, for every k.
    const std::uint32_t topDraws[] = {0xffffffffu, 0xffffff80u, 0xffffff7fu, 0u};
    alignas (16) float converted[4];
    _mm_store_ps (converted, BatchedJuceRandom<8>::toFloats (_mm_loadu_si128 ((const __m128i*)topDraws)));
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_LT (converted[lane], 1.0f) << lane;
        EXPECT_EQ (converted[lane], BatchedJuceRandom<8>::toFloat (topDraws[lane])) << lane;
    }

    for (std::uint32_t k = 0; k < 32768; k += 4)
    {
        const std::uint32_t draws[] = {k << 17, (k + 1) << 17 | 0x1ffffu, (k + 2) << 17, (k + 3) << 17 | 0x10000u};
        _mm_store_ps (converted, BatchedJuceRandom<8>::toUnits (_mm_loadu_si128 ((const __m128i*)draws)));
        for (std::uint32_t lane = 0; lane < 4; ++lane)
            ASSERT_EQ (converted[lane], (float)(k + lane) / 32767.0f) << k + lane;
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
