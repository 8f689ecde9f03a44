#include "modules/DelayModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/FastTanh.h"
#include "dsp/NoteDivisions.h"

namespace
{
// The note divisions in order of length (row[rank]) and each row's place in that order (rank[row]).
struct DivisionOrder
{
    std::array<size_t, numNoteDivisions> row{};
    std::array<int, numNoteDivisions> rank{};
};

constexpr DivisionOrder orderByLength()
{
    DivisionOrder order;
    for (size_t k = 0; k < order.row.size(); ++k)
        order.row[k] = k;
    for (size_t a = 1; a < order.row.size(); ++a)
        for (size_t b = a; b > 0 && noteDivisionBeats[order.row[b - 1]] > noteDivisionBeats[order.row[b]]; --b)
        {
            const size_t longer = order.row[b - 1];
            order.row[b - 1] = order.row[b];
            order.row[b] = longer;
        }
    for (size_t r = 0; r < order.row.size(); ++r)
        order.rank[order.row[r]] = static_cast<int> (r);
    return order;
}

constexpr DivisionOrder divisionsByLength = orderByLength();

} // namespace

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

float DelayModule::targetDelaySamples (float ms, float bpm) noexcept
{
    float seconds = ms / 1000.0f;
    if (bpm >= 20.0f)
    {
        const float beat = 60.0f / bpm;
        const auto distance = [beat, seconds] (size_t row)
        { return std::abs (beat * noteDivisionBeats[row] - seconds); };
        // The division found last is still the nearest while it is strictly nearer than both its neighbours in
        // length, as every other division lies further out; otherwise the whole table is searched in order, so
        // that the earlier row wins a tie.
        const float here = distance (divisionsByLength.row[(size_t)nearestRank]);
        const bool stillNearest =
            (nearestRank == 0 || here < distance (divisionsByLength.row[(size_t)nearestRank - 1])) &&
            (nearestRank == numNoteDivisions - 1 || here < distance (divisionsByLength.row[(size_t)nearestRank + 1]));
        if (!stillNearest)
        {
            size_t nearest = 0;
            for (size_t k = 1; k < noteDivisionBeats.size(); ++k)
                if (distance (k) < distance (nearest))
                    nearest = k;
            nearestRank = divisionsByLength.rank[nearest];
        }
        seconds = beat * noteDivisionBeats[divisionsByLength.row[(size_t)nearestRank]];
    }
    return readDelay (seconds * sampleRate);
}

forcedinline float DelayModule::effect (const FrameSample& s, int channel, float bpm) noexcept
{
    const float fb = feedback.sweep (s.f.t);
    if (channel == 0)
        glideTowards (time.sweep (s.f.t), bpm);
    const float d = currentDelaySamples();

    // Each line is read before it is written.
    auto& line = lines[(size_t)channel];
    const float e = line.popSample (0, d);
    line.pushSample (0, feedbackInput (channel, e, s.xi, fb));
    return s.gainOnMix (e);
}

forcedinline void DelayModule::glideTowards (float ms, float bpm) noexcept
{
    const double target = targetDelaySamples (ms, bpm);
    smoothedDelay = target + (smoothedDelay - target) * smoothingCoefficient;
}

forcedinline float DelayModule::feedbackInput (int channel, float e, float s, float fb) noexcept
{
    float& lp = lowpass[(size_t)channel];
    if (pingPong.get())
    {
        // The other line's echo feeds this one; the dry signal enters only on one side. Channel 0 hears the
        // right echo of the previous frame, channel 1 the left echo of this frame.
        const float other = lastEcho[(size_t)(1 - channel)];
        lp = other + (lp - other) * lowpassCoefficient;
        const int entry = pingPongDirection.get() ? 1 : 0;
        lastEcho[(size_t)channel] = e;
        return fastTanh (0.7f * (lp * fb + (channel == entry ? s : 0.0f)));
    }
    lp = e + (lp - e) * lowpassCoefficient;
    return fastTanh (0.7f * (lp * fb + s));
}

// The gains, the feedback and the glide once, then channel 0's steps before channel 1's, as the effect's two calls
// would take them.
forcedinline StereoSample DelayModule::stereoEffect (const StereoFrameSample& s, float bpm) noexcept
{
    const float fb = feedback.sweep (s.f.t);
    glideTowards (time.sweep (s.f.t), bpm);
    const float d = currentDelaySamples();
    const float eL = lines[0].popSample (0, d);
    lines[0].pushSample (0, feedbackInput (0, eL, s.xi.left, fb));
    const float eR = lines[1].popSample (0, d);
    lines[1].pushSample (0, feedbackInput (1, eR, s.xi.right, fb));
    return {s.f.gainOnMix (s.xi.left, eL), s.f.gainOnMix (s.xi.right, eR)};
}

template class FrameRoads<DelayModule, MixOffPass::throughGains, float>;
