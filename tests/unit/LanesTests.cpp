/*
 * Checks FloatLanes, DoubleLanes and IntLanes operations against their one-value forms. Results
 * are compared as bit patterns, so the sign of zero counts and two NaNs must carry the same bits.
 * Two helper templates spread pairs from a shared list of special floats over the lanes, run a
 * vector lambda and a one-value lambda on the same inputs, and stop at the first lane that
 * differs. The later tests check NaN and signed-zero order in min and max, mask queries, choose,
 * rounding and width conversions, powers of two, exponent splitting, integer shifts, and pair
 * loads and stores.
 */
#include "dsp/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Every lane operation against the same function on one value, bit for bit: the kernels rely on the two agreeing
// (NaN, infinities and signed zeros included), whichever unit the lanes run on.

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();

// Twenty values: signed zeros, rounding ties, a value just under a tie (3.49999f), a subnormal
// (-3.0e-40f), values near overflow, both infinities and a NaN. Both helpers index this list
// modulo its size, so it must never be empty.
const std::vector<float> specialFloats{0.0f,      -0.0f,    1.0f,      -1.0f,          0.5f,       -2.5f,     1.5f,
                                       2.5f,      3.49999f, -7.5f,     1.0e-3f,        -3.0e-40f,  1.0e30f,   -1.0e30f,
                                       123456.5f, infinity, -infinity, std::nanf (""), 0.7071068f, 1.4142135f};

// memcpy copies the object representation, so 0.0f and -0.0f give different words and a NaN equals
// a NaN with the same bits, neither of which == on floats gives.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof (b));
    return b;
}

// The 64-bit twin, used by the double helper.
std::uint64_t bitsOf (double v)
{
    std::uint64_t b;
    std::memcpy (&b, &v, sizeof (b));
    return b;
}

// Runs `vectorRoad` on four lanes and `oneValueRoad` on each lane's value, for every ordered pair of special values
// spread over the lanes, and expects the same bits.
template <typename VectorRoad, typename OneValueRoad>
void expectFloatLanesAgree (const char* what, VectorRoad vectorRoad, OneValueRoad oneValueRoad)
{
    // With 20 values, the loops below run 400 ordered pairs.
    const size_t n = specialFloats.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; j += 1)
        {
            // Lanes 2 and 3 take neighbours offset by 3 and 5 (in b, by 7 and 1), wrapped modulo
            // n, so each lane gets a different pair. For example, i = 18, j = 19 gives a from
            // indices 18, 19, 1, 4 and b from 19, 18, 6, 19.
            const float a[4] = {specialFloats[i], specialFloats[j], specialFloats[(i + 3) % n],
                                specialFloats[(j + 5) % n]};
            const float b[4] = {specialFloats[j], specialFloats[i], specialFloats[(j + 7) % n],
                                specialFloats[(i + 1) % n]};
            float lanesOut[4];
            // Loads both inputs into lanes, runs the vector form once and stores all four lanes,
            // which are then checked one by one against the one-value form.
            vectorRoad (FloatLanes::load (a), FloatLanes::load (b)).store (lanesOut);
            // The cast lets a one-value lambda return another arithmetic type and still be
            // compared as float bits. ASSERT ends the test at the first mismatching lane.
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ (bitsOf (lanesOut[k]), bitsOf (static_cast<float> (oneValueRoad (a[k], b[k]))))
                    << what << " of " << a[k] << " and " << b[k] << " in lane " << k;
        }
}

// Runs the same check on two double lanes for all 400 ordered pairs. The first lane of b is y *
// 0.75, computed in double because 0.75 is a double literal.
template <typename VectorRoad, typename OneValueRoad>
void expectDoubleLanesAgree (const char* what, VectorRoad vectorRoad, OneValueRoad oneValueRoad)
{
    for (const float x : specialFloats)
        for (const float y : specialFloats)
        {
            const double a[2] = {x, y}, b[2] = {y * 0.75, x};
            double lanesOut[2];
            vectorRoad (DoubleLanes::load (a), DoubleLanes::load (b)).store (lanesOut);
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ (bitsOf (lanesOut[k]), bitsOf (static_cast<double> (oneValueRoad (a[k], b[k]))))
                    << what << " of " << a[k] << " and " << b[k] << " in lane " << k;
        }
}
} // namespace

TEST (Lanes, ArithmeticChoiceAndSignAgreeWithOneValueInEveryLane)
{
    using lanes::select;
    expectFloatLanesAgree (
        "+", [] (FloatLanes a, FloatLanes b) { return a + b; }, [] (float a, float b) { return a + b; });
    expectFloatLanesAgree (
        "-", [] (FloatLanes a, FloatLanes b) { return a - b; }, [] (float a, float b) { return a - b; });
    expectFloatLanesAgree (
        "*", [] (FloatLanes a, FloatLanes b) { return a * b; }, [] (float a, float b) { return a * b; });
    // Division by the zeros and infinities in the list yields infinities and NaNs, so both forms
    // must agree on those bits too.
    expectFloatLanesAgree (
        "/", [] (FloatLanes a, FloatLanes b) { return a / b; }, [] (float a, float b) { return a / b; });
    expectFloatLanesAgree (
        "negation", [] (FloatLanes a, FloatLanes) { return -a; }, [] (float a, float) { return -a; });
    expectFloatLanesAgree (
        "min", [] (auto a, auto b) { return lanes::min (a, b); }, [] (float a, float b) { return lanes::min (a, b); });
    expectFloatLanesAgree (
        "max", [] (auto a, auto b) { return lanes::max (a, b); }, [] (float a, float b) { return lanes::max (a, b); });
    expectFloatLanesAgree (
        "abs", [] (FloatLanes a, FloatLanes) { return lanes::abs (a); },
        [] (float a, float) { return lanes::abs (a); });
    expectFloatLanesAgree (
        "copySign", [] (auto a, auto b) { return lanes::copySign (a, b); },
        [] (float a, float b) { return lanes::copySign (a, b); });
    expectFloatLanesAgree (
        "sqrt", [] (FloatLanes a, FloatLanes) { return lanes::sqrt (a); },
        [] (float a, float) { return lanes::sqrt (a); });
    // Every comparison through select and keepWhere, and the masks' not, and, or.
    const auto choices = [] (auto a, auto b)
    {
        using T = decltype (a);
        using E = lanes::ElementOf<T>;
        // Each comparison adds its own power of two when true, so the total records which of the
        // eight held. For a = 1, b = 2 the total is 1 + 4 + 64 = 69. With a NaN operand every
        // ordered comparison fails, so only !(a < b) contributes, giving 32.
        const T t = select (a < b, T (E (1)), T (E (0))) + select (a > b, T (E (2)), T (E (0))) +
                    select (a <= b, T (E (4)), T (E (0))) + select (a >= b, T (E (8)), T (E (0))) +
                    select (a == b, T (E (16)), T (E (0))) + select (!(a < b), T (E (32)), T (E (0))) +
                    select ((a < b) | (a == b), T (E (64)), T (E (0))) +
                    select ((a <= b) & (a >= b), T (E (128)), T (E (0)));
        // keepWhere's result is added on top, so its lanes are compared as well.
        return t + lanes::keepWhere (a > b, a);
    };
    // The generic lambda serves both sides. Called with floats, it reaches the one-value overloads
    // of select and keepWhere.
    expectFloatLanesAgree ("comparisons", choices, [choices] (float a, float b) { return choices (a, b); });

    expectDoubleLanesAgree (
        "+", [] (DoubleLanes a, DoubleLanes b) { return a + b; }, [] (double a, double b) { return a + b; });
    expectDoubleLanesAgree (
        "*", [] (DoubleLanes a, DoubleLanes b) { return a * b; }, [] (double a, double b) { return a * b; });
    expectDoubleLanesAgree (
        "/", [] (DoubleLanes a, DoubleLanes b) { return a / b; }, [] (double a, double b) { return a / b; });
    expectDoubleLanesAgree (
        "-", [] (DoubleLanes a, DoubleLanes b) { return a - b; }, [] (double a, double b) { return a - b; });
    expectDoubleLanesAgree (
        "min", [] (auto a, auto b) { return lanes::min (a, b); },
        [] (double a, double b) { return lanes::min (a, b); });
    expectDoubleLanesAgree (
        "max", [] (auto a, auto b) { return lanes::max (a, b); },
        [] (double a, double b) { return lanes::max (a, b); });
    expectDoubleLanesAgree (
        "copySign", [] (auto a, auto b) { return lanes::copySign (-a, b); },
        [] (double a, double b) { return lanes::copySign (-a, b); });
    // Taking abs before sqrt means only NaN inputs give a NaN root here.
    expectDoubleLanesAgree (
        "sqrt and abs", [] (DoubleLanes a, DoubleLanes) { return lanes::sqrt (lanes::abs (a)); },
        [] (double a, double) { return lanes::sqrt (lanes::abs (a)); });
    expectDoubleLanesAgree ("comparisons", choices, [choices] (double a, double b) { return choices (a, b); });
}

TEST (Lanes, MinAndMaxFollowTheVectorUnitsOnNaNAndSignedZeros)
{
    // The second operand wins when the comparison fails: NaN in either place, or two zeros of either sign.
    const float nan = std::nanf ("");
    EXPECT_EQ (bitsOf (lanes::min (nan, 1.0f)), bitsOf (1.0f));
    EXPECT_TRUE (std::isnan (lanes::min (1.0f, nan)));
    // For max (-0, 0), the test -0 > 0 fails, so the second operand, +0, comes back. Swapped, the
    // result is -0, which only the bit comparison can tell apart.
    EXPECT_EQ (bitsOf (lanes::max (-0.0f, 0.0f)), bitsOf (0.0f));
    EXPECT_EQ (bitsOf (lanes::max (0.0f, -0.0f)), bitsOf (-0.0f));
    // The vector form must make the same NaN choice in its first lane.
    EXPECT_EQ (bitsOf (lanes::min (FloatLanes (nan), FloatLanes (1.0f)).first()), bitsOf (1.0f));
}

TEST (Lanes, MasksTellAnyAndAllLanes)
{
    const auto x = FloatLanes::of (1.0f, 5.0f, -2.0f, 7.0f);
    EXPECT_TRUE (lanes::any (x > FloatLanes (6.0f)));
    EXPECT_FALSE (lanes::all (x > FloatLanes (6.0f)));
    EXPECT_TRUE (lanes::all (x < FloatLanes (8.0f)));
    EXPECT_FALSE (lanes::any (x > FloatLanes (8.0f)));
    // bits() puts lane k's result in bit k. Lanes 0, 1 and 3 hold positive values, so the result
    // is 0b1011.
    EXPECT_EQ ((x > FloatLanes (0.0f)).bits(), 0b1011);
    const auto d = DoubleLanes::of (1.0, -1.0);
    // Only lane 0 of (1, -1) is positive, so only bit 0 is set.
    EXPECT_EQ ((d > DoubleLanes (0.0)).bits(), 0b01);
    EXPECT_FALSE (lanes::all (d > DoubleLanes (0.0)));
    EXPECT_TRUE (lanes::any (!(d > DoubleLanes (0.0))));
    // choose computes only the chosen branch for one value, and gives both branches' lanes for lanes.
    int calls = 0;
    const float one = lanes::choose (
        true,
        [&]
        {
            ++calls;
            return 1.0f;
        },
        [&]
        {
            ++calls;
            return 2.0f;
        });
    EXPECT_EQ (one, 1.0f);
    // With a plain bool, only the chosen lambda may run, so calls stays at one.
    EXPECT_EQ (calls, 1);
    const auto chosen = lanes::choose (
        x > FloatLanes (2.0f), [] { return FloatLanes (1.0f); }, [] { return FloatLanes (2.0f); });
    // x > 2 holds in lanes 1 and 3 only, so lane 0 takes the second branch's 2 and lane 1 the
    // first's 1.
    EXPECT_EQ (chosen.lane (0), 2.0f);
    EXPECT_EQ (chosen.lane (1), 1.0f);
}

TEST (Lanes, ConversionsRoundAsTheOneValueFormsDo)
{
    // Nearest with ties to even, truncation toward zero; the integers back exactly.
    const float values[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, -2.5f, 3.7f, -3.7f, 2097151.5f, -126.0f, 127.49f, 0.0f};
    for (const float v : values)
    {
        // For example, v = 2.5 gives lanes 2.5, -2.5, 1.25, 3.5. With ties to even these round to
        // 2, -2, 1, 4 and truncate to 2, -2, 1, 3.
        const float l[4] = {v, -v, v * 0.5f, v + 1.0f};
        const IntLanes rounded = lanes::roundToInt (FloatLanes::load (l));
        const IntLanes truncated = lanes::truncateToInt (FloatLanes::load (l));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (rounded.lane (k), lanes::roundToInt (l[k])) << l[k];
            // std::nearbyint follows the default rounding mode, nearest with ties to even, which
            // the lane rounding must match.
            EXPECT_EQ (rounded.lane (k), static_cast<std::int32_t> (std::nearbyint (l[k]))) << l[k];
            EXPECT_EQ (truncated.lane (k), lanes::truncateToInt (l[k])) << l[k];
            // Every rounded value here stays below 2^24, so converting it back to float is exact.
            EXPECT_EQ (FloatLanes (rounded).lane (k), static_cast<float> (rounded.lane (k)));
        }
        const DoubleLanes d = DoubleLanes::of (v, -3.0 * v);
        const IntLanes fromDoubles = lanes::roundToInt (d);
        EXPECT_EQ (fromDoubles.lane (0), lanes::roundToInt (static_cast<double> (v))) << v;
        EXPECT_EQ (fromDoubles.lane (1), lanes::roundToInt (-3.0 * v)) << v;
        EXPECT_EQ (DoubleLanes (fromDoubles).lane (1), static_cast<double> (fromDoubles.lane (1)));
    }

    // Float to double and back, two lanes or four.
    const auto x = FloatLanes::of (0.1f, -3.0e-40f, 1.0e30f, infinity);
    const DoubleLanes wide = lanes::toDouble (x);
    EXPECT_EQ (wide.lane (0), lanes::toDouble (0.1f));
    EXPECT_EQ (wide.lane (1), lanes::toDouble (-3.0e-40f));
    // Both double lanes of the first argument fill lanes 0 and 1, and the second fills lanes 2 and
    // 3. 1.0e300 lies above float's range and -1.0e-50 below its smallest subnormal, so overflow
    // and underflow must match as well.
    const FloatLanes narrow = lanes::toFloat (DoubleLanes::of (0.1, 1.0e300), DoubleLanes::of (-1.0e-50, 1.0 / 3.0));
    const double narrowFrom[4] = {0.1, 1.0e300, -1.0e-50, 1.0 / 3.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (bitsOf (narrow.lane (k)), bitsOf (lanes::toFloat (narrowFrom[k]))) << k;
    // Built from a single DoubleLanes, the upper lanes are expected to hold zero.
    EXPECT_EQ (lanes::toFloat (DoubleLanes::of (0.1, 0.2)).lane (2), 0.0f);
}

TEST (Lanes, PowersOfTwoAndExponentsComeFromTheBits)
{
    for (const int n : {-126, -100, -1, 0, 1, 23, 126})
    {
        EXPECT_EQ (lanes::powerOfTwo<float> (n), std::ldexp (1.0f, n)) << n;
        // The lanes mix n, 0, -n and 3, so lane 2 checks the negated exponent in the same call.
        EXPECT_EQ (lanes::powerOfTwo<FloatLanes> (IntLanes::of (n, 0, -n, 3)).lane (0), std::ldexp (1.0f, n)) << n;
        EXPECT_EQ (lanes::powerOfTwo<FloatLanes> (IntLanes::of (n, 0, -n, 3)).lane (2), std::ldexp (1.0f, -n)) << n;
    }
    // 127 is float's largest finite exponent.
    EXPECT_EQ (lanes::powerOfTwo<FloatLanes> (IntLanes (127)).lane (3), lanes::powerOfTwo<float> (127));
    for (const int n : {-1022, -500, 0, 52, 1023})
    {
        EXPECT_EQ (lanes::powerOfTwo<double> (n), std::ldexp (1.0, n)) << n;
        EXPECT_EQ (lanes::powerOfTwo<DoubleLanes> (IntLanes::of (7, n, 0, 0)).lane (1), std::ldexp (1.0, n)) << n;
    }
    for (const double x : {1.0e-300, 0.2317, 1.0, 1.4142135623730951, 1.9999999999999998, 3.0, 1234.5, 1.0e300})
    {
        double mantissa = 0.0;
        const double exponent = lanes::splitExponent (x, mantissa);
        // The split must be exact and put the mantissa in [1, 2). For example, 3.0 splits into 1.5
        // and 1, and the 0.5 in lane 0 splits into 1.0 and -1.
        EXPECT_EQ (std::ldexp (mantissa, static_cast<int> (exponent)), x);
        EXPECT_GE (mantissa, 1.0);
        EXPECT_LT (mantissa, 2.0);
        DoubleLanes laneMantissa;
        const DoubleLanes laneExponent = lanes::splitExponent (DoubleLanes::of (0.5, x), laneMantissa);
        EXPECT_EQ (laneExponent.lane (1), exponent) << x;
        EXPECT_EQ (laneMantissa.lane (1), mantissa) << x;
        EXPECT_EQ (laneExponent.lane (0), -1.0);
    }
}

// Shifting -1 right by 16 gives 0xffff rather than -1, so the shift fills with zeros. -1 + 1 wraps
// to 0, and upperHalf moves lanes 2 and 3 (65536 and 3) down to lanes 0 and 1.
TEST (Lanes, IntegerLanesShiftAsUnsigned)
{
    const auto v = IntLanes::of (-1, 0x12345678, 65536, 3);
    const auto right = v.shiftedRight<16>();
    EXPECT_EQ (right.lane (0), 0xffff);
    EXPECT_EQ (right.lane (1), 0x1234);
    EXPECT_EQ (v.shiftedLeft<4>().lane (3), 48);
    EXPECT_EQ ((v & IntLanes (0xffff)).lane (1), 0x5678);
    EXPECT_EQ ((v + IntLanes (1)).lane (0), 0);
    EXPECT_EQ (v.upperHalf().lane (0), 65536);
    EXPECT_EQ (v.upperHalf().lane (1), 3);
}

TEST (Lanes, LoadsAndStoresKeepLaneOrder)
{
    const float stereo[2] = {0.25f, -0.75f};
    const auto pair = FloatLanes::loadPair (stereo);
    EXPECT_EQ (pair.lane (0), 0.25f);
    EXPECT_EQ (pair.lane (1), -0.75f);
    // loadPair fills lanes 0 and 1 from memory and leaves zero in lane 2.
    EXPECT_EQ (pair.lane (2), 0.0f);
    float out[2] = {};
    (pair * 2.0f).storePair (out);
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (out[1], -1.5f);
    EXPECT_EQ (FloatLanes::pair (1.0f, 2.0f).lane (1), 2.0f);
    EXPECT_EQ (FloatLanes::of (1.0f, 2.0f, 3.0f, 4.0f).first(), 1.0f);
    EXPECT_EQ (DoubleLanes::of (1.0, 2.0).lane (1), 2.0);
}
