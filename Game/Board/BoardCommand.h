#pragma once
// The ball's developer-console command, "ball x y": puts the running board's ball on the block in
// cell (x, y) (Ball.SetBlock). The board is the ball's current block's, else the running level's
// (asked through the board's hooks). Refused (error result) with no live ball, no board, a cell
// outside the board or while a move runs. The ball registers it when the game has a console.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Services/DevConsole.h"

namespace Game
{
struct Ball;

struct BoardCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(BoardCommand, ConsoleCommand)

    static constexpr const char* kName = "ball";

    Ball* m_Ball;

    static BoardCommand* New(DevConsole* console, Ball* ball);
    CommandResult* Execute(std::int32_t x, std::int32_t y);
};
} // namespace Game
