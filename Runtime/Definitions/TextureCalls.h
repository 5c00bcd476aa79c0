#pragma once

// The signature texts of the internal calls TextureIcalls.cpp (Runtime/Export) answers, one per
// engine-backed member of RazezAraruz.Texture, Texture2D, Texture3D, Texture2DArray, Cubemap,
// CubemapArray and Experimental.Rendering.GraphicsFormatUtility, and
// those RenderTextureIcalls.cpp answers for RazezAraruz.RenderTexture.
// Constants only.

namespace icall::RenderTexture
{
inline constexpr char INTERNAL_CALL_GetTemporary_Internal[] =
    "RazezAraruz.RenderTexture::INTERNAL_CALL_GetTemporary_Internal(RazezAraruz.RenderTextureDescriptor&)";
} // namespace icall::RenderTexture
