/*
 * Implements the light component as a front for a data record that can be shared with other
 * holders. Writers call UpdateSharedData first, to get a record of their own; many setters then
 * tell the light manager through Notify and call Refresh, which recomputes derived values and
 * pushes the halo and the flare. Stored data enters through Transfer, which also converts older
 * versions, and AwakeFromLoad completes the load. Registration puts the light into the manager's
 * list, and unregistration takes it out and gives up the halo and flare handles. Halo and flare
 * are reached through two service tables that may be empty.
 */
#include "Runtime/Camera/Component/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/Camera/Component/FlareManager.h"
#include "Runtime/Camera/Component/HaloManager.h"
#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

IMPLEMENT_OBJECT_CLASS(Light, kLightClassID, "", kObjectClassSealed)

namespace
{
constexpr int32_t kBakingOutputVersion = 2;

// Copies of the installed tables. An entry can be null, so each function pointer is tested before
// it is called.
LightHaloServices g_HaloServices;
LightFlareServices g_FlareServices;
GenericPropertyBinding* s_AnimationBinding = nullptr;

bool RegisterLightEngineClass()
{
    return Light::RegisterLightClass();
}

bool LinearColorSpace()
{
    // Any setting value but 1 counts as not linear.
    return GetPlayerSettingValueOrInvalid() == 1;
}

uint8_t ToByte(float value)
{
    return UnitFloatToByte(value);
}

// "LightmapBakeMode" inside "LightBakingOutput".
struct StoredLightmapBakeMode
{
    // Holding a reference makes a read land directly in the caller's record; the wrapper only
    // gives the two fields a nested stored type of their own.
    LightBakingOutput& output;

    static const char* GetTypeString() { return "LightmapBakeMode"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(output.lightmapBakeType, "lightmapBakeType");
        transfer.Transfer(output.mixedLightingMode, "mixedLightingMode");
    }
};

} // namespace

// Translates the old bit mask. The lowest set bit of the first four decides: a mask of 6 has bits
// 1 and 2, and bit 1 makes it baked. Bit 17 matters only beside bit 0, where the pair gives mixed
// mode 0.
void LightBakingOutputFromBakeMask(LightBakingOutput& output, int32_t mask)
{
    output = LightBakingOutput();
    if ((mask & 1) != 0)
    {
        if ((mask & (1 << 17)) != 0)
        {
            output.lightmapBakeType = kLightmappingMixed;
            output.mixedLightingMode = 0;
        }
    }
    else if ((mask & 2) != 0)
        output.lightmapBakeType = kLightmappingBaked;
    else if ((mask & 4) != 0)
    {
        output.lightmapBakeType = kLightmappingMixed;
        output.mixedLightingMode = 1;
    }
    else if ((mask & 8) != 0)
    {
        output.lightmapBakeType = kLightmappingMixed;
        output.mixedLightingMode = 2;
    }
    // Only the low four bits count. A mask of 1 leaves the default bake type and still sets
    // isBaked, while bit 17 alone leaves it false.
    output.isBaked = (mask & 0xF) != 0;
}

namespace
{

struct StoredLightBakingOutput
{
    LightBakingOutput& output;

    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kBakingOutputVersion);
        transfer.Transfer(output.probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(output.occlusionMaskChannel, "occlusionMaskChannel");
        StoredLightmapBakeMode mode{output};
        transfer.Transfer(mode, "lightmapBakeMode");
        transfer.Transfer(output.isBaked, "isBaked");
        transfer.Align();
        // Only a type-checked read can ask for the stored version, so the conversion is compiled
        // for that kind of transfer alone.
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            // Data of version 1 carries the mask; its translation replaces the whole output,
            // including what the calls above have read.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                int32_t mask = 0;
                transfer.Transfer(mask, "lightmapBakeMask");
                LightBakingOutputFromBakeMask(output, mask);
            }
        }
    }
};

struct StoredShadowSettings
{
    ShadowSettings& shadows;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The calls define the stored field order, so moving one changes the layout of the data.
        transfer.Transfer(shadows.m_Type, "m_Type");
        transfer.Transfer(shadows.m_Resolution, "m_Resolution");
        transfer.Transfer(shadows.m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(shadows.m_Strength, "m_Strength");
        transfer.Transfer(shadows.m_Bias, "m_Bias");
        transfer.Transfer(shadows.m_NormalBias, "m_NormalBias");
        transfer.Transfer(shadows.m_NearPlane, "m_NearPlane");
    }
};

// ---- animated properties ----

Light& AsLight(Component& component)
{
    // The cast is unchecked. It relies on the bindings being registered for the Light class, so
    // that the component handed in is a light.
    return static_cast<Light&>(component);
}

// The channel is a template argument so that each one becomes a plain function whose address the
// binding table can hold. Channels 0, 1 and 2 are red, green and blue; any other is alpha.
template <int Channel>
float GetColorChannel(Component& component)
{
    const ColorRGBAf& c = AsLight(component).GetColor();
    return Channel == 0 ? c.r : Channel == 1 ? c.g : Channel == 2 ? c.b : c.a;
}

template <int Channel>
void SetColorChannel(Component& component, float value)
{
    // Works on a copy and writes it back through SetColor, so that the manager, the halo and the
    // flare follow. Animating all four channels therefore runs the full colour update four times.
    ColorRGBAf c = AsLight(component).GetColor();
    (Channel == 0 ? c.r : Channel == 1 ? c.g : Channel == 2 ? c.b : c.a) = value;
    AsLight(component).SetColor(c);
}

void RegisterAnimationBindings()
{
    // One table serves the class; it is built again only after CleanupClass has reset the pointer.
    if (s_AnimationBinding != nullptr)
        return;
    s_AnimationBinding = CreateGenericPropertyBinding();
    GenericPropertyBinding& b = *s_AnimationBinding;
    GenericPropertyBindingRegister(b, "m_Color.r", &kAnimationFloatType, &GetColorChannel<0>,
                                   &SetColorChannel<0>, false);
    GenericPropertyBindingRegister(b, "m_Color.g", &kAnimationFloatType, &GetColorChannel<1>,
                                   &SetColorChannel<1>, false);
    GenericPropertyBindingRegister(b, "m_Color.b", &kAnimationFloatType, &GetColorChannel<2>,
                                   &SetColorChannel<2>, false);
    GenericPropertyBindingRegister(b, "m_Color.a", &kAnimationFloatType, &GetColorChannel<3>,
                                   &SetColorChannel<3>, false);
    GenericPropertyBindingRegister(
        b, "m_CookieSize", &kAnimationFloatType, [](Component& c) { return AsLight(c).GetCookieSize(); },
        [](Component& c, float v) { AsLight(c).SetCookieSize(v); }, false);
    // Booleans travel as floats. A write counts as true above 0.001 in magnitude, so 0.5 turns the
    // halo on and 0.0005 turns it off.
    GenericPropertyBindingRegister(
        b, "m_DrawHalo", &kAnimationBoolType,
        [](Component& c) { return AsLight(c).GetDrawHalo() ? 1.0f : 0.0f; },
        [](Component& c, float v) { AsLight(c).SetDrawHalo(std::fabs(v) > 0.001f); }, true);
    GenericPropertyBindingRegister(
        b, "m_Intensity", &kAnimationFloatType, [](Component& c) { return AsLight(c).GetIntensity(); },
        [](Component& c, float v) { AsLight(c).SetIntensity(v); }, false);
    GenericPropertyBindingRegister(
        b, "m_Range", &kAnimationFloatType, [](Component& c) { return AsLight(c).GetRange(); },
        [](Component& c, float v) { AsLight(c).SetRange(v); }, false);
    // Reads go straight to the record, but writes use the setter, which makes the record unique
    // and notifies the manager.
    GenericPropertyBindingRegister(
        b, "m_Shadows.m_Strength", &kAnimationFloatType,
        [](Component& c) { return AsLight(c).GetLightData().m_Shadows.m_Strength; },
        [](Component& c, float v) { AsLight(c).SetShadowStrength(v); }, false);
    GenericPropertyBindingRegister(
        b, "m_Shadows.m_Bias", &kAnimationFloatType,
        [](Component& c) { return AsLight(c).GetLightData().m_Shadows.m_Bias; },
        [](Component& c, float v) { AsLight(c).SetShadowBias(v); }, false);
    GenericPropertyBindingRegister(
        b, "m_Shadows.m_NormalBias", &kAnimationFloatType,
        [](Component& c) { return AsLight(c).GetLightData().m_Shadows.m_NormalBias; },
        [](Component& c, float v) { AsLight(c).SetShadowNormalBias(v); }, false);
    GenericPropertyBindingRegister(
        b, "m_Shadows.m_NearPlane", &kAnimationFloatType,
        [](Component& c) { return AsLight(c).GetLightData().m_Shadows.m_NearPlane; },
        [](Component& c, float v) { AsLight(c).SetShadowNearPlane(v); }, false);
    GenericPropertyBindingRegister(
        b, "m_SpotAngle", &kAnimationFloatType, [](Component& c) { return AsLight(c).GetSpotAngle(); },
        [](Component& c, float v) { AsLight(c).SetSpotAngle(v); }, false);
    // Bound with the boolean kind: 1 while the temperature is not 0; a write stores 1 or 0.
    GenericPropertyBindingRegister(
        b, "m_ColorTemperature", &kAnimationBoolType,
        [](Component& c) { return AsLight(c).GetLightData().m_ColorTemperature != 0.0f ? 1.0f : 0.0f; },
        [](Component& c, float v) { AsLight(c).SetColorTemperature(std::fabs(v) > 0.001f ? 1.0f : 0.0f); },
        true);
    RegisterGenericPropertyBinding(Light::GetClassRuntimeType(), kLightAnimationBindingKind,
                                   s_AnimationBinding);
}
} // namespace

REGISTER_ENGINE_CLASS("Light", kEngineClassOrderBehaviours, &RegisterLightEngineClass);

void SetLightHaloServices(const LightHaloServices* services)
{
    // The table is copied, so the caller's need not stay alive. Null puts back an empty table; a
    // light that still holds a handle then just forgets it at its next removal.
    g_HaloServices = services != nullptr ? *services : LightHaloServices();
}

void SetLightFlareServices(const LightFlareServices* services)
{
    g_FlareServices = services != nullptr ? *services : LightFlareServices();
}

bool Light::RegisterLightClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Light::InitializeClass;
    extras.cleanup = &Light::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void Light::InitializeClass()
{
    RegisterRenamedField(Light::kClassName, "m_IndirectIntensity", "m_BounceIntensity");
    RegisterRenamedField(Light::kClassName, "m_Color", "m_ColorFilter");
    // The managers are created before the gather function and the hooks are installed, so the
    // callbacks are in place only once the managers exist.
    LightManager::Create();
    LightProbeProxyVolumeManager::Create();
    SetLightGatherFunction(&GatherCameraLights);
    InstallHaloAndFlareManagerHooks();
    RegisterAnimationBindings();
}

void Light::CleanupClass()
{
    DestroyGenericPropertyBinding(s_AnimationBinding);
    // Cleared so that a later InitializeClass builds the table again and the tests do not see a
    // destroyed one.
    s_AnimationBinding = nullptr;
    // The callbacks are withdrawn before the two managers are destroyed, the reverse of the
    // start-up order.
    SetLightGatherFunction(nullptr);
    RemoveHaloAndFlareManagerHooks();
    LightProbeProxyVolumeManager::Destroy();
    LightManager::Destroy();
}

GenericPropertyBinding* Light::GetAnimationBindingForTests()
{
    return s_AnimationBinding;
}

Light::Light(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_LightData = NewSharedLightData(label);
    // The manager links lights through this node, and the back pointer leads from the node to its
    // light.
    m_ManagerNode.light = this;
}

Light::~Light()
{
    // Gives up this light's reference only; another holder of the record can keep it alive.
    if (m_LightData != nullptr)
        m_LightData->Release();
}

void Light::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    if (m_LightData != nullptr)
    {
        // Made unique first, so that clearing the command buffers does not empty a record that
        // someone else is still reading.
        UpdateSharedData();
        m_LightData->RemoveAllCommandBuffers();
    }
}

// Must come before the first write to the record. The pointer may change here, so a reference
// taken from m_LightData earlier must not be used afterwards.
void Light::UpdateSharedData()
{
    m_LightData = SharedLightDataMakeUnique(m_LightData, GetMemoryLabel());
}

bool Light::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    // Both checks come before UpdateSharedData, so a rejected call neither copies nor changes the
    // record.
    if (buffer == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "Light: a null command buffer cannot be added");
        return false;
    }
    if (event < 0 || event >= kLightEventCount)
    {
        ErrorStringObject(GetInstanceID(), "Light: command buffer event %d is out of range (0 to %d)", event,
                          kLightEventCount - 1);
        return false;
    }
    UpdateSharedData();
    buffer->SetExecutionQueue(kCommandBufferDefaultQueue);
    return m_LightData->m_CommandBuffers.Add(event, buffer, passMask);
}

void Light::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || event < 0 || event >= kLightEventCount)
        return;
    UpdateSharedData();
    m_LightData->m_CommandBuffers.Remove(event, buffer);
}

void Light::RemoveCommandBuffers(int event)
{
    if (event < 0 || event >= kLightEventCount)
        return;
    UpdateSharedData();
    m_LightData->m_CommandBuffers.ClearEvent(event);
}

void Light::RemoveAllCommandBuffers()
{
    UpdateSharedData();
    m_LightData->RemoveAllCommandBuffers();
}

const dynamic_array<RenderingCommandBuffer*>& Light::GetCommandBuffers(int event) const
{
    // The function returns a reference, so an event out of range needs an array that outlives the
    // call; this static one stays empty.
    static const dynamic_array<RenderingCommandBuffer*> kNone{kMemRenderer};
    if (event < 0 || event >= kLightEventCount)
        return kNone;
    return m_LightData->m_CommandBuffers.GetBuffers(event);
}

// Changes made through this reference are not announced. The caller reports them with
// LightChanged, and has to fetch the reference again after anything that may replace the record.
SharedLightData& Light::GetWritableLightData()
{
    UpdateSharedData();
    return *m_LightData;
}

void Light::Notify()
{
    // Without a manager the change stays in the record and nobody is told.
    if (LightManager* manager = GetLightManagerPtr())
        manager->NotifyLightChanged(*this);
}

void Light::LightChanged()
{
    Notify();
}

void Light::Refresh()
{
    UpdateSharedData();
    // Records whether the cookie ID resolves to a texture at this moment, so the flag is only as
    // recent as the last Refresh.
    m_LightData->m_HasCookie = ResolveLightCookie(m_LightData->m_Cookie) != nullptr;
    m_LightData->RefreshDerivedValues();
    // Halo and flare come last because they send the record's GPU colour, which has to be current
    // by then.
    UpdateHalo();
    UpdateFlare();
}

bool Light::IsLit()
{
    // A light detached from any game object counts as unlit, whatever its enabled flag says.
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject) && GetEnabled();
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kLightTransferVersion);
    // Only transfers that write into the light need a record of their own; saving just reads it
    // and can leave it shared.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        UpdateSharedData();
    SharedLightData& d = *m_LightData;
    // The record keeps the cookie as a bare instance ID. The local pointer object lets the
    // transfer treat it as a reference, and the ID is copied back after a read or a remap.
    PPtr<Texture> cookie;
    cookie.SetInstanceID(d.m_Cookie);
    // Remapping concerns object references alone, so it handles the cookie and the flare and
    // leaves before the plain values.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(cookie, "m_Cookie");
        d.m_Cookie = cookie.GetInstanceID();
        transfer.Transfer(m_Flare, "m_Flare");
        return;
    }
    transfer.Transfer(d.m_Type, "m_Type");
    // The colour passes through a wrapper with its own stored type, so a read has to copy it back
    // into the record.
    StoredColorRGBAf color;
    static_cast<ColorRGBAf&>(color) = d.m_Color;
    transfer.Transfer(color, "m_Color");
    if constexpr (TransferFunction::IsReading())
        d.m_Color = color;
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range");
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle");
    bool cookieSizeFromAngle = false;
    // Up to version 2 no cookie size is read; it becomes twice the spot angle, so an angle of 30
    // gives 60. The angle must therefore be read before this step.
    if constexpr (TransferFunction::IsTypeCheckedRead())
        cookieSizeFromAngle = transfer.IsVersionSmallerOrEqual(2);
    if (!cookieSizeFromAngle)
        transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    else
        d.m_CookieSize = 2.0f * d.m_SpotAngle;
    StoredShadowSettings shadows{d.m_Shadows};
    transfer.Transfer(shadows, "m_Shadows");
    transfer.Transfer(cookie, "m_Cookie");
    if constexpr (TransferFunction::IsReading())
        d.m_Cookie = cookie.GetInstanceID();
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    StoredLightBakingOutput baking{d.m_BakingOutput};
    transfer.Transfer(baking, "m_BakingOutput");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Up to version 6 a single flag decides the baking state. The output just read is
        // discarded, except that the mixed mode is saved first and kept for a lightmapped light.
        if (transfer.IsVersionSmallerOrEqual(6))
        {
            bool actuallyLightmapped = false;
            transfer.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
            const int32_t mixed = d.m_BakingOutput.mixedLightingMode;
            d.m_BakingOutput = LightBakingOutput();
            if (actuallyLightmapped)
            {
                d.m_BakingOutput.lightmapBakeType = kLightmappingBaked;
                d.m_BakingOutput.mixedLightingMode = mixed;
                d.m_BakingOutput.isBaked = true;
            }
        }
    }
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    // The wrapper refers to the mask in the record, so a read needs no copy back.
    StoredBitField cullingMask{d.m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(d.m_LightShadowCasterMode, "m_LightShadowCasterMode");
    transfer.Transfer(d.m_AreaSize, "m_AreaSize");
    transfer.Transfer(d.m_BounceIntensity, "m_BounceIntensity");
    if constexpr (TransferFunction::IsReading())
    {
        d.AttachFalloffTable();
    }
    transfer.Transfer(d.m_ColorTemperature, "m_ColorTemperature");
    transfer.Transfer(d.m_UseColorTemperature, "m_UseColorTemperature");
    transfer.Align();
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // The version tests add up: data of version 4 passes through this step, the one for
        // version 6 above and the one for version 7 below. Doubling comes before the colour space
        // conversion, so a stored 0.5 becomes 1, which the conversion leaves at 1 in linear space.
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            d.m_Intensity *= 2.0f;
            if (LinearColorSpace())
                d.m_Intensity = ShaderLinearToGamma(d.m_Intensity);
        }
        // Up to version 7 the two temperature fields are overwritten whatever the calls above have
        // left in them, so such a light loads with its temperature switched off.
        if (transfer.IsVersionSmallerOrEqual(7))
        {
            d.m_ColorTemperature = 6570.0f;
            d.m_UseColorTemperature = false;
        }
    }
}

IMPLEMENT_OBJECT_TRANSFER(Light)

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateSharedData();
    // The record carries its owner's ID, so it must be made unique before this write.
    m_LightData->m_LightInstanceID = GetInstanceID();
    // With bit 0 of the mode set, or for an unlit light, the transform is not copied here;
    // RegisterWithManagers makes the copy when the light is registered.
    if ((static_cast<uint32_t>(mode) & 1u) == 0 && IsLit())
        CopyTransformIntoRecord();
    Refresh();
    m_LightData->RefreshCookie();
    // The manager is told last, when the derived values and the cookie are up to date.
    Notify();
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UpdateSharedData();
    m_LightData->CheckConsistency();
}

void Light::Reset()
{
    Super::Reset();
    UpdateSharedData();
    m_LightData->ResetToDefaults();
}

Transform* Light::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

void Light::CopyTransformIntoRecord()
{
    Transform* transform = GetTransformPtr();
    // Without a transform the record keeps the matrices it had.
    if (transform == nullptr)
        return;
    UpdateSharedData();
    Matrix4x4f localToWorld, worldToLocal;
    // Both matrices come from one access, so they describe the same state of the transform. The
    // derived values are refreshed afterwards to match them.
    const TransformAccess access = transform->GetAccess();
    TransformGetLocalToWorldMatrix(access, localToWorld);
    TransformGetWorldToLocalMatrix(access, worldToLocal);
    m_LightData->SetTransformMatrices(localToWorld, worldToLocal);
    m_LightData->RefreshDerivedValues();
}

void Light::RegisterWithManagers()
{
    UpdateSharedData();
    CopyTransformIntoRecord();
    // The node can be in the list only once, so a light that is already linked is not added again.
    if (LightManager* manager = GetLightManagerPtr(); manager != nullptr && !m_ManagerNode.IsLinked())
        manager->AddLight(*this);
    // Done after the transform copy, and even without a light manager, as the halo and flare
    // services are independent of it.
    UpdateHalo();
    UpdateFlare();
}

void Light::UnregisterFromManagers()
{
    if (LightManager* manager = GetLightManagerPtr())
        manager->RemoveLight(*this);
    if (m_HaloHandle != 0)
    {
        if (g_HaloServices.deleteHalo != nullptr)
            g_HaloServices.deleteHalo(m_HaloHandle);
        // The handle is reset even when the service is gone, so the next UpdateHalo asks for a new
        // entry and does not use a stale number.
        m_HaloHandle = 0;
    }
    // A flare uses -1 for "none", unlike the halo's 0, so flare handle 0 is a real one and must be
    // deleted too.
    if (m_FlareHandle != -1)
    {
        if (g_FlareServices.deleteFlare != nullptr)
            g_FlareServices.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// ---- settings ----

void Light::SetType(LightType type)
{
    UpdateSharedData();
    m_LightData->m_Type = static_cast<int32_t>(type);
    // An area light is forced to baked lightmapping. Changing to another type later does not bring
    // the earlier mode back.
    if (type == LightType::kArea)
        m_LightData->m_Lightmapping = kLightmappingBaked;
    Notify();
    Refresh();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UpdateSharedData();
    m_LightData->m_Color = color;
    Notify();
    Refresh();
}

void Light::SetIntensity(float intensity)
{
    UpdateSharedData();
    // Negative intensities are stored as 0, so -2 switches the light to no intensity and does not
    // subtract light.
    m_LightData->m_Intensity = std::max(intensity, 0.0f);
    Notify();
    Refresh();
}

float Light::GetRange() const
{
    // An area light answers with a separate field, so its result need not equal the value last
    // given to SetRange, which stores m_Range.
    return GetType() == LightType::kArea ? m_LightData->m_AreaRange : m_LightData->m_Range;
}

void Light::SetRange(float range)
{
    UpdateSharedData();
    m_LightData->m_Range = std::max(range, 0.0f);
    Notify();
    Refresh();
}

void Light::SetSpotAngle(float angle)
{
    UpdateSharedData();
    m_LightData->m_SpotAngle = angle;
    // The angle is stored as given and the record's consistency check runs over it before the
    // manager hears of the change.
    m_LightData->CheckConsistency();
    Notify();
    Refresh();
}

void Light::SetShadows(int32_t type)
{
    // The shadow setters stop at Notify: neither the halo nor the flare reads these fields.
    UpdateSharedData();
    m_LightData->m_Shadows.m_Type = type;
    Notify();
}

Texture* Light::GetCookie() const
{
    return ResolveLightCookie(m_LightData->m_Cookie);
}

void Light::SetCookie(Texture* cookie)
{
    // Null is compared as ID 0, so clearing an absent cookie, or setting the same one again,
    // returns without copying a shared record.
    const int32_t id = cookie != nullptr ? cookie->GetInstanceID() : 0;
    if (id == m_LightData->m_Cookie)
        return;
    UpdateSharedData();
    m_LightData->SetCookie(cookie);
    Notify();
    m_LightData->CheckConsistency();
    Refresh();
}

void Light::SetCookieSize(float size)
{
    UpdateSharedData();
    m_LightData->m_CookieSize = size;
    m_LightData->CheckConsistency();
    Notify();
    Refresh();
}

void Light::SetDrawHalo(bool draw)
{
    UpdateSharedData();
    m_LightData->m_DrawHalo = draw;
    Notify();
    // Only the halo depends on this flag; switching it off makes UpdateHalo delete the entry.
    UpdateHalo();
}

void Light::SetFlare(Flare* flare)
{
    if (m_Flare == PPtr<Flare>(flare))
        return;
    m_Flare = flare;
    // An unlit light just remembers the flare; RegisterWithManagers brings it up when the light is
    // enabled.
    if (IsLit())
        UpdateFlare();
}

void Light::SetShadowStrength(float value)
{
    UpdateSharedData();
    m_LightData->m_Shadows.m_Strength = value;
    Notify();
}

void Light::SetShadowBias(float value)
{
    UpdateSharedData();
    m_LightData->m_Shadows.m_Bias = value;
    Notify();
}

void Light::SetShadowNormalBias(float value)
{
    UpdateSharedData();
    m_LightData->m_Shadows.m_NormalBias = value;
    Notify();
}

void Light::SetShadowNearPlane(float value)
{
    UpdateSharedData();
    m_LightData->m_Shadows.m_NearPlane = value;
    Notify();
}

void Light::SetColorTemperature(float kelvin)
{
    UpdateSharedData();
    m_LightData->m_ColorTemperature = kelvin;
    Notify();
}

void Light::SetCullingMask(uint32_t mask)
{
    UpdateSharedData();
    m_LightData->m_CullingMask = mask;
}

void Light::RecomputeColor()
{
    // Refreshes the derived values alone: the manager is not told, and the halo and flare keep the
    // colour last sent to them.
    UpdateSharedData();
    m_LightData->RefreshDerivedValues();
}

// ---- halo and flare ----

void Light::UpdateHalo()
{
    const LightHaloServices& halo = g_HaloServices;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    // This one test covers both directions: if any condition fails, control falls through to the
    // block that deletes an existing halo. It can thus be called after any change, without knowing
    // the previous state.
    if (m_LightData->m_DrawHalo && transform != nullptr && IsLit() && halo.addHalo != nullptr &&
        halo.updateHalo != nullptr)
    {
        const float strength = halo.haloStrength != nullptr ? halo.haloStrength() : 0.0f;
        // The entry is made on first need. If the service answers 0 there is no halo, and the next
        // call tries again.
        if (m_HaloHandle == 0)
        {
            m_HaloHandle = halo.addHalo();
            if (m_HaloHandle == 0)
                return;
        }
        ColorRGBAf c = m_LightData->m_GpuLight.color;
        float scale = strength;
        // The halo colour is sent as gamma values. In linear space the strength is converted as
        // well, so 0.5 scales the colour by about 0.735; alpha is not converted but takes the same
        // factor.
        if (LinearColorSpace())
        {
            c.r = ShaderLinearToGamma(c.r);
            c.g = ShaderLinearToGamma(c.g);
            c.b = ShaderLinearToGamma(c.b);
            scale = ShaderLinearToGamma(strength);
        }
        const ColorRGBA32 color(ToByte(c.r * scale), ToByte(c.g * scale), ToByte(c.b * scale),
                                ToByte(c.a * scale));
        // The size uses the unconverted strength in both colour spaces: strength 0.5 with range 10
        // gives 5, and an area light of 4 by 2 gives 2. Layer 3 becomes the mask 8.
        const float extent = GetType() == LightType::kArea
                                 ? std::max(m_LightData->m_AreaSize.x, m_LightData->m_AreaSize.y)
                                 : m_LightData->m_Range;
        halo.updateHalo(m_HaloHandle, *transform, color, strength * extent, 1u << gameObject->GetLayer(),
                        *this);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (halo.deleteHalo != nullptr)
            halo.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    const LightFlareServices& flares = g_FlareServices;
    Flare* flare = m_Flare;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransformPtr();
    // Works like the halo's test: a missing flare, transform or service, or an unlit light, leads
    // to the removal at the end.
    if (flare != nullptr && transform != nullptr && IsLit() && flares.addFlare != nullptr &&
        flares.updateFlare != nullptr)
    {
        // The flare service receives the light itself, so the transform in its record is brought
        // up to date first.
        if (LightManager* manager = GetLightManagerPtr())
            manager->EnsureTransformCurrent(*this);
        if (m_FlareHandle == -1)
        {
            m_FlareHandle = flares.addFlare();
            if (m_FlareHandle == -1)
                return;
        }
        ColorRGBAf c = m_LightData->m_GpuLight.color;
        // Unlike the halo, the colour is passed on as floats and is not scaled by a strength.
        if (LinearColorSpace())
        {
            c.r = ShaderLinearToGamma(c.r);
            c.g = ShaderLinearToGamma(c.g);
            c.b = ShaderLinearToGamma(c.b);
        }
        flares.updateFlare(m_FlareHandle, *flare, *transform, GetType() == LightType::kDirectional, c,
                           1u << gameObject->GetLayer(), *this);
        return;
    }
    if (m_FlareHandle != -1)
    {
        if (flares.deleteFlare != nullptr)
            flares.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}
