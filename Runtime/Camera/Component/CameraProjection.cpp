// The camera's projection, view, culling and skybox matrices, its field of view and aspect, the size
// of the surface it renders to, its pixel and render rectangles and the validity test.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Twice the radians-to-degrees factor: atan of a half extent to the full angle in degrees.
constexpr float kAtanToFullAngleDegrees = 114.59156f;
// These divisors are tangents of half the vertical angle. FocalLengthToFov divides half the sensor
// height by them to bound the focal length: a 24-high sensor has a half of 12, so its shortest
// focal length is 12 / 114.58831, about 0.105.
constexpr float kFocalLengthMinDivisor = 114.58831f;    // field of view about 179 degrees
constexpr float kFocalLengthMaxDivisor = 8.7266457e-8f; // field of view about 1e-5 degrees
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

bool IsPerspectiveMatrix(const Matrix4x4f& m)
{
    // The matrix is column-major, so these four are its bottom row. An affine projection has 0, 0,
    // 0, 1 there and leaves w at 1; any other row makes w depend on the point.
    return m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f;
}

// A new depth range for a projection, perspective or orthographic.
void SetDepthRange(Matrix4x4f& m, float nearDistance, float farDistance)
{
    // The two distances must differ, since both branches divide by their difference. Only the
    // depth terms are rewritten, so the field of view, aspect and lens shift of the matrix
    // survive.
    const float range = farDistance - nearDistance;
    if (IsPerspectiveMatrix(m))
    {
        // With near 1 and far 3 this gives -2 and, below, -3. A point at z = -1 gets clip z -1
        // over w 1, and one at z = -3 gets 3 over w 3, so the range maps to -1..1 when w is -z.
        m[10] = -(nearDistance + farDistance) / range;
        m[14] = -2.0f * nearDistance * farDistance / range;
    }
    else
    {
        // Here w stays 1, so the mapping is linear: near 1 and far 3 give -1 and -2, which again
        // take z = -1 to -1 and z = -3 to 1.
        m[10] = -2.0f / range;
        m[14] = -(nearDistance + farDistance) / range;
    }
}

Rectf ScaledSurfaceRect(const RenderSurfaceBase& surface, bool useDynamicScale)
{
    float w = static_cast<float>(surface.width);
    float h = static_cast<float>(surface.height);
    // Both the caller and the surface must ask for scaling, and the scale manager must already
    // exist; otherwise the full size is kept.
    if (useDynamicScale && (surface.flags & kSurfaceCreateDynamicScale) != 0)
    {
        if (const DynamicResolutionScaleManager* scale = GetDynamicResolutionScaleManagerIfCreated())
        {
            // Rounded up, so a fraction of a pixel still counts as a whole one: 1919 at scale 0.5
            // gives 960.
            w = std::ceil(w * scale->GetWidthScale());
            h = std::ceil(h * scale->GetHeightScale());
        }
    }
    return Rectf(0.0f, 0.0f, w, h);
}

float Length3(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace

// --- projection ----------------------------------------------------------------------------------------

Matrix4x4f Camera::ComputeImplicitProjection(float aspect) const
{
    Matrix4x4f m;
    if (m_projectionMatrixMode == CameraProjectionMode::kPhysical)
    {
        // The sensor's width is kept and its height is cut to fit the aspect. A 36 by 24 sensor at
        // 16:9 uses a height of 20.25, so a focal length of 50 gives atan(10.125 / 50), about 22.9
        // degrees in full.
        const float fov = std::atan(m_SensorSize.x / aspect * 0.5f / m_FocalLength) * kAtanToFullAngleDegrees;
        Matrix4x4SetPerspective(m, fov, aspect, m_NearClip, m_FarClip);
        m[8] = 2.0f * m_LensShift.x;
        // The vertical shift is a fraction of the whole sensor height, so it is rescaled to the
        // height in use: for 36 by 24 at 16:9 the factor is 24 / 20.25, about 1.185. GateFit
        // applies the same factor.
        m[9] = 2.0f * m_LensShift.y * aspect * m_SensorSize.y / m_SensorSize.x;
    }
    else if (m_Orthographic)
    {
        const float s = m_OrthographicSize;
        // The orthographic size is half the view's height; the aspect widens it to the half width.
        Matrix4x4SetOrtho(m, -s * aspect, s * aspect, -s, s, m_NearClip, m_FarClip);
    }
    else
    {
        Matrix4x4SetPerspective(m, GetFov(), aspect, m_NearClip, m_FarClip);
    }
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // The matrix is rebuilt lazily, so a change to a lens value shows up here once
    // MarkProjectionDirty has been called. The reference returned is to the camera's own cache and
    // follows later rebuilds; copy it before altering or keeping it.
    if (m_DirtyProjectionMatrix)
    {
        // A custom matrix is left as it was set; only the dirty mark is cleared, so changing the
        // field of view or aspect does not overwrite it.
        if (m_projectionMatrixMode != CameraProjectionMode::kCustom)
            m_ProjectionMatrix = ComputeImplicitProjection(m_Aspect);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_projectionMatrixMode = CameraProjectionMode::kCustom;
    // These are the x and y terms of the depth row, nonzero for a tilted near plane. The skybox
    // getter replaces only elements 10 and 14, so the tilt would remain in its matrix; such a
    // projection therefore leaves the skybox with the one it had.
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        m_SkyboxProjectionMatrix = matrix;
        m_ImplicitSkyboxProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_projectionMatrixMode = CameraProjectionMode::kImplicit;
    m_ImplicitSkyboxProjectionMatrix = true;
    // The cache still holds the custom matrix, and without this mark GetProjectionMatrix would go
    // on returning it.
    MarkProjectionDirty();
}

Matrix4x4f Camera::GetImplicitProjectionForPlanes(float nearDistance, float farDistance) const
{
    Matrix4x4f m;
    // Unlike ComputeImplicitProjection, this looks at neither the projection mode nor the lens
    // shift, and a custom matrix has no effect on it. Nothing is cached, so callers may ask for
    // any planes.
    if (m_Orthographic)
    {
        const float s = m_OrthographicSize;
        Matrix4x4SetOrtho(m, -s * m_Aspect, s * m_Aspect, -s, s, nearDistance, farDistance);
    }
    else
    {
        Matrix4x4SetPerspective(m, GetFov(), m_Aspect, nearDistance, farDistance);
    }
    return m;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearDistance) const
{
    // A skybox matrix taken over by SetProjectionMatrix is not implicit and is kept even when
    // marked dirty.
    if (m_ImplicitSkyboxProjectionMatrix && m_DirtySkyboxProjectionMatrix)
    {
        m_SkyboxProjectionMatrix = ComputeImplicitProjection(m_Aspect);
        m_DirtySkyboxProjectionMatrix = false;
    }
    // The depth range is changed on a copy, so the cached matrix serves calls with different near
    // distances.
    Matrix4x4f m = m_SkyboxProjectionMatrix;
    SetDepthRange(m, nearDistance, m_FarClip);
    return m;
}

Matrix4x4f Camera::GetStereoSkyboxProjectionMatrix(float nearDistance, CameraEye eye) const
{
    Matrix4x4f m = GetStereoProjectionMatrix(eye);
    SetDepthRange(m, nearDistance, m_FarClip);
    return m;
}

// Mono, the eyes see what the camera sees; a custom eye projection, or the matrices a stereo
// render stored for its eyes, are the eyes' own.
const Matrix4x4f& Camera::GetStereoProjectionMatrix(CameraEye eye) const
{
    // Both conditions are needed: a custom eye projection is used even when stereo is off, and a
    // stereo camera uses its stored eye matrices even when they are implicit.
    if (m_ImplicitStereoProjectionMatrices && !GetStereoEnabled())
        return GetProjectionMatrix();
    return m_StereoProjectionMatrices[eye == CameraEye::kRight ? 1 : 0];
}

const Matrix4x4f& Camera::GetStereoViewMatrix(CameraEye eye) const
{
    if (m_StereoViewMode == 0 && !GetStereoEnabled())
        return GetWorldToCameraMatrix();
    return m_StereoViewMatrices[eye == CameraEye::kRight ? 1 : 0];
}

void Camera::ResetStereoProjectionMatrices()
{
    // Only the flag changes. The stored matrices stay, and a stereo camera still reads them until
    // they are written again.
    m_ImplicitStereoProjectionMatrices = true;
}

const Matrix4x4f& Camera::GetNonJitteredProjectionMatrix() const
{
    // Without a separate matrix the ordinary projection counts as free of jitter. A matrix once
    // set stays in use, whatever happens to the projection, until ResetMotionVectorState drops it.
    return m_HasCustomNonJitteredProjection ? m_NonJitteredProjectionMatrix : GetProjectionMatrix();
}

void Camera::SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix)
{
    m_NonJitteredProjectionMatrix = matrix;
    m_HasCustomNonJitteredProjection = true;
}

const Matrix4x4f& Camera::GetStereoNonJitteredProjectionMatrix(CameraEye eye) const
{
    const int index = eye == CameraEye::kRight ? 1 : 0;
    return m_HasCustomStereoNonJitteredProjection[index] ? m_StereoNonJitteredProjectionMatrices[index]
                                                         : GetStereoProjectionMatrix(eye);
}

void Camera::CopyStereoDeviceProjectionMatrixToNonJittered(CameraEye eye)
{
    // Only while a stereo render is under way, which never happens without a VR device.
    if (!m_IsRenderingStereo)
        return;
    const int index = eye == CameraEye::kRight ? 1 : 0;
    m_HasCustomStereoNonJitteredProjection[index] = true;
    // Copied by value, so a later change to the eye's projection does not reach the non-jittered
    // one.
    m_StereoNonJitteredProjectionMatrices[index] = GetStereoProjectionMatrix(eye);
}

// --- view, clip and culling ----------------------------------------------------------------------------

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // No dirty flag guards this: an implicit view is computed again at each call, because the
    // transform may have moved since the last one.
    if (m_ImplicitWorldToCameraMatrix)
    {
        Transform* transform = GetTransformPtr();
        Matrix4x4f worldToLocal = kCameraIdentityMatrix;
        // The transform's scale is left out, which keeps the view rigid: lengths in camera space
        // equal lengths in the world. Without a transform the view is the z flip alone.
        if (transform != nullptr)
            TransformGetWorldToLocalMatrixNoScale(transform->GetAccess(), worldToLocal);
        Matrix4x4f flip;
        // The camera looks along -z in view space but along +z of its transform. Multiplying from
        // the left flips after the move to local space, so a point 5 units ahead ends at z = -5.
        Matrix4x4fSetScale(flip, Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4fMultiply(flip, worldToLocal, m_WorldToCameraMatrix);
    }
    return m_WorldToCameraMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    // The matrix is now fixed: moving the transform no longer moves the view until
    // ResetWorldToCameraMatrix.
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    // A view taken from the transform is affine (a rotation, a translation and the z flip).
    if (m_ImplicitWorldToCameraMatrix)
        Matrix4x4InvertAffine(GetWorldToCameraMatrix(), inverse);
    else
        Matrix4x4Invert(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Vector3f Camera::GetPosition() const
{
    // A view taken from the transform inverts back to the transform's own position: no inverse needed.
    if (m_ImplicitWorldToCameraMatrix)
    {
        if (Transform* transform = GetTransformPtr())
            return transform->GetPosition();
    }
    // A custom view may not match the transform, so the position comes from the inverse of the
    // matrix that is really used.
    return GetCameraToWorldMatrix().GetPosition();
}

Quaternionf Camera::GetCameraRotation() const
{
    // The rotation is the transform's even while a custom view matrix is set, unlike GetPosition.
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Both factors may change between calls, so the product is made afresh each time and kept in a
    // member only to return a reference. The projection is the camera's own, before any device
    // conversion.
    Matrix4x4fMultiply(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClipMatrix);
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // An implicit culling matrix follows the view and projection at each call; one set by hand
    // stays put while the camera moves, until it is reset.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& matrix)
{
    m_CullingMatrix = matrix;
    m_ImplicitCullingMatrix = false;
}

void Camera::ResetCullingMatrix()
{
    m_ImplicitCullingMatrix = true;
}

// --- field of view, physical lens, aspect --------------------------------------------------------------

float Camera::GetFov() const
{
    return m_FieldOfView;
}

void Camera::SetFov(float degrees)
{
    // The clamped angle, not the argument, feeds the focal length below. That is the inverse of
    // FocalLengthToFov: 60 degrees on a 24-high sensor gives 12 / tan(30), about 20.8.
    m_FieldOfView = CameraClampFieldOfView(degrees);
    MarkProjectionDirty();
    if (GetUsePhysicalProperties())
        m_FocalLength =
            m_SensorSize.y * 0.5f / static_cast<float>(std::tan(m_FieldOfView * kDegreesToRadians * 0.5));
}

void Camera::RestoreSavedFov()
{
    // Zero means that no angle is saved. Clearing it after use makes a second call do nothing.
    if (std::fabs(m_SavedFieldOfView) > 1e-6f)
    {
        SetFov(m_SavedFieldOfView);
        m_SavedFieldOfView = 0.0f;
    }
}

void Camera::FocalLengthToFov()
{
    const float h = m_SensorSize.y * 0.5f;
    m_FocalLength = std::clamp(m_FocalLength, h / kFocalLengthMinDivisor, h / kFocalLengthMaxDivisor);
    // std::clamp hands a NaN back, since its comparisons are false, so the test has to follow it.
    // The fallback is the shortest focal length, the widest view.
    if (std::isnan(m_FocalLength))
        m_FocalLength = h / kFocalLengthMinDivisor;
    // For a 24-high sensor and focal length 50 this is atan(0.24), about 27 degrees. It uses the
    // full sensor height; GateFit then derives the angle for the height the aspect leaves.
    m_FieldOfView = std::atan(h / m_FocalLength) * kAtanToFullAngleDegrees;
    MarkProjectionDirty();
    GateFit();
}

void Camera::GateFit()
{
    // Both results depend on aspect, sensor size, focal length and lens shift, so GateFit must run
    // again after any of them changes. GetFrustumSize and GetPhysicalLensOffset read them.
    m_PhysicalLensShift = Vector2f(m_LensShift.x, m_LensShift.y * m_Aspect * m_SensorSize.y / m_SensorSize.x);
    m_PhysicalFieldOfView =
        std::atan(m_SensorSize.x / m_Aspect * 0.5f / m_FocalLength) * kAtanToFullAngleDegrees;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionDirty();
    // From here viewport changes leave the aspect alone, until ResetAspect makes it implicit
    // again.
    m_ImplicitAspect = false;
    if (GetUsePhysicalProperties())
        GateFit();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect(GetStereoEnabled(), GetUsesDynamicScale());
    // A rectangle without height, as when there is no target yet, gives 1 instead of a division by
    // zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
    if (GetUsePhysicalProperties())
        GateFit();
}

// --- target size and rectangles ------------------------------------------------------------------------

Rectf Camera::GetCameraTargetRect(bool stereo, bool useDynamicScale) const
{
    // A camera drawn through the VR device targets the eye texture (a texture holding both eyes
    // whole; the eye viewports take each eye's part of it).
    IVRDevice* vr = stereo && GetStereoEnabled() ? GetVRDevice() : nullptr;
    // The first source found wins: the eye texture, the target texture, the first colour buffer,
    // then the screen.
    if (RenderTexture* eye = vr != nullptr ? vr->GetEyeTexture(0) : nullptr)
    {
        if (useDynamicScale)
            return Rectf(0.0f, 0.0f, static_cast<float>(eye->GetScaledWidth(1.0f)),
                         static_cast<float>(eye->GetScaledHeight(1.0f)));
        return Rectf(0.0f, 0.0f, static_cast<float>(eye->GetDataWidth()), static_cast<float>(eye->GetDataHeight()));
    }
    if (RenderTexture* texture = GetTargetTexture())
    {
        if (useDynamicScale)
            return Rectf(0.0f, 0.0f, static_cast<float>(texture->GetScaledWidth(1.0f)),
                         static_cast<float>(texture->GetScaledHeight(1.0f)));
        return Rectf(0.0f, 0.0f, static_cast<float>(texture->GetDataWidth()),
                     static_cast<float>(texture->GetDataHeight()));
    }
    const RenderSurfaceBase* color = m_TargetColorBuffers[0];
    // The back buffer is measured at full size even when scaling is asked for.
    if (color != nullptr)
        return ScaledSurfaceRect(*color, useDynamicScale && !color->isBackBuffer);
    if (const ScreenManager* screen = GetScreenManagerPtr())
        return Rectf(0.0f, 0.0f, static_cast<float>(screen->GetWidth()),
                     static_cast<float>(screen->GetHeight()));
    return Rectf();
}

Rectf Camera::GetPixelRect(bool stereo, bool useDynamicScale) const
{
    const Rectf t = GetCameraTargetRect(stereo, useDynamicScale);
    const Rectf& v = m_NormalizedViewPortRect;
    float x = v.x * t.width + t.x;
    float y = v.y * t.height + t.y;
    // The far edges are taken before x and y are clamped. On an 800-wide target a viewport with x
    // -0.25 and width 1 runs from -200 to 600, so 600 pixels remain; with x clamped first it would
    // wrongly reach 800.
    const float right = std::min(x + v.width * t.width, t.x + t.width);
    const float top = std::min(y + v.height * t.height, t.y + t.height);
    x = std::max(x, t.x);
    y = std::max(y, t.y);
    // A viewport wholly outside the target would give a negative size; it becomes zero.
    return Rectf(x, y, std::max(right - x, 0.0f), std::max(top - y, 0.0f));
}

Rectf Camera::GetScreenViewportRect(bool stereo, bool useDynamicScale) const
{
    return GetPixelRect(stereo, useDynamicScale);
}

RectInt Camera::GetPixelRectInt(bool stereo, bool useDynamicScale) const
{
    return RoundViewportRect(GetPixelRect(stereo, useDynamicScale));
}

int Camera::GetPixelWidth() const
{
    // Dynamic scaling is off here, so the size reported does not vary with the current resolution
    // scale.
    return GetPixelRectInt(GetStereoEnabled(), false).width;
}

int Camera::GetPixelHeight() const
{
    return GetPixelRectInt(GetStereoEnabled(), false).height;
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Rectf t = GetCameraTargetRect(GetStereoEnabled(), GetUsesDynamicScale());
    Rectf viewport;
    // This undoes GetPixelRect: on an 800 by 600 target, (400, 0, 400, 600) becomes (0.5, 0, 0.5,
    // 1). An empty target cannot be divided by and yields a default rectangle.
    if (t.width > 0.0f && t.height > 0.0f)
        viewport = Rectf((rect.x - t.x) / t.width, (rect.y - t.y) / t.height, rect.width / t.width,
                         rect.height / t.height);
    SetNormalizedViewportRect(viewport);
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    // The order matters: ResetAspect reads the new rectangle through GetPixelRect, and
    // FocalLengthToFov, through GateFit, reads the new aspect.
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
    if (GetUsePhysicalProperties())
        FocalLengthToFov();
}

Rectf Camera::GetNormalizedViewportRect(RenderTexture*, bool) const
{
    // The eye viewport of a VR device would replace it for eye textures; there is none here.
    return m_NormalizedViewPortRect;
}

bool Camera::GetUsesDynamicScale() const
{
    // What is being drawn into decides first, and the camera's own setting counts only when it has
    // neither a current texture nor a colour or depth buffer.
    if (m_CurrentTargetTexture != nullptr)
        return (m_CurrentTargetTexture->GetDescriptor().flags & kRTFlagDynamicScale) != 0;
    if (const RenderSurfaceBase* surface =
            m_TargetColorBuffers[0] != nullptr ? m_TargetColorBuffers[0] : m_TargetDepthBuffer)
        return (surface->flags & kSurfaceCreateDynamicScale) != 0;
    return m_AllowDynamicResolution && GetGraphicsCaps().hasDynamicResolution;
}

Rectf Camera::GetRenderRectangle() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    // A texture that is neither the camera's target nor its first colour target is an intermediate
    // one, to which the normalized viewport need not apply.
    if (current != nullptr && current != GetTargetTexture() && current != m_TargetColorRenderTextures[0])
    {
        // An intermediate texture outside a stereo render is drawn whole, and so is one a
        // rendering-extension plug-in asks to draw whole (its query 8).
        if (!m_IsRenderingStereo || current->GetVRUsage() == 0 ||
            QueryPlugins(kPluginQueryWholeIntermediateTexture, PluginQueryMode::AnyAnswersTrue))
            return Rectf(0.0f, 0.0f, static_cast<float>(current->GetScaledWidth(1.0f)),
                         static_cast<float>(current->GetScaledHeight(1.0f)));
    }
    // A stereo render draws each eye into its eye texture's rectangle.
    return GetPixelRect(m_IsRenderingStereo && GetStereoEnabled(), GetUsesDynamicScale());
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written as negated comparisons so that a NaN size is refused too; the test of the clip
    // planes below does the same.
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    // A perspective near plane must lie in front of the camera, while an orthographic one may be
    // zero or negative.
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Vector2f Camera::GetFrustumSize(float distance) const
{
    float height;
    if (m_Orthographic)
        height = 2.0f * m_OrthographicSize;
    else
    {
        // The physical angle is the one for the sensor height in use, so it matches the
        // projection. At 60 degrees and distance 10 the height is 20 * tan(30), about 11.5; an
        // orthographic height ignores the distance.
        const double fov = GetUsePhysicalProperties() ? m_PhysicalFieldOfView : m_FieldOfView;
        height = static_cast<float>(2.0 * distance * std::tan(fov * kDegreesToRadians * 0.5));
    }
    return Vector2f(height * m_Aspect, height);
}

float Camera::GetFarPlaneWorldSpaceWidth() const
{
    if (m_projectionMatrixMode != CameraProjectionMode::kCustom)
        return GetFrustumSize(m_FarClip).x;
    // A custom projection: the lower corners of the viewport at the far distance, in camera space
    // (the view is rigid, so the distance is the same in the world).
    Matrix4x4f inverse;
    // A matrix that cannot be inverted has no corners to find, so the width is zero.
    if (!Matrix4x4Invert(GetProjectionMatrix(), inverse))
        return 0.0f;
    auto unproject = [&](float x, float z)
    {
        const Vector4f clip(x, -1.0f, z, 1.0f);
        float out[4];
        for (int r = 0; r < 4; ++r)
            out[r] = inverse.Get(r, 0) * clip.x + inverse.Get(r, 1) * clip.y + inverse.Get(r, 2) * clip.z +
                     inverse.Get(r, 3);
        const float w = out[3] != 0.0f ? out[3] : 1.0f;
        return Vector3f(out[0] / w, out[1] / w, out[2] / w);
    };
    auto atFar = [&](float x)
    {
        const Vector3f n = unproject(x, -1.0f);
        const Vector3f f = unproject(x, 1.0f);
        const float dz = f.z - n.z;
        // The matrix may have a far plane other than the camera's, so the line through the
        // corner's near and far points is followed to z = -m_FarClip. The line need not pass
        // through the camera, so this also holds for parallel projections.
        const float t = dz != 0.0f ? (-m_FarClip - n.z) / dz : 0.0f;
        return n + (f - n) * t;
    };
    return Magnitude(atFar(1.0f) - atFar(-1.0f));
}

Vector3f Camera::GetPhysicalLensOffset() const
{
    if (!GetUsePhysicalProperties())
        return Vector3f(0.0f, 0.0f, 1.0f);
    // This is the view's full height at distance 1. The shifts are fractions of the view, so they
    // scale by it, with the aspect added for x: at 90 degrees and aspect 1, a shift of 0.5 moves
    // the direction by 1.
    const float t = 2.0f * static_cast<float>(std::tan(m_PhysicalFieldOfView * kDegreesToRadians * 0.5));
    return Vector3f(t * m_PhysicalLensShift.x * m_Aspect, t * m_PhysicalLensShift.y, 1.0f);
}

float Camera::GetProjectionNear() const
{
    if (m_projectionMatrixMode == CameraProjectionMode::kImplicit)
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    // The formula below suits a plain centred projection. Skewed, off-centre or tilted ones, a
    // shifted physical lens among them, answer with the camera's own clip distance.
    if (m[4] != 0.0f || m[8] != 0.0f || m[1] != 0.0f || m[9] != 0.0f || m[2] != 0.0f || m[6] != 0.0f)
        return m_NearClip;
    // near = -(row2.w + row3.w) / |row3 + row2|
    const float length = Length3(m[3] + m[2], m[7] + m[6], m[11] + m[10]);
    // For near 1 and far 3 elements 10, 11, 14 and 15 are -2, -1, -3 and 0: the length is 3 and
    // the result 3 / 3 = 1.
    return length != 0.0f ? -(m[14] + m[15]) / length : m_NearClip;
}

float Camera::GetProjectionFar() const
{
    if (m_projectionMatrixMode == CameraProjectionMode::kImplicit)
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m[4] != 0.0f || m[8] != 0.0f || m[1] != 0.0f || m[9] != 0.0f || m[2] != 0.0f || m[6] != 0.0f)
        return m_FarClip;
    const float length = Length3(m[3] - m[2], m[7] - m[6], m[11] - m[10]);
    // With the same numbers the length is |-1 + 2| = 1 and the result (0 + 3) / 1 = 3, the far
    // distance.
    return length != 0.0f ? (m[15] - m[14]) / length : m_FarClip;
}

void Camera::SetCurrentStereoViewProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix)
{
    m_CurrentStereoViewProjectionMatrices[eye == CameraEye::kRight ? 1 : 0] = matrix;
}

void Camera::CopyCurrentToPreviousViewProjection()
{
    // This must come after the frame's motion vectors are drawn; earlier, the previous and current
    // matrices would agree and the camera's motion would vanish. The eyes' matrices move along
    // even for a mono camera.
    m_PreviousViewProjectionMatrix = m_CurrentViewProjectionMatrix;
    m_PreviousStereoViewProjectionMatrices[0] = m_CurrentStereoViewProjectionMatrices[0];
    m_PreviousStereoViewProjectionMatrices[1] = m_CurrentStereoViewProjectionMatrices[1];
}

void Camera::ResetMotionVectorState()
{
    // The aspect comes first because it marks the projection dirty, and the matrix fetched below
    // must already include it.
    if (m_ImplicitAspect)
        ResetAspect();
    Transform* transform = GetTransformPtr();
    m_LastPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // A copy, because the device converts the matrix in place and the camera's cached projection
    // must stay unconverted.
    Matrix4x4f projection = GetProjectionMatrix();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLDepthConvention,
                                                device->GetInvertProjectionMatrix());
    Matrix4x4f viewProjection;
    Matrix4x4fMultiply(projection, GetWorldToCameraMatrix(), viewProjection);
    // Previous and current start out equal, so the first frame measures no camera motion instead
    // of a jump from stale matrices.
    m_PreviousViewProjectionMatrix = m_CurrentViewProjectionMatrix = viewProjection;
    for (int eye = 0; eye < 2; ++eye)
        m_PreviousStereoViewProjectionMatrices[eye] = m_CurrentStereoViewProjectionMatrices[eye] =
            viewProjection;
    m_HasCustomNonJitteredProjection = false;
    m_HasCustomStereoNonJitteredProjection[0] = m_HasCustomStereoNonJitteredProjection[1] = false;
}

// --- operations by name --------------------------------------------------------------------------------

namespace
{
// floor for a value in the int range (every camera set-up rounds its viewport several times): truncate,
// then step down where that rounded up; no range test and no branch, unlike std::floor on the build's target.
inline int32_t FloorToInt(float value)
{
    const int32_t truncated = static_cast<int32_t>(value);
    // For -1.5 the cast gives -1, which is above the value, so the result is -2; for 2.5 it gives
    // 2, which stands.
    return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}
} // namespace

RectInt RoundViewportRect(const Rectf& rect)
{
    RectInt r;
    r.x = FloorToInt(rect.x + 0.5f);
    r.y = FloorToInt(rect.y + 0.5f);
    // The edges are rounded, not the size, so neighbours meet without gap or overlap. Widths 100.5
    // and 99.5 side by side from 0 become 0..101 and 101..200.
    r.width = static_cast<int32_t>(rect.x + rect.width + 0.5f) - r.x;
    r.height = static_cast<int32_t>(rect.y + rect.height + 0.5f) - r.y;
    return r;
}

const Matrix4x4f& CameraGetProjectionMatrix(const Camera& camera)
{
    return camera.GetProjectionMatrix();
}

void CameraSetProjectionMatrix(Camera& camera, const Matrix4x4f& matrix)
{
    camera.SetProjectionMatrix(matrix);
}

const Matrix4x4f& CameraGetWorldToCameraMatrix(const Camera& camera)
{
    return camera.GetWorldToCameraMatrix();
}

void CameraSetWorldToCameraMatrix(Camera& camera, const Matrix4x4f& matrix)
{
    camera.SetWorldToCameraMatrix(matrix);
}

float CameraGetFieldOfView(const Camera& camera)
{
    return camera.GetFov();
}

float CameraGetAspect(const Camera& camera)
{
    return camera.GetAspect();
}

Rectf CameraGetPixelRect(const Camera& camera, bool stereo, bool useDynamicScale)
{
    return camera.GetPixelRect(stereo, useDynamicScale);
}

void CameraSetRect(Camera& camera, const Rectf& rect)
{
    // More than the rectangle may change: an implicit aspect and a physical camera's lens values
    // are derived again.
    camera.SetNormalizedViewportRect(rect);
}

Rectf CameraGetRect(const Camera& camera, RenderTexture* texture, bool stereo)
{
    return camera.GetNormalizedViewportRect(texture, stereo);
}
