/*
 * Brings up the managed runtime once per process, then builds and takes down a small engine around
 * each test. Registrar objects in the test files fill two fixed arrays during static
 * initialisation; the global environment reads them to describe the fixture classes and to run one
 * trial set-up, the warm-ups and a tear-down. The MonoTest factories record instance IDs in one
 * shared list, which TearDown walks backwards before it deletes the managers, collects garbage and
 * releases the statics that SetUp made first.
 */
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Runtime.h"

// The collector finds references on thread stacks; AddressSanitizer's fake stacks would move locals
// off them, so this executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
// Constant-initialised: static initialisers of any test file may add to it.
constexpr size_t kMaxTestAssemblies = 16;
const char* g_TestAssemblies[kMaxTestAssemblies] = {};
size_t g_TestAssemblyCount = 0;
constexpr size_t kMaxWarmUps = 16;
monotests::MonoTestWarmUp g_WarmUps[kMaxWarmUps] = {};
size_t g_WarmUpCount = 0;

// Registration follows static initialisation order, which is unspecified between files; sorting by
// text gives the same assembly order in each build. Comparing the pointers themselves would sort
// by address.
std::vector<const char*> SortedTestAssemblies()
{
    std::vector<const char*> names(g_TestAssemblies, g_TestAssemblies + g_TestAssemblyCount);
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return names;
}

// The class is described before its nested types are counted, and the recursion reaches types
// nested at deeper levels.
void DescribeWithNested(scripting::ClassRecord* klass)
{
    scripting::EnsureClassDescribed(klass);
    for (size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
        DescribeWithNested(scripting::ClassGetNestedType(klass, i));
}

void DescribeAll(const char* assembly)
{
    if (scripting::ImageRecord* image = scripting::ImageFind(assembly))
        for (scripting::ClassRecord* klass : image->m_Classes)
            DescribeWithNested(klass);
}

// Ignores the format and its arguments; installed for the warm-up pass alone.
int Quiet(int, const char*, va_list)
{
    return 0;
}

// Coroutine.ReleaseCoroutine's native is the bindings' (Runtime/Export), which this program does not
// link; the program registers the same release under the handle's slot text, as the bindings do.
void ReleaseCoroutineRecord(void* record)
{
    ReleaseCoroutineFromManaged(static_cast<Coroutine*>(record));
}

// The runtime starts once, on the main thread, before any test (every test runs there too). Class
// members and the class tables' records are built on first use and kept for the process; built
// here, they are in every test's memory baseline.
class MonoRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        scripting::InternalCallRegisterFunction(RazezAraruz::Coroutine::s_ReleaseCoroutine.Signature(),
                                                &ReleaseCoroutineRecord);
        scripting::ImageDeclare(kEngineAssemblyName);
        DescribeAll(RazezAraruz::kCoreModuleFileName);
        for (const char* assembly : SortedTestAssemblies())
            DescribeAll(assembly);
        // One whole set-up and tear-down warms the rest (class tables, proxies, array classes).
        SetConsoleHook(&Quiet);
        // Deriving from MonoTest gives access to its protected SetUp and TearDown, and the empty
        // TestBody makes the class concrete, since gtest declares that method pure virtual.
        class Warm : public monotests::MonoTest
        {
        public:
            void TestBody() override {}
            void Run()
            {
                SetUp();
                // Warm-ups from different files run in an unspecified order, so one must not rely
                // on what another built. They run before TearDown, so objects they make through
                // the test's factories are destroyed with it.
                for (size_t i = 0; i < g_WarmUpCount; ++i)
                    g_WarmUps[i](*this);
                TearDown();
            }
        } warm;
        warm.Run();
        // What the warm-up left for the collector goes now, not during the first test.
        for (int i = 0; i < 3; ++i)
        {
            // A finalizer can drop the last reference to further objects, which only a later
            // collection finds, hence repeated pairs instead of one.
            scripting::CollectGarbage();
            scripting::FinalizersRun();
        }
        SetConsoleHook(nullptr);
    }
};
// The initialiser does the work: it registers the environment before main runs the tests. Gtest
// takes ownership and deletes the object, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new MonoRuntimeEnvironment);

// Holds IDs instead of pointers because a test may destroy an object itself; its ID then finds
// nothing at tear-down, where a pointer would dangle.
std::vector<int32_t>& CreatedObjects()
{
    static std::vector<int32_t> ids;
    return ids;
}

// The cast is unchecked and relies on the type passed being T's own; null passes through it. The
// object is not recorded, so the caller has to track or delete it.
template <class T>
T* Produce()
{
    Object* object =
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<T*>(object);
}
} // namespace

namespace monotests
{
// Keeps only the pointer, so the name must live as long as the process, as a string literal does.
// A name arriving when the 16 slots are full is not stored.
MonoTestAssemblyRegistrar::MonoTestAssemblyRegistrar(const char* fileName)
{
    if (g_TestAssemblyCount < kMaxTestAssemblies)
        g_TestAssemblies[g_TestAssemblyCount++] = fileName;
}

MonoTestWarmUpRegistrar::MonoTestWarmUpRegistrar(MonoTestWarmUp warmUp)
{
    if (g_WarmUpCount < kMaxWarmUps)
        g_WarmUps[g_WarmUpCount++] = warmUp;
}

ScriptingClassPtr FixtureClass(const char* assembly, const char* nameSpace, const char* className)
{
    return scripting::ClassFromName(scripting::ImageFind(assembly), nameSpace, className);
}

void MonoTest::SetUp()
{
    CreatedObjects().clear();
    InitializeRuntimeStatics();
    clock.Install();
    // Moves the clock off its starting point before the time manager exists, so ResetTime below
    // begins from the advanced time.
    clock.Advance(100.0);
    // A failed ASSERT returns from SetUp at once. Gtest then skips the test body but still calls
    // TearDown, which therefore has to cope with managers that were never made.
    ASSERT_TRUE(InitializeEngineClassList());
    InstallScriptingObjectLinks();

    TimeManager* time = Produce<TimeManager>();
    ASSERT_NE(time, nullptr);
    SetManagerInContext(kManagerTimeManager, time);
    time->ResetTime(true);
    DelayedCallManager* calls = Produce<DelayedCallManager>();
    ASSERT_NE(calls, nullptr);
    SetManagerInContext(kManagerDelayedCallManager, calls);

    manager = Produce<MonoManager>();
    ASSERT_NE(manager, nullptr);
    // Names and types are parallel arrays: entry i of one belongs to entry i of the other, so each
    // push needs its partner. With two fixture assemblies, the engine is 0, the core module 1 and
    // the fixtures 2 and 3.
    manager->m_AssemblyNames.push_back(core::string(kEngineAssemblyName));
    manager->m_AssemblyTypes.push_back(0);
    manager->m_AssemblyNames.push_back(core::string(RazezAraruz::kCoreModuleFileName));
    manager->m_AssemblyTypes.push_back(kAssemblyTypeEngine);
    for (const char* assembly : SortedTestAssemblies())
    {
        manager->m_AssemblyNames.push_back(core::string(assembly));
        manager->m_AssemblyTypes.push_back(0);
    }
    // Loading comes after both lists are filled, since it takes no arguments and works from the
    // manager's own state.
    manager->LoadAssemblies();
    manager->MakeManagedSideCallable();
    ASSERT_TRUE(manager->IsManagedSideCallable());
}

void MonoTest::TearDown()
{
    // Objects the test left, newest first (a game object takes its components along).
    std::vector<int32_t>& ids = CreatedObjects();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    {
        Object* object = InstanceIDMapFind(*it);
        // A component still attached is left to its game object. After NewGameObject and AddScript
        // the walk meets the behaviour first and skips it, then destroys the game object with it.
        // A bare behaviour or scriptable object has no owner and is destroyed directly.
        if (object != nullptr && (object->Is<GameObject>() || !object->Is<Component>() ||
                                  static_cast<Component*>(object)->GetGameObjectPtr() == nullptr))
            DestroyObjectImmediately(object, true);
    }
    ids.clear();
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        DeleteObjectInternal(calls);
    if (TimeManager* time = GetTimeManagerPtr())
        DeleteObjectInternal(time);
    if (manager != nullptr)
        DeleteObjectInternal(manager);
    manager = nullptr;
    // Records whose managed objects died during the test release their native sides here.
    scripting::CollectGarbage();
    // Runs while the class list and runtime statics still stand, because releasing native sides
    // may need them.
    scripting::FinalizersRun();
    ClearManagerContext();
    CleanupEndOfFrameCallbacks();
    ClearScriptingClasses();
    ReleaseComponentRequirementTables();
    CleanupEngineClassList();
    clock.Uninstall();
    ReleaseRuntimeStatics();
}

GameObject* MonoTest::NewGameObject(const char* name, bool active)
{
    GameObject* gameObject = CreateGameObjectWithComponentsFlags(name, active, 0, "Transform", nullptr);
    if (gameObject != nullptr)
        CreatedObjects().push_back(gameObject->GetInstanceID());
    return gameObject;
}

// The ID, not the returned pointer, decides whether to track: a script that destroys itself in
// Awake can leave a null result with a valid ID. Zero means no behaviour was made.
MonoBehaviour* MonoTest::AddScript(GameObject& gameObject, ScriptingClassPtr klass, bool enabled,
                                   int32_t* instanceID)
{
    int32_t id = 0;
    MonoBehaviour* behaviour = AddScriptBehaviourOfClass(gameObject, klass, enabled, &id);
    if (id != 0)
        CreatedObjects().push_back(id);
    if (instanceID != nullptr)
        *instanceID = id;
    return behaviour;
}

MonoBehaviour* MonoTest::NewBareBehaviour(GameObject* gameObject)
{
    MonoBehaviour* behaviour = Produce<MonoBehaviour>();
    if (behaviour == nullptr)
        return nullptr;
    // Tracked before attaching, so when the game object refuses the component, TearDown still
    // finds the unowned behaviour and destroys it.
    CreatedObjects().push_back(behaviour->GetInstanceID());
    if (gameObject != nullptr && !GameObjectAddComponentInternal(*gameObject, behaviour))
        return nullptr;
    return behaviour;
}

MonoBehaviour* MonoTest::NewScriptableObject(ScriptingClassPtr klass)
{
    MonoBehaviour* behaviour = Produce<MonoBehaviour>();
    if (behaviour == nullptr)
        return nullptr;
    // Read up front because binding or waking may destroy the behaviour; afterwards only the ID
    // can be checked without touching a dead object.
    const int32_t id = behaviour->GetInstanceID();
    CreatedObjects().push_back(id);
    behaviour->SetScriptClass(klass, nullptr);
    if (!IsAlive(id))
        return nullptr;
    ResetAndAwakeFromScript(*behaviour, true);
    return IsAlive(id) ? behaviour : nullptr;
}

void MonoTest::RunFrame(double seconds)
{
    clock.Advance(seconds);
    TimeManager& time = GetTimeManager();
    DelayedCallManager& calls = GetDelayedCallManager();
    time.Update();
    calls.Update(DelayedCallMode::kStartup);
    // One frame may run no fixed step or several, depending on how much time has built up.
    while (time.StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        calls.Update(DelayedCallMode::kFixedStep);
    }
    GetBehaviourManager().Update();
    calls.Update(DelayedCallMode::kFrameRate);
    GetLateBehaviourManager().Update();
    // The second per-frame pass gives calls queued by the late behaviours a chance in this same
    // frame.
    calls.Update(DelayedCallMode::kFrameRate);
    calls.Update(DelayedCallMode::kEndOfFrame);
    TriggerEndOfFrameCallbacks();
}

void MonoTest::TrackForTearDown(Object& object)
{
    CreatedObjects().push_back(object.GetInstanceID());
}

bool MonoTest::IsAlive(int32_t instanceID)
{
    return InstanceIDMapFind(instanceID) != nullptr;
}

void MonoTest::Destroy(Object* object)
{
    if (object != nullptr)
        DestroyObjectImmediately(object, true);
}
} // namespace monotests
