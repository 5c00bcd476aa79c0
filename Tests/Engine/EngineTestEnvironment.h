#pragma once
// The test environment of programs that run managed code on the engine (the bindings' Export_tests,
// the game's suites): the managed runtime starts once on the main thread before the first test,
// through the bridge's own start-up (StartScriptingRuntime, so every binding is registered exactly as
// the player registers it), and the class records of the core module, of the fixture assembly and of
// every assembly a program adds (AddTestAssembly) are built before the first test, so they are in
// every test's memory baseline. DomainTest gives each test the runtime statics and a loaded domain
// (the class tables and the common classes) and undoes both at the end.
//
// Fixture managed classes of a program go in kExportTestAssembly, never in the core module.
//
// Threads: main thread only (tests that start threads attach them and join them).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class MonoManager;
class Object;
struct RuntimeTypeRecord;

namespace enginetests
{
inline constexpr const char* kExportTestAssembly = "ExportTests.dll";

// Adds an assembly the program's tests use (the game's "Game.dll", say): its classes are described
// with the others before the first test, with the metadata each makes on first use (its array
// classes, System.Type, statics and the closed generic classes of its fields), and EngineTest's
// scripting manager loads it as a user assembly after the core module. Call from a static
// initialiser; answers true.
bool AddTestAssembly(const char* fileName);
// The same first-use metadata for the classes of an assembly that is not loaded as a user assembly
// (the fixture assembly kExportTestAssembly, say). Call from a static initialiser; answers true.
bool AddMetadataWarmUp(const char* fileName);
// A warm-up the program's tests need (one run through what they use, so first-use state is in every
// test's memory baseline), run once after the environment's own, in the order added. Call from a
// static initialiser; answers true.
bool AddTestWarmUp(void (*warmUp)());

class DomainTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The engine as the player has it once scripts can run: runtime statics, the engine class list, the
// object links and a scripting manager that has loaded "RazezAraruz.dll" and the core module (so
// engine objects get their managed wrappers), and a scene manager with an empty active scene.
// TearDown destroys the objects the test made with NewGameObject and the managers, and undoes the
// set-up.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new active game object with a transform (a root of the active scene).
    GameObject* NewGameObject(const char* name);
    // Produces a manager object of the class (destroyed by TearDown when still alive).
    template <class T>
    T* NewManagerObject()
    {
        return static_cast<T*>(NewObjectOfType(T::GetClassRuntimeType()));
    }
    Object* NewObjectOfType(const RuntimeTypeRecord* type);
    // Destroys the object of the ID at tear-down when it is still alive.
    static void DestroyAtTearDown(int32_t instanceID);

    MonoManager* manager = nullptr;
};

// Runs body and returns the managed exception it raised (null when none).
ScriptingExceptionPtr CatchManaged(const std::function<void()>& body);
// The exception's class name with namespace ("System.ArgumentNullException"), "" for null.
std::string ExceptionClassName(ScriptingExceptionPtr exception);
std::string ExceptionMessage(ScriptingExceptionPtr exception);
// The ParamName of an ArgumentException, "" otherwise.
std::string ExceptionParamName(ScriptingExceptionPtr exception);
} // namespace enginetests
