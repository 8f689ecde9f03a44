#pragma once

#include "ChainBlock.h"
#include "FxModuleFrame.h"
#include "RampedFrameGains.h"
#include "SlopedFilterCascade.h"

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

    /** One sample of one channel; odd channels use the second set of sections. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos,
                         int refreshLength) noexcept
    {
        if (frame.follow.isInactive())
            return x;
        const auto s = gains.at (frame, x, stutterPos, stutterLength, refreshPos, refreshLength);
        if (std::abs (s.m) < 0.001f)
            return s.xi * s.gOut;
        const float wet = cascade.process (s.xi, channel, frequency.sweep (s.t), q.sweep (s.t),
                                           static_cast<int> (std::lround (slope.get())));
        return s.gOut * (s.xi + (s.m / 100.0f) * (wet - s.xi));
    }

    /** Runs the module over the block in place, frame by frame. */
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
    float sampleRate = 44100.0f;
    SlopedFilterCascade<band> cascade;
    RampedFrameGains gains;
};

template <PassBand band> void SlopedFilterModule<band>::processBlock (const ChainBlock& block) noexcept
{
    processFramesOf (*this, block);
}

// Each module is compiled once, in its own source; processBlock still calls processSample once per sample and channel.
extern template class SlopedFilterModule<PassBand::low>;
extern template class SlopedFilterModule<PassBand::high>;
