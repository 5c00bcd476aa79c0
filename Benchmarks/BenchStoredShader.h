#pragma once
// What the shader-loading benchmarks share: a shader as a player file stores it, made from a JSON
// description whose every program file holds one given text (the bytes of the object, its first
// program chunk compressed and that chunk's decompressed length), the description of a pass with
// numbered keyword variants, and a fresh Shader object. The object tables and registries must exist.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

struct BenchStoredShader
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    std::vector<uint8_t> chunk; // the first platform's compressed program chunk
    uint32_t decompressedLength = 0;
};

inline Shader* NewBenchShader()
{
    return static_cast<Shader*>(
        ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

// count variants, keyword BENCH_K<i> each, binding _Color and the two object matrices, their program
// under platformKey ("gles20", "gles30").
inline std::string DescribeBenchVariants(int count, const char* platformKey)
{
    std::string variants;
    for (int i = 0; i < count; ++i)
        variants += std::string(i == 0 ? "" : ",") + R"({ "keywords": ["BENCH_K)" + std::to_string(i) +
                    R"("], "channels": [[0, 0]], "vectors": [ { "name": "_Color", "index": 0 } ],
                       "matrices": [ { "name": "durez_ObjectToWorld", "index": 0 },
                                     { "name": "durez_MatrixVP", "index": 64 } ], ")" +
                    platformKey + R"(": "program.glsl" })";
    return variants;
}

// False when the description does not parse or its blobs cannot be built.
inline bool BuildBenchStoredShader(const std::string& json, const char* programText, BenchStoredShader& out)
{
    const ShaderFileLoader load = [programText](const std::string&, std::string& bytes, std::string&)
    {
        bytes = programText;
        return true;
    };
    DescribedShaderAsset asset;
    std::string error;
    ShaderBlobTable table;
    if (!ParseShaderDescription(json, load, asset, error) || !BuildShaderBlobTable(asset.programs, table) ||
        table.compressedLengths.empty())
        return false;
    Shader* shader = NewBenchShader();
    *shader->GetParsedForm() = asset.parsed;
    const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*shader, table, 0);
    DeleteObjectInternal(shader);
    out.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    out.chunk.assign(table.compressedBlob.begin(), table.compressedBlob.begin() + table.compressedLengths[0]);
    out.decompressedLength = table.decompressedLengths[0];
    return true;
}
