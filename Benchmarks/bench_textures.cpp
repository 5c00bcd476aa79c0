// 2D textures. LoadTexture1024 reads a 1024 x 1024 RGBA32 texture with its mips through the
// type-checked reader from its stored form in memory, beside /Memcpy of the same pixel bytes (the
// floor any read has to pay). GetPixels32_1024 reads the top level as Color32 beside /Memcpy of its
// bytes. AsyncUpload64 uploads 64 streamed 256 x 256 RGBA32 textures through the asynchronous upload
// manager in 2 ms slices with a 4 MiB ring onto the null device (the longest step is reported as
// the counter MaxStepMs), beside /DirectReadUpload, which reads and uploads each in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchRandomBytes.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/RenderServices/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
constexpr int kSide = 1024;

// Works only once main has registered and initialised the types, so the textures are made on first
// use inside functions and not as globals. Deleting the result is up to the caller.
Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(
        ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

// Holds one texture as an object, as stored bytes and as the type tree that describes how those
// bytes are laid out. The reader walks the bytes by the tree, so both have to come from the same
// object.
struct StoredTexture
{
    Texture2D* source = nullptr;
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemDefault};

    StoredTexture()
    {
        source = NewTexture();
        // A full RGBA32 mip chain from 1024 down to 1 has 11 levels, 4,194,304 bytes at the top
        // and 5,592,404 in all.
        source->InitTexture(kSide, kSide, kTexFormatRGBA32, kTexCreateMipChain, 1, -1);
        std::vector<uint8_t> random(source->GetSharedData()->imageData.size());
        FillXorShiftBytes(random, 2463534242u, 5);
        // The pixels have to be in place before WriteObjectToMemory, which stores the object as it
        // is at that moment.
        std::memcpy(source->GetSharedData()->imageData.data(), random.data(), random.size());
        WriteObjectToMemory(*source, bytes, 0);
        BuildObjectTypeTree(*source, tree, 0);
    }
};

StoredTexture& Stored()
{
    // Built on the first call, then shared by the load and GetPixels32 rows, none of which changes
    // the source.
    static StoredTexture stored;
    return stored;
}

void LoadTextureEngine(benchmark::State& state)
{
    StoredTexture& stored = Stored();
    // One target serves all passes, so from the second pass on a read goes into a texture that has
    // already been loaded.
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
    // Counts pixel bytes rather than the stored size, so the rate is in the same unit as the
    // Memcpy row's.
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
        // Takes the first 1,048,576 x 4 = 4,194,304 bytes of the image data; the smaller mip
        // levels after them are not copied.
        std::memcpy(pixels.data(), stored.source->GetSharedData()->imageData.data(), pixels.size() * 4);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
constexpr int kStreamedCount = 64;
constexpr int kStreamedSide = 256;
// 256 x 256 x 4 = 262,144 bytes a texture. Casting the first factor keeps this product, and the
// offsets computed from it, in 64 bits.
constexpr uint64_t kStreamedBytes = uint64_t(kStreamedSide) * kStreamedSide * 4;

// 64 textures whose pixels lie one after another in a resource file of a temporary data folder.
struct StreamedTextures
{
    std::string folder;
    std::vector<Texture2D*> textures;
    // SetGfxDevice receives the address of this member, so it must outlive the uploads; Streamed()
    // keeps the whole object in static storage.
    GfxDeviceNull device;

    StreamedTextures()
    {
        // mkdtemp writes the chosen name over the X's in place, so this has to be a writable
        // array; on success it then holds the folder's path.
        char pattern[] = "/tmp/bench-textures-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        std::vector<uint8_t> bytes(kStreamedBytes * kStreamedCount);
        FillXorShiftBytes(bytes, 88675123u, 3);
        if (FILE* file = std::fopen((folder + "/resources.assets.resS").c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        SetStreamingDataFolder(folder.c_str());
        SetGfxDevice(&device);
        for (int i = 0; i < kStreamedCount; ++i)
        {
            Texture2D* texture = NewTexture();
            texture->InitTexture(kStreamedSide, kStreamedSide, kTexFormatRGBA32, 0, 1, 1);
            texture->GetStreamData().path = "resources.assets.resS";
            // Texture 3 starts at 3 x 262,144 = 786,432, right where texture 2 ends, which matches
            // the unbroken run of bytes written above.
            texture->GetStreamData().offset = uint64_t(i) * kStreamedBytes;
            texture->GetStreamData().size = uint32_t(kStreamedBytes);
            textures.push_back(texture);
        }
    }
    ~StreamedTextures()
    {
        // rmdir removes only an empty directory, so the file goes first. As the object is static,
        // this runs after main has returned.
        std::remove((folder + "/resources.assets.resS").c_str());
        rmdir(folder.c_str());
    }
};

StreamedTextures& Streamed()
{
    static StreamedTextures streamed;
    return streamed;
}

void AsyncUploadEngine(benchmark::State& state)
{
    StreamedTextures& streamed = Streamed();
    AsyncUploadManager& manager = GetAsyncUploadManager();
    std::vector<AsyncUploadHandle> handles(kStreamedCount);
    double longest = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < kStreamedCount; ++i)
            handles[size_t(i)] = UploadTextureAsync(*streamed.textures[size_t(i)], 0);
        // Only the handle queued last is polled, so the end of a pass relies on uploads finishing
        // in the order they were queued.
        while (!AsyncUploadManager::IsFinished(handles.back()))
        {
            const auto start = std::chrono::steady_clock::now();
            // The 64 textures hold 16 MiB and the 4 MiB ring has room for at most 16 of them at a
            // time, so later ones must wait for space.
            manager.AsyncResourceUpload(streamed.device, 2, 4);
            // The maximum runs over all steps of all passes in this run, including steps that find
            // nothing ready to upload.
            longest = std::max(longest,
                               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["MaxStepMs"] = longest;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamedBytes) * kStreamedCount);
}

void AsyncUploadDirect(benchmark::State& state)
{
    StreamedTextures& streamed = Streamed();
    core::string resolved;
    ResolveStreamingPath(core::string("resources.assets.resS"), resolved);
    dynamic_array<uint8_t> bytes(kMemDefault);
    for (auto _ : state)
        for (int i = 0; i < kStreamedCount; ++i)
        {
            const Texture2D& texture = *streamed.textures[size_t(i)];
            ReadStreamedResource(resolved, texture.GetStreamData().offset, kStreamedBytes, bytes);
            Texture2DUploadData upload;
            upload.textureID = texture.GetTextureID();
            // The upload borrows the buffer, and the next read overwrites it, so each texture has
            // to be uploaded before the loop moves on.
            upload.data = bytes.data();
            upload.dataSize = bytes.size();
            upload.width = upload.height = kStreamedSide;
            upload.device = &streamed.device;
            // The ids stay the same from pass to pass, so whatever an earlier pass left under this
            // id is dropped before it is uploaded again.
            streamed.device.DeleteTexture(upload.textureID);
            UploadTexture2DData(upload);
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamedBytes) * kStreamedCount);
}
} // namespace

BENCHMARK(AsyncUploadEngine)->Name("BM_AsyncUpload64/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(AsyncUploadDirect)->Name("BM_AsyncUpload64/DirectReadUpload")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTextureEngine)->Name("BM_LoadTexture1024/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadTextureMemcpy)->Name("BM_LoadTexture1024/Memcpy")->Unit(benchmark::kMicrosecond);
BENCHMARK(GetPixels32Engine)->Name("BM_GetPixels32_1024/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(GetPixels32Memcpy)->Name("BM_GetPixels32_1024/Memcpy")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The order matters: the tables and the registry come first, then the classes from base to
    // derived, and the types are initialised once all are registered. NewTexture depends on all of
    // it.
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    InitializeAllRuntimeTypes();
    AsyncReadManagerCreate(); // the engine rows read on the read thread, as the player does
    // The result is kept so that the read manager can be destroyed after the last benchmark and
    // before main returns.
    const int result = RunSelectedBenchmarks(argc, argv);
    AsyncReadManagerDestroy();
    return result;
}
