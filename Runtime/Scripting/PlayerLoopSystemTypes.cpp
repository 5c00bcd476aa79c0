/*
 * Keeps one type handle per player-loop system, in a table that runs parallel to a table of names
 * built from the system list macro. A fill walks the names in order, asks a lookup callback for
 * each handle and stores the answer at the same index. Index i therefore means the same system in
 * both tables, and handles are null before a fill and after a clear.
 */
#include "Runtime/Scripting/PlayerLoopSystemTypes.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopSystemList.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// Zero-initialised before main; filled at start-up.
PlayerLoopSystemTypeHandle g_PlayerLoopSystemTypes[kPlayerLoopSystemTypeCount];

// "Phase/System" of every system the loop runs, in loop order (phases and TYPE_ONLY entries left out).
#define PLAYER_LOOP_SYSTEM_TYPE_NAME(Phase, System, ...) #Phase "/" #System,
const char* const kPlayerLoopSystemTypeNames[] = {PLAYER_LOOP_SYSTEM_LIST(
    PLAYER_LOOP_IGNORE_PHASE, PLAYER_LOOP_SYSTEM_TYPE_NAME, PLAYER_LOOP_IGNORE_SYSTEM)};
#undef PLAYER_LOOP_SYSTEM_TYPE_NAME
// The fill loop indexes the names by this count, so a shorter list would be read past its end.
static_assert(sizeof(kPlayerLoopSystemTypeNames) / sizeof(kPlayerLoopSystemTypeNames[0]) ==
                  kPlayerLoopSystemTypeCount,
              "one name per player-loop system type");
} // namespace

// Hands out the live table, not a copy, so later fills and clears show through the pointer.
PlayerLoopSystemTypeHandle* GetPlayerLoopSystemTypes()
{
    return g_PlayerLoopSystemTypes;
}

const char* const* GetPlayerLoopSystemTypeNames()
{
    return kPlayerLoopSystemTypeNames;
}

size_t FillPlayerLoopSystemTypes(PlayerLoopClassLookup lookup, void* userData)
{
    // Returns before the loop, so handles from an earlier fill stay in place.
    if (lookup == nullptr)
    {
        ErrorStringMsg("Player loop system types cannot be filled without a class lookup");
        return 0;
    }
    size_t found = 0;
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
    {
        const char* name = kPlayerLoopSystemTypeNames[i];
        // A miss stores null over any earlier handle, and the loop goes on to the remaining names.
        g_PlayerLoopSystemTypes[i] = lookup(kPlayerLoopSystemTypeNamespace, name, userData);
        if (g_PlayerLoopSystemTypes[i] != nullptr)
            ++found;
        else
            ErrorStringMsg("Player loop system type %s.%s was not found", kPlayerLoopSystemTypeNamespace,
                           name);
    }
    // Equals kPlayerLoopSystemTypeCount only when no lookup failed.
    return found;
}

namespace
{
PlayerLoopSystemTypeHandle LookupInCoreClasses(const char* nameSpace, const char* name, void*)
{
    return FindCoreScriptingClassRow(nameSpace, name);
}
} // namespace

size_t FillPlayerLoopSystemTypesFromCoreClasses()
{
    GetCoreScriptingClasses();
    return FillPlayerLoopSystemTypes(&LookupInCoreClasses, nullptr);
}

void ClearPlayerLoopSystemTypes()
{
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        g_PlayerLoopSystemTypes[i] = nullptr;
}
