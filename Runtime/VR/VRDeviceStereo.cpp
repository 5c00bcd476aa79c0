// VRDevice's stereo camera support: per-eye viewports, view and projection matrices, the combined
// culling frustum, the eye render scope and the cameras that follow the tracked head.
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VREyeTextures.h"

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Carries a float's bit pattern in an integer event argument, without rounding: 1.0f is passed as
// 0x3F800000.
intptr_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return static_cast<intptr_t>(bits);
}

// Returns null when the camera has no game object or that object has no Transform; callers test
// for it.
Transform* CameraTransform(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    Component* component =
        gameObject != nullptr ? GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()) : nullptr;
    return static_cast<Transform*>(component);
}

// The camera's own world-to-camera matrix from its transform (z flipped), so eye matrices never
// build on a previous eye's matrix that a stereo render left set on the camera.
Matrix4x4f CameraBaseView(const Camera& camera)
{
    Matrix4x4f worldToLocal;
    // Stays the identity when the camera has no Transform, so the result is then just the z flip.
    Matrix4x4fSetIdentity(worldToLocal);
    if (Transform* transform = CameraTransform(camera))
        TransformGetWorldToLocalMatrixNoScale(transform->GetAccess(), worldToLocal);
    Matrix4x4f flip;
    Matrix4x4fSetScale(flip, Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f view;
    // The flip is applied after the world-to-local step: a point 5 units ahead, at local z 5, ends
    // at view z -5, the direction Frustum expects.
    Matrix4x4fMultiply(flip, worldToLocal, view);
    return view;
}

// Off-centre perspective matrix from the edges on the near plane. Opposite edges must differ, as
// must n and f, since their differences are divisors. With n = 1 and f = 3 the depth terms are -2
// and -3, so z = -1 maps to -1 and z = -3 to 1 after the divide by w = -z.
Matrix4x4f Frustum(float l, float r, float b, float t, float n, float f)
{
    Matrix4x4f m;
    std::memset(&m, 0, sizeof(m));
    m.Get(0, 0) = 2.0f * n / (r - l);
    m.Get(0, 2) = (r + l) / (r - l);
    m.Get(1, 1) = 2.0f * n / (t - b);
    m.Get(1, 2) = (t + b) / (t - b);
    m.Get(2, 2) = -(f + n) / (f - n);
    m.Get(2, 3) = -2.0f * f * n / (f - n);
    m.Get(3, 2) = -1.0f;
    return m;
}
} // namespace

// Recovers the planes and edges from the matrix, divides each edge's angle from the view axis by
// the scale, and builds a new frustum. A scale above 1 narrows the view. A symmetric 45 degree
// edge at scale 2 becomes 22.5 degrees, so m00 goes from 1 to about 2.414.
Matrix4x4f VRApplyFrustumScale(const Matrix4x4f& projection, float scale)
{
    // The negated test also returns the matrix unchanged for a NaN scale.
    if (!(std::fabs(scale - 1.0f) > 1e-6f))
        return projection;
    const float m00 = projection.Get(0, 0), m02 = projection.Get(0, 2);
    const float m11 = projection.Get(1, 1), m12 = projection.Get(1, 2);
    const float m22 = projection.Get(2, 2), m23 = projection.Get(2, 3);
    if (m00 == 0.0f || m11 == 0.0f || m22 == 1.0f || m22 == -1.0f)
        return projection; // not a perspective frustum
    // Inverts the depth terms set by Frustum. For m22 = -2 and m23 = -3, n is -3 / -3 = 1 and f is
    // -3 / -1 = 3. The check above keeps both divisors from being zero.
    const float n = m23 / (m22 - 1.0f);
    const float f = m23 / (m22 + 1.0f);
    // Order is left, right, bottom, top, as Frustum takes them. Each edge is scaled by its own
    // angle, so an off-centre frustum stays off-centre.
    float edges[4] = {n * (m02 - 1.0f) / m00, n * (m02 + 1.0f) / m00, n * (m12 - 1.0f) / m11,
                      n * (m12 + 1.0f) / m11};
    for (float& edge : edges)
        edge = n * std::tan(std::atan2(edge, n) / scale);
    return Frustum(edges[0], edges[1], edges[2], edges[3], n, f);
}

int32_t VRDevice::GetCurrentTargetKind() const
{
    return m_EyeTextures != nullptr ? m_EyeTextures->CurrentTargetKind() : 0;
}

void VRDevice::BeginEyeRender(Camera* camera, int32_t eye, bool full)
{
    if (!m_Active)
        return;
    // Sent once, ahead of the first eye, and not again until the flag is set anew. The viewport
    // scale and the frame index go out both through SendEvent and through SendGraphicsEvent.
    if (m_FirstEyePending)
    {
        SendEvent(4, Bits(m_ViewportScale));
        SendEvent(5, m_Block.frameIndex);
        SendGraphicsEvent(7, Bits(m_ViewportScale));
        SendGraphicsEvent(8, m_Block.frameIndex);
        m_FirstEyePending = false;
    }
    m_CurrentStereoTarget = eye;
    if (m_Block.setStereoTarget)
        m_Block.setStereoTarget(eye);
    // With device eye textures the camera is pointed at this eye's texture. Without them, or
    // without a camera, a definition with definitionFlagB set has the graphics device switch its
    // stereo target instead.
    if (camera != nullptr && m_Block.eyeTextures.textureCount > 0)
    {
        // The camera draws this eye into the current target pair's texture.
        if (m_EyeTextures != nullptr)
            if (RenderTexture* texture = m_EyeTextures->GetCurrentTargetTexture(eye))
                camera->SetCurrentTargetTexture(texture);
    }
    else if (m_Definition->definitionFlagB != 0 && IsGfxDeviceCreated())
        GetGfxDevice().SetStereoTarget(eye);
    if (camera != nullptr)
        camera->SetNormalizedViewportRect(
            BuildEyeViewport(camera->GetNormalizedViewportRect(), eye, full, GetCurrentTargetKind()));
}

// Closes what BeginEyeRender opened and, like it, does nothing while the device is inactive. The
// eye is passed in because the stored target is already back at -1 when the graphics event is
// sent.
void VRDevice::EndEyeRender(int32_t eye)
{
    if (!m_Active)
        return;
    m_CurrentStereoTarget = -1;
    if (IsGfxDeviceCreated())
        GetGfxDevice().ResetStereoTarget();
    if (m_Block.setStereoTarget)
        m_Block.setStereoTarget(-1);
    SendGraphicsEvent(1, eye);
}

// Returns the matrix from world space to the eye's view space. When the device follows the tracked
// head the input hub supplies it, looked up by the camera transform's instance ID, or 0 without a
// transform. Otherwise it is the camera's own view, shifted sideways for eyes 0 and 1; any other
// eye, such as the centre eye 2, gets no shift.
Matrix4x4f VRDevice::GetEyeToHeadMatrix(const Camera& camera, int32_t eye) const
{
    if (m_Input != nullptr && m_Block.followsTrackedHead != 0)
    {
        Transform* transform = CameraTransform(camera);
        return m_Input->GetEyeViewMatrix(eye, transform != nullptr ? transform->GetInstanceID() : 0);
    }
    Matrix4x4f view = CameraBaseView(camera);
    if (eye == 0 || eye == 1)
    {
        // With a separation of 0.064, eye 0 adds 0.032 to view x and eye 1 subtracts it. A device
        // with flipEyeOffset set swaps the two signs.
        float half = 0.5f * camera.GetActiveStereoSeparation() * (eye == 0 ? 1.0f : -1.0f);
        if (m_Block.flipEyeOffset != 0)
            half = -half;
        // The eye sits half the separation along the camera's right axis: view-space points move
        // the other way.
        view.Get(0, 3) += half;
    }
    return view;
}

// The frustum scale is applied last, so it also affects a matrix the plug-in supplied.
Matrix4x4f VRDevice::GetEyeProjection(const Camera& camera, int32_t eye) const
{
    return VRApplyFrustumScale(BuildEyeProjection(camera, eye, 0.0f, 0.0f), m_FrustumScale);
}

// The offsets move the near and far planes along the view axis. GetEyeProjection passes zero;
// GetCullingMatrices passes the distance by which it pulled the viewer back.
Matrix4x4f VRDevice::BuildEyeProjection(const Camera& camera, int32_t eye, float nearOffset, float farOffset) const
{
    const float n = camera.GetNear() + nearOffset;
    const float f = camera.GetFar() + farOffset;
    if (m_Block.eyeProjection != nullptr)
    {
        Matrix4x4f supplied;
        // A non-zero answer means the plug-in filled the matrix. On 0 its contents are ignored and
        // the frustum is built from the camera below.
        if (m_Block.eyeProjection(eye, n, f, supplied.m_Data) != 0)
            return supplied;
    }
    const float fov = HasCapabilityD() ? GetFieldOfView() : camera.GetFov();
    const float aspect = GetEyeAspect(camera.GetNormalizedViewportRect(), eye, GetCurrentTargetKind());
    // The field of view is vertical and in degrees. At 90 degrees with n = 1, top is 1, and an
    // aspect of 1.5 makes right 1.5.
    const float top = n * std::tan(0.5f * fov * kDegreesToRadians);
    float right = top * aspect;
    float left = -right;
    const float convergence = camera.GetStereoConvergence();
    if ((eye == 0 || eye == 1) && convergence != 0.0f)
    {
        // Skews the two frusta inwards so that their centre lines meet at the convergence
        // distance. With n = 0.1, a separation of 0.064 and a convergence of 10, the shift is
        // 0.00032, to the right for eye 0 and to the left for eye 1. A convergence of 0 is skipped
        // above, as it would be a divisor, and leaves the views parallel.
        const float shift = n * camera.GetActiveStereoSeparation() * 0.5f / convergence;
        const float sign = eye == 0 ? 1.0f : -1.0f;
        left += sign * shift;
        right += sign * shift;
    }
    return Frustum(left, right, -top, top, n, f);
}

// Starts from the centre eye's view. The separation is set before the plug-in is asked, so callers
// get it on both paths.
void VRDevice::GetCullingMatrices(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection,
                                  float& separation) const
{
    view = GetEyeToHeadMatrix(camera, 2);
    separation = camera.GetActiveStereoSeparation();
    if (m_Block.cullingMatrices != nullptr && m_Block.cullingMatrices(view.m_Data, projection.m_Data) != 0)
        return;
    // Pull the centre back until one frustum holds what both eyes see.
    const float halfAngle = 0.5f * camera.GetFov() * camera.GetAspect() * kDegreesToRadians;
    const float tangent = std::tan(halfAngle);
    // Half the separation over the tangent of the half angle. A field of view of 60 with an aspect
    // of 1.5 gives a half angle of 45 degrees, so a separation of 0.064 pulls back by 0.032. A
    // near-zero tangent gives no pull-back instead of a huge one.
    const float distance = tangent > 1e-6f ? (separation * 0.5f) / tangent : 0.0f;
    Vector3f offset(0.0f, 0.0f, distance);
    Transform* transform = CameraTransform(camera);
    // The offset is scaled only for a camera that has a parent; a root camera's own scale is left
    // out.
    if (transform != nullptr && transform->GetParent() != nullptr)
    {
        const Vector3f lossy = transform->GetLossyScale();
        offset = Vector3f(offset.x * lossy.x, offset.y * lossy.y, offset.z * lossy.z);
    }
    // Moving the viewer back along its view axis moves view-space points further down -z.
    view.Get(0, 3) -= offset.x;
    view.Get(1, 3) -= offset.y;
    view.Get(2, 3) -= offset.z;
    // Adding the pull-back to both planes leaves them where they were in the scene: 0.1 and 100
    // become 0.132 and 100.032 for a pull-back of 0.032.
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    projection = VRApplyFrustumScale(BuildEyeProjection(camera, 2, length, length), m_FrustumScale);
}

bool VRDevice::ToDoubleWideRect(int32_t eye, bool apply, const Rectf& in, Rectf& out)
{
    if (!apply)
        return false;
    out = in;
    out.x = (in.x + static_cast<float>(eye)) * 0.5f;
    out.width = in.width * 0.5f;
    return true;
}

float VRDevice::GetEyeAspect(const Rectf& /*rect*/, int32_t /*eye*/, int32_t /*layout*/) const
{
    // An active device with a fixed aspect overrides the computed one. Otherwise the ratio comes
    // from the pixels in use: a full viewport on a 1440 by 1600 texture gives 0.9, and an empty
    // one gives 1.
    if (m_Active && m_Block.fixedAspect != 0)
        return m_Block.aspectRatio;
    const Rectf viewport = GetEyeViewport(false);
    const float width = viewport.width * static_cast<float>(GetEyeTextureWidth());
    const float height = viewport.height * static_cast<float>(GetEyeTextureHeight());
    return height > 0.0f && width > 0.0f ? width / height : 1.0f;
}

float VRDevice::UpdateInputForSeparation()
{
    // The hub's eye records are refreshed with every node update; nothing more to do here.
    return 0.064f;
}

float VRDevice::GetEffectiveViewportScale() const
{
    if (m_Block.eyeRect != nullptr)
    {
        // Preset to the whole texture, so a plug-in that writes nothing still yields a usable
        // rect. The width alone serves as the scale.
        float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        m_Block.eyeRect(rect);
        return rect[2];
    }
    return m_ViewportScale;
}

// With a device-supplied rect, full keeps the size but moves the origin to 0, 0. Without one the
// parameter makes no difference.
Rectf VRDevice::GetEyeViewport(bool full) const
{
    if (m_Block.eyeRect != nullptr)
    {
        float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        m_Block.eyeRect(rect);
        return full ? Rectf(0.0f, 0.0f, rect[2], rect[3]) : Rectf(rect[0], rect[1], rect[2], rect[3]);
    }
    return Rectf(0.0f, 0.0f, m_ViewportScale, m_ViewportScale);
}

// A device rect of 0.8 by 0.8 passes and one of 0.8 by 0.6 does not. The tolerance absorbs float
// rounding.
bool VRDevice::IsFullEyeViewport() const
{
    const Rectf viewport = GetEyeViewport(true);
    const float s = GetEffectiveViewportScale();
    return std::fabs(viewport.x) <= 1e-6f && std::fabs(viewport.y) <= 1e-6f && std::fabs(viewport.width - s) <= 1e-6f &&
           std::fabs(viewport.height - s) <= 1e-6f;
}

// Distance between the tracked eye positions, taken from the first record of kind 0 and the first
// of kind 1. Returns 0 without an input hub or when either eye has no record.
float VRDevice::GetEyeSeparation() const
{
    if (m_Input == nullptr)
        return 0.0f;
    Vector3f positions[2];
    bool found[2] = {false, false};
    for (const VRNodeState& node : m_Input->GetRecords())
        if ((node.kind == 0 || node.kind == 1) && !found[node.kind])
        {
            positions[node.kind] = Vector3f(node.position[0], node.position[1], node.position[2]);
            found[node.kind] = true;
        }
    if (!found[0] || !found[1])
        return 0.0f;
    const Vector3f d = positions[1] - positions[0];
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The hub is keyed by the transform's instance ID, not the camera's, so UntrackCamera must look up
// the same transform.
void VRDevice::TrackCamera(Camera& camera)
{
    if (m_Input != nullptr)
        if (Transform* transform = CameraTransform(camera))
            m_Input->TrackCamera(transform->GetInstanceID());
}

void VRDevice::UntrackCamera(Camera& camera)
{
    if (m_Input != nullptr)
        if (Transform* transform = CameraTransform(camera))
            m_Input->UntrackCamera(transform->GetInstanceID());
}

// Tracking always answers true, even for an ID already present; untracking answers whether there
// was an entry to remove. UpdateTrackedCameras tests bit 0 of the stored value.
bool VRDevice::SetTransformTracked(int32_t transformInstanceId, bool tracked)
{
    if (!tracked)
        return m_TrackedTransforms.erase(transformInstanceId) != 0;
    m_TrackedTransforms[transformInstanceId] = 1;
    return true;
}

// Places the camera's normalized rect inside the eye's rect, then halves it horizontally when both
// eyes share one target, unless full is set. For a whole-screen camera at viewport scale 0.8, eye
// 1 gets x 0.5 and width 0.4.
Rectf VRDevice::BuildEyeViewport(const Rectf& in, int32_t eye, bool full, int32_t kind) const
{
    const Rectf eyeRect = GetEyeViewport(false);
    Rectf out(eyeRect.x + eyeRect.width * in.x, eyeRect.y + eyeRect.height * in.y, eyeRect.width * in.width,
              eyeRect.height * in.height);
    const bool halves = (m_Definition->definitionFlagB == 0 && m_Block.eyeTextures.textureCount == 0) || kind == 2;
    if (halves && !full)
    {
        out.width *= 0.5f;
        out.x = out.x * 0.5f + 0.5f * static_cast<float>(eye);
    }
    return out;
}

void VRDevice::SendClipPlanes(const Camera& camera)
{
    if (UsesDeviceDepth() && m_Block.setUpTrackedCamera != nullptr)
        m_Block.setUpTrackedCamera(camera.GetNear(), camera.GetFar(), 0);
}

// Gives stereo cameras the head pose. It does nothing unless the device follows the tracked head
// and an input hub exists.
void VRDevice::UpdateTrackedCameras()
{
    if (m_Block.followsTrackedHead == 0 || m_Input == nullptr)
        return;
    // The centre-eye pose of the hub's records (the XR tracking falls back to the same records).
    Vector3f centrePosition(0.0f, 0.0f, 0.0f);
    Quaternionf centreRotation;
    for (const VRNodeState& node : m_Input->GetRecords())
        if (node.kind == 2)
        {
            centrePosition = Vector3f(node.position[0], node.position[1], node.position[2]);
            centreRotation = Quaternionf(node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]);
            break;
        }
    const RenderManager& manager = GetRenderManager();
    // Copied, so the loop does not depend on the manager's lists staying unchanged while it runs.
    // Each ID is looked up again below, and one that no longer names a camera is skipped.
    std::vector<int32_t> ids(manager.GetOnScreenCameras().begin(), manager.GetOnScreenCameras().end());
    ids.insert(ids.end(), manager.GetOffscreenCameras().begin(), manager.GetOffscreenCameras().end());
    for (int32_t id : ids)
    {
        Object* object = InstanceIDMapFind(id);
        if (object == nullptr || !object->Is<Camera>())
            continue;
        Camera& camera = *static_cast<Camera*>(object);
        Transform* transform = CameraTransform(camera);
        if (transform == nullptr || !camera.GetStereoEnabled())
            continue;
        const int32_t transformId = transform->GetInstanceID();
        auto tracked = m_TrackedTransforms.find(transformId);
        // Transforms marked through SetTransformTracked are registered with the hub, but their
        // local pose is not written here.
        if (tracked != m_TrackedTransforms.end() && (tracked->second & 1) != 0)
        {
            m_Input->TrackCamera(transformId);
            continue;
        }
        if (!GetPlayerLoopIsPlaying() || camera.GetTargetEye() != 3)
            continue;
        // Registered before the pose is asked for under the same ID. If the hub has no pose for
        // it, the transform is left as it is.
        m_Input->TrackCamera(transformId);
        Vector3f recordedPosition;
        Quaternionf recordedRotation;
        if (!m_Input->GetTrackedPose(transformId, recordedPosition, recordedRotation))
            continue;
        // The head pose is combined with the recorded pose, not with the transform's current local
        // pose, which this loop overwrites. An unrotated record at height 1 with the head at 0.1
        // gives 1.1. With positional tracking off, only the rotation follows the head.
        Vector3f position = recordedPosition;
        if (m_PositionalTracking)
            position = recordedPosition + RotateVector(recordedRotation, centrePosition);
        transform->SetLocalPosition(position);
        transform->SetLocalRotation(recordedRotation * centreRotation);
    }
}

// --- the camera's view of the device ------------------------------------------------------------------

bool VRDevice::ControlsFieldOfView() const
{
    return HasCapabilityD();
}

bool VRDevice::SupportsSinglePass() const
{
    // Needs at least one of the layout bits 2 and 4; a request of 1 alone answers false.
    return m_Active && m_EyeTextures != nullptr && (m_EyeTextures->RequestedLayout() & (2 | 4)) != 0;
}

// Reports a fixed value while active, not the distance GetEyeSeparation measures from tracking.
bool VRDevice::GetStereoSeparation(float& separation) const
{
    if (!m_Active)
        return false;
    separation = 0.064f;
    return true;
}

int VRDevice::GetActiveEye() const
{
    // Between eyes the stored target is -1, which is reported as 2, the centre eye.
    return m_CurrentStereoTarget >= 0 ? m_CurrentStereoTarget : 2;
}

// Like the other queries below that return bool, this answers false and leaves its outputs
// untouched while the device is inactive.
bool VRDevice::GetEyeViewMatrix(const Camera& camera, int eye, Matrix4x4f& view)
{
    if (!m_Active)
        return false;
    view = GetEyeToHeadMatrix(camera, eye);
    return true;
}

bool VRDevice::GetEyeProjectionMatrix(const Camera& camera, int eye, Matrix4x4f& projection)
{
    if (!m_Active)
        return false;
    projection = GetEyeProjection(camera, eye);
    return true;
}

bool VRDevice::GetCombinedCulling(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection)
{
    if (!m_Active)
        return false;
    // GetCullingMatrices needs somewhere to write the separation; this query does not pass it on.
    float separation = 0.0f;
    GetCullingMatrices(camera, view, projection, separation);
    return true;
}

bool VRDevice::GetEyeViewport(const Camera& camera, int eye, VRViewportFraction& viewport, bool& divideByRenderScale)
{
    if (!m_Active)
        return false;
    // Passes full as false, as BeginEye does, so the viewport reported here is built by the same
    // rule as the one used for drawing.
    const Rectf rect = BuildEyeViewport(camera.GetNormalizedViewportRect(), eye, false, GetCurrentTargetKind());
    viewport.x = rect.x;
    viewport.y = rect.y;
    viewport.width = rect.width;
    viewport.height = rect.height;
    divideByRenderScale = false;
    return true;
}

bool VRDevice::GetAspect(const Camera& camera, int /*singlePassMode*/, int eye, float& aspect)
{
    if (!m_Active)
        return false;
    aspect = GetEyeAspect(camera.GetNormalizedViewportRect(), eye, GetCurrentTargetKind());
    return true;
}

void VRDevice::BeginEye(Camera& camera, int eye, int /*singlePassMode*/)
{
    BeginEyeRender(&camera, eye, false);
}

void VRDevice::EndEye(Camera& /*camera*/, int eye)
{
    EndEyeRender(eye);
}
