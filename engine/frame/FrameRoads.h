#pragma once

#include "frame/ChainBlock.h"
#include "frame/FrameValues.h"

// A function the compiler must keep out of line.
#if defined(_MSC_VER)
#define KELVANE_NO_INLINE __declspec(noinline)
#else
#define KELVANE_NO_INLINE __attribute__ ((noinline))
#endif

/** What the frame's roads give for a frame whose mix is off (below 0.001 %), where the module's effect does not run.
    Most modules take throughGains; the others are the forms of the modules named. */
enum class MixOffPass
{
    /** x times the input gain and then the output gain: the output gain acts on the whole mix. */
    throughGains,
    /** x times the input gain: the output gain acts on the wet part only (telephone, tape, vibrato). */
    throughInputGain,
    /** x itself, and the gain ramps step only on frames whose mix is on, which decides their bits (gate,
        distortion, saturation). */
    unchanged,
    /** x times the output gain alone (lo-fi). */
    throughOutputGain,
    /** No pass: the effect runs at every mix (spread). */
    none
};

/** What a module's batched road (FrameRoads' run road) is: a module's `Run` derives from it with the arrays its kernel
    takes, one slot a frame. */
template <int frames, bool monoToo = false, bool mixOffToo = false> struct FrameRun
{
    /** Most frames in one run. */
    static constexpr int capacity = frames;
    /** True when a mono block takes the run road as well (its right samples 0); otherwise only a stereo block. */
    static constexpr bool takesMono = monoToo;
    /** True when the module takes the frames whose mix is off too, to pass them itself; otherwise the frame passes
        them and hands over only the others. */
    static constexpr bool takesMixOff = mixOffToo;
};

/**
    The roads every module's samples take, written once: a module derives from FrameRoads<Module, its MixOffPass>,
    befriends it, and gets processSample and processBlock from its effect. See FxModuleFrame.h for the guide.

    The module provides `frame` (FxModuleFrame), `gains` (RampedFrameGains, or FrameSharedGains when its channels
    share a frame's values, or a gain rule of its own with their calls) and its effect,

        forcedinline float effect (const FrameSample& s, int channel) noexcept;

    and, where it has them, the hooks below, which hide the frame's defaults: a stereo effect or a batched road (with
    a stereo state), `passes`, `passesFrame`, `takesStereoFrames`, `dry` and `extraAt`. An effect, stereo effect or
    batched road of another shape fails to build.
    `Extra` is at most one argument that the module's call takes besides the frame's (the delay's tempo, the vinyl's
    frame number); a block supplies it through the module's `extraAt (block, i)`.

    processSample and processBlock are defined in FrameRoadBodies.h, which only the module's .cpp includes: it
    instantiates them there (`template class FrameRoads<Module, ...>;`), with its effect inlined into their loops.
*/
template <typename Module, MixOffPass mixOffPass = MixOffPass::throughGains, typename... Extra> class FrameRoads
{
    static_assert (sizeof...(Extra) <= 1, "a module's call takes at most one argument besides the frame's");

public:
    /** One sample of one channel (channel 0 before channel 1 of a frame): x itself while the follow mode is Inactive
        or where the module passes it, the mix-off pass while the mix is off, otherwise the module's effect. */
    float processSample (float x, int channel, int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                         Extra... extra) noexcept;

    /** Runs the module over the block in place: a block that holdsStereoFrames (or any whole frames, for a batched
        road that takes mono) through the module's stereo effect or batched road where it has one and
        takesStereoFrames(), any other block frame by frame, sample by sample. */
    void processBlock (const ChainBlock& block) noexcept;

protected:
    /** True for a channel the module leaves alone, before the frame's values are taken: a channel it does not
        process, or every channel while it is not prepared. A block with such a channel goes sample by sample. The
        frame's default: none. */
    bool passes (int) const noexcept { return false; }

    /** True for a frame the module leaves alone, before its values are taken (the vinyl's empty slice or cycle).
        The frame's default: none. */
    bool passesFrame (const FramePositions&) const noexcept { return false; }

    /** True when a stereo block may take the module's stereo effect or batched road (both channels' state ready to
        run side by side). The frame's default: always. */
    bool takesStereoFrames() const noexcept { return true; }

    /** The dry sample of `channel` for x, taken at every sample that is not passed, mix or no mix (a module whose
        output is late by a latency delays it). The frame's default: x. */
    float dry (float x, int) noexcept { return x; }

    /** A module's stereo effect, both samples of a frame whose mix is on at once, hides this declaration:

            forcedinline StereoSample stereoEffect (const StereoFrameSample& s, Extra... extra) noexcept;

        With a stereo state of its own (below) it takes that as well: (s, Extra... extra, State& state). */
    StereoSample stereoEffect (const StereoFrameSample&, Extra...) noexcept;

    /** What a stereo block's frames carry from one to the next in locals rather than in the module (a filter's state
        in lanes): a module hides stereoState, which the stereo road calls before the block's first frame, and, where
        the state goes back into the module, keepStereoState, which it calls after the last. A batched road's
        finishRun takes it as well. The frame's default: none. */
    struct NoStereoState
    {
    };
    NoStereoState stereoState (const ChainBlock&) noexcept { return {}; }
    template <typename State> void keepStereoState (State&) noexcept {}

    /** A module's batched road hides this declaration with a `struct Run : FrameRun<...>` of its own and the members

            forcedinline void takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept;
            forcedinline void finishRun (Run& run, int start, int count, const ChainBlock& block) noexcept;

        takeFrame gets each frame i of the block's run from `start` on in order (those whose mix is on, unless the
        Run takes the others too), as the stereo effect would (the right samples 0 in a mono block), for slot k of
        the Run; finishRun then runs the module's kernel over the run's `count` slots. */
    struct Run;

private:
    Module& self() noexcept { return static_cast<Module&> (*this); }
    // Whether the module hides the frame's stereoEffect or Run (asked inside the bodies, once Module is complete).
    static constexpr bool hasStereoEffect() noexcept;
    static constexpr bool hasRuns() noexcept;
    static constexpr bool hasDry() noexcept;
    // The roads themselves, templates so that instantiating the class in a module's .cpp emits only processSample
    // and processBlock, not a copy of each road as well (which would use up the compiler's budget for inlining in
    // that file). The per-sample road is inlined into both; the stereo and batched roads are functions of their
    // own, so that the registers of their loops are not shared with the per-sample road's.
    template <typename = void>
    forcedinline float sampleRoad (float x, int channel, const FramePositions& at, Extra... extra) noexcept;
    template <typename = void> forcedinline float mixOffSample (float d, float xi, const FrameValues& f) noexcept;
    template <typename = void> forcedinline void eachSample (const ChainBlock& block) noexcept;
    template <typename = void> KELVANE_NO_INLINE void stereoFrames (const ChainBlock& block) noexcept;
    template <typename = void> KELVANE_NO_INLINE void runsOfFrames (const ChainBlock& block) noexcept;
};
