// Prints a hash of what the processor makes of a fixed signal, for every module alone and all together in several
// settings, at three sample rates, mono and stereo, in blocks of 512 and 7, and for every factory preset, one
// "name hash" line each; `--shard i/n` prints only rows i, i + n, ..., `--only prefix` only the rows whose names
// start so. tools/check-sound-hashes.sh compares them with the recorded ones: a change meant to keep the sound must
// keep every hash.

#include "FactoryPresets.h"
#include "ParameterTable.h"
#include "ProcessorHarness.h"
#include "SweepingModules.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A drum-like loop (a falling kick every beat, noise hits on the off-beats) over a sustained detuned chord whose
// level steps between loud and quiet, so gates open and close; the right channel differs from the left.
juce::AudioBuffer<float> testSignal (int channels, int length, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, length);
    std::uint32_t noise = 22222u;
    const int beat = static_cast<int> (sampleRate * 0.5);
    for (int i = 0; i < length; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const double time = i / sampleRate;
        const int inBeat = i % beat;
        const double beatTime = inBeat / sampleRate;
        const double kick = std::sin (juce::MathConstants<double>::twoPi *
                                      (50.0 * beatTime + 400.0 * 0.02 * (1.0 - std::exp (-beatTime / 0.02)))) *
                            std::exp (-beatTime / 0.12);
        const int inHalf = (i + beat / 2) % beat;
        const double hit = ((double)(noise >> 8) / 8388608.0 - 1.0) * std::exp (-(inHalf / sampleRate) / 0.03);
        const double level = (i / static_cast<int> (sampleRate * 0.15)) % 2 == 0 ? 0.5 : 0.02;
        for (int c = 0; c < channels; ++c)
        {
            const double detune = 1.0 + 0.004 * c;
            double chord = 0.0;
            for (double f : {220.0, 277.18, 329.63, 440.5})
                chord += std::sin (juce::MathConstants<double>::twoPi * f * detune * time + c);
            buffer.setSample (c, i, static_cast<float> (0.6 * kick + 0.3 * hit + level * 0.25 * chord));
        }
    }
    return buffer;
}

std::uint64_t hashOf (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float value = buffer.getSample (c, i);
            std::memcpy (&bits, &value, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

// The random sources start from fixed seeds, so a render is repeatable.
void seedNoise (BNKelvaneAudioProcessor& processor)
{
    processor.stutterEngine.modules.vinyl.setSeed (1234);
    processor.stutterEngine.modules.bitcrusher.setSeed (1);
}

std::string hex (std::uint64_t value)
{
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

struct Row
{
    std::string name;
    std::function<std::uint64_t()> render;
};

// One module (or all, with module -1) set sweeping, then a variant applied: "sweep" as it is; "mixoff" with the mix
// at 0 (the module stays active); "mixrise" with the mix rising from 0 to 100 over each slice.
std::uint64_t renderModules (int module, const std::string& variant, double sampleRate, int channels, int block)
{
    ProcessorHarness harness (sampleRate, block, channels);
    setModulesSweeping (harness.processor, [module] (int m) { return module < 0 || m == module; });
    for (const auto& info : parameterTable)
    {
        if (info.module < 0 || (module >= 0 && info.module != module))
            continue;
        const juce::String id (info.id);
        if (variant == "mixoff" && (id.endsWith ("Mix") || id.endsWith ("MixRange")))
            harness.set (id, 0.0f);
        if (variant == "mixrise" && id.endsWith ("Mix"))
            harness.set (id, 0.0f);
    }
    harness.processor.stutterEngine.activatePendingModules();
    seedNoise (harness.processor);
    auto audio = testSignal (channels, static_cast<int> (sampleRate * 1.5), sampleRate);
    harness.render (audio);
    return hashOf (audio);
}

std::uint64_t renderPreset (int row, double sampleRate, int channels, int block)
{
    ProcessorHarness harness (sampleRate, block, channels);
    const auto& record = getFactoryPresetTable()[row];
    auto xml = juce::parseXML (juce::String::fromUTF8 (record.xmlText, record.xmlSize));
    harness.processor.replaceStateTree (juce::ValueTree::fromXml (*xml));
    harness.processor.prepareToPlay (sampleRate, block);
    harness.processor.stutterEngine.activatePendingModules();
    seedNoise (harness.processor);
    auto audio = testSignal (channels, static_cast<int> (sampleRate * 1.5), sampleRate);
    harness.render (audio);
    return hashOf (audio);
}

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int channels : {1, 2})
            for (int block : {512, 7})
                for (int module = -1; module < numFxModules; ++module)
                    for (std::string variant : {"sweep", "mixoff", "mixrise"})
                    {
                        std::ostringstream name;
                        name << (module < 0 ? std::string ("all") : std::to_string (module)) << '/' << variant << '/'
                             << rate << '/' << channels << "ch/" << block;
                        rows.push_back (
                            {name.str(), [=] { return renderModules (module, variant, rate, channels, block); }});
                    }
    for (int row = 0; row < numFactoryPresets; ++row)
    {
        rows.push_back (
            {"preset" + std::to_string (row) + "/48000/2ch/512", [=] { return renderPreset (row, 48000.0, 2, 512); }});
        rows.push_back (
            {"preset" + std::to_string (row) + "/44100/1ch/7", [=] { return renderPreset (row, 44100.0, 1, 7); }});
    }
    return rows;
}
} // namespace

int main (int argc, char** argv)
{
    int shard = 0, shards = 1;
    std::string prefix;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--shard" && std::sscanf (argv[i + 1], "%d/%d", &shard, &shards) == 2 && shards > 0)
            continue;
        if (option == "--only")
        {
            prefix = argv[i + 1];
            continue;
        }
        std::cerr << "usage: kelvane_sound_hashes [--shard i/n] [--only name-prefix]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto rows = allRows();
    for (size_t i = static_cast<size_t> (shard); i < rows.size(); i += static_cast<size_t> (shards))
        if (rows[i].name.rfind (prefix, 0) == 0)
            std::cout << rows[i].name << ' ' << hex (rows[i].render()) << '\n';
    return 0;
}
