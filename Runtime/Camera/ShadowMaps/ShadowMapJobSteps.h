#pragma once
// The steps of the shadow-map job (ShadowMapJob.h), exposed for the job's tests: the caster lists
// from the header's node queue, the light values, the fit of one directional cascade, and the
// choice of the cascades each caster is drawn into.
//
// Threads: the job's worker, on a header nothing else writes until the job fence completes.

#include <cstdint>

#include "Runtime/Camera/ShadowMaps/ShadowMapJobHeader.h"

struct SharedMaterialData;
struct ReplacementShader;

// Finds the shadow-caster pass of one material slot: the shader the pass belongs to (the camera's
// replacement shader when it has one, else the material's), the pass index and the material
// object. False when the slot casts no shadow (no shader, no caster pass, the pass unusable).
using ShadowCasterPassFinder = bool (*)(const SharedMaterialData& material,
                                        const ReplacementShader& replacement, ShadowCasterMaterialEntry& out);
// The engine's finder: the material's shader and object resolved by instance ID, the caster pass of
// the sub-shader in use (the replacement shader's sub-shader chosen by tag), usable when its
// programs are not marked unusable.
bool FindShadowCasterPass(const SharedMaterialData& material, const ReplacementShader& replacement,
                          ShadowCasterMaterialEntry& out);

// Copies the light's type, range (the area range for area lights), shadow type, biases, near plane,
// position and forward axis into the header. False, with an error, without a light.
bool CopyShadowLightValues(ShadowMapJobHeader& header);

// Appends one caster range per node with at least one usable caster pass and one material entry per
// such pass, and merges the casters' boxes into the header's light set-up bounds: for a directional
// light the boxes of the casters touching the camera frustum, all casters' boxes when none does.
void CollectShadowCasters(ShadowMapJobHeader& header, ShadowCasterPassFinder finder);

// What fitting one directional cascade reads.
struct ShadowCascadeFitInput
{
    const ShadowCullContext* camera = nullptr;
    ShadowProjection mode = ShadowProjection::kCloseFit;
    // Stable fit only: the camera's standard projection and camera-to-world matrix.
    Matrix4x4f standardProjection{};
    Matrix4x4f cameraToWorld{};
    MinMaxAABB casterBounds;
    // The light's unit axes.
    Vector3f right{1.0f, 0.0f, 0.0f};
    Vector3f up{0.0f, 1.0f, 0.0f};
    Vector3f forward{0.0f, 0.0f, 1.0f};
    // Cascade boundaries as shares of the shadow range (cascade + 2 entries at least).
    const float* splitFractions = nullptr;
    // The configured cascade count: above 1 the tiles get ten texels of margin.
    int cascadeCount = 1;
    int tileWidth = 1;
    int tileHeight = 1;
    float nearPlaneOffset = 0.0f;
    bool reversedDepth = false;
};

// Fits cascade `cascade` into out (reset first: zero matrices but an identity world-to-shadow
// matrix, the unset sphere); true when it is valid. Invalid: empty caster bounds (an identity light
// frame and the box projection (-1, 1, -1, 1, 0.1, 10) are kept), a range within 1e-5 of the camera's
// near plane, or (close fit) nothing of the slice among the casters. Degenerate extents (flat
// casters seen edge-on) are widened to a small minimum so that no projection divides by zero.
bool FitDirectionalShadowCascade(const ShadowCascadeFitInput& input, int cascade, ShadowCascadeRecord& out);

// Sets each caster range's cascade mask (bit c for cascade c) from the produced cascades: every
// produced cascade, or in stable fit those whose sphere the caster's light-space footprint reaches
// (stopping at the first sphere that holds the caster's whole shadow sweep); with more than one
// cascade a bit is kept only when the caster's box is inside that cascade's caster culling planes.
// One cascade in close fit leaves every mask at 1.
void AssignCastersToCascades(dynamic_array<ShadowCasterRange>& ranges, const ShadowCascadeRecord* cascades,
                             int producedCount, const Matrix4x4f& lightToWorld,
                             const Vector3f& lightDirection, const ShadowCullContext& cameraContext,
                             ShadowProjection projectionMode);

// ShadowMapJob in the job system's form, for PrepareShadowMap's job argument: data is the header.
void ShadowMapJobEntry(void* header);

// The job body with the given pass finder (ShadowMapJob uses FindShadowCasterPass).
void RunShadowMapJob(ShadowMapJobHeader& header, ShadowCasterPassFinder finder);
