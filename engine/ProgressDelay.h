#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Holds back the two progress values by a whole number of samples, so the display matches what the host hears. */
class ProgressDelay
{
public:
    /** Sizes the history for delays up to maxDelay samples and clears it. */
    void prepare (int maxDelay)
    {
        maximumDelay = juce::jmax (0, maxDelay);
        history.assign ((size_t)juce::nextPowerOfTwo (maximumDelay + 1), {});
        mask = (int)history.size() - 1;
        reset();
    }

    /** Forgets the history. */
    void reset() noexcept
    {
        std::fill (history.begin(), history.end(), Entry{});
        writeIndex = 0;
    }

    /** Sets the delay, limited to 0..the prepared maximum. */
    void setDelay (int samples) noexcept { delay = juce::jlimit (0, maximumDelay, samples); }

    /** The delay in samples. */
    int getDelay() const noexcept { return delay; }

    /** Records the progress of one sample. */
    void push (float stutter, float refresh) noexcept
    {
        history[(size_t)writeIndex] = {stutter, refresh};
        writeIndex = (writeIndex + 1) & mask;
    }

    /** Stutter progress of the sample pushed `delay` samples before the last one. */
    float delayedStutter() const noexcept { return delayed().stutter; }
    /** Refresh progress of the sample pushed `delay` samples before the last one. */
    float delayedRefresh() const noexcept { return delayed().refresh; }

private:
    struct Entry
    {
        float stutter = 0.0f;
        float refresh = 0.0f;
    };

    const Entry& delayed() const noexcept { return history[(size_t)((writeIndex - 1 - delay) & mask)]; }

    std::vector<Entry> history{1};
    int mask = 0;
    int writeIndex = 0;
    int maximumDelay = 0;
    int delay = 0;
};
