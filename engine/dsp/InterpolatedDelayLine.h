#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace delay_line
{
/** The smallest power of two, `atLeast` or more, that holds `longestSeconds` at `rate` with room for the
    interpolation's second sample. */
inline int lengthFor (double rate, double longestSeconds, int atLeast)
{
    const int longest = static_cast<int> (std::ceil (rate * longestSeconds)) + 2;
    int length = atLeast;
    while (length < longest)
        length *= 2;
    return length;
}

/** The two indexes a read `delay` samples before `index` falls between, on a line of mask + 1 slots, and how far it
    lies from the newer one. */
struct Tap
{
    int newer, older;
    float fraction;

    /** The tap for a delay of 1..mask samples. */
    static Tap at (int index, float delay, int mask) noexcept
    {
        // Whole and fractional parts apart: a read position near the line's end would lose the fraction in float.
        // The delay is positive, so truncation is its floor.
        const int whole = static_cast<int> (delay);
        const int newer = (index - whole) & mask;
        return {newer, (newer - 1) & mask, delay - static_cast<float> (whole)};
    }

    /** The linear interpolation of one channel's samples (float), or of channels side by side (FloatLanes). */
    template <typename T> T between (T newerSample, T olderSample) const noexcept
    {
        return (1.0f - fraction) * newerSample + fraction * olderSample;
    }
};
} // namespace delay_line

/** A circular line of a power-of-two length, read back with linear interpolation at a fractional delay. The slot at
    the write index holds the sample being written now (delay 0) once it is written, the oldest sample before. */
class InterpolatedDelayLine
{
public:
    /** Sizes the line (allocates) to the smallest power of two, `atLeast` or more, that holds `longestSeconds` at
        `rate` with room for the interpolation's second sample, and clears it. */
    void allocate (double rate, double longestSeconds, int atLeast)
    {
        const int length = delay_line::lengthFor (rate, longestSeconds, atLeast);
        samples.assign (static_cast<size_t> (length), 0.0f);
        mask = length - 1;
        writeIndex = 0;
    }

    /** Empties the line. */
    void clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        writeIndex = 0;
    }

    /** True once sized. */
    bool isReady() const noexcept { return mask > 0; }
    /** Longest delay `read` takes, in samples. */
    float longestDelay() const noexcept { return static_cast<float> (mask); }

    /** Writes the current sample at the write index. */
    void write (float x) noexcept { samples[static_cast<size_t> (writeIndex)] = x; }
    /** Moves the write index on by one sample. */
    void advance() noexcept { writeIndex = (writeIndex + 1) & mask; }

    /** The sample `delay` (1..longestDelay()) samples before the write index, linearly interpolated. */
    float read (float delay) const noexcept
    {
        const auto tap = delay_line::Tap::at (writeIndex, delay, mask);
        return tap.between (samples[static_cast<size_t> (tap.newer)], samples[static_cast<size_t> (tap.older)]);
    }

private:
    std::vector<float> samples;
    int writeIndex = 0;
    int mask = 0;
};
