#pragma once
// SkinnedMeshRendererManager: for every skinned mesh renderer in the scene, a slot with a few flags
// (dirty, visible, off-screen, always-update, update-this-frame) and a cached record of what its
// placement and bounds depend on: the root transform, the bones found in the same transform
// hierarchy (as a compact copy of their part of the hierarchy) and the bones' local boxes. With the
// record, the per-frame matrix and bounds update of a renderer runs in jobs that read only the
// transform hierarchy's arrays; a renderer whose record is missing or stale is updated on the main
// thread (SkinnedMeshRenderer::UpdateSkinnedTransformInfo), which is slower, never wrong.
//
// Records are found again by the game object of their key transform (the nearest common ancestor of
// the root and the live bones) through 1024 hash buckets; two hierarchy-change systems make records
// stale: one for a renderer's own transform (slots reassigned), one for key transforms (slots
// reassigned, children, parent, destroyed).
//
// Threads: main thread, except the update jobs, which read the records and the hierarchies' arrays
// (built before the jobs start and unchanged while they run) and write only their own renderers.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SlotIndexAllocator.h"

class GameObject;
struct TransformHierarchy;

inline constexpr size_t kSkinnedHashBucketCount = 1024;
inline constexpr int32_t kSkinnedMaxUpdateGroups = 16;

// The cached record of one slot: one block, the header followed by its arrays.
struct SkinnedRendererRecord
{
    uint8_t animatorRecord = 0;
    uint8_t rotationPosition = 0;
    uint8_t blended = 0;
    uint8_t hasLiveBone = 0;
    uint8_t boneBounds = 0;
    int32_t keyGameObjectID = 0;
    TransformAccess rendererTransform;
    int32_t rootIndex = -1;
    int32_t nodeCount = 0;
    int32_t boneCount = 0;
    int32_t boundCount = 0;
    int32_t* parentIndices = nullptr;
    int32_t* hierarchyIndices = nullptr;
    int32_t* boneNodes = nullptr;
    int32_t* boxNodes = nullptr;
    AABB* boneBoxes = nullptr;
    AABB localBounds;
    AnimatorSkinMatricesJobRecord animatorJob;
};

// What ComputeBoundsInJob writes into a renderer.
struct SkinnedBoundsResult
{
    Matrix4x4f matrix;
    uint32_t transformType = 0;
    AABB localBounds;
    AABB worldBounds;
};

class SkinnedMeshRendererManager
{
public:
    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    void Register(SkinnedMeshRenderer& renderer);
    void Unregister(SkinnedMeshRenderer& renderer);
    void MarkDirty(SkinnedMeshRenderer& renderer);
    void SetVisible(SkinnedMeshRenderer& renderer, bool visible);
    void SetOffscreen(SkinnedMeshRenderer& renderer, bool offscreen);
    void OnRootBoneChanged(SkinnedMeshRenderer& renderer);
    void OnAwake(SkinnedMeshRenderer& renderer);
    void RefreshAlwaysUpdate(SkinnedMeshRenderer& renderer);
    void SetRecordLocalBounds(SkinnedMeshRenderer& renderer, const AABB& box);

    // Every dirty slot's record rebuilt (in slot order) where it can be.
    void RebuildDirtyRecords();
    void RebuildRecord(uint32_t slot);
    // Every slot whose record keys on the game object: dirty, record freed.
    void InvalidateRoot(GameObject& gameObject);

    // The bones' world matrices (from the record when it is usable, else from the bone transforms).
    bool GetBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count);
    // out[i] = W × bone world i × bind pose i.
    bool ComputeSkinMatricesFromRecord(SkinnedMeshRenderer& renderer, const Matrix4x4f& worldToRoot,
                                       const Matrix4x4f* bindPoses, Matrix4x4f* out, int32_t count);

    // The per-frame update of the renderers behind changed transforms, then of the renderers that
    // must be refreshed anyway (always-update), in jobs where the records allow.
    void UpdateChangedRenderers(const TransformAccess* transforms, size_t count, int32_t frame);
    // The flagged slots: dirty ones on the main thread, the others in at most 16 jobs grouped by
    // transform hierarchy; waits for the jobs.
    void UpdateFlaggedRenderers(const uint32_t* bits, int32_t frame);
    // The renderers to skin this frame (visible or off-screen, cloth as asked), skinned; the list is
    // copied to out when given.
    void SkinAllVisibleSkinnedMeshes(bool withCloth, dynamic_array<SkinnedMeshRenderer*>* out = nullptr);

    // ---- Inspection ----
    size_t GetSlotCount() const { return m_Slots.GetCapacity(); }
    size_t GetRegisteredCount() const { return m_Slots.GetCount(); }
    bool IsDirty(uint32_t slot) const { return TestBit(m_Dirty, slot); }
    bool IsVisible(uint32_t slot) const { return TestBit(m_Visible, slot); }
    bool IsOffscreen(uint32_t slot) const { return TestBit(m_Offscreen, slot); }
    bool IsAlwaysUpdate(uint32_t slot) const { return TestBit(m_AlwaysUpdate, slot); }
    size_t GetDirtyCount() const { return m_Dirty.m_Count; }
    size_t GetAlwaysUpdateCount() const { return m_AlwaysUpdate.m_Count; }
    size_t GetUpdateThisFrameCount() const { return m_UpdateThisFrame.m_Count; }
    const SkinnedRendererRecord* GetRecord(uint32_t slot) const;
    SkinnedMeshRenderer* GetRenderer(uint32_t slot) const;
    int32_t GetRootSystem() const { return m_RootSystem; }
    int32_t GetRendererSystem() const { return m_RendererSystem; }
    // Whether the last UpdateChangedRenderers tracked the renderers it handled (this frame's set was
    // not empty), and so allocated the handled set. The changed transforms' renderers are sorted
    // into job and main-thread lists on the main thread, so one handled set serves every job.
    bool GetLastTrackedHandled() const { return m_LastTrackedHandled; }
    // Jobs scheduled by the last UpdateFlaggedRenderers.
    int32_t GetLastGroupJobCount() const { return m_LastGroupJobCount; }

    static bool TestBit(const SlotIndexBitSet& set, uint32_t slot)
    {
        return set.m_Words != nullptr && (set.m_Words[slot >> 5] & (1u << (slot & 31u))) != 0;
    }

private:
    static void SetBit(SlotIndexBitSet& set, uint32_t slot, bool value);
    bool SlotOf(const SkinnedMeshRenderer& renderer, uint32_t& slot) const;
    void RemoveRecord(uint32_t slot);
    void InsertRecord(uint32_t slot, SkinnedRendererRecord* record);
    bool BucketHasKey(size_t bucket, int32_t key, uint32_t except) const;
    void UnlinkFromBucket(uint32_t slot, int32_t key);
    bool BuildRecordWithBones(uint32_t slot);
    bool BuildRecordWithoutBones(uint32_t slot);
    void FinishRenderers(SkinnedMeshRenderer* const* renderers, size_t count, int32_t frame);

    static void OnRendererHierarchyChange(const TransformAccess* accesses, size_t count,
                                          TransformHierarchyChangeKind kinds, void* userData);
    static void OnRootHierarchyChange(const TransformAccess* accesses, size_t count,
                                      TransformHierarchyChangeKind kinds, void* userData);

    SlotIndexAllocator m_Slots;
    SlotIndexBitSet m_Dirty;
    SlotIndexBitSet m_Visible;
    SlotIndexBitSet m_Offscreen;
    SlotIndexBitSet m_AlwaysUpdate;
    SlotIndexBitSet m_UpdateThisFrame;
    SkinnedMeshRenderer** m_Renderers = nullptr;
    SkinnedRendererRecord** m_Records = nullptr;
    int32_t* m_HashNext = nullptr;
    int32_t m_Buckets[kSkinnedHashBucketCount];
    int32_t m_RootSystem = -1;
    int32_t m_RendererSystem = -1;
    bool m_LastTrackedHandled = false;
    int32_t m_LastGroupJobCount = 0;
};

// The bucket of a key game object's instance ID: the low 10 bits of its Jenkins hash.
size_t SkinnedHashBucket(int32_t instanceID);
// The job-side matrix and bounds of a renderer from its record and the hierarchy's arrays.
void ComputeBoundsInJob(const SkinnedRendererRecord& record, SkinnedBoundsResult& out);

// The manager of the engine (made by the class initialiser), or null.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManager();
void CreateSkinnedMeshRendererManager();
void DestroySkinnedMeshRendererManager();

// The bones' world matrices through the manager when there is one, else from the bone transforms.
bool SkinnedMeshRendererGetBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count);
// The renderer transform update of the skinned kind (RendererTypeUpdateTable).
struct RendererUpdateJobData;
enum class RendererType : uint32_t;
void SkinnedMeshRendererTransformUpdate(const RendererUpdateJobData& data, RendererType type,
                                        const TransformAccess* transforms, const uint64_t* changeBits,
                                        size_t count);
