#include "FxModuleSet.h"
#include "OneRowPerModule.h"

#include "EveryModule.h"
#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>

// The mix-0 road of every module: what it returns with the mix at 0 and the gains away from 0 dB, and that a mix
// rising from 0 leaves that road without a step.

namespace
{
constexpr int blockSize = 64;

/** All 24 modules, `id` prepared at 48 kHz for two channels, following the cycle. */
std::unique_ptr<FxModuleSet> modulesWith (FxModuleId id)
{
    auto modules = std::make_unique<FxModuleSet>();
    modules->visit (id,
                    [] (auto& module)
                    {
                        module.frame.follow.set (1.0f);
                        module.prepare ({48000.0, 512, 2});
                    });
    return modules;
}

/** Resets module `id` as a cycle start does: the sidechain's smoothers jump to the new controls. */
void restartCycle (FxModuleSet& modules, FxModuleId id)
{
    modules.visit (id, [] (auto& module) { module.reset(); });
}

FxModuleFrame& frameOf (FxModuleSet& modules, FxModuleId id)
{
    FxModuleFrame* frame = nullptr;
    modules.visit (id, [&frame] (auto& module) { frame = &module.frame; });
    return *frame;
}

/** `input` after module `id` ran over it as the engine runs it (the limiter once per block), positions from 0. */
StereoSignal runModule (FxModuleSet& modules, FxModuleId id, const StereoSignal& input, int cycleLength)
{
    StereoSignal out = input;
    modules.visit (id,
                   [&] (auto& module)
                   {
                       if constexpr (std::is_same_v<std::decay_t<decltype (module)>, LimiterModule>)
                       {
                           for (int start = 0; start < (int)out.left.size(); start += blockSize)
                           {
                               float* channels[2] = {out.left.data() + start, out.right.data() + start};
                               const int n = std::min (blockSize, (int)out.left.size() - start);
                               juce::AudioBuffer<float> block (channels, 2, n);
                               const int position = start % cycleLength;
                               module.processBlock (block, position, cycleLength, position, cycleLength);
                           }
                       }
                       else
                           out = runModuleInBlocks (module, input, blockSize, cycleLength);
                   });
    return out;
}

float gainOf (float decibels) { return std::pow (10.0f, decibels / 20.0f); }

/** How a module's output at mix 0 follows from its input. */
struct MixZeroRule
{
    FxModuleId module;
    bool inputGain;    // the input gain applies
    bool outputGain;   // the output gain applies
    int delay;         // samples the dry signal is late by
    float toleranceDb; // the sidechain's gains trail their sweep through 50 ms smoothers
};

constexpr int limiterLookAhead = -1; // the limiter's delay: its look-ahead

// The dry signal keeps the gains the module's mix formula gives it at 0: where the output gain acts on the wet part
// only (gate, telephone, saturation, distortion, vibrato, tapesim) it does not apply; where the dry part is the
// ungained input (gate, saturation, distortion, lo-fi) the input gain does not.
constexpr MixZeroRule mixZeroRules[] = {
    {FxModuleId::gate, false, false, 0, 0.01f},
    {FxModuleId::sidechain, true, true, 0, 0.3f},
    {FxModuleId::fade, true, true, 0, 0.01f},
    {FxModuleId::lopass, true, true, 0, 0.01f},
    {FxModuleId::hipass, true, true, 0, 0.01f},
    {FxModuleId::telephone, true, false, 0, 0.01f},
    {FxModuleId::saturation, false, false, SaturationModule::latencySamples, 0.01f},
    {FxModuleId::distortion, false, false, 0, 0.01f},
    {FxModuleId::exciter, true, true, 0, 0.01f},
    {FxModuleId::bitcrusher, true, true, 0, 0.01f},
    {FxModuleId::lofi, false, true, 0, 0.01f},
    {FxModuleId::vinyl, true, true, 0, 0.01f},
    {FxModuleId::vibrato, true, false, 0, 0.01f},
    {FxModuleId::tremolo, true, true, 0, 0.01f},
    {FxModuleId::tapesim, true, false, 0, 0.01f},
    {FxModuleId::chorus, true, true, 0, 0.01f},
    {FxModuleId::flanger, true, true, 0, 0.01f},
    {FxModuleId::phaser, true, true, 0, 0.01f},
    {FxModuleId::deesser, true, true, 0, 0.01f},
    {FxModuleId::delay, true, true, 0, 0.01f},
    {FxModuleId::reverb, true, true, 0, 0.01f},
    {FxModuleId::spread, true, true, 0, 0.01f},
    {FxModuleId::compressor, true, true, 0, 0.01f},
    {FxModuleId::limiter, true, true, limiterLookAhead, 0.01f},
};

#define KELVANE_CHECK_MIX_ZERO(id, Type) KELVANE_ONE_ROW_PER_MODULE (mixZeroRules, id)
KELVANE_FX_MODULES (KELVANE_CHECK_MIX_ZERO, KELVANE_CHECK_MIX_ZERO)
#undef KELVANE_CHECK_MIX_ZERO

StereoSignal constantSignal (int frames, float level)
{
    return {std::vector<float> ((size_t)frames, level), std::vector<float> ((size_t)frames, -level)};
}
} // namespace

TEST (ModuleMixZero, GivesTheDrySignalWithTheGainsOfTheMixFormulaAtZero)
{
    // Both gains swept, so a mix-0 road that took a gain's start value instead of its swept value shows too.
    constexpr int cycle = 1 << 16, frames = 8192;
    const auto input = moduleTestSignal (frames, 0.5f);
    for (const auto& rule : mixZeroRules)
    {
        auto modules = modulesWith (rule.module);
        auto& frame = frameOf (*modules, rule.module);
        setConstant (frame.mix, 0.0f);
        setSweep (frame.inputGain, 6.0f, 3.0f);
        setSweep (frame.outputGain, -12.0f, -9.0f);
        restartCycle (*modules, rule.module);
        const auto out = runModule (*modules, rule.module, input, cycle);

        const int delay = rule.delay == limiterLookAhead ? modules->limiter.getLatencySamples() : rule.delay;
        // The fade module sweeps every value along its curve.
        const int curve = rule.module == FxModuleId::fade ? (int)modules->fade.curve.get() : 0;
        const auto progress = [curve] (int i) { return FadeModule::curvedProgress ((float)i / (float)cycle, curve); };
        const float tolerance = gainOf (rule.toleranceDb) - 1.0f;
        int mismatches = 0;
        for (int i = delay; i < frames; ++i)
        {
            const float gIn = rule.inputGain ? gainOf (6.0f - 3.0f * progress (i - delay)) : 1.0f;
            const float gOut = rule.outputGain ? gainOf (-12.0f + 3.0f * progress (i)) : 1.0f;
            for (const auto& [in, got] : {std::pair{&input.left, &out.left}, std::pair{&input.right, &out.right}})
            {
                const float expected = (*in)[(size_t)(i - delay)] * gIn * gOut;
                if (std::abs ((*got)[(size_t)i] - expected) > tolerance * std::abs (expected) + 1.0e-6f &&
                    mismatches++ == 0)
                    ADD_FAILURE() << moduleName (rule.module) << ", frame " << i << ": " << (*got)[(size_t)i] << " for "
                                  << expected;
            }
        }
        EXPECT_EQ (mismatches, 0) << moduleName (rule.module);
    }
}

TEST (ModuleMixZero, MixRisingFromZeroStartsWithoutAStep)
{
    // A steady input, +6 dB in and -12 dB out; the mix first held at 0, then swept up from 0 over a long cycle, so
    // it stays below 0.03 % here and the wet part can add only a tiny fraction of a step. Whatever road mix 0 takes
    // must land where the mix formula starts.
    constexpr int cycle = 1 << 24;
    constexpr float level = 0.25f;
    for (const auto& rule : mixZeroRules)
    {
        auto modules = modulesWith (rule.module);
        auto& frame = frameOf (*modules, rule.module);
        setConstant (frame.mix, 0.0f);
        setConstant (frame.inputGain, 6.0f);
        setConstant (frame.outputGain, -12.0f);
        restartCycle (*modules, rule.module);
        const auto held = runModule (*modules, rule.module, constantSignal (512, level), cycle);
        frame.mix.setEnd (100.0f);
        const auto rising = runModule (*modules, rule.module, constantSignal (4096, level), cycle);

        for (const auto& [before, after] : {std::pair{&held.left, &rising.left}, std::pair{&held.right, &rising.right}})
        {
            float previous = before->back();
            float largestStep = 0.0f;
            int where = 0;
            for (size_t i = 0; i < after->size(); ++i)
            {
                if (std::abs ((*after)[i] - previous) > largestStep)
                {
                    largestStep = std::abs ((*after)[i] - previous);
                    where = (int)i;
                }
                previous = (*after)[i];
            }
            EXPECT_LT (largestStep, 1.0e-3f * level) << moduleName (rule.module) << ", frame " << where;
        }
    }
}
