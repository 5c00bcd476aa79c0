#pragma once
// The console's own commands, named from its string table:
// - clearhistory: clears the history; (Success, the number of lines removed).
// - echo text status: (status, text); the status has no default.
// - macro action [name]: records (Record name), stops (Stop), deletes (Delete name) or lists (List)
//   macros (Macros.h); it runs while a macro is being recorded, and its name argument is completed
//   from the macro names. A name taken by a command that is not a macro is refused with an error.
// - list [kind]: the registered commands' names in registration order, each followed by a blank;
//   kind Commands (plain commands, the default), Modifiers, Macros or All (a modifier with a hyphen
//   before its name). Disabled commands are listed too.
// - repeat count: a modifier; runs the commands before it in its group count times (nothing for a
//   count of 0 or below). Every command registered after the console was made accepts it.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
#define GAME_COMMAND_LIST_KINDS(X)                                                                           \
    X(Commands, 0)                                                                                           \
    X(Modifiers, 1)                                                                                          \
    X(Macros, 2)                                                                                             \
    X(All, 3)
TEXTDATA_ENUM(CommandListKind, GAME_COMMAND_LIST_KINDS)
#undef GAME_COMMAND_LIST_KINDS

#define GAME_MACRO_ACTIONS(X)                                                                                \
    X(Record, 0)                                                                                             \
    X(Stop, 1)                                                                                               \
    X(Delete, 2)                                                                                             \
    X(List, 3)
TEXTDATA_ENUM(MacroAction, GAME_MACRO_ACTIONS)
#undef GAME_MACRO_ACTIONS

struct ClearHistoryCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(ClearHistoryCommand, ConsoleCommand)
    static ClearHistoryCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ClearHistoryCommand.members.inc"
};

struct EchoCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(EchoCommand, ConsoleCommand)
    static EchoCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/EchoCommand.members.inc"
};

struct MacroCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(MacroCommand, ConsoleCommand)
    static MacroCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/MacroCommand.members.inc"
};

struct ListCommandsCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(ListCommandsCommand, ConsoleCommand)
    static ListCommandsCommand* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ListCommandsCommand.members.inc"
};

struct RepeatModifier : ConsoleCommand
{
    SCRIPTING_OBJECT(RepeatModifier, ConsoleCommand)
    static RepeatModifier* New(DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/RepeatModifier.members.inc"
};
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::CommandListKind)
SCRIPTING_DECLARE_VALUE_TYPE(Game::MacroAction)
