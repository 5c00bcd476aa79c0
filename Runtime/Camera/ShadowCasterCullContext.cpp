/*
 * Builds the per-camera context that shadow-caster culling reads, and derives the shadow fade from
 * it. BuildShadowCullContext checks its inputs first, then allocates the context, copies the
 * camera values into it, applies the stable or close fit and hands ownership to the cull results.
 * The useCullSphere flag set by that fit later decides which centre and radius GetShadowFadeParams
 * returns.
 */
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
    // At a field of view of 60 degrees the share is 0.4 * (1 - 60 / 180), about 0.267. With a
    // range of 150 the centre lies 40 ahead and the radius is 110, so the sphere's far point is
    // 150 from the camera, at the end of the range. The clamp keeps the share between 0 and 0.4
    // for angles outside 0 to 180.
    const float share = context.camera.orthographic
                            ? 0.4f
                            : 0.4f * std::clamp(1.0f - context.camera.fieldOfView / 180.0f, 0.0f, 1.0f);
    // The camera looks down its negative z axis.
    const Matrix4x4f& cameraToWorld = context.camera.cameraToWorld;
    const Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float ahead = context.shadowRange * share;
    const Vector3f& position = context.camera.position;
    context.cullSphereCenter = Vector3f(position.x + forward.x * ahead, position.y + forward.y * ahead,
                                        position.z + forward.z * ahead);
    context.cullSphereRadius = context.shadowRange * (1.0f - share);
    context.cullSphereRadiusSquared = context.cullSphereRadius * context.cullSphereRadius;
    context.useCullSphere = true;
}

void SetCloseFit(ShadowCullContext& context)
{
    context.cullSphereCenter = Vector3f(0, 0, 0);
    context.cullSphereRadius = kShadowCullCloseFitRadius;
    context.cullSphereRadiusSquared = kShadowCullCloseFitRadius * kShadowCullCloseFitRadius;
    // With this false the fade uses the camera position and the shadow range, not the sphere
    // values above.
    context.useCullSphere = false;
}

void CopyCamera(const ShadowCullCameraValues& camera, ShadowCullContext& context)
{
    context.camera = camera;
    if (!camera.stereo)
        std::fill(std::begin(context.camera.stereoWorldToClip), std::end(context.camera.stereoWorldToClip),
                  Matrix4x4f{});
    std::copy(std::begin(camera.shadowCullingPlanes), std::end(camera.shadowCullingPlanes),
              context.frustumPlanesA);
    // The copied plane ends at the shadow distance, so it is moved out to the far clip plane here;
    // camera.shadowCullingPlanes keeps the original one.
    context.frustumPlanesA[kShadowCullFarPlane].distance = camera.farPlaneBase + camera.cameraFar;
    context.fadeCenter = camera.position;
}
} // namespace

bool BuildShadowCullContext(const CameraCullingData* cullingParameters, const ShadowCullCameraValues& camera,
                            const ReplacementShader& replacement, CullResults& results, float shadowRange,
                            bool stableFit)
{
    FreeShadowCullContext(results);
    // NaN compares false with 0, so it is the finite test that refuses it.
    if (!std::isfinite(shadowRange) || shadowRange < 0.0f)
    {
        ErrorStringMsg("BuildShadowCullContext: the shadow range %f is not a distance", double(shadowRange));
        return false;
    }
    // Inverted before the allocation, so a singular matrix returns with nothing to free.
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
    // Cleared so that a second call, or the next build, finds nothing to free.
    results.m_ShadowCullContext = nullptr;
}
