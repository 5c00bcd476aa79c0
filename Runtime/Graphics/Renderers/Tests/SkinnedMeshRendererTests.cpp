// The skinned mesh renderer: its stored form, its properties and their bookkeeping, the influence
// records of a mesh, the main-thread bounds from the bones, and the node drawn with skinned vertices.
#include "Runtime/Graphics/Renderers/Tests/SkinnedTestSupport.h"

#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tests/LogCapture.h"

using namespace skinnedtests;

namespace
{
class SkinnedMeshRendererTest : public SkinnedTest
{
};

constexpr const char* kBoneMismatch = "Bones do not match bindpose.";
constexpr const char* kWeightsMismatch = "Bone weights do not match bones.";

void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    EXPECT_NEAR(box.m_Center.x, center.x, 1e-5f);
    EXPECT_NEAR(box.m_Center.y, center.y, 1e-5f);
    EXPECT_NEAR(box.m_Center.z, center.z, 1e-5f);
    EXPECT_NEAR(box.m_Extent.x, extent.x, 1e-5f);
    EXPECT_NEAR(box.m_Extent.y, extent.y, 1e-5f);
    EXPECT_NEAR(box.m_Extent.z, extent.z, 1e-5f);
}

// A mesh with `channels` blend-shape channels (no frames are needed for the weights' bookkeeping).
Mesh* WithChannels(Mesh* mesh, size_t channels)
{
    mesh->m_Shapes.channels.resize(channels);
    return mesh;
}
} // namespace

// The stored fields after the renderer's, in order, with the two former names registered.
TEST_F(SkinnedMeshRendererTest, StoredFormFollowsTheRendererFieldsWithTwoFormerNames)
{
    Rig rig = NewRig(nullptr, 0);
    TypeTree tree;
    BuildObjectTypeTree(*rig.renderer, tree, 0);
    TypeTreeIterator root(&tree, 0);
    std::vector<std::string> fields;
    bool afterRenderer = false;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        if (std::string(it.Name()) == "m_Quality")
            afterRenderer = true;
        if (afterRenderer)
            fields.push_back(std::string(it.Name()) + " " + it.Type());
    }
    EXPECT_EQ(fields, (std::vector<std::string>{
                          "m_Quality int", "m_UpdateWhenOffscreen bool", "m_SkinnedMotionVectors bool",
                          "m_Mesh PPtr<Mesh>", "m_Bones vector", "m_BlendShapeWeights vector",
                          "m_RootBone PPtr<Transform>", "m_AABB AABB", "m_DirtyAABB bool"}));
    EXPECT_EQ(root.GetNode().m_Version, 2);
    struct Rename
    {
        const char* current;
        const char* former;
    };
    for (const Rename& r :
         {Rename{"m_Mesh", "m_LodMesh"}, Rename{"m_DisableAnimationWhenOffscreen", "m_Animation"}})
    {
        const RenamedFieldNameSet* set =
            FindRenamedFieldSet(GetRenamedFieldRegistry(), "SkinnedMeshRenderer", r.current);
        ASSERT_NE(set, nullptr) << r.current;
        EXPECT_EQ(set->count(r.former), 1u) << r.former;
    }
}

// Reset keeps mesh, bones, weights and root bone; quality, off-screen update, motion vectors and
// the box return to their defaults.
TEST_F(SkinnedMeshRendererTest, ResetKeepsTheSkinAndRestoresTheSwitches)
{
    Mesh* mesh = WithChannels(NewStrip(2), 2);
    Rig rig = NewRig(mesh, 2);
    SkinnedMeshRenderer& r = *rig.renderer;
    r.SetQuality(kSkinQualityTwoBones);
    r.SetUpdateWhenOffscreen(true);
    r.SetSkinnedMotionVectors(false);
    r.SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    r.SetBlendShapeWeight(1, 30.0f);
    r.SetRootBone(&TransformOf(*rig.bones[0]));
    r.Reset();
    EXPECT_EQ(r.GetQuality(), 0);
    EXPECT_FALSE(r.GetUpdateWhenOffscreen());
    EXPECT_TRUE(r.GetSkinnedMotionVectors());
    EXPECT_EQ(r.GetStoredAABB().m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(r.GetStoredAABB().m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(r.GetMesh(), mesh);
    EXPECT_EQ(r.GetBones().size(), 2u);
    EXPECT_EQ(r.GetBlendShapeWeight(1), 30.0f);
    EXPECT_EQ(r.GetRootBone(), &TransformOf(*rig.bones[0]));
}

// Reading a weight past those stored but within the mesh's channels gives 0; writing one grows the
// weights to the channel count with zeros; an index outside the channels is refused with the error.
TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsGrowToTheChannelCount)
{
    Mesh* mesh = WithChannels(NewStrip(1), 4);
    Rig rig = NewRig(mesh, 1);
    SkinnedMeshRenderer& r = *rig.renderer;
    EXPECT_EQ(r.GetBlendShapeWeight(2), 0.0f);
    r.SetBlendShapeWeight(2, 70.0f);
    EXPECT_EQ(r.GetBlendShapeWeights().size(), 4u);
    EXPECT_EQ(r.GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(r.GetBlendShapeWeight(2), 70.0f);
    struct Case
    {
        int32_t index;
        bool withMesh;
        const char* message;
    };
    for (const Case& c : {Case{4, true, "Array index (4) is out of bounds (size=4)"},
                          Case{-1, true, "Array index (-1) is out of bounds (size=4)"},
                          Case{0, false, "Array index (0) is out of bounds (size=0)"}})
    {
        SCOPED_TRACE(c.message);
        if (!c.withMesh)
            r.SetSharedMesh(PPtr<Mesh>());
        LogCapture log;
        r.SetBlendShapeWeight(c.index, 1.0f);
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(r.GetBlendShapeWeight(c.index), 0.0f);
    }
}

// The active count is one past the last weight above 1e-4 among the mesh's channels.
TEST_F(SkinnedMeshRendererTest, ActiveBlendShapesEndAtTheLastWeightAboveTheThreshold)
{
    struct Case
    {
        std::vector<float> weights;
        size_t channels;
        uint32_t expected;
    };
    const Case cases[] = {
        {{0.0f, 0.00005f, 0.3f, 0.0f}, 4, 3},
        {{0.0001f, 0.00005f, 0.0f}, 3, 0},
        {{}, 3, 0},
        {{0.5f, 0.0f, 0.9f}, 2, 1}, // a weight past the channels does not count
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weights.size() << " weights, " << c.channels << " channels");
        Rig rig = NewRig(WithChannels(NewStrip(1), std::max(c.channels, c.weights.size())), 1);
        for (size_t i = 0; i < c.weights.size(); ++i)
            rig.renderer->SetBlendShapeWeight(int32_t(i), c.weights[i]);
        rig.renderer->GetMesh()->m_Shapes.channels.resize(c.channels);
        EXPECT_EQ(rig.renderer->CountActiveBlendShapes(), c.expected);
    }
}

// Quality 0 follows the quality level's blend weights; an explicit quality is bounded by the
// mesh's weights per vertex; no mesh gives 0.
TEST_F(SkinnedMeshRendererTest, BonesPerVertexFollowQualityAndTheMesh)
{
    auto* settings = NewManagerObject<QualitySettings>();
    ASSERT_NE(settings, nullptr);
    settings->Reset();
    SetManagerInContext(kManagerQualitySettings, settings);
    ASSERT_NE(settings->GetCurrent(), nullptr);
    auto* current = const_cast<QualitySetting*>(settings->GetCurrent());
    struct Case
    {
        int32_t quality;
        int32_t levelWeights;
        uint32_t meshWeights; // dimension of the weight channel
        int32_t expected;
    };
    const Case cases[] = {
        {0, 2, 4, 2}, {0, 1, 4, 1}, {0, 4, 2, 2}, {4, 1, 2, 2}, {4, 1, 4, 4}, {1, 4, 4, 1}, {2, 4, 4, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "quality " << c.quality << " level " << c.levelWeights << " mesh " << c.meshWeights);
        current->blendWeights = c.levelWeights;
        Mesh* mesh = NewStrip(2);
        if (c.meshWeights != 4)
        {
            ASSERT_TRUE(MeshSetChannelFormat(*mesh, VertexChannel::kBlendWeight, VertexFormat::kFloat,
                                             c.meshWeights));
        }
        Rig rig = NewRig(mesh, 2);
        rig.renderer->SetQuality(c.quality);
        EXPECT_EQ(rig.renderer->GetSkinBonesPerVertex(true), c.expected);
    }
    SetManagerInContext(kManagerQualitySettings, nullptr);
    Rig bare = NewRig(nullptr, 0);
    EXPECT_EQ(bare.renderer->GetSkinBonesPerVertex(true), 0);
}

// With no bones and bind poses the bones would come from an animator: a mesh whose bone names
// disagree with its bind poses logs the error at every attempt, and nothing is bound either way.
TEST_F(SkinnedMeshRendererTest, BoneNamesThatDisagreeWithTheBindPosesAreReportedEachAttempt)
{
    Mesh* mesh = NewStrip(2);
    mesh->m_BoneNameHashes.clear();
    mesh->m_BoneNameHashes.push_back(17);
    Rig rig = NewRig(mesh, 2, 0);
    LogCapture log;
    rig.renderer->BindBonesToAnimator();
    rig.renderer->BindBonesToAnimator();
    EXPECT_EQ(log.Count(kBoneMismatch), 2u);
    EXPECT_EQ(rig.renderer->GetBoundAnimator(), nullptr);
    // Nothing can be skinned without the animator: no node.
    RenderNodeQueue queue(kMemRenderer);
    EXPECT_EQ(BuildNode(*rig.renderer, queue), -1);
    RenderNodeQueueClear(queue, false);

    mesh->m_BoneNameHashes.push_back(18);
    LogCapture quiet;
    rig.renderer->BindBonesToAnimator();
    EXPECT_EQ(quiet.Count(kBoneMismatch), 0u);
    EXPECT_EQ(rig.renderer->GetBoundAnimator(), nullptr);
}

// The influence records for 1, 2 and 4 bones; a vertex whose first two weights are zero keeps its
// whole weight on its first bone in the two-bone form.
TEST_F(SkinnedMeshRendererTest, InfluencesForOneTwoAndFourBones)
{
    Mesh* mesh = NewStrip(2);
    BoneWeights4 w[5];
    w[0] = BoneWeights4{{0.6f, 0.2f, 0.2f, 0}, {1, 0, 1, 0}};
    w[1] = BoneWeights4{{0.0f, 0.0f, 1.0f, 0}, {1, 0, 0, 0}};
    w[2] = BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}};
    w[3] = BoneWeights4{{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
    w[4] = BoneWeights4{{1, 0, 0, 0}, {1, 0, 0, 0}};
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, w, 5));
    const auto* one = static_cast<const int32_t*>(GetSkinInfluences(*mesh, 1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ((std::vector<int32_t>(one, one + 5)), (std::vector<int32_t>{1, 1, 0, 0, 1}));
    const auto* two = static_cast<const BoneWeights2*>(GetSkinInfluences(*mesh, 2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[1].weight[0], 1.0f) << "zero first weights";
    EXPECT_EQ(two[1].weight[1], 0.0f);
    EXPECT_FALSE(std::isnan(two[1].weight[0]));
    const auto* four = static_cast<const BoneWeights4*>(GetSkinInfluences(*mesh, 4));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four[3].boneIndex[1], 1);
    EXPECT_EQ(GetSkinInfluences(*mesh, 3), nullptr);
    // The caches follow a new skin.
    w[2].boneIndex[0] = 1;
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, w, 5));
    one = static_cast<const int32_t*>(GetSkinInfluences(*mesh, 1));
    EXPECT_EQ(one[2], 1);
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, nullptr, 0));
    EXPECT_EQ(GetSkinInfluences(*mesh, 4), nullptr);
}

// The skinned node carries a material's own sheet as the mesh renderer's does.
TEST_F(SkinnedMeshRendererTest, TheNodeCarriesEachMaterialsOwnSheet)
{
    Rig rig = NewRig(NewStrip(2), 2);
    ASSERT_TRUE(rig.renderer->SetMaterialCount(2));
    ShaderPropertySheet* own = ShaderPropertySheet::Create(kMemShader);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(rig.renderer->SetMaterialCustomProperties(0, own));
    RenderNodeQueue queue(kMemRenderer);
    ASSERT_EQ(BuildNode(*rig.renderer, queue), 0);
    EXPECT_EQ(queue.GetNode(0).PropertiesFor(0), own);
    EXPECT_EQ(queue.GetNode(0).PropertiesFor(1), nullptr);
    EXPECT_EQ(own->GetRefCount(), 3);
    RenderNodeQueueClear(queue, false);
    rig.renderer->ClearMaterialCustomProperties();
    EXPECT_EQ(own->GetRefCount(), 1);
    own->Release();
}

// The probe lookup starts from the tetrahedron the renderer's last node found.
namespace
{
// A fixed table: the leak check counts every live allocation between tests.
struct StartHints
{
    int32_t values[4] = {};
    size_t count = 0;
    void Add(int32_t hint)
    {
        if (count < 4)
            values[count++] = hint;
    }
    std::vector<int32_t> List() const { return std::vector<int32_t>(values, values + count); }
} g_SkinnedProbeStartHints;
bool FindSkinnedTetrahedron(const void*, const Vector3f&, int32_t& hint, RenderNodeLightProbeSample&)
{
    g_SkinnedProbeStartHints.Add(hint);
    hint = hint < 0 ? 3 : hint + 1;
    return true;
}
} // namespace

TEST_F(SkinnedMeshRendererTest, TheNodesProbeLookupStartsFromTheRenderersLastTetrahedron)
{
    Rig rig = NewRig(NewStrip(2), 2);
    const int probes = 1;
    LightProbeContext context;
    context.probes = &probes;
    context.interpolate = &FindSkinnedTetrahedron;
    g_SkinnedProbeStartHints = StartHints();
    for (int build = 0; build < 2; ++build)
    {
        RenderNodeQueue queue(kMemRenderer);
        queue.m_Nodes.push_back(RenderNode());
        // A page cursor of this queue alone (the queue's pages go with it).
        PagedBuffer buildPages;
        buildPages.m_Allocator = &queue.m_PageAllocator;
        RenderNodeSetup setup;
        setup.pages = &buildPages;
        setup.lightProbeContext = &context;
        ASSERT_EQ(rig.renderer->AddAsRenderNode(queue, setup), 0);
        EXPECT_EQ(queue.GetNode(0).lightProbeSample.tetrahedronIndex, 3 + build);
        RenderNodeQueueClear(queue, false);
    }
    EXPECT_EQ(g_SkinnedProbeStartHints.List(), (std::vector<int32_t>{-1, 3}));
    EXPECT_EQ(*rig.renderer->GetLightProbeSearchHint(), 4);
}

// The node's vertices are the strip bent by its second bone; bones fewer than the bind poses, or
// bone weights naming a bone past the bind poses, leave it unskinned and undrawn.
TEST_F(SkinnedMeshRendererTest, TheNodeDrawsTheStripBentByItsBones)
{
    {
        Rig rig = NewRig(NewStrip(2), 2);
        TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(90.0f));
        RenderNodeQueue queue(kMemRenderer);
        ASSERT_EQ(BuildNode(*rig.renderer, queue), 0);
        const RenderNode& node = queue.GetNode(0);
        const auto* record = static_cast<const MeshDrawRecord*>(node.customData);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->stream0Replacement, rig.renderer->GetSkinnedVertexBuffer());
        EXPECT_EQ(node.draw, &DrawSkinnedNode);
        EXPECT_EQ(node.drawMotionVectors, &DrawSkinnedNodeMotionVectors);
        EXPECT_NE(node.rendererFlags & kRendererFlagsSkinnedNode, 0u);
        // x = 0 and 0.5 on bone 0; 1, 1.5 and 2 on bone 1 turned a quarter about z at x = 1.
        ExpectFloatsNear(SkinnedXY(*rig.renderer), {0, 0, 0.5f, 0, 1, 0, 1, 0.5f, 1, 1}, 1e-5f);
        RenderNodeQueueClear(queue, false);
    }
    struct Case
    {
        const char* name;
        int32_t boneRefs;
        int32_t badBone;
        const char* message;
    };
    for (const Case& c : {Case{"one bone for two bind poses", 1, -1, nullptr},
                          Case{"a weight on bone 5", 2, 5, kWeightsMismatch}})
    {
        SCOPED_TRACE(c.name);
        Rig rig = NewRig(NewStrip(2, 2, c.badBone), 2, c.boneRefs);
        LogCapture log;
        RenderNodeQueue queue(kMemRenderer);
        EXPECT_EQ(BuildNode(*rig.renderer, queue), -1);
        EXPECT_EQ(rig.renderer->GetSkinnedVertexBuffer(), nullptr);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
        RenderNodeQueueClear(queue, false);
    }
}

// With off-screen updates the bounds come from the bones' boxes every update; without, m_AABB is
// computed once from the bones and kept until marked dirty.
TEST_F(SkinnedMeshRendererTest, BoundsComeFromTheBones)
{
    Rig rig = NewRig(NewStrip(2), 2, -1, Vector3f(10, 0, 0));
    SkinnedMeshRenderer& r = *rig.renderer;
    TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(90.0f));
    r.UpdateSkinnedTransformInfo();
    EXPECT_FALSE(r.IsAABBDirty());
    // In the root's space: x in [0, 1], y in [0, 1].
    ExpectBox(r.GetStoredAABB(), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    EXPECT_NEAR(r.m_TransformInfo.worldAABB.m_Center.x, 10.5f, 1e-5f);

    // Straightened again: m_AABB stays as computed, the off-screen bounds follow the bones.
    TransformSetLocalRotation(Access(*rig.bones[1]), Quaternionf(0, 0, 0, 1));
    r.UpdateSkinnedTransformInfo();
    ExpectBox(r.GetStoredAABB(), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0));
    r.SetUpdateWhenOffscreen(true);
    r.UpdateSkinnedTransformInfo();
    EXPECT_NEAR(r.m_TransformInfo.worldAABB.m_Center.x, 11.0f, 1e-5f);
    EXPECT_NEAR(r.m_TransformInfo.worldAABB.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.m_TransformInfo.worldAABB.m_Extent.y, 0.0f, 1e-5f);
    EXPECT_NEAR(r.m_TransformInfo.localAABB.m_Center.x, 1.0f, 1e-5f);
    // Blended bones count as non-uniform scale.
    EXPECT_NE(r.m_TransformInfo.transformType & uint32_t(TransformType::kNonUniformScale), 0u);
}

// A mesh without bone weights on a scaled root is drawn rigidly with the root's full matrix and the
// mesh's own bounds.
TEST_F(SkinnedMeshRendererTest, AnUnskinnedMeshOnAScaledRootIsRigid)
{
    Mesh* mesh = NewStrip(1);
    ASSERT_TRUE(MeshSetBoneWeights(*mesh, nullptr, 0));
    Rig rig = NewRig(mesh, 0);
    TransformSetLocalScale(Access(*rig.owner), Vector3f(2, 2, 2));
    rig.renderer->SetQuality(kSkinQualityOneBone);
    rig.renderer->UpdateSkinnedTransformInfo();
    EXPECT_EQ(rig.renderer->GetStoredAABB().m_Center, mesh->m_LocalAABB.m_Center);
    EXPECT_FLOAT_EQ(rig.renderer->m_TransformInfo.worldMatrix.Get(0, 0), 2.0f);
    EXPECT_EQ(rig.renderer->m_TransformInfo.transformType, uint32_t(TransformType::kUniformScale));
    EXPECT_NEAR(rig.renderer->m_TransformInfo.worldAABB.m_Extent.x, 2 * mesh->m_LocalAABB.m_Extent.x, 1e-5f);
}

// A bone box never touched by a vertex is left out; no box at all gives no bounds.
TEST_F(SkinnedMeshRendererTest, EmptyBoneBoxesAreLeftOut)
{
    Mesh* mesh = NewStrip(2, 3); // bone 2 has a bind pose and no vertex
    Rig rig = NewRig(mesh, 3);
    Matrix4x4f matrices[3];
    for (Matrix4x4f& m : matrices)
        Matrix4x4fSetIdentity(m);
    Matrix4x4SetTranslate(matrices[2], Vector3f(100, 0, 0));
    Vector3f min, max;
    ASSERT_TRUE(rig.renderer->CalculateBoneBounds(matrices, 3, min, max));
    EXPECT_LT(max.x, 50.0f);
    EXPECT_FALSE(rig.renderer->CalculateBoneBounds(matrices, 4, min, max)) << "more matrices than boxes";
}

// Turning motion vectors off releases the previous frame's buffer; a swap after turning them on
// again gives a fresh buffer to the next skin.
TEST_F(SkinnedMeshRendererTest, MotionVectorsKeepOrDropThePreviousBuffer)
{
    Rig rig = NewRig(NewStrip(2), 2);
    SkinnedMeshRenderer& r = *rig.renderer;
    ASSERT_TRUE(PrepareSkinning(r));
    GfxBuffer* first = r.GetSkinnedVertexBuffer();
    r.SwapSkinnedVertexBuffers();
    ASSERT_TRUE(PrepareSkinning(r));
    ASSERT_NE(r.GetPreviousSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(r.GetPreviousSkinnedVertexBuffer(), first);
    r.SetSkinnedMotionVectors(false);
    EXPECT_EQ(r.GetPreviousSkinnedVertexBuffer(), nullptr);
    EXPECT_FALSE(device.Exists(first));
    r.SetSkinnedMotionVectors(true);
    r.SwapSkinnedVertexBuffers();
    EXPECT_EQ(r.GetSkinnedVertexBuffer(), nullptr);
    const int created = device.created;
    ASSERT_TRUE(PrepareSkinning(r));
    EXPECT_EQ(device.created, created + 1);
}

// Setting the bones marks the record dirty; registration follows the scene membership.
TEST_F(SkinnedMeshRendererTest, RegistrationFollowsTheScene)
{
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    ASSERT_NE(manager, nullptr);
    Rig rig = NewRig(NewStrip(2), 2);
    SkinnedMeshRenderer& r = *rig.renderer;
    ASSERT_GE(r.GetManagerIndex(), 0);
    const uint32_t slot = uint32_t(r.GetManagerIndex());
    EXPECT_TRUE(manager->IsDirty(slot));
    r.SetEnabled(false);
    EXPECT_EQ(r.GetManagerIndex(), -1);
    r.SetEnabled(true);
    ASSERT_GE(r.GetManagerIndex(), 0);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllSkinnedMeshes),
              &UpdateAllSkinnedMeshesCallback);
}
