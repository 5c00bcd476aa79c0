#pragma once

// The signature texts of the internal calls LightIcalls.cpp answers: the member's slot takes the whole
// text (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Light
{
inline constexpr char get_type[] = "RazezAraruz.Light::get_type()";
inline constexpr char set_type[] = "RazezAraruz.Light::set_type(RazezAraruz.LightType)";
inline constexpr char get_spotAngle[] = "RazezAraruz.Light::get_spotAngle()";
inline constexpr char set_spotAngle[] = "RazezAraruz.Light::set_spotAngle(System.Single)";
inline constexpr char get_intensity[] = "RazezAraruz.Light::get_intensity()";
inline constexpr char set_intensity[] = "RazezAraruz.Light::set_intensity(System.Single)";
inline constexpr char get_bounceIntensity[] = "RazezAraruz.Light::get_bounceIntensity()";
inline constexpr char set_bounceIntensity[] = "RazezAraruz.Light::set_bounceIntensity(System.Single)";
inline constexpr char get_range[] = "RazezAraruz.Light::get_range()";
inline constexpr char set_range[] = "RazezAraruz.Light::set_range(System.Single)";
inline constexpr char get_cullingMask[] = "RazezAraruz.Light::get_cullingMask()";
inline constexpr char set_cullingMask[] = "RazezAraruz.Light::set_cullingMask(System.Int32)";
inline constexpr char get_renderMode[] = "RazezAraruz.Light::get_renderMode()";
inline constexpr char set_renderMode[] = "RazezAraruz.Light::set_renderMode(RazezAraruz.LightRenderMode)";
inline constexpr char get_cookie[] = "RazezAraruz.Light::get_cookie()";
inline constexpr char set_cookie[] = "RazezAraruz.Light::set_cookie(RazezAraruz.Texture)";
inline constexpr char get_cookieSize[] = "RazezAraruz.Light::get_cookieSize()";
inline constexpr char set_cookieSize[] = "RazezAraruz.Light::set_cookieSize(System.Single)";
inline constexpr char get_flare[] = "RazezAraruz.Light::get_flare()";
inline constexpr char set_flare[] = "RazezAraruz.Light::set_flare(RazezAraruz.Flare)";
inline constexpr char get_shadows[] = "RazezAraruz.Light::get_shadows()";
inline constexpr char set_shadows[] = "RazezAraruz.Light::set_shadows(RazezAraruz.LightShadows)";
inline constexpr char get_shadowStrength[] = "RazezAraruz.Light::get_shadowStrength()";
inline constexpr char set_shadowStrength[] = "RazezAraruz.Light::set_shadowStrength(System.Single)";
inline constexpr char get_shadowResolution[] = "RazezAraruz.Light::get_shadowResolution()";
inline constexpr char set_shadowResolution[] =
    "RazezAraruz.Light::set_shadowResolution(RazezAraruz.Rendering.LightShadowResolution)";
inline constexpr char get_shadowCustomResolution[] = "RazezAraruz.Light::get_shadowCustomResolution()";
inline constexpr char set_shadowCustomResolution[] =
    "RazezAraruz.Light::set_shadowCustomResolution(System.Int32)";
inline constexpr char get_shadowBias[] = "RazezAraruz.Light::get_shadowBias()";
inline constexpr char set_shadowBias[] = "RazezAraruz.Light::set_shadowBias(System.Single)";
inline constexpr char get_shadowNormalBias[] = "RazezAraruz.Light::get_shadowNormalBias()";
inline constexpr char set_shadowNormalBias[] = "RazezAraruz.Light::set_shadowNormalBias(System.Single)";
inline constexpr char get_shadowNearPlane[] = "RazezAraruz.Light::get_shadowNearPlane()";
inline constexpr char set_shadowNearPlane[] = "RazezAraruz.Light::set_shadowNearPlane(System.Single)";
inline constexpr char get_color_Injected[] = "RazezAraruz.Light::get_color_Injected(RazezAraruz.Color&)";
inline constexpr char set_color_Injected[] = "RazezAraruz.Light::set_color_Injected(RazezAraruz.Color&)";
inline constexpr char AddCommandBufferImpl[] =
    "RazezAraruz.Light::AddCommandBufferImpl(RazezAraruz.Rendering.LightEvent,RazezAraruz.Rendering."
    "CommandBuffer,RazezAraruz.Rendering.ShadowMapPass)";
inline constexpr char RemoveCommandBufferImpl[] =
    "RazezAraruz.Light::RemoveCommandBufferImpl(RazezAraruz.Rendering.LightEvent,RazezAraruz.Rendering."
    "CommandBuffer)";
inline constexpr char RemoveCommandBuffers[] =
    "RazezAraruz.Light::RemoveCommandBuffers(RazezAraruz.Rendering.LightEvent)";
inline constexpr char RemoveAllCommandBuffers[] = "RazezAraruz.Light::RemoveAllCommandBuffers()";
inline constexpr char GetCommandBuffers[] =
    "RazezAraruz.Light::GetCommandBuffers(RazezAraruz.Rendering.LightEvent)";
inline constexpr char get_commandBufferCount[] = "RazezAraruz.Light::get_commandBufferCount()";
} // namespace icall::Light

namespace icall::Flare
{
inline constexpr char Internal_Create[] = "RazezAraruz.Flare::Internal_Create(RazezAraruz.Flare)";
} // namespace icall::Flare
