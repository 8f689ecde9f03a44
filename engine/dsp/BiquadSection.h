#pragma once

/** A section's two state words: one channel's (float), or those of channels side by side (FloatLanes). */
template <typename T> struct BiquadState
{
    T z1{}, z2{};
};

/** One second-order section in transposed direct form II, coefficients normalised so that a0 = 1. A
    default-constructed section passes its input unchanged. */
struct BiquadSection
{
    /** Feed-forward coefficients. */
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    /** Feedback coefficients (a0 = 1 implied). */
    float a1 = 0.0f, a2 = 0.0f;
    /** State words. */
    float z1 = 0.0f, z2 = 0.0f;

    /** Filters one sample. */
    float processSample (float x) noexcept { return filter (x, z1, z2); }

    /** Filters x, one sample or channels side by side in lanes, with these coefficients and the state words
        `s1` and `s2`, which it advances: for lanes, processSample's operations lane by lane. */
    template <typename T> T filter (T x, T& s1, T& s2) const noexcept
    {
        const T y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** Clears the state words; the coefficients stay. */
    void reset() noexcept { z1 = z2 = 0.0f; }

    /** Takes another section's coefficients, keeping this section's state. */
    void copyCoefficients (const BiquadSection& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }
};
