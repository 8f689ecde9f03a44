#include "TapesimModule.h"

void TapesimModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    const juce::dsp::ProcessSpec single{spec.sampleRate, spec.maximumBlockSize, 1};
    for (auto& line : lines)
    {
        line.prepare (single);
        line.setMaximumDelayInSamples (1 + static_cast<int> (0.01 * spec.sampleRate));
        line.reset();
    }
    for (auto& machine : machines)
    {
        machine.drive = 1.0f;
        machine.compensation = 1.0f;
        machine.clear();
    }
    lastAmount = 0.0f;
    reset();
}

void TapesimModule::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    for (auto& machine : machines)
        machine.clear();
    wowPhase = flutterPhase = 0.0f;
    gains.reset();
}

float TapesimModule::delayFor (int channel, float wowPercent, float flutterPercent) const noexcept
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double wowOffset = channel == 0 ? 0.0 : 0.31;
    const double flutterOffset = channel == 0 ? 0.0 : 0.47;

    // sin 3θ and sin 7θ from sin θ and cos θ by the recurrence sin nθ = 2 cos θ sin (n-1)θ - sin (n-2)θ.
    const double theta = twoPi * (flutterOffset + static_cast<double> (flutterPhase));
    const double s1 = std::sin (theta);
    const double twoCos = 2.0 * std::cos (theta);
    const double s2 = twoCos * s1;
    const double s3 = twoCos * s2 - s1;
    const double s4 = twoCos * s3 - s2;
    const double s5 = twoCos * s4 - s3;
    const double s6 = twoCos * s5 - s4;
    const double s7 = twoCos * s6 - s5;
    const double shape = (0.3 * s3 + s1 + 0.1 * s7) / 1.4;

    const double rate = sampleRate;
    const double wowSine = std::sin (twoPi * (wowOffset + static_cast<double> (wowPhase)));
    const double delay = 1.0 + (wowSine + 1.0) * wowPercent * 0.01 * 0.0012 * rate +
                         (shape + 1.0) * flutterPercent * 0.01 * 0.00015 * rate;
    return static_cast<float> (std::max (1.0, std::min (delay, rate * 0.01 - 1.0)));
}

float TapesimModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                    int refreshLength) noexcept
{
    if (frame.follow.isInactive() || channel < 0 || channel > 1)
        return x;

    const auto [t, s, m, gOut] = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f)
        return s; // the output gain acts on the wet part only

    const float w = wow.sweep (t);
    const float f = flutter.sweep (t);
    if (channel == 0)
    {
        wowPhase += 0.5f / sampleRate;
        if (wowPhase >= 1.0f)
            wowPhase -= 1.0f;
        flutterPhase += 6.0f / sampleRate;
        if (flutterPhase >= 1.0f)
            flutterPhase -= 1.0f;
    }

    auto& line = lines[static_cast<size_t> (channel)];
    line.pushSample (0, s);
    const float d = line.popSample (0, delayFor (channel, w, f));

    const float amount = juce::jlimit (0.0f, 1.0f, (w + f) * 0.005f);
    if (std::abs (amount - lastAmount) > 0.0001f)
    {
        lastAmount = amount;
        const float compensation = std::pow (10.0f, -0.2f * amount);
        for (auto& machine : machines)
        {
            machine.drive = 1.0f + 1.57f * amount;
            machine.compensation = compensation;
        }
    }

    const float y = machines[static_cast<size_t> (channel)].process (d);
    return s + m / 100.0f * (gOut * y - s);
}

void TapesimModule::processBlock (const ChainBlock& block) noexcept { processFramesOf (*this, block); }
