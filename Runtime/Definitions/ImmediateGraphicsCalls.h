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
inline constexpr char Internal_DrawMeshNow1_Injected[] =
    "RazezAraruz.Graphics::Internal_DrawMeshNow1_Injected(RazezAraruz.Mesh,System.Int32,RazezAraruz.Vector3&,"
    "RazezAraruz.Quaternion&)";
inline constexpr char Internal_DrawMeshNow2_Injected[] =
    "RazezAraruz.Graphics::Internal_DrawMeshNow2_Injected(RazezAraruz.Mesh,System.Int32,RazezAraruz.Matrix4x4&)";
inline constexpr char Blit2[] = "RazezAraruz.Graphics::Blit2(RazezAraruz.Texture,RazezAraruz.RenderTexture)";
inline constexpr char Internal_DrawTexture[] =
    "RazezAraruz.Graphics::Internal_DrawTexture(RazezAraruz.Internal_DrawTextureArguments&)";
} // namespace icall::Graphics

namespace icall::GL
{
inline constexpr char GLClear_Injected[] =
    "RazezAraruz.GL::GLClear_Injected(System.Boolean,System.Boolean,RazezAraruz.Color&,System.Single)";
inline constexpr char GetGPUProjectionMatrix_Injected[] =
    "RazezAraruz.GL::GetGPUProjectionMatrix_Injected(RazezAraruz.Matrix4x4&,System.Boolean,"
    "RazezAraruz.Matrix4x4&)";
} // namespace icall::GL

namespace icall::Gizmos
{
inline constexpr char DrawWireSphere_Injected[] =
    "RazezAraruz.Gizmos::DrawWireSphere_Injected(RazezAraruz.Vector3&,System.Single)";
inline constexpr char DrawSphere_Injected[] = "RazezAraruz.Gizmos::DrawSphere_Injected(RazezAraruz.Vector3&,System.Single)";
inline constexpr char DrawWireCube_Injected[] =
    "RazezAraruz.Gizmos::DrawWireCube_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char DrawCube_Injected[] = "RazezAraruz.Gizmos::DrawCube_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char DrawMesh_Injected[] =
    "RazezAraruz.Gizmos::DrawMesh_Injected(RazezAraruz.Mesh,System.Int32,RazezAraruz.Vector3&,RazezAraruz.Quaternion&,"
    "RazezAraruz.Vector3&)";
inline constexpr char DrawWireMesh_Injected[] =
    "RazezAraruz.Gizmos::DrawWireMesh_Injected(RazezAraruz.Mesh,System.Int32,RazezAraruz.Vector3&,"
    "RazezAraruz.Quaternion&,RazezAraruz.Vector3&)";
inline constexpr char set_matrix_Injected[] = "RazezAraruz.Gizmos::set_matrix_Injected(RazezAraruz.Matrix4x4&)";
} // namespace icall::Gizmos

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
