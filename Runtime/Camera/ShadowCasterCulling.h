#pragma once
// Shadow-caster culling: which renderers may throw a shadow into one light's map. The culling jobs
// first run the scene kernels (SceneCulling.h) with the planes of the volume that can throw shadows
// into the view, then refine the surviving list here: a per-record caster test (cast-shadows mode,
// lightmapped casters, layer mask and layer distance) and, by light type, a test against the light
// sphere (point lights) or against the six planes of the light frustum with a tighter oriented-box
// test (spot lights). ComputeCasterBounds gives the union of the survivors' boxes for fitting the
// shadow projection; WithinShadowRange is the forward loop's test of a node against the shadow range.
//
// ComputeShadowCasterCullPlanes builds a light's caster culling planes from the camera frustum: the
// frustum planes the light lies behind, and one plane through each silhouette edge and the light.
//
// Threads: pure functions of their arguments; jobs call them on disjoint lists.

#include <cstdint>

#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"

struct CulledLights;
struct Matrix4x4f;
struct ShadowCullContext;

inline constexpr int kShadowLightPlaneCount = 6;
// Most planes a light's caster culling keeps.
inline constexpr int kMaxShadowCasterCullPlanes = kMaxSceneCullingPlanes;
// A positional light nearer than this to a frustum plane cannot decide which side it lies on.
inline constexpr float kShadowCasterPlaneMargin = 0.01f;

// One light's view of caster culling, built by the shadow job per light.
struct ShadowCasterCullingContext
{
    // The camera's context: layer-cull settings and the shadow range. Not owned; without it layer
    // distances are not applied.
    const ShadowCullContext* cullingContext = nullptr;
    // 32 per-layer cull distances, 0 = none (the camera's table or one merged with the light's);
    // null counts as no distances at all.
    const float* layerDistances = nullptr;
    // The light's culling mask AND the camera's.
    uint32_t layerMask = 0xFFFFFFFFu;
    uint8_t skipLightmappedCasters = 0;
    // Point lights: position and range.
    Vector3f lightSphereCenter;
    float lightSphereRadius = 0.0f;
    // Spot lights: the planes of the light frustum, facing inward.
    Plane lightPlanes[kShadowLightPlaneCount];
};

// Cast-shadows mode not 0; not lightmapped when those are skipped; the record's layer in the mask;
// within its layer distance (from the view position when layer culling is spherical, else behind
// the layer-cull plane moved out by the distance).
bool IsShadowCaster(const ShadowCasterCullingContext& context, const RendererCullRecord& record,
                    const AABB& bounds);

// Refinements of a list in place, the order kept. Each keeps the indices passing IsShadowCaster and:
void CullCasterList(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                    const ShadowCasterCullingContext& context);
// ...whose box reaches into the light sphere (a box only touching it is dropped);
void CullCasterListBySphere(VisibleIndexList& list, const RendererCullRecord* records, const AABB* bounds,
                            const ShadowCasterCullingContext& context);
// ...whose world box and then whose oriented box (local bounds carried by the world matrix) are not
// outside any of the six light planes.
void CullCasterListBySpotFrustum(VisibleIndexList& list, const RendererCullRecord* records,
                                 const AABB* bounds, const ShadowCasterCullingContext& context);

// The layer-cull plane of the camera context: the far plane's normal through the view position. A
// layer distance d gives the plane {normal, distance + d}.
Plane GetShadowLayerCullPlane(const ShadowCullContext& context);

// Without the cull sphere: the box is not outside the shadow-range plane (the far plane at the
// shadow distance). With it: the box reaches into the sphere.
bool WithinShadowRange(const ShadowCullContext& context, const AABB& box);

// The union of the listed boxes; the inverted empty box (+inf / -inf) for an empty list.
void ComputeCasterBounds(MinMaxAABB& out, const AABB* bounds, const VisibleIndexList& list);

// Whether any node of the culling input may cast a shadow within a local light's bounds: it passes
// the base test of the camera's parameters with the light's culling mask added, its cast-shadows
// mode is not 0 and its box overlaps the bounds (touching is not enough).
bool LocalLightShadowCasterTest(const SceneCullingParameters& parameters, uint32_t lightCullingMask,
                                const SceneCullingInput& input, const AABB& lightBounds);
// A local light only needs shadows when something can cast them: each local record (after the
// directional ones) that needs shadows keeps the flag only when LocalLightShadowCasterTest finds a
// caster within its bounds.
void DropLocalShadowsWithoutCasters(const SceneCullingParameters& parameters, const SceneCullingInput& input,
                                    CulledLights& lights);

// Camera values the caster planes are built from.
struct ShadowCasterPlaneInput
{
    bool orthographic = false;
    // Left, right, bottom, top, near, far; facing inward.
    const Plane* frustumPlanes = nullptr;
    const Matrix4x4f* clipToWorld = nullptr;
    Vector3f cameraPosition;
    // Orthographic cameras: the near end of a depth edge lies at clip depth -nearDepth and the far
    // end at the farDepth share of the depth range (clip depth 2 farDepth - 1).
    float nearDepth = 1.0f;
    float farDepth = 1.0f;
    bool isDirectional = false;
    // The light's direction (directional) or position.
    Vector3f lightDirectionOrPosition;
    // Per frustum plane: neither added nor the first plane of an edge.
    const bool* skipPlane = nullptr;
};

// Writes at most kMaxShadowCasterCullPlanes planes into outPlanes and answers their count: the frustum
// planes the light lies behind (a positional light's moved to pass through it), then a plane through
// each silhouette edge containing the light (its direction). Degenerate edges are left out. 0, with
// an error, without frustum planes or clip-to-world matrix.
int ComputeShadowCasterCullPlanes(const ShadowCasterPlaneInput& input,
                                  Plane outPlanes[kMaxShadowCasterCullPlanes]);

// The plane through the frustum edge where planes a and b meet (thirdAxis the clip axis the edge runs
// along) that contains the light direction or position, facing like the two planes. False, nothing
// written, for an edge or normal too short to give a direction.
bool BuildShadowCasterEdgePlane(const ShadowCasterPlaneInput& input, int planeA, int planeB, int thirdAxis,
                                Plane& outPlane);
