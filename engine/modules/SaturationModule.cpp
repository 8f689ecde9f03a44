/*
 * Runs a warmth low shelf, an oversampled shaper and a DC blocker on channels 0 and 1, mixed with
 * a dry copy delayed to match the shaper. prepare stores the rate, fixes the shelf's frequency
 * terms, sets up the shaper and resets; reset clears each channel's state and designs the shelves
 * for the warmth start value. Per frame, settingsAt reads the swept drive and warmth, redesigns
 * the shelves when warmth moved, sets the shaper's drive and works out the scale and wet gain;
 * effect or stereoEffect then run shelf, shaper and wetAndDry, the stereo path sharing one
 * settingsAt call across both channels.
 */
#include "modules/SaturationModule.h"

#include "frame/FrameRoadBodies.h"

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
    // -1 makes the next updateWarmth design the shelves, since any warmth from 0 to 100 differs
    // from it by at least 0.001.
    lastWarmth = -1.0f;
    updateWarmth (warmth.start());
}

void SaturationModule::setShelfFrequency() noexcept
{
    const double rate = sampleRate;
    // The frequency is capped at 0.45 of the rate so w0 stays below pi; at 44100 it stays 450 Hz.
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

SaturationModule::ShaperSettings SaturationModule::settingsAt (const FrameValues& values) noexcept
{
    const float driveValue = drive.sweep (values.t);
    const float warmthValue = warmth.sweep (values.t);
    updateWarmth (warmthValue);
    const float driveShare = juce::jlimit (0.0f, 100.0f, driveValue) * 0.01f;
    const float k = juce::jlimit (0.0f, 100.0f, warmthValue) * 0.01f;
    ShaperSettings settings;
    settings.scale = SaturationShaper::driveScale (driveShare);
    shaper.drive = driveShare;
    // At drive 0 the scale is 9.333 and the compensation about 1.0; at drive 1 the scale is 1 and
    // it is about 0.453.
    const float compensation = (2.35f * settings.scale - 1.35f) * 0.453441f / settings.scale;
    // warmthTrim gets -3k: 0 at warmth 0, -3 at warmth 100.
    settings.wetGain = warmthTrim (-3.0f * k) * compensation;
    return settings;
}

float SaturationModule::dry (float x, int channel) noexcept
{
    auto& state = channels[(size_t)channel];
    const float d = state.dry[(size_t)state.dryIndex];
    state.dry[(size_t)state.dryIndex] = x;
    // A ring of latencySamples entries: each call returns what was written latencySamples calls
    // earlier.
    state.dryIndex = (state.dryIndex + 1) % latencySamples;
    return d;
}

float SaturationModule::wetAndDry (ChannelState& state, float shaped, float dry, const FrameValues& values,
                                   const ShaperSettings& settings) noexcept
{
    // One-pole DC blocker: pole 0.999018729, gain 0.999509335, whatever the rate.
    const float s = state.dcBlocker;
    // s holds the previous recursive sum; the output weighs the new sum against the old one.
    const float sNext = shaped + 0.999018729f * s;
    const float o = 0.000980784534f * sNext - 0.999509335f * (s - 0.999018729f * sNext);
    state.dcBlocker = sNext;
    return values.gainOnWet (dry, settings.wetGain * o);
}

forcedinline float SaturationModule::effect (const FrameSample& s, int channel) noexcept
{
    auto& state = channels[(size_t)channel];
    // Settings are worked out per channel here, so two channels through effect set the shaper and
    // check the shelves twice; stereoEffect does it once.
    const ShaperSettings settings = settingsAt (s.f);
    const float y1 = state.shelf.processSample (s.xi);
    return wetAndDry (state, shaper.process (channel, y1, settings.scale), s.x, s.f, settings);
}

// The effect's steps for channel 0 and 1 of the frame, with what the channels share computed once and the two
// channels' shapers run side by side.
forcedinline StereoSample SaturationModule::stereoEffect (const StereoFrameSample& s) noexcept
{
    const ShaperSettings settings = settingsAt (s.f);
    float yLeft = channels[0].shelf.processSample (s.xi.left);
    float yRight = channels[1].shelf.processSample (s.xi.right);
    // Shapes both channels in one run, filtering yLeft and yRight in place.
    shaper.processPair (yLeft, yRight, settings.scale);
    return {wetAndDry (channels[0], yLeft, s.x.left, s.f, settings),
            wetAndDry (channels[1], yRight, s.x.right, s.f, settings)};
}

// Explicit instantiation of the frame paths for this module, with mix-off frames left unchanged.
template class FrameRoads<SaturationModule, MixOffPass::unchanged>;
