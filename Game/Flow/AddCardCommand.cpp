#include "Game/Flow/AddCardCommand.h"

#include <cstdio>

#include "Game/Board/Cards.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "ScriptingRuntime/ManagedString.h"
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

CommandResult* AddCardCommand::Execute(std::int32_t jumps, std::int32_t steps)
{
    LevelLoader* loader = GameRoot::FindInstance() != nullptr ? LevelSession::RunningLoader() : nullptr;
    if (loader == nullptr)
        return CommandResult::New(CommandResult::kError,
                                  "No level is running: there is no hand to add a card to.");
    const std::int32_t id = loader->TakeNextCardId();
    loader->AddCard(CardData::New(id, jumps, steps));
    char message[96];
    std::snprintf(message, sizeof(message), "Added card %d: %d jumps, %d steps.", id, jumps, steps);
    return CommandResult::New(CommandResult::kSuccess, message);
}
} // namespace Game

SCRIPTING_CLASS(Game::AddCardCommand, Game::kGameNamespace, "AddCardCommand", Game::kGameImageName)
{
    using Game::AddCardCommand;
    SCRIPTING_METHOD(Execute);
}
