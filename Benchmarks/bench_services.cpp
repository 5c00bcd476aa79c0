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
//   BM_GifLzw/Engine: LzwEncoder over one 512 x 512 frame of palette indices (a quantised gradient
//     with noise) into a reused byte vector. /Giflib: the same frame through giflib's encoder
//     (EGifOpen to memory, the screen and image descriptors, EGifPutLine per row, EGifCloseFile).
//     Goal: within 1.2x.
//   BM_Quantize512/Engine/<sampling>: NeuQuant learning a 256-colour palette of one 512 x 512 RGB
//     frame at sampling factors 1 and 10, then mapping every pixel to its index (what the GIF
//     encoder does per frame). /LibImageQuant: libimagequant quantising the same frame to 256 colours
//     and remapping it without dithering (benchmarks only). Goal: ahead at sampling 10.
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

#include <gif_lib.h>
#include <libimagequant.h>

#include "Benchmarks/BenchRandomBytes.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/DevTools/LzwEncoder.h"
#include "Game/DevTools/NeuQuant.h"
#include "Game/Services/Easing.h"
#include "Game/Services/Localization.h"
#include "ScriptingRuntime/HeapStatistics.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
constexpr int kTableKeys = 512;
constexpr int kLookedUp = 64;

struct ValueSink : scripting::Object
{
    SCRIPTING_OBJECT(ValueSink, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Benchmarks/ValueSink.members.inc"
};

inline void ValueSink::OnValue(std::int32_t value)
{
    m_Sum += value;
}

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
        set->SubscribeMethod<&ValueSink::OnValue>(event, sink);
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

constexpr int kFrameSide = 512;

// A rendered-looking frame: a diagonal gradient with a little noise, RGBA.
const std::vector<std::uint8_t>& FrameRgba()
{
    static const std::vector<std::uint8_t> frame = []
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kFrameSide) * kFrameSide * 4);
        std::uint32_t x = 0x9E3779B9u;
        for (int y = 0; y < kFrameSide; ++y)
            for (int c = 0; c < kFrameSide; ++c)
            {
                std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * kFrameSide + c) * 4];
                const int noise = static_cast<int>(NextXorShift32(x) >> 29);
                p[0] = static_cast<std::uint8_t>((c * 255) / kFrameSide);
                p[1] = static_cast<std::uint8_t>(((y * 255) / kFrameSide + noise) & 0xFF);
                p[2] = static_cast<std::uint8_t>(((c + y) * 255) / (2 * kFrameSide));
                p[3] = 255;
            }
        return bytes;
    }();
    return frame;
}

const std::vector<std::uint8_t>& FrameRgb()
{
    static const std::vector<std::uint8_t> frame = []
    {
        const std::vector<std::uint8_t>& rgba = FrameRgba();
        std::vector<std::uint8_t> bytes;
        bytes.reserve(rgba.size() / 4 * 3);
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            bytes.insert(bytes.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        return bytes;
    }();
    return frame;
}

// The frame's indices as the encoder would have them after quantising.
const std::vector<std::uint8_t>& FrameIndices()
{
    static const std::vector<std::uint8_t> indices = []
    {
        const std::vector<std::uint8_t>& rgb = FrameRgb();
        Game::NeuQuant quantiser(rgb.data(), rgb.size(), 10);
        quantiser.Process();
        std::vector<std::uint8_t> out(rgb.size() / 3);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>(quantiser.Map(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
        return out;
    }();
    return indices;
}

void BM_GifLzw_Engine(benchmark::State& state)
{
    const std::vector<std::uint8_t>& indices = FrameIndices();
    std::vector<std::uint8_t> out;
    out.reserve(indices.size());
    for (auto _ : state)
    {
        out.clear();
        Game::LzwEncoder(indices.data(), indices.size(), 8).Encode(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_out"] = static_cast<double>(out.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(indices.size()));
}

int AppendToVector(GifFileType* file, const GifByteType* bytes, int count)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

void BM_GifLzw_Giflib(benchmark::State& state)
{
    std::vector<std::uint8_t> indices = FrameIndices();
    std::vector<std::uint8_t> out;
    out.reserve(indices.size() + 2048);
    GifColorType colours[256] = {};
    for (auto _ : state)
    {
        out.clear();
        int error = 0;
        GifFileType* file = EGifOpen(&out, &AppendToVector, &error);
        ColorMapObject* map = GifMakeMapObject(256, colours);
        EGifPutScreenDesc(file, kFrameSide, kFrameSide, 8, 0, map);
        EGifPutImageDesc(file, 0, 0, kFrameSide, kFrameSide, false, nullptr);
        for (int y = 0; y < kFrameSide; ++y)
            EGifPutLine(file, &indices[static_cast<std::size_t>(y) * kFrameSide], kFrameSide);
        EGifCloseFile(file, &error);
        GifFreeMapObject(map);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_out"] = static_cast<double>(out.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(indices.size()));
}

void BM_Quantize512_Engine(benchmark::State& state)
{
    const std::vector<std::uint8_t>& rgb = FrameRgb();
    const auto sampling = static_cast<std::int32_t>(state.range(0));
    std::vector<std::uint8_t> indices(rgb.size() / 3);
    for (auto _ : state)
    {
        Game::NeuQuant quantiser(rgb.data(), rgb.size(), sampling);
        benchmark::DoNotOptimize(quantiser.Process().data());
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<std::uint8_t>(quantiser.Map(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(indices.size()));
}

void BM_Quantize512_LibImageQuant(benchmark::State& state)
{
    const std::vector<std::uint8_t>& rgba = FrameRgba();
    std::vector<std::uint8_t> indices(rgba.size() / 4);
    for (auto _ : state)
    {
        liq_attr* attributes = liq_attr_create();
        liq_set_max_colors(attributes, 256);
        liq_image* image = liq_image_create_rgba(attributes, rgba.data(), kFrameSide, kFrameSide, 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attributes, &result) == LIQ_OK)
        {
            liq_set_dithering_level(result, 0.0f);
            liq_write_remapped_image(result, image, indices.data(), indices.size());
            liq_result_destroy(result);
        }
        liq_image_destroy(image);
        liq_attr_destroy(attributes);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(indices.size()));
}
} // namespace

namespace
{
#define SCRIPTING_MEMBERS_DEFINE ValueSink
#include "Benchmarks/ValueSink.members.inc"
} // namespace

SCRIPTING_CLASS(ValueSink, "ServicesBench", "ValueSink", Game::kGameImageName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Benchmarks/ValueSink.members.inc"
}

BENCHMARK(BM_LocalizationGet_Engine)
    ->Name("BM_LocalizationGet/Engine");
BENCHMARK(BM_LocalizationGet_StdUnorderedMap)->Name("BM_LocalizationGet/StdUnorderedMap");
BENCHMARK(BM_TypedRaise_Engine)->Name("BM_TypedRaise/Engine");
BENCHMARK(BM_TypedRaise_StdFunctionVector)->Name("BM_TypedRaise/StdFunctionVector");
BENCHMARK(BM_EaseByFactory_Engine)->Name("BM_EaseByFactory/Engine");
BENCHMARK(BM_EaseByFactory_Direct)->Name("BM_EaseByFactory/Direct");
BENCHMARK(BM_GifLzw_Engine)->Name("BM_GifLzw/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifLzw_Giflib)->Name("BM_GifLzw/Giflib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantize512_Engine)
    ->Name("BM_Quantize512/Engine")
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantize512_LibImageQuant)->Name("BM_Quantize512/LibImageQuant")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The collector scans the main thread's stack, which runs every benchmark.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
