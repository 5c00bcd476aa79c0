#pragma once
// ReflectionProbe: the behaviour that captures the surroundings of a point into a cube map that
// nearby renderers sample for reflections. A probe shows a baked texture, a texture the user
// supplies (custom mode) or one rendered at run time (realtime mode); its box (size and offset
// around the game object's position, world axes) bounds the region it serves, and the blend
// distance, importance and box projection steer how renderers pick and mix probes.
//
// The component holds the data, its stored form, its limits and its messages; the enabled list, the
// per-frame records, refresh scheduling and rendering are the manager's (ReflectionProbeManager.h).
// While enabled and active a probe is in the manager's enabled list (RegisterWithManagers).
//
// Stored form (version 2) after the behaviour's fields: m_Type, m_Mode, m_RefreshMode,
// m_TimeSlicingMode, m_Resolution, m_UpdateFrequency ("int"), m_BoxSize, m_BoxOffset ("Vector3f"),
// m_NearClip, m_FarClip, m_ShadowDistance, m_ClearFlags ("unsigned int"), m_BackGroundColor,
// m_CullingMask ("BitField" version 2), m_IntensityMultiplier, m_BlendDistance, m_HDR,
// m_BoxProjection, m_RenderDynamicObjects, m_UseOcclusionCulling, m_Importance ("SInt16"), aligned,
// then m_CustomBakedTexture and m_BakedTexture ("PPtr<Texture>"). Values outside the modes are kept
// as stored; resolutions outside 16..2048 are corrected when a texture is made for them.
//
// Ownership: the realtime texture (hide flags 61) belongs to the probe and is destroyed with its
// realtime resources; the work pair is borrowed from the manager's pool. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class RenderTexture;
class Texture;
class Transform;
struct ProbeTexturePair;

inline constexpr int32_t kReflectionProbeClassID = 215;
inline constexpr int32_t kReflectionProbeTransferVersion = 2;

enum class ReflectionProbeType : int32_t
{
    kCube = 0,
    kSingleView = 1,
};

enum class ReflectionProbeMode : int32_t
{
    kBaked = 0,
    kRealtime = 1,
    kCustom = 2,
};

enum class ReflectionProbeRefreshMode : int32_t
{
    kOnAwake = 0,
    kEveryFrame = 1,
    kViaScripting = 2,
};

enum class ReflectionProbeTimeSlicingMode : int32_t
{
    kAllFacesAtOnce = 0,
    kIndividualFaces = 1,
    kNoTimeSlicing = 2,
};

// The event the managed side receives when a probe enters (0) or leaves (1) the manager.
enum class ReflectionProbeEvent : int32_t
{
    kAdded = 0,
    kRemoved = 1,
};

inline constexpr uint32_t kReflectionProbeHideFlags = 61;
inline constexpr int32_t kReflectionProbeAllFaces = 63;

class ReflectionProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    DECLARE_OBJECT_TRANSFER(ReflectionProbe)
public:
    ReflectionProbe(MemLabelId label, ObjectCreationMode mode);
    ~ReflectionProbe() override = default;

    // The factory with the class hooks that make the probe managers with the render settings.
    static bool RegisterReflectionProbeClass(const char* moduleName = "Core");

    void Reset() override;
    // Raises the values below their floors, in this order: resolution 2, update frequency 0, near
    // clip 0.01 (also for an infinite one), shadow distance 0, far clip near + 0.00001 (and always
    // beyond near), intensity, blend distance and importance 0.
    void CheckConsistency() override;
    // Marks the probe dirty; a realtime probe refreshing on awake gets a full refresh scheduled (its
    // realtime resources released first when the game is not playing); HDR is dropped, with a
    // warning, on a device without HDR render textures.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // The instance ID of the texture the probe shows now (0 for none): the baked texture (baked
    // mode), the custom texture (custom mode), or in realtime mode the target texture when it
    // resolves, else the realtime texture once a refresh has finished into it, else the baked one.
    // Other modes log "Unknown probe mode: %d" and give 0.
    int32_t GetProbeTexture() const;
    Texture* GetProbeTexturePtr() const;
    // The game object's world position plus m_BoxOffset (rotation and scale ignored).
    Vector3f GetProbeBoxCenter() const;
    // |m_BoxSize| / 2 per axis.
    Vector3f GetProbeBoxExtents() const;
    // m_HDR on a device with HDR render textures.
    bool IsProbeHDR() const;

    Transform* GetTransformPtr() const;
    ReflectionProbeType GetType() const { return static_cast<ReflectionProbeType>(m_Type); }
    ReflectionProbeMode GetMode() const { return static_cast<ReflectionProbeMode>(m_Mode); }
    ReflectionProbeRefreshMode GetRefreshMode() const
    {
        return static_cast<ReflectionProbeRefreshMode>(m_RefreshMode);
    }
    ReflectionProbeTimeSlicingMode GetTimeSlicingMode() const
    {
        return static_cast<ReflectionProbeTimeSlicingMode>(m_TimeSlicingMode);
    }
    bool IsRealtime() const { return GetMode() == ReflectionProbeMode::kRealtime; }

    // Destroys the realtime texture, forgets the work pair and the finished refresh, and rewrites
    // the probe's record when it has one.
    void ReleaseRealtimeResources();
    // The render texture a requester supplied for the current refresh (null: none).
    RenderTexture* GetTargetTexture() const;

    // Stored fields.
    int32_t m_Type = 0;
    int32_t m_Mode = 0;
    int32_t m_RefreshMode = 0;
    int32_t m_TimeSlicingMode = 0;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    int16_t m_Importance = 1;
    Vector3f m_BoxSize{10.0f, 10.0f, 10.0f};
    Vector3f m_BoxOffset{0.0f, 0.0f, 0.0f};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackGroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;

    // Run-time state (not stored), kept by the manager.
    bool m_RefreshPending = false;
    int32_t m_LastUpdateFrame = -9999;
    int32_t m_RenderID = -1;
    int32_t m_RecordIndex = -1;
    bool m_Dirty = true;
    RenderTexture* m_RealtimeTexture = nullptr;
    ProbeTexturePair* m_WorkPair = nullptr;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_HasRealtimeTexture = false;

private:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
};

// Sends the managed "CallReflectionProbeEvent" of "ReflectionProbe" with the probe and the event
// (nothing without a scripting runtime).
void SendReflectionProbeEvent(ReflectionProbe& probe, ReflectionProbeEvent event);
