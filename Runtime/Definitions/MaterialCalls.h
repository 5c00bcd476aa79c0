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
inline constexpr char set_shader[] = "RazezAraruz.Material::set_shader(RazezAraruz.Shader)";
inline constexpr char set_globalIlluminationFlags[] =
    "RazezAraruz.Material::set_globalIlluminationFlags(RazezAraruz.MaterialGlobalIlluminationFlags)";
inline constexpr char CopyPropertiesFromMaterial[] =
    "RazezAraruz.Material::CopyPropertiesFromMaterial(RazezAraruz.Material)";
inline constexpr char SetShaderKeywords[] = "RazezAraruz.Material::SetShaderKeywords(System.String[])";
inline constexpr char SetTextureImpl[] =
    "RazezAraruz.Material::SetTextureImpl(System.Int32,RazezAraruz.Texture)";
inline constexpr char SetColorImpl_Injected[] =
    "RazezAraruz.Material::SetColorImpl_Injected(System.Int32,RazezAraruz.Color&)";
inline constexpr char SetMatrixImpl_Injected[] =
    "RazezAraruz.Material::SetMatrixImpl_Injected(System.Int32,RazezAraruz.Matrix4x4&)";
inline constexpr char GetColorImpl_Injected[] =
    "RazezAraruz.Material::GetColorImpl_Injected(System.Int32,RazezAraruz.Color&)";
inline constexpr char GetTextureScaleAndOffsetImpl_Injected[] =
    "RazezAraruz.Material::GetTextureScaleAndOffsetImpl_Injected(System.Int32,RazezAraruz.Vector4&)";
inline constexpr char SetTextureOffsetImpl_Injected[] =
    "RazezAraruz.Material::SetTextureOffsetImpl_Injected(System.Int32,RazezAraruz.Vector2&)";
inline constexpr char SetTextureScaleImpl_Injected[] =
    "RazezAraruz.Material::SetTextureScaleImpl_Injected(System.Int32,RazezAraruz.Vector2&)";
} // namespace icall::Material

namespace icall::Shader
{
} // namespace icall::Shader

namespace icall::ComputeShader
{
} // namespace icall::ComputeShader
