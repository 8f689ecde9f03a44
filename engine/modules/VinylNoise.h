#pragma once

#include "dsp/BatchedJuceRandom.h"
#include "dsp/Lanes.h"
#include "dsp/SteppedNoise.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

/*
    The vinyl's record-surface noise, written once over its value type. With float it is one side's noise from that
    side's draws: the readable form, which the mono road runs. With FloatLanes the left side runs in lane 0 and the
    right in lane 1, each lane giving the float form's bits; lanes 2 and 3 carry values nobody reads.
*/

/** x / divisor rounded as the float division rounds it, for float x and divisor, given 1 / divisor in double: a
    quotient of two floats lies at least 2^-49 of itself from any float's rounding edge, the double product within
    2^-52 of the quotient. For FloatLanes, lanes 0 and 1 (lanes 2 and 3 come out 0). */
template <typename T> inline T quotientByProduct (T x, double inverse) noexcept
{
    return lanes::toFloat (lanes::toDouble (x) * inverse);
}

/** The random values one noise sample takes. */
template <typename T> struct VinylNoiseDraws
{
    /** The rumble rate's and the hiss's, as juce::Random::nextFloat() gives them. */
    T rate, hiss;
    /** The stepped value's and the click chance's, as juce::Random::nextInt (32768) / 32767. */
    T step, click;
};

/** One side's draws (side 0 left, 1 right) from the batch `random` is at. A batch holds the draws in the order one
    juce::Random call each gave them: the rumble rates, the stepped values, the click chances, the hiss, each left
    then right. */
inline VinylNoiseDraws<float> sideDraws (const BatchedJuceRandom<8>& random, std::size_t side) noexcept
{
    using Draws = BatchedJuceRandom<8>;
    VinylNoiseDraws<float> draws;
    draws.rate = Draws::toFloat (random.peek (side));
    draws.step = Draws::toUnit (random.peek (2 + side));
    draws.click = Draws::toUnit (random.peek (4 + side));
    draws.hiss = Draws::toFloat (random.peek (6 + side));
    return draws;
}

/** Both sides' draws from the batch `random` is at, left in lane 0 and right in lane 1. */
inline VinylNoiseDraws<FloatLanes> pairDraws (const BatchedJuceRandom<8>& random) noexcept
{
    // Each draw goes straight from its state into its lane (through an array the loads would wait on the stores),
    // four to a conversion: the rates and the hiss, then the stepped values and the click chances.
    const auto draw = [&random] (std::size_t k) { return static_cast<std::int32_t> (random.peek (k)); };
    using Draws = BatchedJuceRandom<8>;
    const FloatLanes uniform = Draws::toFloat (IntLanes::of (draw (0), draw (1), draw (6), draw (7)));
    const FloatLanes units = Draws::toUnit (IntLanes::of (draw (2), draw (3), draw (4), draw (5)));
    VinylNoiseDraws<FloatLanes> draws;
    draws.rate = uniform;
    draws.hiss = uniform.upperHalf();
    draws.step = units;
    draws.click = units.upperHalf();
    return draws;
}

/** What one noise sample takes from its draws and the age. */
template <typename T> struct VinylNoiseInputs
{
    /** The rumble's steps per sample (0..1). */
    T rate;
    /** The rumble's next value (-1..1). */
    T g;
    /** A click's size (0..1), 0 where none comes. */
    T click;
    /** White noise into the hiss low-pass. */
    T hiss;
    /** The age a (0..1), which scales the clicks, the crackle and the hiss. */
    T age;
};

/** The inputs that `draws` give at the age a (0..1), `inverseSampleRate` being 1 / the sample rate as a float. */
template <typename T>
forcedinline VinylNoiseInputs<T> noiseInputs (const VinylNoiseDraws<T>& draws, float a,
                                              double inverseSampleRate) noexcept
{
    VinylNoiseInputs<T> in;
    // The rumble steps 0.5 + 11.5 a + 2 u times a second, u uniform in 0..1 (the division by the sample rate as a
    // product, see quotientByProduct), at most once a sample.
    in.rate = lanes::clamp (quotientByProduct (2.0f * draws.rate + (0.5f + 11.5f * a), inverseSampleRate), 0.0f, 1.0f);
    in.g = 2.0f * draws.step - 1.0f;
    // A click comes with the chance p = 0.18 a each sample; a chance q below p gives a click of size q / p, uniform
    // in 0..1.
    const float p = std::clamp (0.6f * a, 0.0f, 1.0f) * 0.3f;
    in.click = lanes::keepWhere (p > draws.click, draws.click / p);
    // The hiss before its low-pass: white noise uniform in -0.08 a .. 0.08 a.
    in.hiss = (a * 0.08f) * (2.0f * draws.hiss - 1.0f);
    in.age = a;
    return in;
}

/** The noise's fixed coefficients at one sample rate. */
struct VinylNoiseCoefficients
{
    /** Highest hiss cutoff as a fraction of the sample rate, below the Nyquist frequency. */
    static constexpr double maximumCutoffRatio = 0.45;
    /** Corner of the high-pass that keeps the noise free of DC (Hz). */
    static constexpr double dcBlockerHz = 10.0;

    /** The coefficients at `sampleRate`. */
    static VinylNoiseCoefficients at (double sampleRate)
    {
        VinylNoiseCoefficients c;
        c.decay = static_cast<float> (std::exp (-1.0 / (sampleRate * 0.008)));
        // JUCE's low-pass design, its cutoff kept below the Nyquist frequency at low rates.
        const double cutoff = std::min (8000.0, sampleRate * maximumCutoffRatio);
        const auto design = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, cutoff, 0.707f);
        const float* raw = design->getRawCoefficients();
        c.b0 = raw[0];
        c.b1 = raw[1];
        c.b2 = raw[2];
        c.a1 = raw[3];
        c.a2 = raw[4];
        c.dcPole = static_cast<float> (std::exp (-juce::MathConstants<double>::twoPi * dcBlockerHz / sampleRate));
        return c;
    }

    /** The crackle envelope's factor per sample: a fall of 1 / e in 8 ms. */
    float decay = 0.0f;
    /** The hiss low-pass (8 kHz, or maximumCutoffRatio of the rate below 17.8 kHz; Q 0.707), a0 = 1. */
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    /** The DC blocker's pole. */
    float dcPole = 0.0f;
};

/** The noise's running state, and one sample of it. */
template <typename T> struct VinylNoise
{
    /** The slowly stepping random signal: the rumble, whose jumps start the crackle. */
    SteppedNoise<T> rumble;
    /** The rumble's previous value. */
    T lastRumble = 0.0f;
    /** The crackle's envelope: 1 where one starts, falling by the decay each sample after. */
    T crackle = 0.0f;
    /** The hiss low-pass's state words (transposed direct form II, as BiquadSection). */
    T hissZ1 = 0.0f, hissZ2 = 0.0f;
    /** The DC blocker's previous input and output. */
    T dcInput = 0.0f, dcOutput = 0.0f;

    /** One sample of noise from `in`. */
    forcedinline T next (const VinylNoiseInputs<T>& in, const VinylNoiseCoefficients& c) noexcept
    {
        rumble.rate = in.rate;
        const T rumbleOut = rumble.next (in.g);

        // Crackle: the envelope restarts where the rumble jumps by more than 0.1.
        crackle = lanes::select (lanes::abs (rumbleOut - lastRumble) > 0.1f, T (1.0f), crackle * c.decay);
        lastRumble = rumbleOut;

        // Hiss: the white noise through the low-pass.
        const T hiss = c.b0 * in.hiss + hissZ1;
        hissZ1 = c.b1 * in.hiss - c.a1 * hiss + hissZ2;
        hissZ2 = c.b2 * in.hiss - c.a2 * hiss;

        // Clicks up to 0.25 a, each one sample long, and the crackle up to 0.15 a of the rumble.
        const T sum = 0.25f * in.age * in.click + 0.15f * in.age * crackle * rumbleOut + hiss;

        // Without its DC (the clicks are positive only): one-pole high-pass y = x - x1 + pole * y1.
        dcOutput = sum - dcInput + c.dcPole * dcOutput;
        dcInput = sum;
        return dcOutput;
    }

    /** Clears the envelopes, the hiss filter and the DC blocker; the rumble runs on. */
    void reset() noexcept { crackle = hissZ1 = hissZ2 = dcInput = dcOutput = 0.0f; }
};

/** Calls f with each state word of all of `noises` in turn: f (a.rumble.phase, b.rumble.phase, ...), and so on. */
template <typename F, typename... Noises> void forEachStateWord (F&& f, Noises&... noises)
{
    f (noises.rumble.phase...);
    f (noises.rumble.level...);
    f (noises.rumble.carried...);
    f (noises.rumble.rate...);
    f (noises.lastRumble...);
    f (noises.crackle...);
    f (noises.hissZ1...);
    f (noises.hissZ2...);
    f (noises.dcInput...);
    f (noises.dcOutput...);
}

/** The two sides' states side by side, left in lane 0 and right in lane 1 (lanes 2 and 3 zero). */
inline VinylNoise<FloatLanes> sideBySide (const VinylNoise<float>& left, const VinylNoise<float>& right) noexcept
{
    VinylNoise<FloatLanes> pair;
    forEachStateWord ([] (FloatLanes& both, float l, float r) { both = FloatLanes::pair (l, r); }, pair, left, right);
    return pair;
}

/** Lanes 0 and 1 of `pair` back into the left and right states. */
inline void takeApart (const VinylNoise<FloatLanes>& pair, VinylNoise<float>& left, VinylNoise<float>& right) noexcept
{
    forEachStateWord (
        [] (FloatLanes both, float& l, float& r)
        {
            l = both.lane (0);
            r = both.lane (1);
        },
        pair, left, right);
}
