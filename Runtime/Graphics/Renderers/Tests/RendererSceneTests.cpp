// What a renderer keeps current while it is in the renderer scene: its probe-anchor references,
// the per-game-object renderer count with the parent-hierarchy interest, the node's layer, the
// material slots' bounds and the transform a statically batched renderer draws with.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ProbeAnchorServices.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/LogCapture.h"

namespace
{
// References per anchor as the renderers hand them over.
std::map<int32_t, int32_t>& AnchorCounts()
{
    // operator[] adds a missing ID with 0, so an anchor that was never handed over reads as 0, and
    // one released more often than added goes negative instead of being hidden.
    static std::map<int32_t, int32_t> counts;
    return counts;
}

// The entries are matched by position: the first takes a reference, the second gives it back. The
// lambdas capture nothing, as they have to convert to plain function pointers, and therefore reach
// the counts through AnchorCounts.
const ProbeAnchorServices kRecordingAnchors = {
    [](int32_t id) { ++AnchorCounts()[id]; },
    [](int32_t id) { --AnchorCounts()[id]; },
};

// Swaps the probe-anchor services for the recording ones while a test runs, so that a test can
// read how many references the renderers hold on an anchor.
class RendererSceneTest : public RendererTestBase
{
protected:
    void SetUp() override
    {
        RendererTestBase::SetUp();
        // The map is static and outlives a single test, so it is emptied before the recording
        // services go in.
        AnchorCounts().clear();
        previous = GetProbeAnchorServices();
        SetProbeAnchorServices(&kRecordingAnchors);
    }
    void TearDown() override
    {
        // The earlier services return before the base class tears down; calls made from then on no
        // longer reach the recording map.
        SetProbeAnchorServices(previous);
        RendererTestBase::TearDown();
        AnchorCounts().clear();
    }
    int32_t Count(Transform* anchor) { return AnchorCounts()[anchor->GetInstanceID()]; }
    Transform* NewAnchor(const char* name) { return &TransformOf(*NewGameObject(name)); }
    bool HasParentInterest(GameObject& gameObject)
    {
        // Fetched on each call rather than kept, since a transform's hierarchy and index can
        // change when it is reparented.
        const TransformAccess access = TransformOf(gameObject).GetAccess();
        return TransformHierarchyChangeDispatch::GetSystemInterested(access.hierarchy, access.index,
                                                                     Renderer::GetParentHierarchySystem());
    }

    // The services that were installed before SetUp, not owned here and put back by TearDown.
    const ProbeAnchorServices* previous = nullptr;
};

// A renderer holds one reference on its anchor while it is in the scene and none while it is out,
// whichever way it leaves: disabled, hidden or with its game object inactive.
TEST_F(RendererSceneTest, AnchorReferencesFollowMembershipAndReturnToZero)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Anchored");
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->IsInScene());
    Transform* first = NewAnchor("First");
    Transform* second = NewAnchor("Second");

    renderer->SetProbeAnchor(PPtr<Transform>(first));
    EXPECT_EQ(Count(first), 1);
    // Moves the reference: the old anchor is released and the new one taken, so the counts go from
    // 1 and 0 to 0 and 1.
    renderer->SetProbeAnchor(PPtr<Transform>(second));
    EXPECT_EQ(Count(first), 0);
    EXPECT_EQ(Count(second), 1);

    struct Step
    {
        const char* name;
        void (*apply)(TestBoxRenderer&);
        int32_t expected;
    };
    // The steps build on each other, so their order matters. Setting the anchor while disabled
    // must not take a reference; if it did, enabling would bring the count to 2 instead of 1.
    const Step steps[] = {
        {"disabled", [](TestBoxRenderer& r) { r.SetEnabled(false); }, 0},
        {"anchor set outside the scene", [](TestBoxRenderer& r) { r.SetProbeAnchor(r.m_ProbeAnchor); }, 0},
        {"enabled", [](TestBoxRenderer& r) { r.SetEnabled(true); }, 1},
        {"hidden", [](TestBoxRenderer& r) { r.SetVisibilitySwitch(false); }, 0},
        {"shown", [](TestBoxRenderer& r) { r.SetVisibilitySwitch(true); }, 1},
        {"inactive", [](TestBoxRenderer& r) { GameObjectSetActive(r.GetGameObject(), false); }, 0},
        {"active", [](TestBoxRenderer& r) { GameObjectSetActive(r.GetGameObject(), true); }, 1},
    };
    for (const Step& step : steps)
    {
        step.apply(*renderer);
        EXPECT_EQ(Count(second), step.expected) << step.name;
    }
    DestroyObjectImmediately(&renderer->GetGameObject());
    // Walks all recorded anchors, so a leftover reference on the first one, or a release too many
    // that leaves -1, fails too.
    for (const auto& [id, count] : AnchorCounts())
        EXPECT_EQ(count, 0) << "anchor " << id;
}

// A streamed read names a new anchor: a renderer in the scene moves its reference in the awake
// hook; one entering the scene in that hook registers the new anchor once.
TEST_F(RendererSceneTest, AwakeAfterAReadMovesTheReferenceOnce)
{
    Transform* before = NewAnchor("Before");
    Transform* after = NewAnchor("After");
    TestBoxRenderer* source = AddBoxRenderer("Source");
    ASSERT_NE(source, nullptr);
    // The source is in the scene itself and keeps its reference on the new anchor, so the counts
    // of that anchor below start from 1.
    source->SetProbeAnchor(PPtr<Transform>(after));
    ASSERT_EQ(Count(after), 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, kTransferCopyState));

    TestBoxRenderer* inScene = AddBoxRenderer("InScene");
    ASSERT_NE(inScene, nullptr);
    inScene->SetProbeAnchor(PPtr<Transform>(before));
    ASSERT_EQ(Count(before), 1);
    ASSERT_TRUE(ReadObjectFromMemory(*inScene, bytes, kTransferCopyState));
    // Between the read and the awake hook the anchor field already names the new anchor, while the
    // reference is still held on the old one. The previous ID remembers which one to release.
    EXPECT_EQ(inScene->GetPreviousProbeAnchorID(), before->GetInstanceID());
    EXPECT_EQ(inScene->m_ProbeAnchor.GetInstanceID(), after->GetInstanceID());
    inScene->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(Count(before), 0);
    // One from the source and one from this renderer.
    EXPECT_EQ(Count(after), 2);
    // Zero means that no release is pending, so a later awake has no old anchor to give back.
    EXPECT_EQ(inScene->GetPreviousProbeAnchorID(), 0);

    // Out of the scene when read; the awake hook brings it in with one reference.
    TestBoxRenderer* entering = AddBoxRenderer("Entering");
    ASSERT_NE(entering, nullptr);
    // Disabled so that it holds no reference. The bytes come from an enabled renderer, so the read
    // turns it on again, yet it enters the scene in the awake hook and not in the read.
    entering->SetEnabled(false);
    ASSERT_TRUE(ReadObjectFromMemory(*entering, bytes, kTransferCopyState));
    EXPECT_FALSE(entering->IsInScene());
    entering->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_TRUE(entering->IsInScene());
    // Source, the renderer already in the scene and this one. A count of 4 would mean that
    // entering the scene and the anchor change had both registered it.
    EXPECT_EQ(Count(after), 3);

    for (TestBoxRenderer* renderer : {source, inScene, entering})
        DestroyObjectImmediately(&renderer->GetGameObject());
    EXPECT_EQ(Count(after), 0);
    EXPECT_EQ(Count(before), 0);
}

// The count is kept per game object and the interest lasts while it is above 0: with two renderers
// it goes 2, 1, 0 and back to 1, and the interest is lost at 0 alone.
TEST_F(RendererSceneTest, ParentHierarchyInterestLastsWhileAnyRendererOfTheObjectIsInTheScene)
{
    // Without a registered system the interest checks below would say nothing, so the test stops
    // here.
    ASSERT_NE(Renderer::GetParentHierarchySystem(), kTransformHierarchyChangeSystemNone);
    TestBoxRenderer* first = AddBoxRenderer("Two");
    ASSERT_NE(first, nullptr);
    GameObject& gameObject = first->GetGameObject();
    // Adds the second renderer to the same game object, so both share one instance ID and one
    // count.
    auto* second =
        static_cast<TestBoxRenderer*>(AddComponentDirect(gameObject, TestBoxRenderer::GetClassRuntimeType()));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->IsInScene());
    const int32_t id = gameObject.GetInstanceID();
    EXPECT_EQ(Renderer::GetSceneRendererCount(id), 2);
    EXPECT_TRUE(HasParentInterest(gameObject));

    first->SetEnabled(false);
    EXPECT_EQ(Renderer::GetSceneRendererCount(id), 1);
    EXPECT_TRUE(HasParentInterest(gameObject));
    second->SetEnabled(false);
    EXPECT_EQ(Renderer::GetSceneRendererCount(id), 0);
    EXPECT_FALSE(HasParentInterest(gameObject));
    second->SetEnabled(true);
    EXPECT_EQ(Renderer::GetSceneRendererCount(id), 1);
    EXPECT_TRUE(HasParentInterest(gameObject));
}

// A parent change reaches the renderer through the interest it holds while in the scene, and
// resets its sorting group ID.
TEST_F(RendererSceneTest, ReparentingClearsTheSortingGroupsOfTheObjectsRenderers)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Grouped");
    ASSERT_NE(renderer, nullptr);
    GameObject* parent = NewGameObject("Parent");
    renderer->SetSortingGroupID(5);
    ASSERT_EQ(renderer->GetSortingGroupID(), 5u);
    ASSERT_TRUE(TransformSetParent(TransformOf(renderer->GetGameObject()), &TransformOf(*parent),
                                   TransformSetParentMode::kWorldPositionStays));
    // 0xFFFFF, 20 bits all set, is what a renderer without a group reads back, so 0 is not the
    // empty value.
    EXPECT_EQ(renderer->GetSortingGroupID(), 0xFFFFFu);

    // Outside the scene the interest is gone and the assignment stays.
    renderer->SetEnabled(false);
    renderer->SetSortingGroupID(6);
    ASSERT_TRUE(TransformSetParent(TransformOf(renderer->GetGameObject()), nullptr,
                                   TransformSetParentMode::kWorldPositionStays));
    EXPECT_EQ(renderer->GetSortingGroupID(), 6u);
}

// The layer is copied into the registry's node, so each change on the game object has to be passed
// on. The second change shows that the node is kept current and not filled once. GetSceneHandle is
// a usable index here because the renderer is in the scene.
TEST_F(RendererSceneTest, NodeLayerFollowsTheGameObjectsLayer)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Layered");
    ASSERT_NE(renderer, nullptr);
    RendererRegistry& registry = GetRendererRegistry();
    ASSERT_TRUE(GameObjectSetLayer(renderer->GetGameObject(), 9));
    EXPECT_EQ(registry.GetNode(size_t(renderer->GetSceneHandle())).layer, 9u);
    ASSERT_TRUE(GameObjectSetLayer(renderer->GetGameObject(), 3));
    EXPECT_EQ(registry.GetNode(size_t(renderer->GetSceneHandle())).layer, 3u);
}

// Two limits apply to a slot: past the current count it is refused silently, and at or past
// kRendererMaxMaterialSlots it is refused with an error.
TEST_F(RendererSceneTest, MaterialSlotsPastTheLimitAreRefusedWithAnError)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Slots");
    ASSERT_NE(renderer, nullptr);
    // Each row sets a count and then a slot. countAfter is 2 where the count is refused, as the
    // loop starts each row from 2 and a refusal must leave the list as it was.
    const struct
    {
        int32_t count, slot;
        bool countAccepted, slotAccepted;
        int32_t countAfter;
    } kCases[] = {
        {4, 3, true, true, 4},
        {4, 4, true, false, 4},
        {kRendererMaxMaterialSlots, kRendererMaxMaterialSlots - 1, true, true, kRendererMaxMaterialSlots},
        {kRendererMaxMaterialSlots + 1, kRendererMaxMaterialSlots, false, false, 2},
        {0x7FFFFFFF, -1, false, false, 2},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " slot " << c.slot);
        // Comes before the LogCapture, so what is captured belongs to the row's two calls.
        ASSERT_TRUE(renderer->SetMaterialCount(2));
        LogCapture capture;
        EXPECT_EQ(renderer->SetMaterialCount(c.count), c.countAccepted);
        // Instance ID 0 names no material; an empty reference is accepted in a valid slot, so the
        // result depends on the slot alone.
        EXPECT_EQ(renderer->SetMaterialAt(PPtr<Material>::FromInstanceID(0), c.slot), c.slotAccepted);
        EXPECT_EQ(renderer->GetMaterialCount(), c.countAfter);
        // One past the limit gives 2 errors, for the count and for the slot. Count 0x7FFFFFFF with
        // slot -1 gives 1, as a negative slot is refused without a message.
        const size_t errors = (c.countAccepted ? 0u : 1u) + (c.slot >= kRendererMaxMaterialSlots ? 1u : 0u);
        EXPECT_EQ(capture.entries().size(), errors);
    }
    LogCapture capture;
    // Asking for an instance past the limit returns null with one error and must not grow the
    // list, which stays at the 2 of the last row.
    EXPECT_EQ(renderer->GetMaterialInstance(kRendererMaxMaterialSlots), nullptr);
    EXPECT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
}

// A batched renderer does not draw with its own transform: it takes the batch root if that
// resolves to an object, else the shared identity transform.
TEST_F(RendererSceneTest, StaticBatchDrawsWithItsRootOrTheIdentityTransform)
{
    TestBoxRenderer* renderer = AddBoxRenderer("Batched");
    ASSERT_NE(renderer, nullptr);
    Transform& own = TransformOf(renderer->GetGameObject());
    EXPECT_EQ(renderer->GetTransformToDrawWith(), &own);

    renderer->SetMaterialCount(2);
    renderer->SetStaticBatchInfo(0, 2);
    EXPECT_TRUE(renderer->IsPartOfStaticBatch());
    Transform* identity = renderer->GetTransformToDrawWith();
    ASSERT_NE(identity, nullptr);
    // This game object was made inside the renderer code and not by NewGameObject, so the test has
    // to hand it over for destruction itself.
    DestroyAtTearDown(identity->GetGameObject().GetInstanceID());
    EXPECT_EQ(identity, Renderer::GetIdentityTransform());
    EXPECT_STREQ(identity->GetGameObject().GetName(), "InternalIdentityTransform");
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 125u);

    Transform* root = NewAnchor("Root");
    renderer->m_StaticBatchRoot = PPtr<Transform>(root);
    EXPECT_EQ(renderer->GetTransformToDrawWith(), root);
    // A root that is gone falls back to the identity transform.
    renderer->m_StaticBatchRoot = PPtr<Transform>::FromInstanceID(0x7FFFFFF0);
    EXPECT_EQ(renderer->GetTransformToDrawWith(), identity);

    // Shrinking the material list to nothing ends the batch: the renderer draws with its own again.
    renderer->SetMaterialCount(0);
    EXPECT_FALSE(renderer->IsPartOfStaticBatch());
    EXPECT_EQ(renderer->GetTransformToDrawWith(), &own);
    // Starts from a first submesh of 1, so that the 0 read after the clear is the work of
    // ClearStaticBatchInfo.
    renderer->SetStaticBatchInfo(1, 1);
    renderer->ClearStaticBatchInfo();
    EXPECT_EQ(renderer->m_RendererData.staticBatchFirstSubMesh, 0u);
    EXPECT_FALSE(renderer->IsPartOfStaticBatch());
}
} // namespace
