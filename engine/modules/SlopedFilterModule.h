#pragma once

#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "modules/SlopedFilterCascade.h"
#include "frame/StereoFrames.h"

/**
    The low-pass and high-pass modules: a resonant filter of selectable slope followed by a soft clipper, in the
    frame's common form.
*/
template <PassBand band> class SlopedFilterModule
{
public:
    /** One channel's four sections. */
    using Sections = typename SlopedFilterCascade<band>::Sections;

    /** Stores the sample rate, sets the 10 ms glides of cut-off and Q, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = static_cast<float> (spec.sampleRate);
        cascade.prepare (sampleRate);
        reset();
    }

    /** Clears the sections and designs them for the start values; the controls keep their values. */
    void reset() noexcept
    {
        gains.reset();
        cascade.reset (frequency.start(), q.start(), static_cast<int> (slope.get()));
    }

    /** One sample of one channel; odd channels use the second channel's state words. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept
    {
        return processSampleInline (x, channel, stutterPos, stutterLength, refreshPos, refreshLength);
    }

    /** Runs the module over the block in place, frame by frame; a stereo block runs both channels side by side. */
    void processBlock (const ChainBlock& block) noexcept;

    /** Fills one channel's sections for cut-off `f`, `resonance` and `slopeIndex` at the prepared rate. */
    void designSections (Sections& sections, float f, float resonance, int slopeIndex) const noexcept
    {
        SlopedFilterCascade<band>::designSections (sections, f, resonance, slopeIndex, sampleRate);
    }
    /** Limits the values and designs both channels' sections. */
    void setFilter (float f, float resonance, int slopeIndex) noexcept { cascade.setFilter (f, resonance, slopeIndex); }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Frequency start and end (Hz). */
    SweptControl frequency{band == PassBand::low ? 8000.0f : 80.0f, 20.0f, 20000.0f};
    /** Q start and end. */
    SweptControl q{0.707f, 0.1f, 18.0f};
    /** Index of the filter slope. */
    ControlValue slope{0.0f, 0.0f, 4.0f};

private:
    forcedinline float processSampleInline (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                                            int refreshLength) noexcept
    {
        return gains.runOnMix<&SlopedFilterModule::effect> (*this, channel, x,
                                                            {stutterPos, stutterLength, refreshPos, refreshLength});
    }

    // The filter on one sample, inside the frame's road.
    forcedinline float effect (const FrameSample& s, int channel) noexcept
    {
        return s.gainOnMix (cascade.process (s.xi, channel, frequency.sweep (s.f.t), q.sweep (s.f.t), slopeIndex()));
    }

    // Both channels of every frame at once, the sections side by side; the same operations as processSample.
    void processStereo (float* left, float* right, const ChainBlock& block) noexcept;

    // The slope rounded to the nearest index, rounded again only when the control has changed.
    int slopeIndex() noexcept
    {
        const float value = slope.get();
        if (value != roundedSlopeValue)
        {
            roundedSlopeValue = value;
            roundedSlope = static_cast<int> (std::lround (value));
        }
        return roundedSlope;
    }

    static constexpr int chunkFrames = 32;

    float sampleRate = 44100.0f;
    SlopedFilterCascade<band> cascade;
    std::array<Sections, chunkFrames> designed; // the sections each frame of a chunk redesigned
    RampedFrameGains gains;
    float roundedSlopeValue = -1.0f; // no slope: the first frame rounds
    int roundedSlope = 0;
};

template <PassBand band> void SlopedFilterModule<band>::processBlock (const ChainBlock& block) noexcept
{
    if (holdsStereoFrames (block))
        processStereo (block.channels[0], block.channels[1], block);
    else
        processFramesOf<&SlopedFilterModule::processSampleInline> (*this, block);
}

template <PassBand band>
void SlopedFilterModule<band>::processStereo (float* left, float* right, const ChainBlock& block) noexcept
{
    // Per chunk of frames, first every frame's controls (gains, mix, glides and any redesign, each into its own
    // slot), then the audio in a loop of its own: the designs of successive frames then overlap instead of each
    // waiting on the audio, and the sections' state words stay out of the way of the design's calls.
    enum class Road
    {
        unchanged,
        gainsOnly,
        filtered
    };
    struct FramePlan
    {
        Road road;
        float gIn, gOut, wetShare;
        const Sections* sections;
    };
    FramePlan values[chunkFrames];
    typename SlopedFilterCascade<band>::StereoRun run (cascade);
    const Sections* current = &cascade.sectionCoefficients();
    for (int start = 0; start < block.numSamples; start += chunkFrames)
    {
        const int n = std::min (chunkFrames, block.numSamples - start);
        for (int j = 0; j < n; ++j)
        {
            auto& v = values[j];
            const int i = start + j;
            if (frame.follow.isInactive())
            {
                v.road = Road::unchanged;
                continue;
            }
            const auto f = gains.valuesAt (frame, block.positionsAt (i));
            v.gIn = f.gIn;
            v.gOut = f.gOut;
            v.wetShare = f.mixFraction();
            v.road = f.mixOff() ? Road::gainsOnly : Road::filtered;
            if (v.road == Road::gainsOnly)
                continue;
            if (cascade.glide (frequency.sweep (f.t), q.sweep (f.t), slopeIndex(), designed[(size_t)j]))
                current = &designed[(size_t)j];
            v.sections = current;
        }
        for (int j = 0; j < n; ++j)
        {
            const auto& v = values[j];
            const int i = start + j;
            if (v.road == Road::unchanged)
                continue;
            const FloatLanes xi = FloatLanes::pair (left[i], right[i]) * v.gIn;
            FloatLanes y;
            if (v.road == Road::gainsOnly)
            {
                y = xi * v.gOut;
            }
            else
            {
                const FloatLanes wet = run.process (xi, *v.sections);
                y = outputGainOnMix (xi, wet, FloatLanes (v.wetShare), FloatLanes (v.gOut));
            }
            left[i] = y.first();
            right[i] = y.lane (1);
        }
        // The next chunk designs into the same slots.
        cascade.keep (*current);
        current = &cascade.sectionCoefficients();
    }
    run.store();
}

// Each module is compiled once, in its own source, its per-sample work inlined into the block loops.
extern template class SlopedFilterModule<PassBand::low>;
extern template class SlopedFilterModule<PassBand::high>;
