#include "ModuleTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** `input` with channel `channel` replaced by another signal. */
juce::AudioBuffer<float> withOtherChannel (const juce::AudioBuffer<float>& input, int channel)
{
    auto audio = input;
    const auto other = tableSignal (input.getNumSamples(), 2);
    audio.copyFrom (channel, 0, other, 1 - channel, 0, input.getNumSamples());
    return audio;
}

bool channelsEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return false;
    return true;
}

struct ChannelCase
{
    FxModuleId module;
    bool leftHearsRight; // the left output depends on the right input
    bool rightHearsLeft; // the right output depends on the left input
    int pingPong = 0;    // delay: 0 off, 1 entering on the left, 2 entering on the right
};
} // namespace

// Which channel's input reaches which output. Most modules keep two channels apart entirely; the gate and the
// compressor key both channels from the left; the spread, the reverb and the limiter mix them, and a ping-pong
// delay bounces the channel it takes in to the other, which it does not take in.
TEST (ModuleStereoTable, ChannelStateLeaksOnlyWhereTheModuleMixesChannels)
{
    std::vector<ChannelCase> cases;
    for (const auto id : everyModule)
    {
        const bool mixes = id == FxModuleId::spread || id == FxModuleId::reverb || id == FxModuleId::limiter;
        const bool leftKeys = id == FxModuleId::gate || id == FxModuleId::compressor;
        cases.push_back ({id, mixes, mixes || leftKeys});
    }
    cases.push_back ({FxModuleId::delay, false, true, 1});
    cases.push_back ({FxModuleId::delay, true, false, 2});

    const auto input = tableSignal (30000);
    for (const auto& c : cases)
        for (const bool sweeping : {true, false})
            visitModuleType (
                c.module,
                [&] (auto* type)
                {
                    using Module = std::decay_t<decltype (*type)>;
                    SCOPED_TRACE (juce::String ("module ") + juce::String ((int)c.module) +
                                  (sweeping ? ", sweeping" : ", held") + (c.pingPong != 0 ? ", ping-pong" : ""));
                    const auto render = [&] (const juce::AudioBuffer<float>& audio)
                    {
                        auto module = tableModule<Module> (c.module, sweeping);
                        if constexpr (std::is_same_v<Module, DelayModule>)
                        {
                            module->pingPong.set (c.pingPong != 0 ? 1.0f : 0.0f);
                            module->pingPongDirection.set (c.pingPong == 2 ? 1.0f : 0.0f);
                            setConstant (module->time, 100.0f); // echoes bounce within the run
                        }
                        module->prepare ({48000.0, 512, 2});
                        restartNoise (*module);
                        return tableRendered (*module, audio, TableProgress::moving, 20000);
                    };
                    const auto reference = render (input);
                    EXPECT_EQ (!channelsEqual (render (withOtherChannel (input, 1)), reference, 0), c.leftHearsRight)
                        << "left output after a change of the right input";
                    EXPECT_EQ (!channelsEqual (render (withOtherChannel (input, 0)), reference, 1), c.rightHearsLeft)
                        << "right output after a change of the left input";
                });
}

namespace
{
/** A sine of `period` samples on both channels; with `rightLead` the right channel runs that many samples ahead. */
juce::AudioBuffer<float> sineOnBoth (int length, int period, int rightLead = 0)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i,
                             0.5f * std::sin (juce::MathConstants<float>::twoPi *
                                              (float)((i + (c == 1 ? rightLead : 0)) % period) / (float)period));
    return audio;
}

/** Largest |right[n] - left[n + shift]| over n in [from, to). */
float largestShiftedDifference (const juce::AudioBuffer<float>& audio, int shift, int from, int to)
{
    float largest = 0.0f;
    for (int n = from; n < to; ++n)
        largest = std::max (largest, std::abs (audio.getSample (1, n) - audio.getSample (0, n + shift)));
    return largest;
}

template <typename Module> void modulate (Module& module, float depth, float rate)
{
    module.frame.follow.set (1.0f);
    setConstant (module.frame.mix, 100.0f);
    setConstant (module.depth, depth);
    setConstant (module.rate, rate);
    module.prepare ({48000.0, 512, 2});
}
} // namespace

// The modulation modules run the right channel's sweep a fixed distance from the left's: fed the same steady tone,
// the right output is the left output that distance later (and clearly not the left output at any other offset).
TEST (ModuleStereoTable, TheRightChannelsSweepKeepsItsOffsetFromTheLeft)
{
    struct Case
    {
        const char* name;
        int shift;    // samples: the LFO offset at the rate used
        int period;   // of the tone, dividing the shift
        float within; // timing drift of the float LFO phase over the shift
    };
    const auto check = [] (const Case& c, auto& module)
    {
        const auto out = tableRendered (module, sineOnBoth (4 * c.shift, c.period), TableProgress::moving, 1 << 30);
        EXPECT_LT (largestShiftedDifference (out, c.shift, 4000, 3 * c.shift), c.within) << c.name;
        EXPECT_GT (largestShiftedDifference (out, 0, 4000, 3 * c.shift), 0.1f) << c.name << ": no offset at all";
        EXPECT_GT (largestShiftedDifference (out, c.shift / 2, 4000, 3 * c.shift), 0.1f)
            << c.name << ": half the offset";
    };
    {
        FlangerModule flanger; // half a cycle: 12000 samples at 2 Hz
        modulate (flanger, 100.0f, 2.0f);
        check ({"flanger", 12000, 480, 0.02f}, flanger);
    }
    {
        PhaserModule phaser; // a quarter cycle: 12000 samples at 1 Hz
        modulate (phaser, 100.0f, 1.0f);
        check ({"phaser", 12000, 240, 0.02f}, phaser);
    }
}

// The vibrato advances its one phase and write index in the channel-0 call, so channel 1 reads with the next
// frame's: a right input one sample ahead of the left comes out exactly as the left does one frame later.
TEST (ModuleStereoTable, TheVibratosRightChannelRunsOneFrameAhead)
{
    VibratoModule vibrato;
    modulate (vibrato, 80.0f, 3.0f);
    const int length = 20000;
    const auto out = tableRendered (vibrato, sineOnBoth (length, 173, 1), TableProgress::moving, 1 << 30);
    for (int n = 3000; n < length - 1; ++n) // past the longest delay, where both buffers hold the same history
        ASSERT_EQ (out.getSample (1, n), out.getSample (0, n + 1)) << n;
    EXPECT_GT (largestShiftedDifference (out, 0, 3000, length - 1), 0.01f);
}

// Chorus at depth 0: each voice is a fixed delay of 15, 15.3 and 15.6 ms, weighted 0.8, 0.255, 0.21 on the left and
// 0.56, 0.255, 0.3 on the right and normalised by the weights' sum; a small impulse comes out as three taps, each
// spread by the 12 kHz smoother (unity at DC) and scaled by the saturator's small-signal gain 1.3 / 1.15.
TEST (ModuleStereoTable, TheChorusWeighsItsVoicesDifferentlyPerChannel)
{
    ChorusModule chorus;
    modulate (chorus, 0.0f, 0.6f);
    const float amplitude = 1.0e-3f;
    juce::AudioBuffer<float> impulse (2, 1200);
    impulse.clear();
    impulse.setSample (0, 100, amplitude);
    impulse.setSample (1, 100, amplitude);
    const auto out = tableRendered (chorus, impulse, TableProgress::moving, 1 << 30);
    const float weights[2][3] = {{0.8f, 0.255f, 0.21f}, {0.56f, 0.255f, 0.3f}};
    const int windows[4] = {100 + 712, 100 + 727, 100 + 741, 100 + 780}; // taps at 720, 734.4 and 748.8 samples
    for (int c = 0; c < 2; ++c)
    {
        const float sum = weights[c][0] + weights[c][1] + weights[c][2];
        for (int v = 0; v < 3; ++v)
        {
            float area = 0.0f;
            for (int i = windows[v]; i < windows[v + 1]; ++i)
                area += out.getSample (c, i);
            EXPECT_NEAR (area / amplitude, weights[c][v] / sum * 1.3f / 1.15f, 0.005f)
                << "channel " << c << ", voice " << v;
        }
    }
}
