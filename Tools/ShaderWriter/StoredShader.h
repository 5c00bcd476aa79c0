#pragma once
// A described shader as player data holds it: its programs built into a blob table, written as a
// stored shader and read back the way player data is read, then woken. For programs that draw
// through real shader objects without a data folder (tests on a driver, benchmarks).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

// The built asset written and read back, then woken; null when its programs do not make a blob
// table.
inline Shader* LoadShaderAssetAsStored(const DescribedShaderAsset& asset)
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

// The description at `path` (its program files beside it) read, built and loaded as above (the
// caller checks IsSupported); null when it does not parse (`error` says why) or does not build.
inline Shader* LoadDescribedShaderAsStored(const std::string& path, std::string* error = nullptr)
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
    std::string parseError;
    if (!ParseShaderDescription(json, ShaderFileLoaderBeside(path), asset, parseError))
    {
        if (error != nullptr)
            *error = parseError;
        return nullptr;
    }
    return LoadShaderAssetAsStored(asset);
}
