#include "DelayModule.h"

#include "NoteDivisions.h"

void DelayModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    const float rate = std::max (sampleRate, 1.0f);
    const int maximumDelay = std::max (static_cast<int> (4.0f * rate), 4);
    longestDelay = std::max (static_cast<float> (maximumDelay - 1), shortestDelay);
    for (auto& line : lines)
    {
        line.prepare ({spec.sampleRate, spec.maximumBlockSize, 1});
        // Two slots beyond the longest read: the interpolator looks two samples past the delay.
        line.setMaximumDelayInSamples (maximumDelay + 2);
    }
    smoothingCoefficient = std::exp (-1.0 / (static_cast<double> (rate) * 0.015));
    lowpassCoefficient = std::exp (-43982.297f / rate); // one pole at 7 kHz
    prepared = true;
    reset();
}

void DelayModule::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    lastEcho = {};
    lowpass = {};
    smoothedDelay = readDelay (time.start() / 1000.0f * sampleRate);
    gains.reset();
}

float DelayModule::targetDelaySamples (float ms, float bpm) const noexcept
{
    float seconds = ms / 1000.0f;
    if (bpm >= 20.0f)
    {
        const float beat = 60.0f / bpm;
        float nearest = beat * noteDivisionBeats[0];
        for (size_t k = 1; k < noteDivisionBeats.size(); ++k)
        {
            const float candidate = beat * noteDivisionBeats[k];
            if (std::abs (candidate - seconds) < std::abs (nearest - seconds))
                nearest = candidate;
        }
        seconds = nearest;
    }
    return readDelay (seconds * sampleRate);
}

float DelayModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                  int refreshLength, float bpm) noexcept
{
    if (frame.follow.isInactive() || channel < 0 || channel > 1 || !prepared)
        return x;

    const auto [t, s, m, gOut] = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f)
        return gOut * s;

    const float fb = feedback.sweep (t);
    if (channel == 0)
    {
        const double target = targetDelaySamples (time.sweep (t), bpm);
        smoothedDelay = target + (smoothedDelay - target) * smoothingCoefficient;
    }
    const float d = currentDelaySamples();

    // Each line is read before it is written.
    auto& line = lines[(size_t)channel];
    const float e = line.popSample (0, d);
    float& lp = lowpass[(size_t)channel];
    float pushed;
    if (pingPong.get())
    {
        // The other line's echo feeds this one; the dry signal enters only on one side. Channel 0 hears the
        // right echo of the previous frame, channel 1 the left echo of this frame.
        const float other = lastEcho[(size_t)(1 - channel)];
        lp = other + (lp - other) * lowpassCoefficient;
        const int entry = pingPongDirection.get() ? 1 : 0;
        pushed = std::tanh (0.7f * (lp * fb + (channel == entry ? s : 0.0f)));
        lastEcho[(size_t)channel] = e;
    }
    else
    {
        lp = e + (lp - e) * lowpassCoefficient;
        pushed = std::tanh (0.7f * (lp * fb + s));
    }
    line.pushSample (0, pushed);
    return gOut * (s + m / 100.0f * (e - s));
}

void DelayModule::processBlock (const ChainBlock& block) noexcept
{
    forEachFrame (block,
                  [this, &block] (float x, int c, int i)
                  {
                      return processSample (x, c, block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                                            block.refreshLength[i], block.bpm);
                  });
}
