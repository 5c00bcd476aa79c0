/*
 * Renders a camera into the six faces of a cube texture, and renders reflection probes with the
 * manager's shared probe camera. RenderReflectionProbeFaces leads to RenderReflectionProbe, which
 * picks a cube or a single orthographic view by probe type; the cube path ends in
 * CameraRenderToCubemap. There each face is drawn into a temporary 2D texture, then blitted to a
 * cube render texture or read back into a cube map. Scope objects save camera, device and quality
 * state and put it back, so their nesting and lifetime matter when steps are moved.
 */
#include "Runtime/Camera/Component/ReflectionProbeCapture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/Component/ReflectionProbeManager.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

namespace
{
// Above zero while RenderCube or RenderSingleView runs, and higher when such renders nest. A
// direct call of CameraRenderToCubemap does not raise it.
int32_t g_ProbeRenderDepth = 0;

// The faces' view axes: forward and up. The face renders are upside down (the device's inverted
// projection), so these are the axes that put each face's texels where cube sampling reads them.
struct FaceAxes
{
    Vector3f forward, up;
};
// The order is +X, -X, +Y, -Y, +Z, -Z. The index is also the bit in a face mask and the face
// written in the target, so entries cannot be reordered. The Y faces take their up from the Z
// axis, because Y is parallel to their view direction.
constexpr FaceAxes kFaceAxes[6] = {
    {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
};

// The view of a face from `position`: rows right, up and -forward (the camera looks down -z).
Matrix4x4f FaceViewMatrix(int face, const Vector3f& position)
{
    const Vector3f f = kFaceAxes[face].forward;
    const Vector3f u = kFaceAxes[face].up;
    // For face 4, up (0,1,0) and forward (0,0,1) give right (1,0,0); for face 0, forward (1,0,0)
    // gives right (0,0,-1). Swapping the operands would mirror every face.
    const Vector3f r = Cross(u, f);
    const Vector3f rows[3] = {r, u, Vector3f(-f.x, -f.y, -f.z)};
    Matrix4x4f view;
    Matrix4x4fSetIdentity(view);
    for (int row = 0; row < 3; ++row)
    {
        view.Get(row, 0) = rows[row].x;
        view.Get(row, 1) = rows[row].y;
        view.Get(row, 2) = rows[row].z;
        // Moves `position` to the view's origin. For face 4 at (0,0,5), the third row is (0,0,-1)
        // with offset 5, so the point (0,0,7) lands at z = -2, two units in front of the camera.
        view.Get(row, 3) = -Dot(rows[row], position);
    }
    return view;
}

// The view of a face from the camera's own frame: the face's rotation after the inverse of the
// camera's world position and rotation (its scale left out), so each face turns with the camera.
Matrix4x4f FaceViewMatrixInFrame(int face, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f frame;
    Matrix4x4fSetTR(frame, position, rotation);
    Matrix4x4f inverse;
    // A frame that cannot be inverted falls back to the world-aligned view, so the face is still
    // drawn.
    if (!Matrix4x4InvertAffine(frame, inverse))
        return FaceViewMatrix(face, position);
    Matrix4x4f view;
    // The face view is built at the origin because the inverse frame already carries the
    // translation; passing the position here would apply it twice.
    Matrix4x4fMultiply(FaceViewMatrix(face, Vector3f(0.0f, 0.0f, 0.0f)), inverse, view);
    return view;
}

// A stereo camera drawn as a plain game camera for the length of the scope.
class MonoCameraScope
{
public:
    // Does nothing for a camera without stereo enabled. Type and stereo flag are read before they
    // are changed, and m_Changed remembers the decision, so the destructor does not ask the camera
    // again.
    explicit MonoCameraScope(Camera& camera)
        : m_Camera(camera), m_Type(camera.GetCameraType()), m_RenderingStereo(camera.IsRenderingStereo()),
          m_Changed(camera.GetStereoEnabled())
    {
        if (!m_Changed)
            return;
        camera.SetCameraType(CameraType::kGame);
        camera.SetIsRenderingStereo(false);
    }
    ~MonoCameraScope()
    {
        if (!m_Changed)
            return;
        m_Camera.SetCameraType(m_Type);
        m_Camera.SetIsRenderingStereo(m_RenderingStereo);
    }
    MonoCameraScope(const MonoCameraScope&) = delete;
    MonoCameraScope& operator=(const MonoCameraScope&) = delete;

private:
    Camera& m_Camera;
    CameraType m_Type;
    bool m_RenderingStereo;
    bool m_Changed;
};

// One face drawn as one eye of an omni-directional stereo pair: the eye keyword on the standalone
// render's pass context and the device's eye value for the scope; both as they were afterwards.
class StereoEyeScope
{
public:
    // Only the left and right eye values activate the scope; with any other value the keyword and
    // the device stay as they are. The old keyword state and eye value are captured here, before
    // the body overwrites them.
    StereoEyeScope(GfxDevice& device, int32_t eye)
        : m_Device(device), m_Active(eye == kCubemapRenderLeftEye || eye == kCubemapRenderRightEye),
          m_KeywordWasOn(CameraStandaloneRenderHasKeyword(kCameraODSKeyword)),
          m_EyeValue(device.GetStereoEyeIndexValue())
    {
        if (!m_Active)
            return;
        SetCameraStandaloneRenderKeyword(kCameraODSKeyword, true);
        device.SetStereoEyeIndexValue(eye);
    }
    ~StereoEyeScope()
    {
        if (!m_Active)
            return;
        SetCameraStandaloneRenderKeyword(kCameraODSKeyword, m_KeywordWasOn);
        m_Device.SetStereoEyeIndexValue(m_EyeValue);
    }
    // CameraRenderToCubemap also uses this to choose between a view that turns with the camera and
    // a world-aligned one.
    bool Active() const { return m_Active; }
    StereoEyeScope(const StereoEyeScope&) = delete;
    StereoEyeScope& operator=(const StereoEyeScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Active;
    bool m_KeywordWasOn;
    int m_EyeValue;
};

// Null for a component without a game object; callers then use a default position or give up.
Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

const char* NameOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// The camera's state a cube render changes, put back at the end of the scope.
class CameraCubeStateScope
{
public:
    // Only reads, so it has to be constructed before the first change to the camera. Aspect and
    // view are stored both as a value and as a flag telling whether the camera derived them
    // itself.
    explicit CameraCubeStateScope(Camera& camera)
        : m_Camera(camera), m_Fov(camera.GetFov()), m_Aspect(camera.GetAspect()),
          m_ImplicitAspect(camera.IsAspectImplicit()), m_Target(camera.GetTargetTexture()),
          m_CullingMask(camera.GetCullingMask()), m_RenderingPath(camera.GetRenderingPath()),
          m_ImplicitView(camera.IsWorldToCameraMatrixImplicit()), m_View(camera.GetWorldToCameraMatrix())
    {
    }
    ~CameraCubeStateScope()
    {
        // A view the caller set stays set; an implicit one follows the transform again.
        if (m_ImplicitView)
            m_Camera.ResetWorldToCameraMatrix();
        else
            m_Camera.SetWorldToCameraMatrix(m_View);
        m_Camera.SetFov(m_Fov);
        // Setting the saved number on a camera with an implicit aspect would pin it, and it would
        // no longer be derived.
        if (m_ImplicitAspect)
            m_Camera.ResetAspect();
        else
            m_Camera.SetAspect(m_Aspect);
        m_Camera.SetCullingMask(m_CullingMask);
        m_Camera.SetRenderingPath(m_RenderingPath);
        CameraSetTargetTexture(m_Camera, m_Target);
    }
    CameraCubeStateScope(const CameraCubeStateScope&) = delete;
    CameraCubeStateScope& operator=(const CameraCubeStateScope&) = delete;

private:
    Camera& m_Camera;
    float m_Fov;
    float m_Aspect;
    bool m_ImplicitAspect;
    RenderTexture* m_Target;
    uint32_t m_CullingMask;
    int32_t m_RenderingPath;
    bool m_ImplicitView;
    Matrix4x4f m_View;
};

// The render-texture format a readable cube map's faces are drawn in before they are read back:
// the 8-bit formats through ARGB32, half and float through their own four-channel formats.
int32_t FaceFormatForCubemap(TextureFormat format)
{
    constexpr int32_t kRTFormatARGBHalf = 2;
    constexpr int32_t kRTFormatARGBFloat = 11;
    if (format == kTexFormatRGBAHalf)
        return kRTFormatARGBHalf;
    if (format == kTexFormatRGBAFloat)
        return kRTFormatARGBFloat;
    return kRTFormatARGB32;
}

// A 2D colour-and-depth texture of size x size in the target's format from the temporary pool; null
// (logged) when it cannot be had (a size below 1 or above the device's largest render texture among
// them). Given back with ReleaseFaceTexture.
RenderTexture* MakeFaceTexture(const Texture& target, int64_t size, const char* cameraName)
{
    const RenderTextureCaps* override = RenderTexture::GetCapsOverride();
    // A caps override, when present, takes the place of the device's own limit.
    const int largest = override != nullptr ? override->maxRenderTextureSize
                                            : GetRenderTextureCaps(GetGraphicsCaps()).maxRenderTextureSize;
    RenderTexture* face = nullptr;
    // The size arrives as 64 bits so that face side times multiplier cannot overflow before this
    // test: 65536 * 65536 is 4294967296, which does not fit in 32 bits. It is narrowed to int only
    // once it is in range.
    if (size >= 1 && size <= largest)
    {
        RenderTextureDescriptor desc;
        desc.width = desc.height = int(size);
        if (target.Is<RenderTexture>())
        {
            const RenderTextureDescriptor& targetDesc =
                static_cast<const RenderTexture&>(target).GetDescriptor();
            desc.colorFormat = targetDesc.colorFormat;
            // Only the sRGB flag is carried over; the target's other flags do not apply to a plain
            // 2D face.
            desc.flags = targetDesc.flags & kRTFlagSRGB;
        }
        else
        {
            // The cast relies on the target having passed CheckCubemapRenderTarget, which
            // CameraRenderToCubemap calls before anything else.
            const Cubemap& cubemap = static_cast<const Cubemap&>(target);
            desc.colorFormat = FaceFormatForCubemap(cubemap.GetTextureFormat());
            desc.flags = cubemap.GetActiveColorSpace() == 1 ? uint32_t(kRTFlagSRGB) : 0u;
        }
        desc.depthFormat = kDepthFormat24;
        desc.dimension = kTexDim2D;
        desc.antiAliasing = 1;
        face = GetRenderBufferManager().GetTemporary(desc);
    }
    if (face != nullptr)
    {
        // A pooled texture that cannot be created goes back to the pool before the error is
        // logged, so the failure leaks nothing.
        if (face->Create())
            return face;
        GetRenderBufferManager().ReleaseTemporary(face);
    }
    ErrorStringMsg(
        "Error while rendering to cubemap for camera with name '%s'. Failed to get temporary render "
        "texture.",
        cameraName);
    return nullptr;
}

void ReleaseFaceTexture(RenderTexture* face)
{
    if (face != nullptr)
        GetRenderBufferManager().ReleaseTemporary(face);
}
} // namespace

// Draws the faces selected in `faceMask` from the camera's position. It returns false when the
// target, device or temporary resources are not usable. The camera and device settings it changes
// are put back before it returns.
bool CameraRenderToCubemap(Camera& camera, Texture* target, int32_t faceMask,
                           const CubemapRenderOptions& options)
{
    const char* name = NameOf(camera);
    if (!CheckCubemapRenderTarget(target, name))
        return false;
    // Checked above: a cube render texture, or a readable cube map of a read-back format.
    RenderTexture* const cubeTarget =
        target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
    Cubemap* const cubemap = cubeTarget == nullptr ? static_cast<Cubemap*>(target) : nullptr;
    if (!GetGraphicsCaps().hasRenderToCubemap || !IsGfxDeviceCreated())
        return false;
    // Nothing to draw counts as success, but only after the target and device checks: an
    // unsuitable target returns false even with an empty mask.
    if ((faceMask & kReflectionProbeAllFaces) == 0)
        return true;
    GfxDevice& device = GetGfxDevice();
    bool begunFrame = false;
    // Only a frame begun here is ended here; inside a caller's frame begunFrame stays false. Every
    // return below this point has to repeat that pairing.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        begunFrame = true;
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }
    if (cubeTarget != nullptr && !cubeTarget->Create())
    {
        if (begunFrame)
            device.EndFrame();
        return false;
    }
    // With a side of 128 and a multiplier of 2 the faces are drawn at 256 x 256 and scaled down
    // when copied.
    const int side = target->GetDataWidth();
    RenderTexture* face = MakeFaceTexture(*target, int64_t(side) * options.sizeMultiplier, name);
    Material* copy = face != nullptr ? GetBlitMaterial(BlitMaterialKind::kCopy) : nullptr;
    // Either resource may be the missing one. ReleaseFaceTexture accepts null, so a single exit
    // covers both cases.
    if (face == nullptr || copy == nullptr)
    {
        ReleaseFaceTexture(face);
        if (begunFrame)
            device.EndFrame();
        return false;
    }
    Transform* transform = TransformOf(camera);
    // Read once, so all the faces share one viewpoint. The rotation matters only for stereo eye
    // renders; ordinary faces are aligned to the world axes.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Quaternionf rotation =
        transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // Saved for the restore after the loop, because the faces are drawn with the inverted
    // projection switched on.
    const bool invert = device.GetInvertProjectionMatrix();
    // Face render: the whole target, rendered while the camera is inactive too.
    const uint32_t renderFlags = kCameraRenderIfInactive | kCameraRenderSetupViewport;
    {
        // Scopes end in reverse order: the stereo settings come back first, then the rest of the
        // camera state. Both must be alive before the first setter below.
        CameraCubeStateScope state(camera);
        MonoCameraScope mono(camera);
        // Six square views of 90 degrees meet exactly at their edges and cover every direction;
        // another angle or aspect would leave gaps or overlaps.
        camera.SetFov(90.0f);
        camera.SetAspect(1.0f);
        // Forward or legacy deferred lighting; other paths render forward here.
        if (camera.GetRenderingPath() != 1 && camera.GetRenderingPath() != 3)
            camera.SetRenderingPath(1);
        // An empty mask excludes every layer, so just the camera's clear, such as the skybox, ends
        // up in the face.
        if (options.culling == CubemapRenderCulling::kNothing)
            camera.SetCullingMask(0);
        CameraSetTargetTexture(camera, face);
        device.SetInvertProjectionMatrix(true);
        for (int32_t i = 0; i < 6; ++i)
        {
            // Bit i selects face i: a mask of 5 (binary 101) draws faces 0 and 2, +X and +Y.
            if ((faceMask & (1 << i)) == 0)
                continue;
            {
                // The inner block ends the eye scope right after the render, so the blit and the
                // readback below run without the eye keyword and eye index.
                StereoEyeScope eye(device, options.eye);
                // An explicit view replaces the one derived from the transform, so the camera
                // object itself is not turned from face to face.
                camera.SetWorldToCameraMatrix(eye.Active() ? FaceViewMatrixInFrame(i, position, rotation)
                                                           : FaceViewMatrix(i, position));
                CameraStandaloneRender(camera, renderFlags, nullptr, core::string(), options.perform,
                                       options.renderCallback, options.renderCallbackData);
            }
            if (cubeTarget != nullptr)
            {
                BlitTextureWithMaterial(*face, cubeTarget, i, 0, *copy, 0);
                continue;
            }
            // A cube map takes the face's pixels into its image i, turned the right way up when the
            // device drew it upside down. A face drawn larger is scaled down to the face size first.
            RenderTexture* readFrom = face;
            RenderTexture* scaled = nullptr;
            // The readback copies side x side pixels one to one, so a larger face has to be shrunk
            // first; otherwise only a corner of it would be read.
            if (options.sizeMultiplier >= 2)
            {
                scaled = MakeFaceTexture(*target, side, name);
                if (scaled == nullptr)
                    continue;
                BlitTextureWithMaterial(*face, scaled, 0, 0, *copy, 0);
                readFrom = scaled;
            }
            // The readback takes its pixels from the active render texture, so this has to come
            // before it.
            RenderTextureSetActive(readFrom);
            Texture2DReadPixels(*cubemap, i, 0, 0, side, side, 0, 0, device.GetInvertProjectionMatrix(),
                                false);
            if (scaled != nullptr)
            {
                // Deactivated before it is released, so a texture that is back in the pool does
                // not remain the active target.
                RenderTextureSetActive(nullptr);
                ReleaseFaceTexture(scaled);
            }
        }
        // Restored after the last readback, which still asks the device for this flag to decide on
        // flipping.
        device.SetInvertProjectionMatrix(invert);
    }
    // One apply after the loop covers all the faces read back, which avoids one per face.
    if (cubemap != nullptr)
        Texture2DApply(*cubemap, true, false);
    // The face texture may still be active after a readback, so it is deactivated before it goes
    // back to the pool.
    RenderTextureSetActive(nullptr);
    ReleaseFaceTexture(face);
    if (begunFrame)
        device.EndFrame();
    return true;
}

namespace
{
// Rounds each channel to the nearest of 256 steps and forces alpha to 1. An input of 0.5 becomes
// 127.5, rounds to 128 and returns as about 0.502; 3.0 is clamped to 1, and negative values or NaN
// become 0.
ColorRGBAf QuantisedBackground(const ColorRGBAf& color)
{
    auto channel = [](float value)
    {
        const float clamped = value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
        return std::round(clamped * 255.0f) / 255.0f;
    };
    return ColorRGBAf(channel(color.r), channel(color.g), channel(color.b), 1.0f);
}

// The quality level's shadow distance replaced for the length of the scope.
class ShadowDistanceScope
{
public:
    // Without quality settings the scope does nothing. The pointer is kept, so the destructor
    // restores the same object that was changed.
    explicit ShadowDistanceScope(float distance) : m_Settings(GetQualitySettingsPtr())
    {
        if (m_Settings == nullptr)
            return;
        m_Saved = m_Settings->GetCurrentShadowDistance();
        m_Settings->SetCurrentShadowDistance(distance);
    }
    ~ShadowDistanceScope()
    {
        if (m_Settings != nullptr)
            m_Settings->SetCurrentShadowDistance(m_Saved);
    }
    ShadowDistanceScope(const ShadowDistanceScope&) = delete;
    ShadowDistanceScope& operator=(const ShadowDistanceScope&) = delete;

private:
    QualitySettings* m_Settings;
    float m_Saved = 0.0f;
};

// The camera keeps these values after the probe render; they are not put back, so every probe
// render copies its own set first.
void CopyProbeSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(static_cast<CameraClearFlags>(probe.m_ClearFlags));
    camera.SetBackgroundColor(QuantisedBackground(probe.m_BackGroundColor));
    camera.SetCullingMask(probe.m_CullingMask);
}

// A scope object, so the depth falls again on every return path.
struct DepthCounter
{
    DepthCounter() { ++g_ProbeRenderDepth; }
    ~DepthCounter() { --g_ProbeRenderDepth; }
};

// Draws the probe's surroundings from its position, or with a null probe just the skybox from the
// origin. The camera's transform is set up first, because CameraRenderToCubemap reads its
// viewpoint from there.
bool RenderCube(Camera& camera, RenderTexture* target, ReflectionProbe* probe, int32_t faceMask)
{
    // Old contents are dropped only when all six faces will be redrawn. With a partial mask the
    // other faces must survive, for instance when a probe is drawn a few faces at a time.
    if (faceMask == kReflectionProbeAllFaces && target != nullptr)
        target->DiscardContents(true, true);
    Transform* cameraTransform = TransformOf(camera);
    if (cameraTransform != nullptr)
        cameraTransform->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetOrthographic(false);
    // The camera follows the target's format, so a target without HDR, or a null one, turns HDR
    // off on the shared camera.
    const bool hdr = target != nullptr && IsHDRRenderTextureFormat(target->GetDescriptor().colorFormat);
    camera.SetAllowHDR(hdr);
    camera.SetTargetIsHDR(hdr);
    DepthCounter depth;
    if (probe != nullptr)
    {
        Transform* probeTransform = probe->GetTransformPtr();
        if (cameraTransform != nullptr)
            cameraTransform->SetPosition(probeTransform != nullptr ? probeTransform->GetPosition()
                                                                   : Vector3f(0.0f, 0.0f, 0.0f));
        // Lives until the return below has finished the render, so the probe's own shadow distance
        // applies to all its faces.
        ShadowDistanceScope shadows(probe->m_ShadowDistance);
        CopyProbeSettings(camera, *probe);
        camera.SetAspect(1.0f);
        return CameraRenderToCubemap(camera, target, faceMask, CubemapRenderCulling::kScene);
    }
    // Reset explicitly, because the shared camera may still stand where the last probe was drawn.
    if (cameraTransform != nullptr)
        cameraTransform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    camera.SetClearFlags(CameraClearFlags::kSkybox);
    camera.SetAspect(1.0f);
    return CameraRenderToCubemap(camera, target, faceMask, CubemapRenderCulling::kNothing);
}

// Draws one orthographic image sized by the probe's scale. The camera sits one near-clip distance
// along the probe's forward axis and faces back along it, with up reversed. For a probe at the
// origin with forward (0,0,1) and a near clip of 0.3, it stands at (0,0,0.3) and faces (0,0,-1).
bool RenderSingleView(Camera& camera, RenderTexture* target, ReflectionProbe& probe)
{
    Transform* probeTransform = probe.GetTransformPtr();
    Transform* cameraTransform = TransformOf(camera);
    if (probeTransform == nullptr || cameraTransform == nullptr || target == nullptr)
        return false;
    Matrix4x4f localToWorld;
    TransformGetLocalToWorldMatrix(probeTransform->GetAccess(), localToWorld);
    const Vector3f scale = probeTransform->GetLossyScale();
    // Matrix columns carry the scale, so they are normalised to pure directions: (0,2,0) becomes
    // (0,1,0). A zero column is returned unchanged, which avoids a division by zero.
    auto column = [&localToWorld](int c)
    {
        Vector3f v(localToWorld.Get(0, c), localToWorld.Get(1, c), localToWorld.Get(2, c));
        const float length = std::sqrt(Dot(v, v));
        return length > 0.0f ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
    };
    const Vector3f up = column(1);
    const Vector3f forward = column(2);
    const Vector3f position(localToWorld.Get(0, 3), localToWorld.Get(1, 3), localToWorld.Get(2, 3));
    cameraTransform->SetPosition(Vector3f(position.x + forward.x * probe.m_NearClip,
                                          position.y + forward.y * probe.m_NearClip,
                                          position.z + forward.z * probe.m_NearClip));
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // If the two directions give no rotation, the camera keeps the one it had and the render still
    // goes ahead.
    if (LookRotationToQuaternion(Vector3f(-forward.x, -forward.y, -forward.z), Vector3f(-up.x, -up.y, -up.z),
                                 rotation))
        cameraTransform->SetRotation(rotation);
    DepthCounter depth;
    ShadowDistanceScope shadows(probe.m_ShadowDistance);
    CopyProbeSettings(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetOrthographic(true);
    // Orthographic size is half the view height and aspect is width over height, so a scale of
    // (4,2,1) gives size 2 and aspect 2. The floor of 0.01 keeps a flat or negatively scaled probe
    // from producing an empty view or a division by zero.
    const float size = std::max(scale.y, 0.01f);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, 0.01f) / size);
    // The camera is shared between probes, so its target, projection and aspect are put back after
    // the render.
    RenderTexture* previous = camera.GetTargetTexture();
    CameraSetTargetTexture(camera, target);
    CameraStandaloneRender(camera, kCameraRenderIfInactive, nullptr, core::string(), nullptr);
    CameraSetTargetTexture(camera, previous);
    camera.SetOrthographic(false);
    camera.ResetAspect();
    return true;
}
} // namespace

// A null probe takes the cube path and yields a skybox-only cube. The face mask has no effect on a
// single view. Without a manager or probe camera, or for another probe type, nothing is drawn and
// the result is false.
bool RenderReflectionProbe(RenderTexture* target, ReflectionProbe* probe, int32_t faceMask)
{
    ReflectionProbes* manager = ReflectionProbes::Get();
    Camera* camera = manager != nullptr ? manager->GetProbeCamera() : nullptr;
    if (camera == nullptr)
        return false;
    if (probe == nullptr || probe->GetType() == ReflectionProbeType::kCube)
        return RenderCube(*camera, target, probe, faceMask);
    if (probe->GetType() == ReflectionProbeType::kSingleView)
        return RenderSingleView(*camera, target, *probe);
    return false;
}

// Draws into the first texture of the pair and drops the result, so a caller cannot tell from here
// whether it worked. The occlusion culling choice stays on the shared camera afterwards.
void RenderReflectionProbeFaces(ProbeTexturePair& pair, ReflectionProbe& probe, int32_t faceMask,
                                bool useOcclusionCulling)
{
    ReflectionProbes* manager = ReflectionProbes::Get();
    Camera* camera = manager != nullptr ? manager->GetProbeCamera() : nullptr;
    if (camera == nullptr || pair.textures[0] == nullptr)
        return;
    camera->SetUseOcclusionCulling(useOcclusionCulling);
    RenderReflectionProbe(pair.textures[0], &probe, faceMask);
}

int32_t GetReflectionProbeRenderDepth()
{
    return g_ProbeRenderDepth;
}
