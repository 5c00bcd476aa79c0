#pragma once
// Recorded command lines replayed by name. MacroRecorder (a console module) starts and stops
// recordings, keeps the macros in the order they were added, registers one MacroRunCommand per macro
// (so a macro is an ordinary command) and saves and loads them through the console's storage.
//
// While a recording runs the console defers the typed commands (they only enter the history); when
// the recording stops, the history's entries since its start, except the last (the line that asked
// to stop), become the macro's lines. A recording under the name of a registered command that is not
// a macro is refused, as is a second recording; a refused stop (another command took the name
// meanwhile) ends the recording without a macro.
//
// Stored form: {"macros": [{"name": n, "commands": [line, ...]}, ...]} under "macros.json". A stored
// macro without its keys does not read: the recorder starts empty (ConsoleModule).
//
// A macro's run executes each of its lines as a line of its own, not entered in the history; a macro
// that runs itself stops at the console's nesting limit.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Console/ConsoleModule.h"
#include "Game/Console/DevConsole.h"
#include "Game/TextData/Json.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
class MacroNameSource;

struct Macro final : IDataWritable
{
    static constexpr std::u16string_view kNameKey = u"name";
    static constexpr std::u16string_view kCommandsKey = u"commands";

    Macro() = default;
    explicit Macro(std::u16string name) : name(std::move(name)) {}

    std::u16string name;
    std::vector<std::u16string> commands;

    void Write(DataObject& target) const override;
    // Throws DataAccessError when a key is missing or of another kind.
    void Read(DataObject& source);
};

struct MacroRunCommand : ConsoleCommand
{
    SCRIPTING_OBJECT(MacroRunCommand, ConsoleCommand)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/MacroRunCommand.members.inc"

    static MacroRunCommand* New(DevConsole* console, const Macro& macro);
};

class MacroRecorder final : public ConsoleModule
{
public:
    static constexpr const char* kStorageKey = "macros";
    static constexpr std::u16string_view kListKey = u"macros";

    explicit MacroRecorder(DevConsole* console);
    ~MacroRecorder() override;

    bool IsRecording() const { return m_Recording != nullptr; }
    const Macro* RecordingMacro() const { return m_Recording.get(); }
    std::int32_t MacroCount() const { return static_cast<std::int32_t>(m_Macros.size()); }
    // Null outside 0 .. MacroCount - 1.
    const Macro* GetMacro(std::int32_t index) const;
    MacroNameSource& NameSource() { return *m_NameSource; }

    // No command holds the name, or a macro's command does.
    bool CanUseName(std::u16string_view name) const;
    bool StartRecording(std::u16string_view name);
    bool StopRecording();
    bool AddMacro(Macro macro);
    bool RemoveMacro(std::u16string_view name);
    void ClearMacros();

    const char* StorageKey() const override { return kStorageKey; }
    void WriteTo(DataObject& target) const override;
    void ReadFrom(DataObject& source) override;

protected:
    void Reset() override { ClearMacros(); }

private:
    std::vector<Macro> m_Macros;
    std::int32_t m_StartIndex = 0;
    std::unique_ptr<Macro> m_Recording;
    std::unique_ptr<MacroNameSource> m_NameSource;
};
} // namespace Game
