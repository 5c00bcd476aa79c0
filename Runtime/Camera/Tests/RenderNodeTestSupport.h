#pragma once
// Test support for renderers, render nodes and the queue: a renderer whose layer and materials a
// test sets and whose node carries its tag; a material record that counts its destructions; a scene
// of registry nodes with visible lists over it; the job system with a given worker count for a scope.

#include <atomic>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"

// A shared material record that counts how many of its kind were destroyed.
struct CountingMaterialData : SharedMaterialData
{
    explicit CountingMaterialData(std::atomic<int>* destroyed) : m_Destroyed(destroyed) {}
    ~CountingMaterialData() override { m_Destroyed->fetch_add(1); }
    std::atomic<int>* m_Destroyed;
};

inline SharedMaterialData* NewCountingMaterialData(std::atomic<int>* destroyed)
{
    return NEW_WITH_LABEL(CountingMaterialData, kMemMaterial)(destroyed);
}

class TestRenderer : public BaseRenderer
{
public:
    explicit TestRenderer(RendererType type) : BaseRenderer(type) {}

    // The node as a scene renderer writes it: blocks, the fallback record as its one material entry,
    // probe usage cleared, material data, its tag as the instance ID. Dropped (-1) when refuseNode is
    // set or when no page memory was left.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override
    {
        addCalls.fetch_add(1);
        if (refuseNode)
            return -1;
        RenderNode& node = queue.GetNode(static_cast<size_t>(setup.nodeIndex));
        RenderNodeInitFromRenderer(*this, setup.lodFade, node);
        bool complete = RenderNodeSetMaterials(&m_FallbackMaterialData, 1, *setup.pages, node);
        RenderNodeClearProbeUsage(node);
        complete = complete && RenderNodeSetMaterialData(*this, *setup.pages, node);
        node.rendererInstanceID = tag;
        node.customData = nullptr;
        node.cleanup = nullptr;
        if (!complete)
        {
            RenderNodeReleaseReferences(node);
            return -1;
        }
        return setup.nodeIndex;
    }
    uint32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    PPtr<Material> GetMaterial(int32_t index) const override
    {
        return PPtr<Material>::FromInstanceID(materials[static_cast<size_t>(index)]);
    }

    uint32_t layer = 0;
    std::vector<int32_t> materials;
    bool refuseNode = false;
    std::atomic<int> addCalls{0};
    int32_t tag = 0;
};

// Registry nodes over the given renderers and one visible list per call of AddList.
struct TestScene
{
    std::vector<RegistryNode> nodes;
    std::vector<std::vector<int32_t>> lists;

    int32_t Add(BaseRenderer* renderer, uint32_t flags = 0)
    {
        RegistryNode node;
        node.renderer = renderer;
        node.flags = flags;
        nodes.push_back(node);
        return static_cast<int32_t>(nodes.size() - 1);
    }
    // The visible renderers, list by list (at most five lists).
    RenderNodeCullingOutput Output() const
    {
        RenderNodeCullingOutput output;
        for (size_t i = 0; i < lists.size() && i < size_t(kRenderNodeVisibleListCount); ++i)
        {
            output.scenes[i].nodes = nodes.data();
            output.scenes[i].nodeCount = nodes.size();
            output.lists[i].indices = lists[i].data();
            output.lists[i].size = lists[i].size();
            output.lists[i].capacity = lists[i].size();
        }
        return output;
    }
};

// The job system with the given number of workers while the scope lives.
class JobSystemScope
{
public:
    explicit JobSystemScope(int workers) { JobSystemCreateWithWorkers(workers); }
    ~JobSystemScope()
    {
        JobSystemStop();
        JobSystemDestroy();
    }
    JobSystemScope(const JobSystemScope&) = delete;
    JobSystemScope& operator=(const JobSystemScope&) = delete;
};
