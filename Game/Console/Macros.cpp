#include "Game/Console/Macros.h"

#include <algorithm>

#include "Game/Console/CommandHistory.h"
#include "Game/Console/Suggestions.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// ---- Macro ----

void Macro::Write(DataObject& target) const
{
    target.Set(kNameKey, name);
    DataList& list = target.AddList(kCommandsKey);
    for (const std::u16string& line : commands)
        list.Add(line);
}

void Macro::Read(DataObject& source)
{
    name = source.GetString(kNameKey);
    commands.clear();
    DataList& list = source.GetList(kCommandsKey);
    for (std::int32_t i = 0; i < list.Count(); ++i)
        commands.push_back(list.GetString(i));
}

// ---- MacroRunCommand ----

MacroRunCommand* MacroRunCommand::New(DevConsole* console, const Macro& macro)
{
    MacroRunCommand* command = NewObject<MacroRunCommand>();
    command->Construct(console, NewText(macro.name), NewText(console->Text(ConsoleText::MacroRunHelp)),
                       false);
    command->m_Lines = scripting::List<scripting::String*>::New();
    for (const std::u16string& line : macro.commands)
        command->m_Lines->Add(NewText(line));
    return command;
}

CommandResult* MacroRunCommand::Run()
{
    if (m_Lines == nullptr)
        return nullptr;
    for (std::int32_t i = 0; i < m_Lines->GetCount(); ++i)
    {
        const std::u16string line = TextOf(m_Lines->Data()[i]);
        try
        {
            m_Console->ExecuteCommands(m_Console->Parse(line));
        }
        catch (const CommandParseException& error)
        {
            // A recorded line that never parsed: reported like a typed one, and the macro goes on.
            m_Console->Announce(CommandResult::New(CommandStatus::Error, m_Console->ParseErrorText(error)));
        }
    }
    return nullptr;
}

// ---- MacroRecorder ----

MacroRecorder::MacroRecorder(DevConsole* console)
    : ConsoleModule(console), m_NameSource(std::make_unique<MacroNameSource>(*this))
{
}

MacroRecorder::~MacroRecorder() = default;

const Macro* MacroRecorder::GetMacro(std::int32_t index) const
{
    return index >= 0 && index < MacroCount() ? &m_Macros[static_cast<std::size_t>(index)] : nullptr;
}

bool MacroRecorder::CanUseName(std::u16string_view name) const
{
    ConsoleCommand* command = m_Console->FindCommand(name);
    return command == nullptr || IsA<MacroRunCommand>(command);
}

bool MacroRecorder::StartRecording(std::u16string_view name)
{
    if (IsRecording() || !CanUseName(name))
        return false;
    m_Console->set_Recording(true);
    m_StartIndex = m_Console->History().Count();
    m_Recording = std::make_unique<Macro>(std::u16string(name));
    m_NameSource->Invalidate();
    return true;
}

bool MacroRecorder::StopRecording()
{
    if (!IsRecording())
        return false;
    m_Console->set_Recording(false);
    std::unique_ptr<Macro> macro = std::move(m_Recording);
    m_NameSource->Invalidate();
    const CommandHistory history = m_Console->History();
    for (std::int32_t i = m_StartIndex; i < history.Count() - 1; ++i)
        macro->commands.push_back(history.Get(i));
    // A refused macro ends the recording all the same, so the recorder and the console agree.
    if (!AddMacro(std::move(*macro)))
        return false;
    Save(m_Console->Storage());
    return true;
}

bool MacroRecorder::AddMacro(Macro macro)
{
    // A nameless macro could never be typed.
    if (TrimWhite(macro.name).empty() || !CanUseName(macro.name))
        return false;
    const std::u16string name = macro.name;
    bool replaced = false;
    for (Macro& existing : m_Macros)
        if (LowerInvariant(existing.name) == LowerInvariant(name))
        {
            existing = std::move(macro);
            replaced = true;
            break;
        }
    if (!replaced)
        m_Macros.push_back(std::move(macro));
    const Macro& added =
        *std::find_if(m_Macros.begin(), m_Macros.end(),
                      [&](const Macro& m) { return LowerInvariant(m.name) == LowerInvariant(name); });
    m_Console->UnregisterCommandByName(NewText(name));
    m_Console->RegisterCommand(MacroRunCommand::New(m_Console, added));
    m_NameSource->Invalidate();
    return true;
}

bool MacroRecorder::RemoveMacro(std::u16string_view name)
{
    const std::u16string wanted = LowerInvariant(name);
    for (auto it = m_Macros.begin(); it != m_Macros.end(); ++it)
    {
        if (LowerInvariant(it->name) != wanted)
            continue;
        m_Console->UnregisterCommandByName(NewText(it->name));
        m_Macros.erase(it);
        Save(m_Console->Storage());
        m_NameSource->Invalidate();
        return true;
    }
    return false;
}

void MacroRecorder::ClearMacros()
{
    for (const Macro& macro : m_Macros)
        m_Console->UnregisterCommandByName(NewText(macro.name));
    m_Macros.clear();
    m_NameSource->Invalidate();
}

void MacroRecorder::WriteTo(DataObject& target) const
{
    DataList& list = target.AddList(kListKey);
    for (const Macro& macro : m_Macros)
        AddItem(list, macro);
}

void MacroRecorder::ReadFrom(DataObject& source)
{
    ClearMacros();
    DataList* list = source.TryGetList(kListKey);
    if (list == nullptr || list->Count() == 0)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Macro macro;
        macro.Read(list->GetObject(i));
        AddMacro(std::move(macro));
    }
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE MacroRunCommand
#include "Game/Console/MacroRunCommand.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::MacroRunCommand, Game::kGameNamespace, "MacroRunCommand", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/MacroRunCommand.members.inc"
}
