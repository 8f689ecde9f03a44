#pragma once

#include "AllocationGuard.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// Drivers shared by the tests of the tone modules: they feed a module as the chain driver does.

/** Runs `module.processBlock` in place over frames [start, start + n) of every channel of `audio`, with each frame's
    position and length from `position` and `length` (the slice and the cycle alike). */
template <typename Module>
void processFramesInPlace (Module& module, juce::AudioBuffer<float>& audio, int start, int n, const int* position,
                           const int* length)
{
    std::vector<float*> channels ((size_t)audio.getNumChannels());
    for (int c = 0; c < audio.getNumChannels(); ++c)
        channels[(size_t)c] = audio.getWritePointer (c, start);
    ChainBlock block;
    block.channels = channels.data();
    block.endChannel = audio.getNumChannels();
    block.sampleOffset = start;
    block.numSamples = n;
    block.stutterPos = block.refreshPos = position;
    block.stutterLength = block.refreshLength = length;
    module.processBlock (block);
}

/** Runs `module` over `audio` in place through processBlock in blocks of `blockSize`; positions count up from 0 and
    wrap at `cycleLength`, the same for the slice and the cycle. */
template <typename Module>
void runInBlocks (Module& module, juce::AudioBuffer<float>& audio, int blockSize, int cycleLength)
{
    std::vector<int> position ((size_t)blockSize), length ((size_t)blockSize, cycleLength);
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
            position[(size_t)i] = (start + i) % cycleLength;
        processFramesInPlace (module, audio, start, n, position.data(), length.data());
    }
}

/** `input` after `module` ran over it in blocks of `blockSize`. */
template <typename Module>
juce::AudioBuffer<float> rendered (Module& module, const juce::AudioBuffer<float>& input, int blockSize,
                                   int cycleLength = 24000)
{
    auto audio = input;
    runInBlocks (module, audio, blockSize, cycleLength);
    return audio;
}

/** The largest gap between `module` run through processBlock in blocks of 512 and `perSample (x, position)`, called
    for every sample in frame order, channel 0 first, over `frames` frames of a full-scale constant (1 on channel 0,
    -1 on channel 1), so the gap is that of the gains. Positions count up from 0 and wrap at `length`. */
template <typename Module, typename PerSample>
float largestGainGap (Module& module, PerSample perSample, int frames, int length)
{
    juce::AudioBuffer<float> input (2, frames);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 1.0f, frames);
    juce::FloatVectorOperations::fill (input.getWritePointer (1), -1.0f, frames);
    const auto out = rendered (module, input, 512, length);
    float largest = 0.0f;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            largest =
                std::max (largest, std::abs (out.getSample (c, i) - perSample (input.getSample (c, i), i % length)));
    return largest;
}

/** Checks that `module` gives the same output, to the bit, over `input` in blocks of 1, 7, 64 and 512 samples,
    reset between runs. */
template <typename Module> void expectSameOutputInAnyBlockSize (Module& module, const juce::AudioBuffer<float>& input)
{
    module.reset();
    const auto reference = rendered (module, input, 512);
    for (const int blockSize : {1, 7, 64})
    {
        module.reset();
        const auto audio = rendered (module, input, blockSize);
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (c, i), reference.getSample (c, i))
                    << "blocks of " << blockSize << ", channel " << c << ", sample " << i;
    }
}

/** Refresh mode with the mix and both gains swept over the cycle. */
inline void sweepFrameControls (FxModuleFrame& frame)
{
    frame.follow.set (1.0f);
    frame.mix.setStart (100.0f);
    frame.mix.setEnd (30.0f);
    frame.inputGain.setStart (0.0f);
    frame.inputGain.setEnd (6.0f);
    frame.outputGain.setStart (-3.0f);
    frame.outputGain.setEnd (3.0f);
}

/** Refresh mode, mix 100 % and +24 dB of input and output gain: the loudest the frame can make a module. */
inline void loudestFrame (FxModuleFrame& frame)
{
    frame.follow.set (1.0f);
    for (auto* control : {&frame.mix, &frame.inputGain, &frame.outputGain})
    {
        control->setStart (100.0f); // clamped to +24 dB for the gains
        control->setEnd (100.0f);
    }
}

/** A test signal: two tones per channel plus a step between loud and quiet every 1500 samples. */
inline juce::AudioBuffer<float> toneTestSignal (int channels, int length, float loud = 0.9f)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const float level = (i / 1500) % 2 == 0 ? loud : 0.01f * loud;
            audio.setSample (c, i,
                             level * (0.7f * std::sin (0.041f * (float)i * (float)(c + 1)) +
                                      0.3f * std::sin (0.93f * (float)i + (float)c)));
        }
    return audio;
}

/** Gain in dB of `module` for a sine of `frequency` on two channels (the second inverted, which must come out
    inverted, within `asymmetry`), from the RMS of the second half of `seconds` seconds. */
template <typename Module>
float sineGainDb (Module& module, float frequency, float amplitude, double rate, double seconds = 1.0,
                  float asymmetry = 0.0f)
{
    const int n = (int)(rate * seconds);
    const int cycle = 1 << 30;
    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
        const float left = module.processSample (x, 0, i, cycle, i, cycle);
        const float right = module.processSample (-x, 1, i, cycle, i, cycle);
        EXPECT_NEAR (left, -right, asymmetry) << "sample " << i;
        if (i >= n / 2)
            sumSquares += (double)left * left;
    }
    const double rms = std::sqrt (sumSquares / (n - n / 2));
    return (float)(20.0 * std::log10 (rms * std::sqrt (2.0) / amplitude));
}

/** Largest magnitude in `audio`, or infinity when any sample is not finite. */
inline float peakOrInfinity (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = audio.getSample (c, i);
            if (!std::isfinite (v))
                return INFINITY;
            peak = std::max (peak, std::abs (v));
        }
    return peak;
}

/** Checks that one 512-sample stereo block through processBlock allocates and frees nothing. */
template <typename Module> void expectNoAllocationInProcessBlock (Module& module)
{
    auto audio = toneTestSignal (2, 512);
    std::array<int, 512> position{}, length{};
    for (size_t i = 0; i < position.size(); ++i)
    {
        position[i] = (int)i;
        length[i] = 512;
    }
    ChainBlock block;
    block.channels = audio.getArrayOfWritePointers();
    block.endChannel = 2;
    block.numSamples = 512;
    block.stutterPos = block.refreshPos = position.data();
    block.stutterLength = block.refreshLength = length.data();
    AllocationGuard guard;
    module.processBlock (block);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.deallocations(), 0u);
}
