#pragma once
// GameObject: a named scene entity owning an ordered list of components, with a
// layer, a tag and its own active flag. Whether it is active in the hierarchy
// follows from that flag, from its persistence (objects living in asset files
// are never active) and from its parent's state. Active game objects are linked
// into one of two process-wide lists (tagged / untagged).
//
// Ownership: the component list owns only its storage; the components and the
// game object are engine objects deleted through DeleteObjectInternal. The list
// keeps the transform at index 0 once CheckConsistency ran.
//
// Transform hierarchy: this unit does not know the Transform class. The
// transform unit installs a GameObjectTransformServices table (parent,
// children, merging, replacement); while none is installed every game object is
// a root without children.
//
// Threads: main thread only. Game objects may be produced on loading threads,
// but they are attached, activated and messaged on the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct MessageIdentifier;
struct MessageData;

// Class IDs this unit looks up (the classes themselves live in other units).
inline constexpr int32_t kGameObjectClassID = 1;
inline constexpr int32_t kComponentClassID = 2;
inline constexpr int32_t kTransformClassID = 4;
inline constexpr int32_t kRectTransformClassID = 224;

inline constexpr uint32_t kGameObjectLayerCount = 32;
inline constexpr uint64_t kGameObjectDefaultSceneMask = 0x8000000000000000ull;
// Hide flags given to a foreign component that CheckConsistency removes.
inline constexpr uint32_t kHideFlagsRemovedForeignComponent = 0x3D;
// Type index stored for a null component.
inline constexpr uint32_t kComponentPairNullTypeIndex = 0x80000000u;

enum GameObjectActiveCache : uint8_t
{
    kGameObjectInactive = 0,
    kGameObjectActive = 1,
    kGameObjectActiveUnknown = 255,
};

enum GameObjectActivationState : uint8_t
{
    kGameObjectIdle = 0,
    kGameObjectActivating = 1,
    kGameObjectActivatingComponents = 2,
    kGameObjectDeactivating = 4,
    kGameObjectDeactivatingComponents = 8,
    kGameObjectBeingDestroyed = 0x10,
};
inline constexpr uint8_t kGameObjectActivationBusyMask = 0x0F;

// One entry of the component list: the component's runtime type index (cached
// for type queries and message lookups) and the component.
struct ComponentPair
{
    uint32_t typeIndex = kComponentPairNullTypeIndex;
    Component* component = nullptr;

    static ComponentPair FromComponent(Component* component);
    // For the stored form ("component"): the reference only; the type index is
    // recomputed.
    static const char* GetTypeString() { return "ComponentPair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

using GameObjectComponentList = dynamic_array<ComponentPair>;

// Membership in one of the two active lists; circular with sentinel heads,
// owner = the game object.
struct GameObjectListNode
{
    GameObjectListNode* previous = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_TRANSFER(GameObject)
public:
    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    // Leaves the active lists: they belong to the main thread, and the destructor may run on the
    // batch-deletion thread.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Repairs the component list after loading (duplicates, unloadable, foreign,
    // transforms).
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the flags and passes them on to every component.
    void SetHideFlags(uint32_t flags) override;

    GameObjectComponentList& GetComponentList() { return m_Components; }
    const GameObjectComponentList& GetComponentList() const { return m_Components; }
    size_t GetComponentCount() const { return m_Components.size(); }

    uint32_t GetLayer() const { return m_Layer; }
    uint16_t GetTag() const { return m_Tag; }
    // The own active flag (not the hierarchy state; see
    // GameObjectIsActiveInHierarchy).
    bool IsSelfActive() const { return m_IsActive != 0; }
    uint8_t GetActiveCache() const { return m_ActiveCache; }
    void SetActiveCacheUnknown() { m_ActiveCache = kGameObjectActiveUnknown; }
    uint8_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kGameObjectActivationBusyMask) != 0; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kGameObjectBeingDestroyed) != 0; }
    uint32_t GetMessageMask() const { return m_MessageMask; }
    uint64_t GetSceneMask() const { return m_SceneMask; }
    void SetSceneMask(uint64_t mask) { m_SceneMask = mask; }
    GameObjectListNode& GetActiveListNode() { return m_ActiveNode; }

    // Creates and frees the two active lists (the class's initialise / clean-up
    // callbacks).
    static void InitializeClass();
    static void CleanupClass();
    // The list heads: 0 for tagged game objects, 1 for untagged ones. Null before
    // InitializeClass.
    static GameObjectListNode* GetActiveListHead(size_t list);
    // Registers the class with its active-list callbacks.
    static bool RegisterGameObjectClass(const char* moduleName = "Core");

private:
    friend struct GameObjectInternal;

    GameObjectComponentList m_Components;
    uint64_t m_SceneMask = kGameObjectDefaultSceneMask;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    uint8_t m_ActiveCache = kGameObjectActiveUnknown;
    uint8_t m_ActivationState = kGameObjectIdle;
    uint32_t m_MessageMask = 0;
    ConstantString m_Name;
    GameObjectListNode m_ActiveNode;
};

// ---- Transform seam (installed by the transform unit) ----

// Every entry may be null. `transform` arguments are components in the
// Transform range.
struct GameObjectTransformServices
{
    // The parent transform's game object, or null for a root (or a parent without
    // game object).
    GameObject* (*getParentGameObject)(Component* transform) = nullptr;
    size_t (*getChildCount)(Component* transform) = nullptr;
    // The game object of the child transform at index (child order), or null.
    GameObject* (*getChildGameObject)(Component* transform, size_t index) = nullptr;
    // `into` takes over `from`'s parent link and children (each child's parent
    // now `into`); with withPose also `from`'s local position, rotation and
    // scale. The caller removes and deletes `from` afterwards.
    void (*mergeTransform)(Component* from, Component* into, bool withPose) = nullptr;
    // Replacement of `oldTransform` by `newTransform` before the list changes:
    // hierarchy, parent entry or scene root, children, slot and serialized local
    // pose move to the new transform.
    void (*takeOverTransform)(Component* oldTransform, Component* newTransform) = nullptr;
    // After the new transform is attached and the old one deleted: interest masks
    // and the hierarchy-change notification for the new transform's slot.
    void (*transformReplaced)(Component* newTransform) = nullptr;
    // The culling mask of the scene owning the transform; false when it has none.
    bool (*getSceneCullingMask)(Component* transform, uint64_t& mask) = nullptr;
    // The culling mask of the active scene; false when there is none.
    bool (*getActiveSceneCullingMask)(uint64_t& mask) = nullptr;
};

// The table stays owned by the caller and must outlive its installation; null
// removes it.
void InstallGameObjectTransformServices(const GameObjectTransformServices* services);
const GameObjectTransformServices* GetGameObjectTransformServices();

// ---- Component list ----

// The first component whose type lies in the type's range (the class or a
// subclass), or null.
Component* GameObjectQueryComponent(const GameObject& gameObject, const RuntimeTypeRecord* type);
// The first component whose pair type index equals the type's index, or null.
Component* GameObjectQueryComponentExact(const GameObject& gameObject, const RuntimeTypeRecord* type);
// The component of the pair, or null (logged) when the index is out of range.
Component* GameObjectGetComponentAt(const GameObject& gameObject, size_t index);
// The component's index in the list, or -1.
ptrdiff_t GameObjectFindComponentIndex(const GameObject& gameObject, const Component* component);
// The component at index 0 when it is in the Transform range, else null.
Component* GameObjectGetTransform(const GameObject& gameObject);

// Appends the pair and attaches the component: game-object pointer, hide flags,
// message mask, AwakeFromLoad (8 when the game object is active in the
// hierarchy, else 0). Null is refused.
bool GameObjectAddComponentInternal(GameObject& gameObject, Component* component);
// The same, inserting at index 0.
bool GameObjectAddComponentAtFront(GameObject& gameObject, Component* component);
// Appends the pair and sets the game-object pointer only (loading).
bool GameObjectAppendComponentPair(GameObject& gameObject, Component* component);
// Removes the pair, clears the pointer, sends "OnDidRemoveComponent",
// recomputes the mask.
bool GameObjectRemoveComponentAt(GameObject& gameObject, size_t index);
// Replaces the transform at index 0 with newTransform and deletes the old one.
bool GameObjectReplaceTransform(GameObject& gameObject, Component* newTransform);
// Produces a component of the type, adds it, then Reset, PostReset and
// AwakeFromLoad(4). Null when the type is not a component class or cannot be
// produced.
Component* AddComponentByType(GameObject& gameObject, const RuntimeTypeRecord* type);

// Recomputes the message mask from the components (0 while being destroyed);
// components are told when it changed.
void GameObjectUpdateMessageMask(GameObject& gameObject);

// ---- Activation ----

bool GameObjectIsActiveInHierarchy(GameObject& gameObject);
// True activates; false deactivates (DeactivationMode::kNormal).
void GameObjectSetActive(GameObject& gameObject, bool active);
void GameObjectActivate(GameObject& gameObject);
// Clears the own active flag; deactivates (children first) when it was active
// in the hierarchy.
void GameObjectUpdateActiveState(GameObject& gameObject, DeactivationMode deactivationMode);
// The activation pass with its own awake queue, then AwakeFromLoad(8) on every
// queued component.
void GameObjectActivateAwakeRecursively(GameObject& gameObject, DeactivationMode deactivationMode);
// After the transform's parent changed: re-runs the activation pass when the
// state is known.
void GameObjectRefreshActiveState(GameObject& gameObject);
// Unlinks, then links into the list of the tag when active in the hierarchy.
void GameObjectRelinkActiveList(GameObject& gameObject);

// ---- Layer, tag, destruction, messages ----

// Layers 0-31; any other value is refused with an error. Returns whether it was
// stored.
bool GameObjectSetLayer(GameObject& gameObject, uint32_t layer);
void GameObjectSetTag(GameObject& gameObject, uint16_t tag);
// State 0x10 (no further activation, mask 0); every component's
// WillDestroyComponent in order.
void GameObjectWillDestroy(GameObject& gameObject);
// Sends the message to every component whose class receives it. Safe when a
// handler destroys the game object or changes its component list.
void GameObjectSendMessage(GameObject& gameObject, const MessageIdentifier& message, MessageData& data);
bool GameObjectWillHandleMessage(const GameObject& gameObject, const MessageIdentifier& message);

// Layer, tag, own active flag and name from source; the target's cache becomes
// unknown.
void GameObjectCopyFrom(const GameObject& source, GameObject& target);
// Passes every component to InstanceIDSetInsert.
void GameObjectCollectComponents(const GameObject& gameObject, InstanceIDCollector& collector);
// The culling mask of the scene owning its transform, else the active scene's,
// else all bits.
uint64_t GameObjectGetSceneCullingMask(const GameObject& gameObject);

// The single-transform repair of CheckConsistency. True when exactly one
// transform was found.
bool GameObjectEnsureSingleTransform(GameObject& gameObject);

// The runtime type of Transform (class ID 4), or null when no such class is
// registered.
const RuntimeTypeRecord* GetTransformRuntimeType();
