#pragma once
// The class-table sequences: the rebuild that runs after the scripting manager has loaded the
// assemblies of a domain (RebuildScriptingClasses) and the clear that runs when it tears the domain
// down (ClearScriptingClasses). Module scripting-class tables register their builder and release here
// on their first use, so a table is rebuilt by every later domain load and released by every
// unload, and a table never asked for is never built. The two lists are the engine's callback
// arrays (kMaxCallback entries each); a table registered past that is logged by the array
// ("Callback registration failed. Increase kMaxCallback.") and is then neither rebuilt nor released
// by the sequences.
//
// The common classes table is filled by the rebuild and zeroed by the clear; the scripting manager
// hands it out (slot order below is the manager's).
//
// Threads: the sequences run on the thread that loads or unloads the domain (the main thread);
// registration may come from any thread (a table's first use). The common table is written only by
// the sequences and read from any thread between them.

#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"

namespace scripting
{
struct ImageRecord;
}

using ScriptingClassTableBuilder = void (*)();
using ScriptingClassTableRelease = int (*)();

// Adds the builder to the list the rebuild calls and the free function to the list the clear
// calls, each only when it is not already there. False (logged) when a list is
// full or a function is null.
bool RegisterScriptingClassTableCallbacks(ScriptingClassTableBuilder builder,
                                          ScriptingClassTableRelease release);
bool IsScriptingClassTableRegistered(ScriptingClassTableBuilder builder);
// Removes both functions from the lists (a module going away); nothing for functions not there.
void UnregisterScriptingClassTable(ScriptingClassTableBuilder builder, ScriptingClassTableRelease release);

// The common classes table: 33 slots, corlib classes and methods the bridge uses everywhere, and in
// slot 0 the image of the core module (the image of its RazezAraruz.Object class).
struct CommonScriptingClasses
{
    scripting::ImageRecord* coreModuleImage = nullptr;
    ScriptingClassPtr systemEnum = nullptr;
    ScriptingClassPtr iEnumerator = nullptr;
    ScriptingClassPtr systemObject = nullptr;
    ScriptingClassPtr systemType = nullptr;
    ScriptingClassPtr valueType = nullptr;
    ScriptingClassPtr attribute = nullptr;
    ScriptingClassPtr fixedBufferAttribute = nullptr;
    ScriptingClassPtr intPtr = nullptr;
    ScriptingClassPtr systemUInt16 = nullptr;
    ScriptingClassPtr systemUInt32 = nullptr;
    ScriptingClassPtr systemUInt64 = nullptr;
    ScriptingClassPtr systemInt16 = nullptr;
    ScriptingClassPtr systemInt32 = nullptr;
    ScriptingClassPtr systemInt64 = nullptr;
    ScriptingClassPtr systemBoolean = nullptr;
    ScriptingClassPtr multicastDelegate = nullptr;
    ScriptingClassPtr attributeUsageAttribute = nullptr;
    ScriptingClassPtr hashtable = nullptr;
    ScriptingClassPtr arrayList = nullptr;
    ScriptingClassPtr dateTime = nullptr;
    ScriptingClassPtr iDictionary = nullptr;
    ScriptingClassPtr iList = nullptr;
    ScriptingClassPtr systemSByte = nullptr;
    ScriptingClassPtr systemByte = nullptr;
    ScriptingClassPtr systemChar = nullptr;
    ScriptingClassPtr systemString = nullptr;
    ScriptingClassPtr systemSingle = nullptr;
    ScriptingClassPtr floatSingleArray = nullptr; // array class of System.Single, rank 1
    ScriptingClassPtr systemDouble = nullptr;
    ScriptingMethodPtr iEnumeratorMoveNext = nullptr;
    ScriptingMethodPtr iEnumeratorCurrent = nullptr; // get_Current
    ScriptingMethodPtr iDisposableDispose = nullptr;
};
inline constexpr size_t kCommonScriptingClassSlots = 33;
static_assert(sizeof(CommonScriptingClasses) == kCommonScriptingClassSlots * sizeof(void*));

// The table the sequences fill; zero while no domain is loaded.
const CommonScriptingClasses& GetCommonScriptingClasses();
// Fills every slot but 0 from the corlib image: a missing class logs "Unable to find corlib type
// %s.%s", a missing method "Unable to find method %s in corlib %s.%s"; either leaves its slot null.
// The Single array class is made last, from the Single slot.
void FillCommonScriptingClasses(CommonScriptingClasses& table);

// The rebuild: runs every registered table builder, writes slot 0 and fills the common classes, then
// runs every proxy's setup (ScriptingProxy.h).
void RebuildScriptingClasses();
// The clear: runs every proxy's clean-up, every registered table release, then zeroes the common
// classes.
void ClearScriptingClasses();
