// GI data files and the store's hash sets against plain baselines in the same run:
// - ReadSystem64K: a system's four files (iws, vis, rsc, caw; about 64 KiB of payload) in a
//   temporary folder, read through the loaders and DurezGeoStream into kit records (Engine),
//   against the same fields read with std::ifstream into std::vector payloads (StdIfstream).
// - SetDifference1K: two sets of 1,000 hashes sharing half, built and compared with
//   Hash128SortedSet (Engine), against copying, sorting and std::set_difference both ways
//   (StdSetDifference).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "GIKit/GIDataWriter.h"
#include "GIKit/Records.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/GI/Enlighten/Hash128SortedSet.h"

namespace
{
// Writes one sample system to a temporary folder and removes the folder when destroyed. paths is
// filled in the order iws, vis, rsc, caw, and the StdIfstream row picks files by that index, so
// the order of kinds must not change. payloadBytes sums whole file sizes, headers included.
struct SystemFolder
{
    std::string root;
    Hash128 hash;
    size_t payloadBytes = 0;
    std::vector<std::string> paths;

    SystemFolder()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/bench-gi-data-XXXXXX";
        root = mkdtemp(pattern);
        hash.u32[0] = 0xB5;
        GIKit::SampleSystemOptions options;
        options.outputWidth = 32;
        options.outputHeight = 32;
        options.clusterCount = 64;
        const GIKit::SampleSystemFiles files = GIKit::MakeSampleSystem(options);
        const std::pair<const char*, const GIKit::ByteVector*> kinds[] = {
            {"iws.neo", &files.iws}, {"vis", &files.vis}, {"rsc.neo", &files.rsc}, {"caw", &files.caw}};
        for (const auto& kind : kinds)
        {
            // The loaders get only the root and the hash, so the files must lie at the relative
            // path made from that hash and kind.
            const core::string relative = GetGIFileRelativePath(hash, kind.first);
            const std::string path = root + "/" + relative.c_str();
            // The relative path may contain folders of its own, and fopen does not create them.
            // The slash joined in above means rfind always finds one.
            std::string dir = path.substr(0, path.rfind('/'));
            std::system(("mkdir -p '" + dir + "'").c_str());
            std::FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(kind.second->data(), 1, kind.second->size(), file);
            std::fclose(file);
            payloadBytes += kind.second->size();
            paths.push_back(path);
        }
    }
    ~SystemFolder() { std::system(("rm -rf '" + root + "'").c_str()); }
};

// The files are written on the first call, which both rows make before their loops, and removed at
// normal program exit.
SystemFolder& GetSystemFolder()
{
    static SystemFolder folder;
    return folder;
}

void BM_ReadSystem64K_Engine(benchmark::State& state)
{
    SystemFolder& folder = GetSystemFolder();
    // Installed before the first load and removed after the loop, a way out that the error path
    // also takes because it breaks instead of returning.
    InstallGIKitHooks();
    const core::string root(folder.root.c_str());
    for (auto _ : state)
    {
        GIKit::InputWorkspace* iws = nullptr;
        GIKit::PrecomputedVisibilityData* vis = nullptr;
        GIKit::RadSystemCore* rsc = nullptr;
        GIKit::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
        // The chain stops at the first loader that fails, so the pointers of the later ones stay
        // null.
        const bool ok = LoadInputWorkspaceFile(iws, root, folder.hash, kGIDataPlatformCurrent) &&
                        LoadVisibilityDataFile(vis, root, folder.hash, kGIDataPlatformCurrent) &&
                        LoadRadSystemCoreFile(rsc, root, folder.hash, kGIDataPlatformCurrent) &&
                        LoadClusterAlbedoFile(caw, root, folder.hash, kGIDataPlatformCurrent);
        if (!ok)
        {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("a GI file did not load");
            break;
        }
        benchmark::DoNotOptimize(rsc->m_RadiosityPrecomp.m_DataStart);
        // Freed in every pass, inside the timing. The baseline pays for the same step when its
        // vectors go out of scope.
        GIKit::FreeInputWorkspace(iws);
        GIKit::FreePrecomputedVisibilityData(vis);
        GIKit::FreeRadSystemCore(rsc);
        GIKit::FreeClusterAlbedoWorkspaceMaterialData(caw);
    }
    RemoveGIKitHooks();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.payloadBytes));
}

// The same fields as the readers take: magic, version, header, then each block's type, platform,
// length and payload (the core's blocks of bits 8 and 1 skipped), or the blob's length and bytes.
struct PlainBlock
{
    uint16_t type = 0, platform = 0;
    std::vector<uint8_t> payload;
};

// Bit b of skipMask skips the payload of block b: 0b1010 skips blocks 1 and 3 and reads 0 and 2. A
// skipped block still gets its type and platform, but its payload stays empty. The version is read
// only to move past it.
bool ReadPlainRecord(const std::string& path, size_t headerSize, int blocks, uint32_t skipMask,
                     std::vector<PlainBlock>& out)
{
    std::ifstream in(path, std::ios::binary);
    uint32_t magic = 0, version = 0;
    std::vector<uint8_t> header(headerSize);
    in.read(reinterpret_cast<char*>(&magic), 4);
    in.read(reinterpret_cast<char*>(&version), 4);
    in.read(reinterpret_cast<char*>(header.data()), std::streamsize(headerSize));
    out.resize(size_t(blocks));
    for (int b = 0; b < blocks; ++b)
    {
        int32_t length = 0;
        in.read(reinterpret_cast<char*>(&out[size_t(b)].type), 2);
        in.read(reinterpret_cast<char*>(&out[size_t(b)].platform), 2);
        in.read(reinterpret_cast<char*>(&length), 4);
        // Tested before the resize, because a negative length cast to size_t would ask for an
        // enormous allocation.
        if (!in || length < 0)
            return false;
        if ((skipMask >> b) & 1)
        {
            in.seekg(length, std::ios::cur);
            continue;
        }
        out[size_t(b)].payload.resize(size_t(length));
        in.read(reinterpret_cast<char*>(out[size_t(b)].payload.data()), length);
    }
    // The stream state also covers the last payload, which no test inside the loop has seen. The
    // magic is compared only here, so a wrong one still costs the full read.
    return bool(in) && magic == GIKit::kRecordMagic;
}

void BM_ReadSystem64K_StdIfstream(benchmark::State& state)
{
    SystemFolder& folder = GetSystemFolder();
    for (auto _ : state)
    {
        std::vector<PlainBlock> iws, rsc, caw;
        bool ok = ReadPlainRecord(folder.paths[0], 16, 4, 0, iws);
        {
            // The vis file is no block record: it has no magic or header, just a 32-bit length and
            // that many bytes.
            std::ifstream in(folder.paths[1], std::ios::binary);
            uint32_t length = 0;
            in.read(reinterpret_cast<char*>(&length), 4);
            std::vector<uint8_t> blob(length);
            in.read(reinterpret_cast<char*>(blob.data()), length);
            // A file shorter than its length sets the stream's fail bit, so a truncated blob
            // counts as an error.
            ok = ok && bool(in);
            benchmark::DoNotOptimize(blob.data());
        }
        // The core's header is 48 bytes, against 16 for the other two records. These sizes must
        // match the files, or every later field is read from the wrong place.
        ok = ok && ReadPlainRecord(folder.paths[2], 48, 4, 0b1010, rsc);
        ok = ok && ReadPlainRecord(folder.paths[3], 16, 2, 0, caw);
        if (!ok)
        {
            state.SkipWithError("a GI file did not read");
            break;
        }
        benchmark::DoNotOptimize(rsc[0].payload.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.payloadBytes));
}

// Draws 1,500 hashes: the first 500 go to both lists, the next 500 only to a, the last 500 only to
// b. Each list has 1,000 entries, and with distinct hashes each difference has 500.
struct HashPairs
{
    std::vector<Hash128> a, b;
    HashPairs()
    {
        // A fixed start gives the same hashes in every run. It must not be zero: shifts and xors
        // would then return zero forever.
        uint64_t state = 88172645463325252ull;
        auto next = [&]
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        for (int i = 0; i < 1500; ++i)
        {
            Hash128 h;
            // Two 64-bit draws, x before y, fill the low and high eight bytes of the 16-byte hash.
            const uint64_t x = next(), y = next();
            std::memcpy(static_cast<void*>(&h), &x, 8);
            std::memcpy(reinterpret_cast<uint8_t*>(&h) + 8, &y, 8);
            if (i < 500)
            {
                a.push_back(h);
                b.push_back(h);
            }
            else if (i < 1000)
                a.push_back(h);
            else
                b.push_back(h);
        }
        // b now starts with its own hashes and ends with the shared ones backwards, so the shared
        // half does not arrive in the same order in both sets.
        std::reverse(b.begin(), b.end());
    }
};

const HashPairs& GetHashPairs()
{
    static HashPairs pairs;
    return pairs;
}

void BM_SetDifference1K_Engine(benchmark::State& state)
{
    const HashPairs& pairs = GetHashPairs();
    dynamic_array<Hash128> onlyInB, onlyInA;
    for (auto _ : state)
    {
        // Declared inside the loop, so building and destroying the sets is timed along with the
        // comparison.
        Hash128SortedSet a, b;
        for (const Hash128& h : pairs.a)
            a.Insert(h);
        for (const Hash128& h : pairs.b)
            b.Insert(h);
        // The result for b comes before the one for a. Both have the same type, so swapping them
        // would still compile.
        Hash128SetDifference(a, b, onlyInB, onlyInA);
        benchmark::DoNotOptimize(onlyInA.data());
        benchmark::DoNotOptimize(onlyInB.data());
    }
}

void BM_SetDifference1K_StdSetDifference(benchmark::State& state)
{
    const HashPairs& pairs = GetHashPairs();
    std::vector<Hash128> onlyInB, onlyInA;
    for (auto _ : state)
    {
        // Sorting changes the vectors, so each pass works on copies and starts again from the
        // unsorted lists.
        std::vector<Hash128> a(pairs.a), b(pairs.b);
        // std::set_difference needs both ranges sorted by the comparator it is given, so the same
        // one is used in all four calls.
        std::sort(a.begin(), a.end(), Hash128LessFunction());
        std::sort(b.begin(), b.end(), Hash128LessFunction());
        // back_inserter appends, so without clearing, the results would grow with each pass. clear
        // keeps the capacity, so later passes need not allocate for them.
        onlyInA.clear();
        onlyInB.clear();
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyInA),
                            Hash128LessFunction());
        std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyInB),
                            Hash128LessFunction());
        benchmark::DoNotOptimize(onlyInA.data());
        benchmark::DoNotOptimize(onlyInB.data());
    }
}
} // namespace

BENCHMARK(BM_ReadSystem64K_Engine)->Name("BM_ReadSystem64K/Engine");
BENCHMARK(BM_ReadSystem64K_StdIfstream)->Name("BM_ReadSystem64K/StdIfstream");
BENCHMARK(BM_SetDifference1K_Engine)->Name("BM_SetDifference1K/Engine");
BENCHMARK(BM_SetDifference1K_StdSetDifference)->Name("BM_SetDifference1K/StdSetDifference");

BENCHMARK_MAIN();
