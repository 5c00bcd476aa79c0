// Internal calls of RazezAraruz.Renderer: the enabled switch, the shadow, motion-vector and probe
// modes, sorting, static batching, the probe anchor and light-probe volume override, the material
// list (the renderer's own instances and the shared materials) and the lightmap index and
// scale-offset. Every call checks its receiver first; an object argument of another class counts as
// none. Mode values are masked to their fields' widths by the renderer.

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
Renderer& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<Renderer>(receiver);
}

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return Self(self).GetEnabled();
}
void Renderer_set_enabled(ScriptingObjectPtr self, bool value)
{
    Self(self).SetEnabled(value);
}
int32_t Renderer_get_shadowCastingMode(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetCastShadows());
}
// Stored masked to its two bits; the renderer's entry in the scene's list follows.
void RendererSetShadowCastingMode(Renderer& renderer, int32_t mode)
{
    renderer.SetCastShadows(uint32_t(mode));
}
void Renderer_set_shadowCastingMode(ScriptingObjectPtr self, int32_t mode)
{
    RendererSetShadowCastingMode(Self(self), mode);
}
bool Renderer_get_receiveShadows(ScriptingObjectPtr self)
{
    return Self(self).GetReceiveShadows();
}
void Renderer_set_receiveShadows(ScriptingObjectPtr self, bool value)
{
    Self(self).SetReceiveShadows(value);
}
int32_t Renderer_get_motionVectorGenerationMode(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetMotionVectors());
}
void Renderer_set_motionVectorGenerationMode(ScriptingObjectPtr self, int32_t mode)
{
    Self(self).SetMotionVectors(uint32_t(mode));
}
int32_t Renderer_get_lightProbeUsage(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetLightProbeUsage());
}
void Renderer_set_lightProbeUsage(ScriptingObjectPtr self, int32_t usage)
{
    Self(self).SetLightProbeUsage(uint32_t(usage));
}
int32_t Renderer_get_reflectionProbeUsage(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetReflectionProbeUsage());
}
void Renderer_set_reflectionProbeUsage(ScriptingObjectPtr self, int32_t usage)
{
    Self(self).SetReflectionProbeUsage(uint32_t(usage));
}
ScriptingStringPtr Renderer_get_sortingLayerName(ScriptingObjectPtr self)
{
    return NewManagedString(Self(self).GetSortingLayerName().c_str());
}
void Renderer_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Renderer& renderer = Self(self);
    MarshalledString text(name);
    renderer.SetSortingLayerName(MarshalledStringGet(text));
}
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return Self(self).GetSortingLayerID();
}
void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    Self(self).SetSortingLayerID(id);
}
int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return Self(self).GetSortingOrder();
}
// The order is stored in 16 bits: values outside them clamp instead of wrapping to the other end.
void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    Self(self).SetSortingOrder(int16_t(std::clamp(order, -32768, 32767)));
}
bool Renderer_get_isPartOfStaticBatch(ScriptingObjectPtr self)
{
    return Self(self).IsPartOfStaticBatch();
}
ScriptingObjectPtr Renderer_get_lightProbeProxyVolumeOverride(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(PPtrDereference(Self(self).m_LightProbeVolumeOverride));
}
void Renderer_set_lightProbeProxyVolumeOverride(ScriptingObjectPtr self, ScriptingObjectPtr gameObject)
{
    Renderer& renderer = Self(self);
    renderer.m_LightProbeVolumeOverride = PPtr<GameObject>(ObjectArgumentOfClass<GameObject>(gameObject));
}
ScriptingObjectPtr Renderer_get_probeAnchor(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(PPtrDereference(Self(self).m_ProbeAnchor));
}
void Renderer_set_probeAnchor(ScriptingObjectPtr self, ScriptingObjectPtr anchor)
{
    Renderer& renderer = Self(self);
    renderer.SetProbeAnchor(PPtr<Transform>(ObjectArgumentOfClass<Transform>(anchor)));
}

ScriptingObjectPtr Renderer_GetMaterial(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetMaterialInstance(0));
}
Material* RendererGetSharedMaterial(const Renderer& renderer)
{
    return static_cast<Material*>(renderer.GetMaterial(0));
}
ScriptingObjectPtr Renderer_GetSharedMaterial(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(RendererGetSharedMaterial(Self(self)));
}
// The first slot; a renderer without slots gets one.
void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = Self(self);
    if (renderer.GetMaterialCount() == 0)
        renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(PPtr<Material>(ObjectArgumentOfClass<Material>(material)), 0);
}

template <class Resolve>
ScriptingArrayPtr MaterialArray(Renderer& renderer, Resolve resolve)
{
    ScriptingClassPtr materialClass = ClassForNativeType(Material::GetClassRuntimeType());
    if (materialClass == nullptr)
        return nullptr;
    const int32_t count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = NewManagedArray(materialClass, sizeof(ScriptingObjectPtr), size_t(count));
    for (int32_t i = 0; array != nullptr && i < count; ++i)
        ManagedArraySetReference(array, size_t(i), ManagedObjectForNative(resolve(renderer, i)));
    return array;
}
// The renderer's own instances, one per slot (each made on first use).
void RendererGetMaterials(Renderer& renderer, dynamic_array<Material*>& materials)
{
    const int32_t count = renderer.GetMaterialCount();
    materials.resize_uninitialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        materials[size_t(i)] = renderer.GetMaterialInstance(i);
}
// No instances are made when there is no managed Material class to hand them out in.
ScriptingArrayPtr Renderer_GetMaterialArray(ScriptingObjectPtr self)
{
    Renderer& renderer = Self(self);
    if (ClassForNativeType(Material::GetClassRuntimeType()) == nullptr)
        return nullptr;
    dynamic_array<Material*> materials(kMemTempAlloc);
    RendererGetMaterials(renderer, materials);
    return MaterialArray(renderer, [&](Renderer&, int32_t i) { return materials[size_t(i)]; });
}
ScriptingArrayPtr Renderer_GetSharedMaterialArray(ScriptingObjectPtr self)
{
    return MaterialArray(Self(self),
                         [](Renderer& r, int32_t i) { return PPtrDereference(r.GetMaterial(i)); });
}
// One slot per element (null elements and non-materials leave the slot empty); more elements than
// a renderer takes are refused by the renderer with an error and nothing changes.
void RendererSetMaterials(Renderer& renderer, const dynamic_array<Material*>& materials)
{
    if (materials.size() > size_t(kRendererMaxMaterialSlots))
    {
        renderer.SetMaterialCount(kRendererMaxMaterialSlots + 1);
        return;
    }
    renderer.SetMaterialCount(int32_t(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer.SetMaterialAt(PPtr<Material>(materials[i]), int32_t(i));
}
// A null array raises ArgumentNullException for "m" and the slots stay as they are.
void Renderer_SetMaterialArray(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    Renderer& renderer = Self(self);
    if (materials == nullptr)
        ThrowManagedException(NewArgumentNullException("m"));
    const size_t count = GetArrayLengthSafe(materials);
    if (count > size_t(kRendererMaxMaterialSlots))
    {
        renderer.SetMaterialCount(kRendererMaxMaterialSlots + 1);
        return;
    }
    dynamic_array<Material*> natives(kMemDynamicArray);
    natives.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto element = *static_cast<ScriptingObjectPtr*>(
            ManagedArrayElementAddress(materials, i, sizeof(ScriptingObjectPtr)));
        natives[i] = ObjectArgumentOfClass<Material>(element);
    }
    RendererSetMaterials(renderer, natives);
}

int32_t Renderer_GetLightmapIndex(ScriptingObjectPtr self, int32_t which)
{
    return Self(self).GetLightmapIndex(which);
}
void Renderer_SetLightmapIndex(ScriptingObjectPtr self, int32_t value, int32_t which)
{
    Self(self).SetLightmapIndex(value, which);
}
void Renderer_GetLightmapST_Injected(ScriptingObjectPtr self, int32_t which, Vector4f* out)
{
    const Renderer& renderer = Self(self);
    if (out != nullptr)
        *out = which == 1 ? renderer.m_RendererData.lightmapSTDynamic : renderer.m_RendererData.lightmapST;
}
void Renderer_SetLightmapST_Injected(ScriptingObjectPtr self, Vector4f* value, int32_t which)
{
    Renderer& renderer = Self(self);
    if (value != nullptr)
        renderer.SetLightmapST(which, *value);
}
// A statically batched renderer's lightmap UVs are already in its batch: the value is kept, and the
// script is told it changes nothing on screen.
constexpr char kStaticBatchLightmapWarning[] =
    "The renderer %s is a part of a static batch. Setting the lightmap scale and offset will not affect the "
    "rendering. The scale and offset is already burnt into the lightmapping UVs in the static batch.";

void Renderer_SetStaticLightmapST_Injected(ScriptingObjectPtr self, Vector4f* value)
{
    Renderer& renderer = Self(self);
    if (value != nullptr)
        renderer.SetLightmapST(0, *value);
    if (renderer.IsPartOfStaticBatch())
        LogStringWithMode(kLogModeWarning, __LINE__, renderer.GetInstanceID(), kStaticBatchLightmapWarning,
                          renderer.GetName());
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderer.members.inc"
