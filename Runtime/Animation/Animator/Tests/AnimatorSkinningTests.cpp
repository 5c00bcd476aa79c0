// The animator's part of the animation module: bones mapped onto the avatar skeleton (only without a
// transform hierarchy; length 0 maps; a miss writes 65535, stops and is logged), the pose job fence,
// and the skinning pose job: identities without a pose, world matrices in pose-only mode, skin
// matrices (root inverse, bone, bind pose; column vectors) otherwise, following the skeleton the
// write step leaves as the animator moves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Animator/AnimatorSkinning.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

using namespace animatortests;

namespace
{
// The nodes' transform path hashes below the root.
const uint32_t kRootHash = 0, kArmHash = ComputeCrc32("Arm", 3), kHandHash = ComputeCrc32("Arm/Hand", 8);

class AnimatorSkinningTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        // Root, an arm one unit up, a hand one unit up the arm turned a quarter about z.
        m_Poses.resize(3);
        m_Poses[1].t = float3{0.0f, 1.0f, 0.0f};
        m_Poses[2].t = float3{0.0f, 1.0f, 0.0f};
        const float h = std::sqrt(0.5f);
        m_Poses[2].q = float4{0.0f, 0.0f, h, h};
        m_Pose.m_Count = 3;
        m_Pose.m_Poses.Set(m_Poses.data());
        ASSERT_TRUE(m_Avatar.SetAvatarConstant(m_Skeleton.Get(), m_Pose, nullptr));
        m_Avatar.SetName("Rig Avatar");
    }
    void TearDown() override
    {
        for (Animator* animator : m_Rigs)
            animator->SetAvatar(nullptr);
        AnimatorTest::TearDown();
    }
    // An animator without a transform hierarchy over the avatar.
    Animator* Rig(RuntimeAnimatorController* controller = nullptr)
    {
        Animator* animator = NewAnimator("Rig", controller, false);
        animator->SetAvatar(&m_Avatar);
        animator->Rebind(false);
        m_Rigs.push_back(animator);
        return animator;
    }
    AnimatorSkinMatricesJobRecord Record(Animator& animator, const uint16_t* bones, int32_t count,
                                         bool worldOnly)
    {
        AnimatorSkinMatricesJobRecord record;
        record.animator = &animator;
        record.boneSkeletonIndices = bones;
        record.count = count;
        record.worldOnly = worldOnly ? 1 : 0;
        record.animatorTransform = TransformGetTransformAccess(
            *static_cast<Transform*>(GameObjectGetTransform(animator.GetGameObject())));
        record.output = m_Matrices;
        return record;
    }
    static void ExpectPosition(const Matrix4x4f& m, const Vector3f& at)
    {
        EXPECT_NEAR(m.Get(0, 3), at.x, 1e-5f);
        EXPECT_NEAR(m.Get(1, 3), at.y, 1e-5f);
        EXPECT_NEAR(m.Get(2, 3), at.z, 1e-5f);
        EXPECT_EQ(m.Get(3, 3), 1.0f);
    }
    static bool IsIdentity(const Matrix4x4f& m, float tolerance)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(m.Get(r, c) - (r == c ? 1.0f : 0.0f)) > tolerance)
                    return false;
        return true;
    }

    TestSkeleton m_Skeleton{{-1, 0, 1}, {kRootHash, kArmHash, kHandHash}};
    std::vector<xform> m_Poses;
    SkeletonPose m_Pose;
    Avatar m_Avatar;
    std::vector<Animator*> m_Rigs;
    alignas(16) Matrix4x4f m_Matrices[4];
};

TEST_F(AnimatorSkinningTest, BonesMapOntoTheSkeletonOnlyWithoutATransformHierarchy)
{
    IAnimation* module = GetIAnimation();
    ASSERT_EQ(module, &GetAnimationModule());
    Animator* generic = NewAnimator("Generic", NewController(), true);
    Animator* rig = Rig();
    ASSERT_TRUE(rig->IsInitialized());
    const uint32_t hashes[] = {kHandHash, kArmHash, kRootHash};
    uint16_t out[3] = {7, 7, 7};
    {
        LogCapture capture;
        EXPECT_FALSE(module->MapBonesToSkeleton(*generic, hashes, 3, out)) << "its bones are transforms";
        EXPECT_TRUE(capture.entries().empty());
        EXPECT_EQ(out[0], 7);
    }
    EXPECT_TRUE(module->MapBonesToSkeleton(*rig, hashes, 3, out));
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 0);
    EXPECT_TRUE(module->MapBonesToSkeleton(*rig, nullptr, 0, nullptr)) << "no bones map";

    const uint32_t missing[] = {kArmHash, 0x9999, kHandHash};
    uint16_t partial[3] = {7, 7, 7};
    LogCapture capture;
    EXPECT_FALSE(module->MapBonesToSkeleton(*rig, missing, 3, partial));
    EXPECT_EQ(partial[0], 1);
    EXPECT_EQ(partial[1], 65535);
    EXPECT_EQ(partial[2], 7) << "the mapping stops at the miss";
    EXPECT_EQ(
        capture.Count("The input bones do not match the skeleton of the Avatar(Rig Avatar).\nPlease check "
                      "if the Avatar is generated in optimized mode"),
        1u);
}

TEST_F(AnimatorSkinningTest, TheFenceIsTheAnimatorsAndTheJobEntryIsInstalled)
{
    Animator* rig = Rig();
    EXPECT_EQ(GetIAnimation()->GetAnimatorJobFence(*rig), &rig->GetJobFence());
    EXPECT_EQ(g_AnimatorSkinMatricesJob, &AnimatorSkinMatricesJob);
}

TEST_F(AnimatorSkinningTest, NoPoseGivesIdentityMatrices)
{
    Animator* generic = NewAnimator("Generic", NewController(), true);
    const uint16_t bones[] = {1, 2, 0};
    for (Matrix4x4f& m : m_Matrices)
        for (float& f : m.m_Data)
            f = 3.0f;
    AnimatorSkinMatricesJobRecord record = Record(*generic, bones, 3, false);
    LogCapture capture;
    AnimatorSkinMatricesJob(&record);
    EXPECT_EQ(capture.Count("no animated pose. thread failure."), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IsIdentity(m_Matrices[i], 0.0f)) << i;
    EXPECT_EQ(m_Matrices[3].m_Data[0], 3.0f) << "only the bone count is written";
}

TEST_F(AnimatorSkinningTest, PoseOnlyMatricesAreTheBonesInTheWorld)
{
    Animator* rig = Rig();
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    transform->SetPosition(Vector3f(5, 0, 0));
    const uint16_t bones[] = {1, 2};
    AnimatorSkinMatricesJobRecord record = Record(*rig, bones, 2, true);
    AnimatorSkinMatricesJob(&record);
    ExpectPosition(m_Matrices[0], Vector3f(5, 1, 0));
    ExpectPosition(m_Matrices[1], Vector3f(5, 2, 0));
    // Column vectors: the hand's x axis is the arm's y axis after the quarter turn.
    EXPECT_NEAR(m_Matrices[1].Get(0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(m_Matrices[1].Get(1, 0), 1.0f, 1e-5f);
}

TEST_F(AnimatorSkinningTest, BindPosesUndoTheRestPoseWhereverTheRootStands)
{
    Animator* rig = Rig();
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemTempAlloc);
    ASSERT_NE(mesh, nullptr);
    // The bind poses: the inverse of each bone's rest pose relative to the root.
    const uint16_t bones[] = {1, 2};
    AnimatorSkinMatricesJobRecord rest = Record(*rig, bones, 2, true);
    AnimatorSkinMatricesJob(&rest);
    mesh->bindPoses.resize_uninitialized(2);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Matrix4x4InvertAffine(m_Matrices[i], mesh->bindPoses[size_t(i)]));
    transform->SetPosition(Vector3f(-2, 4, 1));
    transform->SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    AnimatorSkinMatricesJobRecord record = Record(*rig, bones, 2, false);
    record.meshData = mesh;
    AnimatorSkinMatricesJob(&record);
    EXPECT_TRUE(IsIdentity(m_Matrices[0], 1e-5f));
    EXPECT_TRUE(IsIdentity(m_Matrices[1], 1e-5f));
    SharedMeshDataRelease(mesh);
}

// The write step leaves the skeleton pose rooted where the animator stood; skinning reads that pose
// (not the transform) until the next write, so the skin follows the animated skeleton frame by frame.
TEST_F(AnimatorSkinningTest, TheSkinFollowsTheSkeletonTheWriteStepLeaves)
{
    auto* clip = Make<AnimationClip>();
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
    curve.m_Curve.push_back(CurveKeyVector3Init(1.0f, Vector3f(1, 0, 0)));
    ASSERT_TRUE(clip->AddPositionCurve(curve, "Top"));
    EnsureMuscleClip(*clip);
    Animator* rig = Rig(NewController(clip));
    ASSERT_TRUE(rig->IsInitialized());
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    PlayableOutput* output = rig->GetOwnOutput();
    const uint16_t bones[] = {2};
    auto frame = [&](const Vector3f& at)
    {
        transform->SetPosition(at);
        for (AnimatorControllerPlayable* playable : rig->GetControllerPlayables())
            playable->UpdateStateMachines(0.1f);
        UpdateAnimators(&output, 1, true, true, false);
    };
    frame(Vector3f(1, 0, 0));
    ASSERT_TRUE(rig->GetAvatarData().m_Memory->m_SkeletonPoseOutputReady);
    AnimatorSkinMatricesJobRecord record = Record(*rig, bones, 1, true);
    AnimatorSkinMatricesJob(&record);
    ExpectPosition(m_Matrices[0], Vector3f(1, 2, 0));
    // Moved without a write: the skin keeps the written skeleton.
    transform->SetPosition(Vector3f(0, 0, 3));
    AnimatorSkinMatricesJob(&record);
    ExpectPosition(m_Matrices[0], Vector3f(1, 2, 0));
    frame(Vector3f(0, 0, 3));
    AnimatorSkinMatricesJob(&record);
    ExpectPosition(m_Matrices[0], Vector3f(0, 2, 3));
}
// Without a hierarchy the root's children that name a skeleton node stay visible: the write step
// places them from the skeleton pose (relative to the root), straight into their slots.
TEST_F(AnimatorSkinningTest, TheExposedTransformsTakeTheirNodesPose)
{
    auto* clip = Make<AnimationClip>();
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
    curve.m_Curve.push_back(CurveKeyVector3Init(1.0f, Vector3f(1, 0, 0)));
    ASSERT_TRUE(clip->AddPositionCurve(curve, "Top"));
    EnsureMuscleClip(*clip);
    Animator* rig = NewAnimator("Rig", NewController(clip), false);
    GameObject* arm = NewGameObject("Arm");
    m_Objects.push_back(arm->GetInstanceID());
    auto* armTransform = static_cast<Transform*>(GameObjectGetTransform(*arm));
    TransformSetParent(*armTransform, static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject())),
                       TransformSetParentMode::kLocalPositionStays);
    armTransform->SetLocalPosition(Vector3f(5, 5, 5));
    armTransform->SetLocalScale(Vector3f(2, 2, 2));
    rig->SetAvatar(&m_Avatar);
    rig->Rebind(false);
    m_Rigs.push_back(rig);
    ASSERT_NE(rig->GetExposedTransforms(), nullptr);
    ASSERT_EQ(rig->GetExposedTransforms()->exposedCount, 1);
    PlayableOutput* output = rig->GetOwnOutput();
    for (AnimatorControllerPlayable* playable : rig->GetControllerPlayables())
        playable->UpdateStateMachines(0.1f);
    UpdateAnimators(&output, 1, true, true, false);
    const Vector3f at = armTransform->GetLocalPosition();
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    EXPECT_NEAR(armTransform->GetLocalScale().x, 1.0f, 1e-5f);
    // The arm gone, the next write passes it by.
    DestroyObjectImmediately(arm, true);
    UpdateAnimators(&output, 1, true, true, false);
}
} // namespace
