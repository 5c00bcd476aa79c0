#pragma once
// The developer console's add-card command, "addcard <jumps> <steps>": adds a card to the running
// level's hand through the level loader (which raises the hand-changed event); without a game root or
// a level loader it answers an Error result and changes nothing. Card ids come from the
// loader's next-card counter, so they keep rising after the dealt cards.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct AddCardCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(AddCardCommand, ConsoleCommand)

    static constexpr const char* kName = "addcard";

    static AddCardCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/AddCardCommand.members.inc"
};
} // namespace Game
