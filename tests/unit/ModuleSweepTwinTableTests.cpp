#include "ModuleTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Pairs whose end the module stores but does not use: the reverb's tail, pre-delay and diffusion take their start
// values only.
bool twinIsUnused (const char* id)
{
    for (const char* unused : {"reverbTail", "reverbPreDelay", "reverbDiffuse"})
        if (std::strcmp (id, unused) == 0)
            return true;
    return false;
}

// The vinyl's noise is steered by comparisons of random draws with the age, so an age a hair's breadth from the
// end already draws other noise: there the noise level is what must match.
bool comparesNoiseLevel (const char* id) { return std::strcmp (id, "vinylAge") == 0; }

/** The row's module as the tables set it up (every effect control at 30 % of its range, mix 100 %) at 48 kHz, the
    row's pair from `startFraction` to `endFraction` of its range, then `input` rendered with `progress`: moving
    through a cycle of half a second, or held in one of 2^30 frames. */
juce::AudioBuffer<float> renderRow (const SweptControlRow& row, float startFraction, float endFraction,
                                    TableProgress progress, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> out;
    visitModuleType (row.module,
                     [&] (auto* type)
                     {
                         using Module = std::decay_t<decltype (*type)>;
                         auto module = tableModule<Module> (row.module, false);
                         row.setFractions (module.get(), startFraction, endFraction);
                         module->prepare ({48000.0, 512, 2});
                         restartNoise (*module);
                         out = tableRendered (*module, input, progress,
                                              progress == TableProgress::moving ? 24000 : 1 << 30);
                     });
    return out;
}
} // namespace

// For every start/end pair: held at the start of the slice the module uses the start, held at its end the module
// sounds as with the end value held, and while the slice moves the end value is heard.
TEST (ModuleSweepTwinTable, EverySweptControlFollowsItsTwin)
{
    const auto input = tableSignal (48000);
    constexpr float a = 0.3f, b = 0.7f;
    for (const auto& row : sweptControlRows())
    {
        SCOPED_TRACE (row.parameterId);
        const auto heldStartAtStart = renderRow (row, a, a, TableProgress::atStart, input);
        EXPECT_EQ (firstDifference (renderRow (row, a, b, TableProgress::atStart, input), heldStartAtStart), -1)
            << "the start value is not used at the start of the slice";

        const auto heldStart = renderRow (row, a, a, TableProgress::atEnd, input);
        const auto swept = renderRow (row, a, b, TableProgress::atEnd, input);
        const auto moving = renderRow (row, a, b, TableProgress::moving, input);
        const auto heldStartMoving = renderRow (row, a, a, TableProgress::moving, input);
        if (twinIsUnused (row.parameterId))
        {
            EXPECT_EQ (firstDifference (swept, heldStart), -1);
            EXPECT_EQ (firstDifference (moving, heldStartMoving), -1);
            continue;
        }
        const auto heldEnd = renderRow (row, b, b, TableProgress::atEnd, input);
        // Compared over the second half: the width, gain and filter glides that start from the start value have
        // long arrived there.
        const int settled = input.getNumSamples() / 2;
        const double startToEnd = rmsDifference (heldStart, heldEnd, settled);
        if (!(startToEnd > 1.0e-4))
        {
            ADD_FAILURE() << "the two values sound alike: the row proves nothing";
            continue;
        }
        if (comparesNoiseLevel (row.parameterId))
        {
            // The level of what the module adds to the input.
            const double end = rmsDifference (heldEnd, input, settled);
            EXPECT_NEAR (rmsDifference (swept, input, settled), end,
                         0.02 * std::abs (end - rmsDifference (heldStart, input, settled)))
                << "the end value is not reached";
        }
        else
            EXPECT_LT (rmsDifference (swept, heldEnd, settled), 1.0e-3 * startToEnd)
                << "the end value is not reached: " << rmsDifference (swept, heldEnd, settled) / startToEnd;
        EXPECT_GT (rmsDifference (moving, heldStartMoving), 0.02 * startToEnd) << "the sweep is not heard";
    }
}
