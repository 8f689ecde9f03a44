#pragma once

#include "dsp/FastMath.h"
#include "dsp/GainParabola.h"

/*
    The gains of a module that mixes a dry signal with a wet one whose level follows a volume: at each position the
    output is x * (a + b * w), a the dry part with both gains, b the wet part and w the module's own weight of the
    position (an edge fade, an envelope read). A cell of `step` positions holds a and b exact at its start, middle
    and end and on parabolas in between (GainParabola.h); the modules choose the step so that the parabolas stay
    within gainBudget of the exact gains.
*/

namespace gain_cell
{
/** What the parabolas may add to the gain, so to the output of a full-scale signal. */
inline constexpr double gainBudget = 2.0e-6;
/** ln (10) / 20: a value in dB times this is the natural log of its gain. */
inline constexpr double nepersPerDecibel = 0.11512925464970229;
} // namespace gain_cell

/** The gains at one position. */
struct PointGains
{
    float a = 0.0f, b = 0.0f;
    /** The mix's fast path: the output is x * a, b is 0. */
    bool quiet = false;
    /** The volume at its lowest: b is 0. */
    bool silent = false;

    /** For input and output gains multiplied into `gains`, a mix of `mixPercent` (`quiet` where the module takes
        its fast path there) and a volume of `volumeDb`, silent at -60.1 dB and below. */
    static PointGains of (float gains, float mixPercent, bool quiet, float volumeDb) noexcept
    {
        PointGains g;
        g.quiet = quiet;
        g.silent = volumeDb <= -60.1f;
        if (quiet)
        {
            g.a = gains;
            return g;
        }
        g.a = gains * (1.0f - mixPercent / 100.0f);
        g.b = g.silent ? 0.0f : gains * (mixPercent / 100.0f) * fastDecibelsToGain (volumeDb);
        return g;
    }
};

/** One cell's gains: a and b on the parabolas through their exact values at the cell's start, middle and end. */
struct GainCell
{
    /** a and b by offset into the cell; computed for a smooth cell only. */
    GainParabola a, b;
    /** The gains at the cell's end, where the next cell starts. */
    PointGains end;
    /** False for a cell of one position, whose end is not computed. */
    bool endKnown = false;
    /** The flags agree at both ends: only then do the parabolas stand for the gains in between. */
    bool smooth = true;

    /** The cell of `step` positions through `start`, `middle` and `end`; a cell of one position holds `start`. */
    static GainCell through (const PointGains& start, const PointGains& middle, const PointGains& end,
                             int step) noexcept
    {
        GainCell cell;
        if (step < 2)
        {
            cell.a = GainParabola::through (start.a, 0.0f, 0.0f, 1);
            cell.b = GainParabola::through (start.b, 0.0f, 0.0f, 1);
            return cell;
        }
        cell.end = end;
        cell.endKnown = true;
        cell.smooth = smoothBetween (start, end);
        if (cell.smooth)
        {
            cell.a = GainParabola::through (start.a, middle.a, end.a, step);
            cell.b = GainParabola::through (start.b, middle.b, end.b, step);
        }
        return cell;
    }

    /** True when a cell from `start` to `end` is smooth: its middle is needed only then. */
    static bool smoothBetween (const PointGains& start, const PointGains& end) noexcept
    {
        return start.quiet == end.quiet && start.silent == end.silent;
    }

    /** a + b * weight at offsets x into the cell (float or FloatLanes). */
    template <typename T> T gainAt (T x, T weight) const noexcept { return a.at (x) + b.at (x) * weight; }
    /** a + b * weight at offset j. */
    float gainAt (int j, float weight) const noexcept { return gainAt (static_cast<float> (j), weight); }
};
