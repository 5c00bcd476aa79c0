/*
 * Mixes animation values held in parallel arrays of positions, rotations, scales, floats and ints,
 * using a flag per entry to tell whether it holds a value. A weighted mix starts with a cleared
 * destination mask, runs one accumulate per source, and then one finish that fills missing weight
 * from defaults and normalises rotations; blends, reference subtraction and delta addition work in
 * a single call. Public functions pass through Mixing, which pairs up the runs of each kind,
 * limits them to the shortest count and hands them to loops written over a lane type. The same
 * code is built twice, once on SSE registers and once on plain floats in the nested scalar
 * namespace. The index-restricted forms touch at most one position, one rotation and one scale,
 * and leave floats and ints alone.
 */
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

// --- lanes ----------------------------------------------------------------------------------------------
// Both lane sets give the same operations on four floats; the mixing code below is written once over them.
// A mask M holds one on/off flag per lane.

struct SimdLanes
{
    using V = __m128;
    using M = __m128;

    // The aligned load and store need p on a 16-byte boundary and fault otherwise. They are used
    // for vector slots, which the mixing code addresses as four floats each, so the position,
    // rotation and scale arrays must start 16-byte aligned. Float values and weights go through
    // LoadFloats or LoadFour, which have no such demand.
    static V Load(const float* p) { return _mm_load_ps(p); }
    static void Store(float* p, V v) { _mm_store_ps(p, v); }
    static V Set(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
    static V Splat(float f) { return _mm_set1_ps(f); }
    static V Zero() { return _mm_setzero_ps(); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    // The choice is made bit by bit, so each lane of m must be all ones or all zeros, as the
    // comparisons, FirstLanes and LoadMask produce. Both a and b are computed beforehand; a NaN or
    // infinity in the lane not chosen is dropped and does no harm.
    static V Select(M m, V a, V b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    static M Less(V a, V b) { return _mm_cmplt_ps(a, b); }
    static M MaskOr(M a, M b) { return _mm_or_ps(a, b); }
    static M MaskAnd(M a, M b) { return _mm_and_ps(a, b); }
    // movemask gathers the sign bit of each lane, which is enough because a lane that is on has
    // all its bits set.
    static bool Any(M m) { return _mm_movemask_ps(m) != 0; }

    static M FirstLanes(uint32_t k)
    {
        // Four on-lanes followed by four off-lanes: a window of four starting at 4 - k has exactly
        // k lanes on. For k = 3 it starts at entry 1 and reads -1, -1, -1, 0; for k = 0 it starts
        // at entry 4 and reads zeros. The window is seldom aligned, hence the unaligned load, and
        // the clamp to 4 keeps its start from going below the table.
        alignas(16) static const int32_t kTable[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
        k = std::min<uint32_t>(k, 4);
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kTable + 4 - k)));
    }
    static V LoadFloats(const float* p, uint32_t k)
    {
        // A full group can be read in place. A shorter one, at the end of an array, is copied into
        // a zeroed buffer first, since a four-float load would read past the last value. k must
        // not exceed 4, and the lanes from k on come back as 0.
        if (k == 4)
            return _mm_loadu_ps(p);
        alignas(16) float lanes[4] = {};
        std::memcpy(lanes, p, k * sizeof(float));
        return _mm_load_ps(lanes);
    }
    static void StoreFloats(float* p, V v, uint32_t k)
    {
        // As with loading, a short group goes through a buffer so that the memory behind the last
        // value is not written. With k = 2, lanes 0 and 1 reach p and lanes 2 and 3 are dropped.
        if (k == 4)
        {
            _mm_storeu_ps(p, v);
            return;
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        std::memcpy(p, lanes, k * sizeof(float));
    }
    static M LoadMask(const bool* p, uint32_t k)
    {
        // The word starts at 0 so that lanes from k on read as off when fewer than four flags are
        // copied. The fixed size of 4 in the common case lets the copy become a single load.
        uint32_t bytes = 0;
        if (k == 4)
            std::memcpy(&bytes, p, 4);
        else
            std::memcpy(&bytes, p, k);
        const __m128i zero = _mm_setzero_si128();
        __m128i lanes = _mm_cvtsi32_si128(static_cast<int>(bytes));
        // Interleaving with zeros widens the four bytes to 16 and then to 32 bits, one flag per
        // lane, and the comparison turns a nonzero flag into an all-ones lane. Flags 1, 0, 1 with
        // k = 3 give the word 0x00010001, the lanes 1, 0, 1, 0 and the mask on, off, on, off.
        lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(lanes, zero), zero);
        return _mm_castsi128_ps(_mm_cmpgt_epi32(lanes, zero));
    }
    static void StoreMask(bool* p, M m, uint32_t k)
    {
        // The reverse of LoadMask: an on-lane is cut down to the number 1, and two packs narrow
        // the lanes to bytes in the low word. Keeping just the lowest bit matters, because the
        // bytes are stored as bool and FourFlags compares them with a word of exact ones. Bytes
        // from k on are not written.
        const __m128i ones = _mm_and_si128(_mm_castps_si128(m), _mm_set1_epi32(1));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ones, ones), _mm_setzero_si128());
        const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
        if (k == 4)
            std::memcpy(p, &word, 4);
        else
            std::memcpy(p, &word, k);
    }

    // The dot product in every lane.
    static V Dot(V a, V b)
    {
        // The first shuffle swaps neighbours, so the lanes become x+y, x+y, z+w, z+w; the second
        // swaps the halves, and each lane ends as (x+y)+(z+w). Products 1, 2, 3, 4 become 3, 3, 7,
        // 7 and then 10 in all lanes. Having the result in each lane lets Align and QuatNormalize
        // use it as a mask or factor without a broadcast.
        V t = _mm_mul_ps(a, b);
        t = _mm_add_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_add_ps(t, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    // q, negated when its dot product with reference is negative.
    static V Align(V reference, V q)
    {
        // q and -q are the same rotation, but adding two that point to opposite sides would cancel
        // them. -0.0f is the sign bit alone, so the xor negates all four lanes or none. A dot
        // product of exactly 0 leaves q as it is, which a sum that starts at zero relies on.
        const M negative = _mm_cmplt_ps(Dot(reference, q), _mm_setzero_ps());
        return _mm_xor_ps(q, _mm_and_ps(negative, _mm_set1_ps(-0.0f)));
    }
    // Flips the signs of x, y and z and keeps w. For a unit quaternion this is the inverse
    // rotation, which is how SubtractSlots and AddDeltaSlots use it.
    static V QuatConj(V q) { return _mm_xor_ps(q, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f)); }
    static V QuatMul(V a, V b)
    {
        const V ax = _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 0, 0));
        const V ay = _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1));
        const V az = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2));
        const V aw = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3));
        // The product a * b, built as a sum of b's lanes reordered and signed for each component
        // of a. Lane 0, for example, collects aw*bx + ax*bw + ay*bz - az*by, and lane 3 collects
        // aw*bw - ax*bx - ay*by - az*bz. The order of the factors matters: deltas are taken as
        // conj(reference) * value and so must be applied on the right of the base.
        V r = _mm_mul_ps(aw, b);
        r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(ax, _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3))),
                                     _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f)));
        r = _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(ay, _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 3, 2))),
                                     _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f)));
        return _mm_add_ps(r, _mm_xor_ps(_mm_mul_ps(az, _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1))),
                                        _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f)));
    }
    // The reciprocal square root estimate refined by two Newton steps; (almost) no length gives the
    // identity.
    static V QuatNormalize(V q)
    {
        const V squared = Dot(q, q);
        const V half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
        V r = _mm_rsqrt_ps(squared);
        // Each step computes r * (1.5 - 0.5 * squared * r * r), which roughly squares the relative
        // error of the estimate. The exact root stays put: for a squared length of 4 and r = 0.5
        // it gives 0.5 * (1.5 - 0.5) = 0.5.
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, squared), _mm_mul_ps(r, r))));
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, squared), _mm_mul_ps(r, r))));
        // For a squared length of 0 the estimate is infinite and the steps above yield NaN;
        // choosing the identity here throws that away. A NaN length fails the comparison too and
        // also ends as the identity.
        const M usable = _mm_cmpgt_ps(squared, _mm_set1_ps(kNormalizeEpsilon));
        return Select(usable, _mm_mul_ps(q, r), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
    }
    // Scaling x, y and z but not w and then normalising turns the rotation down towards none:
    // weight 1 gives q itself at unit length, weight 0 leaves just the w part. It scales the
    // tangent of the half angle, not the angle. A 90 degree turn (0.7071, 0, 0, 0.7071) at 0.5
    // becomes (0.4472, 0, 0, 0.8944), about 53 degrees and not 45.
    static V WeightedQuat(V q, float w) { return QuatNormalize(_mm_mul_ps(q, _mm_setr_ps(w, w, w, 1.0f))); }

    // Runs of four slots whose flags agree go through one block step.
    static constexpr bool kBlocks = true;
    static V Broadcast(V v, uint32_t lane)
    {
        // The shuffle takes its pattern as a compile-time constant, so a lane number known at run
        // time needs one case per lane.
        switch (lane)
        {
            case 0:
                return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
            case 1:
                return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
            case 2:
                return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
            default:
                return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        }
    }
    // Unaligned, because these read weights at whatever index a range has reached, and a run of
    // weights need not be 16-byte aligned there.
    static V LoadFour(const float* p) { return _mm_loadu_ps(p); }
    static void StoreFour(float* p, V v) { _mm_storeu_ps(p, v); }
    // The four dot products of a[j] and b[j], one per lane.
    static V DotFour(const V (&a)[4], const V (&b)[4])
    {
        // Multiplies pair by pair, then transposes the four products so that one register holds
        // all x terms, the next all y terms and so on. They are added as (x+y)+(z+w), the grouping
        // Dot uses, so a slot gets the same rounding whether it goes through the block step or on
        // its own.
        const V p0 = _mm_mul_ps(a[0], b[0]), p1 = _mm_mul_ps(a[1], b[1]);
        const V p2 = _mm_mul_ps(a[2], b[2]), p3 = _mm_mul_ps(a[3], b[3]);
        const V t0 = _mm_unpacklo_ps(p0, p1), t1 = _mm_unpackhi_ps(p0, p1);
        const V t2 = _mm_unpacklo_ps(p2, p3), t3 = _mm_unpackhi_ps(p2, p3);
        return _mm_add_ps(_mm_add_ps(_mm_movelh_ps(t0, t2), _mm_movehl_ps(t2, t0)),
                          _mm_add_ps(_mm_movelh_ps(t1, t3), _mm_movehl_ps(t3, t1)));
    }
    // q[j] negated where its dot product with reference[j] is negative, four at once.
    static void AlignFour(const V (&reference)[4], V (&q)[4])
    {
        // Lane j of flip is the sign bit when pair j has a negative dot product and 0 otherwise.
        // Spreading lane j over a whole register and xoring it into q[j] negates that quaternion
        // and leaves the other three alone.
        const V flip = _mm_and_ps(_mm_cmplt_ps(DotFour(reference, q), _mm_setzero_ps()), _mm_set1_ps(-0.0f));
        q[0] = _mm_xor_ps(q[0], _mm_shuffle_ps(flip, flip, _MM_SHUFFLE(0, 0, 0, 0)));
        q[1] = _mm_xor_ps(q[1], _mm_shuffle_ps(flip, flip, _MM_SHUFFLE(1, 1, 1, 1)));
        q[2] = _mm_xor_ps(q[2], _mm_shuffle_ps(flip, flip, _MM_SHUFFLE(2, 2, 2, 2)));
        q[3] = _mm_xor_ps(q[3], _mm_shuffle_ps(flip, flip, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    // Normalises four quaternions together: their squared lengths share one reciprocal square root.
    static void QuatNormalizeFour(V (&q)[4])
    {
        // Lane j holds the squared length of q[j]. The estimate, the two refining steps and the
        // length limit are those of QuatNormalize and must stay in step with it; otherwise a
        // rotation's result would depend on whether its neighbours' flags let it into a block.
        const V squared = DotFour(q, q);
        const V half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
        V r = _mm_rsqrt_ps(squared);
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, squared), _mm_mul_ps(r, r))));
        r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, squared), _mm_mul_ps(r, r))));
        const M usable = _mm_cmpgt_ps(squared, _mm_set1_ps(kNormalizeEpsilon));
        const V identity = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
        q[0] = Select(_mm_shuffle_ps(usable, usable, _MM_SHUFFLE(0, 0, 0, 0)),
                      _mm_mul_ps(q[0], _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0))), identity);
        q[1] = Select(_mm_shuffle_ps(usable, usable, _MM_SHUFFLE(1, 1, 1, 1)),
                      _mm_mul_ps(q[1], _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1))), identity);
        q[2] = Select(_mm_shuffle_ps(usable, usable, _MM_SHUFFLE(2, 2, 2, 2)),
                      _mm_mul_ps(q[2], _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2))), identity);
        q[3] = Select(_mm_shuffle_ps(usable, usable, _MM_SHUFFLE(3, 3, 3, 3)),
                      _mm_mul_ps(q[3], _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3))), identity);
    }
};

// The same set of operations on plain floats, without SSE calls and without an alignment demand on
// vector slots. A function that Mixing calls has to exist here with the same meaning as in
// SimdLanes, including which lanes are zeroed or left unwritten when k is below 4.
struct ScalarLanes
{
    using V = float4;
    struct M
    {
        // All lanes start off, so a LoadMask of fewer than four flags leaves the rest off, as the
        // SIMD form does.
        bool lane[4] = {};
    };

    static V Load(const float* p) { return V{p[0], p[1], p[2], p[3]}; }
    static void Store(float* p, V v)
    {
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
        p[3] = v.w;
    }
    static V Set(float x, float y, float z, float w) { return V{x, y, z, w}; }
    static V Splat(float f) { return V{f, f, f, f}; }
    static V Zero() { return V{}; }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static V Mul(V a, V b) { return V{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static V Select(M m, V a, V b)
    {
        return V{m.lane[0] ? a.x : b.x, m.lane[1] ? a.y : b.y, m.lane[2] ? a.z : b.z, m.lane[3] ? a.w : b.w};
    }
    static M Less(V a, V b) { return M{{a.x < b.x, a.y < b.y, a.z < b.z, a.w < b.w}}; }
    static M MaskOr(M a, M b)
    {
        M r;
        for (int j = 0; j < 4; ++j)
            r.lane[j] = a.lane[j] || b.lane[j];
        return r;
    }
    static M MaskAnd(M a, M b)
    {
        M r;
        for (int j = 0; j < 4; ++j)
            r.lane[j] = a.lane[j] && b.lane[j];
        return r;
    }
    static bool Any(M m) { return m.lane[0] || m.lane[1] || m.lane[2] || m.lane[3]; }
    static M FirstLanes(uint32_t k)
    {
        M r;
        for (uint32_t j = 0; j < 4; ++j)
            r.lane[j] = j < k;
        return r;
    }
    static V LoadFloats(const float* p, uint32_t k)
    {
        // The zeroed buffer gives 0 in the lanes from k on, and p is read for just the first k
        // floats.
        float lanes[4] = {};
        for (uint32_t j = 0; j < k; ++j)
            lanes[j] = p[j];
        return Load(lanes);
    }
    static void StoreFloats(float* p, V v, uint32_t k)
    {
        float lanes[4];
        Store(lanes, v);
        for (uint32_t j = 0; j < k; ++j)
            p[j] = lanes[j];
    }
    static M LoadMask(const bool* p, uint32_t k)
    {
        M r;
        for (uint32_t j = 0; j < k; ++j)
            r.lane[j] = p[j];
        return r;
    }
    static void StoreMask(bool* p, M m, uint32_t k)
    {
        for (uint32_t j = 0; j < k; ++j)
            p[j] = m.lane[j];
    }
    // Uses the same strict comparison as the SIMD form, so a dot product of 0 keeps q unchanged in
    // both.
    static V Align(V reference, V q) { return vovoraz::Dot(reference, q) < 0.0f ? -q : q; }
    static V QuatConj(V q) { return vovoraz::QuatConj(q); }
    static V QuatMul(V a, V b) { return vovoraz::QuatMul(a, b); }
    static V QuatNormalize(V q) { return vovoraz::QuatNormalize(q); }
    // Scales x, y and z and keeps w before normalising, as in SimdLanes::WeightedQuat.
    static V WeightedQuat(V q, float w) { return vovoraz::QuatNormalize(V{w * q.x, w * q.y, w * q.z, q.w}); }

    // Every slot on its own.
    static constexpr bool kBlocks = false;
    static V Broadcast(V v, uint32_t lane)
    {
        const float f[4] = {v.x, v.y, v.z, v.w};
        return Splat(f[lane & 3]);
    }
    static V LoadFour(const float* p) { return Load(p); }
    static void StoreFour(float* p, V v) { Store(p, v); }
    static void QuatNormalizeFour(V (&q)[4])
    {
        for (V& each : q)
            each = QuatNormalize(each);
    }
    static void AlignFour(const V (&reference)[4], V (&q)[4])
    {
        for (int j = 0; j < 4; ++j)
            q[j] = Align(reference[j], q[j]);
    }
};

// Four flags in one word: all set, all clear, or mixed.
constexpr uint32_t kFourSet = 0x01010101u;
uint32_t FourFlags(const bool* flags)
{
    // The copy lets flags start at an address that is not a multiple of 4. The result is compared
    // with 0 and kFourSet, which works because a set flag is stored as the byte 1: flags 1, 1, 0,
    // 1 match neither and count as mixed.
    uint32_t word;
    std::memcpy(&word, flags, sizeof(word));
    return word;
}

// --- array access ---------------------------------------------------------------------------------------

enum class Slot
{
    // The numeric values 0, 1 and 2 are used as indices into the range array built by Indices, as
    // at[int(kind)]. A change of order here has to be made there as well.
    kPosition,
    kQuaternion,
    kScale,
};
constexpr Slot kSlots[] = {Slot::kPosition, Slot::kQuaternion, Slot::kScale};

// A kind's count and first element; null data when the array is empty.
template <class T>
struct Run
{
    uint32_t count = 0;
    T* data = nullptr;
};

// The run accessors sit in every whole operation's loop over the kinds: inlined, they fold to loads.
#define VALUE_RUN_INLINE [[gnu::always_inline]] inline

template <class T, class Element>
VALUE_RUN_INLINE Run<T> RunOf(uint32_t count, const OffsetPtr<Element>& pointer)
{
    // A null array reports a count of 0 whatever the record says, so Common then yields 0 and no
    // loop touches the null data.
    Element* data = pointer.Get();
    if (data == nullptr)
        return {};
    // The cast lets position, rotation and scale arrays be walked as floats. The count still means
    // slots and not floats, which is why the slot loops step by 4 * i.
    return {count, reinterpret_cast<T*>(data)};
}

// A kind's run of a value array, its mask or its weights (the three name their arrays alike).
template <class T, class Record>
VALUE_RUN_INLINE Run<T> KindRun(const Record& record, Slot kind)
{
    // The field names are shared by ValueArray, ValueArrayMask and ValueArrayWeight, so one
    // template serves all three. A new slot kind needs a case here, in NewSlotValue and in kSlots.
    switch (kind)
    {
        case Slot::kPosition:
            return RunOf<T>(record.m_PositionCount, record.m_PositionValues);
        case Slot::kQuaternion:
            return RunOf<T>(record.m_QuaternionCount, record.m_QuaternionValues);
        case Slot::kScale:
            return RunOf<T>(record.m_ScaleCount, record.m_ScaleValues);
    }
    return {};
}

// Vector slots as runs of floats, four per slot.
VALUE_RUN_INLINE Run<float> Slots(const ValueArray& values, Slot kind)
{
    return KindRun<float>(values, kind);
}
VALUE_RUN_INLINE Run<bool> Flags(const ValueArrayMask& mask, Slot kind)
{
    return KindRun<bool>(mask, kind);
}
VALUE_RUN_INLINE Run<float> Weights(const ValueArrayWeight& weights, Slot kind)
{
    return KindRun<float>(weights, kind);
}
VALUE_RUN_INLINE Run<float> Floats(const ValueArray& values)
{
    return RunOf<float>(values.m_FloatCount, values.m_FloatValues);
}
VALUE_RUN_INLINE Run<int32_t> Ints(const ValueArray& values)
{
    return RunOf<int32_t>(values.m_IntCount, values.m_IntValues);
}
VALUE_RUN_INLINE Run<bool> FloatFlags(const ValueArrayMask& mask)
{
    return RunOf<bool>(mask.m_FloatCount, mask.m_FloatValues);
}
VALUE_RUN_INLINE Run<bool> IntFlags(const ValueArrayMask& mask)
{
    return RunOf<bool>(mask.m_IntCount, mask.m_IntValues);
}
VALUE_RUN_INLINE Run<float> FloatWeights(const ValueArrayWeight& weights)
{
    return RunOf<float>(weights.m_FloatCount, weights.m_FloatValues);
}
VALUE_RUN_INLINE Run<float> IntWeights(const ValueArrayWeight& weights)
{
    return RunOf<float>(weights.m_IntCount, weights.m_IntValues);
}
VALUE_RUN_INLINE Run<float> NoRun()
{
    return {};
}

template <class... Runs>
uint32_t Common(const Runs&... runs)
{
    // The records may have different sizes, and the entries that all of them have are the ones an
    // operation may index. Runs of 10, 8 and 10 entries give 8; one missing array gives 0. Entries
    // past the common count are left as they are.
    return std::min({runs.count...});
}

// The entries [begin, end) an operation covers: all common entries, or the one index asked for.
struct Range
{
    uint32_t begin = 0;
    uint32_t end = 0;
};
Range Whole(uint32_t count)
{
    return {0, count};
}
Range At(int32_t index, uint32_t count)
{
    // The sign is tested before the cast to unsigned. Index 5 gives [5, 6); -1, or an index not
    // below count, gives the empty range, so the loops do nothing.
    if (index < 0 || static_cast<uint32_t>(index) >= count)
        return {};
    return {static_cast<uint32_t>(index), static_cast<uint32_t>(index) + 1};
}

// The value a new array holds for a kind.
template <class L>
typename L::V NewSlotValue(Slot kind)
{
    // Stands in as the base of a blend when the destination does not hold the slot and no default
    // exists for it: the identity rotation, scale 1 and position 0. Starting a rotation or scale
    // from zeros would give a degenerate result.
    switch (kind)
    {
        case Slot::kQuaternion:
            return L::Set(0.0f, 0.0f, 0.0f, 1.0f);
        case Slot::kScale:
            return L::Set(1.0f, 1.0f, 1.0f, 0.0f);
        case Slot::kPosition:
            break;
    }
    return L::Zero();
}

// --- the mixing arithmetic ------------------------------------------------------------------------------

template <class L>
struct Mixing
{
    using V = typename L::V;
    using M = typename L::M;

    template <Slot kKind>
    static void AccumulateSlot(const float* source, float* destination, bool* destinationMask, float* weights,
                               uint32_t i, V wv, float w)
    {
        // An entry that is not held counts as sum 0 and weight 0, whatever its memory contains.
        // Clearing the destination mask is therefore enough to begin a new mix; old values and
        // weights need no reset.
        float* d = destination + 4 * size_t(i);
        const bool held = destinationMask[i];
        const V sum = held ? L::Load(d) : L::Zero();
        const float weight = held ? weights[i] : 0.0f;
        V s = L::Load(source + 4 * size_t(i));
        // The new rotation is turned to the side of the sum gathered so far, so that it adds to
        // it. The sum is not normalised here: FinishOne or the block step in FinishSlots does that
        // once, after the last source.
        if constexpr (kKind == Slot::kQuaternion)
            s = L::Align(sum, s);
        // The plain weighted sum. A position held as 1 with weight 0.25, given a source of 4 at w
        // = 0.5, becomes 1 + 2 = 3 with weight 0.75. FinishSlot reads that weight to find how much
        // is still missing.
        L::Store(d, L::Add(sum, L::Mul(wv, s)));
        weights[i] = weight + w;
        destinationMask[i] = true;
    }

    template <Slot kKind>
    static void AccumulateSlots(const float* source, const bool* sourceMask, float* destination,
                                bool* destinationMask, float* weights, Range range, float w)
    {
        const V wv = L::Splat(w);
        uint32_t i = range.begin;
        if constexpr (L::kBlocks)
        {
            // Four provided slots that the destination holds alike: no per-slot flag or weight work.
            for (; i + 4 <= range.end; i += 4)
            {
                // The block step needs all four sources set and the destination flags either all
                // clear or all set. In other cases the four slots are handled one at a time, under
                // their own flags, and the loop goes on to the next four.
                const uint32_t held = FourFlags(destinationMask + i);
                if (FourFlags(sourceMask + i) != kFourSet || (held != 0 && held != kFourSet))
                {
                    for (uint32_t j = i; j < i + 4; ++j)
                        if (sourceMask[j])
                            AccumulateSlot<kKind>(source, destination, destinationMask, weights, j, wv, w);
                    continue;
                }
                if (held == 0)
                {
                    // A sum starting at zero takes every source as it is (its dot product with zero is 0).
                    for (uint32_t j = i; j < i + 4; ++j)
                        L::Store(destination + 4 * size_t(j),
                                 L::Add(L::Zero(), L::Mul(wv, L::Load(source + 4 * size_t(j)))));
                    // Adding to zero looks needless but mirrors AccumulateSlot: a product or
                    // weight of -0 becomes +0 there, and the same happens here, so both paths
                    // store the same bits.
                    L::StoreFour(weights + i, L::Add(L::Zero(), wv));
                    std::memcpy(destinationMask + i, &kFourSet, sizeof(kFourSet));
                    continue;
                }
                // All four destinations are held. Sums and sources are loaded first so that
                // AlignFour can compare the pairs together; the flags are already 1 and need no
                // write, just the weights grow by w.
                V sum[4], s[4];
                for (uint32_t j = 0; j < 4; ++j)
                {
                    sum[j] = L::Load(destination + 4 * size_t(i + j));
                    s[j] = L::Load(source + 4 * size_t(i + j));
                }
                if constexpr (kKind == Slot::kQuaternion)
                    L::AlignFour(sum, s);
                for (uint32_t j = 0; j < 4; ++j)
                    L::Store(destination + 4 * size_t(i + j), L::Add(sum[j], L::Mul(wv, s[j])));
                L::StoreFour(weights + i, L::Add(L::LoadFour(weights + i), wv));
            }
        }
        // Takes up to three slots left over by the blocks. For lanes without blocks i is still at
        // range.begin, so this loop does the whole range, as it does for the one-entry ranges of
        // the index-restricted calls.
        for (; i < range.end; ++i)
            if (sourceMask[i])
                AccumulateSlot<kKind>(source, destination, destinationMask, weights, i, wv, w);
    }

    template <Slot kKind>
    static V FinishSlot(Run<float> defaults, const float* weights, V v, uint32_t i)
    {
        // Weight that the sources left open goes to the default value. A sum of 3 with weight 0.75
        // and a default of 4 gives 3 + 0.25 * 4 = 4. At a weight of 1 or more nothing is filled
        // in, and the sum is not divided by its weight either. Slots past the end of the defaults
        // keep their sum.
        if (i < defaults.count && weights[i] < 1.0f)
        {
            // The default rotation is turned to the side of the sum for the same reason as in
            // AccumulateSlot: the opposite sign would take away from the result.
            V fill = L::Load(defaults.data + 4 * size_t(i));
            if constexpr (kKind == Slot::kQuaternion)
                fill = L::Align(v, fill);
            v = L::Add(v, L::Mul(L::Splat(1.0f - weights[i]), fill));
        }
        return v;
    }

    template <Slot kKind>
    static void FinishOne(Run<float> defaults, const float* weights, float* destination, uint32_t i)
    {
        float* d = destination + 4 * size_t(i);
        V v = FinishSlot<kKind>(defaults, weights, L::Load(d), i);
        // Rotations are normalised even if no default was added, since a weighted sum of unit
        // quaternions is in general not of unit length. Doing it after the fill lets the default
        // take its share by weight.
        if constexpr (kKind == Slot::kQuaternion)
            v = L::QuatNormalize(v);
        L::Store(d, v);
    }

    template <Slot kKind>
    static void FinishSlots(Run<float> defaults, const bool* mask, const float* weights, float* destination,
                            Range range)
    {
        uint32_t i = range.begin;
        if constexpr (L::kBlocks)
        {
            // Four held slots with defaults: the fill factors come from one lane step, and rotations
            // normalise together.
            const V one = L::Splat(1.0f);
            // A block must lie wholly inside the defaults, since four of them are loaded without a
            // further check. With 6 defaults and 12 slots one block runs, and slots 4 to 11 go to
            // the loop below, where FinishSlot checks each index. Without defaults no block runs.
            for (; i + 4 <= range.end && i + 4 <= defaults.count; i += 4)
            {
                // Slots that are not held are not finished: their memory keeps what it had, and
                // their weights, which may be stale, are not used.
                if (FourFlags(mask + i) != kFourSet)
                {
                    for (uint32_t j = i; j < i + 4; ++j)
                        if (mask[j])
                            FinishOne<kKind>(defaults, weights, destination, j);
                    continue;
                }
                const V weight = L::LoadFour(weights + i);
                // The select sets the factor to 0 where the weight has reached 1, in place of
                // FinishSlot's branch; without it a weight above 1 would subtract the default.
                // Weights 0.25, 1, 1.5 and 0.75 give factors 0.75, 0, 0 and 0.25.
                const V factor = L::Select(L::Less(weight, one), L::Sub(one, weight), L::Zero());
                V v[4], fill[4];
                for (uint32_t j = 0; j < 4; ++j)
                {
                    v[j] = L::Load(destination + 4 * size_t(i + j));
                    fill[j] = L::Load(defaults.data + 4 * size_t(i + j));
                }
                // The alignment has to come before the factors are applied, as it compares the
                // pure default with the sum. The factors are not negative and would not change the
                // sign.
                if constexpr (kKind == Slot::kQuaternion)
                    L::AlignFour(v, fill);
                for (uint32_t j = 0; j < 4; ++j)
                    v[j] = L::Add(v[j], L::Mul(L::Broadcast(factor, j), fill[j]));
                if constexpr (kKind == Slot::kQuaternion)
                    L::QuatNormalizeFour(v);
                for (uint32_t j = 0; j < 4; ++j)
                    L::Store(destination + 4 * size_t(i + j), v[j]);
            }
        }
        // Covers the remaining slots, those beyond the last whole block of defaults, and the whole
        // range for lanes without blocks.
        for (; i < range.end; ++i)
            if (mask[i])
                FinishOne<kKind>(defaults, weights, destination, i);
    }

    static void BlendSlots(Slot kind, Run<float> defaults, const float* source, const bool* sourceMask,
                           bool additive, float* destination, bool* destinationMask, float w, Range range)
    {
        // Unlike Accumulate, a blend keeps no weights: each call takes the destination as it
        // stands and moves it towards the source, or adds the source to it. The result of several
        // layers therefore depends on the order of the calls.
        const V wv = L::Splat(w);
        const V fresh = NewSlotValue<L>(kind);
        const bool quaternion = kind == Slot::kQuaternion;
        for (uint32_t i = range.begin; i < range.end; ++i)
        {
            if (!sourceMask[i])
                continue;
            float* d = destination + 4 * size_t(i);
            // The base is the destination's value if it is held, else the default, else the value
            // of a new array. Memory of an entry that is not held is thus not mixed in, so the
            // destination needs a valid mask but no prepared values.
            const V base = destinationMask[i]   ? L::Load(d)
                           : i < defaults.count ? L::Load(defaults.data + 4 * size_t(i))
                                                : fresh;
            const V s = L::Load(source + 4 * size_t(i));
            // With base 2, source 10 and w = 0.25, a normal blend gives 2 + 0.25 * 8 = 4 and an
            // additive one 2 + 0.25 * 10 = 4.5. Rotations are mixed linearly after alignment and
            // normalised, or, when additive, multiplied on the right by the weakened source. A
            // normal blend at w of 1 or more stores the source unchanged, so base and defaults
            // have no effect on it.
            V result;
            if (additive)
                result = quaternion ? L::QuatMul(base, L::WeightedQuat(s, w)) : L::Add(base, L::Mul(wv, s));
            else if (w < 1.0f)
                result = quaternion
                             ? L::QuatNormalize(L::Add(base, L::Mul(wv, L::Sub(L::Align(base, s), base))))
                             : L::Add(base, L::Mul(wv, L::Sub(s, base)));
            else
                result = s;
            L::Store(d, result);
            // Set after the base was chosen, since that choice reads this flag. From here on,
            // later layers build on the stored result.
            destinationMask[i] = true;
        }
    }

    static void SubtractSlots(Slot kind, const float* reference, const bool* mask, float* values, Range range)
    {
        // Turns values into differences from the reference, in place, the form an additive blend
        // adds. A rotation becomes conj(r) * v, so that r times the result gives v back for a unit
        // r. Scales are differences and not ratios: reference 1 and value 1.5 leave 0.5, and
        // adding that at weight 0.5 to a base of 1 gives 1.25. Running it twice would subtract the
        // reference twice.
        for (uint32_t i = range.begin; i < range.end; ++i)
        {
            if (!mask[i])
                continue;
            float* d = values + 4 * size_t(i);
            const V r = L::Load(reference + 4 * size_t(i));
            const V v = L::Load(d);
            L::Store(d, kind == Slot::kQuaternion ? L::QuatNormalize(L::QuatMul(L::QuatConj(r), v))
                                                  : L::Sub(v, r));
        }
    }

    static void AddDeltaSlots(Slot kind, const float* a, const float* b, const bool* mask, float* destination,
                              float w, Range range)
    {
        // Adds the step from b to a, weakened by w, to the destination. With a = 5, b = 3, a
        // destination of 10 and w = 0.5, a position becomes 10 + 0.5 * 2 = 11. The destination
        // slot is read as it stands, whether or not it holds a value, so it must have been filled
        // before.
        const V wv = L::Splat(w);
        for (uint32_t i = range.begin; i < range.end; ++i)
        {
            if (!mask[i])
                continue;
            float* d = destination + 4 * size_t(i);
            const V av = L::Load(a + 4 * size_t(i));
            const V bv = L::Load(b + 4 * size_t(i));
            const V dv = L::Load(d);
            if (kind == Slot::kQuaternion)
            {
                // The rotation that takes b to a, in the same right-hand form as SubtractSlots.
                // WeightedQuat shrinks it, and it is multiplied on the right of the destination,
                // which is then normalised so that rounding does not build up over repeated calls.
                const V delta = L::QuatMul(L::QuatConj(bv), av);
                L::Store(d, L::QuatNormalize(L::QuatMul(dv, L::WeightedQuat(delta, w))));
            }
            else
                L::Store(d, L::Add(dv, L::Mul(wv, L::Sub(av, bv))));
        }
    }

    // Floats go four lanes at a time, each lane under its own flag.
    template <class Body>
    static void ForFloatGroups(uint32_t count, Body body)
    {
        // Calls body with the first index and the size of each group. A count of 10 gives (0, 4),
        // (4, 4) and (8, 2); a count of 0 gives no call, so the callers may pass null data along
        // with it. The size is therefore from 1 to 4, as the lane loads expect.
        for (uint32_t i = 0; i < count; i += 4)
            body(i, std::min<uint32_t>(4, count - i));
    }
    // The defaults of the group at i (zero past the run) and which lanes have one.
    static V DefaultLanes(Run<float> defaults, uint32_t i, uint32_t k, M& present)
    {
        // The test against the count comes first because the unsigned subtraction would wrap for a
        // group past the end. With 6 defaults, the group at 4 has two present lanes and the group
        // at 8 none. In the latter case the data pointer, which may be null, is not read.
        const uint32_t have = i < defaults.count ? std::min(k, defaults.count - i) : 0;
        present = L::FirstLanes(have);
        return have == 0 ? L::Zero() : L::LoadFloats(defaults.data + i, have);
    }

    static void AccumulateFloats(const float* source, const bool* sourceMask, float* destination,
                                 bool* destinationMask, float* weights, uint32_t count, float w)
    {
        const V wv = L::Splat(w);
        ForFloatGroups(count,
                       [&](uint32_t i, uint32_t k)
                       {
                           // A group with no source flag is left at once, before its values,
                           // weights and destination flags are read or written.
                           const M provided = L::LoadMask(sourceMask + i, k);
                           if (!L::Any(provided))
                               return;
                           const M held = L::LoadMask(destinationMask + i, k);
                           const V v = L::LoadFloats(destination + i, k);
                           const V weight = L::LoadFloats(weights + i, k);
                           const V s = L::LoadFloats(source + i, k);
                           // The select puts 0 in place of values and weights that are not held,
                           // the same rule as in AccumulateSlot. The sum is formed in all lanes,
                           // including those without a source; the stores below sort them out.
                           const V sum = L::Add(L::Select(held, v, L::Zero()), L::Mul(wv, s));
                           const V total = L::Add(L::Select(held, weight, L::Zero()), wv);
                           // The store covers the whole group, so lanes without a source get back
                           // the value just loaded. The weights are treated alike. The flags are
                           // merged last and also keep entries that were held before.
                           L::StoreFloats(destination + i, L::Select(provided, sum, v), k);
                           L::StoreFloats(weights + i, L::Select(provided, total, weight), k);
                           L::StoreMask(destinationMask + i, L::MaskOr(held, provided), k);
                       });
    }

    static void FinishFloats(Run<float> defaults, const bool* mask, const float* weights, float* destination,
                             uint32_t count)
    {
        const V one = L::Splat(1.0f);
        ForFloatGroups(count,
                       [&](uint32_t i, uint32_t k)
                       {
                           M present;
                           const V fill = DefaultLanes(defaults, i, k, present);
                           const V weight = L::LoadFloats(weights + i, k);
                           // A lane is filled when it is held, has a default and has weight left,
                           // which are the conditions FinishSlot and its caller test for a slot. A
                           // held float of 2 with weight 0.25 and default 8 becomes 2 + 0.75 * 8 =
                           // 8. Lanes that fail a test are written back unchanged.
                           const M toFill = L::MaskAnd(L::MaskAnd(L::LoadMask(mask + i, k), present),
                                                       L::Less(weight, one));
                           if (!L::Any(toFill))
                               return;
                           const V v = L::LoadFloats(destination + i, k);
                           L::StoreFloats(destination + i,
                                          L::Select(toFill, L::Add(v, L::Mul(L::Sub(one, weight), fill)), v),
                                          k);
                       });
    }

    static void BlendFloats(Run<float> defaults, const float* source, const bool* sourceMask, bool additive,
                            float* destination, bool* destinationMask, float w, uint32_t count)
    {
        const V wv = L::Splat(w);
        ForFloatGroups(count,
                       [&](uint32_t i, uint32_t k)
                       {
                           const M provided = L::LoadMask(sourceMask + i, k);
                           if (!L::Any(provided))
                               return;
                           const M held = L::LoadMask(destinationMask + i, k);
                           M present;
                           const V fill = DefaultLanes(defaults, i, k, present);
                           const V v = L::LoadFloats(destination + i, k);
                           const V s = L::LoadFloats(source + i, k);
                           // Lanes that are not held start from their default, or from 0 where
                           // DefaultLanes found none. Since 0 is also the value of a new float, no
                           // separate fallback is needed as it is for slots.
                           const V base = L::Select(held, v, fill);
                           V result;
                           if (additive)
                               result = L::Add(base, L::Mul(wv, s));
                           else if (w < 1.0f)
                               result = L::Add(base, L::Mul(wv, L::Sub(s, base)));
                           else
                               result = s;
                           // The result is formed for all four lanes and kept where the source has
                           // a value. Lanes without one keep both value and flag, even if a
                           // default was loaded for them.
                           L::StoreFloats(destination + i, L::Select(provided, result, v), k);
                           L::StoreMask(destinationMask + i, L::MaskOr(held, provided), k);
                       });
    }

    static void SubtractFloats(const float* reference, const bool* mask, float* values, uint32_t count)
    {
        ForFloatGroups(count,
                       [&](uint32_t i, uint32_t k)
                       {
                           // The mask decides which values become differences. The others stay
                           // absolute, so the later additive blend should run under a mask that
                           // leaves them out.
                           const M set = L::LoadMask(mask + i, k);
                           if (!L::Any(set))
                               return;
                           const V v = L::LoadFloats(values + i, k);
                           L::StoreFloats(values + i,
                                          L::Select(set, L::Sub(v, L::LoadFloats(reference + i, k)), v), k);
                       });
    }

    static void AddDeltaFloats(const float* a, const float* b, const bool* mask, float* destination, float w,
                               uint32_t count)
    {
        const V wv = L::Splat(w);
        ForFloatGroups(count,
                       [&](uint32_t i, uint32_t k)
                       {
                           const M set = L::LoadMask(mask + i, k);
                           if (!L::Any(set))
                               return;
                           const V v = L::LoadFloats(destination + i, k);
                           // Lanes past k are 0 in both a and b, so their difference is 0, and
                           // StoreFloats does not write them. The mask is read but no flag is
                           // changed: adding a delta does not make an entry held.
                           const V delta = L::Sub(L::LoadFloats(a + i, k), L::LoadFloats(b + i, k));
                           L::StoreFloats(destination + i, L::Select(set, L::Add(v, L::Mul(wv, delta)), v),
                                          k);
                       });
    }

    // --- whole operations -------------------------------------------------------------------------------

    static void Accumulate(const ValueArray& source, const ValueArrayMask& sourceMask,
                           ValueArray& destination, ValueArrayMask& destinationMask,
                           ValueArrayWeight& destinationWeights, float w, const Range* at)
    {
        for (Slot kind : kSlots)
        {
            const Run<float> s = Slots(source, kind), d = Slots(destination, kind);
            const Run<bool> sm = Flags(sourceMask, kind), dm = Flags(destinationMask, kind);
            const Run<float> wt = Weights(destinationWeights, kind);
            const uint32_t count = Common(s, d, sm, dm, wt);
            if (count == 0)
                continue;
            // Without at the whole common run is covered; with it, the one index asked for in this
            // kind, or nothing when that index is negative or too large.
            const Range range = at != nullptr ? Clip(at[int(kind)], count) : Whole(count);
            // Scales share the position version, since both are summed and filled by the same
            // arithmetic. The kind is a template argument so that the alignment and normalising
            // steps for rotations cost no branch per slot.
            if (kind == Slot::kQuaternion)
                AccumulateSlots<Slot::kQuaternion>(s.data, sm.data, d.data, dm.data, wt.data, range, w);
            else
                AccumulateSlots<Slot::kPosition>(s.data, sm.data, d.data, dm.data, wt.data, range, w);
        }
        if (at != nullptr)
            return;
        AccumulateFloatKind(source, sourceMask, destination, destinationMask, destinationWeights, w);
        const Run<int32_t> s = Ints(source), d = Ints(destination);
        const Run<bool> sm = IntFlags(sourceMask), dm = IntFlags(destinationMask);
        const Run<float> wt = IntWeights(destinationWeights);
        const uint32_t count = Common(s, d, sm, dm, wt);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!sm.data[i])
                continue;
            if (!dm.data[i])
            {
                // A first source must win even at weight 0, so the stored weight starts at -1 and
                // not at 0. This is also what keeps a stale weight from an earlier mix out of the
                // comparison.
                wt.data[i] = -1.0f;
                d.data[i] = 0;
                dm.data[i] = true;
            }
            // Ints cannot be averaged, so the source with the largest weight gives the value, and
            // the stored weight is that maximum and not a sum. Value 5 at 0.3, then 7 at 0.6, then
            // 9 at 0.6 leaves 7: on equal weights the earlier source stays, so call order matters
            // for ties.
            if (w > wt.data[i])
            {
                wt.data[i] = w;
                d.data[i] = s.data[i];
            }
        }
    }

    static void AccumulateFloatKind(const ValueArray& source, const ValueArrayMask& sourceMask,
                                    ValueArray& destination, ValueArrayMask& destinationMask,
                                    ValueArrayWeight& destinationWeights, float w)
    {
        const Run<float> s = Floats(source), d = Floats(destination), wt = FloatWeights(destinationWeights);
        const Run<bool> sm = FloatFlags(sourceMask), dm = FloatFlags(destinationMask);
        AccumulateFloats(s.data, sm.data, d.data, dm.data, wt.data, Common(s, d, sm, dm, wt), w);
    }

    static void Finish(const ValueArray* defaults, const ValueArrayMask& mask,
                       const ValueArrayWeight& weights, ValueArray& destination, const Range* at)
    {
        for (Slot kind : kSlots)
        {
            const Run<float> d = Slots(destination, kind), wt = Weights(weights, kind);
            const Run<bool> m = Flags(mask, kind);
            const uint32_t count = Common(d, m, wt);
            if (count == 0)
                continue;
            const Range range = at != nullptr ? Clip(at[int(kind)], count) : Whole(count);
            // Without defaults the run is empty, and finishing then just normalises the held
            // rotations; positions and scales keep their sums.
            const Run<float> fill = defaults != nullptr ? Slots(*defaults, kind) : NoRun();
            if (kind == Slot::kQuaternion)
                FinishSlots<Slot::kQuaternion>(fill, m.data, wt.data, d.data, range);
            else
                FinishSlots<Slot::kPosition>(fill, m.data, wt.data, d.data, range);
        }
        // Ints have no finishing step, as the winning value was stored whole during accumulation.
        if (at == nullptr)
            FinishFloatKind(defaults, mask, weights, destination);
    }

    static void FinishFloatKind(const ValueArray* defaults, const ValueArrayMask& mask,
                                const ValueArrayWeight& weights, ValueArray& destination)
    {
        // Floats need no normalising, so without defaults there is nothing left to do for them.
        if (defaults == nullptr)
            return;
        const Run<float> d = Floats(destination), wt = FloatWeights(weights);
        const Run<bool> m = FloatFlags(mask);
        FinishFloats(Floats(*defaults), m.data, wt.data, d.data, Common(d, m, wt));
    }

    static void Blend(const ValueArray* defaults, const ValueArray& source, const ValueArrayMask& sourceMask,
                      bool additive, ValueArray& destination, ValueArrayMask& destinationMask, float w,
                      const Range* at)
    {
        for (Slot kind : kSlots)
        {
            const Run<float> s = Slots(source, kind), d = Slots(destination, kind);
            const Run<bool> sm = Flags(sourceMask, kind), dm = Flags(destinationMask, kind);
            const uint32_t count = Common(s, d, sm, dm);
            // If one of the arrays is missing the count is 0 and the range is empty, so the null
            // pointers passed on are not read.
            const Range range = at != nullptr ? Clip(at[int(kind)], count) : Whole(count);
            BlendSlots(kind, defaults != nullptr ? Slots(*defaults, kind) : NoRun(), s.data, sm.data,
                       additive, d.data, dm.data, w, range);
        }
        if (at != nullptr)
            return;
        BlendFloatKind(defaults, source, sourceMask, additive, destination, destinationMask, w);
        const Run<int32_t> s = Ints(source), d = Ints(destination);
        const Run<int32_t> fill = defaults != nullptr ? Ints(*defaults) : Run<int32_t>{};
        const Run<bool> sm = IntFlags(sourceMask), dm = IntFlags(destinationMask);
        const uint32_t count = Common(s, d, sm, dm);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!sm.data[i])
                continue;
            // An int is taken from the source or not at all, switching at half weight: w = 0.5
            // keeps the destination and 0.51 takes the source. The additive flag plays no part, so
            // an additive layer replaces the int and does not add to it.
            if (w > 0.5f)
            {
                d.data[i] = s.data[i];
                dm.data[i] = true;
            }
            else if (!dm.data[i])
                d.data[i] = i < fill.count ? fill.data[i] : 0; // base; the entry stays as held as it was
        }
    }

    static void BlendFloatKind(const ValueArray* defaults, const ValueArray& source,
                               const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,
                               ValueArrayMask& destinationMask, float w)
    {
        const Run<float> s = Floats(source), d = Floats(destination);
        const Run<bool> sm = FloatFlags(sourceMask), dm = FloatFlags(destinationMask);
        BlendFloats(defaults != nullptr ? Floats(*defaults) : NoRun(), s.data, sm.data, additive, d.data,
                    dm.data, w, Common(s, d, sm, dm));
    }

    static void Subtract(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values,
                         const Range* at)
    {
        for (Slot kind : kSlots)
        {
            const Run<float> r = Slots(reference, kind), v = Slots(values, kind);
            const Run<bool> m = Flags(mask, kind);
            const uint32_t count = Common(r, v, m);
            SubtractSlots(kind, r.data, m.data, v.data,
                          at != nullptr ? Clip(at[int(kind)], count) : Whole(count));
        }
        // Ints are left as they are: a reference is subtracted from slots and floats alone, which
        // fits Blend, where ints are replaced and not added.
        if (at == nullptr)
            SubtractFloatKind(reference, mask, values);
    }

    static void SubtractFloatKind(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
    {
        const Run<float> r = Floats(reference), v = Floats(values);
        const Run<bool> m = FloatFlags(mask);
        SubtractFloats(r.data, m.data, v.data, Common(r, v, m));
    }

    static void AddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                         ValueArray& destination, float w, const Range* at)
    {
        for (Slot kind : kSlots)
        {
            const Run<float> ar = Slots(a, kind), br = Slots(b, kind), d = Slots(destination, kind);
            const Run<bool> m = Flags(mask, kind);
            const uint32_t count = Common(ar, br, d, m);
            // The destination's own count enters the common count, but its flags are not asked
            // for. The mask passed in is the one thing that selects the entries.
            AddDeltaSlots(kind, ar.data, br.data, m.data, d.data, w,
                          at != nullptr ? Clip(at[int(kind)], count) : Whole(count));
        }
        if (at == nullptr)
            AddDeltaFloatKind(a, b, mask, destination, w);
    }

    static void AddDeltaFloatKind(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,
                                  ValueArray& destination, float w)
    {
        const Run<float> ar = Floats(a), br = Floats(b), d = Floats(destination);
        const Run<bool> m = FloatFlags(mask);
        AddDeltaFloats(ar.data, br.data, m.data, d.data, w, Common(ar, br, d, m));
    }

    // An index asked for, as a range within count (empty when out of it).
    static Range Clip(Range asked, uint32_t count)
    {
        // Indices are first turned into ranges without knowing the array sizes, so the bound is
        // applied here, per kind. [5, 6) against 6 entries passes; against 5 entries it becomes
        // empty and is not shortened to some other entry.
        if (asked.begin >= asked.end || asked.end > count)
            return {};
        return asked;
    }
};

// The three indices of an index-restricted operation as one-entry ranges (an empty range for -1); the
// counts are applied per kind by Clip.
struct Indices
{
    // Filled in the order position, rotation, scale, which must match the numeric values of Slot.
    // Passing UINT32_MAX as the count lets each non-negative index through, and Clip then checks
    // it against the real arrays.
    Range at[3];
    Indices(int32_t position, int32_t quaternion, int32_t scale)
        : at{At(position, UINT32_MAX), At(quaternion, UINT32_MAX), At(scale, UINT32_MAX)}
    {
    }
};

template <class T, class Element>
void CopyRun(const OffsetPtr<Element>& from, uint32_t fromCount, const OffsetPtr<Element>& to,
             uint32_t toCount)
{
    // Copies the entries both sides have, and the rest of the destination keeps its values. T sets
    // the byte size per entry and must be as large as the stored element. memmove allows source
    // and destination to be the same array or to overlap.
    const uint32_t count = std::min(fromCount, toCount);
    if (count != 0 && !from.IsNull() && !to.IsNull())
        std::memmove(to.Get(), from.Get(), sizeof(T) * count);
}

template <class Element>
void CopyMaskedRun(const OffsetPtr<Element>& from, uint32_t fromCount, const OffsetPtr<Element>& to,
                   uint32_t toCount, const OffsetPtr<bool>& flags, uint32_t flagCount)
{
    // The flags limit the copy twice: entries past the end of the mask are not copied, and neither
    // are those with a clear flag. Both keep the destination's value.
    const uint32_t count = std::min({fromCount, toCount, flagCount});
    if (count == 0 || from.IsNull() || to.IsNull() || flags.IsNull())
        return;
    const Element* source = from.Get();
    Element* destination = to.Get();
    const bool* set = flags.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (set[i])
            destination[i] = source[i];
}

template <class Element>
void CopyEntryAt(const OffsetPtr<Element>& from, uint32_t fromCount, const OffsetPtr<Element>& to,
                 uint32_t toCount, int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= std::min(fromCount, toCount) || from.IsNull() ||
        to.IsNull())
        return;
    to.Get()[index] = from.Get()[index];
}

void FillFlags(const OffsetPtr<bool>& flags, uint32_t count, bool value)
{
    // Writes the bytes 0 or 1, the two values a flag may have; FourFlags depends on that.
    if (count != 0 && !flags.IsNull())
        std::memset(flags.Get(), value ? 1 : 0, count);
}

template <class Op>
void CombineFlags(const OffsetPtr<bool>& from, uint32_t fromCount, const OffsetPtr<bool>& to,
                  uint32_t toCount, Op op)
{
    // op receives the destination's flag first and the source's second. Each entry is read before
    // it is written, so both sides may be the same run, as ValueArrayMaskInvert has it.
    // Destination flags past the source's count are not passed to op and stay as they were.
    const uint32_t count = std::min(fromCount, toCount);
    if (count == 0 || from.IsNull() || to.IsNull())
        return;
    const bool* source = from.Get();
    bool* destination = to.Get();
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = op(destination[i], source[i]);
}

template <class Op>
void ForEachFlagRun(const ValueArrayMask& source, ValueArrayMask& destination, Op op)
{
    CombineFlags(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                 destination.m_PositionCount, op);
    CombineFlags(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                 destination.m_QuaternionCount, op);
    CombineFlags(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                 destination.m_ScaleCount, op);
    CombineFlags(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                 destination.m_FloatCount, op);
    CombineFlags(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount, op);
}

void SetFlagAt(const OffsetPtr<bool>& flags, uint32_t count, int32_t index, bool value)
{
    if (index >= 0 && static_cast<uint32_t>(index) < count && !flags.IsNull())
        flags.Get()[index] = value;
}

// Copies one value between the arrays of its kind; false when either index is out of range.
bool CopyValueOfType(uint32_t type, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination,
                     uint32_t destinationIndex)
{
    // A generic lambda, because the element type differs from kind to kind. Each index is checked
    // against its own array, as source and destination positions are independent of each other.
    auto copy = [&](const auto& from, uint32_t fromCount, const auto& to, uint32_t toCount)
    {
        if (sourceIndex >= fromCount || destinationIndex >= toCount || from.IsNull() || to.IsNull())
            return false;
        to.Get()[destinationIndex] = from.Get()[sourceIndex];
        return true;
    };
    switch (type)
    {
        case kFloatParameterType:
            return copy(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                        destination.m_FloatCount);
        case kIntParameterType:
            return copy(source.m_IntValues, source.m_IntCount, destination.m_IntValues,
                        destination.m_IntCount);
        // Bools and triggers share the bool array; there is no separate store for triggers.
        case kBoolParameterType:
        case kTriggerParameterType:
            return copy(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues,
                        destination.m_BoolCount);
        case kPositionValueType:
            return copy(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                        destination.m_PositionCount);
        case kQuaternionValueType:
            return copy(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                        destination.m_QuaternionCount);
        case kScaleValueType:
            return copy(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                        destination.m_ScaleCount);
        default:
            return false;
    }
}

void CopyMappedValue(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                     uint32_t sourceValue, const ValueArrayConstant& destinationConstant,
                     ValueArray& destinationValues, uint32_t destinationValue)
{
    // Map entries arrive here unchecked apart from their sign, so an index past either constant is
    // caught at this point and the value is skipped.
    if (sourceValue >= sourceConstant.m_Count || destinationValue >= destinationConstant.m_Count ||
        sourceConstant.m_ValueArray.IsNull() || destinationConstant.m_ValueArray.IsNull())
        return;
    const ValueConstant& from = sourceConstant.m_ValueArray[sourceValue];
    const ValueConstant& to = destinationConstant.m_ValueArray[destinationValue];
    // The codes must be equal, not just the storage: a bool is not copied to a trigger, though
    // both lie in the bool array.
    if (from.m_Type != to.m_Type)
        return;
    // The numbers in a map count entries of the constants; m_Index then gives the place within the
    // array of the type. If source entry 3 is float number 1 and destination entry 0 is float
    // number 4, float 1 is copied to float 4. An index outside its array copies nothing, and the
    // result is not reported to the caller.
    CopyValueOfType(to.m_Type, sourceValues, from.m_Index, destinationValues, to.m_Index);
}

} // namespace

// --- copies ---------------------------------------------------------------------------------------------

void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    // Copies all six kinds, bools included, each up to the smaller of the two counts. Masks and
    // weights are separate records and have to be copied or set by the caller.
    CopyRun<float3>(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                    destination.m_PositionCount);
    CopyRun<float4>(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                    destination.m_QuaternionCount);
    CopyRun<float3>(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                    destination.m_ScaleCount);
    CopyRun<float>(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                   destination.m_FloatCount);
    CopyRun<int32_t>(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyRun<bool>(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    // Bools are not copied here, since ValueArrayMask has no flags for them. Each kind goes by its
    // own flags, and the destination keeps what it has where a flag is clear.
    CopyMaskedRun(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                  destination.m_PositionCount, mask.m_PositionValues, mask.m_PositionCount);
    CopyMaskedRun(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                  destination.m_QuaternionCount, mask.m_QuaternionValues, mask.m_QuaternionCount);
    CopyMaskedRun(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                  destination.m_ScaleCount, mask.m_ScaleValues, mask.m_ScaleCount);
    ValueArrayCopyFloatsMasked(source, destination, mask);
    CopyMaskedRun(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount,
                  mask.m_IntValues, mask.m_IntCount);
}

void ValueArrayCopyFloatsClamped(const ValueArray& source, ValueArray& destination)
{
    CopyRun<float>(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                   destination.m_FloatCount);
}

void ValueArrayCopyFloatsMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMaskedRun(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                  destination.m_FloatCount, mask.m_FloatValues, mask.m_FloatCount);
}

void ValueArrayCopyByMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                         const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                         const int32_t* map)
{
    if (map == nullptr)
        return;
    // The map has one entry per destination value, holding the number of its source value, or a
    // negative number for none. {2, -1, 0} fills destination 0 from source 2, leaves destination 1
    // alone and fills destination 2 from source 0. Its length is not passed, so it must have at
    // least m_Count entries of the destination constant.
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
        if (map[i] >= 0)
            CopyMappedValue(sourceConstant, sourceValues, static_cast<uint32_t>(map[i]), destinationConstant,
                            destinationValues, i);
}

void ValueArrayCopyByMapReverse(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                                const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                                const int32_t* map)
{
    if (map == nullptr)
        return;
    // Here the map is indexed by source value and names the destination, so it needs at least as
    // many entries as the source constant. If two sources name the same destination, the later one
    // is written last and stays.
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
        if (map[i] >= 0)
            CopyMappedValue(sourceConstant, sourceValues, i, destinationConstant, destinationValues,
                            static_cast<uint32_t>(map[i]));
}

// --- masks and weights ----------------------------------------------------------------------------------

void ValueArrayMaskFill(ValueArrayMask& mask, bool value)
{
    FillFlags(mask.m_PositionValues, mask.m_PositionCount, value);
    FillFlags(mask.m_QuaternionValues, mask.m_QuaternionCount, value);
    FillFlags(mask.m_ScaleValues, mask.m_ScaleCount, value);
    FillFlags(mask.m_FloatValues, mask.m_FloatCount, value);
    FillFlags(mask.m_IntValues, mask.m_IntCount, value);
}

void ValueArrayMaskClear(ValueArrayMask& mask)
{
    ValueArrayMaskFill(mask, false);
}

void ValueArrayMaskFillFloats(ValueArrayMask& mask, bool value)
{
    FillFlags(mask.m_FloatValues, mask.m_FloatCount, value);
}

void ValueArrayMaskClearFloats(ValueArrayMask& mask)
{
    ValueArrayMaskFillFloats(mask, false);
}

void ValueArrayMaskCopyFloats(const ValueArrayMask& source, ValueArrayMask& destination)
{
    // Flags past the shorter count are neither copied nor cleared; the destination keeps them.
    CopyRun<bool>(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                  destination.m_FloatCount);
}

void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination)
{
    // The destination's own flag, the first argument, is ignored, which makes this a plain copy of
    // the entries both masks have.
    ForEachFlagRun(source, destination, [](bool, bool from) { return from; });
}

void ValueArrayMaskOr(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachFlagRun(source, destination, [](bool to, bool from) { return to || from; });
}

void ValueArrayMaskAnd(const ValueArrayMask& source, ValueArrayMask& destination)
{
    // Applies to the common entries. If the source mask is shorter, the destination's flags beyond
    // it are not cleared but stay as they were.
    ForEachFlagRun(source, destination, [](bool to, bool from) { return to && from; });
}

void ValueArrayMaskOrFloats(const ValueArrayMask& source, ValueArrayMask& destination)
{
    CombineFlags(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues,
                 destination.m_FloatCount, [](bool to, bool from) { return to || from; });
}

void ValueArrayMaskInvert(ValueArrayMask& mask)
{
    // Passing the mask as both sides makes the counts equal, so each flag is visited once. The
    // second argument is the same flag again and is not used.
    ForEachFlagRun(mask, mask, [](bool to, bool) { return !to; });
}

void ValueArrayWeightClear(ValueArrayWeight& weights, uint8_t value)
{
    auto fill = [value](const OffsetPtr<float>& run, uint32_t count)
    {
        // value is a byte pattern repeated over the floats and not a weight. 0 gives 0.0f
        // throughout, but 1 gives the bits 0x01010101, about 2.4e-38, and not 1.0f.
        if (count != 0 && !run.IsNull())
            std::memset(run.Get(), value, sizeof(float) * count);
    };
    fill(weights.m_PositionValues, weights.m_PositionCount);
    fill(weights.m_QuaternionValues, weights.m_QuaternionCount);
    fill(weights.m_ScaleValues, weights.m_ScaleCount);
    fill(weights.m_IntValues, weights.m_IntCount);
    fill(weights.m_FloatValues, weights.m_FloatCount);
}

// --- index-restricted copies and masks ------------------------------------------------------------------

void ValueArrayCopyAt(const ValueArray& source, ValueArray& destination, int32_t positionIndex,
                      int32_t quaternionIndex, int32_t scaleIndex)
{
    // Each index is checked on its own, so -1 or an index that is too large skips that kind while
    // the others are still copied. Floats, ints and bools are not touched.
    CopyEntryAt(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                destination.m_PositionCount, positionIndex);
    CopyEntryAt(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                destination.m_QuaternionCount, quaternionIndex);
    CopyEntryAt(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                destination.m_ScaleCount, scaleIndex);
}

void ValueArrayMaskCopyAt(const ValueArrayMask& source, ValueArrayMask& destination, int32_t positionIndex,
                          int32_t quaternionIndex, int32_t scaleIndex)
{
    // Copies clear flags as well as set ones, so a destination flag can be turned off by this. It
    // is the mask counterpart of ValueArrayCopyAt and takes the same three indices.
    CopyEntryAt(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                destination.m_PositionCount, positionIndex);
    CopyEntryAt(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                destination.m_QuaternionCount, quaternionIndex);
    CopyEntryAt(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues,
                destination.m_ScaleCount, scaleIndex);
}

void ValueArrayMaskClearAt(ValueArrayMask& mask, int32_t positionIndex, int32_t quaternionIndex,
                           int32_t scaleIndex)
{
    ValueArrayMaskSetAt(mask, positionIndex, quaternionIndex, scaleIndex, false);
}

void ValueArrayMaskSetAt(ValueArrayMask& mask, int32_t positionIndex, int32_t quaternionIndex,
                         int32_t scaleIndex, bool value)
{
    // The three indices count within their own arrays and are independent: (4, -1, 0) sets the
    // flags of position 4 and scale 0 and no rotation flag.
    SetFlagAt(mask.m_PositionValues, mask.m_PositionCount, positionIndex, value);
    SetFlagAt(mask.m_QuaternionValues, mask.m_QuaternionCount, quaternionIndex, value);
    SetFlagAt(mask.m_ScaleValues, mask.m_ScaleCount, scaleIndex, value);
}

// --- mixing, on SIMD lanes and one float at a time ------------------------------------------------------

#define VOVORAZ_DEFINE_MIXING(LANES)                                                                         \
    void ValueArrayAccumulate(const ValueArray& source, const ValueArrayMask& sourceMask,                    \
                              ValueArray& destination, ValueArrayMask& destinationMask,                      \
                              ValueArrayWeight& destinationWeights, float w)                                 \
    {                                                                                                        \
        Mixing<LANES>::Accumulate(source, sourceMask, destination, destinationMask, destinationWeights, w,   \
                                  nullptr);                                                                  \
    }                                                                                                        \
    void ValueArrayAccumulateFloats(const ValueArray& source, const ValueArrayMask& sourceMask,              \
                                    ValueArray& destination, ValueArrayMask& destinationMask,                \
                                    ValueArrayWeight& destinationWeights, float w)                           \
    {                                                                                                        \
        Mixing<LANES>::AccumulateFloatKind(source, sourceMask, destination, destinationMask,                 \
                                           destinationWeights, w);                                           \
    }                                                                                                        \
    void ValueArrayFinishAccumulate(const ValueArray* defaults, const ValueArrayMask& mask,                  \
                                    const ValueArrayWeight& weights, ValueArray& destination)                \
    {                                                                                                        \
        Mixing<LANES>::Finish(defaults, mask, weights, destination, nullptr);                                \
    }                                                                                                        \
    void ValueArrayFinishAccumulateFloats(const ValueArray* defaults, const ValueArrayMask& mask,            \
                                          const ValueArrayWeight& weights, ValueArray& destination)          \
    {                                                                                                        \
        Mixing<LANES>::FinishFloatKind(defaults, mask, weights, destination);                                \
    }                                                                                                        \
    void ValueArrayBlend(const ValueArray* defaults, const ValueArray& source,                               \
                         const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,           \
                         ValueArrayMask& destinationMask, float w)                                           \
    {                                                                                                        \
        Mixing<LANES>::Blend(defaults, source, sourceMask, additive, destination, destinationMask, w,        \
                             nullptr);                                                                       \
    }                                                                                                        \
    void ValueArrayBlendFloats(const ValueArray* defaults, const ValueArray& source,                         \
                               const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,     \
                               ValueArrayMask& destinationMask, float w)                                     \
    {                                                                                                        \
        Mixing<LANES>::BlendFloatKind(defaults, source, sourceMask, additive, destination, destinationMask,  \
                                      w);                                                                    \
    }                                                                                                        \
    void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask,                \
                                     ValueArray& values)                                                     \
    {                                                                                                        \
        Mixing<LANES>::Subtract(reference, mask, values, nullptr);                                           \
    }                                                                                                        \
    void ValueArraySubtractReferenceFloats(const ValueArray& reference, const ValueArrayMask& mask,          \
                                           ValueArray& values)                                               \
    {                                                                                                        \
        Mixing<LANES>::SubtractFloatKind(reference, mask, values);                                           \
    }                                                                                                        \
    void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,            \
                            ValueArray& destination, float w)                                                \
    {                                                                                                        \
        Mixing<LANES>::AddDelta(a, b, mask, destination, w, nullptr);                                        \
    }                                                                                                        \
    void ValueArrayAddDeltaFloats(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,      \
                                  ValueArray& destination, float w)                                          \
    {                                                                                                        \
        Mixing<LANES>::AddDeltaFloatKind(a, b, mask, destination, w);                                        \
    }                                                                                                        \
    void ValueArrayAccumulateAt(const ValueArray& source, const ValueArrayMask& sourceMask,                  \
                                ValueArray& destination, ValueArrayMask& destinationMask,                    \
                                ValueArrayWeight& destinationWeights, float w, int32_t positionIndex,        \
                                int32_t quaternionIndex, int32_t scaleIndex)                                 \
    {                                                                                                        \
        const Indices at(positionIndex, quaternionIndex, scaleIndex);                                        \
        Mixing<LANES>::Accumulate(source, sourceMask, destination, destinationMask, destinationWeights, w,   \
                                  at.at);                                                                    \
    }                                                                                                        \
    void ValueArrayFinishAccumulateAt(const ValueArray* defaults, const ValueArrayMask& mask,                \
                                      const ValueArrayWeight& weights, ValueArray& destination,              \
                                      int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex)    \
    {                                                                                                        \
        const Indices at(positionIndex, quaternionIndex, scaleIndex);                                        \
        Mixing<LANES>::Finish(defaults, mask, weights, destination, at.at);                                  \
    }                                                                                                        \
    void ValueArrayBlendAt(const ValueArray* defaults, const ValueArray& source,                             \
                           const ValueArrayMask& sourceMask, bool additive, ValueArray& destination,         \
                           ValueArrayMask& destinationMask, float w, int32_t positionIndex,                  \
                           int32_t quaternionIndex, int32_t scaleIndex)                                      \
    {                                                                                                        \
        const Indices at(positionIndex, quaternionIndex, scaleIndex);                                        \
        Mixing<LANES>::Blend(defaults, source, sourceMask, additive, destination, destinationMask, w,        \
                             at.at);                                                                         \
    }                                                                                                        \
    void ValueArraySubtractReferenceAt(const ValueArray& reference, const ValueArrayMask& mask,              \
                                       ValueArray& values, int32_t positionIndex, int32_t quaternionIndex,   \
                                       int32_t scaleIndex)                                                   \
    {                                                                                                        \
        const Indices at(positionIndex, quaternionIndex, scaleIndex);                                        \
        Mixing<LANES>::Subtract(reference, mask, values, at.at);                                             \
    }                                                                                                        \
    void ValueArrayAddDeltaAt(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask,          \
                              ValueArray& destination, float w, int32_t positionIndex,                       \
                              int32_t quaternionIndex, int32_t scaleIndex)                                   \
    {                                                                                                        \
        const Indices at(positionIndex, quaternionIndex, scaleIndex);                                        \
        Mixing<LANES>::AddDelta(a, b, mask, destination, w, at.at);                                          \
    }

// Defines the functions callers normally reach, on SSE lanes; they need vector arrays aligned to
// 16 bytes. The macro just forwards to Mixing, passing a null range for whole arrays or the three
// ranges of Indices for the At forms, so a change to the arithmetic belongs in Mixing and reaches
// both sets.
VOVORAZ_DEFINE_MIXING(SimdLanes)

namespace scalar
{
// The same function names and signatures inside namespace scalar, so a caller can switch between
// the two sets by qualifying the name, for instance to compare their results. Each slot goes
// through the one-by-one loops here, because ScalarLanes turns the block steps off.
VOVORAZ_DEFINE_MIXING(ScalarLanes)
} // namespace scalar

#undef VOVORAZ_DEFINE_MIXING

} // namespace vovoraz
