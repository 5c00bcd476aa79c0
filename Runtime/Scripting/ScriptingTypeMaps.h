#pragma once
// The scripting manager's native-type maps and class lookup, declared apart from the manager
// (ScriptingManager.h) for the many units that only look a class or a type up and so need the
// manager's name, not its class with its game-manager base and script-cache map.

#include <atomic>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingManager;
struct CommonScriptingClasses; // ScriptingDomain.h
struct RuntimeTypeRecord;

// The manager in slot 5, or null (an empty slot or another class). GetMonoManager (MonoManager.h)
// gives the same object.
ScriptingManager* GetScriptingManager();

// ---- Type maps ----

// Binary search of the pairs; null for a class without one.
const RuntimeTypeRecord* ScriptingClassToNativeType(const ScriptingManager& manager, ScriptingClassPtr klass);
// Moves on (never to 0) whenever a manager builds its native-type maps or is destroyed, so what is
// derived from the maps and kept elsewhere (a per-class cache of ScriptingClassToNativeType) can tell
// it may be stale. Relaxed: a reader that sees an old value only looks again.
inline std::atomic<uint32_t> g_NativeTypeMapsStamp{1};
void AdvanceNativeTypeMapsStamp();
// The class-by-native-type entry of the type's index (the manager in slot 5); null without one.
ScriptingClassPtr ClassForNativeType(const RuntimeTypeRecord* type);
// The name-based walk (script classes included): a class derived from ScriptableObject or
// MonoBehaviour gives the MonoBehaviour type; a class not derived from RazezAraruz.Object, null.
const RuntimeTypeRecord* ScriptingClassToRuntimeType(ScriptingClassPtr klass);
// Fills m_ClassByNativeType and m_ClassToTypePairs (the awake step's step 7); the Boolean, Int32 and
// Single classes of the extra pairs come from the common classes table (ScriptingDomain.h).
void BuildNativeTypeMaps(ScriptingManager& manager);
void BuildNativeTypeMaps(ScriptingManager& manager, const CommonScriptingClasses& common);

// ---- Assemblies ----

// The class named by assembly file name: "mscorlib.dll" is the corlib image; other names go through
// the name map; a miss in assembly 0 is looked for in the assemblies flagged kAssemblyTypeEngine or
// kAssemblyTypeEngineModule (ScriptingManager.h), in index order. An assembly not in the map gives
// null. Never logs.
ScriptingClassPtr ScriptingManagerFindClass(const ScriptingManager& manager, const char* assemblyFileName,
                                            const char* nameSpace, const char* className);
// Whether the manager's name map holds the assembly (FindAssemblyIndex at 0 or above).
bool ScriptingManagerHasAssembly(const ScriptingManager& manager, const char* assemblyFileName);
