// A scene of 1,000 box renderers under a transform hierarchy, half of them moved, culled against a
// frustum through the registry's node lists and turned into render nodes: the same visible set and
// node order with 1, 2, 4 and 8 job workers.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Graphics/Renderers/Tests/RendererTestKind.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kGroups = 10;
constexpr int kPerGroup = 100;
constexpr float kGroupSpacing = 100.0f;
constexpr float kSpacing = 2.0f;
constexpr float kMovedHeight = 50.0f;

// The box x in [0, 550], y in [-1, 30], z in [-1, 1] as six inward planes.
SceneCullingParameters BoxFrustum()
{
    SceneCullingParameters parameters;
    parameters.cullingPlanes[0] = Plane(1, 0, 0, 0);
    parameters.cullingPlanes[1] = Plane(-1, 0, 0, 550);
    parameters.cullingPlanes[2] = Plane(0, 1, 0, 1);
    parameters.cullingPlanes[3] = Plane(0, -1, 0, 30);
    parameters.cullingPlanes[4] = Plane(0, 0, 1, 1);
    parameters.cullingPlanes[5] = Plane(0, 0, -1, 1);
    parameters.cullingPlaneCount = 6;
    return parameters;
}

struct PlacedRenderer
{
    TestBoxRenderer* renderer = nullptr;
    Vector3f center;
};

// What one cull and preparation of the registry gave: the visible node indices and the renderer of
// each node in node order.
struct SceneFrame
{
    std::vector<uint32_t> visible;
    std::vector<const BaseRenderer*> nodeRenderers;
};

class SceneCullingScene : public RendererTestBase
{
protected:
    void BuildScene()
    {
        GameObject* root = NewGameObject("Scene");
        ASSERT_NE(root, nullptr);
        for (int g = 0; g < kGroups; ++g)
        {
            GameObject* group = NewGameObject("Group");
            ASSERT_NE(group, nullptr);
            TransformSetParent(TransformOf(*group), &TransformOf(*root),
                               TransformSetParentMode::kWorldPositionStays);
            TransformSetLocalPosition(TransformGetTransformAccess(TransformOf(*group)),
                                      Vector3f(float(g) * kGroupSpacing, 0, 0));
            for (int j = 0; j < kPerGroup; ++j)
            {
                PlacedRenderer placed;
                placed.renderer = AddBoxRenderer("Box", group);
                ASSERT_NE(placed.renderer, nullptr);
                const Vector3f local(float(j) * kSpacing, 0, 0);
                TransformSetLocalPosition(
                    TransformGetTransformAccess(TransformOf(placed.renderer->GetGameObject())), local);
                placed.center = Vector3f(float(g) * kGroupSpacing + local.x, 0, 0);
                scene.push_back(placed);
            }
        }
        // The first update places everything; then half of the renderers move up out of the box.
        RendererRegistryPrepareForCull();
        for (size_t i = 0; i < scene.size(); i += 2)
        {
            const TransformAccess access =
                TransformGetTransformAccess(TransformOf(scene[i].renderer->GetGameObject()));
            Vector3f local = TransformGetLocalPosition(access);
            local.y += kMovedHeight;
            TransformSetLocalPosition(access, local);
            scene[i].center.y += kMovedHeight;
        }
    }

    SceneFrame CullAndPrepare(int workers)
    {
        JobSystemCreateWithWorkers(workers);
        SceneFrame frame;
        RendererRegistryPrepareForCull();
        RendererRegistry& registry = GetRendererRegistry();
        registry.DeferRegistryChanges(true);

        SceneCullingInput input;
        input.lists[0] = CullingNodeList{registry.GetNodes(), registry.GetBounds(), registry.GetNodeCount()};
        std::vector<uint32_t> storage(registry.GetNodeCount(), 0xFFFFFFFFu);
        SceneCullingOutput output;
        output.visible[0] = VisibleIndexList{storage.data(), 0, storage.size()};
        const SceneCullingParameters parameters = BoxFrustum();
        JobFence culled;
        ScheduleCullListJobs(culled, JobFence(), input, parameters, output);
        SyncFence(culled);
        frame.visible.assign(storage.begin(), storage.begin() + output.visible[0].count);

        std::vector<int32_t> indices(frame.visible.begin(), frame.visible.end());
        RenderNodeCullingOutput visible;
        visible.scenes[0] =
            RenderNodeSceneInfo{registry.GetBounds(), registry.GetNodes(), registry.GetNodeCount()};
        visible.lists[0] = RenderNodeVisibleList{indices.data(), indices.size(), indices.size()};
        RenderNodeQueue queue(kMemRenderer);
        RenderNodePreparation* preparation =
            PrepareRenderNodes(queue, visible, RenderNodePrepareFlags::kNone, JobFence());
        FinishRenderNodes(preparation);
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            frame.nodeRenderers.push_back(queue.GetNode(i).renderer);
        RenderNodeQueueClear(queue, false);

        registry.DeferRegistryChanges(false);
        JobSystemStop();
        JobSystemDestroy();
        return frame;
    }

    std::vector<PlacedRenderer> scene;
};

TEST_F(SceneCullingScene, SameVisibleSetAndNodeOrderAtEveryWorkerCount)
{
    // Nodes of the test kind are built on the job workers.
    ASSERT_TRUE(RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &DefaultAddRenderNodes,
                                              &DefaultAddRenderNodes, nullptr, nullptr));
    BuildScene();
    ASSERT_EQ(scene.size(), size_t(kGroups * kPerGroup));

    // The expectation from the placements alone: unmoved boxes whose centre lies in x [-0.5, 550.5].
    const RendererRegistry& registry = GetRendererRegistry();
    std::vector<uint32_t> expectedVisible;
    std::vector<const BaseRenderer*> expectedNodes;
    for (size_t k = 0; k < registry.GetNodeCount(); ++k)
        for (const PlacedRenderer& placed : scene)
            if (registry.GetNodes()[k].renderer == static_cast<BaseRenderer*>(placed.renderer) &&
                placed.center.y == 0.0f && placed.center.x <= 550.5f)
            {
                expectedVisible.push_back(uint32_t(k));
                expectedNodes.push_back(placed.renderer);
            }
    ASSERT_GT(expectedVisible.size(), 100u);
    ASSERT_LT(expectedVisible.size(), scene.size() / 2);

    for (int workers : {1, 2, 4, 8})
    {
        const SceneFrame frame = CullAndPrepare(workers);
        EXPECT_EQ(frame.visible, expectedVisible) << workers << " workers";
        EXPECT_EQ(frame.nodeRenderers, expectedNodes) << workers << " workers";
    }
    RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, nullptr, nullptr, nullptr, nullptr);
}
} // namespace
