#pragma once
// CameraCullingData: everything the shadow-caster culling of one camera cull reads about the camera,
// gathered once on the cull's stack (PrepareCameraCullingData, Runtime/Camera/Component/
// CameraCulling.h). It begins with the culling parameters the cull itself uses (planes, layer
// distances, LOD values, culling matrix) and goes on with the pixel rectangle, view direction, clip
// distances, matrices, basis vectors, the shadow culling planes (their far plane at the shadow
// distance), identity values and the stereo fields (never filled by the camera cull).
//
// A plain record: copied freely, read by culling jobs after the cull fills it.

#include <cstdint>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int kCameraCullingDataPlaneCount = 6;
// Cull flags of the record: shadow casters (4) and their culling set-up (8).
inline constexpr uint32_t kCameraCullingDataCullFlags = 12;
// The scene mask of a camera without custom culling data: bit 63 only.
inline constexpr uint64_t kDefaultSceneCullingMask = 0x8000000000000000ull;

// What a camera's custom culling data (Camera::SetCustomCullingData) points at: the scene mask it
// culls with.
struct CameraCustomCullingData
{
    uint64_t sceneCullingMask = kDefaultSceneCullingMask;
};

struct CameraCullingData
{
    // The camera's culling parameters; their scene part holds the planes, masks, per-layer
    // distances, mode and the camera position.
    CullingParameters parameters;

    float shadowDistance = 0.0f; // the far clip plane
    uint32_t cullFlags = 0;
    int32_t reserved = 0;
    Rectf pixelRect;
    Vector3f viewDirection;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float aspect = 1.0f;
    Matrix4x4f cameraToWorld{};
    Matrix4x4f worldToClip{};
    Matrix4x4f clipToWorld{};
    // The world-to-clip matrix shadows are culled with: the camera's own, or for an irregular
    // frustum (off-centre, oblique, orthographic) a plain perspective one with its clip distances.
    Matrix4x4f shadowWorldToClip{};
    Matrix4x4f plainProjection{};
    Matrix4x4f eyeWorldToClip[2] = {};
    Matrix4x4f worldToCamera{};
    Vector3f up;
    Vector3f right;
    Vector3f forward;
    Vector3f eulerAngles; // radians
    Vector3f velocity;
    float farPlaneWidth = 0.0f;
    Plane shadowCullingPlanes[kCameraCullingDataPlaneCount];
    Plane cameraCullingPlanes[kCameraCullingDataPlaneCount];
    float farPlaneBase = 0.0f;
    float rawLayerCullDistances[kSceneCullingLayerCount] = {};
    int32_t layerCullSpherical = 0;
    // Culling mask, camera instance ID and a camera flag (always 0 here).
    uint32_t cameraKey[3] = {};
    int32_t cameraType = 0;
    // Filled only by a stereo combined cull, which this host never runs.
    Matrix4x4f stereoView{};
    Matrix4x4f stereoProjection{};
    int32_t stereoValue = 0;
};
