#pragma once

#include "Lanes.h"

#include <algorithm>
#include <cmath>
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
        const int longest = static_cast<int> (std::ceil (rate * longestSeconds)) + 2;
        int length = atLeast;
        while (length < longest)
            length *= 2;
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
        const Tap tap = tapAt (writeIndex[c], delay);
        return tap.between (samples[slot (tap.newer, c)], samples[slot (tap.older, c)]);
    }

    /** Writes both channels' current samples (lanes 0 and 1 of `lr`) at the shared write index. */
    void writePair (FloatLanes lr) noexcept { lr.storePair (&samples[slot (writeIndex[0], 0)]); }
    /** Moves both write indexes on by one sample. */
    void advancePair() noexcept { writeIndex[0] = writeIndex[1] = (writeIndex[0] + 1) & mask; }
    /** Both channels at the same delay, in lanes 0 and 1 (lanes 2 and 3 are 0). */
    FloatLanes readPair (float delay) const noexcept
    {
        const Tap tap = tapAt (writeIndex[0], delay);
        return tap.between (FloatLanes::loadPair (&samples[slot (tap.newer, 0)]),
                            FloatLanes::loadPair (&samples[slot (tap.older, 0)]));
    }

private:
    // The two indexes a read at a delay falls between, and how far it lies from the newer one.
    struct Tap
    {
        int newer, older;
        float fraction;

        // The linear interpolation of one channel's samples, or of both side by side.
        template <typename T> T between (T newerSample, T olderSample) const noexcept
        {
            return (1.0f - fraction) * newerSample + fraction * olderSample;
        }
    };

    Tap tapAt (int index, float delay) const noexcept
    {
        const int whole = static_cast<int> (delay); // positive, so truncation is the floor
        const int newer = (index - whole) & mask;
        return {newer, (newer - 1) & mask, delay - static_cast<float> (whole)};
    }

    static size_t slot (int index, int c) noexcept { return static_cast<size_t> (2 * index + c); }

    std::vector<float> samples;
    int writeIndex[2] = {0, 0};
    int mask = 0;
};
