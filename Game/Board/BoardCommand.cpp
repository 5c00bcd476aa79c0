/*
 * A developer console command that puts the ball on a chosen cell of the running level. Run checks
 * its needs from the outside in, from the game and level through board and ball to the cell and
 * its block, and returns an error result at the first one that fails, so the ball is touched only
 * once they have all passed.
 */
#include "Game/Board/BoardCommand.h"

#include <string>

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/BoardHooks.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
CommandResult* Error(const std::string& message)
{
    return CommandResult::New(CommandStatus::Error, message.c_str());
}
} // namespace

BoardCommand* BoardCommand::New(DevConsole* console)
{
    BoardCommand* command = NewObject<BoardCommand>();
    command->Construct(console, scripting::StringNew(kName),
                       scripting::StringNew("Puts the ball on the block in a cell: ball <row> <column>"),
                       false);
    return command;
}

CommandResult* BoardCommand::Run(std::int32_t row, std::int32_t column)
{
    const RunningLevelView level = RunningLevel();
    if (!level.hasGameRoot)
        return Error("There is no game running.");
    if (!level.hasLevel)
        return Error("No level is running.");
    Board* board = level.board;
    if (board == nullptr)
        return Error("The level has no board.");
    Ball* ball = level.ball;
    if (ball == nullptr)
        return Error("There is no ball.");
    // Row is the board's x and column its y: on a board of 5 x 3, (4, 2) is the last cell and (2,
    // 4) is refused. The test has to come before Get, which raises an exception outside the grid
    // where the console should get a message.
    if (!board->InBounds(row, column))
        return Error(FormatText("The cell (%d, %d) is outside the board of %d x %d cells.", row, column,
                                board->get_SizeX(), board->get_SizeY()));
    BoardBlock* target = board->Get(row, column);
    // A cell inside the bounds can still be empty.
    if (!RazezAraruz::Object::op_Implicit(target))
        return Error(FormatText("The cell (%d, %d) has no block.", row, column));
    if (ball->IsRunning())
        return Error("The ball is moving; try again when it has stopped.");
    ball->SetBlock(target, true);
    return CommandResult::New(CommandStatus::Success,
                              FormatText("The ball is on cell (%d, %d).", row, column).c_str());
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BoardCommand
#include "Game/Board/BoardCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::BoardCommand, Game::kGameNamespace, "BoardCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BoardCommand.members.inc"
}
