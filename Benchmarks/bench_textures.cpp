// 2D textures. LoadTexture1024 reads a 1024 x 1024 RGBA32 texture with its mips through the
// type-checked reader from its stored form in memory, beside /Memcpy of the same pixel bytes (the
// floor any read has to pay). GetPixels32_1024 reads the top level as Color32 beside /Memcpy of its
// bytes. The asynchronous upload rows are not here: that manager is not built yet.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/BenchRandomBytes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
constexpr int kSide = 1024;

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(
        ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

struct StoredTexture
{
    Texture2D* source = nullptr;
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemDefault};

    StoredTexture()
    {
        source = NewTexture();
        source->InitTexture(kSide, kSide, kTexFormatRGBA32, kTexCreateMipChain, 1, -1);
        std::vector<uint8_t> random(source->GetSharedData()->imageData.size());
        FillXorShiftBytes(random, 2463534242u, 5);
        std::memcpy(source->GetSharedData()->imageData.data(), random.data(), random.size());
        WriteObjectToMemory(*source, bytes, 0);
        BuildObjectTypeTree(*source, tree, 0);
    }
};

StoredTexture& Stored()
{
    static StoredTexture stored;
    return stored;
}

void LoadTextureEngine(benchmark::State& state)
{
    StoredTexture& stored = Stored();
    Texture2D* target = NewTexture();
    for (auto _ : state)
    {
        MemoryCacheReader backend(stored.bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(stored.tree), &backend, 0, int64_t(stored.bytes.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *target);
        benchmark::DoNotOptimize(target->GetSharedData());
    }
    if (target->GetSharedData() == nullptr)
        state.SkipWithError("the texture did not load");
    DeleteObjectInternal(target);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.source->GetCompleteImageSize()));
}

void LoadTextureMemcpy(benchmark::State& state)
{
    StoredTexture& stored = Stored();
    const size_t size = size_t(stored.source->GetCompleteImageSize());
    for (auto _ : state)
    {
        // A fresh buffer per read, as the reader makes one: allocated, not cleared.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size + 4]);
        std::memcpy(copy.get(), stored.source->GetSharedData()->imageData.data(), size);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void GetPixels32Engine(benchmark::State& state)
{
    StoredTexture& stored = Stored();
    std::vector<ColorRGBA32> pixels(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        Texture2DGetPixels32(*stored.source, 0, pixels.data(), int64_t(pixels.size()));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void GetPixels32Memcpy(benchmark::State& state)
{
    StoredTexture& stored = Stored();
    std::vector<ColorRGBA32> pixels(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        std::memcpy(pixels.data(), stored.source->GetSharedData()->imageData.data(), pixels.size() * 4);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
} // namespace

BENCHMARK(LoadTextureEngine)->Name("BM_LoadTexture1024/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadTextureMemcpy)->Name("BM_LoadTexture1024/Memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK(GetPixels32Engine)->Name("BM_GetPixels32_1024/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(GetPixels32Memcpy)->Name("BM_GetPixels32_1024/Memcpy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    InitializeAllRuntimeTypes();
    return RunSelectedBenchmarks(argc, argv);
}
