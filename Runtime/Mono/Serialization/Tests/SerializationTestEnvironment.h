#pragma once
// The Serialization tests' managed runtime and the fixture every managed-serialization test uses.
//
// The runtime starts once, on the main thread, before any test (SerializationTestEnvironment.cpp,
// which also keeps AddressSanitizer's fake stacks off, since the collector scans real stacks); every
// test runs on that thread, and threads a test starts attach themselves.
//
// ManagedSerializationTest: each test runs inside a loaded domain (the class tables and common
// classes built, then the converter tables of the engine kinds made from the registered executor
// sets), with "RazezAraruz.CoreModule.dll" and the images given to AddSerializableImage treated as
// assemblies the scripting manager loaded. TearDown undoes all of it, so no table outlives a test.

#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Scripting/ScriptingTypes.h"

namespace serializationtests
{
class ManagedSerializationTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Treats the assembly (by file name) as one the scripting manager loaded, for this test.
    static void AddSerializableAssembly(const char* assemblyFileName);
};

// A command-cache slot of a test's own (the field a script cache holds), freed with it.
class ScopedCommandCacheSlot
{
public:
    ScopedCommandCacheSlot() = default;
    ~ScopedCommandCacheSlot() { DestroyScriptClassCommandCache(slot.exchange(nullptr)); }
    ScopedCommandCacheSlot(const ScopedCommandCacheSlot&) = delete;
    ScopedCommandCacheSlot& operator=(const ScopedCommandCacheSlot&) = delete;

    std::atomic<ScriptClassCommandCache*> slot{nullptr};
};

// Assemblies whose classes, and every class their fields name, the environment describes before the
// first test (the runtime keeps class members for the process, so a class first described inside a
// test would read as that test's leak). Fixture files register theirs from a static initialiser.
bool RegisterWarmUpAssembly(const char* assemblyFileName);

// The class registered under that namespace and name in the assembly, described; null when absent.
ScriptingClassPtr FindTestClass(const char* assemblyFileName, const char* nameSpace, const char* className);
} // namespace serializationtests
