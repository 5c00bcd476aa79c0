/*
 * Ties the values of an animation set to the transforms and component properties they drive, then
 * carries values both ways between value arrays and those targets. A creator maps path hashes to
 * transforms, resolves the bindings, may trim trailing constants that equal their defaults,
 * allocates one block and lets FinishConstant make the output, register destroy callbacks and read
 * defaults. The apply and write functions later push a value array into the bound targets. What
 * holds the parts together is the value index: transform bindings are numbered per kind in binding
 * order, and every loop over them must count the same way, unresolved bindings included. A target
 * that is destroyed empties its slots through OnBoundObjectDestroyed, so the loops test for null
 * but keep their numbering.
 */
#include "Runtime/Animation/Bindings/GenericBindingConstant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/DynamicArray.h"

using namespace vovoraz;

namespace
{

// An absolute tolerance per component, in whatever unit the channel is stored: a position of
// 1.000005 against a constant of 1.0 still counts as default, while 1.00002 does not. Euler
// channels are compared in degrees.
constexpr float kDefaultTolerance = 0.00001f;
constexpr float kRadiansToDegrees = 57.295776f;

// The number of floats a binding takes in the packed constant values. An Euler binding takes 3
// there, although it shares the four-component rotation channel in the value array.
uint32_t ValueCount(TransformBindType type)
{
    return type == TransformBindType::kRotation ? 4u : 3u;
}

// The first three values serve as indices into three-element arrays (counters and root indices),
// so their order must stay position, rotation, scale, and kNone has to be filtered out before any
// such use.
enum class ChannelKind
{
    kPosition,
    kRotation,
    kScale,
    kNone,
};

// Euler and quaternion bindings fall into one kind, so they draw their indices from the same
// sequence and both end up in the quaternion values. A type outside the switch gives kNone and
// takes no index.
ChannelKind KindOf(TransformBindType type)
{
    switch (type)
    {
        case TransformBindType::kPosition:
            return ChannelKind::kPosition;
        case TransformBindType::kRotation:
        case TransformBindType::kEuler:
            return ChannelKind::kRotation;
        case TransformBindType::kScale:
            return ChannelKind::kScale;
    }
    return ChannelKind::kNone;
}

// The next value index of a kind: transform bindings take the values of their kind in binding order.
struct ChannelCounters
{
    // One running count per kind, indexed by ChannelKind.
    uint32_t counts[3] = {0, 0, 0};
    // Bindings of type position, Euler, position, rotation get the indices 0, 0, 1, 1. Call it for
    // every binding that has a kind, before testing the transform: skipping one unresolved binding
    // would shift all later values of that kind.
    uint32_t Next(ChannelKind kind) { return counts[int(kind)]++; } // not for kNone
};

// Rounds up to a multiple of alignment, which must not be zero: 70 with alignment 8 gives 77 / 8 *
// 8 = 72, and 72 stays 72.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The current local value of a channel as the animation set stores it: 3 floats for position, scale
// and Euler (degrees), 4 for a rotation.
void CurrentValue(Transform& transform, TransformBindType type, float out[4])
{
    // A type outside the cases leaves out untouched, so the caller hands in a zeroed array.
    switch (type)
    {
        case TransformBindType::kPosition:
        {
            const Vector3f p = transform.GetLocalPosition();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            return;
        }
        case TransformBindType::kScale:
        {
            const Vector3f s = transform.GetLocalScale();
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            return;
        }
        case TransformBindType::kRotation:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            return;
        }
        case TransformBindType::kEuler:
        {
            Vector3f euler;
            // The rotation order has to match the one in PoseValue, so that both modes compare a
            // stored Euler constant against angles of the same convention.
            QuaternionToEuler(euler, transform.GetLocalRotation(), kOrderZXY);
            out[0] = euler.x * kRadiansToDegrees, out[1] = euler.y * kRadiansToDegrees,
            out[2] = euler.z * kRadiansToDegrees;
            return;
        }
    }
}

// Calls visit(object) for every bound target, transforms first.
template <class Visit>
void ForEachTarget(GenericBindingConstant& constant, Visit visit)
{
    // Works on the slots as they are now, so an object that several bindings share is visited once
    // per slot. A visitor that must act once per object has to check for that itself.
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        if (constant.transformBindings[i].transform != nullptr)
            visit(static_cast<Object&>(*constant.transformBindings[i].transform));
    }
    // The three property lists have one record type, so one loop serves them all; counts must keep
    // the same order as lists.
    const BoundProperty* lists[3] = {constant.floatBindings, constant.intBindings, constant.objectBindings};
    const uint32_t counts[3] = {constant.floatBindingCount, constant.intBindingCount,
                                constant.objectBindingCount};
    for (int list = 0; list < 3; ++list)
    {
        for (uint32_t i = 0; i < counts[list]; ++i)
        {
            if (lists[list][i].targetObject != nullptr)
                visit(*lists[list][i].targetObject);
        }
    }
}

// A linear search in map order. When two transforms have the same path, such as siblings of equal
// name, the one met first in the depth-first walk wins. The result points into the map and is good
// only while the map is not changed.
const TransformBindingEntry* FindPath(const dynamic_array<TransformBindingEntry>& map, uint32_t hash)
{
    for (const TransformBindingEntry& entry : map)
    {
        if (entry.pathHash == hash)
            return &entry;
    }
    return nullptr;
}

// The binding-map entry a generic binding targets: by path hash in the full-hierarchy form; in the
// optimised form, the first entry on the avatar skeleton's node of that path hash.
const TransformBindingEntry* FindTarget(const dynamic_array<TransformBindingEntry>& map, uint32_t hash,
                                        const Skeleton* skeleton)
{
    // A null skeleton is the switch between the two forms: the full-hierarchy creator passes null,
    // the optimised one passes the avatar's skeleton.
    if (skeleton == nullptr)
        return FindPath(map, hash);
    const int32_t node = SkeletonFindNode(*skeleton, hash);
    if (node < 0)
        return nullptr;
    // The path is a node of the skeleton, but the hierarchy may have no transform for it; the
    // search then runs out and the binding stays unresolved.
    for (const TransformBindingEntry& entry : map)
    {
        if (entry.skeletonNode == node)
            return &entry;
    }
    return nullptr;
}

// Fills out[i] from bindings[i] for all count slots, so out must have room for them. A binding
// that cannot be resolved leaves an empty slot instead of closing the gap, because slot i is later
// paired with value i.
void BindProperties(const GenericBinding* bindings, uint32_t count, BoundProperty* out,
                    const dynamic_array<TransformBindingEntry>& map, const Skeleton* skeleton,
                    GenericBindingRegistry* registry, bool objects)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        out[i] = BoundProperty();
        const TransformBindingEntry* entry = FindTarget(map, bindings[i].path, skeleton);
        // Without a registry nothing can be bound, and a transform without a game object offers no
        // target; in both cases the slot keeps its empty record.
        if (entry == nullptr || registry == nullptr || entry->transform->GetGameObjectPtr() == nullptr)
            continue;
        GameObject& target = *entry->transform->GetGameObjectPtr();
        if (objects)
            BindObjectReference(*registry, bindings[i], target, out[i]);
        else
            BindValue(*registry, bindings[i], target, out[i]);
    }
}

// Notifies each object once per run of consecutive changed properties that target it.
class RunNotifier
{
public:
    // Changes on A, A, B, A notify A, B, A: repeats are folded only while they are adjacent, which
    // needs no list of objects already seen.
    void Changed(Object* target)
    {
        if (target == m_Pending)
            return;
        // The earlier target's run ends here, so it is notified before the new one is held back.
        Flush();
        m_Pending = target;
    }
    // Has to be called after the last change too, since the final run is still pending then and
    // there is no destructor to send it.
    void Flush()
    {
        if (m_Pending != nullptr)
            NotifyBoundTarget(*m_Pending);
        m_Pending = nullptr;
    }

private:
    // The target of the current run, changed but not yet notified; null between runs.
    Object* m_Pending = nullptr;
};

// The default value of a channel from the avatar's default pose, as the animation set stores it.
void PoseValue(const xform& x, TransformBindType type, float out[4])
{
    // The counterpart of CurrentValue for a pose: the component order and the unit must agree with
    // it, because FindLastNonDefaultBinding compares the result of either with the same constants.
    switch (type)
    {
        case TransformBindType::kPosition:
            out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z;
            return;
        case TransformBindType::kScale:
            out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z;
            return;
        case TransformBindType::kRotation:
            out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w;
            return;
        case TransformBindType::kEuler:
        {
            Vector3f euler;
            QuaternionToEuler(euler, Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), kOrderZXY);
            out[0] = euler.x * kRadiansToDegrees, out[1] = euler.y * kRadiansToDegrees,
            out[2] = euler.z * kRadiansToDegrees;
            return;
        }
    }
}

// Null for a missing avatar as well as for an avatar without a skeleton, so callers need a single
// test.
const Skeleton* AvatarSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Whether avatar node n is one of the human skeleton's (so the humanoid evaluation drives it).
bool IsHumanNode(const AvatarConstant& avatar, int32_t node)
{
    // An avatar without a human, an unmapped node (-1) and a node past the reverse index all count
    // as not human, so such bindings stay with the generic path.
    if (avatar.m_Human.Get() == nullptr || node < 0 ||
        uint32_t(node) >= avatar.m_HumanSkeletonReverseIndexCount)
        return false;
    // The table is indexed by avatar node and holds -1 where the human skeleton has no
    // counterpart.
    return avatar.m_HumanSkeletonReverseIndexArray.Get()[node] != -1;
}

// Logs and returns null in one step, so that a creator can end with a single return statement.
GenericBindingConstant* OutOfMemory()
{
    ErrorString("The animator's generic binding constant could not be created: out of memory.");
    return nullptr;
}

// One block: the header, then the transform, float, object-reference and integer records, then the
// exposed scale flags; every record made empty.
GenericBindingConstant* AllocateConstant(const AnimatorAnimationSet& set, uint32_t transformCount,
                                         uint32_t exposedCount, memory::RuntimeBaseAllocator& allocator)
{
    // The offsets are worked out before the allocation and must follow the order in which the
    // arrays are placed below. size is the running end of the block.
    size_t size = AlignUp(sizeof(GenericBindingConstant), alignof(BoundTransform));
    const size_t transformsAt = size;
    size = AlignUp(size + sizeof(BoundTransform) * transformCount, alignof(BoundProperty));
    const size_t floatsAt = size;
    // The float, object and integer arrays follow one another without new rounding: they hold the
    // same type, so the end of one is already aligned for the next. The flags are bytes and need
    // no alignment.
    size += sizeof(BoundProperty) * set.floatBindingCount;
    const size_t objectsAt = size;
    size += sizeof(BoundProperty) * set.objectBindingCount;
    const size_t intsAt = size;
    size += sizeof(BoundProperty) * set.intBindingCount;
    const size_t flagsAt = size;
    size += exposedCount;
    // A single allocation holds everything, so one Deallocate of the header's address releases the
    // arrays with it.
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    if (block == nullptr)
        return nullptr;
    GenericBindingConstant* constant = new (block) GenericBindingConstant();
    constant->transformBindingCount = transformCount;
    constant->transformBindings =
        transformCount == 0 ? nullptr : reinterpret_cast<BoundTransform*>(block + transformsAt);
    for (uint32_t i = 0; i < transformCount; ++i)
        new (constant->transformBindings + i) BoundTransform();
    constant->floatBindingCount = set.floatBindingCount;
    // Unlike the transform array and the flags, the property arrays get a non-null address even
    // when their count is zero. Test the count, not the pointer, before reading an element.
    constant->floatBindings = reinterpret_cast<BoundProperty*>(block + floatsAt);
    constant->objectBindingCount = set.objectBindingCount;
    constant->objectBindings = reinterpret_cast<BoundProperty*>(block + objectsAt);
    constant->intBindingCount = set.intBindingCount;
    constant->intBindings = reinterpret_cast<BoundProperty*>(block + intsAt);
    for (uint32_t i = 0; i < set.floatBindingCount; ++i)
        new (constant->floatBindings + i) BoundProperty();
    for (uint32_t i = 0; i < set.objectBindingCount; ++i)
        new (constant->objectBindings + i) BoundProperty();
    for (uint32_t i = 0; i < set.intBindingCount; ++i)
        new (constant->intBindings + i) BoundProperty();
    constant->exposedScaleFlagCount = exposedCount;
    constant->exposedScaleFlags = exposedCount == 0 ? nullptr : block + flagsAt;
    if (exposedCount != 0)
        std::memset(constant->exposedScaleFlags, 0, exposedCount);
    return constant;
}

// The generic bindings, the output without the trimmed transform bindings (which come last in the
// value description), its per-node table, the destroy callbacks and the defaults. False when memory
// could not be had (the caller destroys the constant).
bool FinishConstant(GenericBindingConstant& constant, const AnimatorAnimationSet& set,
                    const dynamic_array<TransformBindingEntry>& map, const AvatarConstant* avatar,
                    const Skeleton* resolveThrough, uint32_t kept, const int32_t* bindingNodes,
                    GenericBindingMode mode, memory::RuntimeBaseAllocator& allocator)
{
    // When no registry is installed, BindProperties empties every property slot and the constant
    // is still completed, with transform bindings and output in place.
    GenericBindingRegistry* registry = GetGenericBindingRegistry();
    BindProperties(set.floatBindings, set.floatBindingCount, constant.floatBindings, map, resolveThrough,
                   registry, false);
    BindProperties(set.intBindings, set.intBindingCount, constant.intBindings, map, resolveThrough, registry,
                   false);
    BindProperties(set.objectBindings, set.objectBindingCount, constant.objectBindings, map, resolveThrough,
                   registry, true);
    if (set.values != nullptr)
    {
        // kept can be lower than the set's count in both modes. With 10 transform bindings, 7 kept
        // and 20 values described, 3 are trimmed and the output gets the first 17.
        const uint32_t trimmed = set.transformBindingCount - kept;
        // The test comes before the subtraction because the counts are unsigned: fewer values than
        // trimmed bindings must give 0, not a wrapped huge count.
        const uint32_t count = set.values->m_Count > trimmed ? set.values->m_Count - trimmed : 0;
        constant.output = CreateBindingOutput(*set.values, *set.values, count, avatar, allocator);
        // At this point no destroy callback has been added, and the caller gives the half-built
        // constant to DestroyGenericBindingConstant.
        if (constant.output == nullptr)
            return false;
        // Passing kept rather than the full count leaves trimmed bindings out of the node table,
        // whose indices would otherwise point past the shortened value array.
        AssignNodeBindingIndices(set, avatar, kept, bindingNodes, mode, constant.output->nodeBindings,
                                 constant.output->nodeCount);
    }
    GenericBindingConstant* self = &constant;
    // This comes after all slots are filled, since the targets are found through the slots. The
    // constant's own address is the callback's user data, so the constant must stay where it is
    // until it is destroyed.
    ForEachTarget(constant,
                  [self](Object& target)
                  {
                      // An object bound by several properties is visited several times; the check
                      // keeps it to one registration, which is enough because the callback clears
                      // all slots of that object.
                      if (!CallbackListContains(target.GetEventList(), &OnBoundObjectDestroyed, self))
                          CallbackListAdd(target.GetEventList(), &OnBoundObjectDestroyed, self);
                  });
    // Needs the resolved bindings and the finished node table, so it comes last. When the set has
    // no values there is no output and it returns at once.
    ReadDefaultValues(constant, avatar, mode);
    return true;
}

// Marks and queues one hierarchy once for a run of writes into it.
class HierarchyQueue
{
public:
    // Consecutive writes into one hierarchy are queued together when the hierarchy changes or at
    // the final flush. Writes to hierarchies A, A, B, A give three queue calls, not four.
    void Wrote(const TransformAccess& access)
    {
        if (access.hierarchy == m_Last.hierarchy)
            return;
        Flush();
        m_Last = access;
    }
    // Must follow the last write, or the hierarchy held in m_Last would not be queued.
    void Flush()
    {
        if (m_Last.hierarchy != nullptr)
            TransformQueueChange(m_Last);
        m_Last = TransformAccess();
    }

private:
    TransformAccess m_Last;
};

} // namespace

// Registered by FinishConstant with the constant as user data. Events other than the coming
// destruction are ignored.
void OnBoundObjectDestroyed(void* userData, Object* object, ObjectEventKind event)
{
    if (event != kObjectEventWillDestroy || userData == nullptr || object == nullptr)
        return;
    GenericBindingConstant& constant = *static_cast<GenericBindingConstant*>(userData);
    // Scans all slots without stopping at the first hit, because a transform can carry position,
    // rotation and scale bindings at once. The slots are emptied in place, so the indices of the
    // others do not move.
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        if (static_cast<Object*>(constant.transformBindings[i].transform) == object)
            constant.transformBindings[i].transform = nullptr;
    }
    BoundProperty* lists[3] = {constant.floatBindings, constant.intBindings, constant.objectBindings};
    const uint32_t counts[3] = {constant.floatBindingCount, constant.intBindingCount,
                                constant.objectBindingCount};
    for (int list = 0; list < 3; ++list)
    {
        for (uint32_t i = 0; i < counts[list]; ++i)
        {
            // The whole record is reset, not just the target, so nothing else bound to the
            // destroyed object stays behind in the slot.
            if (lists[list][i].targetObject == object)
                lists[list][i] = BoundProperty();
        }
    }
}

// Returns how many leading transform bindings to keep: one past the last constant that differs
// from its default, and at least firstConstantIndex. With 8 bindings, constants from index 4 and
// only binding 5 differing, the result is 6: binding 4 stays although it is a default, because
// only a tail can be cut without renumbering the rest.
uint32_t FindLastNonDefaultBinding(const AnimatorAnimationSet& set, Transform* const* transforms,
                                   const AvatarConstant* avatar, GenericBindingMode mode)
{
    // Without constant values nothing can be shown to be a default: keep every binding.
    if (set.constantValues == nullptr)
        return set.transformBindingCount;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    // Bindings before this index are not constant and are kept without a comparison.
    uint32_t result = set.firstConstantIndex;
    size_t offset = 0;
    for (uint32_t o = set.firstConstantIndex; o < set.transformBindingCount; ++o)
    {
        const TransformBindType type = set.transformBindings[o].bindType;
        const uint32_t count = ValueCount(type);
        const float* constant = set.constantValues + offset;
        // Advanced before any continue, so a binding that is skipped still uses up its floats.
        // After a position and a rotation the next constant starts at 3 + 4 = 7.
        offset += count;
        float current[4] = {};
        if (mode == GenericBindingMode::kHierarchy)
        {
            // A binding without a transform writes nothing, so its constant does not keep it from
            // being trimmed.
            if (transforms == nullptr || transforms[o] == nullptr)
                continue;
            CurrentValue(*transforms[o], type, current);
        }
        else
        {
            const int32_t node =
                skeleton != nullptr ? SkeletonFindNode(*skeleton, set.transformBindings[o].pathHash) : -1;
            // The same rule for the avatar form: a path that is no skeleton node, or has no pose
            // entry, cannot count as a difference.
            if (node < 0 || pose == nullptr || uint32_t(node) >= pose->m_Count)
                continue;
            PoseValue(pose->m_Poses[uint32_t(node)], type, current);
        }
        for (uint32_t c = 0; c < count; ++c)
        {
            // Written so that a NaN on either side counts as a difference.
            if (!(std::fabs(current[c] - constant[c]) <= kDefaultTolerance))
            {
                // The scan goes on after a hit, since a later constant may differ as well; o + 1
                // turns the index into a count.
                result = o + 1;
                break;
            }
        }
    }
    return result;
}

// Numbers the first count bindings per kind and stores each number in the table entry of its
// skeleton node. bindingNodes is read in hierarchy mode only; avatar mode looks the node up by
// path hash. Entries that no binding reaches keep the value they had.
void AssignNodeBindingIndices(const AnimatorAnimationSet& set, const AvatarConstant* avatar, uint32_t count,
                              const int32_t* bindingNodes, GenericBindingMode mode, NodeBindingIndices* table,
                              uint32_t tableCount)
{
    if (table == nullptr || tableCount == 0)
        return;
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    int32_t counters[3] = {0, 0, 0};
    for (uint32_t i = 0; i < count && i < set.transformBindingCount; ++i)
    {
        const ChannelKind kind = KindOf(set.transformBindings[i].bindType);
        if (kind == ChannelKind::kNone)
            continue;
        // The index is taken before the node is known: a binding without a node still owns a
        // value, and later bindings of the kind must be numbered past it.
        const int32_t index = counters[int(kind)]++;
        int32_t node = -1;
        if (mode == GenericBindingMode::kHierarchy)
            node = bindingNodes != nullptr ? bindingNodes[i] : -1;
        else if (skeleton != nullptr)
            node = SkeletonFindNode(*skeleton, set.transformBindings[i].pathHash);
        if (node < 0 || uint32_t(node) >= tableCount)
            continue;
        // If two bindings of one kind name the same node, the later one overwrites the index. A
        // quaternion and an Euler binding on one node compete for m_RotationIndex in this way.
        NodeBindingIndices& triple = table[node];
        (kind == ChannelKind::kPosition   ? triple.m_PositionIndex
         : kind == ChannelKind::kRotation ? triple.m_RotationIndex
                                          : triple.m_ScaleIndex) = index;
    }
}

GenericBindingConstant* CreateGenericBindingConstant(const AnimatorAnimationSet& set, Transform& root,
                                                     const AvatarConstant* avatar, bool trimConstants,
                                                     memory::RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    // In skeleton mode each entry carries the avatar skeleton's own node index, which IsHumanNode
    // and the output's node table are indexed by.
    GenerateTransformBindingMap(root, kCrc32InitialValue, map, avatar, true);

    // Each transform binding's transform and skeleton node; a node of the human skeleton is the
    // humanoid evaluation's, so its binding resolves to nothing here.
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    // Runs parallel to transforms, with one element per binding of the set; null and -1 mark a
    // binding that resolves to nothing.
    dynamic_array<int32_t> nodes(kMemTempAlloc);
    if (!transforms.resize(set.transformBindingCount, nullptr) ||
        !nodes.resize(set.transformBindingCount, -1))
        return OutOfMemory();
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        const TransformBindingEntry* entry = FindPath(map, set.transformBindings[i].pathHash);
        if (entry == nullptr || (avatar != nullptr && IsHumanNode(*avatar, entry->skeletonNode)))
            continue;
        transforms[i] = entry->transform;
        nodes[i] = entry->skeletonNode;
    }
    // Trimming compares against the live transforms, so the result depends on the pose the
    // hierarchy has at the time of this call.
    const uint32_t kept = trimConstants ? FindLastNonDefaultBinding(set, transforms.data(), avatar,
                                                                    GenericBindingMode::kHierarchy)
                                        : set.transformBindingCount;

    GenericBindingConstant* constant = AllocateConstant(set, kept, 0, allocator);
    if (constant == nullptr)
        return OutOfMemory();
    // True when the trim removed every constant, and also when trimming was asked for and the set
    // has no constants. It stays false whenever trimming is off.
    constant->allConstantsDefault = trimConstants && kept == set.firstConstantIndex;
    int32_t counters[3] = {0, 0, 0};
    // Ordered as ChannelKind, so that a kind picks the root index that belongs to it.
    int32_t* rootIndex[3] = {&constant->rootPositionIndex, &constant->rootRotationIndex,
                             &constant->rootScaleIndex};
    for (uint32_t i = 0; i < kept; ++i)
    {
        BoundTransform& slot = constant->transformBindings[i];
        slot.bindType = set.transformBindings[i].bindType;
        slot.transform = transforms[i];
        const ChannelKind kind = KindOf(slot.bindType);
        if (kind == ChannelKind::kNone)
            continue;
        // The counter is read before it is raised, so it is this binding's own value index. With
        // two bindings of one kind on the root, the later one is remembered.
        if (slot.transform == &root)
            *rootIndex[int(kind)] = counters[int(kind)];
        // Raised for unresolved bindings too, in step with ChannelCounters and
        // AssignNodeBindingIndices.
        ++counters[int(kind)];
    }
    if (!FinishConstant(*constant, set, map, avatar, nullptr, kept, nodes.data(),
                        GenericBindingMode::kHierarchy, allocator))
    {
        // The destroy function copes with a missing output, so it serves for a constant that is
        // only partly finished.
        DestroyGenericBindingConstant(constant, allocator);
        return OutOfMemory();
    }
    return constant;
}

GenericBindingConstant* CreateOptimizedGenericBindingConstant(const AnimatorAnimationSet& set,
                                                              Transform& root, const AvatarConstant& avatar,
                                                              const AvatarTransformBindings& avatarBindings,
                                                              bool trimConstants,
                                                              memory::RuntimeBaseAllocator& allocator)
{
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    // Outside skeleton mode an entry's node is the first index of its hash among the avatar's path
    // hashes, and FindTarget matches on that.
    GenerateTransformBindingMap(root, kCrc32InitialValue, map, &avatar, false);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // The defaults come from the avatar's skeleton pose here, so no transforms are passed.
    const uint32_t kept = trimConstants
                              ? FindLastNonDefaultBinding(set, nullptr, &avatar, GenericBindingMode::kAvatar)
                              : set.transformBindingCount;
    // A negative count is taken as none before the conversion, which would otherwise turn it into
    // a huge unsigned number.
    const uint32_t exposedCount =
        avatarBindings.exposedCount > 0 ? uint32_t(avatarBindings.exposedCount) : 0u;

    // The transforms follow the skeleton poses and the exposed transforms: no transform bindings.
    GenericBindingConstant* constant = AllocateConstant(set, 0, exposedCount, allocator);
    if (constant == nullptr)
        return OutOfMemory();
    constant->allConstantsDefault = trimConstants && kept == set.firstConstantIndex;
    // kept is passed although the constant holds no transform bindings: it still sets the length
    // of the output and how many bindings enter the node table.
    if (!FinishConstant(*constant, set, map, &avatar, skeleton, kept, nullptr, GenericBindingMode::kAvatar,
                        allocator))
    {
        DestroyGenericBindingConstant(constant, allocator);
        return OutOfMemory();
    }

    // Scale flags: the nodes a scale binding names, then (parents first, node 0 is the root) the nodes
    // below a flagged one, apart from the human skeleton's nodes, which the humanoid evaluation scales.
    if (exposedCount != 0 && skeleton != nullptr && skeleton->m_NodeCount != 0)
    {
        dynamic_array<uint8_t> flags(kMemTempAlloc);
        if (!flags.resize(skeleton->m_NodeCount, 0))
        {
            // By now targets may carry callbacks that point at this constant, so it has to go
            // through the full destroy function and not just back to the allocator.
            DestroyGenericBindingConstant(constant, allocator);
            return OutOfMemory();
        }
        // Goes over all bindings of the set, trimmed ones included, so a scale that equals its
        // default still flags its node.
        for (uint32_t i = 0; i < set.transformBindingCount; ++i)
        {
            if (set.transformBindings[i].bindType != TransformBindType::kScale)
                continue;
            const int32_t node = SkeletonFindNode(*skeleton, set.transformBindings[i].pathHash);
            if (node >= 0)
                flags[uint32_t(node)] = 1;
        }
        const SkeletonNode* skeletonNodes = skeleton->m_Nodes.Get();
        // One ascending pass is enough because a parent's flag is final before its children are
        // reached. With a scale on node 2, node 5 below it and node 7 below node 5, all three end
        // up flagged.
        for (uint32_t n = 1; n < skeleton->m_NodeCount; ++n)
        {
            // Clearing also stops the spread: a node below a human one is flagged only if a scale
            // binding names it, or if it hangs under another flagged node.
            if (IsHumanNode(avatar, int32_t(n)))
                flags[n] = 0;
            else if (const int32_t parent = skeletonNodes[n].m_ParentIndex;
                     parent >= 0 && uint32_t(parent) < n && flags[uint32_t(parent)] != 0)
                flags[n] = 1;
        }
        for (uint32_t e = 0; e < exposedCount; ++e)
        {
            const int32_t node = avatarBindings.exposedTransforms[e].skeletonNode;
            // Copies the node's flag to the slot of the exposed transform; one without a valid
            // node gets 0.
            constant->exposedScaleFlags[e] =
                node >= 0 && uint32_t(node) < skeleton->m_NodeCount ? flags[uint32_t(node)] : 0;
        }
    }
    return constant;
}

void DestroyGenericBindingConstant(GenericBindingConstant* constant, memory::RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // Goes first, while the slots still name the targets. Objects destroyed earlier have been
    // cleared from the slots, so they are not touched. Left in place, a callback would later run
    // with a freed constant as its user data.
    ForEachTarget(*constant, [constant](Object& target)
                  { CallbackListRemove(target.GetEventList(), &OnBoundObjectDestroyed, constant); });
    // The output is an allocation of its own and is released before the header that points to it.
    DestroyBindingOutput(constant->output, allocator);
    // The header was built by placement new, so its destructor is called by hand before the block
    // is returned.
    constant->~GenericBindingConstant();
    allocator.Deallocate(constant);
}

// Overwrites the output's values with what the targets, or in avatar mode the avatar's pose, hold
// now. A value whose binding has no target keeps what the output already had.
void ReadDefaultValues(GenericBindingConstant& constant, const AvatarConstant* avatar,
                       GenericBindingMode mode)
{
    if (constant.output == nullptr || constant.output->values == nullptr)
        return;
    ValueArray* values = constant.output->values;
    if (mode == GenericBindingMode::kAvatar)
    {
        const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
        // The pose and the node table may differ in length, so only nodes that both have are read.
        // Without a pose the loop does not run.
        const uint32_t nodes = pose != nullptr ? std::min(pose->m_Count, constant.output->nodeCount) : 0u;
        for (uint32_t n = 0; n < nodes; ++n)
        {
            const NodeBindingIndices& triple = constant.output->nodeBindings[n];
            const xform& x = pose->m_Poses[n];
            // An index of -1 means that no binding drives this channel. It is ruled out before the
            // cast, and the upper bound covers an output shorter than the table's indices.
            if (triple.m_PositionIndex >= 0 && uint32_t(triple.m_PositionIndex) < values->m_PositionCount)
                values->m_PositionValues[uint32_t(triple.m_PositionIndex)] = x.t;
            if (triple.m_RotationIndex >= 0 && uint32_t(triple.m_RotationIndex) < values->m_QuaternionCount)
                values->m_QuaternionValues[uint32_t(triple.m_RotationIndex)] = x.q;
            if (triple.m_ScaleIndex >= 0 && uint32_t(triple.m_ScaleIndex) < values->m_ScaleCount)
                values->m_ScaleValues[uint32_t(triple.m_ScaleIndex)] = x.s;
        }
    }
    else
    {
        ChannelCounters counters;
        for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
        {
            const BoundTransform& binding = constant.transformBindings[i];
            const ChannelKind kind = KindOf(binding.bindType);
            if (kind == ChannelKind::kNone)
                continue;
            // Taken ahead of the null test, so an unresolved binding leaves its own value alone
            // without shifting the others.
            const uint32_t index = counters.Next(kind);
            if (binding.transform == nullptr)
                continue;
            if (kind == ChannelKind::kPosition && index < values->m_PositionCount)
            {
                const Vector3f p = binding.transform->GetLocalPosition();
                values->m_PositionValues[index] = float3{p.x, p.y, p.z, 0.0f};
            }
            else if (kind == ChannelKind::kRotation && index < values->m_QuaternionCount)
            {
                // Also used for Euler bindings: the value array holds a quaternion for either
                // type, unlike the packed constants.
                const Quaternionf q = binding.transform->GetLocalRotation();
                values->m_QuaternionValues[index] = float4{q.x, q.y, q.z, q.w};
            }
            else if (kind == ChannelKind::kScale && index < values->m_ScaleCount)
            {
                const Vector3f s = binding.transform->GetLocalScale();
                values->m_ScaleValues[index] = float3{s.x, s.y, s.z, 0.0f};
            }
        }
    }
    for (uint32_t i = 0; i < constant.floatBindingCount && i < values->m_FloatCount; ++i)
    {
        if (constant.floatBindings[i].targetObject != nullptr)
            values->m_FloatValues[i] = GetFloatValue(constant.floatBindings[i]);
    }
    for (uint32_t i = 0; i < constant.intBindingCount && i < values->m_IntCount; ++i)
    {
        if (constant.intBindings[i].targetObject != nullptr)
            values->m_IntValues[i] = static_cast<int32_t>(GetFloatValue(constant.intBindings[i]));
    }
    for (uint32_t i = 0; i < constant.objectBindingCount; ++i)
    {
        // Object references share the integer values and sit behind the integer bindings: with 3
        // integer bindings, object binding 1 uses slot 4. ApplyObjectReferenceValues relies on the
        // same layout.
        const uint32_t slot = constant.intBindingCount + i;
        if (slot < values->m_IntCount && constant.objectBindings[i].targetObject != nullptr)
            values->m_IntValues[slot] = GetObjectReference(constant.objectBindings[i]);
    }
}

// Value i belongs to float binding i, and a shorter value array ends the loop early. The target is
// notified only when SetFloatValue returns true, so setting a run of properties on one object
// leads to one notification.
void ApplyFloatValues(const GenericBindingConstant& constant, const ValueArray& values)
{
    RunNotifier notifier;
    for (uint32_t i = 0; i < constant.floatBindingCount && i < values.m_FloatCount; ++i)
    {
        const BoundProperty& bound = constant.floatBindings[i];
        if (bound.targetObject != nullptr && SetFloatValue(bound, values.m_FloatValues[i]))
            notifier.Changed(bound.targetObject);
    }
    // Sends the notification for the last run, which no later change would trigger.
    notifier.Flush();
}

void ApplyIntValues(const GenericBindingConstant& constant, const ValueArray& values)
{
    RunNotifier notifier;
    for (uint32_t i = 0; i < constant.intBindingCount && i < values.m_IntCount; ++i)
    {
        const BoundProperty& bound = constant.intBindings[i];
        // Integer bindings go through the same float setter, so the value is converted on the way.
        if (bound.targetObject != nullptr && SetFloatValue(bound, static_cast<float>(values.m_IntValues[i])))
            notifier.Changed(bound.targetObject);
    }
    notifier.Flush();
}

void ApplyObjectReferenceValues(const GenericBindingConstant& constant, const ValueArray& values)
{
    RunNotifier notifier;
    for (uint32_t i = 0; i < constant.objectBindingCount; ++i)
    {
        const uint32_t slot = constant.intBindingCount + i;
        const BoundProperty& bound = constant.objectBindings[i];
        // The setter comes last in the condition: it runs only for a slot within the array and a
        // live target, and its result decides whether the target is notified.
        if (slot < values.m_IntCount && bound.targetObject != nullptr &&
            SetObjectReference(bound, values.m_IntValues[slot]))
            notifier.Changed(bound.targetObject);
    }
    notifier.Flush();
}

// Tells whether the root has bound values to write. Scale counts even when position and rotation
// are skipped, matching what ApplyRootTransformValues writes in that case.
bool HasRootTransformValues(const GenericBindingConstant& constant, bool skipPositionAndRotation)
{
    if (!skipPositionAndRotation && (constant.rootPositionIndex != -1 || constant.rootRotationIndex != -1))
        return true;
    return constant.rootScaleIndex != -1;
}

// Writes the root's channels from the indices recorded at creation, which is why
// WriteTransformValues can leave the root out. An index of -1, or one past the array, leaves that
// channel as it is.
void ApplyRootTransformValues(const GenericBindingConstant& constant, const ValueArray& values,
                              Transform& root, bool skipPositionAndRotation, uint64_t extraChangeMask)
{
    const TransformAccess access = root.GetAccess();
    if (!skipPositionAndRotation)
    {
        if (constant.rootPositionIndex != -1 && uint32_t(constant.rootPositionIndex) < values.m_PositionCount)
        {
            const float3 p = values.m_PositionValues[uint32_t(constant.rootPositionIndex)];
            TransformSetLocalPositionWithOptions(access, Vector3f(p.x, p.y, p.z), extraChangeMask);
        }
        if (constant.rootRotationIndex != -1 &&
            uint32_t(constant.rootRotationIndex) < values.m_QuaternionCount)
        {
            const float4 q = QuatNormalize(values.m_QuaternionValues[uint32_t(constant.rootRotationIndex)]);
            TransformSetLocalRotationWithOptions(access, Quaternionf(q.x, q.y, q.z, q.w), extraChangeMask);
        }
    }
    if (constant.rootScaleIndex != -1 && uint32_t(constant.rootScaleIndex) < values.m_ScaleCount)
    {
        const float3 s = values.m_ScaleValues[uint32_t(constant.rootScaleIndex)];
        TransformSetLocalScaleWithOptions(access, Vector3f(s.x, s.y, s.z), extraChangeMask);
    }
    // Queued once, after up to three channel writes, instead of after each of them.
    TransformQueueChange(access);
}

// Position and rotation come from rootMotion, and only the scale is taken from the animated
// values. The root's own position and rotation indices are not read here.
void WriteRootTransformValuesToHierarchy(const GenericBindingConstant& constant, const ValueArray& values,
                                         const xform& rootMotion, const TransformAccess& root,
                                         uint64_t extraChangeMask)
{
    // The access was obtained by the caller, so its slot is checked before anything is written
    // through it.
    if (!TransformHierarchyIsValidSlot(root.hierarchy, root.index))
        return;
    if (constant.rootScaleIndex != -1 && uint32_t(constant.rootScaleIndex) < values.m_ScaleCount)
    {
        const float3 s = values.m_ScaleValues[uint32_t(constant.rootScaleIndex)];
        TransformSetLocalScaleWithOptions(root, Vector3f(s.x, s.y, s.z), extraChangeMask);
    }
    // Normalised first, so the hierarchy receives a rotation of unit length.
    const float4 q = QuatNormalize(rootMotion.q);
    TransformSetLocalPositionWithOptions(root, Vector3f(rootMotion.t.x, rootMotion.t.y, rootMotion.t.z),
                                         extraChangeMask);
    TransformSetLocalRotationWithOptions(root, Quaternionf(q.x, q.y, q.z, q.w), extraChangeMask);
    TransformQueueChange(root);
}

// Writes all bound transforms but the root, whose values go through the root functions. Changes
// are queued per run of bindings in one hierarchy, not per write.
void WriteTransformValues(const GenericBindingConstant& constant, const ValueArray& values,
                          const Transform& root, uint64_t extraChangeMask)
{
    HierarchyQueue queue;
    ChannelCounters counters;
    for (uint32_t i = 0; i < constant.transformBindingCount; ++i)
    {
        const BoundTransform& binding = constant.transformBindings[i];
        const ChannelKind kind = KindOf(binding.bindType);
        if (kind == ChannelKind::kNone)
            continue;
        // Counted before the root and the unresolved bindings are skipped, because both own a
        // value. If the root's position has index 0, the next position binding must read index 1.
        const uint32_t index = counters.Next(kind);
        if (binding.transform == nullptr || binding.transform == &root)
            continue;
        const TransformAccess access = binding.transform->GetAccess();
        if (kind == ChannelKind::kPosition && index < values.m_PositionCount)
        {
            const float3 p = values.m_PositionValues[index];
            TransformSetLocalPositionWithOptions(access, Vector3f(p.x, p.y, p.z), extraChangeMask);
        }
        else if (kind == ChannelKind::kRotation && index < values.m_QuaternionCount)
        {
            // The setter normalises (a zero or non-finite quaternion becomes the identity).
            const float4 q = values.m_QuaternionValues[index];
            TransformSetLocalRotationWithOptions(access, Quaternionf(q.x, q.y, q.z, q.w), extraChangeMask);
        }
        else if (kind == ChannelKind::kScale && index < values.m_ScaleCount)
        {
            const float3 s = values.m_ScaleValues[index];
            TransformSetLocalScaleWithOptions(access, Vector3f(s.x, s.y, s.z), extraChangeMask);
        }
        else
            continue;
        // Reached only after a write: a binding whose index lies past the array has already gone
        // on to the next one and queues nothing.
        queue.Wrote(access);
    }
    // The last hierarchy written to is still held back at this point and is queued here.
    queue.Flush();
}
