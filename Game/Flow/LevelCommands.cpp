/*
 * Lets the developer console play or list the levels of the running session's loader. Registering
 * makes both commands, keeps them on the loader and offers them to the console; unregistering
 * takes out only those the console really holds. A command looks up the root, session and loader
 * each time it runs, so it acts on what is running at that moment. Playing a level goes through
 * the game controller instead of calling the loader directly.
 */
#include "Game/Flow/LevelCommands.h"

#include "Game/Flow/GameController.h"

#include <string>

#include "Game/Board/LevelAssets.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

LevelSession* RunningSession()
{
    GameRoot* root = GameRoot::FindInstance();
    return root != nullptr ? root->get_LevelSession() : nullptr;
}

LevelLoader* SessionLoader(LevelSession* session)
{
    LevelLoader* loader = session != nullptr ? session->get_LevelLoader() : nullptr;
    // A null loader and a destroyed one both come out as null, so callers need only a null test.
    return Alive(loader) ? loader : nullptr;
}
} // namespace

void RegisterLevelCommands(LevelLoader* loader)
{
    DevConsole* console = LevelSession::RunningConsole();
    if (console == nullptr)
        return;
    // Both commands are stored before either is registered, so a command whose name is taken is
    // still held by the loader.
    loader->m_LoadLevelCommand = LoadLevelCommand::New(console);
    loader->m_ListLevelsCommand = ListLevelsCommand::New(console);
    for (ConsoleCommand* command : {static_cast<ConsoleCommand*>(loader->m_LoadLevelCommand),
                                    static_cast<ConsoleCommand*>(loader->m_ListLevelsCommand)})
    {
        // The command already registered under the name stays in use, and the loop goes on so that
        // the other command still gets its chance.
        if (console->FindCommand(command->get_Name()) != nullptr)
        {
            RazezAraruz::Debug::LogWarning(
                scripting::StringNew(("LevelLoader: the console command '" + Utf8Of(command->get_Name()) +
                                      "' is registered already; it is kept.")
                                         .c_str()));
            continue;
        }
        console->RegisterCommand(command);
    }
}

void UnregisterLevelCommands(LevelLoader* loader)
{
    for (ConsoleCommand* command : {static_cast<ConsoleCommand*>(loader->m_LoadLevelCommand),
                                    static_cast<ConsoleCommand*>(loader->m_ListLevelsCommand)})
    {
        // Uses the console the command was made with, not the running one, so removal works after
        // the session has gone. A null command gives a null console and is passed over, which
        // makes a repeated call harmless.
        DevConsole* console = command != nullptr ? command->m_Console : nullptr;
        // Compares the object as well as the name. If another command owned "levels" at
        // registration, FindCommand returns that one here and it stays registered.
        if (console != nullptr && console->FindCommand(command->get_Name()) == command)
            console->UnregisterCommand(command);
    }
    loader->m_LoadLevelCommand = nullptr;
    loader->m_ListLevelsCommand = nullptr;
}

LoadLevelCommand* LoadLevelCommand::New(DevConsole* console)
{
    LoadLevelCommand* command = NewObject<LoadLevelCommand>();
    command->Construct(console, scripting::StringNew(kName),
                       scripting::StringNew("Plays a level of the console's list: loadlevel <name>"), false);
    return command;
}

CommandResult* LoadLevelCommand::Run(scripting::String* name)
{
    if (GameRoot::FindInstance() == nullptr)
        return CommandResult::New(CommandStatus::Error, "There is no game root.");
    LevelSession* session = RunningSession();
    LevelLoader* loader = SessionLoader(session);
    if (loader == nullptr)
        return CommandResult::New(CommandStatus::Error, "The level scene has no level loader.");
    // The name is looked up in the console's own list, so a level that is missing there cannot be
    // played this way.
    WorldData* levels = loader->get_ConsoleLevels();
    LevelData* level = Alive(levels) ? levels->Find(name) : nullptr;
    if (level == nullptr)
        return CommandResult::New(CommandStatus::Error,
                                  ("There is no level named '" + Utf8Of(name) + "'.").c_str());
    GameController* controller = session->get_GameController();
    if (!Alive(controller))
        return CommandResult::New(CommandStatus::Error, "The level scene has no game controller.");
    controller->PlayLevel(level, false, false);
    // Success means that the request was handed to the controller; whether the level then loaded
    // is not checked here.
    return CommandResult::New(CommandStatus::Success,
                              ("Playing level '" + Utf8Of(level->get_name()) + "'.").c_str());
}

ListLevelsCommand* ListLevelsCommand::New(DevConsole* console)
{
    ListLevelsCommand* command = NewObject<ListLevelsCommand>();
    command->Construct(console, scripting::StringNew(kName),
                       scripting::StringNew("Lists the console's levels"), false);
    return command;
}

CommandResult* ListLevelsCommand::Run()
{
    if (GameRoot::FindInstance() == nullptr)
        return CommandResult::New(CommandStatus::Error, "There is no game root.");
    LevelLoader* loader = SessionLoader(RunningSession());
    if (loader == nullptr)
        return CommandResult::New(CommandStatus::Error, "The level scene has no level loader.");
    // Each name is closed by a line break. Levels A1 and A2 give three lines, the header, A1 and
    // A2; without a live list the header alone is returned, still as a success.
    std::string text = kHeader;
    text += kSeparator;
    WorldData* levels = loader->get_ConsoleLevels();
    if (Alive(levels) && levels->m_Levels != nullptr)
        for (std::int32_t i = 0; i < levels->m_Levels->GetCount(); ++i)
            if (LevelData* level = levels->m_Levels->GetItem(i); Alive(level))
                text += Utf8Of(level->get_name()) + kSeparator;
    return CommandResult::New(CommandStatus::Success, text.c_str());
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE LoadLevelCommand
#include "Game/Flow/LoadLevelCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LoadLevelCommand, Game::kGameNamespace, "LoadLevelCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LoadLevelCommand.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ListLevelsCommand
#include "Game/Flow/ListLevelsCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ListLevelsCommand, Game::kGameNamespace, "ListLevelsCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/ListLevelsCommand.members.inc"
}
