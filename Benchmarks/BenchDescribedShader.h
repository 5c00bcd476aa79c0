#pragma once
// A sample shader for the frame benchmarks: its description parsed and its programs built, written
// as a stored shader and read back the way player data is read, then woken.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

// A built shader asset written as a stored shader and read back, then woken; null when its programs
// do not make a blob table.
inline Shader* BenchLoadShaderAsset(const DescribedShaderAsset& asset)
{
    ShaderBlobTable table;
    if (!BuildShaderBlobTable(asset.programs, table))
        return nullptr;
    auto make = []
    {
        return static_cast<Shader*>(ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0,
                                                          kMemBaseObject, kCreateObjectDefault));
    };
    Shader* written = make();
    *written->GetParsedForm() = asset.parsed;
    const std::vector<uint8_t> bytes = WriteShaderObjectBytes(*written, table, 0);
    DeleteObjectInternal(written);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    Shader* shader = make();
    ReadObjectFromMemory(*shader, stored, 0);
    shader->AwakeFromLoad(kAwakeFromCode);
    return shader;
}

// The read shader (the caller checks IsSupported), or null when the description does not build.
inline Shader* BenchLoadDescribedShader(const std::string& path)
{
    std::string json;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            json.append(buffer, got);
        std::fclose(file);
    }
    DescribedShaderAsset asset;
    std::string error;
    if (!ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, error))
        return nullptr;
    return BenchLoadShaderAsset(asset);
}
