/*
 * Adds a record-noise signal to the input-gained samples and mixes the result with the dry signal
 * under edge fades chosen by follow mode. In stereo, noise is made once per frame, numbered across
 * blocks by processBlock, and held so both channels read the same draw. drawsFor decides whether a
 * frame still needs its draw. Stereo runs take their random draws in frame order in takeFrame,
 * then step the noise and write the mixes in finishRun.
 */
#include "modules/VinylModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/SegmentFades.h"

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A spec with no block size or no channels leaves the earlier state in place.
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;
    inverseSampleRate = 1.0 / static_cast<double> (static_cast<float> (spec.sampleRate));
    numChannels = static_cast<int> (spec.numChannels);
    // For example, 48000 Hz gives 480 samples; rates under 200 Hz give 0 or 1, which becomes 1.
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
    // Clearing holding makes the next frame draw even if its number equals heldFrame.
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
    // For example, channel 0 of frame 7 draws and sets heldFrame to 7; channel 1 of frame 7 then
    // gets false and reuses the held pair.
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
    // A stutter slice at least as long as the refresh cycle gets unity on both fades.
    return {1.0f, 1.0f};
}

float VinylModule::mixed (float xi, float n, float mixFraction, float gOut, EdgeFades fades) const noexcept
{
    const float w = (n + xi) * fades.first * fades.second;
    const float y = outputGainOnMix (xi, w, mixFraction, gOut);
    // The output is clamped to -1..1 only with two or more channels; mono output is left
    // unclamped.
    return numChannels >= 2 ? juce::jlimit (-1.0f, 1.0f, y) : y;
}

forcedinline float VinylModule::effect (const FrameSample& s, int channel, std::uint32_t frameNumber) noexcept
{
    const float a = ageAt (s.f.t);
    float n = 0.0f;
    // Mono draws fresh noise on every call, with no frame holding.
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
        // Channel 0 takes the left noise; every other channel takes the right.
        n = channel != 0 ? held[1] : held[0];
    }
    return mixed (s.xi, n, s.f.mixFraction(), s.f.gOut,
                  edgeFades (s.at.stutterPos, s.at.stutterLength, s.at.refreshPos, s.at.refreshLength));
}

forcedinline void VinylModule::takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept
{
    run.frame[k] = i;
    run.left[k] = s.xi.left;
    run.right[k] = s.xi.right;
    run.mixFraction[k] = s.f.mixFraction();
    run.gOut[k] = s.f.gOut;
    run.fades[k] = edgeFades (s.at.stutterPos, s.at.stutterLength, s.at.refreshPos, s.at.refreshLength);
    run.draws[k] = drawsFor (blockFirstFrame + static_cast<std::uint32_t> (i));
    // Draws are taken here in frame order, so the random sequence matches the per-sample path's;
    // the noise itself is stepped later, in finishRun.
    if (run.draws[k])
        run.inputs[k] = drawPair (ageAt (s.f.t));
}

forcedinline void VinylModule::finishRun (Run& run, int, int count, const ChainBlock& block,
                                          VinylNoise<FloatLanes>& pair) noexcept
{
    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (int k = 0; k < count; ++k)
    {
        // Frames without a draw reuse held, such as the first frame of a block that finishes a
        // frame already begun.
        if (run.draws[k])
            holdNoise (pair, run.inputs[k]);
        left[run.frame[k]] = mixed (run.left[k], held[0], run.mixFraction[k], run.gOut[k], run.fades[k]);
        right[run.frame[k]] = mixed (run.right[k], held[1], run.mixFraction[k], run.gOut[k], run.fades[k]);
    }
}

void VinylModule::processBlock (const ChainBlock& block) noexcept
{
    // Frames are numbered across blocks, so the noise advances once a frame whatever the block size. A block that
    // starts past channel 0 (the per-sample chain's call for channel 1) finishes the frame its channel 0 began.
    blockFirstFrame = block.firstChannel > 0 ? framesProcessed - 1u : framesProcessed;
    FrameRoads::processBlock (block);
    // The unsigned count wraps at 2^32 without undefined behaviour.
    framesProcessed = blockFirstFrame + static_cast<std::uint32_t> (block.numSamples);
}

template class FrameRoads<VinylModule, MixOffPass::throughGains, std::uint32_t>;
