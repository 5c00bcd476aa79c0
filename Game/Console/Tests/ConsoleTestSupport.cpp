#include "Game/Console/Tests/ConsoleTestSupport.h"

#include "Game/Console/CommandHistory.h"
#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/WarmUpRun.h"

namespace consoletests
{
namespace
{
[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);
[[maybe_unused]] const bool g_FixtureMetadataWarmedUp =
    enginetests::AddMetadataWarmUp(enginetests::kExportTestAssembly);

void WarmUpConsole();
[[maybe_unused]] const bool g_ConsoleWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpConsole);

template <class T>
T* NewFixture(Game::DevConsole* console, const char* name, bool isModifier = false)
{
    auto* command = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    command->Construct(console, scripting::StringNew(name), scripting::StringNew("fixture"), isModifier);
    return command;
}

Game::CommandResult* Success(const std::string& text)
{
    return Game::CommandResult::New(Game::CommandStatus::Success, text.c_str());
}

std::string Text(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}
} // namespace

PairCommand* PairCommand::New(Game::DevConsole* console)
{
    return NewFixture<PairCommand>(console, "pair");
}
Game::CommandResult* PairCommand::Run(std::int32_t a, std::int32_t b)
{
    return Success(std::to_string(a) + "," + std::to_string(b));
}

KindsCommand* KindsCommand::New(Game::DevConsole* console)
{
    return NewFixture<KindsCommand>(console, "kinds");
}
Game::CommandResult* KindsCommand::Run(bool flag, float number, double wide, std::uint8_t small,
                                       std::int64_t big, Game::CommandStatus status)
{
    const char* name = Game::EnumName(status);
    return Success(Game::FormatText("%s %g %.17g %u %lld %s", flag ? "true" : "false",
                                    static_cast<double>(number), wide, static_cast<unsigned>(small),
                                    static_cast<long long>(big), name != nullptr ? name : "?"));
}

SignedCommand* SignedCommand::New(Game::DevConsole* console)
{
    return NewFixture<SignedCommand>(console, "signed");
}
Game::CommandResult* SignedCommand::Run(std::int8_t value)
{
    return Success(std::to_string(value));
}

TextCommand* TextCommand::New(Game::DevConsole* console)
{
    return NewFixture<TextCommand>(console, "text");
}
Game::CommandResult* TextCommand::Run(scripting::String* s)
{
    return Success(s != nullptr ? "'" + Text(s) + "'" : std::string("null"));
}

SilentCommand* SilentCommand::New(Game::DevConsole* console)
{
    return NewFixture<SilentCommand>(console, "silent");
}
Game::CommandResult* SilentCommand::Run()
{
    ++m_Runs;
    return nullptr;
}

RaiseCommand* RaiseCommand::New(Game::DevConsole* console)
{
    return NewFixture<RaiseCommand>(console, "raise");
}
Game::CommandResult* RaiseCommand::Run()
{
    scripting::Raise(scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), "broke"));
}

NestCommand* NestCommand::New(Game::DevConsole* console)
{
    return NewFixture<NestCommand>(console, "nest");
}
Game::CommandResult* NestCommand::Run()
{
    ++m_Runs;
    m_Console->Execute(u"nest", false);
    return nullptr;
}

NamedCommand* NamedCommand::New(Game::DevConsole* console, const char* name)
{
    return NewFixture<NamedCommand>(console, name);
}
Game::CommandResult* NamedCommand::Run()
{
    return Success(Text(m_Name));
}

MarkModifier* MarkModifier::New(Game::DevConsole* console, const char* name)
{
    return NewFixture<MarkModifier>(console, name, true);
}
Game::CommandResult* MarkModifier::Run()
{
    return Success("-" + Text(m_Name));
}

OtherModifier* OtherModifier::New(Game::DevConsole* console, const char* name)
{
    return NewFixture<OtherModifier>(console, name, true);
}
Game::CommandResult* OtherModifier::Run()
{
    return Success("-" + Text(m_Name));
}

NoRunCommand* NoRunCommand::New(Game::DevConsole* console)
{
    return NewFixture<NoRunCommand>(console, "norun");
}

WrongReturnCommand* WrongReturnCommand::New(Game::DevConsole* console)
{
    return NewFixture<WrongReturnCommand>(console, "wrong");
}

OrderCommand* OrderCommand::New(Game::DevConsole* console)
{
    return NewFixture<OrderCommand>(console, "order");
}
Game::CommandResult* OrderCommand::Run(std::int32_t a, std::int32_t b)
{
    return Success(std::to_string(a + b));
}

Game::ConsoleStringTable KeyedStrings()
{
    std::u16string table = u"Key,English\n";
    std::int32_t smallest = 0;
    std::int32_t largest = 0;
    Game::EnumRange<Game::ConsoleText>(smallest, largest);
    for (std::int32_t id = smallest; id <= largest; ++id)
    {
        const std::u16string key = Game::FromUtf8(Game::EnumName(static_cast<Game::ConsoleText>(id)));
        // Command names stay one word.
        const bool isName = key.size() > 4 && key.compare(key.size() - 4, 4, u"Name") == 0;
        table += key + u"," + key + (isName ? u"" : u" {0}|{1}") + u"\n";
    }
    Game::ConsoleStringTable strings;
    EXPECT_TRUE(strings.Load(u"English", table));
    return strings;
}

Game::DevConsole* ConsoleTest::NewConsole(Game::ConsoleStorage* storage)
{
    Game::DevConsole* console = Game::DevConsole::New(KeyedStrings(), storage);
    console->RegisterCommand(PairCommand::New(console));
    console->RegisterCommand(KindsCommand::New(console));
    console->RegisterCommand(SignedCommand::New(console));
    console->RegisterCommand(TextCommand::New(console));
    console->RegisterCommand(SilentCommand::New(console));
    console->RegisterCommand(RaiseCommand::New(console));
    console->RegisterCommand(NestCommand::New(console));
    NamedCommand* a = NamedCommand::New(console, "a");
    a->AcceptModifier(MarkModifier::ManagedClass());
    console->RegisterCommand(a);
    console->RegisterCommand(NamedCommand::New(console, "b"));
    return console;
}

std::vector<std::string> ConsoleTest::Run(Game::DevConsole* console, const char* line)
{
    Game::ConsoleOutputCapture capture(console);
    console->Execute(Game::FromUtf8(line), false);
    std::vector<std::string> out;
    for (const Game::ConsoleLine& result : capture.Results())
        out.push_back(result.Describe());
    return out;
}

std::vector<std::string> ConsoleTest::RunAll(Game::DevConsole* console, const char* line)
{
    Game::ConsoleOutputCapture capture(console);
    console->Execute(Game::FromUtf8(line), false);
    std::vector<std::string> out;
    for (const Game::ConsoleLine& result : capture.Lines())
        out.push_back(result.Describe());
    return out;
}

namespace
{
// One run through what the tests use, so first-use state (class metadata, enumeration members,
// boxed defaults) exists before the first test.
class ConsoleWarmUp : public enginetests::WarmUpRun<ConsoleTest>
{
protected:
    void Exercise() override
    {
        MemoryStorage storage;
        Game::DevConsole* console = NewConsole(&storage);
        Game::RegisterBuiltInCommands(console);
        for (std::int32_t i = 0; i < console->get_CommandCount(); ++i)
            console->m_Commands->Data()[i]->Usage();
        for (const char* line :
             {"pair 1; pair b=2 1; kinds on 1 2 3 4 warning; signed 1; text x; silent; raise",
              "a -repeatname 2; nope; echoname x info; listname all; clearhistoryname"})
            ConsoleTest::Run(console, line);
        console->History().Add(u"x");
    }
};
} // namespace

namespace
{
void WarmUpConsole()
{
    ConsoleWarmUp warm;
    warm.Run();
}
} // namespace

scripting::String* ConsoleTest::Str(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}

std::string ConsoleTest::Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}
} // namespace consoletests

using namespace scripting;

namespace consoletests
{
#define SCRIPTING_MEMBERS_DEFINE PairCommand
#include "Game/Console/Tests/PairCommand.members.inc"
} // namespace consoletests

SCRIPTING_CLASS(consoletests::PairCommand, "ConsoleFixture", "PairCommand", enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/PairCommand.members.inc"
}
namespace consoletests
{
#define SCRIPTING_MEMBERS_DEFINE KindsCommand
#include "Game/Console/Tests/KindsCommand.members.inc"
} // namespace consoletests

SCRIPTING_CLASS(consoletests::KindsCommand, "ConsoleFixture", "KindsCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/KindsCommand.members.inc"
}
namespace consoletests
{
#define SCRIPTING_MEMBERS_DEFINE SignedCommand
#include "Game/Console/Tests/SignedCommand.members.inc"
} // namespace consoletests

SCRIPTING_CLASS(consoletests::SignedCommand, "ConsoleFixture", "SignedCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/SignedCommand.members.inc"
}
namespace consoletests
{
#define SCRIPTING_MEMBERS_DEFINE TextCommand
#include "Game/Console/Tests/TextCommand.members.inc"
} // namespace consoletests

SCRIPTING_CLASS(consoletests::TextCommand, "ConsoleFixture", "TextCommand", enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/TextCommand.members.inc"
}
namespace consoletests
{
#define SCRIPTING_MEMBERS_DEFINE SilentCommand
#include "Game/Console/Tests/SilentCommand.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RaiseCommand
#include "Game/Console/Tests/RaiseCommand.members.inc"
#define SCRIPTING_MEMBERS_DEFINE NestCommand
#include "Game/Console/Tests/NestCommand.members.inc"
#define SCRIPTING_MEMBERS_DEFINE NamedCommand
#include "Game/Console/Tests/NamedCommand.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MarkModifier
#include "Game/Console/Tests/MarkModifier.members.inc"
#define SCRIPTING_MEMBERS_DEFINE OtherModifier
#include "Game/Console/Tests/OtherModifier.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WrongReturnCommand
#include "Game/Console/Tests/WrongReturnCommand.members.inc"
} // namespace consoletests

SCRIPTING_CLASS(consoletests::SilentCommand, "ConsoleFixture", "SilentCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/SilentCommand.members.inc"
}
SCRIPTING_CLASS(consoletests::RaiseCommand, "ConsoleFixture", "RaiseCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/RaiseCommand.members.inc"
}
SCRIPTING_CLASS(consoletests::NestCommand, "ConsoleFixture", "NestCommand", enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/NestCommand.members.inc"
}
SCRIPTING_CLASS(consoletests::NamedCommand, "ConsoleFixture", "NamedCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/NamedCommand.members.inc"
}
SCRIPTING_CLASS(consoletests::MarkModifier, "ConsoleFixture", "MarkModifier",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/MarkModifier.members.inc"
}
SCRIPTING_CLASS(consoletests::OtherModifier, "ConsoleFixture", "OtherModifier",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/OtherModifier.members.inc"
}
SCRIPTING_CLASS(consoletests::NoRunCommand, "ConsoleFixture", "NoRunCommand",
                enginetests::kExportTestAssembly)
{
}
SCRIPTING_CLASS(consoletests::WrongReturnCommand, "ConsoleFixture", "WrongReturnCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/WrongReturnCommand.members.inc"
}
namespace consoletests
{
#define SCRIPTING_MEMBERS_DEFINE OrderCommand
#include "Game/Console/Tests/OrderCommand.members.inc"
} // namespace consoletests

SCRIPTING_CLASS(consoletests::OrderCommand, "ConsoleFixture", "OrderCommand",
                enginetests::kExportTestAssembly)
{
    using namespace consoletests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Console/Tests/OrderCommand.members.inc"
}
