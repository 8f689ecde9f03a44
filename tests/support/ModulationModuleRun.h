#pragma once

#include "AllocationGuard.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "ModuleControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

/** Two channels of samples (the right one empty for a mono run). */
struct StereoSignal
{
    std::vector<float> left;
    std::vector<float> right;
};

/** Two detuned sines with a few jumps, at `amplitude`: something for every module to change. */
inline StereoSignal moduleTestSignal (int frames, float amplitude)
{
    StereoSignal s{std::vector<float> ((size_t)frames), std::vector<float> ((size_t)frames)};
    for (int i = 0; i < frames; ++i)
    {
        const float jump = (i / 997) % 3 == 1 ? 0.3f : 0.0f;
        s.left[(size_t)i] =
            amplitude * (0.6f * std::sin (0.031f * (float)i) + 0.3f * std::sin (0.57f * (float)i) + jump);
        s.right[(size_t)i] =
            amplitude * (0.6f * std::sin (0.043f * (float)i + 1.0f) + 0.3f * std::sin (0.71f * (float)i) - jump);
    }
    return s;
}

/** Runs `module.processBlock` over `input` in blocks of `blockSize` as the chain driver does, the slice and the
    cycle both `cycleLength` long and restarting at frame 0. Mono when `input.right` is empty. With `heapOrLocks`,
    adds the allocations, frees and locks that processBlock made. With `beforeBlock`, calls it with each block's
    first frame before the block runs, where the engine's controls may change. */
template <typename Module>
StereoSignal runModuleInBlocks (Module& module, const StereoSignal& input, int blockSize, int cycleLength = 1 << 20,
                                std::size_t* heapOrLocks = nullptr, const std::function<void (int)>& beforeBlock = {})
{
    StereoSignal out = input;
    const int frames = (int)input.left.size();
    std::vector<int> positions ((size_t)frames), lengths ((size_t)frames, cycleLength);
    for (int i = 0; i < frames; ++i)
        positions[(size_t)i] = i % cycleLength;
    const bool stereo = !input.right.empty();
    for (int start = 0; start < frames; start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);
        float* channels[2] = {out.left.data() + start, stereo ? out.right.data() + start : nullptr};
        ChainBlock block;
        block.channels = channels;
        block.endChannel = stereo ? 2 : 1;
        block.numSamples = std::min (blockSize, frames - start);
        block.stutterPos = block.refreshPos = positions.data() + start;
        block.stutterLength = block.refreshLength = lengths.data() + start;
        AllocationGuard guard;
        module.processBlock (block);
        if (heapOrLocks != nullptr)
            *heapOrLocks += guard.allocations() + guard.deallocations() + guard.locks();
    }
    return out;
}

/** Sets a start/end pair to sweep from `start` to `end`. */
inline void setSweep (SweptControl& control, float start, float end)
{
    control.setStart (start);
    control.setEnd (end);
}

/** The follow mode, and mix and gains that all sweep: the frame a module's rule checks start from. */
inline void sweepFrameControls (FxModuleFrame& frame, float followMode)
{
    frame.follow.set (followMode);
    setSweep (frame.mix, 100.0f, 50.0f);
    setSweep (frame.inputGain, -6.0f, 6.0f);
    setSweep (frame.outputGain, 3.0f, -9.0f);
}

/** The rules every module keeps, for a module type set up by `configure (module, sampleRate)` (which sets its
    own controls, then prepares): mix 0 passes the input bit for bit, the Inactive mode bit-identically whatever the
    gains, the output does not depend on how the stream is split into blocks (nor does processBlock allocate or
    lock), and no control at either end of its
    range, with +24 dB gains, gives NaN or inf for loud or silent input at 16, 44.1, 48 or 96 kHz. */
template <typename Module>
void expectModuleFrameRules (const std::function<void (Module&, double)>& configure,
                             const std::function<std::vector<SweptControl*> (Module&)>& effectControls)
{
    const auto input = moduleTestSignal (6000, 0.9f);
    {
        Module module;
        configure (module, 48000.0);
        setConstant (module.frame.mix, 0.0f);
        setConstant (module.frame.inputGain, 0.0f);
        setConstant (module.frame.outputGain, 0.0f);
        const auto out = runModuleInBlocks (module, input, 512);
        EXPECT_TRUE (out.left == input.left && out.right == input.right) << "mix 0";
    }
    {
        Module module;
        configure (module, 48000.0);
        setConstant (module.frame.inputGain, 24.0f);
        setConstant (module.frame.outputGain, -24.0f);
        module.frame.follow.set (2.0f);
        const auto out = runModuleInBlocks (module, input, 512);
        EXPECT_TRUE (out.left == input.left && out.right == input.right) << "Inactive";
    }
    {
        std::vector<StereoSignal> outputs;
        std::size_t heapOrLocks = 0;
        for (const int blockSize : {6000, 1, 7, 64, 512})
        {
            Module module;
            configure (module, 48000.0);
            outputs.push_back (runModuleInBlocks (module, input, blockSize, 2500, &heapOrLocks));
        }
        EXPECT_EQ (heapOrLocks, 0u) << "processBlock allocated, freed or locked";
        for (size_t k = 1; k < outputs.size(); ++k)
            EXPECT_TRUE (outputs[k].left == outputs[0].left && outputs[k].right == outputs[0].right) << "split " << k;
    }
    for (const double rate : {16000.0, 44100.0, 48000.0, 96000.0})
        for (const float amplitude : {0.0f, 1.0f, 1000.0f})
        {
            Module probe;
            const size_t count = effectControls (probe).size();
            for (unsigned combination = 0; combination < (1u << count); ++combination)
            {
                Module module;
                configure (module, rate);
                auto controls = effectControls (module);
                for (size_t k = 0; k < count; ++k)
                    setConstant (*controls[k], (combination >> k) & 1u ? 1.0e9f : -1.0e9f); // clamped to its limits
                setConstant (module.frame.mix, 100.0f);
                setConstant (module.frame.inputGain, 24.0f);
                setConstant (module.frame.outputGain, 24.0f);
                module.prepare ({rate, 512, 2});
                const auto out =
                    runModuleInBlocks (module, moduleTestSignal ((int)rate / 2, amplitude), 512, (int)rate / 5);
                const bool finite =
                    std::all_of (out.left.begin(), out.left.end(), [] (float v) { return std::isfinite (v); }) &&
                    std::all_of (out.right.begin(), out.right.end(), [] (float v) { return std::isfinite (v); });
                EXPECT_TRUE (finite) << rate << " Hz, amplitude " << amplitude << ", controls " << combination;
            }
        }
}

/** `module.processSample` for one sample at a position of a cycle `length` long; a module that also takes the
    tempo is given the one a ChainBlock carries unless set. */
template <typename Module> inline float processSampleAt (Module& module, float x, int channel, int pos, int length)
{
    if constexpr (std::is_invocable_v<decltype (&Module::processSample), Module&, float, int, int, int, int, int,
                                      float>)
        return module.processSample (x, channel, pos, length, pos, length, ChainBlock{}.bpm);
    else
        return module.processSample (x, channel, pos, length, pos, length);
}

/** For a module whose processBlock runs both channels of a frame together: it gives what processSample gives, bit
    for bit, in blocks of `blockSize`, with every control sweeping (`configureEffect` sets the module's own), over a
    long cycle, over one with the mix held at 0 and the gains away from 0 dB (a road of its own in most modules), and
    over cycles of 1000 frames whose mix starts at 0, so that frames without the effect fall inside a block. */
template <typename Module>
inline void expectBlocksGivePerSampleCalls (void (*configureEffect) (Module&), int blockSize = 512)
{
    struct Run
    {
        int cycleLength;
        float mixStart, mixEnd;
    };
    for (const auto& run : {Run{44100, 100.0f, 50.0f}, Run{44100, 0.0f, 0.0f}, Run{1000, 0.0f, 100.0f}})
    {
        const auto configure = [&] (Module& m)
        {
            sweepFrameControls (m.frame, 1.0f);
            setSweep (m.frame.mix, run.mixStart, run.mixEnd);
            configureEffect (m);
            m.prepare ({44100.0, 512, 2});
        };
        const int frames = 44100;
        const auto input = moduleTestSignal (frames, 1.0f / 1.2f);
        Module inBlocks, perSample;
        configure (inBlocks);
        configure (perSample);
        const auto out = runModuleInBlocks (inBlocks, input, blockSize, run.cycleLength);
        int differing = 0;
        for (int i = 0; i < frames; ++i)
        {
            const int pos = i % run.cycleLength;
            const float l = processSampleAt (perSample, input.left[(size_t)i], 0, pos, run.cycleLength);
            const float r = processSampleAt (perSample, input.right[(size_t)i], 1, pos, run.cycleLength);
            differing += (l != out.left[(size_t)i]) + (r != out.right[(size_t)i]);
        }
        EXPECT_EQ (differing, 0) << "cycle " << run.cycleLength << ", mix " << run.mixStart << " to " << run.mixEnd
                                 << ", blocks of " << blockSize;
    }
}

/** The same in blocks of each of `blockSizes`. */
template <typename Module>
inline void expectBlocksGivePerSampleCalls (void (*configureEffect) (Module&), std::initializer_list<int> blockSizes)
{
    for (const int blockSize : blockSizes)
        expectBlocksGivePerSampleCalls (configureEffect, blockSize);
}
