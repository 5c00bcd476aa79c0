// The save system on a file of level results, against RapidJSON doing the same work:
//   SetResult       one result saved into a 300-key file and committed for keeps (Engine: SaveSystem's
//                   Set, the kit's merge and its atomic commit; RapidJson: read the file, parse it,
//                   update the entry, write it and the same atomic commit)
//   LoadLocal300    every entry of a 300-key file into the values dictionary (Engine: LoadLocal;
//                   RapidJson: read the file, a document parse, the same dictionary filled)
//   LoadLocal30000  LoadLocal over 30000 keys, for linearity (per key it should match LoadLocal300)
//
// The engine is started once as the player starts it; the user's data folder is a fresh folder
// under /tmp, or under the folder SAVE_BENCH_FOLDER names (a memory file system there takes the
// disk's sync times, which dominate SetResult and vary with the machine's load, out of the
// comparison). The mobile services stay absent; their answers are delivered after each iteration.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Save/Json/SaveKit3Files.h"
#include "Game/Save/Json/SaveKit3Settings.h"
#include "ScriptingRuntime/GCHandle.h"

#include "MobileServices/MobileServices.h"

namespace
{
std::string SaveFile()
{
    return SaveKit3Settings().FullPath();
}

std::string Key(int i)
{
    return std::string(Game::SaveSystem::kLevelKeyMarker) + "w" + std::to_string(i / 30 + 1) + "-" +
           std::to_string(i % 30 + 1);
}

// A save file of `keys` results (written once per size, kept in a file of its own).
std::string FileOf(int keys)
{
    const std::string path = SaveFile() + ".keys" + std::to_string(keys);
    if (std::filesystem::exists(path))
        return path;
    std::string text = "{";
    for (int i = 0; i < keys; ++i)
    {
        if (i > 0)
            text += ",";
        text += "\"" + Key(i) + "\":{\"__type\":\"System.Int32,mscorlib\",\"value\":" + std::to_string(i % 17) + "}";
    }
    text += "}";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void UseFile(int keys)
{
    std::filesystem::copy_file(FileOf(keys), SaveFile(), std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A save system held across iterations through a GC handle (no managed reference in native memory).
struct HeldSave
{
    scripting::GCHandle handle = scripting::kInvalidGCHandle;
    explicit HeldSave(Game::SaveSystem* save) : handle(scripting::GCHandleNew(save, false)) {}
    ~HeldSave()
    {
        if (Game::SaveSystem* save = Get())
            save->Dispose();
        scripting::GCHandleFree(handle);
        mobileservices::GetServices().Update();
    }
    Game::SaveSystem* Get() const { return static_cast<Game::SaveSystem*>(scripting::GCHandleGetTarget(handle)); }
};

void BM_SetResult_Engine(benchmark::State& state)
{
    UseFile(300);
    HeldSave held(Game::SaveSystem::New());
    Game::SaveSystem* save = held.Get();
    if (save->get_ValueCount() != 300)
        state.SkipWithError("the 300-key file did not load");
    std::int32_t result = 0;
    const std::string key = Key(150);
    for (auto _ : state)
    {
        save->SetResult(key, ++result % 50);
        mobileservices::GetServices().Update();
    }
}

void BM_SetResult_RapidJson(benchmark::State& state)
{
    UseFile(300);
    const std::string path = SaveFile();
    const std::string key = Key(150);
    std::int32_t result = 0;
    for (auto _ : state)
    {
        std::vector<std::uint8_t> bytes = ReadBytes(path);
        bytes.push_back(0);
        rapidjson::Document document;
        document.ParseInsitu(reinterpret_cast<char*>(bytes.data()));
        if (document.HasParseError() || !document.IsObject())
        {
            state.SkipWithError("parse failed");
            break;
        }
        if (!document.HasMember(key.c_str()))
        {
            state.SkipWithError("no entry");
            break;
        }
        document[key.c_str()]["value"].SetInt(++result % 50);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        const auto* text = reinterpret_cast<const std::uint8_t*>(buffer.GetString());
        SaveKit3WriteFileAtomically(path, std::vector<std::uint8_t>(text, text + buffer.GetSize()));
    }
}

void LoadLocalEngine(benchmark::State& state, int keys)
{
    UseFile(keys);
    HeldSave held(Game::SaveSystem::New());
    Game::SaveSystem* save = held.Get();
    for (auto _ : state)
    {
        save->LoadLocal();
        if (save->get_ValueCount() != keys)
        {
            state.SkipWithError("the file did not load");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

void BM_LoadLocal300_Engine(benchmark::State& state)
{
    LoadLocalEngine(state, 300);
}

void BM_LoadLocal30000_Engine(benchmark::State& state)
{
    LoadLocalEngine(state, 30000);
}

void BM_LoadLocal300_RapidJson(benchmark::State& state)
{
    UseFile(300);
    const std::string path = SaveFile();
    using Value = std::variant<std::int32_t, bool, float, std::string>;
    for (auto _ : state)
    {
        std::vector<std::uint8_t> bytes = ReadBytes(path);
        bytes.push_back(0);
        rapidjson::Document document;
        document.ParseInsitu(reinterpret_cast<char*>(bytes.data()));
        std::unordered_map<std::string, Value> values;
        const rapidjson::SizeType count = document.IsObject() ? document.MemberCount() : 0;
        for (rapidjson::SizeType i = 0; i < count; ++i)
        {
            auto& member = *(document.MemberBegin() + i);
            values.emplace(member.name.GetString(), member.value["value"].GetInt());
        }
        if (values.size() != 300)
        {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
} // namespace

BENCHMARK(BM_SetResult_Engine)->Name("BM_SetResult/Engine")->UseRealTime();
BENCHMARK(BM_SetResult_RapidJson)->Name("BM_SetResult/RapidJson")->UseRealTime();
BENCHMARK(BM_LoadLocal300_Engine)->Name("BM_LoadLocal300/Engine");
BENCHMARK(BM_LoadLocal300_RapidJson)->Name("BM_LoadLocal300/RapidJson");
BENCHMARK(BM_LoadLocal30000_Engine)->Name("BM_LoadLocal30000/Engine");

int main(int argc, char** argv)
{
    const char* folder = std::getenv("SAVE_BENCH_FOLDER");
    std::string pattern = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") +
                          "/bench-savesystem-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", pattern.c_str(), 1);
    levelfuzz::StartGameEngine("bench_savesystem");
    const int status = RunSelectedBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return status;
}
