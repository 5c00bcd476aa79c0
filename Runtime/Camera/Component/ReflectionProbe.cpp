/*
 * Stores a reflection probe's settings, holds them within limits and decides which texture the
 * probe shows at the moment. Scheduling and records belong to the ReflectionProbes manager, which
 * may not exist, so its pointer is tested before use. Awaking marks the probe dirty and, for a
 * realtime probe that refreshes on awake, queues a full refresh with the manager. Awaking outside
 * play, leaving without a manager and final cleanup all go through ReleaseRealtimeResources, which
 * drops the rendered texture and the borrowed work pair and then has the probe's record rewritten.
 */
#include "Runtime/Camera/Component/ReflectionProbe.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(ReflectionProbe, kReflectionProbeClassID, "", kObjectClassSealed)

namespace
{
// Type-tree meta flags of the stored form: mode fields shown as enums, the box vectors in flow
// style, and the culling mask's bits.
constexpr uint32_t kEnumMetaFlags = 0x800000;
constexpr uint32_t kVectorMetaFlags = 0x200000;
constexpr int32_t kBitFieldVersion = 2;

// A layer mask stored as "BitField" version 2 holding "m_Bits".
struct StoredProbeCullingMask
{
    // A reference, so a read writes straight into the probe's mask and needs no copying back.
    uint32_t& bits;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kBitFieldVersion);
        transfer.Transfer(bits, "m_Bits", kCullingMaskBitsMetaFlags);
    }
};

bool RegisterReflectionProbeEngineClass()
{
    return ReflectionProbe::RegisterReflectionProbeClass();
}
} // namespace

REGISTER_ENGINE_CLASS("ReflectionProbe", kEngineClassOrderBehaviours, &RegisterReflectionProbeEngineClass);

bool ReflectionProbe::RegisterReflectionProbeClass(const char* moduleName)
{
    // Installed ahead of the class, so the hooks are in place before the factory can make a probe.
    InstallReflectionProbeRenderSettingsHooks();
    return RegisterClass(moduleName, ObjectClassRegistrationExtras());
}

ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void SendReflectionProbeEvent(ReflectionProbe& probe, ReflectionProbeEvent event)
{
    if (GetScriptingManager() == nullptr)
        return;
    ScriptingMethodPtr target = GetCoreScriptingClasses().reflectionProbe_CallReflectionProbeEvent;
    // The managed method may not have been found; the event is then dropped silently.
    if (target == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, target);
    // Arguments are matched by position: the probe first, then the event as an integer enum.
    ScriptingArgumentsAddManagedObject(invocation.arguments, ManagedObjectForNative(&probe));
    ScriptingArgumentsAddEnum(invocation.arguments, static_cast<int32_t>(event));
    // An exception thrown by the managed method is received here and goes no further; the caller
    // is not told of it.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

template <class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kReflectionProbeTransferVersion);
    // A remapping pass is concerned with object references alone, so it visits the two stored
    // textures and skips the plain values. m_TargetTexture is run-time state and is neither stored
    // nor remapped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
        transfer.Transfer(m_BakedTexture, "m_BakedTexture");
        return;
    }
    transfer.Transfer(m_Type, "m_Type", kEnumMetaFlags);
    transfer.Transfer(m_Mode, "m_Mode", kEnumMetaFlags);
    transfer.Transfer(m_RefreshMode, "m_RefreshMode", kEnumMetaFlags);
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode", kEnumMetaFlags);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency", kEnumMetaFlags);
    transfer.Transfer(m_BoxSize, "m_BoxSize", kVectorMetaFlags);
    transfer.Transfer(m_BoxOffset, "m_BoxOffset", kVectorMetaFlags);
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    // The colour travels through its stored type: filled from the member beforehand, so that a
    // write has the current value, and copied back only on a read.
    StoredColorRGBAf background;
    static_cast<ColorRGBAf&>(background) = m_BackGroundColor;
    transfer.Transfer(background, "m_BackGroundColor");
    if constexpr (TransferFunction::IsReading())
        m_BackGroundColor = background;
    StoredProbeCullingMask cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // Four bools and a 16-bit importance come just before this, so the stream is realigned ahead
    // of the texture references. Moving a field across this point changes the stored layout.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    // Has to follow the transfer of the intensity, which it converts in place. An intensity of 1
    // stays 1, while values between 0 and 1 rise. Other kinds of transfer take the intensity as it
    // is.
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Intensities were stored in linear space before version 2.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_IntensityMultiplier = ShaderLinearToGamma(m_IntensityMultiplier);
    }
}

IMPLEMENT_OBJECT_TRANSFER(ReflectionProbe)

void ReflectionProbe::Reset()
{
    // These defaults repeat the member initialisers in the header, so a change to one needs the
    // same change in the other. Run-time state such as the realtime texture and the record index
    // is not touched.
    Super::Reset();
    m_Type = int32_t(ReflectionProbeType::kCube);
    m_Mode = int32_t(ReflectionProbeMode::kBaked);
    m_RefreshMode = int32_t(ReflectionProbeRefreshMode::kOnAwake);
    m_TimeSlicingMode = int32_t(ReflectionProbeTimeSlicingMode::kAllFacesAtOnce);
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_CullingMask = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(0.192f, 0.302f, 0.475f, 0.0f);
    m_BakedTexture = PPtr<Texture>();
    m_CustomBakedTexture = PPtr<Texture>();
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    // Only a lower limit is applied here; a resolution that is too large passes through unchanged.
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    // NaN fails every comparison: it is replaced by the floor too.
    auto atLeast = [](float& value, float floor)
    {
        if (!(value >= floor))
            value = floor;
    };
    // The near plane must be settled first, because the far plane's floor is derived from it. With
    // near 0.3 and far 0.1, far becomes about 0.30001. At near 1000 adding 0.00001 is lost to
    // float rounding, so the next float, about 1000.00006, is the floor instead.
    atLeast(m_NearClip, 0.01f);
    // An infinite near plane leaves no room for a far one: it takes the floor as NaN does.
    if (!std::isfinite(m_NearClip))
        m_NearClip = 0.01f;
    atLeast(m_ShadowDistance, 0.0f);
    // Far beyond near even where adding 0.00001 no longer changes a large near distance.
    atLeast(m_FarClip, std::max(m_NearClip + 0.00001f, std::nextafter(m_NearClip, __builtin_inff())));
    atLeast(m_IntensityMultiplier, 0.0f);
    atLeast(m_BlendDistance, 0.0f);
    // The type is spelled out because the literal 0 is an int, and std::max cannot deduce one type
    // from int16_t and int.
    m_Importance = std::max<int16_t>(m_Importance, 0);
}

namespace
{
bool DeviceHasHDRRenderTextures()
{
    // Both tests are needed: a format of 0 counts as having none, and a format that exists may
    // still not be renderable.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.defaultHDRColorFormat != 0 && caps.IsFormatRenderable(caps.defaultHDRColorFormat);
}
} // namespace

bool ReflectionProbe::IsProbeHDR() const
{
    // Asks the device as well as the field, because m_HDR can still be true on a device without
    // support: AwakeFromLoad clears it for realtime probes only.
    return m_HDR && DeviceHasHDRRenderTextures();
}

void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Set before the early return, so baked and custom probes are marked as well.
    m_Dirty = true;
    if (!IsRealtime())
        return;
    if (GetRefreshMode() == ReflectionProbeRefreshMode::kOnAwake)
    {
        // Outside play the old texture and work pair go before the new refresh is queued. During
        // play they stay, so GetProbeTexture can go on returning the last finished result.
        if (!IsPlaying())
            ReleaseRealtimeResources();
        // The mask 63 has six bits set, one for each face of the cube. Without a manager nothing
        // is queued.
        if (ReflectionProbes* manager = ReflectionProbes::Get())
            manager->QueueRefreshStep(ProbeRefreshStepKind::kFullRefresh, *this, kReflectionProbeAllFaces);
    }
    if (m_HDR && !DeviceHasHDRRenderTextures())
    {
        WarningString("HDR Render Texture not supported, disabling HDR on reflection probe.");
        // Clearing the field also keeps the warning from being repeated on later awakes, unless
        // HDR is switched on again.
        m_HDR = false;
    }
}

void ReflectionProbe::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    // A probe that never joined the manager may still hold a texture from an awake refresh.
    if (ReflectionProbes* manager = ReflectionProbes::Get())
        manager->RemoveSteps(*this);
    // Comes after the queued steps are withdrawn, so that none is left for a probe whose texture
    // is already gone.
    ReleaseRealtimeResources();
}

void ReflectionProbe::RegisterWithManagers()
{
    if (ReflectionProbes* manager = ReflectionProbes::Get())
        manager->AddProbe(*this);
}

void ReflectionProbe::UnregisterFromManagers()
{
    if (ReflectionProbes* manager = ReflectionProbes::Get())
        manager->RemoveProbe(*this);
    else
    {
        // With no manager to do it, the probe forgets its record and frees its resources itself.
        m_RecordIndex = -1;
        ReleaseRealtimeResources();
    }
}

RenderTexture* ReflectionProbe::GetTargetTexture() const
{
    return m_TargetTexture;
}

int32_t ReflectionProbe::GetProbeTexture() const
{
    // The mode is a stored integer cast to the enum, so it may match no case. A stored 7 falls
    // past the switch to the error and gives 0.
    switch (GetMode())
    {
        case ReflectionProbeMode::kBaked:
            return m_BakedTexture.GetInstanceID();
        case ReflectionProbeMode::kRealtime:
            // A requester's target comes first, then the probe's own texture. The flag matters as
            // much as the pointer: the texture can exist before a refresh has finished into it,
            // and until then the baked texture is shown.
            if (RenderTexture* target = GetTargetTexture())
                return target->GetInstanceID();
            if (m_RealtimeTexture != nullptr && m_HasRealtimeTexture)
                return m_RealtimeTexture->GetInstanceID();
            return m_BakedTexture.GetInstanceID();
        case ReflectionProbeMode::kCustom:
            return m_CustomBakedTexture.GetInstanceID();
    }
    ErrorStringMsg("Unknown probe mode: %d", m_Mode);
    return 0;
}

Texture* ReflectionProbe::GetProbeTexturePtr() const
{
    const int32_t id = GetProbeTexture();
    Object* object = id != 0 ? InstanceIDMapFind(id) : nullptr;
    // The ID is resolved to a plain Object, so its type is checked before the cast; a missing
    // object or another type gives null.
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

Transform* ReflectionProbe::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

Vector3f ReflectionProbe::GetProbeBoxCenter() const
{
    Transform* transform = GetTransformPtr();
    // Without a game object the world origin stands in. A probe at (5, 0, 2) with offset (0, 1, 0)
    // has its centre at (5, 1, 2).
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(position.x + m_BoxOffset.x, position.y + m_BoxOffset.y, position.z + m_BoxOffset.z);
}

Vector3f ReflectionProbe::GetProbeBoxExtents() const
{
    // The absolute value keeps the extents from going negative: a size of (-10, 4, 6) gives (5, 2,
    // 3).
    return Vector3f(std::fabs(m_BoxSize.x) * 0.5f, std::fabs(m_BoxSize.y) * 0.5f,
                    std::fabs(m_BoxSize.z) * 0.5f);
}

// Can be called repeatedly: what is already gone is skipped, and a record, if there is one, is
// simply rewritten.
void ReflectionProbe::ReleaseRealtimeResources()
{
    if (m_RealtimeTexture != nullptr)
    {
        // The member is cleared before the texture is destroyed, so code that looks at the probe
        // during the destruction finds null and not a dying texture.
        RenderTexture* texture = m_RealtimeTexture;
        m_RealtimeTexture = nullptr;
        DestroyReflectionProbeObject(texture);
    }
    ReflectionProbes* manager = ReflectionProbes::Get();
    // A borrowed pair goes back to the pool: one only forgotten would stay taken for good.
    if (m_WorkPair != nullptr && manager != nullptr)
        manager->ReleaseTexturePair(m_WorkPair);
    m_WorkPair = nullptr;
    m_HasRealtimeTexture = false;
    // Done last, so that the record is rebuilt from the cleared state. A negative index means that
    // the probe has no record.
    if (m_RecordIndex >= 0 && manager != nullptr)
        manager->RewriteRecord(*this);
}
