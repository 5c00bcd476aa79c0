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
inline constexpr char get_shader[] = "RazezAraruz.Material::get_shader()";
inline constexpr char set_shader[] = "RazezAraruz.Material::set_shader(RazezAraruz.Shader)";
inline constexpr char HasProperty[] = "RazezAraruz.Material::HasProperty(System.Int32)";
inline constexpr char get_renderQueue[] = "RazezAraruz.Material::get_renderQueue()";
inline constexpr char set_renderQueue[] = "RazezAraruz.Material::set_renderQueue(System.Int32)";
inline constexpr char EnableKeyword[] = "RazezAraruz.Material::EnableKeyword(System.String)";
inline constexpr char DisableKeyword[] = "RazezAraruz.Material::DisableKeyword(System.String)";
inline constexpr char get_globalIlluminationFlags[] = "RazezAraruz.Material::get_globalIlluminationFlags()";
inline constexpr char set_globalIlluminationFlags[] =
    "RazezAraruz.Material::set_globalIlluminationFlags(RazezAraruz.MaterialGlobalIlluminationFlags)";
inline constexpr char get_passCount[] = "RazezAraruz.Material::get_passCount()";
inline constexpr char SetPass[] = "RazezAraruz.Material::SetPass(System.Int32)";
inline constexpr char CopyPropertiesFromMaterial[] =
    "RazezAraruz.Material::CopyPropertiesFromMaterial(RazezAraruz.Material)";
inline constexpr char GetShaderKeywords[] = "RazezAraruz.Material::GetShaderKeywords()";
inline constexpr char SetShaderKeywords[] = "RazezAraruz.Material::SetShaderKeywords(System.String[])";
inline constexpr char SetFloatImpl[] = "RazezAraruz.Material::SetFloatImpl(System.Int32,System.Single)";
inline constexpr char SetTextureImpl[] =
    "RazezAraruz.Material::SetTextureImpl(System.Int32,RazezAraruz.Texture)";
inline constexpr char GetFloatImpl[] = "RazezAraruz.Material::GetFloatImpl(System.Int32)";
inline constexpr char GetTextureImpl[] = "RazezAraruz.Material::GetTextureImpl(System.Int32)";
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
inline constexpr char Find[] = "RazezAraruz.Shader::Find(System.String)";
inline constexpr char get_maximumLOD[] = "RazezAraruz.Shader::get_maximumLOD()";
inline constexpr char set_maximumLOD[] = "RazezAraruz.Shader::set_maximumLOD(System.Int32)";
inline constexpr char get_isSupported[] = "RazezAraruz.Shader::get_isSupported()";
inline constexpr char PropertyToID[] = "RazezAraruz.Shader::PropertyToID(System.String)";
inline constexpr char SetGlobalFloatImpl[] =
    "RazezAraruz.Shader::SetGlobalFloatImpl(System.Int32,System.Single)";
} // namespace icall::Shader

namespace icall::ComputeShader
{
inline constexpr char FindKernel[] = "RazezAraruz.ComputeShader::FindKernel(System.String)";
inline constexpr char GetKernelThreadGroupSizes[] =
    "RazezAraruz.ComputeShader::GetKernelThreadGroupSizes(System.Int32,System.UInt32&,System.UInt32&,"
    "System.UInt32&)";
} // namespace icall::ComputeShader
