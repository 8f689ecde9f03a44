#pragma once

/** Where one frame lies in the stutter slice and in the refresh cycle. */
struct FramePositions
{
    /** Position inside the stutter slice. */
    int stutterPos;
    /** Length of the stutter slice. */
    int stutterLength;
    /** Position inside the refresh cycle. */
    int refreshPos;
    /** Length of the refresh cycle. */
    int refreshLength;

    /** True when all four agree. */
    bool operator== (const FramePositions& other) const noexcept
    {
        return stutterPos == other.stutterPos && stutterLength == other.stutterLength &&
               refreshPos == other.refreshPos && refreshLength == other.refreshLength;
    }
};

/** One block as the per-sample modules see it: the audio and, for every sample, the cycle positions. */
struct ChainBlock
{
    /** Channel pointers of the block, processed in place. */
    float* const* channels = nullptr;
    /** First channel to process (a per-sample call processes one channel of a frame). */
    int firstChannel = 0;
    /** The channel after the last one to process: channels[firstChannel] .. channels[endChannel - 1] are processed. */
    int endChannel = 0;
    /** Index of the first sample within the host's block (the arrays below start there). */
    int sampleOffset = 0;
    /** Samples in the block. */
    int numSamples = 0;
    /** Position inside the stutter slice, per sample. */
    const int* stutterPos = nullptr;
    /** Length of the stutter slice, per sample (it changes at a new cycle). */
    const int* stutterLength = nullptr;
    /** Position inside the refresh cycle, per sample. */
    const int* refreshPos = nullptr;
    /** Length of the refresh cycle, per sample. */
    const int* refreshLength = nullptr;
    /** Tempo in BPM that the engine keeps: the host's last positive finite tempo, at least 1. */
    float bpm = 120.0f;
    /** Host transport state. */
    bool playing = true;

    /** The positions of frame `i`. */
    FramePositions positionsAt (int i) const noexcept
    {
        return {stutterPos[i], stutterLength[i], refreshPos[i], refreshLength[i]};
    }
};
