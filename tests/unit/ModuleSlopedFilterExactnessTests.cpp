#include "modules/HipassModule.h"
#include "modules/LopassModule.h"

#include "ExactnessFrame.h"
#include "ModuleBlockRunner.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The module computed the plain way, one sample of one channel at a time: every decibel value exact, the pre-warp
// by std::tan, the clipper's bend by std::tanh and each channel through its own four sections.
template <PassBand band> class ExactSlopedFilter
{
public:
    using Module = SlopedFilterModule<band>;
    using Cascade = SlopedFilterCascade<band>;

    ExactSlopedFilter (const Module& m, float sampleRate) : module (m), rate (sampleRate)
    {
        const int steps = (int)std::floor (rate * 0.01f);
        frequencyGlide.reset (steps);
        qGlide.reset (steps);
        frequencyGlide.setCurrentAndTargetValue (module.frequency.start());
        qGlide.setCurrentAndTargetValue (module.q.start());
        lastFrequency = module.frequency.start();
        lastQ = module.q.start();
        lastSlope = (int)module.slope.get();
        design (lastFrequency, lastQ, lastSlope);
    }

    float process (float x, int channel, int pos, int length)
    {
        const float t = moduleProgress (1, pos, length, pos, length);
        const float xi = x * (float)exactGain (module.frame.inputGain, pos, length);
        const float m = module.frame.mix.sweep (t);
        const float gOut = (float)exactGain (module.frame.outputGain, pos, length);
        if (std::abs (m) < 0.001f)
            return xi * gOut;
        if (channel % 2 == 0)
        {
            frequencyGlide.setTargetValue (module.frequency.sweep (t));
            qGlide.setTargetValue (module.q.sweep (t));
            const float fs = frequencyGlide.getNextValue(), qs = qGlide.getNextValue();
            const int slope = (int)std::lround (module.slope.get());
            if (std::abs (fs - lastFrequency) > 0.1f || std::abs (qs - lastQ) > 0.001f || slope != lastSlope)
            {
                design (fs, qs, slope);
                lastFrequency = fs;
                lastQ = qs;
                lastSlope = slope;
            }
        }
        float y = xi;
        for (auto& section : sections[(size_t)(channel % 2)])
            y = section.processSample (y);
        const float knee = 0.667f, room = 1.0f - knee;
        const float wet =
            std::abs (y) <= knee ? y : std::copysign (knee + room * std::tanh ((std::abs (y) - knee) / room), y);
        return gOut * (xi + (m / 100.0f) * (wet - xi));
    }

private:
    void design (float f, float q, int slope)
    {
        f = juce::jlimit (20.0f, std::min (rate * 0.45f, 20000.0f), f);
        typename Cascade::Sections designed;
        Cascade::designPrewarped (designed, std::tan (juce::MathConstants<float>::pi * f / rate),
                                  juce::jlimit (0.1f, 18.0f, q), juce::jlimit (0, 4, slope));
        for (auto& channel : sections)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i].copyCoefficients (designed[i]);
    }

    const Module& module;
    const float rate;
    std::array<typename Cascade::Sections, 2> sections;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> frequencyGlide, qGlide;
    float lastFrequency = 0.0f, lastQ = 0.0f;
    int lastSlope = 0;
};

struct Sweep
{
    float f0, f1, q0, q1;
    int slope;
};

// Sets the sweep's cut-off, Q and slope on `module` and prepares it for stereo at 48 kHz.
template <typename Module> void sweepAndPrepare (Module& module, const Sweep& sweep)
{
    module.frequency.setStart (sweep.f0);
    module.frequency.setEnd (sweep.f1);
    module.q.setStart (sweep.q0);
    module.q.setEnd (sweep.q1);
    module.slope.set ((float)sweep.slope);
    module.prepare ({48000.0, 512, 2});
}

// The largest difference from the plain computation over two refresh cycles of a full-scale signal behind +24 dB
// of input gain, with every control swept: the module fed one sample at a time, and a twin through processBlock in
// blocks of 512 (both channels side by side).
template <PassBand band> float worstDifferenceFromExact (const Sweep& sweep, const juce::AudioBuffer<float>& input)
{
    const auto configure = [&] (SlopedFilterModule<band>& module)
    {
        sweepFrameForExactness (module.frame);
        sweepAndPrepare (module, sweep);
    };
    SlopedFilterModule<band> module, twin;
    configure (module);
    configure (twin);
    ExactSlopedFilter<band> exact (module, 48000.0f);
    const int length = input.getNumSamples() / 2;
    const auto viaBlocks = rendered (twin, input, 512, length);
    float worst = 0.0f;
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float x = input.getSample (c, i);
            const int pos = i % length;
            const float expected = exact.process (x, c, pos, length);
            worst = std::max (worst, std::abs (module.processSample (x, c, pos, length, pos, length) - expected));
            worst = std::max (worst, std::abs (viaBlocks.getSample (c, i) - expected));
        }
    return worst;
}
} // namespace

TEST (SlopedFilterModules, StaysWithinMinus100DecibelsOfTheExactComputationInBlocksAndSampleBySample)
{
    // Tones stepping between loud and quiet, and full-scale noise that keeps the clipper bending on both channels.
    const auto tones = steppedTones (2, 24000, 1.0f);
    juce::AudioBuffer<float> noise (2, 24000);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    const Sweep sweeps[] = {{20.0f, 20000.0f, 0.1f, 18.0f, 0},
                            {20000.0f, 20.0f, 18.0f, 0.707f, 3},
                            {200.0f, 9000.0f, 0.5f, 6.0f, 4},
                            {5000.0f, 300.0f, 2.0f, 0.3f, 1}};
    for (const auto& input : {tones, noise})
        for (const auto& sweep : sweeps)
        {
            EXPECT_LT (worstDifferenceFromExact<PassBand::low> (sweep, input), 1.0e-5f)
                << "low-pass " << sweep.f0 << " to " << sweep.f1 << " Hz, slope " << sweep.slope;
            EXPECT_LT (worstDifferenceFromExact<PassBand::high> (sweep, input), 1.0e-5f)
                << "high-pass " << sweep.f0 << " to " << sweep.f1 << " Hz, slope " << sweep.slope;
        }
}

TEST (SlopedFilterModules, ClipperOnBothLanesGivesTheBitsOfTheScalarClipper)
{
    // Every float from 0 to 40 in steps of about 1e-5 (the knee, the series' end and tanh's saturation among them),
    // both signs, in lanes 0 and 1 together.
    using Cascade = SlopedFilterCascade<PassBand::low>;
    for (float y = 0.0f; y < 40.0f; y = y < 0.6f ? y + 0.05f : y * 1.00001f + 1.0e-7f)
    {
        const auto clipped = Cascade::softClip (FloatLanes::pair (y, -y));
        ASSERT_EQ (clipped.lane (0), Cascade::softClip (y)) << y;
        ASSERT_EQ (clipped.lane (1), Cascade::softClip (-y)) << -y;
    }
    for (const float far : {INFINITY, -INFINITY})
        ASSERT_EQ (Cascade::softClip (FloatLanes (far)).first(), Cascade::softClip (far));
}

namespace
{
// Two tones a channel, of other pitches on each, their level stepping every 700 frames: loud enough behind the
// input gain to pass the clipper's knee on one channel while the other stays below it.
juce::AudioBuffer<float> kneeCrossingTones (int length)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
        {
            const float level = ((i / 700 + c) % 3 + 1) * 0.2f;
            audio.setSample (c, i,
                             level * (0.6f * std::sin (0.013f * (float)i * (float)(c + 2)) +
                                      0.4f * std::sin (0.37f * (float)i + (float)c)));
        }
    return audio;
}

// The stereo block road (both channels in lanes, blocks of 512) against processSample, the one-value road, one
// channel at a time: the same samples to the bit. Mix 100 % and output gain 0 dB leave the output within a rounding
// of the clipper's, so the frames where one channel is bent and the other is not can be counted.
template <typename Module> void expectBlockRoadGivesTheBitsOfTheScalarRoad (const Sweep& sweep, const char* name)
{
    const auto configure = [&] (Module& module)
    {
        module.frame.follow.set (1.0f);
        setConstant (module.frame.mix, 100.0f);
        module.frame.inputGain.setStart (12.0f);
        module.frame.inputGain.setEnd (0.0f);
        sweepAndPrepare (module, sweep);
    };
    Module blocks, samples;
    configure (blocks);
    configure (samples);
    const int length = 12000, cycleLength = 6000;
    const auto input = kneeCrossingTones (length);
    const auto output = rendered (blocks, input, 512, cycleLength);
    const float knee = 0.667f;
    int oneChannelBent = 0;
    for (int i = 0; i < length; ++i)
    {
        const int pos = i % cycleLength;
        bool bent[2];
        for (int c = 0; c < 2; ++c)
        {
            const float y = samples.processSample (input.getSample (c, i), c, pos, cycleLength, pos, cycleLength);
            ASSERT_EQ (output.getSample (c, i), y)
                << name << ", slope " << sweep.slope << ", channel " << c << ", frame " << i;
            bent[c] = std::abs (y) > knee;
        }
        oneChannelBent += bent[0] != bent[1] ? 1 : 0;
    }
    EXPECT_GT (oneChannelBent, 10) << name << ", slope " << sweep.slope << ": the clipper's lanes seldom parted";
}
} // namespace

TEST (SlopedFilterModules, StereoBlockRoadGivesTheBitsOfTheScalarRoadThroughTheKnee)
{
    // Every slope, the cut-off and Q swept both ways through the resonance; each cycle restarts the sweep, so the
    // glides move and the sections are redesigned on the way.
    for (int slope = 0; slope <= 4; ++slope)
    {
        const Sweep sweeps[] = {{200.0f, 8000.0f, 0.5f, 12.0f, slope}, {12000.0f, 90.0f, 6.0f, 0.2f, slope}};
        for (const auto& sweep : sweeps)
        {
            expectBlockRoadGivesTheBitsOfTheScalarRoad<LopassModule> (sweep, "low-pass");
            expectBlockRoadGivesTheBitsOfTheScalarRoad<HipassModule> (sweep, "high-pass");
        }
    }
}
