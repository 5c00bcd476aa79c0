// Property sheets and the variant cache: finding and setting vectors in a sheet of 8, 32 and 128
// vectors against an absl flat hash map from ID to offset, hashing a sheet against XXH32 of the same
// bytes, and a variant-cache hit against an absl flat hash map keyed by the 32-byte keyword set.
#include <benchmark/benchmark.h>
#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <xxhash.h>

#include <array>
#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Property IDs as a registry hands them out (dense, interleaved with other names).
int32_t IdOf(int i)
{
    // Gives 100, 103, 106 and so on, up to 481 for i = 127. The range starts above the IDs 1 and 2
    // that FillSheet uses for its float and texture, so they never collide.
    return 100 + i * 3;
}

// Puts a float before the vectors and a texture after them, so the sheet holds mixed kinds and not
// just vectors. Lane x of vector i is i, which gives the find benchmarks something to add up.
void FillSheet(ShaderPropertySheet& sheet, int count)
{
    sheet.SetFloat(1, 1.0f);
    for (int i = 0; i < count; ++i)
        sheet.SetVector(IdOf(i), float(i), 1, 2, 3);
    sheet.SetTexture(2, 11, 2);
}

// The baseline sheet. The map gives the index of a vector's first float in one flat array: vector
// 5, under ID 115, starts at 20.
struct AbslSheet
{
    absl::flat_hash_map<int32_t, uint32_t> offsets;
    std::vector<float> values;
    explicit AbslSheet(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The offset is taken before the four floats are appended, while the size still equals
            // the start of the new vector.
            offsets[IdOf(i)] = uint32_t(values.size());
            const float v[4] = {float(i), 1, 2, 3};
            values.insert(values.end(), v, v + 4);
        }
    }
};

void BM_SheetFindVector_Engine(benchmark::State& state)
{
    const int count = int(state.range(0));
    ShaderPropertySheet sheet;
    FillSheet(sheet, count);
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            // Each ID was set by FillSheet with the same count, so the result is used without a
            // null check. The lanes are raw 32-bit words, and copying the bytes reads the first
            // one as a float without breaking the aliasing rules.
            const uint32_t* lanes = sheet.GetValue(IdOf(i), ShaderPropertyKind::Vector, nullptr, nullptr);
            float x;
            std::memcpy(&x, lanes, 4);
            sum += x;
        }
        // Consuming the sum keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SheetFindVector_Absl(benchmark::State& state)
{
    const int count = int(state.range(0));
    AbslSheet sheet(count);
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto found = sheet.offsets.find(IdOf(i));
            // Reads just the x lane, as the engine case does.
            sum += sheet.values[found->second];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Overwrites vectors that already exist, so the sheet does not grow and the time is that of
// finding and copying.
void BM_SheetSetVector_Engine(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet, 32);
    const float v[4] = {4, 5, 6, 7};
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
            sheet.SetVector(IdOf(i), v, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void BM_SheetSetVector_Absl(benchmark::State& state)
{
    AbslSheet sheet(32);
    const float v[4] = {4, 5, 6, 7};
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
        {
            const auto found = sheet.offsets.find(IdOf(i));
            // Copies 16 bytes, the four floats of one vector, over an existing entry.
            std::memcpy(&sheet.values[found->second], v, 16);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void BM_SheetHash_Engine(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet, 32);
    for (auto _ : state)
    {
        // The hash is recomputed in each iteration even though the contents stay the same; GetHash
        // then reads the stored result.
        sheet.UpdateHash();
        benchmark::DoNotOptimize(sheet.GetHash());
    }
}

// Joins the sheet's names, descriptors and values into one contiguous buffer before the loop, so
// the loop times the hash alone.
void BM_SheetHash_XXH32(benchmark::State& state)
{
    ShaderPropertySheet sheet;
    FillSheet(sheet, 32);
    std::vector<uint8_t> bytes;
    auto append = [&bytes](const void* data, size_t size)
    {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + size);
    };
    // Names and descriptors are counted in 4-byte elements and scaled to bytes. The values are
    // already counted in bytes and are not.
    append(sheet.GetNames().data(), sheet.GetNames().size() * 4);
    append(sheet.GetDescriptors().data(), sheet.GetDescriptors().size() * 4);
    append(sheet.GetValues().data(), sheet.GetValues().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH32(bytes.data(), bytes.size(), 0x8F37154Bu));
}

// Hands out an empty GPU program whatever the source, so the variants can be used without a real
// graphics device.
class BenchProgramDevice : public GfxDeviceNull
{
public:
    GpuProgram* CreateGpuProgram(int, const ShaderSource&, CreateGpuProgramOutput&) override { return new GpuProgram(); }
};

// Word 3 holds i itself, which keeps the 64 requests distinct. Word 0 is i times an odd constant
// modulo 2^32, which scatters the bits: i = 1 gives 2654435761 and i = 2 gives 1013904226.
ShaderKeywordSet RequestSet(int i)
{
    ShaderKeywordSet set;
    set.words[0] = uint32_t(i) * 2654435761u;
    set.words[3] = uint32_t(i);
    return set;
}

constexpr int kRequests = 64;

void BM_VariantCacheHit_Engine(benchmark::State& state)
{
    BenchProgramDevice device;
    // The device lives on the stack, so it is uninstalled at the end of the function, after the
    // program has been released.
    SetGfxDevice(&device);
    ShaderScript::Program* program = ShaderScript::Program::Create(kMemShader, 16, 1);
    for (int v = 0; v < 16; ++v)
    {
        ShaderScript::SubProgram* sub = NEW_WITH_LABEL(ShaderScript::SubProgram, kMemShader)();
        // Sixteen variants, each with one keyword bit, from 1 for v = 0 to 0x8000 for v = 15.
        sub->keywords.words[0] = 1u << v;
        program->AddSubProgram(sub);
    }
    dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
    ShaderScript::MatchStatus status;
    // Looks each request up once before timing, so the loop finds answers that are already cached
    // and does not time the matching.
    for (int i = 0; i < kRequests; ++i)
        program->GetMatchingSubProgram(RequestSet(i), failed, status);
    for (auto _ : state)
    {
        for (int i = 0; i < kRequests; ++i)
            benchmark::DoNotOptimize(program->GetMatchingSubProgram(RequestSet(i), failed, status));
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    program->Release();
    SetGfxDevice(nullptr);
}

// The 32-byte keyword set as a map key. Equality and hash both cover the eight words, so equal
// keys hash alike.
struct SetKey
{
    std::array<uint32_t, 8> words;
    bool operator==(const SetKey& o) const { return words == o.words; }
    template <class H>
    friend H AbslHashValue(H h, const SetKey& k)
    {
        return H::combine(std::move(h), k.words);
    }
};

void BM_VariantCacheHit_Absl(benchmark::State& state)
{
    absl::flat_hash_map<SetKey, void*> cache;
    // The addresses of these ints serve as the cached pointers; they are never followed.
    int dummy[kRequests];
    for (int i = 0; i < kRequests; ++i)
    {
        SetKey key;
        std::memcpy(key.words.data(), RequestSet(i).words, 32);
        cache[key] = &dummy[i];
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kRequests; ++i)
        {
            SetKey key;
            // The key is built inside the timed loop because the engine case also builds its
            // request there.
            std::memcpy(key.words.data(), RequestSet(i).words, 32);
            benchmark::DoNotOptimize(cache.find(key)->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
} // namespace

// Each engine case is paired with a baseline run at the same count, so the two rows can be
// compared directly.
BENCHMARK(BM_SheetFindVector_Engine)->Name("BM_SheetFindVector8/Engine")->Arg(8);
BENCHMARK(BM_SheetFindVector_Absl)->Name("BM_SheetFindVector8/AbslFlatHashMap")->Arg(8);
BENCHMARK(BM_SheetFindVector_Engine)->Name("BM_SheetFindVector32/Engine")->Arg(32);
BENCHMARK(BM_SheetFindVector_Absl)->Name("BM_SheetFindVector32/AbslFlatHashMap")->Arg(32);
BENCHMARK(BM_SheetFindVector_Engine)->Name("BM_SheetFindVector128/Engine")->Arg(128);
BENCHMARK(BM_SheetFindVector_Absl)->Name("BM_SheetFindVector128/AbslFlatHashMap")->Arg(128);
BENCHMARK(BM_SheetSetVector_Engine)->Name("BM_SheetSetVector/Engine");
BENCHMARK(BM_SheetSetVector_Absl)->Name("BM_SheetSetVector/AbslFlatHashMap");
BENCHMARK(BM_SheetHash_Engine)->Name("BM_SheetHash/Engine");
BENCHMARK(BM_SheetHash_XXH32)->Name("BM_SheetHash/XXH32");
BENCHMARK(BM_VariantCacheHit_Engine)->Name("BM_VariantCacheHit/Engine");
BENCHMARK(BM_VariantCacheHit_Absl)->Name("BM_VariantCacheHit/AbslFlatHashMap");

BENCHMARK_MAIN();
