#pragma once
// The developer console: commands registered by name, a typed line parsed into commands and
// modifiers (CommandLine.h), their arguments bound to each command's parameters and converted to the
// parameters' types (CommandSignature.h, ValueConverters.h), the commands run, and every result
// announced through the console's output event.
//
// A command is an object of a class derived from ConsoleCommand whose class declares exactly one
// entry operation, the instance method "Run", public or not, returning CommandResult. Its
// parameters' names, types and default values (declared with MethodDeclareParameters, in
// declaration order) are the command's signature, built when the command is first registered.
// Names are kept in lower case and compared ignoring case; a name already registered raises
// DuplicateCommandException (carrying both commands); a class without Run raises
// ArgumentNullException, a Run of another return type EntryReturnTypeException, a required
// parameter after an optional one ParameterOrderException; in each case nothing is registered.
//
// Execute(line, addToHistory): the line enters the history first when asked, then every command of
// the line runs in order. A plain command followed by the modifiers written after it (each after a
// hyphen) is a group: the modifiers run from the last written to the first, and the group's first
// command waits in the pending group where a modifier reaches it (the repeat modifier runs it again
// and again). Everything that goes wrong in a command becomes an Error result and the line goes on:
// an unknown name, a binding or conversion error, a disabled command, an exception raised by the
// command's Run. A modifier with nothing before it, or one the group's first command does not
// accept, ends the line with an Error result. A line that does not parse raises CommandParseException
// (a C++ exception, before any command of the line ran), which the caller reports.
//
// Commands may run commands (a modifier, a macro): such nested runs share the pending group, and a
// run nested more than kMaxNesting deep is refused with an Error result instead of recursing.
//
// The console's own texts come from a string table (ConsoleStringTable) by id, copied into the
// console when it is made. It keeps a history of the last 50 distinct lines it executed
// (CommandHistory). Everything it keeps lives in managed memory; a line's running state lives only
// while the line runs, and output listeners only until they are removed.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Game/Console/CommandLine.h"
#include "Game/Console/CommandSignature.h"
#include "Game/Console/ConsoleStringTable.h"
#include "Game/Console/ValueConverters.h"
#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct MethodRecord;
}

namespace Game
{
struct DevConsole;
struct ConsoleCommand;
class CommandHistory;
class ValueConverters;
class ConsoleInputLine;
class Autocomplete;
class MacroRecorder;
class ConsoleModule;
class CommandNameSource;
class SuggestionSource;
class SuggestionProviders;

#define GAME_COMMAND_STATUSES(X)                                                                             \
    X(Input, 0)                                                                                              \
    X(Success, 1)                                                                                            \
    X(Warning, 3)                                                                                            \
    X(Error, 4)                                                                                              \
    X(Info, 5)
TEXTDATA_ENUM(CommandStatus, GAME_COMMAND_STATUSES)
#undef GAME_COMMAND_STATUSES

struct CommandResult : scripting::Object
{
    SCRIPTING_OBJECT(CommandResult, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/CommandResult.members.inc"

    static CommandResult* New(CommandStatus status, scripting::String* text);
    static CommandResult* New(CommandStatus status, const char* text); // UTF-8
    static CommandResult* New(CommandStatus status, std::u16string_view text);
    // "[Status] text".
    std::string Describe();
};

inline CommandStatus CommandResult::get_Status()
{
    return m_Status;
}
inline scripting::String* CommandResult::get_Text()
{
    return m_Text;
}

// The base of the console's registration errors.
struct ConsoleException : scripting::InvalidOperationException
{
    SCRIPTING_OBJECT(ConsoleException, scripting::InvalidOperationException)
};

// Raised by RegisterCommand for a name already registered.
struct DuplicateCommandException : ConsoleException
{
    SCRIPTING_OBJECT(DuplicateCommandException, ConsoleException)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/DuplicateCommandException.members.inc"
};

// Raised when a command's Run does not return CommandResult.
struct EntryReturnTypeException : ConsoleException
{
    SCRIPTING_OBJECT(EntryReturnTypeException, ConsoleException)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/EntryReturnTypeException.members.inc"
};

// Raised when a parameter without a default follows one with a default.
struct ParameterOrderException : ConsoleException
{
    SCRIPTING_OBJECT(ParameterOrderException, ConsoleException)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ParameterOrderException.members.inc"
};

struct ConsoleCommand : scripting::Object
{
    SCRIPTING_OBJECT(ConsoleCommand, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/ConsoleCommand.members.inc"

    // Name and help from the console's string table.
    void ConstructFromTexts(DevConsole* console, ConsoleText name, ConsoleText help, bool isModifier);

    DevConsole* get_Console()
    {
        return m_Console;
    }
    // While a macro is recorded, a command for which this holds is only recorded, not run (true but
    // for the macro command itself).
    bool IsDeferredWhileRecording() const
    {
        return m_DeferredWhileRecording;
    }
    // Where the argument at the position (a parameter of Run) takes its suggestions from: the
    // registry's source for the parameter's type; the macro command completes its name from the macro
    // names. Null for a position outside the signature.
    SuggestionSource* GetArgumentSource(SuggestionProviders& providers, std::int32_t position);

    // The class's own instance method "Run", public or not; null when it has none.
    scripting::MethodRecord* GetEntryOperation();
    // The signature of Run; raises the registration errors.
    CommandSignature BuildSignature();
    // The signature; empty before the command was registered (or BuildSignature ran).
    std::optional<CommandSignature> Signature();
    // Calls Run with one value per parameter (a managed object[] in declaration order; null slots are
    // the parameters' zero values). A disabled command gives an Error result without calling Run; an
    // exception raised by Run gives an Error result naming it. Null when Run returned null.
    CommandResult* Invoke(scripting::Array* values);
    CommandResult* Invoke(const CommandSignature& signature, scripting::Array* values);

    bool AcceptsModifier(scripting::ClassRecord* modifierClass);
    // False when the class was accepted already.
    bool AcceptModifier(scripting::ClassRecord* modifierClass);
    template <class T>
    bool AcceptsModifier()
    {
        return AcceptsModifier(T::ManagedClass());
    }

    CommandResult* MakeResult(CommandStatus status, ConsoleText text,
                              std::initializer_list<std::u16string_view> values = {});
    // "name a b=3": the name, then each parameter, an optional one with its default.
    std::u16string Usage();
};

inline scripting::String* ConsoleCommand::get_Name()
{
    return m_Name;
}
inline scripting::String* ConsoleCommand::get_Help()
{
    return m_Help;
}
inline bool ConsoleCommand::get_Enabled()
{
    return m_Enabled;
}
inline bool ConsoleCommand::get_IsModifier()
{
    return m_IsModifier;
}

// A list of listeners, called from the last added to the first. Listeners are native: they must not
// keep managed references beyond the call (copy what they need).
template <class T>
class ConsoleEvent
{
public:
    using Listener = std::function<void(T)>;
    // Answers the listener's ticket for Remove.
    std::size_t Add(Listener listener)
    {
        m_Listeners.push_back(std::move(listener));
        return m_Listeners.size() - 1;
    }
    // The listener of that ticket is called no more.
    void Remove(std::size_t ticket)
    {
        if (ticket < m_Listeners.size())
            m_Listeners[ticket] = nullptr;
    }
    void Invoke(T value) const
    {
        for (std::size_t i = m_Listeners.size(); i-- > 0;)
            if (m_Listeners[i])
                m_Listeners[i](value);
    }
    // No listener left (every one removed).
    bool Empty() const
    {
        for (const Listener& listener : m_Listeners)
            if (listener)
                return false;
        return true;
    }

private:
    std::vector<Listener> m_Listeners;
};

// Where the console keeps text between runs of the game.
class ConsoleStorage
{
public:
    virtual ~ConsoleStorage() = default;
    virtual void Write(const std::string& key, const std::u16string& text) = 0;
    virtual std::u16string Read(const std::string& key) = 0;
    // The stored keys that start with `prefix`; none for a storage that cannot list its keys (it
    // then keeps every damaged copy).
    virtual std::vector<std::string> KeysStartingWith(const std::string&) { return {}; }
    virtual void Remove(const std::string&) {}
};

// Reads nothing and writes nothing.
class NullConsoleStorage final : public ConsoleStorage
{
public:
    void Write(const std::string&, const std::u16string&) override {}
    std::u16string Read(const std::string&) override { return std::u16string(); }
};

struct DevConsole : scripting::Object
{
    SCRIPTING_OBJECT(DevConsole, scripting::Object)

    using TextTable = scripting::Dictionary<scripting::String*, scripting::String*>;

    static constexpr std::int32_t kMaxNesting = 16;

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/DevConsole.members.inc"

    // A console with no texts (every text its lower-cased key) and no storage.
    static DevConsole* New();
    // A console with the table's texts and the storage (not owned; it must outlive the console; null
    // for none): its modules (input line, autocomplete, history, macros) are made, loaded from the
    // storage and initialised, in that order. Without a storage there is nothing to load, and the
    // modules are made on first use (so are they for New()); registered commands keep their
    // signatures from then on.
    static DevConsole* New(const ConsoleStringTable& strings, ConsoleStorage* storage);

    // The modules, made (with the console's storage) on first use when New did not make them.
    ConsoleInputLine& InputLine();
    Autocomplete& GetAutocomplete();
    MacroRecorder& Macros();
    // The names of the enabled plain commands and of the enabled modifiers, for the suggestions.
    CommandNameSource& PlainNames();
    CommandNameSource& ModifierNames();
    // Input line, autocomplete, history, macros.
    std::vector<ConsoleModule*> Modules();
    // Makes the modules, loads them from the storage and initialises them (once).
    void StartModules();
    // The signature built when the command was registered here; null for a command not registered.
    const CommandSignature* RegisteredSignature(const ConsoleCommand* command);
    // Both command-name sources gather their names again on next use.
    void MarkNamesStale();
    // Keeps the object as long as the console lives (a storage, a window's panes); such objects go
    // before the modules do, so listeners they hold on the modules can still be removed.
    void Keep(std::shared_ptr<void> object);

    bool UnregisterCommandByName(scripting::String* name);
    ConsoleCommand* FindCommand(std::u16string_view name);
    std::int32_t IndexOfCommand(scripting::String* name);
    // A null command or one that is not a modifier raises ArgumentException.
    void AddGlobalModifier(ConsoleCommand* modifier);

    // Throws CommandParseException; never an empty list.
    std::vector<ParsedCommand> Parse(std::u16string_view line);
    void Execute(std::u16string_view line, bool addToHistory);
    void Execute(scripting::String* line, bool addToHistory);
    void ExecuteCommands(std::vector<ParsedCommand> commands);
    // The caller's own copy of the command: its arguments are bound in place.
    void ExecuteParsed(ParsedCommand& command);
    // One value per parameter of the signature (a managed object[] in declaration order) from the
    // command's bound arguments: an empty argument takes the parameter's default. Throws
    // NoConverterException and ConversionException.
    scripting::Array* ConvertArguments(const CommandSignature& signature, const ParsedCommand& bound);
    // The text shown for a line that does not parse: text 9 with the error's name, the token and its
    // position.
    std::u16string ParseErrorText(const CommandParseException& error);
    // The texts of the binding and conversion errors (texts 5, 3, 4, 1, 2).
    std::u16string MissingArgumentsText(const MissingArgumentsException& error);
    std::u16string UnknownParameterText(const UnknownParameterException& error);
    std::u16string TooManyArgumentsText(const TooManyArgumentsException& error);
    std::u16string NoConverterText(const NoConverterException& error);
    std::u16string ConversionText(const ConversionException& error);
    // The commands of the pending group that the running modifier reaches (the group's first command
    // and the modifiers written before it), first command first; empty outside a line.
    std::vector<ParsedCommand> PendingCommands();
    // Runs those commands from the last to the first, count times (the repeat modifier).
    void RepeatPendingGroup(std::int32_t count);

    // The text of the id, or its key in lower case when the console has none.
    std::u16string Text(ConsoleText id);
    std::u16string Format(ConsoleText id, std::initializer_list<std::u16string_view> values);
    ValueConverters& Converters();
    CommandHistory History();
    ConsoleStorage& Storage();

    // The output event: listeners are called with every announced result, the last added first.
    // Answers a ticket for RemoveOutputListener. Listeners are native: they must not keep managed
    // references beyond the call (copy what they need).
    std::size_t AddOutputListener(std::function<void(CommandResult*)> listener);
    void RemoveOutputListener(std::size_t ticket);
    void Announce(CommandResult* result);
    void Announce(CommandStatus status, ConsoleText text,
                  std::initializer_list<std::u16string_view> values = {});
};

inline bool DevConsole::get_Echo()
{
    return m_Echo;
}
inline void DevConsole::set_Echo(bool echo)
{
    m_Echo = echo;
}
inline bool DevConsole::get_Recording()
{
    return m_Recording;
}
inline void DevConsole::set_Recording(bool recording)
{
    m_Recording = recording;
}

// One announced result, copied out of the managed object.
struct ConsoleLine
{
    CommandStatus status;
    std::u16string text;
    // "[Status] text" in UTF-8.
    std::string Describe() const;
};

// Collects the results the console announces while it lives. Keep it on the stack (it holds the
// console, which the collector then sees there).
class ConsoleOutputCapture
{
public:
    explicit ConsoleOutputCapture(DevConsole* console);
    ~ConsoleOutputCapture();
    ConsoleOutputCapture(const ConsoleOutputCapture&) = delete;
    ConsoleOutputCapture& operator=(const ConsoleOutputCapture&) = delete;

    const std::vector<ConsoleLine>& Lines() const { return m_Lines; }
    // The lines other than the echoes of the executed commands.
    std::vector<ConsoleLine> Results() const;
    void Clear() { m_Lines.clear(); }

private:
    DevConsole* m_Console;
    std::size_t m_Ticket;
    std::vector<ConsoleLine> m_Lines;
};

// Registers the console's own commands (clear history, echo, list, repeat), in that order; a second
// call raises DuplicateCommandException for the first of them.
void RegisterBuiltInCommands(DevConsole* console);

// The managed string's text.
std::u16string TextOf(const scripting::String* text);
scripting::String* NewText(std::u16string_view text);
} // namespace Game

SCRIPTING_DECLARE_VALUE_TYPE(Game::CommandStatus)
