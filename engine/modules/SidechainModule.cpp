/*
 * Ducks audio by a looped envelope read from embedded WAV shapes, with mix, volume, input and
 * output gains moved by four smoothers between each sweep's start and end values. There are two
 * paths to the same result. sampleRoad advances every smoother once per channel call. For stereo
 * frames, processBlock instead predicts the smoothers in closed form over a cell of cellStep
 * frames and applies each channel's GainCell. settleCell writes the predicted state back into the
 * smoothers whenever a cell stops, so either path can take over at any frame.
 */
#include "modules/SidechainModule.h"

#include "KelvaneData.h"
#include "dsp/SegmentFades.h"
#include "frame/FrameValues.h"

SidechainModule::SidechainModule()
{
    // Each resource pairs an embedded WAV's bytes with its size; entry i fills shapes[i], the
    // index that shape.get() later selects.
    const std::array<std::pair<const char*, int>, numShapes> resources{{
        {KelvaneData::Classic_wav, KelvaneData::Classic_wavSize},
        {KelvaneData::Punch_wav, KelvaneData::Punch_wavSize},
        {KelvaneData::Quick_wav, KelvaneData::Quick_wavSize},
        {KelvaneData::Short_wav, KelvaneData::Short_wavSize},
        {KelvaneData::Shorter_wav, KelvaneData::Shorter_wavSize},
        {KelvaneData::Tight_wav, KelvaneData::Tight_wavSize},
        {KelvaneData::Tighter_wav, KelvaneData::Tighter_wavSize},
    }};
    for (size_t i = 0; i < resources.size(); ++i)
        loadShape (resources[i].first, (size_t)resources[i].second, shapes[i]);
}

void SidechainModule::loadShape (const void* data, size_t numBytes, juce::AudioBuffer<float>& buffer)
{
    juce::WavAudioFormat wav;
    // The memory stream neither copies nor owns the bytes, and the reader is asked to delete the
    // stream if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));
    // An unreadable or empty resource becomes one zero sample, so shapeValue reads 0 from it
    // instead of finding no data.
    if (reader == nullptr || reader->lengthInSamples < 1)
    {
        buffer.setSize (1, 1);
        buffer.clear();
        return;
    }
    const auto length = static_cast<int> (reader->lengthInSamples);
    buffer.setSize (static_cast<int> (reader->numChannels), length);
    // Every channel of the file is read, but shapeValue and processBlock only read channel 0.
    reader->read (&buffer, 0, length, 0, true, true);
}

void SidechainModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    numChannels = static_cast<int> (spec.numChannels);
    // Ten milliseconds of fade, at least one sample: 480 samples at 48 kHz.
    fadeLength = juce::jmax (1, static_cast<int> (spec.sampleRate * 0.01));

    // Fifty milliseconds of smoother steps, 2400 at 48 kHz; mixSmoother.steps is the N in
    // startCell's per-frame decay 1 - 2/N.
    const int rampSteps = static_cast<int> (std::floor (spec.sampleRate * 0.05));
    for (auto* smoother : {&mixSmoother, &volumeSmoother, &inputSmoother, &outputSmoother})
        smoother->reset (rampSteps);
    mixSmoother.setCurrentAndTargetValue (0.0f);
    // -60.1 is the volume floor that sampleRoad turns into a gain of exactly 0.
    volumeSmoother.setCurrentAndTargetValue (-60.1f);
    inputSmoother.setCurrentAndTargetValue (0.0f);
    outputSmoother.setCurrentAndTargetValue (0.0f);
    // Now that sampleRate is set, reset() replaces these defaults with the parameters' start
    // values.
    reset();
}

void SidechainModule::reset() noexcept
{
    // Before prepare there is no sample rate, so the smoothers keep their state.
    if (sampleRate <= 0.0f)
        return;
    // Drops any open cell without settling it, since the smoothers are snapped to the start values
    // below anyway.
    cellStart = -1;
    mixSmoother.setCurrentAndTargetValue (frame.mix.start());
    volumeSmoother.setCurrentAndTargetValue (volume.start());
    inputSmoother.setCurrentAndTargetValue (frame.inputGain.start());
    outputSmoother.setCurrentAndTargetValue (frame.outputGain.start());
}

void SidechainModule::setFollow (int mode) noexcept
{
    // An unchanged mode leaves the flag alone, so the smoothers keep their ramps.
    const int limited = juce::jlimit (0, 2, mode);
    if (limited == frame.follow.get())
        return;
    frame.follow.set (static_cast<float> (limited));
    // The reset itself runs on the audio thread at the next sampleRoad or processBlock, whose
    // acquire load pairs with this release.
    resetPending.store (true, std::memory_order_release);
}

float SidechainModule::shapeValue (int position, int period, bool playing) const noexcept
{
    // Out-of-range shape values clamp to the first or last buffer.
    const auto& buffer = shapes[(size_t)juce::jlimit (0, numShapes - 1, static_cast<int> (shape.get()))];
    const int length = buffer.getNumSamples();
    // Returning 1 leaves the signal unducked while stopped or when the period is unusable.
    if (length == 0 || !playing || period < 1)
        return 1.0f;

    const int wrapped = position >= 0 && position < period ? position : position % period;
    // With a 1000-sample shape, period 480 and position 120, scaled is 250.0, so the result is
    // data[250]; position 121 gives 252.08, blending data[252] and data[253] by 0.08.
    const float scaled = static_cast<float> (length) * (static_cast<float> (wrapped) / static_cast<float> (period));
    const int i = static_cast<int> (std::floor (scaled));
    const float f = scaled - static_cast<float> (i);
    const float* data = buffer.getReadPointer (0);
    const float a = data[juce::jlimit (0, length - 1, i)];
    // The sample after the last is the first, so the envelope loops across the period's end.
    const float b = data[juce::jlimit (0, length - 1, (i + 1) % length)];
    return (1.0f - f) * a + f * b;
}

float SidechainModule::cachedShapeValue (int position, int period, bool playing) noexcept
{
    // Every not-playing read returns 1, so the single key -2 covers them whatever the shape.
    const int shapeIndex = playing ? static_cast<int> (shape.get()) : -2; // not playing reads 1 from any shape
    auto& last = lastShapeRead;
    // The second channel call of a frame, with the same shape, position and period, reuses the
    // first call's value.
    if (shapeIndex != last.shape || position != last.position || period != last.period)
        last = {shapeIndex, position, period, shapeValue (position, period, playing)};
    return last.value;
}

float SidechainModule::sampleRoad (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                                   bool playing, int currentStutterLength, int currentRefreshLength) noexcept
{
    // The plain load keeps the common no-reset case free of a read-modify-write; the exchange lets
    // only one call act on each request.
    if (resetPending.load (std::memory_order_acquire) && resetPending.exchange (false))
        reset();
    if (frame.follow.isInactive())
        return x;

    const float t = frame.progress (stutterPos, stutterLength, refreshPos, refreshLength);
    // Each call advances all four smoothers one step, so a stereo frame advances them twice, the
    // rhythm startCell's closed form assumes.
    mixSmoother.setTargetValue (frame.mix.sweep (t));
    volumeSmoother.setTargetValue (volume.sweep (t));
    inputSmoother.setTargetValue (frame.inputGain.sweep (t));
    outputSmoother.setTargetValue (frame.outputGain.sweep (t));
    const float m = mixSmoother.getNextValue();
    const float v = volumeSmoother.getNextValue();
    const float gi = inputSmoother.getNextValue();
    const float go = outputSmoother.getNextValue();
    const float xi = x * inputGain (gi);
    // The threshold equals gainsOf's fast-path flag, so both roads switch at the same mix value;
    // the smoothers have still moved this call.
    if (m <= 0.005f)
        return outputGain (go) * xi; // what the mix below gives at 0

    const bool followsRefresh = frame.follow.get() == static_cast<int> (FollowMode::refresh);
    // The envelope is read over the current segment length, while the fades below use the
    // stutterLength or refreshLength argument.
    const float s = cachedShapeValue (followsRefresh ? refreshPos : stutterPos,
                                      followsRefresh ? currentRefreshLength : currentStutterLength, playing);
    // At or below the -60.1 floor the wet path is exactly silent rather than volumeGain (v).
    const float gv = v <= -60.1f ? 0.0f : volumeGain (v);
    float d = xi * s * gv;
    // Following refresh, the wet signal gets the segment fade plus a fade-out at the segment's
    // end; following stutter, only the segment fade.
    d = followsRefresh ? fadeOutAtEnd (fadeLength, applySegmentFade (fadeLength, d, refreshPos, refreshLength),
                                       refreshPos, refreshLength)
                       : applySegmentFade (fadeLength, d, stutterPos, stutterLength);
    return outputGainOnMix (xi, d, mixFraction (m), outputGain (go));
}

float SidechainModule::processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                                      bool playing, int currentStutterLength, int currentRefreshLength) noexcept
{
    return sampleRoad (x, stutterPos, stutterLength, refreshPos, refreshLength, playing, currentStutterLength,
                       currentRefreshLength);
}

namespace
{
using gain_cell::nepersPerDecibel;

// Where positions p of a pass `length` long read an envelope of `size` samples: at sample `whole`, `fraction` of the
// way to the next. shapeValue's reading for a position inside the pass, without its divisions of whole numbers.
template <typename T> T envelopeFraction (T p, int size, int length, lanes::IntOf<T>& whole) noexcept
{
    using E = lanes::ElementOf<T>;
    // size times p / length keeps shapeValue's order of float operations so both roads read the
    // same point; p is not wrapped, so callers check that whole stays below size.
    const T scaled = E (static_cast<float> (size)) * (p / E (static_cast<float> (length)));
    // For non-negative positions, truncation gives the same index as shapeValue's floor.
    whole = lanes::truncateToInt (scaled);
    return scaled - T (whole);
}

// The envelope `fraction` of the way from its sample `whole` to the next (the first again after the last).
template <typename T> T envelopeBetween (const float* data, int size, lanes::IntOf<T> whole, T fraction) noexcept
{
    using E = lanes::ElementOf<T>;
    // Each lane gathers its own sample; whole must lie in 0..size-1.
    const T at = lanes::fromEachLane (whole, [data] (int j) { return data[j]; });
    const T next = lanes::fromEachLane (whole, [data, size] (int j) { return data[j + 1 < size ? j + 1 : 0]; });
    return (E (1.0f) - fraction) * at + fraction * next;
}

// Four frames between the edge fades, with the one-frame road's operations in each lane, so the output does not
// depend on where a run starts. False (nothing written) when a position reads past the envelope's last sample,
// which the one-frame road handles.
bool readFourFrames (float* left, float* right, const float* data, int size, int p, int length, int offset,
                     const std::array<GainCell, 2>& cells) noexcept
{
    if (size <= 0)
        return false;
    const IntLanes steps = IntLanes::of (0, 1, 2, 3);
    IntLanes whole;
    // Lanes hold the positions p, p+1, p+2 and p+3.
    const FloatLanes fraction = envelopeFraction (FloatLanes (p + steps), size, length, whole);
    if (whole.lane (3) >= size || whole.lane (0) < 0)
        return false; // positions rise, so the last lane reads furthest
    const FloatLanes weight = envelopeBetween (data, size, whole, fraction);
    // Each lane takes its gain at its own offset into the cell, offset to offset+3.
    const FloatLanes x (offset + steps);
    float* channels[2] = {left, right};
    for (size_t c = 0; c < 2; ++c)
        (FloatLanes::load (channels[c]) * cells[c].gainAt (x, weight)).store (channels[c]);
    return true;
}
} // namespace

SidechainModule::Smoother& SidechainModule::lane (size_t index) noexcept
{
    // Index order is mix, volume, input gain, output gain, the same order as the Settings start
    // and end arrays and gainsOf's values.
    return index == 0 ? mixSmoother : (index == 1 ? volumeSmoother : (index == 2 ? inputSmoother : outputSmoother));
}

PointGains SidechainModule::gainsOf (const std::array<double, 4>& values) noexcept
{
    // The per-call formula: x * gIn, the mix fast path at 0.005 % and below, the volume silent at its lowest.
    const auto m = static_cast<float> (values[0]);
    // Input and output gains fold into one factor; the mix and volume pass on unconverted.
    const float gains =
        fastDecibelsToGain (static_cast<float> (values[2])) * fastDecibelsToGain (static_cast<float> (values[3]));
    return PointGains::of (gains, m, m <= 0.005f, static_cast<float> (values[1]));
}

double SidechainModule::targetAt (size_t index, int pos, int length) const noexcept
{
    const double start = settings.start[index], end = settings.end[index];
    // A lane whose start and end differ by under 0.001 stays exactly at start, which
    // canFollowSmoothers compares exactly; for example, start 0, end 100, length 480 and pos 120
    // give 25.
    return std::abs (settings.end[index] - settings.start[index]) < 0.001f ? start
                                                                           : start + (end - start) * pos / length;
}

std::array<double, 4> SidechainModule::errorsAt (int offset) const noexcept
{
    // With N 2400, decay is about 0.999167, so after 1200 frames the error has moved about 63 % of
    // the way from cellErrors to settledErrors.
    const double factor = std::pow (decay, offset);
    std::array<double, 4> errors{};
    for (size_t l = 0; l < 4; ++l)
        errors[l] = settledErrors[l] + (cellErrors[l] - settledErrors[l]) * factor;
    return errors;
}

bool SidechainModule::canFollowSmoothers() const noexcept
{
    // With fewer than two steps, the decay 1 - 2/N whose logarithm startCell takes would be
    // negative.
    if (mixSmoother.steps < 2)
        return false;
    // A swept target moves every frame, so each frame restarts its smoother: a one-pole. A held one must have
    // arrived.
    for (size_t l = 0; l < 4; ++l)
    {
        // const_cast only reuses lane(); the smoother is only read.
        auto& s = const_cast<SidechainModule*> (this)->lane (l);
        const bool swept = std::abs (settings.end[l] - settings.start[l]) >= 0.001f;
        // A held lane must already sit exactly on its start value with no ramp left, because
        // settleCell skips held lanes and never writes their state back.
        if (!swept && (s.countdown > 0 || s.current != settings.start[l] || s.target != settings.start[l]))
            return false;
    }
    return true;
}

bool SidechainModule::startCell (int pos, int length, const std::array<double, 4>& errors, bool continues) noexcept
{
    // Two calls a frame, each a step of 1/N towards a target T moving by d a frame: the distance e = v - T
    // shrinks by (1 - 2/N) a frame towards -d N / 2. Channel 0 sees T + (1 - 1/N) e, channel 1 T + (1 - 2/N) e.
    const double n = mixSmoother.steps;
    // With N 2400, decay is 0.999167 and rate is about 0.000834 per frame.
    decay = 1.0 - 2.0 / n;
    const double rate = -std::log (decay);
    cellStart = pos;
    cellLength = length;
    cellErrors = errors;
    std::array<double, 4> first{}, second{}, third{}, highest{};
    for (size_t l = 0; l < 4; ++l)
    {
        const double slope = targetAt (l, 1, length) - targetAt (l, 0, length);
        // The lag a ramp settles into: a mix rising from 0 to 100 over 4800 frames has a slope of
        // 0.0208, so with N 2400 the smoother trails by 25.
        settledErrors[l] = -slope * n / 2.0;
        const double k = std::abs (errors[l] - settledErrors[l]);
        // first, second and third bound the lane's first three derivatives per frame: the ramp's
        // slope plus the decaying error k exp (-rate t). highest bounds the lane's value.
        first[l] = std::abs (slope) + k * rate;
        second[l] = k * rate * rate;
        third[l] = k * rate * rate * rate;
        highest[l] = std::max (settings.start[l], settings.end[l]) + std::abs (settledErrors[l]) + k;
    }
    // Bounds of the third derivative of exp (u) * p with u the gains' exponent and p the mix factor.
    const auto bound = [&] (std::initializer_list<size_t> gains)
    {
        double u1 = 0.0, u2 = 0.0, u3 = 0.0, top = 0.0;
        for (const size_t l : gains)
        {
            u1 += nepersPerDecibel * first[l];
            u2 += nepersPerDecibel * second[l];
            u3 += nepersPerDecibel * third[l];
            top += nepersPerDecibel * highest[l];
        }
        // The mix enters as a fraction, mix / 100.
        const double p1 = first[0] / 100.0, p2 = second[0] / 100.0, p3 = third[0] / 100.0;
        return std::exp (top) *
               ((u1 * u1 * u1 + 3.0 * u1 * u2 + u3) * 1.01 + 3.0 * (u1 * u1 + u2) * p1 + 3.0 * u1 * p2 + p3);
    };
    // Input with output, and volume with input and output, are bounded separately and summed;
    // quadraticStep turns that sum, gain_cell::gainBudget and 512 into cellStep.
    cellStep = quadraticStep (bound ({2, 3}) + bound ({1, 2, 3}), gain_cell::gainBudget, 512);

    // Both channels' gains `offset` positions into the cell.
    const auto gainsAt = [&] (int offset)
    {
        const auto e = errorsAt (offset);
        std::array<double, 4> left{}, right{};
        for (size_t l = 0; l < 4; ++l)
        {
            const double target = targetAt (l, pos + offset, length);
            left[l] = target + (1.0 - 1.0 / n) * e[l];
            right[l] = target + decay * e[l];
        }
        return std::array<PointGains, 2>{gainsOf (left), gainsOf (right)};
    };
    // A cell that continues the last one starts from that cell's end gains, so the gain curve does
    // not jump at the boundary.
    const auto start =
        continues && cells[0].endKnown ? std::array<PointGains, 2>{cells[0].end, cells[1].end} : gainsAt (0);
    // A one-frame cell uses its start gains for all three points.
    const auto middle = cellStep > 1 ? gainsAt (cellStep / 2) : start;
    const auto end = cellStep > 1 ? gainsAt (cellStep) : start;
    for (size_t c = 0; c < 2; ++c)
        cells[c] = GainCell::through (start[c], middle[c], end[c], cellStep);
    cellNext = pos;
    // False when either channel's cell is not smooth; the caller then runs that span call by call.
    return cells[0].smooth && cells[1].smooth;
}

void SidechainModule::settleCell() noexcept
{
    // The number of frames of the cell already applied.
    const int offset = cellNext - cellStart;
    const auto now = errorsAt (offset);
    const auto before = errorsAt (offset - 1);
    for (size_t l = 0; l < 4; ++l)
    {
        if (std::abs (settings.end[l] - settings.start[l]) < 0.001f)
            continue; // held and arrived
        // As the last frame's two calls left it: its target, two steps of its ramp taken.
        auto& s = lane (l);
        s.current = targetAt (l, cellNext, cellLength) + now[l];
        s.target = sweepValue (settings.start[l], settings.end[l],
                               moduleProgress (settings.follow, cellNext - 1, cellLength, cellNext - 1, cellLength));
        // Two calls of the last frame are taken: the countdown is two short, and the step closes
        // 1/N of the previous frame's error, as sampleRoad would have left it.
        s.countdown = s.steps - 2;
        s.step = -before[l] / s.steps;
    }
    // Back on the per-sample road until a new cell opens.
    cellStart = -1;
}

void SidechainModule::processBlock (const ChainBlock& block) noexcept
{
    if (resetPending.load (std::memory_order_acquire) && resetPending.exchange (false))
        reset();
    if (frame.follow.isInactive())
        return;
    // Channel 1 of a frame whose channel 0 came alone (the per-sample chain) takes the gain that call worked out.
    if (block.firstChannel == 1 && block.endChannel == 2 && block.numSamples == 1 && pendingRight.valid &&
        pendingRight.positions == std::array<int, 4>{block.stutterPos[0], block.stutterLength[0], block.refreshPos[0],
                                                     block.refreshLength[0]})
    {
        block.channels[1][0] *= pendingRight.gain;
        pendingRight.valid = false;
        return;
    }
    // Any other call discards a stale pending gain.
    pendingRight.valid = false;

    Settings now;
    now.follow = frame.follow.get();
    now.shape = static_cast<int> (shape.get());
    now.start = {frame.mix.start(), volume.start(), frame.inputGain.start(), frame.outputGain.start()};
    now.end = {frame.mix.end(), volume.end(), frame.inputGain.end(), frame.outputGain.end()};
    // Both channels of each frame, or channel 0 of one frame whose channel 1 follows in the next call.
    const bool stereo = block.firstChannel == 0 && numChannels == 2 &&
                        (block.endChannel == 2 || (block.endChannel == 1 && block.numSamples == 1));
    // A changed parameter or a non-stereo call stops the open cell, handing its progress to the
    // smoothers first.
    if (cellStart >= 0 && (!(now == settings) || !stereo))
        settleCell();
    settings = now;

    const bool followsRefresh = settings.follow == static_cast<int> (FollowMode::refresh);
    const int* positions = followsRefresh ? block.refreshPos : block.stutterPos;
    const int* lengths = followsRefresh ? block.refreshLength : block.stutterLength;
    float* left = block.channels[0];
    // A null right means channel 0 came alone; its right gain is kept in pendingRight.
    float* right = block.endChannel == 2 ? block.channels[1] : nullptr;
    for (int i = 0; i < block.numSamples;)
    {
        const int pos = positions[i], length = lengths[i];
        // A jump in position or a new length ends the cell.
        if (cellStart >= 0 && (pos != cellNext || length != cellLength))
            settleCell();
        // A cell whose mix or volume crosses a threshold runs call by call up to its end.
        const auto enterCell = [&] (const std::array<double, 4>& errors, bool continues)
        {
            if (startCell (pos, length, errors, continues))
                return;
            // Marks pos up to pos + cellStep at this length as per-call, so the check below does
            // not try to reopen a cell there on every frame.
            perCallLength = length;
            perCallFrom = pos;
            perCallUntil = pos + cellStep;
            // A cell that continues the last one hands its state back; a new one has not moved the smoothers.
            if (continues)
                settleCell();
            else
                cellStart = -1;
        };
        // At the cell's end the next cell opens, carrying on from the errors after cellStep
        // frames.
        if (cellStart >= 0 && pos == cellStart + cellStep)
            enterCell (errorsAt (cellStep), true);
        // Mono calls, positions outside 0..length-1, per-call ranges and smoothers that cannot be
        // followed stay on sampleRoad.
        if (cellStart < 0 && stereo && length >= 1 && pos >= 0 && pos < length &&
            !(length == perCallLength && pos >= perCallFrom && pos < perCallUntil) && canFollowSmoothers())
        {
            std::array<double, 4> errors{};
            // Each lane's error is the distance between its smoother and the ramp's target at this
            // position.
            for (size_t l = 0; l < 4; ++l)
                errors[l] = lane (l).current - targetAt (l, pos, length);
            enterCell (errors, false);
        }
        if (cellStart < 0)
        {
            for (int c = block.firstChannel; c < block.endChannel; ++c)
                block.channels[c][i] =
                    sampleRoad (block.channels[c][i], block.stutterPos[i], block.stutterLength[i], block.refreshPos[i],
                                block.refreshLength[i], block.playing, block.stutterLength[i], block.refreshLength[i]);
            ++i;
            continue;
        }
        // A run stops at the block's end or the cell's end, whichever comes first.
        const int limit = std::min (block.numSamples - i, cellStart + cellStep - pos);
        int n = 1;
        // Only frames whose position rises by one at the same length join the run, so a wrap or a
        // jump ends it.
        while (n < limit && positions[i + n] == pos + n && lengths[i + n] == length)
            ++n;
        const int first = pos - cellStart;
        const auto& curve = shapes[(size_t)juce::jlimit (0, numShapes - 1, settings.shape)];
        const float* data = curve.getReadPointer (0);
        const int size = curve.getNumSamples();
        for (int k = 0; k < n; ++k)
        {
            const int p = pos + k;
            // Four frames at a time only with both channels, four frames left, a running
            // transport, and all four clear of both edge fades, so no fade needs applying.
            if (right != nullptr && k + 4 <= n && block.playing && p >= fadeLength && p + 3 <= length - fadeLength &&
                readFourFrames (left + i + k, right + i + k, data, size, p, length, first + k, cells))
            {
                k += 3;
                continue;
            }
            float weight = 1.0f;
            // A stopped transport keeps weight 1, as shapeValue does.
            if (block.playing && size > 0)
            {
                std::int32_t whole = 0;
                const float fraction = envelopeFraction (static_cast<float> (p), size, length, whole);
                // A position past the envelope's last sample falls back to shapeValue, which wraps
                // it.
                weight = whole < size ? envelopeBetween (data, size, whole, fraction) : shapeValue (p, length, true);
            }
            weight = followsRefresh
                         ? fadeOutAtEnd (fadeLength, applySegmentFade (fadeLength, weight, p, length), p, length)
                         : applySegmentFade (fadeLength, weight, p, length);
            left[i + k] *= cells[0].gainAt (first + k, weight);
            const float rightGain = cells[1].gainAt (first + k, weight);
            if (right != nullptr)
                right[i + k] *= rightGain;
            else
                pendingRight = {
                    true,
                    {block.stutterPos[i], block.stutterLength[i], block.refreshPos[i], block.refreshLength[i]},
                    rightGain};
        }
        // The next frame expected to continue this cell.
        cellNext = pos + n;
        i += n;
    }
}
