#include "VinylModule.h"

#include "SegmentFades.h"

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;
    sampleRate = static_cast<float> (spec.sampleRate);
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

void VinylModule::makeNoise (float a, float& left, float& right) noexcept
{
    // Drawn in the order the per-call generator gave them: the rumble rates, the stepped values, the click chances,
    // the hiss, each left then right.
    const auto draws = random.next();
    const float base = 0.5f + 11.5f * a;
    for (size_t k = 0; k < 2; ++k)
        rumble[k].rate =
            juce::jlimit (0.0f, 1.0f, (2.0f * BatchedJuceRandom<8>::toFloat (draws[k]) + base) / sampleRate);
    std::array<float, 2> rumbleOut{};
    for (size_t k = 0; k < 2; ++k)
        rumbleOut[k] = rumble[k].next (2.0f * unitDraw (draws[2 + k]) - 1.0f);

    for (size_t k = 0; k < 2; ++k)
    {
        crackleEnvelope[k] = std::abs (rumbleOut[k] - lastRumble[k]) > 0.1f ? 1.0f : crackleEnvelope[k] * decay;
        lastRumble[k] = rumbleOut[k];
    }

    const float p = juce::jlimit (0.0f, 1.0f, 0.6f * a) * 0.3f;
    std::array<float, 2> clicks{};
    for (size_t k = 0; k < 2; ++k)
    {
        const float q = unitDraw (draws[4 + k]);
        clicks[k] = p > q ? q / p : 0.0f;
        clickEnvelope[k] = clicks[k] > 0.0f ? 1.0f : clickEnvelope[k] * decay;
    }

    std::array<float, 2> hissOut{};
    for (size_t k = 0; k < 2; ++k)
        hissOut[k] = hiss[k].processSample (a * 0.08f * (2.0f * BatchedJuceRandom<8>::toFloat (draws[6 + k]) - 1.0f));

    left += withoutDc (0, clickEnvelope[0] * 0.25f * a * clicks[0] + 0.15f * a * crackleEnvelope[0] * rumbleOut[0] +
                              hissOut[0]);
    right += withoutDc (1, clickEnvelope[1] * 0.25f * a * clicks[1] + 0.15f * a * crackleEnvelope[1] * rumbleOut[1] +
                               hissOut[1]);
}

float VinylModule::withoutDc (size_t k, float noise) noexcept
{
    // One-pole high-pass: y = x - x1 + pole * y1.
    dcOutput[k] = noise - dcInput[k] + dcPole * dcOutput[k];
    dcInput[k] = noise;
    return dcOutput[k];
}

void VinylModule::holdNoiseOf (std::uint32_t frameNumber, float a) noexcept
{
    if (holding && frameNumber == heldFrame)
        return;
    held = {0.0f, 0.0f};
    makeNoise (a, held[0], held[1]);
    heldFrame = frameNumber;
    holding = true;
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

float VinylModule::mixed (float xi, float n, float m, float gOut, EdgeFades fades) const noexcept
{
    const float w = (n + xi) * fades.first * fades.second;
    const float y = gOut * (xi + (m / 100.0f) * (w - xi));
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
    float n = 0.0f;
    if (numChannels < 2)
    {
        float unused = 0.0f;
        makeNoise (a, n, unused);
    }
    else
    {
        holdNoiseOf (frameNumber, a);
        n = channel != 0 ? held[1] : held[0];
    }
    return mixed (xi, n, m, gOut, edgeFades (stutterPos, stutterLength, refreshPos, refreshLength));
}

float VinylModule::processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                  int refreshLength, std::uint32_t frameNumber) noexcept
{
    return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength, frameNumber);
}

void VinylModule::processStereoFrames (const ChainBlock& block, std::uint32_t firstFrame) noexcept
{
    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (int i = 0; i < block.numSamples; ++i)
    {
        const int stutterPos = block.stutterPos[i], stutterLength = block.stutterLength[i];
        const int refreshPos = block.refreshPos[i], refreshLength = block.refreshLength[i];
        if (frame.follow.isInactive() || stutterLength <= 0 || refreshLength <= 0)
            continue;

        // The frame's swept input gain: the gain times 1.
        const auto [t, gIn, m, gOut] = gains.at (frame, 1.0f, stutterPos, stutterLength, refreshPos, refreshLength);
        const float xl = left[i] * gIn;
        const float xr = right[i] * gIn;
        if (std::abs (m) < 0.001f)
        {
            left[i] = xl * gOut;
            right[i] = xr * gOut;
            continue;
        }

        holdNoiseOf (firstFrame + static_cast<std::uint32_t> (i), ageAt (t));
        const auto fades = edgeFades (stutterPos, stutterLength, refreshPos, refreshLength);
        left[i] = mixed (xl, held[0], m, gOut, fades);
        right[i] = mixed (xr, held[1], m, gOut, fades);
    }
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
