#pragma once

#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"
#include "modules/SlopedFilterCascade.h"

/**
    The low-pass and high-pass modules: a resonant filter of selectable slope followed by a soft clipper, in the
    frame's common form.
*/
template <PassBand band> class SlopedFilterModule : public FrameRoads<SlopedFilterModule<band>>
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
    friend FrameRoads<SlopedFilterModule>;

    // The filter on one sample: the output from the input-gained sample. Odd channels use the second channel's
    // state words.
    forcedinline float effect (const FrameSample& s, int channel) noexcept
    {
        return s.gainOnMix (cascade.process (s.xi, channel, frequency.sweep (s.f.t), q.sweep (s.f.t), slopeIndex()));
    }

    // A stereo block's runs of frames whose mix is on: first every frame's controls (glides and any redesign, each
    // into its own slot), then the audio in a loop of its own, both channels' sections side by side: the designs of
    // successive frames then overlap instead of each waiting on the audio, and the sections' state words stay out of
    // the way of the design's calls. The same operations as the effect's.
    struct Run : FrameRun<32>
    {
        const Sections* latest = nullptr; // the sections the last frame redesigned; none: the cascade's
        int frame[capacity];
        float left[capacity], right[capacity], gOut[capacity], wetShare[capacity];
        const Sections* sections[capacity];
    };
    // Both channels' state words side by side, held in lanes while the block runs.
    using Lanes = typename SlopedFilterCascade<band>::StereoRun;
    Lanes stereoState (const ChainBlock&) noexcept { return Lanes (cascade); }
    void keepStereoState (Lanes& lanes) noexcept { lanes.store(); }

    forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept
    {
        if (cascade.glide (frequency.sweep (s.f.t), q.sweep (s.f.t), slopeIndex(), designed[(size_t)k]))
            run.latest = &designed[(size_t)k];
        run.sections[k] = run.latest != nullptr ? run.latest : &cascade.sectionCoefficients();
        run.frame[k] = i;
        run.left[k] = s.xi.left;
        run.right[k] = s.xi.right;
        run.gOut[k] = s.f.gOut;
        run.wetShare[k] = s.f.mixFraction();
    }

    forcedinline void finishRun (Run& run, int, int count, const ChainBlock& block, Lanes& lanes) noexcept
    {
        float* const left = block.channels[0];
        float* const right = block.channels[1];
        for (int k = 0; k < count; ++k)
        {
            const FloatLanes xi = FloatLanes::pair (run.left[k], run.right[k]);
            const FloatLanes wet = lanes.process (xi, *run.sections[k]);
            const FloatLanes y = outputGainOnMix (xi, wet, FloatLanes (run.wetShare[k]), FloatLanes (run.gOut[k]));
            left[run.frame[k]] = y.first();
            right[run.frame[k]] = y.lane (1);
        }
        // The next run designs into the same slots.
        if (run.latest != nullptr)
            cascade.keep (*run.latest);
        run.latest = nullptr;
    }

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

    float sampleRate = 44100.0f;
    SlopedFilterCascade<band> cascade;
    std::array<Sections, Run::capacity> designed; // the sections each frame of a run redesigned
    RampedFrameGains gains;
    float roundedSlopeValue = -1.0f; // no slope: the first frame rounds
    int roundedSlope = 0;
};

// Each module is compiled once, in its own source, its per-sample work inlined into the block loops.
extern template class SlopedFilterModule<PassBand::low>;
extern template class SlopedFilterModule<PassBand::high>;
