// RazezAraruz.Camera over its internal calls (see CoreModuleCamera.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Definitions/CameraCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetMain, icall::Camera::get_main, Camera*());
SCRIPTING_INTERNAL_CALL(g_GetAllCamerasCount, icall::Camera::GetAllCamerasCount, std::int32_t());
SCRIPTING_INTERNAL_CALL(g_GetAllCamerasImpl, icall::Camera::GetAllCamerasImpl,
                        std::int32_t(scripting::Array*));
SCRIPTING_INTERNAL_CALL(g_GetBackgroundColor, icall::Camera::get_backgroundColor_Injected,
                        void(Camera*, Color*));
SCRIPTING_INTERNAL_CALL(g_SetBackgroundColor, icall::Camera::set_backgroundColor_Injected,
                        void(Camera*, Color*));
SCRIPTING_INTERNAL_CALL(g_get_nearClipPlane, icall::Camera::get_nearClipPlane, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_nearClipPlane, icall::Camera::set_nearClipPlane, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_farClipPlane, icall::Camera::get_farClipPlane, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_farClipPlane, icall::Camera::set_farClipPlane, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_fieldOfView, icall::Camera::get_fieldOfView, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_fieldOfView, icall::Camera::set_fieldOfView, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_renderingPath, icall::Camera::get_renderingPath, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_renderingPath, icall::Camera::set_renderingPath, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_actualRenderingPath, icall::Camera::get_actualRenderingPath,
                        std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_get_allowHDR, icall::Camera::get_allowHDR, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_allowHDR, icall::Camera::set_allowHDR, void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_set_allowMSAA, icall::Camera::set_allowMSAA, void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_set_forceIntoRenderTexture, icall::Camera::set_forceIntoRenderTexture,
                        void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_get_orthographicSize, icall::Camera::get_orthographicSize, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_orthographicSize, icall::Camera::set_orthographicSize, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_orthographic, icall::Camera::get_orthographic, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_orthographic, icall::Camera::set_orthographic, void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_get_opaqueSortMode, icall::Camera::get_opaqueSortMode, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_opaqueSortMode, icall::Camera::set_opaqueSortMode, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_transparencySortMode, icall::Camera::get_transparencySortMode,
                        std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_transparencySortMode, icall::Camera::set_transparencySortMode,
                        void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_depth, icall::Camera::get_depth, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_depth, icall::Camera::set_depth, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_aspect, icall::Camera::get_aspect, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_aspect, icall::Camera::set_aspect, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_cullingMask, icall::Camera::get_cullingMask, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_cullingMask, icall::Camera::set_cullingMask, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_eventMask, icall::Camera::get_eventMask, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_eventMask, icall::Camera::set_eventMask, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_layerCullSpherical, icall::Camera::get_layerCullSpherical, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_layerCullSpherical, icall::Camera::set_layerCullSpherical, void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_get_cameraType, icall::Camera::get_cameraType, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_cameraType, icall::Camera::set_cameraType, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_useOcclusionCulling, icall::Camera::get_useOcclusionCulling, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_useOcclusionCulling, icall::Camera::set_useOcclusionCulling,
                        void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_get_cullingMatrix_Injected, icall::Camera::get_cullingMatrix_Injected,
                        void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_set_cullingMatrix_Injected, icall::Camera::set_cullingMatrix_Injected,
                        void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_get_clearFlags, icall::Camera::get_clearFlags, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_clearFlags, icall::Camera::set_clearFlags, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_depthTextureMode, icall::Camera::get_depthTextureMode, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_depthTextureMode, icall::Camera::set_depthTextureMode,
                        void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_clearStencilAfterLightingPass, icall::Camera::get_clearStencilAfterLightingPass,
                        bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_clearStencilAfterLightingPass, icall::Camera::set_clearStencilAfterLightingPass,
                        void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_get_usePhysicalProperties, icall::Camera::get_usePhysicalProperties, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_usePhysicalProperties, icall::Camera::set_usePhysicalProperties,
                        void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_get_sensorSize_Injected, icall::Camera::get_sensorSize_Injected,
                        void(Camera*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_get_lensShift_Injected, icall::Camera::get_lensShift_Injected,
                        void(Camera*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_set_lensShift_Injected, icall::Camera::set_lensShift_Injected,
                        void(Camera*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_get_rect_Injected, icall::Camera::get_rect_Injected, void(Camera*, Rect*));
SCRIPTING_INTERNAL_CALL(g_set_rect_Injected, icall::Camera::set_rect_Injected, void(Camera*, Rect*));
SCRIPTING_INTERNAL_CALL(g_get_pixelRect_Injected, icall::Camera::get_pixelRect_Injected,
                        void(Camera*, Rect*));
SCRIPTING_INTERNAL_CALL(g_set_pixelRect_Injected, icall::Camera::set_pixelRect_Injected,
                        void(Camera*, Rect*));
SCRIPTING_INTERNAL_CALL(g_get_pixelWidth, icall::Camera::get_pixelWidth, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_get_pixelHeight, icall::Camera::get_pixelHeight, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_get_targetTexture, icall::Camera::get_targetTexture, RenderTexture*(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_targetTexture, icall::Camera::set_targetTexture, void(Camera*, RenderTexture*));
SCRIPTING_INTERNAL_CALL(g_get_targetDisplay, icall::Camera::get_targetDisplay, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_targetDisplay, icall::Camera::set_targetDisplay, void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_worldToCameraMatrix_Injected, icall::Camera::get_worldToCameraMatrix_Injected,
                        void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_set_worldToCameraMatrix_Injected, icall::Camera::set_worldToCameraMatrix_Injected,
                        void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_get_projectionMatrix_Injected, icall::Camera::get_projectionMatrix_Injected,
                        void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_set_projectionMatrix_Injected, icall::Camera::set_projectionMatrix_Injected,
                        void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_get_nonJitteredProjectionMatrix_Injected,
                        icall::Camera::get_nonJitteredProjectionMatrix_Injected, void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_set_nonJitteredProjectionMatrix_Injected,
                        icall::Camera::set_nonJitteredProjectionMatrix_Injected, void(Camera*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_get_useJitteredProjectionMatrixForTransparentRendering,
                        icall::Camera::get_useJitteredProjectionMatrixForTransparentRendering, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_useJitteredProjectionMatrixForTransparentRendering,
                        icall::Camera::set_useJitteredProjectionMatrixForTransparentRendering,
                        void(Camera*, bool));
SCRIPTING_INTERNAL_CALL(g_ResetProjectionMatrix, icall::Camera::ResetProjectionMatrix, void(Camera*));
SCRIPTING_INTERNAL_CALL(g_WorldToScreenPoint_Injected, icall::Camera::WorldToScreenPoint_Injected,
                        void(Camera*, Vector3*, std::int32_t, Vector3*));
SCRIPTING_INTERNAL_CALL(g_ScreenToViewportPoint_Injected, icall::Camera::ScreenToViewportPoint_Injected,
                        void(Camera*, Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_ScreenPointToRay_Injected, icall::Camera::ScreenPointToRay_Injected,
                        void(Camera*, Vector2*, std::int32_t, Ray*));
SCRIPTING_INTERNAL_CALL(g_RaycastTry_Injected, icall::Camera::RaycastTry_Injected,
                        GameObject*(Camera*, Ray*, float, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_RaycastTry2D_Injected, icall::Camera::RaycastTry2D_Injected,
                        GameObject*(Camera*, Ray*, float, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_current, icall::Camera::get_current, Camera*());
SCRIPTING_INTERNAL_CALL(g_get_stereoEnabled, icall::Camera::get_stereoEnabled, bool(Camera*));
SCRIPTING_INTERNAL_CALL(g_get_stereoSeparation, icall::Camera::get_stereoSeparation, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_stereoSeparation, icall::Camera::set_stereoSeparation, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_stereoConvergence, icall::Camera::get_stereoConvergence, float(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_stereoConvergence, icall::Camera::set_stereoConvergence, void(Camera*, float));
SCRIPTING_INTERNAL_CALL(g_get_stereoTargetEye, icall::Camera::get_stereoTargetEye, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_set_stereoTargetEye, icall::Camera::set_stereoTargetEye,
                        void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_get_stereoActiveEye, icall::Camera::get_stereoActiveEye, std::int32_t(Camera*));
SCRIPTING_INTERNAL_CALL(g_GetStereoNonJitteredProjectionMatrix_Injected,
                        icall::Camera::GetStereoNonJitteredProjectionMatrix_Injected,
                        void(Camera*, std::int32_t, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_CopyStereoDeviceProjectionMatrixToNonJittered,
                        icall::Camera::CopyStereoDeviceProjectionMatrixToNonJittered,
                        void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetStereoProjectionMatrix_Injected,
                        icall::Camera::SetStereoProjectionMatrix_Injected,
                        void(Camera*, std::int32_t, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_ResetStereoProjectionMatrices, icall::Camera::ResetStereoProjectionMatrices,
                        void(Camera*));
SCRIPTING_INTERNAL_CALL(g_RenderWithShader, icall::Camera::RenderWithShader,
                        void(Camera*, Shader*, scripting::String*));
SCRIPTING_INTERNAL_CALL(g_CopyFrom, icall::Camera::CopyFrom, void(Camera*, Camera*));
SCRIPTING_INTERNAL_CALL(g_AddCommandBufferImpl, icall::Camera::AddCommandBufferImpl,
                        void(Camera*, std::int32_t, Rendering::CommandBuffer*));
SCRIPTING_INTERNAL_CALL(g_RemoveCommandBufferImpl, icall::Camera::RemoveCommandBufferImpl,
                        void(Camera*, std::int32_t, Rendering::CommandBuffer*));
SCRIPTING_INTERNAL_CALL(g_RemoveCommandBuffers, icall::Camera::RemoveCommandBuffers,
                        void(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_RemoveAllCommandBuffers, icall::Camera::RemoveAllCommandBuffers, void(Camera*));
SCRIPTING_INTERNAL_CALL(g_GetCommandBuffers, icall::Camera::GetCommandBuffers,
                        scripting::Array*(Camera*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetCommandBufferCount, icall::Camera::get_commandBufferCount,
                        std::int32_t(Camera*));

constexpr const char* kCameraEventName = "CameraEvent";
scripting::ClassRecord* CameraEventClass()
{
    return scripting::ManagedClassOf<Rendering::CameraEvent>::Get();
}

struct CameraStatics
{
    CameraCallback* onPreCull;
    CameraCallback* onPreRender;
    CameraCallback* onPostRender;
};

CameraStatics* Statics()
{
    return scripting::StaticsOf<Camera, CameraStatics>();
}

void Fire(CameraCallback* callback, Camera* camera)
{
    if (callback != nullptr)
        callback->Invoke(camera);
}
} // namespace

void CameraCallback::Invoke(Camera* camera)
{
    void* arguments[] = {camera};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

Camera* Camera::get_main()
{
    return g_GetMain();
}
std::int32_t Camera::get_allCamerasCount()
{
    return g_GetAllCamerasCount();
}
std::int32_t Camera::GetAllCameras(scripting::Array* cameras)
{
    if (cameras == nullptr)
        scripting::RaiseNullReference();
    if (static_cast<std::int64_t>(scripting::ArrayLength(cameras)) < get_allCamerasCount())
        scripting::Raise(scripting::ExceptionNewArgument(
            "Passed in array to fill with cameras is to small to fit the number of cameras", "cameras"));
    return g_GetAllCamerasImpl(cameras);
}
Color Camera::get_backgroundColor()
{
    Color value{};
    g_GetBackgroundColor(this, &value);
    return value;
}
void Camera::set_backgroundColor(Color value)
{
    g_SetBackgroundColor(this, &value);
}

float Camera::get_nearClipPlane()
{
    return g_get_nearClipPlane(this);
}
void Camera::set_nearClipPlane(float value)
{
    g_set_nearClipPlane(this, value);
}
float Camera::get_farClipPlane()
{
    return g_get_farClipPlane(this);
}
void Camera::set_farClipPlane(float value)
{
    g_set_farClipPlane(this, value);
}
float Camera::get_fieldOfView()
{
    return g_get_fieldOfView(this);
}
void Camera::set_fieldOfView(float value)
{
    g_set_fieldOfView(this, value);
}
std::int32_t Camera::get_renderingPath()
{
    return g_get_renderingPath(this);
}
void Camera::set_renderingPath(std::int32_t value)
{
    g_set_renderingPath(this, value);
}
std::int32_t Camera::get_actualRenderingPath()
{
    return g_get_actualRenderingPath(this);
}
bool Camera::get_allowHDR()
{
    return g_get_allowHDR(this);
}
void Camera::set_allowHDR(bool value)
{
    g_set_allowHDR(this, value);
}
void Camera::set_allowMSAA(bool value)
{
    g_set_allowMSAA(this, value);
}
void Camera::set_forceIntoRenderTexture(bool value)
{
    g_set_forceIntoRenderTexture(this, value);
}
float Camera::get_orthographicSize()
{
    return g_get_orthographicSize(this);
}
void Camera::set_orthographicSize(float value)
{
    g_set_orthographicSize(this, value);
}
bool Camera::get_orthographic()
{
    return g_get_orthographic(this);
}
void Camera::set_orthographic(bool value)
{
    g_set_orthographic(this, value);
}
std::int32_t Camera::get_opaqueSortMode()
{
    return g_get_opaqueSortMode(this);
}
void Camera::set_opaqueSortMode(std::int32_t value)
{
    g_set_opaqueSortMode(this, value);
}
std::int32_t Camera::get_transparencySortMode()
{
    return g_get_transparencySortMode(this);
}
void Camera::set_transparencySortMode(std::int32_t value)
{
    g_set_transparencySortMode(this, value);
}
float Camera::get_depth()
{
    return g_get_depth(this);
}
void Camera::set_depth(float value)
{
    g_set_depth(this, value);
}
float Camera::get_aspect()
{
    return g_get_aspect(this);
}
void Camera::set_aspect(float value)
{
    g_set_aspect(this, value);
}
std::int32_t Camera::get_cullingMask()
{
    return g_get_cullingMask(this);
}
void Camera::set_cullingMask(std::int32_t value)
{
    g_set_cullingMask(this, value);
}
std::int32_t Camera::get_eventMask()
{
    return g_get_eventMask(this);
}
void Camera::set_eventMask(std::int32_t value)
{
    g_set_eventMask(this, value);
}
bool Camera::get_layerCullSpherical()
{
    return g_get_layerCullSpherical(this);
}
void Camera::set_layerCullSpherical(bool value)
{
    g_set_layerCullSpherical(this, value);
}
std::int32_t Camera::get_cameraType()
{
    return g_get_cameraType(this);
}
void Camera::set_cameraType(std::int32_t value)
{
    g_set_cameraType(this, value);
}
bool Camera::get_useOcclusionCulling()
{
    return g_get_useOcclusionCulling(this);
}
void Camera::set_useOcclusionCulling(bool value)
{
    g_set_useOcclusionCulling(this, value);
}
Matrix4x4 Camera::get_cullingMatrix()
{
    Matrix4x4 value{};
    g_get_cullingMatrix_Injected(this, &value);
    return value;
}
void Camera::set_cullingMatrix(Matrix4x4 value)
{
    g_set_cullingMatrix_Injected(this, &value);
}
std::int32_t Camera::get_clearFlags()
{
    return g_get_clearFlags(this);
}
void Camera::set_clearFlags(std::int32_t value)
{
    g_set_clearFlags(this, value);
}
std::int32_t Camera::get_depthTextureMode()
{
    return g_get_depthTextureMode(this);
}
void Camera::set_depthTextureMode(std::int32_t value)
{
    g_set_depthTextureMode(this, value);
}
bool Camera::get_clearStencilAfterLightingPass()
{
    return g_get_clearStencilAfterLightingPass(this);
}
void Camera::set_clearStencilAfterLightingPass(bool value)
{
    g_set_clearStencilAfterLightingPass(this, value);
}
bool Camera::get_usePhysicalProperties()
{
    return g_get_usePhysicalProperties(this);
}
void Camera::set_usePhysicalProperties(bool value)
{
    g_set_usePhysicalProperties(this, value);
}
Vector2 Camera::get_sensorSize()
{
    Vector2 value{};
    g_get_sensorSize_Injected(this, &value);
    return value;
}
Vector2 Camera::get_lensShift()
{
    Vector2 value{};
    g_get_lensShift_Injected(this, &value);
    return value;
}
void Camera::set_lensShift(Vector2 value)
{
    g_set_lensShift_Injected(this, &value);
}
Rect Camera::get_rect()
{
    Rect value{};
    g_get_rect_Injected(this, &value);
    return value;
}
void Camera::set_rect(Rect value)
{
    g_set_rect_Injected(this, &value);
}
Rect Camera::get_pixelRect()
{
    Rect value{};
    g_get_pixelRect_Injected(this, &value);
    return value;
}
void Camera::set_pixelRect(Rect value)
{
    g_set_pixelRect_Injected(this, &value);
}
std::int32_t Camera::get_pixelWidth()
{
    return g_get_pixelWidth(this);
}
std::int32_t Camera::get_pixelHeight()
{
    return g_get_pixelHeight(this);
}
RenderTexture* Camera::get_targetTexture()
{
    return g_get_targetTexture(this);
}
void Camera::set_targetTexture(RenderTexture* value)
{
    g_set_targetTexture(this, value);
}
std::int32_t Camera::get_targetDisplay()
{
    return g_get_targetDisplay(this);
}
void Camera::set_targetDisplay(std::int32_t value)
{
    g_set_targetDisplay(this, value);
}
Matrix4x4 Camera::get_worldToCameraMatrix()
{
    Matrix4x4 value{};
    g_get_worldToCameraMatrix_Injected(this, &value);
    return value;
}
void Camera::set_worldToCameraMatrix(Matrix4x4 value)
{
    g_set_worldToCameraMatrix_Injected(this, &value);
}
Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value{};
    g_get_projectionMatrix_Injected(this, &value);
    return value;
}
void Camera::set_projectionMatrix(Matrix4x4 value)
{
    g_set_projectionMatrix_Injected(this, &value);
}
Matrix4x4 Camera::get_nonJitteredProjectionMatrix()
{
    Matrix4x4 value{};
    g_get_nonJitteredProjectionMatrix_Injected(this, &value);
    return value;
}
void Camera::set_nonJitteredProjectionMatrix(Matrix4x4 value)
{
    g_set_nonJitteredProjectionMatrix_Injected(this, &value);
}
bool Camera::get_useJitteredProjectionMatrixForTransparentRendering()
{
    return g_get_useJitteredProjectionMatrixForTransparentRendering(this);
}
void Camera::set_useJitteredProjectionMatrixForTransparentRendering(bool value)
{
    g_set_useJitteredProjectionMatrixForTransparentRendering(this, value);
}
void Camera::ResetProjectionMatrix()
{
    g_ResetProjectionMatrix(this);
}
Camera* Camera::get_current()
{
    return g_get_current();
}
bool Camera::get_stereoEnabled()
{
    return g_get_stereoEnabled(this);
}
float Camera::get_stereoSeparation()
{
    return g_get_stereoSeparation(this);
}
void Camera::set_stereoSeparation(float value)
{
    g_set_stereoSeparation(this, value);
}
float Camera::get_stereoConvergence()
{
    return g_get_stereoConvergence(this);
}
void Camera::set_stereoConvergence(float value)
{
    g_set_stereoConvergence(this, value);
}
std::int32_t Camera::get_stereoTargetEye()
{
    return g_get_stereoTargetEye(this);
}
void Camera::set_stereoTargetEye(std::int32_t value)
{
    g_set_stereoTargetEye(this, value);
}
std::int32_t Camera::get_stereoActiveEye()
{
    return g_get_stereoActiveEye(this);
}
void Camera::CopyStereoDeviceProjectionMatrixToNonJittered(std::int32_t eye)
{
    g_CopyStereoDeviceProjectionMatrixToNonJittered(this, eye);
}
void Camera::ResetStereoProjectionMatrices()
{
    g_ResetStereoProjectionMatrices(this);
}
void Camera::RenderWithShader(Shader* shader, scripting::String* tag)
{
    g_RenderWithShader(this, shader, tag);
}
void Camera::CopyFrom(Camera* other)
{
    g_CopyFrom(this, other);
}

void Camera::AddCommandBuffer(Rendering::CameraEvent evt, Rendering::CommandBuffer* buffer)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(CameraEventClass(), kCameraEventName, value, buffer);
    g_AddCommandBufferImpl(this, value, buffer);
}
void Camera::RemoveCommandBuffer(Rendering::CameraEvent evt, Rendering::CommandBuffer* buffer)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferArguments(CameraEventClass(), kCameraEventName, value, buffer);
    g_RemoveCommandBufferImpl(this, value, buffer);
}
void Camera::RemoveCommandBuffers(Rendering::CameraEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferEvent(CameraEventClass(), kCameraEventName, value);
    g_RemoveCommandBuffers(this, value);
}
void Camera::RemoveAllCommandBuffers()
{
    g_RemoveAllCommandBuffers(this);
}
scripting::Array* Camera::GetCommandBuffers(Rendering::CameraEvent evt)
{
    const auto value = static_cast<std::int32_t>(evt);
    Rendering::CheckCommandBufferEvent(CameraEventClass(), kCameraEventName, value);
    return g_GetCommandBuffers(this, value);
}
std::int32_t Camera::get_commandBufferCount()
{
    return g_GetCommandBufferCount(this);
}

Vector3 Camera::WorldToScreenPoint(Vector3 position, std::int32_t eye)
{
    Vector3 result{};
    g_WorldToScreenPoint_Injected(this, &position, eye, &result);
    return result;
}
Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    return WorldToScreenPoint(position, kMonoEye);
}
Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    Vector3 result{};
    g_ScreenToViewportPoint_Injected(this, &position, &result);
    return result;
}
Ray Camera::ScreenPointToRay(Vector2 position, std::int32_t eye)
{
    Ray result{};
    g_ScreenPointToRay_Injected(this, &position, eye, &result);
    return result;
}
Ray Camera::ScreenPointToRay(Vector3 position, std::int32_t eye)
{
    Vector2 point{};
    point.x = position.x;
    point.y = position.y;
    return ScreenPointToRay(point, eye);
}
Ray Camera::ScreenPointToRay(Vector3 position)
{
    return ScreenPointToRay(position, kMonoEye);
}
GameObject* Camera::RaycastTry(Ray ray, float distance, std::int32_t layerMask)
{
    return g_RaycastTry_Injected(this, &ray, distance, layerMask);
}
GameObject* Camera::RaycastTry2D(Ray ray, float distance, std::int32_t layerMask)
{
    return g_RaycastTry2D_Injected(this, &ray, distance, layerMask);
}
Matrix4x4 Camera::GetStereoNonJitteredProjectionMatrix(std::int32_t eye)
{
    Matrix4x4 result{};
    g_GetStereoNonJitteredProjectionMatrix_Injected(this, eye, &result);
    return result;
}
void Camera::SetStereoProjectionMatrix(std::int32_t eye, Matrix4x4 matrix)
{
    g_SetStereoProjectionMatrix_Injected(this, eye, &matrix);
}

void Camera::FireOnPreCull(Camera* camera)
{
    Fire(Statics()->onPreCull, camera);
}
void Camera::FireOnPreRender(Camera* camera)
{
    Fire(Statics()->onPreRender, camera);
}
void Camera::FireOnPostRender(Camera* camera)
{
    Fire(Statics()->onPostRender, camera);
}
CameraCallback* Camera::GetOnPreCull()
{
    return Statics()->onPreCull;
}
CameraCallback* Camera::GetOnPreRender()
{
    return Statics()->onPreRender;
}
CameraCallback* Camera::GetOnPostRender()
{
    return Statics()->onPostRender;
}
void Camera::SetOnPreCull(CameraCallback* value)
{
    Statics()->onPreCull = value;
}
void Camera::SetOnPreRender(CameraCallback* value)
{
    Statics()->onPreRender = value;
}
void Camera::SetOnPostRender(CameraCallback* value)
{
    Statics()->onPostRender = value;
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::Camera, "RazezAraruz", "Camera", RazezAraruz::kCoreModuleFileName)
{
    scripting::StaticField<&RazezAraruz::CameraStatics::onPreCull>(builder, "onPreCull",
                                                                   scripting::kFieldPublic);
    scripting::StaticField<&RazezAraruz::CameraStatics::onPreRender>(builder, "onPreRender",
                                                                     scripting::kFieldPublic);
    scripting::StaticField<&RazezAraruz::CameraStatics::onPostRender>(builder, "onPostRender",
                                                                      scripting::kFieldPublic);
    SCRIPTING_METHOD(get_main);
    SCRIPTING_METHOD(get_allCamerasCount);
    SCRIPTING_METHOD(GetAllCameras);
    SCRIPTING_METHOD(get_backgroundColor);
    SCRIPTING_METHOD(set_backgroundColor);
    SCRIPTING_METHOD(get_nearClipPlane);
    SCRIPTING_METHOD(set_nearClipPlane);
    SCRIPTING_METHOD(get_farClipPlane);
    SCRIPTING_METHOD(set_farClipPlane);
    SCRIPTING_METHOD(get_fieldOfView);
    SCRIPTING_METHOD(set_fieldOfView);
    SCRIPTING_METHOD(get_renderingPath);
    SCRIPTING_METHOD(set_renderingPath);
    SCRIPTING_METHOD(get_actualRenderingPath);
    SCRIPTING_METHOD(get_allowHDR);
    SCRIPTING_METHOD(set_allowHDR);
    SCRIPTING_METHOD(set_allowMSAA);
    SCRIPTING_METHOD(set_forceIntoRenderTexture);
    SCRIPTING_METHOD(get_orthographicSize);
    SCRIPTING_METHOD(set_orthographicSize);
    SCRIPTING_METHOD(get_orthographic);
    SCRIPTING_METHOD(set_orthographic);
    SCRIPTING_METHOD(get_opaqueSortMode);
    SCRIPTING_METHOD(set_opaqueSortMode);
    SCRIPTING_METHOD(get_transparencySortMode);
    SCRIPTING_METHOD(set_transparencySortMode);
    SCRIPTING_METHOD(get_depth);
    SCRIPTING_METHOD(set_depth);
    SCRIPTING_METHOD(get_aspect);
    SCRIPTING_METHOD(set_aspect);
    SCRIPTING_METHOD(get_cullingMask);
    SCRIPTING_METHOD(set_cullingMask);
    SCRIPTING_METHOD(get_eventMask);
    SCRIPTING_METHOD(set_eventMask);
    SCRIPTING_METHOD(get_layerCullSpherical);
    SCRIPTING_METHOD(set_layerCullSpherical);
    SCRIPTING_METHOD(get_cameraType);
    SCRIPTING_METHOD(set_cameraType);
    SCRIPTING_METHOD(get_useOcclusionCulling);
    SCRIPTING_METHOD(set_useOcclusionCulling);
    SCRIPTING_METHOD(get_cullingMatrix);
    SCRIPTING_METHOD(set_cullingMatrix);
    SCRIPTING_METHOD(get_clearFlags);
    SCRIPTING_METHOD(set_clearFlags);
    SCRIPTING_METHOD(get_depthTextureMode);
    SCRIPTING_METHOD(set_depthTextureMode);
    SCRIPTING_METHOD(get_clearStencilAfterLightingPass);
    SCRIPTING_METHOD(set_clearStencilAfterLightingPass);
    SCRIPTING_METHOD(get_usePhysicalProperties);
    SCRIPTING_METHOD(set_usePhysicalProperties);
    SCRIPTING_METHOD(get_sensorSize);
    SCRIPTING_METHOD(get_lensShift);
    SCRIPTING_METHOD(set_lensShift);
    SCRIPTING_METHOD(get_rect);
    SCRIPTING_METHOD(set_rect);
    SCRIPTING_METHOD(get_pixelRect);
    SCRIPTING_METHOD(set_pixelRect);
    SCRIPTING_METHOD(get_pixelWidth);
    SCRIPTING_METHOD(get_pixelHeight);
    SCRIPTING_METHOD(get_targetTexture);
    SCRIPTING_METHOD(set_targetTexture);
    SCRIPTING_METHOD(get_targetDisplay);
    SCRIPTING_METHOD(set_targetDisplay);
    SCRIPTING_METHOD(get_worldToCameraMatrix);
    SCRIPTING_METHOD(set_worldToCameraMatrix);
    SCRIPTING_METHOD(get_projectionMatrix);
    SCRIPTING_METHOD(set_projectionMatrix);
    SCRIPTING_METHOD(get_nonJitteredProjectionMatrix);
    SCRIPTING_METHOD(set_nonJitteredProjectionMatrix);
    SCRIPTING_METHOD(get_useJitteredProjectionMatrixForTransparentRendering);
    SCRIPTING_METHOD(set_useJitteredProjectionMatrixForTransparentRendering);
    SCRIPTING_METHOD(ResetProjectionMatrix);
    SCRIPTING_METHOD(get_current);
    SCRIPTING_METHOD(get_stereoEnabled);
    SCRIPTING_METHOD(get_stereoSeparation);
    SCRIPTING_METHOD(set_stereoSeparation);
    SCRIPTING_METHOD(get_stereoConvergence);
    SCRIPTING_METHOD(set_stereoConvergence);
    SCRIPTING_METHOD(get_stereoTargetEye);
    SCRIPTING_METHOD(set_stereoTargetEye);
    SCRIPTING_METHOD(get_stereoActiveEye);
    SCRIPTING_METHOD(CopyStereoDeviceProjectionMatrixToNonJittered);
    SCRIPTING_METHOD(ResetStereoProjectionMatrices);
    SCRIPTING_METHOD(RenderWithShader);
    SCRIPTING_METHOD(CopyFrom);
    SCRIPTING_METHOD(AddCommandBuffer);
    SCRIPTING_METHOD(RemoveCommandBuffer);
    SCRIPTING_METHOD(RemoveCommandBuffers);
    SCRIPTING_METHOD(RemoveAllCommandBuffers);
    SCRIPTING_METHOD(GetCommandBuffers);
    SCRIPTING_METHOD(get_commandBufferCount);
    SCRIPTING_OVERLOAD(WorldToScreenPoint, RazezAraruz::Vector3(RazezAraruz::Vector3, std::int32_t));
    SCRIPTING_OVERLOAD(WorldToScreenPoint, RazezAraruz::Vector3(RazezAraruz::Vector3));
    SCRIPTING_METHOD(ScreenToViewportPoint);
    SCRIPTING_OVERLOAD(ScreenPointToRay, RazezAraruz::Ray(RazezAraruz::Vector2, std::int32_t));
    SCRIPTING_OVERLOAD(ScreenPointToRay, RazezAraruz::Ray(RazezAraruz::Vector3, std::int32_t));
    SCRIPTING_OVERLOAD(ScreenPointToRay, RazezAraruz::Ray(RazezAraruz::Vector3));
    SCRIPTING_METHOD(RaycastTry, scripting::kMethodPrivate);
    SCRIPTING_METHOD(RaycastTry2D, scripting::kMethodPrivate);
    SCRIPTING_METHOD(GetStereoNonJitteredProjectionMatrix);
    SCRIPTING_METHOD(SetStereoProjectionMatrix);
    SCRIPTING_METHOD(FireOnPreCull, scripting::kMethodPrivate);
    SCRIPTING_METHOD(FireOnPreRender, scripting::kMethodPrivate);
    SCRIPTING_METHOD(FireOnPostRender, scripting::kMethodPrivate);
}

SCRIPTING_NESTED_CLASS(RazezAraruz::CameraCallback, RazezAraruz::Camera, "CameraCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(Invoke, scripting::kMethodPublic | scripting::kMethodVirtual);
}
