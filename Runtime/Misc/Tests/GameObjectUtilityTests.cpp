/*
 * Tests how components are added to game objects, along with the hierarchy, tag, camera and
 * message helpers used beside that. The fixture builds a type registry for each test, registers
 * the classes, adds module requirements and installs a table of script callbacks, then unwinds all
 * this and checks that no object is left alive. Scripts are MonoScript objects that point at plain
 * class records, and the callbacks answer questions about them by walking those records. The event
 * log and the script list are file-wide, because captureless lambdas and a message callback share
 * them with the tests. Most tests compare exact error text and a comma-separated list of the
 * components left on the object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"
#include "Tests/Scene/SceneStandIns.h"

namespace
{
// ---- Test-only classes beside the shared stand-ins ----

#define TEST_COMPONENT_CLASS(Class, Base)                                                                    \
    class Class : public Base                                                                                \
    {                                                                                                        \
        DECLARE_OBJECT_CLASS(Class, Base)                                                                    \
    public:                                                                                                  \
        Class(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}                              \
    };

// A reference to the log returned by the shared scene helpers, so events pushed there and those
// pushed here (the script binding and RecordMessage) land in one sequence. Clearing or swapping it
// through this name acts on that same vector.
std::vector<std::string>& gEvents = SceneStandInEvents();

// Module-registered requirements: on an abstract class, and on two classes that conflict.
TEST_COMPONENT_CLASS(TestNeedsCollider, Component)
TEST_COMPONENT_CLASS(TestNeedsBoth, Component)
IMPLEMENT_OBJECT_CLASS(TestNeedsCollider, 9701, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(TestNeedsBoth, 9702, "", kObjectClassNone)

// Registered as a concrete class, but its C++ type is abstract, so the registry has no factory for it.
class TestNoFactory : public Component
{
    DECLARE_OBJECT_CLASS(TestNoFactory, Component)
public:
    TestNoFactory(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // This pure virtual is what makes the type abstract, and nothing here overrides it. SetUp
    // still expects the class to register successfully.
    virtual void Missing() = 0;
};
IMPLEMENT_OBJECT_CLASS(TestNoFactory, 9704, "", kObjectClassNone)

// ---- The script side: fake managed classes, scripts and script behaviours ----

using FakeClass = StandInScriptClass;

// Turns a class record into the opaque handle the engine side passes around; Fake turns it back.
// Handles are compared with == below, so a class is identified by its record and not by its name.
ScriptingClassPtr Handle(const FakeClass* klass)
{
    return StandInClassHandle(klass);
}
const FakeClass* Fake(ScriptingClassPtr klass)
{
    return StandInClassFromHandle(klass);
}

// The engine classes' managed counterparts.
const FakeClass kManagedComponent{"Component", "RazezAraruz"};
// The third field is the parent link that classDerivesFrom and getDisallowMultipleClass follow.
// Asking whether Rigidbody derives from Component checks Rigidbody, then its parent, and succeeds
// on the second step.
const FakeClass kManagedRigidbody{"Rigidbody", "RazezAraruz", &kManagedComponent};
const FakeClass kManagedCollider{"Collider", "RazezAraruz", &kManagedComponent};
const FakeClass kManagedMonoBehaviour{"MonoBehaviour", "RazezAraruz", &kManagedComponent};

// Scripts made by MakeScript, in creation order. The two find callbacks search it from the front,
// so the first match wins when several scripts share a class. It also owns the scripts: TearDown
// deletes each one and empties the list.
std::vector<MonoScript*> gScripts;

// Built once by a lambda that is called on the spot, which lets the table stay const. SetUp
// installs its address and TearDown installs null in its place, so it has to be an object that
// outlives each test.
const AddComponentScriptServices kScriptServices = []
{
    AddComponentScriptServices s;
    // Matches the bare class name and ignores the namespace. A null result is how a name such as
    // "Nothing" ends up reported as a class that doesn't exist.
    s.findScriptByClassName = [](const char* name) -> Object*
    {
        for (MonoScript* script : gScripts)
            if (std::string(script->klass->name) == name)
                return script;
        return nullptr;
    };
    // Matches by handle, so two classes with the same name stay distinct. It finds a script only
    // if MakeScript was called for that class, which is why the requirements test makes one for
    // Helper even though it never adds Helper itself.
    s.findScriptForClass = [](ScriptingClassPtr klass) -> Object*
    {
        for (MonoScript* script : gScripts)
            if (Handle(script->klass) == klass)
                return script;
        return nullptr;
    };
    s.isScriptKnown = [](Object* script) { return script != nullptr; };
    // The cast relies on the object being a MonoScript, as the ones from MakeScript are. The code
    // is whatever the test stored: 0 lets the add go ahead, and the negative codes pick the
    // refusal messages checked in the validity test.
    s.getScriptValidityCode = [](Object* script) { return static_cast<MonoScript*>(script)->validity; };
    s.getScriptName = [](Object* script) { return script->GetName(); };
    s.getScriptClass = [](Object* script) { return Handle(static_cast<MonoScript*>(script)->klass); };
    // Starts at the class itself and returns the nearest class on the parent chain that carries
    // the flag, not the class asked about. For DerivedSingle, which has no flag, the walk moves on
    // to Single and returns that. A null handle means that several are allowed.
    s.getDisallowMultipleClass = [](ScriptingClassPtr klass)
    {
        for (const FakeClass* each = Fake(klass); each != nullptr; each = each->parent)
            if (each->disallowMultiple)
                return Handle(each);
        return ScriptingClassPtr(nullptr);
    };
    // Appends the direct requirements only, in their declared order, without clearing the output
    // or looking at parent classes. A null entry in the list is passed on as a null handle, which
    // the NeedsBody case uses on purpose.
    s.getRequiredComponentClasses = [](ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
    {
        for (const FakeClass* each : Fake(klass)->required)
            out.push_back(Handle(each));
    };
    s.getBehaviourClass = [](Component* behaviour)
    { return Handle(static_cast<MonoBehaviour*>(behaviour)->klass); };
    // Only Rigidbody and Collider have managed classes here; a collider subclass stands for Collider.
    s.getManagedCounterpart = [](const RuntimeTypeRecord* type)
    {
        // Climbs the engine type's base chain and returns the first class whose name matches one
        // of the two records. SphereCollider matches nothing itself, then its base Collider
        // matches kManagedCollider. Transform runs off the end and gives null, which the
        // held-requirement test depends on.
        for (; type != nullptr; type = type->base)
            for (const FakeClass* each : {&kManagedRigidbody, &kManagedCollider})
                if (std::string(each->name) == type->GetName())
                    return Handle(each);
        return ScriptingClassPtr(nullptr);
    };
    // The walk includes the class itself, so a class counts as deriving from itself.
    s.classDerivesFrom = [](ScriptingClassPtr klass, ScriptingClassPtr base)
    {
        for (const FakeClass* each = Fake(klass); each != nullptr; each = each->parent)
            if (Handle(each) == base)
                return true;
        return false;
    };
    s.getClassName = [](ScriptingClassPtr klass) { return Fake(klass)->name; };
    s.getClassNamespace = [](ScriptingClassPtr klass) { return Fake(klass)->nameSpace; };
    s.bindScriptToNewComponent = [](Component* behaviour, Object* script, ScriptingClassPtr klass)
    {
        // The script, when there is one, decides the class; the class handle is used only without
        // a script. ClassList and getBehaviourClass read this field later, so a behaviour has to
        // be bound before either looks at it.
        static_cast<MonoBehaviour*>(behaviour)->klass =
            script != nullptr ? static_cast<MonoScript*>(script)->klass : Fake(klass);
        static_cast<MonoBehaviour*>(behaviour)->script = script;
        gEvents.push_back("bind");
    };
    return s;
}();

// Adds a component from its Deactivate, while its game object is being deactivated.
class AddsWhileDeactivating : public Component
{
    DECLARE_OBJECT_CLASS(AddsWhileDeactivating, Component)
public:
    AddsWhileDeactivating(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    // Runs in the middle of GameObjectSetActive(false), which is the moment the add must be
    // refused. The override can't return anything to the test, so it leaves its findings in the
    // fields below, to be read once the deactivation has returned.
    void Deactivate(DeactivationMode mode) override
    {
        (void)mode;
        result = AddComponent(GetGameObject(), AudioSource::GetClassRuntimeType(), nullptr, &error);
        countDuring = GetGameObject().GetComponentCount();
    }
    // Starts as null, which is also the expected outcome, so on its own it can't show that
    // Deactivate ran. The error text and countDuring, which starts at 0 and should become 2, show
    // that.
    Component* result = nullptr;
    core::string error;
    size_t countDuring = 0;
};
IMPLEMENT_OBJECT_CLASS(AddsWhileDeactivating, 9703, "", kObjectClassNone)

class GameObjectUtilityTest : public ::testing::Test
{
protected:
    // The order matters: the tables come first, base classes are registered before the classes
    // built on them, types are initialized once the last class is in, and requirements name types
    // that exist by then. A failed ASSERT leaves SetUp early and skips the test body, but gtest
    // still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(TagManager::RegisterClass("Core"));
        bool registered = true;
        ASSERT_TRUE(RegisterSceneStandInClasses());
        // The registration call stands on the left of &&, so it runs for each class even after an
        // earlier one has failed. Swapping the operands would stop registering at the first
        // failure.
        for (bool (*each)(const char*, const ObjectClassRegistrationExtras&) :
             {&TestNeedsCollider::RegisterClass, &TestNeedsBoth::RegisterClass, &TestNoFactory::RegisterClass,
              &AddsWhileDeactivating::RegisterClass})
            registered = each("Core", {}) && registered;
        ASSERT_TRUE(registered);
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        // Collider is abstract, so this requirement can't be met by creating one. The add has to
        // fail and list the concrete subclasses instead.
        ASSERT_TRUE(AddModuleComponentRequirement(TestNeedsCollider::GetClassRuntimeType(),
                                                  Collider::GetClassRuntimeType()));
        // The order of this pair and the next is significant. SpriteRenderer is planned first, so
        // the conflict is reported against MeshFilter, and the requirement list is expected to
        // hold the two in this order.
        ASSERT_TRUE(AddModuleComponentRequirement(TestNeedsBoth::GetClassRuntimeType(),
                                                  SpriteRenderer::GetClassRuntimeType()));
        ASSERT_TRUE(AddModuleComponentRequirement(TestNeedsBoth::GetClassRuntimeType(),
                                                  MeshFilter::GetClassRuntimeType()));
        InstallAddComponentScriptServices(&kScriptServices);
        gEvents.clear();
    }
    // Objects go first, while the registry, the requirement tables and the script callbacks are
    // still in place. Game objects are destroyed before scripts because behaviours keep raw
    // pointers to their script. The live-object count is read before the object tables are
    // destroyed, and turns any object a test forgot into a failure.
    void TearDown() override
    {
        // Destroys the newest object first. Testing and decrementing in one step keeps the
        // unsigned index from wrapping: with an empty list the test 0 > 0 fails at once, and with
        // one entry the body sees index 0.
        for (size_t i = ids.size(); i-- > 0;)
            DestroyWithComponents(ids[i]);
        for (MonoScript* script : gScripts)
            DeleteObjectInternal(script);
        // Swapping with a temporary also releases the vector's storage, which clear() would keep
        // for the rest of the process.
        std::vector<MonoScript*>().swap(gScripts);
        InstallAddComponentScriptServices(nullptr);
        ClearManagerContext();
        ReleaseComponentRequirementTables();
        ClearModuleComponentRequirements();
        CallRuntimeTypeCleanups();
        EXPECT_EQ(GetLiveObjectCount(), 0u);
        DestroyObjectTablesAndTypeRegistry();
        // Comes last, so events logged while objects were being destroyed are dropped as well.
        std::vector<std::string>().swap(gEvents);
    }

    // Takes an instance ID and not a pointer, so an object that is already gone is simply not
    // found and the call does nothing. The ping test relies on this: it destroys one object
    // itself, and TearDown then meets the same ID again.
    static void DestroyWithComponents(int32_t id)
    {
        GameObject* go = static_cast<GameObject*>(ObjectFromInstanceID(id));
        if (go == nullptr)
            return;
        while (go->GetComponentCount() != 0)
        {
            // The pointer is read before the removal because the list entry is gone afterwards.
            // Working from the end removes the last entry each time, so nothing has to shift, and
            // the loop ends when the count reaches 0. An entry with a null component is removed
            // without a delete.
            Component* last = go->GetComponentList()[go->GetComponentCount() - 1].component;
            GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
            if (last != nullptr)
                DeleteObjectInternal(last);
        }
        DeleteObjectInternal(go);
    }

    // Builds an inactive game object with exactly the given components. They go through
    // AddComponentDirect, which doesn't pull in required classes, so a test can start from a state
    // such as an AudioSource without a Transform. Tests that need the object active call
    // GameObjectActivate themselves.
    GameObject* MakeGameObject(const char* name, const std::vector<const RuntimeTypeRecord*>& existing)
    {
        GameObject* go = static_cast<GameObject*>(ProduceObjectFromType(
            nullptr, GameObject::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded before any component is attached, so TearDown cleans the object up even when an
        // attach below fails.
        ids.push_back(go->GetInstanceID());
        go->Reset();
        go->SetName(name);
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // that return void.
        for (const RuntimeTypeRecord* type : existing)
            EXPECT_NE(AddComponentDirect(*go, type), nullptr) << type->GetName();
        return go;
    }

    // The script keeps the class pointer, so the record has to live until TearDown deletes the
    // script. Records from NewClass and static ones both do. The script takes the class's name,
    // which is the name the validity messages show.
    MonoScript* MakeScript(const FakeClass* klass, int32_t validity = 0)
    {
        MonoScript* script = static_cast<MonoScript*>(ProduceObjectFromType(
            nullptr, MonoScript::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        script->SetName(klass->name);
        script->klass = klass;
        script->validity = validity;
        gScripts.push_back(script);
        return script;
    }

    // Joins the class names in component order, adding the script class in angle brackets for
    // behaviours, as in "Transform,MonoBehaviour<Mover>". One string comparison thus checks the
    // set, the order and the scripts together. An object without components gives an empty string.
    static std::string ClassList(const GameObject& go)
    {
        std::string out;
        for (const ComponentPair& pair : go.GetComponentList())
        {
            out += out.empty() ? "" : ",";
            out += pair.component->GetClassName();
            // Reads the bound class, so a scripted behaviour has to have been added with a script
            // or class before it is listed.
            if (pair.component->IsScriptedBehaviour())
                out += std::string("<") + static_cast<MonoBehaviour*>(pair.component)->klass->name + ">";
        }
        return out;
    }

    // Creates a class record owned by the fixture and returns a plain pointer to it. That pointer
    // serves as a parent link, as a requirement entry and as the source of handles.
    const FakeClass* NewClass(const char* name, const char* nameSpace, const FakeClass* parent,
                              std::vector<const FakeClass*> required = {}, bool disallowMultiple = false)
    {
        classes.push_back(
            std::make_unique<FakeClass>(name, nameSpace, parent, std::move(required), disallowMultiple));
        return classes.back().get();
    }

    // IDs of the game objects TearDown must destroy. MakeGameObject fills it; a test that creates
    // a game object in another way has to add the ID itself, or the live-object check fails.
    std::vector<int32_t> ids;
    // Each record is allocated separately so that its address stays the same when the vector
    // grows. As a fixture member it is destroyed only after TearDown, when the scripts and
    // behaviours pointing into it are gone.
    std::vector<std::unique_ptr<FakeClass>> classes;
};

// Looks the type up afresh on each call. The registry is destroyed after each test, so a result
// should not be carried from one test to the next.
const RuntimeTypeRecord* T(const char* name)
{
    return FindRuntimeTypeByName(name);
}

// One row of the rule table. A failing row's after list equals its existing list, because a
// refused add must leave nothing behind, not even a requirement.
struct AddCase
{
    std::vector<const char*> existing;
    const char* add;
    const char* error; // null: the add succeeds and returns a component of the class
    const char* after; // the component list afterwards
};

TEST_F(GameObjectUtilityTest, RuleTableGivesResultsAndExactMessages)
{
    // The mesh and sprite renderers are tried in both orders, since the conflict has to hold
    // whichever is there first. AudioSource and BoxCollider may repeat, while MeshFilter may not.
    // The Camera row starts from an empty object, so the Transform in its result can only come
    // from Camera's requirement.
    const AddCase cases[] = {
        {{"Transform", "SpriteRenderer"},
         "MeshRenderer",
         "Can't add component 'MeshRenderer' to Obj because it conflicts with the existing 'SpriteRenderer' "
         "derived "
         "component!",
         "Transform,SpriteRenderer"},
        {{"Transform", "MeshRenderer"},
         "SpriteRenderer",
         "Can't add component 'SpriteRenderer' to Obj because it conflicts with the existing 'MeshRenderer' "
         "derived "
         "component!",
         "Transform,MeshRenderer"},
        {{"Transform", "AudioSource"}, "AudioSource", nullptr, "Transform,AudioSource,AudioSource"},
        {{"Transform", "MeshFilter"},
         "MeshFilter",
         "Can't add component 'MeshFilter' to Obj because such a component is already added to the game "
         "object!",
         "Transform,MeshFilter"},
        {{"Transform", "BoxCollider"}, "BoxCollider", nullptr, "Transform,BoxCollider,BoxCollider"},
        {{"Transform", "Rigidbody2D"},
         "SphereCollider",
         "Can't add component 'SphereCollider' to Obj because it conflicts with the existing 'Rigidbody2D' "
         "derived "
         "component!",
         "Transform,Rigidbody2D"},
        {{"Transform", "BoxCollider2D"},
         "Rigidbody",
         "Can't add component 'Rigidbody' to Obj because it conflicts with the existing 'BoxCollider2D' "
         "derived "
         "component!",
         "Transform,BoxCollider2D"},
        // Required classes come first, recursively.
        {{}, "Camera", nullptr, "Transform,Camera"},
        {{"Transform"}, "GUILayer", nullptr, "Transform,Camera,GUILayer"},
        {{"Transform", "Camera"}, "GUILayer", nullptr, "Transform,Camera,GUILayer"},
        {{"Transform"},
         "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
         "derived from "
         "'Collider' instead.",
         "Transform"},
        {{"Transform"},
         "TestNeedsCollider",
         // The concrete subclasses in the registry's type-index order.
         "Adding component failed. Add required component of type 'BoxCollider' or 'CapsuleCollider' or "
         "'MeshCollider' or 'SphereCollider' to the game object 'Obj' first.",
         "Transform"},
        // Two planned requirements that conflict with each other: nothing is created.
        {{"Transform"},
         "TestNeedsBoth",
         "Can't add component 'MeshFilter' to Obj because it conflicts with the 'SpriteRenderer' derived "
         "component!",
         "Transform"},
        {{"Transform"},
         "Material",
         "Can't add component because 'Material' is not derived from Component.",
         "Transform"},
        {{"Transform"},
         "Transform",
         "Can't add a Transform component because one is already added.",
         "Transform"},
    };
    for (const AddCase& c : cases)
    {
        SCOPED_TRACE(c.add);
        std::vector<const RuntimeTypeRecord*> existing;
        for (const char* name : c.existing)
            existing.push_back(T(name));
        GameObject* go = MakeGameObject("Obj", existing);
        core::string error;
        Component* added = AddComponent(*go, T(c.add), nullptr, &error);
        if (c.error == nullptr)
        {
            ASSERT_NE(added, nullptr);
            // Compares the exact type, so returning a required component by mistake is caught.
            // Adding GUILayer to a lone Transform creates a Camera first, but the GUILayer is what
            // must come back.
            EXPECT_EQ(added->GetRuntimeType(), T(c.add));
            EXPECT_EQ(added->GetGameObjectPtr(), go);
            // The string is new for each row, so an empty value here shows that a successful add
            // writes no message.
            EXPECT_STREQ(error.c_str(), "");
        }
        else
        {
            EXPECT_EQ(added, nullptr);
            EXPECT_STREQ(error.c_str(), c.error);
        }
        EXPECT_EQ(ClassList(*go), c.after);
    }
}

// A module may name a class this build never registers (a placeholder record without a type index):
// its pairs are left out of the tables, on either side of a pair, and every other pair still holds.
TEST_F(GameObjectUtilityTest, ModulePairsNamingAnUnregisteredClassAreLeftOut)
{
    const RuntimeTypeRecord* unregistered = GetOrCreateUnregisteredRuntimeType(9799);
    ASSERT_NE(unregistered, nullptr);
    ASSERT_FALSE(unregistered->HasAssignedIndex());
    const RuntimeTypeRecord* transform = Transform::GetClassRuntimeType();
    const RuntimeTypeRecord* meshRenderer = FindRuntimeTypeByName("MeshRenderer");
    ASSERT_NE(meshRenderer, nullptr);
    // Uses the class as the one that has requirements here and in the next call, and as the
    // required one in the third, so both sides of a pair are covered. All three pairs are added
    // before the first lookup in this test.
    ASSERT_TRUE(AddModuleComponentRequirement(unregistered, transform));
    ASSERT_TRUE(AddModuleComponentRequirement(unregistered, meshRenderer));
    ASSERT_TRUE(AddModuleComponentRequirement(TestNeedsCollider::GetClassRuntimeType(), unregistered));

    EXPECT_TRUE(GetRequiredComponentClasses(unregistered).empty());
    const dynamic_array<const RuntimeTypeRecord*>& needsCollider =
        GetRequiredComponentClasses(TestNeedsCollider::GetClassRuntimeType());
    // Two requirements were added for this class, and only Collider may remain. ASSERT guards the
    // index on the next line.
    ASSERT_EQ(needsCollider.size(), 1u);
    EXPECT_EQ(needsCollider[0], Collider::GetClassRuntimeType());
    const dynamic_array<const RuntimeTypeRecord*>& needsBoth =
        GetRequiredComponentClasses(TestNeedsBoth::GetClassRuntimeType());
    ASSERT_EQ(needsBoth.size(), 2u);
    EXPECT_EQ(needsBoth[0], SpriteRenderer::GetClassRuntimeType());
    EXPECT_EQ(needsBoth[1], MeshFilter::GetClassRuntimeType());
    // MeshRenderer was named as a requirement in one of the dropped pairs. Its own list must still
    // hold just Transform.
    const dynamic_array<const RuntimeTypeRecord*>& rendererNeeds = GetRequiredComponentClasses(meshRenderer);
    ASSERT_EQ(rendererNeeds.size(), 1u);
    EXPECT_EQ(rendererNeeds[0], transform);
}

TEST_F(GameObjectUtilityTest, AddedComponentIsResetThenWokenWithAddMode)
{
    GameObject* go = MakeGameObject("Obj", {T("Transform")});
    // Activated before the add, so the new component has to be woken during AddComponent itself.
    // The log is then cleared to leave only the events of that add.
    GameObjectActivate(*go);
    gEvents.clear();
    ASSERT_NE(AddComponent(*go, T("AudioSource"), nullptr, nullptr), nullptr);
    // Created (first reset), both resets after attaching, then one awake with mode 4: never the
    // activation awake of a plain attach.
    const std::vector<std::string> expected = {"AudioSource.Reset", "AudioSource.Reset",
                                               "AudioSource.PostReset", "AudioSource.Awake4"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(GameObjectUtilityTest, ASecondTransformIsRefusedEvenWithoutRules)
{
    // Calls AddComponentDirect, so the refusal has to come from the attach step and not from the
    // rules AddComponent applies. The object must also keep the Transform it had.
    GameObject* go = MakeGameObject("Obj", {T("Transform")});
    Component* first = GameObjectGetTransform(*go);
    EXPECT_EQ(AddComponentDirect(*go, T("Transform")), nullptr) << "one exact Transform at most";
    EXPECT_EQ(GameObjectGetTransform(*go), first);
    EXPECT_EQ(go->GetComponentCount(), 1u);
}

TEST_F(GameObjectUtilityTest, RefusalsLeaveTheGameObjectUntouched)
{
    // Being destroyed.
    GameObject* dying = MakeGameObject("Dying", {T("Transform")});
    // Only marks the object as being destroyed. It still exists, so its component list can be read
    // below, and the fixture deletes it later.
    GameObjectWillDestroy(*dying);
    core::string error;
    EXPECT_EQ(AddComponent(*dying, T("AudioSource"), nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component to object that is being destroyed.");
    EXPECT_EQ(ClassList(*dying), "Transform");

    // A generated prefab.
    GameObject* prefab = MakeGameObject("Prefab", {T("Transform")});
    prefab->SetHideFlags(0x10000u >> kObjectHideFlagsShift);
    SetObjectPersistent(prefab, true);
    error.clear();
    EXPECT_EQ(AddComponent(*prefab, T("AudioSource"), nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add component 'AudioSource' to Prefab because the game object is a generated "
                 "prefab and can only be modified through an AssetPostprocessor.");
    EXPECT_EQ(ClassList(*prefab), "Transform");
    // Switched off again so that the fixture can destroy this object like the others.
    SetObjectPersistent(prefab, false);

    // While its game object is being deactivated.
    GameObject* busy = MakeGameObject("Busy", {T("Transform"), T("AddsWhileDeactivating")});
    // The object has to be active first, or switching it off would not reach Deactivate. The adder
    // sits at index 1, behind the Transform.
    GameObjectActivate(*busy);
    auto* adder = static_cast<AddsWhileDeactivating*>(GameObjectGetComponentAt(*busy, 1));
    GameObjectSetActive(*busy, false);
    EXPECT_EQ(adder->result, nullptr);
    EXPECT_STREQ(adder->error.c_str(),
                 "Can't add component to object that is being activated or deactivated.");
    EXPECT_EQ(adder->countDuring, 2u);
    EXPECT_EQ(ClassList(*busy), "Transform,AddsWhileDeactivating");

    // A null class does nothing and says nothing.
    error.clear();
    EXPECT_EQ(AddComponent(*busy, nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "");
}
TEST_F(GameObjectUtilityTest, AddingTransformReplacesARectTransform)
{
    // A RectTransform makes way for a plain Transform, whereas an exact Transform refuses a second
    // one, as the rule table shows. The new component takes over the first place, so the
    // AudioSource still follows it.
    GameObject* go = MakeGameObject("Obj", {T("RectTransform"), T("AudioSource")});
    core::string error;
    Component* added = AddComponent(*go, T("Transform"), nullptr, &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    EXPECT_EQ(GameObjectGetTransform(*go), added);
    EXPECT_EQ(ClassList(*go), "Transform,AudioSource");
}

TEST_F(GameObjectUtilityTest, AddByNameCutsThePrefixAndNamesMissingClasses)
{
    struct NameCase
    {
        const char* name;
        const char* error; // null: added
        const char* after;
    };
    // The script has to exist before the lookup, because "Mover" is no engine class and can only
    // be found through the script list.
    MakeScript(NewClass("Mover", "", &kManagedMonoBehaviour));
    // The prefix is cut before the lookup, so messages show the short name:
    // "RazezAraruz.Texture2D" is reported as 'Texture2D', and the prefix alone leaves an empty
    // name. Texture2D is found but refused, which gives a different message from a name that isn't
    // found.
    const NameCase cases[] = {
        {"RazezAraruz.Light", nullptr, "Transform,Light"},
        {"AudioSource", nullptr, "Transform,AudioSource"},
        {"Mover", nullptr, "Transform,MonoBehaviour<Mover>"},
        {"", "Can't add component because class '' doesn't exist!", "Transform"},
        {"RazezAraruz.", "Can't add component because class '' doesn't exist!", "Transform"},
        {"Nothing", "Can't add component because class 'Nothing' doesn't exist!", "Transform"},
        {"RazezAraruz.Texture2D", "Can't add component because 'Texture2D' is not derived from Component.",
         "Transform"},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeGameObject("Obj", {T("Transform")});
        core::string error;
        Component* added = AddComponentByName(*go, c.name, &error);
        EXPECT_EQ(added != nullptr, c.error == nullptr);
        EXPECT_STREQ(error.c_str(), c.error != nullptr ? c.error : "");
        EXPECT_EQ(ClassList(*go), c.after);
    }
    GameObject* go = MakeGameObject("Obj", {});
    core::string error;
    // A null name is treated as an empty one and gives the same message.
    EXPECT_EQ(AddComponentByName(*go, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because class '' doesn't exist!");
}

TEST_F(GameObjectUtilityTest, ScriptRequirementsArePlannedFirst)
{
    const FakeClass* helper = NewClass("Helper", "", &kManagedMonoBehaviour);
    MakeScript(helper);
    // The null entry has to be skipped without failing the add. The other two are met in their
    // declared order: first the engine class Rigidbody, then the Helper script, and the requested
    // behaviour comes last, at index 3.
    MonoScript* needsBody = MakeScript(
        NewClass("NeedsBody", "Game", &kManagedMonoBehaviour, {nullptr, &kManagedRigidbody, helper}));
    GameObject* go = MakeGameObject("Obj", {T("Transform")});
    core::string error;
    Component* added = AddComponent(*go, T("MonoBehaviour"), needsBody, &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    EXPECT_EQ(added, GameObjectGetComponentAt(*go, 3)) << "the requested behaviour comes back";
    EXPECT_EQ(ClassList(*go), "Transform,Rigidbody,MonoBehaviour<Helper>,MonoBehaviour<NeedsBody>");

    // Already satisfied: a second one adds only itself (MonoBehaviour may appear several times).
    ASSERT_NE(AddComponent(*go, T("MonoBehaviour"), needsBody, &error), nullptr);
    // Four components become five. The Rigidbody and the Helper already there satisfy the
    // requirements, so neither is created again.
    EXPECT_EQ(ClassList(*go), "Transform,Rigidbody,MonoBehaviour<Helper>,MonoBehaviour<NeedsBody>,"
                              "MonoBehaviour<NeedsBody>");

    // An abstract engine requirement names its concrete classes.
    MonoScript* needsCollider =
        MakeScript(NewClass("NeedsCollider", "Game", &kManagedMonoBehaviour, {&kManagedCollider}));
    GameObject* other = MakeGameObject("Other", {T("Transform")});
    error.clear();
    EXPECT_EQ(AddComponent(*other, T("MonoBehaviour"), needsCollider, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Adding component failed. Add required component of type 'BoxCollider' or "
                                "'CapsuleCollider' or 'MeshCollider' or 'SphereCollider' to the game object "
                                "'Other' first.");
    EXPECT_EQ(ClassList(*other), "Transform");
    // With a collider present the requirement holds through its managed counterpart.
    ASSERT_NE(AddComponentDirect(*other, T("SphereCollider")), nullptr);
    error.clear();
    // The script asks for the managed Collider while the object holds a SphereCollider.
    // getManagedCounterpart climbs from SphereCollider to Collider, so the two meet and nothing
    // else has to be added.
    EXPECT_NE(AddComponent(*other, T("MonoBehaviour"), needsCollider, &error), nullptr) << error.c_str();
    EXPECT_EQ(ClassList(*other), "Transform,SphereCollider,MonoBehaviour<NeedsCollider>");
}

// A required engine class the object already holds is met by it even where the managed class is not
// known as that engine class's counterpart: nothing is added a second time and the script is added.
TEST_F(GameObjectUtilityTest, HeldEngineRequirementWithoutCounterpartIsMet)
{
    // Static because the script keeps its address until TearDown, which runs after this function
    // has returned. It isn't one of the records getManagedCounterpart knows, so a held Transform
    // has no managed class to be matched by.
    static const FakeClass kManagedTransform{"Transform", "RazezAraruz", &kManagedComponent};
    MonoScript* needsTransform =
        MakeScript(NewClass("NeedsTransform", "Game", &kManagedMonoBehaviour, {&kManagedTransform}));
    GameObject* go = MakeGameObject("Held", {T("Transform")});
    core::string error;
    EXPECT_NE(AddComponent(*go, T("MonoBehaviour"), needsTransform, &error), nullptr) << error.c_str();
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_EQ(ClassList(*go), "Transform,MonoBehaviour<NeedsTransform>");
    // Without one, the requirement adds it first.
    GameObject* bare = MakeGameObject("Bare", {});
    error.clear();
    EXPECT_NE(AddComponent(*bare, T("MonoBehaviour"), needsTransform, &error), nullptr) << error.c_str();
    EXPECT_EQ(ClassList(*bare), "Transform,MonoBehaviour<NeedsTransform>");
}

TEST_F(GameObjectUtilityTest, ScriptValidityCodesGiveTheirMessages)
{
    struct ValidityCase
    {
        int32_t code;
        const char* error;
    };
    // Codes -2 and -9 must give the same message, so a code without wording of its own still gets
    // a sensible refusal.
    const ValidityCase cases[] = {
        {0, nullptr},
        {-1, "Script Probe has not finished compilation yet. Please wait until compilation of the script has "
             "finished and try again."},
        {-3, "Can't add script behaviour Probe. The scripts file name does not match the name of the class "
             "defined "
             "in the script!"},
        {-4, "Can't add script behaviour Probe. The script class can't be abstract!"},
        {-5, "Can't add script behaviour Probe. The script can't be an interface!"},
        {-6, "Can't add script behaviour Probe. Generic MonoBehaviours are not supported!"},
        {-2, "Can't add script behaviour Probe. The script needs to derive from MonoBehaviour!"},
        {-9, "Can't add script behaviour Probe. The script needs to derive from MonoBehaviour!"},
    };
    // The Rigidbody requirement shows when the check happens. If requirements were created before
    // the validity code was read, a refused script would leave a Rigidbody on the object.
    const FakeClass* probe = NewClass("Probe", "", &kManagedMonoBehaviour, {&kManagedRigidbody});
    for (const ValidityCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        MonoScript* script = MakeScript(probe, c.code);
        GameObject* go = MakeGameObject("Obj", {T("Transform")});
        core::string error;
        Component* added = AddComponent(*go, T("MonoBehaviour"), script, &error);
        EXPECT_EQ(added != nullptr, c.error == nullptr);
        EXPECT_STREQ(error.c_str(), c.error != nullptr ? c.error : "");
        // A refused script creates nothing, not even its requirements.
        EXPECT_EQ(ClassList(*go),
                  c.error == nullptr ? "Transform,Rigidbody,MonoBehaviour<Probe>" : "Transform");
    }
}

TEST_F(GameObjectUtilityTest, DisallowMultipleNamesTheAttributedClass)
{
    // Only Single carries the flag. DerivedSingle gets the restriction through its parent link, so
    // the two exclude each other in either order.
    const FakeClass* single = NewClass("Single", "", &kManagedMonoBehaviour, {}, true);
    const FakeClass* derived = NewClass("DerivedSingle", "", single);
    MonoScript* singleScript = MakeScript(single);
    MonoScript* derivedScript = MakeScript(derived);

    GameObject* a = MakeGameObject("A", {T("Transform")});
    ASSERT_NE(AddComponent(*a, T("MonoBehaviour"), singleScript, nullptr), nullptr);
    core::string error;
    // The component already present is a Single, which is the flagged class itself, so the message
    // is one sentence. In the reverse order below, the present DerivedSingle has a different name
    // from the flagged class, and a second line names Single as the class that may appear only
    // once.
    EXPECT_EQ(AddComponent(*a, T("MonoBehaviour"), derivedScript, &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add 'DerivedSingle' to A because a 'Single' is already added to the game "
                 "object!");

    GameObject* b = MakeGameObject("B", {T("Transform")});
    ASSERT_NE(AddComponent(*b, T("MonoBehaviour"), derivedScript, nullptr), nullptr);
    error.clear();
    EXPECT_EQ(AddComponent(*b, T("MonoBehaviour"), singleScript, &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add 'Single' to B because a 'DerivedSingle' is already added to the game "
                 "object!\nA GameObject can only contain one 'Single' component.");
    EXPECT_EQ(ClassList(*b), "Transform,MonoBehaviour<DerivedSingle>");
}

TEST_F(GameObjectUtilityTest, CreateGameObjectWithComponentsLogsEachFailureAndGoesOn)
{
    LogCapture capture;
    // The names form a variable argument list that ends at the null pointer, so that terminator
    // must be passed. Bogus fails and is logged, but Camera after it is still added.
    GameObject* go = CreateGameObjectWithComponents("Cam", "Transform", "Bogus", "Camera", nullptr);
    ASSERT_NE(go, nullptr);
    // This object wasn't made by MakeGameObject, so its ID is added by hand for TearDown to
    // destroy it.
    ids.push_back(go->GetInstanceID());
    EXPECT_STREQ(go->GetName(), "Cam");
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_EQ(ClassList(*go), "Transform,Camera");
    EXPECT_EQ(capture.Count("Can't add component because class 'Bogus' doesn't exist!"), 1u);

    // The false makes the object start inactive, and the 1 is its hide flags, which its components
    // must receive too.
    GameObject* hidden = CreateGameObjectWithComponentsFlags("Hidden", false, 1, "Transform", nullptr);
    ASSERT_NE(hidden, nullptr);
    ids.push_back(hidden->GetInstanceID());
    EXPECT_FALSE(hidden->IsSelfActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1u);
    EXPECT_EQ(GameObjectGetTransform(*hidden)->GetHideFlags(), 1u);
}
// ---- Queries, tags and hierarchy paths ----

TEST_F(GameObjectUtilityTest, HierarchyQueriesWalkParentsAndChildren)
{
    // Builds the chain A, B, C, each the child of the one before. Each level has one collider, and
    // only B has an AudioSource, so a result shows which level it came from.
    GameObject* root = MakeGameObject("A", {T("Transform"), T("BoxCollider")});
    GameObject* child = MakeGameObject("B", {T("Transform"), T("SphereCollider"), T("AudioSource")});
    GameObject* grandChild = MakeGameObject("C", {T("Transform"), T("BoxCollider")});
    auto transform = [](GameObject* go) { return static_cast<Transform*>(GameObjectGetTransform(*go)); };
    ASSERT_TRUE(
        TransformSetParent(*transform(child), transform(root), TransformSetParentMode::kLocalPositionStays));
    ASSERT_TRUE(TransformSetParent(*transform(grandChild), transform(child),
                                   TransformSetParentMode::kLocalPositionStays));
    for (GameObject* go : {grandChild, child, root})
        GameObjectActivate(*go);

    Component* audio = GameObjectGetComponentAt(*child, 2);
    EXPECT_EQ(GetTransformOfObject(audio), transform(child));
    EXPECT_EQ(GetTransformOfObject(child), transform(child));
    EXPECT_EQ(GetTransformOfObject(nullptr), nullptr);

    // Own components come before the parent's.
    EXPECT_EQ(GameObjectGetComponentInParents(*grandChild, T("Collider")),
              GameObjectGetComponentAt(*grandChild, 1));
    // C has no AudioSource, so the search moves up and stops at B. The Camera search below passes
    // the root without a match and gives null.
    EXPECT_EQ(GameObjectGetComponentInParents(*grandChild, T("AudioSource")), audio);
    EXPECT_EQ(GameObjectGetComponentInParents(*child, T("Camera")), nullptr);

    // The count includes derived classes: the SphereCollider counts as a Collider, and all three
    // components count as Component.
    EXPECT_EQ(CountComponentsOfType(*child, T("Collider")), 1u);
    EXPECT_EQ(CountComponentsOfType(*child, T("Component")), 3u);

    dynamic_array<Component*> found;
    GetComponentsInChildren(*root, false, T("Collider"), found);
    // Each object's own match comes before those of its children, so the order is A, B, C.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], GameObjectGetComponentAt(*root, 1));
    EXPECT_EQ(found[1], GameObjectGetComponentAt(*child, 1));
    EXPECT_EQ(found[2], GameObjectGetComponentAt(*grandChild, 1));
    // An inactive child (and so its own child) is skipped unless asked for.
    GameObjectSetActive(*child, false);
    found.clear();
    GetComponentsInChildren(*root, false, T("Collider"), found);
    // Only the root's collider is left. C was never switched off itself, but it is reached through
    // B, which is now inactive.
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    GetComponentsInChildren(*root, true, T("Collider"), found);
    EXPECT_EQ(found.size(), 3u);

    EXPECT_STREQ(GetHierarchyPath(GameObjectGetComponentAt(*root, 1)).c_str(), "/A");
    EXPECT_STREQ(GetHierarchyPath(grandChild).c_str(), "/A/B/C");
    EXPECT_STREQ(GetHierarchyPathDescription(audio).c_str(), "Scene hierarchy path \"/A/B\"");
    // A material is neither a game object nor a component, so it has no place in the hierarchy and
    // both path functions return an empty string. It belongs to no game object, so the test has to
    // delete it itself.
    Object* material = ProduceObjectFromType(nullptr, T("Material"), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_STREQ(GetHierarchyPath(material).c_str(), "");
    EXPECT_STREQ(GetHierarchyPathDescription(material).c_str(), "");
    EXPECT_STREQ(GetHierarchyPath(nullptr).c_str(), "");
    DeleteObjectInternal(material);
    // Takes the tree apart, deepest child first, because TearDown destroys the game objects one by
    // one and expects each to stand alone.
    for (GameObject* go : {grandChild, child})
        ASSERT_TRUE(TransformSetParent(*transform(go), nullptr, TransformSetParentMode::kLocalPositionStays));
}

TEST_F(GameObjectUtilityTest, DescribeObjectNamesEngineAndScriptClasses)
{
    MonoScript* mover = MakeScript(NewClass("Mover", "Game", &kManagedMonoBehaviour));
    GameObject* go = MakeGameObject("Obj", {T("Transform"), T("AudioSource")});
    Component* behaviour = AddComponent(*go, T("MonoBehaviour"), mover, nullptr);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_STREQ(DescribeObject(nullptr).c_str(), "null");
    EXPECT_STREQ(DescribeObject(GameObjectGetComponentAt(*go, 1)).c_str(), "Obj (RazezAraruz.AudioSource)");
    EXPECT_STREQ(DescribeObject(go).c_str(), "Obj (RazezAraruz.GameObject)");
    // The script class appears without its namespace, although Mover is in "Game", while engine
    // classes are shown with their prefix. The name in front is that of the game object in both
    // cases.
    EXPECT_STREQ(DescribeObject(behaviour).c_str(), "Obj (Mover)");
    EXPECT_EQ(GetComponentByTypeOrScript(*go, T("MonoBehaviour"), mover), behaviour);
    // For MonoBehaviour the type isn't enough: without a script nothing matches, even though the
    // object has a behaviour. For an engine class such as AudioSource the script may be null.
    EXPECT_EQ(GetComponentByTypeOrScript(*go, T("MonoBehaviour"), nullptr), nullptr);
    EXPECT_EQ(GetComponentByTypeOrScript(*go, T("AudioSource"), nullptr), GameObjectGetComponentAt(*go, 1));
}

TEST_F(GameObjectUtilityTest, TagToIDLogsUnknownAndEmptyNames)
{
    LogCapture capture;
    // Even "Untagged" is unknown while there is no tag manager in the context. The same name gives
    // 0 once one has been installed and reset.
    EXPECT_EQ(TagToID("Untagged", nullptr), -1) << "no tag manager: nothing is defined";
    EXPECT_EQ(capture.Count("Tag: Untagged is not defined."), 1u);

    Object* manager = ProduceObjectFromType(nullptr, TagManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                            kCreateObjectDefault);
    ASSERT_NE(manager, nullptr);
    manager->Reset();
    SetManagerInContext(kManagerTagManager, manager);
    GameObject* context = MakeGameObject("Ctx", {});
    capture.Clear();
    EXPECT_EQ(TagToID("Untagged", context), 0);
    EXPECT_EQ(TagToID("MainCamera", context), 5);
    EXPECT_EQ(capture.entries().size(), 0u);
    EXPECT_EQ(TagToID("Enemy", context), -1);
    EXPECT_EQ(TagToID("", context), -1);
    EXPECT_EQ(TagToID(nullptr, nullptr), -1);
    // Three failing calls must leave three entries, in call order. The first two carry the
    // context's instance ID; the last was made with a null context, so its ID is 0.
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Tag: Enemy is not defined.");
    EXPECT_EQ(entries[0].instanceId, context->GetInstanceID());
    EXPECT_EQ(entries[1].message, "Tag: tag name is null or empty.");
    EXPECT_EQ(entries[1].instanceId, context->GetInstanceID());
    EXPECT_EQ(entries[2].instanceId, 0);
    // The context is emptied before the manager is deleted, so it never holds a pointer to a
    // deleted object.
    ClearManagerContext();
    DeleteObjectInternal(manager);
}
// Active objects of the tag value in activation order (their active list's order); inactive objects
// and other tags are left out, and the list is appended to.
TEST_F(GameObjectUtilityTest, FindGameObjectsWithTagValueListsActiveObjectsOfTheTagInListOrder)
{
    GameObject* a = MakeGameObject("A", {T("Transform")});
    GameObject* b = MakeGameObject("B", {T("Transform")});
    GameObject* c = MakeGameObject("C", {T("Transform")});
    GameObject* d = MakeGameObject("D", {T("Transform")});
    GameObject* e = MakeGameObject("E", {T("Transform")});
    GameObjectSetTag(*a, 5);
    GameObjectSetTag(*b, 7);
    GameObjectSetTag(*c, 5);
    GameObjectSetTag(*e, 5);
    // The activation order differs from the creation order on purpose, so a result of C then A for
    // tag 5 can't come from creation order. E has tag 5 too but is never activated, so it must not
    // appear. D was given no tag and is found under 0.
    for (GameObject* go : {c, a, b, d})
        GameObjectActivate(*go);

    struct Case
    {
        uint32_t tag;
        std::vector<GameObject*> expected;
    };
    const Case cases[] = {{5, {c, a}}, {7, {b}}, {0, {d}}, {9, {}}};
    for (const Case& test : cases)
    {
        dynamic_array<GameObject*> found(kMemTempAlloc);
        // The null entry stays at index 0, which is why the sizes below are one larger than
        // expected and the results start at index 1. For tag 9 only this entry is left.
        found.push_back(nullptr); // appended to, not replaced
        FindGameObjectsWithTagValue(test.tag, found);
        ASSERT_EQ(found.size(), test.expected.size() + 1) << "tag " << test.tag;
        EXPECT_EQ(found[0], nullptr);
        for (size_t i = 0; i < test.expected.size(); ++i)
            EXPECT_EQ(found[i + 1], test.expected[i]) << "tag " << test.tag << " at " << i;
    }
}

TEST_F(GameObjectUtilityTest, FindMainCameraSkipsDisabledAndUntaggedCameras)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    GameObject* untagged = MakeGameObject("Untagged", {T("Transform"), T("Camera")});
    GameObject* disabled = MakeGameObject("Disabled", {T("Transform"), T("Camera")});
    GameObject* main = MakeGameObject("Main", {T("Transform"), T("Camera")});
    GameObject* inactive = MakeGameObject("Inactive", {T("Transform"), T("Camera")});
    // Each object but one fails a single condition: one has no tag, one has its camera switched
    // off, and one is never activated. Only Main meets all three.
    for (GameObject* go : {disabled, main, inactive})
        GameObjectSetTag(*go, kMainCameraTag);
    GameObjectGetComponentAt(*disabled, 1)->SetEnabled(false);
    for (GameObject* go : {untagged, disabled, main})
        GameObjectActivate(*go);
    EXPECT_EQ(FindMainCamera(), GameObjectGetComponentAt(*main, 1));
    GameObjectGetComponentAt(*main, 1)->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);
    // Shows that this camera was passed over only because it was disabled. The inactive object is
    // still ignored, so this is now the only match.
    GameObjectGetComponentAt(*disabled, 1)->SetEnabled(true);
    EXPECT_EQ(FindMainCamera(), GameObjectGetComponentAt(*disabled, 1));
}

// ---- Messages ----

MessageIdentifier gPing;

// One callback serves both messages and tells them apart by ID, comparing at run time because the
// IDs are reset after each test. The attached object is read only for the added message; a ping
// carries none. The cast to Component holds because both registrations are for AudioSource.
void RecordMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    const std::string owner = static_cast<Component*>(receiver)->GetGameObject().GetName();
    if (messageID == kDidAddComponent.messageID)
        gEvents.push_back(owner + ".added " + data.GetObject()->GetClassName());
    else
        gEvents.push_back(owner + ".ping");
}

class GameObjectUtilityMessageTest : public GameObjectUtilityTest
{
protected:
    // The base SetUp has to run first, since the handler needs the registered types. Callbacks are
    // registered between Initialize and Resolve.
    void SetUp() override
    {
        GameObjectUtilityTest::SetUp();
        gPing.messageName = "OnTestPing";
        messages.assign(std::begin(list), std::end(list));
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetClassRuntimeType(), messages);
        ASSERT_TRUE(handler.RegisterCallback(AudioSource::GetClassRuntimeType(), kDidAddComponent,
                                             &RecordMessage, Component::GetClassRuntimeType()));
        ASSERT_TRUE(
            handler.RegisterCallback(AudioSource::GetClassRuntimeType(), gPing, &RecordMessage, nullptr));
        handler.Resolve();
        gEvents.clear();
    }
    // The base TearDown runs first, so game objects are destroyed while the message handler is
    // still set up. The handler is cleaned up only after that.
    void TearDown() override
    {
        GameObjectUtilityTest::TearDown();
        CleanupMessageHandler(GetMessageHandler());
        // The identifiers are globals that outlive the test. Resetting their IDs lets the next
        // SetUp start from unnumbered messages.
        for (MessageIdentifier* m : list)
            m->messageID = kMessageIDNotNumbered;
    }
    // The messages handed to Initialize. No callback is registered here for kDidRemoveComponent,
    // so removals add nothing to the log.
    MessageIdentifier* list[3] = {&kDidAddComponent, &kDidRemoveComponent, &gPing};
    dynamic_array<MessageIdentifier*> messages;
};

TEST_F(GameObjectUtilityMessageTest, EachCreatedComponentIsAnnouncedBeforeItWakes)
{
    // The object starts with only the AudioSource, which receives the messages. Camera needs a
    // Transform, so the single add creates two components, and each is announced in the order it
    // is created.
    GameObject* go = MakeGameObject("Obj", {T("AudioSource")});
    gEvents.clear();
    ASSERT_NE(AddComponent(*go, T("Camera"), nullptr, nullptr), nullptr);
    const std::vector<std::string> expected = {"Obj.added Transform", "Obj.added Camera"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(GameObjectUtilityMessageTest, PingReachesActiveGameObjectsOnly)
{
    GameObject* on = MakeGameObject("On", {T("Transform"), T("AudioSource")});
    GameObject* off = MakeGameObject("Off", {T("Transform"), T("AudioSource")});
    GameObject* gone = MakeGameObject("Gone", {T("Transform"), T("AudioSource")});
    GameObjectActivate(*on);
    GameObjectActivate(*gone);
    // This object was active and is then destroyed, so the ping also checks that destruction takes
    // an object off the active list. The other object was never activated at all.
    DestroyWithComponents(gone->GetInstanceID());
    (void)off;
    gEvents.clear();
    MessageData data;
    SendMessageToActiveGameObjects(gPing, data);
    const std::vector<std::string> expected = {"On.ping"};
    EXPECT_EQ(gEvents, expected);
}
} // namespace
