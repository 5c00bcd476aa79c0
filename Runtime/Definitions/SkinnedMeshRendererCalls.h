#pragma once

// The signature texts of the internal calls SkinnedMeshRendererIcalls.cpp answers: the member's slot
// takes the whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter
// list (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::SkinnedMeshRenderer
{
inline constexpr char get_quality[] = "RazezAraruz.SkinnedMeshRenderer::get_quality()";
inline constexpr char set_quality[] = "RazezAraruz.SkinnedMeshRenderer::set_quality(RazezAraruz.SkinQuality)";
inline constexpr char get_updateWhenOffscreen[] =
    "RazezAraruz.SkinnedMeshRenderer::get_updateWhenOffscreen()";
inline constexpr char set_updateWhenOffscreen[] =
    "RazezAraruz.SkinnedMeshRenderer::set_updateWhenOffscreen(System.Boolean)";
inline constexpr char get_rootBone[] = "RazezAraruz.SkinnedMeshRenderer::get_rootBone()";
inline constexpr char set_rootBone[] = "RazezAraruz.SkinnedMeshRenderer::set_rootBone(RazezAraruz.Transform)";
inline constexpr char get_bones[] = "RazezAraruz.SkinnedMeshRenderer::get_bones()";
inline constexpr char set_bones[] = "RazezAraruz.SkinnedMeshRenderer::set_bones(RazezAraruz.Transform[])";
inline constexpr char get_sharedMesh[] = "RazezAraruz.SkinnedMeshRenderer::get_sharedMesh()";
inline constexpr char set_sharedMesh[] = "RazezAraruz.SkinnedMeshRenderer::set_sharedMesh(RazezAraruz.Mesh)";
inline constexpr char get_skinnedMotionVectors[] =
    "RazezAraruz.SkinnedMeshRenderer::get_skinnedMotionVectors()";
inline constexpr char set_skinnedMotionVectors[] =
    "RazezAraruz.SkinnedMeshRenderer::set_skinnedMotionVectors(System.Boolean)";
} // namespace icall::SkinnedMeshRenderer
