#include "Game/Board/BoardCommand.h"

#include <string>

#include "Game/Board/Ball.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/BoardHooks.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
CommandResult* Error(const std::string& message)
{
    return CommandResult::New(CommandResult::kError, message.c_str());
}
} // namespace

BoardCommand* BoardCommand::New(DevConsole* console, Ball* ball)
{
    BoardCommand* command = NewObject<BoardCommand>();
    command->Construct(console, scripting::StringNew(kName),
                       scripting::StringNew("Puts the ball on the block in a cell: ball <x> <y>"), false);
    command->m_Ball = ball;
    return command;
}

CommandResult* BoardCommand::Execute(std::int32_t x, std::int32_t y)
{
    if (!RazezAraruz::Object::op_Implicit(m_Ball))
        return Error("There is no ball.");
    if (m_Ball->IsRunning())
        return Error("The ball is moving; try again when it has stopped.");
    BoardBlock* current = m_Ball->get_CurrentBlock();
    Board* board = RazezAraruz::Object::op_Implicit(current) ? current->get_Board() : nullptr;
    if (board == nullptr)
        board = RunningBoard();
    if (board == nullptr)
        return Error("No board is running.");
    if (!board->InBounds(x, y))
        return Error(FormatText("The cell (%d, %d) is outside the board of %d x %d cells.", x, y,
                                board->get_SizeX(), board->get_SizeY()));
    BoardBlock* target = board->Get(x, y);
    if (!RazezAraruz::Object::op_Implicit(target))
        return Error(FormatText("The cell (%d, %d) has no block.", x, y));
    m_Ball->SetBlock(target, true);
    return CommandResult::New(CommandResult::kSuccess,
                              FormatText("The ball is on cell (%d, %d).", x, y).c_str());
}
} // namespace Game

SCRIPTING_CLASS(Game::BoardCommand, Game::kGameNamespace, "BoardCommand", Game::kGameImageName)
{
    using Game::BoardCommand;
    SCRIPTING_FIELD(m_Ball, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Execute);
}
