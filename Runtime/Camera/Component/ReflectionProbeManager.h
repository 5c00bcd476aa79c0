#pragma once
// ReflectionProbes: the one reflection-probe manager of the engine, made and destroyed with the
// render settings class (through its class hooks). It keeps the enabled probes, rebuilds every frame
// the compact records (and world boxes) that culling and the renderers' probe blending read, holds
// the scene's default reflection, owns the hidden camera that renders probes, and runs realtime
// refreshes as a queue of steps so that their cost spreads over frames:
// - immediate steps (full refreshes) run whole on the next processing pass;
// - time-sliced steps run one per pass, in order.
// A refresh renders the faces into a pair of render textures borrowed from a pool keyed by what
// makes textures interchangeable, convolves the mip chain, and finishes by blending the result into
// the probe's own realtime texture (or the requester's target).
//
// Threads: main thread; the record rebuild holds the manager's lock so that culling jobs reading
// a snapshot of the records see a complete array.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ReflectionProbeTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class Camera;
class RenderTexture;
class Texture;
class ReflectionProbe;
enum class ReflectionProbeTimeSlicingMode : int32_t;

enum class ProbeRefreshStepKind : int32_t
{
    kRenderFaces = 0,
    kConvolveFaces = 1,
    kFinish = 2,
    kFullRefresh = 3,
};

struct ProbeRefreshStep
{
    ReflectionProbe* probe = nullptr;
    // Bit i is cube face i; 63 is all six.
    int32_t faceMask = 63;
    ProbeRefreshStepKind kind = ProbeRefreshStepKind::kRenderFaces;
};

// Two render textures of one layout: the faces are rendered into the first, the blur ping-pongs
// between both. Pairs the pool made own their textures.
struct ProbeTexturePair
{
    Hash128 key;
    bool available = true;
    RenderTexture* textures[2] = {nullptr, nullptr};
    bool ownsTextures = false;
};

// What renders a probe's faces into a pair (the capture routines; tests put a recorder here):
// (pair, probe, face mask, occlusion culling).
using ReflectionProbeRenderFacesFunction = void (*)(ProbeTexturePair& pair, ReflectionProbe& probe,
                                                    int32_t faceMask, bool useOcclusionCulling);
// Null restores the capture routines.
void SetReflectionProbeRenderFacesFunction(ReflectionProbeRenderFacesFunction function);
// Whether the realtime global illumination has every system up to date; probes refreshing on awake
// wait for it. The realtime GI module puts its own while it runs; null answers yes.
using ReflectionProbeGIReadyQuery = bool (*)();
void SetReflectionProbeGIReadyQuery(ReflectionProbeGIReadyQuery query);
ReflectionProbeGIReadyQuery GetReflectionProbeGIReadyQuery();

inline constexpr int32_t kReflectionProbeMinResolution = 16;
inline constexpr int32_t kReflectionProbeMaxResolution = 2048;

class ReflectionProbes
{
public:
    // Create publishes the manager (and its anchor manager); Destroy undoes it. Get answers the
    // manager or null.
    static void Create();
    static void Destroy();
    static ReflectionProbes* Get();

    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // ---- The enabled list (the component's add and remove) ----
    // Appends, sends event 0, marks dirty; an every-frame realtime probe gets a full refresh.
    void AddProbe(ReflectionProbe& probe);
    // Sends event 1, forgets the record index, removes the probe (swap with the last), drops its
    // steps and releases its realtime resources.
    void RemoveProbe(ReflectionProbe& probe);
    bool IsEnabled(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetEnabledProbes() const { return m_EnabledProbes; }

    // ---- Refresh scheduling ----
    // Returns the render id of the refresh (the time manager's frame count when it was asked for).
    // A probe outside the enabled list is refused with a warning (its stored id returned); a
    // pending refresh is kept unless forced.
    int32_t RequestProbeRefresh(ReflectionProbe& probe, ReflectionProbeTimeSlicingMode mode,
                                RenderTexture* target, bool force);
    // Kind 3 goes to the immediate steps (once per probe), the others to the back of the queue.
    void QueueRefreshStep(ProbeRefreshStepKind kind, ReflectionProbe& probe, int32_t faceMask);
    void RemoveSteps(const ReflectionProbe& probe);
    const dynamic_array<ProbeRefreshStep>& GetImmediateSteps() const { return m_ImmediateSteps; }
    const dynamic_array<ProbeRefreshStep>& GetTimeSlicedSteps() const { return m_TimeSlicedSteps; }
    bool IsSchedulingAllowed() const { return m_SchedulingAllowed; }

    // ---- Per frame ----
    // Every-frame realtime probes are asked for a refresh, the records rebuilt, the steps processed.
    void Update();
    void RebuildProbeRecords();
    // True when the time-sliced step that ran was a finish step.
    bool ProcessRefreshSteps();
    // The probe's record again from its current texture (nothing without a record).
    void RewriteRecord(ReflectionProbe& probe);

    // ---- Records (read under the lock off the main thread) ----
    const dynamic_array<ReflectionProbeRecord>& GetRecords() const { return m_Records; }
    const dynamic_array<ReflectionProbeBounds>& GetBounds() const { return m_Bounds; }
    const ReflectionProbeBlendData& GetDefaultBlendData() const { return m_DefaultBlendData; }
    Mutex& GetLock() const { return m_Lock; }

    // ---- Default reflection ----
    // Stores both, rebuilds the records and tells the managed side.
    void SetDefaultReflection(Texture* cubemap, float intensity);
    Texture* GetDefaultTexture() const;
    float GetDefaultIntensity() const { return m_DefaultIntensity; }

    // ---- Probe camera and textures ----
    // The hidden "Reflection Probes Camera" (hide flags 61, disabled, camera type 16), made when it
    // does not resolve.
    Camera* GetProbeCamera();
    // Destroys the probe camera's game object (the manager's destruction does it too).
    void DestroyProbeCamera();
    ProbeTexturePair* AcquireTexturePair(const ReflectionProbe& probe);
    void ReleaseTexturePair(ProbeTexturePair* pair);
    // Removes every available pair, destroying the textures of owning pairs when asked.
    void PurgeTexturePairs(bool destroyTextures);
    const dynamic_array<ProbeTexturePair*>& GetTexturePairs() const { return m_TexturePairs; }
    Hash128 ComputeTexturePairKey(const ReflectionProbe& probe) const;

    // The number of refreshes a step of each kind ran (for the frame statistics and tests).
    int32_t GetStepRunCount(ProbeRefreshStepKind kind) const { return m_StepRunCounts[int32_t(kind)]; }

private:
    void RunStep(const ProbeRefreshStep& step);
    void RenderFaces(ReflectionProbe& probe, int32_t faceMask);
    void ConvolveFaces(ReflectionProbe& probe, int32_t faceMask);
    void Finish(ReflectionProbe& probe);
    ProbeTexturePair& WorkPair(ReflectionProbe& probe);
    void FillRecord(ReflectionProbe& probe, ReflectionProbeRecord& record) const;
    void UseBlackCubeInRecords();

    PPtr<Texture> m_DefaultTexture;
    float m_DefaultIntensity = 1.0f;
    PPtr<Camera> m_ProbeCamera;
    dynamic_array<ReflectionProbe*> m_EnabledProbes;
    int32_t m_RealtimeSettingCache = -1;
    bool m_SchedulingAllowed = true;
    dynamic_array<ProbeTexturePair*> m_TexturePairs;
    dynamic_array<ProbeRefreshStep> m_ImmediateSteps;
    // A first-in first-out queue: run from the front.
    dynamic_array<ProbeRefreshStep> m_TimeSlicedSteps;
    dynamic_array<ReflectionProbeBounds> m_Bounds;
    dynamic_array<ReflectionProbeRecord> m_Records;
    // The previous frame's arrays, kept as the storage the next rebuild fills.
    dynamic_array<ReflectionProbeBounds> m_SpareBounds;
    dynamic_array<ReflectionProbeRecord> m_SpareRecords;
    ReflectionProbeBlendData m_DefaultBlendData;
    mutable Mutex m_Lock;
    int32_t m_StepRunCounts[4] = {};
};

// The render texture of a probe (hide flags 61, named after the probe): the device's default HDR
// format for an HDR probe, else its default format; the target texture's width when the probe has
// one, else m_Resolution, brought into 16..2048 with a warning; a cube for a cube probe, else 2D;
// mip maps when wanted and the device has mip-mapped render textures (a target texture's own flag
// decides too). Null when it cannot be created.
RenderTexture* CreateProbeRenderTexture(const ReflectionProbe& probe, bool mipMaps);

// Makes the render settings class create and destroy the managers and hand them the default
// reflection.
void InstallReflectionProbeRenderSettingsHooks();

// The manager's per-frame work, run by the render manager after the cameras.
void ReflectionProbesUpdate();
// Destroys an object the probes made (textures, the probe camera's game object).
void DestroyReflectionProbeObject(Object* object);
