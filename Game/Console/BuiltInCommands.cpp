/*
 * Implements the console's built-in commands and registers them with the scripting runtime.
 * RegisterBuiltInCommands makes one object of each command class and hands it to the console;
 * every New goes through NewCommand, which takes the name and help as string table entries. Run
 * then works on state the console owns (its history, macro recorder, command list or pending
 * group) and reports back as a CommandResult, or null from the modifier. The blocks at the end
 * expand the member tables, first for definitions and then for registration, and describe the two
 * argument enums.
 */
#include "Game/Console/BuiltInCommands.h"

#include "Game/Console/CommandHistory.h"
#include "Game/Console/Macros.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// The macro command's name when none is given (Record then asks for one).
extern const char kNoMacroName[];
// The extern declaration above gives this array external linkage; a namespace-scope const alone
// would be local to this translation unit.
const char kNoMacroName[] = "";

namespace
{
// Between names in listings, as between parameters in usage texts.
constexpr std::u16string_view kSeparator = u" ";

// Creation takes two steps: NewObject allocates, then ConstructFromTexts fills in the command. T
// therefore needs a ConstructFromTexts with these four parameters, and a command is not ready for
// use between the two calls.
template <class T>
T* NewCommand(DevConsole* console, ConsoleText name, ConsoleText help, bool isModifier)
{
    T* command = NewObject<T>();
    command->ConstructFromTexts(console, name, help, isModifier);
    return command;
}
} // namespace

ClearHistoryCommand* ClearHistoryCommand::New(DevConsole* console)
{
    return NewCommand<ClearHistoryCommand>(console, ConsoleText::ClearHistoryName,
                                           ConsoleText::ClearHistoryHelp, false);
}

CommandResult* ClearHistoryCommand::Run()
{
    CommandHistory history = m_Console->History();
    // Counted before Clear, because the result reports how many lines were removed.
    const std::int32_t removed = history.Count();
    history.Clear();
    return MakeResult(CommandStatus::Success, ConsoleText::HistoryCleared, {ToText(removed)});
}

EchoCommand* EchoCommand::New(DevConsole* console)
{
    return NewCommand<EchoCommand>(console, ConsoleText::EchoName, ConsoleText::EchoHelp, false);
}

CommandResult* EchoCommand::Run(scripting::String* text, CommandStatus status)
{
    // The caller's text and status go into the result unchanged, without the string table, so an
    // echo with an error status yields an error result.
    return CommandResult::New(status, text);
}

MacroCommand* MacroCommand::New(DevConsole* console)
{
    MacroCommand* command =
        NewCommand<MacroCommand>(console, ConsoleText::MacroName, ConsoleText::MacroHelp, false);
    // It starts and stops the recordings, so it runs while one is made.
    command->m_DeferredWhileRecording = false;
    return command;
}

CommandResult* MacroCommand::Run(MacroAction action, scripting::String* name)
{
    MacroRecorder& macros = m_Console->Macros();
    // Used by Record and Delete; Stop and List ignore the name.
    const std::u16string text = TextOf(name);
    switch (action)
    {
        case MacroAction::Record:
            // The checks run from the argument to the recorder's state, so an empty name is
            // reported as missing even while another macro is being recorded.
            if (text.empty())
                return MakeResult(CommandStatus::Error, ConsoleText::MacroNameMissing);
            if (macros.IsRecording())
                return MakeResult(CommandStatus::Error, ConsoleText::MacroAlreadyRecording);
            if (!macros.StartRecording(text))
                return MakeResult(CommandStatus::Error, ConsoleText::MacroNameTaken, {text});
            return MakeResult(CommandStatus::Success, ConsoleText::MacroRecordingStarted);
        case MacroAction::Stop:
        {
            if (!macros.IsRecording())
                return MakeResult(CommandStatus::Error, ConsoleText::MacroNotRecording);
            // Copied before StopRecording, as the error below still needs the name once the
            // recording has ended. RecordingMacro is dereferenced here, so the IsRecording check
            // has to come first.
            const std::u16string recorded = macros.RecordingMacro()->name;
            // Stopping can fail too: a name accepted at the start may be refused here, and the
            // user then gets the same error as for a refused Record.
            if (!macros.StopRecording())
                return MakeResult(CommandStatus::Error, ConsoleText::MacroNameTaken, {recorded});
            return MakeResult(CommandStatus::Success, ConsoleText::MacroRecordingStopped);
        }
        case MacroAction::Delete:
            // An empty name has no check of its own and takes the same path as an unknown one.
            // Finding nothing to delete is a warning, not an error.
            if (macros.RemoveMacro(text))
                return MakeResult(CommandStatus::Success, ConsoleText::MacroDeleted, {text});
            return MakeResult(CommandStatus::Warning, ConsoleText::MacroNotFound, {text});
        case MacroAction::List:
        {
            // The names follow in the recorder's order, one per line; without macros the result is
            // the header alone.
            std::u16string listing = m_Console->Text(ConsoleText::MacroListHeader);
            for (std::int32_t i = 0; i < macros.MacroCount(); ++i)
                listing += macros.GetMacro(i)->name + u"\n";
            return CommandResult::New(CommandStatus::Info, listing);
        }
    }
    // Reached by a value outside the enum, for instance 4 cast to MacroAction, since every case
    // above returns. The number is shown as there is no name for it.
    return MakeResult(CommandStatus::Error, ConsoleText::MacroUnknownAction,
                      {ToText(static_cast<long long>(action))});
}

ListCommandsCommand* ListCommandsCommand::New(DevConsole* console)
{
    return NewCommand<ListCommandsCommand>(console, ConsoleText::ListName, ConsoleText::ListHelp, false);
}

CommandResult* ListCommandsCommand::Run(CommandListKind kind)
{
    std::u16string text;
    scripting::List<ConsoleCommand*>* commands = m_Console->m_Commands;
    for (std::int32_t i = 0; i < commands->GetCount(); ++i)
    {
        ConsoleCommand* command = commands->Data()[i];
        // Macros sit in the same list as other commands and are told apart by their type.
        const bool isMacro = IsA<MacroRunCommand>(command);
        // Stays false for a kind outside the enum, which gives an empty listing rather than an
        // error.
        bool listed = false;
        switch (kind)
        {
            case CommandListKind::Commands:
                listed = !command->m_IsModifier && !isMacro;
                break;
            case CommandListKind::Modifiers:
                listed = command->m_IsModifier;
                break;
            case CommandListKind::Macros:
                listed = isMacro;
                break;
            case CommandListKind::All:
                listed = true;
                break;
        }
        if (!listed)
            continue;
        // With a plain command "a" and a modifier "b", All gives "a -b " and Modifiers gives "b ".
        // The hyphen is needed only where both sorts are mixed.
        if (kind == CommandListKind::All && command->m_IsModifier)
            text += u"-";
        text += TextOf(command->m_Name);
        text += kSeparator;
    }
    return CommandResult::New(CommandStatus::Info, text);
}

RepeatModifier* RepeatModifier::New(DevConsole* console)
{
    return NewCommand<RepeatModifier>(console, ConsoleText::RepeatName, ConsoleText::RepeatHelp, true);
}

CommandResult* RepeatModifier::Run(std::int32_t count)
{
    if (count > 0)
        m_Console->RepeatPendingGroup(count);
    // Null because the modifier has no outcome of its own; its effect is on the pending group.
    return nullptr;
}

void RegisterBuiltInCommands(DevConsole* console)
{
    if (console == nullptr)
        scripting::RaiseArgumentNull("console");
    // A stored macro under a built-in's name (only a hand-made store has one: recording refuses the
    // names of registered commands) gives the name up, with a warning, rather than keep the console
    // from getting its own commands.
    auto registerOwn = [console](ConsoleCommand* command)
    {
        // A holder that is not a macro is left alone here, and RegisterCommand deals with the
        // clash.
        ConsoleCommand* holder = console->FindCommand(command->m_Name);
        if (holder != nullptr && IsA<MacroRunCommand>(holder))
        {
            // Built before the removal, while the holder is still registered. The removal in turn
            // must precede RegisterCommand, which needs the name free.
            const std::string message = "The stored macro '" + Utf8Of(holder->m_Name) +
                                        "' has the name of a console command; it was removed.";
            RazezAraruz::Debug::LogWarning(scripting::StringNew(message.c_str()));
            console->Macros().RemoveMacro(TextOf(holder->m_Name));
        }
        console->RegisterCommand(command);
    };
    // This order is also the order in which the list command shows them, as it walks the console's
    // list from the front.
    registerOwn(ClearHistoryCommand::New(console));
    registerOwn(EchoCommand::New(console));
    registerOwn(MacroCommand::New(console));
    registerOwn(ListCommandsCommand::New(console));
    registerOwn(RepeatModifier::New(console));
}
} // namespace Game

// The names and values come from the enum's own member list, so an enumerator added there is
// registered without a change here.
SCRIPTING_VALUE_TYPE(Game::CommandListKind, Game::kGameNamespace, "CommandListKind", Game::kGameImageName)
{
    for (const auto& member : EnumMembers(Game::CommandListKind{}))
        builder.Value(member.name, static_cast<std::int64_t>(member.value));
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ClearHistoryCommand
#include "Game/Console/ClearHistoryCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ClearHistoryCommand, Game::kGameNamespace, "ClearHistoryCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ClearHistoryCommand.members.inc"
}

namespace Game
{
// The include before this one has to leave SCRIPTING_MEMBERS_DEFINE undefined; otherwise this
// definition, with another class name, would conflict with it.
#define SCRIPTING_MEMBERS_DEFINE EchoCommand
#include "Game/Console/EchoCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::EchoCommand, Game::kGameNamespace, "EchoCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/EchoCommand.members.inc"
}

SCRIPTING_VALUE_TYPE(Game::MacroAction, Game::kGameNamespace, "MacroAction", Game::kGameImageName)
{
    for (const auto& member : EnumMembers(Game::MacroAction{}))
        builder.Value(member.name, static_cast<std::int64_t>(member.value));
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MacroCommand
#include "Game/Console/MacroCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::MacroCommand, Game::kGameNamespace, "MacroCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/MacroCommand.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ListCommandsCommand
#include "Game/Console/ListCommandsCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::ListCommandsCommand, Game::kGameNamespace, "ListCommandsCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/ListCommandsCommand.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE RepeatModifier
#include "Game/Console/RepeatModifier.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::RepeatModifier, Game::kGameNamespace, "RepeatModifier", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/RepeatModifier.members.inc"
}
