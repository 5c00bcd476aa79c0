/*
 * Implements the camera component: stored settings, lifetime, render target, copying, callbacks
 * and command buffers. Setters mostly store a value and mark the projection dirty, while changes
 * of depth or target take the camera out of the render manager and add it again. A process-wide
 * list of live cameras lets texture and surface releases reach the cameras that point at them;
 * InitializeClass installs the hooks that deliver those notices. Teardown has two stages:
 * MainThreadCleanup withdraws from textures, caches and LOD groups, then the destructor frees the
 * blocks the camera owns.
 */
#include "Runtime/Camera/Component/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/CameraGrabHooks.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/LODGroupSceneHooks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/PerCameraRenderCache.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(Camera, kCameraClassID, "", kObjectClassSealed)

namespace
{
// Meta flags of the stored fields, carried as given because type trees compare them by value.
constexpr uint32_t kFlowStyleMetaFlags = 0x200000;
constexpr uint32_t kDisplayedMetaFlags = 0x800000;

// The animation module's binding kind of cameras.
constexpr int32_t kCameraAnimationBindingKind = 37;
constexpr float kRadiansToDegrees = 57.29577951308232f;

constexpr char kCopyFromNullError[] = "Camera to copy from must not be null";
constexpr char kMotionVectorsWarning[] =
    "Motion vectors require depth texture for camera with name '%s'. Adding this flag to depthTextureMode.";
constexpr char kReleasingTargetTextureError[] =
    "Releasing render texture that is set as Camera.targetTexture!";
constexpr char kReleasingTargetBuffersWarning[] =
    "Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) for "
    "camera with name '%s'.";

bool RegisterCameraEngineClass()
{
    return Camera::RegisterCameraClass();
}

// Every camera that exists, for the render-texture notifications. The render manager keeps its own
// ordered lists of the registered ones.
dynamic_array<Camera*>& LiveCameras()
{
    // A function-local static is built on first use, so a camera created early does not depend on
    // the order in which source files are initialised.
    static dynamic_array<Camera*> cameras(kMemRenderer);
    return cameras;
}

// Takes the pointer by reference so the camera's field ends up null whether or not a pool exists,
// which makes a second release do nothing.
void ReleaseToTemporaryPool(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTemporary(texture);
    texture = nullptr;
}

void ForgetRenderTexture(RenderTexture* texture)
{
    Camera::OnRenderTextureDestroyed(texture);
}

void ForgetSurface(RenderSurfaceBase* surface)
{
    Camera::OnRenderSurfaceReleased(surface);
}

void ForgetCurrentTarget(RenderTexture* texture)
{
    Camera::OnCurrentTargetReleased(texture);
}

// Answers false with both rectangles untouched when there is no current camera or the current
// object is not a camera; the class check has to come before the cast.
bool CurrentCameraRects(Rectf* pixelRect, Rectf* normalizedRect)
{
    Object* current = GetRenderManager().GetCurrentCamera();
    if (current == nullptr || !current->Is<Camera>())
        return false;
    const Camera& camera = static_cast<const Camera&>(*current);
    *pixelRect = camera.GetPixelRect(false, false);
    *normalizedRect = camera.GetNormalizedViewportRect();
    return true;
}

GenericPropertyBinding* s_AnimationBinding = nullptr;

float GetAnimatedFieldOfView(Component& component)
{
    auto& camera = static_cast<Camera&>(component);
    if (camera.GetUsePhysicalProperties())
    {
        // Derives the vertical angle from sensor height and focal length, as 2 * atan(height / 2 /
        // focal). The reset values, height 24 and focal length 50, give 2 * atan(0.24), about 27
        // degrees.
        const float focal = camera.GetFocalLength();
        return 2.0f * std::atan(camera.GetSensorSize().y * 0.5f / focal) * kRadiansToDegrees;
    }
    return camera.GetFov();
}

void SetAnimatedFieldOfView(Component& component, float value)
{
    auto& camera = static_cast<Camera&>(component);
    // With physical properties the angle follows from the lens, so an animated angle is dropped
    // and only the focal length has an effect.
    if (!camera.GetUsePhysicalProperties())
        camera.SetFov(value);
}

float GetAnimatedFocalLength(Component& component)
{
    return static_cast<Camera&>(component).GetFocalLength();
}

void SetAnimatedFocalLength(Component& component, float value)
{
    static_cast<Camera&>(component).SetFocalLength(value);
}
} // namespace

REGISTER_ENGINE_CLASS("Camera", kEngineClassOrderBehaviours, &RegisterCameraEngineClass);

bool Camera::RegisterCameraClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Camera::InitializeClass;
    extras.cleanup = &Camera::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void Camera::InitializeClass()
{
    // Data stored under the old name still loads into the field that Transfer calls
    // "orthographic".
    RegisterRenamedField(Camera::kClassName, "is ortho graphic", "orthographic");
    RenderTextureCameraHooks hooks;
    hooks.forgetSurface = &ForgetSurface;
    hooks.forgetRenderTexture = &ForgetRenderTexture;
    hooks.clearCurrentCameraTarget = &ForgetCurrentTarget;
    hooks.currentCameraRects = &CurrentCameraRects;
    // From here on the render-texture code can reach cameras without depending on this class.
    // CleanupClass replaces the hooks with a default set.
    SetRenderTextureCameraHooks(hooks);
    RegisterCameraAnimationBindings();
}

void Camera::RegisterCameraAnimationBindings()
{
    // Guards against registering the properties twice; UnregisterCameraAnimationBindings sets the
    // pointer back to null so that registration can happen again.
    if (s_AnimationBinding != nullptr)
        return;
    s_AnimationBinding = CreateGenericPropertyBinding();
    // The property names equal the field names used in Transfer, so renaming one side alone would
    // make them differ.
    GenericPropertyBindingRegister(*s_AnimationBinding, "field of view", &kAnimationFloatType,
                                   &GetAnimatedFieldOfView, &SetAnimatedFieldOfView, false);
    GenericPropertyBindingRegister(*s_AnimationBinding, "m_FocalLength", &kAnimationFloatType,
                                   &GetAnimatedFocalLength, &SetAnimatedFocalLength, false);
    RegisterGenericPropertyBinding(GetClassRuntimeType(), kCameraAnimationBindingKind, s_AnimationBinding);
}

GenericPropertyBinding* Camera::GetAnimationBindingForTests()
{
    return s_AnimationBinding;
}

void Camera::UnregisterCameraAnimationBindings()
{
    DestroyGenericPropertyBinding(s_AnimationBinding);
    s_AnimationBinding = nullptr;
}

void Camera::CleanupClass()
{
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    UnregisterCameraAnimationBindings();
}

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ReplacementTag(kMemString), m_RenderCallbacks(label)
{
    // Must exist before the render loop is created, since this record holds the loop's pointer,
    // and later that of the grab map as well.
    m_RenderLoopData = NEW_WITH_LABEL(CameraRenderLoopData, label)();
    // The loop lives as long as the camera: it keeps the camera's image filters between renders.
    m_RenderLoopData->renderLoop = CreateRenderLoop();
    m_ShadowMapCache = CameraShadowMapCache::Create();
    // The live list has no lock, so a camera created off the main thread stays out of it until
    // AwakeFromLoad adds it.
    if (mode != kCreateObjectFromNonMainThread)
        AddToLiveCameras();
}

Camera::~Camera()
{
    // Does nothing after MainThreadCleanup, which has already taken the camera off the list; it
    // matters for a camera destroyed without that step.
    RemoveFromLiveCameras();
    // The grab map and the render loop are reached through the render loop record, so both are
    // destroyed before the record is deleted.
    DestroyCommandBufferGrabs();
    DestroyRenderLoop(static_cast<RenderLoop*>(m_RenderLoopData->renderLoop));
    DeleteWithLabel(m_RenderLoopData, GetMemoryLabel());
    CameraShadowMapCache::Destroy(m_ShadowMapCache);
}

void Camera::AddToLiveCameras()
{
    // Both the constructor and AwakeFromLoad come here, and the flag keeps the camera from being
    // listed twice.
    if (m_InLiveCameras)
        return;
    LiveCameras().push_back(this);
    m_InLiveCameras = true;
}

void Camera::RemoveFromLiveCameras()
{
    if (!m_InLiveCameras)
        return;
    m_InLiveCameras = false;
    dynamic_array<Camera*>& cameras = LiveCameras();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        if (cameras[i] != this)
            continue;
        // The last camera fills the gap, so removal does not keep the order: taking A out of A, B,
        // C leaves C, B. Nothing may rely on the order of this list.
        cameras[i] = cameras.back();
        cameras.pop_back();
        if (cameras.empty())
            cameras.clear(); // gives the storage back, so no block outlives the last camera
        return;
    }
}

// One body serves reading, writing and reference remapping, with the differences settled at
// compile time. The names and the sequence of calls define the stored layout, so reordering fields
// or moving an Align changes the data format.
template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Remapping only concerns object references, and the target texture is the only one
    // transferred here, so the plain values are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_TargetTexture, "m_TargetTexture");
        return;
    }
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    // The colour travels through a temporary of the stored type and is copied back only when
    // reading; a writing pass leaves the camera's own value untouched.
    StoredColorRGBAf background;
    static_cast<ColorRGBAf&>(background) = m_BackGroundColor;
    transfer.Transfer(background, "m_BackGroundColor");
    if constexpr (TransferFunction::IsReading())
        m_BackGroundColor = background;
    // Goes through a 32-bit integer so that the stored size does not depend on the enum's
    // underlying type.
    int32_t projectionMode = static_cast<int32_t>(m_projectionMatrixMode);
    transfer.Transfer(projectionMode, "m_projectionMatrixMode");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        m_projectionMatrixMode = static_cast<CameraProjectionMode>(projectionMode);
    transfer.Transfer(m_SensorSize, "m_SensorSize", kFlowStyleMetaFlags);
    transfer.Transfer(m_LensShift, "m_LensShift", kFlowStyleMetaFlags);
    transfer.Transfer(m_FocalLength, "m_FocalLength", kDisplayedMetaFlags);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kDisplayedMetaFlags);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    StoredBitField cullingMask{m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", kDisplayedMetaFlags);
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kDisplayedMetaFlags);
    int32_t targetEye = m_TargetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    if constexpr (TransferFunction::IsReading())
        m_TargetEye = targetEye;
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution", kDisplayedMetaFlags);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}

IMPLEMENT_OBJECT_TRANSFER(Camera)

void Camera::Reset()
{
    Super::Reset();
    m_SensorSize = Vector2f(36.0f, 24.0f);
    m_LensShift = Vector2f(0.0f, 0.0f);
    m_FocalLength = 50.0f;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_projectionMatrixMode = CameraProjectionMode::kImplicit;
    m_BackGroundColor = kCameraDefaultBackgroundColor;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    m_OpaqueSortMode = 0;
    // Without graphics settings the sort mode and axis keep the values they had.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->m_TransparencySortMode;
        m_TransparencySortAxis = settings->m_TransparencySortAxis;
    }
    // Marks the sort mode as following the graphics settings. SetTransparencySortMode clears the
    // flag when a caller picks a mode.
    m_TransparencySortFromSettings = true;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_SavedFieldOfView = 0.0f;
    m_ClearFlags = static_cast<uint32_t>(CameraClearFlags::kSkybox);
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_CustomCullingData = nullptr;
    // The fields above were assigned directly, past the setters that would have marked the
    // projection.
    MarkProjectionDirty();
}

// Brings loaded values into a usable range. The steps build on each other: clip planes are made
// finite, then ordered, then the lens is corrected, and the field of view is clamped last.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_RenderingPath >= -1))
        m_RenderingPath = -1;
    if (m_RenderingPath > 3)
        m_RenderingPath = 3;
    // Non-finite planes from data take their reset values, so the ordering below always holds.
    if (!std::isfinite(m_NearClip))
        m_NearClip = 0.3f;
    if (!std::isfinite(m_FarClip))
        m_FarClip = 1000.0f;
    // Orthographic cameras are exempt, so their near plane may be zero or negative.
    if (!m_Orthographic && !(m_NearClip >= kCameraMinNearClip))
        m_NearClip = kCameraMinNearClip;
    // Pushes far outwards and leaves near alone, so near 10 with far 5 ends with far just beyond
    // 10.
    if (!(m_FarClip >= m_NearClip + kCameraMinClipGap))
        m_FarClip = m_NearClip + kCameraMinClipGap;
    // Far from zero the gap is below the float spacing: the next float up keeps far beyond near.
    if (!(m_FarClip > m_NearClip))
        m_FarClip = std::nextafter(m_NearClip, std::numeric_limits<float>::infinity());
    // Only a near plane at the very top of the float range gets here. Far becomes the largest
    // float and near the one below it, which keeps both finite and in order.
    if (!std::isfinite(m_FarClip))
    {
        m_FarClip = std::numeric_limits<float>::max();
        m_NearClip = std::nextafter(m_FarClip, 0.0f);
    }
    // An orthographic camera keeps neither a physical nor a custom projection; both fall back to
    // the implicit mode.
    if (m_Orthographic)
    {
        m_projectionMatrixMode = CameraProjectionMode::kImplicit;
        m_ImplicitSkyboxProjectionMatrix = true;
    }
    else if (m_projectionMatrixMode == CameraProjectionMode::kPhysical)
    {
        // Written as a negated comparison so that a NaN, for which every comparison is false, is
        // replaced too. The same form is used for the height.
        if (!(m_SensorSize.x >= 0.1f))
            m_SensorSize.x = 0.1f;
        if (!(m_SensorSize.y >= 0.1f))
            m_SensorSize.y = 0.1f;
        if (m_ImplicitAspect)
            ResetAspect();
        // Runs after the sensor has been corrected, because the angle depends on its size.
        FocalLengthToFov();
    }
    // Only a perspective camera with a custom projection may keep a skybox projection of its own.
    if (!m_Orthographic && m_projectionMatrixMode != CameraProjectionMode::kCustom)
        m_ImplicitSkyboxProjectionMatrix = true;
    // Comes last so that it also limits an angle produced by the lens conversion above.
    m_FieldOfView = CameraClampFieldOfView(m_FieldOfView);
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AddToLiveCameras();
    const bool justCreated = (static_cast<uint32_t>(mode) & 1u) != 0;
    // Loading may have changed the depth or the target, so a camera already in the manager is
    // taken out and added again with the new values.
    if (!justCreated && IsAddedToManager())
    {
        UnregisterFromManagers();
        RegisterWithManagers();
    }
    // Added or cloned: behaviours that joined before this camera existed register their filters now.
    if ((static_cast<uint32_t>(mode) & kAwakeAfterAddOrClone) != 0)
        if (GameObject* gameObject = GetGameObjectPtr())
            RegisterImageFilterBehaviours(*gameObject);
    NoticeTargetTextureChange();
    MarkProjectionDirty();
    // An aspect that is not implicit is left as it is.
    if (m_ImplicitAspect)
        ResetAspect();
}

// Keeps the start and stop notices to textures in pairs. The ID of the texture last told is
// remembered apart from m_TargetTexture, so code may overwrite the target directly and call this
// afterwards to settle both sides.
void Camera::NoticeTargetTextureChange()
{
    const int32_t current = m_TargetTexture.GetInstanceID();
    if (current == m_NoticedTargetTextureID)
        return;
    // The old texture is told first; this also clears the remembered ID.
    LeaveTargetTexture();
    // When the reference does not resolve, the remembered ID stays empty, so the next call tries
    // again.
    if (RenderTexture* texture = m_TargetTexture.Get())
    {
        texture->BecameCameraTarget();
        m_NoticedTargetTextureID = current;
    }
}

void Camera::LeaveTargetTexture()
{
    if (m_NoticedTargetTextureID == kInstanceIDNone)
        return;
    // Never loads: a texture that is gone has nothing to hear.
    Object* object = InstanceIDMapFind(m_NoticedTargetTextureID);
    if (auto* texture = static_cast<RenderTexture*>(CheckObjectClass(object, RenderTexture::GetClassRuntimeType())))
        texture->StoppedBeingCameraTarget();
    // Cleared even when the texture no longer exists, so the stop notice is given at most once.
    m_NoticedTargetTextureID = kInstanceIDNone;
}

// The main-thread half of teardown, run while the camera can still be identified by its instance
// ID. The base class cleanup comes last.
void Camera::MainThreadCleanup()
{
    m_RenderEvents.ClearAll();
    LeaveTargetTexture();
    ReleaseTemporaryRenderResources();
    // Every LOD group manager forgets what it chose for this camera.
    RemoveCameraLODRecords(*this);
    // After this no texture or surface notice reaches the camera.
    RemoveFromLiveCameras();
    // The cache is keyed by instance ID, so a camera that has none has nothing to drop.
    if (GetInstanceID() != kInstanceIDNone)
        GetPerCameraRenderCache().Drop(GetInstanceID());
    Super::MainThreadCleanup();
}

// Creates the map on first request. ReleaseTemporaryRenderResources destroys it, so a returned
// reference must not be kept across that call.
CameraGrabMap& Camera::GetCommandBufferGrabs()
{
    if (m_RenderLoopData->grabs == nullptr)
        m_RenderLoopData->grabs = NEW_WITH_LABEL(CameraGrabMap, GetMemoryLabel())(kMemShader);
    return *m_RenderLoopData->grabs;
}

void Camera::DestroyCommandBufferGrabs()
{
    // Both the destructor and the temporary release come here, so a missing record or map is
    // accepted and the pointer is nulled after the delete.
    if (m_RenderLoopData != nullptr && m_RenderLoopData->grabs != nullptr)
    {
        DeleteWithLabel(m_RenderLoopData->grabs, GetMemoryLabel());
        m_RenderLoopData->grabs = nullptr;
    }
}

// Returns what rendering left behind while keeping the camera usable for its next render. It runs
// during teardown too, so each part accepts being empty already.
void Camera::ReleaseTemporaryRenderResources()
{
    // The record goes first, with its sheets and its own (unnamed) textures; the named grabs'
    // textures are the grab lists' and go back with them below.
    DestroyCommandBufferGrabs();
    if (m_RenderLoopData != nullptr)
    {
        // The loop stays; the context of its last render goes.
        RenderLoop* loop = static_cast<RenderLoop*>(m_RenderLoopData->renderLoop);
        *m_RenderLoopData = CameraRenderLoopData();
        // Resetting the record wiped every pointer in it, hence the order: the grab map is
        // destroyed beforehand, or it would leak, and the loop is put back because it holds the
        // image filters.
        m_RenderLoopData->renderLoop = loop;
        if (loop != nullptr)
            ReleaseRenderLoopContext(*loop);
    }
    // The grab passes of this rendering are done with their textures.
    ReleaseCameraGrabTextures();
    ReleaseToTemporaryPool(m_DepthTexture);
    ReleaseToTemporaryPool(m_DepthNormalsTexture);
    ReleaseToTemporaryPool(m_ODSWorldTexture);
    ReleaseToTemporaryPool(m_MotionVectorsTexture);
    // A stereo camera keeps its cached shadow maps across this call.
    if (!GetStereoEnabled() && m_ShadowMapCache != nullptr)
        m_ShadowMapCache->Clear();
}

bool Camera::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // Enabled is not enough: a camera without a game object, or under an inactive one, counts as
    // inactive.
    return GetEnabled() && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

Transform* Camera::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // Null for a camera without a game object, so callers have to test the result.
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

const char* Camera::GetGameObjectNameForLog() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // Gives an empty string instead of null because the result is passed to %s in log messages.
    return gameObject != nullptr ? gameObject->GetName() : "";
}

const dynamic_array<Camera*>& AllCameras()
{
    return LiveCameras();
}

void Camera::RegisterWithManagers()
{
    GetRenderManager().AddCamera(*this);
}

void Camera::UnregisterFromManagers()
{
    // Every re-registration passes through here, so a change of depth or target also trims the
    // render data cached for this camera.
    GetPerCameraRenderCache().Trim(GetInstanceID(), 0);
    GetRenderManager().RemoveCamera(*this);
}

// --- plain settings ----------------------------------------------------------------------------------

void Camera::SetDepth(float depth)
{
    // Stored before the camera is registered again, so the manager sees the new depth when it adds
    // the camera.
    m_Depth = depth;
    if (IsActiveAndEnabled())
    {
        UnregisterFromManagers();
        RegisterWithManagers();
    }
}

void Camera::SetNear(float value)
{
    // Takes the value as given; the limits on near and far are applied in CheckConsistency.
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    // Setting the current value again returns early, which keeps a custom or physical projection.
    // A real change drops it for the implicit one.
    if (value == m_Orthographic)
        return;
    m_projectionMatrixMode = CameraProjectionMode::kImplicit;
    m_Orthographic = value;
    MarkProjectionDirty();
    if (value)
        m_ImplicitSkyboxProjectionMatrix = true;
}

void Camera::SetUsePhysicalProperties(bool value)
{
    const bool physical = m_projectionMatrixMode == CameraProjectionMode::kPhysical;
    // Passing false to a camera with a custom projection also returns here, because that camera is
    // not physical; its custom matrix survives.
    if (value == physical)
        return;
    MarkProjectionDirty();
    if (value)
    {
        m_projectionMatrixMode = CameraProjectionMode::kPhysical;
        // A physical lens is a perspective one, so orthographic mode is switched off.
        m_Orthographic = false;
        FocalLengthToFov();
    }
    else
    {
        m_projectionMatrixMode = CameraProjectionMode::kImplicit;
    }
}

void Camera::SetSensorSize(const Vector2f& size)
{
    // Stored in every mode, but turned into an angle only for a physical camera.
    // SetUsePhysicalProperties does the conversion later for values set beforehand.
    m_SensorSize = size;
    if (GetUsePhysicalProperties())
        FocalLengthToFov();
    MarkProjectionDirty();
}

void Camera::SetLensShift(const Vector2f& shift)
{
    m_LensShift = shift;
    if (GetUsePhysicalProperties())
        FocalLengthToFov();
    MarkProjectionDirty();
}

void Camera::SetFocalLength(float value)
{
    m_FocalLength = value;
    if (GetUsePhysicalProperties())
        FocalLengthToFov();
}

void Camera::SetDepthTextureMode(uint32_t mode)
{
    // A request for motion vectors alone is widened to include depth instead of being refused, and
    // the warning tells the caller that the stored mode differs from the one passed in.
    if ((mode & kCameraDepthTextureModeMotionVectors) != 0 && (mode & kCameraDepthTextureModeDepth) == 0)
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), kMotionVectorsWarning,
                          GetGameObjectNameForLog());
        mode |= kCameraDepthTextureModeDepth;
    }
    m_DepthTextureMode = mode;
}

void Camera::SetLayerCullDistances(const float distances[kCameraLayerCount])
{
    // The array parameter is really a pointer, so the size is taken from the member; the caller
    // must supply kCameraLayerCount floats.
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

void Camera::SetTransparencySortMode(int32_t mode)
{
    m_TransparencySortMode = mode;
    m_TransparencySortFromSettings = false;
}

Shader* Camera::GetODSShader() const
{
    return m_ODSShader.Get();
}

void Camera::SetODSShader(Shader* shader)
{
    m_ODSShader = PPtr<Shader>(shader);
    // Set for a null shader as well, so an explicit null also counts as looked up.
    m_ODSShaderLookedUp = true;
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader.Get();
}

void Camera::SetReplacementShader(Shader* shader, const core::string& tag)
{
    m_ReplacementShader = PPtr<Shader>(shader);
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

void Camera::UpdateVelocity()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // Displacement times the inverse frame time: moving 0.5 units with an inverse delta of 60
    // gives 30 units per second. Without a time manager the velocity is zero, yet the position is
    // still recorded.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInverseDeltaTime() : 0.0f);
    // A second call in the same frame would measure from this position and report only the
    // movement since then.
    m_LastPosition = position;
}

// --- target ------------------------------------------------------------------------------------------

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}

RenderSurfaceBase* Camera::GetTargetColorBuffer(int index) const
{
    return index >= 0 && index < kCameraMaxColorBuffers ? m_TargetColorBuffers[index] : nullptr;
}

RenderTexture* Camera::GetTargetColorRenderTexture(int index) const
{
    return index >= 0 && index < kCameraMaxColorBuffers ? m_TargetColorRenderTextures[index] : nullptr;
}

// Points the camera at a whole texture, or at the device's back buffer when the texture is null.
// It looks up the surfaces and leaves the bookkeeping to CameraSetTargetBuffers.
void CameraSetTargetTexture(Camera& camera, RenderTexture* texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        // The texture is created first, so that the surfaces read below belong to a created
        // texture.
        if (!texture->IsCreated())
            texture->Create();
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (GfxDevice* device = GetGfxDevicePtr())
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    // For the back buffer this single entry is null, which is how CameraSetTargetBuffers
    // recognises a camera without a texture target.
    RenderTexture* colorTextures[1] = {texture};
    CameraSetTargetBuffers(camera, texture, 1, &color, depth, colorTextures);
    camera.SetUseOwnDepthBuffer(false);
}

int CamerasForgetDisconnectedSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    int retargeted = 0;
    // Retargeting changes no camera list.
    for (Camera* camera : LiveCameras())
    {
        const RenderTexture* texture = camera->GetTargetTexture();
        if (texture == nullptr)
            continue;
        // The null tests matter: a null argument would otherwise match a texture that has no such
        // surface. One match, colour or depth, is enough to retarget the camera.
        const bool colorGone = color != nullptr && texture->GetColorSurface() == color;
        const bool depthGone = depth != nullptr && texture->GetDepthSurface() == depth;
        if (colorGone || depthGone)
        {
            CameraSetTargetTexture(*camera, nullptr);
            ++retargeted;
        }
    }
    return retargeted;
}

// The common path for every target change. It checks the request, leaves early if nothing changes,
// stores the target with its surfaces and then decides whether the render manager must be told.
void CameraSetTargetBuffers(Camera& camera, RenderTexture* texture, int count,
                            RenderSurfaceBase* const* colorSurfaces, RenderSurfaceBase* depthSurface,
                            RenderTexture* const* colorTextures)
{
    // A rejected request leaves the camera's present target as it was.
    if (count < 1 || count > kCameraMaxColorBuffers || colorSurfaces == nullptr)
    {
        ErrorStringObject(camera.GetInstanceID(),
                          "Camera target buffers need 1 to %d colour surfaces (got %d)",
                          kCameraMaxColorBuffers, count);
        return;
    }
    // Setting the same target again ends here, which spares the cache trim and the re-registration
    // below.
    if (texture == camera.GetTargetTexture() && count == camera.m_TargetColorBufferCount &&
        depthSurface == camera.m_TargetDepthBuffer &&
        std::equal(colorSurfaces, colorSurfaces + count, camera.m_TargetColorBuffers))
        return;

    // Has to be read before the assignments below overwrite the old target.
    const bool hadNoTarget =
        camera.GetTargetTexture() == nullptr && camera.m_TargetColorRenderTextures[0] == nullptr;
    camera.m_TargetTexture = PPtr<RenderTexture>(texture);
    // Needs the new m_TargetTexture in place, since it compares that with the texture last told.
    camera.NoticeTargetTextureChange();
    camera.m_CurrentTargetTexture = texture;
    // All slots are written, not just the first count, so that no surface of an earlier, larger
    // set stays behind.
    for (int i = 0; i < kCameraMaxColorBuffers; ++i)
    {
        camera.m_TargetColorBuffers[i] = i < count ? colorSurfaces[i] : nullptr;
        camera.m_TargetColorRenderTextures[i] =
            i < count && colorTextures != nullptr ? colorTextures[i] : nullptr;
    }
    camera.m_TargetColorBufferCount = count;
    camera.m_TargetDepthBuffer = depthSurface;
    if (camera.m_ImplicitAspect)
        camera.ResetAspect();

    // A camera outside the manager only stores its target; it will be registered with it later.
    if (!camera.IsAddedToManager())
        return;
    const bool newTarget = texture != nullptr || camera.m_TargetColorRenderTextures[0] != nullptr;
    // While rendering, going from one texture to another ends here. Going from a texture to the
    // back buffer carries on and re-registers, as does a first texture given to a camera that is
    // not rendering standalone.
    if (camera.m_IsRendering && (!hadNoTarget || camera.m_IsStandaloneRendering) && newTarget)
        return; // the render under way keeps its stack state's target
    camera.UnregisterFromManagers();
    camera.RegisterWithManagers();
}

void Camera::OnRenderTextureDestroyed(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Copied: a camera's re-registration must not disturb the walk.
    dynamic_array<Camera*> cameras(LiveCameras());
    for (Camera* camera : cameras)
    {
        // By ID: the texture is on its way out and may no longer resolve.
        if (camera->m_TargetTexture.GetInstanceID() != texture->GetInstanceID())
            continue;
        // Falls back to the back buffer, so the camera keeps no reference to the dying texture.
        // Inactive cameras are moved as well, but without the error message.
        CameraSetTargetTexture(*camera, nullptr);
        if (camera->IsActiveAndEnabled())
            ErrorStringObject(camera->GetInstanceID(), "%s", kReleasingTargetTextureError);
    }
}

void Camera::OnRenderSurfaceReleased(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    for (Camera* camera : LiveCameras())
    {
        // A hit in any colour slot or in the depth slot counts.
        bool matched = camera->m_TargetDepthBuffer == surface;
        for (int i = 0; i < kCameraMaxColorBuffers; ++i)
            matched = matched || camera->m_TargetColorBuffers[i] == surface;
        if (!matched)
            continue;
        camera->m_TargetColorBuffers[0] = nullptr;
        camera->m_TargetDepthBuffer = nullptr;
        camera->m_TargetColorBufferCount = 1;
        // A camera with a target texture gets no warning here, because the message concerns
        // surfaces that were set directly.
        if (camera->GetTargetTexture() == nullptr && camera->IsActiveAndEnabled())
            LogStringWithMode(kLogModeWarning, __LINE__, camera->GetInstanceID(),
                              kReleasingTargetBuffersWarning, camera->GetGameObjectNameForLog());
    }
}

// Clears only the texture being rendered to at the moment; the configured m_TargetTexture stays.
void Camera::OnCurrentTargetReleased(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    for (Camera* camera : LiveCameras())
    {
        if (camera->m_CurrentTargetTexture == texture)
            camera->m_CurrentTargetTexture = nullptr;
    }
}

// --- copy and saved matrices -------------------------------------------------------------------------

bool CameraCopyFrom(Camera& camera, const Camera* other)
{
    if (other == nullptr)
    {
        ErrorStringObject(camera.GetInstanceID(), "%s", kCopyFromNullError);
        return false;
    }
    // Copying a camera onto itself succeeds without doing anything.
    if (other == &camera)
        return true;
    GameObject* gameObject = camera.GetGameObjectPtr();
    GameObject* otherObject = other->GetGameObjectPtr();
    // The transform and layer are copied only when both cameras have game objects; the settings
    // further down are copied regardless.
    if (gameObject != nullptr && otherObject != nullptr)
    {
        auto* transform = static_cast<Transform*>(GameObjectGetTransform(*gameObject));
        auto* otherTransform = static_cast<Transform*>(GameObjectGetTransform(*otherObject));
        if (transform != nullptr && otherTransform != nullptr)
        {
            // Scale is copied in local space, position and rotation in world space, so the camera
            // ends at the same place and heading even under a different parent.
            transform->SetLocalScale(otherTransform->GetLocalScale());
            transform->SetPosition(otherTransform->GetPosition());
            transform->SetRotation(NormalizeSafe(otherTransform->GetRotation()));
        }
        GameObjectSetLayer(*gameObject, otherObject->GetLayer());
    }
    camera.CopyCopiableState(*other);
    // The copy replaced m_TargetTexture but not the ID of the texture last told, so this call
    // informs both the old and the new texture.
    camera.NoticeTargetTextureChange();
    return true;
}

// Captures the matrices together with the flags that say which of them are implicit, so
// CameraRestoreMatrices brings back the mode as well as the numbers.
CameraMatrixState CameraSaveMatrices(const Camera& camera)
{
    CameraMatrixState state;
    state.worldToCamera = camera.m_WorldToCameraMatrix;
    state.projection = camera.m_ProjectionMatrix;
    state.skyboxProjection = camera.m_SkyboxProjectionMatrix;
    state.implicitWorldToCamera = camera.m_ImplicitWorldToCameraMatrix;
    state.projectionMode = camera.m_projectionMatrixMode;
    state.implicitSkyboxProjection = camera.m_ImplicitSkyboxProjectionMatrix;
    return state;
}

void CameraRestoreMatrices(Camera& camera, const CameraMatrixState& state)
{
    camera.m_WorldToCameraMatrix = state.worldToCamera;
    camera.m_ProjectionMatrix = state.projection;
    camera.m_SkyboxProjectionMatrix = state.skyboxProjection;
    camera.m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    camera.m_projectionMatrixMode = state.projectionMode;
    camera.m_ImplicitSkyboxProjectionMatrix = state.implicitSkyboxProjection;
    // The saved state does not include the dirty flags, so the projection is marked here after its
    // inputs have been replaced.
    camera.MarkProjectionDirty();
}

// Copies settings member by member, so a new setting is carried over only once it is added here.
// State tied to the one camera is left out: callbacks, command buffers, the render loop, temporary
// textures, live-list membership and the ID of the texture last told.
void Camera::CopyCopiableState(const Camera& o)
{
    m_SensorSize = o.m_SensorSize;
    m_LensShift = o.m_LensShift;
    m_FocalLength = o.m_FocalLength;
    m_WorldToCameraMatrix = o.m_WorldToCameraMatrix;
    m_ProjectionMatrix = o.m_ProjectionMatrix;
    m_WorldToClipMatrix = o.m_WorldToClipMatrix;
    m_SkyboxProjectionMatrix = o.m_SkyboxProjectionMatrix;
    m_FieldOfView = o.m_FieldOfView;
    m_SavedFieldOfView = o.m_SavedFieldOfView;
    std::copy(o.m_StereoViewMatrices, o.m_StereoViewMatrices + 2, m_StereoViewMatrices);
    std::copy(o.m_StereoProjectionMatrices, o.m_StereoProjectionMatrices + 2, m_StereoProjectionMatrices);
    std::copy(o.m_StereoWorldToClipMatrices, o.m_StereoWorldToClipMatrices + 2, m_StereoWorldToClipMatrices);
    m_CullingMatrix = o.m_CullingMatrix;
    m_TargetTexture = o.m_TargetTexture;
    // These are bare pointers, so both cameras now refer to the same surfaces; a release notice
    // finds each of them through the live list.
    std::copy(o.m_TargetColorBuffers, o.m_TargetColorBuffers + kCameraMaxColorBuffers, m_TargetColorBuffers);
    m_TargetColorBufferCount = o.m_TargetColorBufferCount;
    m_TargetDepthBuffer = o.m_TargetDepthBuffer;
    std::copy(o.m_TargetColorRenderTextures, o.m_TargetColorRenderTextures + kCameraMaxColorBuffers,
              m_TargetColorRenderTextures);
    m_TargetDisplay = o.m_TargetDisplay;
    m_TargetEye = o.m_TargetEye;
    m_ReplacementShader = o.m_ReplacementShader;
    m_ReplacementTag = o.m_ReplacementTag;
    m_ClearFlags = o.m_ClearFlags;
    m_BackGroundColor = o.m_BackGroundColor;
    m_NormalizedViewPortRect = o.m_NormalizedViewPortRect;
    m_CullingMask = o.m_CullingMask;
    m_EventMask = o.m_EventMask;
    m_Depth = o.m_Depth;
    m_Velocity = o.m_Velocity;
    m_LastPosition = o.m_LastPosition;
    m_OrthographicSize = o.m_OrthographicSize;
    m_NearClip = o.m_NearClip;
    m_FarClip = o.m_FarClip;
    m_RenderingPath = o.m_RenderingPath;
    std::copy(o.m_LayerCullDistances, o.m_LayerCullDistances + kCameraLayerCount, m_LayerCullDistances);
    m_Aspect = o.m_Aspect;
    m_OpaqueSortMode = o.m_OpaqueSortMode;
    m_TransparencySortMode = o.m_TransparencySortMode;
    m_TransparencySortAxis = o.m_TransparencySortAxis;
    m_TransparencySortFromSettings = o.m_TransparencySortFromSettings;
    m_DepthTextureMode = o.m_DepthTextureMode;
    // Copied along with the matrices, so a matrix that was stale in the source is still known to
    // be stale here.
    m_DirtyProjectionMatrix = o.m_DirtyProjectionMatrix;
    m_DirtySkyboxProjectionMatrix = o.m_DirtySkyboxProjectionMatrix;
    m_ImplicitWorldToCameraMatrix = o.m_ImplicitWorldToCameraMatrix;
    m_projectionMatrixMode = o.m_projectionMatrixMode;
    m_ImplicitSkyboxProjectionMatrix = o.m_ImplicitSkyboxProjectionMatrix;
    m_StereoViewMode = o.m_StereoViewMode;
    m_ImplicitStereoProjectionMatrices = o.m_ImplicitStereoProjectionMatrices;
    m_ImplicitCullingMatrix = o.m_ImplicitCullingMatrix;
    m_ImplicitAspect = o.m_ImplicitAspect;
    m_Orthographic = o.m_Orthographic;
    m_OcclusionCulling = o.m_OcclusionCulling;
    m_LayerCullSpherical = o.m_LayerCullSpherical;
    m_HDR = o.m_HDR;
    m_TargetIsHDR = o.m_TargetIsHDR;
    m_AllowMSAA = o.m_AllowMSAA;
    m_AllowDynamicResolution = o.m_AllowDynamicResolution;
    m_ForceIntoRT = o.m_ForceIntoRT;
    m_ClearStencilAfterLightingPass = o.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = o.m_StereoSeparation;
    m_StereoConvergence = o.m_StereoConvergence;
    m_CameraType = o.m_CameraType;
    // Only the pointer is copied: both cameras share the data, which must outlive its use by
    // either.
    m_CustomCullingData = o.m_CustomCullingData;
}

// --- callbacks -----------------------------------------------------------------------------------------

void Camera::AddRenderCallback(CameraRenderCallbackFunction function, void* object, CameraRenderEvent event)
{
    const CameraRenderCallback entry{function, object, event};
    // An entry equal to an existing one is ignored, so adding it twice runs it once and a single
    // removal takes it out.
    for (const CameraRenderCallback& existing : m_RenderCallbacks)
    {
        if (existing == entry)
            return;
    }
    m_RenderCallbacks.push_back(entry);
}

void Camera::RemoveRenderCallback(CameraRenderCallbackFunction function, void* object,
                                  CameraRenderEvent event)
{
    const CameraRenderCallback entry{function, object, event};
    for (size_t i = 0; i < m_RenderCallbacks.size(); ++i)
    {
        if (m_RenderCallbacks[i] == entry)
        {
            // Erasing in place keeps the remaining callbacks in the order they were added. The
            // search can stop here because AddRenderCallback admits no duplicates.
            m_RenderCallbacks.erase(m_RenderCallbacks.begin() + i);
            return;
        }
    }
}

RenderLoop& Camera::GetRenderLoop()
{
    if (m_RenderLoopData->renderLoop == nullptr)
        m_RenderLoopData->renderLoop = CreateRenderLoop();
    return *static_cast<RenderLoop*>(m_RenderLoopData->renderLoop);
}

ImageFilterSet& Camera::GetImageFilters()
{
    return GetRenderLoop().imageFilters;
}

const ImageFilterSet& Camera::GetImageFilters() const
{
    // A const method cannot create the loop as GetRenderLoop does, so it relies on the one made in
    // the constructor, which ReleaseTemporaryRenderResources takes care to keep.
    return static_cast<const RenderLoop*>(m_RenderLoopData->renderLoop)->imageFilters;
}

bool Camera::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
    {
        ErrorStringObject(GetInstanceID(), "Camera: a null command buffer cannot be added");
        return false;
    }
    // The event is checked before the buffer is touched, so a refused buffer keeps its execution
    // queue.
    if (event < 0 || event >= m_RenderEvents.GetEventCount())
    {
        ErrorStringObject(GetInstanceID(), "Camera: command buffer event out of range");
        return false;
    }
    buffer->SetExecutionQueue(kCommandBufferDefaultQueue);
    return m_RenderEvents.Add(event, buffer, 0xFFFFFFFFu);
}

void Camera::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (buffer != nullptr)
        m_RenderEvents.Remove(event, buffer);
}

void Camera::RemoveCommandBuffers(int event)
{
    m_RenderEvents.ClearEvent(event);
}

const dynamic_array<RenderingCommandBuffer*>& Camera::GetCommandBuffers(int event) const
{
    // Gives callers a valid reference to an empty list for an event out of range, so they can loop
    // over the result without a test.
    static const dynamic_array<RenderingCommandBuffer*> kNone{kMemRenderer};
    if (event < 0 || event >= m_RenderEvents.GetEventCount())
        return kNone;
    return m_RenderEvents.GetBuffers(event);
}

bool Camera::HasRenderCallbacks(CameraRenderEvent event) const
{
    for (const CameraRenderCallback& entry : m_RenderCallbacks)
    {
        // Uses the same test as InvokeRenderCallbacks, so a true answer means that at least one
        // function would be called.
        if (entry.event == event && entry.function != nullptr)
            return true;
    }
    return false;
}

void Camera::InvokeRenderCallbacks(CameraRenderEvent event)
{
    // By index: a callback may add entries (the array may move) but runs over those present at entry.
    const size_t count = m_RenderCallbacks.size();
    // The first bound leaves out entries added during the walk; the second keeps the index valid
    // when a callback removes some.
    for (size_t i = 0; i < count && i < m_RenderCallbacks.size(); ++i)
    {
        // Taken by value, because a callback that adds an entry can move the array while its own
        // entry is still in use.
        const CameraRenderCallback entry = m_RenderCallbacks[i];
        if (entry.event == event && entry.function != nullptr)
            entry.function(*this, entry.object);
    }
}
