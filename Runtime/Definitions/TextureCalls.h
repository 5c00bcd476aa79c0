#pragma once

// The signature texts of the internal calls TextureIcalls.cpp (Runtime/Export) answers, one per
// engine-backed member of RazezAraruz.Texture, Texture2D, Texture3D, Texture2DArray, Cubemap,
// CubemapArray and Experimental.Rendering.GraphicsFormatUtility, and
// those RenderTextureIcalls.cpp answers for RazezAraruz.RenderTexture.
// Constants only.

namespace icall::Texture
{
inline constexpr char GetDataWidth[] = "RazezAraruz.Texture::GetDataWidth()";
inline constexpr char GetDataHeight[] = "RazezAraruz.Texture::GetDataHeight()";
inline constexpr char GetDimension[] = "RazezAraruz.Texture::GetDimension()";
inline constexpr char get_filterMode[] = "RazezAraruz.Texture::get_filterMode()";
inline constexpr char set_filterMode[] = "RazezAraruz.Texture::set_filterMode(RazezAraruz.FilterMode)";
inline constexpr char get_wrapMode[] = "RazezAraruz.Texture::get_wrapMode()";
inline constexpr char set_wrapMode[] = "RazezAraruz.Texture::set_wrapMode(RazezAraruz.TextureWrapMode)";
inline constexpr char get_anisoLevel[] = "RazezAraruz.Texture::get_anisoLevel()";
inline constexpr char set_anisoLevel[] = "RazezAraruz.Texture::set_anisoLevel(System.Int32)";
inline constexpr char get_mipMapBias[] = "RazezAraruz.Texture::get_mipMapBias()";
inline constexpr char set_mipMapBias[] = "RazezAraruz.Texture::set_mipMapBias(System.Single)";
inline constexpr char get_texelSize_Injected[] =
    "RazezAraruz.Texture::get_texelSize_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_masterTextureLimit[] = "RazezAraruz.Texture::get_masterTextureLimit()";
inline constexpr char set_masterTextureLimit[] = "RazezAraruz.Texture::set_masterTextureLimit(System.Int32)";
inline constexpr char get_anisotropicFiltering[] = "RazezAraruz.Texture::get_anisotropicFiltering()";
inline constexpr char set_anisotropicFiltering[] =
    "RazezAraruz.Texture::set_anisotropicFiltering(RazezAraruz.AnisotropicFiltering)";
} // namespace icall::Texture

namespace icall::Texture2D
{
inline constexpr char get_format[] = "RazezAraruz.Texture2D::get_format()";
inline constexpr char get_mipmapCount[] = "RazezAraruz.Texture2D::get_mipmapCount()";
inline constexpr char IsReadable[] = "RazezAraruz.Texture2D::IsReadable()";
inline constexpr char GetRawTextureData[] = "RazezAraruz.Texture2D::GetRawTextureData()";
inline constexpr char GetPixels[] =
    "RazezAraruz.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)";
inline constexpr char SetPixelImpl_Injected[] =
    "RazezAraruz.Texture2D::SetPixelImpl_Injected(System.Int32,System.Int32,System.Int32,RazezAraruz.Color&)";
inline constexpr char GetPixelImpl_Injected[] =
    "RazezAraruz.Texture2D::GetPixelImpl_Injected(System.Int32,System.Int32,System.Int32,System.Int32,"
    "RazezAraruz.Color&)";
inline constexpr char GetPixelBilinearImpl_Injected[] =
    "RazezAraruz.Texture2D::GetPixelBilinearImpl_Injected(System.Int32,System.Single,System.Single,"
    "RazezAraruz.Color&)";
inline constexpr char GetPixels32[] = "RazezAraruz.Texture2D::GetPixels32(System.Int32)";
inline constexpr char SetPixels32[] =
    "RazezAraruz.Texture2D::SetPixels32(RazezAraruz.Color32[],System.Int32)";
inline constexpr char ApplyImpl[] = "RazezAraruz.Texture2D::ApplyImpl(System.Boolean,System.Boolean)";
inline constexpr char ResizeImpl[] = "RazezAraruz.Texture2D::ResizeImpl(System.Int32,System.Int32)";
inline constexpr char get_whiteTexture[] = "RazezAraruz.Texture2D::get_whiteTexture()";
inline constexpr char get_blackTexture[] = "RazezAraruz.Texture2D::get_blackTexture()";
} // namespace icall::Texture2D

namespace icall::Texture3D
{
inline constexpr char Internal_CreateImpl[] =
    "RazezAraruz.Texture3D::Internal_CreateImpl(RazezAraruz.Texture3D,System.Int32,System.Int32,System.Int32,"
    "RazezAraruz.Experimental.Rendering.GraphicsFormat,RazezAraruz.Experimental.Rendering."
    "TextureCreationFlags)";
inline constexpr char get_depth[] = "RazezAraruz.Texture3D::get_depth()";
inline constexpr char IsReadable[] = "RazezAraruz.Texture3D::IsReadable()";
inline constexpr char ApplyImpl[] = "RazezAraruz.Texture3D::ApplyImpl(System.Boolean,System.Boolean)";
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
inline constexpr char get_cubemapCount[] = "RazezAraruz.CubemapArray::get_cubemapCount()";
inline constexpr char IsReadable[] = "RazezAraruz.CubemapArray::IsReadable()";
inline constexpr char ApplyImpl[] = "RazezAraruz.CubemapArray::ApplyImpl(System.Boolean,System.Boolean)";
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
