// RazezAraruz.GameObject, Component and Behaviour through their managed members (each call goes
// through the member's internal-call slot, so the signature texts resolve with the behaviour): object
// creation, the component queries and their activity rules, adding components by managed type, layer
// and tag, messages, the component fast path's result slot and detached components.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/GameObjectIcalls.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ClassEngineData.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
// A script behaviour with a message receiver; the calls it received are counted natively (the
// collector never sees this memory, so it holds no managed reference).
struct GameObjectProbeScript : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(GameObjectProbeScript, RazezAraruz::MonoBehaviour)
    static int s_Received;
    // Reads 0 after SetUp, -1 after a message with a null argument, and otherwise the integer that
    // was sent.
    static int s_LastValue;
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/GameObjectProbeScript.members.inc"
};

// The argument is unboxed as a 32-bit integer without a check of its class, so a sender must pass
// a boxed Int32 or null. A boxed 7 leaves s_LastValue at 7.
inline void GameObjectProbeScript::OnProbe(scripting::Object* value)
{
    ++s_Received;
    s_LastValue = value != nullptr ? *static_cast<std::int32_t*>(scripting::ObjectUnbox(value)) : -1;
}
int GameObjectProbeScript::s_Received = 0;
int GameObjectProbeScript::s_LastValue = 0;

// A script class derived from the probe: its behaviours match queries for the probe's class.
struct GameObjectProbeChild : GameObjectProbeScript
{
    SCRIPTING_OBJECT(GameObjectProbeChild, GameObjectProbeScript)
};

// A managed class that derives from no native component type.
struct GameObjectProbeAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(GameObjectProbeAsset, RazezAraruz::ScriptableObject)
};
} // namespace enginetests

namespace enginetests
{
// The same member list is included three times under different macros: declared in the struct,
// defined here and registered in the class body below. A member added to the list therefore
// reaches the three places together, and they cannot drift apart.
#define SCRIPTING_MEMBERS_DEFINE GameObjectProbeScript
#include "Runtime/Export/Tests/GameObjectProbeScript.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::GameObjectProbeScript, "ExportFixture", "GameObjectProbeScript",
                enginetests::kExportTestAssembly)
{
    using namespace enginetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/GameObjectProbeScript.members.inc"
}
// The body is empty because the class adds no members of its own; OnProbe comes from the base.
SCRIPTING_CLASS(enginetests::GameObjectProbeChild, "ExportFixture", "GameObjectProbeChild",
                enginetests::kExportTestAssembly)
{
}
// This class name comes back in the warning that AddComponentByManagedType expects for a type the
// engine cannot add.
SCRIPTING_CLASS(enginetests::GameObjectProbeAsset, "ExportFixture", "GameObjectProbeAsset",
                enginetests::kExportTestAssembly)
{
}

namespace enginetests
{
namespace
{
using ManagedComponent = RazezAraruz::Component;
using ManagedGameObject = RazezAraruz::GameObject;
using RazezAraruz::SendMessageOptions;

scripting::SystemType* TypeOf(ScriptingClassPtr klass)
{
    return scripting::ClassGetSystemType(klass);
}
scripting::SystemType* TransformType()
{
    return TypeOf(RazezAraruz::Transform::ManagedClass());
}
scripting::SystemType* ScriptType()
{
    return TypeOf(GameObjectProbeScript::ManagedClass());
}
// Null stays a null reference instead of becoming an empty string, so the tables can test the two
// inputs apart.
ScriptingStringPtr Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}
// Copies the managed text into a native string, so expectations compare characters and not string
// object identity.
std::string Utf8(ScriptingStringPtr string)
{
    core::string text;
    ManagedStringToUtf8(text, string);
    return std::string(text.c_str());
}
// The cast is unchecked: T has to be the managed class that belongs to the native object, or a
// base of it.
template <class T>
T* Wrap(Object* native)
{
    return static_cast<T*>(ManagedObjectForNative(native));
}
// Turns an array of wrappers into the native objects behind them, in array order. Comparing such
// vectors checks the members, their number and their order in one expectation.
std::vector<Object*> Natives(scripting::Array* array)
{
    std::vector<Object*> natives;
    for (size_t i = 0; i < scripting::ArrayLength(array); ++i)
        natives.push_back(NativePtrFromManagedObject(scripting::ArrayGetReference(array, i)));
    return natives;
}

class GameObjectIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The probe's counters are static and outlive a test, so
        // they are cleared here or one test's messages would show in the next.
        EngineTest::SetUp();
        GameObjectProbeScript::s_Received = 0;
        GameObjectProbeScript::s_LastValue = 0;
    }
    void TearDown() override
    {
        // Goes from the newest object to the oldest. An object that has already gone, for instance
        // one that a test destroyed itself, is not found by its ID and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        // The script AddComponent made for the fixture class.
        if (MonoScript* script = FindMonoScriptByClass(GameObjectProbeScript::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // The base fixture is torn down last, because the destruction above still looks objects up
        // in the running engine.
        EngineTest::TearDown();
    }
    // Objects made by the calls under test, destroyed by TearDown when still alive.
    void Track(ScriptingObjectPtr wrapper)
    {
        // A wrapper without a native object adds nothing to the list. CreatePrimitive depends on
        // this, as its null answers are passed in here before they are checked.
        if (Object* native = NativePtrFromManagedObject(wrapper))
            m_Made.push_back(native->GetInstanceID());
    }
    // Takes the same steps as managed code: ObjectNew allocates the object, then the constructor
    // makes the native game object and binds it. Tracking comes last because there is no instance
    // ID before that.
    ManagedGameObject* NewManagedGameObject(const char* name)
    {
        auto* wrapper =
            static_cast<ManagedGameObject*>(scripting::ObjectNew(ManagedGameObject::ManagedClass()));
        wrapper->ConstructWithName(Text(name));
        Track(wrapper);
        return wrapper;
    }
    // Null when the engine refuses the component; callers that go on to use the script assert on
    // it first.
    GameObjectProbeScript* AddScript(ManagedGameObject* gameObject)
    {
        return static_cast<GameObjectProbeScript*>(gameObject->AddComponent(ScriptType()));
    }
    // A wrapper whose game object was destroyed.
    ManagedGameObject* DestroyedGameObject()
    {
        // The wrapper is fetched while the native object is alive. Afterwards it remains a valid
        // managed object with nothing behind it, which is the state the receiver tests need.
        GameObject* native = NewGameObject("gone");
        auto* wrapper = Wrap<ManagedGameObject>(native);
        DestroyObjectImmediately(native, true);
        return wrapper;
    }
    // The manager is reset before it is put in the context, so code that resolves tag names does
    // not meet it half set up.
    TagManager* InstallTagManager()
    {
        auto* tags = NewManagerObject<TagManager>();
        tags->Reset();
        SetManagerInContext(kManagerTagManager, tags);
        return tags;
    }

    // Instance IDs and not pointers, since an ID of a destroyed object can still be looked up and
    // found missing, while its pointer would dangle.
    std::vector<int32_t> m_Made;
};

// ---- Creation ----

TEST_F(GameObjectIcalls, ConstructorsMakeANamedGameObjectWithATransform)
{
    struct Case
    {
        const char* label;
        std::function<ManagedGameObject*()> make;
        const char* name;
        // Counts the transform too, so 1 means nothing but the transform and 2 the transform plus
        // one listed script.
        size_t components;
    };
    auto* klass = ManagedGameObject::ManagedClass();
    // Null and empty names part ways here: null gets the default name, as if none had been given,
    // while the empty string is kept as the name.
    const Case cases[] = {
        {"no name",
         [&]
         {
             auto* w = static_cast<ManagedGameObject*>(scripting::ObjectNew(klass));
             w->Construct();
             return w;
         },
         "New Game Object", 1},
        {"null name",
         [&]
         {
             auto* w = static_cast<ManagedGameObject*>(scripting::ObjectNew(klass));
             w->ConstructWithName(nullptr);
             return w;
         },
         "New Game Object", 1},
        {"empty name",
         [&]
         {
             auto* w = static_cast<ManagedGameObject*>(scripting::ObjectNew(klass));
             w->ConstructWithName(Text(""));
             return w;
         },
         "", 1},
        {"named, with a script",
         [&]
         {
             auto* w = static_cast<ManagedGameObject*>(scripting::ObjectNew(klass));
             // The element class is read from an existing type object, which gives an array of
             // types without naming the class.
             scripting::Array* types =
                 scripting::ArrayNew(scripting::ObjectGetClass(ScriptType()), 1, nullptr);
             scripting::ArraySetReference(types, 0, ScriptType());
             w->ConstructWithComponents(Text("Runner"), types);
             return w;
         },
         "Runner", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ManagedGameObject* wrapper = c.make();
        // Tracked before the first assertion, so that a failing case still has its game object
        // destroyed by TearDown.
        Track(wrapper);
        auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(wrapper));
        ASSERT_NE(native, nullptr);
        ASSERT_TRUE(native->Is<GameObject>());
        // Read from the native object, which shows that the name crossed over and is not merely
        // held by the wrapper.
        EXPECT_STREQ(native->GetName(), c.name);
        EXPECT_EQ(native->GetComponentCount(), c.components);
        EXPECT_EQ(ManagedObjectForNative(native), wrapper)
            << "the managed object is the native one's wrapper";
        EXPECT_TRUE(wrapper->get_activeSelf());
        Component* transform = GameObjectGetTransform(*native);
        ASSERT_NE(transform, nullptr);
        RazezAraruz::Transform* managedTransform = wrapper->get_transform();
        // Checks the links in a circle: from game object to transform, from transform back to the
        // same game object wrapper, and from the transform to itself when it is asked for its own
        // transform.
        EXPECT_EQ(NativePtrFromManagedObject(managedTransform), transform);
        EXPECT_EQ(managedTransform->get_gameObject(), wrapper);
        EXPECT_EQ(managedTransform->get_transform(), managedTransform);
    }
}

TEST_F(GameObjectIcalls, CreatePrimitiveOutsideTheKindsIsNullAndSilent)
{
    struct Case
    {
        int32_t kind;
        const char* name; // null: no object
    };
    // The cast to PrimitiveType lets through integers that name no kind, so the native side has to
    // turn them away itself. Here -1, 6 and 1000 give null, while 3 and 0 give objects with the
    // names listed.
    const Case cases[] = {{-1, nullptr}, {6, nullptr}, {1000, nullptr}, {3, "Cube"}, {0, "Sphere"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // One capture per case, so an entry from one kind is not counted against the next.
        LogCapture capture;
        ManagedGameObject* made =
            ManagedGameObject::CreatePrimitive(static_cast<RazezAraruz::PrimitiveType>(c.kind));
        Track(made);
        if (c.name == nullptr)
        {
            EXPECT_EQ(made, nullptr);
            // The streamed text is evaluated on failure alone, when there is at least one entry,
            // so front() is not called on an empty list.
            EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().message;
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(NativePtrFromManagedObject(made)->GetName(), c.name);
        EXPECT_NE(made->get_transform(), nullptr);
    }
}

// ---- Component queries ----

TEST_F(GameObjectIcalls, QueriesAndTheActivityOfTheObjectsTheyVisit)
{
    // Builds an active parent over an inactive child that carries the script. The script is added
    // before the child is switched off, and the two assertions confirm that deactivating the child
    // leaves the parent active.
    ManagedGameObject* parent = NewManagedGameObject("parent");
    ManagedGameObject* child = NewManagedGameObject("child");
    child->get_transform()->SetParent(parent->get_transform(), false);
    GameObjectProbeScript* script = AddScript(child);
    ASSERT_NE(script, nullptr);
    child->SetActive(false);
    ASSERT_FALSE(child->get_activeInHierarchy());
    ASSERT_TRUE(parent->get_activeInHierarchy());

    struct Case
    {
        const char* label;
        // Deferred in a lambda, so each query runs under its own trace label and not while the
        // table is being built.
        std::function<ManagedComponent*()> query;
        ScriptingObjectPtr expected;
    };
    // The rule behind the table: a query on one object ignores activity, while the walks up and
    // down pass over inactive objects unless told otherwise. Asking the inactive child for a
    // transform in its parents therefore gives the parent's, although the child has one itself.
    const Case cases[] = {
        {"GetComponent finds the component of an inactive object",
         [&] { return child->GetComponent(ScriptType()); }, script},
        {"GetComponent<T> takes the fast path", [&] { return child->GetComponent<RazezAraruz::Transform>(); },
         child->get_transform()},
        {"GetComponentInParent skips the inactive object itself",
         [&] { return child->GetComponentInParent(TransformType()); }, parent->get_transform()},
        {"GetComponentInParent finds no inactive component",
         [&] { return child->GetComponentInParent(ScriptType()); }, nullptr},
        {"GetComponentInChildren leaves out inactive children",
         [&] { return parent->GetComponentInChildren(ScriptType()); }, nullptr},
        {"GetComponentInChildren includes them on request",
         [&] { return parent->GetComponentInChildren(ScriptType(), true); }, script},
        {"through a component", [&] { return script->GetComponent(TransformType()); },
         child->get_transform()},
        {"a type not on the object", [&] { return parent->GetComponent(ScriptType()); }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Compares references, so an answer must be the existing wrapper and not a second one for
        // the same component.
        EXPECT_EQ(c.query(), c.expected);
    }

    // All-mode forms: arrays, or the list filled.
    EXPECT_EQ(Natives(parent->GetComponentsInChildren(TransformType(), false)),
              (std::vector<Object*>{NativePtrFromManagedObject(parent->get_transform())}));
    // The order counts as well: the object that was asked comes first, then its child.
    EXPECT_EQ(Natives(parent->GetComponentsInChildren(TransformType(), true)),
              (std::vector<Object*>{NativePtrFromManagedObject(parent->get_transform()),
                                    NativePtrFromManagedObject(child->get_transform())}));
    scripting::Array* components = child->GetComponents(TransformType());
    EXPECT_EQ(Natives(components),
              (std::vector<Object*>{NativePtrFromManagedObject(child->get_transform())}));
    EXPECT_EQ(scripting::ClassGetElementClass(scripting::ObjectGetClass(components)),
              ManagedComponent::ManagedClass())
        << "the managed GetComponents makes a Component[]";
    auto* list = scripting::List<ManagedComponent*>::New(0);
    // This call goes through a component and the next one through a game object, so both receivers
    // fill the same list.
    script->GetComponents(TransformType(), list);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItem(0), child->get_transform());
    // Read between the two fills, so that the difference below belongs to the second one alone.
    const int32_t version = list->m_Version;
    parent->GetComponents(TransformType(), list);
    // Still one element: a fill replaces what the list held and does not append to it.
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItem(0), parent->get_transform());
    // Replacing the contents counts as a single change of the list, and an enumerator that was
    // open across it could notice the new version.
    EXPECT_EQ(list->m_Version, version + 1);
}

TEST_F(GameObjectIcalls, AQueryWithoutATypeRaisesTheQuerysException)
{
    // The receiver is live, so the null type is the one thing wrong with these calls and the
    // exception can be put down to it.
    ManagedGameObject* gameObject = NewManagedGameObject("g");
    const std::function<void()> calls[] = {
        [&] { gameObject->GetComponent(nullptr); },
        [&] { gameObject->GetComponentInChildren(nullptr, true); },
        [&] { gameObject->GetComponentInParent(nullptr); },
        [&] { gameObject->GetComponents(nullptr); },
        [&] { gameObject->GetComponentFastPathOf(nullptr); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        SCOPED_TRACE(i);
        // Caught inside the loop, so a raise in one call does not keep the later ones from
        // running.
        ScriptingExceptionPtr exception = CatchManaged(calls[i]);
        EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
        EXPECT_EQ(ExceptionMessage(exception), "Type cannot be null.");
    }
}

// The native side writes the whole reference-sized slot before the given address, clears it before
// any raise, and touches nothing at or past the address.
TEST_F(GameObjectIcalls, TheFastPathSlotIsReferenceSizedAndClearedBeforeARaise)
{
    using FastPath = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, void*);
    // The lookup returns an untyped address and the cast supplies the signature: receiver, type,
    // and the address just past the slot. The compiler cannot check it against the registered
    // function, so a change of signature there has to be repeated here.
    auto gameObjectPath = reinterpret_cast<FastPath>(
        scripting::InternalCallLookup("RazezAraruz.GameObject::GetComponentFastPath"));
    auto componentPath = reinterpret_cast<FastPath>(
        scripting::InternalCallLookup("RazezAraruz.Component::GetComponentFastPath"));
    // Checked before the table copies the pointers, as a missing entry would otherwise show up as
    // a call through null.
    ASSERT_NE(gameObjectPath, nullptr);
    ASSERT_NE(componentPath, nullptr);

    ManagedGameObject* live = NewManagedGameObject("live");
    ScriptingObjectPtr liveTransform = live->get_transform();
    ManagedGameObject* gone = DestroyedGameObject();
    // A transform created by type alone belongs to no game object, yet it can have a wrapper.
    auto* detached = Wrap<ManagedComponent>(NewObjectOfType(Transform::GetClassRuntimeType()));
    ASSERT_NE(detached, nullptr);

    struct Case
    {
        const char* label;
        FastPath path;
        ScriptingObjectPtr receiver;
        scripting::SystemType* type;
        ScriptingObjectPtr expected;
        const char* exceptionClass; // "" when nothing is raised
    };
    // The last four rows raise and still expect null in the slot. As the slot starts out with a
    // stale value, null can be there only if it was cleared before the exception left the call.
    const Case cases[] = {
        {"found", gameObjectPath, live, TransformType(), liveTransform, ""},
        {"not on the object", gameObjectPath, live, ScriptType(), nullptr, ""},
        {"through its component", componentPath, liveTransform, TransformType(), liveTransform, ""},
        {"null type", gameObjectPath, live, nullptr, nullptr, "System.ArgumentException"},
        {"destroyed game object", gameObjectPath, gone, TransformType(), nullptr,
         "System.NullReferenceException"},
        {"null receiver", gameObjectPath, nullptr, TransformType(), nullptr, "System.NullReferenceException"},
        {"detached component", componentPath, detached, TransformType(), nullptr,
         "System.NullReferenceException"},
    };
    // Both patterns are non-zero and differ from each other. A slot left alone or half written
    // keeps some of its A5 bytes and cannot compare equal to null, and a write that strays into
    // the guard changes its 5A bytes.
    constexpr uint64_t kStale = 0xA5A5A5A5A5A5A5A5ull;
    constexpr uint64_t kGuard = 0x5A5A5A5A5A5A5A5Aull;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The two 8-byte fields lie next to each other, so the address of guard minus 8 is the
        // address of slot. Passing the address of guard thus points the callee at slot and puts a
        // sentinel exactly where it must not write.
        struct
        {
            uint64_t slot;
            uint64_t guard;
        } frame{kStale, kGuard};
        // The address arithmetic holds only while the slot is as wide as the native constant says;
        // a changed constant stops the build here.
        static_assert(sizeof(frame.slot) == kComponentFastPathSlotSize);
        ScriptingExceptionPtr exception = CatchManaged([&] { c.path(c.receiver, c.type, &frame.guard); });
        EXPECT_EQ(ExceptionClassName(exception), c.exceptionClass);
        ScriptingObjectPtr stored = nullptr;
        // Copied byte by byte, because reading a uint64_t object through a pointer-typed lvalue
        // would break the aliasing rules.
        std::memcpy(&stored, &frame.slot, sizeof(stored));
        EXPECT_EQ(stored, c.expected) << "all eight bytes of the slot are written";
        EXPECT_EQ(frame.guard, kGuard) << "nothing is written at the given address";
    }
}

// Once a type is remembered, a component found without a wrapper still gets its one wrapper (the
// remembered walk alone answers only for existing wrappers), through both receivers.
TEST_F(GameObjectIcalls, TheFastPathMakesTheWrapperOfAComponentThatHasNone)
{
    ManagedGameObject* first = NewManagedGameObject("first");
    ASSERT_EQ(first->GetComponent<RazezAraruz::Transform>(), first->get_transform()); // remembers the type
    for (const bool throughComponent : {false, true})
    {
        SCOPED_TRACE(throughComponent ? "through a component" : "through the game object");
        // Made natively, because the managed constructor and get_transform could already give the
        // transform a wrapper, and the case would then prove nothing.
        GameObject* native = NewGameObject(throughComponent ? "withScript" : "plain");
        // Fetches the native component directly, so that looking at it creates no wrapper.
        Component* transform = GameObjectGetTransform(*native);
        ASSERT_NE(transform, nullptr);
        ASSERT_EQ(transform->GetScriptingReference().wrapper, nullptr) << "no wrapper before the query";
        // Wraps the game object and leaves the transform as it was, still without a wrapper.
        auto* gameObject = Wrap<ManagedGameObject>(native);
        // In the component case the query starts from a newly added script, which has its own
        // wrapper, and must still make the one for the transform beside it.
        ManagedComponent* answer = throughComponent
                                       ? AddScript(gameObject)->GetComponent<RazezAraruz::Transform>()
                                       : gameObject->GetComponent<RazezAraruz::Transform>();
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(NativePtrFromManagedObject(answer), transform);
        // Asking again through the general route must return the same object; a second wrapper for
        // one component would break reference equality in managed code.
        EXPECT_EQ(ManagedObjectForNative(transform), answer) << "the one wrapper of the component";
    }
}

TEST_F(GameObjectIcalls, ADetachedComponentHasNoGameObjectAndAnEmptyList)
{
    Object* native = NewObjectOfType(Transform::GetClassRuntimeType());
    auto* detached = Wrap<ManagedComponent>(native);
    ASSERT_NE(detached, nullptr);
    // The precondition of the test: there is a native component, but no game object behind it.
    ASSERT_EQ(static_cast<Component*>(native)->GetGameObjectPtr(), nullptr);

    // The two members treat the same state differently: get_gameObject answers null quietly, while
    // get_transform raises with a message.
    EXPECT_EQ(detached->get_gameObject(), nullptr);
    ScriptingExceptionPtr exception = CatchManaged([&] { detached->get_transform(); });
    EXPECT_EQ(ExceptionClassName(exception), "RazezAraruz.DurezException");
    EXPECT_EQ(ExceptionMessage(exception), "The component is not attached to any game object!");

    // A list that held something is left empty, its version bumped, and nothing is raised.
    auto* list = scripting::List<ManagedComponent*>::New(2);
    // Two entries are put in, so that a count of 0 afterwards shows that the old contents were
    // removed.
    list->Add(detached);
    list->Add(detached);
    const int32_t version = list->m_Version;
    // Starts after the setup, so it sees just what the query itself logs.
    LogCapture capture;
    EXPECT_EQ(CatchManaged([&] { detached->GetComponents(TransformType(), list); }), nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->m_Version, version + 1);
    EXPECT_TRUE(capture.entries().empty());
    // A null type is still the query's error.
    ScriptingExceptionPtr typeError = CatchManaged([&] { detached->GetComponents(nullptr, list); });
    // The type is still checked for a component without a game object; the empty answer does not
    // hide the caller's mistake.
    EXPECT_EQ(ExceptionClassName(typeError), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(typeError), "Type cannot be null.");
    // Members that need the game object raise as reading through a null one would.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { detached->GetComponent(TransformType()); })),
              "System.NullReferenceException");
}

// ---- Adding components ----

TEST_F(GameObjectIcalls, AddComponentByManagedType)
{
    // The rows share one game object. Of the five requests one succeeds, so at the end it holds
    // its transform and one script.
    ManagedGameObject* gameObject = NewManagedGameObject("adder");
    // Each log entry should carry this ID, which ties the message to the object that was asked.
    const int32_t id = NativePtrFromManagedObject(gameObject)->GetInstanceID();
    struct Case
    {
        const char* label;
        scripting::SystemType* type;
        bool added;
        uint32_t mode; // the log entry's mode; 0: nothing logged
        const char* message;
    };
    // The rows cover where a request can end: no type, the abstract base, a managed class without
    // an engine type, a usable script, and a component that the engine turns down. The last row
    // leaves the message null because its wording comes from the engine, and only its presence is
    // checked.
    const Case cases[] = {
        {"null type", nullptr, false, kLogModeWarning, "AddComponent asking for invalid type"},
        {"MonoBehaviour itself", TypeOf(RazezAraruz::MonoBehaviour::ManagedClass()), false, kLogModeError,
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and "
         "add it instead."},
        {"no engine type", TypeOf(GameObjectProbeAsset::ManagedClass()), false, kLogModeWarning,
         "AddComponent asking for \"GameObjectProbeAsset\" which is not a Durez engine type."},
        {"a script class", ScriptType(), true, 0, nullptr},
        {"a second transform is refused by the engine", TransformType(), false, kLogModeLog, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogCapture capture;
        ManagedComponent* added = gameObject->AddComponent(c.type);
        EXPECT_EQ(added != nullptr, c.added);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        if (c.mode == 0)
        {
            EXPECT_TRUE(entries.empty()) << entries.front().message;
            continue;
        }
        // Asserted and not merely expected, since the lines below index the first entry.
        ASSERT_EQ(entries.size(), 1u);
        // The mask keeps the three severity bits. The mode may hold other flags too, which a plain
        // comparison would trip over.
        EXPECT_EQ(entries[0].mode & (kLogModeError | kLogModeWarning | kLogModeLog), c.mode);
        EXPECT_EQ(entries[0].instanceId, id) << "the game object is the context";
        if (c.message != nullptr)
        {
            EXPECT_EQ(entries[0].message, c.message);
        }
        else
        {
            EXPECT_FALSE(entries[0].message.empty()) << "the engine's reason is passed on";
        }
    }
    // The script behaviour is on the game object, bound to its class.
    auto* script = gameObject->GetComponent(ScriptType());
    ASSERT_NE(script, nullptr);
    // The exact class is compared, as a wrapper of the MonoBehaviour base would also pass a null
    // check.
    EXPECT_EQ(scripting::ObjectGetClass(script), GameObjectProbeScript::ManagedClass());
    EXPECT_TRUE(NativePtrFromManagedObject(script)->Is<MonoBehaviour>());
    EXPECT_EQ(script->get_gameObject(), gameObject);
}

// ---- Layer, activity, tags, messages ----

TEST_F(GameObjectIcalls, LayersOutsideTheRangeAreLoggedAndKept)
{
    ManagedGameObject* gameObject = NewManagedGameObject("layered");
    struct Case
    {
        int32_t layer;
        int32_t expected;
        bool logged;
    };
    // The rows build on one another, as a refused value leaves the previous layer in place. 31 is
    // accepted, then 32 and -1 are refused and the layer stays 31; after 0 is accepted, 1000 is
    // refused and it stays 0. Reordering the rows changes the expected values.
    const Case cases[] = {{31, 31, false}, {32, 31, true}, {-1, 31, true}, {0, 0, false}, {1000, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        LogCapture capture;
        gameObject->set_layer(c.layer);
        EXPECT_EQ(gameObject->get_layer(), c.expected);
        // Counts this exact message, so one refused call must log it once and an accepted call not
        // at all.
        EXPECT_EQ(capture.Count("A game object can only be in one layer. The layer needs to be in the range "
                                "[0...31]"),
                  c.logged ? 1u : 0u);
    }
}

TEST_F(GameObjectIcalls, TagsByName)
{
    // Installed before the game object is made, so that the tag names below resolve.
    InstallTagManager();
    ManagedGameObject* gameObject = NewManagedGameObject("tagged");
    // The tag of a new object before anything has been set.
    EXPECT_EQ(Utf8(gameObject->get_tag()), "Untagged");
    struct Case
    {
        const char* label;
        const char* name;   // null: a null string
        const char* logged; // null: nothing logged
        const char* tagAfterSet;
    };
    // The rows run in order on one object. Player is set first and has to survive the null, empty
    // and unknown names, which are logged and change nothing, until the last row sets Untagged.
    const Case cases[] = {
        {"a built-in tag", "Player", nullptr, "Player"},
        {"null", nullptr, "Tag: tag name is null or empty.", "Player"},
        {"empty", "", "Tag: tag name is null or empty.", "Player"},
        {"unknown", "Nope", "Tag: Nope is not defined.", "Player"},
        {"back to untagged", "Untagged", nullptr, "Untagged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        {
            // The inner block ends this capture before the next one starts, so what set_tag logs
            // and what CompareTag logs are counted apart.
            LogCapture capture;
            gameObject->set_tag(Text(c.name));
            EXPECT_EQ(Utf8(gameObject->get_tag()), c.tagAfterSet);
            const std::vector<CapturedLogEntry> entries = capture.entries();
            // The size is asserted first, because the message check reads the first entry.
            ASSERT_EQ(entries.size(), c.logged != nullptr ? 1u : 0u);
            if (c.logged != nullptr)
            {
                EXPECT_EQ(entries[0].message, c.logged);
            }
        }
        LogCapture capture;
        // The name compared is the one just set, so an accepted name must match. A refused name
        // gives false and logs once more, even though set_tag has already logged it.
        EXPECT_EQ(gameObject->CompareTag(Text(c.name)), c.logged == nullptr);
        EXPECT_EQ(capture.entries().size(), c.logged != nullptr ? 1u : 0u);
    }
    // A value without a name.
    GameObjectSetTag(*static_cast<GameObject*>(NativePtrFromManagedObject(gameObject)), 12345);
    // Reading such a tag raises, whereas setting an unknown name above was merely logged.
    ScriptingExceptionPtr exception = CatchManaged([&] { gameObject->get_tag(); });
    EXPECT_EQ(ExceptionClassName(exception), "RazezAraruz.DurezException");
    EXPECT_EQ(ExceptionMessage(exception), "GameObject has undefined tag!");
}

TEST_F(GameObjectIcalls, SendMessageWithoutAReceiverIsSilent)
{
    // One object has no receiver for OnProbe and the other has the probe script, so the rows
    // differ in the receiver as well as in the options.
    ManagedGameObject* plain = NewManagedGameObject("plain");
    ManagedGameObject* receiving = NewManagedGameObject("receiving");
    ASSERT_NE(AddScript(receiving), nullptr);
    struct Case
    {
        ManagedGameObject* target;
        SendMessageOptions options;
        int received;
    };
    // The first row is the telling one: even with RequireReceiver, a message that nobody receives
    // gives neither a log entry nor an exception.
    const Case cases[] = {
        {plain, SendMessageOptions::RequireReceiver, 0},
        {plain, SendMessageOptions::DontRequireReceiver, 0},
        {receiving, SendMessageOptions::RequireReceiver, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.received);
        // Cleared for each case, because the counter is static and would otherwise add up over the
        // rows.
        GameObjectProbeScript::s_Received = 0;
        LogCapture capture;
        std::int32_t value = 7;
        // Boxed as Int32 because OnProbe unboxes its argument as exactly that.
        scripting::Object* boxed = scripting::ValueBox(scripting::Int32Class(), &value);
        EXPECT_EQ(CatchManaged([&] { c.target->SendMessage(Text("OnProbe"), boxed, c.options); }), nullptr);
        EXPECT_TRUE(capture.entries().empty());
        EXPECT_EQ(GameObjectProbeScript::s_Received, c.received);
        // The value is checked when a message was delivered; without one it still holds whatever
        // was there before.
        if (c.received != 0)
        {
            EXPECT_EQ(GameObjectProbeScript::s_LastValue, 7);
        }
    }
}

// ---- Behaviour ----

TEST_F(GameObjectIcalls, EnabledAndActiveAndEnabled)
{
    ManagedGameObject* gameObject = NewManagedGameObject("behaving");
    auto* behaviour = static_cast<RazezAraruz::Behaviour*>(AddScript(gameObject));
    ASSERT_NE(behaviour, nullptr);
    struct Case
    {
        bool active;
        bool enabled;
    };
    // Changes one flag per step, passing through the four combinations and returning to the first.
    // That checks both directions of both switches on the same behaviour.
    const Case cases[] = {{true, true}, {true, false}, {false, false}, {false, true}, {true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.active) + std::to_string(c.enabled));
        // The two flags are independent: get_enabled has to return what was set even while the
        // object is inactive, and just the combined query below mixes them. With active false and
        // enabled true it answers false.
        gameObject->SetActive(c.active);
        behaviour->set_enabled(c.enabled);
        EXPECT_EQ(gameObject->get_activeSelf(), c.active);
        EXPECT_EQ(behaviour->get_enabled(), c.enabled);
        EXPECT_EQ(behaviour->get_isActiveAndEnabled(), c.active && c.enabled);
    }
}

// ---- Receivers ----

TEST_F(GameObjectIcalls, EveryInstanceMemberChecksItsReceiver)
{
    struct Receiver
    {
        const char* label;
        std::function<ManagedGameObject*()> make;
    };
    // There are two ways to have no native object: it was destroyed, or it was never there. Both
    // must end in the same exception.
    const Receiver receivers[] = {
        {"destroyed", [&] { return DestroyedGameObject(); }},
        {"never bound",
         [] {
             return static_cast<ManagedGameObject*>(scripting::ObjectNew(ManagedGameObject::ManagedClass()));
         }},
    };
    using Call = std::function<void(ManagedGameObject*)>;
    // The calls take the receiver as a parameter, so the same list runs against both kinds.
    // Arguments are valid where one is needed, which leaves the receiver as the cause of the
    // exception.
    const Call calls[] = {
        [](ManagedGameObject* g) { g->GetComponent(TransformType()); },
        [](ManagedGameObject* g) { g->GetComponentInChildren(TransformType(), true); },
        [](ManagedGameObject* g) { g->GetComponentInParent(TransformType()); },
        [](ManagedGameObject* g) { g->GetComponents(TransformType()); },
        [](ManagedGameObject* g) { g->GetComponent<RazezAraruz::Transform>(); },
        [](ManagedGameObject* g) { g->AddComponent(TransformType()); },
        [](ManagedGameObject* g) { g->get_transform(); },
        [](ManagedGameObject* g) { g->get_layer(); },
        [](ManagedGameObject* g) { g->set_layer(1); },
        [](ManagedGameObject* g) { g->SetActive(true); },
        [](ManagedGameObject* g) { g->get_activeSelf(); },
        [](ManagedGameObject* g) { g->get_activeInHierarchy(); },
        [](ManagedGameObject* g) { g->get_tag(); },
        [](ManagedGameObject* g) { g->set_tag(Text("Player")); },
        [](ManagedGameObject* g) { g->CompareTag(Text("Player")); },
        [](ManagedGameObject* g)
        { g->SendMessage(Text("OnProbe"), nullptr, SendMessageOptions::RequireReceiver); },
    };
    for (const Receiver& receiver : receivers)
        for (size_t i = 0; i < std::size(calls); ++i)
        {
            SCOPED_TRACE(std::string(receiver.label) + " #" + std::to_string(i));
            // Made anew for each call and outside CatchManaged, so an exception raised while
            // making the receiver cannot pass for the expected one.
            ManagedGameObject* gameObject = receiver.make();
            ScriptingExceptionPtr exception = CatchManaged([&] { calls[i](gameObject); });
            EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
            // The message is empty, which sets this apart from exceptions that carry a text, such
            // as the one for a null type.
            EXPECT_EQ(ExceptionMessage(exception), "");
        }
}

// Component and Behaviour members on a script behaviour whose native object is gone.
TEST_F(GameObjectIcalls, ComponentAndBehaviourMembersCheckTheirReceiver)
{
    ManagedGameObject* gameObject = NewManagedGameObject("host");
    auto* behaviour = static_cast<RazezAraruz::Behaviour*>(AddScript(gameObject));
    ASSERT_NE(behaviour, nullptr);
    // Destroys the script and leaves its game object alive, so the members fail on their own
    // receiver and not on the object it was attached to.
    DestroyObjectImmediately(NativePtrFromManagedObject(behaviour), true);
    // Confirms that the wrapper has lost its native object; with one still bound, the calls below
    // would simply succeed.
    ASSERT_EQ(NativePtrFromManagedObject(behaviour), nullptr);
    // A new list starts at version 0, which the last expectation relies on to show that it was not
    // touched.
    auto* list = scripting::List<ManagedComponent*>::New(0);
    const std::function<void()> calls[] = {
        [&] { behaviour->get_transform(); },
        [&] { behaviour->get_gameObject(); },
        [&] { behaviour->GetComponent<RazezAraruz::Transform>(); },
        [&] { behaviour->GetComponents(TransformType(), list); },
        [&] { behaviour->get_enabled(); },
        [&] { behaviour->set_enabled(false); },
        [&] { behaviour->get_isActiveAndEnabled(); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        SCOPED_TRACE(i);
        ScriptingExceptionPtr exception = CatchManaged(calls[i]);
        EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(exception), "");
    }
    EXPECT_EQ(list->m_Version, 0) << "a refused receiver leaves the list alone";
}

// ---- The generic members over the engine ----

// A missing T is a plain null: no exception, and nothing allocated however often it is asked (the
// collector counts in blocks, so many calls would show even a small allocation).
TEST_F(GameObjectIcalls, TypedGetComponentOfAMissingTypeIsNullWithoutExceptionOrAllocation)
{
    ManagedGameObject* gameObject = NewManagedGameObject("bare");
    ManagedComponent* transform = gameObject->get_transform();
    // These lookups also serve as a warm-up: whatever is set up on first use happens here, ahead
    // of the measurement.
    ASSERT_EQ(gameObject->GetComponent<RazezAraruz::Behaviour>(), nullptr);
    ASSERT_EQ(transform->GetComponent<RazezAraruz::Behaviour>(), nullptr);
    ASSERT_EQ(gameObject->GetComponent<RazezAraruz::Transform>(), transform);

    size_t nonNull = 0;
    // Read after the warm-up and directly before the loop, so that the difference covers the
    // lookups alone.
    const size_t before = scripting::HeapAllocatedBytes();
    // One catch surrounds the whole loop. An exception in any round ends it and shows up in
    // raised.
    ScriptingExceptionPtr raised = CatchManaged(
        [&]
        {
            // 4000 rounds of three lookups make 12000 calls, enough for even a tiny allocation per
            // call to fill whole blocks.
            for (int i = 0; i < 4000; ++i)
            {
                // Wrong answers are added up instead of being expected one by one, so a failure
                // prints one line and no test assertion runs inside the measured stretch.
                nonNull += gameObject->GetComponent<RazezAraruz::Behaviour>() != nullptr ? 1 : 0;
                nonNull += transform->GetComponent<RazezAraruz::Behaviour>() != nullptr ? 1 : 0;
                // The lookup that succeeds is measured too; here a result other than the known
                // transform counts as wrong.
                nonNull += gameObject->GetComponent<RazezAraruz::Transform>() != transform ? 1 : 0;
            }
        });
    const size_t after = scripting::HeapAllocatedBytes();
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(nonNull, 0u);
    EXPECT_EQ(after, before) << "managed bytes allocated by the typed lookups";
}

// The remembered native type of a class is used only while the native-type maps are unchanged: a word
// of an older stamp (naming another type, even) is searched again and rewritten.
TEST_F(GameObjectIcalls, TheRememberedNativeTypeOfAClassIsUsedOnlyWhileTheMapsStand)
{
    ASSERT_NE(manager, nullptr);
    ScriptingClassPtr transformClass = RazezAraruz::Transform::ManagedClass();
    // Asks the maps directly, without the remembered word, to have an independent answer to
    // compare with.
    const RuntimeTypeRecord* transformType = ScriptingClassToNativeType(*manager, transformClass);
    ASSERT_EQ(transformType, Transform::GetClassRuntimeType());
    const RuntimeTypeRecord* gameObjectType = GameObject::GetClassRuntimeType();

    // This call leaves the word in the class record that is taken apart below.
    EXPECT_EQ(NativeTypeOfClassCached(*manager, transformClass), transformType);
    const uint64_t remembered = scripting::ClassGetEngineData(transformClass);
    // The word packs three values: the stamp in the upper 32 bits, the descendant count in bits 16
    // to 31 and the type index in bits 0 to 15. Stamp 3, count 2 and index 40 would give
    // 0x0000000300020028. A change of this layout has to be made here too.
    EXPECT_EQ(remembered >> 32, g_NativeTypeMapsStamp.load());
    EXPECT_EQ(remembered & 0xFFFF, transformType->runtimeTypeIndex);
    // The shift binds tighter than the mask, so this takes bits 16 to 31.
    EXPECT_EQ(remembered >> 16 & 0xFFFF, transformType->descendantCount);

    const uint64_t olderStamp = static_cast<uint64_t>(g_NativeTypeMapsStamp.load() - 1) << 32;
    // The first word carries the index of GameObject under an older stamp, so code that skipped
    // the stamp check would answer with the wrong type. The second is the empty word of a class
    // not yet looked up.
    const uint64_t stale[] = {olderStamp | gameObjectType->runtimeTypeIndex, 0};
    for (uint64_t word : stale)
    {
        scripting::ClassSetEngineData(transformClass, word);
        EXPECT_EQ(NativeTypeOfClassCached(*manager, transformClass), transformType) << word;
        // The stamp has not moved meanwhile, so the rewritten word must equal the first one bit
        // for bit.
        EXPECT_EQ(scripting::ClassGetEngineData(transformClass), remembered) << word;
    }
    // A new stamp (a manager built or gone) retires every word.
    AdvanceNativeTypeMapsStamp();
    // The record still holds the word of the former stamp at this point, so the right answer takes
    // a new search.
    EXPECT_EQ(NativeTypeOfClassCached(*manager, transformClass), transformType);
    EXPECT_EQ(scripting::ClassGetEngineData(transformClass) >> 32, g_NativeTypeMapsStamp.load());
    // Repeats the check through the managed query, which has to find the component after the stamp
    // has moved.
    ManagedGameObject* gameObject = NewManagedGameObject("after");
    EXPECT_EQ(gameObject->GetComponent<RazezAraruz::Transform>(), gameObject->get_transform());

    // A class without a native type is answered null and not remembered.
    scripting::ClassSetEngineData(GameObjectProbeScript::ManagedClass(), 0);
    // A script class has no native type of its own, so the lookup finds nothing, and the word must
    // stay 0 rather than record the miss.
    EXPECT_EQ(NativeTypeOfClassCached(*manager, GameObjectProbeScript::ManagedClass()), nullptr);
    EXPECT_EQ(scripting::ClassGetEngineData(GameObjectProbeScript::ManagedClass()), 0u);
}

// The typed query of a script class is remembered as one in the class record while the maps stand:
// later queries walk the behaviours once comparing class records (a derived class's behaviour
// matches, the first in component order wins, nothing is allocated), and a new maps stamp has the
// class classified again; a script word of an older stamp is never taken for the current one.
TEST_F(GameObjectIcalls, TheTypedQueryOfAScriptClassWalksTheBehavioursWhileTheMapsStand)
{
    ASSERT_NE(manager, nullptr);
    ScriptingClassPtr probe = GameObjectProbeScript::ManagedClass();
    // A script class is marked by the current stamp over a lower half of zero. The lambda reads
    // the stamp at each call, so it stays right after the stamp advances further down.
    const auto scriptWord = [] { return static_cast<uint64_t>(g_NativeTypeMapsStamp.load()) << 32; };
    ManagedGameObject* gameObject = NewManagedGameObject("scripts");
    // Clears the word, so the first query has to classify the class even if another test has
    // already used it.
    scripting::ClassSetEngineData(probe, 0);
    // Nothing matches yet, but the query still leaves the script word behind: classifying the
    // class does not depend on finding a behaviour.
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeScript>(), nullptr);
    EXPECT_EQ(scripting::ClassGetEngineData(probe), scriptWord());
    // Asked a second time, now with the word in place, the answer must be the same null.
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeScript>(), nullptr);

    // The derived script is added first on purpose. It then stands before the base script in
    // component order, so the query for the base class has to answer with it.
    GameObjectProbeChild* child = gameObject->AddComponent<GameObjectProbeChild>();
    GameObjectProbeScript* script = gameObject->AddComponent<GameObjectProbeScript>();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeScript>(), child);
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeChild>(), child);
    // The same query from a component must search the same game object and pick the same
    // behaviour.
    EXPECT_EQ(gameObject->get_transform()->GetComponent<GameObjectProbeScript>(), child);

    // Mismatches are counted and checked after the loop, which keeps test assertions out of the
    // measured part.
    size_t wrong = 0;
    const size_t before = scripting::HeapAllocatedBytes();
    for (int i = 0; i < 2000; ++i)
        wrong += gameObject->GetComponent<GameObjectProbeScript>() != child ? 1 : 0;
    EXPECT_EQ(scripting::HeapAllocatedBytes(), before) << "managed bytes allocated by the script queries";
    EXPECT_EQ(wrong, 0u);

    // A new stamp: classified again, remembered under it.
    AdvanceNativeTypeMapsStamp();
    // Advancing the stamp does not touch the class records: the word still has the old stamp while
    // scriptWord() already uses the new one. The next query brings them together again.
    EXPECT_NE(scripting::ClassGetEngineData(probe), scriptWord());
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeScript>(), child);
    EXPECT_EQ(scripting::ClassGetEngineData(probe), scriptWord());
    // The child gone, the next match in order.
    DestroyObjectImmediately(static_cast<Object*>(NativePtrFromManagedObject(child)), true);
    // With the derived behaviour gone the base script is the first match. The reverse does not
    // hold: the query for the derived class does not accept it and answers null.
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeScript>(), script);
    EXPECT_EQ(gameObject->GetComponent<GameObjectProbeChild>(), nullptr);

    // A native class whose word is a script word of an older stamp is still a native class.
    ScriptingClassPtr transformClass = RazezAraruz::Transform::ManagedClass();
    // This word has the form of a script word, with a lower half of zero, but under the former
    // stamp. Taken at face value it would send the query through the script behaviours, where no
    // transform is found.
    scripting::ClassSetEngineData(transformClass, static_cast<uint64_t>(g_NativeTypeMapsStamp.load() - 1)
                                                      << 32);
    EXPECT_EQ(gameObject->GetComponent<RazezAraruz::Transform>(), gameObject->get_transform());
    EXPECT_EQ(scripting::ClassGetEngineData(transformClass) >> 32, g_NativeTypeMapsStamp.load());
    // The lower half is filled again, which marks the class as one with a native type.
    EXPECT_NE(scripting::ClassGetEngineData(transformClass) & 0xFFFFFFFFu, 0u);
    // The script AddComponent made for the derived class (the fixture's own goes at tear-down).
    if (MonoScript* made = FindMonoScriptByClass(GameObjectProbeChild::ManagedClass()))
        DestroyObjectImmediately(made, true);
}

// The query forms on root -> {a -> a1, b (inactive)}.
TEST_F(GameObjectIcalls, TheGenericQueryFormsOnAHierarchyWithAnInactiveChild)
{
    // The closed array and list classes of the generic forms are made on first use and stay.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    using RazezAraruz::Transform;
    ManagedGameObject* root = NewManagedGameObject("root");
    ManagedGameObject* a = NewManagedGameObject("a");
    ManagedGameObject* a1 = NewManagedGameObject("a1");
    ManagedGameObject* b = NewManagedGameObject("b");
    // The order of these calls sets the order of the siblings, a before b, and the expected lists
    // below depend on it.
    a->get_transform()->SetParent(root->get_transform(), false);
    a1->get_transform()->SetParent(a->get_transform(), false);
    b->get_transform()->SetParent(root->get_transform(), false);
    // Switched off after being attached, and neither root nor a is affected by it.
    b->SetActive(false);
    // Expected results are kept as native pointers, so array and list answers can be compared in
    // the same form.
    Object* tRoot = NativePtrFromManagedObject(root->get_transform());
    Object* tA = NativePtrFromManagedObject(a->get_transform());
    Object* tA1 = NativePtrFromManagedObject(a1->get_transform());
    Object* tB = NativePtrFromManagedObject(b->get_transform());
    auto* list = scripting::List<Transform*>::New(0);
    // Reads the list when called, so it shows the state after the query that has just run.
    auto listed = [&]
    {
        std::vector<Object*> natives;
        for (int32_t i = 0; i < list->GetCount(); ++i)
            natives.push_back(NativePtrFromManagedObject(list->GetItem(i)));
        return natives;
    };
    // The generic forms must return an array of T itself, whereas the non-generic GetComponents
    // above makes an array of the Component base.
    ScriptingClassPtr transformArray = scripting::ArrayClassOf(Transform::ManagedClass(), 1);

    struct Case
    {
        const char* label;
        std::function<scripting::Array*()> query; // null answer: the list holds the result
        std::vector<Object*> expected;
    };
    // Downward queries list an object, then its first child with everything below it, then the
    // next child: root, a, a1, b. Upward queries start at the object and climb, so a1 gives a1, a,
    // root. In the list forms the comma operator drops the call's empty result and returns null as
    // the sign to look in the list.
    const Case cases[] = {
        {"GetComponents<T>", [&] { return root->GetComponents<Transform>(); }, {tRoot}},
        {"GetComponents<T> of the inactive child itself",
         [&] { return b->GetComponents<Transform>(); },
         {tB}},
        {"GetComponentsInChildren<T>() skips the inactive child",
         [&] { return root->GetComponentsInChildren<Transform>(); },
         {tRoot, tA, tA1}},
        {"GetComponentsInChildren<T>(true) includes it",
         [&] { return root->GetComponentsInChildren<Transform>(true); },
         {tRoot, tA, tA1, tB}},
        {"GetComponentsInChildren<T>(true, list)",
         [&] { return root->GetComponentsInChildren<Transform>(true, list), nullptr; },
         {tRoot, tA, tA1, tB}},
        {"GetComponentsInParent<T>(false, list)",
         [&] { return a1->GetComponentsInParent<Transform>(false, list), nullptr; },
         {tA1, tA, tRoot}},
        {"GetComponentsInParent<T>(false, list) from the inactive child",
         [&] { return b->GetComponentsInParent<Transform>(false, list), nullptr; },
         {tRoot}},
        {"GetComponentsInParent<T>(true, list) from the inactive child",
         [&] { return b->GetComponentsInParent<Transform>(true, list), nullptr; },
         {tB, tRoot}},
        {"GetComponents<T>(list)", [&] { return a->GetComponents<Transform>(list), nullptr; }, {tA}},
        {"Component.GetComponentsInChildren<T>()",
         [&] { return a->get_transform()->GetComponentsInChildren<Transform>(); },
         {tA, tA1}},
        {"Component.GetComponentsInChildren<T>(list)",
         [&] { return root->get_transform()->GetComponentsInChildren<Transform>(list), nullptr; },
         {tRoot, tA, tA1}},
        {"Component.GetComponents<T>(list)",
         [&] { return b->get_transform()->GetComponents<Transform>(list), nullptr; },
         {tB}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Emptied before each case, so a query that fails to fill the list shows an empty result
        // and not the leftovers of the previous case.
        list->Clear();
        scripting::Array* array = nullptr;
        ASSERT_EQ(CatchManaged([&] { array = c.query(); }), nullptr);
        // Null sends the case to the list. An array form that wrongly returned null would still
        // fail there, because the list has just been cleared and each row expects at least one
        // element.
        if (array != nullptr)
        {
            EXPECT_EQ(scripting::ObjectGetClass(array), transformArray) << "a T array";
            EXPECT_EQ(Natives(array), c.expected);
        }
        else
        {
            EXPECT_EQ(listed(), c.expected);
        }
    }
    // The search begins with the object itself, so root answers with its own transform before its
    // children are reached.
    EXPECT_EQ(NativePtrFromManagedObject(root->GetComponentInChildren<Transform>()), tRoot);
    EXPECT_EQ(NativePtrFromManagedObject(b->get_transform()->GetComponentInParent<Transform>()), tRoot)
        << "an inactive object is passed over upward";
}

TEST_F(GameObjectIcalls, GenericAddComponentAndTheComponentListConstructor)
{
    ManagedGameObject* gameObject = NewManagedGameObject("adder");
    {
        LogCapture capture;
        // The typed form passes a refusal on as null, in the same way as the form that takes a
        // type object.
        EXPECT_EQ(gameObject->AddComponent<RazezAraruz::MonoBehaviour>(), nullptr) << "refused: null";
        EXPECT_EQ(gameObject->AddComponent<RazezAraruz::Transform>(), nullptr) << "a second transform";
        // Each of the two refusals logs one entry.
        EXPECT_EQ(capture.entries().size(), 2u);
    }
    GameObjectProbeScript* script = gameObject->AddComponent<GameObjectProbeScript>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(script), GameObjectProbeScript::ManagedClass());

    // The listed types in order; the refused one in the middle is skipped with its warning.
    ScriptingClassPtr typeClass = scripting::ObjectGetClass(ScriptType());
    scripting::Array* types = scripting::ArrayNew(typeClass, 3, nullptr);
    // The same script is listed on both sides of the refused type, so the result shows that the
    // constructor goes on after a refusal and that a repeated type is added again.
    scripting::ArraySetReference(types, 0, ScriptType());
    scripting::ArraySetReference(types, 1, TypeOf(GameObjectProbeAsset::ManagedClass()));
    scripting::ArraySetReference(types, 2, ScriptType());
    auto* made = static_cast<ManagedGameObject*>(scripting::ObjectNew(ManagedGameObject::ManagedClass()));
    {
        LogCapture capture;
        ASSERT_EQ(CatchManaged([&] { made->ConstructWithComponents(Text("made"), types); }), nullptr);
        Track(made);
        // Just the refused type in the middle may cause this warning, so a count of 1 also shows
        // that the two scripts were accepted without it.
        EXPECT_EQ(capture.Count("which is not a Durez engine type"), 1u);
    }
    auto* native = static_cast<GameObject*>(NativePtrFromManagedObject(made));
    ASSERT_NE(native, nullptr);
    // Three components: the transform that comes with the game object and the two scripts, with no
    // gap for the refused type. The transform comes first, as it exists before the list is worked
    // through.
    ASSERT_EQ(native->GetComponentCount(), 3u);
    EXPECT_TRUE(native->GetComponentList()[0].component->Is<Transform>());
    EXPECT_TRUE(native->GetComponentList()[1].component->Is<MonoBehaviour>());
    EXPECT_TRUE(native->GetComponentList()[2].component->Is<MonoBehaviour>());

    // A null list: the game object exists, then NullReferenceException.
    auto* unlisted = static_cast<ManagedGameObject*>(scripting::ObjectNew(ManagedGameObject::ManagedClass()));
    ScriptingExceptionPtr raised =
        CatchManaged([&] { unlisted->ConstructWithComponents(Text("unlisted"), nullptr); });
    // The constructor raised, but the native object had already been made and bound, so it has to
    // be tracked like the others or it would outlive the test.
    Track(unlisted);
    EXPECT_EQ(ExceptionClassName(raised), "System.NullReferenceException");
    auto* unlistedNative = static_cast<GameObject*>(NativePtrFromManagedObject(unlisted));
    ASSERT_NE(unlistedNative, nullptr);
    EXPECT_STREQ(unlistedNative->GetName(), "unlisted");
    // Just the transform: the exception came after the game object was made and before a listed
    // component could be added.
    EXPECT_EQ(unlistedNative->GetComponentCount(), 1u);
}
} // namespace
} // namespace enginetests
