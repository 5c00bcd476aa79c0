/*
 * Spreads a clip's flat float output over typed arrays of positions, rotations, scales, ints and
 * floats, and moves such arrays to and from skeleton poses. Binding tables name the first curve of
 * an entry; one without a usable curve takes its default, and the mask tells the two cases apart
 * unless unboundMask is set. Euler rotations gather in a batch converted with SSE2, so their slots
 * are valid only once it has run. The start/stop functions read the same bindings against a
 * constant's deltas, and RebaseRootMotionBone rewrites a bone chain's values under a new root.
 */
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// Degrees to half the angle in radians, as the quaternion formulas take half angles: 90 degrees
// becomes about 0.785.
constexpr float kHalfDegreesToRadians = 0.5f * 0.017453292f;

// The signs S0 and S1 of q = S0 ∘ P + S1 ∘ Q, one row per order code, with
// P = (sx·cy·cz, sx·cy·sz, cx·cy·sz, cx·cy·cz) and Q = (cx·sy·sz, cx·sy·cz, sx·sy·cz, sx·sy·sz).
struct EulerSigns
{
    // Both arrays are in x, y, z, w order, so a row loads straight into one SSE register.
    float s0[4];
    float s1[4];
};
const EulerSigns kEulerSigns[kEulerOrderCount] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// Sines and cosines of four angles in radians on SSE2 lanes: each angle in quarter turns is split into a
// whole quadrant and a remainder of at most an eighth of a turn either way, whose sine and cosine
// polynomials are within about 3e-7; the quadrant then picks and signs the pair without branches (random
// angles would defeat a branch predictor). Angles too large to split exactly (and NaN) go to the library.
[[gnu::always_inline]] inline void FastSinCos4(__m128 angles, __m128& sine, __m128& cosine)
{
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 quarters = _mm_mul_ps(angles, _mm_set1_ps(4.0f * 0.15915494f));
    // The limit is 2^22 quarter turns. The sign is masked off for the comparison, and a NaN
    // compares false, so it counts as out of range.
    const __m128 inRange = _mm_cmplt_ps(_mm_andnot_ps(signMask, quarters), _mm_set1_ps(4194304.0f));
    // A single lane out of range sends all four through the library, so the fast path below can
    // assume that the conversion to int fits.
    if (_mm_movemask_ps(inRange) != 0xF)
    {
        alignas(16) float a[4], s[4], c[4];
        _mm_store_ps(a, angles);
        for (int k = 0; k < 4; ++k)
        {
            s[k] = std::sin(a[k]);
            c[k] = std::cos(a[k]);
        }
        sine = _mm_load_ps(s);
        cosine = _mm_load_ps(c);
        return;
    }
    // round half away from zero: add a half with the quarters' sign, then truncate
    const __m128 half = _mm_or_ps(_mm_and_ps(quarters, signMask), _mm_set1_ps(0.5f));
    // For an angle of 2.0, quarters is 1.273, adding 0.5 gives 1.773, and truncation gives
    // quadrant 1. The remainder of 0.273 quarters is 0.429 radians.
    const __m128i quadrant = _mm_cvttps_epi32(_mm_add_ps(quarters, half));
    const __m128 r = _mm_mul_ps(_mm_sub_ps(quarters, _mm_cvtepi32_ps(quadrant)), _mm_set1_ps(1.5707963f));
    const __m128 r2 = _mm_mul_ps(r, r);
    // Horner evaluation of the sine series in r squared, from the highest term down; the last step
    // multiplies by r because sine is odd.
    __m128 s = _mm_add_ps(_mm_set1_ps(8.3333333e-3f), _mm_mul_ps(r2, _mm_set1_ps(-1.9841270e-4f)));
    s = _mm_add_ps(_mm_set1_ps(-1.6666667e-1f), _mm_mul_ps(r2, s));
    s = _mm_mul_ps(r, _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r2, s)));
    // The cosine series the same way, ending at the constant term 1 because cosine is even.
    __m128 c = _mm_add_ps(_mm_set1_ps(-1.3888889e-3f), _mm_mul_ps(r2, _mm_set1_ps(2.4801587e-5f)));
    c = _mm_add_ps(_mm_set1_ps(4.1666667e-2f), _mm_mul_ps(r2, c));
    c = _mm_add_ps(_mm_set1_ps(-0.5f), _mm_mul_ps(r2, c));
    c = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r2, c));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i two = _mm_set1_epi32(2);
    // In odd quadrants sine and cosine trade places. The masks are all ones or all zeros per lane,
    // so and/andnot choose without a branch.
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quadrant, one), one));
    const __m128 sinePick = _mm_or_ps(_mm_and_ps(swap, c), _mm_andnot_ps(swap, s));
    const __m128 cosinePick = _mm_or_ps(_mm_and_ps(swap, s), _mm_andnot_ps(swap, c));
    // Bit 1 of the quadrant, shifted left by 30, lands on the float's sign bit. Sine is negative
    // in quadrants 2 and 3, cosine in 1 and 2, hence the added one below. For the angle 2.0 in
    // quadrant 1, sine is +cos(0.429) = 0.909 and cosine is -sin(0.429) = -0.416. Negative
    // quadrants work too, since in two's complement -1 has the same low bits as 3.
    const __m128i sineSign = _mm_slli_epi32(_mm_and_si128(quadrant, two), 30);
    const __m128i cosineSign = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(quadrant, one), two), 30);
    sine = _mm_xor_ps(sinePick, _mm_castsi128_ps(sineSign));
    cosine = _mm_xor_ps(cosinePick, _mm_castsi128_ps(cosineSign));
}

// Up to four Euler rotations at once, one per lane: the half angles in radians of each axis and each
// rotation's order code, written as four quaternions.
constexpr uint32_t kEulerBatchSize = 8; // two groups of four lanes, independent of each other

// Pending Euler rotations, stored by axis so that four lanes load at once. The out pointers are
// written when the batch runs, not when an entry is added, so their targets must stay in place
// until then. The angle arrays are aligned to 16 bytes for the aligned loads in EulerGroupRun, and
// zeroed so that unused lanes hold defined numbers.
struct EulerBatch
{
    alignas(16) float hx[kEulerBatchSize] = {};
    alignas(16) float hy[kEulerBatchSize] = {};
    alignas(16) float hz[kEulerBatchSize] = {};
    int32_t order[kEulerBatchSize] = {};
    float4* out[kEulerBatchSize] = {};
    uint32_t count = 0;
};

// The four rotations of lanes first .. first + 3 (those below the batch's count are stored).
[[gnu::always_inline]] inline void EulerGroupRun(const EulerBatch& batch, uint32_t first)
{
    __m128 sx, cx, sy, cy, sz, cz;
    // These aligned loads need first to be a multiple of four; EulerBatchRun passes 0 and 4.
    FastSinCos4(_mm_load_ps(batch.hx + first), sx, cx);
    FastSinCos4(_mm_load_ps(batch.hy + first), sy, cy);
    FastSinCos4(_mm_load_ps(batch.hz + first), sz, cz);
    const __m128 cycz = _mm_mul_ps(cy, cz), cysz = _mm_mul_ps(cy, sz);
    const __m128 sycz = _mm_mul_ps(sy, cz), sysz = _mm_mul_ps(sy, sz);
    // P and Q per rotation (one register each), then each rotation's own signs
    __m128 p0 = _mm_mul_ps(sx, cycz), p1 = _mm_mul_ps(sx, cysz), p2 = _mm_mul_ps(cx, cysz),
           p3 = _mm_mul_ps(cx, cycz);
    __m128 q0 = _mm_mul_ps(cx, sysz), q1 = _mm_mul_ps(cx, sycz), q2 = _mm_mul_ps(sx, sycz),
           q3 = _mm_mul_ps(sx, sysz);
    // Before the transpose p0 holds the x terms of four rotations; afterwards it holds x, y, z, w
    // of the first rotation. This is needed because the signs differ per rotation and are laid out
    // by component.
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    const __m128 pLane[4] = {p0, p1, p2, p3};
    const __m128 qLane[4] = {q0, q1, q2, q3};
    // Lanes from the count on have no valid out pointer, so storing stops there: with count 6 and
    // first 4, lanes 4 and 5 are stored.
    const uint32_t end = std::min(batch.count, first + 4);
    for (uint32_t lane = first; lane < end; ++lane)
    {
        const int32_t order = batch.order[lane];
        // An order code outside the table uses row 0 instead of reading past it.
        const EulerSigns& signs = kEulerSigns[order >= 0 && order < kEulerOrderCount ? order : 0];
        const __m128 rotation = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(signs.s0), pLane[lane - first]),
                                           _mm_mul_ps(_mm_loadu_ps(signs.s1), qLane[lane - first]));
        // Writes four floats from x on, so it relies on float4 keeping x, y, z and w next to each
        // other. The store is unaligned, so the target needs no 16-byte alignment.
        _mm_storeu_ps(&batch.out[lane]->x, rotation);
    }
}

// Stale lanes past the count are computed and dropped.
void EulerBatchRun(EulerBatch& batch)
{
    EulerGroupRun(batch, 0);
    // The second group is skipped when no entry reached it, which saves its sine and cosine work.
    if (batch.count > 4)
        EulerGroupRun(batch, 4);
    // Emptied so that the same batch can be filled again; the arrays themselves are not cleared.
    batch.count = 0;
}

[[gnu::always_inline]] inline void EulerBatchAdd(EulerBatch& batch, float hx, float hy, float hz,
                                                 int32_t order, float4* out)
{
    batch.hx[batch.count] = hx;
    batch.hy[batch.count] = hy;
    batch.hz[batch.count] = hz;
    batch.order[batch.count] = order;
    batch.out[batch.count] = out;
    // Running as soon as the batch is full keeps count below kEulerBatchSize between calls, so the
    // writes above stay in bounds.
    if (++batch.count == kEulerBatchSize)
        EulerBatchRun(batch);
}

// Converts one rotation through the same batch code. The explicit run is needed because a single
// entry never fills the batch, and it must happen before result is returned.
float4 EulerFromHalfAngles(float hx, float hy, float hz, int32_t order)
{
    float4 result;
    EulerBatch batch;
    EulerBatchAdd(batch, hx, hy, hz, order, &result);
    EulerBatchRun(batch);
    return result;
}

int32_t EulerOrderOf(const ClipValueBindings& bindings, uint32_t i)
{
    // Without an order table, bindings count as kEulerZYX. The table is read without a range
    // check, so it must cover index i.
    return bindings.m_EulerOrders != nullptr ? bindings.m_EulerOrders[i] : int32_t(kEulerZYX);
}

// The first of width curves of a binding, or -1 when unbound or reaching past the output.
int32_t BoundCurve(const int16_t* curves, uint32_t i, uint32_t width, uint32_t curveCount)
{
    if (curves == nullptr)
        return -1;
    // The whole run must fit, not just its first curve: c = 5 with width 3 and 7 curves needs 8
    // and counts as unbound. An int16_t plus a small width cannot overflow the sum.
    const int32_t c = curves[i];
    if (c < 0 || static_cast<uint32_t>(c) + width > curveCount)
        return -1;
    return c;
}

// Without a gate all entries are open. With one, an entry is open only if its flag exists and is
// set, so a gate whose array is missing or too short closes the entries it does not cover.
bool Gated(const ValueArrayMask* gate, const bool* flags, uint32_t count, uint32_t i)
{
    return gate != nullptr && (flags == nullptr || i >= count || !flags[i]);
}

// A missing or shorter mask array is tolerated: the value is still written by the caller and just
// the flag is dropped.
void SetFlag(bool* flags, uint32_t count, uint32_t i, bool value)
{
    if (flags != nullptr && i < count)
        flags[i] = value;
}

// A null or short defaults array falls back per entry, so i past the end gives fallback instead of
// an out-of-range read.
template <class T>
T DefaultOf(const T* defaults, uint32_t count, uint32_t i, const T& fallback)
{
    return defaults != nullptr && i < count ? defaults[i] : fallback;
}

// Fills one position or scale slot. A bound entry is flagged true; an unbound one gets its default
// and the flag unboundMask. slots is indexed without a check, so i must be below the slot count.
void Vector3Entry(const float* output, int16_t const* curves, uint32_t bindingCount, uint32_t curveCount,
                  uint32_t i, const float3* defaults, uint32_t defaultCount, const float3& fallback,
                  float3* slots, bool* flags, uint32_t flagCount, bool unboundMask)
{
    const int32_t c = i < bindingCount ? BoundCurve(curves, i, 3, curveCount) : -1;
    if (c >= 0)
    {
        slots[i] = float3{output[c], output[c + 1], output[c + 2], 0.0f};
        SetFlag(flags, flagCount, i, true);
    }
    else
    {
        slots[i] = DefaultOf(defaults, defaultCount, i, fallback);
        SetFlag(flags, flagCount, i, unboundMask);
    }
}

// An Euler-bound value goes into batch when one is given (the caller runs what it leaves), else it is
// converted at once.
[[gnu::always_inline]] inline void QuaternionEntry(const float* output, const ClipValueBindings& bindings,
                                                   uint32_t i, const ValueArray& defaults, ValueArray& values,
                                                   ValueArrayMask& mask, bool unboundMask, EulerBatch* batch)
{
    const bool bound = i < bindings.m_QuaternionCount;
    const int32_t c = bound ? BoundCurve(bindings.m_QuaternionCurves, i, 4, bindings.m_CurveCount) : -1;
    // Euler curves are consulted only when the quaternion binding is unusable, so a quaternion
    // wins if both are present. Both tables are indexed by the same i and share m_QuaternionCount.
    const int32_t e = bound && c < 0 ? BoundCurve(bindings.m_EulerCurves, i, 3, bindings.m_CurveCount) : -1;
    float4* slots = values.m_QuaternionValues.Get();
    bool* flags = mask.m_QuaternionValues.Get();
    if (c >= 0)
    {
        const float4 q{output[c], output[c + 1], output[c + 2], output[c + 3]};
        const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        // A length too close to zero cannot be normalised, so the slot becomes the identity. A NaN
        // component ends there too, because the comparison is then false.
        if (squared > kNormalizeEpsilon)
        {
            const float inverse = 1.0f / std::sqrt(squared);
            slots[i] = float4{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
        }
        else
            slots[i] = QuatIdentity();
        // The fallback to identity above also counts as bound, since the curve exists.
        SetFlag(flags, mask.m_QuaternionCount, i, true);
    }
    else if (e >= 0)
    {
        const float hx = output[e] * kHalfDegreesToRadians;
        const float hy = output[e + 1] * kHalfDegreesToRadians;
        const float hz = output[e + 2] * kHalfDegreesToRadians;
        // The slot is filled later, when the batch runs, although the flag below is set now.
        // Nothing may read slots[i] in between.
        if (batch != nullptr)
            EulerBatchAdd(*batch, hx, hy, hz, EulerOrderOf(bindings, i), &slots[i]);
        else
            slots[i] = EulerFromHalfAngles(hx, hy, hz, EulerOrderOf(bindings, i));
        SetFlag(flags, mask.m_QuaternionCount, i, true);
    }
    else
    {
        slots[i] =
            DefaultOf(defaults.m_QuaternionValues.Get(), defaults.m_QuaternionCount, i, QuatIdentity());
        SetFlag(flags, mask.m_QuaternionCount, i, unboundMask);
    }
}

// A float as an int the way a cast truncates, held within the int range (NaN as 0).
int32_t TruncatedInt(float value)
{
    // NaN is the one value unequal to itself; it is sorted out first because casting it to an int
    // is undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31, so it and everything above become INT32_MAX and
    // the cast below is left with values that fit.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Fills one int slot. Kind 0 stores the truncated curve value itself; another kind uses it as an
// index into the reference table and stores the entry found there. An index outside the table
// falls through to the default with unboundMask, as if the entry were unbound.
void IntEntry(const float* output, const ClipValueBindings& bindings, uint32_t referenceStride, uint32_t i,
              const ValueArray& defaults, ValueArray& values, ValueArrayMask& mask, bool unboundMask)
{
    int32_t* slots = values.m_IntValues.Get();
    bool* flags = mask.m_IntValues.Get();
    const int32_t c =
        i < bindings.m_IntCount ? BoundCurve(bindings.m_IntCurves, i, 1, bindings.m_CurveCount) : -1;
    if (c >= 0)
    {
        const int32_t v = TruncatedInt(output[c]);
        const int16_t kind = bindings.m_IntKinds != nullptr ? bindings.m_IntKinds[i] : 0;
        if (kind == 0)
        {
            slots[i] = v;
            SetFlag(flags, mask.m_IntCount, i, true);
            return;
        }
        // The stride must hold at least the four bytes read, and v is tested for being negative
        // before the unsigned comparison.
        if (bindings.m_ReferenceTable != nullptr && referenceStride >= sizeof(int32_t) && v >= 0 &&
            static_cast<uint32_t>(v) < bindings.m_ReferenceCount)
        {
            const unsigned char* table = static_cast<const unsigned char*>(bindings.m_ReferenceTable);
            int32_t entry;
            // The stride need not keep entries aligned, so the int is copied bytewise. The offset
            // is computed in 64 bits: v = 3 with a stride of 8 reads bytes 24 to 27.
            std::memcpy(&entry, table + static_cast<uint64_t>(v) * referenceStride, sizeof(entry));
            slots[i] = entry;
            SetFlag(flags, mask.m_IntCount, i, true);
            return;
        }
    }
    slots[i] = DefaultOf(defaults.m_IntValues.Get(), defaults.m_IntCount, i, 0);
    SetFlag(flags, mask.m_IntCount, i, unboundMask);
}

// Two routes with the same rules: a fast one when all arrays cover all floats, and a checked one
// that tolerates missing or short arrays. A change to how an entry is chosen or flagged has to be
// made in both.
void FloatEntries(const ValueArray& defaults, const float* output, const ClipValueBindings& bindings,
                  ValueArray& values, ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* gate)
{
    float* slots = values.m_FloatValues.Get();
    bool* flags = mask.m_FloatValues.Get();
    const bool* gates = gate != nullptr ? gate->m_FloatValues.Get() : nullptr;
    const uint32_t gateCount = gate != nullptr ? gate->m_FloatCount : 0;
    const uint32_t n = values.m_FloatCount;
    const float* defaultValues = defaults.m_FloatValues.Get();
    // Every array covering every float (the usual case): one pass without the per-entry range checks.
    if (slots != nullptr && flags != nullptr && mask.m_FloatCount >= n && bindings.m_FloatCurves != nullptr &&
        bindings.m_FloatCount >= n && defaultValues != nullptr && defaults.m_FloatCount >= n &&
        (gate == nullptr || (gates != nullptr && gateCount >= n)))
    {
        // __restrict promises that the curves, values and flags do not overlap, so callers must
        // not pass arrays that alias here.
        const int16_t* __restrict curves = bindings.m_FloatCurves;
        float* __restrict to = slots;
        bool* __restrict present = flags;
        const uint32_t curveCount = bindings.m_CurveCount;
        // Null gates can mean only that no gate was given: a gate without a float array fails the
        // condition above and goes to the checked loop.
        if (gates == nullptr)
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                const int32_t c = curves[i];
                const bool bound = static_cast<uint32_t>(c) < curveCount; // a negative index wraps past it
                // The index is used only when bound, so output is not read at a negative or too
                // large c.
                to[i] = bound ? output[c] : defaultValues[i];
                present[i] = bound | unboundMask;
            }
            return;
        }
        // The gate keeps what an entry held where it is off: selected rather than branched on, so the
        // loop runs straight through mixed gates.
        for (uint32_t i = 0; i < n; ++i)
        {
            const bool open = gates[i];
            const int32_t c = curves[i];
            const bool bound = static_cast<uint32_t>(c) < curveCount;
            // Computed for closed entries as well, so even their curve and default are read; the
            // selections below then put the old value and flag back.
            const float value = bound ? output[c] : defaultValues[i];
            to[i] = open ? value : to[i];
            present[i] = open ? (bound | unboundMask) : present[i];
        }
        return;
    }
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        // A closed entry keeps both its value and its flag from before the call.
        if (Gated(gate, gates, gateCount, i))
            continue;
        const int32_t c =
            i < bindings.m_FloatCount ? BoundCurve(bindings.m_FloatCurves, i, 1, bindings.m_CurveCount) : -1;
        if (c >= 0)
        {
            slots[i] = output[c];
            SetFlag(flags, mask.m_FloatCount, i, true);
        }
        else
        {
            slots[i] = DefaultOf(defaults.m_FloatValues.Get(), defaults.m_FloatCount, i, 0.0f);
            SetFlag(flags, mask.m_FloatCount, i, unboundMask);
        }
    }
}

constexpr float3 kUnitScale{1.0f, 1.0f, 1.0f, 0.0f};

// The fallback for a missing default is the zero vector. The caller keeps i below
// values.m_PositionCount.
void PositionEntry(const ValueArray& defaults, const float* output, const ClipValueBindings& bindings,
                   uint32_t i, ValueArray& values, ValueArrayMask& mask, bool unboundMask)
{
    Vector3Entry(output, bindings.m_PositionCurves, bindings.m_PositionCount, bindings.m_CurveCount, i,
                 defaults.m_PositionValues.Get(), defaults.m_PositionCount, float3{},
                 values.m_PositionValues.Get(), mask.m_PositionValues.Get(), mask.m_PositionCount,
                 unboundMask);
}

// Differs from positions in its last resort: a scale without a curve or default is one, as zero
// would collapse the node.
void ScaleEntry(const ValueArray& defaults, const float* output, const ClipValueBindings& bindings,
                uint32_t i, ValueArray& values, ValueArrayMask& mask, bool unboundMask)
{
    Vector3Entry(output, bindings.m_ScaleCurves, bindings.m_ScaleCount, bindings.m_CurveCount, i,
                 defaults.m_ScaleValues.Get(), defaults.m_ScaleCount, kUnitScale, values.m_ScaleValues.Get(),
                 mask.m_ScaleValues.Get(), mask.m_ScaleCount, unboundMask);
}

// The start, stop and reference values of width curves from c into three float runs.
bool DeltaRun(const ClipMuscleConstant& constant, int32_t c, uint32_t width, float* start, float* stop,
              float* reference)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // On failure nothing has been written yet, so callers' runs keep their contents. The sum is
    // taken in 64 bits so that it cannot wrap.
    if (c < 0 || deltas == nullptr || static_cast<uint64_t>(c) + width > constant.m_ValueArrayCount)
        return false;
    const float* pose = constant.m_ValueArrayReferencePose.Get();
    // The reference pose is used only if it covers the whole run; otherwise all components take
    // the start values, so one vector never mixes both. With c = 4, width 3 and 6 pose values, 7
    // exceeds 6 and the starts are used.
    const bool hasPose =
        pose != nullptr && static_cast<uint64_t>(c) + width <= constant.m_ValueArrayReferencePoseCount;
    for (uint32_t k = 0; k < width; ++k)
    {
        start[k] = deltas[c + k].m_Start;
        stop[k] = deltas[c + k].m_Stop;
        reference[k] = hasPose ? pose[c + k] : start[k];
    }
    return true;
}

// Unlike BoundCurve this does not test the run against m_CurveCount; DeltaRun does the range check
// against the constant's own value count.
int32_t BindingOf(const int16_t* curves, uint32_t count, uint32_t i)
{
    return curves != nullptr && i < count ? curves[i] : -1;
}

bool Vector3Delta(const ClipMuscleConstant& constant, int32_t c, float3& start, float3& stop,
                  float3& reference)
{
    // Read into local arrays first, so a failed run leaves start, stop and reference untouched.
    float a[3], b[3], r[3];
    if (!DeltaRun(constant, c, 3, a, b, r))
        return false;
    start = float3{a[0], a[1], a[2], 0.0f};
    stop = float3{b[0], b[1], b[2], 0.0f};
    reference = float3{r[0], r[1], r[2], 0.0f};
    return true;
}

bool QuaternionDelta(const ClipMuscleConstant& constant, const ClipValueBindings& bindings, uint32_t i,
                     float4& start, float4& stop, float4& reference)
{
    float a[4], b[4], r[4];
    const int32_t c = BindingOf(bindings.m_QuaternionCurves, bindings.m_QuaternionCount, i);
    if (c >= 0)
    {
        // A quaternion binding whose run does not fit ends in failure here; the Euler binding is
        // not tried then, unlike in QuaternionEntry.
        if (!DeltaRun(constant, c, 4, a, b, r))
            return false;
        // The stored components are copied as they are, without normalising.
        start = float4{a[0], a[1], a[2], a[3]};
        stop = float4{b[0], b[1], b[2], b[3]};
        reference = float4{r[0], r[1], r[2], r[3]};
        return true;
    }
    const int32_t e = BindingOf(bindings.m_EulerCurves, bindings.m_QuaternionCount, i);
    // Width 3 fills just the first three of the four floats in each array, which is all that the
    // conversion below reads.
    if (e < 0 || !DeltaRun(constant, e, 3, a, b, r))
        return false;
    const int32_t order = EulerOrderOf(bindings, i);
    const float h = kHalfDegreesToRadians;
    // The three angles are converted separately from their own Euler values, with the same order,
    // so start, stop and reference are all quaternions for the caller.
    start = EulerFromHalfAngles(a[0] * h, a[1] * h, a[2] * h, order);
    stop = EulerFromHalfAngles(b[0] * h, b[1] * h, b[2] * h, order);
    reference = EulerFromHalfAngles(r[0] * h, r[1] * h, r[2] * h, order);
    return true;
}

// A missing or short mask means not set, so the start/stop functions skip such entries.
bool FlagSet(const bool* flags, uint32_t count, uint32_t i)
{
    return flags != nullptr && i < count && flags[i];
}

} // namespace

// Takes whole angles in radians, unlike the curve path, which takes degrees; only the halving is
// left to do here.
float4 QuaternionFromEulerOrder(float x, float y, float z, int32_t order)
{
    return EulerFromHalfAngles(0.5f * x, 0.5f * y, 0.5f * z, order);
}

void ValueArrayFromClipOutput(const ValueArray& defaults, const float* output,
                              const ClipValueBindings& bindings, uint32_t referenceStride, ValueArray& values,
                              ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* gate)
{
    // The gate covers positions, rotations, scales and floats. Ints take no gate and are rewritten
    // on each call.
    const bool* positionGate = gate != nullptr ? gate->m_PositionValues.Get() : nullptr;
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        if (!Gated(gate, positionGate, gate != nullptr ? gate->m_PositionCount : 0, i))
            PositionEntry(defaults, output, bindings, i, values, mask, unboundMask);
    const bool* quaternionGate = gate != nullptr ? gate->m_QuaternionValues.Get() : nullptr;
    if (values.m_QuaternionCount != 0)
    {
        // The batch (cleared when made) only for arrays with rotations.
        EulerBatch batch;
        for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
            if (!Gated(gate, quaternionGate, gate != nullptr ? gate->m_QuaternionCount : 0, i))
                QuaternionEntry(output, bindings, i, defaults, values, mask, unboundMask, &batch);
        // Converts what a full batch did not flush: of 10 Euler rotations, 8 ran while being added
        // and 2 are left. Without this their slots would keep old contents while flagged as set.
        if (batch.count != 0)
            EulerBatchRun(batch);
    }
    const bool* scaleGate = gate != nullptr ? gate->m_ScaleValues.Get() : nullptr;
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        if (!Gated(gate, scaleGate, gate != nullptr ? gate->m_ScaleCount : 0, i))
            ScaleEntry(defaults, output, bindings, i, values, mask, unboundMask);
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        IntEntry(output, bindings, referenceStride, i, defaults, values, mask, unboundMask);
    FloatEntries(defaults, output, bindings, values, mask, unboundMask, gate);
}

// Applies the float part of ValueArrayFromClipOutput alone, with the same gate and mask rules; the
// other arrays stay as they are.
void ValueArrayFloatsFromClipOutput(const ValueArray& defaults, const float* output,
                                    const ClipValueBindings& bindings, ValueArray& values,
                                    ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* gate)
{
    FloatEntries(defaults, output, bindings, values, mask, unboundMask, gate);
}

// Refreshes at most one position, one rotation and one scale. A negative index, or one past its
// array, skips that channel and leaves its value and flag alone.
void ValueArrayFromClipOutputAt(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                                const ValueArray& defaults, const float* output,
                                const ClipValueBindings& bindings, ValueArray& values, ValueArrayMask& mask,
                                bool unboundMask)
{
    if (positionIndex >= 0 && static_cast<uint32_t>(positionIndex) < values.m_PositionCount)
        PositionEntry(defaults, output, bindings, static_cast<uint32_t>(positionIndex), values, mask,
                      unboundMask);
    if (quaternionIndex >= 0 && static_cast<uint32_t>(quaternionIndex) < values.m_QuaternionCount)
        QuaternionEntry(output, bindings, static_cast<uint32_t>(quaternionIndex), defaults, values, mask,
                        unboundMask, nullptr);
    if (scaleIndex >= 0 && static_cast<uint32_t>(scaleIndex) < values.m_ScaleCount)
        ScaleEntry(defaults, output, bindings, static_cast<uint32_t>(scaleIndex), values, mask, unboundMask);
}

void ClipStartStopFloats(const ClipMuscleConstant& constant, const ClipValueBindings& bindings,
                         const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                         ValueArray& reference)
{
    // The three arrays are written at the same index, so the shortest one sets the limit.
    const uint32_t count = std::min({start.m_FloatCount, stop.m_FloatCount, reference.m_FloatCount});
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!FlagSet(mask.m_FloatValues.Get(), mask.m_FloatCount, i))
            continue;
        // The result is ignored on purpose of the data flow: an unbound float, or one outside the
        // constant's values, leaves its three entries as they were.
        DeltaRun(constant, BindingOf(bindings.m_FloatCurves, bindings.m_FloatCount, i), 1,
                 start.m_FloatValues.Get() + i, stop.m_FloatValues.Get() + i,
                 reference.m_FloatValues.Get() + i);
    }
}

// Fills the entries whose mask flag is set. One that is masked out, or has no usable delta, keeps
// what the arrays held, so a caller wanting defaults there must write them beforehand. Ints are
// not touched.
void ClipStartStopValues(const ClipMuscleConstant& constant, const ClipValueBindings& bindings,
                         const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                         ValueArray& reference)
{
    const uint32_t positions =
        std::min({start.m_PositionCount, stop.m_PositionCount, reference.m_PositionCount});
    for (uint32_t i = 0; i < positions; ++i)
        if (FlagSet(mask.m_PositionValues.Get(), mask.m_PositionCount, i))
            Vector3Delta(constant, BindingOf(bindings.m_PositionCurves, bindings.m_PositionCount, i),
                         start.m_PositionValues.Get()[i], stop.m_PositionValues.Get()[i],
                         reference.m_PositionValues.Get()[i]);
    const uint32_t quaternions =
        std::min({start.m_QuaternionCount, stop.m_QuaternionCount, reference.m_QuaternionCount});
    for (uint32_t i = 0; i < quaternions; ++i)
        if (FlagSet(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, i))
            QuaternionDelta(constant, bindings, i, start.m_QuaternionValues.Get()[i],
                            stop.m_QuaternionValues.Get()[i], reference.m_QuaternionValues.Get()[i]);
    const uint32_t scales = std::min({start.m_ScaleCount, stop.m_ScaleCount, reference.m_ScaleCount});
    for (uint32_t i = 0; i < scales; ++i)
        if (FlagSet(mask.m_ScaleValues.Get(), mask.m_ScaleCount, i))
            Vector3Delta(constant, BindingOf(bindings.m_ScaleCurves, bindings.m_ScaleCount, i),
                         start.m_ScaleValues.Get()[i], stop.m_ScaleValues.Get()[i],
                         reference.m_ScaleValues.Get()[i]);
    ClipStartStopFloats(constant, bindings, mask, start, stop, reference);
}

void ClipStartStopXforms(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                         const ClipMuscleConstant& constant, const ClipValueBindings& bindings, xform& start,
                         xform& stop, xform& reference)
{
    // All three start from a default xform, so a channel with a negative index keeps the values of
    // xform{}.
    start = xform{};
    stop = xform{};
    reference = xform{};
    if (positionIndex >= 0 && !Vector3Delta(constant,
                                            BindingOf(bindings.m_PositionCurves, bindings.m_PositionCount,
                                                      static_cast<uint32_t>(positionIndex)),
                                            start.t, stop.t, reference.t))
        start.t = stop.t = reference.t = float3{};
    // A channel that was asked for but has no usable delta gets the identity in all three outputs,
    // so start, stop and reference agree and show no motion.
    if (quaternionIndex >= 0 && !QuaternionDelta(constant, bindings, static_cast<uint32_t>(quaternionIndex),
                                                 start.q, stop.q, reference.q))
        start.q = stop.q = reference.q = QuatIdentity();
    if (scaleIndex >= 0 && !Vector3Delta(constant,
                                         BindingOf(bindings.m_ScaleCurves, bindings.m_ScaleCount,
                                                   static_cast<uint32_t>(scaleIndex)),
                                         start.s, stop.s, reference.s))
        start.s = stop.s = reference.s = kUnitScale;
}

// Builds local node transforms from the value arrays, channel by channel. Nodes before firstNode,
// and those whose skip entry is not -1, keep what pose held. skip and bindings carry no count of
// their own and must reach as far as the nodes visited.
void SkeletonPoseFromValues(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                            const NodeBindingIndices* bindings, SkeletonPose& pose, const int32_t* skip,
                            uint32_t firstNode)
{
    const xform* defaults = defaultPose.m_Poses.Get();
    xform* out = pose.m_Poses.Get();
    if (defaults == nullptr || out == nullptr || bindings == nullptr)
        return;
    // The smallest count limits the loop, so a short pose or default pose leaves the remaining
    // nodes alone.
    const uint32_t count = std::min({nodeCount, defaultPose.m_Count, pose.m_Count});
    const float3* positions = values.m_PositionValues.Get();
    const float4* quaternions = values.m_QuaternionValues.Get();
    const float3* scales = values.m_ScaleValues.Get();
    for (uint32_t j = firstNode; j < count; ++j)
    {
        if (skip != nullptr && skip[j] != -1)
            continue;
        const NodeBindingIndices& b = bindings[j];
        const bool hasT =
            b.m_PositionIndex >= 0 && static_cast<uint32_t>(b.m_PositionIndex) < values.m_PositionCount;
        const bool hasQ =
            b.m_RotationIndex >= 0 && static_cast<uint32_t>(b.m_RotationIndex) < values.m_QuaternionCount;
        const bool hasS = b.m_ScaleIndex >= 0 && static_cast<uint32_t>(b.m_ScaleIndex) < values.m_ScaleCount;
        // Each channel falls back by itself: a node with only a rotation binding takes its
        // rotation from the values and its position and scale from the default pose.
        out[j].t = hasT ? positions[b.m_PositionIndex] : defaults[j].t;
        out[j].q = hasQ ? quaternions[b.m_RotationIndex] : defaults[j].q;
        out[j].s = hasS ? scales[b.m_ScaleIndex] : defaults[j].s;
    }
}

namespace
{

// The node's t, q and s from the values it binds, each unbound channel from fallback.
xform NodeFromValues(const ValueArray& values, const NodeBindingIndices& b, const xform& fallback)
{
    xform x = fallback;
    if (b.m_PositionIndex >= 0 && static_cast<uint32_t>(b.m_PositionIndex) < values.m_PositionCount)
        x.t = values.m_PositionValues[static_cast<uint32_t>(b.m_PositionIndex)];
    if (b.m_RotationIndex >= 0 && static_cast<uint32_t>(b.m_RotationIndex) < values.m_QuaternionCount)
        x.q = values.m_QuaternionValues[static_cast<uint32_t>(b.m_RotationIndex)];
    if (b.m_ScaleIndex >= 0 && static_cast<uint32_t>(b.m_ScaleIndex) < values.m_ScaleCount)
        x.s = values.m_ScaleValues[static_cast<uint32_t>(b.m_ScaleIndex)];
    return x;
}

// The reverse of NodeFromValues: channels without a valid index are dropped, so that part of x is
// lost. The mask is not updated.
void NodeToValues(const xform& x, const NodeBindingIndices& b, ValueArray& values)
{
    if (b.m_PositionIndex >= 0 && static_cast<uint32_t>(b.m_PositionIndex) < values.m_PositionCount)
        values.m_PositionValues[static_cast<uint32_t>(b.m_PositionIndex)] = x.t;
    if (b.m_RotationIndex >= 0 && static_cast<uint32_t>(b.m_RotationIndex) < values.m_QuaternionCount)
        values.m_QuaternionValues[static_cast<uint32_t>(b.m_RotationIndex)] = x.q;
    if (b.m_ScaleIndex >= 0 && static_cast<uint32_t>(b.m_ScaleIndex) < values.m_ScaleCount)
        values.m_ScaleValues[static_cast<uint32_t>(b.m_ScaleIndex)] = x.s;
}

} // namespace

// Moves the chain under a new root so that the bone stays where the values had put it. The bone's
// global transform is taken first, the root and the nodes between are replaced, and the bone's
// local transform is then solved from the saved global one. local and global are working storage
// that this call overwrites.
void RebaseRootMotionBone(const RootMotionChain& chain, const NodeBindingIndices* bindings, const xform& root,
                          ValueArray& values, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = chain.m_Skeleton;
    // At least two nodes are needed, a root and a bone below it, and both working poses must have
    // room for all of them.
    if (skeleton == nullptr || bindings == nullptr || chain.m_AvatarIndices == nullptr ||
        chain.m_AvatarPose == nullptr || chain.m_DefaultPose == nullptr || skeleton->m_NodeCount < 2 ||
        local.m_Count < skeleton->m_NodeCount || global.m_Count < skeleton->m_NodeCount)
        return;
    const uint32_t count = skeleton->m_NodeCount;
    const uint32_t avatarCount = std::min(chain.m_AvatarPose->m_Count, chain.m_DefaultPose->m_Count);
    // The whole mapping is checked before anything is written, so a bad index leaves the values
    // untouched. Node 0 is left out because its mapping is not used below.
    for (uint32_t j = 1; j < count; ++j)
    {
        const int32_t mapped = chain.m_AvatarIndices[j];
        if (mapped < 0 || static_cast<uint32_t>(mapped) >= avatarCount)
            return;
    }
    const SkeletonNode* nodes = skeleton->m_Nodes.Get();
    // The bone is taken to be the last node of the skeleton.
    const int32_t bone = static_cast<int32_t>(count - 1);
    const xform* avatarPose = chain.m_AvatarPose->m_Poses.Get();
    const xform* defaultPose = chain.m_DefaultPose->m_Poses.Get();
    xform* l = local.m_Poses.Get();

    // 1. the chain from the bone up to (not including) the root, from the values
    for (int32_t j = bone; j > 0; j = nodes[j].m_ParentIndex)
    {
        // Channels that the values do not bind come from the avatar pose. The walk stops before
        // node 0, so the global pose is computed with the root entry that the caller left in
        // local.
        const uint32_t mapped = static_cast<uint32_t>(chain.m_AvatarIndices[j]);
        l[j] = NodeFromValues(values, bindings[mapped], avatarPose[mapped]);
    }
    // 2. where the values put the bone
    SkeletonPoseComputeGlobal(*skeleton, local, global);
    // 3. the new root and the default poses above the bone
    l[0] = root;
    // The nodes between root and bone go to their default pose; what the values said about them
    // has already gone into the bone's global transform.
    for (int32_t j = 1; j < bone; ++j)
        l[j] = defaultPose[chain.m_AvatarIndices[j]];
    // 4. and 5. the bone's local transform under its new parents, keeping its global one
    const int32_t parent = nodes[bone].m_ParentIndex;
    // Starts at the parent and not at the bone: the bone's entry in global must still be the one
    // from step 2, as the next call derives the new local transform from it.
    if (parent >= 0)
        SkeletonPoseComputeGlobalChain(*skeleton, local, global, parent, -1);
    SkeletonPoseComputeLocalChain(*skeleton, global, local, bone, bone);
    // 6. and 7.
    l[0] = xform{};
    // Writes back the bone and its ancestors, which now hold default poses, so the values match
    // the solved chain. The root itself is not written to the values.
    for (int32_t j = bone; j > 0; j = nodes[j].m_ParentIndex)
        NodeToValues(l[j], bindings[static_cast<uint32_t>(chain.m_AvatarIndices[j])], values);
}

RootMotionChain AvatarRootMotionChain(const AvatarConstant& avatar)
{
    RootMotionChain chain;
    // Without a root motion bone the chain is returned as constructed, with none of its pointers
    // set here.
    if (!AvatarConstantHasRootMotionBone(avatar))
        return chain;
    chain.m_Skeleton = avatar.m_RootMotionSkeleton.Get();
    chain.m_AvatarIndices = avatar.m_RootMotionSkeletonIndexArray.Get();
    chain.m_AvatarPose = avatar.m_AvatarSkeletonPose.Get();
    // An avatar without a default pose uses its skeleton pose in that role, so both pointers may
    // refer to the same pose.
    chain.m_DefaultPose =
        avatar.m_DefaultPose.IsNull() ? avatar.m_AvatarSkeletonPose.Get() : avatar.m_DefaultPose.Get();
    return chain;
}

void RebaseRootMotionBone(const AvatarConstant& avatar, const NodeBindingIndices* bindings,
                          uint32_t bindingCount, const xform& root, ValueArray& values, SkeletonPose& local,
                          SkeletonPose& global)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // The overload called below indexes bindings by avatar node without knowing their number, so
    // the bindings must cover the avatar skeleton; otherwise nothing is changed.
    if (skeleton == nullptr || bindingCount < skeleton->m_NodeCount)
        return;
    RebaseRootMotionBone(AvatarRootMotionChain(avatar), bindings, root, values, local, global);
}

} // namespace vovoraz
