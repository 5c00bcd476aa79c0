// Internal calls of RazezAraruz.Light: each property of the light component through its setters,
// which make the light's record its own and tell the light manager's listeners; a few write the record
// directly and then report the change; the command buffers at the light's events carry a shadow-pass
// mask. Instance members check their receiver first, then a command-buffer argument
// (ArgumentNullException "buffer").

#include <algorithm>

#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/CommandBufferBindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// Callers use the returned reference without a null test: a null wrapper, one without a native
// object or one bound to another class raises here, before the light is touched.
Light& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<Light>(receiver);
}

// Shadow strength is kept within 0..1, with a warning when it was not.
void SetShadowStrength(Light& self, float value)
{
    // 1.5 is stored as 1.0 and -0.2 as 0.0, each with a warning that prints the value as given;
    // 0.5 passes unchanged and silently.
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    if (clamped != value)
        WarningStringMsg("Shadow strength %f was clamped to 0..1 range.", value);
    // The write goes through the writable accessor because the record may be shared: writing to
    // what GetLightData returns could change other holders of it. LightChanged comes after the
    // write, so that listeners reading the light see the new strength.
    self.GetWritableLightData().m_Shadows.m_Strength = clamped;
    self.LightChanged();
}

int32_t Light_get_type(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return int32_t(self.GetType());
}
void Light_set_type(ScriptingObjectPtr receiver, int32_t value)
{
    Light& self = Self(receiver);
    // Out-of-range types are pulled to the nearest end instead of raising: 7 becomes 3 and -1
    // becomes 0. The clamp comes before the cast, so SetType only sees 0 to 3.
    self.SetType(LightType(std::clamp(value, 0, 3)));
}
float Light_get_spotAngle(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetSpotAngle();
}
void Light_set_spotAngle(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.SetSpotAngle(value);
}
float Light_get_intensity(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetIntensity();
}
void Light_set_intensity(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.SetIntensity(value);
}
float Light_get_bounceIntensity(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_BounceIntensity;
}
void Light_set_bounceIntensity(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    // The value is stored as given, negatives included. This direct write bypasses the light's
    // setters, so the LightChanged call below is what tells the listeners; without it they would
    // keep working with the old value.
    self.GetWritableLightData().m_BounceIntensity = value;
    self.LightChanged();
}
float Light_get_range(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetRange();
}
void Light_set_range(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.SetRange(value);
}
int32_t Light_get_cullingMask(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return int32_t(self.GetCullingMask());
}
void Light_set_cullingMask(ScriptingObjectPtr receiver, int32_t value)
{
    Light& self = Self(receiver);
    // The mask crosses as a signed integer but is a set of 32 bits. The casts keep the pattern
    // both ways: -1 from script becomes 0xFFFFFFFF here, and the getter turns that back into -1.
    self.SetCullingMask(uint32_t(value));
}
int32_t Light_get_renderMode(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_RenderMode;
}
// The unsigned comparison rejects negatives along with large values: -1 becomes 4294967295, which
// is above 2. With both a bad value and a null receiver, the script sees the argument exception
// and not the receiver's.
void Light_set_renderMode(ScriptingObjectPtr receiver, int32_t value)
{
    // Auto, important or not important; the value is checked before the receiver.
    if (uint32_t(value) > 2)
        ThrowArgumentException("Invalid value for renderMode");
    Light& self = Self(receiver);
    self.GetWritableLightData().m_RenderMode = value;
    self.LightChanged();
}
float Light_get_cookieSize(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetCookieSize();
}
void Light_set_cookieSize(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.SetCookieSize(value);
}
int32_t Light_get_shadows(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetShadows();
}
void Light_set_shadows(ScriptingObjectPtr receiver, int32_t value)
{
    // None, hard or soft; the value is checked before the receiver.
    if (value < 0 || value > 2)
        ThrowArgumentException("Invalid value for shadows");
    Light& self = Self(receiver);
    // Unlike the render mode, this goes through the light's own setter, so no LightChanged call
    // follows here.
    self.SetShadows(value);
}
float Light_get_shadowStrength(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_Shadows.m_Strength;
}
void Light_set_shadowStrength(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    SetShadowStrength(self, value);
}
int32_t Light_get_shadowResolution(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_Shadows.m_Resolution;
}
// Both bounds are tested signed because -1 is a valid value; a single unsigned comparison, as in
// the render mode setter, would reject it.
void Light_set_shadowResolution(ScriptingObjectPtr receiver, int32_t value)
{
    // -1 takes the quality settings' resolution; 0 to 3 low to very high. Checked before the receiver.
    if (value < -1 || value > 3)
        ThrowArgumentException("Invalid value for shadowResolution");
    Light& self = Self(receiver);
    self.GetWritableLightData().m_Shadows.m_Resolution = value;
    self.LightChanged();
}
int32_t Light_get_shadowCustomResolution(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_Shadows.m_CustomResolution;
}
void Light_set_shadowCustomResolution(ScriptingObjectPtr receiver, int32_t value)
{
    Light& self = Self(receiver);
    // Stored without a range check, unlike the resolution level above, which accepts only -1 to 3.
    self.GetWritableLightData().m_Shadows.m_CustomResolution = value;
    self.LightChanged();
}
float Light_get_shadowBias(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_Shadows.m_Bias;
}
void Light_set_shadowBias(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.GetWritableLightData().m_Shadows.m_Bias = value;
    self.LightChanged();
}
float Light_get_shadowNormalBias(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_Shadows.m_NormalBias;
}
void Light_set_shadowNormalBias(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.GetWritableLightData().m_Shadows.m_NormalBias = value;
    self.LightChanged();
}
float Light_get_shadowNearPlane(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    return self.GetLightData().m_Shadows.m_NearPlane;
}
void Light_set_shadowNearPlane(ScriptingObjectPtr receiver, float value)
{
    Light& self = Self(receiver);
    self.GetWritableLightData().m_Shadows.m_NearPlane = value;
    self.LightChanged();
}
ScriptingObjectPtr Light_get_cookie(ScriptingObjectPtr receiver)
{
    // The record holds the cookie as a 32-bit reference and not as a pointer, so every read
    // resolves it again and checks the result against Texture before looking for its managed
    // object.
    const int32_t cookie = Self(receiver).GetLightData().m_Cookie;
    return ManagedObjectForNative(CheckObjectClass(PPtrDereference(&cookie), Texture::GetClassRuntimeType()));
}
void Light_set_cookie(ScriptingObjectPtr receiver, ScriptingObjectPtr cookie)
{
    Light& self = Self(receiver);
    // The receiver is resolved on its own line first, so a bad receiver raises before the cookie
    // argument is looked at.
    self.SetCookie(ObjectArgumentOfClass<Texture>(cookie));
}
ScriptingObjectPtr Light_get_flare(ScriptingObjectPtr receiver)
{
    return ManagedObjectForNative(Self(receiver).GetFlare());
}
void Light_set_flare(ScriptingObjectPtr receiver, ScriptingObjectPtr flare)
{
    Light& self = Self(receiver);
    self.SetFlare(ObjectArgumentOfClass<Flare>(flare));
}
// The colour is returned through the caller's storage, which must be valid as it is not tested. If
// the receiver check raises, nothing has been written to it.
void Light_get_color_Injected(ScriptingObjectPtr receiver, ColorRGBAf* out)
{
    *out = Self(receiver).GetColor();
}
void Light_set_color_Injected(ScriptingObjectPtr receiver, ColorRGBAf* value)
{
    Self(receiver).SetColor(*value);
}

// A new flare with its reset values, joined to the wrapper and awoken as an object made from
// script.
Flare* FlareCreate(ScriptingObjectPtr wrapper)
{
    Object* object =
        ProduceObjectFromType(nullptr, Flare::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    // On failure the wrapper is left unbound and nothing is awoken. Past this point the downcast
    // holds, since the object was requested with Flare's own runtime type.
    if (object == nullptr)
        return nullptr;
    Flare* flare = static_cast<Flare*>(object);
    // Binding precedes AwakeFromLoad, so the flare already has its wrapper while it awakes. With a
    // null wrapper the flare is still created and awoken, just not joined to one.
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, flare);
    flare->AwakeFromLoad(kAwakeAfterAddOrClone);
    return flare;
}
void Flare_Internal_Create(ScriptingObjectPtr wrapper)
{
    // The returned pointer is dropped on purpose: script reaches the flare through the binding
    // made on its wrapper. A failed creation raises nothing here.
    FlareCreate(wrapper);
}
void Light_AddCommandBufferImpl(ScriptingObjectPtr receiver, int32_t event, ScriptingObjectPtr buffer,
                                int32_t passMask)
{
    Light& self = Self(receiver);
    // The mask's bits are kept by the cast, so -1 selects all 32 bits. The event is handed on
    // without a range check here.
    self.AddCommandBuffer(event, &CommandBufferArgumentOrThrow(buffer), static_cast<uint32_t>(passMask));
}
void Light_RemoveCommandBufferImpl(ScriptingObjectPtr receiver, int32_t event, ScriptingObjectPtr buffer)
{
    Light& self = Self(receiver);
    // Removal takes no pass mask: the event and the buffer alone identify what to remove.
    self.RemoveCommandBuffer(event, &CommandBufferArgumentOrThrow(buffer));
}
void Light_RemoveCommandBuffers(ScriptingObjectPtr receiver, int32_t event)
{
    Light& self = Self(receiver);
    self.RemoveCommandBuffers(event);
}
void Light_RemoveAllCommandBuffers(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    self.RemoveAllCommandBuffers();
}
ScriptingArrayPtr Light_GetCommandBuffers(ScriptingObjectPtr receiver, int32_t event)
{
    Light& self = Self(receiver);
    return NewManagedCommandBufferArray(self.GetCommandBuffers(event));
}
int32_t Light_get_commandBufferCount(ScriptingObjectPtr receiver)
{
    Light& self = Self(receiver);
    // This count takes no event, so it is for the light as a whole, while the array above covers
    // one event.
    return static_cast<int32_t>(self.GetCommandBufferCount());
}
} // namespace

// The functions above sit in an unnamed namespace and cannot be named from another translation
// unit, so their member list has to be included here, after their definitions.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleLight
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleFlare
#include "Managed/RazezAraruz.CoreModule/CoreModuleFlare.members.inc"
