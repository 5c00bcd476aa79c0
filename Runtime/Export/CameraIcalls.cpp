// Internal calls of RazezAraruz.Camera: its settings through the camera's own operations (which keep
// the projection, the physical mode and the render order consistent) or its fields, the matrices,
// rectangles, colours and points by pointer, the coordinate conversions and picking raycasts, the
// camera lists, the stereo members (every camera is mono on this host) and rendering with a
// replacement shader and the command buffers at the camera's events. Instance members check their
// receiver first (engine-object form), then a command-buffer argument (ArgumentNullException "buffer").

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraConversions.h"
#include "Runtime/Camera/Component/CameraRender.h"
#include "Runtime/Camera/Component/CameraStack.h"
#include "Runtime/Camera/Component/ReflectionProbeCapture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/CommandBufferBindingHelpers.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The third value StereoActiveEye can answer, beside 0 and 1. EyeOf turns 2 into mono through its
// fallback, so a result of Camera_get_stereoActiveEye can be passed straight back into the point
// conversions. StereoEyeOf would read the same 2 as the left eye.
constexpr int32_t kMonoEye = 2;

// Each instance member calls this before it reads an argument, so a bad receiver raises before the
// camera or an out pointer is touched. The result is a reference, which is why the members below
// use it without a null test.
Camera& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<Camera>(receiver);
}

// MonoOrStereoscopicEye: 0 left, 1 right, anything else mono.
CameraConversionEye EyeOf(int32_t eye)
{
    // Out-of-range values are accepted, not refused: 2, 7 and -1 all end up as mono.
    return eye == 0   ? CameraConversionEye::kLeft
           : eye == 1 ? CameraConversionEye::kRight
                      : CameraConversionEye::kMono;
}

// StereoscopicEye: 1 right, anything else left.
CameraEye StereoEyeOf(int32_t eye)
{
    // There is no mono choice here, unlike EyeOf: 2 means mono there but left here. The members
    // that take their eye through this function can therefore address just the two stereo eyes.
    return eye == 1 ? CameraEye::kRight : CameraEye::kLeft;
}

// Guards the write only. Camera_get_fieldOfView does not pass through here, so reading keeps
// working while stereo is on.
void SetFieldOfView(Camera& self, float value)
{
    if (self.GetStereoEnabled())
    {
        // The refusal is a logged warning and not an exception, so the managed setter returns
        // normally and a script notices nothing but the log line.
        WarningStringMsg("Cannot set field of view on camera with name '%s' while VR is enabled.",
                         self.GetName());
        // Leaving before SetFov keeps the earlier field of view in place.
        return;
    }
    self.SetFov(value);
}

// The eye being rendered while stereo is on (the VR device's, 0 or 1; the left while a stereo
// render has no eye set); mono otherwise (always, without a VR device).
int32_t StereoActiveEye(const Camera& self)
{
    // Stereo is tested first, so a camera with stereo off answers 2 whatever its active-eye value
    // holds.
    if (!self.GetStereoEnabled())
        return kMonoEye;
    // Read once into a local so that the range test and the returned value agree. Anything but 0
    // or 1 counts as no eye being set.
    const int32_t eye = self.GetStereoActiveEye();
    if (eye == 0 || eye == 1)
        return eye;
    // With an eye value of -1, for example, the answer is 0 during a stereo render and 2 outside
    // one. The caller therefore gets 0, 1 or 2 and not the raw value.
    return self.IsRenderingStereo() ? 0 : kMonoEye;
}

// Custom eye projections need a camera drawing a VR device's eyes in multi-pass stereo (the
// camera refuses them on the other paths).
void SetStereoProjectionMatrix(Camera& self, CameraEye eye, const Matrix4x4f& matrix)
{
    // Only the stereo switch is tested here; the choice between multi-pass and the other stereo
    // paths is left to the camera's own method.
    if (!self.GetStereoEnabled())
    {
        // Logged, not raised: the matrix is dropped and the managed call returns as if it had
        // succeeded.
        ErrorString("Can't set custom eye projection matrix when not in multipass mode");
        return;
    }
    // This is the member function of the same name, not a recursive call.
    self.SetStereoProjectionMatrix(eye, matrix);
}

// Writes the cameras of both lists into the array from index 0 (at most its length); their number.
int32_t GetAllCameras(ScriptingArrayPtr cameras)
{
    // Must come before the length is read. The exception's parameter name is "cam", although the
    // argument is called cameras here.
    if (cameras == nullptr)
        ThrowManagedException(NewArgumentNullException("cam"));
    // The array is never grown or replaced, so its length is a hard limit on how many cameras can
    // be reported.
    const size_t capacity = ScriptingArrayLength(cameras);
    // The native pointers are collected here first and wrapped afterwards, so the render manager
    // has finished going through its lists before the managed array is filled. The temporary
    // allocation lasts only for this call.
    dynamic_array<Object*> found(kMemTempAlloc);
    // Sized to the smaller of the two counts: an array of 10 with 3 cameras gives 3, an array of 2
    // with 5 cameras gives 2. If the resize fails, the answer is 0 and the managed array is left
    // as it was.
    if (!found.resize_uninitialized(std::min<size_t>(capacity, GetRenderManager().GetCameraCount())))
        return 0;
    // The loop must stop at this count and not at found.size(), because the elements were not
    // initialized and any beyond the count hold no usable pointer.
    const size_t written = GetRenderManager().GetAllCameras(found.data(), found.size());
    // Slots from the written count onwards keep what they held before. A caller that reuses a
    // larger array has to go by the returned number, not by the first null.
    for (size_t i = 0; i < written; ++i)
        ManagedArraySetReference(cameras, i, ManagedObjectForNative(found[i]));
    return static_cast<int32_t>(written);
}

// The receiver has already been checked by the binding; the shader and the tag are converted here.
void RenderWithShader(Camera& self, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    // Kept as a named local because the render below receives a character pointer obtained from
    // it. It has to stay alive until CameraStandaloneRender returns.
    MarshalledString replacementTag(tag);
    CameraStandaloneRender(self, kCameraRenderSetupViewport, ObjectArgumentOfClass<Shader>(shader),
                           MarshalledStringGet(replacementTag), nullptr);
}

float Camera_get_nearClipPlane(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetNear();
}
void Camera_set_nearClipPlane(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetNear(value);
}
float Camera_get_farClipPlane(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetFar();
}
void Camera_set_farClipPlane(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetFar(value);
}
float Camera_get_fieldOfView(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // Reads through the free function, without the stereo test that the setter makes.
    return CameraGetFieldOfView(self);
}
void Camera_set_fieldOfView(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    // Calls the helper above and not self.SetFov, which would skip the refusal while stereo is on.
    SetFieldOfView(self, value);
}
int32_t Camera_get_renderingPath(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetRenderingPath();
}
void Camera_set_renderingPath(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    self.SetRenderingPath(value);
}
int32_t Camera_get_actualRenderingPath(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // Asks CameraGetActualRenderingPath for the answer, while Camera_get_renderingPath returns the
    // camera's own setting, so the two values need not be equal.
    return CameraGetActualRenderingPath(self);
}
bool Camera_get_allowHDR(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetAllowHDR();
}
void Camera_set_allowHDR(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetAllowHDR(value);
}
void Camera_set_allowMSAA(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetAllowMSAA(value);
}
void Camera_set_forceIntoRenderTexture(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetForceIntoRT(value);
}
float Camera_get_orthographicSize(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetOrthographicSize();
}
void Camera_set_orthographicSize(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetOrthographicSize(value);
}
bool Camera_get_orthographic(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetOrthographic();
}
void Camera_set_orthographic(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetOrthographic(value);
}
int32_t Camera_get_opaqueSortMode(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetOpaqueSortMode();
}
void Camera_set_opaqueSortMode(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    self.SetOpaqueSortMode(value);
}
int32_t Camera_get_transparencySortMode(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetTransparencySortMode();
}
void Camera_set_transparencySortMode(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    self.SetTransparencySortMode(value);
}
float Camera_get_depth(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetDepth();
}
void Camera_set_depth(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetDepth(value);
}
float Camera_get_aspect(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // The aspect is read through a free function but written through the camera's own SetAspect,
    // so a change to how it is obtained has to consider both.
    return CameraGetAspect(self);
}
void Camera_set_aspect(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetAspect(value);
}
int32_t Camera_get_cullingMask(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // The mask is unsigned on the native side and signed on the managed side. The cast keeps all
    // 32 bits, so a mask with every bit set arrives as -1.
    return int32_t(self.GetCullingMask());
}
void Camera_set_cullingMask(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    // The reverse of the getter's cast: -1 becomes 0xFFFFFFFF, so a mask survives a round trip
    // unchanged.
    self.SetCullingMask(uint32_t(value));
}
int32_t Camera_get_eventMask(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // Same bit-preserving cast as for the culling mask; a negative result only means that bit 31
    // is set.
    return int32_t(self.GetEventMask());
}
void Camera_set_eventMask(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    self.SetEventMask(uint32_t(value));
}
bool Camera_get_layerCullSpherical(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetLayerCullSpherical();
}
void Camera_set_layerCullSpherical(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetLayerCullSpherical(value);
}
int32_t Camera_get_cameraType(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return int32_t(self.GetCameraType());
}
void Camera_set_cameraType(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    // The integer is cast without a range check, so a number outside the named camera types
    // reaches SetCameraType as it is.
    self.SetCameraType(CameraType(value));
}
bool Camera_get_useOcclusionCulling(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetUseOcclusionCulling();
}
void Camera_set_useOcclusionCulling(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetUseOcclusionCulling(value);
}
void Camera_get_cullingMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* out)
{
    // If this raises, the assignment below is not reached and the caller's matrix keeps its old
    // contents. The same holds for the other members that answer through an out pointer.
    Camera& self = Self(receiver);
    *out = self.GetCullingMatrix();
}
void Camera_set_cullingMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* value)
{
    Camera& self = Self(receiver);
    // The pointer is dereferenced without a null test, so the calling side must pass a real
    // matrix; the other _Injected setters rely on the same.
    self.SetCullingMatrix(*value);
}
void Camera_get_backgroundColor_Injected(ScriptingObjectPtr receiver, ColorRGBAf* out)
{
    Camera& self = Self(receiver);
    *out = self.GetBackgroundColor();
}
void Camera_set_backgroundColor_Injected(ScriptingObjectPtr receiver, ColorRGBAf* value)
{
    Camera& self = Self(receiver);
    self.SetBackgroundColor(*value);
}
int32_t Camera_get_clearFlags(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return int32_t(self.GetClearFlags());
}
void Camera_set_clearFlags(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    // No range check here either: the integer is cast to the enumeration and passed on.
    self.SetClearFlags(CameraClearFlags(value));
}
int32_t Camera_get_depthTextureMode(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return int32_t(self.GetDepthTextureMode());
}
void Camera_set_depthTextureMode(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    // Cast to unsigned so that the value is handled as bits; the getter casts back, and no bit is
    // lost on the way.
    self.SetDepthTextureMode(uint32_t(value));
}
bool Camera_get_clearStencilAfterLightingPass(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetClearStencilAfterLightingPass();
}
void Camera_set_clearStencilAfterLightingPass(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetClearStencilAfterLightingPass(value);
}
bool Camera_get_usePhysicalProperties(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetUsePhysicalProperties();
}
void Camera_set_usePhysicalProperties(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetUsePhysicalProperties(value);
}
void Camera_get_sensorSize_Injected(ScriptingObjectPtr receiver, Vector2f* out)
{
    Camera& self = Self(receiver);
    *out = self.GetSensorSize();
}
void Camera_get_lensShift_Injected(ScriptingObjectPtr receiver, Vector2f* out)
{
    Camera& self = Self(receiver);
    *out = self.GetLensShift();
}
void Camera_set_lensShift_Injected(ScriptingObjectPtr receiver, Vector2f* value)
{
    Camera& self = Self(receiver);
    self.SetLensShift(*value);
}
void Camera_get_rect_Injected(ScriptingObjectPtr receiver, Rectf* out)
{
    Camera& self = Self(receiver);
    *out = self.GetNormalizedViewportRect();
}
void Camera_set_rect_Injected(ScriptingObjectPtr receiver, Rectf* value)
{
    Camera& self = Self(receiver);
    // Goes through CameraSetRect, whereas the getter reads the stored normalized rectangle
    // directly. The pixel rectangle has its own pair of members below.
    CameraSetRect(self, *value);
}
void Camera_get_pixelRect_Injected(ScriptingObjectPtr receiver, Rectf* out)
{
    Camera& self = Self(receiver);
    *out = CameraGetPixelRect(self, false, false);
}
void Camera_set_pixelRect_Injected(ScriptingObjectPtr receiver, Rectf* value)
{
    Camera& self = Self(receiver);
    self.SetPixelRect(*value);
}
int32_t Camera_get_pixelWidth(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetPixelWidth();
}
int32_t Camera_get_pixelHeight(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetPixelHeight();
}
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return ManagedObjectForNative(self.GetTargetTexture());
}
void Camera_set_targetTexture(ScriptingObjectPtr receiver, ScriptingObjectPtr value)
{
    Camera& self = Self(receiver);
    // The receiver is resolved on the line before, so when both objects are bad it is the receiver
    // that is reported.
    CameraSetTargetTexture(self, ObjectArgumentOfClass<RenderTexture>(value));
}
int32_t Camera_get_targetDisplay(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetTargetDisplay();
}
void Camera_set_targetDisplay(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    self.SetTargetDisplay(value);
}
void Camera_get_worldToCameraMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* out)
{
    Camera& self = Self(receiver);
    *out = CameraGetWorldToCameraMatrix(self);
}
void Camera_set_worldToCameraMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* value)
{
    Camera& self = Self(receiver);
    CameraSetWorldToCameraMatrix(self, *value);
}
void Camera_get_projectionMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* out)
{
    Camera& self = Self(receiver);
    *out = CameraGetProjectionMatrix(self);
}
void Camera_set_projectionMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* value)
{
    Camera& self = Self(receiver);
    CameraSetProjectionMatrix(self, *value);
}
void Camera_get_nonJitteredProjectionMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* out)
{
    Camera& self = Self(receiver);
    *out = self.GetNonJitteredProjectionMatrix();
}
void Camera_set_nonJitteredProjectionMatrix_Injected(ScriptingObjectPtr receiver, Matrix4x4f* value)
{
    Camera& self = Self(receiver);
    self.SetNonJitteredProjectionMatrix(*value);
}
bool Camera_get_useJitteredProjectionMatrixForTransparentRendering(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetUseJitteredProjectionForTransparent();
}
void Camera_set_useJitteredProjectionMatrixForTransparentRendering(ScriptingObjectPtr receiver, bool value)
{
    Camera& self = Self(receiver);
    self.SetUseJitteredProjectionForTransparent(value);
}
void Camera_ResetProjectionMatrix(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // Takes no value and has no return; a projection set through the matrix setter above is
    // dropped by this call, not by assigning some special matrix.
    self.ResetProjectionMatrix();
}
void Camera_WorldToScreenPoint_Injected(ScriptingObjectPtr receiver, Vector3f* position, int32_t eye,
                                        Vector3f* out)
{
    // The eye is decoded by EyeOf, so 0 is left, 1 is right and a default of 2 is mono.
    Camera& self = Self(receiver);
    *out = CameraWorldToScreenPoint(self, *position, EyeOf(eye));
}
// Takes no eye, unlike the world-to-screen and ray conversions on either side of it.
void Camera_ScreenToViewportPoint_Injected(ScriptingObjectPtr receiver, Vector3f* position, Vector3f* out)
{
    Camera& self = Self(receiver);
    *out = CameraScreenToViewportPoint(self, *position);
}
// The screen position has two components, so it carries no depth, while the result of
// Camera_WorldToScreenPoint_Injected has three.
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr receiver, Vector2f* position, int32_t eye, Ray* out)
{
    Camera& self = Self(receiver);
    *out = CameraScreenPointToRay(self, *position, EyeOf(eye));
}
ScriptingObjectPtr Camera_RaycastTry_Injected(ScriptingObjectPtr receiver, Ray* ray, float distance,
                                              int32_t layerMask)
{
    Camera& self = Self(receiver);
    // The layer mask is reinterpreted as unsigned, so -1 from managed code sets all 32 bits. The
    // native object found is turned into its managed wrapper before it is returned.
    return ManagedObjectForNative(CameraRaycastTry(self, *ray, distance, uint32_t(layerMask)));
}
ScriptingObjectPtr Camera_RaycastTry2D_Injected(ScriptingObjectPtr receiver, Ray* ray, float distance,
                                                int32_t layerMask)
{
    Camera& self = Self(receiver);
    // Same arguments and mask cast as Camera_RaycastTry_Injected, but a separate 2D query; neither
    // falls back to the other.
    return ManagedObjectForNative(CameraRaycastTry2D(self, *ray, distance, uint32_t(layerMask)));
}
ScriptingObjectPtr Camera_get_main()
{
    // Static, so there is no receiver to check. Nothing is cached here: the search is made again
    // on each read, which matters to scripts that read it in a loop.
    return ManagedObjectForNative(FindMainCamera());
}
ScriptingObjectPtr Camera_get_current()
{
    // Asked of the render manager at the moment of the call, so the answer may differ between two
    // reads.
    return ManagedObjectForNative(GetRenderManager().GetCurrentCamera());
}
bool Camera_get_stereoEnabled(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetStereoEnabled();
}
float Camera_get_stereoSeparation(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetStereoSeparation();
}
void Camera_set_stereoSeparation(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetStereoSeparation(value);
}
float Camera_get_stereoConvergence(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetStereoConvergence();
}
void Camera_set_stereoConvergence(ScriptingObjectPtr receiver, float value)
{
    Camera& self = Self(receiver);
    self.SetStereoConvergence(value);
}
int32_t Camera_get_stereoTargetEye(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return self.GetTargetEye();
}
void Camera_set_stereoTargetEye(ScriptingObjectPtr receiver, int32_t value)
{
    Camera& self = Self(receiver);
    self.SetTargetEye(value);
}
int32_t Camera_get_stereoActiveEye(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    return StereoActiveEye(self);
}
void Camera_GetStereoNonJitteredProjectionMatrix_Injected(ScriptingObjectPtr receiver, int32_t eye,
                                                          Matrix4x4f* out)
{
    // Decoded by StereoEyeOf, so a mono value of 2 yields the left eye's matrix and no error.
    Camera& self = Self(receiver);
    *out = self.GetStereoNonJitteredProjectionMatrix(StereoEyeOf(eye));
}
void Camera_CopyStereoDeviceProjectionMatrixToNonJittered(ScriptingObjectPtr receiver, int32_t eye)
{
    Camera& self = Self(receiver);
    self.CopyStereoDeviceProjectionMatrixToNonJittered(StereoEyeOf(eye));
}
void Camera_SetStereoProjectionMatrix_Injected(ScriptingObjectPtr receiver, int32_t eye, Matrix4x4f* value)
{
    Camera& self = Self(receiver);
    // Unqualified, this is the helper in this file with its stereo test. Calling the camera's
    // method of the same name directly would lose the logged refusal.
    SetStereoProjectionMatrix(self, StereoEyeOf(eye), *value);
}
void Camera_ResetStereoProjectionMatrices(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    self.ResetStereoProjectionMatrices();
}
int32_t Camera_GetAllCamerasCount()
{
    // The same count GetAllCameras uses to limit its work, so a managed caller can size its array
    // by it. If cameras come or go before the array is filled, the minimum taken there still keeps
    // the writes inside the array.
    return static_cast<int32_t>(GetRenderManager().GetCameraCount());
}
int32_t Camera_GetAllCamerasImpl(ScriptingArrayPtr cameras)
{
    return GetAllCameras(cameras);
}
void Camera_RenderWithShader(ScriptingObjectPtr receiver, ScriptingObjectPtr shader, ScriptingStringPtr tag)
{
    Camera& self = Self(receiver);
    RenderWithShader(self, shader, tag);
}
void Camera_CopyFrom(ScriptingObjectPtr receiver, ScriptingObjectPtr other)
{
    Camera& self = Self(receiver);
    CameraCopyFrom(self, ObjectArgumentOfClass<Camera>(other));
}
bool Camera_RenderToCubemapImpl(ScriptingObjectPtr receiver, ScriptingObjectPtr cubemap, int32_t faceMask)
{
    Camera& self = Self(receiver);
    // This variant takes a Cubemap and leaves the options at their defaults. The eye variant below
    // differs in both respects.
    return CameraRenderToCubemap(self, ObjectArgumentOfClass<Cubemap>(cubemap), faceMask,
                                 CubemapRenderOptions());
}
bool Camera_RenderToCubemapEyeImpl(ScriptingObjectPtr receiver, ScriptingObjectPtr cubemap, int32_t faceMask,
                                   int32_t eye)
{
    Camera& self = Self(receiver);
    // Starts from the defaults and changes the eye alone, so any other option matches the plain
    // cubemap variant.
    CubemapRenderOptions options;
    // MonoOrStereoscopicEye: 0 left, 1 right, anything else mono.
    options.eye = eye == 0   ? kCubemapRenderLeftEye
                  : eye == 1 ? kCubemapRenderRightEye
                             : kCubemapRenderMonoEye;
    // Despite the parameter's name, the target must be a RenderTexture here and not a Cubemap.
    return CameraRenderToCubemap(self, ObjectArgumentOfClass<RenderTexture>(cubemap), faceMask, options);
}
void Camera_AddCommandBufferImpl(ScriptingObjectPtr receiver, int32_t event, ScriptingObjectPtr buffer)
{
    Camera& self = Self(receiver);
    // CommandBufferArgumentOrThrow gives a reference, so its address is never null. A bad buffer
    // raises before AddCommandBuffer runs and leaves the camera's list as it was.
    self.AddCommandBuffer(event, &CommandBufferArgumentOrThrow(buffer));
}
void Camera_RemoveCommandBufferImpl(ScriptingObjectPtr receiver, int32_t event, ScriptingObjectPtr buffer)
{
    Camera& self = Self(receiver);
    // The native buffer's address is passed, not the managed wrapper, in the same form in which it
    // was added.
    self.RemoveCommandBuffer(event, &CommandBufferArgumentOrThrow(buffer));
}
void Camera_RemoveCommandBuffers(ScriptingObjectPtr receiver, int32_t event)
{
    Camera& self = Self(receiver);
    self.RemoveCommandBuffers(event);
}
void Camera_RemoveAllCommandBuffers(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    self.RemoveAllCommandBuffers();
}
ScriptingArrayPtr Camera_GetCommandBuffers(ScriptingObjectPtr receiver, int32_t event)
{
    Camera& self = Self(receiver);
    // The camera's buffers for this one event are converted to a managed array for the caller.
    return NewManagedCommandBufferArray(self.GetCommandBuffers(event));
}
int32_t Camera_get_commandBufferCount(ScriptingObjectPtr receiver)
{
    Camera& self = Self(receiver);
    // Takes no event, unlike Camera_GetCommandBuffers; the native count is narrowed to the signed
    // integer that managed code expects.
    return static_cast<int32_t>(self.GetCommandBufferCount());
}
} // namespace

// Has to be defined before the include that follows it. Both stay at the end of the file because
// the functions above have internal linkage: only this translation unit can name them, and only
// after their definitions.
#define SCRIPTING_MEMBERS_ENTRIES Camera
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.members.inc"
