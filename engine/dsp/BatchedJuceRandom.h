#pragma once

#include <juce_core/juce_core.h>

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

/** juce::Random's sequence (its 48-bit linear congruential generator), drawn N values at a time. Each value's state is
    formed from the batch's starting state by a precomputed jump of its own, so the N multiplications run side by side
    instead of each waiting for the one before, as N calls of juce::Random::nextInt() do. */
template <std::size_t N> class BatchedJuceRandom
{
public:
    /** Starts where a juce::Random seeded from the system would. */
    BatchedJuceRandom() : BatchedJuceRandom (juce::Random().getSeed()) {}
    /** Starts where juce::Random (seed) would. */
    explicit BatchedJuceRandom (std::int64_t seed) noexcept { setSeed (seed); }

    /** Restarts the sequence as juce::Random::setSeed does. */
    void setSeed (std::int64_t seed) noexcept { state = static_cast<std::uint64_t> (seed) & mask; }

    /** The next N values of juce::Random::nextInt(), as unsigned 32-bit integers. */
    std::array<std::uint32_t, N> next() noexcept
    {
        std::array<std::uint32_t, N> values{};
        for (std::size_t k = 0; k < N; ++k)
            values[k] = peek (k);
        skip();
        return values;
    }

    /** Value k (0..N - 1) of the batch next() would return, the generator left where it is. */
    std::uint32_t peek (std::size_t k) const noexcept
    {
        return static_cast<std::uint32_t> (((state * jumps[k].multiplier + jumps[k].increment) & mask) >> 16);
    }

    /** Moves the generator past one batch. */
    void skip() noexcept { state = (state * jumps[N - 1].multiplier + jumps[N - 1].increment) & mask; }

    /** juce::Random::nextFloat() of a drawn value: 0..1, 1 itself excluded. */
    static float toFloat (std::uint32_t value) noexcept
    {
        const float result = static_cast<float> (value) * (1.0f / 4294967296.0f); // a division by 2^32, exactly
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    /** toFloat of four drawn values. Each 32-bit value is converted as its two 16-bit halves, each exact in a float,
        so the sum rounds once, as the conversion of the whole value does. */
    static __m128 toFloats (__m128i values) noexcept
    {
        const __m128 high = _mm_cvtepi32_ps (_mm_srli_epi32 (values, 16));
        const __m128 low = _mm_cvtepi32_ps (_mm_and_si128 (values, _mm_set1_epi32 (0xffff)));
        const __m128 result = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (high, _mm_set1_ps (65536.0f)), low),
                                          _mm_set1_ps (1.0f / 4294967296.0f));
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 top = _mm_cmpeq_ps (result, one);
        return _mm_or_ps (_mm_and_ps (top, _mm_set1_ps (1.0f - std::numeric_limits<float>::epsilon())),
                          _mm_andnot_ps (top, result));
    }

    /** nextInt (32768) / 32767 of four drawn values, in 0..1 both ends included, rounded as the float division
        rounds: in double the product by 1 / 32767 lies far closer to the quotient than any float's rounding edge. */
    static __m128 toUnits (__m128i values) noexcept
    {
        const __m128i k = _mm_srli_epi32 (values, 17);
        const __m128d inverse = _mm_set1_pd (1.0 / 32767.0);
        const __m128 low = _mm_cvtpd_ps (_mm_mul_pd (_mm_cvtepi32_pd (k), inverse));
        const __m128 high = _mm_cvtpd_ps (_mm_mul_pd (_mm_cvtepi32_pd (_mm_unpackhi_epi64 (k, k)), inverse));
        return _mm_movelh_ps (low, high);
    }

    /** juce::Random::nextInt (maxValue) of a drawn value: 0..maxValue - 1. */
    static int below (std::uint32_t value, int maxValue) noexcept
    {
        return static_cast<int> ((static_cast<std::uint64_t> (value) * static_cast<std::uint64_t> (maxValue)) >> 32);
    }

private:
    static constexpr std::uint64_t mask = 0xffffffffffffull;
    static constexpr std::uint64_t multiplier = 0x5deece66dull;

    struct Jump
    {
        std::uint64_t multiplier, increment;
    };

    // Jump k applies the step s -> s * multiplier + 11 (mod 2^48) k + 1 times.
    static constexpr std::array<Jump, N> makeJumps() noexcept
    {
        std::array<Jump, N> result{};
        std::uint64_t m = 1, c = 0;
        for (std::size_t k = 0; k < N; ++k)
        {
            m = (m * multiplier) & mask;
            c = (c * multiplier + 11) & mask;
            result[k] = {m, c};
        }
        return result;
    }

    static constexpr std::array<Jump, N> jumps = makeJumps();
    std::uint64_t state = 0;
};
