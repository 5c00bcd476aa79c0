#pragma once

// The signature texts of the internal calls ImmediateGraphicsScriptBindings.cpp (Runtime/Export)
// answers: RazezAraruz.Graphics' render-target calls, blit and GUI-space texture drawing, RazezAraruz.GL,
// RazezAraruz.RenderTexture's active target and render buffers, Texture2D's graphics-format creation and
// block pixel calls, and RazezAraruz.Gizmos' shapes (which the player does not draw). Constants only.

namespace icall::Graphics
{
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
