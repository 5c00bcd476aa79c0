#pragma once
// The developer console in its least form: commands registered by name (stored lower-case; a name
// already registered, compared ignoring case, raises DuplicateCommandException, an
// InvalidOperationException carrying both commands), run with typed arguments, answering a
// CommandResult (status 1 success, 4 error, and a message). ConsoleCommand is the base of every
// command; a command's typed handler is its "Execute" method, found by reflection on the command's
// class (the first instance method named Execute, on the class or a base, whose parameter count
// matches the arguments given). Argument texts are converted to the handler's parameter types
// (Int32, Single, Boolean, String); a text that does not convert, a missing handler or a handler
// that raises gives an error result, never an exception out of Run or Execute.
//
// Unregistering removes the registration of that very command object: a command that was replaced
// under its name (its owner was destroyed late, after a new owner registered the name again) cannot
// take the newer registration with it.
//
// The console knows no command of its own: the board's (BoardCommand, Game/Board/BoardCommand.h)
// and the flow's (AddCardCommand, Game/Flow/AddCardCommand.h) derive from ConsoleCommand.
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/CollectionTypes.h"

namespace Game
{
struct DevConsole;
struct ConsoleCommand;

struct CommandResult : scripting::Object
{
    SCRIPTING_OBJECT(CommandResult, scripting::Object)

    static constexpr std::int32_t kSuccess = 1;
    static constexpr std::int32_t kError = 4;

    std::int32_t m_Status;
    scripting::String* m_Message;

    static CommandResult* New(std::int32_t status, scripting::String* message);
    // The same from UTF-8 text.
    static CommandResult* New(std::int32_t status, const char* message);
    void Construct(std::int32_t status, scripting::String* message);
    std::int32_t get_Status() { return m_Status; }
    scripting::String* get_Message() { return m_Message; }
};

// Raised by DevConsole.RegisterCommand for a name already registered.
struct DuplicateCommandException : scripting::InvalidOperationException
{
    SCRIPTING_OBJECT(DuplicateCommandException, scripting::InvalidOperationException)

    ConsoleCommand* m_Existing; // the command registered under the name
    ConsoleCommand* m_Command;  // the command refused
};

struct ConsoleCommand : scripting::Object
{
    SCRIPTING_OBJECT(ConsoleCommand, scripting::Object)

    static constexpr std::int32_t kMaxArguments = 16;

    DevConsole* m_Console;
    scripting::String* m_Name; // lower-case
    scripting::String* m_Help;
    bool m_Hidden;
    bool m_Enabled;

    // A null name raises ArgumentNullException.
    void Construct(DevConsole* console, scripting::String* name, scripting::String* help, bool hidden);
    scripting::String* get_Name() { return m_Name; }
    scripting::String* get_Help() { return m_Help; }
    DevConsole* get_Console() { return m_Console; }
    // Runs the command's Execute handler with the arguments (a string[], null for none; texts
    // converted to the handler's parameter types: Int32, Single, Boolean, String); a bad argument or
    // count gives an error result.
    CommandResult* Run(scripting::Array* arguments);
};

struct DevConsole : scripting::Object
{
    SCRIPTING_OBJECT(DevConsole, scripting::Object)

    scripting::List<ConsoleCommand*>* m_Commands;

    static DevConsole* New();
    void Construct();
    // Raises DuplicateCommandException for a name already registered; null raises
    // ArgumentNullException.
    void RegisterCommand(ConsoleCommand* command);
    // Removes this command's registration; false when it is not registered (another command under
    // the same name stays registered).
    bool UnregisterCommand(ConsoleCommand* command);
    // The command registered under the name (ignoring case), or null.
    ConsoleCommand* Find(scripting::String* name);
    std::int32_t get_CommandCount();
    // Splits the line at spaces: the first word names the command, the rest are its arguments. An
    // empty line or an unknown command gives an error result.
    CommandResult* Execute(scripting::String* line);
};
} // namespace Game
