#pragma once

/*
    The one vocabulary for vector code: FloatLanes (four floats), DoubleLanes (two doubles) and IntLanes (four 32-bit
    integers), with the masks their comparisons give, on SIMDe's SSE2 interface. On x86-64 that is SSE2 itself, on
    ARM it is NEON and anywhere else plain C, so the same source builds and gives the same bits on every CPU.

    A kernel is written once, as a template over its value type, with the operators and the functions in namespace
    `lanes`, each of which is defined for float and double too. Instantiated with float or double it is the
    readable one-value road and the reference its tests hold the vector road to; with FloatLanes or DoubleLanes it
    runs the same operations lane by lane, so each lane gives the one-value road's bits. Where a scalar road must
    branch (a library fallback, a rare step), the vector road takes the lanes apart with lane() and rebuilds them.

    Comparisons give a mask, not a bool: lanes::select (mask, a, b) takes a where the mask is set, else b; for the
    one-value types the mask is a bool. min and max follow the vector units (a < b ? a : b, a > b ? a : b), so NaN and
    signed zeros come out alike on both roads. Where SIMDe's portable forms depart from SSE2's rules (the doubles'
    min, max and rounding), the functions here keep SSE2's on every CPU, and tests check each against its one-value
    form.
*/

#include <simde/x86/sse2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

class FloatMask;
class DoubleMask;

/** Four 32-bit integers side by side, for the bit-level steps of the fast maths and the noise generators. */
class IntLanes
{
public:
    static constexpr int size = 4;

    IntLanes() noexcept = default;
    /** Every lane `value`. */
    IntLanes (std::int32_t value) noexcept : v (simde_mm_set1_epi32 (value)) {}
    explicit IntLanes (simde__m128i raw) noexcept : v (raw) {}
    /** Lane 0 `a`, lane 1 `b` and so on. */
    static IntLanes of (std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept
    {
        return IntLanes (simde_mm_setr_epi32 (a, b, c, d));
    }

    /** Lane `k` (0..3). */
    std::int32_t lane (int k) const noexcept
    {
        std::int32_t values[size];
        simde_mm_storeu_si128 (reinterpret_cast<simde__m128i*> (values), v);
        return values[k];
    }

    friend IntLanes operator+ (IntLanes a, IntLanes b) noexcept { return IntLanes (simde_mm_add_epi32 (a.v, b.v)); }
    friend IntLanes operator- (IntLanes a, IntLanes b) noexcept { return IntLanes (simde_mm_sub_epi32 (a.v, b.v)); }
    friend IntLanes operator& (IntLanes a, IntLanes b) noexcept { return IntLanes (simde_mm_and_si128 (a.v, b.v)); }
    friend IntLanes operator| (IntLanes a, IntLanes b) noexcept { return IntLanes (simde_mm_or_si128 (a.v, b.v)); }

    /** Each lane shifted left by `bits`. */
    template <int bits> IntLanes shiftedLeft() const noexcept { return IntLanes (simde_mm_slli_epi32 (v, bits)); }
    /** Each lane shifted right by `bits`, zeros coming in (the lanes read as unsigned). */
    template <int bits> IntLanes shiftedRight() const noexcept { return IntLanes (simde_mm_srli_epi32 (v, bits)); }
    /** Lanes 2 and 3 moved to lanes 0 and 1 (and kept in 2 and 3). */
    IntLanes upperHalf() const noexcept { return IntLanes (simde_mm_unpackhi_epi64 (v, v)); }

    simde__m128i v = simde_mm_setzero_si128();
};

/** Four floats side by side. A float converts to the four lanes all holding it. */
class FloatLanes
{
public:
    using Element = float;
    using Mask = FloatMask;
    static constexpr int size = 4;

    FloatLanes() noexcept = default;
    /** Every lane `value`. */
    FloatLanes (float value) noexcept : v (simde_mm_set1_ps (value)) {}
    explicit FloatLanes (simde__m128 raw) noexcept : v (raw) {}
    /** The integers as floats, rounded as a conversion of each rounds. */
    explicit FloatLanes (IntLanes n) noexcept : v (simde_mm_cvtepi32_ps (n.v)) {}

    /** Lane 0 `a`, lane 1 `b` and so on. */
    static FloatLanes of (float a, float b, float c, float d) noexcept
    {
        return FloatLanes (simde_mm_setr_ps (a, b, c, d));
    }
    /** Lane 0 `left`, lane 1 `right`, lanes 2 and 3 zero: a stereo frame. */
    static FloatLanes pair (float left, float right) noexcept { return of (left, right, 0.0f, 0.0f); }
    /** Lanes 0 and 1 of `first`, then lanes 0 and 1 of `second`: two stereo frames side by side. */
    static FloatLanes joinPairs (FloatLanes first, FloatLanes second) noexcept
    {
        return FloatLanes (simde_mm_movelh_ps (first.v, second.v));
    }
    /** Four floats from `p` (any alignment). */
    static FloatLanes load (const float* p) noexcept { return FloatLanes (simde_mm_loadu_ps (p)); }
    /** p[0] and p[1] into lanes 0 and 1, lanes 2 and 3 zero. */
    static FloatLanes loadPair (const float* p) noexcept
    {
        return FloatLanes (simde_mm_castpd_ps (simde_mm_load_sd (reinterpret_cast<const double*> (p))));
    }

    /** Writes the four lanes to `p` (any alignment). */
    void store (float* p) const noexcept { simde_mm_storeu_ps (p, v); }
    /** Writes lanes 0 and 1 to p[0] and p[1]. */
    void storePair (float* p) const noexcept { simde_mm_storel_pi (reinterpret_cast<simde__m64*> (p), v); }
    /** Writes lane 0 to `left` and lane 1 to `right`. */
    void storePair (float& left, float& right) const noexcept
    {
        left = lane (0);
        right = lane (1);
    }
    /** Lane `k` (0..3). */
    float lane (int k) const noexcept
    {
        float values[size];
        store (values);
        return values[k];
    }
    /** Lane 0. */
    float first() const noexcept { return simde_mm_cvtss_f32 (v); }
    /** Lanes 2 and 3 moved to lanes 0 and 1 (and kept in 2 and 3). */
    FloatLanes upperHalf() const noexcept { return FloatLanes (simde_mm_movehl_ps (v, v)); }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return FloatLanes (simde_mm_add_ps (a.v, b.v));
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return FloatLanes (simde_mm_sub_ps (a.v, b.v));
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return FloatLanes (simde_mm_mul_ps (a.v, b.v));
    }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept
    {
        return FloatLanes (simde_mm_div_ps (a.v, b.v));
    }
    /** The sign bit flipped, as -x does. */
    FloatLanes operator-() const noexcept { return FloatLanes (simde_mm_xor_ps (v, simde_mm_set1_ps (-0.0f))); }
    FloatLanes& operator+= (FloatLanes b) noexcept { return *this = *this + b; }
    FloatLanes& operator-= (FloatLanes b) noexcept { return *this = *this - b; }
    FloatLanes& operator*= (FloatLanes b) noexcept { return *this = *this * b; }

    friend FloatMask operator<(FloatLanes a, FloatLanes b) noexcept;
    friend FloatMask operator> (FloatLanes a, FloatLanes b) noexcept;
    friend FloatMask operator<= (FloatLanes a, FloatLanes b) noexcept;
    friend FloatMask operator>= (FloatLanes a, FloatLanes b) noexcept;
    friend FloatMask operator== (FloatLanes a, FloatLanes b) noexcept;

    simde__m128 v = simde_mm_setzero_ps();
};

/** Two doubles side by side. A double converts to both lanes holding it. */
class DoubleLanes
{
public:
    using Element = double;
    using Mask = DoubleMask;
    static constexpr int size = 2;

    DoubleLanes() noexcept = default;
    /** Both lanes `value`. */
    DoubleLanes (double value) noexcept : v (simde_mm_set1_pd (value)) {}
    explicit DoubleLanes (simde__m128d raw) noexcept : v (raw) {}
    /** Lanes 0 and 1 of the integers, exactly. */
    explicit DoubleLanes (IntLanes n) noexcept : v (simde_mm_cvtepi32_pd (n.v)) {}
    /** Lanes 0 and 1 of the floats, exactly. */
    explicit DoubleLanes (FloatLanes x) noexcept : v (simde_mm_cvtps_pd (x.v)) {}

    /** Lane 0 `a`, lane 1 `b`. */
    static DoubleLanes of (double a, double b) noexcept { return DoubleLanes (simde_mm_set_pd (b, a)); }
    /** Two doubles from `p` (any alignment). */
    static DoubleLanes load (const double* p) noexcept { return DoubleLanes (simde_mm_loadu_pd (p)); }

    /** Writes both lanes to `p` (any alignment). */
    void store (double* p) const noexcept { simde_mm_storeu_pd (p, v); }
    /** Lane `k` (0 or 1). */
    double lane (int k) const noexcept
    {
        double values[size];
        store (values);
        return values[k];
    }

    friend DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept
    {
        return DoubleLanes (simde_mm_add_pd (a.v, b.v));
    }
    friend DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept
    {
        return DoubleLanes (simde_mm_sub_pd (a.v, b.v));
    }
    friend DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept
    {
        return DoubleLanes (simde_mm_mul_pd (a.v, b.v));
    }
    friend DoubleLanes operator/ (DoubleLanes a, DoubleLanes b) noexcept
    {
        return DoubleLanes (simde_mm_div_pd (a.v, b.v));
    }
    /** The sign bit flipped, as -x does. */
    DoubleLanes operator-() const noexcept { return DoubleLanes (simde_mm_xor_pd (v, simde_mm_set1_pd (-0.0))); }
    DoubleLanes& operator+= (DoubleLanes b) noexcept { return *this = *this + b; }
    DoubleLanes& operator-= (DoubleLanes b) noexcept { return *this = *this - b; }
    DoubleLanes& operator*= (DoubleLanes b) noexcept { return *this = *this * b; }

    friend DoubleMask operator<(DoubleLanes a, DoubleLanes b) noexcept;
    friend DoubleMask operator> (DoubleLanes a, DoubleLanes b) noexcept;
    friend DoubleMask operator<= (DoubleLanes a, DoubleLanes b) noexcept;
    friend DoubleMask operator>= (DoubleLanes a, DoubleLanes b) noexcept;
    friend DoubleMask operator== (DoubleLanes a, DoubleLanes b) noexcept;

    simde__m128d v = simde_mm_setzero_pd();
};

/** Per lane of FloatLanes, all bits set (true) or none (false). */
class FloatMask
{
public:
    explicit FloatMask (simde__m128 raw) noexcept : v (raw) {}

    friend FloatMask operator& (FloatMask a, FloatMask b) noexcept { return FloatMask (simde_mm_and_ps (a.v, b.v)); }
    friend FloatMask operator| (FloatMask a, FloatMask b) noexcept { return FloatMask (simde_mm_or_ps (a.v, b.v)); }
    FloatMask operator!() const noexcept
    {
        return FloatMask (
            simde_mm_castsi128_ps (simde_mm_xor_si128 (simde_mm_castps_si128 (v), simde_mm_set1_epi32 (-1))));
    }
    /** Bit k set where lane k is. */
    int bits() const noexcept { return simde_mm_movemask_ps (v); }

    simde__m128 v;
};

/** Per lane of DoubleLanes, all bits set (true) or none (false). */
class DoubleMask
{
public:
    explicit DoubleMask (simde__m128d raw) noexcept : v (raw) {}

    friend DoubleMask operator& (DoubleMask a, DoubleMask b) noexcept
    {
        return DoubleMask (simde_mm_and_pd (a.v, b.v));
    }
    friend DoubleMask operator| (DoubleMask a, DoubleMask b) noexcept { return DoubleMask (simde_mm_or_pd (a.v, b.v)); }
    DoubleMask operator!() const noexcept
    {
        return DoubleMask (
            simde_mm_castsi128_pd (simde_mm_xor_si128 (simde_mm_castpd_si128 (v), simde_mm_set1_epi32 (-1))));
    }
    /** Bit k set where lane k is. */
    int bits() const noexcept { return simde_mm_movemask_pd (v); }

    simde__m128d v;
};

inline FloatMask operator<(FloatLanes a, FloatLanes b) noexcept { return FloatMask (simde_mm_cmplt_ps (a.v, b.v)); }
inline FloatMask operator> (FloatLanes a, FloatLanes b) noexcept { return FloatMask (simde_mm_cmpgt_ps (a.v, b.v)); }
inline FloatMask operator<= (FloatLanes a, FloatLanes b) noexcept { return FloatMask (simde_mm_cmple_ps (a.v, b.v)); }
inline FloatMask operator>= (FloatLanes a, FloatLanes b) noexcept { return FloatMask (simde_mm_cmpge_ps (a.v, b.v)); }
inline FloatMask operator== (FloatLanes a, FloatLanes b) noexcept { return FloatMask (simde_mm_cmpeq_ps (a.v, b.v)); }
inline DoubleMask operator<(DoubleLanes a, DoubleLanes b) noexcept { return DoubleMask (simde_mm_cmplt_pd (a.v, b.v)); }
inline DoubleMask operator> (DoubleLanes a, DoubleLanes b) noexcept
{
    return DoubleMask (simde_mm_cmpgt_pd (a.v, b.v));
}
inline DoubleMask operator<= (DoubleLanes a, DoubleLanes b) noexcept
{
    return DoubleMask (simde_mm_cmple_pd (a.v, b.v));
}
inline DoubleMask operator>= (DoubleLanes a, DoubleLanes b) noexcept
{
    return DoubleMask (simde_mm_cmpge_pd (a.v, b.v));
}
inline DoubleMask operator== (DoubleLanes a, DoubleLanes b) noexcept
{
    return DoubleMask (simde_mm_cmpeq_pd (a.v, b.v));
}

namespace lanes
{
namespace detail
{
template <typename T> struct Traits
{
    using Element = typename T::Element;
    using Mask = typename T::Mask;
    using Int = IntLanes;
    static constexpr int size = T::size;
};
template <> struct Traits<float>
{
    using Element = float;
    using Mask = bool;
    using Int = std::int32_t;
    static constexpr int size = 1;
};
template <> struct Traits<double>
{
    using Element = double;
    using Mask = bool;
    using Int = std::int32_t;
    static constexpr int size = 1;
};
} // namespace detail

/** The type of one lane of T: float for float and FloatLanes, double for double and DoubleLanes. */
template <typename T> using ElementOf = typename detail::Traits<T>::Element;
/** What T's comparisons give: bool for one value, a mask for lanes. */
template <typename T> using MaskOf = typename detail::Traits<T>::Mask;
/** Whole numbers as T's integer conversions give them: int for one value, IntLanes for lanes (for DoubleLanes in
    lanes 0 and 1). */
template <typename T> using IntOf = typename detail::Traits<T>::Int;
/** How many values T holds side by side: 1 for float and double. */
template <typename T> constexpr int laneCount = detail::Traits<T>::size;

// Memory.

/** T's lanes from p[0], p[1], ... (any alignment); *p for one value. */
template <typename T> inline T load (const ElementOf<T>* p) noexcept { return T::load (p); }
template <> inline float load<float> (const float* p) noexcept { return *p; }
template <> inline double load<double> (const double* p) noexcept { return *p; }

/** Writes x's lanes to p[0], p[1], ... (any alignment); one value to *p. */
inline void store (float x, float* p) noexcept { *p = x; }
inline void store (double x, double* p) noexcept { *p = x; }
inline void store (FloatLanes x, float* p) noexcept { x.store (p); }
inline void store (DoubleLanes x, double* p) noexcept { x.store (p); }

/** For each lane's index i, pairs[2 i] into `first` and pairs[2 i + 1] into `second`: a table of (value, step)
    pairs read with one 64-bit load a lane. */
inline void gatherPairs (const float* pairs, std::int32_t index, float& first, float& second) noexcept
{
    first = pairs[2 * index];
    second = pairs[2 * index + 1];
}
inline void gatherPairs (const float* pairs, IntLanes index, FloatLanes& first, FloatLanes& second) noexcept
{
    alignas (16) std::int32_t i[IntLanes::size];
    simde_mm_store_si128 (reinterpret_cast<simde__m128i*> (i), index.v);
    const auto pairAt = [pairs] (std::ptrdiff_t k) { return reinterpret_cast<const simde__m64*> (pairs + 2 * k); };
    // first0 second0 first1 second1, then the same for lanes 2 and 3.
    const simde__m128 low = simde_mm_loadh_pi (simde_mm_loadl_pi (simde_mm_setzero_ps(), pairAt (i[0])), pairAt (i[1]));
    const simde__m128 high =
        simde_mm_loadh_pi (simde_mm_loadl_pi (simde_mm_setzero_ps(), pairAt (i[2])), pairAt (i[3]));
    first = FloatLanes (simde_mm_shuffle_ps (low, high, SIMDE_MM_SHUFFLE (2, 0, 2, 0)));
    second = FloatLanes (simde_mm_shuffle_ps (low, high, SIMDE_MM_SHUFFLE (3, 1, 3, 1)));
}

// Choosing lanes.

/** a where the mask is set, else b. */
template <typename T> inline T select (bool mask, T a, T b) noexcept { return mask ? a : b; }
inline FloatLanes select (FloatMask mask, FloatLanes a, FloatLanes b) noexcept
{
    return FloatLanes (simde_mm_or_ps (simde_mm_and_ps (mask.v, a.v), simde_mm_andnot_ps (mask.v, b.v)));
}
inline DoubleLanes select (DoubleMask mask, DoubleLanes a, DoubleLanes b) noexcept
{
    return DoubleLanes (simde_mm_or_pd (simde_mm_and_pd (mask.v, a.v), simde_mm_andnot_pd (mask.v, b.v)));
}

/** a where the mask is set, else +0. */
template <typename T> inline T keepWhere (bool mask, T a) noexcept { return mask ? a : T (0); }
inline FloatLanes keepWhere (FloatMask mask, FloatLanes a) noexcept
{
    return FloatLanes (simde_mm_and_ps (mask.v, a.v));
}
inline DoubleLanes keepWhere (DoubleMask mask, DoubleLanes a) noexcept
{
    return DoubleLanes (simde_mm_and_pd (mask.v, a.v));
}

/** a () where the mask is set, else b (): for one value only the chosen one is computed, for lanes both. */
template <typename A, typename B> inline auto choose (bool mask, A&& a, B&& b) noexcept { return mask ? a() : b(); }
template <typename A, typename B> inline FloatLanes choose (FloatMask mask, A&& a, B&& b) noexcept
{
    return select (mask, FloatLanes (a()), FloatLanes (b()));
}
template <typename A, typename B> inline DoubleLanes choose (DoubleMask mask, A&& a, B&& b) noexcept
{
    return select (mask, DoubleLanes (a()), DoubleLanes (b()));
}

/** f (n) for each lane n of the integers, as floats: a step with no lane form, such as reading a table. */
template <typename F> inline float fromEachLane (std::int32_t n, F&& f) noexcept { return f (n); }
template <typename F> inline FloatLanes fromEachLane (IntLanes n, F&& f) noexcept
{
    std::int32_t values[IntLanes::size];
    simde_mm_storeu_si128 (reinterpret_cast<simde__m128i*> (values), n.v);
    return FloatLanes::of (f (values[0]), f (values[1]), f (values[2]), f (values[3]));
}

/** True when the mask is set in any lane. */
inline bool any (bool mask) noexcept { return mask; }
inline bool any (FloatMask mask) noexcept { return mask.bits() != 0; }
inline bool any (DoubleMask mask) noexcept { return mask.bits() != 0; }
/** True when the mask is set in every lane. */
inline bool all (bool mask) noexcept { return mask; }
inline bool all (FloatMask mask) noexcept { return mask.bits() == 0xf; }
inline bool all (DoubleMask mask) noexcept { return mask.bits() == 0x3; }

// Arithmetic beyond the operators.

/** The lanes in reverse order; one value as it is. */
inline float reversed (float x) noexcept { return x; }
inline double reversed (double x) noexcept { return x; }
inline FloatLanes reversed (FloatLanes x) noexcept
{
    return FloatLanes (simde_mm_shuffle_ps (x.v, x.v, SIMDE_MM_SHUFFLE (0, 1, 2, 3)));
}
inline DoubleLanes reversed (DoubleLanes x) noexcept { return DoubleLanes (simde_mm_shuffle_pd (x.v, x.v, 1)); }

/** The lanes added up, the upper half onto the lower first: (x0 + x2) + (x1 + x3) for four lanes, x0 + x1 for two.
    One value is its own sum. */
inline float sum (float x) noexcept { return x; }
inline double sum (double x) noexcept { return x; }
inline float sum (FloatLanes x) noexcept
{
    const simde__m128 halves = simde_mm_add_ps (x.v, simde_mm_movehl_ps (x.v, x.v));
    return simde_mm_cvtss_f32 (
        simde_mm_add_ss (halves, simde_mm_shuffle_ps (halves, halves, SIMDE_MM_SHUFFLE (1, 1, 1, 1))));
}
inline double sum (DoubleLanes x) noexcept
{
    return simde_mm_cvtsd_f64 (simde_mm_add_sd (x.v, simde_mm_unpackhi_pd (x.v, x.v)));
}

/** a < b ? a : b, lane by lane. */
template <typename T> inline T min (T a, T b) noexcept { return a < b ? a : b; }
inline FloatLanes min (FloatLanes a, FloatLanes b) noexcept { return FloatLanes (simde_mm_min_ps (a.v, b.v)); }
inline DoubleLanes min (DoubleLanes a, DoubleLanes b) noexcept
{
#if defined(SIMDE_X86_SSE2_NATIVE)
    return DoubleLanes (simde_mm_min_pd (a.v, b.v));
#else
    // SIMDe's min_pd takes the CPU's own minimum elsewhere, which differs on NaN and signed zeros.
    return select (a < b, a, b);
#endif
}
/** a > b ? a : b, lane by lane. */
template <typename T> inline T max (T a, T b) noexcept { return a > b ? a : b; }
inline FloatLanes max (FloatLanes a, FloatLanes b) noexcept { return FloatLanes (simde_mm_max_ps (a.v, b.v)); }
inline DoubleLanes max (DoubleLanes a, DoubleLanes b) noexcept
{
#if defined(SIMDE_X86_SSE2_NATIVE)
    return DoubleLanes (simde_mm_max_pd (a.v, b.v));
#else
    // As for min: the vector units' rule, not the CPU's own maximum.
    return select (a > b, a, b);
#endif
}
/** x limited to low..high as min (max (x, low), high), lane by lane: NaN gives low. */
template <typename T> inline T clamp (T x, ElementOf<T> low, ElementOf<T> high) noexcept
{
    return min (max (x, T (low)), T (high));
}

/** The magnitude: the sign bit cleared. */
inline float abs (float x) noexcept { return std::abs (x); }
inline double abs (double x) noexcept { return std::abs (x); }
inline FloatLanes abs (FloatLanes x) noexcept
{
    return FloatLanes (simde_mm_andnot_ps (simde_mm_set1_ps (-0.0f), x.v));
}
inline DoubleLanes abs (DoubleLanes x) noexcept
{
    return DoubleLanes (simde_mm_andnot_pd (simde_mm_set1_pd (-0.0), x.v));
}

/** The magnitude of `magnitude` with the sign bit of `sign`. */
inline float copySign (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }
inline double copySign (double magnitude, double sign) noexcept { return std::copysign (magnitude, sign); }
inline FloatLanes copySign (FloatLanes magnitude, FloatLanes sign) noexcept
{
    const simde__m128 signBit = simde_mm_set1_ps (-0.0f);
    return FloatLanes (simde_mm_or_ps (simde_mm_andnot_ps (signBit, magnitude.v), simde_mm_and_ps (signBit, sign.v)));
}
inline DoubleLanes copySign (DoubleLanes magnitude, DoubleLanes sign) noexcept
{
    const simde__m128d signBit = simde_mm_set1_pd (-0.0);
    return DoubleLanes (simde_mm_or_pd (simde_mm_andnot_pd (signBit, magnitude.v), simde_mm_and_pd (signBit, sign.v)));
}

/** The square root, correctly rounded. */
inline float sqrt (float x) noexcept { return std::sqrt (x); }
inline double sqrt (double x) noexcept { return std::sqrt (x); }
inline FloatLanes sqrt (FloatLanes x) noexcept { return FloatLanes (simde_mm_sqrt_ps (x.v)); }
inline DoubleLanes sqrt (DoubleLanes x) noexcept { return DoubleLanes (simde_mm_sqrt_pd (x.v)); }

// Conversions.

/** The nearest whole number, ties to even, for |x| below 2^22 (float) or 2^51 (double). Adding and removing
    1.5 * 2^23 (2^52) leaves no fraction: the compilers this builds with keep the pair unless told -ffast-math. */
inline float nearestWhole (float x) noexcept { return (x + 12582912.0f) - 12582912.0f; }
inline double nearestWhole (double x) noexcept { return (x + 6755399441055744.0) - 6755399441055744.0; }
inline DoubleLanes nearestWhole (DoubleLanes x) noexcept { return (x + 6755399441055744.0) - 6755399441055744.0; }

/** The nearest integer, ties to even, for |x| below 2^22 (float) or 2^31 (double). */
inline std::int32_t roundToInt (float x) noexcept { return static_cast<std::int32_t> (nearestWhole (x)); }
inline std::int32_t roundToInt (double x) noexcept { return static_cast<std::int32_t> (nearestWhole (x)); }
inline IntLanes roundToInt (FloatLanes x) noexcept { return IntLanes (simde_mm_cvtps_epi32 (x.v)); }
/** For DoubleLanes the two integers land in lanes 0 and 1 (lanes 2 and 3 zero). */
inline IntLanes roundToInt (DoubleLanes x) noexcept
{
#if defined(SIMDE_X86_SSE2_NATIVE)
    return IntLanes (simde_mm_cvtpd_epi32 (x.v));
#else
    // SIMDe's cvtpd_epi32 rounds halves away from zero elsewhere: the whole number first, then the conversion.
    return IntLanes (simde_mm_cvttpd_epi32 (nearestWhole (x).v));
#endif
}

/** The integer part, toward zero, for |x| below 2^31. */
inline std::int32_t truncateToInt (float x) noexcept { return static_cast<std::int32_t> (x); }
inline IntLanes truncateToInt (FloatLanes x) noexcept { return IntLanes (simde_mm_cvttps_epi32 (x.v)); }

/** x read as unsigned, as a float, rounded as the conversion rounds. Lanes convert as their two 16-bit halves, each
    exact in a float, so the sum rounds once. */
inline float unsignedToFloat (std::uint32_t x) noexcept { return static_cast<float> (x); }
inline FloatLanes unsignedToFloat (IntLanes x) noexcept
{
    return FloatLanes (x.shiftedRight<16>()) * 65536.0f + FloatLanes (x & 0xffff);
}

/** x in double. For FloatLanes, lanes 0 and 1. */
inline double toDouble (float x) noexcept { return x; }
inline DoubleLanes toDouble (FloatLanes x) noexcept { return DoubleLanes (x); }
/** x rounded to float. For DoubleLanes, into lanes 0 and 1, lanes 2 and 3 zero. */
inline float toFloat (double x) noexcept { return static_cast<float> (x); }
inline FloatLanes toFloat (DoubleLanes x) noexcept { return FloatLanes (simde_mm_cvtpd_ps (x.v)); }
/** Four doubles rounded to float: `low` into lanes 0 and 1, `high` into 2 and 3. */
inline FloatLanes toFloat (DoubleLanes low, DoubleLanes high) noexcept
{
    return FloatLanes (simde_mm_movelh_ps (simde_mm_cvtpd_ps (low.v), simde_mm_cvtpd_ps (high.v)));
}

// Bit-level steps of the fast maths.

/** 2^n for a whole n in the type's normal range (-126..127 for float, -1022..1023 for double), straight into the
    exponent bits. */
template <typename T> T powerOfTwo (IntOf<T> n) noexcept;
template <> inline float powerOfTwo<float> (std::int32_t n) noexcept
{
    const auto bits = static_cast<std::uint32_t> (n + 127) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}
template <> inline double powerOfTwo<double> (std::int32_t n) noexcept
{
    const auto bits = static_cast<std::uint64_t> (n + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}
template <> inline FloatLanes powerOfTwo<FloatLanes> (IntLanes n) noexcept
{
    return FloatLanes (simde_mm_castsi128_ps ((n + 127).shiftedLeft<23>().v));
}
/** For DoubleLanes, n in lanes 0 and 1. */
template <> inline DoubleLanes powerOfTwo<DoubleLanes> (IntLanes n) noexcept
{
    const simde__m128i biased = simde_mm_unpacklo_epi32 ((n + 1023).v, simde_mm_setzero_si128());
    return DoubleLanes (simde_mm_castsi128_pd (simde_mm_slli_epi64 (biased, 52)));
}

/** For a positive, finite, normal x: its exponent e as a whole double, and in `mantissa` x / 2^e (1 <= m < 2). */
inline double splitExponent (double x, double& mantissa) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto exponent = static_cast<int> ((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    std::memcpy (&mantissa, &bits, sizeof (mantissa));
    return exponent;
}
inline DoubleLanes splitExponent (DoubleLanes x, DoubleLanes& mantissa) noexcept
{
    const simde__m128i bits = simde_mm_castpd_si128 (x.v);
    // The biased exponents, moved from the top of each 64-bit lane into the two low 32-bit lanes.
    const simde__m128i biased = simde_mm_shuffle_epi32 (simde_mm_srli_epi64 (bits, 52), SIMDE_MM_SHUFFLE (3, 3, 2, 0));
    const simde__m128i mantissaBits = simde_mm_set1_epi64x (0x000fffffffffffffll);
    const simde__m128i one = simde_mm_set1_epi64x (0x3ff0000000000000ll);
    mantissa = DoubleLanes (simde_mm_castsi128_pd (simde_mm_or_si128 (simde_mm_and_si128 (bits, mantissaBits), one)));
    return DoubleLanes (IntLanes (biased)) - 1023.0;
}
} // namespace lanes
