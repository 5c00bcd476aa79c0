// The developer console running one typed line against a plain dispatch table doing the same work:
//   Execute   "add 12 30": the line parsed into a command and its arguments, the arguments bound to
//             the two parameters of the command's Run and converted to 32-bit integers, Run invoked
//             and its result made (Engine: DevConsole.Execute over a command registered with the
//             console, echo off and nobody listening; MapDispatch: the line split at blanks, the name
//             looked up in a std::unordered_map of std::function, both numbers read with
//             std::from_chars and the handler called, answering its result text)
// Goal: a line within 3x of the map dispatch. The runtime is started with the game's classes
// registered; everything runs on the main thread (the collector scans its stack).

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Game/Console/DevConsole.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace consolebench
{
struct AddCommand : Game::ConsoleCommand
{
    SCRIPTING_OBJECT(AddCommand, Game::ConsoleCommand)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/AddCommand.members.inc"
};

inline Game::CommandResult* AddCommand::Run(std::int32_t a, std::int32_t b)
{
    m_Sum += a + b;
    return Game::CommandResult::New(Game::CommandStatus::Success, std::u16string_view(u"added"));
}
} // namespace consolebench

namespace consolebench
{
#define SCRIPTING_MEMBERS_DEFINE AddCommand
#include "Benchmarks/AddCommand.members.inc"
} // namespace consolebench

SCRIPTING_CLASS(consolebench::AddCommand, "ConsoleBench", "AddCommand", Game::kGameImageName)
{
    using namespace consolebench;
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/AddCommand.members.inc"
}

namespace consolebench
{
namespace
{
constexpr std::u16string_view kLine = u"add 12 30";

void BM_Execute_Engine(benchmark::State& state)
{
    // As a window makes it: with a storage, so its modules are made and loaded at once.
    Game::NullConsoleStorage storage;
    Game::DevConsole* console = Game::DevConsole::New(Game::ConsoleStringTable(), &storage);
    console->set_Echo(false);
    auto* command = Game::NewObject<AddCommand>();
    command->Construct(console, scripting::StringNew("add"), scripting::StringNew("adds"), false);
    console->RegisterCommand(command);
    for (auto _ : state)
        console->Execute(kLine, false);
    if (command->m_Sum != static_cast<std::int64_t>(state.iterations()) * 42)
        state.SkipWithError("the command did not run every time");
    benchmark::DoNotOptimize(console);
}
BENCHMARK(BM_Execute_Engine)->Name("Execute/Engine");

void BM_Execute_MapDispatch(benchmark::State& state)
{
    using Handler = std::function<std::string(const std::vector<std::string_view>&)>;
    std::unordered_map<std::string, Handler> commands;
    std::int64_t sum = 0;
    commands.emplace("add",
                     [&sum](const std::vector<std::string_view>& arguments) -> std::string
                     {
                         if (arguments.size() != 2)
                             return "needs two arguments";
                         std::int32_t values[2] = {};
                         for (std::size_t i = 0; i < 2; ++i)
                         {
                             const std::string_view text = arguments[i];
                             const auto [end, error] =
                                 std::from_chars(text.data(), text.data() + text.size(), values[i]);
                             if (error != std::errc() || end != text.data() + text.size())
                                 return "not a number";
                         }
                         sum += values[0] + values[1];
                         return "added";
                     });
    const std::string line = "add 12 30";
    for (auto _ : state)
    {
        std::vector<std::string_view> words;
        std::size_t at = 0;
        while (at < line.size())
        {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            if (end > at)
                words.emplace_back(line.data() + at, end - at);
            at = end + 1;
        }
        std::string result;
        const auto found = words.empty() ? commands.end() : commands.find(std::string(words.front()));
        if (found != commands.end())
            result = found->second(std::vector<std::string_view>(words.begin() + 1, words.end()));
        benchmark::DoNotOptimize(result.data());
    }
    if (sum != static_cast<std::int64_t>(state.iterations()) * 42)
        state.SkipWithError("the handler did not run every time");
}
BENCHMARK(BM_Execute_MapDispatch)->Name("Execute/MapDispatch");
} // namespace
} // namespace consolebench

int main(int argc, char** argv)
{
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
