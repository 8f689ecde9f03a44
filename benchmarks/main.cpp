#include "FactoryPresetCosts.h"
#include "ScratchHome.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <iostream>

namespace
{
// "--preset_seconds=N" sets how much audio each factory preset plays in the presetCost benchmarks; the default keeps
// the short benchmark pass short. The flag is taken out of the arguments before the benchmark library reads them.
double takePresetSecondsFlag (int& argc, char** argv)
{
    const juce::String flag ("--preset_seconds=");
    double seconds = 2.0;
    int kept = 0;
    for (int i = 0; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (i > 0 && argument.startsWith (flag))
            seconds = juce::jmax (0.01, argument.substring (flag.length()).getDoubleValue());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return seconds;
}
} // namespace

int main (int argc, char** argv)
{
    // Editors and preset managers make the user preset folder under the documents folder: keep it out of the
    // real home.
    const ScratchHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    registerFactoryPresetBenchmarks (takePresetSecondsFlag (argc, argv));
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printFactoryPresetCosts (std::cout);
    benchmark::Shutdown();
    return 0;
}
