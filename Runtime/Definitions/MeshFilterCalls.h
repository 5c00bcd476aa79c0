#pragma once

// The signature texts of the internal calls MeshFilterIcalls.cpp answers: the member's slot takes the
// whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::MeshFilter
{
inline constexpr char get_sharedMesh[] = "RazezAraruz.MeshFilter::get_sharedMesh()";
inline constexpr char set_sharedMesh[] = "RazezAraruz.MeshFilter::set_sharedMesh(RazezAraruz.Mesh)";
inline constexpr char get_mesh[] = "RazezAraruz.MeshFilter::get_mesh()";
inline constexpr char set_mesh[] = "RazezAraruz.MeshFilter::set_mesh(RazezAraruz.Mesh)";
} // namespace icall::MeshFilter

namespace icall::MeshRenderer
{
inline constexpr char get_additionalVertexStreams[] =
    "RazezAraruz.MeshRenderer::get_additionalVertexStreams()";
inline constexpr char set_additionalVertexStreams[] =
    "RazezAraruz.MeshRenderer::set_additionalVertexStreams(RazezAraruz.Mesh)";
} // namespace icall::MeshRenderer
