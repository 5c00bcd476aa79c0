// RazezAraruz.Resources and RazezAraruz.ScriptableObject through their managed members (each call
// goes through the member's internal-call slot): the argument checks and their order, the results,
// and the scriptable-object warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// Scriptable-object fixtures: one in a namespace, one in the global namespace.
struct Ledger : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Ledger, RazezAraruz::ScriptableObject)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/Ledger.members.inc"
};
#define SCRIPTING_MEMBERS_DEFINE Ledger
#include "Runtime/Export/Tests/Ledger.members.inc"
struct Almanac : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(Almanac, RazezAraruz::ScriptableObject)
};
} // namespace enginetests

SCRIPTING_CLASS(enginetests::Ledger, "ExportFixture", "Ledger", enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/Ledger.members.inc"
} SCRIPTING_CLASS(enginetests::Almanac, "", "Almanac", enginetests::kExportTestAssembly)
{
}

namespace enginetests
{
namespace
{
using RazezAraruz::Resources;
using RazezAraruz::ScriptableObject;

scripting::SystemType* TypeOf(ScriptingClassPtr klass)
{
    return scripting::ClassGetSystemType(klass);
}
scripting::SystemType* GameObjectType()
{
    return TypeOf(RazezAraruz::GameObject::ManagedClass());
}
ScriptingStringPtr Text(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}

std::vector<Object*> Natives(ScriptingArrayPtr array)
{
    std::vector<Object*> natives;
    for (size_t i = 0; i < GetArrayLengthSafe(array); ++i)
        natives.push_back(NativePtrFromManagedObject(
            *static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(array, i, sizeof(void*)))));
    return natives;
}

class ResourcesIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        resources = NewManagerObject<ResourceManager>();
        ASSERT_NE(resources, nullptr);
        SetManagerInContext(kManagerResourceManager, resources);
        sound = NewGameObject("a");
        folder = NewGameObject("sounds");
        fx = NewGameObject("fx");
        Add("sounds/a", sound);
        Add("sounds", folder);
        Add("soundsfx/a", fx);
    }
    void Add(const char* path, Object* object)
    {
        resources->m_Container.emplace(core::string(path), PPtr<Object>(object));
    }

    ResourceManager* resources = nullptr;
    GameObject* sound = nullptr;
    GameObject* folder = nullptr;
    GameObject* fx = nullptr;
};

struct ArgumentCase
{
    const char* label;
    std::function<void()> call;
    const char* exceptionClass;
    const char* parameterOrMessage; // ParamName for ArgumentNullException, else the message
};

TEST_F(ResourcesIcalls, ArgumentChecksComeFirstAndInOrder)
{
    const ArgumentCase cases[] = {
        // "sounds/a" names a resource, and the helper would raise the component query's "Type cannot be
        // null." for it: the null type is refused before the path is looked at.
        {"Load null type", [] { Resources::Load(Text("sounds/a"), nullptr); }, "System.ArgumentNullException",
         "systemTypeInstance"},
        {"Load both null", [] { Resources::Load(nullptr, nullptr); }, "System.ArgumentNullException",
         "systemTypeInstance"},
        {"LoadAll both null", [] { Resources::LoadAll(nullptr, nullptr); }, "System.ArgumentNullException",
         "path"},
        {"LoadAll null path", [] { Resources::LoadAll(nullptr, GameObjectType()); },
         "System.ArgumentNullException", "path"},
        {"LoadAll null type", [] { Resources::LoadAll(Text("sounds"), nullptr); },
         "System.ArgumentNullException", "systemTypeInstance"},
        {"Builtin null type", [] { Resources::GetBuiltinResource(nullptr, Text("Soft.psd")); },
         "System.ArgumentNullException", "type"},
        {"Builtin null type and path", [] { Resources::GetBuiltinResource(nullptr, nullptr); },
         "System.ArgumentNullException", "type"},
        {"Builtin empty path", [] { Resources::GetBuiltinResource(GameObjectType(), Text("")); },
         "System.ArgumentException", "Invalid path"},
        {"Builtin null path", [] { Resources::GetBuiltinResource(GameObjectType(), nullptr); },
         "System.ArgumentException", "Invalid path"},
        {"Builtin empty path, no engine type",
         [] { Resources::GetBuiltinResource(TypeOf(scripting::Int32Class()), Text("")); },
         "System.ArgumentException", "Invalid path"},
    };
    for (const ArgumentCase& c : cases)
    {
        ScriptingExceptionPtr raised = CatchManaged(c.call);
        EXPECT_EQ(ExceptionClassName(raised), c.exceptionClass) << c.label;
        const bool isNullArgument = std::string(c.exceptionClass) == "System.ArgumentNullException";
        EXPECT_EQ(isNullArgument ? ExceptionParamName(raised) : ExceptionMessage(raised),
                  c.parameterOrMessage)
            << c.label;
    }
}

TEST_F(ResourcesIcalls, LoadFindsByLoweredPathAndFallsBackToAComponent)
{
    ScriptingObjectPtr loaded = Resources::Load(Text("Sounds\\A"), GameObjectType());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(NativePtrFromManagedObject(loaded), sound);
    EXPECT_EQ(loaded, ManagedObjectForNative(sound)) << "the object's own wrapper";

    ScriptingObjectPtr transform =
        Resources::Load(Text("sounds/a"), TypeOf(RazezAraruz::Transform::ManagedClass()));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(NativePtrFromManagedObject(transform), GameObjectGetTransform(*sound));

    // The one-argument overload asks for any engine object.
    EXPECT_EQ(NativePtrFromManagedObject(Resources::Load(Text("soundsfx/a"))), fx);

    EXPECT_EQ(Resources::Load(Text("sounds/missing"), GameObjectType()), nullptr);
    EXPECT_EQ(Resources::Load(nullptr, GameObjectType()), nullptr) << "the empty path names nothing here";
    Add("", folder);
    EXPECT_EQ(NativePtrFromManagedObject(Resources::Load(nullptr, GameObjectType())), folder)
        << "a null path searches the empty path";
}

TEST_F(ResourcesIcalls, LoadAllGivesAnObjectArrayOfTheFolder)
{
    ScriptingArrayPtr all = Resources::LoadAll(Text("Sounds"), GameObjectType());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(scripting::ClassGetElementClass(scripting::ObjectGetClass(all)),
              RazezAraruz::Object::ManagedClass())
        << "the element class is the one of the native Object type";
    EXPECT_EQ(Natives(all), (std::vector<Object*>{folder, sound})) << "map order; not soundsfx";

    ScriptingArrayPtr transforms =
        Resources::LoadAll(Text("sounds/"), TypeOf(RazezAraruz::Transform::ManagedClass()));
    EXPECT_EQ(Natives(transforms),
              (std::vector<Object*>{GameObjectGetTransform(*folder), GameObjectGetTransform(*sound)}));

    EXPECT_EQ(Natives(Resources::LoadAll(Text(""))).size(), 3u) << "the empty folder takes every entry";

    ScriptingArrayPtr none = Resources::LoadAll(Text("music"), GameObjectType());
    ASSERT_NE(none, nullptr) << "nothing found is an empty array, not null";
    EXPECT_EQ(GetArrayLengthSafe(none), 0u);
}

TEST_F(ResourcesIcalls, AnEntryWhoseObjectIsGoneIsSkipped)
{
    DestroyObjectImmediately(fx, true);
    EXPECT_EQ(Natives(Resources::LoadAll(Text(""), GameObjectType())), (std::vector<Object*>{folder, sound}));
}

TEST_F(ResourcesIcalls, ATypeThatMatchesNothingGivesNullOrAnEmptyArray)
{
    // Int32 is neither an entry's class nor a component class: no match, and nothing raised.
    ScriptingObjectPtr loaded = ManagedObjectForNative(sound);
    ScriptingArrayPtr all = nullptr;
    EXPECT_EQ(
        CatchManaged([&] { loaded = Resources::Load(Text("sounds/a"), TypeOf(scripting::Int32Class())); }),
        nullptr);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(
        CatchManaged([&] { all = Resources::LoadAll(Text("sounds"), TypeOf(scripting::Int32Class())); }),
        nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(GetArrayLengthSafe(all), 0u);
}

TEST_F(ResourcesIcalls, BuiltinResourcesThatAreNotThereGiveNull)
{
    LogCapture capture;
    EXPECT_EQ(Resources::GetBuiltinResource(GameObjectType(), Text("Nothing.mat")), nullptr);
    EXPECT_EQ(Resources::GetBuiltinResource(TypeOf(scripting::Int32Class()), Text("Soft.psd")), nullptr)
        << "no engine type: nothing is looked up";
}

TEST_F(ResourcesIcalls, FindObjectsOfTypeAllIncludesInactiveObjects)
{
    GameObjectSetActive(*fx, false);
    std::vector<Object*> found = Natives(Resources::FindObjectsOfTypeAll(GameObjectType()));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_NE(std::find(found.begin(), found.end(), fx), found.end());
    LogCapture capture;
    EXPECT_EQ(Resources::FindObjectsOfTypeAll(nullptr), nullptr);
    EXPECT_TRUE(capture.Contains("Invalid Type"));
}

// ---- Scriptable objects ----

struct WarningCase
{
    const char* label;
    ScriptingClassPtr (*klass)();
    const char* expected;
};

class ScriptableObjectIcalls : public EngineTest, public ::testing::WithParamInterface<WarningCase>
{
};

TEST_P(ScriptableObjectIcalls, ConstructedWithNewWarnsOnceAndIsUsable)
{
    const WarningCase& c = GetParam();
    LogCapture capture;
    auto* managed = static_cast<ScriptableObject*>(scripting::ObjectNew(c.klass()));
    ASSERT_NE(managed, nullptr);
    managed->Construct();
    ASSERT_EQ(capture.Count("must be instantiated using the ScriptableObject.CreateInstance method"), 1u);
    EXPECT_EQ(capture.entries().front().message, c.expected);
    Object* native = NativePtrFromManagedObject(managed);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->Is<MonoBehaviour>());
    EXPECT_EQ(ManagedObjectForNative(native), managed) << "the managed object is the native one's wrapper";

    // The object already has its native object: nothing more, nothing said.
    ScriptableObject::CreateScriptableObject(managed);
    EXPECT_EQ(NativePtrFromManagedObject(managed), native);
    EXPECT_EQ(capture.Count("must be instantiated"), 1u);
    DestroyObjectImmediately(native, true);
    EXPECT_EQ(NativePtrFromManagedObject(managed), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScriptableObjectIcalls,
    ::testing::Values(WarningCase{"Namespaced", &Ledger::ManagedClass,
                                  "ExportFixture.Ledger must be instantiated using the "
                                  "ScriptableObject.CreateInstance method instead of new Ledger."},
                      WarningCase{"GlobalNamespace", &Almanac::ManagedClass,
                                  "Almanac must be instantiated using the ScriptableObject.CreateInstance "
                                  "method instead of new Almanac."}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.label); });

class CreateInstanceIcalls : public EngineTest
{
};

TEST_F(CreateInstanceIcalls, CreateInstanceMakesTheNativeObjectFirst)
{
    LogCapture capture;
    ScriptableObject* created = ScriptableObject::CreateInstance(TypeOf(Ledger::ManagedClass()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(created), Ledger::ManagedClass());
    Object* native = NativePtrFromManagedObject(created);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native->GetInstanceID(), 0);
    EXPECT_EQ(ManagedObjectForNative(native), created);
    EXPECT_FALSE(capture.Contains("must be instantiated")) << "no warning for the sanctioned way";
    DestroyObjectImmediately(native, true);
}

// A class outside ScriptableObject cannot be a script object's class: nothing is made for it, and no
// native object is left behind (the label counters of the fixture check that at the end).
TEST_F(CreateInstanceIcalls, TypesOutsideScriptableObjectGiveNull)
{
    struct Case
    {
        const char* label;
        scripting::SystemType* type;
        bool logged;
    };
    const Case cases[] = {
        {"null", nullptr, false},
        {"Int32", TypeOf(scripting::Int32Class()), true},
        {"GameObject", GameObjectType(), true},
        {"String", TypeOf(scripting::StringClass()), true},
        {"abstract PlayableAsset",
         TypeOf(FindManagedClassSilent(RazezAraruz::kCoreModuleFileName, "RazezAraruz.Playables",
                                       "PlayableAsset")),
         true},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        ScriptableObject* created = ScriptableObject::CreateInstance(c.type);
        EXPECT_EQ(created, nullptr) << c.label;
        EXPECT_EQ(capture.Contains("ScriptableObject.CreateInstance"), c.logged) << c.label;
    }
}
} // namespace
} // namespace enginetests
