#pragma once

// The signature texts of the internal calls TextureIcalls.cpp (Runtime/Export) answers, one per
// engine-backed member of RazezAraruz.Texture, Texture2D, Texture3D, Texture2DArray, Cubemap,
// CubemapArray and Experimental.Rendering.GraphicsFormatUtility, and
// those RenderTextureIcalls.cpp answers for RazezAraruz.RenderTexture.
// Constants only.

namespace icall::Texture
{
inline constexpr char set_filterMode[] = "RazezAraruz.Texture::set_filterMode(RazezAraruz.FilterMode)";
inline constexpr char set_wrapMode[] = "RazezAraruz.Texture::set_wrapMode(RazezAraruz.TextureWrapMode)";
inline constexpr char set_anisotropicFiltering[] =
    "RazezAraruz.Texture::set_anisotropicFiltering(RazezAraruz.AnisotropicFiltering)";
} // namespace icall::Texture

namespace icall::Texture2D
{
inline constexpr char SetPixels32[] =
    "RazezAraruz.Texture2D::SetPixels32(RazezAraruz.Color32[],System.Int32)";
} // namespace icall::Texture2D

namespace icall::Texture3D
{
inline constexpr char Internal_CreateImpl[] =
    "RazezAraruz.Texture3D::Internal_CreateImpl(RazezAraruz.Texture3D,System.Int32,System.Int32,System.Int32,"
    "RazezAraruz.Experimental.Rendering.GraphicsFormat,RazezAraruz.Experimental.Rendering."
    "TextureCreationFlags)";
inline constexpr char SetPixels[] = "RazezAraruz.Texture3D::SetPixels(RazezAraruz.Color[],System.Int32)";
} // namespace icall::Texture3D

namespace icall::Texture2DArray
{
inline constexpr char Internal_CreateImpl[] =
    "RazezAraruz.Texture2DArray::Internal_CreateImpl(RazezAraruz.Texture2DArray,System.Int32,System.Int32,"
    "System.Int32,RazezAraruz.Experimental.Rendering.GraphicsFormat,"
    "RazezAraruz.Experimental.Rendering.TextureCreationFlags)";
} // namespace icall::Texture2DArray

namespace icall::Cubemap
{
inline constexpr char Internal_CreateImpl[] =
    "RazezAraruz.Cubemap::Internal_CreateImpl(RazezAraruz.Cubemap,System.Int32,"
    "RazezAraruz.Experimental.Rendering.GraphicsFormat,RazezAraruz.Experimental.Rendering."
    "TextureCreationFlags,"
    "System.IntPtr)";
} // namespace icall::Cubemap

namespace icall::CubemapArray
{
inline constexpr char Internal_CreateImpl[] =
    "RazezAraruz.CubemapArray::Internal_CreateImpl(RazezAraruz.CubemapArray,System.Int32,System.Int32,"
    "RazezAraruz.Experimental.Rendering.GraphicsFormat,RazezAraruz.Experimental.Rendering."
    "TextureCreationFlags)";
} // namespace icall::CubemapArray

namespace icall::GraphicsFormatUtility
{
inline constexpr char GetGraphicsFormat_Native_TextureFormat[] =
    "RazezAraruz.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat("
    "RazezAraruz.TextureFormat,System.Boolean)";
inline constexpr char IsSRGBFormat[] =
    "RazezAraruz.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat("
    "RazezAraruz.Experimental.Rendering.GraphicsFormat)";
inline constexpr char GetRenderTextureFormat[] =
    "RazezAraruz.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat("
    "RazezAraruz.Experimental.Rendering.GraphicsFormat)";
} // namespace icall::GraphicsFormatUtility

namespace icall::RenderTexture
{
inline constexpr char Internal_Create[] =
    "RazezAraruz.RenderTexture::Internal_Create(RazezAraruz.RenderTexture)";
inline constexpr char Create[] = "RazezAraruz.RenderTexture::Create()";
inline constexpr char IsCreated[] = "RazezAraruz.RenderTexture::IsCreated()";
inline constexpr char Release[] = "RazezAraruz.RenderTexture::Release()";
inline constexpr char DiscardContents[] =
    "RazezAraruz.RenderTexture::DiscardContents(System.Boolean,System.Boolean)";
inline constexpr char get_width[] = "RazezAraruz.RenderTexture::get_width()";
inline constexpr char get_height[] = "RazezAraruz.RenderTexture::get_height()";
inline constexpr char get_format[] = "RazezAraruz.RenderTexture::get_format()";
inline constexpr char set_width[] = "RazezAraruz.RenderTexture::set_width(System.Int32)";
inline constexpr char set_height[] = "RazezAraruz.RenderTexture::set_height(System.Int32)";
inline constexpr char set_dimension[] =
    "RazezAraruz.RenderTexture::set_dimension(RazezAraruz.Rendering.TextureDimension)";
inline constexpr char set_volumeDepth[] = "RazezAraruz.RenderTexture::set_volumeDepth(System.Int32)";
inline constexpr char get_volumeDepth[] = "RazezAraruz.RenderTexture::get_volumeDepth()";
inline constexpr char get_dimension[] = "RazezAraruz.RenderTexture::get_dimension()";
inline constexpr char get_enableRandomWrite[] = "RazezAraruz.RenderTexture::get_enableRandomWrite()";
inline constexpr char set_useMipMap[] = "RazezAraruz.RenderTexture::set_useMipMap(System.Boolean)";
inline constexpr char set_autoGenerateMips[] =
    "RazezAraruz.RenderTexture::set_autoGenerateMips(System.Boolean)";
inline constexpr char SetSRGBReadWrite[] = "RazezAraruz.RenderTexture::SetSRGBReadWrite(System.Boolean)";
inline constexpr char set_enableRandomWrite[] =
    "RazezAraruz.RenderTexture::set_enableRandomWrite(System.Boolean)";
inline constexpr char set_format[] = "RazezAraruz.RenderTexture::set_format(RazezAraruz.RenderTextureFormat)";
inline constexpr char set_depth[] = "RazezAraruz.RenderTexture::set_depth(System.Int32)";
inline constexpr char INTERNAL_CALL_SetRenderTextureDescriptor[] =
    "RazezAraruz.RenderTexture::INTERNAL_CALL_SetRenderTextureDescriptor(RazezAraruz.RenderTexture,"
    "RazezAraruz.RenderTextureDescriptor&)";
inline constexpr char INTERNAL_CALL_GetDescriptor[] =
    "RazezAraruz.RenderTexture::INTERNAL_CALL_GetDescriptor(RazezAraruz.RenderTexture,"
    "RazezAraruz.RenderTextureDescriptor&)";
inline constexpr char INTERNAL_CALL_GetTemporary_Internal[] =
    "RazezAraruz.RenderTexture::INTERNAL_CALL_GetTemporary_Internal(RazezAraruz.RenderTextureDescriptor&)";
inline constexpr char ReleaseTemporary[] =
    "RazezAraruz.RenderTexture::ReleaseTemporary(RazezAraruz.RenderTexture)";
} // namespace icall::RenderTexture
