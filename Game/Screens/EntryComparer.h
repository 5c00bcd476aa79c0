#pragma once
// The order of the cards in the hand: cards missing a count (a first or second count of 0 or less)
// come before complete ones; within each kind by first count, then second count, then identifier,
// all ascending. CompareByCounts with byId false leaves cards of equal counts equal (0), which the
// move choice uses to tell whether every card of the hand is the same. Null cards come first.
//
// Threads: any (it reads the cards only).

#include <cstdint>

#include "Game/Board/Cards.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct EntryComparer : scripting::Object
{
    SCRIPTING_OBJECT(EntryComparer, scripting::Object)

    static EntryComparer* New();
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/EntryComparer.members.inc"
    static bool IsComplete(CardData* card)
    {
        return card != nullptr && card->Jumps > 0 && card->Steps > 0;
    }
};
} // namespace Game
