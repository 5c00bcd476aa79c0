#pragma once
// Camera stacks: neighbouring cameras of one render-manager list that draw into the same place
// (same viewport, target texture, target surfaces and stereo setting) are grouped into a stack, and
// the stack decides once where its cameras draw: straight into the back buffer or the target, or
// into an intermediate texture that the last camera's image filters resolve into the final target.
//
// While a stack renders, the render manager points at its CameraStackState: which texture the
// current camera draws into, where its image-filter output goes, and the built-in temporary
// textures the render loops ask for by type (shared by every camera of the stack, returned to the
// temporary pool when the stack ends). A camera rendered on its own gets a one-camera state through
// CameraSingleStackScope.
//
// A stereo stack (its cameras draw through the VR device) draws into the device's eye texture for
// the state's eye, directly (type 4) or through an intermediate eye texture that the last camera
// resolves into it (type 3); without a device every stereo query gives the mono answer.
//
// Ownership: a state owns its built-in slots and its intermediate holder between Begin (or
// InitForCamera) and ReleaseBuiltins; the textures themselves belong to the temporary pool
// (RenderBufferManager). Threads: main thread only.

#include <cstdint>

#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;
struct RenderTextureDescriptor;

inline constexpr int kCameraStackColorSurfaceCount = 8;
inline constexpr int kBuiltinRenderTextureTypeCount = 20;

// Built-in texture types answered without a slot.
inline constexpr int kBuiltinRenderTextureActive = 1;
inline constexpr int kBuiltinRenderTextureCurrentTarget = 2;
inline constexpr int kBuiltinRenderTextureDepth = 3;
inline constexpr int kBuiltinRenderTextureDepthNormals = 4;

// Where the cameras of a stack draw.
enum class CameraStackTargetType : int32_t
{
    kIntermediate = 0,       // an intermediate texture; the last camera resolves into the final target
    kDirectTarget = 1,       // the key's target texture or target surfaces
    kBackBuffer = 2,         // the back buffer
    kStereoIntermediate = 3, // an intermediate eye texture; the last camera resolves into the eye texture
    kStereoDirect = 4,       // the VR device's eye texture
    kStereoMSAAIntermediate = 5,
};

// What decides whether two neighbouring cameras share a stack.
struct CameraStackKey
{
    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorSurfaces[kCameraStackColorSurfaceCount] = {};
    RenderSurfaceBase* depthSurface = nullptr;
    // Colour surfaces that are set and are not the device's back buffer (not compared).
    int32_t offscreenColorSurfaceCount = 0;
    bool stereo = false;
    int32_t singlePassMode = 0; // not compared
};

// Viewports equal component by component, the same target texture and surfaces, equal stereo flags.
bool CameraStackKeysEqual(const CameraStackKey& a, const CameraStackKey& b);
CameraStackKey MakeCameraStackKey(const Camera& camera);

struct CameraStack
{
    dynamic_array<int32_t> cameras{kMemDynamicArray}; // instance IDs in list order
    CameraStackKey key;
    bool intermediate = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool commandBuffers = false;
};

// Groups the active and enabled cameras of `cameras` (instance IDs in render order; IDs that no
// longer resolve are skipped) into runs of neighbouring cameras with equal keys.
void BuildCameraStacks(const dynamic_array<int32_t>& cameras, dynamic_array<CameraStack>& stacks);
// The same over `count` IDs; the stacks `stacks` holds are reused in place (their storage kept).
void BuildCameraStacks(const int32_t* cameras, size_t count, dynamic_array<CameraStack>& stacks);

struct CameraStackState
{
    RenderTexture* builtins[kBuiltinRenderTextureTypeCount] = {};
    StereoRenderTexture intermediateHolder;
    CameraStackTargetType targetType = CameraStackTargetType::kIntermediate;
    Camera* currentCamera = nullptr;
    Camera* firstCamera = nullptr;
    Camera* lastCamera = nullptr;
    Camera* leftEyeEndCamera = nullptr;
    Camera* rightEyeEndCamera = nullptr;
    CameraStackKey key;
    int32_t eye = 0;
    bool intermediate = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool firstStack = false;
    bool commandBuffers = false;
};

void CameraStackStateInit(CameraStackState& state);
void CameraStackStateBegin(CameraStackState& state, const CameraStack& stack, bool firstStack);
// After a stack's cameras: the state's eye goes back to the left eye for the next stack.
void CameraStackStateEndForVR(CameraStackState& state);
// Returns every built-in slot and the intermediate holder to the temporary pool.
void CameraStackStateReleaseBuiltins(CameraStackState& state);
// The one-camera state of a standalone render; sets the camera's current target texture.
void CameraStackStateInitForCamera(CameraStackState& state, Camera& camera);

// The texture the current camera draws into (null: the back buffer); allocates the intermediate
// holder on first request for the intermediate types.
RenderTexture* CameraStackStateGetCurrentTarget(CameraStackState& state);
// Where the current camera drew, and where its image-filter output must go.
RenderTexture* CameraStackStateGetCameraTarget(const CameraStackState& state);
RenderTexture* CameraStackStateGetFinalTarget(const CameraStackState& state);
// Null for the back buffer, else the current camera's target texture (the eye texture in stereo).
RenderTexture* CameraStackStateGetFinalDestination(const CameraStackState& state);
bool CameraStackStateIsLastCamera(const CameraStackState& state);
inline Camera* CameraStackStateGetCurrentCamera(const CameraStackState& state)
{
    return state.currentCamera;
}
inline void CameraStackStateSetCurrentCamera(CameraStackState& state, Camera* camera)
{
    state.currentCamera = camera;
}
inline void CameraStackStateSetEye(CameraStackState& state, int32_t eye)
{
    state.eye = eye;
}
// The render-texture destruction path gives null when the destroyed texture is the current target.
void CameraStackStateSetTargetTexture(CameraStackState& state, RenderTexture* texture);
// Whether the state's textures follow the dynamic-resolution scale.
bool CameraStackStateUsesDynamicScaling(const CameraStackState& state);
// The intermediate texture's description (target type 0).
RenderTextureDescriptor CameraStackStateIntermediateDescriptor(const CameraStackState& state);
// The stereo intermediate's: the eye texture's size over the viewport, its VR usage, depth and
// dimension (the non-stereo description without a VR device).
RenderTextureDescriptor CameraStackStateStereoIntermediateDescriptor(const CameraStackState& state);

// The state's built-in texture of `type`, created from the pool on first request in the stack.
// Type 1 is the active render texture and never fills a slot; a width or height of -1 is the
// current camera's pixel size. A failed request logs a warning and keeps null in the slot.
RenderTexture* CreateTemporaryBuiltinRenderTexture(CameraStackState& state, int type, int width, int height,
                                                   int depthFormat, int colorFormat, uint32_t flags,
                                                   int antiAliasing);
// The texture behind a built-in texture identifier while the camera renders.
RenderTexture* CameraGetBuiltinRenderTexture(const Camera& camera, int type);

// The camera's rendering path after the tier default and the deferred fall-backs.
int CameraGetActualRenderingPath(const Camera& camera);
// Copies the final target's earlier contents into the camera's current target texture.
void CameraCopyTargetToIntermediate(Camera& camera);

// What the render manager keeps about the walk: the current camera and the current stack state.
// The render manager installs its own; without it a process-wide pair is used.
struct CameraStackRenderManagerHooks
{
    Camera* (*getCurrentCamera)() = nullptr;
    void (*setCurrentCamera)(Camera* camera) = nullptr;
    CameraStackState* (*getCurrentStackState)() = nullptr;
    void (*setCurrentStackState)(CameraStackState* state) = nullptr;
};
// Null puts back the process-wide pair.
void SetCameraStackRenderManagerHooks(const CameraStackRenderManagerHooks* hooks);
Camera* GetCurrentRenderCamera();
void SetCurrentRenderCamera(Camera* camera);
CameraStackState* GetCurrentCameraStackState();
void SetCurrentCameraStackState(CameraStackState* state);

// A one-camera stack for a standalone or cubemap render: the camera and a fresh state are current
// for the scope; the saved camera and state come back at its end, the built-ins released.
class CameraSingleStackScope
{
public:
    explicit CameraSingleStackScope(Camera& camera);
    ~CameraSingleStackScope();
    CameraSingleStackScope(const CameraSingleStackScope&) = delete;
    CameraSingleStackScope& operator=(const CameraSingleStackScope&) = delete;

    CameraStackState& GetState() { return m_State; }

private:
    CameraStackState m_State;
    Camera* m_SavedCamera = nullptr;
    CameraStackState* m_SavedState = nullptr;
};
