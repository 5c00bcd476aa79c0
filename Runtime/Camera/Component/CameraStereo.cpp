/*
 * Decides whether a camera draws in stereo, supplies each eye's matrices and runs the stereo
 * render through the VR device. CameraStereoRender drives the flow: it settles the view mode,
 * culls once or per eye, then calls the perform object with the camera's matrices set for that
 * draw. In single-pass, the flag it adds is what CameraSetupSinglePassStereo turns into a device
 * mode, a keyword and per-eye matrices. The shared state is m_StereoViewMode: 0 means the device
 * supplies the views, 1 means custom views were set, and 2 means custom views were found to fit
 * the combined cull.
 */
#include "Runtime/Camera/Component/CameraStereo.h"

#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/PerCameraRenderCache.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Target eyes form a bit mask: left is bit 0, right is bit 1, and both is their union.
constexpr int32_t kTargetEyeNone = 0;
constexpr int32_t kTargetEyeLeft = 1;
constexpr int32_t kTargetEyeRight = 2;
constexpr int32_t kTargetEyeBoth = 3;
// The answer of GetStereoActiveEye for a camera that is not in stereo. It equals kTargetEyeRight
// in value but is not a mask, so the two must not be mixed.
constexpr int32_t kMonoEye = 2;
// Allowed difference per matrix element, not an angle. A turn of 0.05 degrees changes a sine term
// by about 0.00087 and passes; 0.06 degrees gives about 0.00105 and fails.
constexpr float kCombinedCullRotationTolerance = 0.001f;
// The device's per-eye matrix slots the single-pass set-up fills.
constexpr int kSlotInverseProjection = kStereoMatrixType16;
constexpr int kSlotInverseView = kStereoMatrixType17;
constexpr int kSlotWorldToCamera = kStereoMatrixType4;
constexpr int kSlotCameraToWorld = kStereoMatrixTypeCameraToWorld;

int EyeIndex(CameraEye eye)
{
    return eye == CameraEye::kRight ? 1 : 0;
}

// The player's stereo rendering path (0 multi-pass, 1 single-pass, 2 instancing).
int32_t StereoRenderingPath()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings the path counts as multi-pass, which also lets
    // SetStereoProjectionMatrix accept custom matrices.
    return settings != nullptr ? settings->m_StereoRenderingPath : 0;
}

// The eyes a target-eye mask draws, first and last (left before right).
bool TargetedEyes(int32_t targetEye, int& first, int& last)
{
    // Mask 3 gives 0..1, mask 1 gives 0..0 and mask 2 gives 1..1. Mask 0 gives first 1 and last 0,
    // an empty range, and the function returns false.
    first = (targetEye & kTargetEyeLeft) != 0 ? 0 : 1;
    last = (targetEye & kTargetEyeRight) != 0 ? 1 : 0;
    return (targetEye & kTargetEyeBoth) != 0;
}

void SetKeyword(GlobalShaderPassState& context, int bit, bool on)
{
    // Keywords are packed 32 to a word: bit 29 lands in word 0 with mask 1 << 29. The other bits
    // of the word are kept.
    uint32_t& word = context.keywords.words[bit / 32];
    const uint32_t mask = 1u << (bit % 32);
    word = on ? (word | mask) : (word & ~mask);
}

Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that can't be inverted yields identity, so callers get a defined matrix and no sign
    // of the failure.
    if (!Matrix4x4Invert(m, out))
        Matrix4x4fSetIdentity(out);
    return out;
}
} // namespace

uint32_t SinglePassStereoRenderFlag(int32_t mode)
{
    static const uint32_t kFlags[3] = {kStereoRenderFlagDoubleWide, kStereoRenderFlagInstancing,
                                       kStereoRenderFlagMultiview};
    // Modes 1, 2 and 3 index the table from 0, so mode 2 gives 0x100. Mode 0 and anything out of
    // range give no flag, which CameraSetupSinglePassStereo treats as nothing to set up.
    return mode >= 1 && mode <= 3 ? kFlags[mode - 1] : 0u;
}

// --- the camera's stereo queries -------------------------------------------------------------------

bool Camera::GetStereoEnabled() const
{
    const IVRDevice* vr = GetVRDevice();
    // No stereo screen on this platform: only a VR device draws eyes.
    const bool deviceStereo = vr != nullptr && vr->IsActive() && m_TargetEye != kTargetEyeNone;
    if (!deviceStereo)
        return false;
    // Outside play mode a VR-type camera is stereo even when it has a target texture.
    if (!IsPlaying() && GetCameraType() == CameraType::kVR)
        return true;
    // A camera that draws into a texture counts as stereo only while CameraStereoRender has its
    // flag raised. The eye matrix getters depend on this answer, so they give mono matrices for
    // such a camera at other times.
    return m_TargetTexture.GetInstanceID() == kInstanceIDNone || m_IsRenderingStereo;
}

bool Camera::GetVRDictatesFieldOfView() const
{
    const IVRDevice* vr = GetVRDevice();
    if (vr == nullptr || !vr->ControlsFieldOfView() || !GetStereoEnabled())
        return false;
    // Game cameras hand over their field of view only in play mode; VR-type cameras do so in
    // either state.
    return (GetCameraType() == CameraType::kGame && IsPlaying()) || GetCameraType() == CameraType::kVR;
}

float Camera::GetActiveStereoSeparation() const
{
    const IVRDevice* vr = GetVRDevice();
    float separation = 0.0f;
    // In view mode 1 the custom views replace the device's, so the device's separation is not
    // asked for and the camera's own value stands. The same value is the fallback when the device
    // reports none.
    if (vr != nullptr && GetStereoEnabled() && m_StereoViewMode != 1 && vr->GetStereoSeparation(separation))
        return separation;
    return m_StereoSeparation;
}

void Camera::SetStereoTargetEye(int32_t eye)
{
    if (eye == m_TargetEye)
        return;
    m_TargetEye = eye;
    if (IVRDevice* vr = GetVRDevice())
    {
        // Going from one non-zero mask to another, such as left to both, calls RegisterCamera
        // again without unregistering first.
        if (eye != kTargetEyeNone)
            vr->RegisterCamera(this);
        else
            vr->UnregisterCamera(this);
    }
}

int32_t Camera::GetStereoActiveEye() const
{
    const IVRDevice* vr = GetVRDevice();
    return vr != nullptr && GetStereoEnabled() ? vr->GetActiveEye() : kMonoEye;
}

void Camera::SetStereoProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix)
{
    if (StereoRenderingPath() != 0)
    {
        WarningString("Can't set custom eye projection matrix when not in multipass mode");
        return;
    }
    m_StereoProjectionMatrices[EyeIndex(eye)] = matrix;
    // Leaving implicit mode stops GetEyeProjectionMatrix from overwriting the stored matrix. The
    // switch covers both eyes, so the eye that was not set keeps whatever was stored last.
    m_ImplicitStereoProjectionMatrices = false;
}

void Camera::SetStereoViewMatrix(CameraEye eye, const Matrix4x4f& matrix)
{
    m_StereoViewMatrices[EyeIndex(eye)] = matrix;
    // Mode 1 rules out single-pass and the shared cull until UpdateStereoViewModeForCombinedCull
    // has compared the views with the device's combined view. As with projections, the mode is
    // shared by both eyes.
    m_StereoViewMode = 1;
}

// Moves custom views between modes 1 and 2. It leaves mode 0 alone, and keeps the current mode
// when the device has no combined culling to compare with.
void Camera::UpdateStereoViewModeForCombinedCull()
{
    IVRDevice* vr = GetVRDevice();
    if (vr == nullptr || m_StereoViewMode == 0)
        return;
    Matrix4x4f combinedView;
    Matrix4x4f combinedProjection;
    if (!vr->GetCombinedCulling(*this, combinedView, combinedProjection))
        return;
    float scale = 1.0f;
    if (Transform* transform = GetTransformPtr())
    {
        const Vector3f lossy = transform->GetLossyScale();
        // The largest absolute axis scale is used, so a mirrored or unevenly scaled transform
        // still gives a positive and generous limit. With a separation of 0.064 and a scale of 2,
        // the limit is 0.032 * 2 + 0.0001 = 0.0641.
        scale = std::fmax(std::fabs(lossy.x), std::fmax(std::fabs(lossy.y), std::fabs(lossy.z)));
    }
    // Each eye sits half the separation from the combined view's centre.
    const float maxOffset = 0.5f * std::fabs(m_StereoSeparation) * scale + 1e-4f;
    m_StereoViewMode =
        StereoEyeViewsWithinCombinedCull(combinedView, m_StereoViewMatrices, maxOffset) ? 2 : 1;
}

// Refreshes the eye's stored view and returns a reference to that slot, which a later call may
// rewrite. In mode 0 the view comes from the device, or from the camera's own matrix when it is
// not in stereo. Custom views, and a device that gives no view, leave the stored matrix as it was.
const Matrix4x4f& Camera::GetEyeViewMatrix(CameraEye eye)
{
    const int index = EyeIndex(eye);
    IVRDevice* vr = GetVRDevice();
    Matrix4x4f view;
    if (m_StereoViewMode == 0 && vr != nullptr && GetStereoEnabled() &&
        vr->GetEyeViewMatrix(*this, index, view))
        m_StereoViewMatrices[index] = view;
    else if (m_StereoViewMode == 0 && !GetStereoEnabled())
        m_StereoViewMatrices[index] = GetWorldToCameraMatrix();
    return m_StereoViewMatrices[index];
}

// Follows the same scheme as GetEyeViewMatrix, but m_ImplicitStereoProjectionMatrices decides
// whether the stored matrix may be refreshed.
const Matrix4x4f& Camera::GetEyeProjectionMatrix(CameraEye eye)
{
    const int index = EyeIndex(eye);
    IVRDevice* vr = GetVRDevice();
    Matrix4x4f projection;
    if (m_ImplicitStereoProjectionMatrices && vr != nullptr && GetStereoEnabled() &&
        vr->GetEyeProjectionMatrix(*this, index, projection))
        m_StereoProjectionMatrices[index] = projection;
    else if (m_ImplicitStereoProjectionMatrices && !GetStereoEnabled())
        m_StereoProjectionMatrices[index] = GetProjectionMatrix();
    return m_StereoProjectionMatrices[index];
}

// Both getters run first, so the product reflects the current eye matrices. Projection times view
// takes world space to clip space.
const Matrix4x4f& Camera::GetEyeViewProjectionMatrix(CameraEye eye)
{
    const int index = EyeIndex(eye);
    const Matrix4x4f projection = GetEyeProjectionMatrix(eye);
    const Matrix4x4f view = GetEyeViewMatrix(eye);
    Matrix4x4fMultiply(projection, view, m_StereoWorldToClipMatrices[index]);
    return m_StereoWorldToClipMatrices[index];
}

// Tells whether both eyes can share one cull. It does not look at the rendering path, so it can be
// true in multi-pass too, where CameraStereoRender then culls once and draws twice.
bool Camera::IsSinglePassStereoUsable() const
{
    if (!GetStereoEnabled() || m_StereoViewMode == 1)
        return false;
    const IVRDevice* vr = GetVRDevice();
    const bool eyes = m_TargetEye == kTargetEyeBoth || (vr != nullptr && vr->SupportsSinglePass());
    // Custom projections qualify only when both eyes also have a non-jittered projection; one eye
    // alone is not enough.
    const bool projections =
        m_ImplicitStereoProjectionMatrices ||
        (m_HasCustomStereoNonJitteredProjection[0] && m_HasCustomStereoNonJitteredProjection[1]);
    return eyes && projections;
}

// Adds the device and the player's rendering path to IsSinglePassStereoUsable. Path 1 takes the
// mode the graphics caps report, path 2 gives mode 2 if instancing exists, and 0 means the eyes
// are drawn one after the other.
int32_t Camera::GetSinglePassStereoMode() const
{
    const IVRDevice* vr = GetVRDevice();
    if (vr == nullptr || !GetStereoEnabled() || !IsSinglePassStereoUsable() || !vr->SupportsSinglePass())
        return 0;
    switch (StereoRenderingPath())
    {
        case 1:
            return GetGraphicsCaps().singlePassStereo;
        case 2:
            return GetGraphicsCaps().hasInstancing ? 2 : 0;
        default:
            return 0;
    }
}

// --- single-pass set-up ------------------------------------------------------------------------------

bool CameraSetupSinglePassStereo(Camera& camera, GfxDevice& device, GlobalShaderPassState& context,
                                 uint32_t renderFlags)
{
    // The first matching flag wins, so one single-pass flag is expected at a time. Instancing asks
    // for mode 2 outright, while the other two pass on the mode from the graphics caps.
    if ((renderFlags & kStereoRenderFlagDoubleWide) != 0)
    {
        device.SetSinglePassStereo(GetGraphicsCaps().singlePassStereo);
        SetKeyword(context, kStereoKeywordDoubleWide, true);
    }
    else if ((renderFlags & kStereoRenderFlagInstancing) != 0)
    {
        device.SetSinglePassStereo(2);
        SetKeyword(context, kStereoKeywordInstancing, true);
    }
    else if ((renderFlags & kStereoRenderFlagMultiview) != 0)
    {
        device.SetSinglePassStereo(GetGraphicsCaps().singlePassStereo);
        SetKeyword(context, kStereoKeywordMultiview, true);
    }
    else
        return false;
    // Reached only once a mode has been chosen, so a call without a single-pass flag leaves the
    // device's eye slots untouched.
    CameraSetupSinglePassStereoEyes(camera, device);
    return true;
}

void CameraTeardownSinglePassStereo(GfxDevice& device, GlobalShaderPassState& context, uint32_t renderFlags)
{
    // With no single-pass mode active the context is left alone, so a teardown without a matching
    // set-up does nothing.
    if (device.GetSinglePassStereoMode() == 0)
        return;
    device.SetSinglePassStereo(0);
    // The keyword is worked out from the flags, not from the device, so these must be the flags
    // given to the set-up. Flags with neither the instancing nor the multiview bit clear the
    // double-wide keyword.
    const int bit = (renderFlags & kStereoRenderFlagInstancing) != 0  ? kStereoKeywordInstancing
                    : (renderFlags & kStereoRenderFlagMultiview) != 0 ? kStereoKeywordMultiview
                                                                      : kStereoKeywordDoubleWide;
    SetKeyword(context, bit, false);
}

void CameraSetupSinglePassStereoEyes(Camera& camera, GfxDevice& device)
{
    int first = 0;
    int last = 0;
    if (!TargetedEyes(camera.GetTargetEye(), first, last))
        return;
    IVRDevice* vr = GetVRDevice();
    for (int eye = first; eye <= last; ++eye)
    {
        const CameraEye which = eye == 1 ? CameraEye::kRight : CameraEye::kLeft;
        const Matrix4x4f view = camera.GetEyeViewMatrix(which);
        const Matrix4x4f projection = camera.GetEyeProjectionMatrix(which);
        Matrix4x4f flipZ;
        // The camera matrices differ from the view by the sign of z: a point the view puts at z =
        // -5 comes out at z = 5. The inverse is taken after the flip so that the camera-to-world
        // slot matches.
        Matrix4x4fSetScale(flipZ, Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f worldToCamera;
        Matrix4x4fMultiply(flipZ, view, worldToCamera);
        device.SetStereoMatrix(eye, kStereoMatrixTypeProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixTypeView, view);
        device.SetStereoMatrix(eye, kSlotInverseProjection, Inverse(projection));
        device.SetStereoMatrix(eye, kSlotInverseView, Inverse(view));
        device.SetStereoMatrix(eye, kSlotWorldToCamera, worldToCamera);
        device.SetStereoMatrix(eye, kSlotCameraToWorld, Inverse(worldToCamera));

        // The device's current viewport serves as the eye's viewport when the VR device doesn't
        // supply one.
        RectInt viewport = device.GetViewport();
        VRViewportFraction fraction;
        bool divideByScale = false;
        if (vr != nullptr && vr->GetEyeViewport(camera, eye, fraction, divideByScale))
        {
            float width = float(device.GetCurrentTargetWidth());
            float height = float(device.GetCurrentTargetHeight());
            const float scale = vr->GetRenderScale();
            // The fraction may refer to the unscaled size, so the target size is divided by the
            // render scale first. A scale of 0 or less is ignored, which avoids a division by
            // zero.
            if (divideByScale && scale > 0.0f)
            {
                width /= scale;
                height /= scale;
            }
            // The origin rounds down and the size rounds up, so a fractional edge does not lose a
            // pixel column or row.
            const float x = std::floor(fraction.x * width);
            const float y = std::floor(fraction.y * height);
            const float w = std::ceil(fraction.width * width);
            const float h = std::ceil(fraction.height * height);
            const float maxW = float(device.GetCurrentTargetWidth());
            const float maxH = float(device.GetCurrentTargetHeight());
            // Clamps against the real target, and the size against what remains after the clamped
            // origin. With a target 1000 wide and a scale of 0.5 the width becomes 2000; fractions
            // x = 0.25 and width = 0.5 give 500 and 1000, and the width is cut to 500. The origin
            // must therefore be set before the size.
            viewport.x = int32_t(std::fmax(0.0f, std::fmin(x, maxW)));
            viewport.y = int32_t(std::fmax(0.0f, std::fmin(y, maxH)));
            viewport.width = int32_t(std::fmax(0.0f, std::fmin(w, maxW - float(viewport.x))));
            viewport.height = int32_t(std::fmax(0.0f, std::fmin(h, maxH - float(viewport.y))));
        }
        device.GetStereoSupport().SetEyeViewport(eye, viewport, false, MakeStereoDeviceView(device));
    }
}

// --- the stereo render -------------------------------------------------------------------------------

bool StereoEyeViewsWithinCombinedCull(const Matrix4x4f& combinedView, const Matrix4x4f eyeViews[2],
                                      float maxOffset)
{
    // The inverse of a view holds the viewer's world position. The translation column of the view
    // itself is rotated into view space, so it can't be compared as a distance.
    const Matrix4x4f combinedToWorld = Inverse(combinedView);
    const Vector3f combinedPosition = combinedToWorld.GetPosition();
    for (int eye = 0; eye < 2; ++eye)
    {
        // Both eyes are tested whatever the camera targets, and one failure rejects the pair.
        const Matrix4x4f& view = eyeViews[eye];
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                if (std::fabs(view.Get(row, column) - combinedView.Get(row, column)) >
                    kCombinedCullRotationTolerance)
                    return false;
        const Vector3f position = Inverse(view).GetPosition();
        const Vector3f d(position.x - combinedPosition.x, position.y - combinedPosition.y,
                         position.z - combinedPosition.z);
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > maxOffset)
            return false;
    }
    return true;
}

void CameraDefaultPerformEyeRenderFunction::Perform(Camera* camera, CameraCullResults* results,
                                                    uint32_t renderFlags)
{
    if (camera == nullptr || results == nullptr)
        return;
    // The matrices are read from the camera at this moment, so the caller must have set the eye's
    // view and projection beforehand, as CameraStereoRender does.
    const CameraRenderMatrices matrices = GetCameraRenderMatrices(*camera);
    CameraRender(*camera, *results, m_Context, &matrices, renderFlags, CameraDefaultPerformRenderFunction(),
                 nullptr);
}

void CameraStereoRender(Camera& camera, uint32_t renderFlags, uint32_t cullFlags,
                        CameraPerformEyeRenderFunction& perform)
{
    IVRDevice* vr = GetVRDevice();
    // Raised before any stereo query, because a camera with a target texture would otherwise
    // answer as mono.
    camera.SetIsRenderingStereo(true);
    // Matrices, viewport rectangle and aspect are saved here because the steps below overwrite
    // them on the camera itself.
    const CameraMatrixState savedMatrices = CameraSaveMatrices(camera);
    const Rectf savedRect = camera.GetNormalizedViewportRect();
    const float savedAspect = camera.GetAspect();
    const bool savedImplicitAspect = camera.IsAspectImplicit();

    if (vr != nullptr)
    {
        // Must precede the single-pass queries below: it can lift mode 1 to 2, which makes
        // single-pass possible, or drop 2 back to 1.
        camera.UpdateStereoViewModeForCombinedCull();
        float aspect = 0.0f;
        if (vr->GetAspect(camera, camera.GetSinglePassStereoMode(), camera.GetTargetEye(), aspect) &&
            aspect > 0.0f)
            camera.SetAspect(aspect);
    }
    // Read once and used for both culling and drawing, so that the draw picks a result the cull
    // has filled.
    const bool singlePassUsable = camera.IsSinglePassStereoUsable();
    if (vr != nullptr)
        vr->BeginStereoRender(camera, singlePassUsable);

    CameraCullResults results[2];
    int first = 0;
    int last = 0;
    const bool anyEye = TargetedEyes(camera.GetTargetEye(), first, last);
    if (!singlePassUsable)
    {
        // Each eye culls with its own matrices.
        for (int eye = first; anyEye && eye <= last; ++eye)
        {
            const CameraEye which = eye == 1 ? CameraEye::kRight : CameraEye::kLeft;
            const Matrix4x4f view = camera.GetEyeViewMatrix(which);
            const Matrix4x4f projection = camera.GetEyeProjectionMatrix(which);
            // The eye's matrices are copied while the flag is up, then the flag drops for the
            // cull, so a camera with a target texture is culled as an ordinary mono camera. It is
            // raised again before the next eye's matrices are asked for.
            camera.SetIsRenderingStereo(false);
            camera.SetWorldToCameraMatrix(view);
            camera.SetProjectionMatrix(projection);
            CameraCull(camera, results[eye], cullFlags);
            camera.SetIsRenderingStereo(true);
        }
    }
    else
    {
        Matrix4x4f view;
        Matrix4x4f projection;
        // If the device gives no combined matrices, the cull runs with the matrices the camera
        // already has.
        if (vr != nullptr && vr->GetCombinedCulling(camera, view, projection))
        {
            camera.SetWorldToCameraMatrix(view);
            camera.SetProjectionMatrix(projection);
        }
        CameraCull(camera, results[0], cullFlags | 16);
    }
    // Runs once per stereo render, not once per eye.
    camera.UpdateVelocity();

    const int32_t mode = camera.GetSinglePassStereoMode();
    // With no eye targeted, control goes to the other branch, whose loop is then empty, so nothing
    // is drawn but the camera is still restored.
    if (mode != 0 && singlePassUsable && anyEye)
    {
        // The device names the eyes 0 and 1 and both of them kStereoBothEyes.
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            const int32_t target = camera.GetTargetEye();
            device->SetStereoActiveEye(target == kTargetEyeBoth    ? kStereoBothEyes
                                       : target == kTargetEyeRight ? 1
                                                                   : 0);
        }
        if (vr != nullptr)
            vr->BeginEye(camera, 0, mode);
        // The camera itself can hold only one eye's matrices, so it carries the left eye's. The
        // added flag is what lets the render load each targeted eye's own matrices into the
        // device.
        camera.SetWorldToCameraMatrix(camera.GetEyeViewMatrix(CameraEye::kLeft));
        camera.SetProjectionMatrix(camera.GetEyeProjectionMatrix(CameraEye::kLeft));
        perform.Perform(&camera, &results[0], renderFlags | SinglePassStereoRenderFlag(mode));
        if (vr != nullptr)
            vr->EndEye(camera, 0);
    }
    else
    {
        for (int eye = first; anyEye && eye <= last; ++eye)
        {
            const CameraEye which = eye == 1 ? CameraEye::kRight : CameraEye::kLeft;
            if (GfxDevice* device = GetGfxDevicePtr())
                device->SetStereoActiveEye(eye);
            if (vr != nullptr)
                vr->BeginEye(camera, eye, 0);
            if (camera.HasCustomStereoNonJitteredProjection(which))
                camera.SetNonJitteredProjectionMatrix(camera.GetStereoNonJitteredProjectionMatrix(which));
            camera.SetWorldToCameraMatrix(camera.GetEyeViewMatrix(which));
            camera.SetProjectionMatrix(camera.GetEyeProjectionMatrix(which));
            // Per-eye culling stored each result under its eye index; a shared cull filled only
            // results[0], which both eyes then use.
            perform.Perform(&camera, singlePassUsable ? &results[0] : &results[eye], renderFlags);
            if (vr != nullptr)
                vr->EndEye(camera, eye);
            // Put back after each eye, so a rectangle changed while drawing one eye does not carry
            // over to the next.
            camera.SetNormalizedViewportRect(savedRect);
        }
    }

    // Lowered before the target and matrices are put back, so a camera with a target texture is
    // mono again for those steps.
    camera.SetIsRenderingStereo(false);
    GetPerCameraRenderCache().Trim(camera.GetInstanceID(), 0);
    RenderTexture* target = camera.GetTargetTexture();
    CameraSetTargetTexture(camera, target);
    camera.SetCurrentTargetTexture(target);
    CameraSetupRenderTargets(camera);
    camera.GetShadowMapCache().Clear();
    camera.SetNormalizedViewportRect(savedRect);
    CameraRestoreMatrices(camera, savedMatrices);
    // An aspect that was implicit is reset instead of written back, since storing the saved number
    // would leave it explicit.
    if (savedImplicitAspect)
        camera.ResetAspect();
    else
        camera.SetAspect(savedAspect);
}
