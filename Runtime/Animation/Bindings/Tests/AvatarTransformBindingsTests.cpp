// The avatar's transform bindings over a small hierarchy (root, "Child" with "C" below it, "B"): the map
// with the skeleton's nodes (the first of two equal paths keeps the node), the node table with the
// human root's marking, the default pose, reads and writes of a skeleton pose that skip destroyed
// transforms and mark only what changed, the optimised form's exposed transforms, and the binding
// output's per-node table.
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Bindings/Tests/BindingTestSupport.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/Crc32.h"

using namespace bindingtests;
using namespace vovoraz;
using vovoraz_test::TestPose;
using vovoraz_test::TestSkeleton;

namespace
{
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

uint32_t g_RootBoneOfB = 0;
uint32_t RootBoneOfB(GameObject& gameObject)
{
    return std::string(gameObject.GetName()) == "B" ? g_RootBoneOfB : 0u;
}

class AvatarTransformBindingsTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        other = NewGameObject("B");
        grandChild = NewGameObject("C");
        stray = NewGameObject("D");
        ASSERT_TRUE(TransformSetParent(TransformOf(*child), &TransformOf(*root),
                                       TransformSetParentMode::kLocalPositionStays));
        ASSERT_TRUE(TransformSetParent(TransformOf(*grandChild), &TransformOf(*child),
                                       TransformSetParentMode::kLocalPositionStays));
        ASSERT_TRUE(TransformSetParent(TransformOf(*other), &TransformOf(*root),
                                       TransformSetParentMode::kLocalPositionStays));
        ASSERT_TRUE(TransformSetParent(TransformOf(*stray), &TransformOf(*other),
                                       TransformSetParentMode::kLocalPositionStays));
        TransformOf(*child).SetLocalPosition(Vector3f(1, 2, 3));
        TransformOf(*grandChild).SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
        avatar = CreateAvatarConstant(skeleton.Get(), pose.Get(), nullptr, allocator);
        ASSERT_NE(avatar, nullptr);
    }
    void TearDown() override
    {
        SetSkinnedRootBoneQuery(nullptr);
        DestroyAvatarTransformBindings(bindings, allocator);
        DestroyAvatarConstant(avatar, allocator);
        BindingTest::TearDown();
    }

    GameObject* other = nullptr;
    GameObject* grandChild = nullptr;
    GameObject* stray = nullptr; // "B/D": no node
    // Nodes: the root, "Child", "Child/C", "B".
    TestSkeleton skeleton{
        {-1, 0, 1, 0},
        {ComputeCrc32("", 0), ComputeCrc32("Child", 5), ComputeCrc32("Child/C", 7), ComputeCrc32("B", 1)}};
    TestPose pose{skeleton.Get()};
    vovoraz_test::RecordingAllocator allocator;
    AvatarConstant* avatar = nullptr;
    AvatarTransformBindings* bindings = nullptr;
};

TEST_F(AvatarTransformBindingsTest, TheMapNamesEachPathsNodeAndTheFirstOfTwoKeepsIt)
{
    GameObject* twin = NewGameObject("B");
    ASSERT_TRUE(TransformSetParent(TransformOf(*twin), &TransformOf(*root),
                                   TransformSetParentMode::kLocalPositionStays));
    for (const bool skeletonMode : {true, false})
    {
        SCOPED_TRACE(skeletonMode);
        dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
        GenerateTransformBindingMap(TransformOf(*root), kCrc32InitialValue, map, avatar, skeletonMode);
        ASSERT_EQ(map.size(), 6u);
        const Transform* order[] = {&TransformOf(*root),  &TransformOf(*child), &TransformOf(*grandChild),
                                    &TransformOf(*other), &TransformOf(*stray), &TransformOf(*twin)};
        const int32_t nodes[] = {0, 1, 2, 3, -1, 3};
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(map[i].transform, order[i]) << i;
            EXPECT_EQ(map[i].skeletonNode, nodes[i]) << i;
        }
        EXPECT_EQ(map[4].pathHash, ComputeCrc32("B/D", 3));
    }
    dynamic_array<TransformBindingEntry> none(kMemTempAlloc);
    GenerateTransformBindingMap(TransformOf(*root), kCrc32InitialValue, none, nullptr, true);
    for (const TransformBindingEntry& entry : none)
        EXPECT_EQ(entry.skeletonNode, -1) << "no avatar, no nodes";

    // The twin comes after the first "B": the first keeps node 3.
    bindings = CreateAvatarTransformBindings(TransformOf(*root), *avatar, allocator);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->nodeTransforms[3], &TransformOf(*other));
}

TEST_F(AvatarTransformBindingsTest, TheNodeTableHoldsTheTransformsAndTheirDefaultPose)
{
    bindings = CreateAvatarTransformBindings(TransformOf(*root), *avatar, allocator);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->nodeCount, 4);
    EXPECT_EQ(bindings->rootObjectID, root->GetInstanceID());
    EXPECT_EQ(bindings->exposedCount, 0);
    const Transform* expected[] = {&TransformOf(*root), &TransformOf(*child), &TransformOf(*grandChild),
                                   &TransformOf(*other)};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(bindings->nodeTransforms[i], expected[i]) << i;
    ASSERT_NE(bindings->defaultPose, nullptr);
    EXPECT_TRUE(vovoraz_test::Near3(bindings->defaultPose->m_Poses[1].t, float3{1, 2, 3, 0}));
    EXPECT_TRUE(vovoraz_test::Near4(bindings->defaultPose->m_Poses[2].q, float4{0, 0.6f, 0, 0.8f}));

    // A human map names "Child" as the human root's node and "Child/C": "B" is not bound, while the
    // root above the human root is.
    DestroyAvatarTransformBindings(bindings, allocator);
    int32_t humanToAvatar[] = {1, 2};
    avatar->m_HumanSkeletonIndexCount = 2;
    avatar->m_HumanSkeletonIndexArray.Set(humanToAvatar);
    bindings = CreateAvatarTransformBindings(TransformOf(*root), *avatar, allocator);
    avatar->m_HumanSkeletonIndexCount = 0;
    avatar->m_HumanSkeletonIndexArray.Set(nullptr);
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->nodeTransforms[0], &TransformOf(*root));
    EXPECT_EQ(bindings->nodeTransforms[1], &TransformOf(*child));
    EXPECT_EQ(bindings->nodeTransforms[2], &TransformOf(*grandChild));
    EXPECT_EQ(bindings->nodeTransforms[3], nullptr);
}

TEST_F(AvatarTransformBindingsTest, PosesAreWrittenFromTheFirstNodeOnSkippingDestroyedTransforms)
{
    bindings = CreateAvatarTransformBindings(TransformOf(*root), *avatar, allocator);
    ASSERT_NE(bindings, nullptr);
    TestPose written(skeleton.Get());
    for (uint32_t i = 0; i < 4; ++i)
    {
        written[i].t = float3{float(i), 10.0f, 0.0f, 0.0f};
        written[i].q = float4{0.0f, 0.0f, 0.0f, 2.0f}; // normalised when written
    }
    DestroyObjectImmediately(grandChild);
    EXPECT_EQ(bindings->nodeTransforms[2], nullptr) << "the destroyed transform's slot is cleared";
    WriteSkeletonPoseToTransforms(*bindings, written.Get(), 1, 0);
    EXPECT_EQ(TransformOf(*root).GetLocalPosition(), Vector3f(0, 0, 0)) << "before the first node";
    EXPECT_EQ(TransformOf(*child).GetLocalPosition(), Vector3f(1, 10, 0));
    EXPECT_EQ(TransformOf(*other).GetLocalPosition(), Vector3f(3, 10, 0));
    EXPECT_FLOAT_EQ(TransformOf(*other).GetLocalRotation().w, 1.0f);

    // The same values again change nothing, so nothing is marked changed.
    const TransformAccess access = TransformOf(*other).GetAccess();
    TransformSetHasChanged(access, false);
    WriteSkeletonPoseToTransforms(*bindings, written.Get(), 1, 0);
    EXPECT_FALSE(TransformGetHasChanged(access));
    written[3].t.x = 4.0f;
    WriteSkeletonPoseToTransforms(*bindings, written.Get(), 1, 0);
    EXPECT_TRUE(TransformGetHasChanged(access));

    TestPose read(skeleton.Get());
    read[2].t = float3{7, 7, 7, 0};
    ReadSkeletonPoseFromTransforms(*bindings, read.Get());
    EXPECT_TRUE(vovoraz_test::Near3(read[3].t, float3{4, 10, 0, 0}));
    EXPECT_TRUE(vovoraz_test::Near3(read[2].t, float3{7, 7, 7, 0})) << "a cleared slot is not read";
}

// The write step's form of the same rule, through accesses taken beforehand: from the first node on,
// positions and safely normalised rotations (a zero quaternion gives the identity), a cleared slot or
// a missing access skipped, and "changed" only when a lane differs.
TEST_F(AvatarTransformBindingsTest, TheJobsWriteThroughAccessesNormalisesAndReportsChanges)
{
    bindings = CreateAvatarTransformBindings(TransformOf(*root), *avatar, allocator);
    ASSERT_NE(bindings, nullptr);
    std::vector<TransformAccess> accesses;
    for (int32_t i = 0; i < bindings->nodeCount; ++i)
        accesses.push_back(TransformGetTransformAccess(*bindings->nodeTransforms[i]));
    TestPose written(skeleton.Get());
    for (uint32_t i = 0; i < 4; ++i)
        written[i].t = float3{float(i), 5.0f, 0.0f, 0.0f};
    written[1].q = float4{0.0f, 0.0f, 3.0f, 4.0f};
    written[2].q = float4{0.0f, 0.0f, 0.0f, 0.0f};
    written[3].q = float4{0.0f, 0.0f, 0.0f, 2.0f};
    accesses[3].hierarchy = nullptr; // "B" has no access: left alone
    EXPECT_TRUE(WriteSkeletonPoseToTransformAccesses(*bindings, accesses.data(), accesses.size(),
                                                     written.Get(), 1, 0));
    EXPECT_EQ(TransformOf(*root).GetLocalPosition(), Vector3f(0, 0, 0)) << "before the first node";
    EXPECT_EQ(TransformOf(*child).GetLocalPosition(), Vector3f(1, 5, 0));
    const Quaternionf turned = TransformOf(*child).GetLocalRotation();
    EXPECT_FLOAT_EQ(turned.z, 0.6f);
    EXPECT_FLOAT_EQ(turned.w, 0.8f);
    const Quaternionf zero = TransformOf(*grandChild).GetLocalRotation();
    EXPECT_EQ(zero.w, 1.0f) << "a zero rotation writes the identity";
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(TransformOf(*other).GetLocalPosition(), Vector3f(0, 0, 0));

    EXPECT_FALSE(WriteSkeletonPoseToTransformAccesses(*bindings, accesses.data(), accesses.size(),
                                                      written.Get(), 1, 0))
        << "the same values again change nothing";
    DestroyObjectImmediately(grandChild);
    written[2].t.x = 9.0f;
    EXPECT_FALSE(WriteSkeletonPoseToTransformAccesses(*bindings, accesses.data(), accesses.size(),
                                                      written.Get(), 1, 0))
        << "the destroyed transform's cleared slot is skipped";
    written[1].t.x = 2.0f;
    EXPECT_TRUE(WriteSkeletonPoseToTransformAccesses(*bindings, accesses.data(), 2, written.Get(), 1, 0));
    EXPECT_EQ(TransformOf(*child).GetLocalPosition(), Vector3f(2, 5, 0));
}

// The root's children are kept with their own node, or with the node of the root bone their skinned
// renderer names; a child with neither is left out, and so are transforms deeper down.
TEST_F(AvatarTransformBindingsTest, AnOptimisedHierarchyKeepsTheRootsChildrenWithANode)
{
    GameObject* loose = NewGameObject("E"); // a child of the root without a node
    ASSERT_TRUE(TransformSetParent(TransformOf(*loose), &TransformOf(*root),
                                   TransformSetParentMode::kLocalPositionStays));
    struct Case
    {
        const char* what;
        bool query;
        uint32_t rootBone;
        int32_t bRootBoneNode;
    } cases[] = {
        {"no renderer names a root bone", false, 0, 3},
        {"B's renderer names Child/C", true, ComputeCrc32("Child/C", 7), 2},
        {"a root bone the skeleton lacks", true, ComputeCrc32("Nowhere", 7), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetSkinnedRootBoneQuery(c.query ? &RootBoneOfB : nullptr);
        g_RootBoneOfB = c.rootBone;
        DestroyAvatarTransformBindings(bindings, allocator);
        bindings = CreateOptimizedTransformBindings(TransformOf(*root), *avatar, allocator);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(bindings->nodeCount, 0);
        EXPECT_EQ(bindings->defaultPose, nullptr);
        ASSERT_EQ(bindings->exposedCount, 2);
        EXPECT_EQ(bindings->exposedTransforms[0].transform, &TransformOf(*child));
        EXPECT_EQ(bindings->exposedTransforms[0].skeletonNode, 1);
        EXPECT_EQ(bindings->exposedTransforms[0].rootBoneNode, 1);
        EXPECT_EQ(bindings->exposedTransforms[1].transform, &TransformOf(*other));
        EXPECT_EQ(bindings->exposedTransforms[1].skeletonNode, 3);
        EXPECT_EQ(bindings->exposedTransforms[1].rootBoneNode, c.bRootBoneNode);
    }
    DestroyObjectImmediately(other);
    EXPECT_EQ(bindings->exposedTransforms[1].transform, nullptr);
}

TEST_F(AvatarTransformBindingsTest, TheBindingOutputHasAnEmptyTablePerNode)
{
    ValueConstant entries[] = {{ComputeCrc32("Child", 5), kPositionValueType, 0},
                               {ComputeCrc32("B", 1), kQuaternionValueType, 0},
                               {ComputeCrc32("B", 1), kScaleValueType, 0}};
    ValueArrayConstant description;
    description.m_Count = 3;
    description.m_ValueArray.Set(entries);
    BindingOutput* output = CreateBindingOutput(description, description, 2, avatar, allocator);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->description, &description);
    ASSERT_NE(output->constant, nullptr);
    EXPECT_EQ(output->constant->m_Count, 2u) << "the first entries only";
    ASSERT_NE(output->values, nullptr);
    EXPECT_EQ(output->values->m_PositionCount, 1u);
    EXPECT_EQ(output->values->m_ScaleCount, 0u);
    ASSERT_EQ(output->nodeCount, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(output->nodeBindings[i].m_RotationIndex, -1);
    DestroyBindingOutput(output, allocator);

    BindingOutput* noAvatar = CreateBindingOutput(description, description, 3, nullptr, allocator);
    ASSERT_NE(noAvatar, nullptr);
    EXPECT_EQ(noAvatar->nodeCount, 0u);
    EXPECT_EQ(noAvatar->nodeBindings, nullptr);
    DestroyBindingOutput(noAvatar, allocator);
}
// The avatar root: the transform below the animator whose children fit the skeleton best. Top holds
// "Armature", which holds "Hips" with "LegL" and "Spine" (in that order, while the skeleton lists
// Spine first, so the search wraps around the children).
TEST_F(AvatarTransformBindingsTest, TheBestAvatarRootIsTheTransformTheSkeletonFitsBest)
{
    GameObject* top = NewGameObject("Top");
    GameObject* armature = NewGameObject("Armature");
    GameObject* hips = NewGameObject("Hips");
    GameObject* leg = NewGameObject("LegL");
    GameObject* spine = NewGameObject("Spine");
    auto parent = [](GameObject* c, GameObject* p)
    {
        return TransformSetParent(TransformOf(*c), &TransformOf(*p),
                                  TransformSetParentMode::kLocalPositionStays);
    };
    ASSERT_TRUE(parent(armature, top) && parent(hips, armature) && parent(leg, hips) && parent(spine, hips));
    auto crc = [](const char* text) { return ComputeCrc32(text, std::strlen(text)); };

    // Paths below the root for the hierarchy form, names for the other.
    TestSkeleton paths{{-1, 0, 1, 1}, {crc(""), crc("Hips"), crc("Hips/Spine"), crc("Hips/LegL")}};
    TestSkeleton names{{-1, 0, 1, 1}, {crc("Root"), crc("Hips"), crc("Spine"), crc("LegL")}};
    TestSkeleton strangers{{-1, 0}, {crc(""), crc("Tail")}};
    TestSkeleton empty{std::initializer_list<int32_t>{}};
    struct Case
    {
        const char* name;
        const Skeleton& skeleton;
        bool hierarchy;
        GameObject* expected;
    } cases[] = {
        {"paths from the armature", paths.Get(), true, armature},
        {"names of direct children: Hips has two, the armature one", names.Get(), false, hips},
        {"nothing fits", strangers.Get(), true, nullptr},
        {"nothing fits by name", strangers.Get(), false, nullptr},
        {"no nodes", empty.Get(), true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* found = FindBestAvatarRoot(TransformOf(*top), c.skeleton, c.hierarchy);
        EXPECT_EQ(found, c.expected != nullptr ? &TransformOf(*c.expected) : nullptr);
    }
    // From Hips down, the paths no longer start where the skeleton's do.
    EXPECT_EQ(FindBestAvatarRoot(TransformOf(*hips), paths.Get(), true), nullptr);
    // A tie keeps the first: Armature and Hips each hold one "Hips"-named child under this skeleton.
    TestSkeleton hipsOnly{{-1, 0}, {crc("Root"), crc("Hips")}};
    GameObject* second = NewGameObject("Hips");
    ASSERT_TRUE(parent(second, hips));
    EXPECT_EQ(FindBestAvatarRoot(TransformOf(*top), hipsOnly.Get(), false), &TransformOf(*armature));
}
} // namespace
