#pragma once
// MeshRenderer: the renderer kind (type 1) that draws a mesh with the renderer's materials, one
// material per sub-mesh. The mesh comes from the game object's MeshFilter (MeshRendererSetMesh); a
// second mesh, the additional vertex streams, may override channels of the first.
//
// The renderer is a user of both meshes (MeshAddUser): "OnDidModifyMesh" and "OnDidModifyMeshBounds"
// bring its local bounds up to date, "OnDidModifyMeshDelete" drops the cached pointers. Its local
// bounds are the mesh's, or those of its static-batch sub-meshes when it is part of a static batch.
//
// Each frame it becomes one render node carrying a MeshDrawRecord (references to both meshes' shared
// records, taken from the queue's page memory and released when the queue is cleared), so the node
// draws the geometry as it was when the node was made even if the mesh is edited meanwhile.
//
// Stored form: the renderer's fields, then "m_AdditionalVertexStreams".
//
// Threads: main thread. The node builders registered for the kind run on the main thread (the
// job-side builder hands every drawable renderer to it, as uploads and material preparation are
// main-thread work).

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderers/Renderer.h"

inline constexpr int32_t kMeshRendererClassID = 23;

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_TRANSFER(MeshRenderer)
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // The filter's mesh: stored, then MeshRendererUpdateMesh.
    void SetMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh);
    PPtr<Mesh> GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetStreamingMesh() const override { return m_CachedMesh; }
    Mesh* GetCachedAdditionalStreams() const { return m_CachedAdditionalStreams; }

    // Resolves both references; a changed main mesh clears the static-batch information. Then the
    // local bounds.
    void UpdateMesh();
    // The mesh's bounds (or the static-batch sub-meshes'), zero without a mesh; the renderer is
    // marked for a transform update when it is in the scene.
    void UpdateLocalBounds();
    // A mesh message: bounds again, or (deleted) both caches dropped first.
    void OnMeshChanged(bool deleted);

    // What UpdateLocalBounds last computed.
    AABB GetLocalBounds() const override { return m_TransformInfo.localAABB; }
    // The cached mesh's instance ID while part of a static batch, else 0.
    int32_t GetStaticBatchMeshID() const override;
    // The single-renderer node build: -1 without a mesh or when no page could be had.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;

private:
    AABB ComputeLocalBounds() const;

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalStreams = nullptr;
    MeshUserNode m_MeshNode;
    MeshUserNode m_AdditionalStreamsNode;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

// The node the mesh renderer kind writes at the cursor for a renderer (uploading a dirty mesh first);
// false when it wrote none. Shared by both node builders and the single-renderer build.
bool MeshRendererBuildNode(MeshRenderer& renderer, RenderNodeQueue& queue, const RenderNodeSetup& setup);
// The mesh node's callbacks: draws a sub-mesh of the node's record with the node's world matrix, and
// drops the record's references when the queue is cleared.
// The node's material list from the renderer's materials (the fallback record for one not loaded);
// false when the queue's pages could not hold it.
bool RendererSetNodeMaterials(const Renderer& renderer, PagedBuffer& pages, RenderNode& node);
void MeshRenderNodeDraw(GfxDevice& device, const RenderNode& node, int32_t subMesh, uint32_t flags);
void MeshRenderNodeCleanup(RenderNode* nodes, int32_t index);
