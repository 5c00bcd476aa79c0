#pragma once
// The ball's developer-console command, "ball row column": puts the running level's ball on the
// block in that cell (Ball.SetBlock, snapping). It keeps no ball: each run finds the game root, its
// level session's loader, and the loader's board and ball (through the board's hooks, which the flow
// fills), and answers an Error result when any of them is missing, when the cell is outside the
// board or holds no block, or while the ball is moving (placing it mid-move would leave the move's
// steps on a block the ball has left). The ball registers it when the game has a console.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct BoardCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(BoardCommand, ConsoleCommand)

    static constexpr const char* kName = "ball";

    static BoardCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BoardCommand.members.inc"
};
} // namespace Game
