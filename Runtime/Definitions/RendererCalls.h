/*
 * Each property here comes as a get_ text and a set_ text. An inline constexpr array may be
 * included by many translation units and still be one object, so the slot and the binding entry
 * can name the same constant and cannot drift apart in spelling.
 */
#pragma once

// The signature texts of the internal calls RendererIcalls.cpp answers: the member's slot takes the
// whole text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Renderer
{
inline constexpr char get_enabled[] = "RazezAraruz.Renderer::get_enabled()";
// Setters name their parameter by its managed type, so the part used for the binding's entry is
// "RazezAraruz.Renderer::set_enabled". No text gives a return type, so changing what a getter
// returns does not show up here.
inline constexpr char set_enabled[] = "RazezAraruz.Renderer::set_enabled(System.Boolean)";
inline constexpr char get_shadowCastingMode[] = "RazezAraruz.Renderer::get_shadowCastingMode()";
// Enum parameters carry the managed enum's full name, namespace included, and not the integer type
// beneath it. Moving or renaming the enum on the managed side therefore changes this text too.
inline constexpr char set_shadowCastingMode[] =
    "RazezAraruz.Renderer::set_shadowCastingMode(RazezAraruz.Rendering.ShadowCastingMode)";
inline constexpr char get_receiveShadows[] = "RazezAraruz.Renderer::get_receiveShadows()";
inline constexpr char set_receiveShadows[] = "RazezAraruz.Renderer::set_receiveShadows(System.Boolean)";
inline constexpr char get_motionVectorGenerationMode[] =
    "RazezAraruz.Renderer::get_motionVectorGenerationMode()";
inline constexpr char set_motionVectorGenerationMode[] =
    "RazezAraruz.Renderer::set_motionVectorGenerationMode(RazezAraruz.MotionVectorGenerationMode)";
inline constexpr char get_lightProbeUsage[] = "RazezAraruz.Renderer::get_lightProbeUsage()";
inline constexpr char set_lightProbeUsage[] =
    "RazezAraruz.Renderer::set_lightProbeUsage(RazezAraruz.Rendering.LightProbeUsage)";
inline constexpr char get_reflectionProbeUsage[] = "RazezAraruz.Renderer::get_reflectionProbeUsage()";
inline constexpr char set_reflectionProbeUsage[] =
    "RazezAraruz.Renderer::set_reflectionProbeUsage(RazezAraruz.Rendering.ReflectionProbeUsage)";
inline constexpr char get_sortingLayerName[] = "RazezAraruz.Renderer::get_sortingLayerName()";
inline constexpr char set_sortingLayerName[] = "RazezAraruz.Renderer::set_sortingLayerName(System.String)";
inline constexpr char get_sortingLayerID[] = "RazezAraruz.Renderer::get_sortingLayerID()";
inline constexpr char set_sortingLayerID[] = "RazezAraruz.Renderer::set_sortingLayerID(System.Int32)";
inline constexpr char get_sortingOrder[] = "RazezAraruz.Renderer::get_sortingOrder()";
inline constexpr char set_sortingOrder[] = "RazezAraruz.Renderer::set_sortingOrder(System.Int32)";
// The two literals of a split setter are joined with nothing between them, so a stray space at a
// break would become part of the signature.
inline constexpr char get_lightProbeProxyVolumeOverride[] =
    "RazezAraruz.Renderer::get_lightProbeProxyVolumeOverride()";
inline constexpr char set_lightProbeProxyVolumeOverride[] =
    "RazezAraruz.Renderer::set_lightProbeProxyVolumeOverride(RazezAraruz.GameObject)";
inline constexpr char get_probeAnchor[] = "RazezAraruz.Renderer::get_probeAnchor()";
inline constexpr char set_probeAnchor[] = "RazezAraruz.Renderer::set_probeAnchor(RazezAraruz.Transform)";
} // namespace icall::Renderer
