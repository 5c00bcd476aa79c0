#pragma once
// The shared fixture of Console_tests: a console on the running engine with a string table whose
// every text is its key followed by the format values ("TooManyArguments 3|2"), a storage in memory,
// and fixture commands of the test assembly, each with one Run:
// - "pair a b=2" (int, int) answers (Success, "a,b");
// - "kinds flag number wide small big status" answers the converted values;
// - "signed value" takes an 8-bit signed value (no converter), "text s=null" a text whose default is
//   null (so required);
// - "silent" answers nothing, "raise" raises, "nest" runs "nest" again through its console;
// - NamedCommand answers (Success, its name); MarkModifier answers (Success, "-" + its name) and
//   OtherModifier likewise; both are modifiers.
// - NoRunCommand, WrongReturnCommand and OrderCommand are refused at registration.
//
// Threads: main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Game/Console/BuiltInCommands.h"
#include "Game/Console/DevConsole.h"
#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "ScriptingRuntime/MemberTable.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace consoletests
{
struct PairCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(PairCommand, Game::ConsoleCommand)
    static PairCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/PairCommand.members.inc"
};

struct KindsCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(KindsCommand, Game::ConsoleCommand)
    static KindsCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/KindsCommand.members.inc"
};

struct SignedCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(SignedCommand, Game::ConsoleCommand)
    static SignedCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/SignedCommand.members.inc"
};

struct TextCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(TextCommand, Game::ConsoleCommand)
    static TextCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/TextCommand.members.inc"
};

struct SilentCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(SilentCommand, Game::ConsoleCommand)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/SilentCommand.members.inc"
    static SilentCommand* New(Game::DevConsole* console);
};

struct RaiseCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(RaiseCommand, Game::ConsoleCommand)
    static RaiseCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/RaiseCommand.members.inc"
};

struct NestCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(NestCommand, Game::ConsoleCommand)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/NestCommand.members.inc"
    static NestCommand* New(Game::DevConsole* console);
};

struct NamedCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(NamedCommand, Game::ConsoleCommand)
    static NamedCommand* New(Game::DevConsole* console, const char* name);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/NamedCommand.members.inc"
};

struct MarkModifier : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(MarkModifier, Game::ConsoleCommand)
    static MarkModifier* New(Game::DevConsole* console, const char* name);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/MarkModifier.members.inc"
};

struct OtherModifier : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(OtherModifier, Game::ConsoleCommand)
    static OtherModifier* New(Game::DevConsole* console, const char* name);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/OtherModifier.members.inc"
};

struct NoRunCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(NoRunCommand, Game::ConsoleCommand)
    static NoRunCommand* New(Game::DevConsole* console);
};

struct WrongReturnCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(WrongReturnCommand, Game::ConsoleCommand)
    static WrongReturnCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/WrongReturnCommand.members.inc"
};

inline std::int32_t WrongReturnCommand::Run()
{
    return 1;
}

struct OrderCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(OrderCommand, Game::ConsoleCommand)
    static OrderCommand* New(Game::DevConsole* console);
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Console/Tests/OrderCommand.members.inc"
};

// Text kept per key in memory.
class MemoryStorage final : public Game::ConsoleStorage
{
public:
    void Write(const std::string& key, const std::u16string& text) override { texts[key] = text; }
    std::u16string Read(const std::string& key) override
    {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : std::u16string();
    }
    std::vector<std::string> KeysStartingWith(const std::string& prefix) override
    {
        std::vector<std::string> keys;
        for (const auto& [key, text] : texts)
            if (key.rfind(prefix, 0) == 0)
                keys.push_back(key);
        return keys;
    }
    void Remove(const std::string& key) override { texts.erase(key); }
    // The damaged copies of `key`'s stored text, oldest first.
    std::vector<std::string> DamagedCopies(const std::string& key) const
    {
        std::vector<std::string> copies;
        for (const auto& [stored, text] : texts)
            if (IsDamagedCopyOf(key, stored))
                copies.push_back(stored);
        return copies;
    }
    std::map<std::string, std::u16string> texts;
};

// Every text id's text: its key and its first two format values ("Key {0}|{1}"); a command name's
// text is its key alone.
Game::ConsoleStringTable KeyedStrings();

class ConsoleTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        // A console's modules are native and go with the console when the collector finalizes it,
        // which happens in whichever later frame runs the finalizers, so their heap blocks come
        // and go across tests.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }

    // A console over KeyedStrings() and the storage, with the fixture commands pair, kinds,
    // signed, text, silent, raise, nest, a and b registered (a accepts MarkModifier).
    Game::DevConsole* NewConsole(Game::ConsoleStorage* storage = nullptr);
    // The results (echoes left out) of executing the line, "[Status] text" each.
    static std::vector<std::string> Run(Game::DevConsole* console, const char* line);
    // Every announced line, echoes included.
    static std::vector<std::string> RunAll(Game::DevConsole* console, const char* line);

    static scripting::String* Str(const char* text);
    static std::string Utf8(const scripting::String* text);
};
} // namespace consoletests
