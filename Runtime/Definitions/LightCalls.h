#pragma once

// The signature texts of the internal calls LightIcalls.cpp answers: the member's slot takes the whole
// text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Light
{
inline constexpr char set_type[] = "RazezAraruz.Light::set_type(RazezAraruz.LightType)";
inline constexpr char set_renderMode[] = "RazezAraruz.Light::set_renderMode(RazezAraruz.LightRenderMode)";
inline constexpr char set_cookie[] = "RazezAraruz.Light::set_cookie(RazezAraruz.Texture)";
inline constexpr char set_shadows[] = "RazezAraruz.Light::set_shadows(RazezAraruz.LightShadows)";
inline constexpr char set_shadowResolution[] =
    "RazezAraruz.Light::set_shadowResolution(RazezAraruz.Rendering.LightShadowResolution)";
inline constexpr char AddCommandBufferImpl[] =
    "RazezAraruz.Light::AddCommandBufferImpl(RazezAraruz.Rendering.LightEvent,RazezAraruz.Rendering."
    "CommandBuffer,RazezAraruz.Rendering.ShadowMapPass)";
inline constexpr char RemoveCommandBufferImpl[] =
    "RazezAraruz.Light::RemoveCommandBufferImpl(RazezAraruz.Rendering.LightEvent,RazezAraruz.Rendering."
    "CommandBuffer)";
inline constexpr char RemoveCommandBuffers[] =
    "RazezAraruz.Light::RemoveCommandBuffers(RazezAraruz.Rendering.LightEvent)";
inline constexpr char GetCommandBuffers[] =
    "RazezAraruz.Light::GetCommandBuffers(RazezAraruz.Rendering.LightEvent)";
} // namespace icall::Light
