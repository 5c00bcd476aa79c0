/*
 * Drives immediate, delayed and batched object destruction against a small registered type world,
 * and checks log texts, callback order, live object counts and the thread that runs the
 * destructors. Probe components append their callbacks to a shared event list and count their
 * destructors, while a batch observer notes what each deletion batch held. The fixture builds the
 * type registry and object tables before a test and tears them down after it, ending with a check
 * that no object is left alive. Tests therefore either register what they create for clean-up or
 * delete it themselves. Destructor counts and batch records are read after the deletion thread has
 * stopped, except where a test looks for work done inline. A derived fixture writes a scene to a
 * file, loads it back and destroys it root by root.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Callback log in the order the callbacks ran. Tests compare it as a whole sequence, so a missing,
// extra or reordered callback fails.
std::vector<std::string> gEvents;
// Atomic because probe destructors may run on the deletion thread as well as on the main thread.
std::atomic<int> gProbesDestroyed{0};
std::atomic<int> gProbesDestroyedOnMain{0};
// While set, a probe's destructor waits: holds the deletion thread at a known point.
std::atomic<bool> gHoldProbeDestructor{false};

// Records its deactivations and destruction notices; may run one action from either callback.
class DestroyProbe : public Component
{
    DECLARE_OBJECT_CLASS(DestroyProbe, Component)
    DECLARE_OBJECT_TRANSFER(DestroyProbe)
public:
    DestroyProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    ~DestroyProbe() override
    {
        // Counted before the wait below, so a probe that is being held already shows up in the
        // counters.
        ++gProbesDestroyed;
        if (IsMainThread())
            ++gProbesDestroyedOnMain;
        while (gHoldProbeDestructor.load())
            std::this_thread::yield();
    }
    void Deactivate(DeactivationMode mode) override
    {
        // The mode becomes part of the text, so a test can tell the kinds apart: a component
        // destroyed by itself logs "Deactivate1", one that goes with its hierarchy logs
        // "Deactivate2". The entry is written before the action runs, so events of a nested
        // destroy follow it.
        gEvents.push_back(std::string(GetName()) + ".Deactivate" + std::to_string(int(mode)));
        Run(onDeactivate);
    }
    void WillDestroyComponent() override
    {
        gEvents.push_back(std::string(GetName()) + ".WillDestroy");
        Run(onWillDestroy);
    }
    // Destroys that object from the probe's own clean-up (which a delete batch's commit runs).
    void MainThreadCleanup() override
    {
        // The target is held by instance ID and looked up at this moment, so no pointer has to
        // stay valid until the clean-up runs. Zero means there is nothing to destroy.
        if (destroyOnCleanup != 0)
            DestroyObjectImmediately(InstanceIDMapFind(destroyOnCleanup));
        Super::MainThreadCleanup();
    }
    int32_t destroyOnCleanup = 0;
    // One-shot: cleared before it runs, so an action that destroys this probe does not run again.
    std::function<void()> onDeactivate;
    std::function<void()> onWillDestroy;

private:
    static void Run(std::function<void()>& action)
    {
        // The action is moved to a local because it may delete the probe that owns the member. Run
        // from the member, the function object would be destroyed while it executes. Nothing
        // touches the probe after the call, and both callers invoke Run as their last statement.
        std::function<void()> once = std::move(action);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        // Without this a nested destroy could run the action again and recurse.
        action = nullptr;
        if (once)
            once();
    }
};
// The probe adds no data of its own; what is written for it in a scene file is what its base class
// transfers.
template <class TransferFunction>
void DestroyProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
IMPLEMENT_OBJECT_CLASS(DestroyProbe, 9711, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(DestroyProbe)

// Batches as the deleting thread saw them; read after the thread stopped.
struct BatchLog
{
    // Guards the list because Record runs on whichever thread deletes the batch, while Take is
    // called by the test.
    std::mutex mutex;
    struct Batch
    {
        // Slots count the entries handed over, null ones included, while deleted counts real
        // objects. A batch of 256 slots with one null in four has 192 deleted.
        int32_t slots;
        int32_t deleted;
        bool onMainThread;
    };
    std::vector<Batch> batches;

    // Static, with the log passed as user data, because the observer is registered as a function
    // plus a pointer. The thread check is made inside the callback, so it describes the deleting
    // thread and not the one that later reads the log.
    static void Record(void* userData, int32_t slotCount, int32_t deleted)
    {
        BatchLog* log = static_cast<BatchLog*>(userData);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->batches.push_back({slotCount, deleted, IsMainThread()});
    }
    // Moves the list out under the lock and leaves the member empty, so a second call would return
    // just the batches recorded since.
    std::vector<Batch> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(batches);
    }
};

// The script side the destroy rules read: behaviours' classes, scripts by class, the being-destroyed flag.
std::vector<MonoScript*> gScripts;
// Installed by address in SetUp, so the table has to outlive each test; namespace scope gives it
// that. The lambdas capture nothing and read their state from gScripts or from the behaviour
// passed in.
const AddComponentScriptServices kScriptServices = []
{
    AddComponentScriptServices s;
    s.getBehaviourClass = [](Component* behaviour)
    { return StandInClassHandle(static_cast<MonoBehaviour*>(behaviour)->klass); };
    // Returns the first script whose class handle matches, or null when a behaviour's class has no
    // script in gScripts.
    s.findScriptForClass = [](ScriptingClassPtr klass) -> Object*
    {
        for (MonoScript* script : gScripts)
            if (StandInClassHandle(script->klass) == klass)
                return script;
        return nullptr;
    };
    s.getScriptName = [](Object* script) { return script->GetName(); };
    s.isBehaviourBeingDestroyed = [](Component* behaviour)
    { return static_cast<MonoBehaviour*>(behaviour)->beingDestroyed; };
    return s;
}();

// An asset bundle module whose presence is what matters: the bundle rule applies while one is
// installed. Its one method just reports failure.
class FakeAssetBundleModule : public IAssetBundle
{
public:
    bool GetScenePaths(const char*, core::string&, core::string&, core::string&) override { return false; }
};

class DestroyObjectTest : public ::testing::Test
{
protected:
    // The order matters: the tables and registry must exist before a class can register, base
    // classes go in before the classes derived from them, and type initialisation follows once the
    // set is complete. The globals are reset at the end because they outlive the fixture object
    // that gtest creates for each test.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(DelayedCallManager::RegisterDelayedCallManagerClass());
        ASSERT_TRUE(RegisterSceneStandInClasses());
        ASSERT_TRUE(DestroyProbe::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        InstallAddComponentScriptServices(&kScriptServices);
        // The observer holds the address of a fixture member, so TearDown has to unregister it
        // before the fixture is destroyed.
        SetBatchDeleteObserver(&BatchLog::Record, &batchLog);
        gEvents.clear();
        gProbesDestroyed = 0;
        gProbesDestroyedOnMain = 0;
    }
    void TearDown() override
    {
        // The thread is stopped first, so that no destructor or observer call can still be running
        // while the tables, services and log it uses are taken away.
        StopBatchDeleteThread();
        SetBatchDeleteObserver(nullptr, nullptr);
        // Flags and module are put back here too, because a failed ASSERT leaves a test early and
        // skips its own restoring lines.
        SetGlobalStateFlags(GlobalStateFlags::kNone);
        SetIAssetBundle(nullptr);
        // Walks from the back so that children go before their parents. IDs whose object the test
        // already destroyed are skipped by the lookup in DeleteLeftovers.
        for (size_t i = ids.size(); i-- > 0;)
            DeleteLeftovers(ids[i]);
        // Scripts go after the game objects because behaviours hold pointers to them.
        for (MonoScript* script : gScripts)
            DeleteObjectInternal(script);
        // Swapping with an empty vector releases the storage as well, whereas clear() would keep
        // the capacity allocated.
        std::vector<MonoScript*>().swap(gScripts);
        InstallAddComponentScriptServices(nullptr);
        ClearManagerContext();
        ReleaseComponentRequirementTables();
        ClearModuleComponentRequirements();
        CallRuntimeTypeCleanups();
        // Turns each test into a leak check. An object that is neither in ids nor in gScripts must
        // have been deleted by the test itself, or this count is not zero.
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        std::vector<std::string>().swap(gEvents);
        std::vector<std::string>().swap(SceneStandInEvents());
    }

    // What a test left alive, one by one (children were made after their parents and go first): the
    // components from the back, then the object.
    static void DeleteLeftovers(int32_t id)
    {
        // Looked up by ID because the test may have destroyed the object, in which case a stored
        // pointer would dangle.
        Object* object = InstanceIDMapFind(id);
        if (object == nullptr)
            return;
        if (object->Is<GameObject>())
        {
            GameObject* go = static_cast<GameObject*>(object);
            // Taking components from the back removes dependents before what they need: for
            // Transform, Camera, GUILayer the GUI layer goes first and the transform last. No
            // destroy rule is consulted on this path.
            while (go->GetComponentCount() != 0)
            {
                // The pointer is read before the entry is removed, since the list entry is where
                // it comes from.
                Component* last = go->GetComponentList()[go->GetComponentCount() - 1].component;
                GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
                DeleteObjectInternal(last);
            }
        }
        DeleteObjectInternal(object);
    }

    // Builds a game object with the named components in the given order, so an index into that
    // list is also the index used with At. The object stays inactive until a test activates it.
    // Giving a parent requires a transform on both objects, because the link is made between the
    // transforms.
    GameObject* Make(const char* name, const std::vector<const char*>& components,
                     GameObject* parent = nullptr)
    {
        GameObject* go = static_cast<GameObject*>(ProduceObjectFromType(
            nullptr, GameObject::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded before anything else can fail, so TearDown will delete the object whatever
        // happens next. Parents are made before children, which is the order the reverse walk in
        // TearDown counts on.
        ids.push_back(go->GetInstanceID());
        go->Reset();
        go->SetName(name);
        for (const char* component : components)
            EXPECT_NE(AddComponentDirect(*go, FindRuntimeTypeByName(component)), nullptr) << component;
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformSetParent(*TransformOf(go), TransformOf(parent),
                                           TransformSetParentMode::kLocalPositionStays));
        }
        return go;
    }
    // Sets every game object's own active flag, leaves first, so that the root's activation is the one
    // that activates the tree.
    static void ActivateAll(const std::vector<GameObject*>& gameObjects)
    {
        // Callers list parents before children, so walking backwards reaches the leaves first. The
        // index is tested and then decremented, which lets an unsigned counter stop cleanly at
        // zero and copes with an empty list.
        for (size_t i = gameObjects.size(); i-- > 0;)
            GameObjectActivate(*gameObjects[i]);
    }
    static Transform* TransformOf(GameObject* go)
    {
        return static_cast<Transform*>(GameObjectGetTransform(*go));
    }
    static Component* At(GameObject* go, size_t index) { return GameObjectGetComponentAt(*go, index); }
    // Finds the first probe on the object, or null. Entries without a component are stepped over,
    // because one test adds such entries on purpose.
    template <class T = Component>
    static T* Probe(GameObject* go)
    {
        for (const ComponentPair& pair : go->GetComponentList())
            if (pair.component != nullptr && pair.component->Is<DestroyProbe>())
                return static_cast<T*>(pair.component);
        return nullptr;
    }
    static DestroyProbe* ProbeOf(GameObject* go) { return Probe<DestroyProbe>(go); }
    static bool Alive(int32_t id) { return InstanceIDMapFind(id) != nullptr; }
    // Gives the class names in list order, such as "Transform,Camera", so one comparison checks
    // both the content and the order. Each entry must hold a component, since it is dereferenced
    // unchecked.
    static std::string ClassList(const GameObject& go)
    {
        std::string out;
        for (const ComponentPair& pair : go.GetComponentList())
            out += (out.empty() ? "" : ",") + std::string(pair.component->GetClassName());
        return out;
    }

    // The script keeps the class pointer it is given, so the class must outlive it; tests pass
    // static constants. Scripts are tracked in gScripts, not in ids, and are found there by the
    // script services.
    MonoScript* MakeScript(const StandInScriptClass* klass)
    {
        MonoScript* script = static_cast<MonoScript*>(ProduceObjectFromType(
            nullptr, MonoScript::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        script->SetName(klass->name);
        script->klass = klass;
        gScripts.push_back(script);
        return script;
    }
    MonoBehaviour* AddBehaviour(GameObject* go, MonoScript* script)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(AddComponentDirect(*go, MonoBehaviour::GetClassRuntimeType()));
        // Class and script are filled in after the component has been added, so until then the
        // behaviour has no link to a script. The destroy rules read the class through the
        // installed services.
        behaviour->klass = script->klass;
        behaviour->script = script;
        return behaviour;
    }

    // Instance IDs to clean up, in creation order.
    std::vector<int32_t> ids;
    BatchLog batchLog;
};

// ---- The rule table ----

constexpr char kMultiple[] = "Destroying object multiple times. Don't use DestroyImmediate on the same "
                             "object in OnDisable or OnDestroy.";
// Expected when a plain Transform is destroyed without force, with "transform" in lower case in
// the last sentence. The forced case and the RectTransform cases print the class name there
// instead, so those texts are written out in the table.
constexpr char kTransformRefused[] =
    "Can't destroy Transform component of 'Obj'. If you want to destroy the game object, please call "
    "'Destroy' "
    "on the game object instead. Destroying the transform component is not allowed.";

// Which object the log entry must point to: kTarget expects the instance ID of the object passed
// to the destroy call, kNone expects zero. It is not looked at when the case expects success.
enum class Context
{
    kNone,
    kTarget,
    kGameObject,
};

// One row of the table: the object to build, what to destroy on it and what must be seen
// afterwards.
struct DestroyCase
{
    const char* name;
    std::vector<const char*> components;
    size_t target; // index into the component list; SIZE_MAX: the game object
    // Force lifts the rule that another component depends on the target, but not the rule that
    // protects transforms. A forced camera goes, a forced transform stays.
    bool force;
    const char* error; // null: destroyed without a log entry
    Context context;
    const char* after; // the component list afterwards (unused when the game object goes)
};

// Two rules meet on a RectTransform that a camera needs. Unforced, the dependency is reported;
// forced, that check drops out and the transform refusal is reported in its place. Either way a
// single entry is logged and the component list is unchanged.
TEST_F(DestroyObjectTest, RuleTableRefusesWithExactTextsAndLeavesObjectsUntouched)
{
    const DestroyCase cases[] = {
        {"plain component", {"Transform", "AudioSource"}, 1, false, nullptr, Context::kNone, "Transform"},
        {"camera needed by a GUI layer",
         {"Transform", "Camera", "GUILayer"},
         1,
         false,
         "Can't remove Camera because GUILayer depends on it",
         Context::kTarget,
         "Transform,Camera,GUILayer"},
        {"forced camera",
         {"Transform", "Camera", "GUILayer"},
         1,
         true,
         nullptr,
         Context::kNone,
         "Transform,GUILayer"},
        {"the GUI layer itself",
         {"Transform", "Camera", "GUILayer"},
         2,
         false,
         nullptr,
         Context::kNone,
         "Transform,Camera"},
        {"transform",
         {"Transform", "AudioSource"},
         0,
         false,
         kTransformRefused,
         Context::kTarget,
         "Transform,AudioSource"},
        {"forced transform",
         {"Transform"},
         0,
         true,
         "Can't destroy Transform component of 'Obj'. If you want to destroy the game object, please call "
         "'Destroy' on the game object instead. Destroying the Transform component is not allowed.",
         Context::kTarget,
         "Transform"},
        {"rect transform",
         {"RectTransform"},
         0,
         false,
         "Can't destroy RectTransform component of 'Obj'. If you want to destroy the game object, please "
         "call "
         "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
         Context::kTarget,
         "RectTransform"},
        {"rect transform a camera needs",
         {"RectTransform", "Camera"},
         0,
         false,
         "Can't remove RectTransform because Camera depends on it",
         Context::kTarget,
         "RectTransform,Camera"},
        {"forced rect transform a camera needs",
         {"RectTransform", "Camera"},
         0,
         true,
         "Can't destroy RectTransform component of 'Obj'. If you want to destroy the game object, please "
         "call "
         "'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.",
         Context::kTarget,
         "RectTransform,Camera"},
        {"game object", {"Transform", "Camera", "GUILayer"}, SIZE_MAX, false, nullptr, Context::kNone, ""},
    };
    for (const DestroyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object per row, so one row's destruction cannot influence the next.
        GameObject* go = Make("Obj", c.components);
        // Active from the start, so the check below can show that neither a refusal nor a
        // component's removal switches the object off.
        GameObjectActivate(*go);
        const int32_t goID = go->GetInstanceID();
        Object* target = c.target == SIZE_MAX ? static_cast<Object*>(go) : At(go, c.target);
        // The ID is kept because the pointer dangles once the destroy succeeds.
        const int32_t targetID = target->GetInstanceID();
        // Created after the set-up so that only entries from the destroy call are counted.
        LogCapture capture;
        DestroyObjectImmediately(target, c.force);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        if (c.error == nullptr)
        {
            // The streamed message is evaluated just when the expectation fails, and then there is
            // at least one entry, so reading the first one is valid.
            EXPECT_EQ(entries.size(), 0u) << entries[0].message;
            EXPECT_FALSE(Alive(targetID));
        }
        else
        {
            // An ASSERT, because the lines below read the first entry. A failure ends the whole
            // test and the remaining rows do not run.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.error);
            // The mode is a set of bits, so the error bit is masked out and other bits may be set
            // beside it.
            EXPECT_EQ(entries[0].mode & kLogModeError, kLogModeError);
            EXPECT_EQ(entries[0].instanceId, c.context == Context::kTarget ? targetID : 0);
            EXPECT_TRUE(Alive(targetID));
        }
        if (c.target != SIZE_MAX)
        {
            EXPECT_EQ(ClassList(*go), c.after);
            EXPECT_TRUE(GameObjectIsActiveInHierarchy(*go));
        }
        else
            EXPECT_FALSE(Alive(goID));
    }
}

// Covers the three kinds of target under the flag: a game object, a component destroyed with
// force, and a texture. Force does not lift the ban, and the texture is deleted without a log
// entry.
TEST_F(DestroyObjectTest, ForbiddenImmediateDestroyRefusesGameObjectsAndComponentsOnly)
{
    GameObject* go = Make("Obj", {"Transform", "AudioSource"});
    Object* texture = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                            kCreateObjectDefault);
    const int32_t textureID = texture->GetInstanceID();
    const GlobalStateFlags previous = SetGlobalStateFlags(GlobalStateFlags::kForbidImmediateDestroy);
    LogCapture capture;
    DestroyObjectImmediately(go);
    DestroyObjectImmediately(At(go, 1), true);
    DestroyObjectImmediately(texture);
    // Restored before the checks, so a failing ASSERT does not leave the ban in place.
    SetGlobalStateFlags(previous);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Destroying GameObjects immediately is not permitted during physics "
                                  "trigger/contact, animation event callbacks or OnValidate. You must use "
                                  "Destroy instead.");
    EXPECT_EQ(entries[0].instanceId, go->GetInstanceID());
    EXPECT_EQ(entries[1].message, "Destroying components immediately is not permitted during physics "
                                  "trigger/contact, animation event callbacks or OnValidate. You must use "
                                  "Destroy instead.");
    // This refusal carries the component's own ID, unlike the one during activation, which carries
    // the game object's.
    EXPECT_EQ(entries[1].instanceId, At(go, 1)->GetInstanceID());
    EXPECT_EQ(ClassList(*go), "Transform,AudioSource");
    EXPECT_FALSE(Alive(textureID)) << "other objects are not held back";
}

TEST_F(DestroyObjectTest, DestroysDuringActivationAreRefused)
{
    // Parent with children A (probe) and B: while P deactivates its children, A's callback tries to
    // destroy A itself, one of A's components, and its sibling B (whose parent is busy).
    GameObject* parent = Make("P", {"Transform"});
    GameObject* a = Make("A", {"Transform", "DestroyProbe", "AudioSource"}, parent);
    GameObject* b = Make("B", {"Transform"}, parent);
    ActivateAll({parent, a, b});
    LogCapture capture;
    // Capturing locals by reference works because the callback runs inside the GameObjectSetActive
    // call below, while they are still in scope.
    ProbeOf(a)->onDeactivate = [&]
    {
        DestroyObjectImmediately(a);
        DestroyObjectImmediately(At(a, 2));
        DestroyObjectImmediately(b);
    };
    // Switching the parent off deactivates A as a child, which fires the probe's callback in the
    // middle of the change. The three destroys in it are refused in turn, hence three entries in
    // call order.
    GameObjectSetActive(*parent, false);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Cannot destroy GameObject while it is being activated or deactivated.");
    EXPECT_EQ(entries[0].instanceId, a->GetInstanceID());
    EXPECT_EQ(entries[1].message,
              "Cannot destroy Component while GameObject is being activated or deactivated.");
    // The second destroy named the AudioSource, yet the entry points to the game object that is
    // busy.
    EXPECT_EQ(entries[1].instanceId, a->GetInstanceID());
    EXPECT_EQ(entries[2].message,
              "Cannot destroy GameObject while it's parent is being activated or deactivated.");
    EXPECT_EQ(entries[2].instanceId, b->GetInstanceID());
    EXPECT_EQ(ClassList(*a), "Transform,DestroyProbe,AudioSource");
    // Both children are still attached, and neither is marked as being destroyed: a refusal comes
    // before any state changes. A leftover mark would make the later destroy of B fail.
    EXPECT_EQ(TransformOf(parent)->GetChildrenCount(), 2u);
    EXPECT_FALSE(a->IsBeingDestroyed());
    EXPECT_FALSE(b->IsBeingDestroyed());
    // Once the activation is over the same destroys go through.
    DestroyObjectImmediately(b);
    EXPECT_EQ(TransformOf(parent)->GetChildrenCount(), 1u);
}

// During a game object's destroy its own notice tries to destroy the object and a sibling
// component. Both attempts get the same text, and the outer destroy still completes.
TEST_F(DestroyObjectTest, DestroyingAgainWhileBeingDestroyedIsRefused)
{
    // The object is not activated, so destroying it should involve no deactivation and the nested
    // calls come from the destruction notice alone.
    GameObject* go = Make("Obj", {"Transform", "DestroyProbe", "AudioSource"});
    const int32_t audioID = At(go, 2)->GetInstanceID();
    LogCapture capture;
    ProbeOf(go)->onWillDestroy = [&]
    {
        DestroyObjectImmediately(go);
        DestroyObjectImmediately(InstanceIDMapFind(audioID));
    };
    DestroyObjectImmediately(go);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const CapturedLogEntry& entry : entries)
    {
        // The entry points to no object, so both refusals look the same apart from their order.
        EXPECT_EQ(entry.message, kMultiple);
        EXPECT_EQ(entry.instanceId, 0);
    }
    EXPECT_FALSE(Alive(audioID));

    // A script behaviour flagged as being destroyed.
    static const StandInScriptClass kMover{"Mover", ""};
    GameObject* other = Make("Other", {"Transform"});
    MonoBehaviour* behaviour = AddBehaviour(other, MakeScript(&kMover));
    // Read by the destroy rules through isBehaviourBeingDestroyed in the installed services.
    // Clearing it further down lets the same call succeed, which shows that the flag alone caused
    // the refusal.
    behaviour->beingDestroyed = true;
    capture.Clear();
    DestroyObjectImmediately(behaviour);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message, kMultiple);
    EXPECT_EQ(ClassList(*other), "Transform,MonoBehaviour");
    behaviour->beingDestroyed = false;
    DestroyObjectImmediately(behaviour);
    EXPECT_EQ(ClassList(*other), "Transform");
}

TEST_F(DestroyObjectTest, ComponentIsDeactivatedToldRemovedAndDeleted)
{
    GameObject* active = Make("On", {"Transform", "DestroyProbe"});
    GameObject* inactive = Make("Off", {"Transform", "DestroyProbe"});
    GameObjectActivate(*active);
    gEvents.clear();
    DestroyObjectImmediately(ProbeOf(active));
    DestroyObjectImmediately(ProbeOf(inactive));
    // The component on the active object is deactivated and then told; the one on the inactive
    // object has nothing to deactivate and is just told.
    const std::vector<std::string> expected = {"On.Deactivate1", "On.WillDestroy", "Off.WillDestroy"};
    EXPECT_EQ(gEvents, expected);
    EXPECT_EQ(ClassList(*active), "Transform");
    EXPECT_EQ(ClassList(*inactive), "Transform");
    // No deletion thread was started, so the destructors have already run when the call returns.
    EXPECT_EQ(gProbesDestroyed.load(), 2);

    // Without a game object: told, then deleted.
    Component* loose = static_cast<Component*>(ProduceObjectFromType(
        nullptr, DestroyProbe::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    gEvents.clear();
    DestroyObjectImmediately(loose);
    EXPECT_EQ(gEvents, std::vector<std::string>{"DestroyProbe.WillDestroy"});
    EXPECT_EQ(gProbesDestroyed.load(), 3);
    // Null is accepted; the call simply has to return.
    DestroyObjectImmediately(nullptr);
}

// A component may destroy itself from its own callback. Unlike a second destroy of a game object
// this is not refused: the inner call does the work, and the outer one notices that the component
// is gone and stops without a message.
TEST_F(DestroyObjectTest, ComponentDestroyedByItsOwnCallbackEndsTheOuterDestroySilently)
{
    for (bool fromDeactivate : {true, false})
    {
        SCOPED_TRACE(fromDeactivate ? "deactivate" : "will destroy");
        GameObject* go = Make("Obj", {"Transform", "DestroyProbe", "AudioSource"});
        GameObjectActivate(*go);
        DestroyProbe* probe = ProbeOf(go);
        (fromDeactivate ? probe->onDeactivate : probe->onWillDestroy) = [probe]
        { DestroyObjectImmediately(probe); };
        // Taken in each round because the counter runs on through both rounds of the loop.
        const int before = gProbesDestroyed.load();
        gEvents.clear();
        LogCapture capture;
        DestroyObjectImmediately(probe);
        EXPECT_EQ(capture.entries().size(), 0u);
        EXPECT_EQ(gProbesDestroyed.load(), before + 1) << "deleted once";
        EXPECT_EQ(ClassList(*go), "Transform,AudioSource");
        // The inner destroy starts from the beginning, so its events follow the outer ones. From
        // deactivate: one outer event, then the inner deactivate and notice. From the notice: two
        // outer events, then both again. No outer event comes after the inner destroy, since the
        // component no longer exists.
        const std::vector<std::string> expected =
            fromDeactivate ? std::vector<std::string>{"Obj.Deactivate1", "Obj.Deactivate1", "Obj.WillDestroy"}
                           : std::vector<std::string>{"Obj.Deactivate1", "Obj.WillDestroy", "Obj.Deactivate1",
                                                      "Obj.WillDestroy"};
        EXPECT_EQ(gEvents, expected);
    }
}

TEST_F(DestroyObjectTest, ScriptDependentsCountBehavioursOfTheSameScript)
{
    // Makes Light require a script behaviour for this test; TearDown clears such added
    // requirements again.
    ASSERT_TRUE(
        AddModuleComponentRequirement(Light::GetClassRuntimeType(), MonoBehaviour::GetClassRuntimeType()));
    static const StandInScriptClass kMover{"Mover", ""};
    static const StandInScriptClass kOther{"Other", ""};
    MonoScript* mover = MakeScript(&kMover);
    MonoScript* other = MakeScript(&kOther);
    GameObject* go = Make("Obj", {"Transform", "Light"});
    MonoBehaviour* first = AddBehaviour(go, mover);
    // A behaviour of another script does not stand in for the first, although both have the class
    // MonoBehaviour. The removal is therefore still refused below.
    AddBehaviour(go, other);
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*first, nullptr, &error));
    // The text names the script and not the component class.
    EXPECT_STREQ(error.c_str(), "Can't remove Mover (Script) because Light depends on it");
    AddBehaviour(go, mover);
    EXPECT_TRUE(CanRemoveComponent(*first, nullptr, &error)) << "a second behaviour of the script remains";
    // A successful check also empties the error text, so nothing from the earlier refusal stays
    // behind.
    EXPECT_STREQ(error.c_str(), "");
    // A replacement that satisfies the requirement.
    GameObject* plain = Make("Plain", {"Transform", "Camera"});
    // The camera needs the transform, but nothing needs the camera, so the first check fails and
    // the second passes.
    EXPECT_FALSE(CanRemoveComponent(*At(plain, 0), nullptr, &error));
    EXPECT_TRUE(CanRemoveComponent(*At(plain, 1), nullptr, &error));
    GameObject* rect = Make("Rect", {"RectTransform", "Camera"});
    // With null as the replacement, nothing takes over for the RectTransform and the camera's
    // requirement would be broken. Offering a plain Transform satisfies it, either by default in
    // the short form or passed explicitly.
    EXPECT_FALSE(CanRemoveComponent(*At(rect, 0), nullptr, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove RectTransform because Camera depends on it");
    EXPECT_TRUE(CanRemoveComponent(*At(rect, 0))) << "the one-argument form offers Transform in its place";
    EXPECT_TRUE(CanRemoveComponent(*At(rect, 0), Transform::GetClassRuntimeType(), &error));
    // Not on a game object.
    Component* loose = static_cast<Component*>(ProduceObjectFromType(
        nullptr, AudioSource::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    // A component without a game object cannot be removed from one, so the answer is false with no
    // text to explain it.
    EXPECT_FALSE(CanRemoveComponent(*loose, nullptr, &error));
    EXPECT_STREQ(error.c_str(), "");
    // Not in ids, so it must be deleted by hand or the live count in TearDown would not reach
    // zero.
    DeleteObjectInternal(loose);
}

TEST_F(DestroyObjectTest, ScriptGuardAndAssetBundlesAreRefused)
{
    GameObject* go = Make("Keep", {"Transform"});
    EXPECT_TRUE(CheckDestroyAllowed(go));
    // The hide flag is what turns the same question from allowed to refused. The refusal names the
    // object and is logged by the check itself.
    go->SetHideFlags(kHideFlagDontDestroyFromScript);
    LogCapture capture;
    EXPECT_FALSE(CheckDestroyAllowed(go));
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message, "Destroying object \"Keep\" is not allowed at this time.");
    EXPECT_EQ(capture.entries()[0].instanceId, go->GetInstanceID());
    // There is nothing to protect for null, so it counts as allowed.
    EXPECT_TRUE(CheckDestroyAllowed(nullptr));

    Object* bundle = ProduceObjectFromType(nullptr, AssetBundle::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    // Listed so that TearDown removes the bundle if the test ends before the final destroy.
    ids.push_back(bundle->GetInstanceID());
    FakeAssetBundleModule module;
    // The module is a local and is registered by address, so it must be unregistered before the
    // test returns. TearDown clears it as well in case an ASSERT leaves early.
    SetIAssetBundle(&module);
    capture.Clear();
    DestroyObjectImmediately(bundle);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message, "Destroying AssetBundle directly is not permitted.\nUse "
                                            "AssetBundle.UnloadBundle to destroy an AssetBundle.");
    EXPECT_TRUE(Alive(bundle->GetInstanceID()));
    SetIAssetBundle(nullptr);
    const int32_t bundleID = bundle->GetInstanceID();
    DestroyObjectImmediately(bundle);
    EXPECT_FALSE(Alive(bundleID)) << "without the module it is an ordinary object";
}

// ---- Hierarchies ----

TEST_F(DestroyObjectTest, HierarchyIsDeactivatedMarkedDetachedAndDeleted)
{
    // The holder stays outside the destroyed tree. It shows that the root is detached from its
    // parent and that the parent stays active.
    GameObject* holder = Make("Holder", {"Transform"});
    GameObject* root = Make("R", {"Transform", "DestroyProbe"}, holder);
    GameObject* a = Make("A", {"Transform", "DestroyProbe"}, root);
    GameObject* a1 = Make("A1", {"Transform", "DestroyProbe"}, a);
    GameObject* b = Make("B", {"Transform", "DestroyProbe"}, root);
    ActivateAll({holder, root, a, a1, b});
    const size_t liveBefore = GetLiveObjectCount();
    gEvents.clear();
    ASSERT_TRUE(StartBatchDeleteThread());
    DestroyObjectImmediately(root);
    // Deactivation runs children first with kind 2, the destruction notices parents first.
    const std::vector<std::string> expected = {"A1.Deactivate2", "A.Deactivate2", "B.Deactivate2",
                                               "R.Deactivate2",  "R.WillDestroy", "A.WillDestroy",
                                               "A1.WillDestroy", "B.WillDestroy"};
    EXPECT_EQ(gEvents, expected);
    // Four game objects with a transform and a probe each make 12. The count falls as soon as the
    // call returns, before the thread is known to have run any destructor.
    EXPECT_EQ(GetLiveObjectCount(), liveBefore - 12);
    EXPECT_EQ(TransformOf(holder)->GetChildrenCount(), 0u);
    EXPECT_TRUE(GameObjectIsActiveInHierarchy(*holder));
    // Stopping the thread finishes the work handed to it, so the counters and the batch log are
    // final from this point on.
    StopBatchDeleteThread();
    EXPECT_EQ(gProbesDestroyed.load(), 4);
    EXPECT_EQ(gProbesDestroyedOnMain.load(), 0) << "destructors run on the deletion thread";
    const std::vector<BatchLog::Batch> batches = batchLog.Take();
    ASSERT_EQ(batches.size(), 1u);
    // Twelve slots fit in one batch, and none of them is null, so slots and deleted agree.
    EXPECT_EQ(batches[0].slots, 12);
    EXPECT_EQ(batches[0].deleted, 12);
    EXPECT_FALSE(batches[0].onMainThread);
}

TEST_F(DestroyObjectTest, SixHundredObjectsGoInBatchesOf256And256And88)
{
    // 150 game objects, each with a transform, a probe and a component that did not load (a null
    // entry): 600 slots of which 150 are null.
    GameObject* root = Make("Root", {"Transform", "DestroyProbe"});
    // A default ComponentPair has no component. It takes up a slot in the batch but has nothing to
    // delete.
    root->GetComponentList().push_back(ComponentPair{});
    std::vector<GameObject*> parents = {root};
    for (int i = 1; i < 150; ++i)
    {
        // Each node gets up to three children: nodes 1 to 3 hang below the root, node 4 below node
        // 1, and node 149 below node 49. The index stays below i, so the parent has already been
        // made.
        GameObject* go = Make("Node", {"Transform", "DestroyProbe"}, parents[size_t(i - 1) / 3]);
        go->GetComponentList().push_back(ComponentPair{});
        parents.push_back(go);
    }
    ActivateAll(parents);
    const size_t liveBefore = GetLiveObjectCount();
    ASSERT_TRUE(StartBatchDeleteThread());
    DestroyObjectImmediately(root);
    // The 150 null entries are not objects, so 3 x 150 = 450 disappear, not 600.
    EXPECT_EQ(GetLiveObjectCount(), liveBefore - 450);
    StopBatchDeleteThread();
    EXPECT_EQ(gProbesDestroyed.load(), 150);
    EXPECT_EQ(gProbesDestroyedOnMain.load(), 0);
    const std::vector<BatchLog::Batch> batches = batchLog.Take();
    ASSERT_EQ(batches.size(), 3u);
    // Full batches hold 256 slots and the last takes the rest: 600 - 2 x 256 = 88. With three real
    // objects in four slots this gives 192, 192 and 66, which adds up to 450.
    const int32_t slots[] = {256, 256, 88};
    const int32_t deleted[] = {192, 192, 66}; // one null in every four slots
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(batches[i].slots, slots[i]) << i;
        EXPECT_EQ(batches[i].deleted, deleted[i]) << i;
        EXPECT_FALSE(batches[i].onMainThread) << i;
    }
}

TEST_F(DestroyObjectTest, DestroyCleansTheObjectTablesItLeftMarkersIn)
{
    // Builds a root with 300 children, 903 objects in all, so that deleting them leaves enough
    // markers behind to pass the cleaning limit. It returns the game objects' IDs with the root
    // first.
    auto build = [&]
    {
        std::vector<int32_t> made;
        GameObject* root = Make("Root", {"Transform", "DestroyProbe"});
        made.push_back(root->GetInstanceID());
        for (int i = 0; i < 300; ++i)
            made.push_back(Make("Child", {"Transform", "DestroyProbe"}, root)->GetInstanceID());
        return made;
    };
    // Deleting one by one leaves deleted markers in the per-type sets, past the cleaning limit.
    for (int32_t id : build())
        DeleteLeftovers(id);
    // First shows that plain deletion does leave markers. Without this the zero expected after the
    // hierarchy destroy would prove nothing.
    EXPECT_GT(GetObjectTableStatistics().typeSetDeletedMarkers, 0u);
    EXPECT_GT(CleanObjectTables(), 0u);
    // An ASSERT, because the second half needs a clean starting point to measure from.
    ASSERT_EQ(GetObjectTableStatistics().typeSetDeletedMarkers, 0u);

    // The hierarchy destruction cleans up after itself.
    const std::vector<int32_t> made = build();
    DestroyObjectImmediately(InstanceIDMapFind(made[0]));
    EXPECT_FALSE(Alive(made[0]));
    const ObjectTableStatistics statistics = GetObjectTableStatistics();
    EXPECT_EQ(statistics.typeSetDeletedMarkers, 0u);
    // The ID map may keep some markers, as long as they stay within the limit for its size. The
    // per-type sets must have none.
    EXPECT_LE(statistics.idMapDeletedMarkers, ObjectTableDeletedMarkerLimit(statistics.idMapSlots));
    EXPECT_EQ(CleanObjectTables(), 0u) << "nothing left past the limit";
}

TEST_F(DestroyObjectTest, DelayedDestroyFollowsTheRules)
{
    // Not tracked in ids, so the test deletes it at the end.
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(ProduceObjectFromType(
        nullptr, DelayedCallManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(calls, nullptr);
    // The delayed destroys find the manager through the context, so it must be installed before
    // the first one is queued.
    SetManagerInContext(kManagerDelayedCallManager, calls);
    GameObject* go = Make("Obj", {"Transform", "Camera", "GUILayer", "DestroyProbe"});
    GameObjectActivate(*go);
    gEvents.clear();
    // Queuing does not apply the rules. The log capture starts after both calls, and the refusal
    // still lands in it, because the camera is checked when the delayed call runs.
    DestroyObjectDelayed(At(go, 1)); // the camera a GUI layer needs
    DestroyObjectDelayed(ProbeOf(go));
    LogCapture capture;
    calls->ClearAllDelayedCalls(); // runs the run-on-clear destroys
    EXPECT_EQ(capture.Count("Can't remove Camera because GUILayer depends on it"), 1u);
    EXPECT_EQ(ClassList(*go), "Transform,Camera,GUILayer");
    // The probe goes through the same two steps as in an immediate destroy.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Obj.Deactivate1", "Obj.WillDestroy"}));

    // A game object's subtree goes with it.
    GameObject* child = Make("Child", {"Transform"}, go);
    const int32_t childID = child->GetInstanceID();
    const int32_t goID = go->GetInstanceID();
    DestroyObjectDelayed(go);
    calls->ClearAllDelayedCalls();
    EXPECT_FALSE(Alive(goID));
    EXPECT_FALSE(Alive(childID));
    // The context must stop pointing to the manager before the manager is deleted.
    ClearManagerContext();
    DeleteObjectInternal(calls);
}
} // namespace

namespace
{
// Tells whether the object is linked into either of the two active lists. The lists are circular
// with the head as a sentinel, so the walk starts behind the head and ends on reaching it again; a
// null head counts as an empty list.
bool IsInActiveList(const GameObject* gameObject)
{
    for (size_t list = 0; list < 2; ++list)
    {
        GameObjectListNode* head = GameObject::GetActiveListHead(list);
        for (GameObjectListNode* node = head != nullptr ? head->next : nullptr;
             node != nullptr && node != head; node = node->next)
            if (node->owner == gameObject)
                return true;
    }
    return false;
}

// A destructor that unlinked its object on the deletion thread would change the list while the
// main thread may be walking it. The test keeps that thread busy, so an unlink seen in the
// meantime must have been made by the main thread.
TEST_F(DestroyObjectTest, BatchDeletedActiveGameObjectLeavesTheActiveListOnTheMainThread)
{
    ASSERT_TRUE(StartBatchDeleteThread());
    // The deletion thread is held inside the first batch, so the second batch's destructors wait.
    Object* holder = ProduceObjectFromType(nullptr, DestroyProbe::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    const int32_t holderID = holder->GetInstanceID();
    // Set before the hand-over; otherwise the thread could finish the first batch before the flag
    // is seen.
    gHoldProbeDestructor = true;
    ASSERT_EQ(BatchDeleteObjects(&holderID, 1), 1u);
    // Made without components, so the second batch holds exactly one object and no further probe.
    GameObject* go = Make("Active", {});
    GameObjectActivate(*go);
    ASSERT_TRUE(IsInActiveList(go));
    const int32_t goID = go->GetInstanceID();
    ASSERT_EQ(BatchDeleteObjects(&goID, 1), 1u);
    EXPECT_FALSE(IsInActiveList(go))
        << "unlinked at the hand-over, not by the destructor on the other thread";
    // Must come before the stop: the thread is waiting in the probe's destructor and could not
    // finish its work otherwise.
    gHoldProbeDestructor = false;
    StopBatchDeleteThread();
    // Just the holder is a probe; the game object had none.
    EXPECT_EQ(gProbesDestroyed.load(), 1);
}
} // namespace

namespace
{
TEST_F(DestroyObjectTest, DestroyOffTheMainThreadIsRefusedAndChangesNothing)
{
    GameObject* go = Make("Obj", {"Transform", "DestroyProbe"});
    GameObjectActivate(*go);
    LogCapture capture;
    std::thread other([&] { DestroyObjectImmediately(go); });
    // Joined before the checks, so the refusal has been logged and the other thread no longer
    // touches the object.
    other.join();
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].message, "Objects can only be destroyed from the main thread.");
    EXPECT_EQ(capture.entries()[0].instanceId, go->GetInstanceID());
    // The refusal comes before any change: the object is unmarked, still active and has its
    // components.
    EXPECT_FALSE(go->IsBeingDestroyed());
    EXPECT_TRUE(GameObjectIsActiveInHierarchy(*go));
    EXPECT_EQ(ClassList(*go), "Transform,DestroyProbe");
}

// While the first object's batch is being committed, its probe's clean-up destroys a second
// hierarchy. That nested destroy is not queued behind the running commit but deletes its objects
// at once on the main thread, although the deletion thread is running.
TEST_F(DestroyObjectTest, HierarchyDestroyedFromACommitsCleanUpIsDeletedInline)
{
    GameObject* first = Make("First", {"Transform", "DestroyProbe"});
    GameObject* second = Make("Second", {"Transform", "DestroyProbe"});
    Make("SecondChild", {"Transform"}, second);
    const int32_t secondID = second->GetInstanceID();
    ProbeOf(first)->destroyOnCleanup = secondID;
    const size_t liveBefore = GetLiveObjectCount();
    ASSERT_TRUE(StartBatchDeleteThread());
    LogCapture capture;
    DestroyObjectImmediately(first);
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_FALSE(Alive(secondID));
    // First and Second count three objects each and SecondChild two, which makes eight.
    EXPECT_EQ(GetLiveObjectCount(), liveBefore - 8);
    // This can be read before the thread stops, because the second probe was deleted inside the
    // call. The first probe goes to the deletion thread and completes the total of two further
    // down.
    EXPECT_EQ(gProbesDestroyedOnMain.load(), 1) << "the nested hierarchy's objects are deleted here";
    StopBatchDeleteThread();
    EXPECT_EQ(gProbesDestroyed.load(), 2);
}

// Records what the persistent manager was asked to drop.
std::vector<std::pair<int32_t, UnpersistMode>> gUnpersisted;
// A service table with just the unpersist entry set. It records the calls in place of a real
// persistent manager.
const PersistentObjectServices kRecordingPersistence = []
{
    PersistentObjectServices s;
    s.makeObjectUnpersistent = [](int32_t id, UnpersistMode mode) { gUnpersisted.emplace_back(id, mode); };
    return s;
}();

TEST_F(DestroyObjectTest, PersistentObjectsAreDroppedFromTheirFileFirst)
{
    GameObject* root = Make("Root", {"Transform"});
    GameObject* child = Make("Child", {"Transform", "AudioSource"}, root);
    // The expected order: the child before the root, and within each game object its components
    // before the object itself.
    const std::vector<int32_t> persistent = {At(child, 0)->GetInstanceID(), At(child, 1)->GetInstanceID(),
                                             child->GetInstanceID(), At(root, 0)->GetInstanceID(),
                                             root->GetInstanceID()};
    for (int32_t id : persistent)
        SetObjectPersistent(InstanceIDMapFind(id), true);
    InstallPersistentObjectServices(&kRecordingPersistence);
    gUnpersisted.clear();
    DestroyObjectImmediately(root);
    // Uninstalled before the checks, so a failing ASSERT cannot leave the recorder active for
    // later tests.
    InstallPersistentObjectServices(nullptr);
    ASSERT_EQ(gUnpersisted.size(), persistent.size());
    for (size_t i = 0; i < persistent.size(); ++i)
    {
        EXPECT_EQ(gUnpersisted[i].first, persistent[i]) << i;
        EXPECT_EQ(gUnpersisted[i].second, UnpersistMode::kExcludeFromFile) << i;
        EXPECT_FALSE(Alive(persistent[i])) << i;
    }
    std::vector<std::pair<int32_t, UnpersistMode>>().swap(gUnpersisted);
}

TEST_F(DestroyObjectTest, ParentDestroyedFromItsChildsDestructionNoticeSparesTheChild)
{
    // The child's destruction notice destroys its parent: the parent's destroy leaves the child (its
    // destroy is under way) and the child's destroy then finishes.
    GameObject* parent = Make("P", {"Transform", "DestroyProbe"});
    GameObject* child = Make("C", {"Transform", "DestroyProbe"}, parent);
    GameObject* grandChild = Make("G", {"Transform", "DestroyProbe"}, child);
    GameObject* sibling = Make("Sibling", {"Transform", "DestroyProbe"}, parent);
    ActivateAll({parent, child, grandChild, sibling});
    const size_t liveBefore = GetLiveObjectCount();
    // The parent pointer is captured by value, and the action runs once, while the child's own
    // destroy is half done.
    ProbeOf(child)->onWillDestroy = [parent] { DestroyObjectImmediately(parent); };
    ASSERT_TRUE(StartBatchDeleteThread());
    LogCapture capture;
    gEvents.clear();
    DestroyObjectImmediately(child);
    EXPECT_EQ(capture.entries().size(), 0u);
    // The inner and the outer destroy together remove all four game objects of three objects each,
    // with nothing deleted twice or left over.
    EXPECT_EQ(GetLiveObjectCount(), liveBefore - 12);
    // The parent's deactivation passes the child (inactive already, and still marked as being destroyed).
    const std::vector<std::string> expected = {"G.Deactivate2",       "C.Deactivate2", "C.WillDestroy",
                                               "Sibling.Deactivate2", "P.Deactivate2", "P.WillDestroy",
                                               "Sibling.WillDestroy", "G.WillDestroy"};
    // The first three events belong to the child's destroy. Its notice then runs the parent's
    // destroy, which covers the sibling and the parent, and after that the child's destroy resumes
    // with the grandchild's notice.
    EXPECT_EQ(gEvents, expected);
    StopBatchDeleteThread();
    EXPECT_EQ(gProbesDestroyed.load(), 4);
}

TEST_F(DestroyObjectTest, BusyDescendantIsSkippedAndLeftAsARoot)
{
    // While the child deactivates, its callback destroys the parent: the child is left out.
    GameObject* parent = Make("P", {"Transform"});
    GameObject* child = Make("C", {"Transform", "DestroyProbe"}, parent);
    ActivateAll({parent, child});
    const int32_t parentID = parent->GetInstanceID();
    LogCapture capture;
    ProbeOf(child)->onDeactivate = [parent] { DestroyObjectImmediately(parent); };
    // Only the child is switched off, so the parent is not busy and its destroy is accepted from
    // inside the callback.
    GameObjectSetActive(*child, false);
    EXPECT_FALSE(Alive(parentID));
    // The message appears twice, and both entries point to the child: the parent's destroy goes
    // ahead and reports the busy child instead of failing.
    EXPECT_EQ(capture.Count("Cannot destroy GameObject while it is being activated or deactivated."), 2u);
    for (const CapturedLogEntry& entry : capture.entries())
        EXPECT_EQ(entry.instanceId, child->GetInstanceID()) << entry.message;
    EXPECT_FALSE(child->IsBeingDestroyed());
    // The child survives as a root, unmarked and with its components, and remains in ids for
    // TearDown to delete.
    EXPECT_EQ(TransformOf(child)->GetParent(), nullptr);
    EXPECT_EQ(ClassList(*child), "Transform,DestroyProbe");
    EXPECT_EQ(TransformOf(child)->GetPosition().x, 0.0f) << "its transform still works";
}
} // namespace

// ---- A scene loaded through the persistent manager ----

namespace
{
// One game object of the written scene: its parent's index (-1 for a root).
struct SceneNode
{
    const char* name;
    int parent;
};

class DestroyLoadedSceneTest : public DestroyObjectTest
{
protected:
    void SetUp() override
    {
        // The base set-up registers the types first, since the remap table and the persistent
        // manager are set up on top of them. TearDown undoes the steps in reverse order.
        DestroyObjectTest::SetUp();
        BuildClassIDRemapTable();
        InitPersistentManager();
        path = folder.Path() + "/level0";
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        DestroyObjectTest::TearDown();
    }

    // Builds the nodes with the file's instance IDs, writes them (game object, transform, probe per
    // node), and deletes them from memory.
    void Write(const std::vector<SceneNode>& nodes)
    {
        PersistentManager& pm = GetPersistentManager();
        int64_t nextPathID = 1;
        // Hands out path IDs 1, 2, 3 and so on, and creates each object under the instance ID that
        // the persistent manager assigns to that path and path ID. References between the objects
        // can then be written as references within the file.
        auto produce = [&](const RuntimeTypeRecord* type)
        {
            const int64_t pathID = nextPathID++;
            pathIDs.push_back(pathID);
            const int32_t id = pm.GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
            return ProduceObjectFromType(nullptr, type, id, kMemBaseObject, kCreateObjectDefault);
        };
        std::vector<GameObject*> objects;
        std::vector<Object*> written;
        for (const SceneNode& node : nodes)
        {
            auto* go = static_cast<GameObject*>(produce(GameObject::GetClassRuntimeType()));
            auto* transform = static_cast<Transform*>(produce(Transform::GetClassRuntimeType()));
            auto* probe = static_cast<Component*>(produce(DestroyProbe::GetClassRuntimeType()));
            ASSERT_TRUE(go != nullptr && transform != nullptr && probe != nullptr);
            go->Reset();
            go->SetName(node.name);
            transform->Reset();
            // The transform goes in first, so the written component order is transform, then
            // probe.
            ASSERT_TRUE(GameObjectAddComponentInternal(*go, transform));
            ASSERT_TRUE(GameObjectAddComponentInternal(*go, probe));
            if (node.parent >= 0)
            {
                ASSERT_TRUE(TransformSetParent(*transform, TransformOf(objects[size_t(node.parent)]),
                                               TransformSetParentMode::kLocalPositionStays));
            }
            // Sets the object's own active flag before writing, so the loaded object comes up
            // active.
            GameObjectSetActive(*go, true);
            objects.push_back(go);
            // Keeps groups of three in the same order in which produce recorded the path IDs, so
            // one index serves both lists.
            written.insert(written.end(), {go, transform, probe});
        }
        {
            SerializedFileWriterSettings settings;
            settings.transferOptions = kTransferFileReferences;
            SerializedFileWriter writer(settings);
            ActiveWriteFileScope scope(path.c_str());
            const size_t types[] = {writer.AddTypeForObject(*written[0]),
                                    writer.AddTypeForObject(*written[1]),
                                    writer.AddTypeForObject(*written[2])};
            // Because of the groups of three, i % 3 picks the type: 0 the game object, 1 the
            // transform, 2 the probe.
            for (size_t i = 0; i < written.size(); ++i)
                writer.AddObject(pathIDs[i], types[i % 3], *written[i]);
            ASSERT_TRUE(writer.WriteFile(path));
        }
        for (size_t i = objects.size(); i-- > 0;)
        {
            GameObject* go = objects[i];
            while (go->GetComponentCount() != 0)
            {
                Component* last = go->GetComponentList()[go->GetComponentCount() - 1].component;
                GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
                DeleteObjectInternal(last);
            }
            DeleteObjectInternal(go);
        }
        // Nothing of the built scene may stay in memory, so that whatever Load brings up must have
        // come from the file.
        ASSERT_EQ(GetLiveObjectCount(), 0u);
        // The written probes were counted when they were deleted; the test wants to count the
        // loaded ones.
        gProbesDestroyed = 0;
        gProbesDestroyedOnMain = 0;
    }

    // Reads every written object with preallocated, non-persistent IDs and brings them up as a scene.
    void Load()
    {
        PersistentManager& pm = GetPersistentManager();
        LoadProgress progress;
        // Sized before the call, because the loader writes one instance ID for each path ID
        // through the raw pointer.
        loadedIDs.assign(pathIDs.size(), 0);
        ASSERT_EQ(LoadFileCompletelyThreaded(pm, path.c_str(), pathIDs.data(), loadedIDs.data(),
                                             int64_t(pathIDs.size()), LoadFileFlags::kPreallocateIDs,
                                             progress, PersistentLockFlags::kLockNone),
                  0);
        AwakeFromLoadQueue queue(kMemTempAlloc);
        ExtractActivationObjects(pm, loadedIDs.data(), loadedIDs.size(), queue,
                                 PersistentLockFlags::kLockNone);
        // Registration comes first, so that the objects can be found by instance ID in the loop
        // below. Consistency is checked next, and awaking comes last, when the whole scene is in
        // place.
        queue.RegisterAll();
        for (size_t list = 0; list < kAwakeQueueListCount; ++list)
            for (const AwakeQueueItem& item : queue.GetList(list))
                if (Object* object = ObjectFromInstanceID(item.instanceID))
                    object->CheckConsistency();
        queue.SortAndAwakeAll();
    }

    TemporaryDirectory folder{"destroyscene"};
    std::string path;
    std::vector<int64_t> pathIDs;
    std::vector<int32_t> loadedIDs;
};

TEST_F(DestroyLoadedSceneTest, LoadedSceneIsDestroyedRootByRootOnTheDeletionThread)
{
    // Seven nodes in three trees: Board with Row0, Row1 and Tile below Row0, then Camera alone,
    // then Hud with Score. That makes 21 objects.
    const std::vector<SceneNode> nodes = {
        {"Board", -1}, {"Row0", 0}, {"Row1", 0}, {"Tile", 1}, {"Camera", -1}, {"Hud", -1}, {"Score", 5},
    };
    Write(nodes);
    ASSERT_FALSE(HasFatalFailure());
    LogCapture capture;
    Load();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(capture.entries().size(), 0u);
    // Equal to the number of written objects: loading created no extra object and lost none.
    ASSERT_EQ(GetLiveObjectCount(), nodes.size() * 3);

    std::vector<GameObject*> roots;
    for (int32_t id : loadedIDs)
    {
        Object* object = InstanceIDMapFind(id);
        ASSERT_NE(object, nullptr);
        // The loaded objects are not tied to the file, so destroying them has nothing to remove
        // there.
        EXPECT_FALSE(object->IsPersistent());
        if (object->Is<GameObject>())
        {
            GameObject* go = static_cast<GameObject*>(object);
            EXPECT_TRUE(GameObjectIsActiveInHierarchy(*go)) << go->GetName();
            if (TransformOf(go)->GetParent() == nullptr)
                roots.push_back(go);
        }
    }
    ASSERT_EQ(roots.size(), 3u);

    ASSERT_TRUE(StartBatchDeleteThread());
    size_t expectedLive = GetLiveObjectCount();
    for (GameObject* root : roots)
    {
        SCOPED_TRACE(root->GetName());
        // Counted before the destroy, while the subtree still exists. Board covers four nodes and
        // takes 21 down to 9, Camera leaves 6, and Hud with Score leaves 0.
        expectedLive -= 3 * TransformCountSubtree(*TransformOf(root));
        DestroyObjectImmediately(root);
        EXPECT_EQ(GetLiveObjectCount(), expectedLive);
    }
    EXPECT_EQ(capture.entries().size(), 0u);
    StopBatchDeleteThread();
    EXPECT_EQ(gProbesDestroyed.load(), int(nodes.size()));
    EXPECT_EQ(gProbesDestroyedOnMain.load(), 0);
    int32_t deleted = 0;
    // The batches are summed, so the check does not depend on how the three destroys were divided
    // into batches.
    for (const BatchLog::Batch& batch : batchLog.Take())
    {
        EXPECT_FALSE(batch.onMainThread);
        deleted += batch.deleted;
    }
    EXPECT_EQ(deleted, int32_t(nodes.size() * 3)) << "every destructor ran on the deletion thread";
    // Loaded objects are not in ids, so TearDown would not delete them; the three root destroys
    // must have removed everything.
    EXPECT_EQ(GetLiveObjectCount(), 0u);
}
} // namespace
