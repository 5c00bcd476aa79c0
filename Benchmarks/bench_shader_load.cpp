// Loading a stored shader: BM_ShaderBlobLoad/Engine reads a 64-variant shader from memory (the
// parsed form, and its program chunk decompressed and indexed) on the null device; the baselines are
// a copy of the same bytes (/PlainRead) and that copy plus LZ4_decompress_safe of the chunk
// (/ReadLz4). Building the runtime form and its GPU programs is measured against plain GLES calls
// by bench_shader_load_programs.
//
// Material look-ups: BM_MaterialGetFloat and BM_MaterialSetFloat read and write every float of a
// built material whose shader declares 1, 8 or 64 of them, beside an absl::flat_hash_map of the same
// IDs (find, insert_or_assign).
//
// Where ShaderBlobLoad's engine time goes (perf samples, Release; 9.6 us engine, 2.6 us ReadLz4 on
// the same run): the 64 sub-program records kept in their stored bytes and indexed (each record
// copied once and scanned for its end and keyword offset; the stored form gives no record lengths,
// so the next record's start is known only after the walk) 26%, the program chunk's LZ4
// decompression 18% (all of ReadLz4's own work), the passes' post-read (keyword sets registered,
// the name index) 10%, keyword look-ups and registration 8%, the stored strings read into engine
// strings and their copies about 12%, counts, alignment and property names 8%, the allocator 3%,
// the object table's insert and the shader's set-up and release the rest.
// The references do not parse the stored form at all (the copy and the decompression only), so they
// do less than the load must: the engine's work beyond ReadLz4's is the parse, about 73% of its
// time. Of it, the keyword sets are registered at load (keywords register in the order the stored
// passes name them, so that part cannot wait for first use: 18%), and every record's counts are
// checked before its bytes are kept (26%).
// Today (medians of 5, load average about 22): 10.4 us against ReadLz4 2.80 us, 3.72x. Of the
// engine's samples: the sub-program records kept and indexed 33%, LZ4 21%, the passes' post-read 28%
// (of it the keyword sets registered 11%), strings 8%, property names read and registered 7%: the
// parse of the stored form, with its names registered as it is read, is about 79% of the load.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <lz4.h>

#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/BenchStoredShader.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr int kVariants = 64;

const char kProgramText[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 durez_ObjectToWorld;\n"
    "uniform highp mat4 durez_MatrixVP;\n"
    "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n";

using Stored = BenchStoredShader;

const Stored& GetStored()
{
    static const Stored stored = []
    {
        // The main thread attached to the memory manager, as the player attaches it.
        MemoryManagerAttachThread(0x100000);
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterTextureClasses("Core");
        Shader::RegisterShaderClass("Core");
        Material::RegisterMaterialClass("Core");
        InitializeAllRuntimeTypes();
        CreatePropertyNameRegistry();
        RegisterBuiltinShaderKeywords();
        CreateShaderTagRegistry();
        static GfxDeviceNull device;
        SetGfxDevice(&device);

        const std::string json =
            R"({ "name": "Bench/Variants", "properties": [ { "name": "_Color", "type": "color" } ],
            "subShaders": [ { "passes": [ { "name": "P", "variants": [ )" +
            DescribeBenchVariants(kVariants, "gles20") + "] } ] } ] }";
        Stored out;
        BuildBenchStoredShader(json, kProgramText, out);
        return out;
    }();
    return stored;
}

void BM_ShaderBlobLoad_Engine(benchmark::State& state)
{
    const Stored& stored = GetStored();
    for (auto _ : state)
    {
        Shader* shader = NewBenchShader();
        ReadObjectFromMemory(*shader, stored.bytes, 0);
        benchmark::DoNotOptimize(shader->GetPlatformBlob().Bytes().data());
        DeleteObjectInternal(shader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}

void BM_ShaderBlobLoad_PlainRead(benchmark::State& state)
{
    const Stored& stored = GetStored();
    for (auto _ : state)
    {
        std::vector<uint8_t> copy(stored.bytes.begin(), stored.bytes.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}

void BM_ShaderBlobLoad_ReadLz4(benchmark::State& state)
{
    const Stored& stored = GetStored();
    for (auto _ : state)
    {
        std::vector<uint8_t> copy(stored.bytes.begin(), stored.bytes.end());
        std::vector<char> blob(stored.decompressedLength);
        const int written = LZ4_decompress_safe(reinterpret_cast<const char*>(stored.chunk.data()),
                                                blob.data(), int(stored.chunk.size()), int(blob.size()));
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
// A built material of a shader declaring count float properties (_Bench<i> = i), and their IDs.
struct BuiltMaterial
{
    Material* material = nullptr;
    std::vector<int32_t> ids;
};

Material* MakeMaterial(int count)
{
    (void)GetStored(); // the registries and the null device
    std::string properties;
    for (int i = 0; i < count; ++i)
        properties += std::string(i == 0 ? "" : ",") + R"({ "name": "_Bench)" + std::to_string(i) +
                      R"(", "type": "float", "value": )" + std::to_string(i) + " }";
    const std::string json = R"({ "name": "Bench/Floats)" + std::to_string(count) + R"(", "properties": [ )" +
                             properties + R"( ], "subShaders": [ { "passes": [ { "name": "P", "variants": [
                             { "channels": [[0, 0]], "gles20": "program.glsl" } ] } ] } ] })";
    BenchStoredShader stored;
    if (!BuildBenchStoredShader(json, kProgramText, stored))
        return nullptr;
    Shader* shader = NewBenchShader();
    if (!ReadObjectFromMemory(*shader, stored.bytes, 0))
        return nullptr;
    shader->AwakeFromLoad(kAwakeFromCode);
    return shader->IsSupported() ? MaterialCreateWithShader(shader, kMaterialInternalHideFlags) : nullptr;
}

// The material of count floats, made once per count; false (the run skipped) when its shader does
// not build or a float does not read back as declared.
bool GetMaterial(benchmark::State& state, BuiltMaterial*& out)
{
    static std::vector<BuiltMaterial> built;
    const int count = int(state.range(0));
    for (BuiltMaterial& each : built)
        if (int(each.ids.size()) == count)
            out = &each;
    if (out == nullptr)
    {
        BuiltMaterial made;
        made.material = MakeMaterial(count);
        for (int i = 0; i < count; ++i)
            made.ids.push_back(FastPropertyNameFromString(("_Bench" + std::to_string(i)).c_str()));
        built.push_back(made);
        out = &built.back();
    }
    bool valid = out->material != nullptr;
    for (int i = 0; valid && i < count; ++i)
        valid = MaterialGetFloat(*out->material, out->ids[size_t(i)]) == float(i);
    if (!valid)
        state.SkipWithError("the benchmark material does not hold its declared floats");
    return valid;
}

std::vector<int32_t> BaselineIDs(int count, absl::flat_hash_map<int32_t, float>& map)
{
    (void)GetStored();
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = FastPropertyNameFromString(("_Bench" + std::to_string(i)).c_str());
        ids.push_back(id);
        map[id] = float(i);
    }
    return ids;
}

void BM_MaterialGetFloat_Engine(benchmark::State& state)
{
    BuiltMaterial* found = nullptr;
    if (!GetMaterial(state, found))
        return;
    Material& material = *found->material;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t id : found->ids)
            sum += MaterialGetFloat(material, id);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found->ids.size()));
}

void BM_MaterialGetFloat_AbslFlatHash(benchmark::State& state)
{
    absl::flat_hash_map<int32_t, float> map;
    const std::vector<int32_t> ids = BaselineIDs(int(state.range(0)), map);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t id : ids)
        {
            const auto at = map.find(id);
            sum += at != map.end() ? at->second : 0.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}

void BM_MaterialSetFloat_Engine(benchmark::State& state)
{
    BuiltMaterial* found = nullptr;
    if (!GetMaterial(state, found))
        return;
    Material& material = *found->material;
    float value = 0.0f;
    for (auto _ : state)
    {
        for (int32_t id : found->ids)
            MaterialSetFloatProperty(material, id, value);
        value += 1.0f;
        benchmark::ClobberMemory();
    }
    // Back to the declared values for the next run.
    for (size_t i = 0; i < found->ids.size(); ++i)
        MaterialSetFloatProperty(material, found->ids[i], float(i));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found->ids.size()));
}

void BM_MaterialSetFloat_AbslFlatHash(benchmark::State& state)
{
    absl::flat_hash_map<int32_t, float> map;
    const std::vector<int32_t> ids = BaselineIDs(int(state.range(0)), map);
    float value = 0.0f;
    for (auto _ : state)
    {
        for (int32_t id : ids)
            map.insert_or_assign(id, value);
        value += 1.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}
} // namespace

BENCHMARK(BM_ShaderBlobLoad_Engine)->Name("BM_ShaderBlobLoad/Engine");
BENCHMARK(BM_ShaderBlobLoad_PlainRead)->Name("BM_ShaderBlobLoad/PlainRead");
BENCHMARK(BM_ShaderBlobLoad_ReadLz4)->Name("BM_ShaderBlobLoad/ReadLz4");

BENCHMARK(BM_MaterialGetFloat_Engine)->Name("BM_MaterialGetFloat/Engine")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_MaterialGetFloat_AbslFlatHash)
    ->Name("BM_MaterialGetFloat/AbslFlatHash")
    ->Arg(1)
    ->Arg(8)
    ->Arg(64);
BENCHMARK(BM_MaterialSetFloat_Engine)->Name("BM_MaterialSetFloat/Engine")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_MaterialSetFloat_AbslFlatHash)
    ->Name("BM_MaterialSetFloat/AbslFlatHash")
    ->Arg(1)
    ->Arg(8)
    ->Arg(64);

BENCHMARK_MAIN();
