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
#include "Tools/ShaderWriter/StoredShader.h"

// A built shader asset written as a stored shader and read back, then woken; null when its programs
// do not make a blob table.
inline Shader* BenchLoadShaderAsset(const DescribedShaderAsset& asset)
{
    return LoadShaderAssetAsStored(asset);
}

// The read shader (the caller checks IsSupported), or null when the description does not build.
inline Shader* BenchLoadDescribedShader(const std::string& path)
{
    return LoadDescribedShaderAsStored(path);
}
