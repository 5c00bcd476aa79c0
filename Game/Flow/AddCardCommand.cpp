/*
 * Builds the console command and runs it: Run() finds the running level's loader, gives it a new
 * card and answers with a result that carries a message.
 */
#include "Game/Flow/AddCardCommand.h"

#include <cstdio>

#include "Game/Board/Cards.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
AddCardCommand* AddCardCommand::New(DevConsole* console)
{
    AddCardCommand* command = NewObject<AddCardCommand>();
    command->Construct(console, scripting::StringNew(kName),
                       scripting::StringNew("Adds a card to the hand: addcard <jumps> <steps>"), false);
    return command;
}

CommandResult* AddCardCommand::Run(std::int32_t jumps, std::int32_t steps)
{
    // The game root is tested first, so RunningLoader() is not called without one.
    LevelLoader* loader = GameRoot::FindInstance() != nullptr ? LevelSession::RunningLoader() : nullptr;
    if (loader == nullptr)
        return CommandResult::New(CommandStatus::Error,
                                  "No level is running: there is no hand to add a card to.");
    // Taken only after the loader check, so a refused command uses up no id.
    const std::int32_t id = loader->TakeNextCardId();
    loader->AddCard(CardData::New(id, jumps, steps));
    // The text needs at most 61 characters even with three 11-character numbers, so it fits the
    // buffer with its terminator.
    char message[96];
    std::snprintf(message, sizeof(message), "Added card %d: %d jumps, %d steps.", id, jumps, steps);
    return CommandResult::New(CommandStatus::Success, message);
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE AddCardCommand
#include "Game/Flow/AddCardCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::AddCardCommand, Game::kGameNamespace, "AddCardCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/AddCardCommand.members.inc"
}
