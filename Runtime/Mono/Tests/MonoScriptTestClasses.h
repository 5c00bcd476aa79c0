#pragma once
// Managed fixture classes of the script and script-cache tests, in the test assembly
// "MonoScriptTests.dll" (namespace "ScriptFixture"), and the test messages they answer. The classes'
// methods record their calls in ScriptProbe(); the fixtures reset it.

#include <cstdint>
#include <string_view>

#include "Runtime/Scripting/ScriptingTypes.h"

struct MessageIdentifier;

namespace monoscripttests
{
inline constexpr const char* kScriptTestAssembly = "MonoScriptTests.dll";
inline constexpr const char* kScriptTestNamespace = "ScriptFixture";

// What the fixture methods saw.
struct ScriptProbeRecord
{
    std::string_view lastCall; // a literal: the probe allocates nothing
    int calls = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    ScriptingClassPtr objectClass = nullptr; // class of the object argument (null for a null one)
    bool raise = false;                      // the next recorded call raises
};
ScriptProbeRecord& ScriptProbe();

// Test messages (numbered with the engine's when the runtime statics start).
extern MessageIdentifier kTestPlainMessage;         // "OnTestPlain", scripts
extern MessageIdentifier kTestIntMessage;           // "OnTestInt", scripts, int
extern MessageIdentifier kTestEnabledOnlyMessage;   // "OnTestEnabledOnly", scripts, enabled behaviours only
extern MessageIdentifier kTestManagedObjectMessage; // "OnTestManaged", scripts, managed object

ScriptingClassPtr ScriptClass(const char* className);
} // namespace monoscripttests
