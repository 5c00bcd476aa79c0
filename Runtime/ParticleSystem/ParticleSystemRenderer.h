#pragma once
// ParticleSystemRenderer: the renderer component (renderer type 8, class 199) that draws the
// particles of the ParticleSystem on its game object. This is the renderer's stored part, its mesh
// cache, its sprite-mask interaction, its bounds (its system's, brought forward after each update)
// and the hooks the particle system calls. Each camera's geometry step (ParticleGeometryJobs.h)
// writes the renderer's frame block, which its render node copies and draws (ParticleRenderNodes.h).
// It takes part in no culling of the particle system yet.
//
// Stored form (version 6): the renderer's fields, then "m_RenderMode", "m_SortMode" (16-bit),
// "m_MinParticleSize", "m_MaxParticleSize", "m_CameraVelocityScale", "m_VelocityScale",
// "m_LengthScale", "m_SortingFudge", "m_NormalDirection" (floats), "m_RenderAlignment", "m_Pivot",
// "m_UseCustomVertexStreams", "m_EnableGPUInstancing", "m_ApplyActiveColorSpace" (align),
// "m_VertexStreams" (bytes, align), "m_Mesh" to "m_Mesh3", "m_MaskInteraction". The checked read
// brings older versions forward (instancing and colour-space off before 5 and 6, mesh alignment and
// stretched pivots before 4, the stream mask before 3). A stored stream list longer than 45 keeps
// its first 45 identifiers; the rest are read and dropped.
//
// Mesh cache: the awake hook (and SetMesh) resolves the four slots and moves the usable meshes
// (readable, exactly one sub-mesh) to the front of a four-entry cache, in slot order. A strip mesh
// gets a triangle-list copy of its strip; the renderer links itself once into each cached mesh's
// user list, so a mesh being destroyed ("OnDidModifyMeshDelete") clears its entries. A mesh whose
// data changes is not followed: the cache stays as it was until the next refresh. The mesh bounds
// are the union of the cached meshes' bounds (+infinity / -infinity when there is none).
//
// Mask interaction: 0 none, 1 visible inside a sprite mask, 2 outside. The renderer's property
// sheet carries "_MaskInteractionEnabled"; the draws take one of three stencil states made with the
// graphics device. A stored value outside 0 to 2 draws as 0.
//
// Threads: main thread, like every component; the particle update jobs read the stored values
// while no main-thread code changes them.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleGeometryTypes.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/Utilities/DynamicArray.h"

struct DeviceStencilState;
struct ParticleArrayRequests;

inline constexpr int32_t kParticleSystemRendererClassID = 199;
inline constexpr int32_t kParticleSystemRendererVersion = 6;
inline constexpr int kParticleSystemRendererMeshSlots = 4;
// The stream list holds at most 45 identifiers, then this end marker.
inline constexpr uint8_t kParticleVertexStreamEnd = 45;
inline constexpr int kParticleVertexStreamCapacity = 46;

enum class ParticleRenderMode : uint16_t
{
    kBillboard = 0,
    kStretch = 1,
    kHorizontalBillboard = 2,
    kVerticalBillboard = 3,
    kMesh = 4,
    kNone = 5,
};

// The sprite-mask interactions the stencil states and the draws know.
inline constexpr int32_t kParticleMaskInteractionCount = 3;

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    DECLARE_OBJECT_TRANSFER(ParticleSystemRenderer)
public:
    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    // Leaves the user lists of the cached meshes, then the renderer's cleanup.
    void MainThreadCleanup() override;
    // The renderer's wake, at least two materials (the second draws trails), the mesh cache, the
    // mask-interaction property.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The renderer's check, then sizes kept ordered and non-negative, the normal blend in [0, 1].
    void CheckConsistency() override;
    // Every stored field to its default; the run-time layout values cleared, the mesh cache and
    // bounds empty.
    void Reset() override;
    // One material, then Reset.
    void SmartReset();

    // The renderer's visibility, then the particle system's: seen again, a culled system catches
    // up; unseen, it may stop updating (only once the renderer takes part in particle culling).
    void BecameVisible() override;
    void BecameInvisible() override;

    // The node of this camera's geometry (ParticleRenderNodes.h).
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;
    // The local box of the last bounds update.
    AABB GetLocalBounds() const override;
    // The matrices from the transform, the boxes from the particle system's bounds (a point at the
    // transform without a system), the world box into the registry.
    void UpdateTransformInfo() override;

    // ---- Hooks the particle system calls (nothing yet) ----

    // After the system's update (true: the bounds are brought up to date), or when the system has
    // finished (false).
    void OnParticleSystemUpdated(bool afterUpdate);
    // The system's settings changed in a way the renderer's data depends on.
    void RefreshParticleData();
    // Whether the particle system may cull itself on this renderer's visibility: while the renderer
    // is in the scene, where cameras can see it again (a renderer out of it never hears it became
    // visible, so its system must not stop updating on its account).
    bool TakesPartInParticleCulling() const { return IsInScene(); }
    // What the renderer asks of the particle arrays: mesh particles keep an axis of rotation; the
    // noise arrays are kept while the built layout lists a noise stream.
    void FillArrayRequests(ParticleArrayRequests& requests) const;

    // ---- Stored values ----

    ParticleRenderMode GetRenderMode() const { return ParticleRenderMode(m_RenderMode); }
    void SetRenderMode(ParticleRenderMode mode)
    {
        m_RenderMode = uint16_t(mode);
        m_VertexLayout.key = 0;
    }
    uint16_t GetStoredRenderMode() const { return m_RenderMode; }
    uint16_t GetSortMode() const { return m_SortMode; }
    void SetSortMode(uint16_t mode) { m_SortMode = mode; }
    float GetMinParticleSize() const { return m_MinParticleSize; }
    void SetMinParticleSize(float size) { m_MinParticleSize = size; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetSortingFudge() const { return m_SortingFudge; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float blend) { m_NormalDirection = blend; }
    int32_t GetRenderAlignment() const { return m_RenderAlignment; }
    void SetRenderAlignment(int32_t alignment) { m_RenderAlignment = alignment; }
    const Vector3f& GetPivot() const { return m_Pivot; }
    void SetPivot(const Vector3f& pivot) { m_Pivot = pivot; }
    bool GetUseCustomVertexStreams() const { return m_UseCustomVertexStreams; }
    void SetUseCustomVertexStreams(bool use)
    {
        m_UseCustomVertexStreams = use;
        m_VertexLayout.key = 0;
    }
    bool GetEnableGPUInstancing() const { return m_EnableGPUInstancing; }
    void SetEnableGPUInstancing(bool enable) { m_EnableGPUInstancing = enable; }
    bool GetApplyActiveColorSpace() const { return m_ApplyActiveColorSpace; }
    void SetApplyActiveColorSpace(bool apply) { m_ApplyActiveColorSpace = apply; }
    // The stored interaction, as read (any value).
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    // Stores the interaction and updates the mask-interaction property.
    void SetMaskInteraction(int32_t interaction);
    // The interaction the draws use: the stored one when it is 0 to 2, else 0 (no mask).
    int32_t GetDrawnMaskInteraction() const;
    // "_MaskInteractionEnabled" in the renderer's property sheet: 1 when the drawn interaction is
    // not 0, else 0.
    void UpdateMaskInteractionProperty();

    // The custom stream identifiers before the end marker (at most 45).
    int GetVertexStreamCount() const;
    uint8_t GetVertexStream(int index) const { return m_VertexStreams[index]; }
    // Stores up to 45 identifiers (the rest are dropped) and the end marker.
    void SetVertexStreams(const uint8_t* streams, int count);

    // Slot 0 to 3 ("m_Mesh" to "m_Mesh3"); the mesh cache follows. An index outside 0..3 is ignored.
    PPtr<Mesh> GetMesh(int slot) const;
    void SetMesh(int slot, PPtr<Mesh> mesh);
    // The union of the cached meshes' bounds; minimum +infinity and maximum -infinity when the cache
    // is empty.
    const Vector3f& GetMeshBoundsMin() const { return m_MeshBoundsMin; }
    const Vector3f& GetMeshBoundsMax() const { return m_MeshBoundsMax; }
    // Rebuilds the mesh cache, the mesh-user links, the strip caches and the mesh bounds from the
    // slots. An unreadable mesh is logged and its slot cleared for good; a mesh with other than one
    // sub-mesh is logged and skipped but stays assigned.
    void RefreshMeshBounds();

    // Cache entry 0 to 3: the usable meshes at the front, then null (null outside 0..3 too).
    Mesh* GetCachedMesh(int entry) const;
    // The leading non-null cache entries.
    int GetCachedMeshCount() const;
    // The triangle list of cached strip mesh `entry` (empty for other meshes; entry clamped to 0..3).
    const dynamic_array<uint32_t>& GetStripIndices(int entry) const;
    // "OnDidModifyMeshDelete": every cache entry holding mesh is cleared and the renderer leaves
    // the mesh's user list.
    void OnMeshDeleted(const Mesh& mesh);

    // The cached vertex-layout key (0: to be rebuilt); cleared when the render mode or the
    // instancing switch changes across a transfer, and by every read of the stream list.
    uint32_t GetVertexLayoutWord() const { return m_VertexLayout.key; }
    void SetVertexLayoutWord(uint32_t word) { m_VertexLayout.key = word; }
    // The run-time layout: the effective stream list, its sizes, channels, noise requests and key.
    const ParticleVertexLayout& GetVertexLayout() const { return m_VertexLayout; }
    // Rebuilds the layout from the stored streams, the render mode and the first cached mesh;
    // instancedMesh says the mesh particles are drawn instanced.
    void BuildVertexLayout(bool instancedMesh);

    // The frame block the camera's geometry step writes and the render node copies.
    ParticleNodeData& GetNodeData() { return m_NodeData; }
    const ParticleNodeData& GetNodeData() const { return m_NodeData; }
    // The instance buffer of instanced mesh particles (kept between frames); the renderer's cleanup
    // releases it once the frame's geometry work is done.
    ParticleInstanceBuffer& GetInstanceBuffer() { return m_InstanceBuffer; }

private:
    template <class TransferFunction>
    void TransferStreams(TransferFunction& transfer);
    template <class TransferFunction>
    void UpgradeOlderVersions(TransferFunction& transfer);
    // Stores a usable mesh in cache entry `entry`: its strip cache, the renderer's link in its user
    // list (one a mesh), its bounds into the mesh bounds.
    void CacheMesh(int entry, Mesh& mesh);
    // Fills strip cache `entry` from the first sub-mesh's strip.
    void FillStripCache(int entry, const Mesh& mesh);
    // Whether one of the renderer's links is in the mesh's user list.
    bool IsMeshUser(const Mesh& mesh) const;
    void ClearMeshCache();

    uint16_t m_RenderMode = 0;
    uint16_t m_SortMode = 0;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    int32_t m_RenderAlignment = 0;
    Vector3f m_Pivot{0.0f, 0.0f, 0.0f};
    bool m_UseCustomVertexStreams = false;
    bool m_EnableGPUInstancing = true;
    bool m_ApplyActiveColorSpace = true;
    uint8_t m_VertexStreams[kParticleVertexStreamCapacity] = {};
    PPtr<Mesh> m_Meshes[kParticleSystemRendererMeshSlots];
    int32_t m_MaskInteraction = 0;

    // Not stored.
    ParticleVertexLayout m_VertexLayout;
    Vector3f m_MeshBoundsMin;
    Vector3f m_MeshBoundsMax;
    Mesh* m_CachedMeshes[kParticleSystemRendererMeshSlots] = {};
    // One link a cache entry; a mesh's user list holds at most one of them.
    MeshUserNode m_MeshUserLinks[kParticleSystemRendererMeshSlots];
    dynamic_array<uint32_t> m_StripIndices[kParticleSystemRendererMeshSlots];
    ParticleNodeData m_NodeData;
    ParticleInstanceBuffer m_InstanceBuffer;
};

// The stencil state of a mask interaction as the draws use it (GetDrawnMaskInteraction); null
// before the graphics device made the states.
DeviceStencilState* GetParticleMaskStencilState(int32_t interaction);

// How many of the renderer's four mesh slots resolve to a live mesh (0 to 4; the slots need not be
// contiguous).
int ParticleSystemRendererMeshCount(const ParticleSystemRenderer& renderer);

// The class with the type registry (module "ParticleSystem"). The engine class list calls it; tests
// may call it on their own registry (after the renderer base's class).
bool RegisterParticleSystemRendererClass();
