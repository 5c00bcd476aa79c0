#pragma once
// The domain sequences: what runs after the scripting manager has loaded the assemblies of a domain
// (ScriptingDomainLoaded) and when it tears the domain down (ScriptingDomainUnloading). Module
// scripting-class tables register their builder and release here on their first use, so a table is
// rebuilt by every later domain load and released by every unload, and a table never asked for is
// never built.
//
// Threads: the sequences run on the thread that loads or unloads the domain (the main thread);
// registration may come from any thread (a table's first use).

#include "Runtime/Scripting/ScriptingTypes.h"

using ScriptingClassTableBuilder = void (*)();
using ScriptingClassTableRelease = int (*)();

// Adds the builder to the list the domain-loaded sequence calls and the release to the list the
// unloading sequence calls, each only when it is not already there. False (logged) when a list is
// full or a function is null.
bool RegisterScriptingClassTable(ScriptingClassTableBuilder builder, ScriptingClassTableRelease release);
bool IsScriptingClassTableRegistered(ScriptingClassTableBuilder builder);

// Commonly used managed classes, filled by the domain-loaded sequence (null where a class is not
// loaded) and cleared by the unloading sequence.
struct CommonScriptingClasses
{
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr systemString = nullptr;
    ScriptingClassPtr systemInt32 = nullptr;
    ScriptingClassPtr systemSingle = nullptr;
    ScriptingClassPtr systemBoolean = nullptr;
    ScriptingClassPtr durezObject = nullptr;
    ScriptingClassPtr gameObject = nullptr;
    ScriptingClassPtr component = nullptr;
    ScriptingClassPtr behaviour = nullptr;
    ScriptingClassPtr monoBehaviour = nullptr;
    ScriptingClassPtr scriptableObject = nullptr;
    ScriptingClassPtr transform = nullptr;
};
const CommonScriptingClasses& GetCommonScriptingClasses();

// Runs every registered table builder, fills the common classes, then initialises every proxy.
void ScriptingDomainLoaded();
// Cleans up every proxy, runs every registered table release, then clears the common classes.
void ScriptingDomainUnloading();
