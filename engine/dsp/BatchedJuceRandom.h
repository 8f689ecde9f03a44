#pragma once

#include "dsp/Lanes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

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

    /** juce::Random::nextFloat() of drawn values, one (std::uint32_t) or four (IntLanes): 0..1, 1 itself excluded. */
    template <typename Draws> static auto toFloat (Draws values) noexcept
    {
        const auto result = lanes::unsignedToFloat (values) * (1.0f / 4294967296.0f); // a division by 2^32, exactly
        using T = std::remove_const_t<decltype (result)>;
        // The top draws round up to 1, which nextFloat moves just below it.
        return lanes::select (result == 1.0f, T (1.0f - std::numeric_limits<float>::epsilon()), result);
    }

    /** juce::Random::nextInt (32768) / 32767 of a drawn value: 0..1 both ends included, rounded as the float
        division rounds: in double the product by 1 / 32767 lies far closer to the quotient than any float's
        rounding edge. */
    static float toUnit (std::uint32_t value) noexcept
    {
        return static_cast<float> (static_cast<double> (below (value, 32768)) * inverseOf32767);
    }

    /** toUnit of four drawn values. */
    static FloatLanes toUnit (IntLanes values) noexcept
    {
        const IntLanes k = values.shiftedRight<17>(); // below (value, 32768) of each
        return lanes::toFloat (DoubleLanes (k) * inverseOf32767, DoubleLanes (k.upperHalf()) * inverseOf32767);
    }

    /** juce::Random::nextInt (maxValue) of a drawn value: 0..maxValue - 1. */
    static int below (std::uint32_t value, int maxValue) noexcept
    {
        return static_cast<int> ((static_cast<std::uint64_t> (value) * static_cast<std::uint64_t> (maxValue)) >> 32);
    }

private:
    static constexpr std::uint64_t mask = 0xffffffffffffull;
    static constexpr std::uint64_t multiplier = 0x5deece66dull;
    static constexpr double inverseOf32767 = 1.0 / 32767.0;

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
