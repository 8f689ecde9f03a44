/*
 * Stores the rate and channel count in prepare, then reset sets the smoothing, prepares each
 * channel's circuit and designs its high-pass for the frequency's start. Per frame the amount is
 * swept with sweepFine, smoothed once and turned into a shared drive and compensation. Each
 * channel's high-pass follows the swept frequency, its output times the drive runs through that
 * channel's circuit, and outputGainOnMix blends the compensated result with the input. Channel 0
 * runs before channel 1, so channel 1 can copy channel 0's fresh high-pass and circuit
 * coefficients.
 */
#include "modules/ExciterModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/FastTrig.h"

namespace
{
// The exciter's sweep counts a pair as held only when its ends are closer than a millionth.
float sweepFine (const SweptControl& control, float t) noexcept
{
    const float start = control.start(), end = control.end();
    return std::abs (end - start) < 0.000001f ? start : start + (end - start) * t;
}
} // namespace

void ExciterModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    reset();
}

double ExciterModule::amountTarget (float percent) noexcept
{
    // The percentage is clamped to 0..100 before scaling; 50 % gives 0.5 times 0.952..., about
    // 0.476.
    return juce::jlimit (0.0, 1.0, static_cast<double> (juce::jlimit (0.0f, 100.0f, percent)) * 0.01) *
           0.9523809523809523;
}

float ExciterModule::highPassFrequency (float hz) const noexcept
{
    // Clamped to 1..20 kHz, then kept under 0.49 of the rate: at 32 kHz a 20 kHz setting becomes
    // 15680 Hz.
    return std::min (juce::jlimit (1000.0f, 20000.0f, hz), 0.49f * sampleRate);
}

forcedinline void ExciterModule::designHighPass (Channel& channel, float hz) noexcept
{
    const double k = fastTan (juce::MathConstants<double>::pi * hz / sampleRate);
    const double n = 1.0 / (1.0 + k / 0.7 + k * k);
    channel.highPass.b0 = static_cast<float> (n);
    channel.highPass.b1 = static_cast<float> (-2.0 * n);
    channel.highPass.b2 = static_cast<float> (n);
    channel.highPass.a1 = static_cast<float> (2.0 * n * (k * k - 1.0));
    channel.highPass.a2 = static_cast<float> ((1.0 - k / 0.7 + k * k) * n);
    channel.designedFrequency = hz;
}

void ExciterModule::reset() noexcept
{
    // Zero, negative and NaN rates leave every state as it was.
    if (!(sampleRate > 0.0f))
        return;
    smoothedAmount = 0.0;
    drive = 1.0;
    // These match smoothAmount's gains for an amount of 0: a drive of 0 dB and a compensation of 1
    // / 1.3.
    compensation = 1.0 / 1.3;
    driveAmount = 0.0;
    // One-pole factor exp (-2 pi / (rate * 0.005)), about 0.974 at 48 kHz.
    smoothing = std::exp (-juce::MathConstants<double>::twoPi / (static_cast<double> (sampleRate) * 0.005));
    const float hz = highPassFrequency (frequency.start());
    for (auto& channel : channels)
    {
        channel.circuit.prepare (sampleRate);
        channel.circuit.reset();
        designHighPass (channel, hz);
        channel.highPass.reset();
    }
}

forcedinline void ExciterModule::smoothAmount (double target) noexcept
{
    smoothedAmount = (1.0 - smoothing) * target + smoothing * smoothedAmount;
    // Zero, subnormal, infinite and NaN values all become 0, so the decaying average never lingers
    // among subnormals.
    if (std::fpclassify (smoothedAmount) != FP_NORMAL)
        smoothedAmount = 0.0;
    // Once the amount has settled, the gains stay as they are.
    if (smoothedAmount == driveAmount)
        return;
    // Up to +24 dB into the circuit, and back down by it and a further 8 dB after it.
    driveAmount = smoothedAmount;
    drive = fastDecibelsToGain (static_cast<float> (24.0 * smoothedAmount));
    // 10^(-8u / 20) / (1.3 drive) with the drive's 24 dB folded into the exponent: no division.
    compensation = fastDecibelsToGain (static_cast<float> (-32.0 * smoothedAmount)) * (1.0 / 1.3);
}

forcedinline FrameValues ExciterModule::Gains::valuesAt (const FxModuleFrame& controls, int,
                                                         const FramePositions& at) noexcept
{
    FrameValues values;
    // Each gain and the mix use sweepFine, so ends closer than a millionth hold the start value.
    values.t = controls.progress (at.stutterPos, at.stutterLength, at.refreshPos, at.refreshLength);
    values.pos = values.length = 0;
    values.gIn = inputGain (sweepFine (controls.inputGain, values.t));
    values.m = sweepFine (controls.mix, values.t);
    values.gOut = outputGain (sweepFine (controls.outputGain, values.t));
    return values;
}

forcedinline void ExciterModule::followFrequency (Channel& state, const Channel& other, float hz) noexcept
{
    // Changes under 0.01 Hz keep the current design.
    if (std::abs (hz - state.designedFrequency) < 0.01f)
        return;
    // Both channels sweep the same frequency: channel 1 usually takes channel 0's fresh design.
    if (other.designedFrequency == hz)
    {
        state.highPass.copyCoefficients (other.highPass);
        state.designedFrequency = hz;
    }
    else
        designHighPass (state, hz);
}

forcedinline float ExciterModule::excite (Channel& state, const Channel& other, float xi, float mix,
                                          float gOut) noexcept
{
    const float h = state.highPass.processSample (xi);
    // The second control stays 0; the other channel's circuit supplies the coefficients when its
    // smoothed controls match.
    const double y = state.circuit.process (h * drive, smoothedAmount, 0.0, other.circuit);
    const float wet = static_cast<float> (y * compensation);
    return outputGainOnMix (xi, wet, mix, gOut);
}

// The mix as the exciter holds it: the quotient limited to 0..1.
static float heldMix (const FrameValues& f) noexcept { return juce::jlimit (0.0f, 1.0f, f.mixFraction()); }

forcedinline float ExciterModule::effect (const FrameSample& s, int channel) noexcept
{
    // Only channel 0 moves the smoothing on, so both channels of a frame use one smoothed amount.
    if (channel == 0)
        smoothAmount (amountTarget (sweepFine (amount, s.f.t)));
    auto& state = channels[(size_t)channel];
    const auto& other = channels[(size_t)(1 - channel)];
    followFrequency (state, other, highPassFrequency (sweepFine (frequency, s.f.t)));
    return excite (state, other, s.xi, heldMix (s.f), s.f.gOut);
}

// What both channels share computed once, then the effect's steps for channel 0 and then 1.
forcedinline StereoSample ExciterModule::stereoEffect (const StereoFrameSample& s) noexcept
{
    smoothAmount (amountTarget (sweepFine (amount, s.f.t)));
    const float hz = highPassFrequency (sweepFine (frequency, s.f.t));
    followFrequency (channels[0], channels[1], hz);
    const float mix = heldMix (s.f);
    const float left = excite (channels[0], channels[1], s.xi.left, mix, s.f.gOut);
    // Channel 1 follows the frequency after channel 0 has been processed, in the same order as two
    // effect calls.
    followFrequency (channels[1], channels[0], hz);
    return {left, excite (channels[1], channels[0], s.xi.right, mix, s.f.gOut)};
}

template class FrameRoads<ExciterModule>;
