// The event archive's saves against plain file writes, in one run on the same machine.
// ArchiveSave1000/Engine: 1,000 events queued on an archive with blocks of 30, every block closed
// and saved (its "s" and "e" files each replaced through a temporary file, fsync and rename, then
// the block folder synced), ended by Stop on the archive and the scheduler. ArchiveSave1000/
// PlainFiles: the same lines by fwrite into one temporary file per block, fsync and rename. Both
// write into a fresh folder under /tmp each iteration.
// DispatchBody30/Engine: the dispatcher's format-1 body of a 30-item block (session header, events
// array) and its "data_block_id" hash; DispatchBody30/RapidJsonWriter: the same body by RapidJSON's
// writer (the items and header as raw values) and the same hash. Runs standalone:
// `bench_cloud --benchmark_repetitions=5`; compare the medians.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Modules/CloudWebServices/Public/CloudJobScheduler.h"
#include "Modules/CloudWebServices/Public/DataDispatcher.h"
#include "Modules/CloudWebServices/Public/EventArchive.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/PublishedHashes.h"

using namespace RazezAraruz::CloudWebService;

namespace
{
constexpr int kEvents = 1000;
constexpr uint32_t kPerBlock = 30;

std::vector<std::string> EventTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kEvents; ++i)
        texts.push_back("{\"type\":\"custom.v1\",\"msg\":{\"n\":" + std::to_string(i) +
                        ",\"name\":\"level_complete\",\"ts\":1700000000000}}");
    return texts;
}

std::string FreshFolder()
{
    char pattern[] = "/tmp/bench-cloud-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    return pattern;
}

void ArchiveSave1000Engine(benchmark::State& state)
{
    JobSystemCreate();
    const std::vector<std::string> texts = EventTexts();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        CloudJobScheduler scheduler;
        EventArchive archive;
        scheduler.Start();
        archive.Initialize(folder, &scheduler);
        archive.Start("{\"sessionid\":\"bench\"}", kPerBlock, 1000);
        for (const std::string& text : texts)
        {
            EventItem* item = EventItem::Create(text, 0, kEventItemPlain);
            archive.QueueEvent(item);
            item->Release();
        }
        archive.Stop();
        scheduler.Stop();
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    JobSystemStop();
    JobSystemDestroy();
}

void ArchiveSave1000PlainFiles(benchmark::State& state)
{
    const std::vector<std::string> texts = EventTexts();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        for (size_t first = 0, block = 0; first < texts.size(); first += kPerBlock, ++block)
        {
            const std::string target = folder + "/" + std::to_string(block);
            const std::string temporary = target + ".tmp";
            FILE* file = std::fopen(temporary.c_str(), "wb");
            for (size_t i = first; i < texts.size() && i < first + kPerBlock; ++i)
            {
                std::fwrite(texts[i].data(), 1, texts[i].size(), file);
                std::fputc('\n', file);
            }
            std::fflush(file);
            fsync(fileno(file));
            std::fclose(file);
            std::rename(temporary.c_str(), target.c_str());
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
// One file of a block replaced durably: a temporary file written, flushed and synced, then renamed.
void ReplaceDurably(const std::string& target, const std::string& bytes)
{
    const std::string temporary = target + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
    std::rename(temporary.c_str(), target.c_str());
}

// The archive's own durability by plain calls: a folder per block, its session and event files each
// replaced durably, then the folder synced.
void ArchiveSave1000PlainFilesSameSyncs(benchmark::State& state)
{
    const std::vector<std::string> texts = EventTexts();
    const std::string session = "{\"sessionid\":\"bench\"}";
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        for (size_t first = 0, block = 0; first < texts.size(); first += kPerBlock, ++block)
        {
            const std::string blockFolder = folder + "/" + std::to_string(block);
            mkdir(blockFolder.c_str(), 0755);
            std::string lines;
            for (size_t i = first; i < texts.size() && i < first + kPerBlock; ++i)
            {
                lines += texts[i];
                lines += '\n';
            }
            ReplaceDurably(blockFolder + "/s", session);
            ReplaceDurably(blockFolder + "/e", lines);
            const int directory = open(blockFolder.c_str(), O_RDONLY | O_DIRECTORY);
            fsync(directory);
            close(directory);
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
const char kBenchHeader[] = "{\"sessionid\":\"bench\",\"platform\":\"linux\"}";

// A block of 30 items loaded from a folder written once.
struct LoadedBlock
{
    std::string folder = FreshFolder();
    EventBlock block;
    LoadedBlock()
    {
        const std::vector<std::string> texts = EventTexts();
        const std::string name = MakeBlockFolderName(uint64_t(1700000000) * kBlockIdTimeFactor, kBenchHeader);
        std::filesystem::create_directories(folder + "/" + name);
        FILE* events = std::fopen((folder + "/" + name + "/e").c_str(), "wb");
        for (uint32_t i = 0; i < kPerBlock; ++i)
            std::fprintf(events, "%s\n", texts[i].c_str());
        std::fclose(events);
        FILE* session = std::fopen((folder + "/" + name + "/s").c_str(), "wb");
        std::fputs(kBenchHeader, session);
        std::fclose(session);
        char buffer[2048];
        block.SetFolder(folder);
        if (!block.Load(name, buffer, sizeof buffer) || block.GetItems().size() != kPerBlock)
            std::abort();
    }
    ~LoadedBlock()
    {
        block.Reset();
        std::filesystem::remove_all(folder);
    }
};

void DispatchBody30Engine(benchmark::State& state)
{
    LoadedBlock loaded;
    DispatchConfig config;
    config.endpoint1 = "http://127.0.0.1/one";
    DispatchRequest request;
    for (auto _ : state)
    {
        BuildDispatchRequest(loaded.block, kPerBlock, config, request);
        std::string id = DataBlockIdOf(request.body);
        benchmark::DoNotOptimize(id);
    }
}

void DispatchBody30RapidJsonWriter(benchmark::State& state)
{
    LoadedBlock loaded;
    const std::string header = kBenchHeader;
    bool checked = false;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("header");
        writer.RawValue(header.data(), header.size(), rapidjson::kObjectType);
        writer.Key("events");
        writer.StartArray();
        for (const EventItem* item : loaded.block.GetItems())
            writer.RawValue(item->text.data(), item->text.size(), rapidjson::kObjectType);
        writer.EndArray();
        writer.EndObject();
        if (!checked)
        {
            // Both sides build the same bytes.
            DispatchConfig config;
            DispatchRequest request;
            BuildDispatchRequest(loaded.block, kPerBlock, config, request);
            if (request.body != std::string(buffer.GetString(), buffer.GetSize()))
                std::abort();
            checked = true;
        }
        uint64_t hash[2] = {0, 0};
        SpookyHashV2Hash128(buffer.GetString(), buffer.GetSize(), &hash[0], &hash[1]);
        benchmark::DoNotOptimize(hash);
    }
}
} // namespace

BENCHMARK(DispatchBody30Engine)->Name("DispatchBody30/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(DispatchBody30RapidJsonWriter)
    ->Name("DispatchBody30/RapidJsonWriter")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ArchiveSave1000Engine)
    ->Name("ArchiveSave1000/Engine")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ArchiveSave1000PlainFiles)
    ->Name("ArchiveSave1000/PlainFiles")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ArchiveSave1000PlainFilesSameSyncs)
    ->Name("ArchiveSave1000/PlainFilesSameSyncs")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
