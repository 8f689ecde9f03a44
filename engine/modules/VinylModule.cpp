#include "modules/VinylModule.h"

#include "dsp/SegmentFades.h"

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;
    inverseSampleRate = 1.0 / static_cast<double> (static_cast<float> (spec.sampleRate));
    numChannels = static_cast<int> (spec.numChannels);
    fadeLength = static_cast<int> (spec.sampleRate * 0.01);
    if (fadeLength < 2)
        fadeLength = 1;
    for (auto& side : sides)
        side.rumble.clear();
    coefficients = VinylNoiseCoefficients::at (spec.sampleRate);
    reset();
}

void VinylModule::reset() noexcept
{
    holding = false;
    held = {0.0f, 0.0f};
    for (auto& side : sides)
        side.reset();
    gains.reset();
}

VinylNoiseInputs<FloatLanes> VinylModule::drawPair (float a) noexcept
{
    const auto draws = pairDraws (random);
    random.skip();
    return noiseInputs (draws, a, inverseSampleRate);
}

VinylNoiseInputs<float> VinylModule::drawLeft (float a) noexcept
{
    const auto draws = sideDraws (random, 0);
    random.skip();
    return noiseInputs (draws, a, inverseSampleRate);
}

bool VinylModule::drawsFor (std::uint32_t frameNumber) noexcept
{
    if (holding && frameNumber == heldFrame)
        return false;
    heldFrame = frameNumber;
    holding = true;
    return true;
}

void VinylModule::holdNoise (VinylNoise<FloatLanes>& pair, const VinylNoiseInputs<FloatLanes>& inputs) noexcept
{
    // Adding 0 makes a -0 noise sample +0, as the noise has always come out; a -0 would reach the mix and flip the
    // sign of a silent output.
    const FloatLanes noise = 0.0f + pair.next (inputs, coefficients);
    held = {noise.lane (0), noise.lane (1)};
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
    const float y = outputGainOnMix (xi, w, mixFraction, gOut);
    return numChannels >= 2 ? juce::jlimit (-1.0f, 1.0f, y) : y;
}

forcedinline float VinylModule::effect (const FrameSample& s, int channel, std::uint32_t frameNumber,
                                        const FramePositions& at) noexcept
{
    const float a = ageAt (s.f.t);
    float n = 0.0f;
    if (numChannels < 2)
        n = 0.0f + sides[0].next (drawLeft (a), coefficients); // +0 for -0, as on the stereo road
    else
    {
        if (drawsFor (frameNumber))
        {
            auto pair = sideBySide (sides[0], sides[1]);
            holdNoise (pair, drawPair (a));
            takeApart (pair, sides[0], sides[1]);
        }
        n = channel != 0 ? held[1] : held[0];
    }
    return mixed (s.xi, n, s.f.mixFraction(), s.f.gOut,
                  edgeFades (at.stutterPos, at.stutterLength, at.refreshPos, at.refreshLength));
}

float VinylModule::processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                        int refreshLength, std::uint32_t frameNumber) noexcept
{
    if (stutterLength <= 0 || refreshLength <= 0)
        return x;
    const FramePositions at{stutterPos, stutterLength, refreshPos, refreshLength};
    return gains.runOnMix<&VinylModule::effect> (*this, channel, x, at, frameNumber, at);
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
    VinylNoiseInputs<FloatLanes> inputs[run];

    float* const left = block.channels[0];
    float* const right = block.channels[1];
    auto pair = sideBySide (sides[0], sides[1]);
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
            const auto f = gains.valuesAt (frame, block.positionsAt (i));
            plan.gIn = f.gIn;
            plan.gOut = f.gOut;
            if (f.mixOff())
            {
                plan.kind = Kind::dry;
                continue;
            }
            plan.mixFraction = f.mixFraction();
            plan.fades = edgeFades (stutterPos, stutterLength, refreshPos, refreshLength);
            plan.kind = Kind::kept;
            if (drawsFor (firstFrame + static_cast<std::uint32_t> (i)))
            {
                plan.kind = Kind::drawn;
                inputs[j] = drawPair (ageAt (f.t));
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
                holdNoise (pair, inputs[j]);
            left[i] = mixed (xl, held[0], plan.mixFraction, plan.gOut, plan.fades);
            right[i] = mixed (xr, held[1], plan.mixFraction, plan.gOut, plan.fades);
        }
    }
    takeApart (pair, sides[0], sides[1]);
}

void VinylModule::processBlock (const ChainBlock& block) noexcept
{
    // Frames are numbered across blocks, so the noise advances once a frame whatever the block size. A block that
    // starts past channel 0 (the per-sample chain's call for channel 1) finishes the frame its channel 0 began.
    const std::uint32_t first = block.firstChannel > 0 ? framesProcessed - 1u : framesProcessed;
    if (holdsStereoFrames (block) && numChannels >= 2)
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
