#pragma once
// Camera: the component that looks at the scene. It holds everything one render from one point of
// view needs: the projection (field of view or orthographic size and clip planes, or the physical
// lens), the viewport on its target, what to clear and with which colour, the visible layers, where
// to draw (the back buffer, a render texture, or explicit surfaces), the stereo settings, and what
// its renders leave behind for the next frame (motion-vector matrices, temporary textures).
//
// Most derived values are lazy: the projection and the skybox projection are recomputed on read
// while their dirty flags are set; the view follows the transform while it is implicit; the aspect
// follows the pixel rectangle while it is implicit. Every setter that changes an input marks the
// matrices dirty.
//
// The main camera is the first enabled camera on an active game object tagged as the main camera
// (FindMainCamera, Runtime/Misc/GameObjectUtility.h). The render manager keeps the ordered lists of
// registered cameras; the camera keeps the list of every live camera for the render-texture notices
// (a destroyed texture or a released surface is forgotten by every camera that targets it).
//
// Stored form (version 2), after the behaviour's fields: "m_ClearFlags", "m_BackGroundColor",
// "m_projectionMatrixMode", "m_SensorSize", "m_LensShift", "m_FocalLength",
// "m_NormalizedViewPortRect", "near clip plane", "far clip plane", "field of view", "orthographic"
// (read from "is ortho graphic" in older data), "orthographic size", "m_Depth", "m_CullingMask",
// "m_RenderingPath", "m_TargetTexture", "m_TargetDisplay", "m_TargetEye", "m_HDR", "m_AllowMSAA",
// "m_AllowDynamicResolution", "m_ForceIntoRT", "m_OcclusionCulling", "m_StereoConvergence",
// "m_StereoSeparation". Values from data are made sound by CheckConsistency.
//
// This host has no VR device: every stereo query gives the mono answer.
//
// Registration: the engine class list runs its registration record (REGISTER_ENGINE_CLASS) in every
// program that links the area.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/CameraShadowMapCache.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GfxDevice;
class RenderTexture;
class Shader;
class Transform;
struct Quaternionf;
struct Plane;
struct RenderLoop;
struct RenderSurfaceBase;
struct GlobalShaderPassState;

inline constexpr int32_t kCameraClassID = 20;
// The clear colour of a new camera.
inline constexpr ColorRGBAf kCameraDefaultBackgroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f,
                                                          0.0f};

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_TRANSFER(Camera)
public:
    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    static bool RegisterCameraClass(const char* moduleName = "Core");
    // The animatable properties "field of view" and "m_FocalLength" (null before class start-up).
    static class GenericPropertyBinding* GetAnimationBindingForTests();
    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Rendering path clamped to -1..3; a perspective near at least 0.01; far above near; the
    // physical sensor at least 0.1 each way; the field of view within 1e-5..179.
    void CheckConsistency() override;
    void Reset() override;

    // --- plain settings -------------------------------------------------------------------------
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    CameraClearFlags GetClearFlags() const { return static_cast<CameraClearFlags>(m_ClearFlags); }
    void SetClearFlags(CameraClearFlags flags) { m_ClearFlags = static_cast<uint32_t>(flags); }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    // Stores the depth; an active and enabled camera is re-registered so the render order follows.
    void SetDepth(float depth);
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    // A changed value: implicit projection, dirty; true also makes the skybox projection implicit.
    void SetOrthographic(bool value);
    CameraProjectionMode GetProjectionMode() const { return m_projectionMatrixMode; }
    bool GetUsePhysicalProperties() const
    {
        return m_projectionMatrixMode == CameraProjectionMode::kPhysical;
    }
    void SetUsePhysicalProperties(bool value);
    const Vector2f& GetSensorSize() const { return m_SensorSize; }
    void SetSensorSize(const Vector2f& size);
    const Vector2f& GetLensShift() const { return m_LensShift; }
    void SetLensShift(const Vector2f& shift);
    float GetFocalLength() const { return m_FocalLength; }
    // Stores the focal length; in physical mode the field of view follows.
    void SetFocalLength(float value);
    float GetPhysicalFieldOfView() const { return m_PhysicalFieldOfView; }
    const Vector2f& GetPhysicalLensShift() const { return m_PhysicalLensShift; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors without depth: one warning, and the depth bit is added.
    void SetDepthTextureMode(uint32_t mode);
    bool GetAllowHDR() const { return m_HDR; }
    void SetAllowHDR(bool value) { m_HDR = value; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool value) { m_AllowMSAA = value; }
    bool GetAllowDynamicResolution() const { return m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool value) { m_AllowDynamicResolution = value; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }
    void SetForceIntoRT(bool value) { m_ForceIntoRT = value; }
    bool GetTargetIsHDR() const { return m_TargetIsHDR; }
    void SetTargetIsHDR(bool value) { m_TargetIsHDR = value; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool value) { m_LayerCullSpherical = value; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kCameraLayerCount]);
    int32_t GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int32_t mode) { m_OpaqueSortMode = mode; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    // Stores the mode and stops taking it from the graphics settings.
    void SetTransparencySortMode(int32_t mode);
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySortAxis(const Vector3f& axis) { m_TransparencySortAxis = axis; }
    bool GetTransparencySortFromSettings() const { return m_TransparencySortFromSettings; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool value) { m_ClearStencilAfterLightingPass = value; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float value) { m_StereoSeparation = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float value) { m_StereoConvergence = value; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int32_t eye) { m_TargetEye = eye; }
    // This platform always answers display 0 and ignores the setter.
    int32_t GetTargetDisplay() const { return 0; }
    void SetTargetDisplay(int32_t) {}
    int32_t GetStoredTargetDisplay() const { return m_TargetDisplay; }
    CameraType GetCameraType() const { return static_cast<CameraType>(m_CameraType); }
    void SetCameraType(CameraType type) { m_CameraType = static_cast<int32_t>(type); }
    Shader* GetReplacementShader() const;
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(Shader* shader, const core::string& tag);
    void ResetReplacementShader();
    bool GetUseJitteredProjectionForTransparent() const { return m_UseJitteredProjectionForTransparent; }
    void SetUseJitteredProjectionForTransparent(bool value) { m_UseJitteredProjectionForTransparent = value; }
    const void* GetCustomCullingData() const { return m_CustomCullingData; }
    void SetCustomCullingData(const void* data) { m_CustomCullingData = data; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // Velocity from the transform's movement since the previous update (once before each render).
    void UpdateVelocity();

    // The render guards, set for the duration of one render or cull.
    bool IsRendering() const { return m_IsRendering; }
    bool IsRenderingStereo() const { return m_IsRenderingStereo; }
    bool IsStandaloneRendering() const { return m_IsStandaloneRendering; }
    bool IsCulling() const { return m_IsCulling; }
    void SetIsRendering(bool value) { m_IsRendering = value; }
    // Set by a stereo render for its duration (no VR device here: never set by this player's renders).
    void SetIsRenderingStereo(bool value) { m_IsRenderingStereo = value; }
    void SetIsStandaloneRendering(bool value) { m_IsStandaloneRendering = value; }
    void SetIsCulling(bool value) { m_IsCulling = value; }
    // --- stereo (CameraStereo.cpp) ----------------------------------------------------------------
    // Stereo when an active VR device targets this camera's eyes and the camera qualifies (no target
    // texture, or a stereo render of it under way; a VR camera while not playing).
    bool GetStereoEnabled() const;
    // The device's separation while stereo with device views, else the camera's own.
    float GetActiveStereoSeparation() const;
    // Stores the eye mask and registers the camera with the VR device (unregisters for 0).
    void SetStereoTargetEye(int32_t eye);
    // The device's active eye while stereo, else 2 (mono).
    int32_t GetStereoActiveEye() const;
    bool GetVRDictatesFieldOfView() const;
    // Refused with a warning unless the player renders stereo in multiple passes.
    void SetStereoProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix);
    bool GetImplicitStereoProjectionMatrices() const { return m_ImplicitStereoProjectionMatrices; }
    int32_t GetStereoViewMode() const { return m_StereoViewMode; }
    // A custom eye view (view mode 1) and back to the device's views (mode 0).
    void SetStereoViewMatrix(CameraEye eye, const Matrix4x4f& matrix);
    void ResetStereoViewMatrices() { m_StereoViewMode = 0; }
    // With custom eye views: mode 2 when they lie within the combined cull's tolerance of the VR
    // device's combined view (the separation times the transform's largest scale for the eyes).
    void UpdateStereoViewModeForCombinedCull();
    // The eye's matrices, refreshed from the VR device while stereo and stored per eye.
    const Matrix4x4f& GetEyeViewMatrix(CameraEye eye);
    const Matrix4x4f& GetEyeProjectionMatrix(CameraEye eye);
    const Matrix4x4f& GetEyeViewProjectionMatrix(CameraEye eye);
    bool HasCustomStereoNonJitteredProjection(CameraEye eye) const
    {
        return m_HasCustomStereoNonJitteredProjection[eye == CameraEye::kRight ? 1 : 0];
    }
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    bool IsSinglePassStereoUsable() const;
    // 0 (multi-pass), 1 double-wide, 2 instancing, 3 multiview.
    int32_t GetSinglePassStereoMode() const;

    // --- target ---------------------------------------------------------------------------------
    RenderTexture* GetTargetTexture() const;
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int index) const;
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetColorRenderTexture(int index) const;
    bool GetUseOwnDepthBuffer() const { return m_UseOwnDepthBuffer; }
    void SetUseOwnDepthBuffer(bool value) { m_UseOwnDepthBuffer = value; }

    // --- projection and view --------------------------------------------------------------------
    const Matrix4x4f& GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix() const;
    Vector3f GetPosition() const;
    Quaternionf GetCameraRotation() const;
    // Projection x view, cached.
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    // The skybox projection with near distance `nearDistance` and the camera's far plane.
    Matrix4x4f GetSkyboxProjectionMatrix(float nearDistance) const;
    Matrix4x4f GetStereoSkyboxProjectionMatrix(float nearDistance, CameraEye eye) const;
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const;
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    const Matrix4x4f& GetStereoNonJitteredProjectionMatrix(CameraEye eye) const;
    void CopyStereoDeviceProjectionMatrixToNonJittered(CameraEye eye);
    void ResetStereoProjectionMatrices();
    const Matrix4x4f& GetStereoProjectionMatrix(CameraEye eye) const;
    const Matrix4x4f& GetStereoViewMatrix(CameraEye eye) const;
    // A projection with explicit clip distances (field of view or orthographic size and aspect).
    Matrix4x4f GetImplicitProjectionForPlanes(float nearDistance, float farDistance) const;

    float GetFov() const;
    // Clamped to 1e-5..179; in physical mode the focal length follows.
    void SetFov(float degrees);
    // Store the values as data gives them (CheckConsistency makes them sound); the data builder.
    void SetProjectionModeForData(CameraProjectionMode mode)
    {
        m_projectionMatrixMode = mode;
        MarkProjectionDirty();
    }
    void SetOrthographicForData(bool value)
    {
        m_Orthographic = value;
        MarkProjectionDirty();
    }
    void SetTargetDisplayForData(int32_t display) { m_TargetDisplay = display; }
    // Stores the value as data gives it (CheckConsistency makes it sound); serialized data and tests.
    void SetFovForData(float degrees)
    {
        m_FieldOfView = degrees;
        MarkProjectionDirty();
    }
    // Puts back the field of view kept while a VR device dictated it.
    void RestoreSavedFov();
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();

    // --- viewport and target size ---------------------------------------------------------------
    Rectf GetScreenViewportRect(bool stereo, bool useDynamicScale) const;
    Rectf GetCameraTargetRect(bool stereo, bool useDynamicScale) const;
    Rectf GetPixelRect(bool stereo, bool useDynamicScale) const;
    RectInt GetPixelRectInt(bool stereo, bool useDynamicScale) const;
    int GetPixelWidth() const;
    int GetPixelHeight() const;
    void SetPixelRect(const Rectf& rect);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    Rectf GetNormalizedViewportRect(RenderTexture* texture, bool stereo) const;
    void SetNormalizedViewportRect(const Rectf& rect);
    Rectf GetRenderRectangle() const;
    bool GetUsesDynamicScale() const;
    bool IsValidToRender() const;
    // Frustum height and width at `distance`.
    Vector2f GetFrustumSize(float distance) const;
    float GetFarPlaneWorldSpaceWidth() const;
    Vector3f GetPhysicalLensOffset() const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;

    // --- motion vectors -------------------------------------------------------------------------
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    const Matrix4x4f& GetCurrentViewProjectionMatrix() const { return m_CurrentViewProjectionMatrix; }
    void SetCurrentViewProjectionMatrix(const Matrix4x4f& matrix) { m_CurrentViewProjectionMatrix = matrix; }
    void SetCurrentStereoViewProjectionMatrix(CameraEye eye, const Matrix4x4f& matrix);
    // One eye's stored matrices (a stereo camera drawn eye by eye keeps each eye's apart).
    const Matrix4x4f& GetPreviousStereoViewProjectionMatrix(CameraEye eye) const
    {
        return m_PreviousStereoViewProjectionMatrices[eye == CameraEye::kRight ? 1 : 0];
    }
    const Matrix4x4f& GetCurrentStereoViewProjectionMatrix(CameraEye eye) const
    {
        return m_CurrentStereoViewProjectionMatrices[eye == CameraEye::kRight ? 1 : 0];
    }
    // Current becomes previous (the render manager at the end of each frame).
    void CopyCurrentToPreviousViewProjection();
    // The camera-side part of joining the render manager: the aspect recomputed when implicit, the
    // velocity started from the transform's position, and the previous and current view-projection
    // (mono and per eye) set to the device form of the projection times the view; explicit
    // non-jittered projections are dropped.
    void ResetMotionVectorState();

    // --- callbacks and events -------------------------------------------------------------------
    // Adds the entry unless an equal one exists.
    void AddRenderCallback(CameraRenderCallbackFunction function, void* object, CameraRenderEvent event);
    void RemoveRenderCallback(CameraRenderCallbackFunction function, void* object, CameraRenderEvent event);
    // Runs every entry of `event` in list order.
    void InvokeRenderCallbacks(CameraRenderEvent event);
    size_t GetRenderCallbackCount() const { return m_RenderCallbacks.size(); }
    bool HasRenderCallbacks(CameraRenderEvent event) const;
    // The command buffers run at each render event (0 to kCameraRenderEventCount - 1), after the
    // callbacks of that event; the camera holds one reference per entry.
    CommandBufferEventList& GetRenderEvents() { return m_RenderEvents; }
    const CommandBufferEventList& GetRenderEvents() const { return m_RenderEvents; }
    // Puts the buffer on the graphics queue and appends it to the event's list for every pass; false
    // (logged, nothing added) for an event out of range or a null buffer.
    bool AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Removes every occurrence of the buffer from the event's list; removing one that is not there
    // (again) changes nothing.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers() { m_RenderEvents.ClearAll(); }
    // The event's buffers in run order; an empty list for an event out of range.
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    size_t GetCommandBufferCount() const { return m_RenderEvents.GetTotalCount(); }
    CameraShadowMapCache& GetShadowMapCache() { return *m_ShadowMapCache; }
    // The camera's render loop, kept for the camera's life (made on first request).
    RenderLoop& GetRenderLoop();

    // The grab record of the grab passes the camera's command buffers draw in this rendering (made on
    // first request; its sheets and the grab textures go with ReleaseTemporaryRenderResources).
    CameraGrabMap& GetCommandBufferGrabs();
    // Releases what one render held: render-loop context, the command buffers' grab record and the
    // grab textures, temporary depth textures, shadow maps.
    void ReleaseTemporaryRenderResources();
    // The target texture hears when this camera takes it as its target and when it stops (a new
    // target, or the camera's cleanup); without a target texture nothing is told.
    void NoticeTargetTextureChange();
    void LeaveTargetTexture();

    // The render-texture notifications: a destroyed texture is no longer any camera's target (the
    // active and enabled ones log); a released surface is no longer any camera's target surface; a
    // released texture is no longer any camera's current target.
    static void OnRenderTextureDestroyed(RenderTexture* texture);
    static void OnRenderSurfaceReleased(RenderSurfaceBase* surface);
    static void OnCurrentTargetReleased(RenderTexture* texture);

    // Enabled, on a game object active in the hierarchy.
    bool IsActiveAndEnabled() const;

protected:
    // Joins and leaves the render manager's camera lists.
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    void DestroyCommandBufferGrabs();
    friend bool CameraCopyFrom(Camera& camera, const Camera* other);
    friend void CameraSetTargetBuffers(Camera& camera, RenderTexture* texture, int count,
                                       RenderSurfaceBase* const* colorSurfaces,
                                       RenderSurfaceBase* depthSurface, RenderTexture* const* colorTextures);
    friend CameraMatrixState CameraSaveMatrices(const Camera& camera);
    friend void CameraRestoreMatrices(Camera& camera, const CameraMatrixState& state);

    void MarkProjectionDirty()
    {
        m_DirtyProjectionMatrix = true;
        m_DirtySkyboxProjectionMatrix = true;
    }
    void FocalLengthToFov();
    void GateFit();
    void CopyCopiableState(const Camera& other);
    // The list of every live camera is the main thread's: a camera made on a loading thread joins it
    // when it is awoken; one that leaves it in its main-thread clean-up is not touched again by its
    // destructor (which may run on the deletion thread).
    void AddToLiveCameras();
    void RemoveFromLiveCameras();
    const char* GetGameObjectNameForLog() const;
    Transform* GetTransformPtr() const;
    Matrix4x4f ComputeImplicitProjection(float aspect) const;
    static void RegisterCameraAnimationBindings();
    static void UnregisterCameraAnimationBindings();

    // The copiable state (CameraCopyFrom copies it as one unit): from m_SensorSize to m_CustomCullingData.
    Vector2f m_SensorSize{36.0f, 24.0f};
    Vector2f m_LensShift{0.0f, 0.0f};
    float m_FocalLength = 50.0f;
    mutable Matrix4x4f m_WorldToCameraMatrix = kCameraIdentityMatrix;
    mutable Matrix4x4f m_ProjectionMatrix = kCameraIdentityMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix = kCameraIdentityMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix = kCameraIdentityMatrix;
    float m_FieldOfView = 0.0f; // stored as "field of view"; 60 after reset
    float m_SavedFieldOfView = 0.0f;
    Matrix4x4f m_StereoViewMatrices[2] = {kCameraIdentityMatrix, kCameraIdentityMatrix};
    Matrix4x4f m_StereoProjectionMatrices[2] = {kCameraIdentityMatrix, kCameraIdentityMatrix};
    Matrix4x4f m_StereoWorldToClipMatrices[2] = {kCameraIdentityMatrix, kCameraIdentityMatrix};
    mutable Matrix4x4f m_CullingMatrix = kCameraIdentityMatrix;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceBase* m_TargetColorBuffers[kCameraMaxColorBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetColorRenderTextures[kCameraMaxColorBuffers] = {};
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    PPtr<Shader> m_ReplacementShader;
    core::string m_ReplacementTag;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackGroundColor = kCameraDefaultBackgroundColor;
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 0.0f, 0.0f}; // (0, 0, 1, 1) after reset
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_OrthographicSize = 5.0f; // stored as "orthographic size"
    float m_NearClip = 0.3f;         // stored as "near clip plane"
    float m_FarClip = 1000.0f;       // stored as "far clip plane"
    int32_t m_RenderingPath = -1;
    float m_LayerCullDistances[kCameraLayerCount] = {};
    mutable float m_Aspect = 1.0f;
    int32_t m_OpaqueSortMode = 0;
    int32_t m_TransparencySortMode = 0; // from the graphics settings
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    bool m_TransparencySortFromSettings = false; // true after reset
    uint32_t m_DepthTextureMode = 0;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtySkyboxProjectionMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    CameraProjectionMode m_projectionMatrixMode = CameraProjectionMode::kImplicit;
    bool m_ImplicitSkyboxProjectionMatrix = true;
    int32_t m_StereoViewMode = 0;
    bool m_ImplicitStereoProjectionMatrices = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false; // stored as "orthographic"
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false; // true after reset
    bool m_TargetIsHDR = false;
    bool m_AllowMSAA = false; // true after reset
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT = false;
    bool m_ClearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = 1;
    const void* m_CustomCullingData = nullptr;

    // Per-render and per-frame state.
    bool m_IsRendering = false;
    bool m_IsRenderingStereo = false;
    bool m_IsStandaloneRendering = false;
    bool m_IsCulling = false;
    bool m_HasCustomNonJitteredProjection = false;
    bool m_HasCustomStereoNonJitteredProjection[2] = {false, false};
    bool m_UseJitteredProjectionForTransparent = true;
    bool m_UseOwnDepthBuffer = false;
    // The texture told it is this camera's target (by ID: it may go before the camera).
    int32_t m_NoticedTargetTextureID = kInstanceIDNone;
    CameraRenderLoopData* m_RenderLoopData = nullptr;
    CameraShadowMapCache* m_ShadowMapCache = nullptr;
    CommandBufferEventList m_RenderEvents{kCameraRenderEventCount};
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_ODSWorldTexture = nullptr;
    RenderTexture* m_MotionVectorsTexture = nullptr;
    dynamic_array<CameraRenderCallback> m_RenderCallbacks;
    Matrix4x4f m_PreviousViewProjectionMatrix = kCameraIdentityMatrix;
    Matrix4x4f m_CurrentViewProjectionMatrix = kCameraIdentityMatrix;
    Matrix4x4f m_PreviousStereoViewProjectionMatrices[2] = {kCameraIdentityMatrix, kCameraIdentityMatrix};
    Matrix4x4f m_CurrentStereoViewProjectionMatrices[2] = {kCameraIdentityMatrix, kCameraIdentityMatrix};
    Matrix4x4f m_NonJitteredProjectionMatrix = kCameraIdentityMatrix;
    Matrix4x4f m_StereoNonJitteredProjectionMatrices[2] = {kCameraIdentityMatrix, kCameraIdentityMatrix};
    PPtr<Shader> m_ODSShader; // by reference: the shader may go before the camera
    bool m_ODSShaderLookedUp = false;
    float m_PhysicalFieldOfView = 60.0f;
    Vector2f m_PhysicalLensShift{0.0f, 0.0f};

    // --- image filters and the textures of a render, for stacks and filters ---------------------
public:
    // The camera's image filters (script behaviours with OnRenderImage on its game object), kept by
    // its render loop: the opaque-only list and the regular one.
    ImageFilterSet& GetImageFilters();
    const ImageFilterSet& GetImageFilters() const;
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    RenderTexture* GetODSWorldTexture() const { return m_ODSWorldTexture; }
    RenderTexture* GetMotionVectorsTexture() const { return m_MotionVectorsTexture; }
    // The camera textures of this render (from the temporary pool; the camera gives them back when it
    // releases its per-render resources). The caller returns a previous one first.
    void SetDepthTexture(RenderTexture* texture) { m_DepthTexture = texture; }
    void SetDepthNormalsTexture(RenderTexture* texture) { m_DepthNormalsTexture = texture; }
    void SetODSWorldTexture(RenderTexture* texture) { m_ODSWorldTexture = texture; }
    void SetMotionVectorsTexture(RenderTexture* texture) { m_MotionVectorsTexture = texture; }
    // The shader of the world-position texture, looked up on first use (m_ODSShaderLookedUp).
    Shader* GetODSShader() const;
    void SetODSShader(Shader* shader);
    bool IsODSShaderLookedUp() const { return m_ODSShaderLookedUp; }
    // The view follows the transform (no explicit world-to-camera matrix set).
    bool IsWorldToCameraMatrixImplicit() const { return m_ImplicitWorldToCameraMatrix; }

private:
    bool m_InLiveCameras = false;
};

// --- operations by name ----------------------------------------------------------------------------

// Copies `other`'s copiable state, transform placement and layer; a null `other` logs
// "Camera to copy from must not be null" and answers false.
bool CameraCopyFrom(Camera& camera, const Camera* other);
// The texture's surfaces (created when needed), or the back buffer's for null.
void CameraSetTargetTexture(Camera& camera, RenderTexture* texture);
// A display that goes away takes its surfaces with it: every camera whose target texture owns one
// of the two (its colour surface is `color` or its depth surface is `depth`; null matches nothing)
// goes back to the back buffer. Answers how many cameras were retargeted.
int CamerasForgetDisconnectedSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Explicit colour (count 1..8) and depth surfaces with the render textures that own them.
void CameraSetTargetBuffers(Camera& camera, RenderTexture* texture, int count,
                            RenderSurfaceBase* const* colorSurfaces, RenderSurfaceBase* depthSurface,
                            RenderTexture* const* colorTextures);
CameraMatrixState CameraSaveMatrices(const Camera& camera);
void CameraRestoreMatrices(Camera& camera, const CameraMatrixState& state);

const Matrix4x4f& CameraGetProjectionMatrix(const Camera& camera);
void CameraSetProjectionMatrix(Camera& camera, const Matrix4x4f& matrix);
const Matrix4x4f& CameraGetWorldToCameraMatrix(const Camera& camera);
void CameraSetWorldToCameraMatrix(Camera& camera, const Matrix4x4f& matrix);
float CameraGetFieldOfView(const Camera& camera);
float CameraGetAspect(const Camera& camera);
Rectf CameraGetPixelRect(const Camera& camera, bool stereo, bool useDynamicScale);
void CameraSetRect(Camera& camera, const Rectf& rect);
Rectf CameraGetRect(const Camera& camera, RenderTexture* texture, bool stereo);

// --- the device side of a render -------------------------------------------------------------------

CameraRenderMatrices GetCameraRenderMatrices(const Camera& camera);
// Puts the camera on the device: HDR target keyword, viewport (with kCameraRenderFlagSetupViewport),
// device view and projection, the camera's built-in shader values.
void CameraSetupRender(Camera& camera, GlobalShaderPassState& context, const CameraRenderMatrices& matrices,
                       CameraRenderFlags flags);
// Binds the targets and sets the device viewport.
void CameraSetupViewport(Camera& camera);
// Binds the colour and depth surfaces; true when the first colour surface is a back buffer.
bool CameraSetupRenderTargets(Camera& camera);
// Writes the camera's built-in shader values to the current device.
void CameraSetCameraShaderProps(Camera& camera, GlobalShaderPassState& context,
                                const CameraRenderMatrices& matrices);
// Recomputes the six world clip planes from the device's current projection x view.
void SetCameraClipPlaneShaderProps(GfxDevice& device);

// The six normalised frustum planes of `matrix`: left, right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);
// The same with a robust normalisation of the far plane (for shadow frusta).
void ExtractProjectionPlanesRobustFar(const Matrix4x4f& matrix, Plane planes[6]);

// Full screen in 0..1 with identity view.
void LoadFullScreenOrthoMatrix(float nearDistance, float farDistance, GfxDevice& device);
void LoadFullScreenOrthoMatrixStereo(float nearDistance, float farDistance, GfxDevice& device);
// Pixel-space orthographic projection over `rect` (-1..100 in depth); optionally identity view.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewMatrix);
// The display's screen rectangle as viewport, then its pixel matrix.
void SetupPixelCorrectCoordinates(int displayIndex, GfxDevice& device);
// The rectangle with truncated edges as the device viewport.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);
// Rounded form of a float rectangle: x' = floor(x + 0.5), right edge = int(x + w + 0.5).
RectInt RoundViewportRect(const Rectf& rect);

// Saves world, view and projection; restores them (then the clip planes) on exit.
class DeviceMatrixScope
{
public:
    explicit DeviceMatrixScope(GfxDevice& device);
    ~DeviceMatrixScope();
    DeviceMatrixScope(const DeviceMatrixScope&) = delete;
    DeviceMatrixScope& operator=(const DeviceMatrixScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Saves view and projection; restores them (then the clip planes) on exit.
class DeviceViewProjectionMatrixScope
{
public:
    explicit DeviceViewProjectionMatrixScope(GfxDevice& device);
    ~DeviceViewProjectionMatrixScope();
    DeviceViewProjectionMatrixScope(const DeviceViewProjectionMatrixScope&) = delete;
    DeviceViewProjectionMatrixScope& operator=(const DeviceViewProjectionMatrixScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Single-pass stereo off for the scope when the device had it on.
class SinglePassStereoSuspendScope
{
public:
    explicit SinglePassStereoSuspendScope(GfxDevice& device);
    ~SinglePassStereoSuspendScope();
    SinglePassStereoSuspendScope(const SinglePassStereoSuspendScope&) = delete;
    SinglePassStereoSuspendScope& operator=(const SinglePassStereoSuspendScope&) = delete;

private:
    GfxDevice& m_Device;
    int m_SavedMode = 0;
};
