/*
 * Checks bulk operations on value arrays, where positions, quaternions, scales, floats and ints
 * carry a held flag and a weight per entry and bools carry neither. A small fixture owns the
 * storage and hands out the array, mask and weight views the operations take. Mixing runs in two
 * steps: inputs are accumulated one after another into a destination, then a finishing call fills
 * missing weight from defaults and normalises the rotations. Many cases go through a table that
 * pairs the SIMD functions with their scalar forms, so both must meet the same expectations. Two
 * broader checks follow: SIMD against scalar on seeded random data, and both against a plain
 * entry-by-entry mix written here.
 */
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{

// The order of the fields matters, because sets are built from positional braces. {0, 1, 0} asks
// for one quaternion and {0, 0, 0, 0, 1} for one int; trailing kinds left out stay at zero.
struct Counts
{
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// A value array with its mask and weights, every kind in its own vector.
class TestSet
{
public:
    // Values start neutral: identity quaternions, scales of one, zero for the rest, all flags
    // false and all weights zero. Tests rely on these starting values when they check that an
    // entry was not touched. The extra element in the bool, flag and weight buffers keeps them
    // non-empty even when every count is zero.
    explicit TestSet(const Counts& c)
        : m_Positions(c.positions), m_Quaternions(c.quaternions, float4{0, 0, 0, 1}),
          m_Scales(c.scales, float3{1, 1, 1, 0}), m_Floats(c.floats), m_Ints(c.ints),
          m_Bools(new bool[c.bools + 1]()), m_Flags(new bool[Total(c) + 1]()), m_Weights(Total(c) + 1, 0.0f)
    {
        // From here on the views refer to the vectors' storage, so the vectors must keep their
        // size for as long as the set lives.
        Point(values.m_PositionCount, values.m_PositionValues, m_Positions);
        Point(values.m_QuaternionCount, values.m_QuaternionValues, m_Quaternions);
        Point(values.m_ScaleCount, values.m_ScaleValues, m_Scales);
        Point(values.m_FloatCount, values.m_FloatValues, m_Floats);
        Point(values.m_IntCount, values.m_IntValues, m_Ints);
        // Bools have a count and values but no flags or weights, so they stay out of the loop over
        // five kinds below.
        values.m_BoolCount = c.bools;
        if (c.bools != 0)
            values.m_BoolValues.Set(m_Bools.get());

        // Both cursors walk through one shared buffer per set. With counts {1, 1, 1, 5} the
        // position flag is element 0, the quaternion flag 1, the scale flag 2 and the float flags
        // 3 to 7; the weights lie the same way.
        bool* flag = m_Flags.get();
        float* weight = m_Weights.data();
        // All five tables below are indexed by the same k, so they must list the kinds in this
        // order. The order also fixes the layout of the shared runs, which the random comparison
        // reads as one block starting at the positions.
        const uint32_t perKind[5] = {c.positions, c.quaternions, c.scales, c.floats, c.ints};
        uint32_t* maskCounts[5] = {&mask.m_PositionCount, &mask.m_QuaternionCount, &mask.m_ScaleCount,
                                   &mask.m_FloatCount, &mask.m_IntCount};
        OffsetPtr<bool>* maskRuns[5] = {&mask.m_PositionValues, &mask.m_QuaternionValues, &mask.m_ScaleValues,
                                        &mask.m_FloatValues, &mask.m_IntValues};
        uint32_t* weightCounts[5] = {&weights.m_PositionCount, &weights.m_QuaternionCount,
                                     &weights.m_ScaleCount, &weights.m_FloatCount, &weights.m_IntCount};
        OffsetPtr<float>* weightRuns[5] = {&weights.m_PositionValues, &weights.m_QuaternionValues,
                                           &weights.m_ScaleValues, &weights.m_FloatValues,
                                           &weights.m_IntValues};
        for (int k = 0; k < 5; ++k)
        {
            *maskCounts[k] = perKind[k];
            *weightCounts[k] = perKind[k];
            // A kind without entries keeps its pointers unset, as its values do, so nothing may
            // index it.
            if (perKind[k] != 0)
            {
                maskRuns[k]->Set(flag);
                weightRuns[k]->Set(weight);
            }
            flag += perKind[k];
            weight += perKind[k];
        }
    }
    // The views refer to this object's own buffers, so a copied set would need them pointed again.
    // Deleting the copy also means there is no implicit move, which is why a list of sets has to
    // hold them through pointers.
    TestSet(const TestSet&) = delete;
    TestSet& operator=(const TestSet&) = delete;

    // These return references into the storage, so a test can write through them. They check
    // nothing themselves: the index must be below the count of that kind.
    float3& P(uint32_t i) { return values.m_PositionValues[i]; }
    float4& Q(uint32_t i) { return values.m_QuaternionValues[i]; }
    float3& S(uint32_t i) { return values.m_ScaleValues[i]; }
    float& F(uint32_t i) { return values.m_FloatValues[i]; }
    int32_t& I(uint32_t i) { return values.m_IntValues[i]; }

    // Every mask flag set.
    TestSet& Held()
    {
        // Only the mask is handed over, so the weights stay as they were. A held destination with
        // weight 0 therefore counts as having a value to add to. Returning the set lets a test
        // flag and write it in one statement.
        ValueArrayMaskFill(mask, true);
        return *this;
    }

    // The views that the operations receive; the private buffers below hold the data behind them.
    ValueArray values;
    ValueArrayMask mask;
    ValueArrayWeight weights;

private:
    // Bools are left out because this sum sizes the flag and weight buffers, which cover five
    // kinds only.
    static uint32_t Total(const Counts& c)
    {
        return c.positions + c.quaternions + c.scales + c.floats + c.ints;
    }
    // Sets the count in every case but the pointer only for a non-empty vector, so an empty kind
    // reads as count 0 with its pointer never set.
    template <class T>
    static void Point(uint32_t& count, OffsetPtr<T>& pointer, std::vector<T>& storage)
    {
        count = uint32_t(storage.size());
        if (!storage.empty())
            pointer.Set(storage.data());
    }

    // Sized once in the constructor and not resized afterwards, which keeps the addresses stored
    // in the views valid.
    std::vector<float3> m_Positions;
    std::vector<float4> m_Quaternions;
    std::vector<float3> m_Scales;
    std::vector<float> m_Floats;
    std::vector<int32_t> m_Ints;
    // std::vector<bool> packs its elements and cannot give out a bool*, so the bools and the flags
    // need plain arrays.
    std::unique_ptr<bool[]> m_Bools;
    std::unique_ptr<bool[]> m_Flags;
    std::vector<float> m_Weights;
};

// Checks that a result is a unit quaternion separately from which rotation it represents.
float Length4(const float4& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// Stricter than comparing with ==, since 0.0 and -0.0 have different bits. It serves where an
// operation must copy a value or write the identity exactly, with no rounding allowed.
bool SameBits(const float4& a, const float4& b)
{
    return std::memcmp(&a, &b, sizeof(float4)) == 0;
}

// The SIMD operations and their one-float-at-a-time forms, so every case runs through both.
struct Implementation
{
    const char* name;
    // The member types are taken from the SIMD functions, so each scalar form must keep exactly
    // the same signature or the table below stops compiling.
    decltype(&ValueArrayAccumulate) accumulate;
    decltype(&ValueArrayFinishAccumulate) finish;
    decltype(&ValueArrayBlend) blend;
    decltype(&ValueArraySubtractReference) subtract;
    decltype(&ValueArrayAddDelta) addDelta;
};
// The name goes into the trace of every case, so a failure tells which of the two forms produced
// it.
const Implementation kImplementations[] = {
    {"simd", &ValueArrayAccumulate, &ValueArrayFinishAccumulate, &ValueArrayBlend,
     &ValueArraySubtractReference, &ValueArrayAddDelta},
    {"scalar", &scalar::ValueArrayAccumulate, &scalar::ValueArrayFinishAccumulate, &scalar::ValueArrayBlend,
     &scalar::ValueArraySubtractReference, &scalar::ValueArrayAddDelta},
};

} // namespace

// q and -q stand for the same rotation, but a plain weighted sum gives 0.5q - 0.5q = 0 and leaves
// nothing to normalise. Accumulation has to flip the second input onto the side of the running
// sum, so that the sum becomes 0.5q + 0.5q = q.
TEST(ValueArrayOperations, OppositeQuaternionsAccumulateToAUnitRotation)
{
    const float4 q = AxisAngle(1, 2, 3, 1.2f);
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet a({0, 1, 0}), b({0, 1, 0}), out({0, 1, 0});
        a.Held().Q(0) = q;
        b.Held().Q(0) = -q;
        impl.accumulate(a.values, a.mask, out.values, out.mask, out.weights, 0.5f);
        impl.accumulate(b.values, b.mask, out.values, out.mask, out.weights, 0.5f);
        // A null first argument means there are no defaults. The weights already sum to 1 here, so
        // no weight is missing either way.
        impl.finish(nullptr, out.mask, out.weights, out.values);
        EXPECT_NEAR(Length4(out.Q(0)), 1.0f, 1e-5f);
        EXPECT_TRUE(Near4(out.Q(0), q));
        // Finishing must leave the accumulated weight readable: 0.5 + 0.5, not a value reset or
        // rescaled by the normalisation.
        EXPECT_FLOAT_EQ(out.weights.m_QuaternionValues[0], 1.0f);
    }
}

// Ints cannot be averaged, so one input's value is taken whole. A later input replaces an earlier
// one only with a strictly greater weight, and the result stands after accumulation, without a
// finishing call.
TEST(ValueArrayOperations, TheHeaviestIntInputWinsAndTheEarlierOneOnATie)
{
    struct Case
    {
        float first, second;
        int32_t expected;
    };
    // In the 0/0 case the first input must still be taken, although its weight is no greater than
    // the destination's starting weight of 0. The unset flag decides there, not the comparison of
    // weights; the second input then ties and loses, leaving 10 and not 99.
    const Case cases[] = {{0.3f, 0.7f, 20}, {0.5f, 0.5f, 10}, {0.7f, 0.3f, 10}, {0.0f, 0.0f, 10}};
    for (const Implementation& impl : kImplementations)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(impl.name) + " " + std::to_string(c.first) + "/" +
                         std::to_string(c.second));
            TestSet a({0, 0, 0, 0, 1}), b({0, 0, 0, 0, 1}), out({0, 0, 0, 0, 1});
            a.Held().I(0) = 10;
            b.Held().I(0) = 20;
            out.I(0) = 99; // not held: replaced
            impl.accumulate(a.values, a.mask, out.values, out.mask, out.weights, c.first);
            impl.accumulate(b.values, b.mask, out.values, out.mask, out.weights, c.second);
            EXPECT_EQ(out.I(0), c.expected);
            EXPECT_TRUE(out.mask.m_IntValues[0]);
        }
}

// An entry whose flag is unset starts from zero whatever value it holds, then gains its weighted
// input. Finishing adds (1 - weight) times the default, but only to entries that some input
// provided.
TEST(ValueArrayOperations, AccumulationStartsUnheldEntriesAtZeroAndFinishFillsFromTheDefaults)
{
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet in({1, 1, 1, 5}), out({1, 1, 1, 5}), defaults({1, 1, 1, 5});
        in.Held();
        in.P(0) = {2, 4, 6, 0};
        in.S(0) = {3, 3, 3, 0};
        in.Q(0) = AxisAngle(0, 0, 1, 0.5f);
        // Five floats make one group of four and one left over, so the SIMD form has to handle
        // both within a single call.
        for (uint32_t i = 0; i < 5; ++i)
        {
            in.F(i) = float(i + 1);
            defaults.F(i) = 100.0f;
            out.F(i) = -7.0f; // not held: replaced
        }
        // Entry 3 shares its group of four with provided entries, so the four cannot all be
        // treated alike.
        in.mask.m_FloatValues[3] = false; // not provided: left as it is
        // If this old value leaked into the sum, x would come out as 50 + 0.25 × 2 = 50.5 instead
        // of 0.5.
        out.P(0) = {50, 50, 50, 50};
        defaults.P(0) = {1, 1, 1, 0};
        defaults.S(0) = {1, 1, 1, 0};
        // One input at 0.25 leaves 0.75 for the defaults. Position x goes from 0.25 × 2 = 0.5 to
        // 0.5 + 0.75 × 1 = 1.25, and each scale lane ends at 0.25 × 3 + 0.75 × 1 = 1.5.
        impl.accumulate(in.values, in.mask, out.values, out.mask, out.weights, 0.25f);
        EXPECT_TRUE(Near3(out.P(0), {0.5f, 1, 1.5f, 0}));
        EXPECT_FLOAT_EQ(out.weights.m_PositionValues[0], 0.25f);
        impl.finish(&defaults.values, out.mask, out.weights, out.values);
        EXPECT_TRUE(Near3(out.P(0), {1.25f, 1.75f, 2.25f, 0}));
        EXPECT_TRUE(Near3(out.S(0), {1.5f, 1.5f, 1.5f, 0}));
        EXPECT_NEAR(Length4(out.Q(0)), 1.0f, 1e-5f);
        for (uint32_t i = 0; i < 5; ++i)
        {
            // No input provided this entry, so it takes no default either: it keeps -7 and not
            // 100, and its flag stays unset. The other floats take 0.75 × 100 = 75 from the
            // defaults.
            if (i == 3)
            {
                EXPECT_EQ(out.F(i), -7.0f);
                EXPECT_FALSE(out.mask.m_FloatValues[i]);
            }
            else
                EXPECT_FLOAT_EQ(out.F(i), 0.25f * float(i + 1) + 75.0f) << i;
        }
    }
}

// Dividing by a zero length would give NaN in every lane, so finishing has to write the identity
// instead. The comparison is by bits, which leaves no room for a nearly correct identity.
TEST(ValueArrayOperations, AZeroLengthQuaternionNormalisesToTheIdentity)
{
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet in({0, 2}), out({0, 2});
        in.Held();
        in.Q(0) = {0, 0, 0, 0};
        in.Q(1) = AxisAngle(0, 1, 0, 0.3f);
        impl.accumulate(in.values, in.mask, out.values, out.mask, out.weights, 1.0f);
        // Entry 0 reaches zero through its input; entry 1 is zeroed by hand after a valid rotation
        // was accumulated. Both must end as the identity, although each was flagged with weight 1.
        out.Q(1) = {0, 0, 0, 0};
        impl.finish(nullptr, out.mask, out.weights, out.values);
        EXPECT_TRUE(SameBits(out.Q(0), float4{0, 0, 0, 1}));
        EXPECT_TRUE(SameBits(out.Q(1), float4{0, 0, 0, 1}));
    }
}

// At weight 1 the override must act as a copy. Computing base + 1 × (source - base) could round,
// and normalising would turn the (2, 0, 0, 0) below into (1, 0, 0, 0); the bitwise comparisons
// catch both.
TEST(ValueArrayOperations, OverrideBlendAtFullWeightCopiesTheSourceUnchanged)
{
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet in({1, 1, 1, 3}), out({1, 1, 1, 3});
        in.Held();
        in.P(0) = {1.1f, -2.2f, 3.3f, 0.7f};
        in.Q(0) = {2, 0, 0, 0}; // not unit: must stay as it is
        in.S(0) = {0.5f, 0.25f, 4, 0};
        for (uint32_t i = 0; i < 3; ++i)
            in.F(i) = 0.1f * float(i) + 0.013f;
        out.Held().P(0) = {9, 9, 9, 9};
        out.Q(0) = AxisAngle(1, 0, 0, 2.0f);
        impl.blend(nullptr, in.values, in.mask, false, out.values, out.mask, 1.0f);
        // Sixteen bytes take in the fourth lane too, so the 0.7 there must replace the
        // destination's 9.
        EXPECT_EQ(std::memcmp(&out.P(0), &in.P(0), 16), 0);
        EXPECT_TRUE(SameBits(out.Q(0), in.Q(0)));
        EXPECT_EQ(std::memcmp(&out.S(0), &in.S(0), 16), 0);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(out.F(i), in.F(i));
    }
}

// With weight 0 the additive source contributes nothing and the result is the base alone. The base
// is the destination's value where that is held, and the default where it is not.
TEST(ValueArrayOperations, AdditiveBlendAtZeroWeightLeavesTheBase)
{
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet in({2, 2, 0, 2}), out({2, 2, 0, 2}), defaults({2, 2, 0, 2});
        in.Held();
        in.P(0) = in.P(1) = {5, 6, 7, 0};
        in.Q(0) = in.Q(1) = AxisAngle(1, 1, 0, 1.0f);
        in.F(0) = in.F(1) = 3.0f;
        // Entry 0 is held by the destination, entry 1 takes its base from the defaults.
        out.mask.m_PositionValues[0] = out.mask.m_QuaternionValues[0] = out.mask.m_FloatValues[0] = true;
        out.P(0) = {1, 2, 3, 0};
        out.Q(0) = AxisAngle(0, 0, 1, 0.4f);
        out.F(0) = 1.5f;
        // The destination's own entry 1 for positions is still zero, so reading (-1, -2, -3) there
        // afterwards shows that the base came from the defaults.
        defaults.P(1) = {-1, -2, -3, 0};
        defaults.Q(1) = AxisAngle(0, 1, 0, 0.8f);
        defaults.F(1) = -4.0f;
        impl.blend(&defaults.values, in.values, in.mask, true, out.values, out.mask, 0.0f);
        EXPECT_TRUE(Near3(out.P(0), {1, 2, 3, 0}));
        EXPECT_TRUE(Near4(out.Q(0), AxisAngle(0, 0, 1, 0.4f)));
        EXPECT_FLOAT_EQ(out.F(0), 1.5f);
        EXPECT_TRUE(Near3(out.P(1), {-1, -2, -3, 0}));
        EXPECT_TRUE(Near4(out.Q(1), AxisAngle(0, 1, 0, 0.8f)));
        EXPECT_FLOAT_EQ(out.F(1), -4.0f);
        // Entry 1 becomes held even though the weight was 0, because the blend wrote a base into
        // it.
        EXPECT_TRUE(out.mask.m_PositionValues[1] && out.mask.m_QuaternionValues[1] &&
                    out.mask.m_FloatValues[1]);
    }
}

// Hand-computed results for both kinds of layer blend. An override moves from base to source, base
// + w × (source - base), while an additive blend keeps the whole base and adds w × source.
TEST(ValueArrayOperations, LayerBlendArithmetic)
{
    struct Case
    {
        const char* name;
        bool additive;
        float w;
        float4 sourceRotation;
        float3 position;
        float4 rotation;
    };
    // Base (1, 2, 3) and rotation i; source (3, 2, 1).
    const float h = std::sqrt(0.5f);
    const float4 j{0, 1, 0, 0};
    // A quarter turn about y has a half angle of 45 degrees, whose sine and cosine are both √0.5,
    // so y and w are equal.
    const float4 quarterTurnY{0, h, 0, h};
    // For the additive half blend the weight scales x, y and z of the source and leaves w, giving
    // (0, h/2, 0, h). Its length is h × √5 / 2, so normalising gives (0, 1/√5, 0, 2/√5), and that
    // is where this factor comes from.
    const float r5 = 1.0f / std::sqrt(5.0f);
    // Override at a quarter: x is 1 + 0.25 × (3 - 1) = 1.5. The rotation is 0.75i + 0.25j, which
    // normalises to (3, 1, 0, 0) / √10. In the additive cases the base is the left factor; with
    // the source on the left, the z part of the half case would come out negative.
    const Case cases[] = {
        {"override half", false, 0.5f, j, {2, 2, 2, 0}, {h, h, 0, 0}},
        {"override quarter",
         false,
         0.25f,
         j,
         {1.5f, 2, 2.5f, 0},
         {3 / std::sqrt(10.0f), 1 / std::sqrt(10.0f), 0, 0}},
        {"additive full", true, 1.0f, j, {4, 4, 4, 0}, {0, 0, 1, 0}}, // i ⊗ j = k
        // i ⊗ normalised (0, h/2, 0, h) = i ⊗ (0, 1/√5, 0, 2/√5)
        {"additive half", true, 0.5f, quarterTurnY, {2.5f, 3, 3.5f, 0}, {2 * r5, 0, r5, 0}},
    };
    for (const Implementation& impl : kImplementations)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(impl.name) + " " + c.name);
            TestSet in({1, 1}), out({1, 1});
            in.Held().P(0) = {3, 2, 1, 0};
            in.Q(0) = c.sourceRotation;
            out.Held().P(0) = {1, 2, 3, 0};
            out.Q(0) = {1, 0, 0, 0};
            // Both rotations are held or provided, so no defaults are needed and null is passed.
            impl.blend(nullptr, in.values, in.mask, c.additive, out.values, out.mask, c.w);
            EXPECT_TRUE(Near3(out.P(0), c.position));
            EXPECT_TRUE(Near4(out.Q(0), c.rotation));
        }
}

// The source is given negated, which is the same rotation on the far side of the base. The blend
// must flip it before mixing; with equal weights the normalised sum then lies midway, at (0.2 +
// 0.6) / 2 = 0.4. Without the flip the two would nearly cancel and leave a quite different
// rotation.
TEST(ValueArrayOperations, OverrideBlendTakesTheSourceOnTheSideOfTheBase)
{
    const float4 base = AxisAngle(0, 0, 1, 0.2f);
    const float4 source = AxisAngle(0, 0, 1, 0.6f);
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet in({0, 1}), out({0, 1});
        in.Held().Q(0) = -source;
        out.Held().Q(0) = base;
        impl.blend(nullptr, in.values, in.mask, false, out.values, out.mask, 0.5f);
        EXPECT_TRUE(Near4(out.Q(0), AxisAngle(0, 0, 1, 0.4f), 1e-3f));
    }
}

// An int layer takes the source only when the weight is above one half. Otherwise the base is
// written and the flag stays as it was, unlike the float kinds, where an additive blend at weight
// 0 still marks the entry held.
TEST(ValueArrayOperations, IntLayerBlendAtHalfWeightOrLessKeepsTheBaseAndTheHeldState)
{
    struct Case
    {
        float w;
        bool held;
        int32_t expected;
        bool expectedHeld;
    };
    // Source is 7, destination 5, default 3. At 0.6 the result is 7 and held. At exactly 0.5 a
    // held entry keeps 5, while an unheld one is given 3 and stays unheld, so the old 5 must not
    // survive there.
    const Case cases[] = {
        {0.6f, false, 7, true}, {0.6f, true, 7, true},   {0.5f, false, 3, false},
        {0.5f, true, 5, true},  {0.2f, false, 3, false}, {1.0f, false, 7, true},
    };
    for (const Implementation& impl : kImplementations)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(impl.name) + " w " + std::to_string(c.w) + (c.held ? " held" : ""));
            TestSet in({0, 0, 0, 0, 1}), out({0, 0, 0, 0, 1}), defaults({0, 0, 0, 0, 1});
            in.Held().I(0) = 7;
            out.I(0) = 5;
            out.mask.m_IntValues[0] = c.held;
            defaults.I(0) = 3;
            impl.blend(&defaults.values, in.values, in.mask, false, out.values, out.mask, c.w);
            EXPECT_EQ(out.I(0), c.expected);
            EXPECT_EQ(out.mask.m_IntValues[0], c.expectedHeld);
        }
}

// Subtracting a reference and adding a delta are inverses, so going from b by the full difference
// must arrive at a. The delta call takes the two end points and forms the difference itself; it
// does not need the array that the subtraction produced.
TEST(ValueArrayOperations, SubtractingAReferenceAndAddingTheDeltaBackRestoresTheValue)
{
    const float4 a = AxisAngle(1, 0, 1, 0.9f);
    const float4 b = AxisAngle(0, 1, 0, -0.4f);
    for (const Implementation& impl : kImplementations)
    {
        SCOPED_TRACE(impl.name);
        TestSet va({1, 1, 1, 1}), vb({1, 1, 1, 1}), diff({1, 1, 1, 1}), out({1, 1, 1, 1});
        va.Held().P(0) = {1, 2, 3, 0};
        va.Q(0) = a;
        va.S(0) = {2, 2, 2, 0};
        va.F(0) = 5.0f;
        vb.Held().P(0) = {-1, 0, 1, 0};
        vb.Q(0) = b;
        vb.S(0) = {1, 1, 1, 0};
        vb.F(0) = 1.0f;

        // The subtraction works in place, so the destination has to hold the value first; the
        // reference is then taken away from it. For the float this is 5 - 1 = 4.
        ValueArrayCopy(va.values, diff.values);
        impl.subtract(vb.values, va.mask, diff.values);
        EXPECT_TRUE(Near3(diff.P(0), {2, 2, 2, 0}));
        // For a unit b, b ⊗ (conj(b) ⊗ a) = a. The difference therefore has to be applied on the
        // right of the base, the same side the additive blend uses.
        EXPECT_TRUE(Near4(diff.Q(0), QuatNormalize(QuatMul(QuatConj(b), a))));
        EXPECT_FLOAT_EQ(diff.F(0), 4.0f);

        // b plus the whole delta from b to a is a; half the delta goes half the way.
        ValueArrayCopy(vb.values, out.values);
        impl.addDelta(va.values, vb.values, va.mask, out.values, 1.0f);
        EXPECT_TRUE(Near3(out.P(0), va.P(0)));
        EXPECT_TRUE(Near4(out.Q(0), a));
        EXPECT_TRUE(Near3(out.S(0), va.S(0)));
        EXPECT_FLOAT_EQ(out.F(0), 5.0f);
        // The call above left a in the destination, so b must be restored before half the delta is
        // tried. Then x is -1 + 0.5 × 2 = 0 and the float is 1 + 0.5 × 4 = 3.
        ValueArrayCopy(vb.values, out.values);
        impl.addDelta(va.values, vb.values, va.mask, out.values, 0.5f);
        EXPECT_TRUE(Near3(out.P(0), {0, 1, 2, 0}));
        EXPECT_FLOAT_EQ(out.F(0), 3.0f);

        // An entry out of the mask is left alone.
        va.mask.m_PositionValues[0] = false;
        ValueArrayCopy(vb.values, out.values);
        impl.addDelta(va.values, vb.values, va.mask, out.values, 1.0f);
        EXPECT_TRUE(Near3(out.P(0), vb.P(0)));
    }
}

// The two arrays may have different counts. For each kind the smaller count is copied, and any
// further destination entries keep their values.
TEST(ValueArrayOperations, CopyTakesTheCommonPrefixOfEachKind)
{
    // The cases go both ways: positions 3 to 2, floats 5 to 3 and bools 4 to 1 are cut short,
    // while quaternions 1 to 2 and ints 2 to 4 leave a tail in the destination. That tail is the
    // identity in Q(1) and the 42 in I(2) and I(3).
    TestSet source({3, 1, 2, 5, 2, 4}), destination({2, 2, 2, 3, 4, 1});
    for (uint32_t i = 0; i < 3; ++i)
        source.P(i) = {float(i) + 1, 0, 0, 0};
    source.Q(0) = {1, 0, 0, 0};
    source.S(0) = source.S(1) = {5, 5, 5, 0};
    for (uint32_t i = 0; i < 5; ++i)
        source.F(i) = float(i) + 10;
    source.I(0) = 1;
    source.I(1) = 2;
    source.values.m_BoolValues[0] = true;
    destination.I(2) = destination.I(3) = 42;

    ValueArrayCopy(source.values, destination.values);
    EXPECT_TRUE(Near3(destination.P(0), {1, 0, 0, 0}));
    EXPECT_TRUE(Near3(destination.P(1), {2, 0, 0, 0}));
    EXPECT_TRUE(Near4(destination.Q(0), {1, 0, 0, 0}));
    EXPECT_TRUE(Near4(destination.Q(1), {0, 0, 0, 1}));
    EXPECT_TRUE(Near3(destination.S(1), {5, 5, 5, 0}));
    EXPECT_EQ(destination.F(2), 12.0f);
    EXPECT_EQ(destination.I(1), 2);
    EXPECT_EQ(destination.I(2), 42);
    EXPECT_EQ(destination.I(3), 42);
    // The plain copy includes bools; the masked copy in the next test does not.
    EXPECT_TRUE(destination.values.m_BoolValues[0]);
}

TEST(ValueArrayOperations, MaskedCopiesTakeOnlyTheFlaggedEntriesAndNoBools)
{
    TestSet source({2, 0, 0, 3, 2, 1}), destination({2, 0, 0, 3, 2, 1});
    source.P(0) = source.P(1) = {1, 1, 1, 1};
    for (uint32_t i = 0; i < 3; ++i)
        source.F(i) = 1.0f;
    source.I(0) = source.I(1) = 1;
    source.values.m_BoolValues[0] = true;
    // The flags come from the mask passed with the call. Entries without one must keep the
    // destination's starting zero, as position 0, float 1 and int 1 do.
    source.mask.m_PositionValues[1] = true;
    source.mask.m_FloatValues[0] = source.mask.m_FloatValues[2] = true;
    source.mask.m_IntValues[0] = true;

    ValueArrayCopyMasked(source.values, destination.values, source.mask);
    EXPECT_TRUE(Near3(destination.P(0), {0, 0, 0, 0}));
    EXPECT_TRUE(Near3(destination.P(1), {1, 1, 1, 1}));
    EXPECT_EQ(destination.F(0), 1.0f);
    EXPECT_EQ(destination.F(1), 0.0f);
    EXPECT_EQ(destination.F(2), 1.0f);
    EXPECT_EQ(destination.I(0), 1);
    EXPECT_EQ(destination.I(1), 0);
    // The source bool is true and the counts match, so a copy of the bools would show here.
    EXPECT_FALSE(destination.values.m_BoolValues[0]);
}

// Each operation is checked against its full truth table: the four entries of a kind hold the four
// combinations of the two flags. The mask written to is the second argument.
TEST(ValueArrayOperations, MaskAlgebra)
{
    struct Case
    {
        const char* name;
        // std::function gives all rows one type, so the inversion, which takes a single mask, can
        // be wrapped to ignore the first.
        std::function<void(const ValueArrayMask&, ValueArrayMask&)> op;
        bool expected[4]; // for (to, from) = (0, 0), (0, 1), (1, 0), (1, 1)
        bool floatsOnly;
    };
    const Case cases[] = {
        {"or", &ValueArrayMaskOr, {false, true, true, true}, false},
        {"and", &ValueArrayMaskAnd, {false, false, false, true}, false},
        {"copy", &ValueArrayMaskCopy, {false, true, false, true}, false},
        {"invert",
         [](const ValueArrayMask&, ValueArrayMask& m) { ValueArrayMaskInvert(m); },
         {true, true, false, false},
         false},
        {"or floats", &ValueArrayMaskOrFloats, {false, true, true, true}, true},
        {"copy floats", &ValueArrayMaskCopyFloats, {false, true, false, true}, true},
    };
    // Entry i holds the two flags as bits: the destination flag is the high bit and the source
    // flag the low one. Entry 2 is thus (1, 0), where "or" gives true, and "and" and "copy" give
    // false.
    const bool toPattern[4] = {false, false, true, true};
    const bool fromPattern[4] = {false, true, false, true};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSet from({4, 4, 4, 4, 4}), to({4, 4, 4, 4, 4});
        // The order of the runs matters: index 3 must be the floats, because the check below
        // singles out k == 3.
        bool* fromRuns[5] = {from.mask.m_PositionValues.Get(), from.mask.m_QuaternionValues.Get(),
                             from.mask.m_ScaleValues.Get(), from.mask.m_FloatValues.Get(),
                             from.mask.m_IntValues.Get()};
        bool* toRuns[5] = {to.mask.m_PositionValues.Get(), to.mask.m_QuaternionValues.Get(),
                           to.mask.m_ScaleValues.Get(), to.mask.m_FloatValues.Get(),
                           to.mask.m_IntValues.Get()};
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 4; ++i)
            {
                fromRuns[k][i] = fromPattern[i];
                toRuns[k][i] = toPattern[i];
            }
        c.op(from.mask, to.mask);
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 4; ++i)
            {
                // For the float-only operations the other four kinds must still show the pattern
                // they were given, so those are compared with that pattern and not with the truth
                // table.
                const bool changed = !c.floatsOnly || k == 3;
                EXPECT_EQ(toRuns[k][i], changed ? c.expected[i] : toPattern[i])
                    << "kind " << k << " entry " << i;
            }
    }

    // These calls build on one another: fill everything, clear the floats alone, fill them again,
    // then clear everything. The refill matters, since without it the last clear would find the
    // floats already false.
    TestSet set({1, 1, 1, 2, 1});
    ValueArrayMaskFill(set.mask, true);
    ValueArrayMaskClearFloats(set.mask);
    EXPECT_TRUE(set.mask.m_PositionValues[0] && set.mask.m_IntValues[0]);
    EXPECT_FALSE(set.mask.m_FloatValues[0] || set.mask.m_FloatValues[1]);
    ValueArrayMaskFillFloats(set.mask, true);
    ValueArrayMaskClear(set.mask);
    EXPECT_FALSE(set.mask.m_PositionValues[0] || set.mask.m_QuaternionValues[0] ||
                 set.mask.m_ScaleValues[0] || set.mask.m_FloatValues[1] || set.mask.m_IntValues[0]);

    // Non-zero weights are planted in two kinds first, because a fresh set already has zeros and
    // could not show that the clear did anything.
    set.weights.m_FloatValues[1] = 0.5f;
    set.weights.m_QuaternionValues[0] = 2.0f;
    ValueArrayWeightClear(set.weights, 0);
    EXPECT_EQ(set.weights.m_FloatValues[1], 0.0f);
    EXPECT_EQ(set.weights.m_QuaternionValues[0], 0.0f);
}

// The index-restricted forms take one position, one quaternion and one scale index and leave
// everything else alone, floats and ints included. A negative index or one at or beyond the count
// means that kind is skipped.
TEST(ValueArrayOperations, IndexRestrictedOperationsTouchOnlyTheirEntries)
{
    struct Case
    {
        const char* name;
        int32_t position, quaternion, scale;
    };
    // The set has 3 positions, 2 quaternions and 3 scales. In the last case 3 is one past the last
    // position, 5 is well past the quaternions and -7 is below zero, so nothing at all may change.
    const Case cases[] = {{"all three", 1, 0, 2}, {"position only", 2, -1, -1}, {"out of range", 3, 5, -7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSet in({3, 2, 3, 2, 1}), out({3, 2, 3, 2, 1});
        in.Held();
        for (uint32_t i = 0; i < 3; ++i)
        {
            in.P(i) = {1, 1, 1, 0};
            in.S(i) = {2, 2, 2, 0};
        }
        in.Q(0) = in.Q(1) = AxisAngle(1, 0, 0, 1.0f);
        in.F(0) = in.F(1) = 1.0f;
        in.I(0) = 5;
        // The loop index is compared as a signed number, so an index of -1 or -7 matches no entry,
        // and the expectation becomes the untouched value.
        auto isP = [&](uint32_t i) { return int32_t(i) == c.position; };
        auto isQ = [&](uint32_t i) { return int32_t(i) == c.quaternion; };
        auto isS = [&](uint32_t i) { return int32_t(i) == c.scale; };

        ValueArrayAccumulateAt(in.values, in.mask, out.values, out.mask, out.weights, 0.5f, c.position,
                               c.quaternion, c.scale);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(out.mask.m_PositionValues[i], isP(i)) << i;
            EXPECT_EQ(out.mask.m_ScaleValues[i], isS(i)) << i;
            EXPECT_TRUE(Near3(out.P(i), isP(i) ? float3{0.5f, 0.5f, 0.5f, 0} : float3{})) << i;
        }
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(out.mask.m_QuaternionValues[i], isQ(i)) << i;
        // The input provides floats and ints with every flag set, so a form that ignored its
        // restriction would show up here.
        EXPECT_FALSE(out.mask.m_FloatValues[0] || out.mask.m_IntValues[0]);
        EXPECT_EQ(out.F(0), 0.0f);

        // The accumulation left 0.5 × q in the chosen quaternion. Finishing without defaults only
        // has to normalise it, which brings back q.
        ValueArrayFinishAccumulateAt(nullptr, out.mask, out.weights, out.values, c.position, c.quaternion,
                                     c.scale);
        // The check itself must not index outside the two quaternions, so it is skipped for -1 and
        // 5.
        if (c.quaternion >= 0 && c.quaternion < 2)
        {
            EXPECT_TRUE(Near4(out.Q(uint32_t(c.quaternion)), AxisAngle(1, 0, 0, 1.0f)));
        }

        TestSet copy({3, 2, 3, 2, 1});
        ValueArrayCopyAt(in.values, copy.values, c.position, c.quaternion, c.scale);
        ValueArrayMaskCopyAt(in.mask, copy.mask, c.position, c.quaternion, c.scale);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // A fresh set has scales of one, so 2 at the chosen index and 1 elsewhere shows that
            // exactly one scale was copied.
            EXPECT_TRUE(Near3(copy.S(i), isS(i) ? float3{2, 2, 2, 0} : float3{1, 1, 1, 0})) << i;
            EXPECT_EQ(copy.mask.m_PositionValues[i], isP(i)) << i;
        }
        // Entry 0 of each kind is set, then the case's indices are cleared. In the first case the
        // quaternion index is 0, so that flag ends false; wherever the index is not 0 the flag set
        // here must remain.
        ValueArrayMaskSetAt(copy.mask, 0, 0, 0, true);
        ValueArrayMaskClearAt(copy.mask, c.position, c.quaternion, c.scale);
        EXPECT_EQ(copy.mask.m_PositionValues[0], c.position != 0);
        EXPECT_EQ(copy.mask.m_QuaternionValues[0], c.quaternion != 0);

        // An override at weight 1 into an empty set copies the input at the indices and marks
        // those entries held. The subtraction that follows is given this very mask, so it acts on
        // the same entries and takes 1 - 1 back to 0.
        TestSet blended({3, 2, 3, 2, 1});
        ValueArrayBlendAt(nullptr, in.values, in.mask, false, blended.values, blended.mask, 1.0f, c.position,
                          c.quaternion, c.scale);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Near3(blended.P(i), isP(i) ? float3{1, 1, 1, 0} : float3{})) << i;
        ValueArraySubtractReferenceAt(in.values, blended.mask, blended.values, c.position, c.quaternion,
                                      c.scale);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Near3(blended.P(i), float3{})) << i;
        ValueArrayAddDeltaAt(in.values, out.values, in.mask, blended.values, 1.0f, c.position, c.quaternion,
                             c.scale);
        // 0 + (1 - 0.5) at the index, where the accumulation above left half the input.
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Near3(blended.P(i), isP(i) ? float3{0.5f, 0.5f, 0.5f, 0} : float3{})) << i;
    }
}

// A value is found through two steps: an index into the list of constants, then the type and the
// position within that type's run that the constant states. The maps speak of list indices, so the
// copy has to translate on both sides.
TEST(ValueArrayOperations, CopyByMapCopiesMatchingTypesBetweenTheNamedIndices)
{
    // The second field is the type and the last the index within that type's run. List entry 0 is
    // therefore float 1, and list entry 4 is float 0.
    std::vector<ValueConstant> sourceEntries = {{1, kFloatParameterType, 1},
                                                {2, kIntParameterType, 0},
                                                {3, kPositionValueType, 0},
                                                {4, kBoolParameterType, 0},
                                                {5, kFloatParameterType, 0}};
    std::vector<ValueConstant> destinationEntries = {{5, kFloatParameterType, 0},
                                                     {2, kIntParameterType, 1},
                                                     {3, kQuaternionValueType, 0},
                                                     {4, kTriggerParameterType, 0},
                                                     {1, kFloatParameterType, 1}};
    // The constants only point at the vectors above, which must stay alive and unresized while the
    // copies run.
    ValueArrayConstant sourceConstant, destinationConstant;
    sourceConstant.m_Count = uint32_t(sourceEntries.size());
    sourceConstant.m_ValueArray.Set(sourceEntries.data());
    destinationConstant.m_Count = uint32_t(destinationEntries.size());
    destinationConstant.m_ValueArray.Set(destinationEntries.data());

    TestSet source({1, 0, 0, 2, 1, 1}), destination({0, 1, 0, 2, 2, 1});
    source.F(0) = 0.5f;
    source.F(1) = 1.5f;
    source.I(0) = 9;
    source.values.m_BoolValues[0] = true;

    // Destination value i takes source value map[i]; 2 maps a position onto a quaternion (skipped), 3 a
    // bool onto a trigger (other type code: skipped), 4 is unmapped.
    const int32_t map[] = {4, 1, 2, 3, -1};
    // map[0] = 4 sends source entry 4, float 0 with 0.5, to destination entry 0, also float 0.
    // map[1] = 1 takes int 0 to int 1, which becomes 9. Float 1 is named by the unmapped last
    // entry, so it stays 0.
    ValueArrayCopyByMap(sourceConstant, source.values, destinationConstant, destination.values, map);
    EXPECT_EQ(destination.F(0), 0.5f);
    EXPECT_EQ(destination.F(1), 0.0f);
    EXPECT_EQ(destination.I(1), 9);
    EXPECT_FALSE(destination.values.m_BoolValues[0]);
    EXPECT_TRUE(Near4(destination.Q(0), {0, 0, 0, 1}));

    // Indexed by the source value: source value 0 goes to destination value 4, 4 to 0; 99 is out of range.
    TestSet reverse({0, 1, 0, 2, 2, 1});
    // reverseMap[0] = 4 carries source entry 0, float 1 with 1.5, to destination entry 4, which is
    // float 1. reverseMap[4] = 0 carries 0.5 into float 0. Source entry 1 is an int, and because
    // its target is out of range both destination ints stay 0.
    const int32_t reverseMap[] = {4, 99, -1, -1, 0};
    ValueArrayCopyByMapReverse(sourceConstant, source.values, destinationConstant, reverse.values,
                               reverseMap);
    EXPECT_EQ(reverse.F(1), 1.5f);
    EXPECT_EQ(reverse.F(0), 0.5f);
    EXPECT_EQ(reverse.I(0), 0);
    EXPECT_EQ(reverse.I(1), 0);
}

// Every mixing operation on SIMD lanes against its one-float-at-a-time form, on seeded random arrays whose
// float count is no multiple of four.
TEST(ValueArrayOperations, SimdMatchesTheScalarFormOnRandomArrays)
{
    // Every operation receives the same full set of arguments and uses the ones it needs, so one
    // loop can drive them all. The last flag selects the SIMD or the scalar form.
    struct Operation
    {
        const char* name;
        std::function<void(TestSet& a, TestSet& b, TestSet& defaults, TestSet& out, float w, bool simd)> run;
    };
    // Both forms go through one conditional expression, so the two function pointers must have the
    // same type.
    auto pick = [](bool simd, auto simdForm, auto scalarForm) { return simd ? simdForm : scalarForm; };
    const Operation operations[] = {
        {"accumulate and finish",
         [&](TestSet& a, TestSet& b, TestSet& d, TestSet& out, float w, bool simd)
         {
             auto accumulate = pick(simd, &ValueArrayAccumulate, &scalar::ValueArrayAccumulate);
             accumulate(a.values, a.mask, out.values, out.mask, out.weights, w);
             accumulate(b.values, b.mask, out.values, out.mask, out.weights, 1.0f - w * 0.5f);
             pick(simd, &ValueArrayFinishAccumulate,
                  &scalar::ValueArrayFinishAccumulate)(&d.values, out.mask, out.weights, out.values);
         }},
        {"accumulate floats and finish floats",
         [&](TestSet& a, TestSet& b, TestSet& d, TestSet& out, float w, bool simd)
         {
             auto accumulate = pick(simd, &ValueArrayAccumulateFloats, &scalar::ValueArrayAccumulateFloats);
             accumulate(a.values, a.mask, out.values, out.mask, out.weights, w);
             accumulate(b.values, b.mask, out.values, out.mask, out.weights, 0.3f);
             pick(simd, &ValueArrayFinishAccumulateFloats,
                  &scalar::ValueArrayFinishAccumulateFloats)(&d.values, out.mask, out.weights, out.values);
         }},
        {"override blend",
         [&](TestSet& a, TestSet&, TestSet& d, TestSet& out, float w, bool simd)
         {
             pick(simd, &ValueArrayBlend, &scalar::ValueArrayBlend)(&d.values, a.values, a.mask, false,
                                                                    out.values, out.mask, w);
         }},
        {"additive blend",
         [&](TestSet& a, TestSet&, TestSet& d, TestSet& out, float w, bool simd)
         {
             pick(simd, &ValueArrayBlend, &scalar::ValueArrayBlend)(&d.values, a.values, a.mask, true,
                                                                    out.values, out.mask, w);
         }},
        {"blend floats",
         [&](TestSet& a, TestSet&, TestSet& d, TestSet& out, float w, bool simd)
         {
             pick(simd, &ValueArrayBlendFloats, &scalar::ValueArrayBlendFloats)(
                 &d.values, a.values, a.mask, false, out.values, out.mask, w);
         }},
        {"subtract reference",
         [&](TestSet& a, TestSet&, TestSet&, TestSet& out, float, bool simd)
         {
             pick(simd, &ValueArraySubtractReference, &scalar::ValueArraySubtractReference)(a.values, a.mask,
                                                                                            out.values);
         }},
        {"subtract reference floats",
         [&](TestSet& a, TestSet&, TestSet&, TestSet& out, float, bool simd)
         {
             pick(simd, &ValueArraySubtractReferenceFloats,
                  &scalar::ValueArraySubtractReferenceFloats)(a.values, a.mask, out.values);
         }},
        {"add delta",
         [&](TestSet& a, TestSet& b, TestSet&, TestSet& out, float w, bool simd) {
             pick(simd, &ValueArrayAddDelta, &scalar::ValueArrayAddDelta)(a.values, b.values, a.mask,
                                                                          out.values, w);
         }},
        {"add delta floats",
         [&](TestSet& a, TestSet& b, TestSet&, TestSet& out, float w, bool simd)
         {
             pick(simd, &ValueArrayAddDeltaFloats, &scalar::ValueArrayAddDeltaFloats)(a.values, b.values,
                                                                                      a.mask, out.values, w);
         }},
        {"blend at",
         [&](TestSet& a, TestSet&, TestSet& d, TestSet& out, float w, bool simd)
         {
             pick(simd, &ValueArrayBlendAt, &scalar::ValueArrayBlendAt)(&d.values, a.values, a.mask, false,
                                                                        out.values, out.mask, w, 3, 5, 7);
         }},
    };
    // Every kind that has flags leaves a remainder over groups of four, for example 37 = 9 × 4 + 1
    // and 11 = 2 × 4 + 3. The indices 3, 5 and 7 used by the indexed blend lie inside the first
    // three counts.
    const Counts counts{13, 17, 11, 37, 9, 3};
    for (uint32_t seed = 1; seed <= 4; ++seed)
        for (const Operation& op : operations)
        {
            SCOPED_TRACE(std::string(op.name) + " seed " + std::to_string(seed));
            // The generator starts afresh for each operation, so all operations of one seed see
            // the same data, and a failure repeats whichever operations ran before it.
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> value(-2.0f, 2.0f);
            // Seeds 1 and 2 flag entries at random; 3 and 4 provide every entry, into a destination that
            // holds none (3) or all (4) of them, so runs of four alike are taken together.
            auto fill = [&](TestSet& set, double held)
            {
                // The fourth lane gets random data as well, since the comparison at the end covers
                // it. Braced initialisers are evaluated left to right, so the lanes are drawn in a
                // fixed order.
                for (uint32_t i = 0; i < counts.positions; ++i)
                    set.P(i) = {value(random), value(random), value(random), value(random)};
                for (uint32_t i = 0; i < counts.quaternions; ++i)
                    set.Q(i) =
                        QuatNormalize(float4{value(random), value(random), value(random), value(random)});
                for (uint32_t i = 0; i < counts.scales; ++i)
                    set.S(i) = {value(random), value(random), value(random), 0};
                for (uint32_t i = 0; i < counts.floats; ++i)
                    set.F(i) = value(random);
                for (uint32_t i = 0; i < counts.ints; ++i)
                    set.I(i) = int32_t(random() % 100);
                // A test set keeps the flags and weights of all kinds in one run each, positions first.
                const uint32_t total =
                    counts.positions + counts.quaternions + counts.scales + counts.floats + counts.ints;
                // The pointer to the position flags is used to reach the flags of all five kinds.
                // This works only while the set keeps them in one run and has at least one
                // position, since that pointer is unset otherwise.
                bool* flags = set.mask.m_PositionValues.Get();
                for (uint32_t i = 0; i < total; ++i)
                    flags[i] = std::bernoulli_distribution(held)(random);
                float* weights = set.weights.m_PositionValues.Get();
                // Maps the range from -2 to 2 onto 0 to 1: a drawn value of 1 gives 0.5 × 3 × 0.5
                // = 0.75. Destinations can thus begin with weight already accumulated.
                for (uint32_t i = 0; i < total; ++i)
                    weights[i] = 0.5f * (value(random) + 2.0f) * 0.5f;
            };
            TestSet a(counts), b(counts), d(counts), outSimd(counts), outScalar(counts);
            const double provided = seed <= 2 ? 0.6 : 1.0;
            fill(a, provided);
            fill(b, provided);
            fill(d, provided);
            fill(outSimd, seed <= 2 ? 0.6 : seed == 3 ? 0.0 : 1.0);
            // The scalar destination must begin as an exact copy of the SIMD one in values, flags
            // and weights, and it must be copied before either form runs. Otherwise the results
            // would differ because of their start and not their arithmetic.
            ValueArrayCopy(outSimd.values, outScalar.values);
            ValueArrayMaskCopy(outSimd.mask, outScalar.mask);
            std::memcpy(outScalar.weights.m_PositionValues.Get(), outSimd.weights.m_PositionValues.Get(),
                        sizeof(float) * (counts.positions + counts.quaternions + counts.scales +
                                         counts.floats + counts.ints));
            const float w = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            // The inputs are shared by the two runs, so an operation that wrote to them would give
            // the second run different data.
            op.run(a, b, d, outSimd, w, true);
            op.run(a, b, d, outScalar, w, false);

            for (uint32_t i = 0; i < counts.positions; ++i)
                EXPECT_TRUE(Near4(
                    float4{outSimd.P(i).x, outSimd.P(i).y, outSimd.P(i).z, outSimd.P(i).unused},
                    float4{outScalar.P(i).x, outScalar.P(i).y, outScalar.P(i).z, outScalar.P(i).unused}))
                    << "position " << i;
            for (uint32_t i = 0; i < counts.quaternions; ++i)
                EXPECT_TRUE(Near4(outSimd.Q(i), outScalar.Q(i))) << "quaternion " << i;
            for (uint32_t i = 0; i < counts.scales; ++i)
                EXPECT_TRUE(Near3(outSimd.S(i), outScalar.S(i))) << "scale " << i;
            // The two forms may round differently, so floats get a small tolerance. Ints and flags
            // involve a choice and no rounding, so they must agree exactly.
            for (uint32_t i = 0; i < counts.floats; ++i)
                EXPECT_NEAR(outSimd.F(i), outScalar.F(i), 1e-5f) << "float " << i;
            for (uint32_t i = 0; i < counts.ints; ++i)
                EXPECT_EQ(outSimd.I(i), outScalar.I(i)) << "int " << i;
            const uint32_t total =
                counts.positions + counts.quaternions + counts.scales + counts.floats + counts.ints;
            // The number of flags serves as the number of bytes, which relies on a bool taking one
            // byte.
            EXPECT_EQ(std::memcmp(outSimd.mask.m_PositionValues.Get(), outScalar.mask.m_PositionValues.Get(),
                                  total),
                      0);
            for (uint32_t i = 0; i < total; ++i)
                EXPECT_NEAR(outSimd.weights.m_PositionValues[i], outScalar.weights.m_PositionValues[i], 1e-6f)
                    << i;
        }
}

// Each float-only form is run on sets that hold one entry of every kind. The float must change as
// computed, while all other values, flags and the position weight keep their starting state.
TEST(ValueArrayOperations, FloatFormsLeaveTheOtherKindsAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(TestSet& in, TestSet& out)> run;
        float expected; // the float after the call, from in 2 and out 1
    };
    // The additive blend gives 1 + 0.25 × 2 = 1.5 and the subtraction 1 - 2 = -1. The delta case
    // passes the destination as the reference too, so the reference value 1 must be read before
    // the result is written over it.
    const Case cases[] = {
        {"accumulate floats",
         [](TestSet& in, TestSet& out)
         { ValueArrayAccumulateFloats(in.values, in.mask, out.values, out.mask, out.weights, 0.5f); },
         2.0f}, // held at 1 with weight 0: 1 + 0.5 × 2
        {"finish floats",
         [](TestSet& in, TestSet& out)
         { ValueArrayFinishAccumulateFloats(&in.values, out.mask, out.weights, out.values); },
         3.0f}, // weight 0: 1 + 1 × 2
        {"blend floats",
         [](TestSet& in, TestSet& out)
         { ValueArrayBlendFloats(nullptr, in.values, in.mask, true, out.values, out.mask, 0.25f); },
         1.5f},
        {"subtract reference floats",
         [](TestSet& in, TestSet& out)
         { ValueArraySubtractReferenceFloats(in.values, out.mask, out.values); },
         -1.0f},
        {"add delta floats",
         [](TestSet& in, TestSet& out)
         { ValueArrayAddDeltaFloats(in.values, out.values, out.mask, out.values, 1.0f); },
         2.0f}, // 1 + (2 - 1)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSet in({1, 1, 1, 1, 1}), out({1, 1, 1, 1, 1});
        // Every kind of the input is flagged and then given a value unlike the destination's, so
        // any spill into another kind changes something that is checked below.
        in.Held();
        in.P(0) = {5, 5, 5, 0};
        in.Q(0) = AxisAngle(1, 0, 0, 1.0f);
        in.S(0) = {3, 3, 3, 0};
        in.F(0) = 2.0f;
        in.I(0) = 9;
        // Only the float is held in the destination. The finishing, subtracting and delta cases
        // work from this mask, so they depend on this flag.
        out.mask.m_FloatValues[0] = true;
        out.F(0) = 1.0f;
        c.run(in, out);
        EXPECT_FLOAT_EQ(out.F(0), c.expected);
        EXPECT_TRUE(Near3(out.P(0), {0, 0, 0, 0}));
        EXPECT_TRUE(Near4(out.Q(0), {0, 0, 0, 1}));
        EXPECT_TRUE(Near3(out.S(0), {1, 1, 1, 0}));
        EXPECT_EQ(out.I(0), 0);
        EXPECT_FALSE(out.mask.m_PositionValues[0] || out.mask.m_QuaternionValues[0] ||
                     out.mask.m_ScaleValues[0] || out.mask.m_IntValues[0]);
        EXPECT_EQ(out.weights.m_PositionValues[0], 0.0f);
    }
}

// The clamped copy goes by the counts alone and the masked copy by the flags. Neither may touch
// another kind.
TEST(ValueArrayOperations, FloatCopiesTakeTheCommonPrefixOrTheFlaggedEntries)
{
    struct Case
    {
        const char* name;
        uint32_t destinationFloats;
        bool masked;
        // Must have as many elements as the destination has floats, because the check indexes it
        // over that count.
        std::vector<float> expected; // the destination floats, which start at -1
    };
    // The source holds 10, 11, 12. Two destination floats take the first two, and a fourth one
    // keeps its -1. With flags on entries 0 and 2, the masked copy leaves -1 in the middle.
    const Case cases[] = {
        {"clamped to a shorter destination", 2, false, {10, 11}},
        {"clamped to a longer destination", 4, false, {10, 11, 12, -1}},
        {"masked", 3, true, {10, -1, 12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSet source({1, 1, 1, 3, 1}), destination({1, 1, 1, c.destinationFloats, 1});
        for (uint32_t i = 0; i < 3; ++i)
            source.F(i) = 10.0f + float(i);
        for (uint32_t i = 0; i < c.destinationFloats; ++i)
            destination.F(i) = -1.0f;
        source.P(0) = {5, 5, 5, 0};
        source.Q(0) = AxisAngle(1, 0, 0, 1.0f);
        source.S(0) = {3, 3, 3, 0};
        source.I(0) = 9;
        // The flags are set in every case, so the clamped copy must ignore the missing flag on
        // entry 1, and the masked float copy must ignore the flags on the position and the int.
        source.mask.m_FloatValues[0] = source.mask.m_FloatValues[2] = true;
        source.mask.m_PositionValues[0] = source.mask.m_IntValues[0] = true;
        if (c.masked)
            ValueArrayCopyFloatsMasked(source.values, destination.values, source.mask);
        else
            ValueArrayCopyFloatsClamped(source.values, destination.values);
        for (uint32_t i = 0; i < c.destinationFloats; ++i)
            EXPECT_EQ(destination.F(i), c.expected[i]) << i;
        EXPECT_TRUE(Near3(destination.P(0), {0, 0, 0, 0}));
        EXPECT_TRUE(Near4(destination.Q(0), {0, 0, 0, 1}));
        EXPECT_TRUE(Near3(destination.S(0), {1, 1, 1, 0}));
        EXPECT_EQ(destination.I(0), 0);
    }
}

namespace
{

// A mixer's accumulate-then-finish written out one entry at a time, as the rules above state it: what the
// mixing operations must give exactly (quaternions to within the normalisation's rounding).
struct ReferenceMix
{
    // One layer of a mix: its weight, the seed its values are computed from, and whether it leaves
    // entries out.
    struct Input
    {
        float weight;
        uint32_t seed;
        bool partialMask; // every third entry not provided
    };

    // A repeatable value from -1.375 to 1.375 in steps of 0.125, which floats hold exactly. Seed
    // 1, entry 0, lane 0 gives 131 % 23 = 16, then (16 - 11) × 0.125 = 0.625. The remainder is
    // unsigned, so it must become an int before 11 is subtracted or small values would wrap round.
    static float Source(uint32_t seed, uint32_t i, uint32_t lane)
    {
        return float(int((seed * 131u + i * 17u + lane * 7u) % 23u) - 11) * 0.125f;
    }
    // The seed shifts which entries are dropped, so two masked inputs can miss different ones.
    // Seed 15 leaves out entries 0, 3, 6 and so on, and seed 16 leaves out 2, 5, 8.
    static bool Provided(const Input& in, uint32_t i) { return !in.partialMask || (i + in.seed) % 3 != 0; }
    // Each kind uses its own lane numbers, 0 to 2 for positions, 3 to 5 for scales, 6 for
    // rotations and 7 for floats. Flags are written both ways, so any earlier mask is replaced,
    // and the reference functions can ask Provided again and get the same answer.
    static void Fill(TestSet& set, const Input& in, const Counts& c)
    {
        for (uint32_t i = 0; i < c.positions; ++i)
            set.P(i) = {Source(in.seed, i, 0), Source(in.seed, i, 1), Source(in.seed, i, 2), 0};
        for (uint32_t i = 0; i < c.scales; ++i)
            set.S(i) = {Source(in.seed, i, 3), Source(in.seed, i, 4), Source(in.seed, i, 5), 0};
        // The axis has unit length. Odd entries multiply the angle by 20, up to 27.5 radians, so
        // they go through several turns and their quaternions land on both sides of each other,
        // which brings the sign flip into play.
        for (uint32_t i = 0; i < c.quaternions; ++i)
            set.Q(i) = AxisAngle(0.6f, 0.0f, 0.8f, Source(in.seed, i, 6) * (i % 2 == 0 ? 1.0f : 20.0f));
        for (uint32_t i = 0; i < c.floats; ++i)
            set.F(i) = Source(in.seed, i, 7);
        // The value names its origin: entry 2 of seed 20 is 202, and of seed 21 it is 212. The
        // inputs can be told apart as long as there are fewer than ten ints.
        for (uint32_t i = 0; i < c.ints; ++i)
            set.I(i) = int32_t(in.seed * 10 + i);
        auto flag = [&](OffsetPtr<bool>& run, uint32_t count)
        {
            for (uint32_t i = 0; i < count; ++i)
                run[i] = Provided(in, i);
        };
        flag(set.mask.m_PositionValues, c.positions);
        flag(set.mask.m_QuaternionValues, c.quaternions);
        flag(set.mask.m_ScaleValues, c.scales);
        flag(set.mask.m_FloatValues, c.floats);
        flag(set.mask.m_IntValues, c.ints);
    }

    // A vector kind: the weighted sum, then (1 - weight) x default where the weight is below 1.
    static float3 Vector(const std::vector<Input>& inputs, const std::vector<std::unique_ptr<TestSet>>& sets,
                         uint32_t i, bool scale, const float3* fill, bool& held)
    {
        float3 sum{0, 0, 0, 0};
        float weight = 0.0f;
        held = false;
        for (size_t k = 0; k < inputs.size(); ++k)
        {
            if (!Provided(inputs[k], i))
                continue;
            const float3 s = scale ? sets[k]->S(i) : sets[k]->P(i);
            const float w = inputs[k].weight;
            // The caller compares this result bit by bit, so the order of the steps is part of the
            // rule: multiply by the weight, then add to the running sum, in input order.
            // Regrouping the sum could round differently.
            sum = float3{sum.x + w * s.x, sum.y + w * s.y, sum.z + w * s.z, 0};
            weight += w;
            held = true;
        }
        // Weight above 1 is not scaled back: 0.7 + 0.6 + 0.5 = 1.8 stays a plain sum. Only missing
        // weight is made up, so three inputs summing to 0.6 take 0.4 of the default.
        if (held && fill != nullptr && weight < 1.0f)
        {
            const float f = 1.0f - weight;
            sum = float3{sum.x + f * fill->x, sum.y + f * fill->y, sum.z + f * fill->z, 0};
        }
        return sum;
    }
    // The same rule as for vectors, on one lane, and again with a fixed order of operations
    // because the comparison is exact.
    static float Float(const std::vector<Input>& inputs, const std::vector<std::unique_ptr<TestSet>>& sets,
                       uint32_t i, const float* fill, bool& held)
    {
        float sum = 0.0f, weight = 0.0f;
        held = false;
        for (size_t k = 0; k < inputs.size(); ++k)
        {
            if (!Provided(inputs[k], i))
                continue;
            sum += inputs[k].weight * sets[k]->F(i);
            weight += inputs[k].weight;
            held = true;
        }
        if (held && fill != nullptr && weight < 1.0f)
            sum += (1.0f - weight) * *fill;
        return sum;
    }
    static float4 Quaternion(const std::vector<Input>& inputs, const std::vector<std::unique_ptr<TestSet>>& sets,
                             uint32_t i, const float4* fill, bool& held)
    {
        float4 sum{0, 0, 0, 0};
        float weight = 0.0f;
        held = false;
        auto add = [&](float4 q, float w)
        {
            // Each quaternion is turned to the side of the running sum before it is added. For the
            // first one the sum is zero, so the dot product is 0 and the input keeps its sign.
            if (sum.x * q.x + sum.y * q.y + sum.z * q.z + sum.w * q.w < 0.0f)
                q = float4{-q.x, -q.y, -q.z, -q.w};
            sum = float4{sum.x + w * q.x, sum.y + w * q.y, sum.z + w * q.z, sum.w + w * q.w};
        };
        for (size_t k = 0; k < inputs.size(); ++k)
        {
            if (!Provided(inputs[k], i))
                continue;
            add(sets[k]->Q(i), inputs[k].weight);
            weight += inputs[k].weight;
            held = true;
        }
        // The default goes through the same step, so it too is flipped when it lies on the far
        // side of the sum.
        if (held && fill != nullptr && weight < 1.0f)
            add(*fill, 1.0f - weight);
        // If no input provided the entry, the sum is zero and the division gives NaN. The caller
        // must look at the held flag first and leave the value unread when it is false.
        const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w);
        return float4{sum.x / length, sum.y / length, sum.z / length, sum.w / length};
    }
    // The heaviest input's int, the earlier one on a tie.
    static int32_t Int(const std::vector<Input>& inputs, const std::vector<std::unique_ptr<TestSet>>& sets,
                       uint32_t i, bool& held)
    {
        int32_t value = 0;
        // Starts below every weight used, so the first input that provides the entry is taken even
        // at weight 0. The strict comparison then keeps the earlier one on a tie: where seed 15 is
        // missing at entry 0, seeds 16 and 17 tie at 0.25 and the result is 160.
        float best = -1.0f;
        held = false;
        for (size_t k = 0; k < inputs.size(); ++k)
        {
            if (!Provided(inputs[k], i))
                continue;
            held = true;
            if (inputs[k].weight > best)
            {
                best = inputs[k].weight;
                value = sets[k]->I(i);
            }
        }
        return value;
    }
};

} // namespace

// Runs both forms through whole mixes and compares each entry with the plain reference. Positions,
// scales, floats and ints must match exactly, rotations within a tolerance.
TEST(ValueArrayOperations, MixesMatchAPlainReferenceEntryByEntry)
{
    using Input = ReferenceMix::Input;
    struct Case
    {
        const char* name;
        std::vector<Input> inputs;
        bool additive; // no defaults fill the missing weight
    };
    // A single input at weight 0 still marks its entries held, and its float kinds then come
    // wholly from the defaults. The masked rows mix entries that all, some or, in the last row,
    // none of the inputs provide. The equal weights check the tie rule for ints.
    const Case cases[] = {
        {"one input at weight 1", {{1.0f, 1, false}}, false},
        {"one input at weight 0", {{0.0f, 2, false}}, false},
        {"one partial input", {{0.3f, 3, false}}, false},
        {"two inputs summing to 1", {{0.25f, 4, false}, {0.75f, 5, false}}, false},
        {"several inputs under 1", {{0.2f, 6, false}, {0.1f, 7, false}, {0.3f, 8, false}}, false},
        {"several inputs over 1", {{0.7f, 9, false}, {0.6f, 10, false}, {0.5f, 11, false}}, false},
        {"an input of weight 0 among others", {{0.4f, 12, false}, {0.0f, 13, false}, {0.6f, 14, false}}, false},
        {"masked inputs", {{0.5f, 15, true}, {0.25f, 16, true}, {0.25f, 17, false}}, false},
        {"masked inputs only", {{0.6f, 18, true}, {0.4f, 19, true}}, false},
        {"equal int weights", {{0.5f, 20, false}, {0.5f, 21, false}}, false},
        {"additive, partial", {{0.3f, 22, false}, {0.2f, 23, true}}, true},
        {"additive, one input", {{1.0f, 24, true}}, true},
    };
    // Counts off the four-entry blocks, so the blocks and the remainders both run.
    const Counts counts{6, 9, 5, 11, 3};
    for (const Implementation& impl : kImplementations)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(impl.name) + ": " + c.name);
            // Sets can be neither copied nor moved, so the list owns them through pointers and may
            // grow without disturbing their views.
            std::vector<std::unique_ptr<TestSet>> sets;
            for (const Input& in : c.inputs)
            {
                sets.push_back(std::make_unique<TestSet>(counts));
                ReferenceMix::Fill(*sets.back(), in, counts);
            }
            TestSet defaults(counts);
            ReferenceMix::Fill(defaults, {1.0f, 99, false}, counts);
            TestSet out(counts);
            // What the destination held before the mix must not leak into it: its values, and weights left
            // by an earlier mix (a mixer clears the mask only; every weight reads 0.747 here).
            ReferenceMix::Fill(out, {1.0f, 77, false}, counts);
            // This must come after the fill, which sets every flag. Clearing turns all entries
            // unheld again while their old values stay in place.
            ValueArrayMaskClear(out.mask);
            // The byte 0x3f repeated through a float is what reads as 0.747. The first input to
            // reach an entry must therefore replace its weight; adding 0.25 to this leftover would
            // give 0.997 and nearly suppress the default.
            ValueArrayWeightClear(out.weights, 0x3f);
            // The inputs go in the same order as in the reference, because both the int tie and
            // the rounding of the sums depend on it.
            for (size_t k = 0; k < c.inputs.size(); ++k)
                impl.accumulate(sets[k]->values, sets[k]->mask, out.values, out.mask, out.weights,
                                c.inputs[k].weight);
            impl.finish(c.additive ? nullptr : &defaults.values, out.mask, out.weights, out.values);

            // An output of each reference call, which sets it anew for every entry, so nothing
            // carries over between entries or kinds.
            bool held = false;
            for (uint32_t i = 0; i < counts.positions; ++i)
            {
                const float3 fill = defaults.P(i);
                const float3 expected = ReferenceMix::Vector(c.inputs, sets, i, false,
                                                             c.additive ? nullptr : &fill, held);
                // The flag is compared for every entry, the value only for held ones: an entry
                // that no input provided has no mixed value to compare.
                EXPECT_EQ(out.mask.m_PositionValues[i], held) << "position " << i;
                if (held)
                {
                    // Twelve bytes cover x, y and z and leave the fourth lane out. A bitwise
                    // comparison also tells 0.0 from -0.0, so even the sign of a zero has to
                    // agree.
                    EXPECT_EQ(std::memcmp(&out.P(i), &expected, 12), 0)
                        << "position " << i << ": " << out.P(i).x << " " << expected.x;
                }
            }
            for (uint32_t i = 0; i < counts.scales; ++i)
            {
                const float3 fill = defaults.S(i);
                const float3 expected = ReferenceMix::Vector(c.inputs, sets, i, true,
                                                             c.additive ? nullptr : &fill, held);
                EXPECT_EQ(out.mask.m_ScaleValues[i], held) << "scale " << i;
                if (held)
                {
                    EXPECT_EQ(std::memcmp(&out.S(i), &expected, 12), 0)
                        << "scale " << i << ": " << out.S(i).x << " " << expected.x;
                }
            }
            for (uint32_t i = 0; i < counts.quaternions; ++i)
            {
                const float4 fill = defaults.Q(i);
                const float4 expected =
                    ReferenceMix::Quaternion(c.inputs, sets, i, c.additive ? nullptr : &fill, held);
                EXPECT_EQ(out.mask.m_QuaternionValues[i], held) << "rotation " << i;
                if (held)
                {
                    // Normalising involves a square root and divisions that the two forms may
                    // round differently, so rotations alone get a tolerance.
                    EXPECT_TRUE(Near4(out.Q(i), expected, 1e-5f)) << "rotation " << i;
                }
            }
            for (uint32_t i = 0; i < counts.floats; ++i)
            {
                const float fill = defaults.F(i);
                const float expected =
                    ReferenceMix::Float(c.inputs, sets, i, c.additive ? nullptr : &fill, held);
                EXPECT_EQ(out.mask.m_FloatValues[i], held) << "float " << i;
                if (held)
                {
                    // An exact comparison is possible because the reference multiplies and adds in
                    // the order that the operations must follow.
                    EXPECT_EQ(out.F(i), expected) << "float " << i;
                }
            }
            for (uint32_t i = 0; i < counts.ints; ++i)
            {
                // Defaults are not passed, since missing weight is never filled for ints: the
                // chosen input's value stands even when the weights sum to less than 1.
                const int32_t expected = ReferenceMix::Int(c.inputs, sets, i, held);
                EXPECT_EQ(out.mask.m_IntValues[i], held) << "int " << i;
                if (held)
                {
                    EXPECT_EQ(out.I(i), expected) << "int " << i;
                }
            }
        }
    }
}
