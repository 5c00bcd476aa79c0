#pragma once
// The name order of the player-loop classes, computed at compile time from the one list
// (PlayerLoopSystemList.h): the order the core module registers them in (so their image lists the
// phases, and each phase its nested classes, in it) and the order of their rows in the core
// module's scripting-class table. Phases by name, each followed by its classes by name (or by the
// text an entry sorts as), ignoring ASCII case.

#include <cstddef>

#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopSystemList.h"

// A phase (system null) or a SYSTEM or TYPE_ONLY entry of the list.
struct PlayerLoopClassName
{
    const char* phase;
    const char* system;
    const char* sortText; // empty: sorts by its name
};

#define PLAYER_LOOP_CLASS_NAME_PHASE(Phase) PlayerLoopClassName{#Phase, nullptr, ""},
#define PLAYER_LOOP_CLASS_NAME_SYSTEM(Phase, System, ...)                                                    \
    PlayerLoopClassName{#Phase, #System, "" __VA_ARGS__},

// Every entry of the list, in list order.
inline constexpr PlayerLoopClassName kPlayerLoopClassNames[] = {PLAYER_LOOP_SYSTEM_LIST(
    PLAYER_LOOP_CLASS_NAME_PHASE, PLAYER_LOOP_CLASS_NAME_SYSTEM, PLAYER_LOOP_CLASS_NAME_SYSTEM)};
inline constexpr size_t kPlayerLoopClassCount =
    sizeof(kPlayerLoopClassNames) / sizeof(kPlayerLoopClassNames[0]);

#undef PLAYER_LOOP_CLASS_NAME_PHASE
#undef PLAYER_LOOP_CLASS_NAME_SYSTEM

// Negative, zero or positive as a sorts before, with or after b, ignoring ASCII case.
constexpr int ComparePlayerLoopNames(const char* a, const char* b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b)
    {
    }
    return static_cast<unsigned char>(lower(*a)) - static_cast<unsigned char>(lower(*b));
}

constexpr bool PlayerLoopClassNameBefore(const PlayerLoopClassName& a, const PlayerLoopClassName& b)
{
    if (const int byPhase = ComparePlayerLoopNames(a.phase, b.phase); byPhase != 0)
        return byPhase < 0;
    if (a.system == nullptr || b.system == nullptr)
        return a.system == nullptr && b.system != nullptr;
    return ComparePlayerLoopNames(a.sortText[0] != '\0' ? a.sortText : a.system,
                                  b.sortText[0] != '\0' ? b.sortText : b.system) < 0;
}

// Indices into kPlayerLoopClassNames, in name order.
struct PlayerLoopNameOrder
{
    size_t index[kPlayerLoopClassCount];
};

constexpr PlayerLoopNameOrder MakePlayerLoopNameOrder()
{
    PlayerLoopNameOrder order{};
    for (size_t i = 0; i < kPlayerLoopClassCount; ++i)
    {
        size_t at = i;
        while (at > 0 && PlayerLoopClassNameBefore(kPlayerLoopClassNames[i],
                                                   kPlayerLoopClassNames[order.index[at - 1]]))
        {
            order.index[at] = order.index[at - 1];
            --at;
        }
        order.index[at] = i;
    }
    return order;
}

inline constexpr PlayerLoopNameOrder kPlayerLoopNameOrder = MakePlayerLoopNameOrder();

// No two entries share a place: the order is total, whatever order the list is written in.
constexpr bool IsPlayerLoopNameOrderStrict()
{
    for (size_t i = 1; i < kPlayerLoopClassCount; ++i)
        if (!PlayerLoopClassNameBefore(kPlayerLoopClassNames[kPlayerLoopNameOrder.index[i - 1]],
                                       kPlayerLoopClassNames[kPlayerLoopNameOrder.index[i]]))
            return false;
    return true;
}
static_assert(IsPlayerLoopNameOrderStrict(), "two player-loop classes with the same name in one phase");
