#pragma once
// The test environment of the script behaviours (Mono_tests): the managed runtime starts once on the
// main thread before the first test (a gtest Environment), and MonoTest gives each test the engine
// as the player has it once scripts can run: runtime statics, the engine class list (MonoScript and
// MonoBehaviour included, through this area's registration records), a scripting manager that has
// loaded "RazezAraruz.dll", the core module and every fixture assembly registered below, the time
// manager on a virtual clock and the delayed-call manager. TearDown destroys what the test left and
// undoes the set-up, so the memory labels return to their start.
//
// Fixture assemblies: each test file that registers managed fixture classes names its assembly with
// REGISTER_MONO_TEST_ASSEMBLY("Name.dll") at namespace scope; the scripting manager lists them after
// the core module, in name order.
//
// Frames: RunFrame drives the real managers in the player loop's order (time, the start-up delayed
// pass, fixed steps with the fixed behaviour manager and the fixed delayed pass, the behaviour
// manager, the per-frame delayed pass, the late behaviour manager, the end-of-frame delayed pass),
// advancing the virtual clock by the given seconds first.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/EngineClock.h"

class GameObject;
class MonoBehaviour;
class MonoManager;
class Object;

namespace monotests
{
// The fixture assembly of the MonoBehaviour tests.
inline constexpr const char* kMonoBehaviourTestAssembly = "MonoBehaviourTests.dll";

struct MonoTestAssemblyRegistrar
{
    explicit MonoTestAssemblyRegistrar(const char* fileName);
};
#define MONO_TEST_CONCAT2(a, b) a##b
#define MONO_TEST_CONCAT(a, b) MONO_TEST_CONCAT2(a, b)
#define REGISTER_MONO_TEST_ASSEMBLY(fileName)                                                                \
    static const ::monotests::MonoTestAssemblyRegistrar MONO_TEST_CONCAT(s_MonoTestAssembly,                 \
                                                                         __LINE__)(fileName)

class MonoTest;
// Work run once inside a whole set-up and tear-down before the first test, so what the engine and
// the runtime build on first use and keep (class members, invokers, the first exception's state) is
// in every test's memory baseline. Register with REGISTER_MONO_TEST_WARM_UP(function) at namespace
// scope.
using MonoTestWarmUp = void (*)(MonoTest& test);
struct MonoTestWarmUpRegistrar
{
    explicit MonoTestWarmUpRegistrar(MonoTestWarmUp warmUp);
};
#define REGISTER_MONO_TEST_WARM_UP(function)                                                                 \
    static const ::monotests::MonoTestWarmUpRegistrar MONO_TEST_CONCAT(s_MonoTestWarmUp, __LINE__)(function)

class MonoTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A new game object with a transform, active or not.
    GameObject* NewGameObject(const char* name, bool active = true);
    // A new script behaviour on the game object bound to the class (the way adding a script
    // component does it: attached, bound, reset, woken with kAwakeAfterAddOrClone). Disabled
    // behaviours are made disabled before the wake. The behaviour may be gone afterwards (a script
    // that destroys itself in Awake): the instance ID is returned through `instanceID`.
    MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass, bool enabled = true,
                             int32_t* instanceID = nullptr);
    // A new script behaviour without a script, attached to the game object when one is given.
    MonoBehaviour* NewBareBehaviour(GameObject* gameObject = nullptr);
    // A scriptable object of the class: a MonoBehaviour without game object, bound and woken from code.
    MonoBehaviour* NewScriptableObject(ScriptingClassPtr klass);
    // One frame of the real managers (see the header comment).
    void RunFrame(double seconds = 0.02);
    // Destroys the object at tear-down when it is still there (objects the test made by other ways).
    static void TrackForTearDown(Object& object);
    // Whether the instance ID still names a live object.
    static bool IsAlive(int32_t instanceID);
    // Destroys the object now (null does nothing).
    static void Destroy(Object* object);

    MonoManager* manager = nullptr;
    VirtualClock clock;
};

// The class of the fixture assembly by namespace and name (null when missing).
ScriptingClassPtr FixtureClass(const char* assembly, const char* nameSpace, const char* className);
} // namespace monotests
