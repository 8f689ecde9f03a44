#pragma once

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
    float processSample (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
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
