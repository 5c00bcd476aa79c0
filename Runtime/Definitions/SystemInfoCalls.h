#pragma once

// The signature texts of the internal calls SystemInfoIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::SystemInfo
{
inline constexpr char GetDeviceName[] = "RazezAraruz.SystemInfo::GetDeviceName()";
inline constexpr char GetDeviceModel[] = "RazezAraruz.SystemInfo::GetDeviceModel()";
inline constexpr char GetOperatingSystemFamily[] = "RazezAraruz.SystemInfo::GetOperatingSystemFamily()";
inline constexpr char GetGraphicsDeviceType[] = "RazezAraruz.SystemInfo::GetGraphicsDeviceType()";
inline constexpr char GetGraphicsUVStartsAtTop[] = "RazezAraruz.SystemInfo::GetGraphicsUVStartsAtTop()";
inline constexpr char GetGraphicsShaderLevel[] = "RazezAraruz.SystemInfo::GetGraphicsShaderLevel()";
inline constexpr char SupportsMotionVectors[] = "RazezAraruz.SystemInfo::SupportsMotionVectors()";
inline constexpr char Supports3DRenderTextures[] = "RazezAraruz.SystemInfo::Supports3DRenderTextures()";
inline constexpr char GetCopyTextureSupport[] = "RazezAraruz.SystemInfo::GetCopyTextureSupport()";
inline constexpr char SupportsComputeShaders[] = "RazezAraruz.SystemInfo::SupportsComputeShaders()";
inline constexpr char SupportedRenderTargetCount[] = "RazezAraruz.SystemInfo::SupportedRenderTargetCount()";
inline constexpr char UsesReversedZBuffer[] = "RazezAraruz.SystemInfo::UsesReversedZBuffer()";
inline constexpr char HasRenderTextureNative[] =
    "RazezAraruz.SystemInfo::HasRenderTextureNative(RazezAraruz.RenderTextureFormat)";
inline constexpr char SupportsTextureFormatNative[] =
    "RazezAraruz.SystemInfo::SupportsTextureFormatNative(RazezAraruz.TextureFormat)";
inline constexpr char IsFormatSupported[] =
    "RazezAraruz.SystemInfo::IsFormatSupported(RazezAraruz.Experimental.Rendering.GraphicsFormat,"
    "RazezAraruz.Experimental.Rendering.FormatUsage)";
} // namespace icall::SystemInfo
