#pragma once
// BaseRenderer: what culling and the render loops see of every drawable thing. It keeps the
// renderer's placement, bounds, lightmap and sorting data and its rendering flags in one compact
// data block and knows how to write itself into a RenderNode, the per-frame snapshot the render
// loops draw from (RenderNodes.h has the operations that fill a node, RenderNodeQueue.h the queue).
//
// The scene components derive from it through the renderer component; the one-frame intermediate
// renderers derive from it directly. The derived classes keep the data block current (the transform
// update writes the matrices, bounds and transform type; the serialized fields the rest).
//
// Threads: the renderer is changed on the main thread. While nodes are prepared, node-building jobs
// read it (one job per renderer) and write the probe hint through it; nothing else changes it then.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererTypes.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeTypes.h"

class Material;
class RenderNodeQueue;
struct LightProbeContext;
struct PagedBuffer;
struct SharedMaterialData;

// What AddAsRenderNode is given: the LOD fade, the slot to write, the calling job's page cursor of
// the queue and the frame's light-probe context.
struct RenderNodeSetup
{
    float lodFade = 0.0f;
    int32_t nodeIndex = 0;
    PagedBuffer* pages = nullptr;
    const LightProbeContext* lightProbeContext = nullptr;
};

class BaseRenderer
{
public:
    // The data block as listed (fields without an initial value stay unset), the type in flag bits
    // 0-5 and the defaults in bits 6-18; bits 19-31 of the flags word are left as they were (0 for a
    // renderer made with new). The fallback material data is cleared.
    explicit BaseRenderer(RendererType type);
    // Releases nothing: a derived class that sets the fallback material data releases it.
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Writes one node at setup.nodeIndex of the queue's node array; answers that index, or -1 when no
    // node was added.
    virtual int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) = 0;
    // Runs the culling callbacks of this renderer's kind for the render manager's current camera
    // with a list holding only this renderer. Nothing while there is no current camera.
    virtual void NotifyVisibleToCurrentCamera();
    // The layer used for culling masks.
    virtual uint32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int32_t index) const = 0;
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    // Whether the renderer may be turned into render nodes at all; every class answers true.
    virtual bool CanBeRenderNode() const { return true; }
    virtual uint32_t GetSortingGroupID() const { return m_RendererData.sortingGroup >> 12; }
    virtual void SetSortingGroupID(uint32_t id);
    virtual uint32_t GetSortingGroupOrder() const { return m_RendererData.sortingGroup & 0xFFFu; }
    virtual void SetSortingGroupOrder(uint32_t order);
    // The sorting key (low word) and sorting group word (high word) as one value.
    virtual uint64_t GetSortingData() const;
    virtual void SetSortingData(uint32_t sortingKey, uint32_t sortingGroup);

    RendererType GetRendererType() const { return RendererTypeFromFlags(m_Flags); }

    // which 0 the lightmap index, 1 the dynamic one; none (0xFFFF) reads as -1.
    int32_t GetLightmapIndex(int32_t which) const;
    // which 0 the lightmap scale-offset, 1 the dynamic one; other values are ignored.
    void SetLightmapST(int32_t which, const Vector4f& scaleOffset);

    // The renderer registry's handle of this renderer (-1 outside the registry); the registry
    // rewrites it whenever it moves the renderer's node.
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }

    // The data block, in the order nodes copy it.
    RendererTransformInfo m_TransformInfo;
    RendererDrawData m_RendererData;
    uint32_t m_Flags;
    uint32_t m_RenderingLayerMask;
    int32_t m_SceneHandle = -1;
    // The shared material record for the single material entry of a renderer that keeps no
    // per-material records; the owner of the reference is the derived class.
    SharedMaterialData* m_FallbackMaterialData;
};

struct CullingCallbackData;
// The render manager's current camera as the culling callbacks see it (installed by the camera
// component): false, with `data` untouched, when there is no current camera. Null removes it.
using CurrentCameraCullingDataProvider = bool (*)(CullingCallbackData& data);
void SetCurrentCameraCullingDataProvider(CurrentCameraCullingDataProvider provider);
