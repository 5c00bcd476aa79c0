#pragma once

// The signature texts of the internal calls MaterialScriptBindings.cpp and ShaderScriptBindings.cpp
// (Runtime/Export) answer, one per engine-backed member of RazezAraruz.Material, RazezAraruz.Shader
// and RazezAraruz.ComputeShader. Constants only.

namespace icall::Material
{
inline constexpr char SetShaderKeywords[] = "RazezAraruz.Material::SetShaderKeywords(System.String[])";
} // namespace icall::Material
