#pragma once

// The signature texts of the internal calls MaterialScriptBindings.cpp and ShaderScriptBindings.cpp
// (Runtime/Export) answer, one per engine-backed member of RazezAraruz.Material, RazezAraruz.Shader
// and RazezAraruz.ComputeShader. Constants only.

namespace icall::Material
{
inline constexpr char CreateWithShader[] =
    "RazezAraruz.Material::CreateWithShader(RazezAraruz.Material,RazezAraruz.Shader)";
inline constexpr char CreateWithMaterial[] =
    "RazezAraruz.Material::CreateWithMaterial(RazezAraruz.Material,RazezAraruz.Material)";
inline constexpr char CreateWithString[] = "RazezAraruz.Material::CreateWithString(RazezAraruz.Material)";
inline constexpr char CopyPropertiesFromMaterial[] =
    "RazezAraruz.Material::CopyPropertiesFromMaterial(RazezAraruz.Material)";
inline constexpr char SetShaderKeywords[] = "RazezAraruz.Material::SetShaderKeywords(System.String[])";
inline constexpr char SetTextureImpl[] =
    "RazezAraruz.Material::SetTextureImpl(System.Int32,RazezAraruz.Texture)";
} // namespace icall::Material
