#include "modules/DelayModule.h"
#include "dsp/NoteDivisions.h"

#include "ModulationModuleRun.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

void prepareDelay (DelayModule& delay, float timeMs, float feedback, double sampleRate = rate)
{
    setConstant (delay.frame.mix, 100.0f);
    setConstant (delay.time, timeMs);
    setConstant (delay.feedback, feedback);
    delay.prepare ({sampleRate, 512, 2});
}

// `input` through the module in blocks of 512 at `bpm`, the slice and the cycle `cycleLength` long (or as long as
// the input).
StereoSignal runAtTempo (DelayModule& delay, const StereoSignal& input, float bpm, int cycleLength = 0)
{
    StereoSignal out = input;
    const int frames = (int)input.left.size();
    const int cycle = cycleLength > 0 ? cycleLength : frames;
    std::vector<int> positions ((size_t)frames), lengths ((size_t)frames, cycle);
    for (int i = 0; i < frames; ++i)
        positions[(size_t)i] = i % cycle;
    for (int start = 0; start < frames; start += 512)
    {
        float* channels[2] = {out.left.data() + start, out.right.data() + start};
        ChainBlock block;
        block.channels = channels;
        block.endChannel = 2;
        block.numSamples = std::min (512, frames - start);
        block.stutterPos = block.refreshPos = positions.data() + start;
        block.stutterLength = block.refreshLength = lengths.data() + start;
        block.bpm = bpm;
        delay.processBlock (block);
    }
    return out;
}

// Frames (from `from` on) where an echo starts: above `floor` after at least 100 frames at or below it.
std::vector<int> echoOnsets (const std::vector<float>& y, int from, float floor = 1.0e-4f)
{
    std::vector<int> onsets;
    int quietSince = from;
    for (int i = from; i < (int)y.size(); ++i)
    {
        if (std::abs (y[(size_t)i]) <= floor)
            continue;
        if (i - quietSince >= 100)
            onsets.push_back (i);
        quietSince = i + 1;
    }
    return onsets;
}

// The delay computed plainly from its definition, every value exact per sample: the decibel rule by std::pow, tanh
// from the library and the nearest note division by a search of the whole table.
class PlainDelay
{
public:
    PlainDelay (const DelayModule& settings, double sampleRate) : m (settings), rate ((float)sampleRate)
    {
        for (auto& line : lines)
        {
            line.prepare ({sampleRate, 512, 1});
            line.setMaximumDelayInSamples ((int)(4.0f * rate) + 2);
        }
        smoothed = m.time.start() / 1000.0f * rate;
    }

    float process (float x, int channel, int pos, int length, float bpm)
    {
        const float t = moduleProgress (m.frame.follow.get(), pos, length, pos, length);
        const float s = x * gain (m.frame.inputGain.sweep (t));
        const float mix = m.frame.mix.sweep (t);
        const float fb = m.feedback.sweep (t);
        if (channel == 0)
        {
            float seconds = m.time.sweep (t) / 1000.0f;
            if (bpm >= 20.0f)
            {
                const float beat = 60.0f / bpm;
                float nearest = beat * noteDivisionBeats[0];
                for (const float beats : noteDivisionBeats)
                    if (std::abs (beat * beats - seconds) < std::abs (nearest - seconds))
                        nearest = beat * beats;
                seconds = nearest;
            }
            const double target = std::clamp (seconds * rate, 2.0f, std::trunc (4.0f * rate) - 1.0f);
            smoothed = target + (smoothed - target) * std::exp (-1.0 / (rate * 0.015));
        }
        auto& line = lines[(size_t)channel];
        const float e = line.popSample (0, (float)smoothed);
        float& lp = lowpass[(size_t)channel];
        const float lowpassCoefficient = std::exp (-43982.297f / rate);
        const bool pingPong = m.pingPong.get();
        const float fedBack = pingPong ? lastEcho[(size_t)(1 - channel)] : e;
        lp = fedBack + (lp - fedBack) * lowpassCoefficient;
        const bool entry = !pingPong || channel == (m.pingPongDirection.get() ? 1 : 0);
        line.pushSample (0, std::tanh (0.7f * (lp * fb + (entry ? s : 0.0f))));
        lastEcho[(size_t)channel] = e;
        return gain (m.frame.outputGain.sweep (t)) * (s + mix / 100.0f * (e - s));
    }

private:
    static float gain (float dB) { return dB > -100.0f ? (float)std::pow (10.0, dB / 20.0) : 0.0f; }

    const DelayModule& m;
    float rate;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>, 2> lines;
    std::array<float, 2> lowpass{}, lastEcho{};
    double smoothed = 0.0;
};
} // namespace

TEST (DelayModule, SnapsTheTimeToTheNearestNoteDivisionFromTwentyBpmUp)
{
    struct Case
    {
        float bpm, ms, samples;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 48 kHz: a beat at 120 BPM is 24,000 samples.
    const Case cases[] = {
        {120.0f, 250.0f, 12000.0f},         // half a beat
        {120.0f, 260.0f, 12000.0f},         // to half a beat
        {120.0f, 330.0f, 16000.0f},         // to a triplet quarter, 333.3 ms
        {120.0f, 500.0f, 24000.0f},         // a beat
        {120.0f, 437.5f, 18000.0f},         // halfway between 3/4 and 1 beat: the earlier row wins, even from 1
        {60.0f, 1450.0f, 72000.0f},         // to a dotted quarter
        {20.0f, 2000.0f, 96000.0f},         // 2/3 of a 3 s beat
        {999.0f, 10.0f, 480.48048f},        // a sixth of a beat
        {19.9f, 330.0f, 15840.0f},          // below 20 BPM: not snapped
        {1.0f, 2000.0f, 96000.0f},          // (1 to 20 BPM likewise)
        {0.0f, 330.0f, 15840.0f},           // no tempo at all
        {-5.0f, 330.0f, 15840.0f},          // nor a negative one
        {std::nanf (""), 330.0f, 15840.0f}, // nor NaN
        {inf, 330.0f, 2.0f},                // every division 0 s long: the shortest delay
        {20.0f, 96000.0f, 191999.0f},       // 32 beats at 20 BPM: four seconds less one sample
    };
    DelayModule delay;
    delay.prepare ({rate, 512, 2});
    EXPECT_EQ (delay.longestDelaySamples(), 191999.0f);
    for (const auto& c : cases)
        EXPECT_NEAR (delay.targetDelaySamples (c.ms, c.bpm), c.samples, 0.01f) << c.bpm << " BPM, " << c.ms << " ms";
}

TEST (DelayModule, EchoesArriveAtTheSnappedDelayAndBounceInPingPongOrder)
{
    struct Case
    {
        bool pingPong, direction;
        std::vector<int> left, right; // onsets after the impulse, in frames
    };
    // 70 ms at 120 BPM glides to an eighth note, 3000 samples. Ping-pong: the line of the entry side hears the dry
    // signal; channel 0 hears the right echo one frame late, channel 1 the left echo in the same frame.
    constexpr int d = 3000;
    const Case cases[] = {
        {false, false, {d, 2 * d, 3 * d, 4 * d}, {d, 2 * d, 3 * d, 4 * d}},
        {true, false, {d, 3 * d + 1}, {2 * d, 4 * d + 1}},
        {true, true, {2 * d + 1, 4 * d + 2}, {d, 3 * d + 1}},
    };
    const float feedback = 0.8f;
    const float lowpass = std::exp (-43982.297f / (float)rate);
    for (const auto& c : cases)
    {
        DelayModule delay;
        delay.pingPong.set (c.pingPong ? 1.0f : 0.0f);
        delay.pingPongDirection.set (c.direction ? 1.0f : 0.0f);
        prepareDelay (delay, 70.0f, feedback);
        const int impulse = 24000; // the glide from 70 ms is long over by then
        StereoSignal input{std::vector<float> (impulse + 4 * d + 1000), std::vector<float> (impulse + 4 * d + 1000)};
        input.left[impulse] = input.right[impulse] = 1.0f;
        const auto out = runAtTempo (delay, input, 120.0f);
        EXPECT_EQ (delay.currentDelaySamples(), 3000.0f);
        for (const auto* side : {&c.left, &c.right})
        {
            const auto& y = side == &c.left ? out.left : out.right;
            std::vector<int> expected;
            for (const int onset : *side)
                expected.push_back (impulse + onset);
            EXPECT_EQ (echoOnsets (y, impulse + 1), expected) << c.pingPong << c.direction << (side == &c.left);
        }
        // The first echo is the saturated dry signal; the next has gone once round the low-passed feedback path.
        const float first = std::tanh (0.7f);
        const float second = std::tanh (0.7f * feedback * (1.0f - lowpass) * first);
        const auto& entry = c.direction ? out.right : out.left;
        const auto& opposite = c.direction ? out.left : out.right;
        EXPECT_NEAR (entry[(size_t)(impulse + d)], first, 1.0e-6f);
        EXPECT_NEAR (c.pingPong ? opposite[(size_t)(impulse + 2 * d + (c.direction ? 1 : 0))] : entry[impulse + 2 * d],
                     second, 1.0e-6f);
    }
}

TEST (DelayModule, MonoPingPongGivesOneEchoFromTheLeftAndNoneFromTheRight)
{
    for (const bool direction : {false, true})
    {
        DelayModule delay;
        delay.pingPong.set (1.0f);
        delay.pingPongDirection.set (direction ? 1.0f : 0.0f);
        prepareDelay (delay, 250.0f, 0.95f);
        setConstant (delay.frame.mix, 50.0f);
        StereoSignal input{std::vector<float> (48000), {}};
        input.left[0] = 1.0f;
        const auto out = runModuleInBlocks (delay, input, 512);
        EXPECT_EQ (out.left[0], 0.5f);
        EXPECT_EQ (echoOnsets (out.left, 1), direction ? std::vector<int>{} : std::vector<int>{12000});
    }
}

TEST (DelayModule, StaysInsideItsLinesAtAnyTempoAndRate)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (const double sampleRate : {8000.0, 44100.0, 768000.0})
        for (const float bpm : {1.0f, 19.9f, 20.0f, 120.0f, 999.0f, 1.0e6f, inf})
            for (const float ms : {10.0f, 2000.0f})
            {
                DelayModule delay;
                delay.pingPong.set (1.0f);
                setConstant (delay.frame.inputGain, 24.0f);
                setConstant (delay.frame.outputGain, 24.0f);
                prepareDelay (delay, ms, 0.95f, sampleRate);
                delay.time.setEnd (ms == 10.0f ? 2000.0f : 10.0f);
                const float longest = std::trunc (4.0f * (float)sampleRate) - 1.0f;
                ASSERT_EQ (delay.longestDelaySamples(), longest);
                const auto out = runAtTempo (delay, moduleTestSignal (4096, 1.0f), bpm);
                const float target = delay.targetDelaySamples (ms, bpm);
                const float now = delay.currentDelaySamples();
                SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << bpm << " BPM, " << ms << " ms");
                EXPECT_TRUE (target >= DelayModule::shortestDelay && target <= longest) << target;
                EXPECT_TRUE (now >= DelayModule::shortestDelay && now <= longest) << now;
                for (size_t i = 0; i < out.left.size(); ++i)
                    ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
            }
}

TEST (DelayModule, StaysWithinATenThousandthOfThePlainComputation)
{
    // Full scale, every control sweeping over a 1.5 s cycle at 128 BPM: the time crosses several divisions.
    for (const bool pingPong : {false, true})
    {
        DelayModule delay;
        sweepFrameControls (delay.frame, 1.0f);
        setSweep (delay.time, 90.0f, 700.0f);
        setSweep (delay.feedback, 0.95f, 0.4f);
        delay.pingPong.set (pingPong ? 1.0f : 0.0f);
        delay.prepare ({rate, 512, 2});
        PlainDelay plain (delay, rate);
        const auto input = moduleTestSignal (3 * (int)rate, 1.0f);
        const auto out = runAtTempo (delay, input, 128.0f, 72000);
        float largest = 0.0f;
        for (int i = 0; i < (int)input.left.size(); ++i)
        {
            const int pos = i % 72000;
            largest = std::max (
                largest, std::abs (out.left[(size_t)i] - plain.process (input.left[(size_t)i], 0, pos, 72000, 128.0f)));
            largest = std::max (largest, std::abs (out.right[(size_t)i] -
                                                   plain.process (input.right[(size_t)i], 1, pos, 72000, 128.0f)));
        }
        EXPECT_LT (largest, 1.0e-5f) << "ping-pong " << pingPong;
    }
}

TEST (DelayModule, BlocksGiveWhatPerSampleCallsGive)
{
    expectBlocksGivePerSampleCalls<DelayModule> (
        [] (DelayModule& m)
        {
            setSweep (m.time, 40.0f, 900.0f);
            setSweep (m.feedback, 0.9f, 0.2f);
        });
    // With ping-pong each line is fed from the other's echo: channel 0 before channel 1 in both roads.
    expectBlocksGivePerSampleCalls<DelayModule> (
        [] (DelayModule& m)
        {
            setSweep (m.time, 40.0f, 900.0f);
            setSweep (m.feedback, 0.9f, 0.2f);
            m.pingPong.set (1.0f);
        });
}

TEST (DelayModule, KeepsTheFrameRules)
{
    for (const bool pingPong : {false, true})
        expectModuleFrameRules<DelayModule> (
            [pingPong] (DelayModule& m, double sampleRate)
            {
                sweepFrameControls (m.frame, 1.0f);
                setSweep (m.time, 40.0f, 900.0f);
                setSweep (m.feedback, 0.9f, 0.2f);
                m.pingPong.set (pingPong ? 1.0f : 0.0f);
                m.pingPongDirection.set (pingPong ? 1.0f : 0.0f);
                m.prepare ({sampleRate, 512, 2});
            },
            [] (DelayModule& m) {
                return std::vector<SweptControl*>{&m.time, &m.feedback};
            });
}
