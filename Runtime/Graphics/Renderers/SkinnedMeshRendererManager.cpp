/*
 * Keeps a precomputed record per registered skinned renderer and uses it to update world matrices,
 * bounds and previous-frame state in jobs. Renderers sit in slots shared by parallel arrays and
 * bit sets; while a slot is dirty its renderer is updated on the main thread instead. Records name
 * transforms by hierarchy slot, so hierarchy-change callbacks drop them when slots or parents
 * change. Each frame UpdateChangedRenderers rebuilds dirty records, handles renderers behind
 * changed transforms and passes the remaining flagged ones to UpdateFlaggedRenderers. Pending
 * hierarchy writes must finish before a job reads the transform arrays, and bounds are published
 * once the jobs are done.
 */
#include "Runtime/Graphics/Renderers/SkinnedMeshRendererManager.h"

#include <algorithm>
#include <limits>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Renderers/SkinningPipeline.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace
{
// Null before creation and after destruction; the free functions below test for that and fall back
// to reading the transforms directly.
SkinnedMeshRendererManager* g_Manager = nullptr;

constexpr const char* kRendererSystemName =
    "SkinnedMeshRendererManager::kHierarchySystemInvalidationRenderer";
constexpr const char* kRootSystemName = "SkinnedMeshRendererManager::kHierarchySystemInvalidationRoot";
// A renderer's own transform matters to its record only as a slot number, so a change of slots is
// the one kind watched there.
constexpr TransformHierarchyChangeKind kRendererSystemKinds = TransformHierarchyChangeKind::kSlotsReassigned;
// The key transform stands above the bones, whose parent chains a record copies, so changes of
// children or parent and destruction make that copy stale as well as new slot numbers.
constexpr TransformHierarchyChangeKind kRootSystemKinds =
    TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kChildren |
    TransformHierarchyChangeKind::kParent | TransformHierarchyChangeKind::kDestroyed;
constexpr size_t kRecordAlignment = 16;
// 31 matrices of 64 bytes take 1984 bytes; a record with 32 nodes or more goes to the temporary
// allocator.
constexpr int32_t kStackNodes = 31; // 64 bytes a node: about 2000 bytes on the stack

// These three are named objects rather than literals because RegisterArray is handed their
// addresses.
SkinnedMeshRenderer* const kNoRenderer = nullptr;
SkinnedRendererRecord* const kNoRecord = nullptr;
const int32_t kNoNext = -1;

// The alignment must be a power of two, since the mask clears the low bits: 20 aligned to 16 gives
// 35 with its low four bits cleared, which is 32.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Recognises a box that never had a point added: such a box still has the reversed infinities that
// ComputeBoundsInJob also starts from. A center computed from it would be infinity minus infinity,
// not a number.
bool BoxIsEmpty(const MinMaxAABB& box)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    return (box.min.x == inf && box.min.y == inf && box.min.z == inf) ||
           (box.max.x == -inf && box.max.y == -inf && box.max.z == -inf);
}

// node count entries of 64 bytes on the stack for small records, else in the temporary allocator.
class NodeMatrices
{
public:
    // m_Data may point at m_Stack inside this same object, so an instance has to stay where it was
    // built and must not be copied or moved. The matrices are not set to anything here.
    explicit NodeMatrices(int32_t count) : m_Heap(kMemTempAlloc)
    {
        if (count > kStackNodes)
        {
            m_Heap.resize(size_t(count));
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Stack;
    }
    Matrix4x4f* data() { return m_Data; }

private:
    alignas(16) Matrix4x4f m_Stack[kStackNodes];
    dynamic_array<Matrix4x4f> m_Heap;
    Matrix4x4f* m_Data;
};

// Reads the slot's local position, rotation and scale without taking a fence, so a caller has to
// make sure that no write to the hierarchy is still pending.
Matrix4x4f LocalMatrix(const TransformHierarchy& hierarchy, int32_t slot)
{
    const TransformTRS& trs = hierarchy.localValues[slot];
    Matrix4x4f m;
    Matrix4x4fSetTRS(m, Vector3f(trs.position.x, trs.position.y, trs.position.z), trs.rotation,
                     Vector3f(trs.scale.x, trs.scale.y, trs.scale.z));
    return m;
}

// The world matrix and world rotation of a slot from the hierarchy's local arrays alone.
void WorldMatrixAndRotation(const TransformHierarchy& hierarchy, int32_t slot, Matrix4x4f& world,
                            Quaternionf& rotation)
{
    // Starts with the slot's local values and climbs towards the root, putting each parent on the
    // left of what has been gathered. For a slot C under B under A this gives first B × C, then A
    // × B × C.
    world = LocalMatrix(hierarchy, slot);
    rotation = hierarchy.localValues[slot].rotation;
    // The step count ends the climb after capacity parents, so a damaged parent chain cannot loop
    // forever.
    size_t steps = 0;
    for (int32_t p = hierarchy.parentIndices[slot]; p >= 0 && steps < hierarchy.capacity;
         p = hierarchy.parentIndices[p], ++steps)
    {
        const Matrix4x4f level = LocalMatrix(hierarchy, p);
        Matrix4x4fMultiplyAffine(level, world, world);
        // The rotation is gathered apart from the matrix, so scale along the chain does not enter
        // it.
        rotation = hierarchy.localValues[p].rotation * rotation;
    }
    // Rounding builds up over the products, and the rotation-only matrices made from this value
    // need a unit quaternion.
    rotation = TransformNormalizeRotation(rotation);
}

// world[0] = top; world[n] = world[parent(n)] × local(n) in node order.
void WalkNodes(const SkinnedRendererRecord& record, const Matrix4x4f& top, Matrix4x4f* world)
{
    // Works in one forward pass because a parent's node number is always lower than its child's,
    // an order that BuildRecordWithBones sets up. The choice of top decides the space of the
    // results: identity gives world matrices, a world-to-root matrix gives matrices relative to
    // the root.
    const TransformHierarchy& hierarchy = *record.rendererTransform.hierarchy;
    world[0] = top;
    for (int32_t n = 1; n < record.nodeCount; ++n)
    {
        const Matrix4x4f local = LocalMatrix(hierarchy, record.hierarchyIndices[n]);
        Matrix4x4fMultiply(world[record.parentIndices[n]], local, world[n]);
    }
}

// The mesh's non-empty bone boxes, box i kept on node nodeOf(i); false when the mesh's bone indices or
// its cached boxes do not match the bone count.
template <class NodeOf>
bool CollectBoneBoxes(Mesh& mesh, int32_t boneCount, NodeOf nodeOf, dynamic_array<int32_t>& boxNodes,
                      dynamic_array<AABB>& boxes)
{
    // Bone indices are checked first because the boxes are later matched to bones by position,
    // from 0 to boneCount - 1.
    if (!MeshValidateBoneIndices(mesh, boneCount))
        return false;
    const dynamic_array<MinMaxAABB>& cached = MeshGetCachedBonesBounds(mesh);
    if (cached.size() != size_t(boneCount))
        return false;
    for (int32_t i = 0; i < boneCount; ++i)
    {
        const MinMaxAABB& box = cached[size_t(i)];
        // Skipped boxes leave no gap: boxNodes and boxes grow together, so entry k of one belongs
        // to entry k of the other, though k need not be the bone number.
        if (BoxIsEmpty(box))
            continue;
        boxNodes.push_back(nodeOf(i));
        // Turns minimum and maximum into center and half size: from -1 to 3 on one axis becomes
        // center 1, extent 2.
        boxes.push_back(AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f));
    }
    // True can come with no boxes at all, when every cached box was empty; the record then has
    // boundCount 0 and ComputeBoundsInJob uses the stored bounds.
    return true;
}

// Climbs from slot towards the root looking for ancestor; a slot counts as its own ancestor. The
// step limit ends the climb on a chain that loops.
bool IsAncestorOrSelf(const TransformHierarchy& hierarchy, int32_t ancestor, int32_t slot)
{
    size_t steps = 0;
    for (int32_t s = slot; s >= 0 && steps <= hierarchy.capacity; s = hierarchy.parentIndices[s], ++steps)
        if (s == ancestor)
            return true;
    return false;
}

// Records keep the key as an instance ID and not as a pointer, so it is resolved anew here. A game
// object that no longer resolves gives null, which SetHierarchyInterest ignores.
Transform* TransformOfGameObject(int32_t instanceID)
{
    GameObject* gameObject = PPtr<GameObject>::FromInstanceID(instanceID);
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// Does nothing for a null transform, an unregistered system or an invalid slot, so callers can
// pass what they looked up without testing it first.
void SetHierarchyInterest(Transform* transform, int32_t system, bool interested)
{
    if (transform == nullptr || system < 0)
        return;
    const TransformAccess access = TransformGetTransformAccess(*transform);
    if (TransformHierarchyIsValidSlot(access.hierarchy, access.index))
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index, system,
                                                              interested);
}

// Accepts null. The record holds a reference to the shared mesh data of its animator job, if there
// is one, which has to be given back before the block goes. The destructor is called by hand
// because the record was built with placement new in a block that also contains its arrays.
void FreeRecord(SkinnedRendererRecord* record)
{
    if (record == nullptr)
        return;
    if (record->animatorJob.meshData != nullptr)
        SharedMeshDataRelease(record->animatorJob.meshData);
    record->~SkinnedRendererRecord();
    FREE_WITH_LABEL(kMemDefault, record);
}

// One block: the header, then parent and hierarchy indices (nodes), bone nodes (bones), box nodes
// and boxes (bounds).
SkinnedRendererRecord* AllocateRecord(int32_t nodeCount, int32_t boneCount, int32_t boundCount)
{
    // With 4 nodes, 3 bones and 2 boxes there are 4 × 2 + 3 + 2 = 13 integers: parents start at 0,
    // hierarchy indices at 4, bone nodes at 8 and box nodes at 11. The boxes follow at the next
    // offset that suits AABB.
    const size_t header = AlignUp(sizeof(SkinnedRendererRecord), kRecordAlignment);
    const size_t ints = size_t(nodeCount) * 2 + size_t(boneCount) + size_t(boundCount);
    const size_t boxesOffset = AlignUp(header + ints * sizeof(int32_t), alignof(AABB));
    const size_t size = boxesOffset + size_t(boundCount) * sizeof(AABB);
    void* block = MALLOC_ALIGNED(kMemDefault, size, kRecordAlignment);
    // On null the builder fails too, which leaves the slot dirty, so the build is tried again on a
    // later frame.
    if (block == nullptr)
        return nullptr;
    auto* record = new (block) SkinnedRendererRecord();
    auto* base = static_cast<uint8_t*>(block);
    auto* cursor = reinterpret_cast<int32_t*>(base + header);
    record->nodeCount = nodeCount;
    record->boneCount = boneCount;
    record->boundCount = boundCount;
    // The arrays are only pointed at, not filled; the caller must write every entry before the
    // record is inserted. They live and die with the block and are never freed on their own.
    record->parentIndices = cursor;
    record->hierarchyIndices = cursor + nodeCount;
    record->boneNodes = cursor + 2 * nodeCount;
    record->boxNodes = cursor + 2 * nodeCount + boneCount;
    record->boneBoxes = reinterpret_cast<AABB*>(base + boxesOffset);
    return record;
}

// The renderers of the kind on a transform's game object.
template <class Visit>
void ForEachSkinnedRenderer(const TransformAccess& access, Visit visit)
{
    // Goes from the slot to its transform, to the game object and then through its components, so
    // one transform can yield several renderers or none. The visitor runs during the walk over the
    // component list and must not add or remove components.
    if (!TransformHierarchyIsValidSlot(access.hierarchy, access.index))
        return;
    Transform* transform = access.hierarchy->transforms[access.index];
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return;
    for (const ComponentPair& pair : gameObject->GetComponentList())
        if (pair.component != nullptr && pair.component->Is<SkinnedMeshRenderer>())
            visit(*static_cast<SkinnedMeshRenderer*>(pair.component));
}

void UpdatePreviousState(SkinnedMeshRenderer& renderer, const Matrix4x4f& oldMatrix, int32_t frame)
{
    // Only the first update of a frame may move the state on. A second one would take this frame's
    // matrix as the previous one and swap the vertex buffers back, which would lose the motion.
    if (renderer.m_LastUpdateFrame == frame)
        return;
    // On the very first update, marked by -1, there is no earlier pose, so previous and current
    // matrix are made equal and the renderer shows no motion.
    renderer.m_TransformInfo.previousWorldMatrix =
        renderer.m_LastUpdateFrame == -1 ? renderer.m_TransformInfo.worldMatrix : oldMatrix;
    if (renderer.GetSkinnedMotionVectors())
        renderer.SwapSkinnedVertexBuffers();
    renderer.m_LastUpdateFrame = frame;
    renderer.SetPreviousMatrixFrame(frame);
}

// One renderer in a job: its matrix, bounds and previous state from its record.
void UpdateFromRecord(SkinnedMeshRenderer& renderer, const SkinnedRendererRecord& record, int32_t frame)
{
    // The old matrix must be saved before the result overwrites it, because UpdatePreviousState
    // needs it. The world box is stored in the renderer alone; PublishBounds passes it on to the
    // registry after the jobs.
    const Matrix4x4f old = renderer.m_TransformInfo.worldMatrix;
    SkinnedBoundsResult result;
    ComputeBoundsInJob(record, result);
    renderer.m_TransformInfo.worldMatrix = result.matrix;
    renderer.m_TransformInfo.transformType = result.transformType;
    renderer.m_TransformInfo.localAABB = result.localBounds;
    renderer.m_TransformInfo.worldAABB = result.worldBounds;
    UpdatePreviousState(renderer, old, frame);
}

// Both pointers are borrowed. The record must stay in place until the job using this entry has
// been waited for, since RemoveRecord and InvalidateRoot free it.
struct RecordJobEntry
{
    SkinnedMeshRenderer* renderer;
    const SkinnedRendererRecord* record;
};

// A slice of an entry list that the caller owns. The jobs themselves are arrays on the caller's
// stack, so the caller has to wait for them before it returns.
struct RecordJob
{
    const RecordJobEntry* entries = nullptr;
    size_t count = 0;
    int32_t frame = 0;
};

void RunRecordJob(void* userData)
{
    const auto& job = *static_cast<const RecordJob*>(userData);
    for (size_t i = 0; i < job.count; ++i)
        UpdateFromRecord(*job.entries[i].renderer, *job.entries[i].record, job.frame);
}

// Runs the jobs after their dependencies (at once without a job system) and waits for all of them.
void RunRecordJobs(RecordJob* jobs, const JobFence* dependencies, size_t count)
{
    // Without a job queue each dependency is waited for and its job run in place, so callers get
    // finished results either way.
    if (GetJobQueue() == nullptr)
    {
        for (size_t i = 0; i < count; ++i)
        {
            JobFence dependency = dependencies[i];
            SyncFence(dependency);
            RunRecordJob(&jobs[i]);
        }
        return;
    }
    dynamic_array<JobFence> fences(kMemTempAlloc);
    // Given its full size before scheduling, so that no fence moves in memory after it has been
    // passed to the scheduler.
    fences.resize(count);
    for (size_t i = 0; i < count; ++i)
        ScheduleJobWithFenceAndDependency(fences[i], &RunRecordJob, &jobs[i], dependencies[i]);
    SyncFences(fences.data(), fences.size());
}

// The world box of every job-handled renderer into the registry.
void PublishBounds(const RecordJobEntry* entries, size_t count)
{
    // Call this only after the jobs have been waited for, since it reads the boxes they write. A
    // scene handle of -1 means that the renderer has no entry to update.
    RendererRegistry& registry = GetRendererRegistry();
    for (size_t i = 0; i < count; ++i)
    {
        const SkinnedMeshRenderer& renderer = *entries[i].renderer;
        if (renderer.GetSceneHandle() != -1)
            registry.SetBounds(renderer.GetSceneHandle(), renderer.m_TransformInfo.worldAABB);
    }
}

// The hierarchies' pending write fences, each taken once and cleared, as one dependency.
JobFence TakeHierarchyFences(const RecordJobEntry* entries, size_t count)
{
    dynamic_array<JobFence> fences(kMemTempAlloc);
    TransformHierarchy* previous = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        TransformHierarchy* hierarchy = entries[i].record->rendererTransform.hierarchy;
        // Compares with the neighbour only, which is enough to skip repeats in a list sorted by
        // hierarchy.
        if (hierarchy == previous)
            continue;
        previous = hierarchy;
        if (hierarchy->fence.group != nullptr)
        {
            fences.push_back(hierarchy->fence);
            // Clearing moves the duty to wait onto whoever receives the returned fence. A second
            // caller asking about the same hierarchy finds nothing pending, so renderers of one
            // hierarchy must not be split between jobs with separate dependencies.
            JobFenceClear(hierarchy->fence);
        }
    }
    if (fences.empty())
        return JobFence();
    // One fence is returned as it is. Several are combined into one, or, without a job queue,
    // waited for here so that an empty fence can be returned.
    if (fences.size() == 1 || GetJobQueue() == nullptr)
    {
        if (fences.size() == 1)
            return fences[0];
        SyncFences(fences.data(), fences.size());
        return JobFence();
    }
    return CombineJobDependencies(fences.data(), fences.size());
}

// The record's header: how its vertices are skinned, whether its bones give the bounds, the
// renderer's transform and the root's index, the stored bounds and the key transform's game object.
void InitRecordHeader(SkinnedRendererRecord& record, SkinnedMeshRenderer& renderer,
                      const TransformAccess& rendererTransform, int32_t rootIndex, bool boneBounds,
                      Transform* keyTransform)
{
    Mesh* mesh = renderer.GetResolvedMesh();
    // 0 only for a mesh without bone weights on a renderer without cloth: its matrix may then keep
    // the root's scale. In the other cases, a missing mesh included, the matrix is limited to
    // rotation and position.
    record.rotationPosition = mesh != nullptr && !MeshHasBoneWeights(*mesh) && !renderer.HasCloth() ? 0 : 1;
    // 0 just for one bone per vertex. A renderer without a mesh reports 0 bones and so counts as
    // blended.
    record.blended = renderer.GetSkinBonesPerVertex(true) != 1 ? 1 : 0;
    record.boneBounds = boneBounds ? 1 : 0;
    record.rendererTransform = rendererTransform;
    record.rootIndex = rootIndex;
    record.localBounds = renderer.GetStoredAABB();
    GameObject* keyObject = keyTransform != nullptr ? keyTransform->GetGameObjectPtr() : nullptr;
    // The ID picks the hash bucket that InvalidateRoot searches; 0 stands for no game object.
    record.keyGameObjectID = keyObject != nullptr ? keyObject->GetInstanceID() : 0;
}
} // namespace

// ---- Globals ----

SkinnedMeshRendererManager* GetSkinnedMeshRendererManager()
{
    return g_Manager;
}

void CreateSkinnedMeshRendererManager()
{
    if (g_Manager == nullptr)
        g_Manager = NEW_WITH_LABEL(SkinnedMeshRendererManager, kMemDefault)();
}

void DestroySkinnedMeshRendererManager()
{
    if (g_Manager == nullptr)
        return;
    DeleteWithLabel(g_Manager, kMemDefault);
    g_Manager = nullptr;
}

size_t SkinnedHashBucket(int32_t instanceID)
{
    // The mask works as a remainder only while the bucket count is a power of two. With 256
    // buckets, for example, a hash of 0x1234 would land in bucket 0x34.
    return HashInteger32(uint32_t(instanceID)) & (kSkinnedHashBucketCount - 1);
}

bool SkinnedMeshRendererGetBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out, int32_t count)
{
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
        return manager->GetBoneWorldMatrices(renderer, out, count);
    // Without a manager there are no records, and this path returns false when the renderer's own
    // bone list is shorter than count.
    return renderer.GetBoneWorldMatricesFromTransforms(out, count);
}

void SkinnedMeshRendererTransformUpdate(const RendererUpdateJobData& data, RendererType,
                                        const TransformAccess* transforms, const uint64_t*, size_t count)
{
    // With a manager the whole batch goes through the records; without one each renderer found on
    // the transforms is updated here, one after another.
    if (SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager())
    {
        manager->UpdateChangedRenderers(transforms, count, data.currentFrame);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        ForEachSkinnedRenderer(transforms[i],
                               [&](SkinnedMeshRenderer& renderer)
                               {
                                   renderer.UpdateSkinnedTransformInfo();
                                   renderer.SetPreviousMatrixFrame(data.currentFrame);
                               });
}

// ---- Slots ----

SkinnedMeshRendererManager::SkinnedMeshRendererManager()
{
    // -1 marks an empty chain. It has to be written explicitly because 0 is a valid slot number.
    std::fill(std::begin(m_Buckets), std::end(m_Buckets), -1);
    // Registering the sets and arrays with the slot allocator ties their size to its capacity,
    // which is why the loops below can use GetCapacity as the bound for all of them.
    m_Slots.RegisterBitSet(&m_Dirty, true);
    m_Slots.RegisterBitSet(&m_Visible, false);
    m_Slots.RegisterBitSet(&m_Offscreen, false);
    m_Slots.RegisterBitSet(&m_AlwaysUpdate, false);
    m_Slots.RegisterBitSet(&m_UpdateThisFrame, false);
    m_Slots.RegisterArray(&m_Renderers, &kNoRenderer, &kNoRenderer);
    m_Slots.RegisterArray(&m_Records, &kNoRecord, &kNoRecord);
    m_Slots.RegisterArray(&m_HashNext, &kNoNext, &kNoNext);
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // The callbacks are static and get the manager back through the user data pointer, so the
    // systems have to be unregistered before this object goes away.
    m_RendererSystem =
        dispatch.RegisterSystem(kRendererSystemName, kRendererSystemKinds, &OnRendererHierarchyChange, this);
    m_RootSystem = dispatch.RegisterSystem(kRootSystemName, kRootSystemKinds, &OnRootHierarchyChange, this);
}

SkinnedMeshRendererManager::~SkinnedMeshRendererManager()
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // The systems go first, so that no hierarchy change can call into a manager that is being
    // taken down.
    dispatch.UnregisterSystem(&m_RendererSystem);
    dispatch.UnregisterSystem(&m_RootSystem);
    for (size_t slot = 0; slot < m_Slots.GetCapacity(); ++slot)
    {
        if (!m_Slots.IsAllocated(uint32_t(slot)))
            continue;
        // Records are freed directly rather than through RemoveRecord, as the buckets and the
        // systems' interest end with the manager.
        FreeRecord(m_Records[slot]);
        m_Records[slot] = nullptr;
        // Resetting the index makes the renderer count as unregistered from now on.
        if (m_Renderers[slot] != nullptr)
            m_Renderers[slot]->SetManagerIndex(-1);
    }
    // The arrays are given up only after the loop above, which still reads renderers and records
    // from them.
    m_Slots.UnregisterArray(&m_HashNext);
    m_Slots.UnregisterArray(&m_Records);
    m_Slots.UnregisterArray(&m_Renderers);
    for (SlotIndexBitSet* set : {&m_UpdateThisFrame, &m_AlwaysUpdate, &m_Offscreen, &m_Visible, &m_Dirty})
        m_Slots.UnregisterBitSet(set);
}

void SkinnedMeshRendererManager::SetBit(SlotIndexBitSet& set, uint32_t slot, bool value)
{
    // Slot 37 is bit 5 of word 1. The count changes only when the bit really flips, so it stays
    // equal to the number of set bits; RebuildDirtyRecords and UpdateChangedRenderers rely on a
    // count of 0 to skip work.
    uint32_t& word = set.m_Words[slot >> 5];
    const uint32_t bit = 1u << (slot & 31u);
    if (value && (word & bit) == 0)
    {
        word |= bit;
        ++set.m_Count;
    }
    else if (!value && (word & bit) != 0)
    {
        word &= ~bit;
        --set.m_Count;
    }
}

bool SkinnedMeshRendererManager::SlotOf(const SkinnedMeshRenderer& renderer, uint32_t& slot) const
{
    // The index stored in the renderer is not enough by itself: the slot must be in use and must
    // hold this very renderer. On false the slot output is left unset, so callers must not read
    // it.
    const int32_t index = renderer.GetManagerIndex();
    if (index < 0 || !m_Slots.IsAllocated(uint32_t(index)) || m_Renderers[index] != &renderer)
        return false;
    slot = uint32_t(index);
    return true;
}

const SkinnedRendererRecord* SkinnedMeshRendererManager::GetRecord(uint32_t slot) const
{
    // The acquire load pairs with the release store in InsertRecord, so a reader that sees the
    // pointer also sees the filled record. The pointer is borrowed and ends when the record is
    // removed.
    return slot < m_Slots.GetCapacity() ? __atomic_load_n(&m_Records[slot], __ATOMIC_ACQUIRE) : nullptr;
}

SkinnedMeshRenderer* SkinnedMeshRendererManager::GetRenderer(uint32_t slot) const
{
    return slot < m_Slots.GetCapacity() ? m_Renderers[slot] : nullptr;
}

void SkinnedMeshRendererManager::Register(SkinnedMeshRenderer& renderer)
{
    // Registering twice changes nothing.
    uint32_t existing;
    if (SlotOf(renderer, existing))
        return;
    const uint32_t slot = m_Slots.AllocateIndex();
    // When no slot can be had the renderer's index is left alone, and it goes on being updated as
    // an unregistered one.
    if (slot == kSlotIndexInvalid)
        return;
    renderer.SetManagerIndex(int32_t(slot));
    m_Renderers[slot] = &renderer;
    // The off-screen bit has to be set before RefreshAlwaysUpdate, which reads it.
    SetBit(m_Offscreen, slot, renderer.GetUpdateWhenOffscreen());
    RefreshAlwaysUpdate(renderer);
}

void SkinnedMeshRendererManager::Unregister(SkinnedMeshRenderer& renderer)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // The record goes first: removing it still needs the slot's renderer and bucket link, which
    // may be reused once the index is freed.
    RemoveRecord(slot);
    m_Slots.FreeIndex(slot);
    renderer.SetManagerIndex(-1);
}

void SkinnedMeshRendererManager::MarkDirty(SkinnedMeshRenderer& renderer)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // The bit sends the renderer to the main-thread path until a rebuild succeeds. The record is
    // dropped at once and not kept until then, since its slot numbers may no longer fit the
    // hierarchy.
    SetBit(m_Dirty, slot, true);
    RemoveRecord(slot);
}

void SkinnedMeshRendererManager::SetVisible(SkinnedMeshRenderer& renderer, bool visible)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // Visibility changes how often the renderer is updated but nothing a record holds, so the
    // record stays.
    SetBit(m_Visible, slot, visible);
    RefreshAlwaysUpdate(renderer);
}

void SkinnedMeshRendererManager::SetOffscreen(SkinnedMeshRenderer& renderer, bool offscreen)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // Bone boxes are put into a record only for off-screen updates, so a switch in either
    // direction needs a new record.
    MarkDirty(renderer);
    SetBit(m_Offscreen, slot, offscreen);
    RefreshAlwaysUpdate(renderer);
}

void SkinnedMeshRendererManager::OnRootBoneChanged(SkinnedMeshRenderer& renderer)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // A record stores the root's slot and a key derived from it, and both depend on the root bone.
    // Whether a root bone is set also decides on updates every frame.
    MarkDirty(renderer);
    RefreshAlwaysUpdate(renderer);
}

void SkinnedMeshRendererManager::OnAwake(SkinnedMeshRenderer& renderer)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // Loading may have replaced any stored field, so the record is dropped and both bits are
    // worked out again.
    MarkDirty(renderer);
    SetBit(m_Offscreen, slot, renderer.GetUpdateWhenOffscreen());
    RefreshAlwaysUpdate(renderer);
}

void SkinnedMeshRendererManager::RefreshAlwaysUpdate(SkinnedMeshRenderer& renderer)
{
    uint32_t slot;
    if (!SlotOf(renderer, slot))
        return;
    // A renderer with its own root bone follows a transform that may move without its own
    // transform being reported as changed, so it is updated every frame. One without a root bone
    // that is neither visible nor updated off-screen is updated only when its own transform
    // changes. Only the ID is tested, so the bone need not be resolved.
    const bool always = renderer.GetRootBonePPtr().GetInstanceID() != 0 || TestBit(m_Visible, slot) ||
                        TestBit(m_Offscreen, slot);
    SetBit(m_AlwaysUpdate, slot, always);
}

void SkinnedMeshRendererManager::SetRecordLocalBounds(SkinnedMeshRenderer& renderer, const AABB& box)
{
    uint32_t slot;
    // A dirty slot needs no patch, as its next record copies the stored bounds anyway. For a valid
    // record, writing the box in place saves a full rebuild.
    if (!SlotOf(renderer, slot) || TestBit(m_Dirty, slot))
        return;
    if (SkinnedRendererRecord* record = m_Records[slot])
        record->localBounds = box;
}

// ---- Records and buckets ----

bool SkinnedMeshRendererManager::BucketHasKey(size_t bucket, int32_t key, uint32_t except) const
{
    // Different keys can share a bucket, so the key itself is compared too. The except slot lets a
    // caller ask whether any other record uses the key.
    size_t steps = 0;
    for (int32_t s = m_Buckets[bucket]; s >= 0 && steps <= m_Slots.GetCapacity(); s = m_HashNext[s], ++steps)
        if (uint32_t(s) != except && m_Records[s] != nullptr && m_Records[s]->keyGameObjectID == key)
            return true;
    return false;
}

void SkinnedMeshRendererManager::UnlinkFromBucket(uint32_t slot, int32_t key)
{
    const size_t bucket = SkinnedHashBucket(key);
    // Keeping the address of the link, not the slot number, makes the head and the middle of a
    // chain the same case: taking 2 out of 5, 2, 9 writes 9 into the link of 5.
    int32_t* link = &m_Buckets[bucket];
    size_t steps = 0;
    while (*link >= 0 && steps <= m_Slots.GetCapacity())
    {
        if (uint32_t(*link) == slot)
        {
            *link = m_HashNext[slot];
            break;
        }
        link = &m_HashNext[*link];
        ++steps;
    }
    m_HashNext[slot] = -1;
}

void SkinnedMeshRendererManager::RemoveRecord(uint32_t slot)
{
    SkinnedRendererRecord* record = m_Records[slot];
    if (record == nullptr)
        return;
    // The key is needed after the record has left the array, so it is copied out first.
    const int32_t key = record->keyGameObjectID;
    UnlinkFromBucket(slot, key);
    // The pointer is cleared before the memory is freed at the end, so a later lookup gets null
    // and not a freed record.
    __atomic_store_n(&m_Records[slot], nullptr, __ATOMIC_RELEASE);
    // Records of several renderers can share a key transform, so interest in it is given up only
    // with the last of them.
    if (!BucketHasKey(SkinnedHashBucket(key), key, slot))
        SetHierarchyInterest(TransformOfGameObject(key), m_RootSystem, false);
    if (SkinnedMeshRenderer* renderer = m_Renderers[slot])
        SetHierarchyInterest(renderer->GetTransformToDrawWith(), m_RendererSystem, false);
    FreeRecord(record);
}

void SkinnedMeshRendererManager::InsertRecord(uint32_t slot, SkinnedRendererRecord* record)
{
    // Takes ownership of the record. The slot must have none at this point, which RebuildRecord
    // ensures by calling RemoveRecord first; otherwise the old record would be lost and the slot
    // linked twice.
    const int32_t key = record->keyGameObjectID;
    const size_t bucket = SkinnedHashBucket(key);
    const bool first = !BucketHasKey(bucket, key, slot);
    __atomic_store_n(&m_Records[slot], record, __ATOMIC_RELEASE);
    // Interest in the key transform is switched on with the first record that uses it, the
    // counterpart of the last-user test in RemoveRecord.
    if (first)
        SetHierarchyInterest(TransformOfGameObject(key), m_RootSystem, true);
    SetHierarchyInterest(m_Renderers[slot]->GetTransformToDrawWith(), m_RendererSystem, true);
    // The slot becomes the head of its chain: its link takes the old head before the bucket is
    // overwritten.
    m_HashNext[slot] = m_Buckets[bucket];
    m_Buckets[bucket] = int32_t(slot);
}

void SkinnedMeshRendererManager::InvalidateRoot(GameObject& gameObject)
{
    const int32_t key = gameObject.GetInstanceID();
    const size_t bucket = SkinnedHashBucket(key);
    // Drops all records with this key in one pass. After a removal the link is not moved on,
    // because it already names the following slot: in the chain 5, 2, 9 with 2 and 9 matching, the
    // link of 5 names 9 right after 2 is taken out.
    int32_t* link = &m_Buckets[bucket];
    size_t steps = 0;
    while (*link >= 0 && steps <= m_Slots.GetCapacity())
    {
        const uint32_t slot = uint32_t(*link);
        SkinnedRendererRecord* record = m_Records[slot];
        ++steps;
        if (record == nullptr || record->keyGameObjectID != key)
        {
            // A record with another key that merely shares the bucket is stepped over and stays in
            // the chain.
            link = &m_HashNext[slot];
            continue;
        }
        // Marked dirty so that the next RebuildDirtyRecords makes a new record, which also asks
        // for interest in its key transform again.
        SetBit(m_Dirty, slot, true);
        if (SkinnedMeshRenderer* renderer = m_Renderers[slot])
            SetHierarchyInterest(renderer->GetTransformToDrawWith(), m_RendererSystem, false);
        *link = m_HashNext[slot];
        m_HashNext[slot] = -1;
        __atomic_store_n(&m_Records[slot], nullptr, __ATOMIC_RELEASE);
        FreeRecord(record);
    }
    // Interest is given up once after the loop, as no record with this key is left by then.
    SetHierarchyInterest(static_cast<Transform*>(GameObjectGetTransform(gameObject)), m_RootSystem, false);
}

void SkinnedMeshRendererManager::OnRendererHierarchyChange(const TransformAccess* accesses, size_t count,
                                                           TransformHierarchyChangeKind, void* userData)
{
    auto* manager = static_cast<SkinnedMeshRendererManager*>(userData);
    // One transform can carry several skinned renderers, and each gets a new record; MarkDirty
    // ignores those that are not registered.
    for (size_t i = 0; i < count; ++i)
        ForEachSkinnedRenderer(accesses[i],
                               [&](SkinnedMeshRenderer& renderer) { manager->MarkDirty(renderer); });
}

void SkinnedMeshRendererManager::OnRootHierarchyChange(const TransformAccess* accesses, size_t count,
                                                       TransformHierarchyChangeKind, void* userData)
{
    auto* manager = static_cast<SkinnedMeshRendererManager*>(userData);
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        // A slot that has become invalid by now has no transform to look up and is passed over.
        if (!TransformHierarchyIsValidSlot(access.hierarchy, access.index))
            continue;
        Transform* transform = access.hierarchy->transforms[access.index];
        if (GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr)
            manager->InvalidateRoot(*gameObject);
    }
}

void SkinnedMeshRendererManager::RebuildDirtyRecords()
{
    if (m_Dirty.m_Count == 0)
        return;
    const size_t capacity = m_Slots.GetCapacity();
    // A slot whose build fails keeps its dirty bit, so it comes up again on each later call until
    // a build succeeds.
    for (size_t slot = 0; slot < capacity; ++slot)
        if (TestBit(m_Dirty, uint32_t(slot)) && m_Slots.IsAllocated(uint32_t(slot)))
            RebuildRecord(uint32_t(slot));
}

void SkinnedMeshRendererManager::RebuildRecord(uint32_t slot)
{
    SkinnedMeshRenderer* renderer = m_Renderers[slot];
    // A record would copy the stored bounds, so it is not built while these are marked dirty;
    // until then the renderer takes the main-thread path.
    if (renderer == nullptr || renderer->IsAABBDirty())
        return;
    RemoveRecord(slot);
    const Mesh* mesh = renderer->GetResolvedMesh();
    // Bones come from the animator's skeleton only when the renderer lists none although its mesh
    // has bind poses. An empty list with 20 bind poses takes that route; an empty list with no
    // bind poses gives a record without bones.
    const bool withBones =
        !renderer->GetBones().empty() || mesh == nullptr || mesh->GetSharedData().bindPoses.empty();
    if (withBones ? BuildRecordWithBones(slot) : BuildRecordWithoutBones(slot))
        SetBit(m_Dirty, slot, false);
}

bool SkinnedMeshRendererManager::BuildRecordWithBones(uint32_t slot)
{
    SkinnedMeshRenderer& renderer = *m_Renderers[slot];
    Transform* own = renderer.GetTransformToDrawWith();
    Transform* root = renderer.GetRootBoneTransform();
    if (own == nullptr || root == nullptr)
        return false;
    const TransformAccess ownAccess = TransformGetTransformAccess(*own);
    const TransformAccess rootAccess = TransformGetTransformAccess(*root);
    TransformHierarchy* hierarchy = rootAccess.hierarchy;
    // A job reads a single hierarchy, so renderer, root and, further down, every live bone have to
    // share it. Failing here leaves the slot dirty and the renderer on the main thread.
    if (hierarchy == nullptr || ownAccess.hierarchy != hierarchy ||
        !TransformHierarchyIsValidSlot(hierarchy, rootAccess.index))
        return false;
    // A pending job may still be writing this hierarchy, whose arrays are read from here on.
    SyncFence(hierarchy->fence);

    // 1. The bones' slots and the key: the nearest ancestor-or-self of the root above every live bone.
    const dynamic_array<PPtr<Transform>>& bones = renderer.GetBones();
    const int32_t boneCount = int32_t(bones.size());
    dynamic_array<int32_t> boneSlots(kMemTempAlloc);
    boneSlots.resize(size_t(boneCount));
    int32_t key = rootAccess.index;
    bool anyLive = false;
    for (int32_t i = 0; i < boneCount; ++i)
    {
        Transform* bone = bones[size_t(i)];
        if (bone == nullptr)
        {
            // -1 marks a missing bone; it keeps its position, since bones are matched to bind
            // poses by index.
            boneSlots[size_t(i)] = -1;
            continue;
        }
        const TransformAccess access = TransformGetTransformAccess(*bone);
        if (access.hierarchy != hierarchy)
            return false;
        boneSlots[size_t(i)] = access.index;
        anyLive = true;
        // The key only ever climbs, and whatever lay below it also lies below its ancestors, so
        // one pass covers all bones. With the root at Hips and a bone beside it under Armature,
        // the key moves up to Armature.
        while (key >= 0 && !IsAncestorOrSelf(*hierarchy, key, access.index))
            key = hierarchy->parentIndices[key];
        if (key < 0)
            return false;
    }

    // 2. The compact hierarchy: node 0 is a virtual top; each bone's chain up to a collected
    // transform or the hierarchy's root, appended top-down.
    dynamic_array<int32_t> nodeOfSlot(kMemTempAlloc);
    // -1 means that a slot has no node yet; the virtual top has no slot of its own.
    nodeOfSlot.resize(hierarchy->capacity, -1);
    dynamic_array<int32_t> nodeSlots(kMemTempAlloc);
    dynamic_array<int32_t> nodeParents(kMemTempAlloc);
    nodeSlots.push_back(-1);
    nodeParents.push_back(-1);
    dynamic_array<int32_t> chain(kMemTempAlloc);
    dynamic_array<int32_t> boneNodes(kMemTempAlloc);
    // Missing bones stay at node 0 and so receive the top matrix itself, which is identity when
    // world matrices are asked for.
    boneNodes.resize(size_t(boneCount), 0);
    for (int32_t i = 0; i < boneCount; ++i)
    {
        const int32_t boneSlot = boneSlots[size_t(i)];
        if (boneSlot < 0)
            continue;
        chain.clear();
        int32_t s = boneSlot;
        // Climbing stops at a slot that already has a node, so shared ancestors are stored once.
        // Say slot 2 is under 1 under 0, and slot 3 is also under 1. Bone 2 collects 2, 1, 0 and
        // makes nodes 1, 2, 3 for slots 0, 1, 2; bone 3 then adds only node 4, with parent node 2.
        while (s >= 0 && nodeOfSlot[size_t(s)] < 0 && chain.size() <= hierarchy->capacity)
        {
            chain.push_back(s);
            s = hierarchy->parentIndices[s];
        }
        // The chain was gathered from child to parent and is appended backwards, which gives each
        // parent a lower node number than its children, as WalkNodes needs.
        for (size_t c = chain.size(); c > 0; --c)
        {
            const int32_t at = chain[c - 1];
            // A slot without a parent hangs under node 0. Any other parent has its node by now,
            // either from an earlier bone or from the previous turn of this loop.
            const int32_t parent = hierarchy->parentIndices[at];
            nodeParents.push_back(parent >= 0 && nodeOfSlot[size_t(parent)] >= 0 ? nodeOfSlot[size_t(parent)]
                                                                                 : 0);
            nodeOfSlot[size_t(at)] = int32_t(nodeSlots.size());
            nodeSlots.push_back(at);
        }
        boneNodes[size_t(i)] = nodeOfSlot[size_t(boneSlot)];
    }

    // 3. The bones' boxes, with off-screen updates only.
    Mesh* mesh = renderer.GetResolvedMesh();
    // A mesh without bone weights has no bone boxes to use, so its renderer keeps the stored
    // bounds even with off-screen updates.
    const bool boneBounds =
        renderer.GetUpdateWhenOffscreen() && (mesh == nullptr || MeshHasBoneWeights(*mesh));
    dynamic_array<int32_t> boxNodes(kMemTempAlloc);
    dynamic_array<AABB> boxes(kMemTempAlloc);
    if (renderer.GetUpdateWhenOffscreen())
    {
        // Off-screen updates call for bounds from the bones, which cannot be had without a mesh,
        // so no record is made.
        if (mesh == nullptr)
            return false;
        if (MeshHasBoneWeights(*mesh) &&
            !CollectBoneBoxes(
                *mesh, boneCount, [&](int32_t i) { return boneNodes[size_t(i)]; }, boxNodes, boxes))
            return false;
    }

    // Allocated after the other checks, so none of the early returns above has a record to free.
    SkinnedRendererRecord* record =
        AllocateRecord(int32_t(nodeSlots.size()), boneCount, int32_t(boxes.size()));
    if (record == nullptr)
        return false;
    std::copy(nodeParents.begin(), nodeParents.end(), record->parentIndices);
    std::copy(nodeSlots.begin(), nodeSlots.end(), record->hierarchyIndices);
    std::copy(boneNodes.begin(), boneNodes.end(), record->boneNodes);
    std::copy(boxNodes.begin(), boxNodes.end(), record->boxNodes);
    std::copy(boxes.begin(), boxes.end(), record->boneBoxes);
    InitRecordHeader(*record, renderer, ownAccess, rootAccess.index, boneBounds, hierarchy->transforms[key]);
    // The matrix functions return this flag, so a renderer whose bones are all missing reports
    // failure although matrices were written.
    record->hasLiveBone = anyLive ? 1 : 0;
    InsertRecord(slot, record);
    return true;
}

bool SkinnedMeshRendererManager::BuildRecordWithoutBones(uint32_t slot)
{
    // The bones come from the bound animator's skeleton through the animation module's skin-matrix
    // job; without an animation module, an animator above the renderer or a mapping of its bones no
    // such job can be built, so the renderer stays dirty and is updated on the main thread. The record
    // keeps the job (bone world matrices, kept by the record) so the bounds job can run it.
    SkinnedMeshRenderer& renderer = *m_Renderers[slot];
    Mesh* mesh = renderer.GetResolvedMesh();
    const int32_t poseCount = mesh != nullptr ? int32_t(mesh->GetSharedData().bindPoses.size()) : 0;
    AnimatorSkinMatricesJobRecord job;
    // Asks for bone world matrices only; the bounds need no bind poses because the bone boxes are
    // carried by the bones themselves.
    if (!BuildAnimatorSkinJob(renderer, job, poseCount, true, false))
        return false;
    Transform* own = renderer.GetTransformToDrawWith();
    Transform* root = renderer.GetRootBoneTransform();
    if (own == nullptr || root == nullptr)
        return false;
    const TransformAccess ownAccess = TransformGetTransformAccess(*own);
    const TransformAccess rootAccess = TransformGetTransformAccess(*root);
    TransformHierarchy* hierarchy = ownAccess.hierarchy;
    // The bounds job reads the animator's transform beside the renderer's: one hierarchy for both.
    if (hierarchy == nullptr || job.animatorTransform.hierarchy != hierarchy ||
        rootAccess.hierarchy != hierarchy || !TransformHierarchyIsValidSlot(hierarchy, rootAccess.index) ||
        !TransformHierarchyIsValidSlot(hierarchy, job.animatorTransform.index))
        return false;

    // The bones' boxes, with off-screen updates only; box i belongs to node i + 1 (node 0 the root).
    const bool boneBounds =
        renderer.GetUpdateWhenOffscreen() && (mesh == nullptr || MeshHasBoneWeights(*mesh));
    dynamic_array<int32_t> boxNodes(kMemTempAlloc);
    dynamic_array<AABB> boxes(kMemTempAlloc);
    if (boneBounds &&
        (mesh == nullptr || !CollectBoneBoxes(
                                *mesh, poseCount, [](int32_t i) { return i + 1; }, boxNodes, boxes)))
        return false;

    // Nodes are needed only as room for the job's matrices when bounds are computed. With 20 bind
    // poses there are 21 nodes, bones 0 to 19 at nodes 1 to 20; without bone bounds there are
    // none.
    const int32_t nodeCount = boneBounds ? poseCount + 1 : 0;
    SkinnedRendererRecord* record = AllocateRecord(nodeCount, poseCount, int32_t(boxes.size()));
    if (record == nullptr)
        return false;
    for (int32_t n = 0; n < nodeCount; ++n)
    {
        // The nodes are flat, each directly under node 0, because the job writes finished world
        // matrices and nothing is left to multiply down a chain.
        record->parentIndices[n] = n == 0 ? -1 : 0;
        record->hierarchyIndices[n] = -1; // the animator's skeleton, not transforms
    }
    for (int32_t i = 0; i < poseCount; ++i)
        record->boneNodes[i] = boneBounds ? i + 1 : 0;
    std::copy(boxNodes.begin(), boxNodes.end(), record->boxNodes);
    std::copy(boxes.begin(), boxes.end(), record->boneBoxes);
    // Keeps the record away from WalkNodes, which would use the -1 entries above as slots; the
    // matrix functions test this flag first.
    record->animatorRecord = 1;
    // The key is the animator's game object, so a change reported for the animator's transform
    // drops the record.
    InitRecordHeader(*record, renderer, ownAccess, rootAccess.index, boneBounds,
                     hierarchy->transforms[job.animatorTransform.index]);
    record->hasLiveBone = 0;
    // The record now holds the job along with its mesh data reference, which FreeRecord gives
    // back.
    record->animatorJob = job;
    InsertRecord(slot, record);
    return true;
}

// ---- Matrices ----

bool SkinnedMeshRendererManager::GetBoneWorldMatrices(SkinnedMeshRenderer& renderer, Matrix4x4f* out,
                                                      int32_t count)
{
    // Tries three sources: the animator's skeleton when the renderer lists no bones but the mesh
    // has bind poses, then a valid record, then the transforms one by one.
    const Mesh* mesh = renderer.GetResolvedMesh();
    const bool withBones =
        !renderer.GetBones().empty() || mesh == nullptr || mesh->GetSharedData().bindPoses.empty();
    if (!withBones)
    {
        AnimatorSkinMatricesJobRecord job;
        if (!BuildAnimatorSkinJob(renderer, job, count, true, false))
            return false;
        // The job runs right here on the calling thread, so out is filled on return. It must have
        // room for count matrices and be aligned to 16 bytes, as the job's output requires.
        SetSkinMatricesOutput(job, out);
        g_AnimatorSkinMatricesJob(&job);
        return true;
    }
    uint32_t slot;
    const SkinnedRendererRecord* record =
        SlotOf(renderer, slot) && !TestBit(m_Dirty, slot) ? m_Records[slot] : nullptr;
    // An animator record has no slots to walk, and one with too few bones cannot fill out; a
    // negative count is turned away here as well, before the loop could use it.
    if (record == nullptr || record->animatorRecord != 0 || record->boneCount < count || count < 0)
        return renderer.GetBoneWorldMatricesFromTransforms(out, count);
    // The walk reads the local arrays, so a pending write to them has to finish first.
    SyncFence(record->rendererTransform.hierarchy->fence);
    NodeMatrices world(record->nodeCount);
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    WalkNodes(*record, identity, world.data());
    for (int32_t i = 0; i < count; ++i)
        out[i] = world.data()[record->boneNodes[i]];
    return record->hasLiveBone != 0;
}

bool SkinnedMeshRendererManager::ComputeSkinMatricesFromRecord(SkinnedMeshRenderer& renderer,
                                                               const Matrix4x4f& worldToRoot,
                                                               const Matrix4x4f* bindPoses, Matrix4x4f* out,
                                                               int32_t count)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    uint32_t slot;
    const SkinnedRendererRecord* record =
        SlotOf(renderer, slot) && !TestBit(m_Dirty, slot) ? m_Records[slot] : nullptr;
    if (record != nullptr && record->animatorRecord == 0 && record->boneCount >= count && count >= 0)
    {
        // With worldToRoot as the top node all nodes come out relative to the root, which saves a
        // multiplication per bone. Along one axis, a root at 2, a bone at 5 and a bind pose of -3
        // give -2 + 5 - 3 = 0, so vertices in the bind pose do not move.
        SyncFence(record->rendererTransform.hierarchy->fence);
        NodeMatrices world(record->nodeCount);
        WalkNodes(*record, worldToRoot, world.data());
        for (int32_t i = 0; i < count; ++i)
            Matrix4x4fMultiply(world.data()[record->boneNodes[i]],
                               bindPoses != nullptr ? bindPoses[i] : identity, out[i]);
        return record->hasLiveBone != 0;
    }
    // Without a usable record, out first holds the world matrices and is then converted in place.
    if (!GetBoneWorldMatrices(renderer, out, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f rooted;
        Matrix4x4fMultiply(worldToRoot, out[i], rooted);
        // The product goes through the temporary because out[i] is an input of the first
        // multiplication and the target of the second. Without bind poses the result is just the
        // bone relative to the root.
        Matrix4x4fMultiply(rooted, bindPoses != nullptr ? bindPoses[i] : identity, out[i]);
    }
    return true;
}

void ComputeBoundsInJob(const SkinnedRendererRecord& record, SkinnedBoundsResult& out)
{
    // Takes no fence and writes only to out, so it can run in a job; the caller must have
    // completed the hierarchy's pending writes.
    const TransformHierarchy& hierarchy = *record.rendererTransform.hierarchy;
    const int32_t root = record.rootIndex;
    const uint32_t t = uint32_t(TransformGetWorldTransformType(&hierarchy, root));
    Matrix4x4f full;
    Quaternionf rotation;
    WorldMatrixAndRotation(hierarchy, root, full, rotation);
    const Vector3f position(full[12], full[13], full[14]);
    AABB local = record.localBounds;
    Matrix4x4f rotationPosition;
    Matrix4x4fSetTR(rotationPosition, position, rotation);
    // The root's scale may stay in the matrix only when the record allows it; a type of 0 is
    // treated as having no scale at all.
    if (t != 0 && record.rotationPosition == 0)
    {
        out.matrix = full;
        out.transformType = t;
    }
    else
    {
        out.matrix = rotationPosition;
        // The matrix no longer carries scale, so the scale flags go with it. The mirroring flag is
        // kept.
        out.transformType = t & uint32_t(TransformType::kOddNegativeScale);
        // The scale taken out of the matrix is put into the local box: multiplying by the inverse
        // of rotation and position leaves the rest of the full matrix. With a root scale of 2, a
        // box of extent 1 becomes one of extent 2, and matrix and box together cover the same
        // space as before.
        if (t != 0)
        {
            Matrix4x4f inverse, carry;
            Matrix4x4fSetInverseTR(inverse, position, rotation);
            Matrix4x4fMultiply(inverse, full, carry);
            TransformAABB(record.localBounds, carry, local);
        }
    }
    // A weighted sum of several bone matrices need not be a rotation with even scale, so blended
    // renderers are flagged as unevenly scaled whatever the root's type is.
    if (record.blended != 0)
        out.transformType |= uint32_t(TransformType::kNonUniformScale);

    // An animator record's nodes come from its skin-matrix job (node 0 the root, node i + 1 bone i).
    const bool animatorNodes = record.animatorRecord != 0 && g_AnimatorSkinMatricesJob != nullptr &&
                               record.nodeCount > 1 && record.animatorJob.count == record.nodeCount - 1;
    // Without boxes, or when the animator job cannot supply exactly one matrix for each node after
    // the first, the stored bounds are used. The count test also keeps the job from writing past
    // the node array.
    if (record.boneBounds != 0 && record.boundCount > 0 && (record.animatorRecord == 0 || animatorNodes))
    {
        NodeMatrices world(record.nodeCount);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        if (animatorNodes)
        {
            world.data()[0] = identity;
            // A copy, because the record is shared and read-only here while the output pointer
            // belongs to this call.
            AnimatorSkinMatricesJobRecord job = record.animatorJob;
            SetSkinMatricesOutput(job, world.data() + 1);
            g_AnimatorSkinMatricesJob(&job);
        }
        else
            WalkNodes(record, identity, world.data());
        constexpr float inf = std::numeric_limits<float>::infinity();
        MinMaxAABB total;
        // Starts reversed, so the first point sets both ends. With at least one box in the list
        // the result is finite.
        total.min = Vector3f(inf, inf, inf);
        total.max = Vector3f(-inf, -inf, -inf);
        for (int32_t i = 0; i < record.boundCount; ++i)
        {
            const AABB& box = record.boneBoxes[i];
            const MinMaxAABB minMax(box.m_Center - box.m_Extent, box.m_Center + box.m_Extent);
            MinMaxAABB carried;
            // Each box is carried to world space by its own bone and then merged. Boxes from 0 to
            // 1 and from 4 to 6 on one axis give 0 to 6, which is center 3, extent 3.
            TransformMinMaxAABB(minMax, world.data()[record.boxNodes[i]], carried);
            total.Encapsulate(carried.min);
            total.Encapsulate(carried.max);
        }
        out.worldBounds = AABB((total.min + total.max) * 0.5f, (total.max - total.min) * 0.5f);
        // Bone boxes exist only for meshes with bone weights, whose matrix holds just rotation and
        // position, so the world box is taken back by the same two. As a box around a turned box,
        // the local one can be larger than the bones need.
        InverseTransformAABB(out.worldBounds, position, rotation, out.localBounds);
        return;
    }
    // Carries the stored box by the full matrix in one step. Going through the local box computed
    // above would put a box around a box, which can grow it.
    TransformAABB(record.localBounds, t != 0 ? full : rotationPosition, out.worldBounds);
    out.localBounds = local;
}

// ---- Per-frame update ----

void SkinnedMeshRendererManager::FinishRenderers(SkinnedMeshRenderer* const* renderers, size_t count,
                                                 int32_t frame)
{
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        // Saved before the update overwrites it, as in UpdateFromRecord. Renderers without a
        // usable record and those without a slot come through here.
        const Matrix4x4f old = renderer.m_TransformInfo.worldMatrix;
        renderer.UpdateSkinnedTransformInfo();
        UpdatePreviousState(renderer, old, frame);
    }
}

void SkinnedMeshRendererManager::UpdateChangedRenderers(const TransformAccess* transforms, size_t count,
                                                        int32_t frame)
{
    // Begin: this frame's set starts from the always-update set.
    const size_t words = (m_Slots.GetCapacity() + 31) / 32;
    for (size_t w = 0; w < words; ++w)
    {
        // Only bits not yet set are added to the count: with 0110 always updated and 0010 already
        // set, added is 0100 and the count rises by 1.
        const uint32_t added = m_AlwaysUpdate.m_Words[w] & ~m_UpdateThisFrame.m_Words[w];
        m_UpdateThisFrame.m_Words[w] |= added;
        m_UpdateThisFrame.m_Count += size_t(__builtin_popcount(added));
    }
    // Prepare.
    RebuildDirtyRecords();
    // With nothing flagged, the second pass and the bits that remember handled renderers are both
    // skipped.
    const bool trackHandled = m_UpdateThisFrame.m_Count != 0;
    m_LastTrackedHandled = trackHandled;
    dynamic_array<uint32_t> handled(kMemTempAlloc);
    if (trackHandled)
        handled.resize(words, 0u);

    // The renderers behind the changed transforms: those with a usable record go to the jobs.
    dynamic_array<SkinnedMeshRenderer*> mainThread(kMemTempAlloc);
    dynamic_array<RecordJobEntry> entries(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        ForEachSkinnedRenderer(transforms[i],
                               [&](SkinnedMeshRenderer& renderer)
                               {
                                   // The slot holds a value only when registered is true, so each
                                   // use of it is guarded by that test.
                                   uint32_t slot;
                                   const bool registered = SlotOf(renderer, slot);
                                   const SkinnedRendererRecord* record =
                                       registered && !TestBit(m_Dirty, slot) ? m_Records[slot] : nullptr;
                                   if (record == nullptr)
                                       mainThread.push_back(&renderer);
                                   else
                                       entries.push_back(RecordJobEntry{&renderer, record});
                                   if (registered && trackHandled)
                                       handled[slot >> 5] |= 1u << (slot & 31u);
                               });
    if (!entries.empty())
    {
        // Never more groups than entries. Rounding the size up can need fewer jobs than groups: 5
        // entries in 4 groups give a size of 2 and three jobs of 2, 2 and 1, which is why jobCount
        // is counted in the loop.
        const size_t groups = std::min<size_t>(kSkinnedMaxUpdateGroups, entries.size());
        const size_t perGroup = (entries.size() + groups - 1) / groups;
        RecordJob jobs[kSkinnedMaxUpdateGroups];
        JobFence dependencies[kSkinnedMaxUpdateGroups];
        size_t jobCount = 0;
        for (size_t begin = 0; begin < entries.size(); begin += perGroup, ++jobCount)
        {
            jobs[jobCount].entries = entries.data() + begin;
            jobs[jobCount].count = std::min(perGroup, entries.size() - begin);
            jobs[jobCount].frame = frame;
        }
        // Every hierarchy's pending write completes first: the jobs read the local arrays.
        JobFence all = TakeHierarchyFences(entries.data(), entries.size());
        // The changed transforms come in no set order, so one hierarchy may fall into several
        // jobs. All its writes are therefore waited for here, and the jobs start with empty
        // dependencies.
        SyncFence(all);
        RunRecordJobs(jobs, dependencies, jobCount);
        PublishBounds(entries.data(), entries.size());
    }
    // Finish.
    FinishRenderers(mainThread.data(), mainThread.size(), frame);
    if (!trackHandled)
        return;
    // The array now turns from renderers done into renderers still to do: flagged 1011 with 0010
    // handled leaves 1001.
    for (size_t w = 0; w < words; ++w)
        handled[w] = m_UpdateThisFrame.m_Words[w] & ~handled[w];
    // The set is emptied before the second pass, so the next frame starts again from the
    // always-update set.
    for (size_t w = 0; w < words; ++w)
        m_UpdateThisFrame.m_Words[w] = 0;
    m_UpdateThisFrame.m_Count = 0;
    UpdateFlaggedRenderers(handled.data(), frame);
}

void SkinnedMeshRendererManager::UpdateFlaggedRenderers(const uint32_t* bits, int32_t frame)
{
    m_LastGroupJobCount = 0;
    dynamic_array<SkinnedMeshRenderer*> mainThread(kMemTempAlloc);
    dynamic_array<RecordJobEntry> entries(kMemTempAlloc);
    const size_t capacity = m_Slots.GetCapacity();
    // Room for every slot at once: growing the list while walking the slots is a main-thread cost the
    // jobs cannot share.
    entries.reserve(capacity);
    for (size_t slot = 0; slot < capacity; ++slot)
    {
        // The bits must cover the full slot capacity, one word for every 32 slots.
        if ((bits[slot >> 5] & (1u << (slot & 31u))) == 0 || !m_Slots.IsAllocated(uint32_t(slot)))
            continue;
        SkinnedMeshRenderer* renderer = m_Renderers[slot];
        if (renderer == nullptr)
            continue;
        const SkinnedRendererRecord* record = TestBit(m_Dirty, uint32_t(slot)) ? nullptr : m_Records[slot];
        if (record == nullptr)
            mainThread.push_back(renderer);
        else
            entries.push_back(RecordJobEntry{renderer, record});
    }
    // By hierarchy, so that each hierarchy lies in one job and its fence is taken once (slots often
    // come in hierarchy order already: the sort is skipped then).
    auto byHierarchy = [](const RecordJobEntry& a, const RecordJobEntry& b)
    { return a.record->rendererTransform.hierarchy < b.record->rendererTransform.hierarchy; };
    // Needed for correct waiting as well: TakeHierarchyFences clears a fence when it takes it, so
    // a second job on the same hierarchy would start without waiting.
    if (!std::is_sorted(entries.begin(), entries.end(), byHierarchy))
        std::stable_sort(entries.begin(), entries.end(), byHierarchy);
    dynamic_array<int32_t> keys(kMemTempAlloc);
    keys.resize(entries.size());
    int32_t rank = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const TransformHierarchy* hierarchy = entries[i].record->rendererTransform.hierarchy;
        // Equal hierarchies get equal numbers in rising order: entries of A, A, B get the keys 1,
        // 1, 2. A null hierarchy has key 0.
        if (hierarchy != nullptr &&
            (i == 0 || hierarchy != entries[i - 1].record->rendererTransform.hierarchy))
            ++rank;
        keys[i] = hierarchy != nullptr ? rank : 0;
    }
    JobBatchRange ranges[kSkinnedMaxUpdateGroups];
    const int groupCount =
        entries.empty() ? 0 : PartitionSortedKeys(keys.data(), keys.size(), kSkinnedMaxUpdateGroups, ranges);
    RecordJob jobs[kSkinnedMaxUpdateGroups];
    JobFence dependencies[kSkinnedMaxUpdateGroups];
    for (int g = 0; g < groupCount; ++g)
    {
        jobs[g].entries = entries.data() + ranges[g].start;
        jobs[g].count = ranges[g].count;
        jobs[g].frame = frame;
        // Unlike the first pass this one does not wait here; each job depends on just the writes
        // to its own hierarchies and can start as soon as they are done.
        dependencies[g] = TakeHierarchyFences(jobs[g].entries, jobs[g].count);
    }
    m_LastGroupJobCount = groupCount;
    dynamic_array<JobFence> fences(kMemTempAlloc);
    const bool threaded = GetJobQueue() != nullptr;
    if (threaded)
    {
        fences.resize(size_t(groupCount));
        for (int g = 0; g < groupCount; ++g)
            ScheduleJobWithFenceAndDependency(fences[size_t(g)], &RunRecordJob, &jobs[g], dependencies[g]);
    }
    // The main thread does its own share while the jobs run, and only then waits for them.
    FinishRenderers(mainThread.data(), mainThread.size(), frame);
    // The jobs and their entries are local to this function, so they have to be finished before it
    // returns, and before the boxes are read below.
    if (threaded)
        SyncFences(fences.data(), fences.size());
    else
        RunRecordJobs(jobs, dependencies, size_t(groupCount));
    for (int g = 0; g < groupCount; ++g)
        PublishBounds(jobs[g].entries, jobs[g].count);
}

void SkinnedMeshRendererManager::SkinAllVisibleSkinnedMeshes(bool withCloth,
                                                             dynamic_array<SkinnedMeshRenderer*>* out)
{
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    const size_t capacity = m_Slots.GetCapacity();
    for (size_t slot = 0; slot < capacity; ++slot)
    {
        if (!m_Slots.IsAllocated(uint32_t(slot)))
            continue;
        // A renderer that is not visible is still skinned when it asks for off-screen updates.
        if (!TestBit(m_Visible, uint32_t(slot)) && !TestBit(m_Offscreen, uint32_t(slot)))
            continue;
        SkinnedMeshRenderer* renderer = m_Renderers[slot];
        // Renderers with and without cloth are skinned in separate calls; this picks the kind
        // asked for.
        if (renderer != nullptr && renderer->HasCloth() == withCloth)
            renderers.push_back(renderer);
    }
    SkinAllRenderers(!withCloth, renderers.data(), renderers.size());
    // The list used above is temporary, so the caller gets a copy that replaces whatever out held
    // before.
    if (out != nullptr)
        out->assign(renderers.begin(), renderers.end());
}
