#pragma once
// The forward loop's shadow maps: for one shadowed light of a queue, the map is prepared from the
// light's caster culling (PrepareShadowMap with the shadow-map job), drawn (RenderShadowMap, which
// also runs the light's command buffers at its shadow events), and its matrices, split values and
// receiver data are copied into the light's record for the receivers' draws. The camera supplies
// the per-light culling records and the caster scene; it stores new maps in its cache.
//
// Threads: main thread. The culling records must stay alive and unchanged until the call returns.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/ShadowMaps/ShadowMaps.h"
#include "Runtime/Jobs/JobTypes.h"

struct ShadowedLightEntry;
struct ScreenSpaceShadowCamera;
struct LightCasterCullRecord;
struct SceneCullingInput;
struct ShadowCullContext;

// Where a camera render takes its shadow maps from.
struct ForwardShadowMapSource
{
    // The camera's shadow-culling context (the render loop context's copy).
    const ShadowCullContext* cameraContext = nullptr;
    // The cull's caster-culling records, indexed by the culled light's shadow index.
    LightCasterCullRecord* cullRecords = nullptr;
    size_t cullRecordCount = 0;
    // The node lists the records' visible indices refer to.
    const SceneCullingInput* casterScene = nullptr;
    // The camera's pixel size and far clip plane.
    float cameraFar = 1000.0f;
    ShadowMapSettings settings;
    ShadowMapDeviceCaps caps;
    // The job body (ShadowMapJobEntry when null).
    JobFunc shadowMapJob = nullptr;
    // What the screen-space mask reads of the camera; null: directional maps are read by the
    // receivers themselves even with cascaded shadow maps on.
    const ScreenSpaceShadowCamera* screenSpaceCamera = nullptr;
};

// The current quality level's and graphics tier's shadow values (the build's flags keep their
// defaults: the caller sets them).
ShadowMapSettings ReadShadowMapSettings();

// Prepares and draws the light's map and fills the record (hasMap, the map, its texture, matrices,
// splits, shadow type, light shadow data and the job header the loop releases after drawing). The
// record owns the map until the caller takes it (ownsMap). False, with the record unchanged, when the
// light gets no map: no shadows, no culling record, no caster, or no texture.
//
// With the tier's cascaded shadow maps on, a directional light's map is then resolved into the
// screen-space mask (RenderScreenSpaceShadows, render-target flags 32) with the receiver values the
// mask reads set on the device first; the record's texture becomes the mask (screenSpace, owned
// through ownsMask). Outside stereo the map has gone back to the pool by then (shadowMap null); in
// stereo the record keeps it. No mask (the built-in setting off, no texture): no shadow, false.
bool RenderForwardShadowMap(const ForwardShadowMapSource& source, ShadowedLightEntry& record);
