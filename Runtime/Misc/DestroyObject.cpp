/*
 * Destroys engine objects at once, after checks that can refuse the request.
 * DestroyObjectImmediately sorts the object by type: game objects and components pass through
 * their own checks, asset bundles are refused, and the rest is deleted directly. An accepted game
 * object reaches DestroyGameObjectHierarchy, which deactivates it, marks its subtree, takes it off
 * its parent, feeds the objects to delete batches and then cleans the object tables. Callbacks run
 * between these steps and may destroy objects themselves, so the code carries instance IDs across
 * them and looks objects up again. Delayed destruction enters through the same function.
 */
#include "Runtime/Misc/DestroyObject.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr char kDestroyedMultipleTimes[] = "Destroying object multiple times. Don't use DestroyImmediate on "
                                           "the same object in OnDisable or OnDestroy.";
constexpr char kGameObjectBusy[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// Asked by DestroyGameObject and DestroyComponentOnGameObject before they change anything.
bool ImmediateDestroyForbidden()
{
    return HasAnyFlag(GetGlobalStateFlags(), GlobalStateFlags::kForbidImmediateDestroy);
}

// Null when there is no transform or the component returned is not a Transform; callers then treat
// the game object as one without parent or children.
Transform* TransformOf(const GameObject& gameObject)
{
    Component* transform = GameObjectGetTransform(gameObject);
    return transform != nullptr && transform->Is<Transform>() ? static_cast<Transform*>(transform) : nullptr;
}

// The instance IDs of the child transforms' game objects, in child order, appended to out. Walks keep
// IDs rather than pointers: the callbacks they run may destroy objects not reached yet.
void AppendChildGameObjectIDs(const GameObject& gameObject, dynamic_array<int32_t>& out)
{
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr)
        return;
    // Marks where this call's IDs begin, so that the reversal leaves the IDs already waiting in
    // the caller's stack in their place.
    const size_t first = out.size();
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i);
            child != nullptr && child->GetGameObjectPtr() != nullptr)
            out.push_back(child->GetGameObjectPtr()->GetInstanceID());
    // Reversed: the walks pop from the back and so reach the children in child order.
    std::reverse(out.begin() + first, out.end());
}

// Null when the ID no longer maps to an object or maps to one of another type. The walks take that
// as destroyed in the meantime and pass over it.
GameObject* FindGameObject(int32_t instanceID)
{
    Object* object = InstanceIDMapFind(instanceID);
    return object != nullptr && object->Is<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

// True means the caller must leave this game object alone; the error is logged by then.
bool SkipBusyGameObject(const GameObject& gameObject)
{
    if (!gameObject.IsActivating())
        return false;
    ErrorStringObject(gameObject.GetInstanceID(), "%s", kGameObjectBusy);
    return true;
}

// Marks the subtree as being destroyed, parents before children, and counts its objects; prepared
// receives the IDs of the game objects it marked, sorted. Game objects that are busy or already
// being destroyed (by a destroy further up the stack) are left with their subtrees. An explicit
// stack: loaded hierarchies may be deeper than the call stack.
size_t PrepareSubtreeForDestroy(GameObject& root, dynamic_array<int32_t>& prepared)
{
    size_t total = 0;
    dynamic_array<int32_t> pending(kMemTempAlloc);
    pending.push_back(root.GetInstanceID());
    while (!pending.empty())
    {
        const int32_t instanceID = pending.back();
        pending.pop_back();
        GameObject* gameObject = FindGameObject(instanceID);
        // The null test comes first because the others dereference. Testing IsBeingDestroyed
        // before the busy state keeps an object already on its way out from logging a busy error.
        if (gameObject == nullptr || gameObject->IsBeingDestroyed() || SkipBusyGameObject(*gameObject))
            continue;
        // The children are read only after this call, so the walk follows the hierarchy as the
        // callbacks left it.
        GameObjectWillDestroy(*gameObject);
        prepared.push_back(instanceID);
        // One for the game object plus its components: a root with 3 components and two children
        // with 2 each gives 4 + 3 + 3 = 10. The total only sizes the batches, so a component added
        // or removed later does not upset the fill.
        total += gameObject->GetComponentCount() + 1;
        AppendChildGameObjectIDs(*gameObject, pending);
    }
    // Sorted for the binary search in WasPrepared. The visiting order can be given up, since
    // FillSubtree walks the hierarchy itself.
    std::sort(prepared.begin(), prepared.end());
    return total;
}

// Needs the IDs in ascending order, as PrepareSubtreeForDestroy leaves them.
bool WasPrepared(const dynamic_array<int32_t>& prepared, int32_t instanceID)
{
    return std::binary_search(prepared.begin(), prepared.end(), instanceID);
}

// Fills delete batches with the objects of a prepared subtree and commits them. Batches are begun
// when the first object for them arrives, sized for what is left of the expected total.
class DeleteBatchFiller
{
public:
    explicit DeleteBatchFiller(size_t expected) : m_Expected(expected) {}
    // Leaving the filler's scope hands over the last, partly filled batch.
    ~DeleteBatchFiller() { Finish(); }

    // Puts the object into the open batch, beginning one when slots is null, and commits the batch
    // as soon as it is full.
    void Add(Object* object)
    {
        if (object != nullptr && object->IsPersistent())
        {
            // Never loaded again from its file.
            const PersistentObjectServices* persistent = GetPersistentObjectServices();
            if (persistent != nullptr && persistent->makeObjectUnpersistent != nullptr)
                persistent->makeObjectUnpersistent(object->GetInstanceID(), UnpersistMode::kExcludeFromFile);
        }
        // m_Inline is not reset once set, so for the rest of the filler's life Begin is not tried
        // again and the remaining objects are deleted one by one.
        if (m_Batch.slots == nullptr && !m_Inline)
            Begin();
        if (m_Inline)
        {
            // No batch could be opened (a clean-up of a batch being committed destroys this
            // hierarchy): delete here, in the same order.
            DeleteObjectNoNotify(object);
            return;
        }
        m_Batch.slots[m_Batch.length++] = object;
        ++m_Added;
        // The capacity may be less than Begin asked for. With 600 objects and room for 256 in a
        // batch, commits happen after 256 and 512 objects and the last 88 are left to Finish.
        if (m_Batch.length == m_Batch.capacity)
            CommitBatchDelete(m_Batch);
    }

    // Does nothing when no batch is open, for example when nothing was added or the objects were
    // deleted inline.
    void Finish()
    {
        if (m_Batch.slots != nullptr)
            CommitBatchDelete(m_Batch);
    }

private:
    void Begin()
    {
        // Asks for what is still to come, for example 600 - 256 = 344 for a second batch. If more
        // objects arrive than were counted, the unsigned difference would wrap around, so it asks
        // for 1 instead.
        const size_t left = m_Expected > m_Added ? m_Expected - m_Added : 1;
        // The open batch is tested first, so BeginBatchDelete is not called while another batch is
        // open.
        m_Inline = IsBatchDeleteOpen() || !BeginBatchDelete(m_Batch, left);
    }

    BatchDelete m_Batch;
    size_t m_Expected;
    // Counts only objects put into batches; inline deletions need no count, because Begin is not
    // called after them.
    size_t m_Added = 0;
    bool m_Inline = false;
};

// Children first; for each prepared game object its components in list order, then the game object.
void FillSubtree(GameObject& root, const dynamic_array<int32_t>& prepared, DeleteBatchFiller& filler)
{
    // A game object is visited twice. The first visit, with childrenDone false, stacks its
    // children above it; the second comes when they have left the stack and adds its own
    // components and itself.
    struct Frame
    {
        int32_t instanceID;
        bool childrenDone;
    };
    dynamic_array<Frame> pending(kMemTempAlloc);
    dynamic_array<int32_t> children(kMemTempAlloc);
    pending.push_back({root.GetInstanceID(), false});
    while (!pending.empty())
    {
        const Frame frame = pending.back();
        pending.pop_back();
        GameObject* gameObject = FindGameObject(frame.instanceID);
        // An ID stacked earlier may no longer resolve, since committing a batch or deleting inline
        // can run clean-ups during this walk.
        if (gameObject == nullptr)
            continue;
        if (!frame.childrenDone)
        {
            // Game objects that the marking walk skipped, or that joined the subtree after it, are
            // left out together with their subtrees. Only busy ones log an error here.
            if (!WasPrepared(prepared, frame.instanceID))
            {
                SkipBusyGameObject(*gameObject);
                continue;
            }
            // Goes back below its children. For A with children B and C the stack becomes A, C, B
            // from the bottom up, so the game objects come out as B, C, A.
            pending.push_back({frame.instanceID, true});
            children.clear();
            AppendChildGameObjectIDs(*gameObject, children);
            for (int32_t child : children)
                pending.push_back({child, false});
            continue;
        }
        // The game object has to come last: with inline deletion it would otherwise be gone while
        // this loop still reads its component list.
        for (const ComponentPair& pair : gameObject->GetComponentList())
            filler.Add(pair.component);
        filler.Add(gameObject);
    }
}

const AddComponentScriptServices* ScriptServices()
{
    return GetAddComponentScriptServices();
}

// Null without the table or its function. IsSameKind then finds two script behaviours equal
// whenever their runtime types match.
ScriptingClassPtr BehaviourClass(Component& behaviour)
{
    const AddComponentScriptServices* s = ScriptServices();
    return s != nullptr && s->getBehaviourClass != nullptr ? s->getBehaviourClass(&behaviour) : nullptr;
}

bool IsBehaviourBeingDestroyed(Component& behaviour)
{
    const AddComponentScriptServices* s = ScriptServices();
    return s != nullptr && s->isBehaviourBeingDestroyed != nullptr &&
           s->isBehaviourBeingDestroyed(&behaviour);
}

// The class name, or for a script behaviour its script's name followed by " (Script)".
core::string DependencyName(Component& component)
{
    // The plain class name is the fallback whenever a link is missing: the table or one of its
    // functions, the script class, the script object or its name.
    core::string name(component.GetClassName());
    if (!component.IsScriptedBehaviour())
        return name;
    const AddComponentScriptServices* s = ScriptServices();
    ScriptingClassPtr klass = BehaviourClass(component);
    if (s == nullptr || klass == nullptr || s->findScriptForClass == nullptr || s->getScriptName == nullptr)
        return name;
    Object* script = s->findScriptForClass(klass);
    const char* scriptName = script != nullptr ? s->getScriptName(script) : nullptr;
    if (scriptName == nullptr)
        return name;
    name.assign(scriptName);
    name.append(" (Script)");
    return name;
}

// Script behaviours can share one runtime type, so for them the script class has to match too: two
// copies of one script are the same kind, two different scripts are not.
bool IsSameKind(Component& a, Component& b)
{
    if (a.GetRuntimeType() != b.GetRuntimeType())
        return false;
    return !a.IsScriptedBehaviour() || BehaviourClass(a) == BehaviourClass(b);
}

// The class is looked up by name in the type registry, and only when the asset bundle interface is
// present. Without either, no object counts as an asset bundle.
bool IsAssetBundle(const Object& object)
{
    if (GetIAssetBundle() == nullptr)
        return false;
    const RuntimeTypeRecord* bundle = FindRuntimeTypeByName("AssetBundle");
    return bundle != nullptr && object.IsDerivedFrom(bundle);
}

// The reference may already dangle here, so only its address is compared and nothing is read
// through it. For the same reason the caller has to fetch the ID before it runs callbacks.
bool StillThere(int32_t instanceID, const Component& component)
{
    return InstanceIDMapFind(instanceID) == &component;
}

// Runs the refusal checks and, when none applies, hands over to DestroyGameObjectHierarchy. The
// checks change nothing, so a refused game object stays as it was.
void DestroyGameObject(GameObject& gameObject)
{
    if (ImmediateDestroyForbidden())
    {
        ErrorStringObject(
            gameObject.GetInstanceID(),
            "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
            "animation event callbacks or OnValidate. You must use Destroy instead.");
        return;
    }
    // Reached, for example, when a component's OnDestroy destroys its own game object again during
    // the marking walk.
    if (gameObject.IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObject(gameObject.GetInstanceID(), "%s", kGameObjectBusy);
        return;
    }
    // Destroying this object would take it off its parent while the parent is being switched on or
    // off. Only the direct parent is looked at, and a root skips the check.
    if (Transform* transform = TransformOf(gameObject))
    {
        Transform* parent = transform->GetParent();
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentObject != nullptr &&
            (parentObject->GetActivationState() & (kGameObjectActivating | kGameObjectDeactivating)) != 0)
        {
            ErrorStringObject(
                gameObject.GetInstanceID(),
                "Cannot destroy GameObject while it's parent is being activated or deactivated.");
            return;
        }
    }
    DestroyGameObjectHierarchy(gameObject);
}

// The steps after the refusals have a fixed order: deactivate, announce the destruction, leave the
// game object's component list, delete. The first two run callbacks and are each followed by a
// check that the component still exists.
void DestroyComponentOnGameObject(Component& component, GameObject& gameObject, bool force)
{
    if (ImmediateDestroyForbidden())
    {
        ErrorStringObject(
            component.GetInstanceID(),
            "Destroying components immediately is not permitted during physics trigger/contact, "
            "animation event callbacks or OnValidate. You must use Destroy instead.");
        return;
    }
    if (gameObject.IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObject(gameObject.GetInstanceID(),
                          "Cannot destroy Component while GameObject is being activated or deactivated.");
        return;
    }
    if (!force)
    {
        // Passing no replacement makes a requirement for this component's class count in full.
        core::string error(kMemTempAlloc);
        if (!CanRemoveComponent(component, nullptr, &error))
        {
            ErrorStringObject(component.GetInstanceID(), "%s", error.c_str());
            return;
        }
    }
    // CanRemoveComponent refuses only the exact Transform class. This test also catches its
    // subclasses and forced calls, so force does not get a transform removed.
    if (component.Is<Transform>())
    {
        const char* className = component.GetClassName();
        ErrorStringObject(
            component.GetInstanceID(),
            "Can't destroy %s component of '%s'. If you want to destroy the game object, please "
            "call 'Destroy' on the game object instead. Destroying the %s component is not "
            "allowed.",
            className, gameObject.GetName(), className);
        return;
    }
    // Callbacks below may destroy the component (or its game object): stop when it is gone.
    const int32_t instanceID = component.GetInstanceID();
    // When the game object is inactive in the hierarchy, the component is not deactivated again.
    if (GameObjectIsActiveInHierarchy(gameObject))
    {
        component.Deactivate(DeactivationMode::kComponentRemoved);
        if (!StillThere(instanceID, component))
            return;
    }
    component.WillDestroyComponent();
    if (!StillThere(instanceID, component))
        return;
    // Owner and index are read only now, because the callbacks may have changed the component
    // list.
    GameObject* owner = component.GetGameObjectPtr();
    const ptrdiff_t index = owner != nullptr ? GameObjectFindComponentIndex(*owner, &component) : -1;
    // The entry leaves the list before the deletion, so the game object keeps no pointer to a
    // deleted component. A failed lookup is logged and the component is deleted all the same.
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        GameObjectRemoveComponentAt(*owner, size_t(index));
    DeleteObjectInternal(&component);
}

void DestroyComponent(Component& component, bool force)
{
    // Applies with or without a game object, and force does not skip it.
    if (component.IsScriptedBehaviour() && IsBehaviourBeingDestroyed(component))
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (GameObject* gameObject = component.GetGameObjectPtr())
    {
        DestroyComponentOnGameObject(component, *gameObject, force);
        return;
    }
    // Without a game object there is no list to leave, no dependency to check and no deactivation;
    // the component is only told and then deleted, unless being told has already destroyed it.
    const int32_t instanceID = component.GetInstanceID();
    component.WillDestroyComponent();
    if (StillThere(instanceID, component))
        DeleteObjectInternal(&component);
}

// Fits the one-argument callback of the delayed calls; false keeps the dependency check in force
// for them.
void DestroyForDelayedCall(Object* object)
{
    DestroyObjectImmediately(object, false);
}

// Delayed destruction goes through the rules above once the program holds this unit.
const bool kDelayedDestroyInstalled = []
{
    // The constant exists so that this call runs during static initialisation; its value is not
    // read.
    InstallDelayedDestroyFunction(&DestroyForDelayedCall);
    return true;
}();
} // namespace

void DestroyObjectImmediately(Object* object, bool force)
{
    if (object == nullptr)
        return;
    if (!IsMainThread())
    {
        ErrorStringObject(object->GetInstanceID(), "Objects can only be destroyed from the main thread.");
        return;
    }
    if (object->Is<GameObject>())
    {
        DestroyGameObject(*static_cast<GameObject*>(object));
        return;
    }
    if (object->Is<Component>())
    {
        DestroyComponent(*static_cast<Component*>(object), force);
        return;
    }
    if (IsAssetBundle(*object))
    {
        ErrorStringObject(
            object->GetInstanceID(),
            "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
            "destroy an AssetBundle.");
        return;
    }
    // What is neither a game object, a component nor an asset bundle has no further rule here and
    // is deleted directly, whatever force says.
    DeleteObjectInternal(object);
}

bool CheckDestroyAllowed(Object* object)
{
    // Tests a single bit, so other hide flags do not matter: 65 is refused because 65 & 64 is 64,
    // while 63 passes.
    if (object == nullptr || (object->GetHideFlags() & kHideFlagDontDestroyFromScript) == 0)
        return true;
    ErrorStringObject(object->GetInstanceID(), "Destroying object \"%s\" is not allowed at this time.",
                      object->GetName());
    return false;
}

bool CanRemoveComponent(Component& component, const RuntimeTypeRecord* replacement, core::string* error)
{
    // Cleared up front so that success leaves it empty. A component that is not on a game object
    // is refused with the text still empty.
    if (error != nullptr)
        error->clear();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || GameObjectFindComponentIndex(*gameObject, &component) < 0)
        return false;
    // Compares the exact class. A subclass goes on to the dependency check, where Transform may be
    // given as its replacement.
    if (component.GetRuntimeType() == Transform::GetClassRuntimeType())
    {
        if (error != nullptr)
            FormatToString(
                *error,
                "Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                "please call 'Destroy' on the game object instead. Destroying the transform "
                "component is not allowed.",
                gameObject->GetName());
        return false;
    }
    const RuntimeTypeRecord* type = component.GetRuntimeType();
    // The component counts itself, so 1 means that it is the only one of its kind.
    size_t sameKind = 0;
    core::string dependents(kMemTempAlloc);
    for (const ComponentPair& pair : gameObject->GetComponentList())
    {
        Component* other = pair.component;
        if (other == nullptr)
            continue;
        if (IsSameKind(*other, component))
            ++sameKind;
        for (const RuntimeTypeRecord* required : GetRequiredComponentClasses(other->GetRuntimeType()))
        {
            // A requirement matters only if this component meets it and the replacement does not.
            // Replacing a Transform subclass by Transform therefore satisfies a component that
            // requires Transform, but not one that requires the subclass.
            if (!type->IsDerivedFrom(required) ||
                (replacement != nullptr && replacement->IsDerivedFrom(required)))
                continue;
            if (!dependents.empty())
                dependents.append(", ");
            dependents.append(other->GetClassName());
            // One such requirement is enough; leaving the loop keeps the same component from being
            // listed twice.
            break;
        }
    }
    // With two of the kind, one may go despite the dependents, because the other still meets their
    // requirement. With one, the text names the dependents found, separated by commas.
    if (sameKind < 2 && !dependents.empty())
    {
        if (error != nullptr)
            FormatToString(*error, "Can't remove %s because %s depends on it",
                           DependencyName(component).c_str(), dependents.c_str());
        return false;
    }
    return true;
}

bool CanRemoveComponent(Component& component)
{
    // Is<Transform> is true for Transform itself as well, but the longer overload refuses that
    // class before it looks at the replacement.
    const RuntimeTypeRecord* replacement =
        component.Is<Transform>() ? Transform::GetClassRuntimeType() : nullptr;
    return CanRemoveComponent(component, replacement, nullptr);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    if (!IsMainThread())
    {
        ErrorStringObject(gameObject.GetInstanceID(), "Objects can only be destroyed from the main thread.");
        return;
    }
    // An object already being destroyed is passed over silently, a busy one with an error. The
    // tests are repeated here because this function can also be called directly.
    if (gameObject.IsBeingDestroyed() || SkipBusyGameObject(gameObject))
        return;
    const int32_t instanceID = gameObject.GetInstanceID();
    // Deactivation comes before the marking, so its callbacks still find the subtree unmarked and
    // in place under its parent.
    if (gameObject.IsSelfActive())
    {
        GameObjectUpdateActiveState(gameObject, DeactivationMode::kGameObjectDestroyed);
        // A deactivation callback may have destroyed it already.
        if (InstanceIDMapFind(instanceID) != &gameObject || gameObject.IsBeingDestroyed())
            return;
    }
    dynamic_array<int32_t> prepared(kMemTempAlloc);
    const size_t total = PrepareSubtreeForDestroy(gameObject, prepared);
    // A marked root counts at least 1, so 0 means that not even the root was marked and nothing
    // may be detached or deleted.
    if (total == 0)
        return;
    if (Transform* transform = TransformOf(gameObject))
    {
        // Tells the subtree's systems (kind 8) and leaves the parent. A root keeps its hierarchy through
        // that: free it now, so that the transforms' own clean-ups neither dispatch again nor unlink
        // their slots one by one.
        TransformDetachFromParent(*transform);
        if (transform->GetHierarchyInternal() != nullptr && transform->GetSlotInternal() == 0)
            TransformDestroyHierarchy(*transform);
    }
    {
        // The scope closes before CleanObjectTables, so the filler's destructor has committed the
        // last batch by the time the tables are cleaned.
        DeleteBatchFiller filler(total);
        FillSubtree(gameObject, prepared, filler);
    }
    CleanObjectTables();
}
