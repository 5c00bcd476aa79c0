#pragma once
// The small records, modes and constants the camera and its callers share: projection mode, clear
// flags, camera kinds, eyes, render events and callbacks, the saved matrix state and the matrices a
// render is set up with. Plain values; any thread may copy them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class CameraGrabMap;

// A layer mask's stored form: a "BitField" holding "m_Bits".
inline constexpr uint32_t kCullingMaskBitsMetaFlags = 0x400001;
struct StoredBitField
{
    uint32_t& bits;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bits, "m_Bits", kCullingMaskBitsMetaFlags);
    }
};

inline constexpr int kCameraMaxColorBuffers = 8;
inline constexpr int kCameraLayerCount = 32;
inline constexpr int kCameraRenderEventCount = 25;

inline constexpr Matrix4x4f kCameraIdentityMatrix{
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// Limits of the field of view in degrees.
inline constexpr float kCameraMinFieldOfView = 1e-5f;
inline constexpr float kCameraMaxFieldOfView = 179.0f;
// Smallest perspective near distance and the least gap between near and far.
inline constexpr float kCameraMinNearClip = 0.01f;
inline constexpr float kCameraMinClipGap = 0.01f;

// Where the projection comes from (stored as an int).
enum class CameraProjectionMode : int32_t
{
    kCustom = 0,   // an explicit matrix
    kImplicit = 1, // from the field of view or the orthographic size
    kPhysical = 2, // from the sensor and the focal length
};

enum class CameraClearFlags : uint32_t
{
    kSkybox = 1,
    kSolidColor = 2,
    kDepth = 3,
    kNothing = 4,
};

enum class CameraType : int32_t
{
    kGame = 1,
    kSceneView = 2,
    kPreview = 4,
    kVR = 8,
    kReflection = 16,
};

enum class CameraEye : int32_t
{
    kLeft = 0,
    kRight = 1,
};

// Bits of the depth texture mode.
inline constexpr uint32_t kCameraDepthTextureModeDepth = 1;
inline constexpr uint32_t kCameraDepthTextureModeDepthNormals = 2;
inline constexpr uint32_t kCameraDepthTextureModeMotionVectors = 4;

// The points in a camera's render where other components' callbacks run.
enum class CameraRenderEvent : int32_t
{
    kBeforeCulling = 0,
    kBeforeRendering = 1,
    kAfterRendering = 2,
    kImageEffects = 3,
};

using CameraRenderCallbackFunction = void (*)(Camera& camera, void* object);

struct CameraRenderCallback
{
    CameraRenderCallbackFunction function = nullptr;
    void* object = nullptr;
    CameraRenderEvent event = CameraRenderEvent::kBeforeCulling;

    friend bool operator==(const CameraRenderCallback&, const CameraRenderCallback&) = default;
};

// The render-loop context and image-effect lists a camera keeps between its renders; the render
// loops own what it points to. `grabs` is the grab record of the command buffers' grab passes in the
// current rendering (made on first use, destroyed when the rendering's resources are released).
struct CameraRenderLoopData
{
    void* renderLoop = nullptr;
    void* imageEffects = nullptr;
    CameraGrabMap* grabs = nullptr;
};

// What CameraSaveMatrices keeps.
struct CameraMatrixState
{
    Matrix4x4f worldToCamera = kCameraIdentityMatrix;
    Matrix4x4f projection = kCameraIdentityMatrix;
    Matrix4x4f skyboxProjection = kCameraIdentityMatrix;
    bool implicitWorldToCamera = true;
    CameraProjectionMode projectionMode = CameraProjectionMode::kImplicit;
    bool implicitSkyboxProjection = true;
};

// The matrices one render of a camera is set up with.
struct CameraRenderMatrices
{
    Matrix4x4f view = kCameraIdentityMatrix;
    Matrix4x4f projection = kCameraIdentityMatrix;
    Vector3f position{0.0f, 0.0f, 0.0f};
    float stereoSeparation = 0.0f;
};

// Flags of a render setup.
enum CameraRenderFlags : uint32_t
{
    kCameraRenderFlagNone = 0,
    kCameraRenderFlagSetupViewport = 4,
};

// A field of view within kCameraMinFieldOfView..kCameraMaxFieldOfView; NaN gives the minimum.
inline float CameraClampFieldOfView(float degrees)
{
    if (!(degrees >= kCameraMinFieldOfView))
        return kCameraMinFieldOfView;
    return degrees < kCameraMaxFieldOfView ? degrees : kCameraMaxFieldOfView;
}

// The device's built-in vectors and matrices a camera writes (indices into BuiltinShaderParamValues,
// named in BuiltinShaderParams.cpp's tables).
enum CameraBuiltinVector : int
{
    kCameraBuiltinWorldSpaceCameraPos = 36,
    kCameraBuiltinProjectionParams = 38,
    kCameraBuiltinScreenParams = 39,
    kCameraBuiltinZBufferParams = 40,
    kCameraBuiltinOrthoParams = 41,
    kCameraBuiltinWorldClipPlanes0 = 89,
    kCameraBuiltinHalfStereoSeparation = 119,
};
enum CameraBuiltinMatrix : int
{
    kCameraBuiltinWorldToCamera = 4,
    kCameraBuiltinCameraToWorld = 5,
    kCameraBuiltinCameraProjection = 16,
    kCameraBuiltinCameraInvProjection = 17,
};

// The depth values shaders see: near and far, 1/far (1 for a far of 0) and the depth-buffer
// linearisation vector (with r = far/near, r = far for a near of 0): (1 - r, r, (1 - r)/far, r/far),
// or with a reversed depth buffer (r - 1, 1, (r - 1)/far, 1/far).
struct CameraDepthParams
{
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float inverseFar = 1.0f;
    Vector4f zBufferParams{0.0f, 0.0f, 0.0f, 0.0f};
};
CameraDepthParams ComputeCameraDepthParams(float nearDistance, float farDistance, bool reversedDepth);
// (w, h, 1 + 1/w, 1 + 1/h) of the pixel rectangle.
Vector4f ComputeCameraScreenParams(float width, float height);
// (size x aspect, size, 0, 1 for an orthographic projection else 0).
Vector4f ComputeCameraOrthoParams(float orthographicSize, float aspect, const Matrix4x4f& projection);
