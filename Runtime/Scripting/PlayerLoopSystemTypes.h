#pragma once
// The table of managed player-loop system types: one opaque class handle per native player-loop
// system, in the fixed order the player loop is built in (phase by phase). The table starts zeroed;
// at player start-up it is filled from the core module's scripting-class table
// (FillPlayerLoopSystemTypesFromCoreClasses) or from any class lookup (FillPlayerLoopSystemTypes).
// Until then every handle is null.
//
// Threads: filled once on the main thread during start-up; read afterwards from any thread.

#include <cstddef>

inline constexpr size_t kPlayerLoopSystemTypeCount = 112;

// Managed namespace of every system type; each type's name has the form "Phase/System".
inline constexpr const char* kPlayerLoopSystemTypeNamespace = "RazezAraruz.Experimental.PlayerLoop";

// Opaque handle of a managed class, owned by the scripting runtime.
using PlayerLoopSystemTypeHandle = void*;

// Looks a class up by namespace and name; returns null when the registry has no such class.
using PlayerLoopClassLookup = PlayerLoopSystemTypeHandle (*)(const char* nameSpace, const char* name,
                                                             void* userData);

// The 112 handles, indexed like GetPlayerLoopSystemTypeNames.
PlayerLoopSystemTypeHandle* GetPlayerLoopSystemTypes();

// The 112 names "Phase/System", static storage.
const char* const* GetPlayerLoopSystemTypeNames();

// Asks the lookup for every entry and stores the answers (null for a class it does not know, which
// is logged). Returns the number of entries that received a handle; 0 and an error for a null lookup.
size_t FillPlayerLoopSystemTypes(PlayerLoopClassLookup lookup, void* userData);

// Fills the table from the core module's scripting-class table (built on first use), whose
// player-loop rows hold every system class; the five system rows the loop does not use are skipped.
// Returns the number of entries that received a handle; missing ones are logged.
size_t FillPlayerLoopSystemTypesFromCoreClasses();

// Sets every handle back to null (when the scripting runtime goes away).
void ClearPlayerLoopSystemTypes();
