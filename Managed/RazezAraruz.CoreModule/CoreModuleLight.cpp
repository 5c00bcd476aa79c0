// RazezAraruz.Light over its internal calls (see CoreModuleLight.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Definitions/LightCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_Get_type, icall::Light::get_type, std::int32_t(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_type, icall::Light::set_type, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_spotAngle, icall::Light::get_spotAngle, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_spotAngle, icall::Light::set_spotAngle, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_intensity, icall::Light::get_intensity, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_intensity, icall::Light::set_intensity, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_bounceIntensity, icall::Light::get_bounceIntensity, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_bounceIntensity, icall::Light::set_bounceIntensity, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_range, icall::Light::get_range, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_range, icall::Light::set_range, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_cullingMask, icall::Light::get_cullingMask, std::int32_t(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_cullingMask, icall::Light::set_cullingMask, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_renderMode, icall::Light::get_renderMode, std::int32_t(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_renderMode, icall::Light::set_renderMode, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_cookieSize, icall::Light::get_cookieSize, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_cookieSize, icall::Light::set_cookieSize, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_shadows, icall::Light::get_shadows, std::int32_t(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadows, icall::Light::set_shadows, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_shadowStrength, icall::Light::get_shadowStrength, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadowStrength, icall::Light::set_shadowStrength, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_shadowResolution, icall::Light::get_shadowResolution, std::int32_t(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadowResolution, icall::Light::set_shadowResolution,
                        void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_shadowCustomResolution, icall::Light::get_shadowCustomResolution,
                        std::int32_t(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadowCustomResolution, icall::Light::set_shadowCustomResolution,
                        void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Get_shadowBias, icall::Light::get_shadowBias, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadowBias, icall::Light::set_shadowBias, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_shadowNormalBias, icall::Light::get_shadowNormalBias, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadowNormalBias, icall::Light::set_shadowNormalBias, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_Get_shadowNearPlane, icall::Light::get_shadowNearPlane, float(Light*));
SCRIPTING_INTERNAL_CALL(g_Set_shadowNearPlane, icall::Light::set_shadowNearPlane, void(Light*, float));
SCRIPTING_INTERNAL_CALL(g_GetCookie, icall::Light::get_cookie, Texture*(Light*));
SCRIPTING_INTERNAL_CALL(g_SetCookie, icall::Light::set_cookie, void(Light*, Texture*));
SCRIPTING_INTERNAL_CALL(g_GetFlare, icall::Light::get_flare, Flare*(Light*));
SCRIPTING_INTERNAL_CALL(g_SetFlare, icall::Light::set_flare, void(Light*, Flare*));
SCRIPTING_INTERNAL_CALL(g_GetColor, icall::Light::get_color_Injected, void(Light*, Color*));
SCRIPTING_INTERNAL_CALL(g_SetColor, icall::Light::set_color_Injected, void(Light*, Color*));
SCRIPTING_INTERNAL_CALL(g_FlareInternalCreate, icall::Flare::Internal_Create, void(Flare*));
SCRIPTING_INTERNAL_CALL(g_AddCommandBufferImpl, icall::Light::AddCommandBufferImpl,
                        void(Light*, std::int32_t, Rendering::CommandBuffer*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_RemoveCommandBufferImpl, icall::Light::RemoveCommandBufferImpl,
                        void(Light*, std::int32_t, Rendering::CommandBuffer*));
SCRIPTING_INTERNAL_CALL(g_RemoveCommandBuffers, icall::Light::RemoveCommandBuffers,
                        void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_RemoveAllCommandBuffers, icall::Light::RemoveAllCommandBuffers, void(Light*));
SCRIPTING_INTERNAL_CALL(g_GetCommandBuffers, icall::Light::GetCommandBuffers,
                        scripting::Array*(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetCommandBufferCount, icall::Light::get_commandBufferCount, std::int32_t(Light*));

constexpr const char* kLightEventName = "LightEvent";
scripting::ClassRecord* LightEventClass()
{
    return scripting::ManagedClassOf<Rendering::LightEvent>::Get();
}
} // namespace

void Flare::Construct()
{
    g_FlareInternalCreate(this);
}

std::int32_t Light::get_type()
{
    return g_Get_type(this);
}
void Light::set_type(std::int32_t value)
{
    g_Set_type(this, value);
}
float Light::get_spotAngle()
{
    return g_Get_spotAngle(this);
}
void Light::set_spotAngle(float value)
{
    g_Set_spotAngle(this, value);
}
float Light::get_intensity()
{
    return g_Get_intensity(this);
}
void Light::set_intensity(float value)
{
    g_Set_intensity(this, value);
}
float Light::get_bounceIntensity()
{
    return g_Get_bounceIntensity(this);
}
void Light::set_bounceIntensity(float value)
{
    g_Set_bounceIntensity(this, value);
}
float Light::get_range()
{
    return g_Get_range(this);
}
void Light::set_range(float value)
{
    g_Set_range(this, value);
}
std::int32_t Light::get_cullingMask()
{
    return g_Get_cullingMask(this);
}
void Light::set_cullingMask(std::int32_t value)
{
    g_Set_cullingMask(this, value);
}
std::int32_t Light::get_renderMode()
{
    return g_Get_renderMode(this);
}
void Light::set_renderMode(std::int32_t value)
{
    g_Set_renderMode(this, value);
}
float Light::get_cookieSize()
{
    return g_Get_cookieSize(this);
}
void Light::set_cookieSize(float value)
{
    g_Set_cookieSize(this, value);
}
std::int32_t Light::get_shadows()
{
    return g_Get_shadows(this);
}
void Light::set_shadows(std::int32_t value)
{
    g_Set_shadows(this, value);
}
float Light::get_shadowStrength()
{
    return g_Get_shadowStrength(this);
}
void Light::set_shadowStrength(float value)
{
    g_Set_shadowStrength(this, value);
}
std::int32_t Light::get_shadowResolution()
{
    return g_Get_shadowResolution(this);
}
void Light::set_shadowResolution(std::int32_t value)
{
    g_Set_shadowResolution(this, value);
}
std::int32_t Light::get_shadowCustomResolution()
{
    return g_Get_shadowCustomResolution(this);
}
void Light::set_shadowCustomResolution(std::int32_t value)
{
    g_Set_shadowCustomResolution(this, value);
}
float Light::get_shadowBias()
{
    return g_Get_shadowBias(this);
}
void Light::set_shadowBias(float value)
{
    g_Set_shadowBias(this, value);
}
float Light::get_shadowNormalBias()
{
    return g_Get_shadowNormalBias(this);
}
void Light::set_shadowNormalBias(float value)
{
    g_Set_shadowNormalBias(this, value);
}
float Light::get_shadowNearPlane()
{
    return g_Get_shadowNearPlane(this);
}
void Light::set_shadowNearPlane(float value)
{
    g_Set_shadowNearPlane(this, value);
}
Texture* Light::get_cookie()
{
    return g_GetCookie(this);
}
void Light::set_cookie(Texture* value)
{
    g_SetCookie(this, value);
}
Flare* Light::get_flare()
{
    return g_GetFlare(this);
}
void Light::set_flare(Flare* value)
{
    g_SetFlare(this, value);
}
Color Light::get_color()
{
    Color value{};
    g_GetColor(this, &value);
    return value;
}
void Light::set_color(Color value)
{
    g_SetColor(this, &value);
}

void Light::AddCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer)
{
    AddCommandBuffer(evt, buffer, Rendering::ShadowMapPass::All);
}
void Light::AddCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer,
                             Rendering::ShadowMapPass shadowPassMask)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(LightEventClass(), kLightEventName, value, buffer);
    g_AddCommandBufferImpl(this, value, buffer, static_cast<std::int32_t>(shadowPassMask));
}
void Light::RemoveCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(LightEventClass(), kLightEventName, value, buffer);
    g_RemoveCommandBufferImpl(this, value, buffer);
}
void Light::RemoveCommandBuffers(Rendering::LightEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferEvent(LightEventClass(), kLightEventName, value);
    g_RemoveCommandBuffers(this, value);
}
void Light::RemoveAllCommandBuffers()
{
    g_RemoveAllCommandBuffers(this);
}
scripting::Array* Light::GetCommandBuffers(Rendering::LightEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferEvent(LightEventClass(), kLightEventName, value);
    return g_GetCommandBuffers(this, value);
}
std::int32_t Light::get_commandBufferCount()
{
    return g_GetCommandBufferCount(this);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Flare
#include "Managed/RazezAraruz.CoreModule/CoreModuleFlare.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Flare, "RazezAraruz", "Flare", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleFlare.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE Light
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Light, "RazezAraruz", "Light", RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::Rendering::CommandBuffer;
    using RazezAraruz::Rendering::LightEvent;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.members.inc"
}
