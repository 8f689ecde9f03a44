#include "VinylModule.h"

#include "SegmentFades.h"

#include <limits>

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;
    inverseSampleRate = 1.0 / static_cast<double> (static_cast<float> (spec.sampleRate));
    numChannels = static_cast<int> (spec.numChannels);
    fadeLength = static_cast<int> (spec.sampleRate * 0.01);
    if (fadeLength < 2)
        fadeLength = 1;
    for (auto& generator : rumble)
        generator.clear();
    decay = static_cast<float> (std::exp (-1.0 / (spec.sampleRate * 0.008)));
    dcPole = static_cast<float> (std::exp (-juce::MathConstants<double>::twoPi * dcBlockerHz / spec.sampleRate));

    // JUCE's low-pass design, its cutoff kept below the Nyquist frequency at low rates.
    const double cutoff = std::min (8000.0, spec.sampleRate * maximumCutoffRatio);
    const auto design = juce::dsp::IIR::Coefficients<float>::makeLowPass (spec.sampleRate, cutoff, 0.707f);
    const float* c = design->getRawCoefficients();
    for (auto& filter : hiss)
    {
        filter.b0 = c[0];
        filter.b1 = c[1];
        filter.b2 = c[2];
        filter.a1 = c[3];
        filter.a2 = c[4];
    }
    reset();
}

void VinylModule::reset() noexcept
{
    holding = false;
    crackleEnvelope = {0.0f, 0.0f};
    clickEnvelope = {0.0f, 0.0f};
    held = {0.0f, 0.0f};
    dcInput = {0.0f, 0.0f};
    dcOutput = {0.0f, 0.0f};
    for (auto& filter : hiss)
        filter.reset();
    gains.reset();
}

namespace
{
__m128 pairLanes (float left, float right) noexcept { return _mm_setr_ps (left, right, 0.0f, 0.0f); }
float laneOf (__m128 v, int lane) noexcept
{
    alignas (16) float values[4];
    _mm_store_ps (values, v);
    return values[lane];
}
// v limited to 0..1 (v is never NaN here).
__m128 clamp01 (__m128 v) noexcept { return _mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (1.0f)); }
// a where mask is set, else b.
__m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

} // namespace

VinylModule::NoiseLanes VinylModule::loadNoise() const noexcept
{
    return {pairLanes (rumble[0].phase, rumble[1].phase),
            pairLanes (rumble[0].level, rumble[1].level),
            pairLanes (rumble[0].carried, rumble[1].carried),
            pairLanes (rumble[0].rate, rumble[1].rate),
            pairLanes (lastRumble[0], lastRumble[1]),
            pairLanes (crackleEnvelope[0], crackleEnvelope[1]),
            pairLanes (clickEnvelope[0], clickEnvelope[1]),
            pairLanes (hiss[0].z1, hiss[1].z1),
            pairLanes (hiss[0].z2, hiss[1].z2),
            pairLanes (dcInput[0], dcInput[1]),
            pairLanes (dcOutput[0], dcOutput[1])};
}

void VinylModule::storeNoise (const NoiseLanes& n) noexcept
{
    for (size_t k = 0; k < 2; ++k)
    {
        const int lane = static_cast<int> (k);
        rumble[k].phase = laneOf (n.phase, lane);
        rumble[k].level = laneOf (n.level, lane);
        rumble[k].carried = laneOf (n.carried, lane);
        rumble[k].rate = laneOf (n.rate, lane);
        lastRumble[k] = laneOf (n.lastRumble, lane);
        crackleEnvelope[k] = laneOf (n.crackle, lane);
        clickEnvelope[k] = laneOf (n.click, lane);
        hiss[k].z1 = laneOf (n.z1, lane);
        hiss[k].z2 = laneOf (n.z2, lane);
        dcInput[k] = laneOf (n.dcIn, lane);
        dcOutput[k] = laneOf (n.dcOut, lane);
    }
}

VinylModule::NoiseDraw VinylModule::drawNoise (float a) noexcept
{
    // The draws in the order one juce::Random call each gave them: the rumble rates, the stepped values, the click
    // chances, the hiss, each left then right, each straight from its own state into its lane (through an array the
    // loads would wait on the stores). Every step is the per-side formula on both lanes at once.
    const auto draw = [this] (std::size_t k) { return static_cast<int> (random.peek (k)); };
    using Draws = BatchedJuceRandom<8>;
    const __m128 uniform = Draws::toFloats (
        _mm_setr_epi32 (draw (0), draw (1), draw (6), draw (7))); // rates left and right, hiss left and right
    // Stepped values left and right, click chances.
    const __m128 units = Draws::toUnits (_mm_setr_epi32 (draw (2), draw (3), draw (4), draw (5)));
    random.skip();
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 two = _mm_set1_ps (2.0f);

    NoiseDraw result;
    result.age = _mm_set1_ps (a);
    const float base = 0.5f + 11.5f * a;
    // The rates' division by the sample rate as a product in double (see quotientByProduct), both sides in one
    // register; lanes 2 and 3 come out 0.
    const __m128 numerators = _mm_add_ps (_mm_mul_ps (two, uniform), _mm_set1_ps (base));
    result.rate = clamp01 (_mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (numerators), _mm_set1_pd (inverseSampleRate))));
    result.g = _mm_sub_ps (_mm_mul_ps (two, units), one);
    // Clicks: a chance q below p gives a click of q / p.
    const __m128 p = _mm_set1_ps (juce::jlimit (0.0f, 1.0f, 0.6f * a) * 0.3f);
    const __m128 q = _mm_movehl_ps (units, units);
    result.clicks = _mm_and_ps (_mm_cmpgt_ps (p, q), _mm_div_ps (q, p));
    result.hiss =
        _mm_mul_ps (_mm_set1_ps (a * 0.08f), _mm_sub_ps (_mm_mul_ps (two, _mm_movehl_ps (uniform, uniform)), one));
    return result;
}

__m128 VinylModule::advanceNoise (NoiseLanes& n, const NoiseDraw& draw) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f);

    // The stepped rumble.
    n.rate = draw.rate;
    const __m128 phase = _mm_add_ps (n.phase, n.rate);
    __m128 rumbleOut;
    if ((_mm_movemask_ps (_mm_cmpge_ps (phase, one)) & 3) == 0)
    {
        // No step on either side: the carried value becomes the level, the phase moves on.
        const __m128 w = clamp01 (_mm_mul_ps (_mm_sub_ps (n.rate, _mm_set1_ps (0.25f)), _mm_set1_ps (4.0f)));
        rumbleOut = _mm_add_ps (n.carried, _mm_mul_ps (_mm_sub_ps (draw.g, n.carried), w));
        n.phase = phase;
        n.carried = _mm_add_ps (n.level, _mm_setzero_ps());
    }
    else
    {
        // A step, once in thousands of samples: both sides through the generator's own code.
        storeNoise (n);
        rumbleOut = pairLanes (rumble[0].next (laneOf (draw.g, 0)), rumble[1].next (laneOf (draw.g, 1)));
        n = loadNoise();
    }

    // Crackle: the envelope restarts where the rumble jumps.
    const __m128 decayFactor = _mm_set1_ps (decay);
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), _mm_sub_ps (rumbleOut, n.lastRumble));
    n.crackle = select (_mm_cmpgt_ps (magnitude, _mm_set1_ps (0.1f)), one, _mm_mul_ps (n.crackle, decayFactor));
    n.lastRumble = rumbleOut;
    n.click = select (_mm_cmpgt_ps (draw.clicks, _mm_setzero_ps()), one, _mm_mul_ps (n.click, decayFactor));

    // Hiss: white noise through the low-pass (transposed direct form II, as BiquadSection).
    const auto& h = hiss[0];
    const __m128 x = draw.hiss;
    const __m128 y = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (h.b0), x), n.z1);
    n.z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (h.b1), x), _mm_mul_ps (_mm_set1_ps (h.a1), y)), n.z2);
    n.z2 = _mm_sub_ps (_mm_mul_ps (_mm_set1_ps (h.b2), x), _mm_mul_ps (_mm_set1_ps (h.a2), y));

    const __m128 sum = _mm_add_ps (
        _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_mul_ps (n.click, _mm_set1_ps (0.25f)), draw.age), draw.clicks),
                    _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.15f), draw.age), n.crackle), rumbleOut)),
        y);

    // Without its DC (the clicks are positive only): one-pole high-pass y = x - x1 + pole * y1.
    n.dcOut = _mm_add_ps (_mm_sub_ps (sum, n.dcIn), _mm_mul_ps (_mm_set1_ps (dcPole), n.dcOut));
    n.dcIn = sum;
    return n.dcOut;
}

bool VinylModule::drawsFor (std::uint32_t frameNumber) noexcept
{
    if (holding && frameNumber == heldFrame)
        return false;
    heldFrame = frameNumber;
    holding = true;
    return true;
}

void VinylModule::holdNoise (NoiseLanes& n, const NoiseDraw& draw) noexcept
{
    const __m128 pair = _mm_add_ps (_mm_setzero_ps(), advanceNoise (n, draw));
    held = {laneOf (pair, 0), laneOf (pair, 1)};
}

VinylModule::EdgeFades VinylModule::edgeFades (int stutterPos, int stutterLength, int refreshPos,
                                               int refreshLength) const noexcept
{
    if (frame.follow.get() != static_cast<int> (FollowMode::refresh))
        return {segment_fades::segmentFadeGain (fadeLength, stutterPos, stutterLength), 1.0f};
    // In Refresh mode the end of the cycle is faded twice, and a slice as long as the cycle is not faded.
    if (stutterLength < refreshLength)
        return {segment_fades::segmentFadeGain (fadeLength, refreshPos, refreshLength),
                segment_fades::fadeOutGain (fadeLength, refreshPos, refreshLength)};
    return {1.0f, 1.0f};
}

float VinylModule::mixed (float xi, float n, float mixFraction, float gOut, EdgeFades fades) const noexcept
{
    const float w = (n + xi) * fades.first * fades.second;
    const float y = gOut * (xi + mixFraction * (w - xi));
    return numChannels >= 2 ? juce::jlimit (-1.0f, 1.0f, y) : y;
}

float VinylModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                        int refreshLength, std::uint32_t frameNumber) noexcept
{
    if (frame.follow.isInactive() || stutterLength <= 0 || refreshLength <= 0)
        return x;

    const auto [t, xi, m, gOut] = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
    if (std::abs (m) < 0.001f)
        return xi * gOut;

    const float a = ageAt (t);
    auto lanes = loadNoise();
    float n = 0.0f;
    if (numChannels < 2)
        n = 0.0f + laneOf (advanceNoise (lanes, drawNoise (a)), 0);
    else
    {
        if (drawsFor (frameNumber))
            holdNoise (lanes, drawNoise (a));
        n = channel != 0 ? held[1] : held[0];
    }
    storeNoise (lanes);
    return mixed (xi, n, quotientByProduct (m, 1.0 / 100.0), gOut,
                  edgeFades (stutterPos, stutterLength, refreshPos, refreshLength));
}

float VinylModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                  int refreshLength, std::uint32_t frameNumber) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength, frameNumber);
}

void VinylModule::processStereoFrames (const ChainBlock& block, std::uint32_t firstFrame) noexcept
{
    // In runs of frames: first what each frame takes from the controls, the positions and the random draws (no frame
    // waits for the one before, so their long divisions overlap), then the generators' running state and the output.
    constexpr int run = 32;
    enum class Kind
    {
        unchanged, // inactive, or an empty slice or cycle: x passes
        dry,       // mix 0: the gained input
        kept,      // the noise pair already drawn for this frame
        drawn      // a new noise pair
    };
    struct Plan
    {
        Kind kind;
        float gIn, mixFraction, gOut;
        EdgeFades fades;
    };
    Plan plans[run];
    NoiseDraw draws[run];

    float* const left = block.channels[0];
    float* const right = block.channels[1];
    auto lanes = loadNoise();
    for (int start = 0; start < block.numSamples; start += run)
    {
        const int count = std::min (run, block.numSamples - start);
        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            auto& plan = plans[j];
            const int stutterPos = block.stutterPos[i], stutterLength = block.stutterLength[i];
            const int refreshPos = block.refreshPos[i], refreshLength = block.refreshLength[i];
            if (frame.follow.isInactive() || stutterLength <= 0 || refreshLength <= 0)
            {
                plan.kind = Kind::unchanged;
                continue;
            }
            // The frame's swept input gain: the gain times 1.
            const auto [t, gIn, m, gOut] = gains.at (frame, 1.0f, stutterPos, stutterLength, refreshPos, refreshLength);
            plan.gIn = gIn;
            plan.gOut = gOut;
            if (std::abs (m) < 0.001f)
            {
                plan.kind = Kind::dry;
                continue;
            }
            plan.mixFraction = quotientByProduct (m, 1.0 / 100.0);
            plan.fades = edgeFades (stutterPos, stutterLength, refreshPos, refreshLength);
            plan.kind = Kind::kept;
            if (drawsFor (firstFrame + static_cast<std::uint32_t> (i)))
            {
                plan.kind = Kind::drawn;
                draws[j] = drawNoise (ageAt (t));
            }
        }

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            const auto& plan = plans[j];
            if (plan.kind == Kind::unchanged)
                continue;
            const float xl = left[i] * plan.gIn;
            const float xr = right[i] * plan.gIn;
            if (plan.kind == Kind::dry)
            {
                left[i] = xl * plan.gOut;
                right[i] = xr * plan.gOut;
                continue;
            }
            if (plan.kind == Kind::drawn)
                holdNoise (lanes, draws[j]);
            left[i] = mixed (xl, held[0], plan.mixFraction, plan.gOut, plan.fades);
            right[i] = mixed (xr, held[1], plan.mixFraction, plan.gOut, plan.fades);
        }
    }
    storeNoise (lanes);
}

void VinylModule::processBlock (const ChainBlock& block) noexcept
{
    // Frames are numbered across blocks, so the noise advances once a frame whatever the block size. A block that
    // starts past channel 0 (the per-sample chain's call for channel 1) finishes the frame its channel 0 began.
    const std::uint32_t first = block.firstChannel > 0 ? framesProcessed - 1u : framesProcessed;
    if (block.firstChannel == 0 && block.numChannels == 2 && numChannels >= 2)
        processStereoFrames (block, first);
    else
        forEachFrame (block,
                      [this, &block, first] (float x, int c, int i)
                      {
                          return processSampleInline (x, c, block.stutterPos[i], block.stutterLength[i],
                                                      block.refreshPos[i], block.refreshLength[i],
                                                      first + static_cast<std::uint32_t> (i));
                      });
    framesProcessed = first + static_cast<std::uint32_t> (block.numSamples);
}
