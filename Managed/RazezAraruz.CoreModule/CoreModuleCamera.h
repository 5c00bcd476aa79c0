#pragma once
// RazezAraruz.Camera: the scripting face of the engine's camera component. Its members are internal
// calls (structures cross by pointer through stack locals, nothing is cached on this side); what is
// computed here is the default eye of the conversions (2, mono), the check of a caller's camera array,
// and the firing of the three static render callbacks the engine invokes around every camera it culls
// and renders, and the checks of the command-buffer members (the event first, then the buffer).
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct GameObject;
struct RenderTexture;
struct Shader;
struct Camera;

// Camera.CameraCallback (camera): the type of the three static callback fields.
struct CameraCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(CameraCallback, scripting::MulticastDelegate)
    void Invoke(Camera* camera);
};

struct Camera : Behaviour
{
    SCRIPTING_OBJECT(Camera, Behaviour)

    // MonoOrStereoscopicEye's mono view, the default of every conversion without an eye.
    static constexpr std::int32_t kMonoEye = 2;

    // The first enabled camera on an active game object tagged "MainCamera", or null.
    static Camera* get_main();
    // The number of cameras the render manager holds (enabled, on active game objects).
    static std::int32_t get_allCamerasCount();
    // Fills `cameras` from index 0 with the render manager's cameras (on-screen ones first, each list
    // in render order); the number written. A null array raises NullReferenceException, one shorter
    // than allCamerasCount ArgumentException.
    static std::int32_t GetAllCameras(scripting::Array* cameras);
    Color get_backgroundColor();
    void set_backgroundColor(Color value);

    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    float get_fieldOfView();
    void set_fieldOfView(float value);
    std::int32_t get_renderingPath();
    void set_renderingPath(std::int32_t value);
    std::int32_t get_actualRenderingPath();
    bool get_allowHDR();
    void set_allowHDR(bool value);
    void set_allowMSAA(bool value);
    void set_forceIntoRenderTexture(bool value);
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    void set_orthographic(bool value);
    std::int32_t get_opaqueSortMode();
    void set_opaqueSortMode(std::int32_t value);
    std::int32_t get_transparencySortMode();
    void set_transparencySortMode(std::int32_t value);
    float get_depth();
    void set_depth(float value);
    float get_aspect();
    void set_aspect(float value);
    std::int32_t get_cullingMask();
    void set_cullingMask(std::int32_t value);
    std::int32_t get_eventMask();
    void set_eventMask(std::int32_t value);
    bool get_layerCullSpherical();
    void set_layerCullSpherical(bool value);
    std::int32_t get_cameraType();
    void set_cameraType(std::int32_t value);
    bool get_useOcclusionCulling();
    void set_useOcclusionCulling(bool value);
    Matrix4x4 get_cullingMatrix();
    void set_cullingMatrix(Matrix4x4 value);
    std::int32_t get_clearFlags();
    void set_clearFlags(std::int32_t value);
    std::int32_t get_depthTextureMode();
    void set_depthTextureMode(std::int32_t value);
    bool get_clearStencilAfterLightingPass();
    void set_clearStencilAfterLightingPass(bool value);
    bool get_usePhysicalProperties();
    void set_usePhysicalProperties(bool value);
    Vector2 get_sensorSize();
    Vector2 get_lensShift();
    void set_lensShift(Vector2 value);
    Rect get_rect();
    void set_rect(Rect value);
    Rect get_pixelRect();
    void set_pixelRect(Rect value);
    std::int32_t get_pixelWidth();
    std::int32_t get_pixelHeight();
    RenderTexture* get_targetTexture();
    void set_targetTexture(RenderTexture* value);
    std::int32_t get_targetDisplay();
    void set_targetDisplay(std::int32_t value);
    Matrix4x4 get_worldToCameraMatrix();
    void set_worldToCameraMatrix(Matrix4x4 value);
    Matrix4x4 get_projectionMatrix();
    void set_projectionMatrix(Matrix4x4 value);
    Matrix4x4 get_nonJitteredProjectionMatrix();
    void set_nonJitteredProjectionMatrix(Matrix4x4 value);
    bool get_useJitteredProjectionMatrixForTransparentRendering();
    void set_useJitteredProjectionMatrixForTransparentRendering(bool value);
    void ResetProjectionMatrix();
    static Camera* get_current();
    bool get_stereoEnabled();
    float get_stereoSeparation();
    void set_stereoSeparation(float value);
    float get_stereoConvergence();
    void set_stereoConvergence(float value);
    std::int32_t get_stereoTargetEye();
    void set_stereoTargetEye(std::int32_t value);
    std::int32_t get_stereoActiveEye();
    void CopyStereoDeviceProjectionMatrixToNonJittered(std::int32_t eye);
    void ResetStereoProjectionMatrices();
    void RenderWithShader(Shader* shader, scripting::String* tag);
    void CopyFrom(Camera* other);

    // Command buffers run at the camera's events. Add and Remove raise ArgumentException for an
    // undefined event (even with a null buffer), then NullReferenceException for a null buffer; the
    // engine raises ArgumentNullException "buffer" for a released one. Adding puts the buffer on the
    // graphics queue; the camera holds its own reference until the buffer is removed, so disposing
    // the script's handle does not detach it. Remove takes every occurrence away; removing one that
    // is not there does nothing.
    void AddCommandBuffer(Rendering::CameraEvent evt, Rendering::CommandBuffer* buffer);
    void RemoveCommandBuffer(Rendering::CameraEvent evt, Rendering::CommandBuffer* buffer);
    void RemoveCommandBuffers(Rendering::CameraEvent evt);
    void RemoveAllCommandBuffers();
    // New handles (CommandBuffer[]) on the event's buffers in run order, each holding a reference.
    scripting::Array* GetCommandBuffers(Rendering::CameraEvent evt);
    // The buffers attached at all events together.
    std::int32_t get_commandBufferCount();

    Vector3 WorldToScreenPoint(Vector3 position, std::int32_t eye);
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector2 position, std::int32_t eye);
    // The z of the point never reaches the engine.
    Ray ScreenPointToRay(Vector3 position, std::int32_t eye);
    Ray ScreenPointToRay(Vector3 position);
    // The game object the engine's 3D (2D) physics ray from this camera hits first, or null.
    GameObject* RaycastTry(Ray ray, float distance, std::int32_t layerMask);
    GameObject* RaycastTry2D(Ray ray, float distance, std::int32_t layerMask);
    Matrix4x4 GetStereoNonJitteredProjectionMatrix(std::int32_t eye);
    void SetStereoProjectionMatrix(std::int32_t eye, Matrix4x4 matrix);

    // The engine's entry points: each invokes its field with the camera when a listener is there.
    static void FireOnPreCull(Camera* camera);
    static void FireOnPreRender(Camera* camera);
    static void FireOnPostRender(Camera* camera);
    // The three public static fields (null while nobody listens).
    static CameraCallback* GetOnPreCull();
    static CameraCallback* GetOnPreRender();
    static CameraCallback* GetOnPostRender();
    // The fields written as managed code writes them (tests and native listeners).
    static void SetOnPreCull(CameraCallback* value);
    static void SetOnPreRender(CameraCallback* value);
    static void SetOnPostRender(CameraCallback* value);
};
} // namespace RazezAraruz
