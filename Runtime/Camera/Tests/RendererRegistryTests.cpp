#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/LogCapture.h"

namespace
{
std::vector<const BaseRenderer*> g_BecameVisible;
std::vector<const BaseRenderer*> g_BecameInvisible;
std::map<const BaseRenderer*, int32_t> g_MotionFrames;

const RendererRegistryHooks kHooks = {
    [](BaseRenderer& r) { g_BecameVisible.push_back(&r); },
    [](BaseRenderer& r) { g_BecameInvisible.push_back(&r); },
    [](const BaseRenderer& r)
    {
        auto found = g_MotionFrames.find(&r);
        return found != g_MotionFrames.end() ? found->second : -1;
    },
    nullptr,
};

void ClearFakeOcclusion();

class RendererRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_BecameVisible.clear();
        g_BecameInvisible.clear();
        g_MotionFrames.clear();
        SetRendererRegistryHooks(&kHooks);
    }
    void TearDown() override
    {
        // The globals give their memory back, so the test ends with the labels it started with.
        std::vector<const BaseRenderer*>().swap(g_BecameVisible);
        std::vector<const BaseRenderer*>().swap(g_BecameInvisible);
        g_MotionFrames.clear();
        ClearFakeOcclusion();
        SetRendererRegistryHooks(nullptr);
        SetRendererOcclusionInterface(nullptr);
    }
    TestRenderer& Make(uint32_t layer = 0)
    {
        renderers.push_back(std::make_unique<TestRenderer>(RendererType::kMeshRenderer));
        renderers.back()->layer = layer;
        return *renderers.back();
    }
    // n renderers added while nothing defers, handle i for renderer i.
    void AddMany(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            registry.AddRendererToScene(Make(uint32_t(i)));
    }
    std::vector<const BaseRenderer*> Order() const
    {
        std::vector<const BaseRenderer*> out;
        for (size_t i = 0; i < registry.GetNodeCount(); ++i)
            out.push_back(registry.GetNodes()[i].renderer);
        return out;
    }
    void ExpectHandlesMatch() const
    {
        for (size_t i = 0; i < registry.GetNodeCount(); ++i)
            if (const BaseRenderer* r = registry.GetNodes()[i].renderer)
            {
                EXPECT_EQ(r->GetSceneHandle(), int32_t(i));
            }
    }

    std::vector<std::unique_ptr<TestRenderer>> renderers;
    RendererRegistry registry;
};

TEST_F(RendererRegistryTest, AddingMakesANodeFromTheRenderer)
{
    TestRenderer& renderer = Make(7);
    renderer.m_Flags =
        (renderer.m_Flags & ~kRendererFlagsCastShadowsMask) | (3u << kRendererFlagsCastShadowsShift);
    renderer.m_Flags &= ~kRendererFlagsDynamicOccludee;
    registry.AddRendererToScene(renderer);
    ASSERT_EQ(registry.GetNodeCount(), 1u);
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
    const RegistryNode& node = registry.GetNodes()[0];
    EXPECT_EQ(node.renderer, &renderer);
    EXPECT_EQ(node.layer, 7u);
    EXPECT_EQ(node.sceneCullingMask, 0x8000000000000000ull);
    EXPECT_EQ(node.occlusionIndex, -1);
    EXPECT_EQ(node.occlusionTest, 0);
    EXPECT_EQ(node.flags >> kRegistryNodeCastShadowsShift, 3u);
    EXPECT_EQ(registry.GetStates()[0], 0);
    // Without occlusion data every renderer is dynamic.
    EXPECT_EQ(registry.GetStaticNodeCount(), 0u);
    EXPECT_EQ(registry.GetDynamicNodeCount(), 1u);
    EXPECT_EQ(registry.GetDynamicNodes(), registry.GetNodes());
}

// Removing 3 and 7 of 8 while deferred removes 7 first, then 3: the former last node (6, after 7
// went) moves into slot 3.
TEST_F(RendererRegistryTest, DeferredRemovalsRunFromTheHighestHandleDown)
{
    AddMany(8);
    registry.DeferRegistryChanges(true);
    EXPECT_EQ(registry.RemoveRenderer(3), renderers[3].get());
    EXPECT_EQ(registry.RemoveRenderer(7), renderers[7].get());
    EXPECT_EQ(registry.RemoveRenderer(3), renderers[3].get()); // recorded once
    EXPECT_EQ(registry.GetNodeCount(), 8u);
    EXPECT_TRUE(registry.GetNodes()[3].flags & kRegistryNodeNoRenderNode);
    registry.DeferRegistryChanges(false);
    registry.ApplyDeferredChanges();
    const std::vector<const BaseRenderer*> expected = {renderers[0].get(), renderers[1].get(),
                                                       renderers[2].get(), renderers[6].get(),
                                                       renderers[4].get(), renderers[5].get()};
    EXPECT_EQ(Order(), expected);
    ExpectHandlesMatch();
    EXPECT_EQ(renderers[3]->GetSceneHandle(), -1);
    EXPECT_EQ(renderers[7]->GetSceneHandle(), -1);
    // A second application has nothing left to do.
    registry.ApplyDeferredChanges();
    EXPECT_EQ(Order(), expected);
}

TEST_F(RendererRegistryTest, ARendererAddedAndForgottenInOneDeferredPeriodNeverEnters)
{
    AddMany(2);
    registry.DeferRegistryChanges(true);
    TestRenderer& late = Make();
    TestRenderer& kept = Make();
    EXPECT_EQ(registry.AddRenderer(&late), -1);
    registry.AddRendererToScene(kept);
    registry.AddRendererToScene(kept); // one pending entry
    EXPECT_EQ(kept.GetSceneHandle(), -1);
    registry.ForgetPendingRenderer(&late);
    EXPECT_EQ(registry.GetNodeCount(), 2u);
    registry.DeferRegistryChanges(false);
    registry.ApplyDeferredChanges();
    const std::vector<const BaseRenderer*> expected = {renderers[0].get(), renderers[1].get(), &kept};
    EXPECT_EQ(Order(), expected);
    EXPECT_EQ(kept.GetSceneHandle(), 2);
    EXPECT_EQ(late.GetSceneHandle(), -1);
}

// A renderer removed and added again in one deferred period leaves its old node and enters again
// after the removals.
TEST_F(RendererRegistryTest, RemovedThenAddedReEntersAfterTheRemovals)
{
    AddMany(3);
    registry.DeferRegistryChanges(true);
    registry.RemoveRenderer(0);
    registry.AddRendererToScene(*renderers[0]);
    registry.DeferRegistryChanges(false);
    registry.ApplyDeferredChanges();
    const std::vector<const BaseRenderer*> expected = {renderers[2].get(), renderers[1].get(),
                                                       renderers[0].get()};
    EXPECT_EQ(Order(), expected);
    ExpectHandlesMatch();
}

TEST_F(RendererRegistryTest, AHandleOutOfRangeIsRefused)
{
    AddMany(2);
    for (int32_t handle : {-1, 2, 1000})
    {
        SCOPED_TRACE(handle);
        LogCapture capture;
        EXPECT_EQ(registry.RemoveRenderer(handle), nullptr);
        EXPECT_EQ(capture.Count("Invalid SceneHandle"), 1u);
    }
    registry.DeferRegistryChanges(true);
    {
        LogCapture capture;
        EXPECT_EQ(registry.RemoveRenderer(5), nullptr);
        EXPECT_EQ(capture.Count("Invalid SceneHandle"), 1u);
    }
    registry.DeferRegistryChanges(false);
    registry.ApplyDeferredChanges();
    EXPECT_EQ(registry.GetNodeCount(), 2u);
    EXPECT_FALSE(registry.SetBounds(2, AABB()));
    EXPECT_TRUE(registry.SetBounds(1, AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1))));
    EXPECT_EQ(registry.GetBounds()[1].m_Center.y, 2.0f);
}

// Visible in two consecutive frames: became-visible once; then invisible once it is not seen.
TEST_F(RendererRegistryTest, BecameVisibleOnceOverTwoFrames)
{
    AddMany(3);
    const uint32_t seen[] = {1};
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        registry.NotifyBecameVisible(nullptr, 0, seen, 1);
        registry.NotifyBecameVisible(nullptr, 0, seen, 1); // a second camera
        EXPECT_EQ(g_BecameVisible, (std::vector<const BaseRenderer*>{renderers[1].get()}));
        registry.NotifyBecameInvisible();
        EXPECT_TRUE(g_BecameInvisible.empty());
        EXPECT_EQ(registry.GetStates()[1], kRendererVisibleLastFrame);
    }
    registry.NotifyBecameInvisible();
    EXPECT_EQ(g_BecameInvisible, (std::vector<const BaseRenderer*>{renderers[1].get()}));
    EXPECT_EQ(registry.GetStates()[1], 0);
    // Seen again: became-visible again.
    registry.NotifyBecameVisible(nullptr, 0, seen, 1);
    EXPECT_EQ(g_BecameVisible.size(), 2u);
    // Indices past the nodes are ignored.
    const uint32_t wild[] = {99};
    registry.NotifyBecameVisible(wild, 1, wild, 1);
    EXPECT_EQ(g_BecameVisible.size(), 2u);
}

// The visibility array of the global callbacks reaches the registry; a removal asked for by a
// became-invisible notification waits for the end of the notifications.
TEST_F(RendererRegistryTest, TheGlobalVisibilityArrayReachesTheRegistry)
{
    AddMany(2);
    const uint32_t seen[] = {0};
    GlobalCallbacksGet()[kGlobalCallbackRenderersVisible].InvokeAllWith(
        static_cast<const uint32_t*>(nullptr), size_t(0), static_cast<const uint32_t*>(seen), size_t(1));
    EXPECT_EQ(g_BecameVisible, (std::vector<const BaseRenderer*>{renderers[0].get()}));
    static RendererRegistry* s_Registry = nullptr;
    s_Registry = &registry;
    static const RendererRegistryHooks kRemoving = {
        nullptr, [](BaseRenderer& r) { s_Registry->RemoveRenderer(r.GetSceneHandle()); }, nullptr, nullptr};
    SetRendererRegistryHooks(&kRemoving);
    registry.NotifyBecameInvisible(); // visible this frame: nothing
    registry.NotifyBecameInvisible(); // became invisible: removed after the walk
    EXPECT_EQ(Order(), (std::vector<const BaseRenderer*>{renderers[1].get()}));
    ExpectHandlesMatch();
}

TEST_F(RendererRegistryTest, StalePreviousTransformsAreReset)
{
    AddMany(3);
    renderers[2]->m_Flags =
        (renderers[2]->m_Flags & ~kRendererFlagsTypeMask) | uint32_t(RendererType::kSkinnedMeshRenderer);
    for (auto& r : renderers)
    {
        r->m_TransformInfo.worldMatrix.m_Data[12] = 5.0f;
        r->m_TransformInfo.previousWorldMatrix.m_Data[12] = 1.0f;
    }
    g_MotionFrames[renderers[0].get()] = 10;
    g_MotionFrames[renderers[1].get()] = 11;
    g_MotionFrames[renderers[2].get()] = 10;
    registry.ResetStalePreviousTransforms(10, RendererType::kSkinnedMeshRenderer);
    EXPECT_EQ(renderers[0]->m_TransformInfo.previousWorldMatrix.m_Data[12], 1.0f);
    EXPECT_EQ(renderers[2]->m_TransformInfo.previousWorldMatrix.m_Data[12], 5.0f);
    registry.ResetStalePreviousTransforms(10);
    EXPECT_EQ(renderers[0]->m_TransformInfo.previousWorldMatrix.m_Data[12], 5.0f);
    EXPECT_EQ(renderers[1]->m_TransformInfo.previousWorldMatrix.m_Data[12], 1.0f);
}

// A fake occlusion set of four objects: objects 0, 1 and 3 name live renderers, object 2 one that
// is gone (a hole keeps its slot); a removed static occluder leaves a hole that the next rebuild
// removes (and fills again when its object's renderer is missing).
struct FakeOcclusion
{
    static inline std::map<int32_t, BaseRenderer*> s_Renderers;
    static inline int32_t s_UserIndices[4] = {3, 0, 1, 2};
    static inline int32_t s_IDs[4] = {101, 102, 103, 104}; // object i names s_IDs[user index]
    static bool Resolve(RendererOcclusionData& out)
    {
        out.data = &s_Renderers;
        out.objectCount = 4;
        out.userIndices = s_UserIndices;
        out.rendererIDs = s_IDs;
        out.rendererIDCount = 4;
        out.queryDataSize = 64;
        return true;
    }
    static BaseRenderer* FromID(int32_t id)
    {
        auto found = s_Renderers.find(id);
        return found != s_Renderers.end() ? found->second : nullptr;
    }
};

void ClearFakeOcclusion()
{
    FakeOcclusion::s_Renderers.clear();
}

TEST_F(RendererRegistryTest, TheOcclusionMappingPutsOccludersFirstWithHoles)
{
    AddMany(5); // renderers 0..4; IDs 101 -> 4, 102 -> 2, 104 -> 0; 103 is gone
    FakeOcclusion::s_Renderers = {
        {101, renderers[4].get()}, {102, renderers[2].get()}, {104, renderers[0].get()}};
    static const RendererOcclusionInterface kInterface = {&FakeOcclusion::Resolve, &FakeOcclusion::FromID};
    SetRendererOcclusionInterface(&kInterface);
    registry.SetNeedsOcclusionRebuild();
    registry.EndFrameApply();
    // Object 0 -> user 3 -> ID 104 (renderer 0); 1 -> 101 (renderer 4); 2 -> 102 (renderer 2);
    // 3 -> 103: gone, a hole.
    ASSERT_EQ(registry.GetStaticNodeCount(), 4u);
    ASSERT_EQ(registry.GetNodeCount(), 6u);
    EXPECT_EQ(registry.GetNodes()[0].renderer, renderers[0].get());
    EXPECT_EQ(registry.GetNodes()[1].renderer, renderers[4].get());
    EXPECT_EQ(registry.GetNodes()[2].renderer, renderers[2].get());
    EXPECT_EQ(registry.GetNodes()[3].renderer, nullptr);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(registry.GetNodes()[i].occlusionIndex, i);
    EXPECT_EQ(registry.GetDynamicNodeCount(), 2u);
    EXPECT_EQ(registry.GetNodes()[4].occlusionIndex, -1);
    EXPECT_EQ(registry.GetOcclusionQueryDataSize(), 64u);
    ExpectHandlesMatch();

    // Removing a static occluder leaves a hole at its index; a dynamic one moves the last node.
    registry.RemoveRenderer(1);
    EXPECT_EQ(registry.GetNodeCount(), 6u);
    EXPECT_EQ(registry.GetNodes()[1].renderer, nullptr);
    EXPECT_EQ(registry.GetNodes()[1].occlusionIndex, 1);

    // Without the renderer of object 1 the rebuild removes the hole and makes a new one in its slot.
    FakeOcclusion::s_Renderers.erase(101);
    registry.RebuildOcclusionMapping();
    EXPECT_EQ(registry.GetNodeCount(), 6u);
    EXPECT_EQ(registry.GetNodes()[1].renderer, nullptr);
    EXPECT_EQ(registry.GetNodes()[3].renderer, nullptr);
    EXPECT_EQ(registry.GetDynamicNodeCount(), 2u);
    ExpectHandlesMatch();

    // Without occlusion data the holes go and everything is dynamic.
    SetRendererOcclusionInterface(nullptr);
    registry.RebuildOcclusionMapping();
    EXPECT_EQ(registry.GetStaticNodeCount(), 0u);
    EXPECT_EQ(registry.GetNodeCount(), 4u);
    for (size_t i = 0; i < registry.GetNodeCount(); ++i)
    {
        EXPECT_NE(registry.GetNodes()[i].renderer, nullptr);
        EXPECT_EQ(registry.GetNodes()[i].occlusionIndex, -1);
    }
    ExpectHandlesMatch();
}

TEST_F(RendererRegistryTest, DeferringIsCountedWithTheIntermediateCount)
{
    registry.DeferRegistryChanges(true);
    registry.DeferRegistryChanges(true);
    EXPECT_EQ(registry.GetIntermediateDeferCount(), 2);
    registry.DeferRegistryChanges(false);
    EXPECT_TRUE(registry.IsDeferringChanges());
    registry.DeferRegistryChanges(false);
    EXPECT_FALSE(registry.IsDeferringChanges());
    EXPECT_EQ(registry.GetIntermediateDeferCount(), 0);
    LogCapture capture;
    registry.DeferRegistryChanges(false); // unbalanced: refused
    EXPECT_EQ(capture.Count("DeferRegistryChanges"), 1u);
    EXPECT_EQ(registry.GetIntermediateDeferCount(), 0);
}
} // namespace

namespace
{
// The engine's registry is made on first use; the player loop's step does not make it.
TEST(RendererRegistryStatic, TheFrameStepNeedsNoRegistry)
{
    RendererRegistryNotifyInvisible();
    RendererRegistry& registry = GetRendererRegistry();
    EXPECT_EQ(&registry, &GetRendererRegistry());
    TestRenderer renderer(RendererType::kSpriteRenderer);
    registry.AddRendererToScene(renderer);
    const uint32_t seen[] = {0};
    registry.NotifyBecameVisible(nullptr, 0, seen, 1);
    RendererRegistryNotifyInvisible();
    EXPECT_EQ(registry.GetStates()[0], kRendererVisibleLastFrame);
    EXPECT_EQ(registry.RemoveRenderer(0), &renderer);
    EXPECT_EQ(registry.GetNodeCount(), 0u);
    ReleaseRendererRegistry();
    EXPECT_EQ(GlobalCallbacksGet()[kGlobalCallbackRenderersVisible].Count(), 0u);
}
} // namespace
