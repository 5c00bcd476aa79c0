// RazezAraruz.Light over its internal calls (see CoreModuleLight.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Definitions/LightCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_Set_type, icall::Light::set_type, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Set_renderMode, icall::Light::set_renderMode, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Set_shadows, icall::Light::set_shadows, void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_Set_shadowResolution, icall::Light::set_shadowResolution,
                        void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetCookie, icall::Light::set_cookie, void(Light*, Texture*));
SCRIPTING_INTERNAL_CALL(g_AddCommandBufferImpl, icall::Light::AddCommandBufferImpl,
                        void(Light*, std::int32_t, Rendering::CommandBuffer*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_RemoveCommandBufferImpl, icall::Light::RemoveCommandBufferImpl,
                        void(Light*, std::int32_t, Rendering::CommandBuffer*));
SCRIPTING_INTERNAL_CALL(g_RemoveCommandBuffers, icall::Light::RemoveCommandBuffers,
                        void(Light*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetCommandBuffers, icall::Light::GetCommandBuffers,
                        scripting::Array*(Light*, std::int32_t));

constexpr const char* kLightEventName = "LightEvent";
scripting::ClassRecord* LightEventClass()
{
    return scripting::ManagedClassOf<Rendering::LightEvent>::Get();
}
} // namespace

void Flare::Construct()
{
    RazezAraruz::Flare::s_Internal_Create(this);
}

void Light::set_type(std::int32_t value)
{
    g_Set_type(this, value);
}
void Light::set_renderMode(std::int32_t value)
{
    g_Set_renderMode(this, value);
}
void Light::set_shadows(std::int32_t value)
{
    g_Set_shadows(this, value);
}
void Light::set_shadowResolution(std::int32_t value)
{
    g_Set_shadowResolution(this, value);
}
void Light::set_cookie(Texture* value)
{
    g_SetCookie(this, value);
}
Color Light::get_color()
{
    Color value{};
    RazezAraruz::Light::s_get_color_Injected(this, &value);
    return value;
}
void Light::set_color(Color value)
{
    RazezAraruz::Light::s_set_color_Injected(this, &value);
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
scripting::Array* Light::GetCommandBuffers(Rendering::LightEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferEvent(LightEventClass(), kLightEventName, value);
    return g_GetCommandBuffers(this, value);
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
