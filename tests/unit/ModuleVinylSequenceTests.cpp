#include "VinylModule.h"

#include "ModulationModuleRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
