// The renderer component: its stored form, the masking of what it reads, scene membership and the
// transform update that keeps its bounds current.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

namespace
{
// Copying state leaves the component's game object reference out, so the renderer's fields start
// the stream: "m_Enabled", the six mode bytes, padding to 8, the layer mask, the two lightmap
// indices and the two scale-offsets, then the material count.
constexpr size_t kModeBytesOffset = 1;
constexpr size_t kMaterialCountOffset = 48;

class RendererTest : public RendererTestBase
{
};

TEST_F(RendererTest, StoredFormListsEveryFieldAndRoundTripsByteForByte)
{
    TestBoxRenderer* source = AddBoxRenderer("Source");
    ASSERT_NE(source, nullptr);
    source->SetMaterialCount(3);
    source->SetMaterialAt(PPtr<Material>::FromInstanceID(0), 1);
    source->SetCastShadows(2);
    source->SetLightProbeUsage(3);
    source->m_RenderingLayerMask = 0x00F0F0F0u;
    source->m_RendererData.lightmapIndex = 7;
    source->m_RendererData.lightmapST = Vector4f(0.5f, 0.25f, 0.125f, 2.0f);
    source->m_RendererData.staticBatchFirstSubMesh = 1;
    source->m_RendererData.staticBatchSubMeshCount = 2;
    source->SetSortingOrder(-12);

    TypeTree tree;
    BuildObjectTypeTree(*source, tree, kTransferCopyState);
    std::vector<std::string> fields;
    TypeTreeIterator root(&tree, 0);
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + " " + it.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Enabled bool",
                                                "m_CastShadows UInt8",
                                                "m_ReceiveShadows UInt8",
                                                "m_DynamicOccludee UInt8",
                                                "m_MotionVectors UInt8",
                                                "m_LightProbeUsage UInt8",
                                                "m_ReflectionProbeUsage UInt8",
                                                "m_RenderingLayerMask unsigned int",
                                                "m_LightmapIndex UInt16",
                                                "m_LightmapIndexDynamic UInt16",
                                                "m_LightmapTilingOffset Vector4f",
                                                "m_LightmapTilingOffsetDynamic Vector4f",
                                                "m_Materials vector",
                                                "m_StaticBatchInfo StaticBatchInfo",
                                                "m_StaticBatchRoot PPtr<Transform>",
                                                "m_ProbeAnchor PPtr<Transform>",
                                                "m_LightProbeVolumeOverride PPtr<GameObject>",
                                                "m_SortingLayerID int",
                                                "m_SortingLayer SInt16",
                                                "m_SortingOrder SInt16"}));

    dynamic_array<uint8_t> first(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, first, kTransferCopyState));
    EXPECT_EQ(first[kMaterialCountOffset], 3u);
    TestBoxRenderer* copy = AddBoxRenderer("Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, first, kTransferCopyState));
    EXPECT_EQ(copy->GetMaterialCount(), 3);
    EXPECT_EQ(copy->GetCastShadows(), 2u);
    EXPECT_EQ(copy->GetLightProbeUsage(), 3u);
    EXPECT_EQ(copy->m_RenderingLayerMask, 0x00F0F0F0u);
    EXPECT_EQ(copy->m_RendererData.lightmapIndex, 7u);
    EXPECT_EQ(copy->m_RendererData.lightmapST.w, 2.0f);
    EXPECT_EQ(copy->m_RendererData.staticBatchSubMeshCount, 2u);
    EXPECT_EQ(copy->GetSortingOrder(), -12);
    dynamic_array<uint8_t> second(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*copy, second, kTransferCopyState));
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(std::memcmp(second.data(), first.data(), first.size()), 0);
}

TEST_F(RendererTest, StoredModeBytesAreMaskedToTheirWidths)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Masked");
    ASSERT_NE(renderer, nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*renderer, bytes, kTransferCopyState));
    struct Case
    {
        size_t field; // 0 cast shadows ... 5 reflection probe usage
        uint8_t stored;
        uint32_t flagsShift, flagsWidth, expected;
    };
    const Case cases[] = {
        {0, 5, 6, 3, 1},  {0, 0xFF, 6, 3, 3}, {1, 0xFE, 8, 1, 0},  {2, 3, 18, 1, 1},
        {3, 6, 10, 3, 2}, {4, 9, 15, 7, 1},   {4, 0xF8, 15, 7, 0}, {5, 7, 13, 3, 3},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> patched(bytes);
        patched[kModeBytesOffset + c.field] = c.stored;
        ASSERT_TRUE(ReadObjectFromMemory(*renderer, patched, kTransferCopyState));
        EXPECT_EQ((renderer->m_Flags >> c.flagsShift) & c.flagsWidth, c.expected)
            << "field " << c.field << " byte " << int(c.stored);
        // The type bits are never touched by what is read.
        EXPECT_EQ(renderer->GetRendererType(), RendererType::kMeshRenderer);
    }
}

TEST_F(RendererTest, MaterialCountIsBoundedByTheBytesLeft)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Materials");
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*renderer, bytes, kTransferCopyState));
    ASSERT_EQ(bytes[kMaterialCountOffset], 2u);
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 1000u})
    {
        dynamic_array<uint8_t> patched(bytes);
        std::memcpy(patched.data() + kMaterialCountOffset, &count, sizeof(count));
        EXPECT_FALSE(ReadObjectFromMemory(*renderer, patched, kTransferCopyState)) << count;
        EXPECT_LE(size_t(renderer->GetMaterialCount()), bytes.size()) << count;
    }
}

TEST_F(RendererTest, NewRendererHoldsTheDefaultFlags)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Defaults");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->m_Flags & kRendererFlagsConstructedMask,
              uint32_t(RendererType::kMeshRenderer) | 0x4A540u);
    EXPECT_EQ(renderer->GetMaterialCount(), 1); // the reset's one empty slot
    EXPECT_EQ(renderer->m_RendererData.sortingKey, 0x80008000u);
}

TEST_F(RendererTest, MembershipFollowsEnabledActiveAndDestruction)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Member");
    ASSERT_NE(renderer, nullptr);
    RendererRegistry& registry = GetRendererRegistry();
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_EQ(registry.GetNodes()[renderer->GetSceneHandle()].renderer, static_cast<BaseRenderer*>(renderer));
    const size_t nodes = registry.GetNodeCount();

    renderer->SetEnabled(false);
    EXPECT_FALSE(renderer->IsInScene());
    EXPECT_EQ(registry.GetNodeCount(), nodes - 1);
    renderer->SetEnabled(true);
    EXPECT_TRUE(renderer->IsInScene());
    renderer->SetVisibilitySwitch(false);
    EXPECT_FALSE(renderer->IsInScene());
    renderer->SetVisibilitySwitch(true);
    EXPECT_TRUE(renderer->IsInScene());

    GameObject& gameObject = renderer->GetGameObject();
    GameObjectSetActive(gameObject, false);
    EXPECT_FALSE(renderer->IsInScene());
    GameObjectSetActive(gameObject, true);
    EXPECT_TRUE(renderer->IsInScene());
    EXPECT_EQ(registry.GetNodeCount(), nodes);

    DestroyObjectImmediately(&gameObject);
    EXPECT_EQ(registry.GetNodeCount(), nodes - 1);
    for (size_t i = 0; i < registry.GetNodeCount(); ++i)
        EXPECT_NE(registry.GetNodes()[i].renderer, nullptr);
}

TEST_F(RendererTest, EntryQueuedWhileTheRegistryDefersIsCompletedOrCancelled)
{
    RendererRegistry& registry = GetRendererRegistry();
    registry.DeferRegistryChanges(true);
    TestBoxRenderer* kept = AddBoxRenderer("Kept");
    TestBoxRenderer* cancelled = AddBoxRenderer("Cancelled");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(cancelled, nullptr);
    EXPECT_FALSE(kept->IsInScene());
    TransformSetPosition(TransformGetTransformAccess(TransformOf(kept->GetGameObject())), Vector3f(5, 0, 0));
    cancelled->SetEnabled(false);
    const size_t nodes = registry.GetNodeCount();
    registry.DeferRegistryChanges(false);
    registry.ApplyDeferredChanges();
    ASSERT_TRUE(kept->IsInScene());
    EXPECT_FALSE(cancelled->IsInScene());
    EXPECT_EQ(registry.GetNodeCount(), nodes + 1);
    // The applied entry got its kind's interest, so the next update places its bounds.
    RendererRegistryPrepareForCull();
    EXPECT_EQ(registry.GetBounds()[kept->GetSceneHandle()].m_Center, Vector3f(5, 0, 0));
}

TEST_F(RendererTest, PlayerLoopSlotUpdatesAndKeepsThePreviousMatrixOfStillRenderers)
{
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllRenderers);
    ASSERT_NE(slot, nullptr);
    TestBoxRenderer* renderer = AddBoxRenderer("Slot");
    ASSERT_NE(renderer, nullptr);
    RendererTypeUpdateTable& table = *GetRendererUpdateTable();
    const TransformAccess access = TransformGetTransformAccess(TransformOf(renderer->GetGameObject()));

    // Frame 0: the first update since entering the scene starts without motion.
    table.SetCurrentFrame(0);
    table.UpdateAll();
    EXPECT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), 0.0f);
    // Frame 1: moved; the previous matrix keeps the old placement.
    TransformSetPosition(access, Vector3f(3, 0, 0));
    table.SetCurrentFrame(1);
    table.UpdateAll();
    EXPECT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), 3.0f);
    EXPECT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), 0.0f);
    EXPECT_EQ(renderer->GetPreviousMatrixFrame(), 1);
    // Frame 2: still; the previous matrix catches up.
    table.SetCurrentFrame(2);
    table.UpdateAll();
    EXPECT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), 3.0f);
    // The player loop's slot runs the same update.
    TransformSetPosition(access, Vector3f(4, 0, 0));
    slot();
    EXPECT_EQ(GetRendererRegistry().GetBounds()[renderer->GetSceneHandle()].m_Center, Vector3f(4, 0, 0));
}

TEST_F(RendererTest, PreviousMatrixIsTheLastFramesWhileMovingEveryFrame)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Moving");
    ASSERT_NE(renderer, nullptr);
    RendererTypeUpdateTable& table = *GetRendererUpdateTable();
    const TransformAccess access = TransformGetTransformAccess(TransformOf(renderer->GetGameObject()));
    // First update after entering at x = 7: no motion, even though the renderer's data was unset.
    TransformSetPosition(access, Vector3f(7, 0, 0));
    table.SetCurrentFrame(10);
    table.UpdateAll();
    EXPECT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), 7.0f);
    EXPECT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), 7.0f);
    // Moving in every frame: the previous matrix is the one of the frame before.
    const float path[] = {8.0f, 10.0f, 13.0f};
    float last = 7.0f;
    int32_t frame = 11;
    for (float x : path)
    {
        TransformSetPosition(access, Vector3f(x, 0, 0));
        table.SetCurrentFrame(frame++);
        table.UpdateAll();
        EXPECT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), last) << x;
        EXPECT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), x);
        last = x;
    }
    // Read early, then moved again in the same frame: the frame's start stays the previous matrix.
    TransformSetPosition(access, Vector3f(20, 0, 0));
    table.SetCurrentFrame(frame);
    table.UpdateRendererNow(*renderer);
    TransformSetPosition(access, Vector3f(21, 0, 0));
    table.UpdateAll();
    EXPECT_EQ(renderer->m_TransformInfo.previousWorldMatrix.Get(0, 3), 13.0f);
    EXPECT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), 21.0f);
}

TEST_F(RendererTest, LayerOutsideTheMasksCountsAsZero)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Layered");
    ASSERT_NE(renderer, nullptr);
    GameObject& gameObject = renderer->GetGameObject();
    ASSERT_TRUE(GameObjectSetLayer(gameObject, 13));
    EXPECT_EQ(renderer->GetLayer(), 13u);
    // A stored game object may carry any layer value.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(gameObject, bytes, kTransferCopyState));
    bool patched = false;
    for (size_t i = 0; i + 4 <= bytes.size() && !patched; i += 4)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + i, sizeof(value));
        if (value == 13u)
        {
            const uint32_t stored = 40u;
            std::memcpy(bytes.data() + i, &stored, sizeof(stored));
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    ASSERT_TRUE(ReadObjectFromMemory(gameObject, bytes, kTransferCopyState));
    ASSERT_EQ(gameObject.GetLayer(), 40u);
    EXPECT_EQ(renderer->GetLayer(), 0u);
    renderer->SetEnabled(false);
    renderer->SetEnabled(true);
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_EQ(GetRendererRegistry().GetNodes()[renderer->GetSceneHandle()].layer, 0u);
}

TEST_F(RendererTest, TransformChangeUpdatesBoundsBeforeCulling)
{
    GameObject* parent = NewGameObject("Parent");
    ASSERT_NE(parent, nullptr);
    TestBoxRenderer* renderer = AddBoxRenderer("Moving", parent);
    ASSERT_NE(renderer, nullptr);
    RendererRegistry& registry = GetRendererRegistry();
    RendererRegistryPrepareForCull();
    const int32_t handle = renderer->GetSceneHandle();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(registry.GetBounds()[handle].m_Center, Vector3f(0, 0, 0));

    // Moving the parent moves the renderer; nothing changes until the update runs.
    TransformSetPosition(TransformGetTransformAccess(TransformOf(*parent)), Vector3f(10, 0, 0));
    EXPECT_EQ(registry.GetBounds()[handle].m_Center, Vector3f(0, 0, 0));
    RendererRegistryPrepareForCull();
    EXPECT_EQ(registry.GetBounds()[handle].m_Center, Vector3f(10, 0, 0));
    EXPECT_EQ(registry.GetBounds()[handle].m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), 10.0f);

    // Scaling the child scales the bounds; a single renderer can be brought up to date alone.
    TransformSetLocalScale(TransformGetTransformAccess(TransformOf(renderer->GetGameObject())),
                           Vector3f(2, 2, 2));
    GetRendererUpdateTable()->UpdateRendererNow(*renderer);
    EXPECT_EQ(registry.GetBounds()[handle].m_Extent, Vector3f(1, 1, 1));
}

// Renderers in the scene are known to mip streaming: its start registers those already there,
// later ones register on entering, and leaving (disabled, inactive, destroyed) unregisters them.
TEST_F(RendererTest, MipStreamingKnowsTheRenderersInTheScene)
{
    const bool ownManager = GetTextureStreamingManagerPtr() == nullptr;
    if (ownManager)
        CreateTextureStreamingManager();
    TextureStreamingManager* streaming = GetTextureStreamingManagerPtr();
    ASSERT_NE(streaming, nullptr);
    ASSERT_FALSE(streaming->IsStarted());
    TestBoxRenderer* early = AddBoxRenderer("Early");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->GetTextureStreamingIndex(), -1) << "nothing registers before streaming starts";
    const int before = streaming->GetData().GetRendererCount();
    streaming->SetActive(true);
    EXPECT_GE(early->GetTextureStreamingIndex(), 0) << "the start registers the renderers in the scene";
    TestBoxRenderer* late = AddBoxRenderer("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_GE(late->GetTextureStreamingIndex(), 0);
    EXPECT_EQ(streaming->GetData().GetRendererCount(), before + 2);

    late->SetEnabled(false);
    EXPECT_EQ(late->GetTextureStreamingIndex(), -1);
    GameObjectSetActive(early->GetGameObject(), false);
    EXPECT_EQ(early->GetTextureStreamingIndex(), -1);
    EXPECT_EQ(streaming->GetData().GetRendererCount(), before);
    late->SetEnabled(true);
    EXPECT_GE(late->GetTextureStreamingIndex(), 0);
    DestroyObjectImmediately(&late->GetGameObject());
    EXPECT_EQ(streaming->GetData().GetRendererCount(), before);
    streaming->SetActive(false);
    if (ownManager)
        DestroyTextureStreamingManager();
}

// The placement getters bring the renderer up to date first: a move is seen before any update ran.
TEST_F(RendererTest, PlacementGettersReadTheRendererUpToDate)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Placed");
    ASSERT_NE(renderer, nullptr);
    RendererRegistryPrepareForCull();
    const TransformAccess access = TransformGetTransformAccess(TransformOf(renderer->GetGameObject()));
    TransformSetPosition(access, Vector3f(0, 4, 0));
    EXPECT_EQ(renderer->m_TransformInfo.worldAABB.m_Center, Vector3f(0, 0, 0)) << "no update ran yet";
    EXPECT_EQ(renderer->GetUpdatedWorldBounds().m_Center, Vector3f(0, 4, 0));

    TransformSetPosition(access, Vector3f(0, 0, 6));
    EXPECT_EQ(renderer->GetUpdatedWorldMatrix().Get(2, 3), 6.0f);

    renderer->box = AABB(Vector3f(1, 0, 0), Vector3f(2, 2, 2));
    TransformSetLocalScale(access, Vector3f(3, 3, 3));
    const AABB local = renderer->GetUpdatedLocalBounds();
    EXPECT_EQ(local.m_Center, Vector3f(1, 0, 0));
    EXPECT_EQ(local.m_Extent, Vector3f(2, 2, 2));
    EXPECT_EQ(renderer->m_TransformInfo.worldAABB.m_Extent, Vector3f(6, 6, 6));
}

// The free bounds queries: the world bounds after a move no update has seen yet, and the local
// bounds of a game object's renderer (false, the output untouched, without one).
TEST_F(RendererTest, BoundsQueriesReadTheRendererOrAnswerNone)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Queried");
    ASSERT_NE(renderer, nullptr);
    renderer->box = AABB(Vector3f(1, 0, 0), Vector3f(2, 2, 2));
    RendererRegistryPrepareForCull();
    TransformSetPosition(TransformGetTransformAccess(TransformOf(renderer->GetGameObject())), Vector3f(0, 5, 0));
    EXPECT_EQ(RendererGetWorldBounds(*renderer).m_Center, Vector3f(1, 5, 0));

    AABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    ASSERT_TRUE(GameObjectGetRendererBounds(renderer->GetGameObject(), out));
    EXPECT_EQ(out.m_Center, Vector3f(1, 0, 0)) << "local, not world";
    EXPECT_EQ(out.m_Extent, Vector3f(2, 2, 2));

    GameObject* bare = NewGameObject("Bare");
    AABB untouched(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(GameObjectGetRendererBounds(*bare, untouched));
    EXPECT_EQ(untouched.m_Center, Vector3f(9, 9, 9));
}

// A renderer whose game object carries a message listener, and an event listener on the renderer
// that logs the event codes into the same log.
class RendererVisibilityTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        Log().clear();
    }
    void TearDown() override
    {
        for (Renderer* renderer : listened)
            CallbackListClear(renderer->GetEventList());
        std::vector<std::string>().swap(Log());
        RendererTestBase::TearDown();
    }
    static std::vector<std::string>& Log() { return RendererMessageListener::Log(); }
    static void OnEvent(void*, Object*, ObjectEventKind kind)
    {
        Log().push_back("event " + std::to_string(int(kind)));
    }
    TestBoxRenderer* AddListenedRenderer(const char* name, bool withMessageListener = true)
    {
        TestBoxRenderer* renderer = AddBoxRenderer(name);
        if (renderer == nullptr)
            return nullptr;
        if (withMessageListener)
        {
            EXPECT_NE(AddListener(renderer->GetGameObject()), nullptr);
        }
        EXPECT_TRUE(CallbackListAdd(renderer->GetEventList(), &OnEvent, nullptr));
        listened.push_back(renderer);
        return renderer;
    }
    static Component* AddListener(GameObject& gameObject)
    {
        core::string error;
        return AddComponent(gameObject, RendererMessageListener::GetClassRuntimeType(), nullptr, &error);
    }
    // The registry's report that the renderer was seen by a camera this frame.
    static void Seen(const Renderer& renderer)
    {
        const uint32_t handle = uint32_t(renderer.GetSceneHandle());
        GetRendererRegistry().NotifyBecameVisible(nullptr, 0, &handle, 1);
    }
    using Strings = std::vector<std::string>;
    std::vector<Renderer*> listened;
};

// Became visible: bit 12, listeners with code 0, then the message; became invisible: bit 12
// cleared, the message, then the listeners with code 1. The registry drives both, once each.
TEST_F(RendererVisibilityTest, VisibilityMessagesAndEventsComeInTheirOrder)
{
    TestBoxRenderer* renderer = AddListenedRenderer("Seen");
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_FALSE(renderer->IsVisible());
    Seen(*renderer);
    Seen(*renderer); // a second camera the same frame
    EXPECT_EQ(Log(), (Strings{"event 0", "OnBecameVisible"}));
    EXPECT_NE(renderer->m_Flags & kRendererFlagsVisible, 0u);
    EXPECT_EQ(renderer->GetRendererType(), RendererType::kMeshRenderer); // the flag leaves the type alone
    RendererRegistryNotifyInvisible();                                   // seen this frame: stays visible
    EXPECT_EQ(Log().size(), 2u);
    RendererRegistryNotifyInvisible(); // not seen in the frame that ended
    EXPECT_EQ(Log(), (Strings{"event 0", "OnBecameVisible", "OnBecameInvisible", "event 1"}));
    EXPECT_FALSE(renderer->IsVisible());
    RendererRegistryNotifyInvisible();
    EXPECT_EQ(Log().size(), 4u);
}

// Leaving the scene while visible runs became invisible after the node is gone, once; a renderer
// that was never visible hears nothing when it leaves.
TEST_F(RendererVisibilityTest, LeavingTheSceneWhileVisibleBecomesInvisibleOnce)
{
    const struct
    {
        const char* how;
        bool seen;
    } kCases[] = {{"disabled", true}, {"deactivated", true}, {"hidden", true}, {"disabled", false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.how << (c.seen ? " after being seen" : " unseen"));
        Log().clear();
        TestBoxRenderer* renderer = AddListenedRenderer(c.how);
        ASSERT_NE(renderer, nullptr);
        if (c.seen)
            Seen(*renderer);
        Log().clear();
        static Renderer* s_Leaving = nullptr;
        static bool s_NodeGoneFirst = false;
        s_Leaving = renderer;
        s_NodeGoneFirst = false;
        auto leave = [&]()
        {
            if (std::string(c.how) == "disabled")
                renderer->SetEnabled(false);
            else if (std::string(c.how) == "deactivated")
                GameObjectSetActive(renderer->GetGameObject(), false);
            else
                renderer->SetVisibilitySwitch(false);
        };
        ASSERT_TRUE(CallbackListAdd(
            renderer->GetEventList(),
            [](void*, Object*, ObjectEventKind)
            {
                const RendererRegistry& registry = GetRendererRegistry();
                bool found = false;
                for (size_t i = 0; i < registry.GetNodeCount(); ++i)
                    found |= registry.GetNodes()[i].renderer == static_cast<BaseRenderer*>(s_Leaving);
                s_NodeGoneFirst = !found && s_Leaving->GetSceneHandle() == -1;
            },
            nullptr));
        leave();
        EXPECT_FALSE(renderer->IsInScene());
        const Strings expected = c.seen ? Strings{"OnBecameInvisible", "event 1"} : Strings{};
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(s_NodeGoneFirst, c.seen);
        EXPECT_FALSE(renderer->IsVisible());
        RendererRegistryNotifyInvisible();
        RendererRegistryNotifyInvisible();
        EXPECT_EQ(Log().size(), c.seen ? 2u : 0u) << "the registry forgot the renderer";
    }
}

// Destroying the game object of a visible renderer takes it out of the registry; the frame's end
// then finds nothing left to tell.
TEST_F(RendererVisibilityTest, DestroyingAVisibleRendererLeavesNoNodeBehind)
{
    TestBoxRenderer* renderer = AddListenedRenderer("Doomed");
    ASSERT_NE(renderer, nullptr);
    Seen(*renderer);
    ASSERT_TRUE(renderer->IsVisible());
    listened.clear(); // its event list goes with it
    const BaseRenderer* gone = renderer;
    Log().clear();
    DestroyObjectImmediately(&renderer->GetGameObject());
    const RendererRegistry& registry = GetRendererRegistry();
    for (size_t i = 0; i < registry.GetNodeCount(); ++i)
        EXPECT_NE(registry.GetNodes()[i].renderer, gone);
    EXPECT_LE(std::count(Log().begin(), Log().end(), "OnBecameInvisible"), 1);
    const size_t heard = Log().size();
    RendererRegistryNotifyInvisible();
    RendererRegistryNotifyInvisible();
    EXPECT_EQ(Log().size(), heard);
}

// Node flag 28 follows whether the game object handles "OnWillRenderObject", at entry and when a
// handler comes or goes; the cull sends the message to the visible renderers that want it, and its
// last step brings moved renderers up to date.
TEST_F(RendererVisibilityTest, TheCullSendsWillRenderObjectAndUpdatesRenderers)
{
    TestBoxRenderer* wants = AddListenedRenderer("Wants");
    TestBoxRenderer* plain = AddListenedRenderer("Plain", false);
    ASSERT_NE(wants, nullptr);
    ASSERT_NE(plain, nullptr);
    RendererRegistry& registry = GetRendererRegistry();
    auto flag28 = [&](const Renderer& r) {
        return (registry.GetNode(size_t(r.GetSceneHandle())).flags & kRegistryNodeWantsWillRenderObject) != 0;
    };
    EXPECT_TRUE(flag28(*wants));
    EXPECT_FALSE(flag28(*plain));
    Component* late = AddListener(plain->GetGameObject());
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(flag28(*plain));
    DestroyObjectImmediately(late);
    EXPECT_FALSE(flag28(*plain));
    // Re-entering the scene keeps the flag from the game object.
    wants->SetEnabled(false);
    wants->SetEnabled(true);
    EXPECT_TRUE(flag28(*wants));

    CullingParameters parameters;
    const Plane planes[] = {Plane(-1, 0, 0, 50)}; // x <= 50
    SetCullingPlanes(parameters, Vector3f(), false, planes, 1);
    parameters.scene.sceneCullingMask = ~0ull;
    Log().clear();
    {
        CullResults results;
        PrepareCullingInput(results, registry, nullptr, nullptr);
        // Moved after the input was read: the cull's last step updates the bounds.
        TransformSetPosition(TransformGetTransformAccess(TransformOf(plain->GetGameObject())),
                             Vector3f(7, 0, 0));
        CullScene(parameters, results);
        // Both come into view (their listeners hear it, and the one with a handler gets the
        // message) before the wish is answered.
        EXPECT_EQ(Log(), (Strings{"event 0", "event 0", "OnBecameVisible", "OnWillRenderObject"}));
        EXPECT_EQ(registry.GetBounds()[plain->GetSceneHandle()].m_Center, Vector3f(7, 0, 0));
    }
    // Outside the planes: no message (and still visible this frame: no second notice).
    Log().clear();
    TransformSetPosition(TransformGetTransformAccess(TransformOf(wants->GetGameObject())),
                         Vector3f(99, 0, 0));
    {
        CullResults results;
        PrepareCullingInput(results, registry, nullptr, nullptr);
        CullScene(parameters, results);
        EXPECT_TRUE(Log().empty());
    }
    // Two frame ends leave nothing visible, so nothing logs its leaving once the fixture tears down.
    RendererRegistryNotifyInvisible();
    RendererRegistryNotifyInvisible();
}

// -1 and 0 to 65535 are stored (65535 and -1 read back as none); anything else stores none with an
// error; a kind other than 0 (baked) and 1 (real-time) changes nothing.
namespace
{
// A sorting group that only records its refreshes.
class RecordingSortingGroup : public SortingGroup
{
public:
    void RefreshSortingGroup() override { ++refreshes; }
    Vector3f GetSortingWorldPosition() const override { return Vector3f(0, 0, 0); }
    bool IsSortingGroupEnabledAndActive() const override { return true; }
    GameObject* GetSortingGroupParentObject() const override { return nullptr; }
    int refreshes = 0;
};
} // namespace

// A new sorting key re-sorts the renderer's sorting group; a renderer in none, or an order that
// does not change, sorts nothing.
TEST_F(RendererTest, SortingKeyChangesResortTheRenderersSortingGroup)
{
    SortingGroupManager* manager = GetSortingGroupManagerPtr();
    ASSERT_NE(manager, nullptr);
    RecordingSortingGroup group;
    manager->AddGroup(group);
    TestBoxRenderer* renderer = AddBoxRenderer("Grouped");
    ASSERT_NE(renderer, nullptr);
    struct Case
    {
        const char* what;
        bool inGroup;
        bool byLayer; // through the layer id (0) instead of the order
        int16_t order;
        int refreshes;
    };
    const Case cases[] = {
        {"outside every group", false, false, 4, 0},
        {"a new order in the group", true, false, 5, 1},
        {"the same order again", true, false, 5, 0},
        {"a layer set in the group", true, true, 5, 1},
    };
    for (const Case& c : cases)
    {
        renderer->SetSortingGroupID(c.inGroup ? group.GetSortingGroupIndex() : kNoSortingGroup);
        group.refreshes = 0;
        if (c.byLayer)
            renderer->SetSortingLayerID(0);
        else
            renderer->SetSortingOrder(c.order);
        EXPECT_EQ(renderer->m_RendererData.sortingKey, MakeRendererSortingKey(0, c.order)) << c.what;
        manager->Update();
        EXPECT_EQ(group.refreshes, c.refreshes) << c.what;
    }
    renderer->SetSortingGroupID(kNoSortingGroup);
    manager->RemoveGroup(group);
}

TEST_F(RendererTest, LightmapIndexOutOfRangeStoresNoneWithAnError)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Lightmapped");
    ASSERT_NE(renderer, nullptr);
    const struct
    {
        int32_t value, which, readBack;
        size_t errors;
    } kCases[] = {
        {7, 0, 7, 0}, {65535, 0, -1, 0}, {-1, 0, -1, 0}, {70000, 0, -1, 1},
        {3, 1, 3, 0}, {-5, 1, -1, 1},    {0, 1, 0, 0},   {65536, 1, -1, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " kind " << c.which);
        renderer->SetLightmapIndex(42, 0);
        renderer->SetLightmapIndex(42, 1);
        LogCapture capture;
        renderer->SetLightmapIndex(c.value, c.which);
        EXPECT_EQ(renderer->GetLightmapIndex(c.which), c.readBack);
        EXPECT_EQ(capture.Count("Lightmap index must be less than 65535"), c.errors);
        EXPECT_EQ(renderer->GetLightmapIndex(1 - c.which), 42) << "the other index stays";
    }
    renderer->SetLightmapIndex(42, 0);
    renderer->SetLightmapIndex(42, 1);
    renderer->SetLightmapIndex(5, 2);
    EXPECT_EQ(renderer->GetLightmapIndex(0), 42);
    EXPECT_EQ(renderer->GetLightmapIndex(1), 42);
}

// Sorting layers by unique id and by name through the tag manager's list (Back 7, Default 0,
// Front 9): the value counts from the default layer and feeds the sorting key; an unknown id is
// refused; an unknown or empty name means the default layer; the stored id is never rewritten.
TEST_F(RendererTest, SortingLayersByIdAndByName)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Sorted");
    ASSERT_NE(renderer, nullptr);
    renderer->SetSortingOrder(3);

    // Without a tag manager only the default layer exists.
    Object* previous = GetManagerFromContext(kManagerTagManager);
    SetManagerInContext(kManagerTagManager, nullptr);
    {
        LogCapture capture;
        renderer->SetSortingLayerID(9);
        EXPECT_EQ(capture.Count("Invalid layer id"), 1u);
        renderer->SetSortingLayerID(0);
        EXPECT_EQ(capture.Count("Invalid layer id"), 1u);
        EXPECT_EQ(renderer->GetSortingLayerName(), core::string("<unknown layer>"));
    }

    auto* manager = static_cast<TagManager*>(ProduceObjectFromType(Object::GetClassRuntimeType(),
                                                                   TagManager::GetClassRuntimeType(), 0,
                                                                   kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(manager, nullptr);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    auto putInt = [&](int32_t v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        for (int i = 0; i < 4; ++i)
            stored.push_back(p[i]);
    };
    auto putString = [&](const std::string& text)
    {
        putInt(int32_t(text.size()));
        for (char ch : text)
            stored.push_back(uint8_t(ch));
        while (stored.size() % 4 != 0)
            stored.push_back(0);
    };
    putInt(0); // no user tags
    const char* const builtinLayers[] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    putInt(32);
    for (int i = 0; i < 32; ++i)
        putString(i < 6 ? builtinLayers[i] : "");
    const std::pair<const char*, int32_t> layers[] = {{"Back", 7}, {"Default", 0}, {"Front", 9}};
    putInt(3);
    for (const auto& [name, id] : layers)
    {
        putString(name);
        putInt(id);
    }
    ASSERT_TRUE(ReadObjectFromMemory(*manager, stored, 0));
    ASSERT_EQ(manager->GetSortingLayerCount(), 3u);
    SetManagerInContext(kManagerTagManager, manager);

    const struct
    {
        bool byName;
        const char* name;
        int32_t id;
        int16_t value;
        const char* readName;
        int32_t readId;
        size_t errors;
    } kCases[] = {
        {false, nullptr, 9, 1, "Front", 9, 0},     {false, nullptr, 7, -1, "Back", 7, 0},
        {false, nullptr, 12345, -1, "Back", 7, 1}, // refused: the layer stays
        {false, nullptr, 0, 0, "Default", 0, 0},   {true, "Front", 0, 1, "Front", 9, 0},
        {true, "Nowhere", 0, 0, "Default", 0, 0},  {true, "Back", 0, -1, "Back", 7, 0},
        {true, "", 0, 0, "Default", 0, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.byName ? c.name : std::to_string(c.id).c_str());
        LogCapture capture;
        if (c.byName)
            renderer->SetSortingLayerName(core::string(c.name));
        else
            renderer->SetSortingLayerID(c.id);
        EXPECT_EQ(renderer->GetSortingLayer(), c.value);
        EXPECT_EQ(renderer->m_RendererData.sortingKey, MakeRendererSortingKey(c.value, 3));
        EXPECT_EQ(renderer->GetSortingLayerName(), core::string(c.readName));
        EXPECT_EQ(renderer->GetSortingLayerID(), c.readId);
        EXPECT_EQ(renderer->GetStoredSortingLayerID(), 0);
        EXPECT_EQ(
            capture.Count("Invalid layer id. Please use the unique id of the layer (which is not the same "
                          "as its index in the list)."),
            c.errors);
    }
    SetManagerInContext(kManagerTagManager, previous);
    DeleteObjectInternal(manager);
}
} // namespace

namespace
{
// Job data of a test kind: the default layout plus a count of the renderers the update saw.
struct CountingJobData : RendererUpdateJobData
{
    int32_t seen = 0;
};
struct JobDataLog
{
    std::vector<std::string> events;
    std::vector<int32_t> frames;
    std::vector<const RendererRegistry*> scenes;
    int32_t live = 0;
};
JobDataLog* s_JobLog = nullptr;

RendererUpdateJobData* CreateCounting(RendererRegistry&, MemLabelId)
{
    s_JobLog->events.push_back("create");
    ++s_JobLog->live;
    return new CountingJobData();
}
RendererUpdateJobData* CreateCountingForOne(RendererRegistry* scene, Renderer&, MemLabelId)
{
    s_JobLog->events.push_back(scene != nullptr ? "create one in scene" : "create one outside");
    ++s_JobLog->live;
    return new CountingJobData();
}
void DestroyCounting(RendererUpdateJobData* data, MemLabelId)
{
    s_JobLog->events.push_back("destroy " + std::to_string(static_cast<CountingJobData*>(data)->seen));
    --s_JobLog->live;
    delete static_cast<CountingJobData*>(data);
}
void CountingUpdate(const RendererUpdateJobData& data, RendererType type, const TransformAccess* transforms,
                    const uint64_t* changeBits, size_t count)
{
    auto& counting = const_cast<CountingJobData&>(static_cast<const CountingJobData&>(data));
    counting.seen += int32_t(count);
    s_JobLog->frames.push_back(data.currentFrame);
    s_JobLog->scenes.push_back(data.scene);
    RendererDefaultTransformUpdate(data, type, transforms, changeBits, count);
}
void HookA(RendererRegistry& scene, int32_t frame)
{
    s_JobLog->events.push_back("hook mesh " + std::to_string(frame));
    s_JobLog->scenes.push_back(&scene);
}
void HookB(RendererRegistry&, int32_t frame)
{
    s_JobLog->events.push_back("hook line " + std::to_string(frame));
}

// The mesh kind re-registered with the counting job data for the test, the default update after it.
class RendererJobDataTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        s_JobLog = &log;
        table = GetRendererUpdateTable();
        table->UnregisterType(RendererType::kMeshRenderer);
        table->UnregisterType(RendererType::kLineRenderer);
    }
    void TearDown() override
    {
        table->UnregisterType(RendererType::kMeshRenderer);
        table->UnregisterType(RendererType::kLineRenderer);
        table->RegisterType(RendererType::kMeshRenderer, &RendererDefaultTransformUpdate);
        table->RegisterType(RendererType::kLineRenderer, &RendererDefaultTransformUpdate);
        s_JobLog = nullptr;
        RendererTestBase::TearDown();
    }
    JobDataLog log;
    RendererTypeUpdateTable* table = nullptr;
};

TEST_F(RendererJobDataTest, KindsJobDataIsMadeStampedAndFreedAroundItsUpdate)
{
    RendererJobDataCallbacks callbacks;
    callbacks.create = &CreateCounting;
    EXPECT_FALSE(table->RegisterType(RendererType::kMeshRenderer, &CountingUpdate, 0, &callbacks));
    callbacks.destroy = &DestroyCounting;
    ASSERT_TRUE(table->RegisterType(RendererType::kMeshRenderer, &CountingUpdate, 0, &callbacks));

    TestBoxRenderer* first = AddBoxRenderer("First");
    TestBoxRenderer* second = AddBoxRenderer("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    table->SetCurrentFrame(5);
    table->UpdateAll();
    EXPECT_EQ(log.events, (std::vector<std::string>{"create", "destroy 2"}));
    EXPECT_EQ(log.frames, (std::vector<int32_t>{5}));
    EXPECT_EQ(log.scenes, (std::vector<const RendererRegistry*>{&GetRendererRegistry()}));
    EXPECT_EQ(log.live, 0);

    // Without a single-renderer form the kind is not brought up to date on demand.
    TransformSetPosition(TransformGetTransformAccess(TransformOf(first->GetGameObject())), Vector3f(2, 0, 0));
    table->UpdateRendererNow(*first);
    EXPECT_EQ(first->m_TransformInfo.worldMatrix.Get(0, 3), 0.0f);
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(RendererJobDataTest, SingleRendererJobDataKnowsWhetherTheRendererIsInTheScene)
{
    RendererJobDataCallbacks callbacks{&CreateCounting, &CreateCountingForOne, &DestroyCounting};
    ASSERT_TRUE(table->RegisterType(RendererType::kMeshRenderer, &CountingUpdate, 0, &callbacks));
    TestBoxRenderer* renderer = AddBoxRenderer("One");
    ASSERT_NE(renderer, nullptr);
    table->SetCurrentFrame(3);
    TransformSetPosition(TransformGetTransformAccess(TransformOf(renderer->GetGameObject())),
                         Vector3f(2, 0, 0));
    table->UpdateRendererNow(*renderer);
    EXPECT_EQ(renderer->m_TransformInfo.worldMatrix.Get(0, 3), 2.0f);
    // Up to date now: asking again does nothing.
    table->UpdateRendererNow(*renderer);
    renderer->SetEnabled(false);
    ASSERT_FALSE(renderer->IsInScene());
    table->UpdateRendererNow(*renderer); // outside the scene: no interest bit, so updated every time
    EXPECT_EQ(log.events, (std::vector<std::string>{"create one in scene", "destroy 1", "create one outside",
                                                    "destroy 1"}));
    EXPECT_EQ(log.scenes, (std::vector<const RendererRegistry*>{&GetRendererRegistry(), nullptr}));
    EXPECT_EQ(log.live, 0);
}

TEST_F(RendererJobDataTest, FrameHooksRunInKindOrderForRegisteredKindsOnly)
{
    table->SetFrameHook(RendererType::kMeshRenderer, &HookA); // not registered: ignored
    ASSERT_TRUE(table->RegisterType(RendererType::kLineRenderer, &RendererDefaultTransformUpdate));
    ASSERT_TRUE(table->RegisterType(RendererType::kMeshRenderer, &RendererDefaultTransformUpdate));
    table->SetCurrentFrame(9);
    table->RunFrameHooks(GetRendererRegistry());
    EXPECT_TRUE(log.events.empty());
    table->SetFrameHook(RendererType::kLineRenderer, &HookB);
    table->SetFrameHook(RendererType::kMeshRenderer, &HookA);
    table->RunFrameHooks(GetRendererRegistry());
    EXPECT_EQ(log.events, (std::vector<std::string>{"hook mesh 9", "hook line 9"}));
    EXPECT_EQ(log.scenes, (std::vector<const RendererRegistry*>{&GetRendererRegistry()}));
    // The player loop's step runs them before the updates.
    log.events.clear();
    table->SetFrameHook(RendererType::kLineRenderer, nullptr);
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllRenderers)();
    EXPECT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].rfind("hook mesh ", 0), 0u);
}
} // namespace
