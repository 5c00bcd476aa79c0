// Render node preparation benchmarks.
// PrepareNodes10k: 10,000 visible renderers of a kind whose job callback writes each node the way
// scene renderers do (blocks, one material entry, cleared probe usage, one per-material record),
// prepared and finished through the render node queue on a job system of one worker, then cleared
// (Engine); against the same fields filled into a std::vector of nodes in one plain loop, with the
// same reference counting and a side vector for the per-material records (PlainFill). The node
// contents are checked equal first. The report also gives the bytes of one node.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr int kRenderers = 10000;

// A minimal renderer for the job callback below. It declines the direct route by returning -1 from
// AddAsRenderNode, since its nodes are written by the callback. The tag holds its index and ends
// up as the node's instance ID, which lets SameNodes tell nodes apart.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(RendererType::kMeshRenderer) {}
    int32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeSetup&) override { return -1; }
    uint32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>::FromInstanceID(17); }
    uint32_t layer = 0;
    int32_t tag = 0;
};

// Fills one node completely. Initialisation comes first because the later calls adjust what it
// copied. The per-material record is placed in the pages, so the node is valid only as long as
// they are. Custom data and cleanup are set to null, so the node carries nothing of its own to be
// cleaned up.
void WriteNode(BenchRenderer& renderer, float lodFade, PagedBuffer& pages, RenderNode& node)
{
    RenderNodeInitFromRenderer(renderer, lodFade, node);
    RenderNodeSetMaterials(&renderer.m_FallbackMaterialData, 1, pages, node);
    RenderNodeClearProbeUsage(node);
    RenderNodeSetMaterialData(renderer, pages, node);
    node.rendererInstanceID = renderer.tag;
    node.customData = nullptr;
    node.cleanup = nullptr;
}

void BenchJobCallback(RenderNodeCursor& cursor)
{
    for (; cursor.position < cursor.end; ++cursor.position)
    {
        auto* renderer = static_cast<BenchRenderer*>(RenderNodeCursorRenderer(cursor));
        // Stops at the first renderer that is missing or of another type and leaves position on
        // it, so the caller can see where this run ended. The write index moves only when a node
        // is written.
        if (renderer == nullptr || renderer->GetRendererType() != RendererType::kMeshRenderer)
            break;
        WriteNode(*renderer, 0.0f, cursor.pages, cursor.nodes[cursor.writeIndex++]);
    }
}

// Ten thousand renderers that share one material record, with the culling output that lists them
// all as visible. The output holds raw pointers into the vectors here, so a scene must outlive its
// use by the queue and the vectors must not grow after construction.
struct Scene
{
    SharedMaterialData* record = nullptr;
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<RegistryNode> nodes;
    std::vector<int32_t> visible;
    RenderNodeCullingOutput output;

    Scene()
    {
        record = NEW_WITH_LABEL(SharedMaterialData, kMemMaterial)();
        SetRenderNodeFallbackMaterialData(record);
        for (int i = 0; i < kRenderers; ++i)
        {
            renderers.push_back(std::make_unique<BenchRenderer>());
            BenchRenderer& r = *renderers.back();
            r.tag = i;
            // Layers repeat from 0 to 31, so renderer 33 is on layer 1.
            r.layer = uint32_t(i % 32);
            r.m_FallbackMaterialData = record;
            // Element 12 is the x translation of the column-major matrix. It differs for each
            // renderer, and SameNodes compares it.
            r.m_TransformInfo.worldMatrix.m_Data[12] = float(i);
            r.m_TransformInfo.worldAABB = AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1));
            // The order repeats every 100 renderers, which gives 100 different keys with 100
            // renderers each.
            r.m_RendererData.sortingKey = MakeRendererSortingKey(0, i % 100);
            RegistryNode node;
            // The renderer is held through a unique_ptr, so this address stays valid while the
            // vector of pointers grows.
            node.renderer = &r;
            nodes.push_back(node);
            visible.push_back(i);
        }
        // Taken after the loop, because growing the vectors inside it could have moved their
        // storage.
        output.scenes[0].nodes = nodes.data();
        output.scenes[0].nodeCount = nodes.size();
        output.lists[0].indices = visible.data();
        output.lists[0].size = visible.size();
        output.lists[0].capacity = visible.size();
        RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, &BenchJobCallback, &BenchJobCallback,
                                      nullptr, nullptr);
    }
    // Clears the callbacks and the global fallback before the scene gives up its own reference, so
    // neither outlives the record it works with.
    ~Scene()
    {
        RegisterRendererTypeCallbacks(RendererType::kMeshRenderer, nullptr, nullptr, nullptr, nullptr);
        SetRenderNodeFallbackMaterialData(nullptr);
        record->Release();
    }
};

// The baseline: the same node fields and references, filled in one loop into a std::vector.
struct PlainFill
{
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterialData> materialData;

    void Fill(Scene& scene)
    {
        // Both vectors get their full size before the loop. Each node stores the address of its
        // record in materialData, and a later growth would leave those addresses dangling.
        nodes.resize(scene.visible.size());
        materialData.resize(scene.visible.size());
        for (size_t i = 0; i < scene.visible.size(); ++i)
        {
            BenchRenderer& r = *static_cast<BenchRenderer*>(scene.nodes[size_t(scene.visible[i])].renderer);
            RenderNode& node = nodes[i];
            static_cast<RendererTransformInfo&>(node) = r.m_TransformInfo;
            static_cast<RendererDrawData&>(node) = r.m_RendererData;
            // Masks out both probe usage fields, the plain counterpart of
            // RenderNodeClearProbeUsage in WriteNode.
            node.rendererFlags =
                r.m_Flags & ~(kRendererFlagsReflectionProbeUsageMask | kRendererFlagsLightProbeUsageMask);
            node.renderingLayerMask = r.m_RenderingLayerMask;
            node.lodFade = 0.0f;
            node.layer = r.GetLayer();
            node.renderer = &r;
            // Each node takes two references: this one for its material entry and another below
            // for its per-material record. In this scene both fall on the same object.
            r.m_FallbackMaterialData->AddRef();
            node.materialEntry.material = r.m_FallbackMaterialData;
            node.materialEntry.word0 = r.m_FallbackMaterialData->variantStateCache << 1;
            node.materialEntry.word1 = r.m_FallbackMaterialData->stateValuesHash;
            node.reflectionProbes[0] = node.reflectionProbes[1] = -1;
            node.lightProbeProxyVolumeIndex = 0xFFFF;
            node.materialCount = 1;
            SharedMaterialData* fallback = GetRenderNodeFallbackMaterialData();
            fallback->AddRef();
            materialData[i] = RenderNodeMaterialData{fallback, -1};
            node.materialData = &materialData[i];
            node.rendererInstanceID = r.tag;
        }
    }
    // Gives back both references of each node, 20,000 for the full scene. Clearing the vectors
    // keeps their capacity, so the next Fill reuses the storage.
    void Release()
    {
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            nodes[i].materialEntry.material->Release();
            materialData[i].material->Release();
        }
        nodes.clear();
        materialData.clear();
    }
};

// Compares node by node at the same index, so the queue has to keep the order of the visible list.
// The material records are compared by content and not by address, because the queue keeps its own
// in pages.
bool SameNodes(const RenderNodeQueue& queue, const PlainFill& plain)
{
    if (queue.GetNodeCount() != plain.nodes.size())
        return false;
    for (size_t i = 0; i < plain.nodes.size(); ++i)
    {
        const RenderNode& a = queue.GetNode(i);
        const RenderNode& b = plain.nodes[i];
        if (a.rendererInstanceID != b.rendererInstanceID || a.renderer != b.renderer || a.layer != b.layer ||
            a.sortingKey != b.sortingKey || a.worldMatrix.m_Data[12] != b.worldMatrix.m_Data[12] ||
            a.rendererFlags != b.rendererFlags || a.materialEntry.material != b.materialEntry.material ||
            a.materialCount != b.materialCount || a.materialData[0].material != b.materialData[0].material ||
            a.materialData[0].renderQueue != b.materialData[0].renderQueue)
            return false;
    }
    return true;
}

void BM_PrepareNodes10k_Engine(benchmark::State& state)
{
    // The inner scope below ends before the job system is stopped, so the queue and the scene are
    // destroyed while it still runs.
    JobSystemCreateWithWorkers(1);
    {
        Scene scene;
        RenderNodeQueue queue(kMemRenderer);
        {
            PlainFill plain;
            // The comparison runs once, before timing. A mismatch aborts the program, so no time
            // is reported for nodes that differ from the baseline's.
            plain.Fill(scene);
            PrepareRenderNodesNow(scene.output, RenderNodePrepareFlags::kNone, queue);
            if (!SameNodes(queue, plain))
            {
                std::fprintf(stderr, "the engine's nodes differ from the plain fill's\n");
                std::abort();
            }
            plain.Release();
            // Empties the queue, so the first timed iteration starts with no nodes left from the
            // check.
            RenderNodeQueueClear(queue, true);
        }
        for (auto _ : state)
        {
            PrepareRenderNodesNow(scene.output, RenderNodePrepareFlags::kNone, queue);
            benchmark::DoNotOptimize(queue.GetNodes());
            // Clearing is part of the timed work, as Release is in the plain case; both sides pay
            // for dropping their references.
            RenderNodeQueueClear(queue, true);
        }
        state.SetItemsProcessed(state.iterations() * kRenderers);
        state.counters["bytes_per_node"] = double(sizeof(RenderNode));
    }
    JobSystemStop();
    JobSystemDestroy();
}
BENCHMARK(BM_PrepareNodes10k_Engine)->Name("BM_PrepareNodes10k/Engine");

// Runs on the calling thread without a job system. The vectors persist across iterations, so after
// the first one the loop times filling and reference counting, not allocation.
void BM_PrepareNodes10k_PlainFill(benchmark::State& state)
{
    Scene scene;
    PlainFill plain;
    for (auto _ : state)
    {
        plain.Fill(scene);
        benchmark::DoNotOptimize(plain.nodes.data());
        plain.Release();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
    state.counters["bytes_per_node"] = double(sizeof(RenderNode));
}
BENCHMARK(BM_PrepareNodes10k_PlainFill)->Name("BM_PrepareNodes10k/PlainFill");
} // namespace

BENCHMARK_MAIN();
