#pragma once

#include "dsp/InterpolatedDelayLine.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <vector>

/** Two circular lines, left and right, whose samples of one frame sit side by side, so that one 64-bit load reads
    both channels at the same index. Each channel keeps its own write index for calls one channel at a time; while
    the two indexes agree, the pair calls serve both channels at once with the same arithmetic per lane, so their
    results equal the single-channel calls bit for bit. */
class StereoDelayLine
{
public:
    /** Sizes both lines as InterpolatedDelayLine::allocate does, and clears them. */
    void allocate (double rate, double longestSeconds, int atLeast)
    {
        const int length = delay_line::lengthFor (rate, longestSeconds, atLeast);
        samples.assign (static_cast<size_t> (2 * length), 0.0f);
        mask = length - 1;
        writeIndex[0] = writeIndex[1] = 0;
    }

    /** Empties both lines. */
    void clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        writeIndex[0] = writeIndex[1] = 0;
    }

    /** True once sized. */
    bool isReady() const noexcept { return mask > 0; }
    /** Longest delay a read takes, in samples. */
    float longestDelay() const noexcept { return static_cast<float> (mask); }
    /** True while both channels write at the same index. */
    bool inStep() const noexcept { return writeIndex[0] == writeIndex[1]; }

    /** Writes channel `c`'s current sample at its write index. */
    void write (int c, float x) noexcept { samples[slot (writeIndex[c], c)] = x; }
    /** Moves channel `c`'s write index on by one sample. */
    void advance (int c) noexcept { writeIndex[c] = (writeIndex[c] + 1) & mask; }
    /** Channel `c`'s sample `delay` (1..longestDelay()) samples before its write index, linearly interpolated. */
    float read (int c, float delay) const noexcept
    {
        const auto tap = delay_line::Tap::at (writeIndex[c], delay, mask);
        return tap.between (samples[slot (tap.newer, c)], samples[slot (tap.older, c)]);
    }

    /** Writes both channels' current samples (lanes 0 and 1 of `lr`) at the shared write index. */
    void writePair (FloatLanes lr) noexcept { lr.storePair (&samples[slot (writeIndex[0], 0)]); }
    /** Moves both write indexes on by one sample. */
    void advancePair() noexcept { writeIndex[0] = writeIndex[1] = (writeIndex[0] + 1) & mask; }
    /** Both channels at the same delay, in lanes 0 and 1 (lanes 2 and 3 are 0). */
    FloatLanes readPair (float delay) const noexcept
    {
        const auto tap = delay_line::Tap::at (writeIndex[0], delay, mask);
        return tap.between (FloatLanes::loadPair (&samples[slot (tap.newer, 0)]),
                            FloatLanes::loadPair (&samples[slot (tap.older, 0)]));
    }

private:
    static size_t slot (int index, int c) noexcept { return static_cast<size_t> (2 * index + c); }

    std::vector<float> samples;
    int writeIndex[2] = {0, 0};
    int mask = 0;
};
