#include "modules/SaturationModule.h"

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    setShelfFrequency();
    shaper.initialise();
    reset();
}

void SaturationModule::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.shelf.reset();
        channel.dcBlocker = 0.0f;
        channel.dry.fill (0.0f);
        channel.dryIndex = 0;
    }
    shaper.initialise();
    lastWarmth = -1.0f;
    updateWarmth (warmth.start());
}

void SaturationModule::setShelfFrequency() noexcept
{
    const double rate = sampleRate;
    const double w0 = 2.0 * juce::MathConstants<double>::pi * std::min (450.0, 0.45 * rate) / rate;
    shelfCos = std::cos (w0);
    shelfSin = std::sin (w0);
}

void SaturationModule::updateWarmth (float warmthValue) noexcept
{
    if (std::abs (warmthValue - lastWarmth) < 0.001f)
        return;
    lastWarmth = warmthValue;
    // Up to 10^0.45 dB (2.82 dB) of low shelf at 450 Hz, slope parameter 0.707.
    const float shelfDb = 2.8183829f * juce::jlimit (0.0f, 100.0f, warmthValue) * 0.01f;
    // A = sqrt (10^(dB / 20)) = 2^(dB log2 (10) / 40), never below 1, in double like the rest of the design.
    const double a = std::exp2 (static_cast<double> (shelfDb) * (3.321928094887362 / 40.0));
    const double c = shelfCos;
    const double s = std::sqrt (a) * shelfSin / 0.707;
    // One division: the double products differ from the quotients by an ulp at most, far below the float rounding.
    const double inverseA0 = 1.0 / ((a + 1.0) + (a - 1.0) * c + s);
    BiquadSection design;
    design.b0 = static_cast<float> (a * ((a + 1.0) - (a - 1.0) * c + s) * inverseA0);
    design.b1 = static_cast<float> (2.0 * a * ((a - 1.0) - (a + 1.0) * c) * inverseA0);
    design.b2 = static_cast<float> (a * ((a + 1.0) - (a - 1.0) * c - s) * inverseA0);
    design.a1 = static_cast<float> (-2.0 * ((a - 1.0) + (a + 1.0) * c) * inverseA0);
    design.a2 = static_cast<float> (((a + 1.0) + (a - 1.0) * c - s) * inverseA0);
    for (auto& channel : channels)
        channel.shelf.copyCoefficients (design);
}

bool SaturationModule::frameValuesAt (int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                                      FrameValues& values) noexcept
{
    const float t = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
    values.mix = frame.mix.sweep (t);
    if (std::abs (values.mix) < 0.001f)
        return false;

    const float driveValue = drive.sweep (t);
    const float warmthValue = warmth.sweep (t);
    updateWarmth (warmthValue);
    int pos = 0, length = 0;
    frame.sweepPosition (stutterPos, stutterLength, refreshPos, refreshLength, pos, length);
    values.inputGain = inputGain.gainAt (frame.inputGain.start(), frame.inputGain.end(), pos, length);
    values.outputGain = outputGain.gainAt (frame.outputGain.start(), frame.outputGain.end(), pos, length);

    const float driveShare = juce::jlimit (0.0f, 100.0f, driveValue) * 0.01f;
    const float k = juce::jlimit (0.0f, 100.0f, warmthValue) * 0.01f;
    values.scale = SaturationShaper::driveScale (driveShare);
    shaper.drive = driveShare;
    const float compensation = (2.35f * values.scale - 1.35f) * 0.453441f / values.scale;
    values.wetGain = warmthTrim (-3.0f * k) * compensation;
    return true;
}

float SaturationModule::delayDry (ChannelState& state, float x) noexcept
{
    const float d = state.dry[(size_t)state.dryIndex];
    state.dry[(size_t)state.dryIndex] = x;
    state.dryIndex = (state.dryIndex + 1) % latencySamples;
    return d;
}

float SaturationModule::wetAndDry (ChannelState& state, float shaped, float dry, const FrameValues& values) noexcept
{
    // One-pole DC blocker: pole 0.999018729, gain 0.999509335, whatever the rate.
    const float s = state.dcBlocker;
    const float sNext = shaped + 0.999018729f * s;
    const float o = 0.000980784534f * sNext - 0.999509335f * (s - 0.999018729f * sNext);
    state.dcBlocker = sNext;
    const float wet = values.wetGain * o;
    return dry + (values.mix / 100.0f) * (values.outputGain * wet - dry);
}

float SaturationModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                             int refreshLength) noexcept
{
    if (frame.follow.isInactive() || channel < 0 || channel > 1)
        return x;
    auto& state = channels[(size_t)channel];
    // The dry signal runs through the same delay as the shaper, mix or no mix.
    const float d = delayDry (state, x);
    FrameValues values;
    if (!frameValuesAt (stutterPos, stutterLength, refreshPos, refreshLength, values))
        return d;
    const float y1 = state.shelf.processSample (x * values.inputGain);
    return wetAndDry (state, shaper.process (channel, y1, values.scale), d, values);
}

float SaturationModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                       int refreshLength) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
}

void SaturationModule::processBlock (const ChainBlock& block) noexcept
{
    if (block.firstChannel != 0 || block.numChannels != 2)
    {
        processFramesOf<&SaturationModule::processSampleInline> (*this, block);
        return;
    }

    // A stereo block: processSample's steps for channel 0 and 1 of each frame, with what the channels share
    // computed once and the two channels' shapers run side by side.
    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (int i = 0; i < block.numSamples; ++i)
    {
        if (frame.follow.isInactive())
            continue;
        const float dLeft = delayDry (channels[0], left[i]);
        const float dRight = delayDry (channels[1], right[i]);
        FrameValues values;
        if (!frameValuesAt (block.stutterPos[i], block.stutterLength[i], block.refreshPos[i], block.refreshLength[i],
                            values))
        {
            left[i] = dLeft;
            right[i] = dRight;
            continue;
        }
        float yLeft = channels[0].shelf.processSample (left[i] * values.inputGain);
        float yRight = channels[1].shelf.processSample (right[i] * values.inputGain);
        shaper.processPair (yLeft, yRight, values.scale);
        left[i] = wetAndDry (channels[0], yLeft, dLeft, values);
        right[i] = wetAndDry (channels[1], yRight, dRight, values);
    }
}
