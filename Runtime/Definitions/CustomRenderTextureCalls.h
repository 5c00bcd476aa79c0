#pragma once

// The signature texts of the internal calls CustomRenderTextureScriptBindings.cpp (Runtime/Export)
// answers, one per engine-backed member of RazezAraruz.CustomRenderTexture. Constants only.

namespace icall::CustomRenderTexture
{
inline constexpr char Internal_CreateCustomRenderTexture[] =
    "RazezAraruz.CustomRenderTexture::Internal_CreateCustomRenderTexture(RazezAraruz.CustomRenderTexture)";
inline constexpr char get_material[] = "RazezAraruz.CustomRenderTexture::get_material()";
inline constexpr char set_material[] = "RazezAraruz.CustomRenderTexture::set_material(RazezAraruz.Material)";
inline constexpr char get_initializationMaterial[] =
    "RazezAraruz.CustomRenderTexture::get_initializationMaterial()";
inline constexpr char set_initializationMaterial[] =
    "RazezAraruz.CustomRenderTexture::set_initializationMaterial(RazezAraruz.Material)";
inline constexpr char get_initializationTexture[] =
    "RazezAraruz.CustomRenderTexture::get_initializationTexture()";
inline constexpr char set_initializationTexture[] =
    "RazezAraruz.CustomRenderTexture::set_initializationTexture(RazezAraruz.Texture)";
inline constexpr char get_initializationSource[] =
    "RazezAraruz.CustomRenderTexture::get_initializationSource()";
inline constexpr char set_initializationSource[] =
    "RazezAraruz.CustomRenderTexture::set_initializationSource(System.Int32)";
inline constexpr char get_updateMode[] = "RazezAraruz.CustomRenderTexture::get_updateMode()";
inline constexpr char set_updateMode[] = "RazezAraruz.CustomRenderTexture::set_updateMode(System.Int32)";
inline constexpr char get_initializationMode[] = "RazezAraruz.CustomRenderTexture::get_initializationMode()";
inline constexpr char set_initializationMode[] =
    "RazezAraruz.CustomRenderTexture::set_initializationMode(System.Int32)";
inline constexpr char get_updatePeriod[] = "RazezAraruz.CustomRenderTexture::get_updatePeriod()";
inline constexpr char set_updatePeriod[] = "RazezAraruz.CustomRenderTexture::set_updatePeriod(System.Single)";
inline constexpr char get_shaderPass[] = "RazezAraruz.CustomRenderTexture::get_shaderPass()";
inline constexpr char set_shaderPass[] = "RazezAraruz.CustomRenderTexture::set_shaderPass(System.Int32)";
inline constexpr char get_cubemapFaceMask[] = "RazezAraruz.CustomRenderTexture::get_cubemapFaceMask()";
inline constexpr char set_cubemapFaceMask[] =
    "RazezAraruz.CustomRenderTexture::set_cubemapFaceMask(System.UInt32)";
inline constexpr char get_doubleBuffered[] = "RazezAraruz.CustomRenderTexture::get_doubleBuffered()";
inline constexpr char set_doubleBuffered[] =
    "RazezAraruz.CustomRenderTexture::set_doubleBuffered(System.Boolean)";
inline constexpr char get_wrapUpdateZones[] = "RazezAraruz.CustomRenderTexture::get_wrapUpdateZones()";
inline constexpr char set_wrapUpdateZones[] =
    "RazezAraruz.CustomRenderTexture::set_wrapUpdateZones(System.Boolean)";
inline constexpr char get_updateZoneSpace[] = "RazezAraruz.CustomRenderTexture::get_updateZoneSpace()";
inline constexpr char set_updateZoneSpace[] =
    "RazezAraruz.CustomRenderTexture::set_updateZoneSpace(System.Int32)";
inline constexpr char get_initializationColor_Injected[] =
    "RazezAraruz.CustomRenderTexture::get_initializationColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_initializationColor_Injected[] =
    "RazezAraruz.CustomRenderTexture::set_initializationColor_Injected(RazezAraruz.Color&)";
inline constexpr char Update[] = "RazezAraruz.CustomRenderTexture::Update(System.Int32)";
inline constexpr char Initialize[] = "RazezAraruz.CustomRenderTexture::Initialize()";
inline constexpr char ClearUpdateZones[] = "RazezAraruz.CustomRenderTexture::ClearUpdateZones()";
inline constexpr char SetUpdateZonesInternal[] =
    "RazezAraruz.CustomRenderTexture::SetUpdateZonesInternal(RazezAraruz.CustomRenderTextureUpdateZone[])";
inline constexpr char GetUpdateZoneCount[] = "RazezAraruz.CustomRenderTexture::GetUpdateZoneCount()";
} // namespace icall::CustomRenderTexture
