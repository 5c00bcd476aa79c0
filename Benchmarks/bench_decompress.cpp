// Block decoding through the engine's decompressors against the libraries they wrap, on the same
// 1 MiB block: BM_Lz4Block/Engine vs a direct LZ4_decompress_safe, BM_LzmaBlock/Engine vs a one-call
// LzmaDecode.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchRandomBytes.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <lz4.h>
#include <lz4hc.h>

#include "Runtime/Utilities/Decompressor.h"
#include <LzmaDec.h>
#include <LzmaEnc.h>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr size_t kBlockSize = size_t(1) << 20;

// Repeated words make the block compressible and stray bytes break up the matches. The result is
// exactly kBlockSize long, since the last word is cut off when the block fills.
Bytes MakeBlock()
{
    static const char* const kWords[] = {"tile ", "board ", "match ", "cascade ", "score ", "level ", "gem "};
    Bytes out;
    out.reserve(kBlockSize);
    // The state must start non-zero: xorshift never leaves zero.
    uint32_t x = 2463534242u;
    while (out.size() < kBlockSize)
    {
        NextXorShift32(x);
        // One value drives both choices. With x = 0x1230 the low four bits are zero, so byte 0x12
        // goes in first, then 0x123 % 7 = 4 picks "score ".
        if ((x & 15) == 0)
            out.push_back(static_cast<uint8_t>(x >> 8));
        for (const char* w = kWords[(x >> 4) % 7]; *w != 0 && out.size() < kBlockSize; ++w)
            out.push_back(static_cast<uint8_t>(*w));
    }
    return out;
}

void* PlainAlloc(void*, size_t size)
{
    return std::malloc(size);
}
void PlainFree(void*, void* address)
{
    std::free(address);
}
ISzAlloc g_PlainAllocator = {PlainAlloc, PlainFree};

struct Blocks
{
    // Member initialisers run before the constructor body, so raw is filled by the time it is
    // compressed.
    Bytes raw = MakeBlock();
    Bytes lz4;
    Bytes lzma; // properties header, then the stream

    Blocks()
    {
        // The worst-case bound leaves the compressor enough room for any input of this size.
        lz4.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(raw.size()))));
        const int n =
            LZ4_compress_HC(reinterpret_cast<const char*>(raw.data()), reinterpret_cast<char*>(lz4.data()),
                            static_cast<int>(raw.size()), static_cast<int>(lz4.size()), LZ4HC_CLEVEL_DEFAULT);
        // The decoders take the vector's size as the compressed length, so it is trimmed to the
        // bytes written; a failed compression leaves it empty.
        lz4.resize(n > 0 ? static_cast<size_t>(n) : 0);

        CLzmaEncProps props;
        LzmaEncProps_Init(&props);
        props.level = 5;
        // A dictionary as large as the block lets matches reach back to its start.
        props.dictSize = 1u << 20;
        lzma.resize(kLzmaPropertiesSize + raw.size() + raw.size() / 2 + 1024);
        SizeT propsSize = kLzmaPropertiesSize;
        // Holds the room after the header on entry and the stream's length on return.
        SizeT streamSize = lzma.size() - kLzmaPropertiesSize;
        // The 0 after propsSize asks for no end mark, so decoding ends by the output size, which
        // the cases set to the raw size.
        if (LzmaEncode(lzma.data() + kLzmaPropertiesSize, &streamSize, raw.data(), raw.size(), &props,
                       lzma.data(), &propsSize, 0, nullptr, &g_PlainAllocator, &g_PlainAllocator) != SZ_OK)
            streamSize = 0;
        lzma.resize(kLzmaPropertiesSize + streamSize);
    }
};

const Blocks& GetBlocks()
{
    // Built on the first call and shared by all four cases, which fetch it before their timed
    // loops.
    static const Blocks blocks;
    return blocks;
}

void BM_Lz4Block_Engine(benchmark::State& state)
{
    const Blocks& b = GetBlocks();
    Bytes out(b.raw.size());
    // Made outside the loop, so its construction is not timed.
    Lz4Decompressor lz4;
    for (auto _ : state)
    {
        // Both sizes are passed by address, so they are set afresh for each call.
        size_t sourceSize = b.lz4.size(), destinationSize = out.size();
        if (!lz4.DecompressMemory(b.lz4.data(), &sourceSize, out.data(), &destinationSize))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decoded bytes, not compressed ones, so LZ4 and LZMA rates can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.raw.size()));
}

void BM_Lz4Block_Lz4(benchmark::State& state)
{
    const Blocks& b = GetBlocks();
    Bytes out(b.raw.size());
    for (auto _ : state)
    {
        // The return value is the decoded length, negative for malformed input.
        if (LZ4_decompress_safe(reinterpret_cast<const char*>(b.lz4.data()),
                                reinterpret_cast<char*>(out.data()), static_cast<int>(b.lz4.size()),
                                static_cast<int>(out.size())) <= 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.raw.size()));
}

void BM_LzmaBlock_Engine(benchmark::State& state)
{
    const Blocks& b = GetBlocks();
    Bytes out(b.raw.size());
    LzmaDecompressor lzma;
    for (auto _ : state)
    {
        // Unlike the direct case, the source here includes the properties header.
        size_t sourceSize = b.lzma.size(), destinationSize = out.size();
        if (!lzma.DecompressMemory(b.lzma.data(), &sourceSize, out.data(), &destinationSize))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.raw.size()));
}

void BM_LzmaBlock_Lzma(benchmark::State& state)
{
    const Blocks& b = GetBlocks();
    Bytes out(b.raw.size());
    for (auto _ : state)
    {
        SizeT destinationSize = out.size();
        // LzmaDecode takes the header separately, so only the stream is counted. It overwrites
        // both sizes with the amounts used, hence the reset in each iteration.
        SizeT sourceSize = b.lzma.size() - kLzmaPropertiesSize;
        ELzmaStatus status;
        // Each call allocates and frees its probability tables through g_PlainAllocator, and that
        // cost is part of the timing.
        if (LzmaDecode(out.data(), &destinationSize, b.lzma.data() + kLzmaPropertiesSize, &sourceSize,
                       b.lzma.data(), kLzmaPropertiesSize, LZMA_FINISH_ANY, &status,
                       &g_PlainAllocator) != SZ_OK)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.raw.size()));
}
} // namespace

BENCHMARK(BM_Lz4Block_Engine)->Name("BM_Lz4Block/Engine");
BENCHMARK(BM_Lz4Block_Lz4)->Name("BM_Lz4Block/Lz4");
BENCHMARK(BM_LzmaBlock_Engine)->Name("BM_LzmaBlock/Engine");
BENCHMARK(BM_LzmaBlock_Lzma)->Name("BM_LzmaBlock/Lzma");

BENCHMARK_MAIN();
