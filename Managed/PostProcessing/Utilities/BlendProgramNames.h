#pragma once
// The names of the texture blender's programs (Tools/PostProcessing/Shaders): the 2D blend program
// and the 3D blend kernels with their parameters, found by name, and the kernels' group edges (the
// dispatch covers a size with ceil(size / edge) groups in each direction).

#include <cstdint>

namespace Vantorel::Post
{
inline constexpr const char* kTextureBlendShaderName = "Vantorel/Post Texture Blend";
inline constexpr const char* kBlend3DShaderName = "Vantorel/Post Blend 3D";
inline constexpr const char* kBlend3DTextureKernel = "KBlendTextures";
inline constexpr const char* kBlend3DColorKernel = "KBlendColor";
inline constexpr const char* kBlend3DParams = "_Params";
inline constexpr const char* kBlend3DColorParam = "_Color";
inline constexpr const char* kBlend3DOutput = "_Output";
inline constexpr const char* kBlend3DFrom = "_From";
inline constexpr const char* kBlend3DTo = "_To";
inline constexpr std::uint32_t kBlend3DTextureGroupEdge = 8;
inline constexpr std::uint32_t kBlend3DColorGroupEdge = 4;
} // namespace Vantorel::Post
