#include "Runtime/Camera/ShadowCasterCullContext.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The cull sphere of stable fit: ahead of the camera by a share of the range that shrinks as the
// field of view widens (a fixed share for orthographic cameras).
void SetStableFitSphere(ShadowCullContext& context)
{
    const float share =
        context.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - context.fieldOfView / 180.0f, 0.0f, 1.0f);
    // The camera looks down its negative z axis.
    const Vector3f forward(-context.cameraToWorld.Get(0, 2), -context.cameraToWorld.Get(1, 2),
                           -context.cameraToWorld.Get(2, 2));
    const float ahead = context.shadowRange * share;
    context.cullSphereCenter =
        Vector3f(context.position.x + forward.x * ahead, context.position.y + forward.y * ahead,
                 context.position.z + forward.z * ahead);
    context.cullSphereRadius = context.shadowRange * (1.0f - share);
    context.cullSphereRadiusSquared = context.cullSphereRadius * context.cullSphereRadius;
    context.useCullSphere = true;
}

void SetCloseFit(ShadowCullContext& context)
{
    context.cullSphereCenter = Vector3f(0, 0, 0);
    context.cullSphereRadius = kShadowCullCloseFitRadius;
    context.cullSphereRadiusSquared = kShadowCullCloseFitRadius * kShadowCullCloseFitRadius;
    context.useCullSphere = false;
}

void CopyCamera(const ShadowCullCameraValues& camera, ShadowCullContext& context)
{
    context.cameraToWorld = camera.cameraToWorld;
    context.cullingWorldToClip = camera.cullingWorldToClip;
    context.worldToClip = camera.worldToClip;
    if (camera.stereo)
        std::copy(std::begin(camera.stereoWorldToClip), std::end(camera.stereoWorldToClip),
                  context.stereoWorldToClip);
    context.standardProjection = camera.standardProjection;
    context.worldToCamera = camera.worldToCamera;
    context.cullingMask = camera.cullingMask;
    context.position = camera.position;
    context.up = camera.up;
    context.right = camera.right;
    context.pixelWidth = camera.pixelWidth;
    context.pixelHeight = camera.pixelHeight;
    context.stereo = camera.stereo;
    context.orthographic = camera.orthographic;
    context.farOffset = camera.farPlaneBase;
    std::copy(std::begin(camera.shadowCullingPlanes), std::end(camera.shadowCullingPlanes),
              context.frustumPlanesA);
    context.frustumPlanesA[kShadowCullFarPlane].distance = camera.farPlaneBase + camera.cameraFar;
    std::copy(std::begin(camera.cullingPlanes), std::end(camera.cullingPlanes), context.frustumPlanesB);
    context.fadeCenter = camera.position;
    context.projectionNear = camera.projectionNear;
    context.projectionFar = camera.projectionFar;
    context.cameraNear = camera.cameraNear;
    context.cameraFar = camera.cameraFar;
    context.fieldOfView = camera.fieldOfView;
    context.aspect = camera.aspect;
    std::copy(std::begin(camera.layerCullDistances), std::end(camera.layerCullDistances),
              context.layerCullDistances);
    context.layerCullSpherical = camera.layerCullSpherical;
}
} // namespace

bool BuildShadowCullContext(const CameraCullingData* cullingParameters, const ShadowCullCameraValues& camera,
                            const ReplacementShader& replacement, CullResults& results, float shadowRange,
                            bool stableFit)
{
    FreeShadowCullContext(results);
    if (!std::isfinite(shadowRange) || shadowRange < 0.0f)
    {
        ErrorStringMsg("BuildShadowCullContext: the shadow range %f is not a distance", double(shadowRange));
        return false;
    }
    Matrix4x4f clipToWorld;
    if (!Matrix4x4Invert(camera.cullingWorldToClip, clipToWorld))
    {
        ErrorString("BuildShadowCullContext: the camera's culling matrix has no inverse");
        return false;
    }
    ShadowCullContext* context = NEW_WITH_LABEL(ShadowCullContext, kMemTempJobAlloc)();
    CopyCamera(camera, *context);
    context->cullingClipToWorld = clipToWorld;
    context->shadowRange = shadowRange;
    context->shadowRangeOverProjectionFar =
        camera.projectionFar > 0.0f ? shadowRange / camera.projectionFar : 0.0f;
    if (stableFit)
        SetStableFitSphere(*context);
    else
        SetCloseFit(*context);
    context->replacement = replacement;
    context->cullingParameters = cullingParameters;
    results.m_ShadowCullContext = context;
    return true;
}

void GetShadowFadeParams(const ShadowCullContext& context, Vector4f& centerAndType, float& distance,
                         float& fadeRadius)
{
    distance = context.shadowRange;
    if (context.useCullSphere)
    {
        const Vector3f& c = context.cullSphereCenter;
        centerAndType = Vector4f(c.x, c.y, c.z, 1.0f);
        fadeRadius = context.cullSphereRadius;
        return;
    }
    const Vector3f& c = context.fadeCenter;
    centerAndType = Vector4f(c.x, c.y, c.z, 0.0f);
    fadeRadius = context.shadowRange;
}

void FreeShadowCullContext(CullResults& results)
{
    if (results.m_ShadowCullContext == nullptr)
        return;
    DeleteWithLabel(results.m_ShadowCullContext, kMemTempJobAlloc);
    results.m_ShadowCullContext = nullptr;
}
