#pragma once
// What the constant-layout analysis (ShaderAnalyzeConstantLayout) finds out about a shader's variants
// for batching draws of many materials: per variant, where the seven built-in textures and the
// material's textures bind and which buffers carry the material's and the draw's constants; per
// shader, whether every variant keeps the material's values in one "DurezPerMaterial" buffer of one
// layout (per-material compatible), the material texture table and the per-material constants.
//
// Limits: the material texture table and a variant's material texture bindings hold 64 entries; a
// shader that needs more is not per-material compatible (nothing more is added).

#include <cstdint>

#include "Runtime/Shaders/BuiltinPerDrawConstants.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int kShaderBuiltinBatchTextureCount = 7;
inline constexpr int kShaderMaterialTextureLimit = 64;

struct MaterialTextureBinding
{
    int32_t tableIndex = 0;
    int32_t textureIndex = 0;
    int32_t samplerIndex = -1;
};

// One variant's batching data (kept with its parameters).
struct SubProgramBatching
{
    // (sampler index << 16 | texture index), -1 when the texture is not used.
    int32_t builtinTextures[kShaderBuiltinBatchTextureCount] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t builtinTextureCount = 0;
    dynamic_array<MaterialTextureBinding> materialTextures{kMemShader};
    int32_t perMaterialBinding = -1;
    int32_t perDrawBinding = -1;
    bool hasPerDrawLayout = false;
    int32_t perDrawSize = 0;
    uint32_t perDrawMask = 0;
    int32_t perDrawOffsets[kBuiltinPerDrawBlockCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

    void Reset() { *this = SubProgramBatching(); }
};

struct PerMaterialConstant
{
    int32_t name = -1;
    int32_t kind = 0; // 0 scalar or vector, 1 several rows, 2 matrix
    int32_t offset = 0;
    int32_t size = 0;
    uint8_t floatTyped = 0;
};

struct MaterialTextureEntry
{
    int32_t name = -1;
    int32_t dimension = 0;
};

struct ShaderConstantLayout
{
    bool perMaterialCompatible = true;
    MaterialTextureEntry textures[kShaderMaterialTextureLimit];
    int32_t textureCount = 0;
    dynamic_array<PerMaterialConstant> constants{kMemShader}; // ascending offset after the analysis
    int32_t bufferSize = -1;
};
