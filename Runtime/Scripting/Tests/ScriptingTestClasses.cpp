/*
 * Provides the managed classes that the scripting tests run against, written as C++ types, and
 * brings the runtime up before the first test. Each class is declared, given its method bodies,
 * then registered under a managed name and assembly; classes with members include the same member
 * file once for each of those passes. The method bodies take their answers from the shared
 * ManagedProbe and leave counts and arguments in it, which is how a test steers a managed call and
 * sees that it happened. The environment also builds the metadata once, so that later tests do not
 * appear to leak it.
 */
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopSystemList.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingProxy.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
// The runtime starts once, on the main thread, before any test (every test runs there too).
class ScriptingRuntimeEnvironment : public ::testing::Environment
{
public:
    // The runtime has to be initialized first, since the warm-up looks up images, builds class
    // tables and invokes a managed method.
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        WarmUpRuntimeMetadata();
    }

private:
    // Describes a class and then goes down into its nested types at any depth, so Outer leads to
    // Inner and Inner to Deep; a class without nested types ends the recursion.
    static void DescribeWithNested(scripting::ClassRecord* klass)
    {
        scripting::EnsureClassDescribed(klass);
        for (size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
            DescribeWithNested(scripting::ClassGetNestedType(klass, i));
    }
    // Accepts null, so the result of an image lookup can be passed straight in and a missing image
    // is skipped.
    static void DescribeAll(scripting::ImageRecord* image)
    {
        if (image != nullptr)
            for (scripting::ClassRecord* klass : image->m_Classes)
                DescribeWithNested(klass);
    }

    // Console hook that drops the message and reports zero characters written.
    static int Quiet(int, const char*, va_list) { return 0; }

    // The runtime builds class members and array classes on their first query and keeps them for the
    // process; done here, before the first test, they are in every test's memory baseline. Tables are
    // built and released directly, so no builder is registered with the domain sequences.
    static void WarmUpRuntimeMetadata()
    {
        SetConsoleHook(&Quiet); // the missing rows' messages are expected here
        InitializeRuntimeStatics();
        if (ScriptingProxyRegistry* registry = GetScriptingProxyRegistry())
        {
            // Setups are followed at once by clears, so the warm-up does not leave the proxies set
            // up for the first test.
            RunScriptingProxySetups(*registry);
            RunScriptingProxyClears(*registry);
        }
        CommonScriptingClasses common; // completes the class-library records the common table reads
        FillCommonScriptingClasses(common);
        // The core module comes first, then one entry for each row of the module list, so a module
        // added to that list is warmed up without a change here.
        ScriptingClassTableModule* modules[] = {&GetCoreScriptingClassesModule(),
#define WARM_UP_MODULE(Name, assembly, ROWS) &Get##Name##ScriptingClassesModule(),
                                                ENGINE_MODULE_SCRIPTING_TABLES(WARM_UP_MODULE)
#undef WARM_UP_MODULE
        };
        for (ScriptingClassTableModule* module : modules)
        {
            // Each table is built and freed before the next, so only the metadata the runtime
            // keeps outlives the loop.
            BuildScriptingClassTable(*module);
            FreeScriptingClassTable(*module);
        }
        DescribeAll(scripting::ImageFind(scriptingtests::kFixtureAssembly));
        // Fail raises on purpose, so this call takes the exception path once ahead of the tests.
        // RuntimeInvoke hands the exception back through the last argument, and nothing reads it
        // because only the side effect matters.
        scripting::Exception* exception = nullptr;
        scripting::RuntimeInvoke(
            TryFindManagedMethod(scriptingtests::kFixtureAssembly, "Fixture", "Probe", "Fail"), nullptr,
            nullptr, 0, &exception);
        // Pairs with InitializeRuntimeStatics above; the domain fixture initializes the statics
        // again in its own SetUp.
        ReleaseRuntimeStatics();
        // Put back last, so that messages stay quiet through the whole warm-up and are heard again
        // in the tests.
        SetConsoleHook(nullptr);
    }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);
} // namespace

namespace scriptingtests
{
// One object for the whole process: the managed methods below and the tests reach the same state
// through this reference. It is created on first use, so it does not depend on the order in which
// files are initialized.
ManagedProbe& Probe()
{
    static ManagedProbe probe;
    return probe;
}

// Assigning a fresh probe returns counters, flags and recorded arguments to their defaults, so
// nothing a previous test set can change this one.
void ScriptingDomainTest::SetUp()
{
    Probe() = ManagedProbe{};
    InitializeRuntimeStatics();
}

void ScriptingDomainTest::TearDown()
{
    ClearScriptingClasses();
}

struct Component : DurezObject
{
    SCRIPTING_OBJECT(Component, DurezObject)
};
// The second macro argument repeats the C++ base, giving the managed chain MonoBehaviour,
// Component, DurezObject; the two have to agree.
struct MonoBehaviour : Component
{
    SCRIPTING_OBJECT(MonoBehaviour, Component)
};

// Takes its member declarations from the included file; the bodies follow below, and the define
// and register passes come further down. A member added to that file therefore needs a body here
// as well.
struct Application : scripting::Object
{
    SCRIPTING_OBJECT(Application, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Application.members.inc"
};

// The raise is tested first, so with raiseInWantsToQuit set the caller gets an exception and the
// wantsToQuit answer is not reached.
inline bool Application::WantsToQuit()
{
    if (Probe().raiseInWantsToQuit)
        scripting::Raise(scripting::ExceptionNewArgument("quitting is not allowed", "reason"));
    return Probe().wantsToQuit;
}
inline void Application::Quit()
{
    ++Probe().quitCalls;
}

struct SynchronizationContext : scripting::Object
{
    SCRIPTING_OBJECT(SynchronizationContext, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/SynchronizationContext.members.inc"
};

// Counts before it may raise, so a run that fails still shows in executeTasksCalls.
inline void SynchronizationContext::ExecuteTasks()
{
    ++Probe().executeTasksCalls;
    if (Probe().raiseInExecuteTasks)
        scripting::Raise(scripting::ExceptionNewArgument("a task failed", "task"));
}
inline void SynchronizationContext::Initialize()
{
    ++Probe().initializeContextCalls;
}

struct SupportedRenderingFeatures : scripting::Object
{
    SCRIPTING_OBJECT(SupportedRenderingFeatures, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/SupportedRenderingFeatures.members.inc"
};

// Answers through the reference, which is written on each call: bakeType 2 gives true and other
// values, such as 1, give false.
inline void SupportedRenderingFeatures::IsLightmapBakeTypeSupported(std::int32_t bakeType, bool& supported)
{
    supported = bakeType == 2;
}

// Has no members; it gives the tests a class that lives in an assembly other than the core module.
struct PhysicsCollider : scripting::Object
{
    SCRIPTING_OBJECT(PhysicsCollider, scripting::Object)
};

struct Outer : scripting::Object
{
    SCRIPTING_OBJECT(Outer, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/Outer.members.inc"
};

inline std::int32_t Outer::Answer()
{
    return 42;
}
// Takes an argument and returns a result, unlike Answer, so a call shows that both travel: 21
// comes back as 42.
inline std::int32_t Outer::Twice(std::int32_t value)
{
    return value * 2;
}
struct Derived : Outer
{
    SCRIPTING_OBJECT(Derived, Outer)
};
// Not nested in Outer as far as C++ is concerned; the nesting exists only on the managed side,
// through SCRIPTING_NESTED_CLASS below.
struct Inner : scripting::Object
{
    SCRIPTING_OBJECT(Inner, scripting::Object)
};
struct Deep : scripting::Object
{
    SCRIPTING_OBJECT(Deep, scripting::Object)
};
struct ProbeClass : scripting::Object
{
    SCRIPTING_OBJECT(ProbeClass, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/ProbeClass.members.inc"
};

// Stores one argument of each kind in its own probe field, so a test can tell which one was
// converted or ordered wrongly on the way in.
inline void ProbeClass::Record(bool b, std::int32_t i, float f, std::int64_t l, std::int32_t e,
                               scripting::Object* o)
{
    ManagedProbe& probe = Probe();
    probe.boolArgument = b;
    probe.intArgument = i;
    probe.floatArgument = f;
    probe.longArgument = l;
    probe.enumArgument = e;
    probe.objectArgument = o;
}
inline bool ProbeClass::Not(bool value)
{
    return !value;
}
inline void ProbeClass::Fail()
{
    scripting::Raise(scripting::ExceptionNewArgument("probe failure", "probe"));
}

// The player-loop types: one managed class per phase and per system, the systems nested in their
// phase.
#define TEST_LOOP_PHASE_TYPE(Phase)                                                                          \
    struct Phase##Type : scripting::Object                                                                   \
    {                                                                                                        \
        SCRIPTING_OBJECT(Phase##Type, scripting::Object)                                                     \
    };
// The phase is part of the type's name, so two phases can hold a system of the same name. The
// trailing arguments are ignored, which lets one macro serve both kinds of system row in the list.
#define TEST_LOOP_SYSTEM_TYPE(Phase, System, ...)                                                            \
    struct Phase##_##System##Type : scripting::Object                                                        \
    {                                                                                                        \
        SCRIPTING_OBJECT(Phase##_##System##Type, scripting::Object)                                          \
    };
PLAYER_LOOP_SYSTEM_LIST(TEST_LOOP_PHASE_TYPE, TEST_LOOP_SYSTEM_TYPE, TEST_LOOP_SYSTEM_TYPE)
} // namespace scriptingtests

using namespace scriptingtests;

namespace scriptingtests
{
// The define pass runs inside the namespace, while the registration after it stands at global
// scope and so spells the class name in full.
#define SCRIPTING_MEMBERS_DEFINE DurezObject
#include "Runtime/Scripting/Tests/ScriptingTestsDurezObject.members.inc"
} // namespace scriptingtests

SCRIPTING_CLASS(scriptingtests::DurezObject, "RazezAraruz", "Object", kCoreModuleAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/ScriptingTestsDurezObject.members.inc"
} SCRIPTING_CLASS(scriptingtests::Component, "RazezAraruz", "Component", kCoreModuleAssembly)
{
}
SCRIPTING_CLASS(scriptingtests::MonoBehaviour, "RazezAraruz", "MonoBehaviour", kCoreModuleAssembly) {}
namespace scriptingtests
{
// The switch names a different class for each include and is not undefined here, so the included
// file has to undefine it before the next definition.
#define SCRIPTING_MEMBERS_DEFINE Application
#include "Runtime/Scripting/Tests/Application.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SynchronizationContext
#include "Runtime/Scripting/Tests/SynchronizationContext.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Outer
#include "Runtime/Scripting/Tests/Outer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ProbeClass
#include "Runtime/Scripting/Tests/ProbeClass.members.inc"
} // namespace scriptingtests

SCRIPTING_CLASS(scriptingtests::Application, "RazezAraruz", "Application", kCoreModuleAssembly)
{
    using namespace scriptingtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Application.members.inc"
}
// The managed name differs from the C++ one: a lookup by name must ask for
// DurezSynchronizationContext.
SCRIPTING_CLASS(scriptingtests::SynchronizationContext, "RazezAraruz", "DurezSynchronizationContext",
                kCoreModuleAssembly)
{
    using namespace scriptingtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/SynchronizationContext.members.inc"
}
namespace scriptingtests
{
#define SCRIPTING_MEMBERS_DEFINE SupportedRenderingFeatures
#include "Runtime/Scripting/Tests/SupportedRenderingFeatures.members.inc"
} // namespace scriptingtests

SCRIPTING_CLASS(scriptingtests::SupportedRenderingFeatures, "RazezAraruz.Experimental.Rendering",
                "SupportedRenderingFeatures", kCoreModuleAssembly)
{
    using namespace scriptingtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/SupportedRenderingFeatures.members.inc"
}
SCRIPTING_CLASS(scriptingtests::PhysicsCollider, "RazezAraruz", "Collider", "RazezAraruz.PhysicsModule.dll")
{
}

SCRIPTING_CLASS(scriptingtests::Outer, "Fixture", "Outer", kFixtureAssembly)
{
    using namespace scriptingtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/Outer.members.inc"
}
SCRIPTING_CLASS(scriptingtests::Derived, "Fixture", "Derived", kFixtureAssembly) {}
// A nested class names its declaring class where the others give a namespace and assembly. Inner
// in Outer and Deep in Inner make two levels, enough to exercise lookups that have to descend more
// than once.
SCRIPTING_NESTED_CLASS(scriptingtests::Inner, scriptingtests::Outer, "Inner") {}
SCRIPTING_NESTED_CLASS(scriptingtests::Deep, scriptingtests::Inner, "Deep") {}
SCRIPTING_CLASS(scriptingtests::ProbeClass, "Fixture", "Probe", kFixtureAssembly)
{
    using namespace scriptingtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Scripting/Tests/ProbeClass.members.inc"
}

// The row's own name becomes the managed class name, so these classes follow the engine's
// player-loop list without a second copy of it.
#define TEST_LOOP_PHASE_CLASS(Phase)                                                                         \
    SCRIPTING_CLASS(scriptingtests::Phase##Type, kPlayerLoopTypesNamespace, #Phase, kCoreModuleAssembly) {}
// Registers the system inside its phase's class, so it is found through the phase and not directly
// in the namespace.
#define TEST_LOOP_SYSTEM_CLASS(Phase, System, ...)                                                           \
    SCRIPTING_NESTED_CLASS(scriptingtests::Phase##_##System##Type, scriptingtests::Phase##Type, #System) {}
PLAYER_LOOP_SYSTEM_LIST(TEST_LOOP_PHASE_CLASS, TEST_LOOP_SYSTEM_CLASS, TEST_LOOP_SYSTEM_CLASS)

namespace scriptingtests
{
// Measures how many bytes into a DurezObject the m_CachedPtr field lies, by subtracting the start
// of the storage from the field's address; a field 16 bytes in would give 16. No object is
// constructed, and the field's value is not read.
int32_t CachedPtrOffsetForTests()
{
    alignas(DurezObject) static unsigned char storage[sizeof(DurezObject)] = {};
    auto* object = reinterpret_cast<DurezObject*>(storage);
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(&object->m_CachedPtr) - storage);
}

// MonoBehaviour is defined in this source file, so tests elsewhere get its class handle through
// this function.
ScriptingClassPtr MonoBehaviourClassForTests()
{
    return MonoBehaviour::ManagedClass();
}

ScriptingClassPtr PhysicsColliderClassForTests()
{
    return PhysicsCollider::ManagedClass();
}

// Finds a class by "Phase" or "Phase/System", comparing case-sensitively, and returns null for a
// name not in the list. The name itself must not be null, since it goes straight to strcmp.
ScriptingClassPtr PlayerLoopClassForTests(const char* name)
{
#define TEST_LOOP_PHASE_LOOKUP(Phase)                                                                        \
    if (std::strcmp(name, #Phase) == 0)                                                                      \
        return Phase##Type::ManagedClass();
// Adjacent literals join at compile time, so a row with phase P and system S is matched as "P/S".
#define TEST_LOOP_SYSTEM_LOOKUP(Phase, System, ...)                                                          \
    if (std::strcmp(name, #Phase "/" #System) == 0)                                                          \
        return Phase##_##System##Type::ManagedClass();
    // Expands into one comparison per row, tried in list order until one returns.
    PLAYER_LOOP_SYSTEM_LIST(TEST_LOOP_PHASE_LOOKUP, TEST_LOOP_SYSTEM_LOOKUP, TEST_LOOP_SYSTEM_LOOKUP)
    return nullptr;
}
} // namespace scriptingtests
