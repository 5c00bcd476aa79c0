#pragma once
// The deferred light pass's rules: how each light is drawn over the G-buffer (a screen quad or a
// volume mesh, with or without the two-sided stencil pre-pass), the device states and stencil
// reference of its draw, its blend, the matrices and vectors its shader reads, and what happens to
// its shadow map afterwards. The pass itself applies these on the main thread's device.
//
// A light drawn as a volume needs one of the built-in meshes "icosahedron.fbx", "icosphere.fbx" or
// "pyramid.fbx". When the mesh is missing from the built-in resources the light is drawn as a screen
// quad (which lights the same pixels, only at a higher fill cost) and the loss is reported once per
// mesh name.
//
// Threads: plain functions; the once-per-text warning may be raised from any thread.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredShading.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;

enum class DeferredLightVolume : int32_t
{
    ScreenQuad = 0,
    Icosahedron = 1,
    Icosphere = 2,
    Pyramid = 3,
};
// The mesh's name among the built-in resources; null for the quad.
const char* DeferredLightVolumeMeshName(DeferredLightVolume volume);
// Point lights small on screen (rectangle height at most 0.25 of the viewport) take the icosahedron.
inline constexpr float kDeferredSmallLightScreenHeight = 0.25f;
// The volume a light is drawn with, before the mesh is looked up.
DeferredLightVolume ChooseDeferredLightVolume(LightType type, bool asQuad, float screenRectHeight);
// Reports a missing volume mesh, once per name: "Light volume mesh '%s' is missing; the light is
// drawn as a screen quad".
void WarnMissingLightVolumeMesh(const char* meshName);

// Drawn as a screen quad: directional and area lights, lights whose volume crosses both planes.
bool DeferredLightIsQuad(LightType type, bool crossesNear, bool crossesFar);

struct DeferredLightPlanInput
{
    LightType type = LightType::kPoint;
    bool crossesNear = false;
    bool crossesFar = false;
    LightBakeKind bakeKind = LightBakeKind::kRealtime;
    // GetExcludedLayerStencilBits of the light.
    uint8_t excludedLayers = 0;
    // The light's volume mesh is not among the built-in resources: it falls back to a quad.
    bool volumeMeshMissing = false;
};
struct DeferredLightPlan
{
    bool asQuad = false;
    // A volume wholly between the planes: its pixels are first marked by the stencil pre-pass.
    bool twoPass = false;
    // The reference the pre-pass is drawn with (before the excluded bits).
    uint8_t prepassReference = kDeferredStencilObject | kDeferredStencilNotLightmapped;
    GfxRasterState raster;
    GfxDepthState depth;
    GfxStencilState stencil;
    uint8_t stencilRef = kDeferredStencilObject;
};
DeferredLightPlan PlanDeferredLight(const DeferredLightPlanInput& input);

// "_SrcBlend" and "_DstBlend" of the light and composite passes: HDR adds (1, 1), LDR multiplies
// the encoded buffer (2, 0).
struct DeferredBlendFactors
{
    float src = 2.0f;
    float dst = 0.0f;
};
DeferredBlendFactors DeferredLightBlend(bool hdr);

// The states of the stencil pre-pass: no colour on target 0, both faces, the depth-fail faces
// invert the pre-pass bit.
struct DeferredStencilPrepass
{
    GfxBlendState blend;
    GfxRasterState raster;
    GfxDepthState depth;
    GfxStencilState stencil;
    uint8_t stencilRef = 0;
};
DeferredStencilPrepass DeferredStencilPrepassStates(uint8_t excludedLayers, uint8_t reference);
// All channels of all targets written again, One/Zero.
GfxBlendState DeferredRestoreColorWritesState();
// Stencil off: disabled, masks 0xFF, always, keep.
GfxStencilState DeferredStencilOffState();
// The pre-pass's blend, raster, depth and stencil states (with its reference) set on the device,
// after the stencil-write material's pass was applied; RestoreColorWrites ends the pre-pass.
void SetupLightStencilPrepass(GfxDevice& device, const DeferredStencilPrepass& prepass);
void RestoreColorWrites(GfxDevice& device);

// "durez_LightmapFade" and "_LightShadowData" of a light from the frame's fade vector f.
void DeferredLightFadeVectors(const Vector4f& fade, float shadowStrength, LightBakeKind bakeKind,
                              Vector4f& lightmapFade, Vector4f& lightShadowData);

// "durez_WorldToLight" for the light's type; false (nothing written) for an area light.
bool DeferredWorldToLight(LightType type, const Matrix4x4f& worldToLight, float cookieSize,
                          float spotCotangent, float range, Matrix4x4f& out);
// The volume mesh's world matrix: a point light's sphere of its range around it, a spot light's
// pyramid along its local axes.
Matrix4x4f DeferredLightVolumeMatrix(DeferredLightVolume volume, const Vector3f& position,
                                     const Matrix4x4f& localToWorld, float range, float spotCotangent);

// The shadow type the keywords get: soft reduced to hard when the quality allows hard shadows only.
int32_t DeferredShadowTypeForQuality(int32_t lightShadowType, int32_t qualityShadows);
// A map rendered for one light goes back to the pool after it (rather than into the camera's cache).
bool DeferredReleasesShadowMap(bool stereo, LightType type, bool useCascadedShadowMaps,
                               bool hasLeftoverReceivers);
