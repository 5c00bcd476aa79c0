// RazezAraruz.Light over its internal calls (see CoreModuleLight.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{

// Goes to the checks together with LightEventClass, so the two must describe the same enumeration.
constexpr const char* kLightEventName = "LightEvent";
scripting::ClassRecord* LightEventClass()
{
    return scripting::ManagedClassOf<Rendering::LightEvent>::Get();
}
} // namespace

void Flare::Construct()
{
    // The managed object already exists at this point; the engine call receives it to set up its
    // native side.
    RazezAraruz::Flare::s_Internal_Create(this);
}

Color Light::get_color()
{
    // The engine writes its answer into this local, which starts value-initialised so that the
    // result is never indeterminate.
    Color value{};
    RazezAraruz::Light::s_get_color_Injected(this, &value);
    return value;
}
void Light::set_color(Color value)
{
    // The address is that of the by-value parameter, so it is valid only until this call returns.
    RazezAraruz::Light::s_set_color_Injected(this, &value);
}

void Light::AddCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer)
{
    // Without a mask the buffer applies to all shadow-map passes.
    AddCommandBuffer(evt, buffer, Rendering::ShadowMapPass::All);
}
void Light::AddCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer,
                             Rendering::ShadowMapPass shadowPassMask)
{
    // The public and the engine-side event are separate enum types, so the value crosses between
    // them as a plain 32-bit number. The check works on that same number and runs first, to stop a
    // rejected argument before the engine call.
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(LightEventClass(), kLightEventName, value, buffer);
    // The pass mask is converted as it stands; only the event and the buffer go through the check.
    RazezAraruz::Light::s_AddCommandBufferImpl(
        this, Enums::LightEvent(value), buffer,
        Enums::ShadowMapPass(static_cast<std::int32_t>(shadowPassMask)));
}
void Light::RemoveCommandBuffer(Rendering::LightEvent evt, Rendering::CommandBuffer* buffer)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(LightEventClass(), kLightEventName, value, buffer);
    RazezAraruz::Light::s_RemoveCommandBufferImpl(this, Enums::LightEvent(value), buffer);
}
void Light::RemoveCommandBuffers(Rendering::LightEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    // There is no buffer argument here, so the event alone is checked.
    Rendering::CheckCommandBufferEvent(LightEventClass(), kLightEventName, value);
    RazezAraruz::Light::s_RemoveCommandBuffers(this, Enums::LightEvent(value));
}
scripting::Array* Light::GetCommandBuffers(Rendering::LightEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferEvent(LightEventClass(), kLightEventName, value);
    return RazezAraruz::Light::s_GetCommandBuffers(this, Enums::LightEvent(value));
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
// The same member list is included three times: to declare the members in the header, to define
// them here and to register them in the class body below. A member added to the list therefore
// reaches all three. The list has to undefine its macro, since this one is defined again for Light
// with another value.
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

// This body stands outside the namespace, so the two using-declarations let the member list name
// the Rendering types without qualification.
SCRIPTING_CLASS(RazezAraruz::Light, "RazezAraruz", "Light", RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::Rendering::CommandBuffer;
    using RazezAraruz::Rendering::LightEvent;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.members.inc"
}
