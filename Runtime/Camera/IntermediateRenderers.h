#pragma once
// Intermediate renderers: renderers made for one frame only (meshes drawn from scripts, canvas
// batches). They are not scene components; they are appended to an IntermediateRendererList, the
// scene nodes and world bounds culling takes with the scene's renderers, and destroyed when the list
// is cleared (the player loop's "EarlyUpdate/ClearIntermediateRenderers" clears them each frame).
//
// Ownership: a list owns the renderers in it; clearing or shrinking it destroys the renderers of the
// dropped entries (through DestroyIntermediateRenderer: back to the pool they came from, else freed
// under their label). A renderer that a list refuses stays with the caller.
//
// While the renderer scene defers changes (the defer count is raised during culling and the camera's
// pre-render callbacks) AddIntermediateRenderer refuses renderers with an error. A per-camera list is
// also marked culled after its camera culled (Add then refuses and destroys the renderer).
//
// One global list holds what every camera draws (GetIntermediateRenderers); the per-camera lists live
// in the CameraIntermediateRendererMap (CameraIntermediateRenderers.h). Main thread only; culling
// jobs read the node and bounds arrays while nothing is added.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RegistryNodeTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/DynamicArray.h"

class MemoryPool;

// A renderer of one frame with one material and a layer. It is allocated under the label it is
// constructed with (or from a pool, SetPool); DestroyIntermediateRenderer gives it back there.
class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(MemLabelId label)
        : BaseRenderer(RendererType::kIntermediateRenderer), m_MemLabel(label)
    {
    }
    // Releases the fallback material data reference when set.
    ~IntermediateRenderer() override;

    // Writes the node: the renderer's blocks, its single fallback material record, no probe usage,
    // its material data; no custom data or callbacks (a derived kind fills those). Answers the index,
    // or -1 when the queue had no page memory left (the node's references are released).
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;
    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int32_t) const override { return m_Material; }

    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    MemoryPool* GetPool() const { return m_Pool; }
    // The pool the renderer's memory came from (DestroyIntermediateRenderer returns it there).
    void SetPool(MemoryPool* pool) { m_Pool = pool; }

    PPtr<Material> m_Material;
    // 0-31.
    uint32_t m_Layer = 0;

private:
    MemLabelId m_MemLabel;
    MemoryPool* m_Pool = nullptr;
};

// Stores the material and the layer (a layer of 32 or more becomes 0), sets the shadow flags (cast
// shadows mode, receive shadows, the intermediate bit, motion vectors off), the matrix with its
// scale classification, the local bounds and the world bounds.
void IntermediateRendererInitialize(IntermediateRenderer& renderer, const Matrix4x4f& localToWorld,
                                    const AABB& localBounds, PPtr<Material> material, int32_t layer,
                                    uint32_t castShadows, bool receiveShadows);

// Destroys the renderer and gives its memory back (pool or label).
void DestroyIntermediateRenderer(IntermediateRenderer* renderer);

class IntermediateRendererList
{
public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList() { Resize(0); }
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    size_t size() const { return m_Nodes.size(); }
    bool empty() const { return m_Nodes.empty(); }
    // Takes the renderer with the given bounds and a default scene node. A culled list refuses it
    // with an error and destroys it; false then (or when the arrays cannot grow).
    bool Add(IntermediateRenderer* renderer, const AABB& bounds);
    // Destroys the renderers of entries at or past count; new entries hold no renderer.
    void Resize(size_t count);
    // Releases every entry and accepts renderers again.
    void Clear()
    {
        Resize(0);
        m_Culled = false;
    }
    // Frees the storage of both arrays (the list must be empty).
    void FreeStorage();
    void SetCulled(bool culled) { m_Culled = culled; }
    bool IsCulled() const { return m_Culled; }
    IntermediateRenderer* GetRenderer(size_t index) const
    {
        return static_cast<IntermediateRenderer*>(m_Nodes[index].renderer);
    }
    const AABB& GetBounds(size_t index) const { return m_Bounds[index]; }
    // For culling: the scene nodes and the bounds parallel to them.
    const dynamic_array<RegistryNode>& GetSceneNodes() const { return m_Nodes; }
    const dynamic_array<AABB>& GetBoundsArray() const { return m_Bounds; }

    // Non-zero while the renderer scene defers changes; raised and lowered in pairs.
    int32_t GetDeferCount() const { return m_DeferCount; }
    void RaiseDeferCount() { ++m_DeferCount; }
    void LowerDeferCount() { --m_DeferCount; }

private:
    friend bool AddIntermediateRenderer(IntermediateRendererList&, IntermediateRenderer*, int32_t, int32_t);
    bool Append(const RegistryNode& node, const AABB& bounds);

    dynamic_array<RegistryNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    int32_t m_DeferCount = 0;
    bool m_Culled = false;
};

// Appends the renderer with a scene node (its layer, the two user words as the scene culling mask's
// low and high halves, its cast-shadows bits) and its world bounds. While the defer count is
// raised it logs an error and adds nothing (false); the renderer stays with the caller.
bool AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer,
                             int32_t userWord0, int32_t userWord1);
// Destroys every renderer from index keepCount on and sizes both arrays to keepCount.
void ClearIntermediateRenderers(IntermediateRendererList& list, size_t keepCount);

// The list of the scene's intermediate renderers.
IntermediateRendererList& GetIntermediateRenderers();

// The "MeshIntermediateRenderer" pool (label PoolAlloc, 16-byte aligned blocks that hold an
// intermediate renderer): made at start-up, destroyed at shutdown (a second creation keeps the
// first). Null outside that time. Main thread.
void CreateMeshIntermediateRendererPool();
void DestroyMeshIntermediateRendererPool();
MemoryPool* GetMeshIntermediateRendererPool();
// A renderer in a block of the pool (null without the pool); destroying it returns the block.
IntermediateRenderer* NewMeshIntermediateRenderer();
