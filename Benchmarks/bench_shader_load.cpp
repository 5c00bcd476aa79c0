// Loading a stored shader: BM_ShaderBlobLoad/Engine reads a 64-variant shader from memory (the
// parsed form, its OpenGL ES 2 program chunk decompressed and indexed) and builds its runtime form
// on the null device; the baselines are a copy of the same bytes (/PlainRead) and that copy plus
// LZ4_decompress_safe of the chunk (/ReadLz4).
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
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
#include "Runtime/Shaders/Material.h"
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
        Material::RegisterMaterialClass("Core");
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
// A built material of a shader declaring count float properties, and the property IDs.
struct BuiltMaterial
{
    Material* material = nullptr;
    std::vector<int32_t> ids;
};

BuiltMaterial MakeMaterial(int count)
{
    (void)GetStored(); // the registries and the null device
    Shader* shader = NewShader();
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = ("Bench/Floats" + std::to_string(count)).c_str();
    BuiltMaterial out;
    for (int i = 0; i < count; ++i)
    {
        SerializedProperty property;
        property.m_Name = ("_Bench" + std::to_string(i)).c_str();
        property.m_Type = kSerializedPropertyFloat;
        property.m_DefValue[0] = float(i);
        parsed.m_PropInfo.m_Props.push_back(property);
        out.ids.push_back(FastPropertyNameFromString(property.m_Name.c_str()));
    }
    SerializedPass pass;
    pass.m_ProgramMask = 1u << kShaderStageVertex;
    pass.m_Programs[kShaderStageVertex].m_SubPrograms.push_back(SerializedSubProgram());
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeFromLoad(kAwakeFromCode);
    out.material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    return out;
}

void BM_MaterialGetFloat_Engine(benchmark::State& state)
{
    static std::vector<BuiltMaterial> built;
    const int count = int(state.range(0));
    BuiltMaterial* found = nullptr;
    for (BuiltMaterial& each : built)
        if (int(each.ids.size()) == count)
            found = &each;
    if (found == nullptr)
    {
        built.push_back(MakeMaterial(count));
        found = &built.back();
    }
    Material& material = *found->material;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t id : found->ids)
            sum += MaterialGetFloat(material, id);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_MaterialGetFloat_AbslFlatHash(benchmark::State& state)
{
    const int count = int(state.range(0));
    (void)GetStored();
    absl::flat_hash_map<int32_t, float> map;
    std::vector<int32_t> ids;
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = FastPropertyNameFromString(("_Bench" + std::to_string(i)).c_str());
        ids.push_back(id);
        map[id] = float(i);
    }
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
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
} // namespace


BENCHMARK(BM_ShaderBlobLoad_Engine)->Name("BM_ShaderBlobLoad/Engine");
BENCHMARK(BM_ShaderBlobLoad_PlainRead)->Name("BM_ShaderBlobLoad/PlainRead");
BENCHMARK(BM_ShaderBlobLoad_ReadLz4)->Name("BM_ShaderBlobLoad/ReadLz4");

BENCHMARK(BM_MaterialGetFloat_Engine)->Name("BM_MaterialGetFloat/Engine")->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_MaterialGetFloat_AbslFlatHash)->Name("BM_MaterialGetFloat/AbslFlatHash")->Arg(8)->Arg(32)->Arg(128);

BENCHMARK_MAIN();
