/*
 * Picks the band filter row nearest the host rate in prepare, and has reset clear every channel's
 * filters and design the tone filters. Each frame sweeps drive and tone by its progress t and
 * redesigns only when one has moved by 0.001 or more, so both channels share the designs and gains
 * while each keeps its own filter states. A sample then passes the high-pass, the drive gain, the
 * shaper and afterShaper's chain, and gainOnWet combines the result with the dry sample.
 */
#include "modules/DistortionModule.h"

#include "frame/FrameRoadBodies.h"

namespace
{
// The band filter's coefficients at four rates; a host rate takes the nearest row.
struct BandRow
{
    double rate, b0, a1, a2;
};
constexpr std::array<BandRow, 4> bandRows{{
    {44100.0, 0.9969495281953, -0.004617248004686, -0.9938990563906},
    {48000.0, 0.9967253989774, -0.00519583131881, -0.9934507979548},
    {88200.0, 0.9942972108453, -0.01068967658421, -0.9885944216906},
    {96000.0, 0.9938164626938, -0.0117107555642, -0.9876329253876},
}};

// Filter frequencies stay below 0.45 of the rate, where the designs below are still stable.
double limitFrequency (double frequency, double rate) noexcept { return std::min (frequency, 0.45 * rate); }
} // namespace

void DistortionModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    // The strict comparison keeps the earlier row on a tie; a host at 50 kHz is 2000 Hz from the
    // 48 kHz row and 38200 Hz from the 88.2 kHz one, so it takes the 48 kHz row.
    const BandRow* nearest = &bandRows[0];
    for (const auto& row : bandRows)
        if (std::abs (row.rate - spec.sampleRate) < std::abs (nearest->rate - spec.sampleRate))
            nearest = &row;
    for (auto& channel : filters)
    {
        channel.band.b0 = nearest->b0;
        channel.band.a1 = nearest->a1;
        channel.band.a2 = nearest->a2;
    }
    // With -1 stored, updateDrive redesigns for any start value not within 0.001 of it, so
    // driveGain and compensation follow the current start.
    lastDrive = -1.0f;
    updateDrive (drive.start());
    // reset comes after sampleRate is stored, as the tone designs it calls read the rate.
    reset();
}

void DistortionModule::reset() noexcept
{
    for (auto& channel : filters)
    {
        channel.highPass.reset();
        channel.band.z1 = channel.band.z2 = 0.0;
        channel.bell.reset();
        channel.lowPass.reset();
    }
    lastTone = -1.0f;
    updateTone (tone.start());
}

void DistortionModule::designDrive (float driveValue) noexcept
{
    lastDrive = driveValue;
    // Up to +30 dB, compensated by half as many decibels down.
    const float dB = juce::jlimit (0.0f, 100.0f, driveValue) * 0.3f;
    driveGain = fastDecibelsToGain (dB);
    compensation = fastDecibelsToGain (-0.5f * dB); // driveGain^-0.5 without a root and a division
}

void DistortionModule::designTone (float toneValue) noexcept
{
    lastTone = toneValue;
    const double a = juce::jlimit (0.0f, 100.0f, toneValue) * 0.01;
    const double rate = sampleRate;
    const double pi = juce::MathConstants<double>::pi;

    BiquadSection highPass;
    {
        // Bilinear high-pass with a prewarped tangent and Q 1.2, every coefficient divided by a0
        // through n; the corner runs from 80 Hz at tone 0 to 480 Hz at tone 100, and is 280 Hz at
        // tone 50.
        const double k = fastTan (pi * limitFrequency (80.0 + 400.0 * a, rate) / rate);
        const double n = 1.0 / (1.0 + k / 1.2 + k * k);
        highPass.b0 = static_cast<float> (n);
        highPass.b1 = static_cast<float> (-2.0 * n);
        highPass.b2 = static_cast<float> (n);
        highPass.a1 = static_cast<float> (2.0 * n * (k * k - 1.0));
        highPass.a2 = static_cast<float> ((1.0 - k / 1.2 + k * k) * n);
    }

    BiquadSection bell;
    {
        // Peaking bell from -6 dB at tone 0 to +6 dB at tone 100, centred from 500 Hz up to 3500
        // Hz, with alpha as sin w over 4 (a Q of 2); a1 equals b1 as in any such bell.
        const double gainDb = (a - 0.5) * 12.0;
        // sqrt (10^(gain / 20)) as 10^(gain / 40); the gain lies within +-6 dB, far above the 1e-15 floor.
        const double bigA = fastDecibelsToGain (static_cast<float> (gainDb * 0.5));
        // sin w and cos w from the tangent of w / 2 (below pi/2 with the frequency under 0.45 of the rate).
        const double halfTan = fastTan (pi * limitFrequency (std::max (3000.0 * a + 500.0, 2.0), rate) / rate);
        const double q = 1.0 / (1.0 + halfTan * halfTan);
        const double sinW = 2.0 * halfTan * q, cosW = (1.0 - halfTan * halfTan) * q;
        const double alpha = sinW * 0.25;
        const double n = 1.0 / (1.0 + alpha / bigA);
        bell.b0 = static_cast<float> ((1.0 + alpha * bigA) * n);
        bell.b1 = static_cast<float> (-2.0 * cosW * n);
        bell.b2 = static_cast<float> ((1.0 - alpha * bigA) * n);
        bell.a1 = bell.b1;
        bell.a2 = static_cast<float> ((1.0 - alpha / bigA) * n);
    }

    BiquadSection lowPass;
    {
        // d is the cotangent, and the section equals two identical one-pole bilinear low-passes in
        // series: a2 is ((1 - d) / (1 + d))^2 and a1 twice that ratio. The corner falls from 12
        // kHz at tone 0 to 4 kHz at tone 100.
        const double d = 1.0 / fastTan (pi * limitFrequency (12000.0 - 8000.0 * a, rate) / rate);
        const double n = 1.0 / (1.0 + 2.0 * d + d * d);
        lowPass.b0 = static_cast<float> (n);
        lowPass.b1 = static_cast<float> (2.0 * n);
        lowPass.b2 = static_cast<float> (n);
        lowPass.a1 = static_cast<float> (2.0 * n * (1.0 - d * d));
        lowPass.a2 = static_cast<float> ((1.0 - 2.0 * d + d * d) * n);
    }

    for (auto& channel : filters)
    {
        channel.highPass.copyCoefficients (highPass);
        channel.bell.copyCoefficients (bell);
        channel.lowPass.copyCoefficients (lowPass);
    }
}

forcedinline float DistortionModule::afterShaper (ChannelFilters& f, float shaped, float knee) noexcept
{
    // The compensation comes before the band filter and the expander, so the knee is compared with
    // the level-compensated signal.
    float y = static_cast<float> (shaped * compensation);
    y = static_cast<float> (f.band.processSample (y));
    // Below the knee the sample becomes y |y|^3 / knee^3, meeting y at the knee; with knee 0.01
    // (drive 0) a sample of 0.005 drops to 0.000625. The knee stays between 0.002 and 0.01, so the
    // division never meets zero.
    if (std::abs (y) <= knee)
    {
        const float r = std::abs (y) / knee;
        y *= r * r * r;
    }
    return f.lowPass.processSample (f.bell.processSample (y));
}

forcedinline float DistortionModule::effect (const FrameSample& s, int channel) noexcept
{
    const float driveValue = drive.sweep (s.f.t);
    // When a later call sees the value an earlier one stored, these checks redesign nothing.
    updateDrive (driveValue);
    updateTone (tone.sweep (s.f.t));
    auto& chain = filters[(size_t)channel];
    const float h = chain.highPass.processSample (s.xi);
    return s.f.gainOnWet (s.x,
                          afterShaper (chain, shape (static_cast<float> (h * driveGain)), expanderKnee (driveValue)));
}

// Both channels of a frame share its progress, controls, designs and gains: worked out once, in the order channel
// 0's call would, and the shaper runs both channels together.
forcedinline StereoSample DistortionModule::stereoEffect (const StereoFrameSample& s) noexcept
{
    const float driveValue = drive.sweep (s.f.t);
    updateDrive (driveValue);
    updateTone (tone.sweep (s.f.t));
    const float hLeft = filters[0].highPass.processSample (s.xi.left);
    const float hRight = filters[1].highPass.processSample (s.xi.right);
    // Left goes in lane 0 and right in lane 1, so one call shapes both.
    const FloatLanes shaped =
        shape (FloatLanes::pair (static_cast<float> (hLeft * driveGain), static_cast<float> (hRight * driveGain)));
    const float knee = expanderKnee (driveValue);
    return {s.f.gainOnWet (s.x.left, afterShaper (filters[0], shaped.first(), knee)),
            s.f.gainOnWet (s.x.right, afterShaper (filters[1], shaped.lane (1), knee))};
}

template class FrameRoads<DistortionModule, MixOffPass::unchanged>;
