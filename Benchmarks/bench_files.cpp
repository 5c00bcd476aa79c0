// File-layer reads against plain baselines in the same run:
// - CachedRead4B: 16M 4-byte reads through a CachedReader over blocks in memory (Engine) against the same
//   reads from a raw pointer (RawPointer).
// - Sequential64M: a 64 MiB file block by block through FileCacherRead with the serialized-file reader's
//   7168-byte blocks, read-ahead on (Engine) and off (Engine/NoReadAhead), against pread of the same
//   chunks (Pread).
// - ArchiveRead: see below.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRandomBytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <lz4.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/ArchiveStorageFormat.h"
#include "Runtime/File/ArchiveStorageReader.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/MemoryCacherReadBlocks.h"
#include "Tools/ArchiveWriter/ArchiveWriter.h"

namespace
{
// Four bytes per read makes one pass 64 MiB, the same amount as kFileSize.
constexpr size_t kReadCount = size_t(16) << 20;
constexpr size_t kMemoryBlock = 4096;
constexpr size_t kFileSize = size_t(64) << 20;
// Does not divide kFileSize: 9362 full blocks reach byte 67106816, and a last block of 2048 bytes
// makes 9363.
constexpr size_t kFileBlock = 7168;

struct MemoryBlocks
{
    std::vector<uint8_t> bytes;
    // Points into bytes, one entry per kMemoryBlock (16384 in all), so bytes must not be resized
    // or reallocated once the constructor has run.
    std::vector<const uint8_t*> blocks;
    MemoryBlocks() : bytes(kReadCount * 4)
    {
        FillXorShiftBytes(bytes, 2463534242u, 0);
        for (size_t at = 0; at < bytes.size(); at += kMemoryBlock)
            blocks.push_back(bytes.data() + at);
    }
};

MemoryBlocks& GetMemoryBlocks()
{
    // Built on first use. Both CachedRead4B cases call this before their timed loop, so they share
    // one buffer and its filling is not measured.
    static MemoryBlocks blocks;
    return blocks;
}

// Both loops stay scalar: the case measures one 4-byte read at a time, not how well a plain sum over an
// array vectorizes (the raw loop would otherwise run as 32-byte vector loads). g++ takes that as a
// function attribute, clang as a pragma on the loop itself (it has no optimize attribute).
#if defined(__clang__)
#define CACHED_READ_SCALAR
#define CACHED_READ_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#else
#define CACHED_READ_SCALAR __attribute__((optimize("no-tree-vectorize")))
#define CACHED_READ_SCALAR_LOOP
#endif

CACHED_READ_SCALAR void BM_CachedRead4B_Engine(benchmark::State& state)
{
    MemoryBlocks& m = GetMemoryBlocks();
    MemoryCacherReadBlocks backend(m.blocks.data(), m.bytes.size(), kMemoryBlock);
    for (auto _ : state)
    {
        // A fresh reader per iteration starts again at offset 0, so its set-up and End are part of
        // the measured time.
        CachedReader reader;
        reader.InitAt(&backend, 0, m.bytes.size());
        // Unsigned, so the sum may wrap around freely. It exists only to make each read's value
        // needed.
        uint32_t sum = 0;
        CACHED_READ_SCALAR_LOOP
        for (size_t i = 0; i < kReadCount; ++i)
        {
            uint32_t value;
            reader.Read(value);
            sum += value;
        }
        reader.End();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.bytes.size()));
}

CACHED_READ_SCALAR void BM_CachedRead4B_RawPointer(benchmark::State& state)
{
    MemoryBlocks& m = GetMemoryBlocks();
    for (auto _ : state)
    {
        const uint8_t* cursor = m.bytes.data();
        // Hides where the pointer came from, so the compiler cannot work out the sum once and
        // reuse it for later iterations.
        benchmark::DoNotOptimize(cursor);
        uint32_t sum = 0;
        CACHED_READ_SCALAR_LOOP
        for (size_t i = 0; i < kReadCount; ++i)
        {
            uint32_t value;
            // Copying through memcpy keeps the 4-byte load free of alignment and aliasing rules on
            // the byte buffer.
            std::memcpy(&value, cursor, 4);
            cursor += 4;
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.bytes.size()));
}

// A 64 MiB file in the temporary folder, written once and removed at exit.
struct BigFile
{
    std::string path;
    BigFile()
    {
        // A writable array, because mkstemp replaces the X characters in place. The path is
        // therefore copied only after the call.
        char pattern[] = "/tmp/bench-files-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        path = pattern;
        std::vector<uint8_t> chunk(1 << 20);
        // The cast keeps the low 8 bits: i = 8 gives 255, and i = 9 gives 286, stored as 30.
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<uint8_t>(i * 31 + 7);
        // Writes the same 1 MiB chunk 64 times. A short write counts as failure, so the file is
        // either exactly kFileSize long or the run aborts.
        for (size_t done = 0; done < kFileSize; done += chunk.size())
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                std::abort();
        close(fd);
    }
    ~BigFile() { unlink(path.c_str()); }
};

BigFile& GetBigFile()
{
    // The file is written only when a Sequential64M case runs, and its destructor removes it at
    // normal program exit.
    static BigFile file;
    return file;
}

// Every block locked in turn; one byte per cache line touched so the data is really used.
void ReadThroughCacher(benchmark::State& state, FileReadAhead readAhead)
{
    BigFile& file = GetBigFile();
    // The manager is created before the first cacher and destroyed after the last has gone out of
    // scope, with both steps outside the timed loop.
    AsyncReadManagerCreate();
    for (auto _ : state)
    {
        // Constructed anew per pass, so no block held by the cacher carries over. This matches the
        // open and close inside the Pread loop.
        FileCacherRead cacher(kMemFile, file.path.c_str(), kFileBlock, readAhead);
        uint32_t sum = 0;
        // Tests the block's start offset, so the partial last block (index 9362) is visited too.
        for (size_t block = 0; block * kFileBlock < kFileSize; ++block)
        {
            const uint8_t* start = nullptr;
            const uint8_t* end = nullptr;
            // Sets start and end to the block's bytes, which are used only until the matching
            // UnlockBlock below.
            cacher.LockBlock(block, &start, &end);
            for (const uint8_t* p = start; p < end; p += 64)
                sum += *p;
            cacher.UnlockBlock(block);
        }
        benchmark::DoNotOptimize(sum);
    }
    AsyncReadManagerDestroy();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_Sequential64M_Engine(benchmark::State& state)
{
    ReadThroughCacher(state, FileReadAhead::kOn);
}

void BM_Sequential64M_EngineNoReadAhead(benchmark::State& state)
{
    ReadThroughCacher(state, FileReadAhead::kOff);
}

void BM_Sequential64M_Pread(benchmark::State& state)
{
    BigFile& file = GetBigFile();
    std::vector<uint8_t> buffer(kFileBlock);
    for (auto _ : state)
    {
        const int fd = open(file.path.c_str(), O_RDONLY);
        uint32_t sum = 0;
        for (size_t at = 0; at < kFileSize; at += kFileBlock)
        {
            // Full blocks until the end, then 2048 bytes for the last one.
            const size_t want = std::min(kFileBlock, kFileSize - at);
            const ssize_t got = pread(fd, buffer.data(), want, static_cast<off_t>(at));
            // Same 64-byte stride as ReadThroughCacher, so both sides do equal work on the data:
            // 112 touches per full block.
            for (ssize_t i = 0; i < got; i += 64)
                sum += buffer[static_cast<size_t>(i)];
        }
        close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
} // namespace

BENCHMARK(BM_CachedRead4B_Engine)->Name("CachedRead4B/Engine");
BENCHMARK(BM_CachedRead4B_RawPointer)->Name("CachedRead4B/RawPointer");
BENCHMARK(BM_Sequential64M_Engine)->Name("Sequential64M/Engine");
BENCHMARK(BM_Sequential64M_EngineNoReadAhead)->Name("Sequential64M/Engine/NoReadAhead");
BENCHMARK(BM_Sequential64M_Pread)->Name("Sequential64M/Pread");

// Archive reads are added here below.

// ArchiveRead: every member of a 64 MiB LZ4 archive (64 members of 1 MiB, 128 KiB blocks) through one
// shared ArchiveStorageReader (Engine), against LZ4_decompress_safe over the same blocks held in
// memory (Lz4); 1 and 4 threads, each taking every n-th member or block.
namespace
{
constexpr size_t kArchiveMemberSize = size_t(1) << 20;
constexpr size_t kArchiveMemberCount = 64;

struct BenchArchive
{
    std::string path;
    std::vector<uint8_t> bytes;
    // Parsed from bytes and used by the Lz4 case to find the blocks, while reader opens the file
    // at path. Both come from the same writer.
    ArchiveStorageLayout layout;
    ArchiveStorageReader* reader = nullptr;
    BenchArchive()
    {
        char pattern[] = "/tmp/bench-archive-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        // Only the unique name is needed here, as WriteFile writes by path.
        close(fd);
        path = pattern;
        static const char* const kWords[] = {"tile ",  "board ", "match ", "cascade ",
                                             "score ", "level ", "gem "};
        ArchiveWriterOptions options;
        options.blockCompression = ArchiveWriterCompression::kLz4;
        options.blockSize = 128 * 1024;
        ArchiveWriter writer(options);
        // Not reset between members, so the sequence runs on and their contents differ.
        uint32_t x = 2463534242u;
        std::string member;
        for (size_t m = 0; m < kArchiveMemberCount; ++m)
        {
            member.clear();
            while (member.size() < kArchiveMemberSize)
            {
                // One step picks both parts. For x = 0x120 the low four bits are zero, so byte
                // 0x01 is added, then word 18 % 7 = 4, "score ". The stray bytes break up the
                // otherwise repetitive text.
                NextXorShift32(x);
                if ((x & 15) == 0)
                    member.push_back(static_cast<char>(x >> 8));
                member += kWords[(x >> 4) % 7];
            }
            // The loop can overshoot by up to 8 bytes. Cutting to exactly 1 MiB keeps each member
            // a whole number of 128 KiB blocks, which perMember in BM_ArchiveRead_Lz4 relies on.
            member.resize(kArchiveMemberSize);
            writer.AddFile("member" + std::to_string(m), member);
        }
        if (!writer.Write(bytes) || !writer.WriteFile(path))
            std::abort();
        ArchiveMemoryInput input(bytes.data(), bytes.size());
        if (ReadArchiveStorageLayout(input, 0, layout) != ArchiveParseResult::kSuccess)
            std::abort();
        reader = ArchiveStorageReader::Create(kMemFile);
        if (reader->OpenArchive(FileEntry(path.c_str()), 0, false) != ArchiveParseResult::kSuccess)
            std::abort();
    }
    ~BenchArchive()
    {
        // The reader is let go before the file it opened is removed.
        reader->Release();
        unlink(path.c_str());
    }
};

BenchArchive& GetBenchArchive()
{
    // Several benchmark threads can arrive here at once. C++ lets one construct the static while
    // the others wait.
    static BenchArchive archive;
    return archive;
}

void BM_ArchiveRead_Engine(benchmark::State& state)
{
    BenchArchive& archive = GetBenchArchive();
    // Each thread has its own output buffer; only the reader is shared.
    std::vector<uint8_t> buffer(kArchiveMemberSize);
    const size_t step = static_cast<size_t>(state.threads());
    for (auto _ : state)
    {
        const dynamic_array<ArchiveStorageNode>& nodes = archive.reader->GetNodes();
        // With 4 threads, thread 1 reads members 1, 5, 9 up to 61, so each member is read once per
        // pass across the threads.
        for (size_t i = static_cast<size_t>(state.thread_index()); i < nodes.size(); i += step)
        {
            size_t got = 0;
            if (!archive.reader->ReadData(nodes[i].offset, static_cast<size_t>(nodes[i].size), buffer.data(),
                                          got))
                state.SkipWithError("archive read failed");
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    // The library adds up the threads' figures, so each reports its share: with 4 threads, 16 MiB
    // per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveMemberSize * kArchiveMemberCount) /
                            int64_t(step));
}

void BM_ArchiveRead_Lz4(benchmark::State& state)
{
    BenchArchive& archive = GetBenchArchive();
    // Holds one uncompressed block, matching the blockSize given to the writer.
    std::vector<uint8_t> buffer(128 * 1024);
    const size_t step = static_cast<size_t>(state.threads());
    const dynamic_array<ArchiveStorageBlock>& blocks = archive.layout.blocks;
    // Running sum of the compressed sizes, since blocks lie back to back. Sizes 100, 80 and 90
    // give starts 0, 100 and 180, relative to dataOffset.
    std::vector<uint64_t> starts(blocks.size());
    for (size_t i = 1; i < blocks.size(); ++i)
        starts[i] = starts[i - 1] + blocks[i - 1].compressedSize;
    // Blocks per member, so each thread decodes the blocks of its own members.
    const size_t perMember = blocks.size() / kArchiveMemberCount;
    for (auto _ : state)
    {
        for (size_t m = static_cast<size_t>(state.thread_index()); m < kArchiveMemberCount; m += step)
        {
            // With 8 blocks per member, member 5 covers blocks 40 to 47.
            for (size_t i = m * perMember; i < (m + 1) * perMember; ++i)
            {
                const char* source = reinterpret_cast<const char*>(archive.bytes.data() +
                                                                   archive.layout.dataOffset + starts[i]);
                const int n = LZ4_decompress_safe(source, reinterpret_cast<char*>(buffer.data()),
                                                  static_cast<int>(blocks[i].compressedSize),
                                                  static_cast<int>(buffer.size()));
                // LZ4 returns a negative number for malformed input, so this one comparison
                // catches both a failed decode and a wrong length.
                if (n != static_cast<int>(blocks[i].uncompressedSize))
                    state.SkipWithError("LZ4 decode failed");
                benchmark::DoNotOptimize(buffer.data());
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveMemberSize * kArchiveMemberCount) /
                            int64_t(step));
}
} // namespace

// UseRealTime bases the rates on wall-clock time, so the 1-thread and 4-thread rows show how
// throughput scales.
BENCHMARK(BM_ArchiveRead_Engine)->Name("ArchiveRead/Engine")->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ArchiveRead_Lz4)->Name("ArchiveRead/Lz4")->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();
