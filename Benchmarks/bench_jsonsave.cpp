// The JSON save kit on a 500-key file of integers and texts, against RapidJSON doing the same work:
//   SaveKey     one integer saved with the merge of the 499 other keys, into memory
//               (Engine: the writer and its merge over the old text; RapidJson: parse, put the key
//               first, write)
//   LoadAll     every entry of the file (Engine: a cached file filled from the bytes; RapidJson: a
//               document parse)
//   ReadKey     the last key's integer (Engine: a reader's seek and read; RapidJson: a parse and lookup)
//   Commit      the file written for keeps (Engine: temporary file, fsync, rename, folder fsync;
//               WriteRename: temporary file and rename without fsync), so fsync's cost shows.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Game/Save/Json/SaveKit3File.h"
#include "Game/Save/Json/SaveKit3Files.h"
#include "Game/Save/Json/SaveKit3Stream.h"

namespace
{
// Builds one 500-key JSON text in memory, times saving, loading and reading it through the save
// kit and through RapidJSON, then times writing the same bytes to disk. SaveText makes the text on
// its first call and the cases share it read-only, so the first case to run pays for it before its
// timed loop. kLastKey and kSavedKey rely on the key order that SaveText fixes. The commit cases
// also share the folder from BenchFolder and remove their own files after the loop.
constexpr int kKeys = 500;

// Serves writers and readers alike, so the text is read back under the settings it was written
// with; the memory location keeps the file system out of those timings.
SaveKit3Settings MemorySettings()
{
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kMemory;
    settings.bufferSize = 64 * 1024;
    return settings;
}

const std::vector<std::uint8_t>& SaveText()
{
    // The lambda returns a copy of the stream's bytes, so the text outlives the writer, which is
    // destroyed when the lambda ends.
    static std::vector<std::uint8_t> bytes = [] {
        std::unique_ptr<SaveKit3Writer> writer =
            SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), MemorySettings(), true, false);
        // Even keys hold integers and odd keys hold texts: key250 stores 250 * 37 = 9250, key249
        // stores "text of entry 249".
        for (int i = kKeys - 1; i >= 0; --i)
        {
            std::string key = "key" + std::to_string(i);
            if (i % 2 == 0)
                writer->Write(key, std::int32_t(i * 37));
            else
                writer->Write(key, "text of entry " + std::to_string(i));
        }
        writer->Save(false);
        return writer->Stream().Bytes();
    }();
    return bytes;
}

const char* kLastKey = "key0"; // the writer put the keys from 499 down
// An integer key near the middle: 249 keys (499 down to 251) stand before it in the old text and
// 250 after it.
const char* kSavedKey = "key250";

void BM_SaveKey_Engine(benchmark::State& state)
{
    const std::vector<std::uint8_t>& old = SaveText();
    for (auto _ : state)
    {
        std::unique_ptr<SaveKit3Writer> writer =
            SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), MemorySettings(), true, false);
        // The new value is written before the merge, so that the merge can leave out the old
        // key250 and carry over the other 499.
        writer->Write(kSavedKey, std::int32_t(7));
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(old, MemorySettings());
        writer->MergeFrom(*reader);
        writer->Save(false);
        benchmark::DoNotOptimize(writer->Stream().Bytes().data());
    }
    // Counts the old text, not the output, so both SaveKey cases report their rate against the
    // same size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * old.size()));
}

void BM_SaveKey_RapidJson(benchmark::State& state)
{
    const std::vector<std::uint8_t>& old = SaveText();
    std::string text(old.begin(), old.end());
    for (auto _ : state)
    {
        // Members moved into result can still point to text in this document's allocator, so it
        // must stay alive until result has been written.
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        rapidjson::Document result(rapidjson::kObjectType);
        auto& allocator = result.GetAllocator();
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("__type", "System.Int32,mscorlib", allocator);
        entry.AddMember("value", 7, allocator);
        result.AddMember(rapidjson::StringRef(kSavedKey), entry, allocator);
        // By index: clang's C++20 mode finds RapidJSON's iterator comparison ambiguous.
        for (rapidjson::SizeType i = 0; i < document.MemberCount(); ++i)
        {
            // AddMember moves the name and value and leaves nulls behind, so the name must be
            // compared first. The member count of document does not change, which keeps the index
            // loop valid, and 1 + 499 members end up in result.
            auto& member = document.MemberBegin()[i];
            if (std::string_view(member.name.GetString(), member.name.GetStringLength()) != kSavedKey)
                result.AddMember(member.name, member.value, allocator);
        }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        result.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * old.size()));
}

void BM_LoadAll_Engine(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = SaveText();
    for (auto _ : state)
    {
        std::unique_ptr<SaveKit3File> file = SaveKit3File::FromBytes(bytes, MemorySettings());
        benchmark::DoNotOptimize(file.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LoadAll_RapidJson(benchmark::State& state)
{
    std::string text(SaveText().begin(), SaveText().end());
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(document.MemberCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadKey_Engine(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = SaveText();
    for (auto _ : state)
    {
        std::unique_ptr<SaveKit3Reader> reader = SaveKit3Reader::Create(bytes, MemorySettings());
        benchmark::DoNotOptimize(reader->Read<std::int32_t>(kLastKey));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadKey_RapidJson(benchmark::State& state)
{
    std::string text(SaveText().begin(), SaveText().end());
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        // key0 is even and so holds an integer; GetInt on the text of an odd key would fail
        // RapidJSON's assertion.
        benchmark::DoNotOptimize(document[kLastKey]["value"].GetInt());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

std::string BenchFolder()
{
    static std::string folder = [] {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array;
        // on failure it returns null and the files go straight into /tmp.
        char pattern[] = "/tmp/bench-jsonsave-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

void BM_Commit_Engine(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = SaveText();
    const std::string path = BenchFolder() + "/commit.json";
    for (auto _ : state)
        SaveKit3WriteFileAtomically(path, bytes);
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Commit_WriteRename(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = SaveText();
    const std::string path = BenchFolder() + "/rename.json";
    // Sits in the same folder as path, so the rename stays within one file system and replaces the
    // target in one step.
    const std::string temporary = path + ".tmp";
    for (auto _ : state)
    {
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            state.SkipWithError("write failed");
        ::close(fd);
        ::rename(temporary.c_str(), path.c_str());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
} // namespace

BENCHMARK(BM_SaveKey_Engine);
BENCHMARK(BM_SaveKey_RapidJson);
BENCHMARK(BM_LoadAll_Engine);
BENCHMARK(BM_LoadAll_RapidJson);
BENCHMARK(BM_ReadKey_Engine);
BENCHMARK(BM_ReadKey_RapidJson);
// Waiting for the disk uses little CPU time, so both commit cases are measured by wall clock; CPU
// time would hide much of the cost of fsync.
BENCHMARK(BM_Commit_Engine)->UseRealTime();
BENCHMARK(BM_Commit_WriteRename)->UseRealTime();

BENCHMARK_MAIN();
