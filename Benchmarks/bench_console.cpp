// The developer console running one typed line against a plain dispatch table doing the same work:
//   Execute   "add 12 30": the line parsed into a command and its arguments, the arguments bound to
//             the two parameters of the command's Run and converted to 32-bit integers, Run invoked
//             and its result made (Engine: DevConsole.Execute over a command registered with the
//             console, echo off and nobody listening; MapDispatch: the line split at blanks, the name
//             looked up in a std::unordered_map of std::function, both numbers read with
//             std::from_chars and the handler called, answering its result text)
//   PlainSameWork: the work the console must do for the line, in plain structures: each word kept
//             with its position and the raw text (the parse also serves suggestions and the pending
//             group a modifier reads), the command found by a name compared ignoring case, the
//             arguments bound to the parameters by position and converted into values held as
//             objects (std::any), the command run through a virtual call answering a result object
//             with its status and text. The map dispatch skips all but the split and the look-up and
//             stays for comparison.
// Goal: a line within 3x of the plain same work. The runtime is started with the game's classes
// registered and its heap at the player's start size; everything runs on the main thread (the
// collector scans its stack). "alloc_bytes" is the collector's bytes allocated per line.
//
// Where the time goes (perf, Release, g++ -O2): with the collector's heap at its own small start
// size, half the samples were its marker threads woken for the collections a line's garbage brings
// (wall 1.2 us against 0.7 us of the main thread's CPU); at the player's start size they are gone.
// On the main thread: the parse through the shared text tokenizer (each token an owned string, the
// token list, the command records and the raw text), about 45% with its allocations; the managed
// objects the line needs (the argument array, a box per converted value, the command's result and
// its text: 208 bytes), about 10%; the binding, the converters and the reflected call to Run, about
// 20%. Levers taken: the parsed commands move into the pending group and bind in place (they were
// copied twice), the last run's execution state is kept for the next, the argument pointers of the
// call sit on the stack. What costs the rest: the parse's rules (every token keeps its text and
// position for suggestions, the raw text is kept per command) and the values as collected objects
// handed to Run through the reflected call, where the plain form keeps views and inline values.
// Measured (medians of 5, one build each, load 29-31 on 15 cores): before, 1215 ns (712 ns CPU)
// against 46.0 ns for the map dispatch (26x); after, 574 ns (570 ns CPU) against 77.6 ns for the
// plain same work (7.4x; 12x against the map dispatch).
// This round (medians of 5, one build, load 8-21): 545 ns against 79.1 ns for the plain same work
// (6.9x; 11.4x against the map dispatch at 47.7 ns) before; each line then made a new parser and
// tokenizer, and a command's text and argument list grew token by token. The console keeps one
// parser now (its tokenizer's buffer serves every line), a command reserves its text at the line's
// length and room for four arguments: 468 ns against 77.8 ns (6.0x; 9.7x against 48.2 ns), and
// 485 ns against 83.9 ns (5.8x) at load 19-21; side by side at load 23-26, 567 ns against 80.5 ns
// (7.0x) before and 491 ns against 80.9 ns (6.1x) after. Where the rest goes (perf, call graphs): the parse
// 50% (the tokenizer's scan with a token and a string per word and separator, 20%; the command
// records built from the tokens, 20%; the hand-over of the token list, 6%); the conversion of the
// arguments into collected values 17%; the call to Run and the result it makes 10%; the binding
// 4%. The rules that cost it:
// each token keeps its text and position and each command its raw text (the parse serves
// suggestions too), and the values reach Run as collected objects through the reflected call.
// Next round: each parse let the tokenizer grow a new token list (the old one was moved out to the
// parser), a pending command was moved once more into the by-value parameter of the run, and each
// number was copied into a std::string before it was read. The parser now hands its cleared list
// back at each flush (both keep their blocks), the run binds the caller's copy, and a number of up
// to 32 characters is read from a stack buffer: side by side (medians of 5, load 27-35), 559 ns
// against 85.9 ns (6.5x; 10.2x against the map dispatch at 54.6 ns) before and 343 ns against
// 85.4 ns (4.0x; 6.6x against 51.8 ns) after. Where the rest goes
// (perf, call graphs): the parse 35% (the command records 14%: each token's text and the raw
// text copied, the name's word; the tokenizer's scan 11%: a token and a string per word and
// separator; the records' destruction 3%); the conversion into collected values 16% (a box per
// number, the argument array); the run through the reflected call and its result 7%; the binding
// 4%; the group's pending list and the execution state about 10%. The rules that cost it are the
// ones above: the tokens and raw text kept for suggestions, and the values boxed for the call.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <any>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Game/Console/DevConsole.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingRuntime/HeapStatistics.h"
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
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
        console->Execute(kLine, false);
    state.counters["alloc_bytes"] =
        benchmark::Counter(static_cast<double>(scripting::HeapAllocatedBytes() - before) /
                           static_cast<double>(state.iterations()));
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

// ---- The same work in plain structures ----
// What the console keeps of a line: each word with its position (the parse also serves suggestions
// and the pending group a modifier sees), the command's raw text; the command found by a name
// compared ignoring case; the arguments bound to the parameters by position, each converted into a
// value of the parameter's type and held as an object; the command run through a virtual call and
// answering a result object with its status and text.
struct PlainToken
{
    std::string text;
    std::int32_t start = 0;
    std::int32_t parameter = -1;
};

struct PlainParsed
{
    std::string raw;
    PlainToken name;
    std::vector<PlainToken> arguments;
};

struct PlainResult
{
    int status = 0;
    std::string text;
};

struct PlainCommand
{
    virtual ~PlainCommand() = default;
    virtual std::string_view Name() const = 0;
    virtual std::size_t ParameterCount() const = 0;
    virtual std::unique_ptr<PlainResult> Run(const std::vector<std::any>& values) = 0;
};

struct PlainAdd final : PlainCommand
{
    std::int64_t sum = 0;
    std::string_view Name() const override { return "add"; }
    std::size_t ParameterCount() const override { return 2; }
    std::unique_ptr<PlainResult> Run(const std::vector<std::any>& values) override
    {
        sum += std::any_cast<std::int32_t>(values[0]) + std::any_cast<std::int32_t>(values[1]);
        return std::make_unique<PlainResult>(PlainResult{0, "added"});
    }
};

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y)
                                              {
                                                  const auto lower = [](char c)
                                                  { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
                                                  return lower(x) == lower(y);
                                              });
}

std::unique_ptr<PlainResult> PlainExecute(const std::vector<std::unique_ptr<PlainCommand>>& commands,
                                          std::string_view line)
{
    PlainParsed parsed;
    bool haveName = false;
    std::size_t at = 0;
    while (at <= line.size())
    {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        PlainToken token{std::string(line.substr(at, end - at)), static_cast<std::int32_t>(at)};
        if (!haveName)
        {
            parsed.name = std::move(token);
            haveName = true;
        }
        else
            parsed.arguments.push_back(std::move(token));
        at = end + 1;
    }
    parsed.raw = std::string(line);
    PlainCommand* command = nullptr;
    for (const auto& candidate : commands)
        if (SameIgnoringCase(candidate->Name(), parsed.name.text))
            command = candidate.get();
    if (command == nullptr)
        return std::make_unique<PlainResult>(PlainResult{1, "unknown command"});
    if (parsed.arguments.size() != command->ParameterCount())
        return std::make_unique<PlainResult>(PlainResult{1, "needs two arguments"});
    std::vector<std::any> values(command->ParameterCount());
    for (std::size_t i = 0; i < parsed.arguments.size(); ++i)
    {
        PlainToken& token = parsed.arguments[i];
        token.parameter = static_cast<std::int32_t>(i);
        std::int32_t value = 0;
        const auto [end, error] =
            std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
        if (error != std::errc() || end != token.text.data() + token.text.size())
            return std::make_unique<PlainResult>(PlainResult{1, "not a number"});
        values[i] = value;
    }
    return command->Run(values);
}

void BM_Execute_PlainSameWork(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainCommand>> commands;
    commands.push_back(std::make_unique<PlainAdd>());
    auto& add = static_cast<PlainAdd&>(*commands.back());
    const std::string line = "add 12 30";
    for (auto _ : state)
    {
        std::unique_ptr<PlainResult> result = PlainExecute(commands, line);
        benchmark::DoNotOptimize(result.get());
    }
    if (add.sum != static_cast<std::int64_t>(state.iterations()) * 42)
        state.SkipWithError("the command did not run every time");
}
BENCHMARK(BM_Execute_PlainSameWork)->Name("Execute/PlainSameWork");
} // namespace
} // namespace consolebench

int main(int argc, char** argv)
{
    // The collector's heap starts at the size the player gives it (a smaller start collects every
    // few thousand lines, and the marker threads' wake-ups dominate the line's time).
    scripting::RuntimeOptions options;
    options.initialHeapSize = static_cast<std::size_t>(kScriptingDefaultInitialHeapMegabytes) << 20;
    scripting::RuntimeInitialize(options);
    return RunSelectedBenchmarks(argc, argv);
}
