/*
 * Tests component queries on game objects in their array, single-result and result-list forms,
 * along with the fast path for one component. Fixture script classes are declared first and
 * entered in the class tables by the macros at the end. ComponentQueryTest builds a small
 * hierarchy from them and gives native components string labels, so results are compared as lists
 * of labels. Later fixtures repeat queries while classes or component lists change, and compare
 * every answer with one worked out afresh. Tests that count allocations run the same queries once
 * beforehand, so that whatever is made on first use already exists.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ComponentQuery.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/AllocationCounter.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace componentquerytests
{
// Class lookups, the class registrations at the end and the interfaces made at run time all use
// this name, so they meet in the same assembly.
inline constexpr const char* kAssembly = "ComponentQueryTests.dll";
REGISTER_MONO_TEST_ASSEMBLY(kAssembly);

// The member list is included three times with a different macro set: here to declare, and near
// the end to define and to register.
struct IMarker : scripting::Object
{
    SCRIPTING_OBJECT(IMarker, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/IMarker.members.inc"
};
struct Base : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Base, RazezAraruz::MonoBehaviour)
};
// The only fixture class derived from Base: a Base query must find it, while a Derived query must
// not find a plain Base.
struct Derived : Base
{
    SCRIPTING_OBJECT(Derived, Base)
};
// Derives from MonoBehaviour directly, so an IMarker query and a Base query never share a hit.
struct Marked : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Marked, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Mono/Tests/Marked.members.inc"
};

// The body is empty because the queries look at the class record and never call the method.
inline void Marked::Mark() {}

// Given interfaces only by the tests that need them, so the other fixture classes stay as they are.
struct LateBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(LateBase, RazezAraruz::MonoBehaviour)
};
struct LateDerived : LateBase
{
    SCRIPTING_OBJECT(LateDerived, LateBase)
};
// More script classes, so one object can carry more kinds of component than a query keeps answers for.
struct MarkedDerived : Marked
{
    // Its registration names no interface, so it can match an IMarker query only through its
    // parent Marked.
    SCRIPTING_OBJECT(MarkedDerived, Marked)
};
// The filler classes are related neither to Base nor to IMarker. They only add further kinds of
// component to one object.
struct FillerA : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FillerA, RazezAraruz::MonoBehaviour)
};
struct FillerB : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FillerB, RazezAraruz::MonoBehaviour)
};
struct FillerC : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FillerC, RazezAraruz::MonoBehaviour)
};

// Finds a fixture class by the name it is registered under, so a name used here has to match the
// string in the SCRIPTING_CLASS macro.
ScriptingClassPtr Class(const char* name)
{
    return monotests::FixtureClass(kAssembly, "ComponentQueryTests", name);
}

// Root (active): b0
//   A (active): d1 (Derived), m1 (Marked, implements IMarker)
//     A1 (active): b2
//   I (inactive): b3
//     I1 (own flag active): d4
//   B (active): b5
class ComponentQueryTest : public monotests::MonoTest
{
protected:
    // Array and list classes are made on first use and kept for the process: made here, they are in
    // every test's memory baseline.
    static void SetUpTestSuite()
    {
        for (const char* name : {"Base", "Derived", "Marked", "LateBase", "LateDerived", "MarkedDerived",
                                 "FillerA", "FillerB", "FillerC"})
            ScriptingArrayClassOf(Class(name), 1);
        ScriptingArrayClassOf(scripting::ManagedClassOf<IMarker>::Get(), 1);
        ScriptingArrayClassOf(scripting::ManagedClassOf<RazezAraruz::Component>::Get(), 1);
        ScriptingArrayClassOf(scripting::ManagedClassOf<RazezAraruz::Transform>::Get(), 1);
        // The table has a query for Int32, whose empty result array still has Int32 as its element
        // type.
        ScriptingArrayClassOf(scripting::Int32Class(), 1);
        using ComponentList = scripting::List<RazezAraruz::Component*>;
        scripting::EnsureClassDescribed(ComponentList::ManagedClass());
        // The instances are dropped at once; they are made with the same capacities the tests use
        // later.
        ComponentList::New(8);
        using TransformList = scripting::List<RazezAraruz::Transform*>;
        scripting::EnsureClassDescribed(TransformList::ManagedClass());
        TransformList::New(4);
    }

    void SetUp() override
    {
        MonoTest::SetUp();
        root = Make("Root", nullptr, true);
        a = Make("A", root, true);
        a1 = Make("A1", a, true);
        inactive = Make("I", root, true);
        i1 = Make("I1", inactive, true);
        b = Make("B", root, true);
        // The number in each label is its place in a pre-order walk of the hierarchy, so an
        // expected result with rising numbers is in the order of a downward search.
        Script(*root, "Base", "b0");
        Script(*a, "Derived", "d1");
        Script(*a, "Marked", "m1");
        Script(*a1, "Base", "b2");
        Script(*inactive, "Base", "b3");
        Script(*i1, "Derived", "d4");
        Script(*b, "Base", "b5");
        // Only the transform of A is labelled. The others in the hierarchy show up as "?", so a
        // transform that slips into a script query makes the comparison fail.
        labels[GameObjectGetTransform(*a)] = "tA";
        // Done last, when the children and scripts are in place. I1 keeps its own active flag and
        // is inactive only through its parent, which is the case the skipping tests need.
        GameObjectSetActive(*inactive, false);
    }

    GameObject* Make(const char* name, GameObject* parent, bool active)
    {
        GameObject* gameObject = NewGameObject(name, active);
        // EXPECT and not ASSERT: the fatal macros of GoogleTest return without a value and so
        // compile only in functions returning void.
        EXPECT_NE(gameObject, nullptr);
        if (parent != nullptr)
            TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*gameObject)),
                               static_cast<Transform*>(GameObjectGetTransform(*parent)),
                               TransformSetParentMode::kWorldPositionStays);
        return gameObject;
    }
    void Script(GameObject& gameObject, const char* className, const char* label)
    {
        MonoBehaviour* behaviour = AddScript(gameObject, Class(className));
        // A failed ASSERT leaves only this helper; the test that called it goes on and fails later
        // on its labels.
        ASSERT_NE(behaviour, nullptr);
        labels[behaviour] = label;
    }

    // Goes from the managed wrapper back to the native component. There are three outcomes: "null"
    // for no wrapper, "?" for a component nobody labelled, and otherwise the label.
    std::string Label(ScriptingObjectPtr wrapper)
    {
        if (wrapper == nullptr)
            return "null";
        auto it = labels.find(NativePtrFromManagedObject(wrapper));
        return it != labels.end() ? it->second : "?";
    }
    // Takes only the result of an array query. A single result or a list is another kind of
    // object, and reading it as an array would be invalid. An empty array gives an empty vector.
    std::vector<std::string> Labels(ScriptingObjectPtr result)
    {
        std::vector<std::string> out;
        auto* array = reinterpret_cast<scripting::Array*>(result);
        for (size_t i = 0; i < scripting::ArrayLength(array); ++i)
            out.push_back(Label(scripting::ArrayGetReference(array, i)));
        return out;
    }

    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* a1 = nullptr;
    GameObject* inactive = nullptr;
    GameObject* i1 = nullptr;
    GameObject* b = nullptr;
    // Keyed by the native object. The entry of a destroyed component stays in the map, so a test
    // that creates a component afterwards has to label it, which also overwrites an old entry at
    // the same address.
    std::map<Object*, std::string> labels;
};

// Objects and classes are given as strings because GoogleTest creates the parameters before any
// fixture has built its hierarchy.
struct QueryCase
{
    const char* name;
    const char* start;
    const char* type; // a fixture class, or "Transform" / "Int32"
    bool recursive;
    bool single;
    bool includeInactive;
    ComponentQueryDirection direction;
    // In result order. A single query is compared with the first entry only, and an empty list
    // then stands for a null result.
    std::vector<std::string> expected;
};

// GoogleTest finds this function by its name and uses it to print the parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const QueryCase& c, std::ostream* out)
{
    *out << c.name;
}

class ComponentQueryTableTest : public ComponentQueryTest, public ::testing::WithParamInterface<QueryCase>
{
};

TEST_P(ComponentQueryTableTest, FindsInOrder)
{
    const QueryCase& c = GetParam();
    // Turns the start name of the case into the object built by SetUp. A misspelt name makes the
    // lookup with at() below throw, which fails the case.
    std::map<std::string, GameObject*> objects = {{"Root", root},  {"A", a},   {"A1", a1},
                                                  {"I", inactive}, {"I1", i1}, {"B", b}};
    // The engine and core classes and the interface are picked by name first; whatever is left is
    // taken as a fixture script class.
    ScriptingClassPtr klass = std::string(c.type) == "Transform" ? GetCoreScriptingClasses().transform
                              : std::string(c.type) == "Int32"   ? scripting::Int32Class()
                              : std::string(c.type) == "IMarker" ? scripting::ManagedClassOf<IMarker>::Get()
                                                                 : Class(c.type);
    ASSERT_NE(klass, nullptr);
    ComponentQuery query;
    query.gameObject = objects.at(c.start);
    query.systemType = ScriptingClassGetSystemType(klass);
    query.recursive = c.recursive;
    query.singleResult = c.single;
    query.includeInactive = c.includeInactive;
    query.direction = c.direction;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = GetComponentsImplementation(query, &exception);
    EXPECT_EQ(exception, nullptr);
    // A single query returns the component itself, or null, and not an array, so it must not reach
    // Labels.
    if (c.single)
    {
        EXPECT_EQ(Label(result), c.expected.empty() ? "null" : c.expected[0]);
        return;
    }
    // In array form a query that matches nothing still returns an array, of length 0. Null would
    // be an error here, even for the cases that expect no labels.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Labels(result), c.expected);
    // All-mode arrays are of the searched type.
    EXPECT_EQ(scripting::ClassGetElementClass(ScriptingObjectGetClass(result)), klass);
}

using Dir = ComponentQueryDirection;
INSTANTIATE_TEST_SUITE_P(
    Hierarchy, ComponentQueryTableTest,
    ::testing::Values(
        QueryCase{"SelfOnInactiveObject", "I", "Base", false, true, false, Dir::kDownward, {"b3"}},
        QueryCase{"ChildrenSkipInactiveSubtree",
                  "Root",
                  "Base",
                  true,
                  false,
                  false,
                  Dir::kDownward,
                  {"b0", "d1", "b2", "b5"}},
        QueryCase{"ChildrenWithInactive",
                  "Root",
                  "Base",
                  true,
                  false,
                  true,
                  Dir::kDownward,
                  {"b0", "d1", "b2", "b3", "d4", "b5"}},
        QueryCase{"FirstInPreOrder", "Root", "Derived", true, true, false, Dir::kDownward, {"d1"}},
        QueryCase{
            "InactiveStartStillSearchesItself", "I", "Base", true, false, false, Dir::kDownward, {"b3"}},
        QueryCase{
            "InactiveStartsChildrenAreNotActive", "I", "Derived", true, false, false, Dir::kDownward, {}},
        QueryCase{"ParentSkipsInactiveAncestors", "I1", "Base", true, true, false, Dir::kUpward, {"b0"}},
        QueryCase{
            "ParentChainWithInactive", "I1", "Base", true, false, true, Dir::kUpward, {"d4", "b3", "b0"}},
        QueryCase{"DerivedOnlyNotBase", "Root", "Derived", true, false, true, Dir::kDownward, {"d1", "d4"}},
        QueryCase{"Interface", "Root", "IMarker", true, false, false, Dir::kDownward, {"m1"}},
        QueryCase{"EngineType", "A", "Transform", false, true, false, Dir::kDownward, {"tA"}},
        QueryCase{"ValueTypeMatchesNothing", "Root", "Int32", true, false, true, Dir::kDownward, {}}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(ComponentQueryTest, NullTypeGivesArgumentException)
{
    // The system type is left unset on purpose. The error comes back through the exception
    // argument and not as a C++ exception, so both the null result and the argument are checked.
    ComponentQuery query;
    query.gameObject = root;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(GetComponentsImplementation(query, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    ScriptingExceptionInformation information;
    ExtractExceptionInformation(exception, information);
    // Looks for the text within the message, so anything the runtime adds around it does no harm.
    EXPECT_NE(information.message.find("Type cannot be null."), core::string::npos);
    EXPECT_EQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), std::string("ArgumentException"));
}

TEST_F(ComponentQueryTest, ResultListKeepsALargeEnoughArrayAndReplacesASmallOne)
{
    using ComponentList = scripting::List<RazezAraruz::Component*>;
    // Capacity 8 is enough for the three components of A but too small for the 20 of the object
    // made later, so one list goes through both cases.
    ComponentList* list = ComponentList::New(8);
    scripting::Array* original = list->m_Items;
    ComponentQuery query;
    query.gameObject = a;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().component);
    query.resultList = list;
    query.useSearchTypeAsArrayElementType = false;
    // Each fill must raise the version by exactly one. Managed enumerators compare it to notice
    // that the list changed under them, so a fill that left it alone would go unseen.
    const int32_t version = list->m_Version;
    // With a result list set, the components go into the list and the return value is null.
    EXPECT_EQ(GetComponentsImplementation(query, nullptr), nullptr);
    EXPECT_EQ(list->m_Items, original);
    EXPECT_EQ(list->m_Size, 3); // the transform and two scripts
    EXPECT_EQ(list->m_Version, version + 1);
    // Index 0 holds the transform, which every game object has as its first component here, so d1
    // as the first script is at index 1.
    EXPECT_EQ(Label(scripting::ArrayGetReference(list->m_Items, 1)), "d1");

    GameObject* many = NewGameObject("Many");
    // 19 scripts and the transform make 20 components. The new array has exactly that length and
    // is not rounded up to a larger capacity.
    for (int i = 0; i < 19; ++i)
        Script(*many, "Base", "many");
    query.gameObject = many;
    GetComponentsImplementation(query, nullptr);
    EXPECT_NE(list->m_Items, original);
    EXPECT_EQ(scripting::ArrayLength(list->m_Items), 20u);
    EXPECT_EQ(list->m_Size, 20);
    EXPECT_EQ(list->m_Version, version + 2);
}

TEST_F(ComponentQueryTest, FillingAListThatIsLargeEnoughAllocatesNothing)
{
    using ComponentList = scripting::List<RazezAraruz::Component*>;
    ComponentList* list = ComponentList::New(8);
    ComponentQuery query;
    query.gameObject = a;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().component);
    query.resultList = list;
    query.useSearchTypeAsArrayElementType = false;
    GetComponentsImplementation(query, nullptr); // the wrappers exist from here on
    // Two measures are taken: the counter watches allocations on the native side, and the heap
    // statistics cover managed objects.
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    enginetests::AllocationCounter counter;
    // Several fills in a row, so an allocation that happens only on every second or third query is
    // caught too.
    for (int i = 0; i < 4; ++i)
        GetComponentsImplementation(query, nullptr);
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), heapBefore);
    EXPECT_EQ(list->m_Size, 3);
}

TEST_F(ComponentQueryTest, ManyComponentsKeepTheirOrderPastTheFirstSixteen)
{
    GameObject* many = NewGameObject("Many");
    std::vector<std::string> expected = {"tMany"};
    // The object is made here and not in SetUp, so its transform has to be labelled for it to
    // appear in the expected list.
    labels[GameObjectGetTransform(*many)] = "tMany";
    // 23 scripts and the transform give 24 components, well past sixteen. Even numbers are Base
    // and odd ones Derived, so the second query has to skip every other script.
    for (int i = 0; i < 23; ++i)
    {
        const std::string label = "s" + std::to_string(i);
        Script(*many, i % 2 == 0 ? "Base" : "Derived", label.c_str());
        expected.push_back(label);
    }
    ComponentQuery query;
    query.gameObject = many;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().component);
    EXPECT_EQ(Labels(GetComponentsImplementation(query, nullptr)), expected);
    // Of the derived class only: every other one, in order.
    query.systemType = ScriptingClassGetSystemType(Class("Derived"));
    std::vector<std::string> derived;
    // Gives s1, s3 and so on up to s21, which is 11 labels.
    for (int i = 1; i < 23; i += 2)
        derived.push_back("s" + std::to_string(i));
    EXPECT_EQ(Labels(GetComponentsImplementation(query, nullptr)), derived);
}

TEST_F(ComponentQueryTest, ResultObjectThatIsNotAListIsRefusedAndLeftAlone)
{
    // A managed array is an object but not a list: nothing is written into it and the refusal is logged.
    scripting::Array* notAList =
        NewManagedArray(GetCoreScriptingClasses().component, kScriptingReferenceSize, 4);
    ASSERT_NE(notAList, nullptr);
    ComponentQuery query;
    query.gameObject = a;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().component);
    query.resultList = reinterpret_cast<ScriptingObjectPtr>(notAList);
    // The capture starts right before the query, so the count covers that call alone, and one
    // refusal must log exactly one message.
    LogCapture capture;
    GetComponentsImplementation(query, nullptr);
    EXPECT_EQ(capture.Count("the result list is not a generic list"), 1u);
    // All four slots are checked, since a partial write could have reached any of them before the
    // refusal.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(scripting::ArrayGetReference(notAList, i), nullptr);
}

TEST_F(ComponentQueryTest, AListFilledBeforeLeavesNoStaleAnswerForOtherObjects)
{
    using ComponentList = scripting::List<RazezAraruz::Component*>;
    ComponentList* list = ComponentList::New(8);
    ComponentQuery query;
    query.gameObject = a;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().component);
    query.resultList = list;
    query.useSearchTypeAsArrayElementType = false;
    GetComponentsImplementation(query, nullptr);
    // Shows that the first fill worked. Without it the refusal below would not come right after an
    // accepted list, which is the situation under test.
    ASSERT_EQ(list->m_Size, 3);
    // Right after a list was filled, an array in its place is still refused.
    scripting::Array* notAList =
        NewManagedArray(GetCoreScriptingClasses().component, kScriptingReferenceSize, 4);
    ASSERT_NE(notAList, nullptr);
    // The previous query accepted a list of this element type; the array must be judged by its own
    // class and not by that earlier answer.
    query.resultList = reinterpret_cast<ScriptingObjectPtr>(notAList);
    {
        LogCapture capture;
        GetComponentsImplementation(query, nullptr);
        EXPECT_EQ(capture.Count("the result list is not a generic list"), 1u);
    }
    EXPECT_EQ(scripting::ArrayGetReference(notAList, 0), nullptr);
    // A list of another element type, and the first again after the class tables changed.
    using TransformList = scripting::List<RazezAraruz::Transform*>;
    // The element type and the searched type change together. A has one transform, so the size
    // must be 1, whatever the earlier list held.
    TransformList* transforms = TransformList::New(4);
    query.resultList = transforms;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().transform);
    GetComponentsImplementation(query, nullptr);
    EXPECT_EQ(transforms->m_Size, 1);
    // Announces a change of the class tables, after which the first list must still be recognised
    // as one.
    scripting::ClassTablesChanged();
    query.resultList = list;
    query.systemType = ScriptingClassGetSystemType(GetCoreScriptingClasses().component);
    // The size is still 3 from the first fill. Setting it to 0 makes sure that the 3 checked below
    // comes from the last query.
    list->m_Size = 0;
    GetComponentsImplementation(query, nullptr);
    EXPECT_EQ(list->m_Size, 3);
}

TEST_F(ComponentQueryTest, FastPathFindsEngineComponentsAndFallsBackForScripts)
{
    EXPECT_EQ(
        Label(GetComponentFastPath(*a, ScriptingClassGetSystemType(GetCoreScriptingClasses().transform))),
        "tA");
    // The object is inactive, yet its own script is found: the fast path looks at this one object
    // and does not ask whether it is active.
    EXPECT_EQ(Label(GetComponentFastPath(*inactive, ScriptingClassGetSystemType(Class("Base")))), "b3");
    // B carries a plain Base, which is no Derived, so the answer must be null and not the nearest
    // relative.
    EXPECT_EQ(GetComponentFastPath(*b, ScriptingClassGetSystemType(Class("Derived"))), nullptr);
}

// Whether the component is of the class, worked out from the class records and the native-type maps
// alone, as a query with nothing kept from earlier queries answers it.
bool IsOfClassWithoutMemory(Component* component, ScriptingClassPtr klass)
{
    const ScriptingManager* manager = GetScriptingManager();
    // When the class stands for a native type, the native type hierarchy alone decides. This
    // covers Component and Transform, and no managed class is consulted.
    if (const RuntimeTypeRecord* native =
            manager != nullptr ? ScriptingClassToNativeType(*manager, klass) : nullptr)
        return component->GetRuntimeType()->IsDerivedFrom(native);
    if (ScriptingClassIsValueType(klass))
        return false;
    // A behaviour counts as its script class. Any other component counts as the managed class of
    // its nearest native type that has one, found by walking up the base types.
    const bool behaviour = IsObjectMonoBehaviour(component);
    ScriptingClassPtr managed = nullptr;
    if (behaviour)
        managed = MonoBehaviourGetScriptClass(*static_cast<MonoBehaviour*>(component));
    else
        for (const RuntimeTypeRecord* type = component->GetRuntimeType();
             type != nullptr && managed == nullptr; type = type->base)
            managed = ClassForNativeType(type);
    // A behaviour without a script has no managed class, so it matches neither interfaces nor
    // script classes.
    if (managed == nullptr)
        return false;
    if (ScriptingClassIsInterface(klass))
        return ScriptingClassIsSubclassOf(managed, klass);
    // Past this point the class is a script class, so only a behaviour can match; an engine
    // component never derives from one.
    return behaviour && ScriptingClassHasParent(managed, klass);
}

class ComponentQueryMemoryTest : public ComponentQueryTest
{
protected:
    // The labels a self query of the class finds, checked against the answer worked out afresh.
    std::vector<std::string> Query(GameObject& gameObject, ScriptingClassPtr klass)
    {
        // The other fields keep their defaults, so the query covers this object alone.
        ComponentQuery query;
        query.gameObject = &gameObject;
        query.systemType = ScriptingClassGetSystemType(klass);
        std::vector<std::string> found = Labels(GetComponentsImplementation(query, nullptr));
        std::vector<std::string> expected;
        // The expected list follows the order of the component list, so a wrong order fails just
        // as a missing entry does.
        const GameObjectComponentList& components = gameObject.GetComponentList();
        for (size_t i = 0; i < components.size(); ++i)
            if (IsOfClassWithoutMemory(components[i].component, klass))
                expected.push_back(Label(ManagedObjectForNative(components[i].component)));
        EXPECT_EQ(found, expected) << ScriptingClassGetName(klass);
        // The single form agrees with the first of the list.
        query.singleResult = true;
        EXPECT_EQ(Label(GetComponentsImplementation(query, nullptr)), expected.empty() ? "null" : expected[0])
            << ScriptingClassGetName(klass);
        // The comparisons are made above, so a caller may ignore the returned labels and still
        // have the answer checked.
        return found;
    }

    // A new interface, registered now under a name no earlier run used.
    static ScriptingClassPtr NewInterface()
    {
        // Static, so the number goes on rising when the tests are repeated in one process, where
        // the interfaces registered before still exist.
        static int s_Count = 0;
        static std::vector<std::string> s_Names;
        s_Names.push_back("ILate" + std::to_string(s_Count++));
        scripting::detail::ClassShell shell;
        shell.nameSpace = "ComponentQueryTests";
        shell.name = s_Names.back().c_str();
        shell.imageFileName = kAssembly;
        shell.kind = scripting::ClassKind::kInterface;
        shell.flags = scripting::kTypePublic | scripting::kTypeInterface | scripting::kTypeAbstract;
        // An interface has no fields of its own, so its size is that of a bare object; arrays of
        // it hold references, hence the element size below.
        shell.instanceSize = sizeof(scripting::Object);
        shell.elementSize = scripting::kReferenceSize;
        return scripting::detail::RegisterClassShell(shell);
    }
};

using LabelList = std::vector<std::string>;

TEST_F(ComponentQueryMemoryTest, AnInterfaceImplementedAfterTheFirstQueriesIsFound)
{
    // One object carries both classes and the other only the base class, so an answer kept for one
    // class or object and wrongly used for another shows up as a difference.
    GameObject* both = NewGameObject("Both");
    labels[GameObjectGetTransform(*both)] = "t";
    Script(*both, "LateBase", "base");
    Script(*both, "LateDerived", "derived");
    GameObject* baseOnly = NewGameObject("BaseOnly");
    Script(*baseOnly, "LateBase", "base2");

    // The new class record, its array class and the classes' interface lists are kept for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ScriptingClassPtr late = NewInterface();
    ASSERT_NE(late, nullptr);
    // Asked twice, so the second answer comes from what the first kept.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Query(*both, late), LabelList{});
        EXPECT_EQ(Query(*baseOnly, late), LabelList{});
    }
    // Of the same classes, the script queries keep their answers too.
    EXPECT_EQ(Query(*both, Class("LateBase")), (LabelList{"base", "derived"}));
    EXPECT_EQ(Query(*both, Class("LateDerived")), LabelList{"derived"});

    // The derived class implements it: its behaviour is found, the base's is not.
    scripting::detail::AddInterface(*Class("LateDerived"), late);
    // The first queries answered "no" for this class, and that answer must not survive the change.
    // The derived class gets the interface before its base does: in the other order it would
    // already match through the base, and this step would prove nothing.
    EXPECT_EQ(Query(*both, late), LabelList{"derived"});
    EXPECT_EQ(Query(*baseOnly, late), LabelList{});
    // Then the base class as well: both, in list order, and the other object's too.
    scripting::detail::AddInterface(*Class("LateBase"), late);
    // LateDerived now has the interface both directly and through its base, and its behaviour must
    // still be listed once.
    EXPECT_EQ(Query(*both, late), (LabelList{"base", "derived"}));
    EXPECT_EQ(Query(*baseOnly, late), LabelList{"base2"});
    // A query for the script class itself must not be affected by the interfaces added in between.
    EXPECT_EQ(Query(*both, Class("LateBase")), (LabelList{"base", "derived"}));
}

TEST_F(ComponentQueryMemoryTest, MoreComponentKindsThanKeptStillGetTheirOwnAnswers)
{
    // Every engine type and script class on these objects is a kind the interface query answers for;
    // past the kept answers, older ones give way and must be worked out again, not mixed up.
    ScriptingClassPtr marker = scripting::ManagedClassOf<IMarker>::Get();
    GameObject* mixed = NewGameObject("Mixed");
    labels[GameObjectGetTransform(*mixed)] = "t";
    // The markers come after eight other kinds, so their answers are the first made past the kept ones.
    const char* classes[] = {"Base",        "Derived", "FillerA",       "LateBase", "FillerB", "FillerC",
                             "LateDerived", "Marked",  "MarkedDerived", "Base",     "Marked"};
    // Ends up as Marked7, MarkedDerived8 and Marked10. The index in the label keeps the two Marked
    // scripts apart.
    LabelList markers;
    for (size_t i = 0; i < std::size(classes); ++i)
    {
        const std::string label = std::string(classes[i]) + std::to_string(i);
        Script(*mixed, classes[i], label.c_str());
        // A prefix test, so MarkedDerived is counted as well.
        if (std::string(classes[i]).find("Marked") == 0)
            markers.push_back(label);
    }
    // The rounds repeat the marker query after queries for other types and objects have made their
    // own answers, so each round meets a different set of kept ones. The results not compared here
    // are checked inside Query.
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(Query(*mixed, marker), markers);
        Query(*mixed, GetCoreScriptingClasses().component);
        Query(*a, marker);
        Query(*root, GetCoreScriptingClasses().transform);
    }
}

// Ways to change a component list between two rounds of the same queries. Some change its length,
// one only its order, one only the state of a component and one swaps a component for another.
enum class ListChange
{
    kDestroyFirstScript,
    kDisableMarked,
    kMoveFirstScriptToTheEnd,
    kRemoveDerived,
    kMarkedWithoutScript,
};

struct ListChangeCase
{
    const char* name;
    ListChange change;
    LabelList base;      // behaviours of Base or a class derived from it
    LabelList marker;    // components implementing IMarker
    LabelList component; // every component
};

void PrintTo(const ListChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ComponentQueryListChangeTest : public ComponentQueryMemoryTest,
                                     public ::testing::WithParamInterface<ListChangeCase>
{
};

// Object X: its transform tX, then x0 (Base), x1 (Marked), x2 (Derived). Every query is made before
// the change, so what the queries keep is in place when the list changes under them.
TEST_P(ComponentQueryListChangeTest, QueriesSeeTheListAsItIsNow)
{
    const ListChangeCase& c = GetParam();
    GameObject* x = NewGameObject("X");
    labels[GameObjectGetTransform(*x)] = "tX";
    Script(*x, "Base", "x0");
    Script(*x, "Marked", "x1");
    Script(*x, "Derived", "x2");
    ScriptingClassPtr base = Class("Base");
    ScriptingClassPtr marker = scripting::ManagedClassOf<IMarker>::Get();
    ScriptingClassPtr component = GetCoreScriptingClasses().component;
    // The checks here also prove the starting state, so a wrong answer after the change cannot be
    // blamed on the setup.
    EXPECT_EQ(Query(*x, base), (LabelList{"x0", "x2"}));
    EXPECT_EQ(Query(*x, marker), LabelList{"x1"});
    EXPECT_EQ(Query(*x, component), (LabelList{"tX", "x0", "x1", "x2"}));

    // Index 0 is the transform, so the scripts start at 1. The pointers are taken before the
    // change because removing a component moves those behind it forward.
    Component* x0 = GameObjectGetComponentAt(*x, 1);
    Component* x1 = GameObjectGetComponentAt(*x, 2);
    switch (c.change)
    {
        case ListChange::kDestroyFirstScript:
            Destroy(x0);
            break;
        case ListChange::kDisableMarked:
            // The list itself does not change: queries must not drop a component only because it
            // is disabled.
            x1->SetEnabled(false);
            break;
        case ListChange::kMoveFirstScriptToTheEnd:
            // The list goes from tX, x0, x1, x2 to tX, x1, x2 and then to tX, x1, x2, x0. Length
            // and members end up the same, so only the order can show that the change was noticed.
            ASSERT_TRUE(GameObjectRemoveComponentAt(*x, 1));
            ASSERT_TRUE(GameObjectAddComponentInternal(*x, x0));
            break;
        case ListChange::kRemoveDerived:
            // Index 3 is x2, the last script, so nothing behind it moves.
            Destroy(GameObjectGetComponentAt(*x, 3));
            break;
        case ListChange::kMarkedWithoutScript:
        {
            // A behaviour with no script in the marked one's place: of no script class at all (and with
            // no wrapper, so an all-components query lists it as null).
            Destroy(x1);
            // The list has four entries again, as before the change, so an answer kept by length
            // alone would be wrong. The new behaviour goes to the end of the list, and its label
            // would appear in the result only if it had a wrapper.
            MonoBehaviour* bare = NewBareBehaviour(x);
            ASSERT_NE(bare, nullptr);
            labels[bare] = "bare";
            break;
        }
    }
    // The same three queries in the same order as before the change, so each one meets the answers
    // kept from its own earlier run.
    EXPECT_EQ(Query(*x, base), c.base);
    EXPECT_EQ(Query(*x, marker), c.marker);
    EXPECT_EQ(Query(*x, component), c.component);
}

// Each case lists the expected labels for the Base, IMarker and all-components queries. Where the
// marked script is replaced, the marker list is empty and the last entry of the component list is
// "null".
INSTANTIATE_TEST_SUITE_P(
    Changes, ComponentQueryListChangeTest,
    ::testing::Values(
        ListChangeCase{
            "DestroyedScript", ListChange::kDestroyFirstScript, {"x2"}, {"x1"}, {"tX", "x1", "x2"}},
        ListChangeCase{"DisabledScriptIsStillFound",
                       ListChange::kDisableMarked,
                       {"x0", "x2"},
                       {"x1"},
                       {"tX", "x0", "x1", "x2"}},
        ListChangeCase{"Reordered",
                       ListChange::kMoveFirstScriptToTheEnd,
                       {"x2", "x0"},
                       {"x1"},
                       {"tX", "x1", "x2", "x0"}},
        ListChangeCase{"DestroyedDerived", ListChange::kRemoveDerived, {"x0"}, {"x1"}, {"tX", "x0", "x1"}},
        ListChangeCase{"BehaviourWithoutScript",
                       ListChange::kMarkedWithoutScript,
                       {"x0", "x2"},
                       {},
                       {"tX", "x0", "x2", "null"}}),
    [](const ::testing::TestParamInfo<ListChangeCase>& info) { return std::string(info.param.name); });

TEST_F(ComponentQueryMemoryTest, QueriesOfEveryKindOfTypeAllocateNothingOnceWarm)
{
    using ComponentList = scripting::List<RazezAraruz::Component*>;
    // The nine components on active objects are more than the 8 slots, so the array is replaced
    // during the first round. The larger one is then kept, and the counted rounds need no new
    // array.
    ComponentList* list = ComponentList::New(8);
    ComponentQuery query;
    query.gameObject = root;
    query.recursive = true;
    query.resultList = list;
    query.useSearchTypeAsArrayElementType = false;
    // One type for each way of matching: a native type, a script class and an interface.
    const ScriptingClassPtr types[] = {GetCoreScriptingClasses().component, Class("Base"),
                                       scripting::ManagedClassOf<IMarker>::Get()};
    for (ScriptingClassPtr klass : types)
    {
        query.systemType = ScriptingClassGetSystemType(klass);
        GetComponentsImplementation(query, nullptr);
    }
    const std::size_t heapBefore = scripting::HeapAllocatedBytes();
    enginetests::AllocationCounter counter;
    for (int i = 0; i < 3; ++i)
        for (ScriptingClassPtr klass : types)
        {
            query.systemType = ScriptingClassGetSystemType(klass);
            GetComponentsImplementation(query, nullptr);
        }
    EXPECT_EQ(counter.Stop(), 0);
    EXPECT_EQ(scripting::HeapAllocatedBytes(), heapBefore);
    EXPECT_EQ(list->m_Size, 1); // the last query: m1 below Root
}
} // namespace componentquerytests

namespace componentquerytests
{
// Set to the type's name, this makes the same include give the member definitions, placed inside
// the namespace the type belongs to.
#define SCRIPTING_MEMBERS_DEFINE IMarker
#include "Runtime/Mono/Tests/IMarker.members.inc"
} // namespace componentquerytests

// The registrations stand outside the namespace, so they use qualified names. The two strings are
// the managed namespace and class name.
SCRIPTING_INTERFACE(componentquerytests::IMarker, "ComponentQueryTests", "IMarker",
                    componentquerytests::kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/IMarker.members.inc"
} SCRIPTING_CLASS(componentquerytests::Base, "ComponentQueryTests", "Base", componentquerytests::kAssembly)
{
}
// The body is empty because there are no members or interfaces to add; the parent class was
// already given by SCRIPTING_OBJECT.
SCRIPTING_CLASS(componentquerytests::Derived, "ComponentQueryTests", "Derived",
                componentquerytests::kAssembly)
{
}
namespace componentquerytests
{
#define SCRIPTING_MEMBERS_DEFINE Marked
#include "Runtime/Mono/Tests/Marked.members.inc"
} // namespace componentquerytests

SCRIPTING_CLASS(componentquerytests::FillerA, "ComponentQueryTests", "FillerA",
                componentquerytests::kAssembly)
{
}
SCRIPTING_CLASS(componentquerytests::FillerB, "ComponentQueryTests", "FillerB",
                componentquerytests::kAssembly)
{
}
SCRIPTING_CLASS(componentquerytests::FillerC, "ComponentQueryTests", "FillerC",
                componentquerytests::kAssembly)
{
}
// No interface is registered here for the two late classes. The test that needs one adds it while
// running, after queries have already been answered without it.
SCRIPTING_CLASS(componentquerytests::LateBase, "ComponentQueryTests", "LateBase",
                componentquerytests::kAssembly)
{
}
SCRIPTING_CLASS(componentquerytests::LateDerived, "ComponentQueryTests", "LateDerived",
                componentquerytests::kAssembly)
{
}
SCRIPTING_CLASS(componentquerytests::Marked, "ComponentQueryTests", "Marked", componentquerytests::kAssembly)
{
    // This is what makes Marked match IMarker in queries: they go by the class record, so without
    // this call the interface cases would find nothing.
    builder.Implements<componentquerytests::IMarker>();
    using namespace componentquerytests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Mono/Tests/Marked.members.inc"
}
// Registered without an interface of its own, so that a match depends on the one its parent
// implements.
SCRIPTING_CLASS(componentquerytests::MarkedDerived, "ComponentQueryTests", "MarkedDerived",
                componentquerytests::kAssembly)
{
}
