#include "ModuleTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr double baseRate = 48000.0;

juce::dsp::ProcessSpec specAt (double rate) { return {rate, 512, 2}; }

} // namespace

// After running on audio, a reset module must sound exactly like a freshly prepared one, and a module prepared
// again at another rate exactly like one first prepared at that rate: no oscillator phase, envelope, delay line,
// smoother or design computed for the old rate may survive. The vinyl's noise generators run on across a reset (its
// row follows); prepared again they restart too.
TEST (ModuleResetTable, ResetAndPrepareAgainMatchAFreshModuleForEveryModule)
{
    const auto used = tableSignal (60000, 1);
    const auto probe = tableSignal (30000, 0);
    for (const auto id : everyModule)
        for (const bool sweeping : {true, false})
            visitModuleType (id,
                             [&] (auto* type)
                             {
                                 using Module = std::decay_t<decltype (*type)>;
                                 const auto label = [&] (const char* what) {
                                     return juce::String (what) + ", module " + juce::String ((int)id) +
                                            (sweeping ? ", sweeping" : ", held");
                                 };

                                 for (const double rate : {baseRate, 96000.0, 22050.0})
                                 {
                                     if (id == FxModuleId::vinyl && rate == baseRate)
                                         continue;
                                     auto fresh = tableModule<Module> (id, sweeping);
                                     fresh->prepare (specAt (rate));
                                     restartNoise (*fresh);
                                     const auto expected = tableRendered (*fresh, probe, TableProgress::moving, 20000);

                                     auto module = tableModule<Module> (id, sweeping);
                                     module->prepare (specAt (baseRate));
                                     tableRendered (*module, used, TableProgress::moving, 27000);
                                     if (rate == baseRate)
                                         module->reset();
                                     else
                                         module->prepare (specAt (rate));
                                     restartNoise (*module);
                                     const auto out = tableRendered (*module, probe, TableProgress::moving, 20000);
                                     EXPECT_EQ (firstDifference (out, expected), -1)
                                         << label (rate == baseRate ? "reset" : "prepared again") << " at " << rate
                                         << " Hz";
                                 }
                             });
}

// What a vinyl reset does clear: with the age at 0 no new noise enters, so after a reset the hiss filters must have
// nothing left to ring out and the module sounds exactly as a fresh one at age 0.
TEST (ModuleResetTable, AResetVinylHasNoHissLeftToRingOut)
{
    const auto render = [] (VinylModule& vinyl, const juce::AudioBuffer<float>& input)
    { return tableRendered (vinyl, input, TableProgress::moving, 20000); };
    auto fresh = tableModule<VinylModule> (FxModuleId::vinyl, false);
    setConstant (fresh->age, 0.0f);
    fresh->prepare (specAt (baseRate));
    const auto probe = tableSignal (4800, 0);
    const auto expected = render (*fresh, probe);

    auto vinyl = tableModule<VinylModule> (FxModuleId::vinyl, false);
    setConstant (vinyl->age, 100.0f);
    vinyl->prepare (specAt (baseRate));
    render (*vinyl, tableSignal (30000, 1));
    setConstant (vinyl->age, 0.0f);
    vinyl->reset();
    EXPECT_EQ (firstDifference (render (*vinyl, probe), expected), -1);
}
