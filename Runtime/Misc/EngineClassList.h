#pragma once
// The engine class list: the one place that registers every built-in class (the message parameter
// types first, then Object's subclasses from the object model up to the game code) and brings the
// type registry and the message system to their working state. The player, engine initialisation
// and tests call InitializeEngineClassList instead of registering classes one by one; a new
// built-in class is added to the table in EngineClassList.cpp.
//
// The sequence: create the object tables when they do not exist yet; register the classes; number
// the registry (InitializeAllRuntimeTypes); number the listed messages; run the classes' initialise
// and post-initialise callbacks (which register message handlers); resolve the message handlers;
// look up the classes the manager slots expect (InitializeManagerExpectedTypes).
//
// Threads: main thread, at start-up and shutdown (and in tests between them). Shutdown calls
// CleanupEngineClassList before ReleaseRuntimeStatics, while the registry still holds the classes'
// clean-up callbacks.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// Runs the sequence once; later calls until CleanupEngineClassList do nothing and return the
// first call's result.
// False (logged) when a class was refused; the rest of the sequence still runs, so the classes
// that did register are usable.
bool InitializeEngineClassList();
// Undoes it: the classes' clean-up callbacks, the message handler's tables, the manager slots'
// expected classes; destroys the object tables too when InitializeEngineClassList created them.
// Nothing when the list is not initialised.
void CleanupEngineClassList();
bool IsEngineClassListInitialized();

// ---- Classes of higher areas ----
// An area above this one (the script behaviours) adds its classes with a registration record made
// by a static initialiser (REGISTER_ENGINE_CLASS). The sequence runs the records after the built-in
// table and before the registry is numbered, ordered by their order value and then by name: static
// initialisers of different files run in no fixed order, so that order never decides. The records
// are not owned by the list; the list head is constant-initialised, so any static initialiser may
// add to it. Main thread (static initialisers, tests), never while the sequence runs.
struct EngineClassRegistration
{
    const char* name = nullptr;            // for the log and the tie-break; must live for the process
    int32_t order = 0;                     // smaller runs first
    bool (*registerClass)() = nullptr;     // false when the class was refused
    EngineClassRegistration* next = nullptr; // the list's link
};

// Orders of the records the engine's own areas add.
inline constexpr int32_t kEngineClassOrderScripts = 100;    // MonoScript
inline constexpr int32_t kEngineClassOrderBehaviours = 200; // MonoBehaviour

// Links the record in at its place. False (logged) for a record without name or function, or one
// already linked.
bool AddEngineClassRegistration(EngineClassRegistration& registration);
// Unlinks it; nothing when it is not linked.
void RemoveEngineClassRegistration(EngineClassRegistration& registration);
// The linked records' names in the order the sequence runs them, joined with ", " (for tests and
// the start-up log).
core::string DescribeEngineClassRegistrations();

struct EngineClassRegistrar
{
    EngineClassRegistrar(const char* name, int32_t order, bool (*registerClass)())
    {
        record.name = name;
        record.order = order;
        record.registerClass = registerClass;
        AddEngineClassRegistration(record);
    }
    EngineClassRegistration record;
};
#define ENGINE_CLASS_LIST_CONCAT2(a, b) a##b
#define ENGINE_CLASS_LIST_CONCAT(a, b) ENGINE_CLASS_LIST_CONCAT2(a, b)
// At namespace scope in the class's source: `REGISTER_ENGINE_CLASS("MonoBehaviour",
// kEngineClassOrderBehaviours, &RegisterMonoBehaviourEngineClass)`.
#define REGISTER_ENGINE_CLASS(name, order, function)                                                         \
    static EngineClassRegistrar ENGINE_CLASS_LIST_CONCAT(s_EngineClassRegistrar, __LINE__)(name, order,      \
                                                                                           function)
