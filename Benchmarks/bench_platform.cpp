// The platform runtime's preferences: a typed read through the preference operations against the
// same typed values in an absl table without a lock, and a whole store of 500 keys written
// atomically (with fsync) against the same RapidJSON write and rename without fsync, and with the
// same two fsyncs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"

namespace
{
constexpr int kKeyCount = 500;

std::string KeyName(int i)
{
    return "settings.key" + std::to_string(i);
}

std::string BenchFolder()
{
    static std::string folder = []
    {
        char pattern[] = "/tmp/bench-platform-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return folder;
}

std::vector<core::string> EngineKeys()
{
    std::vector<core::string> keys;
    for (int i = 0; i < kKeyCount; ++i)
        keys.emplace_back(KeyName(i).c_str());
    return keys;
}

void BM_PrefsGetInt_Engine(benchmark::State& state)
{
    SetStandardUserDefaultsPath(BenchFolder() + "/get.json");
    const std::vector<core::string> keys = EngineKeys();
    for (int i = 0; i < kKeyCount; ++i)
        PlayerPrefsSetInt(keys[i], i);
    size_t next = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        sum += PlayerPrefsGetInt(keys[next], -1);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(sum);
}

// The same typed values (code and number) in an absl table, the same key copy per read, no lock.
void BM_PrefsGetInt_AbslFlatHashMap(benchmark::State& state)
{
    absl::flat_hash_map<std::string, UserDefaultsValue> table;
    for (int i = 0; i < kKeyCount; ++i)
        table[KeyName(i)] = UserDefaultsValue::Integer(i);
    const std::vector<core::string> keys = EngineKeys();
    size_t next = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        const core::string& key = keys[next];
        const auto found = table.find(std::string(key.data(), key.size()));
        sum += found != table.end() && IsUserDefaultsIntegerType(found->second.type)
                   ? static_cast<int32_t>(found->second.integer)
                   : -1;
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_PrefsSync500_Engine(benchmark::State& state)
{
    UserDefaults store;
    store.Open(BenchFolder() + "/sync.json");
    for (int i = 0; i < kKeyCount; ++i)
        store.Set(KeyName(i), UserDefaultsValue::Integer(i));
    int round = 0;
    for (auto _ : state)
    {
        // One change per round, so every Synchronize writes.
        store.Set(KeyName(0), UserDefaultsValue::Integer(++round));
        if (!store.Synchronize())
            state.SkipWithError("the store was not written");
    }
}

// The same snapshot written by RapidJSON to a temporary file and renamed over the target; with sync,
// the file and its folder are fsynced as the store does, which shows what the two fsyncs cost.
template <bool sync>
void BM_PrefsSync500_RapidJsonWriteRename(benchmark::State& state)
{
    const std::string path = BenchFolder() + "/plain.json";
    const std::string temporary = path + ".tmp";
    std::vector<std::pair<std::string, int64_t>> values;
    for (int i = 0; i < kKeyCount; ++i)
        values.emplace_back(KeyName(i), i);
    int round = 0;
    for (auto _ : state)
    {
        values[0].second = ++round;
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("format");
        writer.Int(1);
        writer.Key("values");
        writer.StartObject();
        for (const auto& [key, value] : values)
        {
            writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
            writer.StartArray();
            writer.String("q");
            writer.Int64(value);
            writer.EndArray();
        }
        writer.EndObject();
        writer.EndObject();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 ||
            ::write(fd, buffer.GetString(), buffer.GetSize()) != static_cast<ssize_t>(buffer.GetSize()))
            state.SkipWithError("cannot write");
        if (sync && ::fsync(fd) != 0)
            state.SkipWithError("cannot sync");
        ::close(fd);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            state.SkipWithError("cannot rename");
        if (sync)
        {
            const int folder = ::open(BenchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(folder);
            ::close(folder);
        }
    }
}
} // namespace

BENCHMARK(BM_PrefsGetInt_Engine)->Name("PrefsGetInt/Engine");
BENCHMARK(BM_PrefsGetInt_AbslFlatHashMap)->Name("PrefsGetInt/AbslFlatHashMap");
BENCHMARK(BM_PrefsSync500_Engine)->Name("PrefsSync500/Engine");
BENCHMARK_TEMPLATE(BM_PrefsSync500_RapidJsonWriteRename, false)->Name("PrefsSync500/RapidJsonWriteRename");
BENCHMARK_TEMPLATE(BM_PrefsSync500_RapidJsonWriteRename, true)->Name("PrefsSync500/RapidJsonWriteRenameFsync");

BENCHMARK_MAIN();
