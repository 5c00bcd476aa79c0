/*
 * Groups neighbouring cameras that share a key into stacks, picks one target type per stack, and
 * answers from a CameraStackState which texture a camera draws into and where its filtered output
 * goes. BuildCameraStacks gathers the cameras' needs into flags; CameraStackStateBegin, or
 * CameraStackStateInitForCamera for a lone camera, copies or derives them and lets
 * ComputeTargetType decide. The intermediate texture is allocated by the first
 * CameraStackStateGetCurrentTarget call that needs it, so the const target queries rely on that
 * call having come first. For stereo stacks CameraStackStateEndForVR has to run before
 * CameraStackStateReleaseBuiltins, which empties the holder it resolves from. The current camera
 * and state are kept in g_Walk unless hooks replace it.
 */
#include "Runtime/Camera/Component/CameraStack.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraStackFormats.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kIntermediateFlags = 0x86;
// The two stereo sets differ only in bit 0x80, the same bit that is tested on the eye texture's
// flags when one of them is chosen.
constexpr uint32_t kStereoMSAAFlags = 0x106;
constexpr uint32_t kStereoMSAAFlagsBottomOrigin = 0x186;

// Filters in either list count, because both need a texture to read from; a true result marks the
// whole stack as needing an intermediate.
bool CameraHasImageFilters(Camera& camera)
{
    const ImageFilterSet& filters = camera.GetImageFilters();
    return !filters.opaqueImageFilters.empty() || !filters.final.empty();
}

bool CameraHasCommandBuffers(Camera& camera)
{
    return camera.GetRenderEvents().GetTotalCount() != 0;
}

// Paths 2 and 3 each have their own capability check in CameraGetActualRenderingPath, which should
// run first so that an unsupported path is not taken for a deferred one.
bool IsDeferredPath(int path)
{
    return path == 2 || path == 3;
}

// Both the camera's permission and the device capability are needed, so on a device without
// support the flag stays false for each camera.
bool CameraDynamicResolution(const Camera& camera)
{
    return camera.GetAllowDynamicResolution() && GetGraphicsCaps().hasDynamicResolution;
}

// Halves go towards positive infinity, unlike std::round: 2.5 gives 3, but -2.5 gives -2. The
// floor keeps the rule the same on both sides of zero.
int RoundHalfUp(float value)
{
    return int(std::floor(value + 0.5f));
}

// The pool's -1 sentinel: the current camera's pixel size, else the back buffer's.
void ResolveCameraSize(const CameraStackState& state, int& width, int& height)
{
    // Each dimension is resolved on its own: 256 by -1 keeps the 256 and takes just the height
    // from the camera. Values other than -1 pass through unchanged.
    if (width != -1 && height != -1)
        return;
    // Before the walk has set a current camera, the stack's first camera stands in for it.
    const Camera* camera = state.currentCamera != nullptr ? state.currentCamera : state.firstCamera;
    int cameraWidth = 0, cameraHeight = 0;
    if (camera != nullptr)
    {
        cameraWidth = camera->GetPixelWidth();
        cameraHeight = camera->GetPixelHeight();
    }
    else if (IsGfxDeviceCreated())
    {
        if (const RenderSurfaceBase* backBuffer = GetGfxDevice().GetBackBufferColorSurface())
        {
            cameraWidth = backBuffer->width;
            cameraHeight = backBuffer->height;
        }
    }
    // A camera of no size still gets a one-pixel target: the temporary pool would read a size below 1
    // as relative to the current camera.
    if (width == -1)
        width = std::max(cameraWidth, 1);
    if (height == -1)
        height = std::max(cameraHeight, 1);
}

// The VR device's eye texture for an eye this frame; null without a device or its textures.
RenderTexture* VREyeTexture(int32_t eye)
{
    // Null covers two cases, no device and a device with no texture for this eye; StereoTargetType
    // treats both as a reason for an intermediate.
    const IVRDevice* vr = GetVRDevice();
    return vr != nullptr ? vr->GetEyeTexture(eye) : nullptr;
}

// A stereo stack draws straight into the eye texture unless something has to come between: a
// partial viewport, no eye texture, image filters or a forced intermediate, HDR, deferred shading,
// command buffers, or a stack after the first (which must keep what the first drew).
CameraStackTargetType StereoTargetType(const CameraStackState& state)
{
    const Rectf& viewport = state.key.viewport;
    // The tolerance absorbs float error in a viewport that is meant to be full, which would
    // otherwise cost an intermediate texture and a resolve.
    constexpr float kTolerance = 1e-6f;
    const bool fullViewport = std::fabs(viewport.x) <= kTolerance && std::fabs(viewport.y) <= kTolerance &&
                              std::fabs(viewport.width - 1.0f) <= kTolerance &&
                              std::fabs(viewport.height - 1.0f) <= kTolerance;
    if (!fullViewport || VREyeTexture(0) == nullptr)
        return CameraStackTargetType::kStereoIntermediate;
    if (state.intermediate || state.hdr || state.deferred || state.commandBuffers || !state.firstStack)
        return CameraStackTargetType::kStereoIntermediate;
    // From here on nothing has to come between the stack and the eye, so the one open question is
    // where multisampling takes place.
    if (!state.msaa)
        return CameraStackTargetType::kStereoDirect;
    // A multisampled stack draws into the eye textures when the graphics device can multisample
    // their kind of texture; otherwise into its own multisampled eye textures, resolved into the
    // eyes after the stack.
    RenderTextureDescriptor eye;
    const IVRDevice* vr = GetVRDevice();
    if (vr == nullptr || !vr->GetEyeTextureDescriptor(eye))
        return CameraStackTargetType::kStereoDirect;
    // An installed override replaces the device's own capabilities entirely; the two are not
    // merged.
    const RenderTextureCaps* forced = RenderTexture::GetCapsOverride();
    const RenderTextureCaps caps = forced != nullptr ? *forced : GetRenderTextureCaps(GetGraphicsCaps());
    // Array eye textures have their own multisampling capability, so a device can support plain 2D
    // eyes and still need the separate multisampled eyes here.
    if (eye.dimension == kTexDim2DArray)
        return caps.hasMSAA2DArray ? CameraStackTargetType::kStereoDirect
                                   : CameraStackTargetType::kStereoMSAAIntermediate;
    if (eye.dimension == kTexDim2D)
        return caps.hasMSAA ? CameraStackTargetType::kStereoDirect : CameraStackTargetType::kStereoMSAAIntermediate;
    return CameraStackTargetType::kStereoDirect;
}

// Reads just the key and the flags of the state, plus the VR device and capabilities, so those
// fields must be filled before the call. Stereo is decided first and ignores the key's target
// texture.
CameraStackTargetType ComputeTargetType(const CameraStackState& state)
{
    if (state.key.stereo)
        return StereoTargetType(state);
    if (const RenderTexture* texture = state.key.targetTexture)
    {
        const int format = texture->GetDescriptor().colorFormat;
        const bool depthOnly = format == kRTFormatDepth || format == kRTFormatShadowmap;
        // HDR cameras drawing into a low-range colour target need an HDR texture in between, or
        // bright values would be lost before the filters see them. Depth and shadow-map targets
        // hold no colour to preserve, so they are drawn into directly.
        if (!IsHDRRenderTextureFormat(format) && format != kRTFormatDefaultHDR && !depthOnly && state.hdr)
            return CameraStackTargetType::kIntermediate;
        // A deferred stack does not render multisampled, so a target with two or more samples gets
        // an intermediate.
        if (state.deferred && texture->GetDescriptor().antiAliasing >= 2)
            return CameraStackTargetType::kIntermediate;
        return CameraStackTargetType::kDirectTarget;
    }
    // Deferred stacks come here even with offscreen surfaces set, and then take the intermediate.
    // A forward stack with at least one offscreen colour surface skips the block and draws
    // straight into its surfaces.
    if (state.deferred || state.key.offscreenColorSurfaceCount == 0)
    {
        if (state.intermediate || state.hdr || state.deferred || state.dynamicResolution)
            return CameraStackTargetType::kIntermediate;
        return CameraStackTargetType::kBackBuffer;
    }
    return CameraStackTargetType::kDirectTarget;
}

// Stacks store instance IDs, so a camera destroyed since the stack was built resolves to null
// instead of leaving a dangling pointer. The type test guards the cast, since an ID can name
// another kind of object.
Camera* ResolveCamera(int32_t instanceID)
{
    Object* object = InstanceIDMapFind(instanceID);
    return object != nullptr && object->Is<Camera>() ? static_cast<Camera*>(object) : nullptr;
}

// The process-wide walk state used while the render manager has installed none of its own.
struct WalkState
{
    Camera* camera = nullptr;
    CameraStackState* state = nullptr;
};
WalkState g_Walk;
CameraStackRenderManagerHooks g_Hooks;
} // namespace

bool CameraStackKeysEqual(const CameraStackKey& a, const CameraStackKey& b)
{
    // The comparison is exact, with no tolerance: widths of 0.5 and 0.5000001 put two cameras into
    // different stacks.
    if (!(a.viewport.x == b.viewport.x && a.viewport.y == b.viewport.y &&
          a.viewport.width == b.viewport.width && a.viewport.height == b.viewport.height))
        return false;
    if (a.targetTexture != b.targetTexture || a.depthSurface != b.depthSurface || a.stereo != b.stereo)
        return false;
    for (int i = 0; i < kCameraStackColorSurfaceCount; ++i)
        if (a.colorSurfaces[i] != b.colorSurfaces[i])
            return false;
    return true;
}

CameraStackKey MakeCameraStackKey(const Camera& camera)
{
    CameraStackKey key;
    key.viewport = camera.GetNormalizedViewportRect();
    key.targetTexture = camera.GetTargetTexture();
    const RenderSurfaceBase* backBuffer =
        IsGfxDeviceCreated() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    for (int i = 0; i < kCameraStackColorSurfaceCount; ++i)
    {
        key.colorSurfaces[i] = camera.GetTargetColorBuffer(i);
        // A surface counts as offscreen only if it is neither the device's current back buffer nor
        // flagged as one. Without a device the pointer test excludes nothing and the flag alone
        // decides.
        if (key.colorSurfaces[i] != nullptr && key.colorSurfaces[i] != backBuffer &&
            !key.colorSurfaces[i]->isBackBuffer)
            ++key.offscreenColorSurfaceCount;
    }
    key.depthSurface = camera.GetTargetDepthBuffer();
    key.stereo = camera.GetStereoEnabled();
    key.singlePassMode = 0;
    return key;
}

// The result can differ from the path set on the camera: -1 takes the tier's path, and a deferred
// path drops to 1 when it cannot be used. Stack flags are built from this result, so a camera that
// fell back does not make its stack deferred.
int CameraGetActualRenderingPath(const Camera& camera)
{
    int path = camera.GetRenderingPath();
    if (path == -1)
        path = GetCurrentTierGraphicsSettings().renderingPath;
    if (!IsDeferredPath(path))
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = path == 2 ? caps.hasPrePassRenderLoop : caps.hasDeferredRenderLoop;
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // Orthographic cameras, and projections with a non-zero element 2 or 6, fall back even where
    // the device supports the path.
    if (!supported || camera.GetOrthographic() || projection[2] != 0.0f || projection[6] != 0.0f)
        return 1;
    return path;
}

void BuildCameraStacks(const dynamic_array<int32_t>& cameras, dynamic_array<CameraStack>& stacks)
{
    BuildCameraStacks(cameras.data(), cameras.size(), stacks);
}

void BuildCameraStacks(const int32_t* cameras, size_t count, dynamic_array<CameraStack>& stacks)
{
    // The stacks already in `stacks` are filled again in place, so that a walk that builds the same
    // stacks every frame keeps their camera lists' storage.
    size_t used = 0;
    // Holds a meaningful key only once a stack has been started; the test of used below keeps the
    // default key from being compared.
    CameraStackKey previous;
    for (size_t c = 0; c < count; ++c)
    {
        Camera* camera = ResolveCamera(cameras[c]);
        // Skipped cameras leave previous untouched, so a disabled camera between two with equal
        // keys does not split their stack.
        if (camera == nullptr || !camera->IsActiveAndEnabled())
            continue;
        const CameraStackKey key = MakeCameraStackKey(*camera);
        // Only neighbours are merged, which preserves drawing order: cameras with keys X, X, Y, X
        // give three stacks, of two, one and one cameras.
        if (used == 0 || !CameraStackKeysEqual(previous, key))
        {
            // If the array cannot grow, the walk ends here and the stacks built so far are still
            // trimmed and finished below.
            if (used == stacks.size() && !stacks.resize(used + 1))
                break;
            CameraStack& fresh = stacks[used++];
            fresh.cameras.resize(0);
            // A reused element still carries last frame's flags, and since the lines below only
            // ever add to them, they must be cleared first.
            fresh.intermediate = fresh.hdr = fresh.deferred = fresh.msaa = false;
            fresh.dynamicResolution = fresh.commandBuffers = false;
        }
        CameraStack& stack = stacks[used - 1];
        stack.cameras.push_back(camera->GetInstanceID());
        // Flags are joined over the stack because its cameras share one target: a single camera
        // with filters or HDR settles it for all of them.
        stack.intermediate |= CameraHasImageFilters(*camera) || camera->GetForceIntoRT();
        stack.hdr |= camera->GetAllowHDR();
        stack.deferred |= IsDeferredPath(CameraGetActualRenderingPath(*camera));
        stack.msaa |= camera->GetAllowMSAA();
        stack.dynamicResolution |= CameraDynamicResolution(*camera);
        stack.commandBuffers |= CameraHasCommandBuffers(*camera);
        stack.key = key;
        previous = key;
    }
    // Drops stacks left over from a longer earlier walk, so that the loop below sees just the ones
    // filled now.
    stacks.resize(used);
    if (used == 0)
        return;
    const int samples = GetQualityMSAASamples();
    const bool tierHDR = GetCurrentTierGraphicsSettings().useHDR;
    for (CameraStack& stack : stacks)
    {
        // This waits until all cameras are in, because a deferred camera at the end of a stack
        // also turns off multisampling for the forward cameras before it.
        if (stack.deferred || samples < 2)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
    }
}

void CameraStackStateInit(CameraStackState& state)
{
    for (RenderTexture*& slot : state.builtins)
        slot = nullptr;
    // A state used again gives back what its last stack held.
    if (!state.intermediateHolder.IsEmpty())
        state.intermediateHolder.Release();
    state.targetType = CameraStackTargetType::kIntermediate;
    state.currentCamera = state.firstCamera = state.lastCamera = nullptr;
    state.leftEyeEndCamera = state.rightEyeEndCamera = nullptr;
    state.key = CameraStackKey();
    state.eye = 0;
    state.intermediate = state.hdr = state.deferred = state.msaa = false;
    state.dynamicResolution = state.firstStack = state.commandBuffers = false;
}

// Prepares the state for one stack. It leaves the current camera, the eye, the built-in slots and
// the holder alone; the walk sets the current camera as it goes through the stack.
void CameraStackStateBegin(CameraStackState& state, const CameraStack& stack, bool firstStack)
{
    state.intermediate = stack.intermediate;
    state.hdr = stack.hdr;
    state.deferred = stack.deferred;
    state.msaa = stack.msaa;
    state.dynamicResolution = stack.dynamicResolution;
    state.commandBuffers = stack.commandBuffers;
    state.key = stack.key;
    state.firstStack = firstStack;
    state.leftEyeEndCamera = state.rightEyeEndCamera = nullptr;
    Camera* last = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.back());
    if (last != nullptr)
    {
        // Target eye 1 makes the last camera the end of the left eye, 2 the end of the right; any
        // other value leaves both ends null.
        if (last->GetTargetEye() == 2)
            state.rightEyeEndCamera = last;
        else if (last->GetTargetEye() == 1)
            state.leftEyeEndCamera = last;
        // Two closing cameras can split the eyes between them. With a left camera followed by a
        // right one, the right is last and the stereo camera before it becomes the left end, so
        // that its output also reaches the eye texture although it is not the last camera.
        if (stack.cameras.size() >= 2)
        {
            Camera* previous = ResolveCamera(stack.cameras[stack.cameras.size() - 2]);
            if (previous != nullptr && previous->GetStereoEnabled() && state.leftEyeEndCamera == last)
                state.rightEyeEndCamera = previous;
            else if (previous != nullptr && previous->GetStereoEnabled() && state.rightEyeEndCamera == last)
                state.leftEyeEndCamera = previous;
        }
    }
    // Has to follow the copying of key and flags above, from which the type is worked out.
    state.targetType = ComputeTargetType(state);
    state.firstCamera = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.front());
    state.lastCamera = last;
}

void CameraStackStateEndForVR(CameraStackState& state)
{
    // The stack's own multisampled eyes go into the device's eye textures once both are drawn.
    if (state.targetType == CameraStackTargetType::kStereoMSAAIntermediate && !state.intermediateHolder.IsEmpty())
    {
        if (IVRDevice* vr = GetVRDevice())
        {
            RenderTexture* const eyes[2] = {state.intermediateHolder.GetEye(0), state.intermediateHolder.GetEye(1)};
            vr->ResolveStackEyes(eyes);
        }
    }
    // The eyes of the stack are drawn: the next stack starts again at the left eye.
    state.eye = 0;
}

// Slots are cleared even when the pool is already gone, so a second call finds nothing to return
// and no texture goes back twice.
void CameraStackStateReleaseBuiltins(CameraStackState& state)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (RenderTexture*& slot : state.builtins)
    {
        if (slot != nullptr && pool != nullptr)
            pool->ReleaseTemporary(slot);
        slot = nullptr;
    }
    if (!state.intermediateHolder.IsEmpty())
        state.intermediateHolder.Release();
}

// Applies to one camera the rules that BuildCameraStacks and CameraStackStateBegin apply to a
// stack. The state is expected to come from CameraStackStateInit, since the eye, the slots and the
// holder are used as they are.
void CameraStackStateInitForCamera(CameraStackState& state, Camera& camera)
{
    // Counts as the first stack, so a stereo camera on its own may still draw directly into the
    // eye texture.
    state.firstStack = true;
    state.intermediate = CameraHasImageFilters(camera) || camera.GetForceIntoRT();
    state.hdr = camera.GetAllowHDR() && GetCurrentTierGraphicsSettings().useHDR;
    state.deferred = IsDeferredPath(CameraGetActualRenderingPath(camera));
    state.msaa = !state.deferred && camera.GetAllowMSAA() && GetQualityMSAASamples() >= 2;
    state.dynamicResolution = CameraDynamicResolution(camera);
    state.commandBuffers = CameraHasCommandBuffers(camera);
    state.key = MakeCameraStackKey(camera);
    // The current camera must be set before the target is requested below, because an intermediate
    // takes its size from it.
    state.firstCamera = state.currentCamera = state.lastCamera = &camera;
    state.targetType = ComputeTargetType(state);
    camera.SetCurrentTargetTexture(CameraStackStateGetCurrentTarget(state));
}

// What the stack finally draws into outranks the cameras' own flag, in the order target texture,
// first colour surface, depth surface. A camera that allows scaling but draws into a fixed-size
// texture therefore gets unscaled temporaries, which keeps their sizes matching.
bool CameraStackStateUsesDynamicScaling(const CameraStackState& state)
{
    if (const RenderTexture* texture = state.key.targetTexture)
        return (texture->GetDescriptor().flags & kRTFlagDynamicScale) != 0;
    if (const RenderSurfaceBase* color = state.key.colorSurfaces[0])
        return (color->flags & kSurfaceCreateDynamicScale) != 0;
    if (const RenderSurfaceBase* depth = state.key.depthSurface)
        return (depth->flags & kSurfaceCreateDynamicScale) != 0;
    return state.dynamicResolution;
}

RenderTextureDescriptor CameraStackStateIntermediateDescriptor(const CameraStackState& state)
{
    RenderTextureDescriptor desc;
    // Requests the camera's size through the -1 sentinel, which the next call replaces with real
    // pixels.
    desc.width = -1;
    desc.height = -1;
    ResolveCameraSize(state, desc.width, desc.height);
    desc.antiAliasing = state.msaa ? GetQualityMSAASamples() : 1;
    desc.colorFormat = ChooseIntermediateColorFormat(state.hdr, state.deferred, true);
    desc.depthFormat = kDepthFormat24;
    desc.flags = kIntermediateFlags | (CameraStackStateUsesDynamicScaling(state) ? kRTFlagDynamicScale : 0u);
    return desc;
}

// Starts from the mono description and keeps its colour format, depth format and sample count;
// size and layout then come from the eye texture.
RenderTextureDescriptor CameraStackStateStereoIntermediateDescriptor(const CameraStackState& state)
{
    RenderTextureDescriptor desc = CameraStackStateIntermediateDescriptor(state);
    RenderTextureDescriptor eye;
    const IVRDevice* vr = GetVRDevice();
    if (vr == nullptr || !vr->GetEyeTextureDescriptor(eye))
        return desc;
    // The viewport is a fraction of the eye: a 1001-pixel width at 0.5 gives 500.5 and rounds to
    // 501. The lower bound of 1 keeps a tiny viewport from asking for an empty texture.
    desc.width = std::max(RoundHalfUp(float(eye.width) * state.key.viewport.width), 1);
    desc.height = std::max(RoundHalfUp(float(eye.height) * state.key.viewport.height), 1);
    desc.vrUsage = eye.vrUsage;
    desc.volumeDepth = eye.volumeDepth;
    desc.dimension = eye.dimension;
    if (state.targetType == CameraStackTargetType::kStereoMSAAIntermediate)
    {
        // The stack's own multisampled eyes: bottom-origin like the eye textures, the depth bound
        // as a texture when the device takes the eyes' depth.
        const bool bottomOrigin = GetGraphicsCaps().uvStartsAtBottom || (eye.flags & 0x80u) != 0;
        uint32_t flags = bottomOrigin ? kStereoMSAAFlagsBottomOrigin : kStereoMSAAFlags;
        if (vr->WantsEyeDepthAsTexture())
            flags |= kRTFlagBindDepthAsTexture;
        // Sets or clears the bit explicitly, so the outcome does not depend on what the flag
        // constants contain.
        if (CameraStackStateUsesDynamicScaling(state))
            flags |= kRTFlagDynamicScale;
        else
            flags &= ~uint32_t(kRTFlagDynamicScale);
        desc.flags = flags;
    }
    return desc;
}

// Takes a non-const state because it may allocate. A direct target made of surfaces alone has no
// target texture and so gives null here.
RenderTexture* CameraStackStateGetCurrentTarget(CameraStackState& state)
{
    switch (state.targetType)
    {
        case CameraStackTargetType::kDirectTarget:
            return state.key.targetTexture;
        case CameraStackTargetType::kBackBuffer:
            return nullptr;
        case CameraStackTargetType::kStereoDirect:
            return VREyeTexture(state.eye);
        default:
            break;
    }
    // Allocated once and then shared: later cameras of the stack draw over what earlier ones left.
    // The description is fixed by whichever camera is current at the first request.
    if (state.intermediateHolder.IsEmpty())
        state.intermediateHolder.Allocate(state.targetType == CameraStackTargetType::kIntermediate
                                              ? CameraStackStateIntermediateDescriptor(state)
                                              : CameraStackStateStereoIntermediateDescriptor(state));
    return state.intermediateHolder.GetEye(state.eye);
}

namespace
{
// Answers both queries below from one table: with final false, where the camera drew; with final
// true, where its filtered output goes. Nothing is allocated here.
RenderTexture* StackTarget(const CameraStackState& state, bool final)
{
    const bool isLast = state.currentCamera != nullptr && state.currentCamera == state.lastCamera;
    switch (state.targetType)
    {
        case CameraStackTargetType::kBackBuffer:
            return nullptr;
        case CameraStackTargetType::kDirectTarget:
            if (state.key.targetTexture != nullptr)
                return state.key.targetTexture;
            if (state.currentCamera == nullptr || isLast)
                return nullptr;
            return state.currentCamera->GetTargetColorRenderTexture(0);
        case CameraStackTargetType::kIntermediate:
            // Only the last camera leaves the intermediate. An earlier camera's output stays in
            // it, so that the next camera can draw on top.
            if (final && isLast)
                return state.currentCamera->GetTargetTexture();
            return state.intermediateHolder.GetEye(state.eye);
        case CameraStackTargetType::kStereoMSAAIntermediate:
            return state.intermediateHolder.GetEye(state.eye);
        case CameraStackTargetType::kStereoDirect:
            return VREyeTexture(state.eye);
        case CameraStackTargetType::kStereoIntermediate:
        {
            const bool endCamera =
                state.currentCamera != nullptr && (state.currentCamera == state.leftEyeEndCamera ||
                                                   state.currentCamera == state.rightEyeEndCamera);
            // An eye can be finished before the stack is: in a left-then-right pair the left
            // camera is not last, yet no later camera adds to its eye, so its output goes to the
            // eye texture now.
            if (final && (isLast || endCamera))
                return VREyeTexture(state.eye);
            return state.intermediateHolder.GetEye(state.eye);
        }
    }
    return nullptr;
}
} // namespace

RenderTexture* CameraStackStateGetCameraTarget(const CameraStackState& state)
{
    return StackTarget(state, false);
}

RenderTexture* CameraStackStateGetFinalTarget(const CameraStackState& state)
{
    return StackTarget(state, true);
}

// Gives the place the stack ends up in, whatever the camera's position. For a middle camera of an
// intermediate stack this is its target texture, while CameraStackStateGetFinalTarget still gives
// the intermediate.
RenderTexture* CameraStackStateGetFinalDestination(const CameraStackState& state)
{
    switch (state.targetType)
    {
        case CameraStackTargetType::kStereoIntermediate:
        case CameraStackTargetType::kStereoDirect:
        case CameraStackTargetType::kStereoMSAAIntermediate:
            return VREyeTexture(state.eye);
        default:
            return state.currentCamera != nullptr ? state.currentCamera->GetTargetTexture() : nullptr;
    }
}

bool CameraStackStateIsLastCamera(const CameraStackState& state)
{
    return state.currentCamera != nullptr && state.currentCamera == state.lastCamera;
}

// Changes the key alone; the target type chosen at the start of the stack stays as it is.
void CameraStackStateSetTargetTexture(CameraStackState& state, RenderTexture* texture)
{
    state.key.targetTexture = texture;
}

RenderTexture* CreateTemporaryBuiltinRenderTexture(CameraStackState& state, int type, int width, int height,
                                                   int depthFormat, int colorFormat, uint32_t flags,
                                                   int antiAliasing)
{
    if (type == kBuiltinRenderTextureActive)
        return GetActiveRenderTexture();
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
    {
        ErrorStringMsg("Invalid builtin render texture type %i", type);
        return nullptr;
    }
    // The first request decides size and format. If a type was created at 256 by 256, a later
    // request for 512 by 512 in the same stack gets the 256 texture back.
    if (state.builtins[type] != nullptr)
        return state.builtins[type];
    RenderTextureDescriptor desc;
    desc.width = width;
    desc.height = height;
    ResolveCameraSize(state, desc.width, desc.height);
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.flags = flags | (CameraStackStateUsesDynamicScaling(state) ? kRTFlagDynamicScale : 0u);
    desc.antiAliasing = antiAliasing;
    RenderTexture* texture = nullptr;
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        texture = pool->GetTemporary(desc);
    // The message prints the size as requested, so -1 can appear in it instead of the resolved
    // pixels.
    if (texture == nullptr)
        WarningStringMsg(
            "Failed to create temporary builtin render texture (type %i size %ix%i color format %i "
            "depth format %i)",
            type, width, height, colorFormat, depthFormat);
    // After a failure the slot is null, which the check above reads as not yet created, so the
    // next request tries the pool again.
    state.builtins[type] = texture;
    return texture;
}

RenderTexture* CameraGetBuiltinRenderTexture(const Camera& camera, int type)
{
    // These three come from the camera itself and work even while no stack state is current; the
    // remaining types need one.
    switch (type)
    {
        case kBuiltinRenderTextureCurrentTarget:
            return camera.GetCurrentTargetTexture();
        case kBuiltinRenderTextureDepth:
            return camera.GetDepthTexture();
        case kBuiltinRenderTextureDepthNormals:
            return camera.GetDepthNormalsTexture();
        default:
            break;
    }
    const CameraStackState* state = GetCurrentCameraStackState();
    if (state == nullptr)
        return nullptr;
    if (type == kBuiltinRenderTextureActive)
        return GetActiveRenderTexture();
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    // Looks up without creating: null means nothing in this stack has requested the type yet.
    return state->builtins[type];
}

namespace
{
// The grab reads from whatever texture is active, so the source is made active for the call and
// the earlier one is put back. A null source selects the back buffer.
void GrabInto(RenderTexture* source, RenderTexture& receiver, const RectInt& region)
{
    RenderTexture* remembered = GetActiveRenderTexture();
    RenderTextureSetActive(source);
    receiver.GrabScreen(region.x, region.y, region.width, region.height);
    RenderTextureSetActive(remembered);
}
} // namespace

// Needed when a camera draws into a separate texture but must build on what its target already
// shows. With no separate texture there is nothing to copy.
void CameraCopyTargetToIntermediate(Camera& camera)
{
    RenderTexture* source = camera.GetTargetTexture();
    RenderTexture* destination = camera.GetCurrentTargetTexture();
    if (destination == nullptr || destination == source || !IsGfxDeviceCreated())
        return;
    const Rectf rect = camera.GetPixelRect(false, false);
    // Rounds the edges, not the size, so that touching viewports meet exactly. With x 100.5 and
    // width 100.25 the edges are 101 and 201, giving 100 pixels, and a neighbour starting at
    // 200.75 also begins at 201.
    const int x0 = RoundHalfUp(rect.x);
    const int y0 = RoundHalfUp(rect.y);
    const int x1 = int(rect.x + rect.width + 0.5f);
    const int y1 = int(rect.y + rect.height + 0.5f);
    RectInt region{x0, y0, x1 - x0, y1 - y0};
    // Turns the row range over when the source is a texture and the device's UVs do not start at
    // the bottom: rows 100 to 400 of a 1080-high source start at 1080 - 400 = 680.
    if (source != nullptr && !GetGraphicsCaps().uvStartsAtBottom)
        region.y = source->GetScaledHeight(1.0f) - y1;
    RenderTexture* remembered = GetActiveRenderTexture();
    const int sourceSamples = source != nullptr ? source->GetDescriptor().antiAliasing : 1;
    // A direct grab is used only between textures of equal sample count. Otherwise, and for the
    // back buffer, the pixels go through a temporary with the source's sample count, and the blit
    // brings them into the destination.
    if (source != nullptr && sourceSamples == destination->GetDescriptor().antiAliasing)
        GrabInto(source, *destination, region);
    else if (RenderBufferManager* pool = GetRenderBufferManagerPtr();
             pool != nullptr && region.width > 0 && region.height > 0)
    {
        // The grab keeps the region's place in the receiving texture, so the temporary has the
        // destination's size (one of the region's size would clip away any region off the origin).
        RenderTextureDescriptor desc;
        desc.width = destination->GetDataWidth();
        desc.height = destination->GetDataHeight();
        desc.depthFormat = kDepthFormatNone;
        desc.colorFormat = destination->GetDescriptor().colorFormat;
        desc.antiAliasing = sourceSamples;
        if (RenderTexture* temporary = pool->GetTemporary(desc); temporary != nullptr && temporary->Create())
        {
            GrabInto(source, *temporary, region);
            temporary->SetFlipTexelSign(false);
            GraphicsBlit(temporary, destination);
            pool->ReleaseTemporary(temporary);
        }
        else if (temporary != nullptr)
            pool->ReleaseTemporary(temporary);
    }
    // A camera that clears nothing would meet unset depth in the intermediate, so depth goes to 1
    // and stencil to 0. Colour is left out of the mask to keep the copied picture.
    if (camera.GetClearFlags() == CameraClearFlags::kNothing)
    {
        RenderTextureSetActive(destination);
        GetGfxDevice().Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }
    RenderTextureSetActive(remembered);
}

// The table is copied, so the caller's struct need not outlive the call. Each entry is tested
// separately on use: a getter and its setter should be installed together, or one would use the
// hook while the other uses g_Walk.
void SetCameraStackRenderManagerHooks(const CameraStackRenderManagerHooks* hooks)
{
    g_Hooks = hooks != nullptr ? *hooks : CameraStackRenderManagerHooks();
}

Camera* GetCurrentRenderCamera()
{
    return g_Hooks.getCurrentCamera != nullptr ? g_Hooks.getCurrentCamera() : g_Walk.camera;
}

void SetCurrentRenderCamera(Camera* camera)
{
    if (g_Hooks.setCurrentCamera != nullptr)
        g_Hooks.setCurrentCamera(camera);
    else
        g_Walk.camera = camera;
}

CameraStackState* GetCurrentCameraStackState()
{
    return g_Hooks.getCurrentStackState != nullptr ? g_Hooks.getCurrentStackState() : g_Walk.state;
}

void SetCurrentCameraStackState(CameraStackState* state)
{
    if (g_Hooks.setCurrentStackState != nullptr)
        g_Hooks.setCurrentStackState(state);
    else
        g_Walk.state = state;
}

// The previous camera and state are read in the initialiser list, before the body replaces them,
// which lets scopes nest: an inner render hands back the outer one's pair.
CameraSingleStackScope::CameraSingleStackScope(Camera& camera)
    : m_SavedCamera(GetCurrentRenderCamera()), m_SavedState(GetCurrentCameraStackState())
{
    CameraStackStateInit(m_State);
    SetCurrentRenderCamera(&camera);
    SetCurrentCameraStackState(&m_State);
    CameraStackStateInitForCamera(m_State, camera);
}

// The saved state must be current again before m_State is destroyed, which happens right after
// this body; otherwise the current-state pointer would dangle.
CameraSingleStackScope::~CameraSingleStackScope()
{
    CameraStackStateReleaseBuiltins(m_State);
    SetCurrentRenderCamera(m_SavedCamera);
    SetCurrentCameraStackState(m_SavedState);
}
