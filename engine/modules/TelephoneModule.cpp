#include "modules/TelephoneModule.h"

#include "frame/FrameRoadBodies.h"

namespace
{
// Designs above this fraction of the rate would put their poles past the Nyquist frequency.
constexpr float highestDesignFraction = 0.45f;

void setCoefficients (BiquadSection& section, const std::array<float, 6>& c) noexcept
{
    // Normalised by a0 as juce::dsp::IIR::Coefficients does.
    const float a0Inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    section.b0 = c[0] * a0Inverse;
    section.b1 = c[1] * a0Inverse;
    section.b2 = c[2] * a0Inverse;
    section.a1 = c[4] * a0Inverse;
    section.a2 = c[5] * a0Inverse;
}
} // namespace

void TelephoneModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    const float w =
        juce::MathConstants<float>::twoPi * std::min (1200.0f, highestDesignFraction * sampleRate) / sampleRate;
    peakSine = std::sin (w);
    peakCosine = std::cos (w);
    reset();
}

void TelephoneModule::reset() noexcept
{
    for (auto& channel : filters)
        for (auto& filter : channel)
            filter.reset();
    gains.reset();
    designedAmount = -1.0f;
    updateFilters (peak.start());
}

void TelephoneModule::updateFilters (float peakAmount) noexcept
{
    const float p = juce::jlimit (0.0f, 100.0f, peakAmount) * 0.01f;
    if (p == designedAmount || !(sampleRate > 0.0f))
        return;
    designedAmount = p;

    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const float highest = highestDesignFraction * sampleRate;
    const float q = 1.1f + 2.2f * p;
    auto& channel0 = filters[0];
    setCoefficients (channel0[highPass],
                     Design::makeHighPass (sampleRate, std::min (570.0f + 1140.0f * p, highest), q));
    setCoefficients (channel0[lowPass], Design::makeLowPass (sampleRate, std::min (4400.0f - 2200.0f * p, highest), q));

    // A cut of 0.75 to 2.25 dB at 1200 Hz, whose amplitude root is 10^((-0.75 - 1.5 p) / 40)
    // = 10^(-0.75 / 40) e^(-k p): over 0 <= p <= 1 a short series gives it to double precision, no power function.
    const double kp = 0.08634694098727672 * p;
    const double series =
        1.0 -
        kp * (1.0 -
              kp / 2.0 * (1.0 - kp / 3.0 * (1.0 - kp / 4.0 * (1.0 - kp / 5.0 * (1.0 - kp / 6.0 * (1.0 - kp / 7.0))))));
    const auto a = static_cast<float> (0.9577452351172412 * series);
    const float alpha = peakSine / (2.0f * (1.8f + 3.6f * p));
    setCoefficients (channel0[peaking], {1.0f + alpha * a, -2.0f * peakCosine, 1.0f - alpha * a, 1.0f + alpha / a,
                                         -2.0f * peakCosine, 1.0f - alpha / a});

    for (size_t stage = 0; stage < numStages; ++stage)
        filters[1][stage].copyCoefficients (channel0[stage]);
}

forcedinline float TelephoneModule::effect (const FrameSample& s, int channel) noexcept
{
    updateFilters (peak.sweep (s.f.t));
    auto& chain = filters[(size_t)channel];
    const float y = chain[lowPass].processSample (chain[peaking].processSample (chain[highPass].processSample (s.xi)));
    // The output gain on the filtered part only, written as a balance of the two parts: it rounds otherwise than
    // gainOnWet, and the telephone keeps its bits.
    const float mix = s.f.mixFraction();
    return mix * s.f.gOut * y + (1.0f - mix) * s.xi;
}

template class FrameRoads<TelephoneModule, MixOffPass::throughInputGain>;
