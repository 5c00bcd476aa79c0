#pragma once

// The signature texts of the internal calls CameraIcalls.cpp answers, one per
// engine-backed managed member: the member's slot takes the whole text
// (SCRIPTING_INTERNAL_CALL), the binding's entry the part before the parameter list
// (ICALL_ENTRY_FOR). Constants only; the managed module and the bindings both include this.

namespace icall::Camera
{
inline constexpr char get_nearClipPlane[] = "RazezAraruz.Camera::get_nearClipPlane()";
inline constexpr char set_nearClipPlane[] = "RazezAraruz.Camera::set_nearClipPlane(System.Single)";
inline constexpr char get_farClipPlane[] = "RazezAraruz.Camera::get_farClipPlane()";
inline constexpr char set_farClipPlane[] = "RazezAraruz.Camera::set_farClipPlane(System.Single)";
inline constexpr char get_fieldOfView[] = "RazezAraruz.Camera::get_fieldOfView()";
inline constexpr char set_fieldOfView[] = "RazezAraruz.Camera::set_fieldOfView(System.Single)";
inline constexpr char get_renderingPath[] = "RazezAraruz.Camera::get_renderingPath()";
inline constexpr char set_renderingPath[] =
    "RazezAraruz.Camera::set_renderingPath(RazezAraruz.RenderingPath)";
inline constexpr char get_actualRenderingPath[] = "RazezAraruz.Camera::get_actualRenderingPath()";
inline constexpr char get_allowHDR[] = "RazezAraruz.Camera::get_allowHDR()";
inline constexpr char set_allowHDR[] = "RazezAraruz.Camera::set_allowHDR(System.Boolean)";
inline constexpr char set_allowMSAA[] = "RazezAraruz.Camera::set_allowMSAA(System.Boolean)";
inline constexpr char set_forceIntoRenderTexture[] =
    "RazezAraruz.Camera::set_forceIntoRenderTexture(System.Boolean)";
inline constexpr char get_orthographicSize[] = "RazezAraruz.Camera::get_orthographicSize()";
inline constexpr char set_orthographicSize[] = "RazezAraruz.Camera::set_orthographicSize(System.Single)";
inline constexpr char get_orthographic[] = "RazezAraruz.Camera::get_orthographic()";
inline constexpr char set_orthographic[] = "RazezAraruz.Camera::set_orthographic(System.Boolean)";
inline constexpr char get_opaqueSortMode[] = "RazezAraruz.Camera::get_opaqueSortMode()";
inline constexpr char set_opaqueSortMode[] =
    "RazezAraruz.Camera::set_opaqueSortMode(RazezAraruz.Rendering.OpaqueSortMode)";
inline constexpr char get_transparencySortMode[] = "RazezAraruz.Camera::get_transparencySortMode()";
inline constexpr char set_transparencySortMode[] =
    "RazezAraruz.Camera::set_transparencySortMode(RazezAraruz.TransparencySortMode)";
inline constexpr char get_depth[] = "RazezAraruz.Camera::get_depth()";
inline constexpr char set_depth[] = "RazezAraruz.Camera::set_depth(System.Single)";
inline constexpr char get_aspect[] = "RazezAraruz.Camera::get_aspect()";
inline constexpr char set_aspect[] = "RazezAraruz.Camera::set_aspect(System.Single)";
inline constexpr char get_cullingMask[] = "RazezAraruz.Camera::get_cullingMask()";
inline constexpr char set_cullingMask[] = "RazezAraruz.Camera::set_cullingMask(System.Int32)";
inline constexpr char get_eventMask[] = "RazezAraruz.Camera::get_eventMask()";
inline constexpr char set_eventMask[] = "RazezAraruz.Camera::set_eventMask(System.Int32)";
inline constexpr char get_layerCullSpherical[] = "RazezAraruz.Camera::get_layerCullSpherical()";
inline constexpr char set_layerCullSpherical[] = "RazezAraruz.Camera::set_layerCullSpherical(System.Boolean)";
inline constexpr char get_cameraType[] = "RazezAraruz.Camera::get_cameraType()";
inline constexpr char set_cameraType[] = "RazezAraruz.Camera::set_cameraType(RazezAraruz.CameraType)";
inline constexpr char get_useOcclusionCulling[] = "RazezAraruz.Camera::get_useOcclusionCulling()";
inline constexpr char set_useOcclusionCulling[] =
    "RazezAraruz.Camera::set_useOcclusionCulling(System.Boolean)";
inline constexpr char get_cullingMatrix_Injected[] =
    "RazezAraruz.Camera::get_cullingMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char set_cullingMatrix_Injected[] =
    "RazezAraruz.Camera::set_cullingMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char get_backgroundColor_Injected[] =
    "RazezAraruz.Camera::get_backgroundColor_Injected(RazezAraruz.Color&)";
inline constexpr char set_backgroundColor_Injected[] =
    "RazezAraruz.Camera::set_backgroundColor_Injected(RazezAraruz.Color&)";
inline constexpr char get_clearFlags[] = "RazezAraruz.Camera::get_clearFlags()";
inline constexpr char set_clearFlags[] = "RazezAraruz.Camera::set_clearFlags(RazezAraruz.CameraClearFlags)";
inline constexpr char get_depthTextureMode[] = "RazezAraruz.Camera::get_depthTextureMode()";
inline constexpr char set_depthTextureMode[] =
    "RazezAraruz.Camera::set_depthTextureMode(RazezAraruz.DepthTextureMode)";
inline constexpr char get_clearStencilAfterLightingPass[] =
    "RazezAraruz.Camera::get_clearStencilAfterLightingPass()";
inline constexpr char set_clearStencilAfterLightingPass[] =
    "RazezAraruz.Camera::set_clearStencilAfterLightingPass(System.Boolean)";
inline constexpr char get_usePhysicalProperties[] = "RazezAraruz.Camera::get_usePhysicalProperties()";
inline constexpr char set_usePhysicalProperties[] =
    "RazezAraruz.Camera::set_usePhysicalProperties(System.Boolean)";
inline constexpr char get_sensorSize_Injected[] =
    "RazezAraruz.Camera::get_sensorSize_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_lensShift_Injected[] =
    "RazezAraruz.Camera::get_lensShift_Injected(RazezAraruz.Vector2&)";
inline constexpr char set_lensShift_Injected[] =
    "RazezAraruz.Camera::set_lensShift_Injected(RazezAraruz.Vector2&)";
inline constexpr char get_rect_Injected[] = "RazezAraruz.Camera::get_rect_Injected(RazezAraruz.Rect&)";
inline constexpr char set_rect_Injected[] = "RazezAraruz.Camera::set_rect_Injected(RazezAraruz.Rect&)";
inline constexpr char get_pixelRect_Injected[] =
    "RazezAraruz.Camera::get_pixelRect_Injected(RazezAraruz.Rect&)";
inline constexpr char set_pixelRect_Injected[] =
    "RazezAraruz.Camera::set_pixelRect_Injected(RazezAraruz.Rect&)";
inline constexpr char get_pixelWidth[] = "RazezAraruz.Camera::get_pixelWidth()";
inline constexpr char get_pixelHeight[] = "RazezAraruz.Camera::get_pixelHeight()";
inline constexpr char get_targetTexture[] = "RazezAraruz.Camera::get_targetTexture()";
inline constexpr char set_targetTexture[] =
    "RazezAraruz.Camera::set_targetTexture(RazezAraruz.RenderTexture)";
inline constexpr char get_targetDisplay[] = "RazezAraruz.Camera::get_targetDisplay()";
inline constexpr char set_targetDisplay[] = "RazezAraruz.Camera::set_targetDisplay(System.Int32)";
inline constexpr char get_worldToCameraMatrix_Injected[] =
    "RazezAraruz.Camera::get_worldToCameraMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char set_worldToCameraMatrix_Injected[] =
    "RazezAraruz.Camera::set_worldToCameraMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char get_projectionMatrix_Injected[] =
    "RazezAraruz.Camera::get_projectionMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char set_projectionMatrix_Injected[] =
    "RazezAraruz.Camera::set_projectionMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char get_nonJitteredProjectionMatrix_Injected[] =
    "RazezAraruz.Camera::get_nonJitteredProjectionMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char set_nonJitteredProjectionMatrix_Injected[] =
    "RazezAraruz.Camera::set_nonJitteredProjectionMatrix_Injected(RazezAraruz.Matrix4x4&)";
inline constexpr char get_useJitteredProjectionMatrixForTransparentRendering[] =
    "RazezAraruz.Camera::get_useJitteredProjectionMatrixForTransparentRendering()";
inline constexpr char set_useJitteredProjectionMatrixForTransparentRendering[] =
    "RazezAraruz.Camera::set_useJitteredProjectionMatrixForTransparentRendering(System.Boolean)";
inline constexpr char ResetProjectionMatrix[] = "RazezAraruz.Camera::ResetProjectionMatrix()";
inline constexpr char WorldToScreenPoint_Injected[] =
    "RazezAraruz.Camera::WorldToScreenPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Camera/"
    "MonoOrStereoscopicEye,RazezAraruz.Vector3&)";
inline constexpr char ScreenToViewportPoint_Injected[] =
    "RazezAraruz.Camera::ScreenToViewportPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)";
inline constexpr char ScreenPointToRay_Injected[] =
    "RazezAraruz.Camera::ScreenPointToRay_Injected(RazezAraruz.Vector2&,RazezAraruz.Camera/"
    "MonoOrStereoscopicEye,RazezAraruz.Ray&)";
inline constexpr char RaycastTry_Injected[] =
    "RazezAraruz.Camera::RaycastTry_Injected(RazezAraruz.Ray&,System.Single,System.Int32)";
inline constexpr char RaycastTry2D_Injected[] =
    "RazezAraruz.Camera::RaycastTry2D_Injected(RazezAraruz.Ray&,System.Single,System.Int32)";
inline constexpr char get_main[] = "RazezAraruz.Camera::get_main()";
inline constexpr char get_current[] = "RazezAraruz.Camera::get_current()";
inline constexpr char get_stereoEnabled[] = "RazezAraruz.Camera::get_stereoEnabled()";
inline constexpr char get_stereoSeparation[] = "RazezAraruz.Camera::get_stereoSeparation()";
inline constexpr char set_stereoSeparation[] = "RazezAraruz.Camera::set_stereoSeparation(System.Single)";
inline constexpr char get_stereoConvergence[] = "RazezAraruz.Camera::get_stereoConvergence()";
inline constexpr char set_stereoConvergence[] = "RazezAraruz.Camera::set_stereoConvergence(System.Single)";
inline constexpr char get_stereoTargetEye[] = "RazezAraruz.Camera::get_stereoTargetEye()";
inline constexpr char set_stereoTargetEye[] =
    "RazezAraruz.Camera::set_stereoTargetEye(RazezAraruz.StereoTargetEyeMask)";
inline constexpr char get_stereoActiveEye[] = "RazezAraruz.Camera::get_stereoActiveEye()";
inline constexpr char GetStereoNonJitteredProjectionMatrix_Injected[] =
    "RazezAraruz.Camera::GetStereoNonJitteredProjectionMatrix_Injected(RazezAraruz.Camera/"
    "StereoscopicEye,RazezAraruz.Matrix4x4&)";
inline constexpr char CopyStereoDeviceProjectionMatrixToNonJittered[] =
    "RazezAraruz.Camera::CopyStereoDeviceProjectionMatrixToNonJittered(RazezAraruz.Camera/StereoscopicEye)";
inline constexpr char SetStereoProjectionMatrix_Injected[] =
    "RazezAraruz.Camera::SetStereoProjectionMatrix_Injected(RazezAraruz.Camera/"
    "StereoscopicEye,RazezAraruz.Matrix4x4&)";
inline constexpr char ResetStereoProjectionMatrices[] = "RazezAraruz.Camera::ResetStereoProjectionMatrices()";
inline constexpr char GetAllCamerasCount[] = "RazezAraruz.Camera::GetAllCamerasCount()";
inline constexpr char GetAllCamerasImpl[] = "RazezAraruz.Camera::GetAllCamerasImpl(RazezAraruz.Camera[])";
inline constexpr char RenderWithShader[] =
    "RazezAraruz.Camera::RenderWithShader(RazezAraruz.Shader,System.String)";
inline constexpr char CopyFrom[] = "RazezAraruz.Camera::CopyFrom(RazezAraruz.Camera)";
inline constexpr char AddCommandBufferImpl[] =
    "RazezAraruz.Camera::AddCommandBufferImpl(RazezAraruz.Rendering."
    "CameraEvent,RazezAraruz.Rendering.CommandBuffer)";
inline constexpr char RemoveCommandBufferImpl[] =
    "RazezAraruz.Camera::RemoveCommandBufferImpl(RazezAraruz.Rendering.CameraEvent,RazezAraruz.Rendering."
    "CommandBuffer)";
inline constexpr char RemoveCommandBuffers[] =
    "RazezAraruz.Camera::RemoveCommandBuffers(RazezAraruz.Rendering.CameraEvent)";
inline constexpr char RemoveAllCommandBuffers[] = "RazezAraruz.Camera::RemoveAllCommandBuffers()";
inline constexpr char GetCommandBuffers[] =
    "RazezAraruz.Camera::GetCommandBuffers(RazezAraruz.Rendering.CameraEvent)";
inline constexpr char get_commandBufferCount[] = "RazezAraruz.Camera::get_commandBufferCount()";
} // namespace icall::Camera
