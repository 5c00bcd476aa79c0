/*
 * Keeps transforms linked as a tree and mirrors that tree in a shared TransformHierarchy, whose
 * arrays hold local values, sizes and change masks by slot. A subtree's slots form one run along
 * nextIndices, parent before children, with its length in subtreeSizes. Re-parenting, reordering,
 * copying and teardown must change the object links and the slot runs in step, and then mark
 * systems and notify listeners. Local values live in the slot while a hierarchy exists and in the
 * serialized fields otherwise; the push and pull functions carry them across. Arrays are touched
 * after waiting on the hierarchy's fence, and slot numbers read before a rebuild or a growth are
 * stale afterwards. Path lookups follow the object links and names alone.
 */
#include "Runtime/Transform/Transform.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformAccessArray.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformPlacement.h"

std::atomic<uint64_t> g_TransformPlacementChanges{0};

namespace
{
// The first two go to the whole moved subtree, before and after its links change; the third goes
// to a parent whose list of children changed.
MessageIdentifier s_OnBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageSendToScripts);
MessageIdentifier s_OnTransformParentChanged("OnTransformParentChanged", kMessageSendToScripts);
MessageIdentifier s_OnTransformChildrenChanged("OnTransformChildrenChanged", kMessageSendToScripts);

constexpr const char kActivatingError[] =
    "Cannot change GameObject hierarchy while activating or deactivating the parent.";
constexpr const char kMissingFatherError[] =
    "Transform's stored parent can't be loaded; the transform is loaded as a root";
constexpr const char kCycleError[] =
    "Transform parent links form a cycle; the transform was detached from its parent to break it";
// Change types a re-parent marks: world position, rotation, scale and parent.
constexpr TransformChangeMask kParentChangeTypes =
    TransformChangeMask::kWorldPosition | TransformChangeMask::kWorldRotation |
    TransformChangeMask::kWorldScale | TransformChangeMask::kParent;
// A reorder leaves world values alone, so it marks sibling order and nothing else.
constexpr TransformChangeMask kSiblingChangeTypes = TransformChangeMask::kSiblingOrder;
// Meta flags of the stored links and positions; carried as given because type trees compare by value.
constexpr uint32_t kChildrenMetaFlags = 0x41;
constexpr uint32_t kFatherMetaFlags = 0x1;
constexpr uint32_t kPositionMetaFlags = 0x200000;

// Only the pointer is stored, so the installed table has to outlive its use here. Null means no
// scene services, and the scene root steps are then skipped.
std::atomic<const TransformSceneServices*> s_SceneServices{nullptr};
// A bit number rather than a mask: system 3 stands for the mask 8. It stays at
// kTransformChangeSystemNone until InitializeClass registers the system.
int32_t s_HasChangedSystem = kTransformChangeSystemNone;
// Nesting of TransformFindRelative calls. It is a plain int shared by all lookups, so path lookups
// belong on one thread at a time.
int32_t s_FindDepth = 0;

const TransformSceneServices* SceneServices()
{
    // Acquire pairs with the release store in InstallTransformSceneServices, so a reader that sees
    // the pointer also sees the table's entries filled in.
    return s_SceneServices.load(std::memory_order_acquire);
}

// Waits until work scheduled against the hierarchy's fence is done. Null is accepted, so callers
// can pass a transform's hierarchy without checking that it has one.
void Sync(TransformHierarchy* h)
{
    if (h != nullptr)
        SyncFence(h->fence);
}

uint32_t BitsOf(float f)
{
    uint32_t u;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, which a pointer
    // cast would.
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Infinity and NaN (all exponent bits set) become 0.
void ZeroNonFinite(float& f)
{
    // Testing bits catches NaN as well, which fails ordinary comparisons. Negative infinity is
    // 0xFF800000 and masks to 0x7F800000, so it is zeroed; 1.0f is 0x3F800000 and is kept.
    if ((BitsOf(f) & 0x7F800000u) == 0x7F800000u)
        f = 0.0f;
}

// Drops the first entry for child and reports whether there was one. The child's own parent
// pointer is left as it is, so the caller has to change that side of the link.
bool RemoveChild(Transform& parent, const Transform* child)
{
    Transform::TransformList& children = parent.GetChildrenInternal();
    const size_t index = TransformFindChild(parent, child);
    if (index == children.size())
        return false;
    children.erase(children.begin() + index);
    return true;
}

// Whether children[index] is the first entry holding that transform.
bool IsFirstOccurrence(const Transform::TransformList& children, size_t index)
{
    for (size_t i = 0; i < index; ++i)
        if (children[i] == children[index])
            return false;
    return true;
}

// Pre-order walk of the tree below root over links that agree both ways, each transform once.
template <class Visit>
void WalkTree(Transform& root, Visit visit)
{
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&root);
    // Bounds the walk even when the links loop back to the root: once the count passes the limit,
    // the walk logs an error and stops without visiting the transform in hand.
    size_t visited = 0;
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (++visited > kTransformHierarchyMaxCapacity)
        {
            ErrorStringObject(root.GetInstanceID(), "Transform tree walk exceeded the hierarchy size limit");
            return;
        }
        visit(*t);
        // The list is read after the visit, so links that visit has changed are the ones followed.
        const Transform::TransformList& children = t->GetChildrenInternal();
        // Pushed last to first because the stack hands back the newest entry. Children A, B, C go
        // on as C, B, A, so A and its whole subtree come out before B.
        for (size_t i = children.size(); i-- > 0;)
        {
            Transform* c = children[i];
            // A child that names another parent, or a repeated entry, is skipped; otherwise one
            // transform would be given two slots when a hierarchy is built from this walk.
            if (c != nullptr && c != t && c->GetParent() == t && IsFirstOccurrence(children, i))
                stack.push_back(c);
        }
    }
}

// Floyd's cycle search over parent links; when the chain from t closes a loop, the transform whose
// parent is the loop's entry is detached. True when a cycle was broken.
bool BreakParentCycle(Transform& t)
{
    Transform* slow = &t;
    Transform* fast = &t;
    // fast takes two steps for each step of slow. Without a loop fast runs off the top of the
    // chain; with one, the two meet somewhere inside it.
    while (fast != nullptr && fast->GetParent() != nullptr)
    {
        slow = slow->GetParent();
        fast = fast->GetParent()->GetParent();
        if (slow == fast)
            break;
    }
    if (fast == nullptr || fast->GetParent() == nullptr)
        return false;
    // Restarting slow at t and moving both by single steps makes them meet at the loop's entry.
    // For t, A, B, C with C's parent being A, the first phase meets at C; one step from t and one
    // from C then both reach A.
    slow = &t;
    while (slow != fast)
    {
        slow = slow->GetParent();
        fast = fast->GetParent();
    }
    Transform* entry = slow;
    Transform* last = entry;
    // Goes once round the loop to the transform that points back at the entry. In the chain t, A,
    // B, C that is C, so C loses its parent while t, A and B keep theirs.
    while (last->GetParent() != entry)
        last = last->GetParent();
    ErrorStringObject(last->GetInstanceID(), kCycleError);
    // Both sides of the link are cut, so the entry no longer lists last and last no longer names
    // the entry.
    RemoveChild(*entry, last);
    last->SetParentInternal(nullptr);
    return true;
}

// Calls step(parent) for each ancestor nearest first until it returns false. Long chains are first
// checked for a cycle, so the walk always ends.
template <class Step>
void WalkParents(Transform& t, Step step)
{
    size_t depth = 0;
    for (Transform* p = t.GetParent(); p != nullptr; p = p->GetParent())
    {
        // The check runs at one exact depth, so ordinary short chains pay nothing for it. After a
        // loop has been cut, the walk starts again from t, because the links it was following have
        // changed.
        if (++depth == kTransformCycleCheckDepth && BreakParentCycle(t))
        {
            WalkParents(t, step);
            return;
        }
        if (!step(*p))
            return;
    }
}

GameObject* GameObjectOf(const Transform& t)
{
    return t.GetGameObjectPtr();
}

// A null transform, or one without a GameObject, counts as not being destroyed, so callers can
// pass a missing parent.
bool IsBeingDestroyed(const Transform* t)
{
    return t != nullptr && GameObjectOf(*t) != nullptr && GameObjectOf(*t)->IsBeingDestroyed();
}

bool IsActivating(const Transform* t)
{
    return t != nullptr && GameObjectOf(*t) != nullptr && GameObjectOf(*t)->IsActivating();
}

bool IsPersistent(const Transform& t)
{
    return t.IsPersistent();
}

// The size counts the transform itself, so a leaf gives 1. The transform must already have a
// hierarchy.
uint32_t SubtreeSize(const Transform& t)
{
    return t.GetHierarchyInternal()->subtreeSizes[t.GetSlotInternal()];
}

// Walks the slot's run along nextIndices and marks the systems that each slot is interested in.
// With interest 0110 and systems 0011, bit 0010 is set. The same bits go into combinedChangedMask,
// which has to cover the marks of the single slots.
void MarkSubtree(TransformHierarchy* h, int32_t slot, uint64_t systems)
{
    int32_t s = slot;
    const uint32_t count = h->subtreeSizes[slot];
    for (uint32_t n = 0; n < count && s >= 0; ++n, s = h->nextIndices[s])
    {
        const uint64_t bits = h->interestMasks[s] & systems;
        h->changedMasks[s] |= bits;
        h->combinedChangedMask |= bits;
    }
}

void QueueAccess(Transform& t)
{
    TransformQueueChange(TransformGetTransformAccess(t));
}

void SendToGameObject(Transform& t, const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GameObjectOf(t))
        GameObjectSendMessage(*go, message, data);
}

void SendChildrenChanged(Transform* parent)
{
    if (parent == nullptr)
        return;
    MessageData data;
    ComponentSendMessage(parent, s_OnTransformChildrenChanged, data);
}

// Works out the slot's interest again from the runtime types of all components on the GameObject.
// Null components are skipped, and a transform without a GameObject passes an empty list. The
// transform must already have a slot.
void TransformRefreshSystemInterest(Transform& t)
{
    TransformHierarchy* h = t.GetHierarchyInternal();
    GameObject* go = GameObjectOf(t);
    dynamic_array<const RuntimeTypeRecord*> types(kMemTempAlloc);
    if (go != nullptr)
        for (const ComponentPair& pair : go->GetComponentList())
            if (pair.component != nullptr)
                types.push_back(pair.component->GetRuntimeType());
    GetTransformChangeDispatch().RefreshInterest(h, t.GetSlotInternal(), types.data(), types.size());
}

// Pulls the values of every transform in the run first..last and clears their hierarchy pointers.
void ReleaseTransformsOfRun(TransformHierarchy* h, int32_t first, uint32_t count)
{
    int32_t s = first;
    for (uint32_t n = 0; n < count && s >= 0; ++n, s = h->nextIndices[s])
    {
        if (Transform* t = h->transforms[s])
        {
            // The pull reads through the hierarchy pointer, so it has to come before that pointer
            // is cleared; the other way round it would return early and the current values would
            // be lost.
            TransformPullSerializedTRS(*t);
            t->SetHierarchyInternal(nullptr, -1);
        }
    }
}

// Removes t's run of slots from its hierarchy and the counts of its old parent's chain.
void RemoveRun(Transform& t, Transform* oldParent, bool release)
{
    // Hierarchy, first slot, count and last slot are all read before the run is unlinked, and the
    // slots are freed last because releasing the transforms still walks the run. With release
    // false the transforms keep their pointers, for callers that have copied the run and rebind it
    // elsewhere.
    TransformHierarchy* h = t.GetHierarchyInternal();
    const int32_t first = t.GetSlotInternal();
    const uint32_t count = h->subtreeSizes[first];
    const int32_t last = TransformHierarchyLastInSubtree(h, first);
    TransformHierarchyUnlinkRange(h, first, last);
    // The count is made signed before it is negated. Negating an unsigned 3 would give 4294967293
    // and add to the ancestors' sizes instead of taking 3 away.
    if (oldParent != nullptr && oldParent->GetHierarchyInternal() == h)
        TransformHierarchyAddToCounts(h, oldParent->GetSlotInternal(), -static_cast<ptrdiff_t>(count));
    if (release)
        ReleaseTransformsOfRun(h, first, count);
    TransformHierarchyFreeRange(h, first, last);
}

void AddSceneRootIfNeeded(Transform& t, Transform* sceneSource)
{
    // Persistent transforms are not put in a scene. The scene is that of sceneSource, or the
    // active scene when there is no source or the source has none; without either, nothing is
    // added.
    const TransformSceneServices* services = SceneServices();
    if (services == nullptr || services->addRootTransform == nullptr || IsPersistent(t))
        return;
    void* scene = nullptr;
    if (sceneSource != nullptr)
        scene = TransformGetScene(*sceneSource);
    if (scene == nullptr && services->getActiveScene != nullptr)
        scene = services->getActiveScene();
    if (scene != nullptr)
        services->addRootTransform(scene, t);
}

void RemoveSceneRoot(Transform& t, TransformRootRemovalMode mode)
{
    const TransformSceneServices* services = SceneServices();
    if (services != nullptr && services->removeRootTransform != nullptr)
        services->removeRootTransform(t, mode);
}

// ---- GameObject seam ----

GameObject* ServiceParentGameObject(Component* transform)
{
    Transform* parent = static_cast<Transform*>(transform)->GetParent();
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

size_t ServiceChildCount(Component* transform)
{
    return static_cast<Transform*>(transform)->GetChildrenCount();
}

GameObject* ServiceChildGameObject(Component* transform, size_t index)
{
    Transform* child = static_cast<Transform*>(transform)->GetChild(index);
    return child != nullptr ? child->GetGameObjectPtr() : nullptr;
}

// Replaces from by into in from's parent's children (or drops from when into is there already).
void ReplaceInParent(Transform& from, Transform& into)
{
    Transform* parent = from.GetParent();
    // from gives up its parent first and into takes it over. When from was a root, into becomes
    // one too and there is no list to edit.
    from.SetParentInternal(nullptr);
    into.SetParentInternal(parent);
    if (parent == nullptr)
        return;
    Transform::TransformList& siblings = parent->GetChildrenInternal();
    const size_t index = TransformFindChild(*parent, &from);
    // into may already be a sibling of from. [A, from, B] becomes [A, into, B], which keeps the
    // position, while [into, from] becomes [into], so that into is not listed twice.
    const bool present = TransformFindChild(*parent, &into) != siblings.size();
    if (index == siblings.size())
    {
        // The parent did not list from, so there is no position to take over and into goes to the
        // end.
        if (!present)
            siblings.push_back(&into);
    }
    else if (present)
        siblings.erase(siblings.begin() + index);
    else
        siblings[index] = &into;
}

void MoveChildren(Transform& from, Transform& into)
{
    for (Transform* child : from.GetChildrenInternal())
    {
        // into can itself be a child of from. It is skipped so that it does not become its own
        // parent.
        if (child == nullptr || child == &into)
            continue;
        child->SetParentInternal(&into);
        // An index equal to the child count means not found, so a child that into already lists is
        // not added again.
        if (TransformFindChild(into, child) == into.GetChildrenCount())
            into.GetChildrenInternal().push_back(child);
    }
    from.GetChildrenInternal().clear();
}

void ServiceMergeTransform(Component* fromComponent, Component* intoComponent, bool withPose)
{
    // When both transforms share one tree, destroying the first one's hierarchy clears the
    // second's pointer too, and the check in the loop then skips it.
    Transform& from = *static_cast<Transform*>(fromComponent);
    Transform& into = *static_cast<Transform*>(intoComponent);
    // Slots would no longer match the links: drop both trees' hierarchies (values are pulled back
    // into the serialized fields) and let them be rebuilt on the next use.
    for (Transform* t : {&from, &into})
        if (t->GetHierarchyInternal() != nullptr)
            TransformDestroyHierarchy(TransformGetRoot(*t));
    // into leaves its former parent's list here. When the two share a parent the entry stays, and
    // ReplaceInParent settles it.
    if (into.GetParent() != nullptr && into.GetParent() != from.GetParent())
        RemoveChild(*into.GetParent(), &into);
    ReplaceInParent(from, into);
    MoveChildren(from, into);
    // The serialized fields are current at this point, since dropping the hierarchies pulled the
    // slot values into them.
    if (withPose)
        into.SetSerializedTRS(from.GetSerializedPosition(), from.GetSerializedRotation(),
                              from.GetSerializedScale());
}

void ServiceTakeOverTransform(Component* oldComponent, Component* newComponent)
{
    Transform& old = *static_cast<Transform*>(oldComponent);
    Transform& replacement = *static_cast<Transform*>(newComponent);
    // Pulled first, so that the replacement copies the current values and not the ones last
    // loaded.
    TransformPullSerializedTRS(old);
    replacement.SetSerializedTRS(old.GetSerializedPosition(), old.GetSerializedRotation(),
                                 old.GetSerializedScale());
    if (TransformHierarchy* h = old.GetHierarchyInternal())
    {
        Sync(h);
        // The slot is handed over in place: its values, masks and position in the run stay, and
        // only the transform it points to changes. old is then cut off, so that its cleanup does
        // not touch a slot it no longer owns.
        h->transforms[old.GetSlotInternal()] = &replacement;
        replacement.SetHierarchyInternal(h, old.GetSlotInternal());
        old.SetHierarchyInternal(nullptr, -1);
    }
    ReplaceInParent(old, replacement);
    MoveChildren(old, replacement);
    if (old.GetSceneRootLink().IsLinked())
    {
        // The scene is read while old is still linked as a root; the replacement is then added to
        // that same scene.
        void* scene = old.GetSceneInternal();
        RemoveSceneRoot(old, TransformRootRemovalMode::kDestroyedOrReplaced);
        const TransformSceneServices* services = SceneServices();
        if (scene != nullptr && services != nullptr && services->addRootTransform != nullptr)
            services->addRootTransform(scene, replacement);
    }
}

void ServiceTransformReplaced(Component* newComponent)
{
    Transform& t = *static_cast<Transform*>(newComponent);
    TransformHierarchy* h = t.GetHierarchyInternal();
    if (h == nullptr)
        return;
    Sync(h);
    // The takeover left the slot's interest as it was, so it is worked out again from the
    // GameObject's current components.
    TransformRefreshSystemInterest(t);
    GetTransformHierarchyChangeDispatch().DispatchSubtree(
        h, t.GetSlotInternal(),
        TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kComponentReplaced);
}

const GameObjectTransformServices s_GameObjectServices = []
{
    GameObjectTransformServices s;
    s.getParentGameObject = &ServiceParentGameObject;
    s.getChildCount = &ServiceChildCount;
    s.getChildGameObject = &ServiceChildGameObject;
    s.mergeTransform = &ServiceMergeTransform;
    s.takeOverTransform = &ServiceTakeOverTransform;
    s.transformReplaced = &ServiceTransformReplaced;
    return s;
}();

// "OnDidAddComponent" / "OnDidRemoveComponent": the slot's interest in systems bound to the type.
void OnComponentListChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    Transform* t = static_cast<Transform*>(receiver);
    Object* component = data.GetObject();
    TransformHierarchy* h = t->GetHierarchyInternal();
    // Without a hierarchy there is no slot to update. Nothing is lost, because
    // TransformBuildHierarchy derives the interest of a new slot from the component list.
    if (h == nullptr || component == nullptr)
        return;
    Sync(h);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // One callback serves both messages, and the ID tells adding from removing.
    if (messageID == kDidAddComponent.messageID)
        dispatch.ComponentAdded(h, t->GetSlotInternal(), component->GetRuntimeType());
    else
        dispatch.ComponentRemoved(h, t->GetSlotInternal(), component->GetRuntimeType());
}

// ---- Path lookups ----

bool NameMatches(const char* name, const char* segment, size_t length)
{
    // segment points into a longer path and does not end at length, so the lengths are compared
    // first. Looking for "Arm" in "Arm/Hand" passes length 3 and compares three bytes.
    return std::strlen(name) == length && std::memcmp(name, segment, length) == 0;
}

// Counts a lookup level for as long as it is in scope, so that each early return of
// TransformFindRelative lowers the depth again.
struct FindDepthScope
{
    FindDepthScope() { ++s_FindDepth; }
    ~FindDepthScope() { --s_FindDepth; }
};
} // namespace

IMPLEMENT_OBJECT_CLASS(Transform, kTransformClassID, "", kObjectClassNone)

void InstallTransformSceneServices(const TransformSceneServices* services)
{
    s_SceneServices.store(services, std::memory_order_release);
}

const MessageIdentifier& GetOnBeforeTransformParentChangedMessage()
{
    return s_OnBeforeTransformParentChanged;
}

const MessageIdentifier& GetOnTransformParentChangedMessage()
{
    return s_OnTransformParentChanged;
}

const MessageIdentifier& GetOnTransformChildrenChangedMessage()
{
    return s_OnTransformChildrenChanged;
}

Transform::Transform(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Children(label)
{
    // Lets code that holds only the link get back to the transform it belongs to.
    m_SceneRootLink.owner = this;
}

Transform::~Transform() = default;

bool Transform::RegisterTransformClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Transform::InitializeClass;
    extras.cleanup = &Transform::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void Transform::InitializeClass()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Registers only while no system is held, so a repeated initialization keeps the first
    // registration.
    if (s_HasChangedSystem == kTransformChangeSystemNone)
    {
        const TransformChangeMask types = TransformChangeMask::kWorldPosition |
                                          TransformChangeMask::kWorldRotation |
                                          TransformChangeMask::kWorldScale;
        s_HasChangedSystem =
            dispatch.RegisterTypeBoundSystem("gHasChangedDeprecatedSystem", GetClassRuntimeType(), types);
    }
    if (s_HasChangedSystem != kTransformChangeSystemNone)
    {
        // The 1 is 64 bits wide because the masks are; shifting a plain int would not reach
        // systems above 31. System 5 gives 0x20. If registration yielded no system, this block is
        // skipped and no bit is published.
        const uint64_t bit = uint64_t(1) << s_HasChangedSystem;
        dispatch.SetHasChangedSystemMask(bit);
        // Or-ed in, so that systems which are already polled stay polled.
        dispatch.SetPolledSystems(dispatch.GetPolledSystems() | bit);
    }
    InstallGameObjectTransformServices(&s_GameObjectServices);
    TransformAccessTrackingInitialize();
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    MessageHandler& handler = GetMessageHandler();
    for (const MessageIdentifier* message : {&kDidAddComponent, &kDidRemoveComponent})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(handler, GetClassRuntimeType(), *message, &OnComponentListChanged,
                                    Component::GetClassRuntimeType());
}

void Transform::CleanupClass()
{
    // Uninstalls the table only if it is still this one, so services that someone else has put in
    // place are left alone.
    if (GetGameObjectTransformServices() == &s_GameObjectServices)
        InstallGameObjectTransformServices(nullptr);
    GetTransformChangeDispatch().UnregisterSystem(&s_HasChangedSystem);
    TransformAccessTrackingCleanup();
}

int32_t Transform::GetHasChangedSystem()
{
    return s_HasChangedSystem;
}

// Builds the hierarchy if there is none and waits on its fence, so the arrays can be used at once.
// The hierarchy in the result is still null if it could not be built.
TransformAccess Transform::GetAccess()
{
    TransformEnsureHierarchy(*this);
    Sync(m_Hierarchy);
    return TransformAccess{m_Hierarchy, m_Slot};
}

// Unlike GetAccess, this neither builds a hierarchy nor waits for one. Callers must have done both
// if they need the values.
TransformAccess TransformGetTransformAccess(const Transform& transform)
{
    return TransformAccess{transform.GetHierarchyInternal(), transform.GetSlotInternal()};
}

void Transform::Reset()
{
    Super::Reset();
    // Only the serialized fields change here. An existing slot keeps its old values until they are
    // pushed, as AwakeFromLoad does for kAwakeFromCode.
    m_LocalRotation = Quaternionf(0, 0, 0, 1);
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalScale = Vector3f(1, 1, 1);
}

void Transform::MainThreadCleanup()
{
    // Leave the parent so it keeps no pointer to this transform.
    if (m_Father != nullptr && TransformFindChild(*m_Father, this) != m_Father->GetChildrenCount())
        TransformDetachFromParent(*this);
    // This also holds after the detach above, which clears m_Father, so a former child and a true
    // root both pass through the removal.
    if (m_Father == nullptr)
        RemoveSceneRoot(*this, TransformRootRemovalMode::kDestroyedOrReplaced);
    // Slot 0 is the root of a hierarchy, so the whole hierarchy goes with it. A transform that was
    // just detached has no hierarchy left and skips this.
    if (m_Hierarchy != nullptr && m_Slot == 0)
        TransformDestroyHierarchy(*this);
    // Children that point here become roots, so none is left with a pointer to a destroyed parent.
    // A child that already names another parent is not touched.
    for (Transform* child : m_Children)
        if (child != nullptr && child->GetParent() == this)
            child->SetParentInternal(nullptr);
    SetHierarchyInternal(nullptr, -1);
    Super::MainThreadCleanup();
}

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Builds for the whole tree at once, so the other transforms of this tree usually find a
    // hierarchy waiting when their turn comes.
    if (m_Hierarchy == nullptr)
        TransformBuildHierarchy(*this);
    if (m_Hierarchy == nullptr)
        return;
    Sync(m_Hierarchy);
    if (mode == kAwakeFromCode)
    {
        // Code has changed the serialized fields, so they are copied into the slot before the
        // change is marked and queued.
        TransformPushSerializedTRS(*this);
        const uint64_t* m = m_Hierarchy->systemMasks;
        // A new local value moves all descendants in world space, so systems watching world values
        // are marked for the whole subtree. The descendants' local values stay the same, so
        // systems watching local values are marked for this slot alone.
        const uint64_t world = m[kSystemMaskPosition] | m[kSystemMaskRotation] | m[kSystemMaskScale];
        MarkSubtree(m_Hierarchy, m_Slot, world);
        const uint64_t own = m_Hierarchy->interestMasks[m_Slot] & m[kSystemMaskLocal];
        m_Hierarchy->changedMasks[m_Slot] |= own;
        m_Hierarchy->combinedChangedMask |= own;
        QueueAccess(*this);
    }
    // Only a root that is not yet in a scene's list is added. The scene on top of the scene stack
    // comes before the active one.
    if (!m_SceneRootLink.IsLinked() && m_Father == nullptr)
    {
        const TransformSceneServices* services = SceneServices();
        void* scene = nullptr;
        if (services != nullptr && services->getSceneStackTop != nullptr)
            scene = services->getSceneStackTop();
        if (scene == nullptr && services != nullptr && services->getActiveScene != nullptr)
            scene = services->getActiveScene();
        if (scene != nullptr && !IsPersistent() && services->addRootTransform != nullptr)
            services->addRootTransform(scene, *this);
    }
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    for (float* v : values)
        ZeroNonFinite(*v);
    // Measured after the non-finite parts are zeroed. A rotation that is nearly zero has no
    // direction to scale and becomes identity, so (NaN, 0, 0, 0) ends as identity. Others are
    // scaled to length 1: (0, 0, 0, 2) is multiplied by 0.5.
    const float length = Magnitude(m_LocalRotation);
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf(0, 0, 0, 1);
    else if (!(std::fabs(length - 1.0f) < 1e-5f))
        m_LocalRotation = m_LocalRotation * (1.0f / length);

    // A transform that is its own parent becomes a root. If it also lists itself as a child, the
    // loop over m_Children drops that entry, since its parent is no longer this.
    if (m_Father == this)
    {
        ErrorStringObject(GetInstanceID(), kCycleError);
        m_Father = nullptr;
    }
    BreakParentCycle(*this);
    // The parent pointer wins over the parent's list: a parent that does not list this transform
    // gets it appended, so that the links agree both ways. This runs after cycles are broken, as
    // that may have cleared m_Father.
    if (m_Father != nullptr && TransformFindChild(*m_Father, this) == m_Father->GetChildrenCount())
        m_Father->GetChildrenInternal().push_back(this);

    // f moves on only when an entry is kept, because erasing shifts the next entry into its place.
    for (size_t f = 0; f < m_Children.size();)
    {
        Transform* child = m_Children[f];
        if (child == nullptr)
        {
            ErrorStringObject(GetInstanceID(), "CheckConsistency: Transform child can't be loaded");
            m_Children.erase(m_Children.begin() + f);
            continue;
        }
        if (child->GetParent() != this)
        {
            ErrorStringObject(child->GetInstanceID(), "CheckConsistency: Transform child has another parent");
            m_Children.erase(m_Children.begin() + f);
            continue;
        }
        bool removed = false;
        // Runs from the end so that erasing does not shift entries still to be compared. The first
        // occurrence keeps its place: [A, B, A, A] becomes [A, B].
        for (size_t later = m_Children.size(); later-- > f + 1;)
        {
            if (m_Children[later] == child)
            {
                m_Children.erase(m_Children.begin() + later);
                removed = true;
            }
        }
        if (removed)
            ErrorStringObject(child->GetInstanceID(),
                              "CheckConsistency: Transform child is linked multiple times to "
                              "parent; removed extraneous links from parent");
        ++f;
    }
}

// ---- Serialized values ----

void TransformPushSerializedTRS(Transform& t)
{
    // Without a hierarchy the serialized fields are the only copy of the values, so there is
    // nothing to push.
    if (t.GetHierarchyInternal() == nullptr)
        return;
    TransformHierarchySetLocalTRS(t.GetHierarchyInternal(), t.GetSlotInternal(), t.GetSerializedPosition(),
                                  t.GetSerializedRotation(), t.GetSerializedScale());
}

// The opposite of the push: refreshes the serialized fields from the slot, which holds the current
// values while a hierarchy exists. It has to run before those fields are written out or copied,
// and before the slot is given up.
void TransformPullSerializedTRS(Transform& t)
{
    TransformHierarchy* h = t.GetHierarchyInternal();
    if (h == nullptr)
        return;
    Sync(h);
    const TransformTRS& trs = h->localValues[t.GetSlotInternal()];
    t.SetSerializedTRS(Vector3f(trs.position.x, trs.position.y, trs.position.z), trs.rotation,
                       Vector3f(trs.scale.x, trs.scale.y, trs.scale.z));
}

template <class TransferFunction>
void Transform::TransferLinks(TransferFunction& transfer)
{
    // Links are stored as PPtr references, so they pass through a temporary list. It is filled
    // only when not reading; a read fills it from the stored data.
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    PPtr<Transform> father(m_Father);
    if (!TransferFunction::IsReading())
        for (Transform* c : m_Children)
            children.push_back(PPtr<Transform>(c));
    transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
    transfer.Align();
    // Taken after the children are transferred, so that their failures are not blamed on the
    // parent. If 2 references are unresolved here and 3 after m_Father, the stored parent was
    // lost, which a null pointer alone could not tell from a true root.
    size_t unresolvedBefore = 0;
    if constexpr (requires { transfer.GetUnresolvedPPtrCount(); })
        unresolvedBefore = transfer.GetUnresolvedPPtrCount();
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
    bool storedFatherLost = false;
    if constexpr (requires { transfer.GetUnresolvedPPtrCount(); })
        storedFatherLost = transfer.GetUnresolvedPPtrCount() != unresolvedBefore;
    // Writing leaves the links alone. A transfer that remaps references assigns them only while it
    // is reading references back.
    bool assign = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        assign = transfer.IsReadingReferences();
    if (!assign)
        return;
    // A reference to anything but a Transform reads as null.
    const uint32_t options = transfer.GetOptions();
    auto resolve = [options](const PPtr<Transform>& p) -> Transform* { return p.GetForRead(options); };
    // A child that can't be resolved stays in the list as null and keeps its position;
    // CheckConsistency logs it and removes it later.
    m_Children.resize(children.size(), nullptr);
    for (size_t i = 0; i < children.size(); ++i)
        m_Children[i] = resolve(children[i]);
    m_Father = resolve(father);
    // A stored parent that cannot be had would make this transform a root without a word.
    if (TransferFunction::IsReading() && m_Father == nullptr &&
        (storedFatherLost || father.GetInstanceID() != kInstanceIDNone))
        ErrorStringObject(GetInstanceID(), kMissingFatherError);
}

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    // The slot may hold newer values than the fields about to be written.
    if constexpr (TransferFunction::IsWriting())
        TransformPullSerializedTRS(*this);
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kPositionMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kPositionMetaFlags);
    // Copying state takes over the values but not the links, so the receiver keeps its own place
    // in the tree.
    if (!transfer.HasOption(kTransferCopyState))
        TransferLinks(transfer);
    // The values just read must reach an existing slot, or the next pull would overwrite them with
    // the old ones.
    if constexpr (TransferFunction::IsReading())
        TransformPushSerializedTRS(*this);
}

IMPLEMENT_OBJECT_TRANSFER(Transform)

// Transform subclasses (rect transforms) transfer these fields first, from their own sources.
INSTANTIATE_TRANSFER(Transform)

// ---- Tree queries ----

Transform& TransformGetRoot(Transform& transform)
{
    Transform* root = &transform;
    WalkParents(transform,
                [&root](Transform& p)
                {
                    root = &p;
                    return true;
                });
    return *root;
}

bool TransformIsChildOf(Transform& transform, const Transform& other)
{
    // A transform counts as a child of itself. RefuseParent relies on that to turn down making a
    // transform its own parent.
    bool found = &transform == &other;
    WalkParents(transform,
                [&](Transform& p)
                {
                    found = found || &p == &other;
                    return !found;
                });
    return found;
}

size_t TransformGetDepth(Transform& transform)
{
    size_t depth = 0;
    WalkParents(transform,
                [&depth](Transform&)
                {
                    ++depth;
                    return true;
                });
    return depth;
}

size_t TransformCountSubtree(Transform& transform)
{
    // Includes the transform itself. TransformBuildHierarchy sizes the slots with this count and
    // fills them with the same walk, so both follow the same links.
    size_t count = 0;
    WalkTree(transform, [&count](Transform&) { ++count; });
    return count;
}

// Returns the position of the first match, or the number of children if there is none. Callers
// compare with that number, so the result must be checked before it is used as an index.
size_t TransformFindChild(const Transform& transform, const Transform* child)
{
    const Transform::TransformList& children = const_cast<Transform&>(transform).GetChildrenInternal();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == child)
            return i;
    return children.size();
}

int32_t TransformLastDescendantSlot(const Transform& transform)
{
    const Transform* t = &transform;
    size_t steps = 0;
    // Follows the last child down to the end of the transform's run, the place after which a
    // further child's run is linked. If P has children A and B, and B has a child C, the result is
    // C's slot; a leaf gives its own slot. The step count bounds the descent.
    while (t->GetChildrenCount() != 0 && steps++ < kTransformHierarchyMaxCapacity)
    {
        const Transform* last = t->GetChild(t->GetChildrenCount() - 1);
        // A last child that is not in the same hierarchy has no slot here to link after, so the
        // descent stops above it.
        if (last == nullptr || last->GetHierarchyInternal() != transform.GetHierarchyInternal())
            break;
        t = last;
    }
    return t->GetSlotInternal();
}

// ---- Hierarchies ----

void TransformRebindSubtree(TransformHierarchy* h, int32_t slot)
{
    int32_t s = slot;
    const uint32_t count = h->subtreeSizes[slot];
    for (uint32_t n = 0; n < count && s >= 0; ++n, s = h->nextIndices[s])
    {
        Transform* t = h->transforms[s];
        if (t == nullptr)
            continue;
        // The run has parents before children, so a parent inside the run already has its new slot
        // when its children read it below.
        t->SetHierarchyInternal(h, s);
        Transform* parent = t->GetParent();
        // The parent index comes from the object link, so SetParentInternal must have run before
        // the subtree is rebound. Slot 0 and transforms without a parent get -1.
        h->parentIndices[s] = (s == 0 || parent == nullptr) ? -1 : parent->GetSlotInternal();
    }
}

bool TransformCopySubtreeSlots(Transform& source, Transform* parent, TransformHierarchy*& outHierarchy,
                               int32_t& outFirst, int32_t& outLast)
{
    // Set before anything can fail: outHierarchy stays null on each failing path. On success below
    // a parent, the copied run is not yet linked in; TransformRebuildFromCopy links it, or
    // TransformDiscardCopiedSlots frees it.
    outHierarchy = nullptr;
    outFirst = outLast = kTransformSlotNone;
    TransformEnsureHierarchy(source);
    if (source.GetHierarchyInternal() == nullptr)
        return false;
    Sync(source.GetHierarchyInternal());
    const uint32_t count = SubtreeSize(source);
    TransformCopyFilter filter;
    filter.mode = TransformCopyMode::kFiltered;
    filter.extraPending = ~uint64_t(0);
    // Access-array tracking follows particular transforms; a copy is not one of them.
    for (int32_t handle : {GetTransformAccessArrayChangeHandle(), GetTransformAccessArrayDestroyHandle()})
        if (handle >= 0 && handle < 32)
            filter.hierarchySystemsMask &= ~(1u << handle);
    // Without a parent the copy gets a hierarchy of its own, packed into slots 0 to count - 1.
    if (parent == nullptr)
    {
        TransformHierarchy* h = TransformHierarchyCreate(count, kMemTransform);
        if (h == nullptr || !TransformHierarchyCopySubtreeCompact(source.GetHierarchyInternal(),
                                                                  source.GetSlotInternal(), h, filter))
        {
            TransformHierarchyDestroy(h);
            return false;
        }
        outHierarchy = h;
        outFirst = 0;
        outLast = static_cast<int32_t>(count) - 1;
        return true;
    }
    // Growing the parent's hierarchy moves every slot of it, the source's too when both share it,
    // so the source's slot is read only afterwards.
    TransformEnsureHierarchyCapacity(*parent, count);
    TransformHierarchy* h = parent->GetHierarchyInternal();
    if (h == nullptr)
        return false;
    Sync(h);
    if (!TransformHierarchyCopySubtree(source.GetHierarchyInternal(), source.GetSlotInternal(), h, outFirst,
                                       outLast, filter))
        return false;
    outHierarchy = h;
    return true;
}

namespace
{
// Tells whether a source slot has a copy: the slot must lie inside the map, and the slot it maps
// to must be valid and hold a transform. A source without a slot has -1 and fails the first test.
bool IsMappedCopy(const TransformHierarchy* h, const int32_t* slotMap, size_t slotMapSize, int32_t sourceSlot)
{
    return sourceSlot >= 0 && static_cast<size_t>(sourceSlot) < slotMapSize &&
           TransformHierarchyIsValidSlot(h, slotMap[sourceSlot]) &&
           h->transforms[slotMap[sourceSlot]] != nullptr;
}

// Whether child is one of source's children that the copy takes over (linked both ways, in the
// source's hierarchy).
bool IsCopiedChild(const Transform& source, const Transform* child)
{
    return child != nullptr && child != &source && child->GetParent() == &source &&
           child->GetHierarchyInternal() == source.GetHierarchyInternal();
}
} // namespace

bool TransformRebuildFromCopy(TransformHierarchy* h, Transform* const* sourceTransforms,
                              const int32_t* slotMap, size_t slotMapSize, int32_t firstSlot,
                              Transform* parent)
{
    // The two tables are indexed differently: sourceTransforms by the copy's slot, slotMap by the
    // source's slot, giving the copy's slot. If source slot 4 was copied to slot 9, slotMap[4] is
    // 9 and sourceTransforms[9] is the source.
    if (!TransformHierarchyIsValidSlot(h, firstSlot) || sourceTransforms == nullptr || slotMap == nullptr)
    {
        ErrorStringMsg("Transform copy: invalid run start %d", static_cast<int>(firstSlot));
        return false;
    }
    Sync(h);
    if (parent != nullptr && parent->GetHierarchyInternal() != h)
    {
        ErrorStringObject(parent->GetInstanceID(),
                          "Transform copy: the parent is not in the copy's hierarchy");
        return false;
    }
    const uint32_t count = h->subtreeSizes[firstSlot];
    // Everything is checked before anything is re-linked.
    int32_t last = firstSlot;
    {
        int32_t s = firstSlot;
        for (uint32_t n = 0; n < count; ++n, s = h->nextIndices[s])
        {
            if (!TransformHierarchyIsValidSlot(h, s) || h->transforms[s] == nullptr ||
                sourceTransforms[s] == nullptr)
            {
                ErrorStringMsg("Transform copy: slot %d of the run has no copy or no source",
                               static_cast<int>(s));
                return false;
            }
            const Transform& source = *sourceTransforms[s];
            // The first slot is left out because its parent is the one passed in. For the others,
            // the source's parent must have a copy to be attached to.
            if (s != firstSlot &&
                (source.GetParent() == nullptr ||
                 !IsMappedCopy(h, slotMap, slotMapSize, source.GetParent()->GetSlotInternal())))
            {
                ErrorStringObject(source.GetInstanceID(),
                                  "Transform copy: the source's parent was not copied");
                return false;
            }
            // Each child that would be carried over needs a copy as well, or the new list of
            // children would point at nothing.
            for (Transform* child : const_cast<Transform&>(source).GetChildrenInternal())
            {
                if (IsCopiedChild(source, child) &&
                    !IsMappedCopy(h, slotMap, slotMapSize, child->GetSlotInternal()))
                {
                    ErrorStringObject(child->GetInstanceID(),
                                      "Transform copy: a child of the source was not copied");
                    return false;
                }
            }
            last = s;
        }
    }
    // Read before the copy joins the parent's children; afterwards the last descendant would be
    // the copy itself, whose run is not linked yet.
    int32_t after = kTransformSlotNone;
    if (parent != nullptr)
        after = TransformLastDescendantSlot(*parent);

    int32_t s = firstSlot;
    for (uint32_t n = 0; n < count; ++n, s = h->nextIndices[s])
    {
        Transform& copy = *h->transforms[s];
        Transform& source = *sourceTransforms[s];
        // The slot is set first because the pull reads through it, filling the copy's serialized
        // fields from its own slot.
        copy.SetHierarchyInternal(h, s);
        TransformPullSerializedTRS(copy);
        Transform::TransformList& children = copy.GetChildrenInternal();
        // The list is rebuilt from the source in the source's order, with each child replaced by
        // its copy. Old entries are dropped first, as they need not refer to the copies.
        children.clear();
        for (Transform* child : source.GetChildrenInternal())
            if (IsCopiedChild(source, child))
                children.push_back(h->transforms[slotMap[child->GetSlotInternal()]]);
        if (s == firstSlot)
        {
            copy.SetParentInternal(parent);
            h->parentIndices[s] = parent != nullptr ? parent->GetSlotInternal() : kTransformSlotNone;
        }
        else
        {
            const int32_t parentSlot = slotMap[source.GetParent()->GetSlotInternal()];
            copy.SetParentInternal(h->transforms[parentSlot]);
            h->parentIndices[s] = parentSlot;
        }
    }
    if (parent != nullptr)
    {
        // The object link, the slot order and the ancestors' sizes change together. Without the
        // added count, walks over the parent's subtree would stop before the new run.
        parent->GetChildrenInternal().push_back(h->transforms[firstSlot]);
        TransformHierarchyLinkAfter(h, after, firstSlot, last);
        TransformHierarchyAddToCounts(h, parent->GetSlotInternal(), static_cast<ptrdiff_t>(count));
    }
    GetTransformChangeDispatch().QueueHierarchy(h);
    return true;
}

void TransformDiscardCopiedSlots(TransformHierarchy* hierarchy, int32_t first, int32_t last,
                                 bool ownsHierarchy)
{
    if (hierarchy == nullptr)
        return;
    // A copy made without a parent owns its hierarchy, so all of it goes. Otherwise only the
    // copied slots are given back; they were not linked in yet, so no ancestor's size has to
    // change.
    if (ownsHierarchy)
    {
        TransformHierarchyDestroy(hierarchy);
        return;
    }
    Sync(hierarchy);
    if (TransformHierarchyIsValidSlot(hierarchy, first) && TransformHierarchyIsValidSlot(hierarchy, last))
        TransformHierarchyFreeRange(hierarchy, first, last);
}

void TransformBuildHierarchy(Transform& transform)
{
    // The build starts at the root, whichever transform asked for it, so that the whole tree
    // shares one hierarchy.
    Transform& root = TransformGetRoot(transform);
    const size_t n = TransformCountSubtree(root);
    TransformHierarchy* h = TransformHierarchyCreate(n, root.GetMemoryLabel());
    if (h == nullptr || !TransformHierarchyClaimSlots(h, 0, static_cast<int32_t>(n) - 1))
    {
        TransformHierarchyDestroy(h);
        return;
    }
    const uint64_t hasChanged = GetTransformChangeDispatch().GetHasChangedSystemMask();
    dynamic_array<TransformHierarchy*> oldHierarchies(kMemTempAlloc);
    int32_t next = 0;
    WalkTree(root,
             [&](Transform& t)
             {
                 // Slots were claimed for the counted number of transforms, and the walk must not
                 // write past them.
                 if (next >= static_cast<int32_t>(n))
                     return;
                 const int32_t slot = next++;
                 TransformHierarchy* old = t.GetHierarchyInternal();
                 const int32_t oldSlot = t.GetSlotInternal();
                 Transform* parent = t.GetParent();
                 // The walk visits parents first, so the parent's slot already refers to the new
                 // hierarchy.
                 h->parentIndices[slot] = slot == 0 ? -1 : parent->GetSlotInternal();
                 h->transforms[slot] = &t;
                 t.SetHierarchyInternal(h, slot);
                 // A transform that already had a slot brings its values, pending changes and
                 // interest along, so no change waiting to be reported is lost. old and oldSlot
                 // were read above, before the transform was pointed at its new slot.
                 if (TransformHierarchyIsValidSlot(old, oldSlot))
                 {
                     Sync(old);
                     h->localValues[slot] = old->localValues[oldSlot];
                     h->transformTypes[slot] = old->transformTypes[oldSlot];
                     h->changedMasks[slot] = old->changedMasks[oldSlot];
                     h->interestMasks[slot] = old->interestMasks[oldSlot];
                     h->hierarchyChangeInterest[slot] = old->hierarchyChangeInterest[oldSlot];
                     h->dispatchEntryIndices[slot] = old->dispatchEntryIndices[oldSlot];
                     // Slot 0 is the old hierarchy's root, so a hierarchy is noted for destruction
                     // when its root moves over.
                     if (oldSlot == 0)
                         oldHierarchies.push_back(old);
                 }
                 else
                 {
                     // A new slot starts from the serialized fields. The push goes through the
                     // transform's hierarchy pointer and slot, so it works only because both were
                     // set just before.
                     TransformPushSerializedTRS(t);
                     h->changedMasks[slot] = hasChanged;
                     h->interestMasks[slot] = hasChanged;
                     h->hierarchyChangeInterest[slot] = 0;
                     h->dispatchEntryIndices[slot] = -1;
                     TransformRefreshSystemInterest(t);
                 }
                 h->combinedChangedMask |= h->changedMasks[slot];
                 h->combinedInterestMask |= h->interestMasks[slot];
                 // Each slot first counts only itself, and the sums are added afterwards. For a
                 // root with children A and B, and C below A, the slots are root 0, A 1, C 2, B 3.
                 // From the end, B adds 1 to the root, C adds 1 to A, and A adds 2 to the root,
                 // which ends at 4.
                 h->subtreeSizes[slot] = 1;
             });
    // If the walk reached fewer transforms than were counted, the unused slots at the end are
    // unlinked and given back.
    if (next < static_cast<int32_t>(n))
    {
        TransformHierarchyUnlinkRange(h, next, static_cast<int32_t>(n) - 1);
        TransformHierarchyFreeRange(h, next, static_cast<int32_t>(n) - 1);
    }
    // Pre-order puts every parent before its children, so sizes add up from the end.
    for (int32_t s = next - 1; s > 0; --s)
        h->subtreeSizes[h->parentIndices[s]] += h->subtreeSizes[s];
    GetTransformChangeDispatch().QueueHierarchy(h);
    // Old hierarchies go only after all their values have been copied, and each one once, even if
    // it was noted twice.
    for (size_t i = 0; i < oldHierarchies.size(); ++i)
    {
        bool first = true;
        for (size_t j = 0; j < i; ++j)
            first = first && oldHierarchies[j] != oldHierarchies[i];
        if (first)
            TransformHierarchyDestroy(oldHierarchies[i]);
    }
    GetTransformHierarchyChangeDispatch().DispatchSubtree(
        h, 0, TransformHierarchyChangeKind::kSlotsReassigned);
}

// The pointer can still be null afterwards if the hierarchy could not be created, so callers that
// use it have to check.
void TransformEnsureHierarchy(Transform& transform)
{
    if (transform.GetHierarchyInternal() == nullptr)
        TransformBuildHierarchy(transform);
}

void TransformDestroyHierarchy(Transform& root)
{
    TransformHierarchy* h = root.GetHierarchyInternal();
    if (h == nullptr)
        return;
    Sync(h);
    // Saves the values of all transforms in the hierarchy to their serialized fields and clears
    // their pointers, so that none refers to freed memory.
    if (h->subtreeSizes[0] != 0)
        ReleaseTransformsOfRun(h, 0, h->subtreeSizes[0]);
    root.SetHierarchyInternal(nullptr, -1);
    TransformHierarchyDestroy(h);
}

size_t TransformGetHierarchyCount(Transform& transform)
{
    TransformEnsureHierarchy(transform);
    Sync(transform.GetHierarchyInternal());
    // Counts the whole hierarchy the transform belongs to, not just the part below it.
    return TransformHierarchyGetUsedCount(transform.GetHierarchyInternal());
}

bool TransformSetHierarchyCapacity(Transform& transform, size_t capacity)
{
    TransformEnsureHierarchy(transform);
    TransformHierarchy* old = transform.GetHierarchyInternal();
    if (old == nullptr)
        return false;
    Sync(old);
    if (capacity == old->capacity)
        return true;
    // Shrinking is allowed down to the number of slots in use. Below that the request is logged
    // and refused, and the hierarchy stays as it was.
    if (capacity < TransformHierarchyGetUsedCount(old))
    {
        ErrorStringObject(transform.GetInstanceID(),
                          "Transform hierarchy capacity %zu is below the %zu transforms it holds", capacity,
                          TransformHierarchyGetUsedCount(old));
        return false;
    }
    Transform& root = TransformGetRoot(transform);
    TransformHierarchy* h = TransformHierarchyCreate(capacity, root.GetMemoryLabel());
    // The size changes by copying into a new hierarchy, packed from slot 0. Hierarchy pointers and
    // slot numbers that a caller read earlier are stale afterwards, even for transforms that did
    // not move in the tree.
    if (h == nullptr || !TransformHierarchyCopySubtreeCompact(old, 0, h))
    {
        TransformHierarchyDestroy(h);
        return false;
    }
    // Transforms are pointed at the new slots before the old hierarchy is destroyed.
    TransformRebindSubtree(h, 0);
    TransformHierarchyDestroy(old);
    GetTransformChangeDispatch().QueueHierarchy(h);
    GetTransformHierarchyChangeDispatch().DispatchSubtree(
        h, 0, TransformHierarchyChangeKind::kSlotsReassigned);
    return true;
}

void TransformEnsureHierarchyCapacity(Transform& transform, size_t additionalSlots)
{
    TransformEnsureHierarchy(transform);
    TransformHierarchy* h = transform.GetHierarchyInternal();
    if (h == nullptr)
        return;
    Sync(h);
    // Grows to twice what is needed, so that adding one child at a time seldom copies the
    // hierarchy. With 10 slots used, 5 more wanted and a capacity of 12, 15 are needed and the new
    // capacity is 30.
    const size_t needed = additionalSlots + TransformHierarchyGetUsedCount(h);
    if (h->capacity < needed)
        TransformSetHierarchyCapacity(transform, 2 * needed);
}

// ---- Re-parenting ----

namespace
{
// True means the move is turned down. Objects being destroyed and a new parent inside t's own
// subtree are refused without a log entry; a parent in the middle of activating is logged.
bool RefuseParent(Transform& t, Transform* newParent)
{
    if (IsBeingDestroyed(&t) || IsBeingDestroyed(newParent))
        return true;
    if (IsActivating(t.GetParent()) || IsActivating(newParent))
    {
        ErrorStringObject(t.GetInstanceID(), kActivatingError);
        return true;
    }
    // The test includes newParent being t itself. Letting either case through would close a loop
    // of parent links.
    return newParent != nullptr && TransformIsChildOf(*newParent, t);
}

// Moves t's run of slots below newParent (or into a hierarchy of its own); returns the kind.
TransformHierarchyChangeKind MoveSlots(Transform& t, Transform* oldParent, Transform* newParent,
                                       int32_t after)
{
    TransformHierarchy* old = t.GetHierarchyInternal();
    const uint32_t d = SubtreeSize(t);
    if (newParent == nullptr)
    {
        TransformHierarchy* h = TransformHierarchyCreate(d, t.GetMemoryLabel());
        if (h == nullptr || !TransformHierarchyCopySubtreeCompact(old, t.GetSlotInternal(), h))
        {
            TransformHierarchyDestroy(h);
            return TransformHierarchyChangeKind::kNone;
        }
        // Removes the old run while t still refers to it, since RemoveRun finds the slots through
        // t; rebinding first would make it free the new ones. The transforms are not released, as
        // they get their new slots right after.
        RemoveRun(t, oldParent, false);
        TransformRebindSubtree(h, 0);
        return TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kParent;
    }
    TransformHierarchy* h = newParent->GetHierarchyInternal();
    // Within one hierarchy only the order of the run changes. Slot numbers stay valid, so
    // kSlotsReassigned is not reported.
    if (h == old)
    {
        const int32_t first = t.GetSlotInternal();
        const int32_t last = TransformHierarchyLastInSubtree(h, first);
        TransformHierarchyUnlinkRange(h, first, last);
        // oldParent can't be null here: if t were the root of this hierarchy, newParent would lie
        // in t's subtree and RefuseParent would have refused.
        TransformHierarchyAddToCounts(h, oldParent->GetSlotInternal(), -static_cast<ptrdiff_t>(d));
        TransformHierarchyLinkAfter(h, after, first, last);
        TransformHierarchyAddToCounts(h, newParent->GetSlotInternal(), d);
        TransformRebindSubtree(h, first);
        return TransformHierarchyChangeKind::kParent;
    }
    int32_t first = -1, last = -1;
    if (!TransformHierarchyCopySubtree(old, t.GetSlotInternal(), h, first, last))
        return TransformHierarchyChangeKind::kNone;
    // A t without a parent was the root, so its run was the whole old hierarchy. Otherwise only
    // its run is taken out and the rest stays with oldParent.
    if (oldParent == nullptr)
        TransformHierarchyDestroy(old);
    else
        RemoveRun(t, oldParent, false);
    TransformHierarchyLinkAfter(h, after, first, last);
    TransformHierarchyAddToCounts(h, newParent->GetSlotInternal(), d);
    TransformRebindSubtree(h, first);
    return TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kParent;
}
} // namespace

bool TransformSetParent(Transform& t, Transform* newParent, TransformSetParentMode mode)
{
    Sync(t.GetHierarchyInternal());
    if (newParent != nullptr)
        Sync(newParent->GetHierarchyInternal());
    Transform* oldParent = t.GetParent();
    // Asking for the parent it already has succeeds at once, without messages or change marks.
    if (newParent == oldParent)
        return true;
    if (RefuseParent(t, newParent))
        return false;

    MessageData data;
    // Sent while the old links still stand, so receivers in the subtree can still see the old
    // parent.
    TransformSendMessageRecursive(t, s_OnBeforeTransformParentChanged, data);
    TransformEnsureHierarchy(t);
    if (newParent != nullptr)
        TransformEnsureHierarchy(*newParent);
    if (t.GetHierarchyInternal() == nullptr ||
        (newParent != nullptr && newParent->GetHierarchyInternal() == nullptr))
        return false;

    const bool keepWorld = HasFlag(mode, TransformSetParentMode::kWorldPositionStays);
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    // A rect transform kept in world space keeps its rect's size too, and takes its anchored position
    // from where it stays before the new parent's layout runs.
    // (The C++ type is asked: the rect class may not be registered in this process.)
    UI::RectTransform* rect = keepWorld ? dynamic_cast<UI::RectTransform*>(&t) : nullptr;
    Vector3f rectPosition;
    Vector2f rectSize;
    if (rect != nullptr)
        rect->GetWorldPositionAndSize(rectPosition, rectSize);
    // World values come from the chain of old parents, so they have to be read before any link
    // changes. Scale is kept as a matrix because rotated parents with uneven scale produce shear,
    // which three numbers can't hold.
    if (keepWorld)
    {
        TransformGetPositionAndRotation(TransformGetTransformAccess(t), worldPosition, worldRotation);
        TransformGetWorldScaleMatrix(TransformGetTransformAccess(t), worldScale);
    }
    if (oldParent != nullptr)
        RemoveChild(*oldParent, &t);
    int32_t after = -1;
    if (newParent != nullptr)
    {
        // Growth is needed only when slots come from another hierarchy; a move within one reuses
        // the slots it has.
        if (t.GetHierarchyInternal() != newParent->GetHierarchyInternal())
            TransformEnsureHierarchyCapacity(*newParent, SubtreeSize(t));
        // Read after the growth, which renumbers slots, and before t joins the children, or t
        // itself would count as the last descendant.
        after = TransformLastDescendantSlot(*newParent);
        newParent->GetChildrenInternal().push_back(&t);
    }
    // Set before the slots move, because TransformRebindSubtree takes the parent index from this
    // link.
    t.SetParentInternal(newParent);
    const TransformHierarchyChangeKind kind = MoveSlots(t, oldParent, newParent, after);

    // Read again, since the move may have put t into another hierarchy.
    TransformHierarchy* h = t.GetHierarchyInternal();
    Sync(h);
    MarkSubtree(h, t.GetSlotInternal(),
                GetTransformChangeDispatch().GetSystemsInterestedIn(kParentChangeTypes));
    QueueAccess(t);
    // Local values are worked out again under the new parent. If t is a root at (3, 0, 0) and the
    // new parent sits at (10, 0, 0) without rotation or scale, local becomes (-7, 0, 0). Without
    // the flag, local stays (3, 0, 0) and t appears at (13, 0, 0).
    if (keepWorld)
    {
        TransformSetWorldPoseFromMatrix(TransformGetTransformAccess(t), worldPosition, worldRotation,
                                        worldScale);
        QueueAccess(t);
    }
    if (rect != nullptr)
        rect->SetWorldPositionAndSize(rectPosition, rectSize, true);
    TransformHierarchyChangeDispatch& hierarchyDispatch = GetTransformHierarchyChangeDispatch();
    hierarchyDispatch.DispatchSubtree(h, t.GetSlotInternal(), kind);
    // Both the parent that lost a child and the one that gained it are reported, each with its
    // ancestors. Either can be null when t was or becomes a root.
    for (Transform* p : {oldParent, newParent})
        if (p != nullptr && p->GetHierarchyInternal() != nullptr)
            hierarchyDispatch.DispatchSelfAndAncestors(p->GetHierarchyInternal(), p->GetSlotInternal(),
                                                     TransformHierarchyChangeKind::kChildren);
    // Whether an object is active depends on its parents too, so the state is refreshed before the
    // messages go out.
    if (GameObject* go = GameObjectOf(t))
        GameObjectRefreshActiveState(*go);
    // Sent once links, slots and pose are settled, so receivers see the finished move.
    TransformSendMessageRecursive(t, s_OnTransformParentChanged, data);
    SendChildrenChanged(oldParent);
    SendChildrenChanged(newParent);
    if (oldParent == nullptr)
        RemoveSceneRoot(t, TransformRootRemovalMode::kReparented);
    // oldParent is not null here, as the two parents differ. t therefore joins the scene its old
    // parent belongs to.
    if (newParent == nullptr)
        AddSceneRootIfNeeded(t, oldParent);
    return true;
}

void TransformSetSiblingIndex(Transform& t, uint32_t index, bool notify)
{
    Sync(t.GetHierarchyInternal());
    Transform* parent = t.GetParent();
    if (parent == nullptr)
        return;
    Transform::TransformList& siblings = parent->GetChildrenInternal();
    const size_t count = siblings.size();
    // Already in place, so nothing is moved and nobody is told.
    if (index < count && siblings[index] == &t)
        return;
    if (!RemoveChild(*parent, &t))
        return;
    // t has been taken out, so count - 1 siblings remain and that is the last position. Moving A
    // in [A, B, C, D] to index 2 gives [B, C, A, D]; index 9 is cut to 3 and puts A at the end.
    const size_t position = index < count - 1 ? index : count - 1;
    siblings.insert(siblings.begin() + position, &t);
    TransformHierarchy* h = t.GetHierarchyInternal();
    if (h != nullptr && parent->GetHierarchyInternal() == h)
    {
        const int32_t first = t.GetSlotInternal();
        const int32_t last = TransformHierarchyLastInSubtree(h, first);
        // The run is taken out before the new place is looked up, and goes behind the parent's own
        // slot or behind the whole subtree of the sibling before it. The parent stays the same, so
        // no subtree sizes change.
        TransformHierarchyUnlinkRange(h, first, last);
        const int32_t after =
            position == 0 ? parent->GetSlotInternal() : TransformLastDescendantSlot(*siblings[position - 1]);
        TransformHierarchyLinkAfter(h, after, first, last);
    }
    // Without notify the order is changed, but no system is marked and no message is sent; the
    // caller then has to report the change.
    if (!notify)
        return;
    if (h != nullptr)
    {
        GetTransformHierarchyChangeDispatch().DispatchSelfAndAncestors(h, parent->GetSlotInternal(),
                                                                     TransformHierarchyChangeKind::kChildren);
        MarkSubtree(h, t.GetSlotInternal(),
                    GetTransformChangeDispatch().GetSystemsInterestedIn(kSiblingChangeTypes));
        QueueAccess(t);
    }
    TransformSendChildrenChangedToParent(t);
}

void TransformDetachFromParent(Transform& t)
{
    TransformHierarchy* h = t.GetHierarchyInternal();
    Sync(h);
    if (h != nullptr)
    {
        // Listeners are told while the slots still exist; the run is freed further down.
        GetTransformHierarchyChangeDispatch().DispatchSubtree(
            h, t.GetSlotInternal(), TransformHierarchyChangeKind::kDestroyed);
        TransformHierarchyReleaseQueued(h, t.GetSlotInternal());
    }
    Transform* parent = t.GetParent();
    if (parent == nullptr)
        return;
    RemoveChild(*parent, &t);
    // Releasing saves the values of the whole subtree and clears its hierarchy pointers, so t's
    // descendants are left without slots as well until a hierarchy is built again.
    if (h != nullptr && parent->GetHierarchyInternal() == h)
        RemoveRun(t, parent, true);
    t.SetParentInternal(nullptr);
    if (TransformHierarchy* ph = parent->GetHierarchyInternal())
    {
        Sync(ph);
        GetTransformHierarchyChangeDispatch().DispatchSelfAndAncestors(ph, parent->GetSlotInternal(),
                                                                     TransformHierarchyChangeKind::kChildren);
    }
    SendChildrenChanged(parent);
}

// ---- Messages and scenes ----

void TransformSendMessageRecursive(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    WalkTree(transform, [&](Transform& t) { SendToGameObject(t, message, data); });
}

void TransformSendChildrenChangedToParent(Transform& transform)
{
    SendChildrenChanged(transform.GetParent());
}

void* TransformGetScene(Transform& transform)
{
    // The scene is recorded on roots, so a transform that is linked itself answers directly and
    // others ask the root of their tree.
    if (transform.GetSceneRootLink().IsLinked())
        return transform.GetSceneInternal();
    return TransformGetRoot(transform).GetSceneInternal();
}

// ---- Paths ----

Transform* TransformFindRootMatch(const char* path, GameObject& gameObject, bool absolute)
{
    const char* name = gameObject.GetName();
    const size_t length = std::strlen(name);
    // The name must be a whole segment: "Player" does not match "PlayerHUD/Score".
    if (std::strncmp(path, name, length) != 0 || (path[length] != '\0' && path[length] != '/'))
        return nullptr;
    Component* component = GameObjectQueryComponent(gameObject, Transform::GetClassRuntimeType());
    if (component == nullptr)
        return nullptr;
    Transform* transform = static_cast<Transform*>(component);
    // A path with a leading slash must start at a root; without it, any transform with the right
    // name can be the start.
    if (absolute && transform->GetParent() != nullptr)
        return nullptr;
    // Skips the matched name and one slash. "Player/Arm" leaves "Arm" to be searched below Player,
    // while "Player" and "Player/" both give Player itself.
    const char* rest = path + length;
    if (*rest == '/')
        ++rest;
    if (*rest == '\0')
        return transform;
    // Passing true limits the next segment to children that are active in the hierarchy.
    return TransformFindRelative(*transform, rest, true);
}

Transform* GameObjectFindByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // The leading slash is remembered and cut off, so that names can be compared from the first
    // segment. Null, "" and "/" find nothing.
    const bool absolute = path[0] == '/';
    const char* rest = absolute ? path + 1 : path;
    if (*rest == '\0')
        return nullptr;
    for (size_t list = 0; list < 2; ++list)
    {
        GameObjectListNode* head = GameObject::GetActiveListHead(list);
        if (head == nullptr)
            continue;
        // The list is a ring that starts and ends at its head, so the loop stops on returning
        // there. An object whose name fits but whose remaining path doesn't is passed over, and
        // the search goes on.
        for (GameObjectListNode* node = head->next; node != nullptr && node != head; node = node->next)
        {
            if (node->owner == nullptr)
                continue;
            if (Transform* found = TransformFindRootMatch(rest, *node->owner, absolute))
                return found;
        }
    }
    return nullptr;
}

Transform* TransformFindRelative(Transform& transform, const char* path, bool activeOnly)
{
    FindDepthScope scope;
    // The scope has already counted this call, so the call that brings the depth to the limit
    // gives up. This bounds long paths as well as lookups that go round through
    // GameObjectFindByPath.
    if (s_FindDepth >= kTransformFindMaxDepth || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return &transform;
    // A leading slash leaves this transform behind and searches from the roots. After the first
    // segment is cut off, "Arm//Body" gets here with "/Body".
    if (*path == '/')
        return GameObjectFindByPath(path);
    if (std::strcmp(path, "..") == 0)
        return transform.GetParent();
    // Each "../" goes up one parent, and the rest is searched from there: "../Arm" finds a sibling
    // named Arm. Above a root there is nothing, so the result is null.
    if (std::strncmp(path, "../", 3) == 0)
        return transform.GetParent() != nullptr
                   ? TransformFindRelative(*transform.GetParent(), path + 3, false)
                   : nullptr;
    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (Transform* child : transform.GetChildrenInternal())
    {
        if (child == nullptr)
            continue;
        GameObject* go = child->GetGameObjectPtr();
        // The active test covers only this level, since the nested calls below pass false.
        if (activeOnly && (go == nullptr || !GameObjectIsActiveInHierarchy(*go)))
            continue;
        if (!NameMatches(child->GetName(), path, length))
            continue;
        if (slash == nullptr)
            return child;
        // A dead end does not finish the search. If two children are named Arm and only the second
        // has a Hand, "Arm/Hand" tries the first, finds nothing and goes on to the second.
        if (Transform* found = TransformFindRelative(*child, slash + 1, false))
            return found;
    }
    return nullptr;
}

void TransformBuildPath(core::string& output, Transform& transform, const Transform* root)
{
    dynamic_array<Transform*> chain(kMemTempAlloc);
    chain.reserve(32);
    // When transform is root itself the chain stays empty and nothing is appended.
    if (&transform != root)
    {
        chain.push_back(&transform);
        WalkParents(transform,
                    [&](Transform& p)
                    {
                        // root is left out of the path, and so is everything above it. With a null
                        // root, or one that is not an ancestor, the chain runs up to the top of
                        // the tree.
                        if (&p == root)
                            return false;
                        chain.push_back(&p);
                        return true;
                    });
    }
    // The chain was gathered from the bottom up, so it is written backwards: Hand, Arm, Body
    // becomes "Body/Arm/Hand", with no slash at either end. Text already in output is kept in
    // front.
    for (size_t i = chain.size(); i-- > 0;)
    {
        output.append(chain[i]->GetName());
        if (i != 0)
            output.append("/");
    }
}
