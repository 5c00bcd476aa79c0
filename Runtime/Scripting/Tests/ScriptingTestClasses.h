#pragma once
// Managed classes the Scripting tests register in the managed runtime, and the fixture that runs a
// test inside a loaded domain.
//
// "RazezAraruz.CoreModule.dll" gets some of the core module's classes: RazezAraruz.Object (with
// m_CachedPtr), Component, MonoBehaviour, Application (quit methods), DurezSynchronizationContext,
// SupportedRenderingFeatures and every player-loop phase and system type; "RazezAraruz.PhysicsModule.dll"
// gets Collider only. Every other row of the tables stays missing. "ScriptingTests.dll" holds the
// lookup fixtures (namespace "Fixture"): Outer, Outer/Inner, Outer/Inner/Deep, Derived : Outer, and
// Probe, whose static methods record their arguments.

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scriptingtests
{
inline constexpr const char* kFixtureAssembly = "ScriptingTests.dll";

struct DurezObject : scripting::Object
{
    SCRIPTING_OBJECT(DurezObject, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Scripting/Tests/ScriptingTestsDurezObject.members.inc"
    void* m_CachedPtr; // first, as the bridge reads it
    std::int32_t m_InstanceID;
};

// What the managed fixture methods saw and how they behave; reset by each test's fixture.
struct ManagedProbe
{
    bool wantsToQuit = true;
    bool raiseInWantsToQuit = false;
    bool raiseInExecuteTasks = false;
    int quitCalls = 0;
    int executeTasksCalls = 0;
    int initializeContextCalls = 0;
    // Probe.Record's arguments.
    bool boolArgument = false;
    std::int32_t intArgument = 0;
    float floatArgument = 0.0f;
    std::int64_t longArgument = 0;
    std::int32_t enumArgument = 0;
    scripting::Object* objectArgument = nullptr;
};
ManagedProbe& Probe();

// Byte offset of DurezObject::m_CachedPtr in the C++ layout the managed class was registered from.
int32_t CachedPtrOffsetForTests();

// Classes registered in the test source.
ScriptingClassPtr MonoBehaviourClassForTests();
ScriptingClassPtr PhysicsColliderClassForTests();
// The managed class of the player-loop type "Phase/System" (or of a phase), null for other names.
ScriptingClassPtr PlayerLoopClassForTests(const char* name);

// Runs the runtime statics (so every proxy is in the registry) and, at the end, the unloading
// sequence, which frees every table the test built.
class ScriptingDomainTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace scriptingtests
