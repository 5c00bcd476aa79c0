// Scene benchmarks. TransformGather: collecting the changed transforms of 1,000,000 transforms in
// 10,000 hierarchies of 100, a tenth of them changed, through the change dispatch's batch jobs on
// a queue of 1 or 8 workers (Engine), against the single-threaded walk the dispatch used before
// (Serial): every listed hierarchy in turn, pushing each changed transform into the output.
// DestroyHierarchy: the main thread's share of destroying 10,000 scene objects: the engine's
// hierarchy destruction of an active tree of 2,000 game objects, each with its transform and three
// components owning a heap payload (deactivation, the walk, the detach and the hand-over in delete
// batches of up to 256; destructors on the deletion thread; Engine) against deleting 10,000 objects
// that each own the same payload one by one on the main thread (InlineDelete).
// CloneHierarchy: cloning a tree of 1,000 game objects, each with its transform and one small
// component holding references into and out of the tree: the engine's clone (one hierarchy copy,
// one block stream for the component data, one remapping pass; Engine) against copying object by
// object with CopySerializedState, re-parenting each transform copy and remapping the references
// afterwards through a std::unordered_map (CopySerializedState).

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

// Outside the anonymous namespace, so that the registration constants keep external linkage.
class BenchDestroyedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchDestroyedThing, EditorExtension)
public:
    BenchDestroyedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // The object owns its blocks, so their release is part of what deleting it costs. In the
    // InlineDelete benchmark this runs on the main thread, inside the timed loop.
    ~BenchDestroyedThing() override
    {
        for (auto& block : m_Blocks)
            FREE_WITH_LABEL(kMemDefault, block);
    }
    // Filled by MakeDestroyedThings after the object is produced, and freed by the destructor.
    void* m_Blocks[4] = {};
};
// The number is the class ID that types are looked up by, so each bench class in this program
// needs one that no other registered class uses.
IMPLEMENT_OBJECT_CLASS(BenchDestroyedThing, 9601, "", kObjectClassNone)

// A component with the same payload, for the destroyed scene.
class BenchDestroyedPart : public Component
{
    DECLARE_OBJECT_CLASS(BenchDestroyedPart, Component)
public:
    BenchDestroyedPart(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // In the Engine benchmark these frees belong to the deletion thread, which is why they stay
    // out of the main thread's share.
    ~BenchDestroyedPart() override
    {
        for (auto& block : m_Blocks)
            FREE_WITH_LABEL(kMemDefault, block);
    }
    // Filled by MakeDestroyedGameObject with the same four sizes as in BenchDestroyedThing, so
    // that a part costs as much to destruct as a thing.
    void* m_Blocks[4] = {};
};
IMPLEMENT_OBJECT_CLASS(BenchDestroyedPart, 9602, "", kObjectClassNone)

// The small component of the clone benchmark: a few values and two references.
class BenchCloneComponent : public Component
{
    DECLARE_OBJECT_CLASS(BenchCloneComponent, Component)
    DECLARE_OBJECT_TRANSFER(BenchCloneComponent)
public:
    BenchCloneComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t count = 0;
    float weight = 0.0f;
    // Names the root of the tree the component belongs to, so a clone has to redirect it to its
    // own root.
    PPtr<Object> inside;
    // Names an object that is not cloned, so a clone has to keep it as it is.
    PPtr<Object> outside;
};
IMPLEMENT_OBJECT_CLASS(BenchCloneComponent, 9621, "", kObjectClassNone)

template <class TransferFunction>
void BenchCloneComponent::Transfer(TransferFunction& transfer)
{
    // One template serves copying state and remapping references alike: a field missing here would
    // be neither copied nor remapped. The base class goes first, so its data comes before these
    // fields.
    Super::Transfer(transfer);
    transfer.Transfer(count, "count");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
}
IMPLEMENT_OBJECT_TRANSFER(BenchCloneComponent)

namespace
{
constexpr int kGatherHierarchies = 10000;
constexpr int kGatherSlots = 100;
// Ten draws per hierarchy, with repeats possible, so the number of distinct changed slots is a
// little lower: about 9.6 of 100 on average, or some 95,600 in the whole scene. The "changed"
// counter reports the real figure.
constexpr int kGatherChangedPerHierarchy = 10;

// A flat tree per hierarchy (every slot a child of the root) with every slot interested in the
// benchmark's system, registered before the hierarchies so that they copy its masks.
struct GatherScene
{
    // Used as a bit position in the 64-bit interest and changed masks, so it has to be between 0
    // and 63 by the time a mask is built.
    int32_t system = kTransformChangeSystemNone;
    std::vector<TransformHierarchy*> hierarchies;
    std::vector<int32_t> changedSlots;

    GatherScene()
    {
        system = GetTransformChangeDispatch().RegisterSystem("gather", TransformChangeMask::kWorldPosition);
        // The fixed seed gives the Engine and Serial runs the same changed slots, so their
        // "changed" counters can be compared.
        std::mt19937 random(17);
        for (int i = 0; i < kGatherHierarchies; ++i)
        {
            TransformHierarchy* h = TransformHierarchyCreate(kGatherSlots, kMemTransform);
            // The slots are claimed before their arrays are filled. The constructor does not write
            // nextIndices itself, so the order SerialGather walks in comes from creating the
            // hierarchy and claiming its slots.
            TransformHierarchyClaimSlots(h, 0, kGatherSlots - 1);
            for (int32_t s = 0; s < kGatherSlots; ++s)
            {
                // Slot 0 is the root, marked by parent -1; slots 1 to 99 name it as their parent.
                // A subtree size counts the slot itself, hence 100 for the root and 1 for a leaf.
                h->parentIndices[s] = s == 0 ? -1 : 0;
                h->subtreeSizes[s] = s == 0 ? kGatherSlots : 1;
                h->interestMasks[s] = uint64_t(1) << system;
            }
            // The combined mask is the union of the slot masks. As every slot has the same single
            // bit, that bit is the union.
            h->combinedInterestMask = uint64_t(1) << system;
            hierarchies.push_back(h);
            // The draws lie flat in one array: entry i * 10 + c is draw c of hierarchy i, so
            // hierarchy 3 owns entries 30 to 39. Mark and the serial benchmark index it this way.
            for (int c = 0; c < kGatherChangedPerHierarchy; ++c)
                changedSlots.push_back(static_cast<int32_t>(random() % kGatherSlots));
        }
    }
    ~GatherScene()
    {
        // The hierarchies still carry the system's bit in their masks, so they go before the
        // system is unregistered.
        for (TransformHierarchy* h : hierarchies)
            TransformHierarchyDestroy(h);
        GetTransformChangeDispatch().UnregisterSystem(&system);
    }
    // Marks the tenth and lists every hierarchy at the dispatch.
    void Mark()
    {
        const uint64_t bit = uint64_t(1) << system;
        for (size_t i = 0; i < hierarchies.size(); ++i)
        {
            for (int c = 0; c < kGatherChangedPerHierarchy; ++c)
                TransformHierarchySetChangedBits(hierarchies[i],
                                                 changedSlots[i * kGatherChangedPerHierarchy + c], bit, true);
            // Listed once per iteration, after its slots are marked, so the dispatch finds the
            // changed bits already set.
            GetTransformChangeDispatch().QueueHierarchy(hierarchies[i]);
        }
    }
};

void BM_TransformGather_Engine(benchmark::State& state)
{
    // The job system has to exist before the queue and outlive it; the inner scope ends the
    // queue's life before the stop and destroy calls below.
    JobSystemCreate();
    {
        // range(0) is the worker count, 1 or 8, given by the Arg calls at the registration.
        JobQueue queue(static_cast<int>(state.range(0)), kJobWorkerTempAllocatorSize, kJobNoProcessorAffinity,
                       JobQueueFlags::kNone, "Gather Benchmark", "Gather Worker");
        GetTransformChangeDispatch().SetJobQueue(&queue);
        GatherScene scene;
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        for (auto _ : state)
        {
            // Marking and emptying the output happen off the clock, so the gather alone is timed.
            // The marks must be set again each time because the gather clears them.
            state.PauseTiming();
            scene.Mark();
            changed.resize(0);
            state.ResumeTiming();
            GetTransformChangeDispatch().GetAndClearChangedTransforms(scene.system, changed);
            benchmark::DoNotOptimize(changed.data());
        }
        // Counts the last iteration. The same slots are marked each time, so it holds for the
        // others too.
        state.counters["changed"] = static_cast<double>(changed.size());
        // The dispatch lets go of the queue before the queue shuts down, or it would keep a
        // pointer to a dead local. The scene is destroyed after this, at the closing brace, when
        // no queue is set any more.
        GetTransformChangeDispatch().SetJobQueue(nullptr);
        queue.Shutdown(JobQueueQuitMode::kStopNow);
    }
    JobSystemStop();
    JobSystemDestroy();
}

// The walk the dispatch made before it used batch jobs, over the same listed hierarchies.
size_t SerialGather(std::vector<TransformHierarchy*>& listed, uint64_t bit,
                    dynamic_array<TransformAccess>& output)
{
    size_t appended = 0;
    // Walking backwards makes the swap removal below work: the last entry, moved into place i, has
    // already been visited. With three entries and i = 1, entry 2 moves to place 1 and the walk
    // goes on at 0, so nothing is skipped.
    for (size_t i = listed.size(); i-- > 0;)
    {
        TransformHierarchy* h = listed[i];
        // Waits for jobs that still work on this hierarchy before its masks are read and written.
        SyncFence(h->fence);
        // No slot has a change for this system. The hierarchy stays listed, since the bits of
        // another system may have put it there.
        if ((h->combinedChangedMask & bit) == 0)
            continue;
        uint64_t combined = 0;
        size_t steps = 0;
        // Follows the linked slot order from the root until a negative index. The step count is
        // capped at the capacity, so the loop ends even if the links formed a cycle.
        for (int32_t s = 0; s >= 0 && steps < h->capacity; s = h->nextIndices[s], ++steps)
        {
            if (h->changedMasks[s] & bit)
            {
                output.push_back(TransformAccess{h, s});
                ++appended;
                // Clears this system's bit alone: a mask of 101 in binary, gathered for bit 001,
                // keeps 100 for the other system.
                h->changedMasks[s] &= ~bit;
            }
            // Taken after the clearing, so the union holds just what is still waiting for other
            // systems.
            combined |= h->changedMasks[s];
        }
        h->combinedChangedMask = combined;
        // Nothing is left for any system, so the entry is dropped by overwriting it with the last
        // one. With the benchmark's single system this empties the whole list.
        if (combined == 0)
        {
            listed[i] = listed.back();
            listed.pop_back();
        }
    }
    return appended;
}

void BM_TransformGather_Serial(benchmark::State& state)
{
    GatherScene scene;
    const uint64_t bit = uint64_t(1) << scene.system;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    std::vector<TransformHierarchy*> listed;
    for (auto _ : state)
    {
        // The slots are marked here rather than through Mark, which would also queue the
        // hierarchies at the dispatch; this benchmark keeps a list of its own.
        state.PauseTiming();
        for (size_t i = 0; i < scene.hierarchies.size(); ++i)
            for (int c = 0; c < kGatherChangedPerHierarchy; ++c)
                TransformHierarchySetChangedBits(
                    scene.hierarchies[i], scene.changedSlots[i * kGatherChangedPerHierarchy + c], bit, true);
        // SerialGather removes the hierarchies it finishes, so the list is copied afresh for each
        // iteration.
        listed = scene.hierarchies;
        changed.resize(0);
        state.ResumeTiming();
        SerialGather(listed, bit, changed);
        benchmark::DoNotOptimize(changed.data());
    }
    state.counters["changed"] = static_cast<double>(changed.size());
}
// Matches the other side's count: 2,000 game objects of five objects each.
constexpr size_t kDestroyedObjects = 10000;

// The scene classes every object benchmark needs (registered by the first caller) and a benchmark's
// own classes, numbered together.
void RegisterSceneBenchClasses(std::initializer_list<bool (*)()> own)
{
    CreateObjectTablesAndTypeRegistry();
    // Both answers are taken before anything is registered, because a lookup afterwards would find
    // the type. They decide at the end whether InitializeClass is due, so a second caller does not
    // run it again.
    const bool gameObject = FindRuntimeTypeByID(kGameObjectClassID) == nullptr;
    const bool transform = FindRuntimeTypeByID(kTransformClassID) == nullptr;
    // Base classes are registered before the classes derived from them: EditorExtension, then
    // Component, then the game object and the transform, and last the benchmark's own.
    if (FindRuntimeTypeByID(18) == nullptr)
        EditorExtension::RegisterClass("Core");
    if (FindRuntimeTypeByID(kComponentClassID) == nullptr)
        Component::RegisterClass("Core");
    if (gameObject)
        GameObject::RegisterGameObjectClass("Core");
    if (transform)
        Transform::RegisterTransformClass("Core");
    for (bool (*registerClass)() : own)
        registerClass();
    // Runs once all types of this call are registered, and before the class initialisers, which
    // come last.
    InitializeAllRuntimeTypes();
    if (gameObject)
        GameObject::InitializeClass();
    if (transform)
        Transform::InitializeClass();
}

void EnsureDestroyedThingRegistered()
{
    // Everything both destroy benchmarks need, numbered once (the registry numbers new classes
    // once only).
    static const bool registered = []
    {
        RegisterSceneBenchClasses({[] { return BenchDestroyedThing::RegisterClass("Core"); },
                                   [] { return BenchDestroyedPart::RegisterClass("Core"); }});
        return true;
    }();
    (void)registered;
}

std::vector<Object*> MakeDestroyedThings()
{
    std::vector<Object*> objects;
    objects.reserve(kDestroyedObjects);
    for (size_t i = 0; i < kDestroyedObjects; ++i)
    {
        auto* thing = static_cast<BenchDestroyedThing*>(ProduceObjectFromType(
            nullptr, BenchDestroyedThing::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // The blocks are 64, 128, 256 and 512 bytes, 960 in all, and belong to the object from
        // here on.
        for (size_t b = 0; b < 4; ++b)
            thing->m_Blocks[b] = MALLOC_WITH_LABEL(kMemDefault, 64 << b);
        objects.push_back(thing);
    }
    return objects;
}

// Each game object stands for five objects (itself, its transform and three parts), so 2,000 of
// them make the 10,000 that kDestroyedObjects names.
constexpr int kDestroyedGameObjects = 2000;
constexpr int kDestroyedGroups = 19;
constexpr int kDestroyedPartsPerGameObject = 3;

// Builds one inactive game object: the transform is attached first, then the parts, and the parent
// is set last. Activation is left to MakeDestroyedScene, once the whole tree stands.
GameObject* MakeDestroyedGameObject(Transform* parent)
{
    auto* go = static_cast<GameObject*>(ProduceObjectFromType(nullptr, GameObject::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    auto* t = static_cast<Transform*>(ProduceObjectFromType(nullptr, Transform::GetClassRuntimeType(), 0,
                                                            kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    GameObjectAddComponentInternal(*go, t);
    for (int p = 0; p < kDestroyedPartsPerGameObject; ++p)
    {
        auto* part = static_cast<BenchDestroyedPart*>(ProduceObjectFromType(
            nullptr, BenchDestroyedPart::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // The same 960 bytes as a BenchDestroyedThing holds. Within this scene it is the parts
        // that carry the payload, 6,000 of the 10,000 objects.
        for (size_t b = 0; b < 4; ++b)
            part->m_Blocks[b] = MALLOC_WITH_LABEL(kMemDefault, 64 << b);
        GameObjectAddComponentInternal(*go, part);
    }
    if (parent != nullptr)
        TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays);
    return go;
}

// A root, 19 groups under it and the other game objects spread over the groups; all active.
GameObject* MakeDestroyedScene()
{
    std::vector<GameObject*> made;
    GameObject* root = MakeDestroyedGameObject(nullptr);
    made.push_back(root);
    std::vector<Transform*> groups;
    for (int g = 0; g < kDestroyedGroups; ++g)
    {
        made.push_back(MakeDestroyedGameObject(static_cast<Transform*>(GameObjectGetTransform(*root))));
        groups.push_back(static_cast<Transform*>(GameObjectGetTransform(*made.back())));
    }
    // The groups take turns by i % 19. The 1,980 remaining game objects do not divide evenly, so
    // four groups get 105 children and the other fifteen get 104.
    for (int i = 1 + kDestroyedGroups; i < kDestroyedGameObjects; ++i)
        made.push_back(MakeDestroyedGameObject(groups[size_t(i) % groups.size()]));
    // Parents come before their children in `made`, so going backwards activates the leaves first,
    // then the groups and the root last. No object has an active parent at the moment it is
    // activated.
    for (size_t i = made.size(); i-- > 0;)
        GameObjectActivate(*made[i]);
    return root;
}

void BM_DestroyHierarchy_Engine(benchmark::State& state)
{
    EnsureDestroyedThingRegistered();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeDestroyedScene();
        // Started anew in each iteration because the stop below ends it; both calls are off the
        // clock.
        StartBatchDeleteThread();
        state.ResumeTiming();
        // The only timed call: one destruction of the root that takes the whole tree with it.
        DestroyObjectImmediately(root);
        state.PauseTiming();
        StopBatchDeleteThread(); // waits for the destructors, off the clock
        state.ResumeTiming();
    }
    // The 2 stands for the game object and its transform: 2,000 * (2 + 3) = 10,000 items per
    // iteration, the same as InlineDelete reports, so the two rates compare directly.
    state.SetItemsProcessed(
        int64_t(state.iterations() * kDestroyedGameObjects * (2 + kDestroyedPartsPerGameObject)));
}

void BM_DestroyHierarchy_InlineDelete(benchmark::State& state)
{
    EnsureDestroyedThingRegistered();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeDestroyedThings();
        state.ResumeTiming();
        // Destructor and frees run right here, one object after another. The things belong to no
        // hierarchy, so there is no deactivation or detaching to pay for.
        for (Object* object : objects)
            DeleteObjectInternal(object);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kDestroyedObjects));
}
constexpr int kCloneGroups = 9;
constexpr int kClonePerGroup = 110;
// 1 + 9 * (1 + 110) = 1,000, the root and each group counted along with the leaves.
constexpr size_t kCloneGameObjects = 1 + kCloneGroups * (1 + kClonePerGroup);

// Registers what the clone benchmark needs beside whatever other benchmarks registered.
void EnsureCloneClassesRegistered()
{
    // The benchmark function may be entered several times while the library settles on an
    // iteration count; the static runs the registration on the first entry only.
    static const bool registered = []
    {
        RegisterSceneBenchClasses({[] { return BenchCloneComponent::RegisterClass("Core"); }});
        return true;
    }();
    (void)registered;
}

template <class T>
T* ProduceBench(const RuntimeTypeRecord* type = T::GetClassRuntimeType())
{
    // `type` decides which class is produced, T just the pointer handed back. CopyObjectByObject
    // relies on this: it asks for a Component and passes the runtime type of the source. The type
    // must therefore be T or derived from it.
    return static_cast<T*>(ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault));
}

// A root with 9 groups of 110 leaves, every game object with a transform and a component whose
// references name the root (inside) and an object outside the tree.
struct CloneScene
{
    // Stays null until the constructor has made the root, and Make depends on that.
    GameObject* root = nullptr;
    // Made before the tree, since Make stores a reference to it in each component.
    GameObject* outsider = nullptr;

    Transform* Make(const char* name, Transform* parent, int32_t index)
    {
        GameObject* go = ProduceBench<GameObject>();
        go->SetName(name);
        Transform* t = ProduceBench<Transform>();
        t->Reset();
        t->SetSerializedTRS(Vector3f(float(index), 0, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
        GameObjectAddComponentInternal(*go, t);
        if (parent != nullptr)
            TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays);
        auto* c = ProduceBench<BenchCloneComponent>();
        // The values come from the running index, so the components differ from each other; index
        // 5 gives count 5 and weight 2.5.
        c->count = index;
        c->weight = float(index) * 0.5f;
        // While the root itself is being made, `root` is still null and the component refers to
        // its own game object, which is the root. So the rule that "inside" names the root holds
        // for the first object too.
        c->inside = PPtr<Object>(root != nullptr ? root : go);
        c->outside = PPtr<Object>(outsider);
        GameObjectAddComponentInternal(*go, c);
        GameObjectActivate(*go);
        return t;
    }
    CloneScene()
    {
        outsider = ProduceBench<GameObject>();
        Transform* r = Make("Root", nullptr, 0);
        // Must be set before the groups are made, or their components would refer to themselves
        // instead of the root.
        root = &r->GetGameObject();
        // The root has index 0. The first group gets 1 and its leaves 2 to 111, the second group
        // 112, and so on up to 999 for the last leaf.
        int32_t index = 1;
        for (int g = 0; g < kCloneGroups; ++g)
        {
            Transform* group = Make("Group", r, index++);
            for (int i = 0; i < kClonePerGroup; ++i)
                Make("Leaf", group, index++);
        }
    }
};

// Whether the copy's references were remapped: the root's and a leaf's "inside" name the copy's
// root, "outside" still names the object outside the tree.
bool IsRemappedCopy(GameObject& copy, const CloneScene& scene)
{
    Transform* root = static_cast<Transform*>(GameObjectGetTransform(copy));
    // The tests run left to right, so the child count is read only once the transform is known to
    // exist. Nine children are required before GetChild(0) is used below.
    if (&copy == scene.root || root == nullptr || root->GetChildrenCount() != size_t(kCloneGroups))
        return false;
    // A sample of two: the root, whose reference points to itself, and the first leaf of the first
    // group, whose reference points two levels up.
    for (GameObject* go : {&copy, &root->GetChild(0)->GetChild(0)->GetGameObject()})
    {
        auto* c = static_cast<BenchCloneComponent*>(
            GameObjectQueryComponent(*go, BenchCloneComponent::GetClassRuntimeType()));
        // References are compared by instance ID, against the copy's own root and against the
        // scene's outsider.
        if (c == nullptr || c->inside.GetInstanceID() != copy.GetInstanceID() ||
            c->outside.GetInstanceID() != scene.outsider->GetInstanceID())
            return false;
    }
    return true;
}

// Deletes a clone (or the scene): hierarchy first, then every object of the tree on its own.
void DestroyCloneTree(GameObject& root)
{
    Transform* top = static_cast<Transform*>(GameObjectGetTransform(root));
    // An explicit stack replaces recursion. The whole tree is collected before anything is taken
    // apart, because the walk needs the child lists and the links to the game objects.
    std::vector<Transform*> stack{top};
    std::vector<Object*> objects;
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        for (Transform* c : t->GetChildrenInternal())
            stack.push_back(c);
        GameObject& go = t->GetGameObject();
        // The component list contains the transform as well, so the transforms need no separate
        // entry.
        for (const ComponentPair& pair : go.GetComponentList())
            objects.push_back(pair.component);
        objects.push_back(&go);
    }
    // The hierarchy is torn down while its transforms still exist and are linked; their parent and
    // child links are cleared only afterwards.
    TransformDestroyHierarchy(*top);
    for (Object* o : objects)
    {
        if (o->Is<Transform>())
        {
            auto* t = static_cast<Transform*>(o);
            t->SetParentInternal(nullptr);
            t->GetChildrenInternal().clear();
        }
        // The list holds components and game objects and nothing else, so whatever is not a
        // component can be cast to a game object.
        if (o->Is<Component>())
            static_cast<Component*>(o)->SetGameObjectInternal(nullptr);
        else
            static_cast<GameObject*>(o)->GetComponentList().clear();
    }
    // A pass of its own: by now no object in the tree refers to another through parent, child or
    // component links, so the order of deletion does not matter.
    for (Object* o : objects)
        DeleteObjectInternal(o);
    CleanObjectTables(); // the deleted markers would otherwise slow every later insertion
}

void BM_CloneHierarchy_Engine(benchmark::State& state)
{
    EnsureCloneClassesRegistered();
    CloneScene scene;
    for (auto _ : state)
    {
        Object* copy = CloneObject(scene.root);
        // Checking and destroying the clone are off the clock; CloneObject alone is timed.
        state.PauseTiming();
        if (copy == nullptr || !IsRemappedCopy(*static_cast<GameObject*>(copy), scene))
        {
            state.SkipWithError("the clone failed");
            // A clone that failed the check is still destroyed before leaving the loop, and the
            // scene is cleaned up below as usual.
            if (copy != nullptr)
                DestroyCloneTree(*static_cast<GameObject*>(copy));
            break;
        }
        // Removing the clone each time keeps the number of live objects the same at the start of
        // every iteration.
        DestroyCloneTree(*static_cast<GameObject*>(copy));
        state.ResumeTiming();
    }
    DestroyCloneTree(*scene.root);
    // The outsider hangs in no tree, so destroying the scene does not reach it.
    DeleteObjectInternal(scene.outsider);
    state.SetItemsProcessed(int64_t(state.iterations() * kCloneGameObjects));
}

class MapRemapFunctor : public GenerateIDFunctor
{
public:
    explicit MapRemapFunctor(const std::unordered_map<int32_t, int32_t>& map) : m_Map(map) {}
    // An ID without an entry comes back unchanged, which is how references to objects outside the
    // tree survive the remapping.
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        auto found = m_Map.find(id);
        return found != m_Map.end() ? found->second : id;
    }

private:
    // Held by reference: the map must outlive the functor and sees entries added after its
    // construction.
    const std::unordered_map<int32_t, int32_t>& m_Map;
};

// Object by object: each copy produced and given its source's state, each transform copy parented
// below the copy of its source's parent, then every copy's references remapped.
GameObject* CopyObjectByObject(GameObject& root)
{
    // Source instance ID to copy instance ID, for game objects and components alike. It must be
    // complete before the remapping pass.
    std::unordered_map<int32_t, int32_t> map;
    std::vector<Object*> copies;
    struct Item
    {
        Transform* source;
        // The transform already made for the source's parent, or null for the root.
        Transform* copyParent;
    };
    std::vector<Item> stack{{static_cast<Transform*>(GameObjectGetTransform(root)), nullptr}};
    GameObject* result = nullptr;
    while (!stack.empty())
    {
        const Item item = stack.back();
        stack.pop_back();
        GameObject& source = item.source->GetGameObject();
        GameObject* go = ProduceBench<GameObject>();
        map[source.GetInstanceID()] = go->GetInstanceID();
        // The root is popped first, so the first game object produced is the result.
        if (result == nullptr)
            result = go;
        // The component list first, so that the game object's consistency check finds its transform.
        for (const ComponentPair& pair : source.GetComponentList())
            GameObjectAppendComponentPair(
                *go, static_cast<Component*>(ProduceBench<Component>(pair.component->GetRuntimeType())));
        CopySerializedState(source, *go);
        Transform* copyTransform = nullptr;
        // The copy's list was filled in the source's order, so index i names the same component on
        // both sides.
        for (size_t i = 0; i < source.GetComponentCount(); ++i)
        {
            Component* original = source.GetComponentList()[i].component;
            Component* c = go->GetComponentList()[i].component;
            CopySerializedState(*original, *c);
            map[original->GetInstanceID()] = c->GetInstanceID();
            copies.push_back(c);
            // The copied transform is needed twice below: to be parented itself, and as the parent
            // handed on to the children.
            if (original == item.source)
                copyTransform = static_cast<Transform*>(c);
        }
        // The root has no parent copy and stays a root. For the others the state is copied first,
        // and the parenting mode keeps the local position that came with it.
        if (item.copyParent != nullptr)
            TransformSetParent(*copyTransform, item.copyParent, TransformSetParentMode::kLocalPositionStays);
        Transform::TransformList& children = item.source->GetChildrenInternal();
        // Pushed backwards so that they are popped in order: children A, B, C go on as C, B, A,
        // and A is handled first. The copies are thus attached in the source's child order.
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back({children[i], copyTransform});
    }
    // Remapping waits until the loop is done, since a component may refer to an object whose copy
    // is made later and has no entry before that.
    MapRemapFunctor functor(map);
    ReferenceRemapTransfer remap(kTransferCopyState, true, &functor);
    // `copies` holds components only. The component lists of the copied game objects were built
    // from the new components and need no remapping here.
    for (Object* copy : copies)
        copy->VirtualTransfer(remap);
    core::string name(result->GetName());
    name.append("(Clone)");
    result->SetName(name.c_str());
    return result;
}

void BM_CloneHierarchy_CopySerializedState(benchmark::State& state)
{
    EnsureCloneClassesRegistered();
    CloneScene scene;
    for (auto _ : state)
    {
        GameObject* copy = CopyObjectByObject(*scene.root);
        state.PauseTiming();
        if (!IsRemappedCopy(*copy, scene))
        {
            state.SkipWithError("the copy failed");
            DestroyCloneTree(*copy);
            break;
        }
        // Destroyed by the same helper as in the Engine run, also off the clock, so both start
        // each iteration from the same state.
        DestroyCloneTree(*copy);
        state.ResumeTiming();
    }
    DestroyCloneTree(*scene.root);
    DeleteObjectInternal(scene.outsider);
    state.SetItemsProcessed(int64_t(state.iterations() * kCloneGameObjects));
}
} // namespace

// Without UseRealTime the library goes by the CPU time of the calling thread, which suits a
// benchmark of the main thread's share.
BENCHMARK(BM_DestroyHierarchy_Engine)->Name("BM_DestroyHierarchy/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyHierarchy_InlineDelete)
    ->Name("BM_DestroyHierarchy/InlineDelete")
    ->Unit(benchmark::kMillisecond);

// Real time is used because the gathering runs on the queue's workers, whose CPU time is not
// counted for the calling thread. Each Arg becomes range(0), the worker count.
BENCHMARK(BM_TransformGather_Engine)
    ->Name("BM_TransformGather/Engine")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Also on real time, so that it is read against the Engine runs on the same clock.
BENCHMARK(BM_TransformGather_Serial)
    ->Name("BM_TransformGather/Serial")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_CloneHierarchy_Engine)->Name("BM_CloneHierarchy/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneHierarchy_CopySerializedState)
    ->Name("BM_CloneHierarchy/CopySerializedState")
    ->Unit(benchmark::kMillisecond);

// ---- UnloadUnused: the mark phase of the unused-asset collection over 100,000 objects ----
// 10,000 scene game objects with a transform, a mesh filter and a mesh renderer; 20,000 materials
// (half of them used) each naming a shader and two textures; 1,000 shaders; 39,000 textures and
// meshes. Engine: the collector's direct paths (classes without references not visited); GenericRemap:
// every object through its reference-remapping transfer. Only the MarkObjects phase is timed.

class BenchUnusedLeaf : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchUnusedLeaf, EditorExtension)
    DECLARE_OBJECT_TRANSFER(BenchUnusedLeaf)
public:
    BenchUnusedLeaf(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // A leaf has plain numbers and no references, so there is nothing to follow from it. Shaders,
    // textures and meshes are all leaves in this scene.
    bool SkipsDependencyTracking() const override { return true; }
    int32_t width = 0;
    int32_t height = 0;
};
IMPLEMENT_OBJECT_CLASS(BenchUnusedLeaf, 9631, "", kObjectClassNone)

class BenchUnusedMaterial : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchUnusedMaterial, EditorExtension)
    DECLARE_OBJECT_TRANSFER(BenchUnusedMaterial)
public:
    BenchUnusedMaterial(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    PPtr<Object> shader;
    dynamic_array<PPtr<Object>> textures;
    // Plain data that the generic path transfers along with the references; the direct path,
    // through kBenchMaterialServices, asks for the shader and the textures only.
    float values[4] = {};
};
IMPLEMENT_OBJECT_CLASS(BenchUnusedMaterial, 9632, "", kObjectClassNone)

class BenchUnusedFilter : public Component
{
    DECLARE_OBJECT_CLASS(BenchUnusedFilter, Component)
    DECLARE_OBJECT_TRANSFER(BenchUnusedFilter)
public:
    BenchUnusedFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    PPtr<Object> mesh;
};
IMPLEMENT_OBJECT_CLASS(BenchUnusedFilter, 9633, "", kObjectClassNone)

// Carries the mesh renderer's class ID, which the collector's direct path is keyed on.
class BenchUnusedRenderer : public Component
{
    DECLARE_OBJECT_CLASS(BenchUnusedRenderer, Component)
    DECLARE_OBJECT_TRANSFER(BenchUnusedRenderer)
public:
    BenchUnusedRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    dynamic_array<PPtr<Object>> materials;
    // The service below reads kRendererFurtherReferenceCount entries from this array, so its size
    // has to keep up with that constant. The scene leaves both references unset.
    PPtr<Object> further[2];
    int32_t sortingOrder = 0;
};
IMPLEMENT_OBJECT_CLASS(BenchUnusedRenderer, 23, "", kObjectClassNone)

template <class TransferFunction>
void BenchUnusedLeaf::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(height, "m_Height");
}
template <class TransferFunction>
void BenchUnusedMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(shader, "m_Shader");
    transfer.Transfer(textures, "m_Textures");
    for (float& value : values)
        transfer.Transfer(value, "value");
}
template <class TransferFunction>
void BenchUnusedFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(mesh, "m_Mesh");
}
template <class TransferFunction>
void BenchUnusedRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(materials, "m_Materials");
    // The two entries are transferred one by one, each under its own name, unlike the materials,
    // which go as one array.
    transfer.Transfer(further[0], "m_StaticBatchRoot");
    transfer.Transfer(further[1], "m_ProbeAnchor");
    transfer.Transfer(sortingOrder, "m_SortingOrder");
}
IMPLEMENT_OBJECT_TRANSFER(BenchUnusedLeaf)
IMPLEMENT_OBJECT_TRANSFER(BenchUnusedMaterial)
IMPLEMENT_OBJECT_TRANSFER(BenchUnusedFilter)
IMPLEMENT_OBJECT_TRANSFER(BenchUnusedRenderer)

namespace
{
// Initialised by position: the type, then the getter and the setter of the mesh reference.
// GetClassRuntimeType is called before the class is registered, so registration has to keep the
// same type record.
const MeshFilterServices kBenchFilterServices = {
    BenchUnusedFilter::GetClassRuntimeType(),
    [](const Object& filter) { return static_cast<const BenchUnusedFilter&>(filter).mesh.GetInstanceID(); },
    [](Object& filter, int32_t mesh) { static_cast<BenchUnusedFilter&>(filter).mesh.SetInstanceID(mesh); },
};
const RendererServices kBenchRendererServices = {
    BenchUnusedRenderer::GetClassRuntimeType(),
    [](const Object& r) { return static_cast<const BenchUnusedRenderer&>(r).materials.size(); },
    [](const Object& r, size_t i)
    { return static_cast<const BenchUnusedRenderer&>(r).materials[i].GetInstanceID(); },
    [](Object& r, int32_t material, size_t i)
    {
        auto& materials = static_cast<BenchUnusedRenderer&>(r).materials;
        // Grows the array when the index lies past its end: setting index 2 on a renderer with one
        // material makes the size 3, with a default reference at index 1.
        if (materials.size() <= i)
            materials.resize(i + 1);
        materials[i].SetInstanceID(material);
    },
    [](const Object& r, int32_t (&references)[kRendererFurtherReferenceCount])
    {
        for (size_t i = 0; i < kRendererFurtherReferenceCount; ++i)
            references[i] = static_cast<const BenchUnusedRenderer&>(r).further[i].GetInstanceID();
    },
};
// Getters only. The order follows the struct: type, shader, number of textures, texture by index.
const MaterialServices kBenchMaterialServices = {
    BenchUnusedMaterial::GetClassRuntimeType(),
    [](const Object& m) { return static_cast<const BenchUnusedMaterial&>(m).shader.GetInstanceID(); },
    [](const Object& m) { return static_cast<const BenchUnusedMaterial&>(m).textures.size(); },
    [](const Object& m, size_t i)
    { return static_cast<const BenchUnusedMaterial&>(m).textures[i].GetInstanceID(); },
};

// Four objects per scene object (game object, transform, filter, renderer) make 40,000; with
// 20,000 materials, 1,000 shaders and 39,000 leaves the total is 100,000.
constexpr int kUnusedSceneObjects = 10000;
constexpr int kUnusedMaterials = 20000;
constexpr int kUnusedShaders = 1000;
constexpr int kUnusedLeaves = 39000;

void EnsureUnusedClassesRegistered()
{
    static const bool registered = []
    {
        RegisterSceneBenchClasses({[] { return BenchUnusedLeaf::RegisterClass("Core"); },
                                   [] { return BenchUnusedMaterial::RegisterClass("Core"); },
                                   [] { return BenchUnusedFilter::RegisterClass("Core"); },
                                   [] { return BenchUnusedRenderer::RegisterClass("Core"); }});
        // The service tables are set once, after the classes are registered, and stay in place for
        // the rest of the process. They are constants at namespace scope, so the pointers remain
        // valid.
        SetMeshFilterServices(&kBenchFilterServices);
        SetRendererServices(&kBenchRendererServices);
        SetMaterialServices(&kBenchMaterialServices);
        return true;
    }();
    (void)registered;
}

struct UnusedScene
{
    std::vector<Object*> objects;

    template <class T>
    T* Add()
    {
        T* object = ProduceBench<T>();
        // Everything made through Add is listed here in creation order; the destructor relies on
        // the list being complete.
        objects.push_back(object);
        return object;
    }
    UnusedScene()
    {
        std::vector<Object*> shaders, leaves, materials;
        for (int i = 0; i < kUnusedShaders; ++i)
            shaders.push_back(Add<BenchUnusedLeaf>());
        for (int i = 0; i < kUnusedLeaves; ++i)
            leaves.push_back(Add<BenchUnusedLeaf>());
        // The fixed seed builds the same references for both visit modes, so the "unused" counters
        // of the two benchmarks should agree.
        std::mt19937 random(7);
        for (int i = 0; i < kUnusedMaterials; ++i)
        {
            auto* material = Add<BenchUnusedMaterial>();
            material->shader = PPtr<Object>(shaders[random() % shaders.size()]);
            // Two independent draws from the pool that also supplies the meshes, so a leaf may
            // serve several users, or the same material twice.
            material->textures.push_back(PPtr<Object>(leaves[random() % leaves.size()]));
            material->textures.push_back(PPtr<Object>(leaves[random() % leaves.size()]));
            materials.push_back(material);
        }
        for (int i = 0; i < kUnusedSceneObjects; ++i)
        {
            GameObject* go = Add<GameObject>();
            GameObjectAddComponentInternal(*go, Add<Transform>());
            auto* filter = Add<BenchUnusedFilter>();
            filter->mesh = PPtr<Object>(leaves[random() % leaves.size()]);
            GameObjectAddComponentInternal(*go, filter);
            auto* renderer = Add<BenchUnusedRenderer>();
            // Scene object i uses material 2 * i: the even ones from 0 to 19,998 are referenced
            // and the 10,000 odd ones are not.
            renderer->materials.push_back(PPtr<Object>(materials[size_t(i) * 2]));
            GameObjectAddComponentInternal(*go, renderer);
        }
    }
    ~UnusedScene()
    {
        // Links between game objects and components are cut for all objects before the first
        // deletion. No transform here was given a parent, so there are no parent or child links to
        // undo, unlike in DestroyCloneTree.
        for (Object* object : objects)
        {
            // The list also holds leaves and materials, which are neither components nor game
            // objects, so both kinds are tested and the rest is left alone.
            if (object->Is<Component>())
                static_cast<Component*>(object)->SetGameObjectInternal(nullptr);
            else if (object->Is<GameObject>())
                static_cast<GameObject*>(object)->GetComponentList().clear();
        }
        for (Object* object : objects)
            DeleteObjectInternal(object);
    }
};

void RunUnusedMark(benchmark::State& state, UnusedAssetVisitMode mode)
{
    EnsureUnusedClassesRegistered();
    UnusedScene scene;
    size_t unused = 0;
    double setupMs = 0;
    for (auto _ : state)
    {
        UnloadUnusedAssetsResult timings;
        // The scene is reused by the next iteration and deleted by its own destructor, so this
        // call has to leave the objects alive; it reports how many are unused and the time of each
        // phase.
        unused = FindUnusedAssets(UnloadUnusedAssetsOptions::kNone, mode, nullptr, &timings);
        // The library expects seconds, the collector reports milliseconds: 12.5 ms becomes 0.0125.
        state.SetIterationTime(timings.markObjectsMs / 1000.0);
        setupMs += timings.findLiveObjectsMs + timings.createObjectMappingMs;
    }
    // The untimed phases before marking (FindLiveObjects, CreateObjectMapping), per iteration.
    state.counters["setup_ms"] = setupMs / static_cast<double>(state.iterations());
    // The size of the scene, next to which the "unused" count of the last iteration can be read.
    state.counters["objects"] = static_cast<double>(scene.objects.size());
    state.counters["unused"] = static_cast<double>(unused);
}

void BM_UnloadUnused_Engine(benchmark::State& state)
{
    RunUnusedMark(state, UnusedAssetVisitMode::kDirectPaths);
}

void BM_UnloadUnused_GenericRemap(benchmark::State& state)
{
    RunUnusedMark(state, UnusedAssetVisitMode::kGenericTransferOnly);
}
} // namespace

// UseManualTime makes the library use the values from SetIterationTime. Without it the phases
// before marking would be part of the reported time.
BENCHMARK(BM_UnloadUnused_Engine)
    ->Name("BM_UnloadUnused/Engine")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_UnloadUnused_GenericRemap)
    ->Name("BM_UnloadUnused/GenericRemap")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK_MAIN();
