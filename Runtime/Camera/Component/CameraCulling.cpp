/*
 * Turns a camera's matrices, distances and masks into the inputs of scene, light and shadow-caster
 * culling. PrepareCameraCullingData first runs PrepareCameraCullingParameters, then replaces some
 * of its masks and reads the field of view and view position back from it. From there each step
 * feeds the next: the inverse clip matrix decides whether the frustum is regular, that decides the
 * shadow matrix, and the shadow matrix gives the planes. Those steps therefore have to keep their
 * order.
 */
#include "Runtime/Camera/Component/CameraCulling.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraCullingData.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kMinDirectionLength = 1e-5f;
// Rotation order of the Euler angles the record carries.
constexpr int kCullingEulerOrder = 4;
// A far corner farther than a tenth of its edge off the ray through its near corner makes the
// frustum irregular (compared squared).
constexpr float kIrregularEdgeFraction = 0.01f;

// Vectors of length 1e-5 or less become zero instead of being blown up into an arbitrary
// direction, so callers may receive a vector that is not of unit length.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kMinDirectionLength ? v / length : Vector3f::zero();
}

Quaternionf CameraWorldRotation(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    Transform* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    return transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
}

// Answers the backward axis, without a promise of unit length: a view matrix set explicitly may
// carry scale, so the callers here normalize the result, and negate it where they need the view
// direction.
Vector3f CameraToWorldZ(const Camera& camera)
{
    // A view taken from the transform is its rotation and position with z flipped: the inverse's z
    // axis is the rotated -z, without inverting the view.
    if (camera.IsWorldToCameraMatrixImplicit())
        if (GameObject* gameObject = camera.GetGameObjectPtr())
            if (auto* transform = static_cast<Transform*>(GameObjectGetTransform(*gameObject)))
                return -RotateVector(transform->GetRotation(), Vector3f::zAxis());
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    return cameraToWorld.GetAxisZ();
}

Vector3f TransformClipPoint(const Matrix4x4f& clipToWorld, float x, float y, float z)
{
    Vector4f p;
    p.x = clipToWorld[0] * x + clipToWorld[4] * y + clipToWorld[8] * z + clipToWorld[12];
    p.y = clipToWorld[1] * x + clipToWorld[5] * y + clipToWorld[9] * z + clipToWorld[13];
    p.z = clipToWorld[2] * x + clipToWorld[6] * y + clipToWorld[10] * z + clipToWorld[14];
    p.w = clipToWorld[3] * x + clipToWorld[7] * y + clipToWorld[11] * z + clipToWorld[15];
    // A point with w 0 has no finite position and collapses to the origin instead of dividing by
    // zero.
    const float inverseW = p.w != 0.0f ? 1.0f / p.w : 0.0f;
    return Vector3f(p.x * inverseW, p.y * inverseW, p.z * inverseW);
}

// Whether a far corner lies off the ray from the camera position through its near corner.
bool IsIrregularFrustum(const Matrix4x4f& clipToWorld, const Vector3f& position, float projectionNear,
                        float projectionFar)
{
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    // In a regular perspective frustum, scaling the near corner's offset from the camera by far /
    // near lands on the far corner: near 0.5 and far 100 give a ratio of 200. A zero near distance
    // gives ratio 0, which puts the test point at the camera.
    const float ratio = projectionNear != 0.0f ? projectionFar / projectionNear : 0.0f;
    for (const auto& corner : corners)
    {
        const Vector3f nearCorner = TransformClipPoint(clipToWorld, corner[0], corner[1], -1.0f);
        const Vector3f farCorner = TransformClipPoint(clipToWorld, corner[0], corner[1], 1.0f);
        const Vector3f onRay = position + (nearCorner - position) * ratio;
        // Both sides are squared, so 0.01 stands for a tenth of the edge: with 100 units between
        // near and far corner, a miss of up to 10 units is still regular.
        if (SqrMagnitude(onRay - farCorner) > kIrregularEdgeFraction * SqrMagnitude(farCorner - nearCorner))
            return true;
    }
    return false;
}

Matrix4x4f PlainPerspective(float fieldOfView, float aspect, float nearDistance, float farDistance)
{
    Matrix4x4f m;
    Matrix4x4SetPerspective(m, fieldOfView, aspect, nearDistance, farDistance);
    return m;
}

Matrix4x4f InverseOrIdentity(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that cannot be inverted yields the identity, so later steps still read defined
    // values.
    if (!Matrix4x4Invert(m, out))
        Matrix4x4fSetIdentity(out);
    return out;
}

bool HasCustomRenderPipeline()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return false;
    const int32_t id = settings->GetCustomRenderPipeline().GetInstanceID();
    // A reference that is set but whose object is not found in the instance map counts as no
    // pipeline.
    return id != 0 && InstanceIDMapFind(id) != nullptr;
}

float ShadowCullingDistance(const Camera& camera)
{
    const float farClip = camera.GetFar();
    // With a custom pipeline the quality setting is not consulted. Otherwise the range is capped
    // by the far clip: a quality distance of 150 with a far clip of 100 gives 100.
    if (HasCustomRenderPipeline())
        return farClip;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? std::min(quality->GetCurrentShadowDistance(), farClip) : farClip;
}

void FillBasis(const Camera& camera, CameraCullingData& data)
{
    const Quaternionf rotation = CameraWorldRotation(camera);
    // World up is taken into camera space, loses its part along the view, and is rotated back,
    // which leaves an up vector perpendicular to forward and free of camera roll. Looking straight
    // up or down leaves nothing, so up is zero, and right, their cross product, is zero too.
    Vector3f localUp = RotateVector(Inverse(rotation), Vector3f::yAxis());
    localUp.z = 0.0f;
    data.up = NormalizedOrZero(RotateVector(rotation, localUp));
    data.forward = RotateVector(rotation, Vector3f::zAxis());
    data.right = NormalizedOrZero(Cross(data.up, data.forward));
    QuaternionToEuler(data.eulerAngles, rotation, kCullingEulerOrder);
}
} // namespace

namespace
{
float RebuildNearFarPlanesAt(const Camera& camera, const Vector3f& p, Plane planes[6], float farDistance)
{
    // f points backward, so both planes are positive for points between them. With the camera at
    // the origin, near 0.3 and far 1000, a point 10 units ahead evaluates to 9.7 on plane 4 and
    // 990 on plane 5. The returned -fp is the far plane's distance without farDistance, which lets
    // callers build planes at other depths.
    const Vector3f f = NormalizeSafe(CameraToWorldZ(camera), Vector3f::zAxis());
    const float fp = Dot(f, p);
    planes[4] = Plane(-f, fp - camera.GetNear());
    planes[5] = Plane(f, -fp + farDistance);
    return -fp;
}
} // namespace

float RebuildCameraNearFarPlanes(const Camera& camera, Plane planes[6], float farDistance)
{
    return RebuildNearFarPlanesAt(camera, camera.GetPosition(), planes, farDistance);
}

float PrepareCameraCullingParameters(const Camera& camera, CullingParameters& parameters)
{
    parameters.cullingMatrix = camera.GetCullingMatrix();
    Plane planes[kCameraCullingDataPlaneCount];
    ExtractProjectionPlanes(parameters.cullingMatrix, planes);
    const float farClip = camera.GetFar();
    const Vector3f position = camera.GetPosition();
    // An explicit view keeps the planes of its matrix, and the base is recovered by taking the far
    // clip off the far plane's distance. This has to happen before SetCullingPlanes receives the
    // planes.
    const float base = camera.IsWorldToCameraMatrixImplicit()
                           ? RebuildNearFarPlanesAt(camera, position, planes, farClip)
                           : planes[5].distance - farClip;
    SetCullingPlanes(parameters, position, false, planes, kCameraCullingDataPlaneCount);
    SceneCullingParameters& scene = parameters.scene;
    scene.cullingMask = camera.GetCullingMask();
    const float* distances = camera.GetLayerCullDistances();
    // Spherical distances are handed over raw, zeros included, as they are not plane distances and
    // need no base.
    if (camera.GetLayerCullSpherical())
    {
        std::copy(distances, distances + kSceneCullingLayerCount, scene.layerCullDistances);
        scene.layerCullMode = LayerCullMode::kSpherical;
    }
    else
    {
        // Adding the base turns each distance into that of a plane facing like the far plane. A
        // camera at z 20 looking along +z has base 20, so a layer distance of 50 is stored as 70
        // and the plane lies at z 70, 50 units ahead. A distance of 0 falls back to the far clip.
        for (int i = 0; i < kSceneCullingLayerCount; ++i)
            scene.layerCullDistances[i] = (distances[i] == 0.0f ? farClip : distances[i]) + base;
        scene.layerCullMode = LayerCullMode::kPlanar;
    }
    if (const auto* custom = static_cast<const CameraCustomCullingData*>(camera.GetCustomCullingData()))
        scene.sceneCullingMask = custom->sceneCullingMask;
    // What light culling reads of the camera: depths along its forward axis, the shadow range.
    LightCullingInput& lights = parameters.lights;
    lights.nearDistance = camera.GetNear();
    lights.farDistance = farClip;
    lights.lightDepthLimit = farClip;
    lights.shadowDistance = ShadowCullingDistance(camera);
    // Shadows need a range reaching past the near plane: a shadow distance of 0.2 with near 0.3
    // turns them off.
    lights.shadowsEnabled = lights.shadowDistance > lights.nearDistance;
    // CameraToWorldZ is the camera's backward axis (camera space looks down -z): depths grow along
    // its opposite.
    lights.viewAxis = -NormalizeSafe(CameraToWorldZ(camera), Vector3f::zAxis());
    // With this offset, the dot product of a point and viewAxis plus viewAxisOffset is its depth
    // from the camera: for a camera at z 20 looking along +z the offset is -20, so a point at z 50
    // has depth 30.
    lights.viewAxisOffset = -Dot(position, lights.viewAxis);
    lights.shadowCullSphere = Vector4f(position.x, position.y, position.z, lights.shadowDistance);
    lights.stereo = false;
    LODParameters& lod = parameters.lodParameters;
    lod.isOrthographic = camera.GetOrthographic();
    lod.cameraPosition = position;
    lod.fieldOfView = camera.GetFov();
    lod.orthoSize = camera.GetOrthographicSize();
    lod.cameraPixelHeight = int32_t(camera.GetCameraTargetRect(false, false).height);
    return base;
}

bool PrepareCameraCullingData(const Camera& camera, CameraCullingData& data)
{
    if (!camera.IsValidToRender())
        return false;
    PrepareCameraCullingParameters(camera, data.parameters);
    // This field holds the camera's far clip; the range capped by the quality setting is in
    // parameters.lights.shadowDistance.
    data.shadowDistance = camera.GetFar();
    data.cullFlags = kCameraCullingDataCullFlags;
    data.reserved = 0;
    data.cameraKey[0] = camera.GetCullingMask();
    data.cameraKey[1] = uint32_t(camera.GetInstanceID());
    data.cameraKey[2] = 0;
    data.parameters.scene.cullingMask = camera.GetCullingMask();
    // Overwrites the mask PrepareCameraCullingParameters may have taken from the custom culling
    // data, which is why that mask is applied again at the end.
    data.parameters.scene.sceneCullingMask = kDefaultSceneCullingMask;
    data.pixelRect = CameraGetPixelRect(camera, true, true);
    data.viewDirection = -NormalizedOrZero(CameraToWorldZ(camera));
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.cameraNear = camera.GetNear();
    data.cameraFar = camera.GetFar();
    data.aspect = camera.GetAspect();
    data.worldToCamera = CameraGetWorldToCameraMatrix(camera);
    data.worldToClip = camera.GetWorldToClipMatrix();
    data.cameraToWorld = InverseOrIdentity(data.worldToCamera);
    data.clipToWorld = InverseOrIdentity(data.worldToClip);
    FillBasis(camera, data);
    data.velocity = camera.GetVelocity();
    data.farPlaneWidth = camera.GetFarPlaneWorldSpaceWidth();

    const float fieldOfView = data.parameters.lodParameters.fieldOfView;
    const Vector3f& position = data.parameters.scene.viewPosition;
    // An irregular frustum is replaced for shadows by a plain perspective one built from the
    // camera's own near and far, while worldToClip keeps the real projection. After either branch
    // clipToWorld belongs to shadowWorldToClip, so it must not be assumed to invert worldToClip.
    if (IsIrregularFrustum(data.clipToWorld, position, data.projectionNear, data.projectionFar))
    {
        const Matrix4x4f projection =
            PlainPerspective(fieldOfView, data.aspect, data.cameraNear, data.cameraFar);
        Matrix4x4fMultiply(projection, data.worldToCamera, data.shadowWorldToClip);
        data.clipToWorld = InverseOrIdentity(data.shadowWorldToClip);
    }
    else
        data.shadowWorldToClip = data.worldToClip;
    // Unlike the replacement above, this one is filled for each camera and uses the near and far
    // of the projection, not those of the camera.
    data.plainProjection =
        PlainPerspective(fieldOfView, data.aspect, data.projectionNear, data.projectionFar);

    // Extraction has to come first, since the next call replaces planes 4 and 5 and keeps the four
    // sides. The far plane then sits at the shadow range, even for an explicit view matrix.
    ExtractProjectionPlanes(data.shadowWorldToClip, data.shadowCullingPlanes);
    data.farPlaneBase =
        RebuildCameraNearFarPlanes(camera, data.shadowCullingPlanes, ShadowCullingDistance(camera));
    // Copied after the rebuild, so this set carries the same near plane and the same shadow-range
    // far plane.
    std::copy(data.shadowCullingPlanes, data.shadowCullingPlanes + kCameraCullingDataPlaneCount,
              data.cameraCullingPlanes);

    // Stored as the camera holds them, without the base or the far clip fallback that the planar
    // distances in parameters.scene received.
    const float* distances = camera.GetLayerCullDistances();
    std::copy(distances, distances + kSceneCullingLayerCount, data.rawLayerCullDistances);
    data.layerCullSpherical = camera.GetLayerCullSpherical() ? 1 : 0;
    // Filled whether or not the camera renders in stereo; index 0 and 1 follow the CameraEye
    // values.
    for (int eye = 0; eye < 2; ++eye)
        Matrix4x4fMultiply(camera.GetStereoProjectionMatrix(CameraEye(eye)),
                           camera.GetStereoViewMatrix(CameraEye(eye)), data.eyeWorldToClip[eye]);
    data.cameraType = int32_t(camera.GetCameraType());
    if (const auto* custom = static_cast<const CameraCustomCullingData*>(camera.GetCustomCullingData()))
        data.parameters.scene.sceneCullingMask = custom->sceneCullingMask;
    return true;
}
