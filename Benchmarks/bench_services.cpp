// The game's text lookups, typed events and easing factories against plain C++ forms, in one run.
//
//   BM_LocalizationGet/Engine: Localization.Get of 64 keys in turn from tables of 512 keys in two
//     languages (read from their comma-separated text), the current language English.
//     /StdUnorderedMap: the same 64 keys looked up in a std::unordered_map<std::u16string,
//     std::u16string> holding the same English texts. Goal: within 1.2x.
//   BM_TypedRaise/Engine: Raise(int) of a GameEvent<int> with eight listeners (a managed sink's
//     one-parameter method each) subscribed through a SubscriptionSet. /StdFunctionVector: eight
//     std::function<void(int)> called in turn. Goal: within 2x, allocating nothing ("alloc_bytes",
//     expected 0).
//   BM_EaseByFactory/Engine: for each of the 32 easing types, the delegate GetEaseFunction hands out,
//     invoked at one point of the curve. /Direct: the same 32 static functions called through a table
//     of function pointers. Goal: within 1.5x.
//
// The runtime is started with the game's classes registered; everything runs on the main thread (the
// collector scans its stack) and managed objects are kept only on the stack or in the tables' statics.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Services/Easing.h"
#include "Game/Services/Localization.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
constexpr int kTableKeys = 512;
constexpr int kLookedUp = 64;

struct ValueSink : scripting::Object
{
    SCRIPTING_OBJECT(ValueSink, scripting::Object)
    std::int64_t m_Sum;
    void OnValue(std::int32_t value) { m_Sum += value; }
};

void ReportAllocation(benchmark::State& state, std::size_t before)
{
    const std::size_t after = scripting::HeapAllocatedBytes();
    state.counters["alloc_bytes"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
}

std::string KeyAt(int index)
{
    char key[32];
    std::snprintf(key, sizeof key, "menu.item.%03d", index);
    return key;
}

std::string EnglishAt(int index)
{
    return "Menu entry number " + std::to_string(index);
}

// The tables' text: a header, then each key with an English and a German text (every eighth quoted,
// with a comma inside).
std::string TableText()
{
    std::string text = "key,en,de\n";
    for (int i = 0; i < kTableKeys; ++i)
    {
        const std::string german = "Menueintrag Nummer " + std::to_string(i);
        text +=
            KeyAt(i) + "," + EnglishAt(i) + "," + (i % 8 == 0 ? "\"" + german + ", lang\"" : german) + "\n";
    }
    return text;
}

// The looked-up keys, spread over the table.
int LookedUpIndex(int i)
{
    return (i * 37) % kTableKeys;
}

std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// ---- LocalizationGet ----

void BM_LocalizationGet_Engine(benchmark::State& state)
{
    Game::Localization::ClearTables();
    Game::Localization::LoadText(scripting::StringNew(TableText().c_str()));
    Game::Localization::SetLanguageUtf8(Game::SupportedLanguages::kEnglish);
    scripting::String* keys[kLookedUp];
    for (int i = 0; i < kLookedUp; ++i)
        keys[i] = scripting::StringNew(KeyAt(LookedUpIndex(i)).c_str());
    if (Game::Localization::GetUtf8(KeyAt(LookedUpIndex(5)).c_str()) != EnglishAt(LookedUpIndex(5)))
    {
        state.SkipWithError("the tables do not hold the English texts");
        return;
    }
    for (auto _ : state)
    {
        for (scripting::String* key : keys)
            benchmark::DoNotOptimize(Game::Localization::Get(key));
    }
    state.SetItemsProcessed(state.iterations() * kLookedUp);
    benchmark::DoNotOptimize(keys);
}

void BM_LocalizationGet_StdUnorderedMap(benchmark::State& state)
{
    std::unordered_map<std::u16string, std::u16string> table;
    for (int i = 0; i < kTableKeys; ++i)
        table.emplace(Utf16(KeyAt(i)), Utf16(EnglishAt(i)));
    std::vector<std::u16string> keys;
    for (int i = 0; i < kLookedUp; ++i)
        keys.push_back(Utf16(KeyAt(LookedUpIndex(i))));
    for (auto _ : state)
    {
        for (const std::u16string& key : keys)
        {
            auto found = table.find(key);
            benchmark::DoNotOptimize(found != table.end() ? &found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookedUp);
}

// ---- TypedRaise ----

void BM_TypedRaise_Engine(benchmark::State& state)
{
    using IntEvent = Game::GameEventOf<std::int32_t>;
    IntEvent* event = IntEvent::New();
    ValueSink* sinks[8];
    Game::SubscriptionSet* set = Game::SubscriptionSet::New();
    for (ValueSink*& sink : sinks)
    {
        sink = Game::NewObject<ValueSink>();
        set->SubscribeMethod(event, sink, "OnValue");
    }
    event->Raise(1);
    if (sinks[7]->m_Sum != 1)
    {
        state.SkipWithError("a listener was not called");
        return;
    }
    std::int32_t value = 0;
    const std::size_t before = scripting::HeapAllocatedBytes();
    for (auto _ : state)
    {
        event->Raise(++value & 0xff);
        benchmark::ClobberMemory();
    }
    ReportAllocation(state, before);
    benchmark::DoNotOptimize(sinks[7]->m_Sum);
    benchmark::DoNotOptimize(set);
}

void BM_TypedRaise_StdFunctionVector(benchmark::State& state)
{
    std::int64_t sums[8] = {};
    std::vector<std::function<void(std::int32_t)>> listeners;
    for (std::int64_t& sum : sums)
        listeners.emplace_back([&sum](std::int32_t value) { sum += value; });
    benchmark::DoNotOptimize(listeners.data());
    std::int32_t value = 0;
    for (auto _ : state)
    {
        const std::int32_t payload = ++value & 0xff;
        for (const auto& listener : listeners)
            listener(payload);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sums[7]);
}

// ---- EaseByFactory ----

void BM_EaseByFactory_Engine(benchmark::State& state)
{
    float point = 0.0f;
    for (auto _ : state)
    {
        point = point >= 1.0f ? 0.0f : point + 1.0f / 64.0f;
        for (std::int32_t type = 0; type < Game::kEaseTypeCount; ++type)
            benchmark::DoNotOptimize(
                Game::Easing::GetEaseFunction(static_cast<Game::EaseType>(type))->Invoke(0.0f, 1.0f, point));
    }
    state.SetItemsProcessed(state.iterations() * Game::kEaseTypeCount);
}

void BM_EaseByFactory_Direct(benchmark::State& state)
{
    static constexpr Game::EaseFn kFunctions[] = {
#define BENCH_EASE_FUNCTION(Name) &Game::Easing::Name,
        GAME_EASE_TYPES(BENCH_EASE_FUNCTION)
#undef BENCH_EASE_FUNCTION
    };
    const Game::EaseFn* functions = kFunctions;
    benchmark::DoNotOptimize(functions);
    float point = 0.0f;
    for (auto _ : state)
    {
        point = point >= 1.0f ? 0.0f : point + 1.0f / 64.0f;
        for (std::int32_t type = 0; type < Game::kEaseTypeCount; ++type)
            benchmark::DoNotOptimize(functions[type](0.0f, 1.0f, point));
    }
    state.SetItemsProcessed(state.iterations() * Game::kEaseTypeCount);
}
} // namespace

SCRIPTING_CLASS(ValueSink, "ServicesBench", "ValueSink", Game::kGameImageName)
{
    SCRIPTING_FIELD(m_Sum);
    SCRIPTING_METHOD(OnValue);
}

BENCHMARK(BM_LocalizationGet_Engine)->Name("BM_LocalizationGet/Engine");
BENCHMARK(BM_LocalizationGet_StdUnorderedMap)->Name("BM_LocalizationGet/StdUnorderedMap");
BENCHMARK(BM_TypedRaise_Engine)->Name("BM_TypedRaise/Engine");
BENCHMARK(BM_TypedRaise_StdFunctionVector)->Name("BM_TypedRaise/StdFunctionVector");
BENCHMARK(BM_EaseByFactory_Engine)->Name("BM_EaseByFactory/Engine");
BENCHMARK(BM_EaseByFactory_Direct)->Name("BM_EaseByFactory/Direct");

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
