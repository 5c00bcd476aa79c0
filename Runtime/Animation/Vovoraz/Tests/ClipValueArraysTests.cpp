/*
 * Checks the conversion of sampled clip output into typed value arrays with masks, and the steps
 * on either side of it: Euler conversion, start, stop and reference values, skeleton poses and
 * root-motion rebasing. Bindings give the first curve of each value, and values without a usable
 * curve take a default or are left alone, depending on the function. The helper structs own the
 * storage that the value arrays, masks, bindings and poses point into, so each must stay in place
 * while in use. Outputs are filled beforehand with recognisable numbers, which lets a test tell a
 * written entry from a kept one.
 */
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipSampling.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Math/Quaternion.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{

// A value array with its mask, held in vectors: counts of each kind given, defaults recognisable.
struct TestValues
{
    // These vectors own the data, while the value array and mask below just point into them. They
    // must not be resized after construction, because a reallocation would leave those pointers
    // behind.
    std::vector<float3> positions;
    std::vector<float4> quaternions;
    std::vector<float3> scales;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    // Bytes are used because std::vector<bool> packs its elements and has no bool array to point
    // at. The mask reads them as bool, so they should hold nothing but 0 or 1.
    std::vector<uint8_t> flags[5]; // position, quaternion, scale, float, int
    ValueArray values;
    ValueArrayMask mask;

    // Positions, floats and ints start at 9, rotations at the identity and scales at 1. A 9 in a
    // result therefore means that the entry was not filled from the clip output.
    TestValues(uint32_t p, uint32_t q, uint32_t s, uint32_t f, uint32_t i)
        : positions(p, float3{9, 9, 9, 0}), quaternions(q, float4{0, 0, 0, 1}), scales(s, float3{1, 1, 1, 0}),
          floats(f, 9.0f), ints(i, 9)
    {
        const uint32_t counts[5] = {p, q, s, f, i};
        for (int k = 0; k < 5; ++k)
            flags[k].assign(counts[k], 0);
        values.m_PositionCount = p;
        values.m_PositionValues.Set(positions.data());
        values.m_QuaternionCount = q;
        values.m_QuaternionValues.Set(quaternions.data());
        values.m_ScaleCount = s;
        values.m_ScaleValues.Set(scales.data());
        values.m_FloatCount = f;
        values.m_FloatValues.Set(floats.data());
        values.m_IntCount = i;
        values.m_IntValues.Set(ints.data());
        mask.m_PositionCount = p;
        mask.m_PositionValues.Set(reinterpret_cast<bool*>(flags[0].data()));
        mask.m_QuaternionCount = q;
        mask.m_QuaternionValues.Set(reinterpret_cast<bool*>(flags[1].data()));
        mask.m_ScaleCount = s;
        mask.m_ScaleValues.Set(reinterpret_cast<bool*>(flags[2].data()));
        mask.m_FloatCount = f;
        mask.m_FloatValues.Set(reinterpret_cast<bool*>(flags[3].data()));
        mask.m_IntCount = i;
        mask.m_IntValues.Set(reinterpret_cast<bool*>(flags[4].data()));
    }
    // A copied value array and mask would not refer to the copy's own vectors, so copying is ruled
    // out.
    TestValues(const TestValues&) = delete;
    TestValues& operator=(const TestValues&) = delete;
    void SetAllFlags(uint8_t value)
    {
        for (auto& f : flags)
            std::fill(f.begin(), f.end(), value);
    }
};

// Compares component by component, so q and -q count as different although they are the same
// rotation. A caller that accepts either sign has to align them first.
void ExpectQuaternion(const float4& q, float x, float y, float z, float w, float tolerance, const char* what)
{
    EXPECT_NEAR(q.x, x, tolerance) << what;
    EXPECT_NEAR(q.y, y, tolerance) << what;
    EXPECT_NEAR(q.z, z, tolerance) << what;
    EXPECT_NEAR(q.w, w, tolerance) << what;
}

} // namespace

TEST(VovorazClipValueArrays, EulerNinetyAboutXIsTheSameInEveryOrder)
{
    // Clip output holds Euler angles in degrees. With two angles at zero their factors are the
    // identity, so each order must give the same result: sine and cosine of 45 degrees, 0.7071, in
    // x and w.
    const std::vector<float> output = {90.0f, 0.0f, 0.0f};
    for (int16_t order = 0; order < kEulerOrderCount; ++order)
    {
        const int16_t eulers[1] = {0};
        // The quaternion curve is looked at before the Euler curve, so it has to be -1 for the
        // Euler binding to be used.
        const int16_t none[1] = {-1};
        const int16_t orders[1] = {order};
        ClipValueBindings bindings;
        bindings.m_CurveCount = 3;
        bindings.m_QuaternionCount = 1;
        bindings.m_QuaternionCurves = none;
        bindings.m_EulerCurves = eulers;
        bindings.m_EulerOrders = orders;
        TestValues defaults(0, 1, 0, 0, 0);
        TestValues out(0, 1, 0, 0, 0);
        ValueArrayFromClipOutput(defaults.values, output.data(), bindings, 4, out.values, out.mask, false,
                                 nullptr);
        ExpectQuaternion(out.quaternions[0], 0.70710678f, 0, 0, 0.70710678f, 1e-5f, "order");
        EXPECT_EQ(out.flags[1][0], 1) << order;
    }
}

TEST(VovorazClipValueArrays, EulerOrdersAgreeWithTheAxisProducts)
{
    // Seeded angles in every order against the landed per-value conversion (same order codes).
    // Seeded angles in every order against the landed per-value conversion (same order codes); the
    // components are compared after aligning the sign (q and -q are one rotation). Wide angles lose a
    // little to the reduction into turns.
    std::mt19937 random(153);
    struct Range
    {
        float limit, tolerance;
    };
    // The tolerance grows with the range because subtracting many whole turns from an angle near
    // 1000 loses low-order bits of the float.
    for (const Range range : {Range{3.0f, 2e-6f}, Range{1000.0f, 5e-4f}})
    {
        std::uniform_real_distribution<float> angle(-range.limit, range.limit);
        for (int order = 0; order < kEulerOrderCount; ++order)
        {
            for (int n = 0; n < 50; ++n)
            {
                // Separate declarators are evaluated in order, so x, y and z take their draws in a
                // fixed sequence. Drawing them directly as call arguments would leave that order
                // to the compiler.
                const float x = angle(random), y = angle(random), z = angle(random);
                Quaternionf expected;
                QuaternionFromEuler(expected, Vector3f(x, y, z), order);
                float4 q = QuaternionFromEulerOrder(x, y, z, order);
                // A negative dot product means the two quaternions lie on opposite signs of the
                // same rotation, so one is negated before the component-wise comparison.
                if (q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w < 0.0f)
                    q = float4{-q.x, -q.y, -q.z, -q.w};
                ExpectQuaternion(q, expected.x, expected.y, expected.z, expected.w, range.tolerance,
                                 "seeded");
            }
        }
    }
    // An angle too large to reduce in quarter turns still gives a unit rotation.
    const float4 huge = QuaternionFromEulerOrder(1e30f, 0.0f, 0.0f, 0);
    // The other two angles are zero, so the whole length has to lie in x and w.
    EXPECT_NEAR(huge.x * huge.x + huge.w * huge.w, 1.0f, 1e-5f);
    // The single-axis rotations pin the axis conventions: x about X, y about Y, z about Z.
    const float h = std::sqrt(0.5f);
    const struct
    {
        float x, y, z;
        float4 want;
    } axes[] = {
        {1.5707963f, 0, 0, {h, 0, 0, h}}, {0, 1.5707963f, 0, {0, h, 0, h}}, {0, 0, 1.5707963f, {0, 0, h, h}}};
    // With one angle set, the order has no influence, so a failure here points at an axis or a
    // sign and not at the composition.
    for (int order = 0; order < kEulerOrderCount; ++order)
        for (const auto& a : axes)
            ExpectQuaternion(QuaternionFromEulerOrder(a.x, a.y, a.z, order), a.want.x, a.want.y, a.want.z,
                             a.want.w, 1e-6f, "single axis");
    // ZYX of (90, 90, 0): Y applied after X.
    const float4 zyx = QuaternionFromEulerOrder(1.5707963f, 1.5707963f, 0, kEulerZYX);
    // The right-hand operand of the product is applied first, so this is X followed by Y. Swapping
    // the operands would flip the sign of z, which is how the check tells the two orders apart.
    const float4 want = QuatMul(float4{0, h, 0, h}, float4{h, 0, 0, h});
    ExpectQuaternion(zyx, want.x, want.y, want.z, want.w, 1e-6f, "ZYX");
}

TEST(VovorazClipValueArrays, CurvesFillBoundValuesAndDefaultsTheRest)
{
    // curves: position (1,2,3), quaternion (0,0,0,0), quaternion (0,0,2,0), scale (4,5,6), float 7.5,
    // int 3.9, int -2.7, reference index 1
    const std::vector<float> output = {1, 2, 3, 0, 0, 0, 0, 0, 0, 2, 0, 4, 5, 6, 7.5f, 3.9f, -2.7f, 1.0f};
    // Each entry is the index of the value's first curve, with its other components following
    // directly: position 0 reads curves 0 to 2, the quaternions start at 3 and 7, and the scale at
    // 11. An entry of -1 is unbound.
    const int16_t positions[2] = {0, -1};
    const int16_t quaternions[3] = {3, 7, -1};
    const int16_t eulers[3] = {-1, -1, -1};
    const int16_t scales[2] = {-1, 11};
    const int16_t floats[2] = {14, -1};
    const int16_t ints[4] = {15, 16, 17, -1};
    // Kind 1 marks an int whose sampled value is an index into the reference table; the others
    // store the sampled number itself.
    const int16_t kinds[4] = {0, 0, 1, 0};
    // The table is stepped in bytes. With a stride of 8, entry 1 is the third int, 200. The -1
    // fillers would show up in the result if the entries were taken as adjacent.
    const int32_t table[3 * 2] = {100, -1, 200, -1, 300, -1}; // entries 8 bytes apart
    ClipValueBindings b;
    b.m_CurveCount = static_cast<uint32_t>(output.size());
    b.m_PositionCount = 2;
    b.m_PositionCurves = positions;
    b.m_QuaternionCount = 3;
    b.m_QuaternionCurves = quaternions;
    b.m_EulerCurves = eulers;
    b.m_ScaleCount = 2;
    b.m_ScaleCurves = scales;
    b.m_FloatCount = 2;
    b.m_FloatCurves = floats;
    b.m_IntCount = 4;
    b.m_IntCurves = ints;
    b.m_IntKinds = kinds;
    b.m_ReferenceTable = table;
    b.m_ReferenceCount = 3;

    TestValues defaults(2, 3, 2, 2, 4);
    // Each value left unbound above gets its own default, so the checks can tell that it came from
    // this entry and not from the initial fill.
    defaults.positions[1] = float3{-1, -2, -3, 0};
    defaults.quaternions[2] = float4{0, 1, 0, 0};
    defaults.scales[0] = float3{2, 2, 2, 0};
    defaults.floats[1] = -4.0f;
    defaults.ints[3] = 42;
    // The flag affects the mask alone: unbound values get their defaults either way, and the flag
    // decides whether they are also marked as written.
    for (bool unbound : {false, true})
    {
        TestValues out(2, 3, 2, 2, 4);
        ValueArrayFromClipOutput(defaults.values, output.data(), b, 8, out.values, out.mask, unbound,
                                 nullptr);
        EXPECT_EQ(out.positions[0].x, 1.0f);
        EXPECT_EQ(out.positions[0].z, 3.0f);
        EXPECT_EQ(out.positions[1].y, -2.0f);
        // An all-zero quaternion has no direction and cannot be divided by its length, so the
        // identity takes its place. The next one, (0, 0, 2, 0), is simply scaled to unit length.
        ExpectQuaternion(out.quaternions[0], 0, 0, 0, 1, 0.0f, "zero quaternion");
        ExpectQuaternion(out.quaternions[1], 0, 0, 1, 0, 1e-7f, "normalised");
        ExpectQuaternion(out.quaternions[2], 0, 1, 0, 0, 0.0f, "unbound rotation keeps the default");
        EXPECT_EQ(out.scales[0].x, 2.0f);
        EXPECT_EQ(out.scales[1].y, 5.0f);
        EXPECT_EQ(out.floats[0], 7.5f);
        EXPECT_EQ(out.floats[1], -4.0f);
        EXPECT_EQ(out.ints[0], 3);   // truncated toward zero
        EXPECT_EQ(out.ints[1], -2);  // the same for negatives
        EXPECT_EQ(out.ints[2], 200); // table entry 1 at 8-byte stride
        EXPECT_EQ(out.ints[3], 42);
        // The expected flag of the unbound entries; the bound ones expect 1 in both runs.
        const uint8_t u = unbound ? 1 : 0;
        const std::vector<uint8_t> want[5] = {{1, u}, {1, 1, u}, {u, 1}, {1, u}, {1, 1, 1, u}};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(out.flags[k], want[k]) << "kind " << k << " unbound " << unbound;
    }
}

TEST(VovorazClipValueArrays, GateMaskSkipsEntriesButNotInts)
{
    const std::vector<float> output = {1, 2, 3, 5.0f, 6.0f};
    // Both entries of a kind read the same curve, so a difference between them can come from the
    // gate alone.
    const int16_t positions[2] = {0, 0};
    const int16_t floats[2] = {3, 3};
    const int16_t ints[1] = {4};
    ClipValueBindings b;
    b.m_CurveCount = 5;
    b.m_PositionCount = 2;
    b.m_PositionCurves = positions;
    b.m_FloatCount = 2;
    b.m_FloatCurves = floats;
    b.m_IntCount = 1;
    b.m_IntCurves = ints;
    TestValues defaults(2, 0, 0, 2, 1);
    TestValues gate(2, 0, 0, 2, 1); // entry 1 of each kind set, ints cleared
    gate.flags[0][1] = 1;
    gate.flags[3][1] = 1;
    TestValues out(2, 0, 0, 2, 1);
    ValueArrayFromClipOutput(defaults.values, output.data(), b, 4, out.values, out.mask, false, &gate.mask);
    EXPECT_EQ(out.positions[0].x, 9.0f); // gated: untouched
    EXPECT_EQ(out.positions[1].x, 1.0f);
    EXPECT_EQ(out.floats[0], 9.0f);
    EXPECT_EQ(out.floats[1], 5.0f);
    // The gate flag for this int is clear, yet the sampled 6 is written and flagged: the gate does
    // not apply to ints.
    EXPECT_EQ(out.ints[0], 6);
    EXPECT_EQ(out.flags[4][0], 1);

    TestValues floatsOnly(2, 0, 0, 2, 1);
    // Without a gate, float 0 is now written as well. The positions and ints are bound to curves
    // too, but this form has to pass over them.
    ValueArrayFloatsFromClipOutput(defaults.values, output.data(), b, floatsOnly.values, floatsOnly.mask,
                                   true, nullptr);
    EXPECT_EQ(floatsOnly.floats[0], 5.0f);
    EXPECT_EQ(floatsOnly.positions[1].x, 9.0f); // not a float: untouched
    EXPECT_EQ(floatsOnly.ints[0], 9);
}

TEST(VovorazClipValueArrays, AClosedGateKeepsAFloatsValueAndFlagWhateverTheyWere)
{
    // Nine floats: bound and unbound (-1, past the curves), gates open and closed in every mix, the old
    // flags set and clear under closed gates.
    const std::vector<float> output = {10, 11, 12, 13};
    // With four curves the valid indices are 0 to 3, so the 7 is out of range and must be treated
    // like -1 even though its gate is open.
    const int16_t curves[9] = {0, -1, 1, 2, 7, 3, 0, -1, 2};
    const uint8_t open[9] = {1, 0, 1, 0, 1, 1, 0, 0, 1};
    ClipValueBindings b;
    b.m_CurveCount = 4;
    b.m_FloatCount = 9;
    b.m_FloatCurves = curves;
    for (bool unbound : {false, true})
    {
        TestValues defaults(0, 0, 0, 9, 0), gate(0, 0, 0, 9, 0), out(0, 0, 0, 9, 0);
        for (uint32_t i = 0; i < 9; ++i)
        {
            // The three sources use separate ranges: negated indices for the defaults, 10 to 13
            // for the clip output and 100 upwards for the old contents. A wrong value therefore
            // shows where it came from.
            defaults.floats[i] = -float(i);
            gate.flags[3][i] = open[i];
            out.floats[i] = 100.0f + float(i);
            out.flags[3][i] = uint8_t(i % 2);
        }
        ValueArrayFloatsFromClipOutput(defaults.values, output.data(), b, out.values, out.mask, unbound,
                                       &gate.mask);
        for (uint32_t i = 0; i < 9; ++i)
        {
            // States whether the index lies within the curves, independently of the loop's flag of
            // similar name, which says whether defaulted entries get marked.
            const bool bound = curves[i] >= 0 && curves[i] < 4;
            // A closed gate wins over everything else: neither the default nor the flag may be
            // written, so the old flag survives whether it was 0 or 1.
            if (!open[i])
            {
                EXPECT_EQ(out.floats[i], 100.0f + float(i)) << i;
                EXPECT_EQ(out.flags[3][i], uint8_t(i % 2)) << i;
                continue;
            }
            EXPECT_EQ(out.floats[i], bound ? output[size_t(curves[i])] : -float(i)) << i;
            // The conditional binds more loosely than the or, so this expects 1 when the entry is
            // bound or defaulted entries are marked, and 0 otherwise.
            EXPECT_EQ(out.flags[3][i], bound || unbound ? 1 : 0) << i;
        }
    }
}

TEST(VovorazClipValueArrays, BadIndicesCountAsUnbound)
{
    // A curve run past the output, an int that indexes past the table, a NaN int value: defaults, not reads.
    const std::vector<float> output = {1, 2, NAN, 7.0f};
    // Curves 2 and 3 exist but 4 does not. The range has to be checked for all three components,
    // and the position falls back as a whole instead of mixing sampled and default parts.
    const int16_t positions[1] = {2}; // needs curves 2..4 of 4
    // Int 0 reads 7 and looks for table entry 7 of two, int 1 reads the NaN as a plain number, and
    // int 2 reads 1 and finds table entry 1, which is 20.
    const int16_t ints[3] = {3, 2, 0};
    const int16_t kinds[3] = {1, 0, 1};
    const int32_t table[2] = {10, 20};
    ClipValueBindings b;
    b.m_CurveCount = 4;
    b.m_PositionCount = 1;
    b.m_PositionCurves = positions;
    b.m_IntCount = 3;
    b.m_IntCurves = ints;
    b.m_IntKinds = kinds;
    b.m_ReferenceTable = table;
    b.m_ReferenceCount = 2;
    TestValues defaults(1, 0, 0, 0, 3);
    TestValues out(1, 0, 0, 0, 3);
    ValueArrayFromClipOutput(defaults.values, output.data(), b, 4, out.values, out.mask, false, nullptr);
    EXPECT_EQ(out.positions[0].x, 9.0f);
    EXPECT_EQ(out.flags[0][0], 0);
    EXPECT_EQ(out.ints[0], 9); // entry 7 of a two-entry table
    EXPECT_EQ(out.flags[4][0], 0);
    // Casting NaN to an int is undefined behaviour, so it must be caught and replaced with 0
    // first. The curve itself exists, which is why the default of 9 is not used.
    EXPECT_EQ(out.ints[1], 0); // NaN as 0
    EXPECT_EQ(out.ints[2], 20);

    // a stride too small for the entries reads nothing
    TestValues narrow(1, 0, 0, 0, 3);
    // A table entry takes four bytes, so with a stride of 2 the entries would overlap. The lookup
    // that gave 20 above now has to yield the default and a clear flag.
    ValueArrayFromClipOutput(defaults.values, output.data(), b, 2, narrow.values, narrow.mask, false,
                             nullptr);
    EXPECT_EQ(narrow.ints[2], 9);
    EXPECT_EQ(narrow.flags[4][2], 0);
}

TEST(VovorazClipValueArrays, SampledClipThroughTheBindings)
{
    // A streamed position (x = t), a dense Euler rotation about Y (0 to 90 degrees over 1 s) and a
    // constant scale, sampled and bound by their entry indices.
    TestClipStores stores;
    // In the frame entries the first number is the curve and the last two are its slope and value:
    // curve 0 runs as x = t, while curves 1 and 2 stay at 2 and 3.
    stores.SetStreamedCurves(3);
    stores.AddFrame(0.0f, {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 2}, {2, 0, 0, 0, 3}});
    stores.AddFinalFrame();
    // Two frames of three curves at one sample per second, so the Y angle reaches 90 at time 1,
    // the moment sampled below.
    stores.SetDense(3, 1.0f, 0.0f, {0, 0, 0, 0, 90, 0});
    stores.SetConstants({2, 2, 2});
    const Clip& clip = stores.Finish();
    RecordingAllocator allocator;
    ClipMemory* memory = ClipSampleCacheCreate(clip, allocator);
    ClipOutput* output = ClipOutputCreate(clip, allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    // The output lists the streamed curves first, then the dense and the constant ones. With three
    // of each, the position starts at 0, the Euler angles at 3 and the scale at 6. No Euler orders
    // are set, and a turn about a single axis does not depend on them.
    const int16_t positions[1] = {0};
    const int16_t quaternions[1] = {-1};
    const int16_t eulers[1] = {3};
    const int16_t scales[1] = {6};
    ClipValueBindings b;
    b.m_CurveCount = output->m_Count;
    b.m_PositionCount = 1;
    b.m_PositionCurves = positions;
    b.m_QuaternionCount = 1;
    b.m_QuaternionCurves = quaternions;
    b.m_EulerCurves = eulers;
    b.m_ScaleCount = 1;
    b.m_ScaleCurves = scales;
    TestValues defaults(1, 1, 1, 0, 0);
    TestValues out(1, 1, 1, 0, 0);
    // Sampling has to come before the conversion, which reads nothing but the output array filled
    // here.
    ClipSample(clip, *memory, 1.0f, output->m_Values);
    ValueArrayFromClipOutputAt(0, 0, 0, defaults.values, output->m_Values, b, out.values, out.mask, false);
    EXPECT_NEAR(out.positions[0].x, 1.0f, 1e-6f);
    EXPECT_EQ(out.positions[0].y, 2.0f);
    ExpectQuaternion(out.quaternions[0], 0, 0.70710678f, 0, 0.70710678f, 1e-5f, "about Y");
    EXPECT_EQ(out.scales[0].z, 2.0f);
    EXPECT_EQ(out.flags[0][0], 1);
    EXPECT_EQ(out.flags[1][0], 1);
    EXPECT_EQ(out.flags[2][0], 1);
    ClipOutputDestroy(output, allocator);
    ClipSampleCacheDestroy(memory, allocator);
}

namespace
{
// Curves: position 0..2, quaternion 3..6, Euler 7..9, float 10; starts k, stops 10 + k.
struct StartStopClip
{
    std::vector<ValueDelta> deltas;
    std::vector<float> referencePose;
    ClipMuscleConstant constant{};
    // Value 1 is an unbound position, while rotation 0 uses a quaternion and rotation 1 an Euler
    // binding, so both forms are covered. The scale shares curves 0 to 2 with position 0.
    int16_t positions[2] = {0, -1};
    int16_t quaternions[2] = {3, -1};
    int16_t eulers[2] = {-1, 7};
    int16_t orders[2] = {0, 0};
    int16_t scales[1] = {0};
    int16_t floats[1] = {10};
    ClipValueBindings bindings;

    explicit StartStopClip(bool withReference)
    {
        for (int k = 0; k < 11; ++k)
            deltas.push_back(ValueDelta{float(k), 10.0f + float(k)});
        // Replaces the counting pattern for the Euler curves with 90 degrees about X at the start
        // and no rotation at the stop, whose results are easy to state.
        deltas[7] = ValueDelta{90.0f, 0.0f};
        deltas[8] = ValueDelta{0.0f, 0.0f};
        deltas[9] = ValueDelta{0.0f, 0.0f};
        constant.m_ValueArrayCount = static_cast<uint32_t>(deltas.size());
        constant.m_ValueArrayDelta.Set(deltas.data());
        if (withReference)
        {
            // All elements are added before the pointer is set, because growing the vector may
            // move its storage.
            for (int k = 0; k < 11; ++k)
                referencePose.push_back(-float(k));
            constant.m_ValueArrayReferencePoseCount = 11;
            constant.m_ValueArrayReferencePose.Set(referencePose.data());
        }
        // The bindings point at arrays inside this object, so they hold just as long as the object
        // stays where it was built.
        bindings.m_CurveCount = 11;
        bindings.m_PositionCount = 2;
        bindings.m_PositionCurves = positions;
        bindings.m_QuaternionCount = 2;
        bindings.m_QuaternionCurves = quaternions;
        bindings.m_EulerCurves = eulers;
        bindings.m_EulerOrders = orders;
        bindings.m_ScaleCount = 1;
        bindings.m_ScaleCurves = scales;
        bindings.m_FloatCount = 1;
        bindings.m_FloatCurves = floats;
    }
};
} // namespace

TEST(VovorazClipValueArrays, StartStopAndReferenceValues)
{
    // The reference values come from the reference pose if there is one and otherwise repeat the
    // start values. The pose is filled with -k, so the sign tells the two sources apart.
    for (bool withReference : {false, true})
    {
        StartStopClip clip(withReference);
        TestValues mask(2, 2, 1, 1, 0);
        mask.SetAllFlags(1);
        mask.flags[2][0] = 0; // the scale is masked out
        TestValues start(2, 2, 1, 1, 0), stop(2, 2, 1, 1, 0), reference(2, 2, 1, 1, 0);
        ClipStartStopValues(clip.constant, clip.bindings, mask.mask, start.values, stop.values,
                            reference.values);
        EXPECT_EQ(start.positions[0].y, 1.0f);
        EXPECT_EQ(stop.positions[0].z, 12.0f);
        EXPECT_EQ(reference.positions[0].x, withReference ? -0.0f : 0.0f);
        EXPECT_EQ(reference.positions[0].z, withReference ? -2.0f : 2.0f);
        EXPECT_EQ(start.positions[1].x, 9.0f); // unbound: kept
        // Quaternion curves are copied as they are, without normalising: the start is (3, 4, 5,
        // 6). Euler curves still have to be converted, as the next checks show.
        EXPECT_EQ(start.quaternions[0].w, 6.0f);
        EXPECT_EQ(stop.quaternions[0].x, 13.0f);
        ExpectQuaternion(start.quaternions[1], 0.70710678f, 0, 0, 0.70710678f, 1e-5f, "Euler start");
        ExpectQuaternion(stop.quaternions[1], 0, 0, 0, 1, 1e-6f, "Euler stop");
        // The scale is bound to curves 0 to 2, so without the mask this would read 0 instead of
        // the initial 1.
        EXPECT_EQ(start.scales[0].x, 1.0f); // masked out: kept
        EXPECT_EQ(start.floats[0], 10.0f);
        EXPECT_EQ(stop.floats[0], 20.0f);
        EXPECT_EQ(reference.floats[0], withReference ? -10.0f : 10.0f);

        // The float form writes the floats alone; a masked-out float keeps its value.
        for (bool floatHeld : {true, false})
        {
            // With the flag clear, the 9 from construction must remain in all three arrays,
            // whichever source the reference would have used.
            mask.flags[3][0] = floatHeld ? 1 : 0;
            TestValues floatStart(2, 2, 1, 1, 0), floatStop(2, 2, 1, 1, 0), floatReference(2, 2, 1, 1, 0);
            ClipStartStopFloats(clip.constant, clip.bindings, mask.mask, floatStart.values, floatStop.values,
                                floatReference.values);
            EXPECT_EQ(floatStart.floats[0], floatHeld ? 10.0f : 9.0f);
            EXPECT_EQ(floatStop.floats[0], floatHeld ? 20.0f : 9.0f);
            EXPECT_EQ(floatReference.floats[0], !floatHeld ? 9.0f : withReference ? -10.0f : 10.0f);
            EXPECT_EQ(floatStart.positions[0].y, 9.0f) << "positions untouched";
            EXPECT_EQ(floatStart.quaternions[0].w, 1.0f) << "quaternions untouched";
        }
    }
}

TEST(VovorazClipValueArrays, StartStopXformsWriteTheIdentityForUnboundChannels)
{
    StartStopClip clip(false);
    xform start, stop, reference;
    // Gives the start a leftover position. An unbound channel must be written as the identity
    // here, unlike in the array form above, which keeps the old value.
    start.t = float3{5, 5, 5, 0};
    // The first three arguments select the position, rotation and scale value, with -1 for none.
    // Position 1 exists but has no curve, which counts as absent too.
    ClipStartStopXforms(1, 0, -1, clip.constant, clip.bindings, start, stop, reference);
    EXPECT_EQ(start.t.x, 0.0f); // position 1 is unbound
    EXPECT_EQ(start.q.x, 3.0f);
    EXPECT_EQ(stop.q.w, 16.0f);
    EXPECT_EQ(start.s.y, 1.0f);
    ClipStartStopXforms(0, 1, 0, clip.constant, clip.bindings, start, stop, reference);
    EXPECT_EQ(stop.t.y, 11.0f);
    ExpectQuaternion(start.q, 0.70710678f, 0, 0, 0.70710678f, 1e-5f, "Euler start");
    // The zero is a real curve value and not a fallback, since a missing scale would be 1.
    EXPECT_EQ(start.s.x, 0.0f); // scale 0 reads curves 0..2
    EXPECT_EQ(stop.s.z, 12.0f);

    // deltas shorter than the bound curves: the identity, not a read past them
    clip.constant.m_ValueArrayCount = 2;
    // With two deltas left, position 0 still has its first two components but not the third. The
    // whole channel must become the identity, and so must the reference, which would otherwise
    // repeat the start.
    ClipStartStopXforms(0, 0, 0, clip.constant, clip.bindings, start, stop, reference);
    EXPECT_EQ(start.t.x, 0.0f);
    EXPECT_EQ(start.q.w, 1.0f);
    EXPECT_EQ(reference.s.x, 1.0f);
}

TEST(VovorazClipValueArrays, SkeletonPoseFromValuesFallsBackToTheDefaultPose)
{
    std::vector<xform> defaults(4), out(4);
    for (int j = 0; j < 4; ++j)
    {
        // Each default carries its node number in x, so a fallback can be traced to its node. The
        // -1 in the output marks nodes that were not written.
        defaults[j].t = float3{float(j), 0, 0, 0};
        out[j].t = float3{-1, -1, -1, 0};
    }
    SkeletonPose defaultPose, pose;
    defaultPose.m_Count = 4;
    defaultPose.m_Poses.Set(defaults.data());
    pose.m_Count = 4;
    pose.m_Poses.Set(out.data());
    TestValues values(2, 1, 1, 0, 0);
    values.positions[0] = float3{7, 7, 7, 0};
    values.positions[1] = float3{8, 8, 8, 0};
    values.quaternions[0] = float4{0, 1, 0, 0};
    values.scales[0] = float3{3, 3, 3, 0};
    // The three indices of a node select its position, rotation and scale. Node 2's position index
    // 5 exceeds the two positions present, so that channel alone falls back while its rotation and
    // scale are still taken.
    const NodeBindingIndices bindings[4] = {{0, 0, 0}, {1, -1, -1}, {5, 0, 0}, {0, 0, 0}};
    // A node is left alone when its entry here is something other than -1. The final argument of
    // the call is the first node to process, so nodes 1 and 2 are the ones written.
    const int32_t skip[4] = {-1, -1, -1, 2};
    SkeletonPoseFromValues(4, defaultPose, values.values, bindings, pose, skip, 1);
    EXPECT_EQ(out[0].t.x, -1.0f); // before the first node
    EXPECT_EQ(out[1].t.x, 8.0f);
    EXPECT_EQ(out[1].q.w, 1.0f); // unbound: default pose's
    EXPECT_EQ(out[2].t.x, 2.0f); // index past the positions: default pose's
    EXPECT_EQ(out[2].q.y, 1.0f);
    EXPECT_EQ(out[2].s.x, 3.0f);
    EXPECT_EQ(out[3].t.x, -1.0f); // skipped

    // And back: node 1's position and rotation into position 1 and rotation 0; node 0 is unbound.
    TestValues back(2, 1, 1, 0, 0);
    // Indexed by node as before, but now the indices name the destination. Channels with -1 write
    // nothing, so position 0 and the scale keep their initial values.
    const NodeBindingIndices backBindings[2] = {{-1, -1, -1}, {1, 0, -1}};
    ValuesFromSkeletonPose(2, pose, backBindings, back.values);
    EXPECT_EQ(back.positions[1].x, 8.0f);
    EXPECT_EQ(back.quaternions[0].w, 1.0f);
    EXPECT_EQ(back.positions[0].x, 9.0f); // unbound: kept
    EXPECT_EQ(back.scales[0].x, 1.0f);
}

TEST(VovorazClipValueArrays, ManyEulerValuesMatchOneByOne)
{
    // 13 rotations: every third bound by a quaternion, one unbound, the rest by Euler curves in cycling
    // orders (more than one group of four and a remainder), one with an angle too large to reduce.
    constexpr uint32_t kCount = 13;
    // A fixed seed makes the angles repeat on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> degrees(-400.0f, 400.0f);
    std::vector<float> output;
    std::vector<int16_t> quaternions(kCount, -1), eulers(kCount, -1), orders(kCount, 0);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        orders[i] = static_cast<int16_t>(i % kEulerOrderCount);
        // Leaves both curve indices at -1, so this rotation must take its default and keep a clear
        // flag.
        if (i == 7)
            continue; // unbound
        if (i % 3 == 0)
        {
            // The current size is the index at which the next components will land, so it has to
            // be read before they are appended.
            quaternions[i] = static_cast<int16_t>(output.size());
            // The length of (0, 0, 3, 4) is 5, which gives the expected (0, 0, 0.6, 0.8) after
            // normalising.
            for (float f : {0.0f, 0.0f, 3.0f, 4.0f})
                output.push_back(f);
            continue;
        }
        // Seven rotations get here, 1, 2, 4, 5, 8, 10 and 11, which makes one full group of four
        // and three left over. The gaps between them also check that a grouped result goes back to
        // its own index.
        eulers[i] = static_cast<int16_t>(output.size());
        for (int k = 0; k < 3; ++k)
            output.push_back(i == 10 && k == 1 ? 1e30f : degrees(random));
    }
    ClipValueBindings b;
    b.m_CurveCount = static_cast<uint32_t>(output.size());
    b.m_QuaternionCount = kCount;
    b.m_QuaternionCurves = quaternions.data();
    b.m_EulerCurves = eulers.data();
    b.m_EulerOrders = orders.data();
    TestValues defaults(0, kCount, 0, 0, 0);
    // Differs from the initial identity, so the check shows that the default was copied and not
    // that the entry was skipped.
    defaults.quaternions[7] = float4{1, 0, 0, 0};
    TestValues out(0, kCount, 0, 0, 0);
    ValueArrayFromClipOutput(defaults.values, output.data(), b, 4, out.values, out.mask, false, nullptr);
    const float radians = 0.017453292f;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        float4 want = defaults.quaternions[i];
        if (quaternions[i] >= 0)
            want = float4{0, 0, 0.6f, 0.8f};
        else if (eulers[i] >= 0)
        {
            const float* e = &output[eulers[i]];
            // The clip output is in degrees but this function takes radians, so the factor is
            // applied here. Signs are not aligned: the grouped conversion must agree with the
            // single one component by component.
            want = QuaternionFromEulerOrder(e[0] * radians, e[1] * radians, e[2] * radians, orders[i]);
        }
        ExpectQuaternion(out.quaternions[i], want.x, want.y, want.z, want.w, 1e-6f, "value");
        EXPECT_EQ(out.flags[1][i], i == 7 ? 0 : 1) << i;
        // Covers the rotation with the 1e30 angle as well. Its direction carries no meaning, but
        // its length must still be 1.
        EXPECT_NEAR(
            out.quaternions[i].x * out.quaternions[i].x + out.quaternions[i].y * out.quaternions[i].y +
                out.quaternions[i].z * out.quaternions[i].z + out.quaternions[i].w * out.quaternions[i].w,
            1.0f, 1e-5f)
            << i;
    }
}

namespace
{
void ExpectXformNear(const xform& a, const xform& b, const char* what)
{
    EXPECT_NEAR(a.t.x, b.t.x, 1e-5f) << what;
    EXPECT_NEAR(a.t.y, b.t.y, 1e-5f) << what;
    EXPECT_NEAR(a.t.z, b.t.z, 1e-5f) << what;
    ExpectQuaternion(a.q, b.q.x, b.q.y, b.q.z, b.q.w, 1e-5f, what);
    EXPECT_NEAR(a.s.x, b.s.x, 1e-5f) << what;
    EXPECT_NEAR(a.s.z, b.s.z, 1e-5f) << what;
}

// A three-node chain (root, hips, root-motion bone) mapped onto avatar nodes 0, 2 and 3.
struct RebaseScene
{
    // The first number of each node is its parent, -1 for the root, so each node hangs from the
    // one before it.
    SkeletonNode nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    Skeleton skeleton;
    int32_t indices[3] = {0, 2, 3};
    std::vector<xform> avatar = std::vector<xform>(4), defaults = std::vector<xform>(4);
    std::vector<xform> localPoses = std::vector<xform>(3), globalPoses = std::vector<xform>(3);
    SkeletonPose avatarPose, defaultPose, local, global;
    // Indexed by avatar node, not by chain node: avatar nodes 2 and 3, the hips and the bone, use
    // positions and rotations 0 and 1. No scale is bound, so scales come from the avatar pose.
    NodeBindingIndices bindings[4] = {{-1, -1, -1}, {-1, -1, -1}, {0, 0, -1}, {1, 1, -1}};
    RootMotionChain chain;
    TestValues values{2, 2, 0, 0, 0};

    RebaseScene()
    {
        skeleton.m_NodeCount = 3;
        skeleton.m_Nodes.Set(nodes);
        avatar[3].s = float3{2, 2, 2, 0}; // the bone's unbound scale
        // The hips' default pose differs from their animated value in both position and rotation,
        // so replacing one with the other moves whatever hangs below.
        defaults[2].t = float3{0, 0, 5, 0};
        defaults[2].q = QuaternionFromEulerOrder(0.3f, 0, 0, 0);
        for (auto* p : {&avatarPose, &defaultPose})
            p->m_Count = 4;
        avatarPose.m_Poses.Set(avatar.data());
        defaultPose.m_Poses.Set(defaults.data());
        local.m_Count = 3;
        local.m_Poses.Set(localPoses.data());
        global.m_Count = 3;
        global.m_Poses.Set(globalPoses.data());
        chain.m_Skeleton = &skeleton;
        chain.m_AvatarIndices = indices;
        chain.m_AvatarPose = &avatarPose;
        chain.m_DefaultPose = &defaultPose;
        // The hips sit at (1, 0, 0), turned 90 degrees about Z. That turn carries the bone's (0,
        // 2, 0) to (-2, 0, 0), so the bone's global position is (-1, 0, 0).
        values.positions[0] = float3{1, 0, 0, 0};
        values.quaternions[0] = QuaternionFromEulerOrder(0, 0, 1.5707963f, 0);
        values.positions[1] = float3{0, 2, 0, 0};
        values.quaternions[1] = QuaternionFromEulerOrder(0.4f, -0.2f, 0.1f, 3);
    }
};
} // namespace

TEST(VovorazClipValueArrays, RebasedBoneKeepsItsGlobalTransform)
{
    RebaseScene scene;
    xform hips{scene.values.positions[0], scene.values.quaternions[0], float3{1, 1, 1, 0}};
    xform bone{scene.values.positions[1], scene.values.quaternions[1], float3{2, 2, 2, 0}};
    // Must be computed before the call, which overwrites the hips and bone values it is built
    // from. The chain's root adds nothing here because its avatar pose is the identity.
    const xform boneGlobal = XformMul(hips, bone);
    xform root;
    root.t = float3{3, 0, 0, 0};
    root.q = QuaternionFromEulerOrder(0, 1.5707963f, 0, 0);

    // Takes the new root as an argument and updates the values in place, using the local and
    // global poses as working space.
    RebaseRootMotionBone(scene.chain, scene.bindings, root, scene.values.values, scene.local, scene.global);

    // the hips take their default pose, the bone is re-expressed under root and the default hips
    EXPECT_EQ(scene.values.positions[0].z, 5.0f);
    ExpectQuaternion(scene.values.quaternions[0], scene.defaults[2].q.x, 0, 0, scene.defaults[2].q.w, 0.0f,
                     "hips");
    const xform rebased{scene.values.positions[1], scene.values.quaternions[1], float3{2, 2, 2, 0}};
    // The bone's new local value must satisfy root * default hips * bone = old global, so that the
    // new root and the reset hips leave the bone where it was.
    ExpectXformNear(XformMul(XformMul(root, scene.defaults[2]), rebased), boneGlobal, "bone global");
    // The new root goes into the calculation but not into the local pose, whose first node must
    // end at the identity.
    ExpectXformNear(scene.localPoses[0], xform{}, "root reset");
    ExpectXformNear(scene.localPoses[2], rebased, "bone local");
}

TEST(VovorazClipValueArrays, RebaseRefusesChainsItCannotRead)
{
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each case can carry the
        // one change that makes the chain unreadable.
        void (*spoil)(RebaseScene&);
    };
    const Case cases[] = {
        {"root only", [](RebaseScene& s) { s.skeleton.m_NodeCount = 1; }},
        {"short local pose", [](RebaseScene& s) { s.local.m_Count = 2; }},
        {"node mapped past the avatar", [](RebaseScene& s) { s.indices[2] = 4; }},
        {"unmapped node", [](RebaseScene& s) { s.indices[1] = -1; }},
        {"no default pose", [](RebaseScene& s) { s.chain.m_DefaultPose = nullptr; }},
    };
    for (const Case& c : cases)
    {
        // A fresh scene for each case keeps one spoiled field from hiding the effect of the next.
        RebaseScene scene;
        c.spoil(scene);
        const float3 before = scene.values.positions[1];
        RebaseRootMotionBone(scene.chain, scene.bindings, xform{}, scene.values.values, scene.local,
                             scene.global);
        // Both the bone and the hips must be untouched, so the whole chain has to be checked
        // before the first write. A hips position already reset to its default would have x at 0
        // instead of 1.
        EXPECT_EQ(scene.values.positions[1].y, before.y) << c.what;
        EXPECT_EQ(scene.values.positions[0].x, 1.0f) << c.what;
    }
}
