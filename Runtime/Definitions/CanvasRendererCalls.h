#pragma once

// The signature texts of the internal calls CanvasRendererIcalls.cpp answers, one per engine-backed
// member of RazezAraruz.CanvasRenderer (the UI module): the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::CanvasRenderer
{
inline constexpr char SetColor_Injected[] =
    "RazezAraruz.CanvasRenderer::SetColor_Injected(RazezAraruz.Color&)";
inline constexpr char GetColor_Injected[] =
    "RazezAraruz.CanvasRenderer::GetColor_Injected(RazezAraruz.Color&)";
inline constexpr char EnableRectClipping_Injected[] =
    "RazezAraruz.CanvasRenderer::EnableRectClipping_Injected(RazezAraruz.Rect&)";
inline constexpr char DisableRectClipping[] = "RazezAraruz.CanvasRenderer::DisableRectClipping()";
inline constexpr char set_hasPopInstruction[] =
    "RazezAraruz.CanvasRenderer::set_hasPopInstruction(System.Boolean)";
inline constexpr char get_materialCount[] = "RazezAraruz.CanvasRenderer::get_materialCount()";
inline constexpr char set_materialCount[] = "RazezAraruz.CanvasRenderer::set_materialCount(System.Int32)";
inline constexpr char set_popMaterialCount[] =
    "RazezAraruz.CanvasRenderer::set_popMaterialCount(System.Int32)";
inline constexpr char get_absoluteDepth[] = "RazezAraruz.CanvasRenderer::get_absoluteDepth()";
inline constexpr char get_hasMoved[] = "RazezAraruz.CanvasRenderer::get_hasMoved()";
inline constexpr char get_cull[] = "RazezAraruz.CanvasRenderer::get_cull()";
inline constexpr char set_cull[] = "RazezAraruz.CanvasRenderer::set_cull(System.Boolean)";
inline constexpr char SetMaterial[] =
    "RazezAraruz.CanvasRenderer::SetMaterial(RazezAraruz.Material,System.Int32)";
inline constexpr char SetPopMaterial[] =
    "RazezAraruz.CanvasRenderer::SetPopMaterial(RazezAraruz.Material,System.Int32)";
inline constexpr char GetMaterial[] = "RazezAraruz.CanvasRenderer::GetMaterial(System.Int32)";
inline constexpr char SetTexture[] = "RazezAraruz.CanvasRenderer::SetTexture(RazezAraruz.Texture)";
inline constexpr char SetAlphaTexture[] = "RazezAraruz.CanvasRenderer::SetAlphaTexture(RazezAraruz.Texture)";
inline constexpr char SetMesh[] = "RazezAraruz.CanvasRenderer::SetMesh(RazezAraruz.Mesh)";
inline constexpr char Clear[] = "RazezAraruz.CanvasRenderer::Clear()";
inline constexpr char SplitUIVertexStreamsInternal[] =
    "RazezAraruz.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,"
    "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)";
inline constexpr char SplitIndicesStreamsInternal[] =
    "RazezAraruz.CanvasRenderer::SplitIndicesStreamsInternal(System.Object,System.Object)";
inline constexpr char CreateUIVertexStreamInternal[] =
    "RazezAraruz.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,"
    "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)";
} // namespace icall::CanvasRenderer
