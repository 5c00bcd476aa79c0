// The LOD group component: its stored form, its record in the manager while it is active, the LOD
// fields of its renderers' registry nodes, removal, and what cameras at different distances see
// (the level culled in, and the fades of the two levels at a cross-fade).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Renderers/LODGroup.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

namespace
{
// A 60-degree camera sees a group of size 1 at metric 2 tan(30 deg) x distance.
const float kSizeFactor = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);

class LODGroupTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        GetRenderManager().Reset();
        SetGfxDevice(&device);
        ASSERT_NE(GetLODGroupManager(), nullptr);
    }
    void TearDown() override
    {
        RendererTestBase::TearDown();
        GetRenderManager().Reset();
        SetGfxDevice(nullptr);
    }

    LODGroup* AddGroup(GameObject& gameObject)
    {
        core::string error;
        auto* group = static_cast<LODGroup*>(
            AddComponent(gameObject, LODGroup::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(group, nullptr) << error.c_str();
        return group;
    }

    static LOD MakeLOD(float height, float width, std::initializer_list<Renderer*> renderers)
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        lod.fadeTransitionWidth = width;
        for (Renderer* renderer : renderers)
            lod.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer)});
        return lod;
    }

    static const RegistryNode& NodeOf(const Renderer& renderer)
    {
        return GetRendererRegistry().GetNode(size_t(renderer.GetSceneHandle()));
    }

    // A group at the origin: LOD 0 (height 0.5, cross-fade width 0.5) draws `fine`, LOD 1 (height
    // 0.1) draws `coarse`. Thresholds: 2 and 10 at size 1.
    LODGroup* MakeTwoLevelGroup(LODFadeMode mode)
    {
        fine = AddBoxRenderer("Fine");
        coarse = AddBoxRenderer("Coarse");
        groupObject = NewGameObject("Group");
        if (fine == nullptr || coarse == nullptr || groupObject == nullptr)
            return nullptr;
        LODGroup* group = AddGroup(*groupObject);
        if (group == nullptr)
            return nullptr;
        group->SetFadeMode(mode);
        dynamic_array<LOD> lods(kMemTempAlloc);
        lods.push_back(MakeLOD(0.5f, 0.5f, {fine}));
        lods.push_back(MakeLOD(0.1f, 0.0f, {coarse}));
        group->SetLODs(lods);
        return group;
    }

    // A 60-degree camera `distance` in front of the origin, looking at it.
    Camera* CameraAt(float distance)
    {
        GameObject* gameObject = NewGameObject("Looker");
        if (gameObject == nullptr)
            return nullptr;
        core::string error;
        auto* camera =
            static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error.c_str();
        if (camera == nullptr)
            return nullptr;
        camera->SetFov(60.0f);
        TransformSetPosition(TransformGetTransformAccess(TransformOf(*gameObject)),
                             Vector3f(0, 0, -distance));
        return camera;
    }

    // What the camera's cull and node preparation give: the fade of each drawn renderer's node.
    struct Seen
    {
        std::vector<int32_t> renderers;
        std::vector<float> fades;
        bool Has(const Renderer* renderer) const { return FadeOf(renderer) >= -2.0f; }
        float FadeOf(const Renderer* renderer) const
        {
            for (size_t i = 0; i < renderers.size(); ++i)
                if (renderers[i] == renderer->GetInstanceID())
                    return fades[i];
            return -3.0f;
        }
    };
    Seen CullAndPrepare(Camera& camera)
    {
        Seen seen;
        CameraCullResults results;
        EXPECT_TRUE(CameraCull(camera, results, 0));
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodesNow(results.m_Visible, RenderNodePrepareFlags::kNone, queue);
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            seen.renderers.push_back(queue.GetNode(i).rendererInstanceID);
            seen.fades.push_back(queue.GetNode(i).lodFade);
        }
        return seen;
    }

    GfxDeviceNull device;
    TestBoxRenderer* fine = nullptr;
    TestBoxRenderer* coarse = nullptr;
    GameObject* groupObject = nullptr;
};

TEST_F(LODGroupTest, StoredFormListsItsFieldsAndRoundTrips)
{
    LODGroup* source = MakeTwoLevelGroup(LODFadeMode::kCrossFade);
    ASSERT_NE(source, nullptr);
    source->SetLocalReferencePoint(Vector3f(1.0f, 2.0f, 3.0f));
    source->SetSize(4.5f);
    source->SetAnimateCrossFading(true);

    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kTransferCopyState);
    std::vector<std::string> fields;
    TypeTreeIterator root(&tree, 0);
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + " " + it.Type());
    EXPECT_EQ(fields,
              (std::vector<std::string>{"m_LocalReferencePoint Vector3f", "m_Size float", "m_FadeMode int",
                                        "m_AnimateCrossFading bool", "m_LODs vector"}));

    dynamic_array<uint8_t> first(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, first, kTransferCopyState));
    GameObject* other = NewGameObject("Copy");
    ASSERT_NE(other, nullptr);
    LODGroup* copy = AddGroup(*other);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, first, kTransferCopyState));
    EXPECT_EQ(copy->GetLocalReferencePoint().z, 3.0f);
    EXPECT_EQ(copy->GetSize(), 4.5f);
    EXPECT_EQ(copy->GetFadeMode(), LODFadeMode::kCrossFade);
    EXPECT_TRUE(copy->GetAnimateCrossFading());
    ASSERT_EQ(copy->GetLODs().size(), 2u);
    EXPECT_EQ(copy->GetLODs()[1].screenRelativeHeight, 0.1f);
    ASSERT_EQ(copy->GetLODs()[0].renderers.size(), 1u);
    EXPECT_EQ(copy->GetLODs()[0].renderers[0].renderer.GetInstanceID(), fine->GetInstanceID());
    dynamic_array<uint8_t> second(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*copy, second, kTransferCopyState));
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(std::memcmp(second.data(), first.data(), first.size()), 0);
}

TEST_F(LODGroupTest, StoredCountsAndFadeModesAreChecked)
{
    LODGroup* group = MakeTwoLevelGroup(LODFadeMode::kInterpolated);
    ASSERT_NE(group, nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*group, bytes, kTransferCopyState));
    // Copying state leaves the game object out: point (12), size (4), fade mode (4), flag and
    // padding (4), then the LOD count.
    constexpr size_t kFadeModeOffset = 16;
    constexpr size_t kLODCountOffset = 24;
    ASSERT_EQ(bytes[kLODCountOffset], 2u);
    struct Case
    {
        int32_t stored;
        LODFadeMode expected;
    };
    for (const Case& c :
         {Case{0, LODFadeMode::kNone}, Case{1, LODFadeMode::kCrossFade}, Case{2, LODFadeMode::kInterpolated},
          Case{3, LODFadeMode::kNone}, Case{-1, LODFadeMode::kNone}})
    {
        dynamic_array<uint8_t> patched(bytes);
        std::memcpy(patched.data() + kFadeModeOffset, &c.stored, sizeof(c.stored));
        ASSERT_TRUE(ReadObjectFromMemory(*group, patched, kTransferCopyState));
        EXPECT_EQ(group->GetFadeMode(), c.expected) << c.stored;
    }
    // A count the bytes left cannot hold is refused (logged) before anything is sized by it.
    LogCapture capture;
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 1000u})
    {
        capture.Clear();
        dynamic_array<uint8_t> patched(bytes);
        std::memcpy(patched.data() + kLODCountOffset, &count, sizeof(count));
        ReadObjectFromMemory(*group, patched, kTransferCopyState);
        EXPECT_EQ(capture.Count("does not fit the"), 1u) << count;
        EXPECT_LE(group->GetLODs().size(), 2u) << count;
    }
}

TEST_F(LODGroupTest, AnActiveGroupHasARecordAndItsRenderersCarryTheirMasks)
{
    LODGroupManager& manager = *GetLODGroupManager();
    const size_t before = manager.m_Groups.size();
    LODGroup* group = MakeTwoLevelGroup(LODFadeMode::kCrossFade);
    ASSERT_NE(group, nullptr);
    const int32_t index = group->GetLODGroupIndex();
    ASSERT_EQ(manager.m_Groups.size(), before + 1);
    EXPECT_EQ(index, int32_t(before));
    const LODGroupRecord& record = manager.m_Groups[size_t(index)];
    EXPECT_EQ(record.lodCount, 2);
    EXPECT_FLOAT_EQ(record.thresholds[0], 2.0f);
    EXPECT_FLOAT_EQ(record.thresholds[1], 10.0f);
    EXPECT_FLOAT_EQ(record.cullThreshold, 10.0f);
    EXPECT_EQ(fine->GetLODGroup(), &group->GetData());

    struct Expected
    {
        const Renderer* renderer;
        uint8_t mask;
    };
    for (const Expected& e : {Expected{fine, 0x1}, Expected{coarse, 0x2}})
    {
        ASSERT_TRUE(e.renderer->IsInScene());
        const RegistryNode& node = NodeOf(*e.renderer);
        EXPECT_EQ(node.flags & kRegistryNodeLODIndexMask, uint32_t(index));
        EXPECT_EQ(GetNodeLODMask(node), e.mask);
        EXPECT_EQ(RegistryNodeLODFadeMode(node), uint8_t(LODFadeMode::kCrossFade));
        EXPECT_EQ(node.lodGroupIndex, 0u);
    }

    // Scaling and moving the group's transform reach the record through the culling pass.
    Transform& transform = TransformOf(*groupObject);
    TransformSetLocalScale(TransformGetTransformAccess(transform), Vector3f(1.0f, -3.0f, 2.0f));
    TransformSetPosition(TransformGetTransformAccess(transform), Vector3f(5.0f, 0.0f, 0.0f));
    UpdateLODGroupTransforms();
    EXPECT_FLOAT_EQ(manager.m_Groups[size_t(index)].worldSize, 3.0f);
    EXPECT_FLOAT_EQ(manager.m_Groups[size_t(index)].thresholds[0], 6.0f);
    EXPECT_FLOAT_EQ(manager.m_Groups[size_t(index)].worldReferencePoint.x, 5.0f);
}

// The render nodes a cull prepares carry their renderer's LOD mask and the group's fade mode; a
// renderer in no group has both 0.
TEST_F(LODGroupTest, RenderNodesCarryTheirRenderersLODMaskAndFadeMode)
{
    LODGroup* group = MakeTwoLevelGroup(LODFadeMode::kInterpolated);
    ASSERT_NE(group, nullptr);
    // The fine renderer is listed in both levels, the coarse one in the second only.
    dynamic_array<LOD> lods(kMemTempAlloc);
    lods.push_back(MakeLOD(0.5f, 0.5f, {fine}));
    lods.push_back(MakeLOD(0.1f, 0.0f, {coarse, fine}));
    group->SetLODs(lods);
    TestBoxRenderer* loose = AddBoxRenderer("Loose");
    ASSERT_NE(loose, nullptr);
    struct Expected
    {
        const Renderer* renderer;
        uint8_t mask;
        uint8_t fadeMode;
    };
    const Expected expected[] = {
        {fine, 0x3, uint8_t(LODFadeMode::kInterpolated)},
        {coarse, 0x2, uint8_t(LODFadeMode::kInterpolated)},
        {loose, 0x0, 0},
    };
    // At distance 5 the second level is drawn: the coarse and fine renderers (listed there) and the
    // loose one.
    Camera* camera = CameraAt(5.0f);
    ASSERT_NE(camera, nullptr);
    CameraCullResults results;
    ASSERT_TRUE(CameraCull(*camera, results, 0));
    RenderNodeQueue queue(kMemRenderer);
    PrepareRenderNodesNow(results.m_Visible, RenderNodePrepareFlags::kNone, queue);
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.renderer->GetName());
        const RenderNode* found = nullptr;
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            if (queue.GetNode(i).renderer == e.renderer)
                found = &queue.GetNode(i);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->lodMask, e.mask);
        EXPECT_EQ(found->lodFadeMode, e.fadeMode);
    }
    RenderNodeQueueClear(queue, false);
}

TEST_F(LODGroupTest, RemovalMovesTheLastRecordAndClearsTheRenderers)
{
    LODGroupManager& manager = *GetLODGroupManager();
    const size_t before = manager.m_Groups.size();
    LODGroup* first = MakeTwoLevelGroup(LODFadeMode::kNone);
    ASSERT_NE(first, nullptr);
    TestBoxRenderer* firstFine = fine;
    LODGroup* second = MakeTwoLevelGroup(LODFadeMode::kNone);
    ASSERT_NE(second, nullptr);
    TestBoxRenderer* secondCoarse = coarse;
    const int32_t firstIndex = first->GetLODGroupIndex();
    ASSERT_EQ(second->GetLODGroupIndex(), firstIndex + 1);

    // Deactivating the first group's game object takes its record out: the second moves in.
    GameObjectSetActive(*first->GetGameObjectPtr(), false);
    EXPECT_EQ(first->GetLODGroupIndex(), 0);
    EXPECT_EQ(manager.m_Groups.size(), before + 1);
    EXPECT_EQ(second->GetLODGroupIndex(), firstIndex);
    EXPECT_EQ(manager.m_Groups[size_t(firstIndex)].group, &second->GetData());
    EXPECT_EQ(NodeOf(*secondCoarse).flags & kRegistryNodeLODIndexMask, uint32_t(firstIndex));
    EXPECT_EQ(NodeOf(*firstFine).flags & kRegistryNodeLODIndexMask, 0u)
        << "a group out of the manager culls nothing";
    EXPECT_EQ(NodeOf(*firstFine).lodFadeMode, 0u);

    // Active again: a record at the end.
    GameObjectSetActive(*first->GetGameObjectPtr(), true);
    EXPECT_EQ(first->GetLODGroupIndex(), firstIndex + 1);
    EXPECT_EQ(NodeOf(*firstFine).flags & kRegistryNodeLODIndexMask, uint32_t(firstIndex + 1));

    // A destroyed renderer leaves its group; a destroyed group lets its renderers go.
    DestroyObjectImmediately(secondCoarse->GetGameObjectPtr());
    EXPECT_EQ(second->GetData().renderers.size(), 1u);
    EXPECT_EQ(second->GetData().lods[1].renderers[0], nullptr);
    DestroyObjectImmediately(first->GetGameObjectPtr());
    EXPECT_EQ(manager.m_Groups.size(), before + 1);
    EXPECT_EQ(firstFine->GetLODGroup(), nullptr);
    EXPECT_EQ(NodeOf(*firstFine).flags & kRegistryNodeLODIndexMask, 0u);
}

TEST_F(LODGroupTest, ForceLODShowsOneLevelAndRefusesOthers)
{
    LODGroup* group = MakeTwoLevelGroup(LODFadeMode::kNone);
    ASSERT_NE(group, nullptr);
    LogCapture capture;
    group->ForceLOD(1);
    EXPECT_EQ(GetLODGroupManager()->m_Groups[size_t(group->GetLODGroupIndex())].forcedMask, 0x2);
    Camera* near = CameraAt(1.0f);
    ASSERT_NE(near, nullptr);
    Seen seen = CullAndPrepare(*near);
    EXPECT_FALSE(seen.Has(fine));
    EXPECT_TRUE(seen.Has(coarse));
    for (int32_t bad : {2, -2, 9})
    {
        capture.Clear();
        group->ForceLOD(bad);
        EXPECT_EQ(capture.Count("outside the group's"), 1u) << bad;
    }
    group->ForceLOD(-1);
    EXPECT_EQ(GetLODGroupManager()->m_Groups[size_t(group->GetLODGroupIndex())].forcedMask, 0);
}

// Each distance in its own camera (a camera's choice is recomputed at most once a millisecond):
// below 2 / kSizeFactor the fine level, below 10 / kSizeFactor the coarse one, past it nothing.
TEST_F(LODGroupTest, CamerasAtDistancesAcrossEachThresholdSeeTheirLevel)
{
    ASSERT_NE(MakeTwoLevelGroup(LODFadeMode::kNone), nullptr);
    struct Case
    {
        float distance;
        bool fine, coarse;
    };
    const float fineEnd = 2.0f / kSizeFactor;
    const float coarseEnd = 10.0f / kSizeFactor;
    const Case cases[] = {
        {fineEnd * 0.5f, true, false},    {fineEnd * 0.98f, true, false},    {fineEnd * 1.02f, false, true},
        {coarseEnd * 0.98f, false, true}, {coarseEnd * 1.02f, false, false}, {coarseEnd * 3.0f, false, false},
    };
    for (const Case& c : cases)
    {
        Camera* camera = CameraAt(c.distance);
        ASSERT_NE(camera, nullptr);
        const Seen seen = CullAndPrepare(*camera);
        EXPECT_EQ(seen.Has(fine), c.fine) << c.distance;
        EXPECT_EQ(seen.Has(coarse), c.coarse) << c.distance;
        // Without fading every fade is 0.
        for (float fade : seen.fades)
            EXPECT_EQ(fade, 0.0f) << c.distance;
    }

    // Two cameras at once keep their own choices.
    Camera* near = CameraAt(fineEnd * 0.5f);
    Camera* far = CameraAt(coarseEnd * 0.5f);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    const Seen nearSeen = CullAndPrepare(*near);
    const Seen farSeen = CullAndPrepare(*far);
    EXPECT_TRUE(nearSeen.Has(fine));
    EXPECT_FALSE(nearSeen.Has(coarse));
    EXPECT_FALSE(farSeen.Has(fine));
    EXPECT_TRUE(farSeen.Has(coarse));
}

// LOD 0's cross-fade starts at height 0.75 (0.5 + 0.5 x (1 - 0.5)): its width is 2 - 1 / 0.75. Inside
// it both levels draw, the fine one with fade (2 - metric) / width and the coarse one with the rest.
TEST_F(LODGroupTest, CrossFadeGivesBothLevelsTheirFadeAtTheCrossing)
{
    ASSERT_NE(MakeTwoLevelGroup(LODFadeMode::kCrossFade), nullptr);
    const float width = 2.0f - 1.0f / 0.75f;
    struct Case
    {
        float metric;
        bool fading;
    };
    for (const Case& c : {Case{2.0f - width * 0.7f, true}, Case{2.0f - width * 0.2f, true},
                          Case{2.0f - width * 1.5f, false}, Case{2.5f, false}})
    {
        Camera* camera = CameraAt(c.metric / kSizeFactor);
        ASSERT_NE(camera, nullptr);
        const Seen seen = CullAndPrepare(*camera);
        if (!c.fading)
        {
            EXPECT_NE(seen.Has(fine), seen.Has(coarse)) << c.metric << ": one level only";
            for (float fade : seen.fades)
                EXPECT_EQ(fade, 0.0f) << c.metric;
            continue;
        }
        ASSERT_TRUE(seen.Has(fine)) << c.metric;
        ASSERT_TRUE(seen.Has(coarse)) << c.metric;
        const float fade = (2.0f - c.metric) / width;
        EXPECT_NEAR(seen.FadeOf(fine), fade, 1e-3f) << c.metric;
        EXPECT_NEAR(seen.FadeOf(coarse), 1.0f - fade, 1e-3f) << c.metric;
        for (float value : seen.fades)
        {
            EXPECT_NE(value, 0.0f);
            EXPECT_NE(value, 0.5f);
            EXPECT_NE(value, 1.0f);
        }
    }
}

// Interpolated fading: LOD 0 (of two) fades across its whole range, the node's fade is minus the
// group's (one level shown).
TEST_F(LODGroupTest, InterpolatedFadeRunsAcrossTheLevelsRange)
{
    ASSERT_NE(MakeTwoLevelGroup(LODFadeMode::kInterpolated), nullptr);
    for (float metric : {1.25f, 1.5f, 1.9f})
    {
        Camera* camera = CameraAt(metric / kSizeFactor);
        ASSERT_NE(camera, nullptr);
        const Seen seen = CullAndPrepare(*camera);
        ASSERT_TRUE(seen.Has(fine)) << metric;
        EXPECT_FALSE(seen.Has(coarse)) << metric;
        // P is the world size (1) for LOD 0: fade (metric - 1) / (2 - 1).
        EXPECT_NEAR(seen.FadeOf(fine), -(metric - 1.0f), 1e-4f) << metric;
    }
}
} // namespace
