#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
/** A processor with its editor open at a 4:3 width, and a frame to paint it into. */
struct OpenEditor
{
    explicit OpenEditor (int width) : frame (juce::Image::RGB, width, width * 3 / 4, true)
    {
        editor.setSize (width, width * 3 / 4);
    }

    void paint()
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, false);
    }

    BNKelvaneAudioProcessor processor;
    BNKelvaneAudioProcessorEditor editor{processor, processor.apvts};
    juce::Image frame;
};

// One editor tick with moving levels and progress, then painting what a tick repaints at most (the four meters and
// the two progress bars). Reported as CPU time per tick; state.range(0) is the window width (4:3).
void editorTickPaint (benchmark::State& state)
{
    OpenEditor open ((int)state.range (0));
    auto& editor = open.editor;
    auto& processor = open.processor;
    open.paint(); // the first paint scales the skin

    juce::RectangleList<int> dirty;
    for (auto* meter :
         {&editor.inputMeters[0], &editor.inputMeters[1], &editor.outputMeters[0], &editor.outputMeters[1]})
        dirty.add (meter->getBounds());
    dirty.add (editor.progressIndicator.sliceTrack().getSmallestIntegerContainer());
    dirty.add (editor.progressIndicator.cycleTrack().getSmallestIntegerContainer());

    float phase = 0.0f;
    for (auto _ : state)
    {
        phase = std::fmod (phase + 0.013f, 1.0f);
        processor.inputRms[0].store (phase);
        processor.inputRms[1].store (1.0f - phase);
        processor.outputRms[0].store (phase * 0.5f);
        processor.outputRms[1].store (phase * 0.25f);
        processor.stutterEngine.stutterProgressDisplay.store (phase);
        processor.stutterEngine.refreshProgressDisplay.store (phase * 0.5f);
        editor.tick();
        juce::Graphics g (open.frame);
        g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (open.frame.getPixelAt (0, 0));
    }
}

// The whole window painted once, as after a resize or a page change with the skin already scaled.
void editorFullPaint (benchmark::State& state)
{
    OpenEditor open ((int)state.range (0));
    for (auto _ : state)
    {
        open.paint();
        benchmark::DoNotOptimize (open.frame.getPixelAt (0, 0));
    }
}
} // namespace

BENCHMARK (editorTickPaint)->Arg (800)->Arg (1600)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorFullPaint)->Arg (800)->Arg (1600)->Unit (benchmark::kMicrosecond);
