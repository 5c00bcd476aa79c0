#pragma once
// The level loader's developer-console commands, registered while the level session runs:
// - "loadlevel <name>" plays the console's level of that name through the game controller;
// - "levels" lists the console's levels.
// Each answers an Error result with a message when the game root, the level loader, the level or
// the game controller is missing; nothing is raised.
//
// Threads: main thread only.

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct LevelLoader;

// The loader's commands made and registered with the running session's console (nothing without
// one; a name registered already is logged and left as it is), and unregistered again.
void RegisterLevelCommands(LevelLoader* loader);
void UnregisterLevelCommands(LevelLoader* loader);

struct LoadLevelCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(LoadLevelCommand, ConsoleCommand)

    static constexpr const char* kName = "loadlevel";

    static LoadLevelCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/LoadLevelCommand.members.inc"
};

struct ListLevelsCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(ListLevelsCommand, ConsoleCommand)

    static constexpr const char* kName = "levels";
    static constexpr const char* kHeader = "Levels:";
    static constexpr const char* kSeparator = "\n";

    static ListLevelsCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/ListLevelsCommand.members.inc"
};
} // namespace Game
