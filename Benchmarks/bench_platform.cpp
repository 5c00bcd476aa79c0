// The platform runtime's preferences: a typed read through the preference operations against the
// same typed values in an absl table without a lock, and a whole store of 500 keys written
// atomically (with fsync) against the same RapidJSON write and rename without fsync, and with the
// same two fsyncs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace
{
// Times integer preference reads, writes of a 500-key store and a frame of ten moving touches,
// each next to a plain equivalent. The preference cases share the names from KeyName, and their
// files go into the folder BenchFolder chooses once per run. The touch cases share the input of
// MovingFingers and the two fixed size functions, so both sides convert the same coordinates.
// Keys, tables and touches are built before the timed loops.
constexpr int kKeyCount = 500;

std::string KeyName(int i)
{
    return "settings.key" + std::to_string(i);
}

// The folder is made on the first call and reused after that. If it cannot be made, /tmp itself is
// used.
std::string BenchFolder()
{
    static std::string folder = []
    {
        // Must be a writable array, because mkdtemp replaces the X characters in place.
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
    // Set before the first write, so the benchmark's keys go to its own file.
    SetStandardUserDefaultsPath(BenchFolder() + "/get.json");
    const std::vector<core::string> keys = EngineKeys();
    // Key i holds i, which is never negative, so the default of -1 in the loop can only mean a
    // miss.
    for (int i = 0; i < kKeyCount; ++i)
        PlayerPrefsSetInt(keys[i], i);
    size_t next = 0;
    int64_t sum = 0;
    for (auto _ : state)
    {
        sum += PlayerPrefsGetInt(keys[next], -1);
        // Wraps from 499 to 0 without a division in the timed loop.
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
        // Follows the typed read: a missing key or a value of a non-integer type gives -1, and the
        // number is narrowed to 32 bits.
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
    // Key 0 starts with 0 and the first round stores 1, so the first round is a change too.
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
    // In the same folder as the target, because rename cannot move a file to another file system.
    const std::string temporary = path + ".tmp";
    std::vector<std::pair<std::string, int64_t>> values;
    for (int i = 0; i < kKeyCount; ++i)
        values.emplace_back(KeyName(i), i);
    int round = 0;
    for (auto _ : state)
    {
        values[0].second = ++round;
        // Built anew each round, so the buffer's growth is part of the measured time.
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
            // Each value is a pair of type code and number, so the text begins
            // {"format":1,"values":{"settings.key0":["q",1] in the first round.
            writer.String("q");
            writer.Int64(value);
            writer.EndArray();
        }
        writer.EndObject();
        writer.EndObject();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // A short write counts as a failure too, since it would leave an incomplete file.
        if (fd < 0 ||
            ::write(fd, buffer.GetString(), buffer.GetSize()) != static_cast<ssize_t>(buffer.GetSize()))
            state.SkipWithError("cannot write");
        // The contents must reach the disk before the rename; otherwise a crash could leave the
        // final name on incomplete data.
        if (sync && ::fsync(fd) != 0)
            state.SkipWithError("cannot sync");
        ::close(fd);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            state.SkipWithError("cannot rename");
        if (sync)
        {
            // The rename is a change to the folder, so the folder needs its own fsync to make the
            // new name last through a crash.
            const int folder = ::open(BenchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(folder);
            ::close(folder);
        }
    }
}
constexpr int kFingerCount = 10;
// Only the addresses matter: each element's address is one finger's identity, so the values are
// never read.
const int kFingerObjects[kFingerCount] = {};
const int kBenchView = 0;

// Ignores the view it is given. The screen below is twice as large each way, so one view unit
// becomes two pixels.
bool BenchViewSize(const void*, float& width, float& height)
{
    width = 320.0f;
    height = 480.0f;
    return true;
}

bool BenchScreenSize(float& width, float& height)
{
    width = 640.0f;
    height = 960.0f;
    return true;
}

// Frame 0 gives touches that begin, any other frame gives moves. In frame 1, finger 3 is at (61,
// 1), came from (60, 1) and has a time of 1/60 s.
std::vector<PlatformTouch> MovingFingers(int frame)
{
    std::vector<PlatformTouch> touches(kFingerCount);
    for (int i = 0; i < kFingerCount; ++i)
    {
        PlatformTouch& t = touches[i];
        t.identity = &kFingerObjects[i];
        t.view = &kBenchView;
        t.phase = frame == 0 ? TouchPhase::kBegan : TouchPhase::kMoved;
        t.locationX = float(i * 20 + frame % 7);
        t.locationY = float(frame % 11);
        t.previousX = t.locationX - 1.0f;
        t.previousY = t.locationY;
        t.timestamp = frame / 60.0;
    }
    return touches;
}

// Ten fingers moving in one event, then the frame's update and snapshot.
void BM_TouchFrame10_Engine(benchmark::State& state)
{
    auto table = std::make_unique<TouchTable>();
    TouchTableHost host;
    host.viewSize = &BenchViewSize;
    host.screenSize = &BenchScreenSize;
    // The host supplies the view and screen sizes, so it is set before any touch is handed over.
    table->SetHost(host);
    const void* all[kFingerCount];
    for (int i = 0; i < kFingerCount; ++i)
        all[i] = &kFingerObjects[i];
    // The fingers begin and pass through one update before timing, so the loop measures moves of
    // touches already known to the table.
    const std::vector<PlatformTouch> began = MovingFingers(0);
    table->HandOverTouches(began.data(), began.size(), all, kFingerCount);
    table->UpdateTouchPhases();
    const std::vector<PlatformTouch> moved = MovingFingers(1);
    for (auto _ : state)
    {
        table->HandOverTouches(moved.data(), moved.size(), all, kFingerCount);
        table->UpdateTouchPhases();
        benchmark::DoNotOptimize(table->GetTouchCount());
    }
}

// A hand-written form of the same work: match each touch by pointer over the used slots, convert
// and add the same fields, then copy the slots to a snapshot.
void BM_TouchFrame10_FlatScan(benchmark::State& state)
{
    struct Slot
    {
        TouchRecord touch{};
        const void* identity = nullptr;
        double timestamp = 0.0;
    };
    Slot slots[kTouchTableSlots];
    Slot snapshot[kTouchTableSlots];
    // The identities are filled in beforehand, so every touch finds its slot and the loop never
    // has to add one.
    for (int i = 0; i < kFingerCount; ++i)
        slots[i].identity = &kFingerObjects[i];
    const std::vector<PlatformTouch> moved = MovingFingers(1);
    for (auto _ : state)
    {
        for (const PlatformTouch& t : moved)
            for (int i = 0; i < kFingerCount; ++i)
                if (slots[i].identity == t.identity)
                {
                    TouchRecord& r = slots[i].touch;
                    float w = 0, h = 0, sw = 0, sh = 0;
                    BenchViewSize(t.view, w, h);
                    BenchScreenSize(sw, sh);
                    r.phase = int32_t(TouchPhase::kMoved);
                    r.rawPositionX = t.locationX;
                    r.rawPositionY = t.locationY;
                    // Scales from view to screen and flips y: (61, 1) becomes 61 / 320 * 640 = 122
                    // and (1 - 1 / 480) * 960 = 958.
                    r.positionX = t.locationX / w * sw;
                    r.positionY = (1.0f - t.locationY / h) * sh;
                    BenchViewSize(t.view, w, h);
                    BenchScreenSize(sw, sh);
                    // The previous position goes through the same conversion, so the difference is
                    // in screen pixels: 122 - 120 = 2 for a finger that moved by 1.
                    r.positionDeltaX = r.positionX - t.previousX / w * sw;
                    r.positionDeltaY = r.positionY - (1.0f - t.previousY / h) * sh;
                    // Must come before the slot's time is overwritten. The same event is replayed,
                    // so this is 1/60 in the first round and 0 afterwards.
                    r.timeDelta = float(t.timestamp - slots[i].timestamp);
                    slots[i].timestamp = t.timestamp;
                    r.tapCount = t.tapCount;
                    r.pressure = r.maximumPossiblePressure = 1.0f;
                    break;
                }
        size_t count = 0;
        // Packs the used slots to the front of the snapshot, copying each one whole.
        for (int i = 0; i < kFingerCount; ++i)
            if (slots[i].identity != nullptr)
                snapshot[count++] = slots[i];
        benchmark::DoNotOptimize(count);
        // Keeps the copy from being removed as unused work.
        benchmark::DoNotOptimize(snapshot[0]);
    }
}
} // namespace

BENCHMARK(BM_TouchFrame10_Engine)->Name("TouchFrame10/Engine");
BENCHMARK(BM_TouchFrame10_FlatScan)->Name("TouchFrame10/FlatScan");
BENCHMARK(BM_PrefsGetInt_Engine)->Name("PrefsGetInt/Engine");
BENCHMARK(BM_PrefsGetInt_AbslFlatHashMap)->Name("PrefsGetInt/AbslFlatHashMap");
BENCHMARK(BM_PrefsSync500_Engine)->Name("PrefsSync500/Engine");
BENCHMARK_TEMPLATE(BM_PrefsSync500_RapidJsonWriteRename, false)->Name("PrefsSync500/RapidJsonWriteRename");
BENCHMARK_TEMPLATE(BM_PrefsSync500_RapidJsonWriteRename, true)
    ->Name("PrefsSync500/RapidJsonWriteRenameFsync");

BENCHMARK_MAIN();
