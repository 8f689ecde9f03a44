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
    /** Channels in the block: channels[firstChannel] .. channels[numChannels - 1] are processed. */
    int numChannels = 0;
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

/** Runs `perSample (x, channel, sampleIndex)` over the block frame by frame, channel 0 before channel 1, writing
    each result back: the order a per-sample chain would use, so a module's state evolves identically. */
template <typename PerSample> inline void forEachFrame (const ChainBlock& block, PerSample&& perSample) noexcept
{
    for (int i = 0; i < block.numSamples; ++i)
        for (int c = block.firstChannel; c < block.numChannels; ++c)
            block.channels[c][i] = perSample (block.channels[c][i], c, i);
}

/** Runs `(module.*perSample) (x, channel, stutterPos, stutterLength, refreshPos, refreshLength)` over the block,
    frame by frame as forEachFrame does. Pass a forcedinline member to have the per-sample work inlined into this
    loop: a plain processSample defined in the module's .cpp is usually left out of line, one call per sample and
    channel. The loop is written out rather than handed a lambda, which the compiler may split and share with the
    out-of-line processSample, putting the call back. */
template <auto perSample, typename Module>
inline void processFramesOf (Module& module, const ChainBlock& block) noexcept
{
    for (int i = 0; i < block.numSamples; ++i)
        for (int c = block.firstChannel; c < block.numChannels; ++c)
            block.channels[c][i] =
                (module.*perSample) (block.channels[c][i], c, block.stutterPos[i], block.stutterLength[i],
                                     block.refreshPos[i], block.refreshLength[i]);
}

/** Runs a module's processSample (x, channel, stutterPos, stutterLength, refreshPos, refreshLength) over the block. */
template <typename Module> inline void processFramesOf (Module& module, const ChainBlock& block) noexcept
{
    processFramesOf<&Module::processSample> (module, block);
}
