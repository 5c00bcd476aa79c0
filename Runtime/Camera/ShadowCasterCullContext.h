#pragma once
// The camera's shadow-culling context: what the shadow-caster culling of one camera cull reads about
// the camera (its matrices, two sets of six frustum planes, clip distances, per-layer cull distances,
// the replacement shader) and what bounds the shadow range: a cull sphere ahead of the camera in
// stable-fit mode, the range alone in close-fit mode. BuildShadowCullContext makes it once per camera
// cull and the cull results own it (TempJobAlloc, freed with them); GetShadowFadeParams gives the
// render loops the fade values of the shadows.
//
// The camera's full culling record (CameraCullingData) belongs to the camera side. The cull core
// copies the values of ShadowCullCameraValues out of it and hands the record itself along; the
// context only keeps a pointer to it for the per-light culling set-up.
//
// Threads: built on the main thread during the cull; culling jobs read it afterwards, unchanged.

#include <cstdint>

#include "Runtime/Camera/RenderLoopShaderHelpers.h"
#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct CameraCullingData;
struct CullResults;

inline constexpr int kShadowCullFrustumPlaneCount = 6;
// Index of the far plane among the six (left, right, bottom, top, near, far).
inline constexpr int kShadowCullFarPlane = 5;
// The radius of the close-fit "sphere": nothing is ever outside it.
inline constexpr float kShadowCullCloseFitRadius = 1.0e15f;

// What the context copies from the camera's culling record.
struct ShadowCullCameraValues
{
    Matrix4x4f cameraToWorld{};
    // The culling world-to-clip matrix (the shadow world-to-clip of an irregular frustum).
    Matrix4x4f cullingWorldToClip{};
    Matrix4x4f worldToClip{};
    Matrix4x4f stereoWorldToClip[2] = {};
    // Projection near and far, field of view and aspect as one projection.
    Matrix4x4f standardProjection{};
    Matrix4x4f worldToCamera{};
    int32_t cullingMask = -1;
    Vector3f position;
    Vector3f up;
    Vector3f right;
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    // The far plane's base value: the far plane's distance is this plus the camera's far clip plane.
    float farPlaneBase = 0.0f;
    // The shadow culling planes (their far plane at the shadow distance) and the culling planes of
    // the culling world-to-clip matrix.
    Plane shadowCullingPlanes[kShadowCullFrustumPlaneCount];
    Plane cullingPlanes[kShadowCullFrustumPlaneCount];
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float cameraNear = 0.3f;
    float cameraFar = 1000.0f;
    float fieldOfView = 60.0f; // degrees
    float aspect = 1.0f;
    float layerCullDistances[kSceneCullingLayerCount] = {};
    bool layerCullSpherical = false;
};

struct ShadowCullContext
{
    // The camera's values as given; the stereo matrices only for stereo culling (zero otherwise).
    ShadowCullCameraValues camera;
    Matrix4x4f cullingClipToWorld{};
    // The shadow culling planes with the far one ending at the far clip plane (its distance
    // camera.farPlaneBase + camera.cameraFar); camera.cullingPlanes are the second set.
    Plane frustumPlanesA[kShadowCullFrustumPlaneCount];
    // The centre the shadows fade around without a cull sphere: the camera position.
    Vector3f fadeCenter;
    Vector3f cullSphereCenter;
    float cullSphereRadius = kShadowCullCloseFitRadius;
    float cullSphereRadiusSquared = kShadowCullCloseFitRadius * kShadowCullCloseFitRadius;
    bool useCullSphere = false;
    float shadowRange = 0.0f;
    // shadowRange / camera.projectionFar (0 without a far plane).
    float shadowRangeOverProjectionFar = 0.0f;
    ReplacementShader replacement;
    // The camera's full culling record; not owned, never read here.
    const CameraCullingData* cullingParameters = nullptr;
};

// Makes the results' context (replacing one they had) from the camera's values, its culling record,
// the replacement shader, the shadow range (min(quality shadow distance, far clip plane), given by the
// camera) and whether the quality level fits shadows stably. False, with an error and the results
// left without a context, for a negative or non-finite shadow range or a culling world-to-clip
// matrix without inverse.
bool BuildShadowCullContext(const CameraCullingData* cullingParameters, const ShadowCullCameraValues& camera,
                            const ReplacementShader& replacement, CullResults& results, float shadowRange,
                            bool stableFit);

// Frees the results' context; nothing without one.
void FreeShadowCullContext(CullResults& results);

// The fade of the shadows: distance = the shadow range; with the cull sphere (stable fit) centre and
// type = (sphere centre, 1) and fade radius = the sphere radius; else (the fade centre, 0) and the
// shadow range.
void GetShadowFadeParams(const ShadowCullContext& context, Vector4f& centerAndType, float& distance,
                         float& fadeRadius);
