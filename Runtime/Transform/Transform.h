#pragma once
// Transform: the component that places a GameObject in the scene graph. It keeps the tree links
// (parent pointer, ordered children array), its serialized copy of the local position, rotation
// and scale, and its slot in the TransformHierarchy of its tree. While the hierarchy exists its
// slot values are authoritative; the serialized fields are pushed into the slot when a hierarchy
// is built or after a read, and pulled back before a write and when the hierarchy is torn down.
//
// Ownership: the root of every tree (slot 0) owns the tree's hierarchy. The children array owns
// only its storage. Transforms are engine objects, deleted through DeleteObjectInternal.
//
// Scenes: a non-persistent root is linked into its scene's root list through the scene services
// (TransformSceneServices); while none is installed, no scene bookkeeping happens.
//
// Threads: main thread only. Every operation first waits for the fences of the hierarchies it
// touches.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformPlacement.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct TransformHierarchy;
struct MessageIdentifier;
struct MessageData;
struct Matrix3x3f;
struct Matrix4x4f;
class Transform;

// Re-parenting modes: keep the world pose, or keep the local values. The values are bits; only
// kWorldPositionStays is tested.
enum class TransformSetParentMode : int32_t
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
};

// Why a root leaves its scene's list of roots (the mode handed to the removeRootTransform hook).
enum class TransformRootRemovalMode : int32_t
{
    kDestroyedOrReplaced = 0, // the transform goes away, or another component takes its place
    kReparented = 1,          // the root was given a parent
};

// Sibling index meaning "last".
inline constexpr uint32_t kTransformLastSiblingIndex = 0x7FFFFFFF;
// TransformFindRelative gives null at this recursion depth.
inline constexpr int32_t kTransformFindMaxDepth = 2000;
// Parent walks longer than this first check the chain for a cycle.
inline constexpr size_t kTransformCycleCheckDepth = 1000;

// Membership in a scene's list of root transforms; unlinked when both links are null.
struct TransformSceneRootLink
{
    TransformSceneRootLink* previous = nullptr;
    TransformSceneRootLink* next = nullptr;
    Transform* owner = nullptr;

    bool IsLinked() const { return previous != nullptr || next != nullptr; }
};

// Scene bookkeeping installed by the scene unit; every entry may be null.
struct TransformSceneServices
{
    void (*addRootTransform)(void* scene, Transform& transform) = nullptr;
    void (*removeRootTransform)(Transform& transform, TransformRootRemovalMode mode) = nullptr;
    // The scene at the top of the scene manager's stack, else null.
    void* (*getSceneStackTop)() = nullptr;
    void* (*getActiveScene)() = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null removes it.
void InstallTransformSceneServices(const TransformSceneServices* services);

class Transform : public Component
{
    DECLARE_OBJECT_CLASS(Transform, Component)
    DECLARE_OBJECT_TRANSFER(Transform)
public:
    using TransformList = dynamic_array<Transform*>;

    Transform(MemLabelId label, ObjectCreationMode mode);
    ~Transform() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Registers the class with its initialise (hasChanged system, game-object services) and clean-up
    // callbacks.
    static bool RegisterTransformClass(const char* moduleName = "Core");
    static void InitializeClass();
    static void CleanupClass();
    // Index of the hasChanged system, -1 before InitializeClass.
    static int32_t GetHasChangedSystem();

    // Tree links.
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform* GetChild(size_t index) const
    {
        return index < m_Children.size() ? m_Children[index] : nullptr;
    }
    // Direct access for loading, repair and the hierarchy code; keeps nothing else in step.
    TransformList& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* parent) { m_Father = parent; }

    // The hierarchy slot; null and -1 until the tree's hierarchy is built.
    TransformHierarchy* GetHierarchyInternal() const { return m_Hierarchy; }
    int32_t GetSlotInternal() const { return m_Slot; }
    // Counted (TransformPlacement.h), so holders of many accesses know when to take them again.
    void SetHierarchyInternal(TransformHierarchy* hierarchy, int32_t slot)
    {
        m_Hierarchy = hierarchy;
        m_Slot = slot;
        NoteTransformPlacementChange();
    }

    // The serialized copy of the local values.
    const Vector3f& GetSerializedPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedScale() const { return m_LocalScale; }
    void SetSerializedTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    TransformSceneRootLink& GetSceneRootLink() { return m_SceneRootLink; }
    void* GetSceneInternal() const { return m_Scene; }
    void SetSceneInternal(void* scene) { m_Scene = scene; }

    // The slot's access, building the tree's hierarchy when there is none, after waiting for its fence.
    TransformAccess GetAccess();

    Vector3f GetLocalPosition() { return TransformGetLocalPosition(GetAccess()); }
    Quaternionf GetLocalRotation() { return TransformGetLocalRotation(GetAccess()); }
    Vector3f GetLocalScale() { return TransformGetLocalScale(GetAccess()); }
    Vector3f GetPosition() { return TransformGetPosition(GetAccess()); }
    Quaternionf GetRotation() { return TransformGetRotation(GetAccess()); }
    Vector3f GetLossyScale() { return TransformGetLossyScale(GetAccess()); }
    void SetLocalPosition(const Vector3f& v) { TransformSetLocalPosition(GetAccess(), v); }
    void SetLocalRotation(const Quaternionf& q) { TransformSetLocalRotation(GetAccess(), q); }
    void SetLocalScale(const Vector3f& v) { TransformSetLocalScale(GetAccess(), v); }
    void SetPosition(const Vector3f& v) { TransformSetPosition(GetAccess(), v); }
    void SetRotation(const Quaternionf& q) { TransformSetRotation(GetAccess(), q); }
    bool GetHasChanged() { return TransformGetHasChanged(GetAccess()); }
    void SetHasChanged(bool changed) { TransformSetHasChanged(GetAccess(), changed); }

private:
    template <class TransferFunction>
    void TransferLinks(TransferFunction& transfer);

    TransformHierarchy* m_Hierarchy = nullptr;
    int32_t m_Slot = -1;
    Quaternionf m_LocalRotation{0, 0, 0, 1};
    Vector3f m_LocalPosition{0, 0, 0};
    Vector3f m_LocalScale{1, 1, 1};
    TransformList m_Children;
    Transform* m_Father = nullptr;
    TransformSceneRootLink m_SceneRootLink;
    void* m_Scene = nullptr;
};

// The access without building a hierarchy or waiting (hierarchy null when there is none).
TransformAccess TransformGetTransformAccess(const Transform& transform);
// Writes the serialized values into the slot (refreshing its transform type) / copies them back.
void TransformPushSerializedTRS(Transform& transform);
void TransformPullSerializedTRS(Transform& transform);

// Tree queries over the components' links. A cycle of parent links is broken where it closes,
// with an error naming the transform that lost its parent.
Transform& TransformGetRoot(Transform& transform);
bool TransformIsChildOf(Transform& transform, const Transform& other);
size_t TransformGetDepth(Transform& transform);
size_t TransformCountSubtree(Transform& transform);
// Position of child in the children array, or the children count.
size_t TransformFindChild(const Transform& transform, const Transform* child);
// Slot of the last transform of the subtree in depth-first order (the last child of the last child ...).
int32_t TransformLastDescendantSlot(const Transform& transform);

// Hierarchies.
void TransformBuildHierarchy(Transform& transform);
void TransformEnsureHierarchy(Transform& transform);
void TransformDestroyHierarchy(Transform& root);
// Writes (hierarchy, slot) into the transform of every slot of the subtree and recomputes their
// parent indices from the components' parents (-1 for slot 0).
void TransformRebindSubtree(TransformHierarchy* hierarchy, int32_t slot);

// Hierarchy copies for clones. The copy is made in two steps so that the caller can produce the
// copied components in between:
// 1. TransformCopySubtreeSlots copies the slots of source's subtree, filtered (no dispatch entries,
//    no access-array tracking; every system the slot is interested in has the change pending, as
//    for a new transform): with parent null into slots 0 .. n-1 of a new hierarchy of exactly n
//    slots (label kMemTransform); otherwise into free slots of parent's hierarchy, grown first when
//    it lacks room. The run
//    first..last is in depth-first order, linked only among itself and not counted in any subtree;
//    its slots still name the source transforms and its root's parent index is -1.
// 2. The caller puts each copy into hierarchy->transforms of its slot and calls
//    TransformRebuildFromCopy, which re-links the copies of the run from firstSlot: each gets
//    (hierarchy, slot), its serialized local values from the slot, its parent (the copy of its
//    source's parent; parent for the run's root) and its children (the copies of its source's
//    children, in order). sourceTransforms[slot] is the source of the copy at that slot of hierarchy;
//    slotMap[slot of the source] is its copy's slot (slotMapSize entries). With a parent, the root is
//    appended to parent's children, the run is linked after parent's last descendant and parent's and
//    its ancestors' subtree sizes grow by the run's size. The hierarchy is then queued with the change
//    dispatch. False (logged, nothing re-linked) when a map entry or a copy is missing.
// TransformDiscardCopiedSlots gives back the slots of a run that was not rebuilt (a new hierarchy is
// destroyed); the copies themselves are the caller's.
bool TransformCopySubtreeSlots(Transform& source, Transform* parent, TransformHierarchy*& outHierarchy,
                               int32_t& outFirst, int32_t& outLast);
bool TransformRebuildFromCopy(TransformHierarchy* hierarchy, Transform* const* sourceTransforms,
                              const int32_t* slotMap, size_t slotMapSize, int32_t firstSlot,
                              Transform* parent);
void TransformDiscardCopiedSlots(TransformHierarchy* hierarchy, int32_t first, int32_t last,
                                 bool ownsHierarchy);
// False (logged) when capacity is below the used slot count.
bool TransformSetHierarchyCapacity(Transform& transform, size_t capacity);
void TransformEnsureHierarchyCapacity(Transform& transform, size_t additionalSlots);
size_t TransformGetHierarchyCount(Transform& transform);

// Re-parenting. False when refused (being destroyed, activating, or a cycle would form).
bool TransformSetParent(Transform& transform, Transform* newParent, TransformSetParentMode mode);
void TransformSetSiblingIndex(Transform& transform, uint32_t index, bool notify);
// On destruction of the transform's game object: leaves the parent and frees the slots.
void TransformDetachFromParent(Transform& transform);

// Messages.
void TransformSendMessageRecursive(Transform& transform, const MessageIdentifier& message, MessageData& data);
void TransformSendChildrenChangedToParent(Transform& transform);
const MessageIdentifier& GetOnBeforeTransformParentChangedMessage();
const MessageIdentifier& GetOnTransformParentChangedMessage();
const MessageIdentifier& GetOnTransformChildrenChangedMessage();

// Scene of the transform, or of its topmost ancestor.
void* TransformGetScene(Transform& transform);

// Finding by path over the active game objects; "/" starts from a root, ".." is the parent.
Transform* GameObjectFindByPath(const char* path);
Transform* TransformFindRootMatch(const char* path, GameObject& gameObject, bool absolute);
Transform* TransformFindRelative(Transform& transform, const char* path, bool activeOnly);
// Names from below root down to transform joined by "/"; empty when transform is root.
void TransformBuildPath(core::string& output, Transform& transform, const Transform* root);
