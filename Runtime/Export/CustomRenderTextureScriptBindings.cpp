// Internal calls of RazezAraruz.CustomRenderTexture: construction (bound to the new wrapper, registered
// with the custom-render-texture manager as it awakes), the settings, the update zones and the
// requests for updates and initialisation. Receivers are checked first (engine-object form); an
// argument wrapper that is null, destroyed or of another class counts as no object. The inherited
// render-texture members reach the same object through RenderTexture's calls.

#include <cstddef>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// A managed RazezAraruz.CustomRenderTextureUpdateZone: two Vector3, a float, an int and a bool.
struct ManagedUpdateZone
{
    float center[3];
    float size[3];
    float rotation;
    int32_t passIndex;
    bool needSwap;
};
// Three floats, three floats, a float, an int and a one-byte bool take 12 + 12 + 4 + 4 + 1 = 33
// bytes, and 4-byte alignment pads that to 36. SetUpdateZonesInternal views the managed array as
// elements of this type, so a field added or reordered here without the same change on the managed
// side would make it read every zone after the first from the wrong place, or swap values within a
// zone.
static_assert(sizeof(ManagedUpdateZone) == 36, "the managed zone is 36 bytes");

// Returns a reference, so the members below use the texture without a null test of their own: a
// receiver that fails the check raises here and the rest of the member does not run.
CustomRenderTexture& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<CustomRenderTexture>(self);
}

void CustomRenderTexture_Internal_CreateCustomRenderTexture(ScriptingObjectPtr wrapper)
{
    Object* object = ProduceObjectFromType(nullptr, CustomRenderTexture::GetClassRuntimeType(), 0,
                                           kMemBaseObject, kCreateObjectDefault);
    // Nothing is raised on this path: the wrapper simply stays unbound, and a later call through
    // it is stopped by the receiver check in Self.
    if (object == nullptr)
        return;
    CustomRenderTexture* texture = static_cast<CustomRenderTexture*>(object);
    texture->SetDescriptor(texture->GetDescriptor()); // marks it created from script
    texture->Reset();
    // Binding comes before AwakeFromLoad so that code reached while the texture awakes already
    // finds its managed object. Without a wrapper the texture is still reset and awakened, only
    // unbound.
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, texture);
    // Kept last: the descriptor, the default settings and the wrapper are all in place by the time
    // the texture awakes.
    texture->AwakeFromLoad(kAwakeFromCode);
}

// The object-valued settings.
ScriptingObjectPtr CustomRenderTexture_get_material(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetMaterial());
}
void CustomRenderTexture_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // The receiver is resolved in a statement of its own, so a bad one raises before the material
    // argument is looked at. The other object-valued setters keep the same order.
    CustomRenderTexture& texture = Self(self);
    texture.SetMaterial(ObjectArgumentOfClass<Material>(material));
}
ScriptingObjectPtr CustomRenderTexture_get_initializationMaterial(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetInitializationMaterial());
}
void CustomRenderTexture_set_initializationMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    CustomRenderTexture& texture = Self(self);
    texture.SetInitializationMaterial(ObjectArgumentOfClass<Material>(material));
}
ScriptingObjectPtr CustomRenderTexture_get_initializationTexture(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetInitializationTexture());
}
void CustomRenderTexture_set_initializationTexture(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    CustomRenderTexture& texture = Self(self);
    // The class asked for is the base Texture, so the source need not be a custom render texture
    // itself.
    texture.SetInitializationTexture(ObjectArgumentOfClass<Texture>(source));
}
void CustomRenderTexture_get_initializationColor_Injected(ScriptingObjectPtr self, ColorRGBAf* out)
{
    // The colour is read before the out pointer is tested, so a bad receiver raises even when
    // there is nowhere to write the result.
    const ColorRGBAf color = Self(self).GetInitializationColor();
    if (out != nullptr)
        *out = color;
}
void CustomRenderTexture_set_initializationColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // A null colour leaves the current one unchanged, but the receiver is still checked first.
    CustomRenderTexture& texture = Self(self);
    if (color != nullptr)
        texture.SetInitializationColor(*color);
}

// The plain settings: a getter and a setter each.
#define CRT_VALUE_PROPERTY(Name, Type, Getter, Setter)                                                       \
    Type CustomRenderTexture_get_##Name(ScriptingObjectPtr self)                                             \
    {                                                                                                        \
        return Self(self).Getter();                                                                          \
    }                                                                                                        \
    void CustomRenderTexture_set_##Name(ScriptingObjectPtr self, Type value)                                 \
    {                                                                                                        \
        Self(self).Setter(value);                                                                            \
    }
// Each line defines two functions from its first argument: updatePeriod gives
// CustomRenderTexture_get_updatePeriod, returning float, and CustomRenderTexture_set_updatePeriod,
// taking float. Modes and sources cross as plain int32_t and are handed on without a range check
// here, so any limit on them has to be kept by the texture's setter.
CRT_VALUE_PROPERTY(initializationSource, int32_t, GetInitializationSource, SetInitializationSource)
CRT_VALUE_PROPERTY(updateMode, int32_t, GetUpdateMode, SetUpdateMode)
CRT_VALUE_PROPERTY(initializationMode, int32_t, GetInitializationMode, SetInitializationMode)
CRT_VALUE_PROPERTY(updatePeriod, float, GetUpdatePeriod, SetUpdatePeriod)
CRT_VALUE_PROPERTY(shaderPass, int32_t, GetShaderPass, SetShaderPass)
CRT_VALUE_PROPERTY(cubemapFaceMask, uint32_t, GetCubemapFaceMask, SetCubemapFaceMask)
CRT_VALUE_PROPERTY(doubleBuffered, bool, GetDoubleBuffered, SetDoubleBuffered)
CRT_VALUE_PROPERTY(wrapUpdateZones, bool, GetWrapUpdateZones, SetWrapUpdateZones)
CRT_VALUE_PROPERTY(updateZoneSpace, int32_t, GetUpdateZoneSpace, SetUpdateZoneSpace)
#undef CRT_VALUE_PROPERTY

void CustomRenderTexture_Update(ScriptingObjectPtr self, int32_t count)
{
    // The count is passed on as given, zero and negative values included.
    Self(self).RequestUpdate(count);
}
void CustomRenderTexture_Initialize(ScriptingObjectPtr self)
{
    Self(self).RequestInitialization();
}
void CustomRenderTexture_ClearUpdateZones(ScriptingObjectPtr self)
{
    Self(self).ClearUpdateZones();
}
// A null array clears the zones, as an empty one does.
void CustomRenderTexture_SetUpdateZonesInternal(ScriptingObjectPtr self, ScriptingArrayPtr zones)
{
    CustomRenderTexture& texture = Self(self);
    NativeArrayViewOfManaged<ManagedUpdateZone> view(zones);
    // The converted list lives only until this function returns, so the pointer given to
    // SetUpdateZones is good for the length of that call and no longer.
    dynamic_array<CustomRenderTextureUpdateZone> converted(kMemTempAlloc);
    // The final size is known, so one reservation spares the loop any regrowth.
    converted.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i)
    {
        // Fields are copied one by one because only the managed layout is pinned by the size check
        // above; the native zone is free to order or pad its members differently.
        const ManagedUpdateZone& from = view[i];
        CustomRenderTextureUpdateZone zone;
        zone.centerX = from.center[0];
        zone.centerY = from.center[1];
        zone.centerZ = from.center[2];
        zone.sizeX = from.size[0];
        zone.sizeY = from.size[1];
        zone.sizeZ = from.size[2];
        zone.rotation = from.rotation;
        zone.passIndex = from.passIndex;
        zone.needSwap = from.needSwap;
        converted.push_back(zone);
    }
    // The zones go over in a single call once all are converted. For a null or empty array the
    // loop does not run and the count is 0, which is what clears them.
    texture.SetUpdateZones(converted.data(), converted.size());
}
int32_t CustomRenderTexture_GetUpdateZoneCount(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetUpdateZones().size());
}
} // namespace

// The functions above sit in an unnamed namespace and cannot be named from another source file, so
// the entries that refer to them have to be included here, below their definitions.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleCustomRenderTexture
#include "Managed/RazezAraruz.CoreModule/CoreModuleCustomRenderTexture.members.inc"
