#include "modules/SaturationModule.h"
#include "modules/SaturationShaperStages.h"

#include "ExactnessFrame.h"
#include "ModuleBlockRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Noise at `level`, the same on every run.
std::vector<float> noise (size_t length, float level, juce::Random& random)
{
    std::vector<float> values (length);
    for (auto& v : values)
        v = level * (2.0f * random.nextFloat() - 1.0f);
    return values;
}
} // namespace

TEST (SaturationShaper, InterpolationLanesHoldEachPhaseBitForBit)
{
    // Each lane sums its phase's taps in the order the one-value road does. Windows from far below to far above full
    // scale.
    juce::Random random (23);
    for (const float level : {1.0e-6f, 1.0f, 40.0f})
        for (int trial = 0; trial < 300; ++trial)
        {
            std::vector<float> window;
            for (const float v : noise (saturation_shaper::windowLength, level, random))
                window.insert (window.end(), FloatLanes::size, v); // each value held four times over
            const FloatLanes phases = saturation_shaper::interpolate<FloatLanes> (window.data(), 0);
            for (int q = 0; q < 4; ++q)
                ASSERT_EQ (phases.lane (q), saturation_shaper::interpolate<float> (window.data(), q))
                    << "level " << level << ", phase " << q;
        }
}

TEST (SaturationShaper, ShapingLanesEqualOneValueAtATimeAndNanReadsTheFirstPoint)
{
    // Sub-samples that clamp at either end, NaN and the infinities, and a dense run through the table, each value
    // in every lane.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values{std::nanf (""), inf, -inf, 0.0f, -0.0f, 1.0e30f, -1.0e30f, 1.0e-40f};
    for (float e = -40.0f; e < 40.0f; e += 0.0123f)
        values.push_back (e);
    struct Scales
    {
        float input, output;
    };
    for (const auto& s : {Scales{0.0169f, 7.857f}, Scales{0.1f, 2.0f}, Scales{0.2969696f, 0.84183705f}})
    {
        const auto shape = [s] (auto e) { return saturation_shaper::shape (e, s.input, s.output); };
        for (size_t i = 0; i + 4 <= values.size(); ++i)
        {
            const FloatLanes shaped = shape (FloatLanes::load (&values[i]));
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ (shaped.lane (k), shape (values[i + (size_t)k])) << values[i + (size_t)k];
        }
        // NaN reads the table's first point, as -inf does; +inf its last.
        const float first = saturation_shaper::shapingCurve.front() * s.output;
        const float last = saturation_shaper::shapingCurve.back() * s.output;
        EXPECT_EQ (shape (std::nanf ("")), first);
        EXPECT_EQ (shape (-inf), first);
        EXPECT_EQ (shape (inf), last);
    }
}

TEST (SaturationShaper, DecimationLanesStayWithinRoundingOfTheOneValueSumAndThePlainFilter)
{
    // The two roads add the same 65 products in different orders, so they may differ by the rounding of the sums: a
    // float step or two of the sum of the products' magnitudes, and never eight (2^-21 of it). Both fold the filter
    // about its centre tap; the plain 129-tap sum, in double, shows that the folding keeps every tap: each road stays
    // within the rounding of its dozen or so float operations, under 2^-20 of the magnitudes, where a lost or
    // misplaced tap is a sizeable share of the output.
    juce::Random random (29);
    for (const float level : {1.0e-6f, 1.0f, 40.0f})
        for (int trial = 0; trial < 300; ++trial)
        {
            const auto window = noise (saturation_shaper::decimationLength, level, random);
            double plain = 0.0, magnitude = 0.0;
            for (size_t j = 0; j < window.size(); ++j)
            {
                const double product = (double)window[j] * saturation_shaper::decimation[j];
                plain += product;
                magnitude += std::abs (product);
            }
            const float lanes = saturation_shaper::decimate<FloatLanes> (window.data());
            const float oneValue = saturation_shaper::decimate<float> (window.data());
            ASSERT_LE (std::abs ((double)lanes - oneValue), std::ldexp (magnitude, -21)) << "level " << level;
            ASSERT_LE (std::abs (lanes - plain), std::ldexp (magnitude, -20)) << "level " << level;
            ASSERT_LE (std::abs (oneValue - plain), std::ldexp (magnitude, -20)) << "level " << level;
        }
}

TEST (SaturationShaper, RunsAPairExactlyAsEachChannelAloneAndTheOneValueRoadWithinRounding)
{
    // Tones up to four times full scale, so the curve's look-ups reach both ends of the table, at drives across the
    // table's points and its ends. Only the decimation's order differs on the one-value road, and it feeds nothing
    // back: each output stays within the rounding of one decimation sum, a float step or two at outputs up to 4.
    const auto input = steppedTones (2, 6000, 4.0f);
    for (const float drive : {0.0f, 0.37f, 1.0f})
    {
        SaturationShaper pair, single, oneValue;
        for (auto* shaper : {&pair, &single, &oneValue})
        {
            shaper->initialise();
            shaper->drive = drive;
        }
        const float scale = SaturationShaper::driveScale (drive);
        float largest = 0.0f;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            float left = input.getSample (0, i), right = input.getSample (1, i);
            pair.processPair (left, right, scale);
            for (const int c : {0, 1})
            {
                const float shaped = c == 0 ? left : right;
                largest = std::max (largest, std::abs (shaped));
                ASSERT_EQ (shaped, single.process (c, input.getSample (c, i), scale))
                    << drive << ", channel " << c << ", sample " << i;
                ASSERT_NEAR (shaped, oneValue.process<float> (c, input.getSample (c, i), scale), 1.0e-6f)
                    << drive << ", channel " << c << ", sample " << i;
            }
        }
        EXPECT_GT (largest, 0.5f) << drive; // the curve was driven hard
    }
}

TEST (SaturationModule, EveryBlockLayoutGivesWhatProcessSampleGives)
{
    // Stereo blocks share the frame's values between the channels and run the shapers side by side; a block of
    // channel 0 or 1 alone goes sample by sample. Every layout must give processSample's output to the bit and
    // leave the other channel alone.
    struct Layout
    {
        int firstChannel, endChannel;
    };
    const int length = 3000;
    const auto input = steppedTones (2, 4 * length, 1.0f);
    for (const auto& layout : {Layout{0, 2}, Layout{0, 1}, Layout{1, 2}})
    {
        SaturationModule viaBlocks, perSample;
        for (auto* module : {&viaBlocks, &perSample})
        {
            sweepFrameForExactness (module->frame);
            module->drive.setStart (0.0f);
            module->drive.setEnd (100.0f);
            module->warmth.setStart (100.0f);
            module->warmth.setEnd (0.0f);
            module->prepare ({48000.0, 512, 2});
        }
        auto audio = input;
        std::vector<int> position (512), lengths (512, length);
        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            const int n = std::min (512, audio.getNumSamples() - start);
            for (int i = 0; i < n; ++i)
                position[(size_t)i] = (start + i) % length;
            std::array<float*, 2> channels{audio.getWritePointer (0, start), audio.getWritePointer (1, start)};
            ChainBlock block;
            block.channels = channels.data();
            block.firstChannel = layout.firstChannel;
            block.endChannel = layout.endChannel;
            block.numSamples = n;
            block.stutterPos = block.refreshPos = position.data();
            block.stutterLength = block.refreshLength = lengths.data();
            viaBlocks.processBlock (block);
        }
        // A channel outside the block keeps its input.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
            {
                const int pos = i % length;
                const bool inBlock = c >= layout.firstChannel && c < layout.endChannel;
                ASSERT_EQ (audio.getSample (c, i),
                           inBlock ? perSample.processSample (input.getSample (c, i), c, pos, length, pos, length)
                                   : input.getSample (c, i))
                    << "channels " << layout.firstChannel << ".." << layout.endChannel - 1 << ", channel " << c
                    << ", sample " << i;
            }
    }
}
