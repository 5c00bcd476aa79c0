/*
 * Checks reads and writes made through a TransformAccess, a hierarchy paired with a slot, against
 * answers found another way: matrices composed from the stored local values, numbers worked out by
 * hand, or round trips that must give back what went in. Local values sit in localValues and world
 * values follow from walking parentIndices up to the root, so a write to one slot shows in reads
 * of the slots below it. The fixture registers a set of change systems, holds one tree in h and
 * destroys that tree after the test. Tests of writes also read changedMasks, where a bit tells
 * which system has to hear about which slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Tests/TransformTestTree.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Tests/LogCapture.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The axis is normalized first, so its length has no effect: (0, 3, 0) and (0, 1, 0) give the same
// rotation for one angle. The angle is in radians and is halved, as a unit quaternion holds the
// sine and cosine of half the turn.
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

Vector3f V3(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The tolerance is absolute and applies to x, y and z separately, so it suits the values of
// ordinary size used here, not very large coordinates.
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A quaternion and its negation are the same rotation, hence the absolute value of the dot
// product. For unit quaternions it equals the cosine of half the angle between them, so the
// default 1e-4 lets through a difference of about 0.028 radians.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float eps = 1e-4f)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, eps) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

class TransformAccessTest : public ::testing::Test
{
protected:
    // Systems are registered before a test makes its tree, so that the tree is created with them
    // already known.
    void SetUp() override { systems.Register(); }
    void TearDown() override
    {
        // The tree goes before the systems it refers to. h is null here when a test has destroyed
        // its own tree and reset the field.
        TransformHierarchyDestroy(h);
        systems.Unregister();
    }
    // Root 0 -> 1 -> 2, and 3 a second child of the root.
    void MakeChain()
    {
        // Entry i of the list is the parent of slot i, with -1 for the root, so the 1 in third
        // place hangs slot 2 under slot 1.
        h = MakeTestTree({-1, 0, 1, 0});
        TransformHierarchySetLocalTRS(h, 0, Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 0.7f),
                                      Vector3f(2, 2, 2));
        // Slots 1 and 2 each carry one negative and unequal scale factors below a rotated parent.
        // World values at slot 2 therefore include skew and two mirrorings, which a plain product
        // of scales and rotations would get wrong.
        TransformHierarchySetLocalTRS(h, 1, Vector3f(-4, 0.5f, 2), AxisAngle(Vector3f(1, 1, 0), 1.1f),
                                      Vector3f(1, -3, 0.5f));
        TransformHierarchySetLocalTRS(h, 2, Vector3f(0.25f, 7, -1), AxisAngle(Vector3f(0, 0, 1), -0.4f),
                                      Vector3f(-1, 1, 2));
        TransformHierarchySetLocalTRS(h, 3, Vector3f(5, 5, 5), Quaternionf::identity(), Vector3f(1, 1, 1));
        // Tests that read masks afterwards see the marks of their own writes and none from this
        // setup.
        ClearChanged(h);
    }
    TransformAccess At(int32_t slot) { return TransformAccess{h, slot}; }
    // The local-to-world matrix built independently from per-level TRS matrices.
    Matrix4x4f ReferenceMatrix(int32_t slot)
    {
        // Begins with identity and puts each ancestor on the left while climbing: for slot 2 the
        // result is M0 * M1 * M2. The loop ends when the root's parent, -1, is reached.
        Matrix4x4f m;
        Matrix4x4fSetIdentity(m);
        for (int32_t s = slot; s >= 0; s = h->parentIndices[s])
        {
            const TransformTRS& t = h->localValues[s];
            Matrix4x4f level;
            Matrix4x4fSetTRS(level, Vector3f(t.position.x, t.position.y, t.position.z), t.rotation,
                             Vector3f(t.scale.x, t.scale.y, t.scale.z));
            Matrix4x4fMultiply(level, m, m);
        }
        return m;
    }

    TestChangeSystems systems;
    TransformHierarchy* h = nullptr;
};

TEST_F(TransformAccessTest, RootWorldValuesEqualLocalValues)
{
    // With no ancestor to combine with, position and rotation must come back exactly as stored;
    // the lossy scale is allowed a tolerance.
    h = MakeTestTree({-1});
    const Quaternionf rotation = AxisAngle(Vector3f(1, 2, 3), 0.9f);
    TransformHierarchySetLocalTRS(h, 0, Vector3f(3, -2, 8), rotation, Vector3f(2, 0.5f, -3));
    EXPECT_EQ(TransformGetPosition(At(0)), Vector3f(3, -2, 8));
    EXPECT_EQ(TransformGetRotation(At(0)), rotation);
    ExpectNear(TransformGetLossyScale(At(0)), Vector3f(2, 0.5f, -3));
}

TEST_F(TransformAccessTest, WorldValuesAgreeWithMatrixProduct)
{
    MakeChain();
    // Slot 1 has one ancestor, slot 2 has two, and slot 3 sits on the other branch with a unit
    // scale of its own.
    for (int32_t slot : {1, 2, 3})
    {
        const Matrix4x4f reference = ReferenceMatrix(slot);
        Matrix4x4f m;
        TransformGetLocalToWorldMatrix(At(slot), m);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(m, reference, 1e-4f)) << slot;
        ExpectNear(TransformGetPosition(At(slot)), reference.GetPosition());
        const Vector3f p(0.3f, -1.5f, 2.0f);
        ExpectNear(TransformTransformPoint(At(slot), p), reference.MultiplyPoint3(p));

        // Inverse times forward must give identity, which holds the two matrix getters to each
        // other; the point pair below does the same for the point functions.
        Matrix4x4f inverse, product;
        TransformGetWorldToLocalMatrix(At(slot), inverse);
        Matrix4x4fMultiply(inverse, m, product);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        EXPECT_TRUE(Matrix4x4fCompareApproximately(product, identity, 1e-4f)) << slot;
        ExpectNear(TransformInverseTransformPoint(At(slot), TransformTransformPoint(At(slot), p)), p);
    }
    // The combined getter has to agree with the two single ones under ==, not just within a
    // tolerance.
    Vector3f position;
    Quaternionf rotation;
    TransformGetPositionAndRotation(At(2), position, rotation);
    EXPECT_EQ(position, TransformGetPosition(At(2)));
    EXPECT_EQ(rotation, TransformGetRotation(At(2)));
}

// The local-to-world matrix composed level by level with nothing kept between walks: each level's
// matrix built from its values and multiplied onto the product from the left, the parent first.
Matrix4x4f ComposedAfresh(const TransformHierarchy* h, int32_t slot)
{
    // Starting from the slot's own matrix, not from identity, fixes the grouping: slot 3 of the
    // test's first tree gives M0 * (M1 * M3). Float products are not associative, so another
    // grouping could differ in the last bits, and the caller compares bytes.
    Matrix4x4f out;
    const TransformTRS& own = h->localValues[slot];
    Matrix4x4fSetTRS(out, Vector3f(own.position.x, own.position.y, own.position.z), own.rotation,
                     Vector3f(own.scale.x, own.scale.y, own.scale.z));
    for (int32_t p = h->parentIndices[slot]; p >= 0; p = h->parentIndices[p])
    {
        const TransformTRS& t = h->localValues[p];
        Matrix4x4f level;
        Matrix4x4fSetTRS(level, Vector3f(t.position.x, t.position.y, t.position.z), t.rotation,
                         Vector3f(t.scale.x, t.scale.y, t.scale.z));
        Matrix4x4fMultiplyAffine(level, out, out);
    }
    return out;
}

TEST_F(TransformAccessTest, AWalkAfterASiblingsSeesEveryAncestorAsItIsNow)
{
    // Tree: 0 -> 1 -> {2, 3, 4}, 0 -> 5 -> 6. Deep: a chain of eleven, deeper than the levels kept.
    h = MakeTestTree({-1, 0, 1, 1, 1, 0, 5});
    TransformHierarchy* deep = MakeTestTree({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_NE(h, nullptr);
    ASSERT_NE(deep, nullptr);
    // Slots get differing values so that a matrix taken from the wrong level shows up. Slot 2, for
    // instance, has position (1, -1, 0.25), a turn of 0.6 and scale (1.2, 1, 0.5).
    for (int32_t slot = 0; slot < 7; ++slot)
        TransformHierarchySetLocalTRS(h, slot, Vector3f(0.5f * slot, 1.0f - slot, 0.25f),
                                      AxisAngle(Vector3f(1, float(slot), 2), 0.3f * slot),
                                      Vector3f(1.0f + 0.1f * slot, 1, 0.5f));
    for (int32_t slot = 0; slot < 11; ++slot)
        TransformHierarchySetLocalTRS(deep, slot, Vector3f(1, 0.1f * slot, 0),
                                      AxisAngle(Vector3f(0, 0, 1), 0.05f * slot), Vector3f(1.1f, 0.9f, 1));
    // A copy of slot 1 as it was before any step ran. Later steps write it to slot 5 and use it to
    // give slot 1 its first values back.
    const TransformTRS a = h->localValues[1];
    struct Step
    {
        const char* what;
        TransformHierarchy* tree;
        int32_t warm, walked; // the walk that fills the kept levels, then the walk checked
        // Runs between the two walks, so whatever the first walk kept is out of date if this
        // touches one of the levels it used.
        std::function<void()> change;
    };
    // The steps depend on their order, since changes pile up: the flattened scale of slot 1, for
    // example, is still in place when the grandparent moves. A step inserted or moved here alters
    // the state the later ones start from.
    const Step steps[] = {
        {"nothing changed", h, 2, 3, [] {}},
        {"the parent moved", h, 2, 3, [&] { TransformSetLocalPosition(At(1), Vector3f(3, -1, 2)); }},
        {"the parent turned", h, 3, 4,
         [&] { TransformSetLocalRotation(At(1), AxisAngle(Vector3f(0, 1, 1), 2.0f)); }},
        {"the parent rescaled", h, 4, 2, [&] { TransformSetLocalScale(At(1), Vector3f(2, 0.5f, -1)); }},
        {"the parent's scale flattened", h, 2, 3, [&] { TransformSetLocalScale(At(1), Vector3f(0, 1, 1)); }},
        {"the grandparent moved", h, 3, 4, [&] { TransformSetLocalPosition(At(0), Vector3f(-7, 0, 9)); }},
        {"the grandparent rescaled", h, 4, 2, [&] { TransformSetLocalScale(At(0), Vector3f(0.5f, 3, 1)); }},
        {"a walk under another parent", h, 2, 6, [] {}},
        {"another parent with the first one's values", h, 2, 6,
         [&] { TransformHierarchySetLocalTRS(h, 5, V3(a.position), a.rotation, V3(a.scale)); }},
        {"a parent's rotation not a number", h, 2, 3,
         [&]
         { TransformHierarchySetLocalTRS(h, 1, V3(a.position), Quaternionf(kNaN, 0, 0, 1), V3(a.scale)); }},
        {"the rotation mended", h, 2, 3,
         [&] { TransformHierarchySetLocalTRS(h, 1, V3(a.position), a.rotation, V3(a.scale)); }},
        {"a walk in another tree", deep, 3, 10, [] {}},
        {"a level past the kept ones moved", deep, 10, 10,
         [&] {
             // Slot 1 is nine levels above slot 10, which is the slot walked both before and after
             // this write.
             TransformSetLocalPosition(TransformAccess{deep, 1}, Vector3f(4, 4, 4));
         }},
        {"the root of the deep chain turned", deep, 10, 9,
         [&] {
             TransformSetLocalRotation(TransformAccess{deep, 0}, AxisAngle(Vector3f(1, 0, 0), 1.0f));
         }},
        {"back in the first tree", h, 6, 2, [] {}},
    };
    for (const Step& step : steps)
    {
        Matrix4x4f warm, walked;
        TransformGetLocalToWorldMatrix(TransformAccess{step.tree, step.warm}, warm);
        step.change();
        TransformGetLocalToWorldMatrix(TransformAccess{step.tree, step.walked}, walked);
        const Matrix4x4f expected = ComposedAfresh(step.tree, step.walked);
        // Compares bits, not values. A NaN entry can then match itself, which == would refuse in
        // the step with the broken rotation, and a difference in the last bit or in the sign of a
        // zero still fails.
        EXPECT_EQ(std::memcmp(walked.m_Data, expected.m_Data, sizeof(expected.m_Data)), 0)
            << step.what << ": m[12..14] " << walked.m_Data[12] << " " << walked.m_Data[13] << " "
            << walked.m_Data[14] << " against " << expected.m_Data[12] << " " << expected.m_Data[13] << " "
            << expected.m_Data[14];
    }
    // The fixture's TearDown knows h alone, so this second tree is destroyed by the test that made
    // it.
    TransformHierarchyDestroy(deep);
}

TEST_F(TransformAccessTest, NoScaleMatricesUseWorldPositionAndRotation)
{
    MakeChain();
    Matrix4x4f m, inverse, product, identity;
    // Slot 2 is used because its ancestors scale unevenly. With the scale left out, the two
    // matrices must still invert each other and keep the scaled world position.
    TransformGetLocalToWorldMatrixNoScale(At(2), m);
    TransformGetWorldToLocalMatrixNoScale(At(2), inverse);
    ExpectNear(m.GetPosition(), TransformGetPosition(At(2)));
    Matrix4x4fMultiply(inverse, m, product);
    Matrix4x4fSetIdentity(identity);
    EXPECT_TRUE(Matrix4x4fCompareApproximately(product, identity, 1e-4f));
}

TEST_F(TransformAccessTest, EqualWritesDoNotMarkAndNaNAlwaysMarks)
{
    h = MakeTestTree({-1, 0});
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    // These equal what a new slot already holds, as -0.0f == 0.0f, so nothing may be marked or
    // queued. Code that compared bits would see a change in x and z.
    TransformSetLocalPosition(At(1), Vector3f(-0.0f, 0.0f, -0.0f));
    TransformSetLocalScale(At(1), Vector3f(1, 1, 1));
    TransformSetLocalRotation(At(1), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(h->changedMasks[1], 0u);
    EXPECT_EQ(h->combinedChangedMask, 0u);
    EXPECT_EQ(d.GetChangedHierarchyCount(), 0u);

    // NaN is unequal to itself, so the second pass, which writes the same NaN again, must mark as
    // the first did.
    for (int i = 0; i < 2; ++i)
    {
        TransformSetLocalPosition(At(1), Vector3f(kNaN, 0, 0));
        EXPECT_NE(h->changedMasks[1] & systems.Bit(systems.position), 0u) << i;
        EXPECT_EQ(d.GetChangedHierarchyCount(), 1u);
        ClearChanged(h);
    }
}

TEST_F(TransformAccessTest, DegenerateRotationsStoreIdentity)
{
    // Zero and non-finite input cannot be normalized, and (0, 0, 0, 2) normalizes to identity
    // anyway. The last one has a squared length of 1e-40, below the smallest normal float, and
    // counts as zero too.
    const Quaternionf cases[] = {
        {0, 0, 0, 0}, {0, 0, 0, 2}, {kNaN, 0, 0, 1}, {kInf, 0, 0, 1}, {1e-20f, 0, 0, 0}};
    h = MakeTestTree({-1, 0});
    for (const Quaternionf& q : cases)
    {
        // Stores a real rotation first, so that the identity read back must come from the second
        // write and not from an ignored one.
        TransformSetLocalRotation(At(1), Quaternionf(0.6f, 0, 0, 0.8f));
        TransformSetLocalRotation(At(1), q);
        EXPECT_EQ(TransformGetLocalRotation(At(1)), Quaternionf::identity()) << q.x << " " << q.w;
        TransformSetRotation(At(1), q);
        EXPECT_EQ(TransformGetLocalRotation(At(1)), Quaternionf::identity()) << q.x << " " << q.w;
    }
    // Ordinary input is normalized as it is stored: the length is 5, so 3 and 4 become 0.6 and
    // 0.8.
    TransformSetLocalRotation(At(1), Quaternionf(0, 0, 3, 4));
    EXPECT_EQ(TransformGetLocalRotation(At(1)), Quaternionf(0, 0, 0.6f, 0.8f));
}

TEST_F(TransformAccessTest, NegativeParentScaleMirrorsRotationAndRoundTrips)
{
    h = MakeTestTree({-1, 0});
    const Quaternionf local = AxisAngle(Vector3f(1, 2, -0.5f), 0.8f);
    TransformHierarchySetLocalTRS(h, 0, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(-1, 1, 1));
    TransformHierarchySetLocalTRS(h, 1, Vector3f(1, 0, 0), local, Vector3f(1, 1, 1));
    // Mirroring along x reverses turns about y and z but keeps those about x, so just the y and z
    // parts change sign.
    EXPECT_EQ(TransformGetRotation(At(1)), Quaternionf(local.x, -local.y, -local.z, local.w));

    const Quaternionf parentRotation = AxisAngle(Vector3f(0, 1, 1), 0.5f);
    TransformHierarchySetLocalTRS(h, 0, Vector3f(2, 0, 0), parentRotation, Vector3f(-1, 1, 1));
    const Quaternionf world = TransformGetRotation(At(1));
    // Wipes the local rotation, so getting it back depends wholly on the world rotation read
    // before. The setter has to undo the parent's turn and its mirror.
    TransformSetLocalRotation(At(1), Quaternionf::identity());
    TransformSetRotation(At(1), world);
    ExpectSameRotation(TransformGetLocalRotation(At(1)), local);
    const Vector3f worldPosition = TransformGetPosition(At(1));
    TransformSetPosition(At(1), worldPosition);
    ExpectNear(TransformGetLocalPosition(At(1)), Vector3f(1, 0, 0));
}

TEST_F(TransformAccessTest, ZeroParentScaleInvertsToZero)
{
    // Scale factors of zero or nearly zero invert to 0, not to a huge number: 5 / 1e-10 would be
    // 5e10. The other axes divide as usual, so (5, 4, 3) becomes (0, 4 / 2, 3 / 1).
    for (float tiny : {0.0f, 1e-10f, -1e-10f})
    {
        h = MakeTestTree({-1, 0});
        TransformHierarchySetLocalTRS(h, 0, Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(tiny, 2, 1));
        const Vector3f local = TransformInverseTransformPoint(At(1), Vector3f(5, 4, 3));
        EXPECT_EQ(local, Vector3f(0, 2, 3)) << tiny;
        Matrix4x4f m;
        TransformGetWorldToLocalMatrix(At(1), m);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(m[i])) << tiny;
        EXPECT_EQ(m.MultiplyPoint3(Vector3f(5, 4, 3)).x, 0.0f);
        TransformHierarchyDestroy(h);
        // Keeps TearDown from destroying the last pass's tree a second time.
        h = nullptr;
    }
}

TEST_F(TransformAccessTest, InverseDirectionUndoesDirectionAndIgnoresOwnScale)
{
    MakeChain();
    const Vector3f directions[] = {{1, 0, 0}, {0.3f, -2, 5}, {-1, -1, 0.2f}};
    for (const Vector3f& d : directions)
    {
        // Directions are turned but not scaled, so the length survives even under the uneven
        // scales of this chain.
        const Vector3f world = TransformTransformDirection(At(2), d);
        EXPECT_NEAR(Magnitude(world), Magnitude(d), 1e-4f);
        ExpectNear(TransformInverseTransformDirection(At(2), world), d);
    }
    // Slot 2's own scale is then changed to 7 on each axis, and the result must stay what it was.
    const Vector3f before = TransformInverseTransformDirection(At(2), Vector3f(0, 1, 0));
    TransformSetLocalScale(At(2), Vector3f(7, 7, 7));
    ExpectNear(TransformInverseTransformDirection(At(2), Vector3f(0, 1, 0)), before);
}

TEST_F(TransformAccessTest, ChangesMarkTheSubtreeByKind)
{
    MakeChain();
    // Expected marks follow what a write can alter. Moving slot 1 moves its child; turning it also
    // swings and turns the child; scaling it may affect all three world values of the child. The
    // local bit stays on the written slot.
    const uint64_t pos = systems.Bit(systems.position), rot = systems.Bit(systems.rotation);
    const uint64_t scale = systems.Bit(systems.scale), local = systems.Bit(systems.local);
    struct Case
    {
        void (*change)(const TransformAccess&);
        uint64_t own, descendant;
    } cases[] = {
        {[](const TransformAccess& a) { TransformSetLocalPosition(a, Vector3f(9, 9, 9)); }, local | pos, pos},
        {[](const TransformAccess& a) { TransformSetLocalRotation(a, Quaternionf(1, 0, 0, 0)); }, local | rot,
         pos | rot},
        {[](const TransformAccess& a) { TransformSetLocalScale(a, Vector3f(3, 3, 3)); }, local | scale,
         pos | rot | scale},
        {[](const TransformAccess& a)
         { TransformSetPositionAndRotation(a, Vector3f(1, 1, 1), Quaternionf(0, 1, 0, 0)); },
         local | pos | rot, pos | rot},
    };
    for (const Case& c : cases)
    {
        ClearChanged(h);
        c.change(At(1));
        EXPECT_EQ(h->changedMasks[1], c.own);
        EXPECT_EQ(h->changedMasks[2], c.descendant);
        // Slot 0 is the parent of the written slot and slot 3 its sibling; marks go downward from
        // a write, not up or sideways.
        EXPECT_EQ(h->changedMasks[0], 0u);
        EXPECT_EQ(h->changedMasks[3], 0u);
        EXPECT_EQ(h->combinedChangedMask, c.own | c.descendant);
    }
}

TEST_F(TransformAccessTest, ScaleChangeUpdatesTransformType)
{
    MakeChain();
    // Signs multiply down the chain: three negative factors at slot 1 are odd, so slot 2 is
    // mirrored. A fourth at slot 2 makes the count even and the odd-negative bit goes, while
    // non-uniform stays.
    TransformSetLocalScale(At(0), Vector3f(1, 1, 1));
    TransformSetLocalScale(At(1), Vector3f(-2, -2, -2));
    TransformSetLocalScale(At(2), Vector3f(1, 1, 1));
    // A mirror counts as non-uniform, so the uniform bit never survives next to the odd-negative one.
    EXPECT_EQ(TransformGetTransformType(At(2)),
              TransformType::kNonUniformScale | TransformType::kOddNegativeScale);
    TransformSetLocalScale(At(2), Vector3f(-1, 1, 1));
    EXPECT_EQ(TransformGetTransformType(At(2)), TransformType::kNonUniformScale);
    TransformSetLocalScale(At(0), Vector3f(1, 2, 1));
    EXPECT_EQ(TransformGetTransformType(At(2)), TransformType::kNonUniformScale);
    // Slot 3 has unit scale, so its type comes from the root's (1, 2, 1) alone.
    EXPECT_EQ(TransformGetTransformType(At(3)), TransformType::kNonUniformScale);
}

TEST_F(TransformAccessTest, OptionsAddOrExcludeSystemsAndDoNotQueue)
{
    MakeChain();
    const uint64_t pos = systems.Bit(systems.position), local = systems.Bit(systems.local);
    const uint64_t parent = systems.Bit(systems.parent);
    // The extra bits go to the written slot and its descendants, beside those the move sets by
    // itself. The excluding form takes bits out at both places, which leaves slot 2 with none.
    TransformSetLocalPositionWithOptions(At(1), Vector3f(8, 8, 8), parent);
    EXPECT_EQ(h->changedMasks[1], local | pos | parent);
    EXPECT_EQ(h->changedMasks[2], pos | parent);
    ClearChanged(h);
    TransformSetLocalPositionExcluding(At(1), Vector3f(7, 7, 7), pos);
    EXPECT_EQ(h->changedMasks[1], local);
    EXPECT_EQ(h->changedMasks[2], 0u);
    EXPECT_EQ(GetTransformChangeDispatch().GetChangedHierarchyCount(), 0u);
}

TEST_F(TransformAccessTest, RotateAroundTurnsTheWorldRotation)
{
    MakeChain();
    const Quaternionf before = TransformGetRotation(At(2));
    // The turn is applied in world space, on the left of the old rotation, and the axis need not
    // have unit length. A zero axis gives no direction: the call returns false and marks nothing.
    EXPECT_TRUE(TransformRotateAround(At(2), Vector3f(0, 3, 0), 0.5f));
    ExpectSameRotation(TransformGetRotation(At(2)), AxisAngle(Vector3f(0, 1, 0), 0.5f) * before);
    EXPECT_NE(h->changedMasks[2] & systems.Bit(systems.rotation), 0u);
    ClearChanged(h);
    EXPECT_FALSE(TransformRotateAround(At(2), Vector3f(0, 0, 0), 0.5f));
    EXPECT_EQ(h->changedMasks[2], 0u);
}

TEST_F(TransformAccessTest, WorldPoseFromMatrixReproducesPoseUnderNewParent)
{
    MakeChain();
    Vector3f position;
    Quaternionf rotation;
    Matrix3x3f scale;
    TransformGetPositionAndRotation(At(3), position, rotation);
    TransformGetWorldScaleMatrix(At(3), scale);
    // Disturbs both the slot's scale and its parent, so the pose can be restored only by computing
    // new local values. The root's scale went from 2 to 4, so the local scale has to become 2 / 4
    // = 0.5.
    TransformSetLocalScale(At(3), Vector3f(1.5f, 1.5f, 1.5f));
    TransformHierarchySetLocalTRS(h, 0, Vector3f(-3, 1, 0), AxisAngle(Vector3f(1, 0, 0), 1.2f),
                                  Vector3f(4, 4, 4));
    TransformSetWorldPoseFromMatrix(At(3), position, rotation, scale);
    ExpectNear(TransformGetPosition(At(3)), position);
    ExpectSameRotation(TransformGetRotation(At(3)), rotation);
    Matrix3x3f after;
    TransformGetWorldScaleMatrix(At(3), after);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(after[i], scale[i], 1e-4f) << i;
}

TEST_F(TransformAccessTest, InvalidAccessLogsAndReturnsNeutralValues)
{
    MakeChain();
    LogCapture capture;
    // Slot 99 lies outside the four-slot chain, and the next access has no hierarchy at all. The
    // read gives zero, the write does nothing, and each logs once.
    EXPECT_EQ(TransformGetPosition(TransformAccess{h, 99}), Vector3f::zero());
    TransformSetLocalPosition(TransformAccess{nullptr, 0}, Vector3f(1, 1, 1));
    EXPECT_EQ(capture.Count("Invalid transform access"), 2u);
}
} // namespace
