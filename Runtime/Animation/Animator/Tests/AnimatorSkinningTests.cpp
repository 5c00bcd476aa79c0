// The animator's part of the animation module: bones mapped onto the avatar skeleton (only without a
// transform hierarchy; length 0 maps; a miss writes 65535, stops and is logged), the pose job fence,
// and the skinning pose job: identities without a pose, world matrices in pose-only mode, skin
// matrices (root inverse, bone, bind pose; column vectors) otherwise, following the skeleton the
// write step leaves as the animator moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Renderers/SkinningPipeline.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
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
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module, GetAnimationModule());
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
// The avatar root is the transform below the animator that the skeleton fits: a model object holding
// the arm and hand, not the animator's own transform; it is kept until the animator is cleared.
TEST_F(AnimatorSkinningTest, TheAvatarRootIsTheTransformBelowTheAnimatorThatTheSkeletonFits)
{
    Animator* rig = NewAnimator("Rig", nullptr, true);
    auto* rigTransform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    auto under = [&](const char* name, Transform* parent)
    {
        GameObject* object = NewGameObject(name);
        m_Objects.push_back(object->GetInstanceID());
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(*object));
        TransformSetParent(*transform, parent, TransformSetParentMode::kLocalPositionStays);
        return transform;
    };
    EXPECT_EQ(rig->GetAvatarRoot(), rigTransform) << "without an avatar the animator's own";
    Transform* model = under("Model", rigTransform);
    under("Hand", under("Arm", model));
    rig->SetAvatar(&m_Avatar);
    m_Rigs.push_back(rig);
    EXPECT_EQ(rig->GetAvatarRoot(), model);
    // Moving the arm up to the animator does not move the root that was found ...
    Transform* arm = model->GetChild(0);
    TransformSetParent(*arm, rigTransform, TransformSetParentMode::kLocalPositionStays);
    EXPECT_EQ(rig->GetAvatarRoot(), model);
    // ... until the animator is cleared: then the animator's own transform holds the arm.
    rig->SetAvatar(nullptr);
    rig->SetAvatar(&m_Avatar);
    EXPECT_EQ(rig->GetAvatarRoot(), rigTransform);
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

// A skinned renderer without bones whose mesh names its bones binds to the animator above it: its
// bones map onto the animator's skeleton and its skin follows the skeleton the animator's clip moves.
class SkinnedRendererOnARigTest : public AnimatorSkinningTest
{
protected:
    // The arm from its rest place (0, 1, 0) to (2, 1, 0) in 1 s, the hand from its quarter turn
    // about z to a half turn (flat tangents: half way at 0.5 s).
    AnimationClip* Wave()
    {
        auto* clip = Make<AnimationClip>();
        AnimationCurveVector3 arm;
        arm.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 1, 0)));
        arm.m_Curve.push_back(CurveKeyVector3Init(1.0f, Vector3f(2, 1, 0)));
        EXPECT_TRUE(clip->AddPositionCurve(arm, "Arm"));
        AnimationCurveQuaternion hand;
        const float h = std::sqrt(0.5f);
        hand.m_Curve.push_back(CurveKeyQuaternionInit(0.0f, Quaternionf(0, 0, h, h)));
        hand.m_Curve.push_back(CurveKeyQuaternionInit(1.0f, Quaternionf(0, 0, 1, 0)));
        EXPECT_TRUE(clip->AddRotationCurve(hand, "Arm/Hand"));
        EnsureMuscleClip(*clip);
        return clip;
    }
    // Three vertices up the y axis: (0, 1, 0) on the arm, (0, 2, 0) and (0, 3, 0) on the hand; the
    // bind poses undo the bones' rest places relative to the root.
    Mesh* Sleeve(const std::vector<uint32_t>& boneHashes)
    {
        auto* mesh = Make<Mesh>();
        const Vector3f positions[] = {Vector3f(0, 1, 0), Vector3f(0, 2, 0), Vector3f(0, 3, 0)};
        MeshSetVertices(*mesh, positions, 3);
        const uint32_t indices[] = {0, 1, 2};
        MeshSetSubMeshCount(*mesh, 1, false);
        EXPECT_TRUE(MeshSetTriangles(*mesh, indices, 3, 0, MeshTopology::kTriangles, 0, 0));
        BoneWeights4 weights[3];
        for (int v = 0; v < 3; ++v)
        {
            weights[v].weight[0] = 1.0f;
            weights[v].boneIndex[0] = v == 0 ? 0 : 1;
        }
        EXPECT_TRUE(MeshSetBoneWeights(*mesh, weights, 3));
        const float h = std::sqrt(0.5f);
        Matrix4x4f poses[2];
        Matrix4x4fSetInverseTR(poses[0], Vector3f(0, 1, 0), Quaternionf::identity());
        Matrix4x4fSetInverseTR(poses[1], Vector3f(0, 2, 0), Quaternionf(0, 0, h, h));
        MeshSetBindposes(*mesh, poses, 2);
        mesh->m_BoneNameHashes.clear();
        for (uint32_t hash : boneHashes)
            mesh->m_BoneNameHashes.push_back(hash);
        MeshRecalculateBounds(*mesh);
        return mesh;
    }
    SkinnedMeshRenderer* AddRenderer(GameObject& gameObject, Mesh* mesh)
    {
        auto* renderer = static_cast<SkinnedMeshRenderer*>(
            AddComponent(gameObject, SkinnedMeshRenderer::GetClassRuntimeType(), nullptr, nullptr));
        EXPECT_NE(renderer, nullptr);
        if (renderer != nullptr)
            renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        return renderer;
    }
    void Frame(Animator& rig, float delta)
    {
        PlayableOutput* output = rig.GetOwnOutput();
        for (AnimatorControllerPlayable* playable : rig.GetControllerPlayables())
            playable->UpdateStateMachines(delta);
        UpdateAnimators(&output, 1, true, true, false);
    }
    // The renderer's vertices skinned from its skin matrices (x, y, z each).
    static std::vector<float> Skinned(SkinnedMeshRenderer& renderer)
    {
        std::vector<float> out;
        SkinJobRecord* record = PrepareSkinJob(renderer, false, nullptr);
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return out;
        SyncFence(record->skinMatrixFence);
        std::vector<uint8_t> bytes(size_t(record->sourceStride) * record->vertexCount, 0);
        record->destination = bytes.data();
        EXPECT_TRUE(DeformSkinnedMesh(*record));
        for (uint32_t v = 0; v < record->vertexCount; ++v)
        {
            float p[3];
            std::memcpy(p, bytes.data() + size_t(v) * record->sourceStride, sizeof(p));
            out.insert(out.end(), {p[0], p[1], p[2]});
        }
        ReleaseSkinJobRecord(record);
        return out;
    }
    static void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "at " << i;
    }
};

TEST_F(SkinnedRendererOnARigTest, ASkinnedMeshFollowsTheAnimatedSkeleton)
{
    Animator* rig = Rig(NewController(Wave()));
    ASSERT_TRUE(rig->IsInitialized());
    ASSERT_EQ(rig->GetSkeletonValues().size(), 2u) << "the arm's position and the hand's rotation";
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    transform->SetPosition(Vector3f(5, 0, 0));
    SkinnedMeshRenderer* renderer = AddRenderer(rig->GetGameObject(), Sleeve({kArmHash, kHandHash}));
    ASSERT_NE(renderer, nullptr);

    // Before the animator has written a pose the skin is the rest pose (root space).
    ExpectNear(Skinned(*renderer), {0, 1, 0, 0, 2, 0, 0, 3, 0});
    ASSERT_EQ(renderer->GetBoundAnimator(), rig);
    ASSERT_EQ(renderer->GetBoneSkeletonIndices().size(), 2u);
    EXPECT_EQ(renderer->GetBoneSkeletonIndices()[0], 1);
    EXPECT_EQ(renderer->GetBoneSkeletonIndices()[1], 2);
    EXPECT_EQ(renderer->m_RootSkeletonIndex, 0) << "the renderer is on the animator's own object";

    // Half way: the arm one unit along x, the hand turned 135 degrees; the vertex one unit up the
    // hand's x axis swings with it.
    Frame(*rig, 0.5f);
    const float c = std::sqrt(0.5f);
    ExpectNear(Skinned(*renderer), {1, 1, 0, 1, 2, 0, 1 - c, 2 + c, 0});
    // The skin matrices are in the root's space: moving the animator moves none of them.
    transform->SetPosition(Vector3f(-3, 2, 0));
    Frame(*rig, 0.0f);
    ExpectNear(Skinned(*renderer), {1, 1, 0, 1, 2, 0, 1 - c, 2 + c, 0});
    // At the end: the arm at (2, 1, 0), the hand a half turn.
    Frame(*rig, 0.5f);
    ExpectNear(Skinned(*renderer), {2, 1, 0, 2, 2, 0, 1, 2, 0});
    // The renderer's job left its fence with the animator, which waits on it before its next pose.
    EXPECT_EQ(GetIAnimation()->GetAnimatorJobFence(*rig), &rig->GetJobFence());
}

// The root is the renderer's path below the animator when the mesh names no root bone; a renderer on
// a child naming no skeleton node cannot bind its bones (logged) and is not skinned.
TEST_F(SkinnedRendererOnARigTest, TheRootIsTheRenderersPathBelowTheAnimator)
{
    Animator* rig = Rig(NewController(Wave()));
    auto* rigTransform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    struct Case
    {
        const char* name;
        bool maps;
        uint16_t root;
    } cases[] = {{"Arm", true, 1}, {"Sleeve", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* child = NewGameObject(c.name);
        m_Objects.push_back(child->GetInstanceID());
        TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*child)), rigTransform,
                           TransformSetParentMode::kLocalPositionStays);
        SkinnedMeshRenderer* renderer = AddRenderer(*child, Sleeve({kArmHash, kHandHash}));
        ASSERT_NE(renderer, nullptr);
        LogCapture capture;
        renderer->BindBonesToAnimator();
        EXPECT_EQ(renderer->GetBoundAnimator(), rig) << "the animator stays set";
        EXPECT_EQ(renderer->GetBoneSkeletonIndices().empty(), !c.maps);
        EXPECT_EQ(capture.Count("The input bones do not match the skeleton of the Avatar(Rig Avatar)."),
                  c.maps ? 0u : 1u);
        if (c.maps)
        {
            EXPECT_EQ(renderer->m_RootSkeletonIndex, c.root);
        }
        JobFence fence;
        alignas(16) Matrix4x4f matrices[2];
        EXPECT_EQ(ComputeSkinMatrices(*renderer, fence, matrices, 2, nullptr), c.maps);
        SyncFence(fence);
    }
}

// A bone the skeleton lacks leaves the renderer without skeleton indices, unskinned; the animator
// rebuilding its skeleton, or going away, lets the renderer go, and it binds again when asked.
TEST_F(SkinnedRendererOnARigTest, TheBindingEndsWithAMissTheAnimatorsRebindOrItsDestruction)
{
    Animator* rig = Rig(NewController(Wave()));
    SkinnedMeshRenderer* missing = AddRenderer(rig->GetGameObject(), Sleeve({kArmHash, 0x9999}));
    ASSERT_NE(missing, nullptr);
    {
        LogCapture capture;
        JobFence fence;
        alignas(16) Matrix4x4f matrices[2];
        EXPECT_FALSE(ComputeSkinMatrices(*missing, fence, matrices, 2, nullptr));
        EXPECT_EQ(capture.Count("The input bones do not match the skeleton"), 1u);
        EXPECT_TRUE(missing->GetBoneSkeletonIndices().empty());
        EXPECT_EQ(PrepareSkinJob(*missing, false, nullptr), nullptr);
    }
    DestroyObjectImmediately(missing, true);

    Animator* second = NewAnimator("Second", NewController(Wave()), false);
    second->SetAvatar(&m_Avatar);
    second->Rebind(false);
    m_Rigs.push_back(second);
    SkinnedMeshRenderer* renderer = AddRenderer(second->GetGameObject(), Sleeve({kArmHash, kHandHash}));
    ASSERT_NE(renderer, nullptr);
    renderer->BindBonesToAnimator();
    ASSERT_EQ(renderer->GetBoundAnimator(), second);
    second->Rebind(false);
    EXPECT_EQ(renderer->GetBoundAnimator(), nullptr) << "the skeleton was rebuilt";
    EXPECT_TRUE(renderer->GetBoneSkeletonIndices().empty());
    ExpectNear(Skinned(*renderer), {0, 1, 0, 0, 2, 0, 0, 3, 0});
    EXPECT_EQ(renderer->GetBoundAnimator(), second) << "bound again when its matrices were needed";
    m_Rigs.pop_back();
    second->SetAvatar(nullptr);
    DestroyObjectImmediately(second, true);
    EXPECT_EQ(renderer->GetBoundAnimator(), nullptr) << "the animator went away";
    EXPECT_EQ(PrepareSkinJob(*renderer, false, nullptr), nullptr) << "no animator above it now";
}

// The mesh gaining a bone after the renderer bound: the mapping made for two bones must not serve the
// three skin matrices now asked for (the job would read past the mapping); it is made again.
TEST_F(SkinnedRendererOnARigTest, AMeshThatGainsBonesIsMappedAgainBeforeItsMatrices)
{
    Animator* rig = Rig(NewController(Wave()));
    Mesh* mesh = Sleeve({kArmHash, kHandHash});
    SkinnedMeshRenderer* renderer = AddRenderer(rig->GetGameObject(), mesh);
    ASSERT_NE(renderer, nullptr);
    renderer->BindBonesToAnimator();
    ASSERT_EQ(renderer->GetBoneSkeletonIndices().size(), 2u);

    const float h = std::sqrt(0.5f);
    Matrix4x4f poses[3];
    Matrix4x4fSetInverseTR(poses[0], Vector3f(0, 1, 0), Quaternionf::identity());
    Matrix4x4fSetInverseTR(poses[1], Vector3f(0, 2, 0), Quaternionf(0, 0, h, h));
    Matrix4x4fSetIdentity(poses[2]);
    MeshSetBindposes(*mesh, poses, 3);
    mesh->m_BoneNameHashes.push_back(kRootHash);

    JobFence fence;
    alignas(16) Matrix4x4f matrices[3];
    ASSERT_TRUE(ComputeSkinMatrices(*renderer, fence, matrices, 3, nullptr));
    SyncFence(fence);
    ASSERT_EQ(renderer->GetBoneSkeletonIndices().size(), 3u);
    EXPECT_EQ(renderer->GetBoneSkeletonIndices()[2], 0) << "the third bone is the root node";
    // The root bone's matrix undoes nothing: the identity (in the root's space, before any pose).
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(matrices[2].m_Data[i], (i % 5) == 0 ? 1.0f : 0.0f, 1e-5f) << "at " << i;
}

// Before the animator has written a pose the job roots the rest pose where the animator stands. A job
// built to run later takes that place on the main thread when it is built (the main thread may move
// the animator meanwhile); one run at once reads the transform.
TEST_F(SkinnedRendererOnARigTest, AScheduledSkinJobTakesTheAnimatorsPlaceWhenBuilt)
{
    Animator* rig = Rig(NewController(Wave()));
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    transform->SetPosition(Vector3f(5, 0, 0));
    SkinnedMeshRenderer* renderer = AddRenderer(rig->GetGameObject(), Sleeve({kArmHash, kHandHash}));
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(g_AnimatorSkinMatricesJob, nullptr);
    struct Case
    {
        bool freeAfterRun;
        Vector3f arm;
    } const cases[] = {{true, Vector3f(5, 1, 0)}, {false, Vector3f(-3, 3, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.freeAfterRun ? "scheduled" : "at once");
        transform->SetPosition(Vector3f(5, 0, 0));
        AnimatorSkinMatricesJobRecord job;
        ASSERT_TRUE(BuildAnimatorSkinJob(*renderer, job, 2, true, c.freeAfterRun));
        EXPECT_EQ(job.rootTaken, c.freeAfterRun ? 1 : 0);
        ASSERT_FALSE(rig->GetAvatarData().m_Memory->m_SkeletonPoseOutputReady);
        transform->SetPosition(Vector3f(-3, 2, 0));
        SetSkinMatricesOutput(job, m_Matrices);
        g_AnimatorSkinMatricesJob(&job);
        ExpectPosition(m_Matrices[0], c.arm);
    }
}

// The skin job on the job system while the main thread moves the animator: the job reads nothing the
// main thread writes (shown by a thread-checking build), and its matrices are the rest pose's.
TEST_F(SkinnedRendererOnARigTest, TheMainThreadMovesTheAnimatorWhileItsSkinJobRuns)
{
    ASSERT_EQ(GetJobQueue(), nullptr) << "the run below makes its own job system";
    Animator* rig = Rig(NewController(Wave()));
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    SkinnedMeshRenderer* renderer = AddRenderer(rig->GetGameObject(), Sleeve({kArmHash, kHandHash}));
    ASSERT_NE(renderer, nullptr);
    JobSystemCreateWithWorkers(1);
    for (int round = 0; round < 8; ++round)
    {
        JobFence fence;
        alignas(16) Matrix4x4f matrices[2];
        const bool scheduled = ComputeSkinMatrices(*renderer, fence, matrices, 2, nullptr);
        EXPECT_TRUE(scheduled);
        for (int step = 0; step < 16; ++step)
            transform->SetPosition(Vector3f(float(step), float(round), 0));
        SyncFence(fence);
        if (!scheduled)
            break;
        EXPECT_TRUE(IsIdentity(matrices[0], 1e-4f));
        EXPECT_TRUE(IsIdentity(matrices[1], 1e-4f));
    }
    // The renderer's fence is the animator's until the animator's next pose; both are done.
    SyncFence(rig->GetJobFence());
    JobSystemDestroy();
}

// A renderer without bones keeps an animator record: keyed on the animator's game object, its skin-
// matrix job kept in it, and with off-screen updates one node per bind pose after the root, each bone
// box on its bone's node; the bounds job takes the bones' places from the animator's skeleton.
TEST_F(SkinnedRendererOnARigTest, ARendererWithoutBonesKeepsAnAnimatorRecord)
{
    Animator* rig = Rig(NewController(Wave()));
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(rig->GetGameObject()));
    transform->SetPosition(Vector3f(5, 0, 0));
    SkinnedMeshRenderer* renderer = AddRenderer(rig->GetGameObject(), Sleeve({kArmHash, kHandHash}));
    ASSERT_NE(renderer, nullptr);
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    ASSERT_NE(manager, nullptr);
    // Bounds settled (a renderer whose bounds are still to be computed stays with the main thread).
    renderer->SetLocalAABB(AABB(Vector3f(0, 2, 0), Vector3f(0, 1, 0)));
    for (bool offscreen : {false, true})
    {
        SCOPED_TRACE(offscreen ? "off-screen" : "visible only");
        renderer->SetUpdateWhenOffscreen(offscreen);
        const int32_t slot = renderer->GetManagerIndex();
        ASSERT_GE(slot, 0);
        manager->MarkDirty(*renderer);
        manager->RebuildRecord(uint32_t(slot));
        EXPECT_FALSE(manager->IsDirty(uint32_t(slot)));
        const SkinnedRendererRecord* record = manager->GetRecord(uint32_t(slot));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->animatorRecord, 1);
        EXPECT_EQ(record->keyGameObjectID, rig->GetGameObject().GetInstanceID());
        EXPECT_EQ(record->animatorJob.animator, rig);
        EXPECT_EQ(record->animatorJob.count, 2);
        EXPECT_EQ(record->animatorJob.worldOnly, 1);
        EXPECT_EQ(record->animatorJob.freeAfterRun, 0);
        EXPECT_EQ(record->boneBounds, offscreen ? 1 : 0);
        if (!offscreen)
        {
            EXPECT_EQ(record->nodeCount, 0);
            continue;
        }
        ASSERT_EQ(record->nodeCount, 3);
        ASSERT_EQ(record->boundCount, 2);
        EXPECT_EQ(record->boxNodes[0], 1);
        EXPECT_EQ(record->boxNodes[1], 2);
        // The arm's vertex at (5, 1, 0), the hand's from (5, 2, 0) to (5, 3, 0).
        SkinnedBoundsResult result;
        ComputeBoundsInJob(*record, result);
        EXPECT_NEAR(result.worldBounds.m_Center.x, 5.0f, 1e-4f);
        EXPECT_NEAR(result.worldBounds.m_Center.y, 2.0f, 1e-4f);
        EXPECT_NEAR(result.worldBounds.m_Center.z, 0.0f, 1e-4f);
        EXPECT_NEAR(result.worldBounds.m_Extent.x, 0.0f, 1e-4f);
        EXPECT_NEAR(result.worldBounds.m_Extent.y, 1.0f, 1e-4f);
        EXPECT_NEAR(result.worldBounds.m_Extent.z, 0.0f, 1e-4f);
        // The renderer's bounds follow the animator.
        transform->SetPosition(Vector3f(0, 0, 4));
        record = manager->GetRecord(uint32_t(slot));
        ASSERT_NE(record, nullptr) << "a move keeps the record";
        ComputeBoundsInJob(*record, result);
        EXPECT_NEAR(result.worldBounds.m_Center.x, 0.0f, 1e-4f);
        EXPECT_NEAR(result.worldBounds.m_Center.z, 4.0f, 1e-4f);
        transform->SetPosition(Vector3f(5, 0, 0));
    }
}
} // namespace
