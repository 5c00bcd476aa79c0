/*
 * Ties an avatar's skeleton nodes to the transforms of a hierarchy, moves poses between the two,
 * and picks the transform that fits a skeleton best as its root. Both creation functions walk the
 * hierarchy with GenerateTransformBindingMap, which hashes each transform's path, and turn the
 * hashes into node indices. The bindings hold raw transform pointers, so creation ends by
 * registering a destroy callback that nulls the slots of a dying transform, and the pose functions
 * skip null slots. Destruction must go through DestroyAvatarTransformBindings with the same
 * allocator, because the callbacks carry the bindings' address.
 */
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/Bindings/AnimatedTransformWrite.h"
#include "Runtime/Animation/Vovoraz/AnimationHelpers.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/Crc32.h"

using namespace vovoraz;

namespace
{
// Read by CreateOptimizedTransformBindings alone. Null means no query is installed, and a result
// of 0 counts as no root bone; other results are looked up as node hashes in the skeleton.
SkinnedRootBoneQuery g_SkinnedRootBoneQuery = nullptr;

// Gives -1 for no avatar, no skeleton or no match. The mode decides what the index refers to: a
// node of the avatar skeleton, or a position in the avatar's name ID array, where the first equal
// hash wins.
int32_t NodeOf(uint32_t hash, const AvatarConstant* avatar, bool skeletonMode)
{
    if (avatar == nullptr)
        return -1;
    if (skeletonMode)
    {
        const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
        return skeleton != nullptr ? SkeletonFindNode(*skeleton, hash) : -1;
    }
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == hash)
            return int32_t(i);
    return -1;
}

// Every distinct transform the bindings hold, once each.
template <class Visit>
void ForEachBoundTransform(const AvatarTransformBindings& bindings, Visit visit)
{
    // A transform may sit in both arrays, so those already visited are remembered. The search is
    // linear, which makes the whole walk quadratic in the number of bound transforms.
    dynamic_array<Transform*> seen(kMemTempAlloc);
    auto once = [&](Transform* transform)
    {
        // Slots are null when no transform matched the node or when the transform was destroyed
        // since.
        if (transform == nullptr)
            return;
        for (Transform* earlier : seen)
            if (earlier == transform)
                return;
        seen.push_back(transform);
        visit(*transform);
    };
    for (int32_t i = 0; i < bindings.nodeCount; ++i)
        once(bindings.nodeTransforms[i]);
    for (int32_t i = 0; i < bindings.exposedCount; ++i)
        once(bindings.exposedTransforms[i].transform);
}

// Has to run after the arrays are filled, since it finds the transforms through them. The
// bindings' address is the callback's user data, so the block must not move while callbacks are
// registered.
void RegisterDestroyCallbacks(AvatarTransformBindings& bindings)
{
    ForEachBoundTransform(
        bindings,
        [&](Transform& transform)
        {
            if (!CallbackListContains(transform.GetEventList(), &OnBoundTransformDestroyed, &bindings))
                CallbackListAdd(transform.GetEventList(), &OnBoundTransformDestroyed, &bindings);
        });
}

// The object is placed in allocator memory, so it is ended by an explicit destructor call and
// Deallocate, not by delete. A root without a game object is recorded with ID 0.
AvatarTransformBindings* NewBindings(Transform& root, memory::RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(AvatarTransformBindings), alignof(AvatarTransformBindings));
    if (block == nullptr)
        return nullptr;
    auto* bindings = new (block) AvatarTransformBindings();
    const GameObject* gameObject = root.GetGameObjectPtr();
    bindings->rootObjectID = gameObject != nullptr ? gameObject->GetInstanceID() : 0;
    return bindings;
}

// Null means either a count of 0 or a failed allocation, so callers must look at the count to tell
// them apart. Elements are value-initialised, which makes pointer slots start as null. The arrays
// are later deallocated without running element destructors, so T must not need one.
template <class T>
T* AllocateArray(memory::RuntimeBaseAllocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (block == nullptr)
        return nullptr;
    T* array = static_cast<T*>(block);
    for (size_t i = 0; i < count; ++i)
        new (array + i) T();
    return array;
}

// The result lets a caller log and return in one statement; callers here drop it with the comma
// operator and return nullptr.
bool OutOfMemory(const char* what)
{
    ErrorStringMsg("The animator's %s could not be created: out of memory.", what);
    return false;
}
} // namespace

// Affects only optimised bindings created afterwards; existing ones keep the root bone nodes they
// were given.
void SetSkinnedRootBoneQuery(SkinnedRootBoneQuery query)
{
    g_SkinnedRootBoneQuery = query;
}

// Walks depth first with an explicit stack, so deep hierarchies do not use up the call stack.
// Entries come out parent before child and siblings in order, which callers rely on when the first
// entry of a path wins. The starting transform is listed too, under the hash of runningHash
// itself. Entries without a node are kept with index -1.
void GenerateTransformBindingMap(Transform& transform, uint32_t runningHash,
                                 dynamic_array<TransformBindingEntry>& out, const AvatarConstant* avatar,
                                 bool skeletonMode)
{
    struct Pending
    {
        Transform* transform;
        uint32_t running; // the path's CRC before its final inversion
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    stack.push_back(Pending{&transform, runningHash});
    while (!stack.empty())
    {
        // Copied rather than referenced, because the pop and the pushes below change the stack's
        // storage.
        const Pending current = stack.back();
        stack.pop_back();
        const uint32_t hash = FinishCrc32(current.running);
        out.push_back(TransformBindingEntry{hash, current.transform, NodeOf(hash, avatar, skeletonMode)});
        // Children pushed last to first, so the first child is visited next.
        for (size_t i = current.transform->GetChildrenCount(); i-- > 0;)
        {
            Transform* child = current.transform->GetChild(i);
            if (child == nullptr)
                continue;
            // The separator is left out while the path is still empty: below the root, "Hips" is
            // hashed as "Hips" and its child as "Hips/Spine". Continuing from the unfinished
            // register means only the new part of a path is hashed at each level.
            uint32_t running = current.running;
            if (running != kCrc32InitialValue)
                running = UpdateCrc32(running, "/", 1);
            const GameObject* gameObject = child->GetGameObjectPtr();
            const char* name = gameObject != nullptr ? gameObject->GetName() : "";
            running = UpdateCrc32(running, name, std::strlen(name));
            stack.push_back(Pending{child, running});
        }
    }
}

// Binds each skeleton node to the first transform with the node's path. An avatar without a
// skeleton still gives valid bindings, with a node count of 0 and no arrays. Null is returned only
// when memory runs out.
AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const AvatarConstant& avatar,
                                                       memory::RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    GenerateTransformBindingMap(root, kCrc32InitialValue, map, &avatar, true);
    AvatarTransformBindings* bindings = NewBindings(root, allocator);
    if (bindings == nullptr)
        return OutOfMemory("transform bindings"), nullptr;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    bindings->nodeCount = skeleton != nullptr ? int32_t(skeleton->m_NodeCount) : 0;
    if (bindings->nodeCount > 0)
    {
        bindings->nodeTransforms = AllocateArray<Transform*>(allocator, size_t(bindings->nodeCount));
        bindings->defaultPose = CreateSkeletonPose(*skeleton, allocator);
        if (bindings->nodeTransforms == nullptr || bindings->defaultPose == nullptr)
        {
            DestroyAvatarTransformBindings(bindings, allocator);
            return OutOfMemory("transform bindings"), nullptr;
        }
        // Slot states while assigning: 0 not to be bound, -1 open; the first entry of a node's path
        // takes an open slot.
        dynamic_array<int32_t> state(kMemTempAlloc);
        if (!state.resize(size_t(bindings->nodeCount), -1))
        {
            DestroyAvatarTransformBindings(bindings, allocator);
            return OutOfMemory("transform bindings"), nullptr;
        }
        // With a human skeleton only its nodes and the parent chain of its first node may be
        // bound; other nodes keep a null transform even if a path matches. If the first index is 5
        // with parents 2 and then 0, the walk opens 5, 2 and 0, and the loop after it opens the
        // remaining human nodes. Negative indices are skipped.
        if (avatar.m_HumanSkeletonIndexCount != 0)
        {
            std::fill(state.begin(), state.end(), 0);
            for (int32_t node = avatar.m_HumanSkeletonIndexArray[0]; node >= 0 && node < bindings->nodeCount;
                 node = skeleton->m_Nodes[uint32_t(node)].m_ParentIndex)
                state[size_t(node)] = -1;
            for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
            {
                const int32_t node = avatar.m_HumanSkeletonIndexArray[i];
                if (node >= 0 && node < bindings->nodeCount)
                    state[size_t(node)] = -1;
            }
        }
        // Siblings of the same name share a path hash. The map is in hierarchy order, so the
        // earlier one takes the slot, and state 1 closes it to the later one.
        for (const TransformBindingEntry& entry : map)
        {
            if (entry.skeletonNode < 0 || entry.skeletonNode >= bindings->nodeCount ||
                state[size_t(entry.skeletonNode)] != -1)
                continue;
            bindings->nodeTransforms[entry.skeletonNode] = entry.transform;
            state[size_t(entry.skeletonNode)] = 1;
        }
        // Nodes without a transform keep what CreateSkeletonPose gave them, so this must follow
        // the assignment of the slots.
        ReadSkeletonPoseFromTransforms(*bindings, *bindings->defaultPose);
    }
    RegisterDestroyCallbacks(*bindings);
    return bindings;
}

// Keeps only direct children of the root that lead to a node, instead of a slot for each skeleton
// node. Node count and default pose are not set here, so the pose functions find nothing to do on
// the result.
AvatarTransformBindings* CreateOptimizedTransformBindings(Transform& root, const AvatarConstant& avatar,
                                                          memory::RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    GenerateTransformBindingMap(root, kCrc32InitialValue, map, &avatar, false);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    dynamic_array<ExposedTransform> kept(kMemTempAlloc);
    for (const TransformBindingEntry& entry : map)
    {
        if (entry.transform->GetParent() != &root)
            continue;
        // The root bone node starts as the transform's own node and is replaced if the query names
        // a bone the skeleton has. A child with node -1 whose root bone is found at node 3 is kept
        // with root bone node 3; with neither it is dropped.
        ExposedTransform exposed{entry.transform, entry.skeletonNode, entry.skeletonNode};
        GameObject* gameObject = entry.transform->GetGameObjectPtr();
        const uint32_t rootBone = g_SkinnedRootBoneQuery != nullptr && gameObject != nullptr
                                      ? g_SkinnedRootBoneQuery(*gameObject)
                                      : 0;
        if (rootBone != 0 && skeleton != nullptr)
            if (const int32_t node = SkeletonFindNode(*skeleton, rootBone); node >= 0)
                exposed.rootBoneNode = node;
        if (exposed.rootBoneNode != -1)
            kept.push_back(exposed);
    }
    AvatarTransformBindings* bindings = NewBindings(root, allocator);
    if (bindings == nullptr)
        return OutOfMemory("optimised transform bindings"), nullptr;
    if (!kept.empty())
    {
        bindings->exposedTransforms = AllocateArray<ExposedTransform>(allocator, kept.size());
        if (bindings->exposedTransforms == nullptr)
        {
            DestroyAvatarTransformBindings(bindings, allocator);
            return OutOfMemory("optimised transform bindings"), nullptr;
        }
        std::copy(kept.begin(), kept.end(), bindings->exposedTransforms);
        // Set only once the array exists and is filled, so the clean-up after a failed allocation
        // walks no exposed entries.
        bindings->exposedCount = int32_t(kept.size());
    }
    RegisterDestroyCallbacks(*bindings);
    return bindings;
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings,
                                    memory::RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Callbacks go first, while the arrays can still be read: one left behind would be called with
    // a pointer to freed bindings.
    ForEachBoundTransform(
        *bindings, [&](Transform& transform)
        { CallbackListRemove(transform.GetEventList(), &OnBoundTransformDestroyed, bindings); });
    if (bindings->nodeTransforms != nullptr)
        allocator.Deallocate(bindings->nodeTransforms);
    if (bindings->exposedTransforms != nullptr)
        allocator.Deallocate(bindings->exposedTransforms);
    DestroySkeletonPose(bindings->defaultPose, allocator);
    bindings->~AvatarTransformBindings();
    allocator.Deallocate(bindings);
}

// Takes local position and rotation only; the pose's scale is left as it was. Nodes beyond the
// shorter of the two counts, and nodes without a transform, are not touched.
void ReadSkeletonPoseFromTransforms(const AvatarTransformBindings& bindings, SkeletonPose& pose)
{
    const int32_t count = std::min(bindings.nodeCount, int32_t(pose.m_Count));
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* transform = bindings.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const TransformAccess access = transform->GetAccess();
        const Vector3f t = TransformGetLocalPosition(access);
        const Quaternionf q = TransformGetLocalRotation(access);
        pose.m_Poses[uint32_t(i)].t = float3{t.x, t.y, t.z, 0.0f};
        pose.m_Poses[uint32_t(i)].q = float4{q.x, q.y, q.z, q.w};
    }
}

// Writes nodes from `first` on, so 1 leaves node 0 alone, and a negative value counts as 0.
// Rotations are normalised on the way out without changing the pose. Scale is not written.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const SkeletonPose& pose,
                                   int32_t first, uint64_t extraChangeMask)
{
    const int32_t count = std::min(bindings.nodeCount, int32_t(pose.m_Count));
    for (int32_t i = std::max(first, 0); i < count; ++i)
    {
        Transform* transform = bindings.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const xform& x = pose.m_Poses[uint32_t(i)];
        const float4 q = QuatNormalize(x.q);
        const TransformAccess access = transform->GetAccess();
        const Vector3f position(x.t.x, x.t.y, x.t.z);
        const Quaternionf rotation(q.x, q.y, q.z, q.w);
        // The setters store and mark only what changed.
        if (extraChangeMask == 0)
        {
            TransformSetLocalPosition(access, position);
            TransformSetLocalRotation(access, rotation);
        }
        else
        {
            // With an extra mask the change is queued here explicitly, once for both channels of
            // the transform.
            TransformSetLocalPositionWithOptions(access, position, extraChangeMask);
            TransformSetLocalRotationWithOptions(access, rotation, extraChangeMask);
            TransformQueueChange(access);
        }
    }
}

// Like WriteSkeletonPoseToTransforms, but through accesses the caller took beforehand: accesses[i]
// must belong to node i, and nodes past accessCount are skipped. Returns whether a write reported
// a change.
bool WriteSkeletonPoseToTransformAccesses(const AvatarTransformBindings& bindings,
                                          const TransformAccess* accesses, size_t accessCount,
                                          const SkeletonPose& pose, int32_t first, uint64_t interestMask)
{
    bool changed = false;
    const int32_t count = std::min(bindings.nodeCount, int32_t(pose.m_Count));
    for (int32_t i = std::max(first, 0); i < count && size_t(i) < accessCount; ++i)
    {
        const TransformAccess& access = accesses[size_t(i)];
        // The caller's access does not learn of a destroyed transform; the slot nulled by the
        // destroy callback is what stops a write through it.
        if (bindings.nodeTransforms[i] == nullptr || access.hierarchy == nullptr)
            continue;
        const xform& x = pose.m_Poses[uint32_t(i)];
        const float4 q = QuatNormalize(x.q);
        // The write stands left of the ||, so it runs for each node even after an earlier one has
        // reported a change. The channel mask names position and rotation, so the scale of one
        // merely fills the argument.
        changed = WriteAnimatedTransformChannels(
                      *access.hierarchy, access.index, kAnimatedPositionChannel | kAnimatedRotationChannel,
                      Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f::one(),
                      interestMask) ||
                  changed;
    }
    return changed;
}

// Empties slots instead of removing them, because a node's index is its position in the array. The
// whole of both arrays is searched, as a transform may be held more than once.
void OnBoundTransformDestroyed(void* userData, Object* object, ObjectEventKind event)
{
    if (event != kObjectEventWillDestroy || userData == nullptr)
        return;
    AvatarTransformBindings& bindings = *static_cast<AvatarTransformBindings*>(userData);
    for (int32_t i = 0; i < bindings.nodeCount; ++i)
        if (static_cast<Object*>(bindings.nodeTransforms[i]) == object)
            bindings.nodeTransforms[i] = nullptr;
    for (int32_t i = 0; i < bindings.exposedCount; ++i)
        if (static_cast<Object*>(bindings.exposedTransforms[i].transform) == object)
            bindings.exposedTransforms[i].transform = nullptr;
}

// Clones the value constant and builds the value array from that clone, while the description is
// only pointed to and must outlive the output. All parts are attempted before one shared check, so
// a partial result is released in one place.
BindingOutput* CreateBindingOutput(const ValueArrayConstant& description, const ValueArrayConstant& values,
                                   uint32_t entryCount, const AvatarConstant* avatar,
                                   memory::RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(BindingOutput), alignof(BindingOutput));
    if (block == nullptr)
        return OutOfMemory("binding output"), nullptr;
    auto* output = new (block) BindingOutput();
    output->description = &description;
    output->constant = CloneValueArrayConstant(values, entryCount, allocator);
    output->values = output->constant != nullptr ? CreateValueArray(*output->constant, allocator) : nullptr;
    const Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    output->nodeCount = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    output->nodeBindings = AllocateArray<NodeBindingIndices>(allocator, output->nodeCount);
    // A null node binding array is a failure only when there are nodes; without an avatar or
    // skeleton it is expected.
    if (output->constant == nullptr || output->values == nullptr ||
        (output->nodeCount != 0 && output->nodeBindings == nullptr))
    {
        DestroyBindingOutput(output, allocator);
        return OutOfMemory("binding output"), nullptr;
    }
    return output;
}

void DestroyBindingOutput(BindingOutput* output, memory::RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    // The value array goes before the constant it was created from. The description is borrowed
    // and is not released.
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayConstant(output->constant, allocator);
    if (output->nodeBindings != nullptr)
        allocator.Deallocate(output->nodeBindings);
    output->~BindingOutput();
    allocator.Deallocate(output);
}

namespace
{
// The skeleton's child nodes of every node, in node order: node n's children are
// children[first[n]] .. children[first[n + 1] - 1].
struct SkeletonChildren
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> children;

    // Counts children per parent, sums the counts into offsets, then fills. Parents -1, 0, 0, 1
    // give counts 2, 1, 0, 0, so `first` becomes 0, 2, 3, 3, 3 and `children` 1, 2, 3. A node
    // whose parent is out of range is listed under no node.
    explicit SkeletonChildren(const vovoraz::Skeleton& skeleton)
    {
        const uint32_t count = skeleton.m_NodeCount;
        const vovoraz::SkeletonNode* nodes = skeleton.m_Nodes.Get();
        first.assign(size_t(count) + 1, 0);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Counted one place to the right, so that the running sum below turns first[n] into
            // the start of node n's range.
            const int32_t parent = nodes[i].m_ParentIndex;
            if (parent >= 0 && uint32_t(parent) < count)
                ++first[size_t(parent) + 1];
        }
        for (uint32_t i = 0; i < count; ++i)
            first[i + 1] += first[i];
        children.resize(first[count]);
        // A separate write position per node, since `first` must keep the range starts.
        std::vector<uint32_t> next(first.begin(), first.end() - 1);
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t parent = nodes[i].m_ParentIndex;
            if (parent >= 0 && uint32_t(parent) < count)
                children[next[size_t(parent)]++] = i;
        }
    }
};

// The nodes below `node` matched under `transform`, whose path register is `pathRegister`. Each child
// node's search over the transform's children starts where the matches at this level have got to
// and wraps around.
uint32_t MatchedBelow(const vovoraz::Skeleton& skeleton, const SkeletonChildren& tree, uint32_t node,
                      Transform& transform, uint32_t pathRegister, uint32_t depth)
{
    const size_t childCount = transform.GetChildrenCount();
    // A skeleton has parents before children, so no walk is deeper than its node count.
    if (childCount == 0 || depth > skeleton.m_NodeCount)
        return 0;
    const uint32_t* ids = skeleton.m_NodeIDs.Get();
    uint32_t matches = 0;
    size_t matchedHere = 0;
    for (uint32_t k = tree.first[node]; k < tree.first[size_t(node) + 1]; ++k)
    {
        const uint32_t child = tree.children[k];
        // When the transforms are in the skeleton's order, each search succeeds at its first step.
        // With 3 children and 2 matches so far, the order tried is 2, 0, 1.
        const size_t start = matchedHere % childCount;
        for (size_t step = 0; step < childCount; ++step)
        {
            Transform* candidate = transform.GetChild((start + step) % childCount);
            if (candidate == nullptr)
                continue;
            const uint32_t childRegister = vovoraz::AppendPathHash(pathRegister, candidate->GetName());
            if (FinishCrc32(childRegister) != ids[child])
                continue;
            ++matchedHere;
            // Counts the node itself plus its matched descendants. A node that finds no transform
            // contributes nothing for its whole subtree, as the search goes down only through
            // matches.
            matches += 1 + MatchedBelow(skeleton, tree, child, *candidate, childRegister, depth + 1);
            break;
        }
    }
    return matches;
}

// Without a transform hierarchy: the (direct child, node) pairs whose name hash is the node's.
uint32_t NameMatches(const vovoraz::Skeleton& skeleton, Transform& transform)
{
    const uint32_t* ids = skeleton.m_NodeIDs.Get();
    uint32_t matches = 0;
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform* child = transform.GetChild(c);
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        const uint32_t hash = ComputeCrc32(name, std::strlen(name));
        for (uint32_t n = 0; n < skeleton.m_NodeCount; ++n)
            matches += ids[n] == hash ? 1u : 0u;
    }
    return matches;
}

// Lists the start first and each transform before its descendants. FindBestAvatarRoot's early stop
// depends on this order.
void CollectCandidates(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        if (Transform* child = transform.GetChild(c))
            CollectCandidates(*child, out);
}
} // namespace

// Scores the start and each transform below it as if it stood for node 0, which is not counted
// itself. Returns null when the skeleton is empty or no candidate matches anything.
Transform* FindBestAvatarRoot(Transform& start, const vovoraz::Skeleton& skeleton, bool hasTransformHierarchy)
{
    if (skeleton.m_NodeCount == 0 || skeleton.m_Nodes.IsNull() || skeleton.m_NodeIDs.IsNull())
        return nullptr;
    std::vector<Transform*> candidates;
    candidates.reserve(size_t(skeleton.m_NodeCount) * 2);
    CollectCandidates(start, candidates);
    const SkeletonChildren tree(skeleton);

    Transform* best = nullptr;
    uint32_t bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        Transform& candidate = *candidates[i];
        const uint32_t score = hasTransformHierarchy
                                   ? MatchedBelow(skeleton, tree, 0, candidate, kCrc32InitialValue, 0)
                                   : NameMatches(skeleton, candidate);
        // Strictly greater, so a tie goes to the candidate listed first, and a score of 0 is not
        // accepted.
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
        // A later candidate's descendants all come after it in the list, so with one match per
        // transform it cannot score more than the number of candidates left. With 10 candidates
        // and i = 3, 6 are left, and a best score of 6 ends the search.
        if (bestScore >= candidates.size() - i - 1)
            break;
    }
    return best;
}
