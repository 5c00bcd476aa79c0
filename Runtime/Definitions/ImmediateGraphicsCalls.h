#pragma once

// The signature texts of the internal calls ImmediateGraphicsScriptBindings.cpp (Runtime/Export)
// answers: RazezAraruz.Graphics' render-target calls, blit and GUI-space texture drawing, RazezAraruz.GL,
// RazezAraruz.RenderTexture's active target and render buffers, Texture2D's graphics-format creation and
// block pixel calls, and RazezAraruz.Gizmos' shapes (which the player does not draw). Constants only.

namespace icall::Graphics
{
inline constexpr char Internal_SetRTSimple_Injected[] =
    "RazezAraruz.Graphics::Internal_SetRTSimple_Injected(RazezAraruz.RenderBuffer&,RazezAraruz.RenderBuffer&,"
    "System.Int32,RazezAraruz.CubemapFace,System.Int32)";
inline constexpr char Blit2[] = "RazezAraruz.Graphics::Blit2(RazezAraruz.Texture,RazezAraruz.RenderTexture)";
inline constexpr char Internal_DrawTexture[] =
    "RazezAraruz.Graphics::Internal_DrawTexture(RazezAraruz.Internal_DrawTextureArguments&)";
} // namespace icall::Graphics

namespace icall::RenderTexture
{
inline constexpr char SetActive[] = "RazezAraruz.RenderTexture::SetActive(RazezAraruz.RenderTexture)";
inline constexpr char GetActive[] = "RazezAraruz.RenderTexture::GetActive()";
inline constexpr char GetColorBuffer_Injected[] =
    "RazezAraruz.RenderTexture::GetColorBuffer_Injected(RazezAraruz.RenderBuffer&)";
inline constexpr char GetDepthBuffer_Injected[] =
    "RazezAraruz.RenderTexture::GetDepthBuffer_Injected(RazezAraruz.RenderBuffer&)";
} // namespace icall::RenderTexture

namespace icall::Texture2D
{
inline constexpr char Internal_CreateImpl[] =
    "RazezAraruz.Texture2D::Internal_CreateImpl(RazezAraruz.Texture2D,System.Int32,System.Int32,"
    "RazezAraruz.Experimental.Rendering.GraphicsFormat,RazezAraruz.Experimental.Rendering."
    "TextureCreationFlags,"
    "System.IntPtr)";
inline constexpr char SetPixelsImpl[] =
    "RazezAraruz.Texture2D::SetPixelsImpl(System.Int32,System.Int32,System.Int32,System.Int32,"
    "RazezAraruz.Color[],System.Int32,System.Int32)";
inline constexpr char LoadRawTextureDataImplArray[] =
    "RazezAraruz.Texture2D::LoadRawTextureDataImplArray(System.Byte[])";
} // namespace icall::Texture2D
