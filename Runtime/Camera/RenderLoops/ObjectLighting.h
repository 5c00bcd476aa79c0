#pragma once
// Object ambient and probe lighting for the render loops: the per-frame ObjectLightingContext (the
// ambient probe, the real-time probe intensity and views of the scene's light-probe tables) and the
// per-draw setters that give each drawn object its spherical harmonics and probe occlusion, sending
// nothing when the values equal the previous draw's.
//
// The context is built once per render loop on the main thread and copied into each job; it holds
// only views of the light-probe data, which must not change while the loop's jobs run. The setters
// run on one job's thread with that job's trackers (PerDrawTrackers.h) as their caches.
//
// Probe occlusion: the scene's probes keep one occlusion vector each, whose four components are the
// values of shadow-mask channels 0-3.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/LightProbeInterpolation.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class LightProbeData;
class RenderSettings;
struct SharedLightmapSettingsData;
class PerDrawBatchTarget;
struct ShaderKeywordSet;
struct BuiltinShaderParamValues;
struct SHTracker;
struct ProbeOcclusionTracker;
struct CulledLight;

// How an object gets its spherical harmonics.
enum class ObjectProbeMode : int32_t
{
    None = 0, // lightmapped without probes
    AmbientOnly = 1,
    BakedProbes = 2,
    RealtimeProbes = 3,
    BakedAndRealtime = 4,
    Custom = 5, // supplied by the object's property block
};

// Where an object samples the probes: a tetrahedron with the position's weights, or one probe.
struct ProbeAnchor
{
    Vector4f weights{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t index = -1;
    bool isTetrahedron = false;
};

// What the scene lighting gives a render loop.
struct ObjectLightingSources
{
    SphericalHarmonicsL2 ambient; // the render settings' ambient probe
    float realtimeProbeIntensity = 1.0f;
    const LightProbeData* probes = nullptr; // the scene's probes; null for none
    bool probesPresent = false;
    bool probesWithOcclusion = false;
};

struct ObjectLightingContext
{
    SphericalHarmonicsL2 ambient;
    Vector4f ambientPacked[kSHPackedVectorCount];
    float realtimeProbeIntensity = 1.0f;
    // Views of the scene's probe tables; all null (and the counts 0) without a valid probe set.
    LightProbeTetrahedralization cells;
    const SphericalHarmonicsL2* baked = nullptr;
    uint32_t bakedCount = 0;
    const Vector4f* occlusion = nullptr;
    uint32_t occlusionCount = 0;
    const SphericalHarmonicsL2* realtime = nullptr;
    uint32_t realtimeCount = 0;
    bool probesPresent = false;
    bool probesWithOcclusion = false;
};

void BuildObjectLightingContext(ObjectLightingContext& context, const ObjectLightingSources& sources);
// The sources from the scene's settings: the render settings' ambient probe, the real-time probe
// intensity of the lightmap settings' GI settings (their indirect output scale) and the probes (any of
// the three may be null: no ambient, intensity 1, no probes).
ObjectLightingSources MakeObjectLightingSources(const SharedLightmapSettingsData* lightmaps,
                                                const RenderSettings* renderSettings,
                                                const LightProbeData* probes);

// The probe's baked coefficients (modes 2 and 4) plus its real-time ones times the intensity (modes
// 3 and 4); zero for a probe outside the tables.
SphericalHarmonicsL2 ProbeSHAtProbe(const ObjectLightingContext& context, int32_t probeIndex,
                                    ObjectProbeMode mode);
// The weighted sum over the anchor's probes (three for an outer cell); zero for a cell outside.
SphericalHarmonicsL2 ProbeSHAtAnchor(const ObjectLightingContext& context, const ProbeAnchor& anchor,
                                     ObjectProbeMode mode);
// Per channel the weighted occlusion of the anchor's probes; a channel no probe gives a value is 1,
// and without occlusion data the answer is (1, 1, 1, 1).
Vector4f ProbeOcclusionAtAnchor(const ObjectLightingContext& context, const ProbeAnchor& anchor);
// The same for one light's shadow-mask channel; 1 for a light without a channel (-1).
float ShadowMaskOcclusionForLight(const ObjectLightingContext& context, const ProbeAnchor& anchor,
                                  int32_t channel);

// With probe cells, the cell holding the position (the walk starts from the anchor's last cell) and
// its weights; otherwise index -1.
void FindProbeAnchor(const ObjectLightingContext& context, const Vector3f& position, ProbeAnchor& anchor);

// What the setters read of one drawn object.
struct ObjectLightingObject
{
    ObjectProbeMode mode = ObjectProbeMode::AmbientOnly;
    ProbeAnchor anchor;
    // The object's probe usage is the proxy volume and its volume is usable: its light comes from
    // the volume texture.
    bool usesProxyVolume = false;
    // Mode 5: the property block's packed spherical harmonics and probe-occlusion vector (null: none).
    const Vector4f* customSH = nullptr;
    const Vector4f* customOcclusion = nullptr;
};

// Sets the draw's spherical harmonics. Without instancing, seven vectors equal to the cache send
// nothing (the default only when the cache already holds it); a change flushes the batch and sends
// them per draw. With the spherical harmonics per instance, they go to the device block only. The
// cache (the job's SHTracker) is updated.
void SetObjectSH(SHTracker& cache, const ObjectLightingContext& context, const ObjectLightingObject& object);
// Sets "durez_ProbesOcclusion": the anchor's (or the custom) occlusion when needed and the mode is 2
// or above, else (1, 1, 1, 1); through the job's tracker, which sends only a change.
void SetObjectProbeOcclusion(ProbeOcclusionTracker& cache, const ObjectLightingContext& context, bool needed,
                             const ObjectLightingObject& object);

// The lightmap scale-offsets of one drawn object.
struct ObjectLightmapInput
{
    uint32_t lightmapIndices = 0xFFFFFFFFu; // static index in the low half, dynamic in the high
    Vector4f staticST{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f dynamicST{1.0f, 1.0f, 0.0f, 0.0f};
    bool staticallyBatched = false;
    // A renderer of kind 1 takes its dynamic scale-offset from its real-time lightmap system once the
    // system is ready (state 2).
    int32_t rendererKind = 0;
    int32_t systemState = 0;
    Vector4f systemDynamicST{1.0f, 1.0f, 0.0f, 0.0f};
};

// The job's record of the scale-offsets on the device: holdsObjectValues is set while the device
// holds an object's values rather than (1, 1, 0, 0) for both (set at creation: the device's values
// are not known yet).
struct LightmapSTRecord
{
    bool holdsObjectValues = true;
    PerDrawBatchTarget* batch = nullptr;
    BuiltinShaderParamValues* builtins = nullptr;
};
void LightmapSTRecordCreate(LightmapSTRecord& record, PerDrawBatchTarget& batch);
// "durez_LightmapST" and "durez_DynamicLightmapST": an object with a lightmap (not statically
// batched) sends its own; others send (1, 1, 0, 0) for both once until an object changes them. Per
// instance when the batch carries them, else flushed and sent per draw.
void SetObjectLightmapST(LightmapSTRecord& record, const ObjectLightmapInput& object);
// "durez_LightmapMatrix" for vertex-lit lightmapped passes: the static scale-offset as a scale and
// offset matrix (identity without a lightmap or when statically batched). A change flushes first.
void SetObjectLightmapMatrix(LightmapSTRecord& record, const ObjectLightmapInput& object);

// The layers at least one of the lights leaves out: the complement of the AND of the non-zero culling
// masks (0 without lights).
uint32_t LightsCullingMaskUnion(const CulledLight* lights, size_t count);
