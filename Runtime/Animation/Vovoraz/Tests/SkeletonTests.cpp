/*
 * Checks the quaternion and transform arithmetic first, then the skeleton functions that walk
 * parent chains with it. A typical test builds a small TestSkeleton from a parent list, fills
 * TestPose objects with known transforms, runs one pass, and compares the result with the product
 * written out by hand or with a sentinel that must have survived. The global pass also supplies
 * the input from which the local chain has to recover the original transforms. Tests that create
 * poses or masks directly hand over a RecordingAllocator, whose records of sizes, alignments,
 * frees and live blocks show what was requested and whether it came back.
 */
#include "Runtime/Animation/Vovoraz/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kHalfPi = 1.57079632679f;

// Marks entries that a function must leave alone. The four halves make a rotation of unit length
// (4 x 0.25 = 1), so the value can also stand in as a parent in a product, as the global chain
// test does.
xform Sentinel()
{
    return MakeX({-7.0f, -7.0f, -7.0f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.5f}, {9.0f, 9.0f, 9.0f, 0.0f});
}

// A branched skeleton (0 - 1 - {2, 3 - 4}, 0 - 5) with rotated, scaled local transforms.
struct Branched
{
    // Parents precede their children in this list. Node 4 is reached through 0, 1 and 3, while 2
    // and 5 hang off that path, which makes them the entries to watch when a chain function should
    // touch one branch.
    TestSkeleton skeleton{{-1, 0, 1, 1, 3, 0}};
    TestPose local{skeleton.Get()};
    TestPose global{skeleton.Get()};

    Branched()
    {
        local[0] = MakeX({1.0f, 2.0f, 3.0f, 0.0f}, AxisAngle(0, 0, 1, 0.3f), {2.0f, 2.0f, 2.0f, 0.0f});
        // Unequal scales at node 1 make the grouping of a product visible: with the rotated node 3
        // and the translated node 4 below it, (a b) c and a (b c) give different translations.
        local[1] = MakeX({0.5f, 0.0f, -1.0f, 0.0f}, AxisAngle(1, 0, 0, -0.7f), {1.0f, 0.5f, 3.0f, 0.0f});
        local[2] = MakeX({0.0f, 1.0f, 0.0f, 0.0f}, AxisAngle(0, 1, 0, 1.1f), {1.0f, 1.0f, 1.0f, 0.0f});
        local[3] = MakeX({2.0f, -1.0f, 0.25f, 0.0f}, AxisAngle(1, 1, 0, 0.4f), {0.75f, 1.5f, 1.0f, 0.0f});
        local[4] = MakeX({-0.5f, 0.5f, 0.5f, 0.0f}, AxisAngle(0, 1, 1, -1.2f), {1.0f, 2.0f, 0.5f, 0.0f});
        local[5] = MakeX({0.0f, 0.0f, 4.0f, 0.0f}, AxisAngle(1, 0, 1, 2.0f), {1.0f, 1.0f, 1.0f, 0.0f});
    }
};
} // namespace

TEST(VovorazXform, QuatMulIsTheHamiltonProductWithTheParentOnTheLeft)
{
    EXPECT_TRUE(Near4(QuatMul({1, 0, 0, 0}, {0, 1, 0, 0}), {0, 0, 1, 0}));  // i·j = k
    EXPECT_TRUE(Near4(QuatMul({0, 1, 0, 0}, {1, 0, 0, 0}), {0, 0, -1, 0})); // j·i = -k
    const float4 z90 = AxisAngle(0, 0, 1, kHalfPi);
    const float4 x90 = AxisAngle(1, 0, 0, kHalfPi);
    // The right-hand rotation applies first: x takes +z to -y, then z takes -y to +x.
    EXPECT_TRUE(Near3(QuatRotate(QuatMul(z90, x90), {0, 0, 1, 0}), {1, 0, 0, 0}));
    // With the factors swapped, z turns first and leaves +z where it is, then x takes it to -y.
    // The two orders give different vectors, so exchanged operands cannot pass both lines.
    EXPECT_TRUE(Near3(QuatRotate(QuatMul(x90, z90), {0, 0, 1, 0}), {0, -1, 0, 0}));
    EXPECT_TRUE(Near3(QuatRotate(z90, {1, 0, 0, 0}), {0, 1, 0, 0}));
    EXPECT_TRUE(Near4(QuatConj({1, -2, 3, 4}), {-1, 2, -3, 4}));
}

TEST(VovorazXform, QuatRotateDoesNotNormaliseFirst)
{
    // A quaternion of length sqrt(2) about z by 90 degrees: the matrix formula is applied as it stands.
    const float4 q{0.0f, 0.0f, 1.0f, 1.0f};
    // The first column of the matrix is 1 - 2(0 + 1) = -1 and 2(0 + 1) = 2, so a unit vector comes
    // back with length sqrt(5). Normalising first would give (0, 1, 0); a caller who wants a pure
    // rotation has to pass a unit quaternion.
    const float3 r = QuatRotate(q, {1, 0, 0, 0});
    EXPECT_TRUE(Near3(r, {1.0f - 2.0f, 2.0f, 0.0f, 0.0f}));
}

TEST(VovorazXform, XformMulScalesRotatesThenTranslates)
{
    const xform p = MakeX({1, 2, 3, 0}, AxisAngle(0, 0, 1, kHalfPi), {2, 2, 2, 0});
    const xform c = MakeX({1, 0, 0, 0}, AxisAngle(1, 0, 0, 0.5f), {1, 3, 0.5f, 0});
    const xform r = XformMul(p, c);
    // The child's (1, 0, 0) is scaled by 2 to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and
    // then added to (1, 2, 3).
    EXPECT_TRUE(Near3(r.t, {1, 4, 3, 0}));
    EXPECT_TRUE(Near4(r.q, QuatMul(p.q, c.q)));
    // Scales multiply lane by lane and ignore both rotations: 2 x 1, 2 x 3, 2 x 0.5. This is what
    // sets the transform product apart from a matrix product once scales are unequal.
    EXPECT_TRUE(Near3(r.s, {2, 6, 1, 0}));
}

TEST(VovorazXform, XformInvMulUndoesXformMul)
{
    // Unequal and negative parent scales must cancel as well. No lane comes near zero, where the
    // reciprocal turns into 0 and the child could not be recovered.
    const xform p = MakeX({1, -2, 3, 0}, AxisAngle(1, 2, 3, 0.8f), {2, 0.5f, -3, 0});
    const xform c = MakeX({0.25f, 4, -1, 0}, AxisAngle(-1, 0, 2, 1.3f), {1.5f, -1, 2, 0});
    EXPECT_TRUE(NearX(XformInvMul(p, XformMul(p, c)), c));
}

TEST(VovorazXform, SafeReciprocalGivesZeroForTinyLanes)
{
    // 5e-10 lies under the bound of 1e-9, so its lane becomes 0 rather than 2e9. The results 0.5
    // and -0.25 are exact in binary, which is why plain equality is enough here.
    const float3 r = SafeReciprocal({2.0f, 5e-10f, -4.0f, 0.0f});
    EXPECT_EQ(r.x, 0.5f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, -0.25f);
    // The bound applies to the magnitude: -5e-10 is zeroed like its positive counterpart, not
    // passed on as a huge negative factor.
    const float3 n = SafeReciprocal({-5e-10f, 0.0f, 1e-9f, 1.0f});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, 1e9f); // 1e-9 itself is not below the bound
}

TEST(VovorazXform, NormalisingNothingGivesTheIdentityOrZero)
{
    EXPECT_TRUE(Near4(QuatNormalize({0, 0, 0, 0}), {0, 0, 0, 1}));
    EXPECT_TRUE(Near4(QuatNormalize({1e-16f, 1e-16f, 0, 0}), {0, 0, 0, 1})); // squared length 2e-32
    // The sign survives: -2 becomes -1 and is not flipped to +1, although both quaternions
    // describe the same rotation.
    EXPECT_TRUE(Near4(QuatNormalize({0, 0, -2, 0}), {0, 0, -1, 0}));
    EXPECT_TRUE(Near3(Normalize(float3{}), {0, 0, 0, 0}));
    EXPECT_TRUE(Near3(Normalize({3, 0, 4, 0}), {0.6f, 0, 0.8f, 0}));
    // Comparisons with NaN are false, so the length check has to be phrased such that a failed
    // comparison leads to the identity. Phrased the other way round, the NaN would spread into
    // each product that uses the result.
    const float4 nan = QuatNormalize({NAN, 0, 0, 0});
    EXPECT_TRUE(Near4(nan, {0, 0, 0, 1}));
}

// A pose is two allocations, the header first and the entries second, so index 0 and index 1 of
// the allocator's records refer to them in that order.
TEST(VovorazSkeleton, CreatedPoseIsIdentityInOneAlignedBlock)
{
    TestSkeleton skeleton({-1, 0, 1});
    RecordingAllocator allocator;
    SkeletonPose* pose = CreateSkeletonPose(skeleton.Get(), allocator);
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(allocator.sizes.size(), 2u);
    EXPECT_EQ(allocator.aligns[0], 4u);
    EXPECT_EQ(allocator.sizes[1], 3 * sizeof(xform));
    EXPECT_EQ(allocator.aligns[1], 16u);
    EXPECT_EQ(pose->m_Count, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(NearX(pose->m_Poses[i], xform{}, 0.0f)) << i;
    // The pose goes back to the allocator that made it. Two frees and an empty live list show that
    // the entries were returned along with the header.
    DestroySkeletonPose(pose, allocator);
    EXPECT_EQ(allocator.deallocated.size(), 2u);
    EXPECT_TRUE(allocator.live.empty());

    AffinePose* affine = CreateAffinePose(skeleton.Get(), allocator);
    ASSERT_NE(affine, nullptr);
    // Node 2 is the last of three, so an identity here shows that the fill ran to the end of the
    // block.
    const AffineX& m = affine->m_Matrices[2];
    EXPECT_TRUE(Near4(m.m_Col0, {1, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(Near4(m.m_Col1, {0, 1, 0, 0}, 0.0f));
    EXPECT_TRUE(Near4(m.m_Col2, {0, 0, 1, 0}, 0.0f));
    EXPECT_TRUE(Near4(m.m_T, {0, 0, 0, 0}, 0.0f));
    DestroyAffinePose(affine, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazSkeleton, PoseAndMaskOfNoEntriesAllocateOnlyTheHeader)
{
    TestSkeleton empty(std::initializer_list<int32_t>{});
    RecordingAllocator allocator;
    SkeletonPose* pose = CreateSkeletonPose(empty.Get(), allocator);
    ASSERT_NE(pose, nullptr);
    // The list of sizes keeps growing through the test: one entry after the pose and two after the
    // mask, so neither asked for a second block for its zero entries.
    EXPECT_EQ(allocator.sizes.size(), 1u);
    EXPECT_EQ(pose->m_Count, 0u);
    EXPECT_TRUE(pose->m_Poses.IsNull());
    DestroySkeletonPose(pose, allocator);
    ASSERT_EQ(allocator.deallocated.size(), 1u);
    EXPECT_EQ(allocator.deallocated[0], static_cast<void*>(pose));

    SkeletonMask* mask = CreateSkeletonMask(0, nullptr, allocator);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(allocator.sizes.size(), 2u);
    EXPECT_TRUE(mask->m_Data.IsNull());
    DestroySkeletonMask(mask, allocator);
    DestroySkeletonPose(nullptr, allocator); // ignored
    DestroySkeletonMask(nullptr, allocator);
    // Still one free for the pose and one for the mask; the two null calls added nothing.
    EXPECT_EQ(allocator.deallocated.size(), 2u);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazSkeleton, RefusedBlockGivesNoPoseAndReturnsTheHeader)
{
    TestSkeleton skeleton({-1, 0});
    RecordingAllocator allocator;
    // Requests from this index on are refused. With 1 the header succeeds and the entries fail, so
    // creation must hand the header back before returning null, or it would stay in the live list.
    allocator.refuseFrom = 1;
    EXPECT_EQ(CreateSkeletonPose(skeleton.Get(), allocator), nullptr);
    EXPECT_EQ(allocator.deallocated.size(), 1u);
    EXPECT_TRUE(allocator.live.empty());
    // Now the header itself is refused, and creation must return null without touching it.
    allocator.refuseFrom = 0;
    EXPECT_EQ(CreateAffinePose(skeleton.Get(), allocator), nullptr);
}

TEST(VovorazSkeleton, MaskCopiesItsElements)
{
    const SkeletonMaskElement elements[2] = {{11u, 0.5f}, {22u, 1.0f}};
    RecordingAllocator allocator;
    SkeletonMask* mask = CreateSkeletonMask(2, elements, allocator);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(allocator.aligns[1], 4u);
    ASSERT_EQ(mask->m_Count, 2u);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 22u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.5f);
    DestroySkeletonMask(mask, allocator);

    // A null source still yields three elements, all zero. The count decides the size; the pointer
    // only decides whether there is something to copy.
    SkeletonMask* zeroed = CreateSkeletonMask(3, nullptr, allocator);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed->m_Data[2].m_PathHash, 0u);
    EXPECT_EQ(zeroed->m_Data[2].m_Weight, 0.0f);
    DestroySkeletonMask(zeroed, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazSkeleton, MaskCopyOwnsItsElements)
{
    const SkeletonMaskElement elements[3] = {{11u, 0.5f}, {22u, 1.0f}, {33u, 0.25f}};
    // Separate allocators make ownership visible: the copy must take its memory from the target
    // and later be destroyed through the target, whatever happens to the source.
    RecordingAllocator source;
    RecordingAllocator target;
    SkeletonMask* mask = CreateSkeletonMask(3, elements, source);
    ASSERT_NE(mask, nullptr);
    SkeletonMask* copy = SkeletonMaskCopy(*mask, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(target.live.empty()) << "the copy lives in the target allocator";
    ASSERT_EQ(copy->m_Count, 3u);
    // The source is changed and then destroyed before the copy is read, so a shared element array
    // could not still deliver 0.25 reliably.
    mask->m_Data[2].m_Weight = 9.0f;
    DestroySkeletonMask(mask, source);
    EXPECT_EQ(copy->m_Data[0].m_PathHash, 11u);
    EXPECT_EQ(copy->m_Data[2].m_PathHash, 33u);
    EXPECT_EQ(copy->m_Data[2].m_Weight, 0.25f) << "the copy does not share the source's elements";
    DestroySkeletonMask(copy, target);
    EXPECT_TRUE(target.live.empty());

    // A default-constructed mask has nothing to copy, yet the result is a real mask with a header
    // of its own that must be destroyed.
    SkeletonMask empty;
    SkeletonMask* emptyCopy = SkeletonMaskCopy(empty, target);
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_EQ(emptyCopy->m_Count, 0u);
    EXPECT_TRUE(emptyCopy->m_Data.IsNull());
    DestroySkeletonMask(emptyCopy, target);
    EXPECT_TRUE(target.live.empty());
}

TEST(VovorazSkeleton, OneNodeSkeletonCopiesTheRootBothWays)
{
    // The skeleton has one node while the poses have three entries. The pass must take its length
    // from the skeleton, so entries 1 and 2 keep their sentinels.
    TestSkeleton one({-1});
    TestSkeleton three({-1, 0, 0});
    TestPose local{three.Get()};
    TestPose global{three.Get()};
    local[0] = MakeX({1, 2, 3, 0}, AxisAngle(0, 1, 0, 0.5f), {2, 3, 4, 0});
    local[1] = MakeX({5, 5, 5, 0}, AxisAngle(1, 0, 0, 0.5f));
    global[1] = Sentinel();
    global[2] = Sentinel();
    SkeletonPoseComputeGlobal(one.Get(), local.Get(), global.Get());
    EXPECT_TRUE(NearX(global[0], local[0], 0.0f));
    EXPECT_TRUE(NearX(global[1], Sentinel(), 0.0f));
    EXPECT_TRUE(NearX(global[2], Sentinel(), 0.0f));

    TestPose back{three.Get()};
    // Index and stop are both the root. It has no parent to divide out, so its global value is
    // copied unchanged, and back[1] keeps the identity that the pose was created with.
    SkeletonPoseComputeLocalChain(one.Get(), global.Get(), back.Get(), 0, 0);
    EXPECT_TRUE(NearX(back[0], local[0], 0.0f));
    EXPECT_TRUE(NearX(back[1], xform{}, 0.0f));
}

TEST(VovorazSkeleton, TinyParentScaleGivesZeroInsteadOfInfinity)
{
    TestSkeleton skeleton({-1, 0});
    TestPose global{skeleton.Get()};
    TestPose local{skeleton.Get()};
    // The reciprocal of this scale is (0, 0, 0.5). The child's (1, 2, 3) therefore becomes (0, 0,
    // 1.5) and its scale (0, 0, 0.5), where a plain division would give infinity or values in the
    // billions.
    global[0] = MakeX({0, 0, 0, 0}, {0, 0, 0, 1}, {0.0f, 5e-10f, 2.0f, 0.0f});
    global[1] = MakeX({1, 2, 3, 0}, {0, 0, 0, 1}, {1, 1, 1, 0});
    SkeletonPoseComputeLocalChain(skeleton.Get(), global.Get(), local.Get(), 1, 1);
    EXPECT_TRUE(Near3(local[1].t, {0, 0, 1.5f, 0}, 0.0f));
    EXPECT_TRUE(Near3(local[1].s, {0, 0, 0.5f, 0}, 0.0f));
    // The fourth lane is 0 in both transforms, and 0 / 0 would be NaN. It must stay finite
    // although nobody reads it as a coordinate.
    EXPECT_TRUE(std::isfinite(local[1].t.unused) && std::isfinite(local[1].s.unused));
}

TEST(VovorazSkeleton, CopyTakesTheSmallerCountEitherWay)
{
    TestSkeleton ten({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    TestSkeleton seven({-1, 0, 1, 2, 3, 4, 5});
    TestPose big{ten.Get()};
    TestPose small{seven.Get()};
    // The poses write to different lanes, x here and y below, so each value read back tells which
    // pose it came from.
    for (uint32_t i = 0; i < 10; ++i)
        big[i].t = float3{static_cast<float>(i), 0, 0, 0};
    for (uint32_t i = 0; i < 7; ++i)
        small[i].t = float3{0, static_cast<float>(i + 1), 0, 0};

    SkeletonPoseCopy(small.Get(), big.Get());
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(big[i].t.y, static_cast<float>(i + 1)) << i;
    for (uint32_t i = 7; i < 10; ++i)
        EXPECT_EQ(big[i].t.x, static_cast<float>(i)) << i; // untouched

    for (uint32_t i = 0; i < 10; ++i)
        big[i].t = float3{0, 0, static_cast<float>(i + 20), 0};
    // In this direction the source is longer; copying its ten entries would write past the seven
    // of the target.
    SkeletonPoseCopy(big.Get(), small.Get());
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(small[i].t.z, static_cast<float>(i + 20)) << i;
}

TEST(VovorazSkeleton, ScatterSkipsUnmappedEntries)
{
    TestSkeleton skeleton({-1, 0, 0});
    TestPose source{skeleton.Get()};
    TestPose destination{skeleton.Get()};
    for (uint32_t i = 0; i < 3; ++i)
    {
        source[i].t = float3{static_cast<float>(i + 1), 0, 0, 0};
        destination[i] = Sentinel();
    }
    // Entry i names the destination of source i: source 0 goes to node 2, source 2 to node 0, and
    // the -1 drops source 1. Node 1 is named by nobody and keeps its sentinel.
    const int32_t index[3] = {2, -1, 0};
    SkeletonPoseScatter(source.Get(), destination.Get(), 3, index);
    EXPECT_EQ(destination[2].t.x, 1.0f);
    EXPECT_EQ(destination[0].t.x, 3.0f);
    EXPECT_TRUE(NearX(destination[1], Sentinel(), 0.0f));
}

TEST(VovorazSkeleton, FindNodeAndIndexArrays)
{
    TestSkeleton destination({-1, 0, 0, 1}, {5, 7, 7, 9});
    EXPECT_EQ(SkeletonFindNode(destination.Get(), 7), 1); // the first of two
    EXPECT_EQ(SkeletonFindNode(destination.Get(), 9), 3);
    EXPECT_EQ(SkeletonFindNode(destination.Get(), 8), -1);

    // The array is indexed by source node and holds destination nodes: ID 9 is found at 3, ID 5 at
    // 0, and 42 does not exist there, which gives -1.
    TestSkeleton source({-1, 0, 0}, {9, 5, 42});
    int32_t index[3] = {0, 0, 0};
    SkeletonBuildIndexArray(index, source.Get(), destination.Get());
    EXPECT_EQ(index[0], 3);
    EXPECT_EQ(index[1], 0);
    EXPECT_EQ(index[2], -1);

    // The reverse array is indexed by destination node and needs its full length of four. The 7s
    // must disappear from the unmapped nodes 1 and 2 too, so the function has to write -1 itself
    // and not rely on the caller's fill.
    int32_t reverse[4] = {7, 7, 7, 7};
    SkeletonBuildReverseIndexArray(reverse, index, source.Get(), destination.Get());
    EXPECT_EQ(reverse[0], 1);
    EXPECT_EQ(reverse[1], -1);
    EXPECT_EQ(reverse[2], -1);
    EXPECT_EQ(reverse[3], 0);
}

TEST(VovorazSkeleton, GlobalPassComposesEachParentChain)
{
    Branched b;
    SkeletonPoseComputeGlobal(b.skeleton.Get(), b.local.Get(), b.global.Get());
    EXPECT_TRUE(NearX(b.global[0], b.local[0], 0.0f));
    // Grouped from the root downwards, as a pass that builds on the parent's finished global value
    // does. Because of node 1's unequal scale, another grouping would give a different
    // translation.
    const xform g4 = XformMul(XformMul(XformMul(b.local[0], b.local[1]), b.local[3]), b.local[4]);
    EXPECT_TRUE(NearX(b.global[4], g4));
    EXPECT_TRUE(NearX(b.global[5], XformMul(b.local[0], b.local[5])));
    EXPECT_TRUE(NearX(b.global[2], XformMul(XformMul(b.local[0], b.local[1]), b.local[2])));
}

TEST(VovorazSkeleton, LocalChainInvertsTheGlobalPassUpToTheStop)
{
    Branched b;
    SkeletonPoseComputeGlobal(b.skeleton.Get(), b.local.Get(), b.global.Get());
    TestPose back{b.skeleton.Get()};
    for (uint32_t i = 0; i < 6; ++i)
        back[i] = Sentinel();

    // The stop node is included: nodes 4 and 3 are written and the walk ends before node 1. Node 3
    // still needs its parent's global value, which is read but not converted.
    SkeletonPoseComputeLocalChain(b.skeleton.Get(), b.global.Get(), back.Get(), 4, 3);
    EXPECT_TRUE(NearX(back[4], b.local[4]));
    EXPECT_TRUE(NearX(back[3], b.local[3]));
    EXPECT_TRUE(NearX(back[1], Sentinel(), 0.0f));
    EXPECT_TRUE(NearX(back[0], Sentinel(), 0.0f));

    // With the root as stop, the path 4, 3, 1, 0 is rewritten; the siblings 2 and 5 are not on it.
    SkeletonPoseComputeLocalChain(b.skeleton.Get(), b.global.Get(), back.Get(), 4, 0);
    for (uint32_t i : {0u, 1u, 3u, 4u})
        EXPECT_TRUE(NearX(back[i], b.local[i])) << i;
    EXPECT_TRUE(NearX(back[2], Sentinel(), 0.0f));
    EXPECT_TRUE(NearX(back[5], Sentinel(), 0.0f));
}

TEST(VovorazSkeleton, GlobalChainStopsAtTheGivenNode)
{
    Branched b;
    for (uint32_t i = 0; i < 6; ++i)
        b.global[i] = Sentinel();
    // index = stop: only node 4, from its parent's (sentinel) global value.
    SkeletonPoseComputeGlobalChain(b.skeleton.Get(), b.local.Get(), b.global.Get(), 4, 4);
    // The chain trusts the global value above its stop node and does not recompute it, so a stale
    // parent goes straight into the result. Callers must have that parent up to date.
    EXPECT_TRUE(NearX(b.global[4], XformMul(Sentinel(), b.local[4])));
    EXPECT_TRUE(NearX(b.global[3], Sentinel(), 0.0f));

    // stop 0 (the root): the whole chain; the other branches stay.
    SkeletonPoseComputeGlobalChain(b.skeleton.Get(), b.local.Get(), b.global.Get(), 4, 0);
    TestPose full{b.skeleton.Get()};
    SkeletonPoseComputeGlobal(b.skeleton.Get(), b.local.Get(), full.Get());
    for (uint32_t i : {0u, 1u, 3u, 4u})
        EXPECT_TRUE(NearX(b.global[i], full[i])) << i;
    EXPECT_TRUE(NearX(b.global[2], Sentinel(), 0.0f));
    EXPECT_TRUE(NearX(b.global[5], Sentinel(), 0.0f));
}

TEST(VovorazSkeleton, RotationChainsWriteOnlyRotations)
{
    Branched b;
    TestPose full{b.skeleton.Get()};
    SkeletonPoseComputeGlobal(b.skeleton.Get(), b.local.Get(), full.Get());
    for (uint32_t i = 0; i < 6; ++i)
        b.global[i] = Sentinel();
    // Scales in this skeleton are positive, so the rotations are plain products along the path and
    // can be compared with those of the full pass.
    SkeletonPoseComputeGlobalRotationChain(b.skeleton.Get(), b.local.Get(), b.global.Get(), 4, 0);
    for (uint32_t i : {0u, 1u, 3u, 4u})
    {
        EXPECT_TRUE(Near4(b.global[i].q, full[i].q)) << i;
        EXPECT_TRUE(Near3(b.global[i].t, Sentinel().t, 0.0f)) << i;
        EXPECT_TRUE(Near3(b.global[i].s, Sentinel().s, 0.0f)) << i;
    }
    EXPECT_TRUE(Near4(b.global[2].q, Sentinel().q, 0.0f));

    TestPose back{b.skeleton.Get()};
    for (uint32_t i = 0; i < 6; ++i)
        back[i] = Sentinel();
    // Ending at node 1 divides out the rotation of node 0, which is read from the full pose.
    // back[0] is therefore left alone.
    SkeletonPoseComputeLocalRotationChain(b.skeleton.Get(), full.Get(), back.Get(), 4, 1);
    for (uint32_t i : {1u, 3u, 4u})
    {
        EXPECT_TRUE(Near4(back[i].q, b.local[i].q)) << i;
        EXPECT_TRUE(Near3(back[i].t, Sentinel().t, 0.0f)) << i;
    }
    EXPECT_TRUE(Near4(back[0].q, Sentinel().q, 0.0f));
}

TEST(VovorazSkeleton, GlobalRotationCorrectsForMirroringAncestors)
{
    const float4 child = QuatNormalize({0.1f, 0.2f, 0.3f, 0.9f});
    struct Case
    {
        float3 scale;
        float4 expected; // the child's rotation after the ancestor's correction
    };
    // The expected values follow one rule: x is multiplied by the signs of the y and z scales, y
    // by those of x and z, and z by those of x and y. For (-1, 1, 1) that gives +, -, -. Three
    // negative scales cancel out, and the size of a scale has no influence.
    const Case cases[] = {
        {{-1, 1, 1, 0}, {child.x, -child.y, -child.z, child.w}},
        {{1, -0.0f, 1, 0}, {-child.x, child.y, -child.z, child.w}}, // -0 counts as negative
        {{-1, -1, 1, 0}, {-child.x, -child.y, child.z, child.w}},
        {{-1, -1, -1, 0}, child},
        {{2, 3, 0.5f, 0}, child},
    };
    TestSkeleton skeleton({-1, 0});
    for (const Case& c : cases)
    {
        TestPose local{skeleton.Get()};
        // The parent's rotation stays the identity, so the result is the corrected child alone.
        local[0].s = c.scale;
        local[1].q = child;
        EXPECT_TRUE(Near4(SkeletonComputeGlobalRotation(skeleton.Get(), local.Get(), 1), c.expected))
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }

    // Composed after the correction, ancestor on the left, up through the root.
    TestSkeleton chain({-1, 0, 1});
    TestPose local{chain.Get()};
    const float4 rootQ = AxisAngle(0, 0, 1, 0.6f);
    const float4 middleQ = AxisAngle(1, 0, 0, -0.4f);
    local[0].q = rootQ;
    local[1].q = middleQ;
    local[1].s = float3{-1, 1, 1, 0};
    local[2].q = child;
    // Only the middle node mirrors, so the child is corrected once, before the middle rotation is
    // applied. Correcting the finished product instead would also flip parts of the middle and
    // root rotations.
    const float4 expected = QuatMul(rootQ, QuatMul(middleQ, {child.x, -child.y, -child.z, child.w}));
    EXPECT_TRUE(Near4(SkeletonComputeGlobalRotation(chain.Get(), local.Get(), 2), expected));
}

TEST(VovorazSkeleton, AffinePoseFollowsTheXformPose)
{
    TestSkeleton skeleton({-1, 0, 1});
    TestPose local{skeleton.Get()};
    local[0] = MakeX({1, 2, 3, 0}, AxisAngle(0, 0, 1, kHalfPi), {2, 3, 4, 0});
    local[1] = MakeX({0, 1, 0, 0}, AxisAngle(1, 1, 0, 0.7f), {1.5f, 1.5f, 1.5f, 0});
    local[2] = MakeX({2, 0, -1, 0}, AxisAngle(0, 1, 0, -0.3f), {0.5f, 0.5f, 0.5f, 0});

    RecordingAllocator allocator;
    AffinePose* localM = CreateAffinePose(skeleton.Get(), allocator);
    AffinePose* globalM = CreateAffinePose(skeleton.Get(), allocator);
    SkeletonPoseToAffine(local.Get(), *localM);
    const AffineX& m0 = localM->m_Matrices[0];
    // Each column is a rotated axis times its own scale: x turns to +y with length 2, y turns to
    // -x with length 3, and z stays with length 4.
    EXPECT_TRUE(Near4(m0.m_Col0, {0, 2, 0, 0}));
    EXPECT_TRUE(Near4(m0.m_Col1, {-3, 0, 0, 0}));
    EXPECT_TRUE(Near4(m0.m_Col2, {0, 0, 4, 0}));
    EXPECT_TRUE(Near4(m0.m_T, {1, 2, 3, 0}));

    // With uniform scales the matrix product and the xform product agree.
    local[0].s = float3{2, 2, 2, 0};
    // The matrices are a snapshot of the pose, so they must be converted again after this change.
    // With the earlier scale (2, 3, 4) above a rotated child, the matrix product would contain
    // shear, which a transform with per-axis scale cannot express.
    SkeletonPoseToAffine(local.Get(), *localM);
    AffinePoseComputeGlobal(skeleton.Get(), *localM, *globalM);
    TestPose global{skeleton.Get()};
    SkeletonPoseComputeGlobal(skeleton.Get(), local.Get(), global.Get());
    AffinePose* expected = CreateAffinePose(skeleton.Get(), allocator);
    SkeletonPoseToAffine(global.Get(), *expected);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const AffineX& a = globalM->m_Matrices[i];
        const AffineX& e = expected->m_Matrices[i];
        EXPECT_TRUE(Near4(a.m_Col0, e.m_Col0)) << i;
        EXPECT_TRUE(Near4(a.m_Col1, e.m_Col1)) << i;
        EXPECT_TRUE(Near4(a.m_Col2, e.m_Col2)) << i;
        EXPECT_TRUE(Near4(a.m_T, e.m_T)) << i;
    }

    // The conversion stops at the smaller count.
    TestSkeleton two({-1, 0});
    // Three pose entries meet two matrices; a third write would run past the block.
    AffinePose* small = CreateAffinePose(two.Get(), allocator);
    SkeletonPoseToAffine(local.Get(), *small);
    EXPECT_TRUE(Near4(small->m_Matrices[1].m_T, {0, 1, 0, 0}));
    DestroyAffinePose(small, allocator);
    DestroyAffinePose(expected, allocator);
    DestroyAffinePose(globalM, allocator);
    DestroyAffinePose(localM, allocator);
}
