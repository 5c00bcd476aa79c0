// Loading a stored shader: BM_ShaderBlobLoad/Engine reads a 64-variant shader from memory (the
// parsed form, its OpenGL ES 2 program chunk decompressed and indexed) and builds its runtime form
// on the null device; the baselines are a copy of the same bytes (/PlainRead) and that copy plus
// LZ4_decompress_safe of the chunk (/ReadLz4).
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
constexpr int kVariants = 64;

const char kProgramText[] = "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "uniform highp mat4 durez_ObjectToWorld;\n"
                            "uniform highp mat4 durez_MatrixVP;\n"
                            "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "uniform lowp vec4 _Color;\n"
                            "void main() { gl_FragColor = _Color; }\n"
                            "#endif\n";

struct Stored
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    std::vector<uint8_t> chunk; // the compressed chunk of the null device's platform
    uint32_t decompressedLength = 0;
};

Shader* NewShader()
{
    return static_cast<Shader*>(
        ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

const Stored& GetStored()
{
    static const Stored stored = [] {
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterTextureClasses("Core");
        Shader::RegisterShaderClass("Core");
        InitializeAllRuntimeTypes();
        CreatePropertyNameRegistry();
        RegisterBuiltinShaderKeywords();
        CreateShaderTagRegistry();
        static GfxDeviceNull device;
        SetGfxDevice(&device);

        std::string variants;
        for (int i = 0; i < kVariants; ++i)
            variants += std::string(i == 0 ? "" : ",") + R"({ "keywords": ["BENCH_K)" + std::to_string(i) +
                        R"("], "channels": [[0, 0]], "vectors": [ { "name": "_Color", "index": 0 } ],
                           "matrices": [ { "name": "durez_ObjectToWorld", "index": 0 },
                                         { "name": "durez_MatrixVP", "index": 64 } ],
                           "gles20": "program.glsl" })";
        const std::string json = R"({ "name": "Bench/Variants", "properties": [ { "name": "_Color", "type": "color" } ],
            "subShaders": [ { "passes": [ { "name": "P", "variants": [ )" + variants + "] } ] } ] }";
        const ShaderFileLoader load = [](const std::string&, std::string& bytes, std::string&) {
            bytes = kProgramText;
            return true;
        };
        DescribedShaderAsset asset;
        std::string error;
        ShaderBlobTable table;
        Stored out;
        if (!ParseShaderDescription(json, load, asset, error) || !BuildShaderBlobTable(asset.programs, table))
            return out;
        Shader* shader = NewShader();
        *shader->GetParsedForm() = asset.parsed;
        const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*shader, table, 0);
        DeleteObjectInternal(shader);
        out.bytes.assign(bytes.data(), bytes.data() + bytes.size());
        out.chunk.assign(table.compressedBlob.begin(), table.compressedBlob.begin() + table.compressedLengths[0]);
        out.decompressedLength = table.decompressedLengths[0];
        return out;
    }();
    return stored;
}

void BM_ShaderBlobLoad_Engine(benchmark::State& state)
{
    const Stored& stored = GetStored();
    for (auto _ : state)
    {
        Shader* shader = NewShader();
        ReadObjectFromMemory(*shader, stored.bytes, 0);
        shader->AwakeFromLoad(kAwakeFromCode);
        benchmark::DoNotOptimize(shader->GetCompiledForm());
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
        const int written = LZ4_decompress_safe(reinterpret_cast<const char*>(stored.chunk.data()), blob.data(),
                                                int(stored.chunk.size()), int(blob.size()));
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.bytes.size()));
}
} // namespace

BENCHMARK(BM_ShaderBlobLoad_Engine)->Name("BM_ShaderBlobLoad/Engine");
BENCHMARK(BM_ShaderBlobLoad_PlainRead)->Name("BM_ShaderBlobLoad/PlainRead");
BENCHMARK(BM_ShaderBlobLoad_ReadLz4)->Name("BM_ShaderBlobLoad/ReadLz4");

BENCHMARK_MAIN();
