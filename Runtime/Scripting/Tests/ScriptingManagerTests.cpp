/*
 * Exercises MonoManager and the free functions around it against a small test module: a few native
 * classes, the managed classes registered to match them, and a catcher whose start-up call can be
 * told to throw. The fixture gives a test a new object system with one manager in it; tests that
 * need assemblies fill the manager's list, load it, and then ask for classes, indices or type
 * maps. The awake tests let AwakeFromLoad run that chain and observe it through counters and
 * recorded steps in globals, which they reset first. The stored-form tests need no assemblies:
 * they compare written bytes, read oversized counts, and read the other byte order through a type
 * tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"
#include "Runtime/Serialize/ConversionRegistry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

// Native types of a test module "ManagerFixture" and the managed classes found for them.
namespace managertests
{
// ListAssemblies flags this assembly as an engine module and leaves kScriptAssembly at 0, so
// classes here can be found under the engine's name and those in the script assembly cannot.
constexpr const char* kModuleAssembly = "RazezAraruz.ManagerFixtureModule.dll";
constexpr const char* kScriptAssembly = "ManagerFixture.Scripts.dll";

class FixtureRenderer : public Object
{
    DECLARE_OBJECT_CLASS(FixtureRenderer, Object)
public:
    FixtureRenderer(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
// No managed class is registered under this name, so the type maps have to fall back to the class
// of its base, FixtureRenderer.
class FixtureMeshRenderer : public FixtureRenderer
{
    DECLARE_OBJECT_CLASS(FixtureMeshRenderer, FixtureRenderer)
public:
    FixtureMeshRenderer(MemLabelId label, ObjectCreationMode mode) : FixtureRenderer(label, mode) {}
};
// Its managed namesake does not derive from RazezAraruz.Object.
class FixtureStranger : public Object
{
    DECLARE_OBJECT_CLASS(FixtureStranger, Object)
public:
    FixtureStranger(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
// The native type that managed scripts, and ScriptableObject with its subclasses, are expected to
// resolve to.
class MonoBehaviour : public Object
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Object)
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

struct ManagedRenderer : scriptingtests::DurezObject
{
    SCRIPTING_OBJECT(ManagedRenderer, scriptingtests::DurezObject)
};
// Because its root is scripting::Object, it is expected to have no native type, whether looked up
// directly or by walking its bases.
struct ManagedStranger : scripting::Object
{
    SCRIPTING_OBJECT(ManagedStranger, scripting::Object)
};
// Does not derive from the managed MonoBehaviour, yet the walk test expects the native
// MonoBehaviour for it, so this result cannot come from following base classes alone.
struct ScriptableObject : scriptingtests::DurezObject
{
    SCRIPTING_OBJECT(ScriptableObject, scriptingtests::DurezObject)
};
// Sits one level below ScriptableObject, so the walk has to climb before it meets a class it can
// resolve.
struct SettingsAsset : ScriptableObject
{
    SCRIPTING_OBJECT(SettingsAsset, ScriptableObject)
};
// The test program's RazezAraruz.MonoBehaviour, as a base for a script class.
struct MonoBehaviourBase : scriptingtests::DurezObject
{
    using ManagedSelf = MonoBehaviourBase;
    using ManagedBase = scriptingtests::DurezObject;
    // Hands out the class record the test kit already owns. Using SCRIPTING_OBJECT here would call
    // for a second registration of the same managed class.
    static scripting::ClassRecord* ManagedClass() { return scriptingtests::MonoBehaviourClassForTests(); }
};
struct PlayerScript : MonoBehaviourBase
{
    SCRIPTING_OBJECT(PlayerScript, MonoBehaviourBase)
};
// Shares no base with the engine's objects, which makes it the plain negative case of the walk.
struct Unrelated : scripting::Object
{
    SCRIPTING_OBJECT(Unrelated, scripting::Object)
};
// Found only through "RazezAraruz.dll" and the engine-assembly fallback.
int g_CatcherCalls = 0;
// Written before the awake step and not reset afterwards, so a test that depends on one value has
// to set it itself.
bool g_CatcherThrows = false;
// The members file is included three times, each time under a different macro: here to declare,
// further down to define, and inside SCRIPTING_CLASS to register. A change to that file therefore
// reaches all three places.
struct UnhandledExceptionHandler : scripting::Object
{
    SCRIPTING_OBJECT(UnhandledExceptionHandler, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/UnhandledExceptionHandler.members.inc"
};

// Counts before it raises, so a call that throws is counted too and the awake test can expect
// exactly one call in both variants.
inline void UnhandledExceptionHandler::RegisterUECatcher()
{
    ++g_CatcherCalls;
    if (g_CatcherThrows)
        scripting::Raise(scripting::ExceptionNewArgument("catcher refused", "handler"));
}
} // namespace managertests

// Inside the namespace: the registered names are the plain class names.
namespace managertests
{
IMPLEMENT_OBJECT_CLASS(FixtureRenderer, 1701, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(FixtureMeshRenderer, 1702, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(FixtureStranger, 1703, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(MonoBehaviour, 114, "", kObjectClassNone)
} // namespace managertests

// The registered name is that of the native class, not of the C++ struct, and this name is what
// pairs the two. The namespace is a nested one, so the pairing cannot depend on the class sitting
// directly in "RazezAraruz".
SCRIPTING_CLASS(managertests::ManagedRenderer, "RazezAraruz.Rendering", "FixtureRenderer",
                managertests::kModuleAssembly)
{
}
// Assembly flag, namespace and name all fit the native FixtureStranger, which leaves the base
// class as the reason for refusing the pair.
SCRIPTING_CLASS(managertests::ManagedStranger, "RazezAraruz", "FixtureStranger",
                managertests::kModuleAssembly)
{
}
SCRIPTING_CLASS(managertests::ScriptableObject, "RazezAraruz", "ScriptableObject", kCoreModuleAssembly) {}
SCRIPTING_CLASS(managertests::SettingsAsset, "Game", "SettingsAsset", managertests::kScriptAssembly) {}
SCRIPTING_CLASS(managertests::PlayerScript, "Game", "PlayerScript", managertests::kScriptAssembly) {}
SCRIPTING_CLASS(managertests::Unrelated, "Game", "Unrelated", managertests::kScriptAssembly) {}
namespace managertests
{
#define SCRIPTING_MEMBERS_DEFINE UnhandledExceptionHandler
#include "Runtime/Scripting/Tests/UnhandledExceptionHandler.members.inc"
} // namespace managertests

SCRIPTING_CLASS(managertests::UnhandledExceptionHandler, "RazezAraruz", "UnhandledExceptionHandler",
                managertests::kModuleAssembly)
{
    using namespace managertests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/UnhandledExceptionHandler.members.inc"
}

namespace
{
using namespace managertests;

// Has static storage because SetUp passes its address to the type registry, where it must stay
// valid for the whole test.
RuntimeTypeRecord g_BoolRecord;

// The kit's image records are made once per process; made here, they are in every test's baseline.
class ManagerFixtureEnvironment : public ::testing::Environment
{
public:
    // "RazezAraruz.dll" holds no classes: the engine's classes live in its module assemblies.
    void SetUp() override
    {
        scripting::ImageDeclare(kEngineAssemblyName);
        // Class members are built on the first query and kept.
        for (const char* assembly : {kModuleAssembly, kScriptAssembly})
        {
            if (scripting::ImageRecord* image = scripting::ImageFind(assembly))
                for (scripting::ClassRecord* klass : image->m_Classes)
                    scripting::EnsureClassDescribed(klass);
        }
        // Belongs to the core module, which the loop above does not visit, so it is described
        // separately.
        scripting::EnsureClassDescribed(managertests::ScriptableObject::ManagedClass());
    }
};
// The initializer is what matters: it runs before main and so registers the environment ahead of
// the first test. GoogleTest takes ownership of the object, and nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ManagerFixtureEnvironment);

int g_DomainLoadedCalls = 0;
void CountDomainLoaded()
{
    ++g_DomainLoadedCalls;
}

// Asks the runtime directly instead of the manager, so the expected classes do not come from the
// lookup under test.
ScriptingClassPtr CoreClass(const char* nameSpace, const char* name)
{
    return scripting::ClassFromName(scripting::ImageFind(kCoreModuleAssembly), nameSpace, name);
}

class ScriptingManagerTest : public scriptingtests::ScriptingDomainTest
{
protected:
    // The order is fixed: the tables exist before classes are registered, the types are
    // initialized once the last one is registered, and the manager is produced last because that
    // needs its runtime type. A failed ASSERT here makes GoogleTest skip the test body but still
    // run TearDown.
    void SetUp() override
    {
        ScriptingDomainTest::SetUp();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(MonoManager::RegisterMonoManagerClass());
        ASSERT_TRUE(FixtureRenderer::RegisterClass("ManagerFixture"));
        ASSERT_TRUE(FixtureMeshRenderer::RegisterClass("ManagerFixture"));
        ASSERT_TRUE(FixtureStranger::RegisterClass("ManagerFixture"));
        ASSERT_TRUE(managertests::MonoBehaviour::RegisterClass("Core"));
        ASSERT_TRUE(RegisterPlainRuntimeType(100001, &g_BoolRecord, "bool", ""));
        InitializeAllRuntimeTypes();
        // ManagerFixtureEnvironment declares this image once per process. Checking it here makes a
        // lost declaration fail at once instead of as a puzzling lookup result.
        ASSERT_NE(scripting::ImageFind(kEngineAssemblyName), nullptr);
        manager = Produce();
        ASSERT_NE(manager, nullptr);
    }
    // Undoes SetUp in reverse: managers are deleted while the context and the type registry still
    // exist. A test that deletes a manager itself must also take it out of produced, or it would
    // be deleted a second time here.
    void TearDown() override
    {
        for (MonoManager* m : produced)
            DeleteObjectInternal(m);
        ClearManagerContext();
        DestroyObjectTablesAndTypeRegistry();
        ScriptingDomainTest::TearDown();
    }
    // Records each manager it creates so that TearDown deletes it. A null result is returned but
    // not recorded, so callers have to check for it.
    MonoManager* Produce()
    {
        Object* object = ProduceObjectFromType(nullptr, MonoManager::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        if (object != nullptr)
            produced.push_back(static_cast<MonoManager*>(object));
        return static_cast<MonoManager*>(object);
    }
    // Assembly 0 is "RazezAraruz.dll"; the core module has the engine flag.
    static void ListAssemblies(MonoManager& m, int32_t physicsFlags)
    {
        // Tests refer to these entries by position: 1 is the core module, 3 an empty name, 4 a
        // name without an image and 6 the script assembly. Inserting or reordering entries changes
        // the indices they expect.
        const char* names[] = {
            kEngineAssemblyName, kCoreModuleAssembly, "RazezAraruz.PhysicsModule.dll", "", "NotLoaded.dll",
            kModuleAssembly,     kScriptAssembly};
        // Runs parallel to names and must have the same length. Only the physics entry varies,
        // which lets a test decide whether that module counts as an engine assembly.
        const int32_t types[] = {0, kAssemblyTypeEngine, physicsFlags, 0, 0, kAssemblyTypeEngineModule, 0};
        m.m_AssemblyNames.clear();
        m.m_AssemblyTypes.clear();
        for (size_t i = 0; i < std::size(names); ++i)
        {
            m.m_AssemblyNames.push_back(core::string(names[i]));
            m.m_AssemblyTypes.push_back(types[i]);
        }
        // Has to come after both lists are complete, because the images and the name map are built
        // from them.
        m.LoadAssemblies();
    }

    // Does not own the manager; the same pointer is the first element of produced, which the tests
    // that delete it early rely on.
    MonoManager* manager = nullptr;
    std::vector<MonoManager*> produced;
};

TEST_F(ScriptingManagerTest, ConstructionFillsSlotFiveAndBothAccessorsAnswerIt)
{
    EXPECT_EQ(GetMonoManager(), manager);
    EXPECT_EQ(GetScriptingManager(), manager);
    EXPECT_EQ(GetManagerFromContext(kManagerMonoManager), manager);
    DeleteObjectInternal(manager);
    // The manager is already gone, so its pointer must not reach the loop in TearDown.
    produced.clear();
    EXPECT_EQ(GetMonoManager(), nullptr) << "a destroyed manager leaves its slot";
}

struct LookupCase
{
    // Becomes part of the test's name, so it must be unique and made of characters GoogleTest
    // accepts there, which excludes spaces and dots.
    const char* label;
    const char* assembly;
    const char* nameSpace;
    const char* className;
    // Goes to ListAssemblies as the type of the physics module, the one assembly whose flags
    // differ between cases.
    int32_t physicsFlags;
    // Where the class is expected: an assembly file name, or null for none.
    const char* foundIn;
};

class ScriptingManagerLookup : public ScriptingManagerTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(ScriptingManagerLookup, FindsClassesThroughTheNameMapAndTheEngineFallback)
{
    const LookupCase& c = GetParam();
    ListAssemblies(*manager, c.physicsFlags);
    // Created after the assemblies are loaded, so whatever loading may log about the unknown or
    // empty names is not held against the lookup.
    LogCapture capture;
    ScriptingClassPtr klass = ScriptingManagerFindClass(*manager, c.assembly, c.nameSpace, c.className);
    if (c.foundIn == nullptr)
    {
        EXPECT_EQ(klass, nullptr);
    }
    else
    {
        ASSERT_NE(klass, nullptr);
        // Comparing the image's file name shows which assembly supplied the class. A non-null
        // result alone would not tell the fallback from a direct hit.
        EXPECT_STREQ(scripting::ImageGetFileName(scripting::ClassGetImage(klass)), c.foundIn);
        EXPECT_STREQ(ScriptingClassGetName(klass), c.className);
    }
    EXPECT_TRUE(capture.entries().empty()) << "lookups by assembly never log";
}

// The three Collider cases ask the same question and differ only in the physics flags: 0 finds
// nothing, while kAssemblyTypeEngineModule (4) or kAssemblyTypeEngine (2) leads to the physics
// module. The reverse does not hold: asking the flagged physics module for Component finds
// nothing, since the fallback depends on the name asked for and not on the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptingManagerLookup,
    ::testing::Values(
        LookupCase{"EngineNameReachesTheCoreModule", kEngineAssemblyName, "RazezAraruz", "Component", 0,
                   kCoreModuleAssembly},
        LookupCase{"EngineNameReachesAFlagFourModule", kEngineAssemblyName, "RazezAraruz.Rendering",
                   "FixtureRenderer", 0, kModuleAssembly},
        LookupCase{"UnflaggedModuleIsNotSearched", kEngineAssemblyName, "RazezAraruz", "Collider", 0,
                   nullptr},
        LookupCase{"FlagFourModuleIsSearched", kEngineAssemblyName, "RazezAraruz", "Collider",
                   kAssemblyTypeEngineModule, "RazezAraruz.PhysicsModule.dll"},
        LookupCase{"FlagTwoModuleIsSearched", kEngineAssemblyName, "RazezAraruz", "Collider",
                   kAssemblyTypeEngine, "RazezAraruz.PhysicsModule.dll"},
        LookupCase{"NameWithoutDllIsTheSecondKey", "RazezAraruz.CoreModule", "RazezAraruz", "MonoBehaviour",
                   0, kCoreModuleAssembly},
        LookupCase{"OtherAssembliesHaveNoFallback", "RazezAraruz.PhysicsModule.dll", "RazezAraruz",
                   "Component", kAssemblyTypeEngine, nullptr},
        LookupCase{"AssemblyNotInTheMap", "Elsewhere.dll", "RazezAraruz", "Component", 0, nullptr},
        LookupCase{"AssemblyTheRuntimeDoesNotKnow", "NotLoaded.dll", "RazezAraruz", "Component", 0, nullptr},
        LookupCase{"EmptyNameHasNoEntry", "", "RazezAraruz", "Component", 0, nullptr},
        LookupCase{"CorlibByItsFileName", "mscorlib.dll", "System", "Int32", 0, "mscorlib.dll"},
        LookupCase{"MissingClassInTheEngineAssembly", kEngineAssemblyName, "RazezAraruz", "NoSuchClass",
                   kAssemblyTypeEngine, nullptr}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.label; });

TEST_F(ScriptingManagerTest, AssemblyImagesNamesAndIndices)
{
    ListAssemblies(*manager, 0);
    // Entries that fail to load keep a null image instead of being dropped, so one index serves
    // names, types and images alike.
    ASSERT_EQ(manager->m_AssemblyImages.size(), manager->m_AssemblyNames.size());
    EXPECT_EQ(manager->m_AssemblyImages[3], nullptr) << "an empty name";
    EXPECT_EQ(manager->m_AssemblyImages[4], nullptr) << "an assembly the runtime does not know";
    // Entries without an image get no key in the name map, neither the file name nor the form
    // without ".dll".
    EXPECT_EQ(manager->FindAssemblyIndex(""), -1);
    EXPECT_EQ(manager->FindAssemblyIndex("NotLoaded.dll"), -1);
    EXPECT_EQ(manager->FindAssemblyIndex("NotLoaded"), -1);
    EXPECT_EQ(manager->FindAssemblyIndex(kCoreModuleAssembly), 1);
    // A loaded assembly has two keys, its file name and that name without ".dll", and both give
    // the same index.
    EXPECT_EQ(manager->FindAssemblyIndex("RazezAraruz.CoreModule"), 1);
    EXPECT_EQ(manager->FindAssemblyIndex("RazezAraruz"), 0);

    EXPECT_STREQ(GetAssemblyName(*manager, 1).c_str(), kCoreModuleAssembly);
    EXPECT_STREQ(GetAssemblyName(*manager, 4).c_str(), "") << "an image that did not load";
    // With seven entries the valid indices are 0 to 6. Anything past either end gives an empty
    // string, the same answer as an entry without an image.
    EXPECT_STREQ(GetAssemblyName(*manager, 99).c_str(), "");
    EXPECT_STREQ(GetAssemblyName(*manager, -1).c_str(), "");
    EXPECT_EQ(GetAssemblyIndexForImage(*manager, scripting::ImageFind(kCoreModuleAssembly)), 1);
    // Corlib can be found by its file name in the lookup cases, but it is not in the manager's
    // list and so has no index.
    EXPECT_EQ(GetAssemblyIndexForImage(*manager, scripting::CorlibImage()), -1);
    EXPECT_EQ(GetAssemblyIndexForImage(*manager, nullptr), -1);

    // Loading again starts from the current list.
    manager->m_AssemblyNames.resize(2);
    manager->LoadAssemblies();
    EXPECT_EQ(manager->m_AssemblyImages.size(), 2u);
    // The script assembly had index 6 before the list was cut to two, so this also shows that keys
    // from the earlier load are gone.
    EXPECT_EQ(manager->FindAssemblyIndex(kScriptAssembly), -1);
}

TEST_F(ScriptingManagerTest, NativeTypeMapsFollowTheBaseChainAndKeepTheFirstPairOfAClass)
{
    ListAssemblies(*manager, 0);
    ScriptingClassPtr managedRenderer = ManagedRenderer::ManagedClass();
    // The Boolean slot names the renderer's class: it is then found for a type and for an extra entry.
    CommonScriptingClasses common;
    common.systemBoolean = managedRenderer;
    BuildNativeTypeMaps(*manager, common);

    ScriptingClassPtr objectClass = CoreClass("RazezAraruz", "Object");
    ASSERT_NE(objectClass, nullptr);
    struct TypeCase
    {
        const RuntimeTypeRecord* type;
        ScriptingClassPtr classForType;
    };
    // The two directions are not mirror images. Object, FixtureStranger and MonoManager all map to
    // the managed Object class, while the reverse lookup of that class below gives only the native
    // Object.
    const TypeCase cases[] = {
        {Object::GetClassRuntimeType(), objectClass},
        {FixtureRenderer::GetClassRuntimeType(), managedRenderer},
        {FixtureMeshRenderer::GetClassRuntimeType(), managedRenderer}, // from its base
        {FixtureStranger::GetClassRuntimeType(), objectClass},         // its namesake does not count
        {MonoManager::GetClassRuntimeType(), objectClass},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(ClassForNativeType(c.type), c.classForType)
            << c.type->className << " got " << ScriptingClassNamespace(ClassForNativeType(c.type)) << "."
            << ScriptingClassGetName(ClassForNativeType(c.type));
    EXPECT_EQ(ClassForNativeType(nullptr), nullptr);

    EXPECT_EQ(ScriptingClassToNativeType(*manager, objectClass), Object::GetClassRuntimeType());
    EXPECT_EQ(ScriptingClassToNativeType(*manager, managedRenderer), FixtureRenderer::GetClassRuntimeType())
        << "the first pair of a class wins: "
        << ScriptingClassToNativeType(*manager, managedRenderer)->className;
    // The stranger was refused as the class of its namesake, so it was never entered in the pairs
    // and has no way back to a native type.
    EXPECT_EQ(ScriptingClassToNativeType(*manager, ManagedStranger::ManagedClass()), nullptr);
    EXPECT_EQ(ScriptingClassToNativeType(*manager, nullptr), nullptr);

    // One pair per class, sorted by class handle.
    const auto& pairs = manager->m_ClassToTypePairs;
    // A strict comparison proves the order and the absence of duplicates together: two pairs with
    // the same class would be equal and fail. Starting at 1 also keeps an empty list from reading
    // before its start.
    for (size_t i = 1; i < pairs.size(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(pairs[i - 1].klass),
                  reinterpret_cast<uintptr_t>(pairs[i].klass));
    size_t rendererPairs = 0;
    for (const ScriptingClassTypePair& pair : pairs)
        rendererPairs += pair.klass == managedRenderer ? 1 : 0;
    EXPECT_EQ(rendererPairs, 1u);
    // The forward map has one slot for each registered runtime type, including types for which no
    // class was found.
    EXPECT_EQ(manager->m_ClassByNativeType.size(), GetRuntimeTypeArray().count);
}

TEST_F(ScriptingManagerTest, NoObjectClassLeavesEveryTypeUnmapped)
{
    // Without "RazezAraruz.dll" and the flagged core module nothing counts as an engine class.
    manager->m_AssemblyNames.push_back(core::string(kModuleAssembly));
    // Type 0 loads the image without making it an engine assembly.
    manager->m_AssemblyTypes.push_back(0);
    manager->LoadAssemblies();
    BuildNativeTypeMaps(*manager);
    // The managed namesake is present in the loaded image, so null here means that the pairing was
    // withheld and not that the class could not be found.
    EXPECT_EQ(ClassForNativeType(FixtureRenderer::GetClassRuntimeType()), nullptr);
    EXPECT_TRUE(manager->m_ClassToTypePairs.empty());
}

TEST_F(ScriptingManagerTest, ManagedClassesWalkToTheirRuntimeType)
{
    // Lookups by assembly go through the manager once it exists.
    ListAssemblies(*manager, 0);
    // The first two walk cases depend on this slot. Checking it first separates a failed class
    // lookup from a failed walk.
    ASSERT_NE(GetCoreScriptingClasses().scriptableObject, nullptr);
    struct WalkCase
    {
        ScriptingClassPtr klass;
        const RuntimeTypeRecord* type;
    };
    // SettingsAsset climbs to ScriptableObject and ends at the native MonoBehaviour, and
    // PlayerScript gets there through its managed base. Unrelated and ManagedStranger run out of
    // bases without a match and give null, as a null class does. The test does not call
    // BuildNativeTypeMaps itself.
    const WalkCase cases[] = {
        {SettingsAsset::ManagedClass(), managertests::MonoBehaviour::GetClassRuntimeType()},
        {managertests::ScriptableObject::ManagedClass(), managertests::MonoBehaviour::GetClassRuntimeType()},
        {PlayerScript::ManagedClass(), managertests::MonoBehaviour::GetClassRuntimeType()},
        {ManagedRenderer::ManagedClass(), FixtureRenderer::GetClassRuntimeType()},
        {CoreClass("RazezAraruz", "Object"), Object::GetClassRuntimeType()},
        {Unrelated::ManagedClass(), nullptr},
        {ManagedStranger::ManagedClass(), nullptr},
        {nullptr, nullptr},
    };
    for (const WalkCase& c : cases)
        EXPECT_EQ(ScriptingClassToRuntimeType(c.klass), c.type)
            << ScriptingClassGetName(c.klass) << " got "
            << (ScriptingClassToRuntimeType(c.klass) ? ScriptingClassToRuntimeType(c.klass)->className
                                                     : "null");
}

// The parameter says whether the catcher throws. Apart from the logged message, both variants must
// end in the same state.
class ScriptingManagerAwake : public ScriptingManagerTest, public ::testing::WithParamInterface<bool>
{
};

// An exception escaping a start-up method is logged and the awake step goes on.
TEST_P(ScriptingManagerAwake, MakesTheManagedSideCallable)
{
    ListAssemblies(*manager, 0);
    // The counters are process-wide and both variants run in one process, so each run has to start
    // them from zero.
    g_DomainLoadedCalls = 0;
    g_CatcherCalls = 0;
    g_CatcherThrows = GetParam();
    LogCapture capture;
    ASSERT_TRUE(GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].RegisterWith(&CountDomainLoaded));
    manager->AwakeFromLoad(kAwakeAfterLoading);
    // Removed straight after the awake step and before the checks, so that the callback does not
    // stay registered for later tests.
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith(&CountDomainLoaded);

    EXPECT_TRUE(manager->IsManagedSideCallable());
    EXPECT_EQ(scriptingtests::Probe().initializeContextCalls, 1);
    EXPECT_EQ(g_CatcherCalls, 1);
    // The text comes from the exception raised in RegisterUECatcher, so one entry shows that the
    // exception was caught and logged once.
    EXPECT_EQ(capture.Count("catcher refused"), GetParam() ? 1u : 0u);
    EXPECT_EQ(g_DomainLoadedCalls, 1);
    EXPECT_EQ(manager->FindAssemblyIndex(kCoreModuleAssembly), 1);
    EXPECT_NE(GetCommonScriptingClasses().systemString, nullptr);
    // The test never builds the maps itself, so this pairing has to come from the awake step.
    EXPECT_EQ(ClassForNativeType(FixtureRenderer::GetClassRuntimeType()), ManagedRenderer::ManagedClass());
    EXPECT_NE(GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()), nullptr);

    // Destroying the manager clears what the awake step built.
    DeleteObjectInternal(manager);
    // SetUp's manager is the first element. Dropping it keeps TearDown from deleting it again.
    produced.erase(produced.begin());
    EXPECT_EQ(GetCommonScriptingClasses().systemString, nullptr);
    // This accessor only reports a table that exists, so null proves that the table was destroyed;
    // a getter that builds on demand would hide that.
    EXPECT_EQ(GetScriptingClassTableIfBuilt(GetCoreScriptingClassesModule()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Catcher, ScriptingManagerAwake, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "ThatThrows" : "ThatReturns"; });

// The converter-table hooks: step 9 runs after the native-type maps and before the domain-loaded
// callbacks; the destructor undoes it only for a manager that ran it.
namespace
{
// Shared by the three recorders below, which are plain functions without a context argument and so
// can only report through a global.
std::vector<std::string> g_ConverterSteps;
// Records the state as well as the call: a mapped FixtureRenderer means that the native-type maps
// were ready when the hook ran.
void RecordCreateTables()
{
    g_ConverterSteps.push_back(ClassForNativeType(FixtureRenderer::GetClassRuntimeType()) != nullptr
                                   ? "create after maps"
                                   : "create");
}
void RecordDestroyTables()
{
    g_ConverterSteps.push_back("destroy");
}
void RecordDomainLoaded()
{
    g_ConverterSteps.push_back("domain loaded");
}
} // namespace

TEST_F(ScriptingManagerTest, ConverterTableHooksRunAsStepNineAndAreUndoneByTheDestructor)
{
    // The hooks are global to the process, so the installed ones are kept and put back once the
    // test is done with its own.
    const ScriptingConverterTableHooks installed = GetScriptingConverterTableHooks();
    ScriptingConverterTableHooks hooks;
    hooks.create = &RecordCreateTables;
    hooks.destroy = &RecordDestroyTables;
    SetScriptingConverterTableHooks(hooks);
    g_ConverterSteps.clear();

    ListAssemblies(*manager, 0);
    ASSERT_TRUE(GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].RegisterWith(&RecordDomainLoaded));
    manager->AwakeFromLoad(kAwakeAfterLoading);
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith(&RecordDomainLoaded);
    DeleteObjectInternal(manager);
    produced.erase(produced.begin());
    // Comes after the manager is deleted, because the destructor calls the destroy hook and the
    // recorder has to be still installed at that point.
    SetScriptingConverterTableHooks(installed);

    EXPECT_EQ(g_ConverterSteps, (std::vector<std::string>{"create after maps", "domain loaded", "destroy"}));
    // Swapping with an empty vector releases the storage. clear() would keep the allocation alive
    // beyond the test.
    std::vector<std::string>().swap(g_ConverterSteps);
}

TEST_F(ScriptingManagerTest, ScriptCachesKeyedByTheComplementOfTheClass)
{
    ScriptingClassPtr klass = ManagedRenderer::ManagedClass();
    const ScriptCacheKey key = ScriptCacheKeyForClass(klass);
    EXPECT_EQ(key, ~reinterpret_cast<uintptr_t>(klass));
    static_assert(sizeof(ScriptCacheKey) == sizeof(void*), "keys are pointer-sized");

    // These bytes only supply two distinct, aligned addresses; no cache object is ever constructed
    // in them. The entry is removed again below, so the manager is not destroyed while it still
    // refers to them.
    alignas(16) static unsigned char first[16], second[16];
    auto* a = reinterpret_cast<MonoScriptCache*>(first);
    auto* b = reinterpret_cast<MonoScriptCache*>(second);
    EXPECT_EQ(FindScriptCache(*manager, key), nullptr);
    EXPECT_EQ(AddScriptCache(*manager, key, a), a);
    EXPECT_EQ(AddScriptCache(*manager, key, b), a) << "an existing entry wins";
    EXPECT_EQ(FindScriptCache(*manager, key), a);
    EXPECT_EQ(RemoveScriptCache(*manager, key), a);
    EXPECT_EQ(RemoveScriptCache(*manager, key), nullptr);
    EXPECT_EQ(FindScriptCache(*manager, key), nullptr);

    // A null class gives a null object instead of an error.
    EXPECT_EQ(ScriptingManagerNewObject(*manager, nullptr), nullptr);
    ScriptingObjectPtr object = ScriptingManagerNewObject(*manager, klass);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(object), klass);
}

// ---- Stored form ----

void PutInt(std::vector<uint8_t>& out, int32_t value, bool bigEndian = false)
{
    // Little-endian shifts by 0, 8, 16 and 24, big-endian by 24 down to 0, so 0x01020304 comes out
    // as 01 02 03 04 in big-endian. The cast to unsigned comes first so that the shift works on
    // plain bits for negative values too.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * (bigEndian ? 3 - i : i))));
}
// Writes the length, the characters without a terminator, and then the padding. An empty string is
// just its four-byte length.
void PutString(std::vector<uint8_t>& out, const char* text, size_t length, bool bigEndian = false)
{
    PutInt(out, static_cast<int32_t>(length), bigEndian);
    for (size_t i = 0; i < length; ++i)
        out.push_back(static_cast<uint8_t>(text[i]));
    // Pads to a multiple of four counted from the start of the buffer, which is right because
    // whatever precedes a string already ends on such a boundary. For "Ab.cd" that is 4 + 5 + 3 =
    // 12 bytes.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

TEST_F(ScriptingManagerTest, AFiveByteNamePadsThreeAndTheFormReadsBack)
{
    manager->m_AssemblyNames.push_back(core::string("Ab.cd"));
    manager->m_AssemblyNames.push_back(core::string("RazezAraruz.CoreModule.dll"));
    manager->m_AssemblyTypes.push_back(kAssemblyTypeEngine);
    manager->m_AssemblyTypes.push_back(kAssemblyTypeEngine | kAssemblyTypeEngineModule);

    std::vector<uint8_t> expected;
    PutInt(expected, 0); // m_Scripts
    PutInt(expected, 2);
    PutString(expected, "Ab.cd", 5);
    PutString(expected, "RazezAraruz.CoreModule.dll", 26);
    PutInt(expected, 2);
    PutInt(expected, 2);
    // Both flags together: 2 | 4 = 6.
    PutInt(expected, 6);
    // Three four-byte values come first: the script count, the name count and the length of the
    // first name. Its first character is therefore at offset 12.
    ASSERT_EQ(expected[12], 'A');
    // The second name takes 4 + 26 + 2 = 32 bytes, and the types take a count and two values, 12
    // bytes. The total is 64.
    ASSERT_EQ(expected.size(), 4u + 4u + 12u + 32u + 12u);

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*manager, data, 0));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);

    // Reading into a second manager makes sure that the values come from the bytes and not from
    // what the first one already holds.
    MonoManager* loaded = Produce();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
    ASSERT_EQ(loaded->m_AssemblyNames.size(), 2u);
    EXPECT_STREQ(loaded->m_AssemblyNames[0].c_str(), "Ab.cd");
    EXPECT_STREQ(loaded->m_AssemblyNames[1].c_str(), "RazezAraruz.CoreModule.dll");
    ASSERT_EQ(loaded->m_AssemblyTypes.size(), 2u);
    EXPECT_EQ(loaded->m_AssemblyTypes[1], 6);

    TypeTree tree;
    BuildObjectTypeTree(*manager, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    // The order matters as much as the names: it must match the order in which the bytes above
    // were laid out.
    const char* fields[] = {"m_Scripts", "m_AssemblyNames", "m_AssemblyTypes"};
    const char* types[] = {"set", "vector", "vector"};
    TypeTreeIterator child = root.FirstChild();
    for (size_t i = 0; i < std::size(fields); ++i, child = child.Next())
    {
        ASSERT_FALSE(child.IsNull()) << fields[i];
        EXPECT_STREQ(child.Name(), fields[i]);
        EXPECT_STREQ(child.Type(), types[i]);
    }
    EXPECT_EQ(root.GetNode().m_Version, 3);
}

TEST_F(ScriptingManagerTest, CountsBeyondTheBytesAreRefusedBeforeAllocating)
{
    struct CountCase
    {
        const char* what;
        std::vector<uint8_t> data;
    };
    // In each case the data ends right after the oversized number, so no bytes are left to back it
    // up. The counts ahead of it are plausible, which lets the read get as far as the one being
    // tested.
    std::vector<CountCase> cases(3);
    cases[0].what = "scripts";
    PutInt(cases[0].data, 0x7FFFFFFF);
    cases[1].what = "names";
    PutInt(cases[1].data, 0);
    PutInt(cases[1].data, 0x40000000);
    cases[2].what = "a name's length";
    PutInt(cases[2].data, 0);
    PutInt(cases[2].data, 1);
    PutInt(cases[2].data, 0x7FFFFFF0);
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> data;
        for (uint8_t byte : c.data)
            data.push_back(byte);
        MonoManager* target = Produce();
        LogCapture capture;
        ReadObjectFromMemory(*target, data, 0);
        EXPECT_GT(capture.entries().size(), 0u) << "refused with a logged error";
        EXPECT_TRUE(target->m_Scripts.empty());
        // In the third case the name count of 1 is acceptable and only the length 0x7FFFFFF0 is
        // refused, so one empty name may remain. The other two cases fail before any name is read.
        EXPECT_LE(target->m_AssemblyNames.size(), 1u);
        if (!target->m_AssemblyNames.empty())
        {
            EXPECT_TRUE(target->m_AssemblyNames[0].empty());
        }
        EXPECT_TRUE(target->m_AssemblyTypes.empty());
    }
}

// The checked read of a file in the other byte order: the same routine through the stored tree.
class StoredBytes
{
public:
    explicit StoredBytes(const std::vector<uint8_t>& bytes) : m_Bytes(bytes)
    {
        // Must happen before the block pointers are taken, because growing the vector may move its
        // bytes. The 16 zeros lie behind the real data, and the test still gives the reader the
        // original length as its end.
        m_Bytes.resize(m_Bytes.size() + 16, 0);
        for (size_t at = 0; at < m_Bytes.size(); at += kBlockSize)
            m_Blocks.push_back(m_Bytes.data() + at);
        m_Backend = std::make_unique<MemoryCacherReadBlocks>(m_Blocks.data(), m_Bytes.size(), kBlockSize);
    }
    CacheReaderBase* Backend() { return m_Backend.get(); }

private:
    // Small enough for values to cross a block border: in the test below, "Abcde" occupies offsets
    // 12 to 16, so its last letter falls into the next block.
    static constexpr size_t kBlockSize = 8;
    std::vector<uint8_t> m_Bytes;
    std::vector<const uint8_t*> m_Blocks;
    // Declared last and so destroyed first, before the pointers and bytes it reads from.
    std::unique_ptr<MemoryCacherReadBlocks> m_Backend;
};

TEST_F(ScriptingManagerTest, BigEndianCheckedReadSwapsEveryCountAndValue)
{
    std::vector<uint8_t> bytes;
    PutInt(bytes, 0, true);
    PutInt(bytes, 2, true);
    PutString(bytes, "Abcde", 5, true);
    PutString(bytes, "", 0, true);
    PutInt(bytes, 2, true);
    PutInt(bytes, kAssemblyTypeEngine, true);
    // Four different bytes, so a wrong or partial swap cannot produce the expected value by
    // accident.
    PutInt(bytes, 0x01020304, true);

    TypeTree tree;
    // The tree describes the fields but not the byte order, so one tree serves both passes and
    // only the transfer flag differs.
    BuildObjectTypeTree(*manager, tree, 0);
    for (const bool swap : {true, false})
    {
        SCOPED_TRACE(swap ? "swapped" : "read as little-endian");
        StoredBytes stored(bytes);
        MonoManager* target = Produce();
        LogCapture capture;
        TypeTreeReader reader;
        // The end is the length of the real data, 36 bytes, without the zeros StoredBytes adds.
        // Counts are therefore checked against what was actually stored.
        reader.Init(TypeTreeRoot(tree), stored.Backend(), 0, static_cast<int64_t>(bytes.size()),
                    swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *target);
        if (swap)
        {
            ASSERT_EQ(target->m_AssemblyNames.size(), 2u);
            EXPECT_STREQ(target->m_AssemblyNames[0].c_str(), "Abcde");
            EXPECT_TRUE(target->m_AssemblyNames[1].empty());
            ASSERT_EQ(target->m_AssemblyTypes.size(), 2u);
            EXPECT_EQ(target->m_AssemblyTypes[0], kAssemblyTypeEngine);
            EXPECT_EQ(target->m_AssemblyTypes[1], 0x01020304);
            EXPECT_TRUE(capture.entries().empty());
        }
        else
        {
            // A count of 0x02000000 names is refused against the bytes left.
            EXPECT_TRUE(target->m_AssemblyNames.empty());
            EXPECT_GT(capture.entries().size(), 0u);
        }
    }
}
} // namespace
