/*
 * Drives a Google VR headset through a table of SDK functions and presents it to the engine as a
 * VR device. Registration hands over a definition whose fill function builds the single context,
 * loads the SDK and installs the callbacks in the device block. Main-thread events predict poses
 * and publish a copy of the render settings; render-thread events own the swap chain, the held
 * frame and the viewports. Render size, fields of view and the current framebuffer index travel
 * back through the context and are picked up at event 2. Shutdown destroys the SDK context before
 * the memory that holds its function table.
 */
#include "Runtime/VR/BuiltinDevices/GoogleVRDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Modules/XR/XRInputDevice.h"
#include "PlatformDependent/iPhonePlayer/VRIntegration/VRIntegration.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRSplashScreen.h"

namespace
{
// What the render thread works on: copied from the main thread's at the fill and at event 2.
struct GoogleVRRenderState
{
    const GoogleVRSdkTable* table;
    void* handle;
    uint8_t daydream;
    int32_t antiAliasing;
    uint8_t use32BitDisplayBuffer;
    float viewportScale;
    // Set by the viewport-scale event and cleared in the main thread's state right after the next
    // copy, so the render thread sees it from one event 2 to the following one.
    uint8_t viewportScaleChanged;
    uint8_t singlePass;
    float headPose[16];
    float matrixInput[16];
    uint8_t sustainedPerformance;
};

// Allocated as raw zeroed memory and never constructed, so each field added here must be valid
// when all its bytes are zero, or be set in FillGoogleVRDeviceBlock.
struct GoogleVRContext
{
    float renderScaleOffsets[2];
    VRDeviceBlock* block;
    GoogleVRSdkTable table;
    uint8_t sdkCreated;
    void* handle;
    void* handleWord;
    // The main thread's copy, used for projections and the device's field of view. Event 2
    // refreshes it from renderEyeFieldsOfView, which UpdateViewports writes.
    float eyeFieldsOfView[2][4]; // left, right, bottom, top half-angles in degrees

    // Render-thread state.
    void* swapChain;
    void* frame;
    void* viewportList;
    void* viewports[2];
    // Framebuffer names of buffer 0, one for each texture index from 0 to 2. SubmitEyeTexture
    // records them and AcquireFrame searches them to learn which index a new frame belongs to.
    uint32_t framebuffers[3];
    int32_t currentFramebuffer;
    int32_t renderWidth;
    int32_t renderHeight;
    // The SDK's last answer for both eyes together. It starts at -1 by -1, so the first real
    // answer always counts as a change, even 0 by 0.
    int32_t lastRecommended[2];
    int32_t samples;
    uint8_t multiview;
    // Raised when the recommended size changes and lowered once a rebuild has been requested, or
    // at activation, where the swap chain is made at the new size straight away.
    uint8_t sizeChanged;
    uint8_t glInitialized;
    uint8_t paused;
    float renderEyeFieldsOfView[2][4];
    // Points at renderThreadState after the first copy. Readers fall back to renderState while it
    // is null.
    GoogleVRRenderState* renderCopy;

    GoogleVRRenderState renderState;
    GoogleVRRenderState renderThreadState;
    float headPose[16];
    int64_t lastPredictionTime;
    uint8_t daydream;
    uint8_t meshRebuild;
    uint8_t sustainedPerformance;
    uint32_t headsetId;
};

// The callbacks in the device block carry no context argument, so they find their state here.
// Those that use it return early when it is null, which covers calls before the fill and after
// shutdown.
GoogleVRContext* g_Context = nullptr;

// Numbers for OnEvent. They are a separate set from the render-thread numbers below: 0, 2 and 4
// occur in both with different meanings.
constexpr int32_t kEventFrameBegin = 0;
constexpr int32_t kEventEyeTexturesCreated = 2;
constexpr int32_t kEventViewportScale = 4;
constexpr int32_t kEventEnabled = 11;
constexpr int32_t kEventDisabled = 12;
constexpr int32_t kEventDevice15 = 15;
constexpr int32_t kEventShutdown = 16;
constexpr int32_t kEventMeshRebuild = 17;

constexpr int32_t kRenderEventFrameEnd = 0;
constexpr int32_t kRenderEventBeforePresent = 2;
constexpr int32_t kRenderEventActivation = 4;
constexpr int32_t kRenderEventDeactivation = 5;
constexpr int32_t kRenderEventRecreateWindow = 6;

// How far ahead poses are predicted, in nanoseconds: 50 ms at the start of a frame and 33 ms at
// event 2.
constexpr int64_t kFramePredictionNs = 50000000;
constexpr int64_t kTextureChangePredictionNs = 33000000;
constexpr uint32_t kNoViewerModelId = 9;
constexpr float kRenderScaleOffset = -0.3f;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Also false while no graphics device exists, so a caller that runs before device creation takes
// the non-Metal path.
bool IsMetal()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == GfxDeviceRenderer::Metal;
}

const PlayerSettings* Settings()
{
    return GetPlayerSettingsPtr();
}

// Gives 0 when there are no quality settings or no current level; CreateSwapChain raises that to
// one sample.
int32_t CurrentAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting* level = quality != nullptr ? quality->GetCurrent() : nullptr;
    return level != nullptr ? level->antiAliasing : 0;
}

void Identity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Releases the memory only. DestroySdkContext has to run first, because the SDK handle and the
// function that destroys it are both stored in this memory. References to the context dangle
// afterwards.
void FreeContext()
{
    if (g_Context == nullptr)
        return;
    FREE_WITH_LABEL(kMemVR, g_Context);
    g_Context = nullptr;
}

// Harmless to call when no SDK context was created, as the failure path of the fill does:
// sdkCreated is then 0 and only the fields are reset.
void DestroySdkContext(GoogleVRContext& context)
{
    if (context.sdkCreated && context.table.destroyContext)
        context.table.destroyContext(&context.handle);
    context.sdkCreated = 0;
    context.handle = nullptr;
}

// Takes the whole state at once, so a setting changed on the main thread stays out of the render
// thread's copy until the next call.
void CopyRenderState(GoogleVRContext& context)
{
    context.renderThreadState = context.renderState;
    context.renderCopy = &context.renderThreadState;
}

// The head pose predicted `ahead` nanoseconds from now, as the SDK adjusts it.
void PredictHeadPose(GoogleVRContext& context, int64_t ahead, float* out)
{
    const GoogleVRSdkTable& table = context.table;
    int64_t now = 0;
    if (table.now)
        table.now(&now);
    const int64_t when = now + ahead;
    float predicted[16];
    // Each stage starts from a usable value: without a predict function the pose stays identity,
    // and without an adjust function the prediction passes through unchanged.
    Identity(predicted);
    if (table.predictHeadPose)
        table.predictHeadPose(predicted, context.handle, when);
    float adjusted[16];
    std::memcpy(adjusted, predicted, sizeof(adjusted));
    if (table.adjustHeadPose)
        table.adjustHeadPose(adjusted, context.handle, predicted, 1.0f);
    std::memcpy(out, adjusted, sizeof(adjusted));
    context.lastPredictionTime = when;
}

// ---- Render-thread steps ----

void EnsureListAndViewports(GoogleVRContext& context)
{
    // Creates only what is missing, so it can be called on each size change or swap chain
    // creation. Something the SDK failed to create stays null and is tried again on the next call.
    const GoogleVRSdkTable& table = context.table;
    if (context.viewportList == nullptr && table.createViewportList)
        context.viewportList = table.createViewportList(context.handle);
    for (void*& viewport : context.viewports)
        if (viewport == nullptr && table.createViewport)
            viewport = table.createViewport(context.handle);
}

// Starts again from the SDK's recommended list, then edits each eye's entry and stores it back.
// Source rectangles come from that list too, so ApplyViewportScale has to run afterwards for a
// scale to hold.
void UpdateViewports(GoogleVRContext& context)
{
    const GoogleVRSdkTable& table = context.table;
    if (context.viewportList == nullptr)
        return;
    if (table.recommendedViewports)
        table.recommendedViewports(context.handle, context.viewportList);
    const bool metal = IsMetal();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        void* viewport = context.viewports[eye];
        if (viewport == nullptr)
            continue;
        if (table.viewportListItem)
            table.viewportListItem(context.viewportList, eye, viewport);
        // Runs on Metal as well, ahead of the skip below: the projections need these angles even
        // though no swap chain buffers are assigned there.
        if (table.viewportFieldOfView)
            table.viewportFieldOfView(context.renderEyeFieldsOfView[eye], viewport);
        if (metal)
            continue;
        // With multiview both eyes read buffer 0 and differ by layer, matching the single
        // two-layer buffer CreateSwapChain makes. Otherwise eye 0 reads buffer 0 and eye 1 reads
        // buffer 1.
        if (context.multiview)
        {
            if (table.setViewportSourceBuffer)
                table.setViewportSourceBuffer(viewport, 0);
            if (table.setViewportSourceLayer)
                table.setViewportSourceLayer(viewport, eye);
        }
        else if (table.setViewportSourceBuffer)
        {
            table.setViewportSourceBuffer(viewport, eye);
        }
        if (table.setViewportListItem)
            table.setViewportListItem(context.viewportList, eye, viewport);
    }
}

// Limits each eye to part of its texture instead of resizing it. A scale of 0.5 makes the source
// run from 0 to 0.5 on both axes, a quarter of the area, so no swap chain has to be rebuilt.
void ApplyViewportScale(GoogleVRContext& context)
{
    const GoogleVRSdkTable& table = context.table;
    const GoogleVRRenderState& state = context.renderCopy != nullptr ? *context.renderCopy : context.renderState;
    const float scale = state.viewportScale;
    if (context.viewportList == nullptr)
        return;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        void* viewport = context.viewports[eye];
        if (viewport == nullptr)
            continue;
        if (table.viewportListItem)
            table.viewportListItem(context.viewportList, eye, viewport);
        float rect[4] = {};
        if (table.viewportSourceRect)
            table.viewportSourceRect(rect, viewport);
        if (table.setViewportSourceRect)
            table.setViewportSourceRect(viewport, 0.0f, scale, 0.0f, scale);
        if (table.setViewportListItem)
            table.setViewportListItem(context.viewportList, eye, viewport);
    }
}

// Follows the size the SDK recommends. That size spans both eyes side by side, so 2160 by 1200
// gives 1080 by 1200 for one eye.
void CheckRenderSize(GoogleVRContext& context)
{
    int32_t size[2] = {0, 0};
    if (context.table.recommendedSize)
        context.table.recommendedSize(size, context.handle);
    if (size[0] == context.lastRecommended[0] && size[1] == context.lastRecommended[1])
        return;
    // Stored before the size is judged, so an unusable answer is reported once and not again on
    // each frame that repeats it.
    context.lastRecommended[0] = size[0];
    context.lastRecommended[1] = size[1];
    // A width of 1 would halve to 0. The zero size set here also makes event 2 leave the block's
    // eye size alone and makes CreateSwapChain refuse.
    if (size[0] < 2 || size[1] < 1)
    {
        ErrorString("VRCardboard: the SDK recommends no render size; no eyes are rendered for it.");
        context.renderWidth = 0;
        context.renderHeight = 0;
        return;
    }
    context.renderWidth = size[0] / 2;
    context.renderHeight = size[1];
    context.sizeChanged = 1;
    EnsureListAndViewports(context);
    UpdateViewports(context);
}

// Hands over the held frame with the head pose from the render thread's copy, the one event 2
// published, rather than the newer pose a frame-begin event may have put in the context.
void SubmitFrame(GoogleVRContext& context)
{
    if (context.frame == nullptr)
        return;
    const GoogleVRRenderState& state = context.renderCopy != nullptr ? *context.renderCopy : context.renderState;
    if (context.table.submitFrame)
        context.table.submitFrame(&context.frame, context.viewportList, state.headPose);
    // Cleared even without a submit function. AcquireFrame takes nothing while a frame is held, so
    // a pointer left here would block further frames.
    context.frame = nullptr;
}

// Takes everything apart in dependency order: the held frame goes back before the chain it came
// from, and the viewports before their list. Each pointer ends null whether or not the SDK offers
// a destroy function, so a second call does nothing.
void DestroySwapChain(GoogleVRContext& context)
{
    const GoogleVRSdkTable& table = context.table;
    SubmitFrame(context);
    if (context.swapChain != nullptr && table.destroySwapChain)
        table.destroySwapChain(&context.swapChain);
    context.swapChain = nullptr;
    for (void*& viewport : context.viewports)
    {
        if (viewport != nullptr && table.destroyViewport)
            table.destroyViewport(&viewport);
        viewport = nullptr;
    }
    if (context.viewportList != nullptr && table.destroyViewportList)
        table.destroyViewportList(&context.viewportList);
    context.viewportList = nullptr;
}

// Replaces the swap chain with one of the given size for a single eye. Refusing on Metal keeps
// swapChain null, which in turn makes AcquireFrame and SubmitFrame do nothing there.
void CreateSwapChain(GoogleVRContext& context, int32_t width, int32_t height, int32_t samples)
{
    if (IsMetal())
        return;
    const GoogleVRSdkTable& table = context.table;
    if (width <= 0 || height <= 0)
    {
        ErrorString("VRCardboard: a swap chain of no size is not made.");
        return;
    }
    // Levels 0 and 1 both mean one sample, so switching between them does not count as a change
    // below.
    samples = std::max(samples, 1);
    // A new sample count drops the viewports and the list too; with the same count only the chain
    // is replaced and they are reused.
    if (samples != context.samples && context.swapChain != nullptr)
        DestroySwapChain(context);
    context.samples = samples;
    if (context.swapChain != nullptr && table.destroySwapChain)
        table.destroySwapChain(&context.swapChain);
    context.swapChain = nullptr;
    if (table.createBufferSpec == nullptr || table.createSwapChain == nullptr)
        return;
    const GoogleVRRenderState& state = context.renderCopy != nullptr ? *context.renderCopy : context.renderState;
    // Multiview needs one buffer with a layer for each eye; otherwise each eye has its own buffer.
    const int32_t count = context.multiview ? 1 : 2;
    void* specs[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < count; ++i)
    {
        specs[i] = table.createBufferSpec(context.handle);
        if (specs[i] == nullptr)
            continue;
        if (table.setBufferSpecSize)
            table.setBufferSpecSize(specs[i], width, height);
        if (table.setBufferSpecSamples)
            table.setBufferSpecSamples(specs[i], samples);
        if (table.setBufferSpecColorSetting)
            table.setBufferSpecColorSetting(specs[i], state.use32BitDisplayBuffer ? 0 : 1);
        if (table.setBufferSpecDepthSetting)
            table.setBufferSpecDepthSetting(specs[i], 255);
        if (context.multiview && table.setBufferSpecLayers)
            table.setBufferSpecLayers(specs[i], 2);
    }
    // All the specs or none: a chain short of one buffer would leave an eye without a source. When
    // a spec is missing, swapChain stays null and no frames are acquired.
    if ((specs[0] != nullptr) && (count == 1 || specs[1] != nullptr))
        context.swapChain = table.createSwapChain(context.handle, specs, count);
    // The specs are needed only while the chain is created, so they are released on success and on
    // failure alike.
    for (void*& spec : specs)
        if (spec != nullptr && table.destroyBufferSpec)
            table.destroyBufferSpec(&spec);
    EnsureListAndViewports(context);
    // The viewports are rebuilt before the scale is applied, because this call overwrites the
    // source rectangles.
    UpdateViewports(context);
    ApplyViewportScale(context);
}

// A swap chain that keeps answering no frame is given up after kGoogleVRFrameAttempts tries, so
// the render thread never waits without end.
void AcquireFrame(GoogleVRContext& context, bool bind)
{
    const GoogleVRSdkTable& table = context.table;
    // A frame already held is kept, so callers that want a new one submit first.
    if (context.swapChain == nullptr || context.frame != nullptr || table.acquireFrame == nullptr)
        return;
    for (int attempt = 0; attempt < kGoogleVRFrameAttempts; ++attempt)
    {
        context.frame = table.acquireFrame(context.swapChain);
        if (context.frame != nullptr)
            break;
        // The render thread sleeps here between tries, so the longest stall is about
        // kGoogleVRFrameAttempts times 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (context.frame == nullptr)
    {
        ErrorString("VRCardboard: the swap chain gave no free frame; this frame is not shown.");
        return;
    }
    // SubmitEyeTexture passes false because it is still recording the names that the lookup below
    // searches.
    if (!bind)
        return;
    const uint32_t name = table.frameFramebuffer ? table.frameFramebuffer(context.frame, 0) : 0;
    if (table.unbindFrame)
        table.unbindFrame(context.frame);
    // Matches the frame to a texture index by its framebuffer name. If the names are 5, 8 and 11
    // and the frame reports 8, the index becomes 1. An unknown name, or 0, leaves the earlier
    // index in place.
    for (int32_t i = 0; i < 3; ++i)
        if (name != 0 && context.framebuffers[i] == name)
            context.currentFramebuffer = i;
}

// Runs the SDK work that belongs on the render thread. Settings come from the published copy,
// while the swap chain, frame and viewports are changed directly in the context.
void OnRenderThreadEvent(int32_t event, intptr_t data, const VRNativeHandleFunctions* functions)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr)
        return;
    const auto first = [functions] {
        if (functions != nullptr && functions->getNativeHandleA)
            functions->getNativeHandleA();
    };
    const GoogleVRRenderState& state = context->renderCopy != nullptr ? *context->renderCopy : context->renderState;
    switch (event)
    {
        case kRenderEventFrameEnd:
            // Refreshes the viewports only when the published copy asks for it. The update comes
            // first because it resets the rectangles that the scale then narrows.
            if (!context->paused && (state.viewportScaleChanged || state.sustainedPerformance))
            {
                UpdateViewports(*context);
                ApplyViewportScale(*context);
            }
            return;
        case kRenderEventBeforePresent:
            if (!context->paused)
            {
                first();
                // The finished frame has to leave before the next can be acquired. The size check
                // comes last and only raises sizeChanged; the new chain follows later, when the
                // engine rebuilds its eye textures.
                SubmitFrame(*context);
                AcquireFrame(*context, true);
                CheckRenderSize(*context);
            }
            break;
        case kRenderEventActivation:
            first();
            // Happens once for each context. Multiview is settled here, before the chain is
            // created below, because it decides how many buffers the chain has and how the
            // viewports address them.
            if (!context->glInitialized && !IsMetal())
            {
                if (context->table.initializeGL)
                    context->table.initializeGL(context->handle);
                context->glInitialized = 1;
                if (state.singlePass && context->table.multiviewSupported)
                    context->multiview = context->table.multiviewSupported(context->handle, 1) ? 1 : 0;
            }
            CheckRenderSize(*context);
            // The chain made on the next line already has the current size, so the change just
            // noticed needs no texture rebuild.
            context->sizeChanged = 0;
            CreateSwapChain(*context, context->renderWidth, context->renderHeight, state.antiAliasing);
            break;
        case kRenderEventDeactivation:
            first();
            DestroySwapChain(*context);
            break;
        case kRenderEventRecreateWindow:
            first();
            // A data value of 1 pauses and any other value resumes. While paused, frame end and
            // before-present do no SDK work.
            context->paused = data == 1 ? 1 : 0;
            if (context->paused)
            {
                if (context->table.pauseTracking)
                    context->table.pauseTracking(context->handle);
            }
            else
            {
                if (context->table.beforeResume)
                    context->table.beforeResume(context->handle);
                // The recommended size is read again on resume, before tracking restarts, so a
                // change during the pause is noticed.
                CheckRenderSize(*context);
                if (context->table.resumeTracking)
                    context->table.resumeTracking(context->handle);
            }
            break;
        default:
            return;
    }
    if (functions != nullptr && functions->getNativeHandleB)
        functions->getNativeHandleB();
}

// ---- Main-thread entries ----

void RequestTextureRebuild()
{
    PluginInterfaceTable* table = GetPluginInterfaces();
    if (table == nullptr)
        return;
    const auto* iface = static_cast<const VRDeviceDefinitionInterface*>(
        table->FindInterfaceByHalves(kVRDeviceDefinitionInterfaceGuid.first, kVRDeviceDefinitionInterfaceGuid.second));
    if (iface != nullptr && iface->RequestTextureRebuild != nullptr)
        iface->RequestTextureRebuild();
}

// Receives the engine's events on the main thread. Pose and scale changes made here reach the
// render thread only through the copy taken at event 2.
void OnEvent(int32_t event, intptr_t data)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr)
        return;
    switch (event)
    {
        case kEventFrameBegin:
            // Updates only the pose used for node queries. The pose that frames are submitted with
            // stays as event 2 left it.
            PredictHeadPose(*context, kFramePredictionNs, context->headPose);
            break;
        case kEventEyeTexturesCreated:
        {
            context->renderState.antiAliasing = CurrentAntiAliasing();
            PredictHeadPose(*context, kTextureChangePredictionNs, context->renderState.headPose);
            // Gives node queries the same pose the render thread will submit, so cameras placed
            // from the nodes agree with the submitted frame.
            std::memcpy(context->headPose, context->renderState.headPose, sizeof(context->headPose));
            context->renderState.sustainedPerformance = context->sustainedPerformance;
            CopyRenderState(*context);
            // Must follow the copy: cleared before it, the flag would never reach the render
            // thread and the new scale would not be applied.
            context->renderState.viewportScaleChanged = 0;
            std::memcpy(context->eyeFieldsOfView, context->renderEyeFieldsOfView, sizeof(context->eyeFieldsOfView));
            VRDeviceBlock* block = context->block;
            // Without a valid size the block keeps its earlier eye size and frame index.
            if (block != nullptr && context->renderWidth > 0 && context->renderHeight > 0)
            {
                block->eyeTextures.eyeWidth = context->renderWidth;
                block->eyeTextures.eyeHeight = context->renderHeight;
                block->frameIndex = uint32_t(context->currentFramebuffer);
                if (context->multiview)
                {
                    block->eyeTextures.flags |= 4;
                    block->eyeTextures.layouts |= 4;
                }
            }
            if (context->sizeChanged)
            {
                RequestTextureRebuild();
                context->sizeChanged = 0;
            }
            break;
        }
        case kEventViewportScale:
        {
            // The scale arrives as the raw bits of a 32-bit float in the low half of `data`, so it
            // is copied bit for bit and not converted as a number: 0x3F000000 becomes 0.5. The
            // mask drops what sign extension may have put in the upper half.
            const uint32_t bits = uint32_t(uint64_t(data) & 0xFFFFFFFFu);
            float scale = 1.0f;
            std::memcpy(&scale, &bits, sizeof(scale));
            context->renderState.viewportScale = scale;
            context->renderState.viewportScaleChanged = 1;
            break;
        }
        case kEventEnabled:
            NotifyGoogleVREnableStatus(true);
            break;
        case kEventDisabled:
            NotifyGoogleVREnableStatus(false);
            break;
        case kEventDevice15:
            if (context->table.onDeviceEvent15)
                context->table.onDeviceEvent15(context->handle);
            break;
        case kEventShutdown:
            // The context is gone after these two calls, so no code after the switch may use
            // `context`.
            DestroySdkContext(*context);
            FreeContext();
            break;
        case kEventMeshRebuild:
            // Leaves a flag for MeshRebuildQuery, which hands it out once. Events with other data
            // do not ask for a new mesh.
            if (data == 0)
                context->meshRebuild = 1;
            break;
        default:
            break;
    }
}

// The SDK's eye pose: V = E x H inverted as a rigid transform, in the engine's convention.
void EyePose(const GoogleVRContext& context, int32_t eye, Vector3f& position, Quaternionf& rotation)
{
    float e[16];
    Identity(e);
    if (context.table.eyeFromHead)
        context.table.eyeFromHead(e, context.handle, eye);
    // Both matrices are row-major, so each element sums a row of E times a column of H, and the
    // translation of V sits in elements 3, 7 and 11.
    const float* h = context.headPose;
    float v[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += e[r * 4 + k] * h[k * 4 + c];
            v[r * 4 + c] = sum;
        }
    float inverse[16];
    Identity(inverse);
    // For a rigid transform the inverse rotation is the transpose, and the inverse translation is
    // minus that transpose times the old one. With no rotation and an x translation of 0.032, the
    // eye lands at x = -0.032. A matrix with scale would come out wrong.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse[r * 4 + c] = v[c * 4 + r];
    for (int r = 0; r < 3; ++r)
        inverse[r * 4 + 3] = -(inverse[r * 4 + 0] * v[3] + inverse[r * 4 + 1] * v[7] + inverse[r * 4 + 2] * v[11]);
    Matrix4x4f converted;
    GoogleVRConvertMatrix(inverse, converted.m_Data);
    position = Vector3f(converted.Get(0, 3), converted.Get(1, 3), converted.Get(2, 3));
    MatrixToQuaternion(converted, rotation);
}

void WriteNode(VRNodeState& node, const char* name, int32_t kind, uint32_t id, const Vector3f& position,
               const Quaternionf& rotation)
{
    // Zeroes the whole record first, so fields not set below read as zero and the name, copied one
    // byte short of its array, stays terminated.
    std::memset(&node, 0, sizeof(node));
    std::strncpy(node.name, name, sizeof(node.name) - 1);
    node.kind = kind;
    node.uniqueId = int32_t(id);
    node.availability = 3;
    node.tracked = 1;
    node.position[0] = position.x;
    node.position[1] = position.y;
    node.position[2] = position.z;
    node.rotation[0] = rotation.x;
    node.rotation[1] = rotation.y;
    node.rotation[2] = rotation.z;
    node.rotation[3] = rotation.w;
}

// Derives all the nodes from the two eye poses: the centre is the midpoint of their positions with
// the average of their rotations. A record's index equals its kind, and `count` limits how many
// are written.
void QueryNodes(void* records, int32_t count)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr || records == nullptr)
        return;
    VRNodeState* nodes = static_cast<VRNodeState*>(records);
    Vector3f positions[2];
    Quaternionf rotations[2];
    for (int32_t eye = 0; eye < 2; ++eye)
        EyePose(*context, eye, positions[eye], rotations[eye]);
    const Vector3f center = (positions[0] + positions[1]) * 0.5f;
    Quaternionf right = rotations[1];
    const float dot =
        rotations[0].x * right.x + rotations[0].y * right.y + rotations[0].z * right.z + rotations[0].w * right.w;
    // A quaternion and its negative are the same rotation, yet adding them cancels out. For (0, 0,
    // 0, 1) and (0, 0, 0, -1) the dot product is -1, so the right one is flipped and the sum (0,
    // 0, 0, 2) normalises to (0, 0, 0, 1).
    if (dot < 0.0f)
        right = Quaternionf(-right.x, -right.y, -right.z, -right.w);
    Quaternionf sum(rotations[0].x + right.x, rotations[0].y + right.y, rotations[0].z + right.z,
                    rotations[0].w + right.w);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z + sum.w * sum.w);
    sum = length > 0.0f ? Quaternionf(sum.x / length, sum.y / length, sum.z / length, sum.w / length)
                        : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const uint32_t id = context->headsetId;
    if (count > 0)
        WriteNode(nodes[0], "Left Eye", 0, id, positions[0], rotations[0]);
    if (count > 1)
        WriteNode(nodes[1], "Right Eye", 1, id, positions[1], rotations[1]);
    if (count > 2)
        WriteNode(nodes[2], "Center Eye", 2, id, center, sum);
    if (count > 3)
        WriteNode(nodes[3], "Head", 3, id, center, sum);
    // This record receives only its kind; its other fields, and the whole of record 4, stay as the
    // caller passed them.
    if (count > 5)
        nodes[5].kind = 5;
}

// Rewrites the description and refresh rate on each call, but replaces the field of view and
// aspect only when the angles are usable. A missing vendor or model becomes an empty part around
// the dash, and an overlong text is cut to the array.
void RefreshDeviceInfo(VRDeviceBlock* block)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr || block == nullptr)
        return;
    const GoogleVRSdkTable& table = context->table;
    const char* vendor = table.viewerVendor ? table.viewerVendor(context->handle) : nullptr;
    const char* model = table.viewerModel ? table.viewerModel(context->handle) : nullptr;
    std::memset(block->deviceInfo, 0, sizeof(block->deviceInfo));
    std::snprintf(block->deviceInfo, sizeof(block->deviceInfo), "%s - %s", vendor ? vendor : "", model ? model : "");
    const ScreenManager* screen = GetScreenManagerPtr();
    block->refreshRate = screen != nullptr ? float(screen->GetCurrentResolution().refreshRate) : 0.0f;
    const float (&eyes)[2][4] = context->eyeFieldsOfView;
    // The largest vertical half-angle of either eye, doubled so that neither eye is clipped: 45
    // and 40 degrees give 90.
    const float fieldOfView = 2.0f * std::max(std::max(eyes[0][2], eyes[0][3]), std::max(eyes[1][2], eyes[1][3]));
    const double halfTangent = std::tan(double(fieldOfView) / 2.0 * kDegreesToRadians);
    // Angles of no extent would give no aspect: the earlier field of view and aspect stay.
    if (!(halfTangent > 0.0) || !std::isfinite(halfTangent))
    {
        ErrorString("VRCardboard: the SDK's eye fields of view are empty; the earlier field of view is kept.");
        return;
    }
    block->fieldOfView = fieldOfView;
    // Uses the outer angles, left of the left eye and right of the right eye. If both are 50
    // degrees and the vertical half-angle is 45, the aspect is tan 50 / tan 45, about 1.19.
    block->aspectRatio =
        float(std::tan(double(eyes[0][0] + eyes[1][1]) / 2.0 * kDegreesToRadians) / halfTangent);
}

// Gives the engine a texture for one buffer of one of three swap chain frames. Buffer 0 moves on
// to a new frame and buffer 1 reuses it, so for each index buffer 0 has to be requested before
// buffer 1, or buffer 1 would come from the previous index's frame. Returns 1 when a framebuffer
// was found and 0 otherwise.
int32_t SubmitEyeTexture(int32_t buffer, int32_t index, int32_t, int32_t, const void* surfaceDescription,
                         int32_t* textureId)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr || IsMetal())
        return 0;
    const GoogleVRSdkTable& table = context->table;
    const int32_t buffers = context->multiview ? 1 : 2;
    if (buffer < 0 || buffer >= buffers || index < 0 || index >= 3)
    {
        ErrorString("VRCardboard: an eye texture outside the swap chain's buffers is not submitted.");
        return 0;
    }
    const auto* surface = static_cast<const RenderSurfaceBase*>(surfaceDescription);
    if (context->frame == nullptr || buffer == 0)
    {
        SubmitFrame(*context);
        // The first request of a rebuild remakes the chain at the surface's size and sample count.
        // The held frame was submitted just above, so the old chain can go. Without a surface the
        // existing chain is kept.
        if (buffer == 0 && index == 0 && surface != nullptr)
            CreateSwapChain(*context, surface->width, surface->height, surface->samples);
        AcquireFrame(*context, false);
    }
    if (context->frame == nullptr || table.frameFramebuffer == nullptr)
        return 0;
    const uint32_t name = table.frameFramebuffer(context->frame, buffer);
    if (table.unbindFrame)
        table.unbindFrame(context->frame);
    TextureID wrapped = kNoTextureID;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        // The SDK calls above may have changed bindings behind the device's back, so its cached
        // state is dropped before it wraps the framebuffer's colour texture.
        device.InvalidateState();
        wrapped = device.WrapFramebufferColorTexture(name, surface);
    }
    if (textureId != nullptr)
        *textureId = wrapped;
    // Lets AcquireFrame recognise this frame later. Buffer 0 is enough, since the lookup also asks
    // for buffer 0.
    if (buffer == 0)
        context->framebuffers[index] = name;
    return 1;
}

int32_t SubmitCameraTarget(int32_t, int32_t, int32_t)
{
    return 1;
}

// Builds an off-centre projection from an eye's four half-angles. Eyes 0 and 1 are left and right,
// and 2 is one frustum for both; any other value gives 0 and leaves the matrix untouched.
int32_t EyeProjection(int32_t eye, float nearPlane, float farPlane, float* matrix)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr || matrix == nullptr || eye < 0 || eye > 2)
        return 0;
    const float (&eyes)[2][4] = context->eyeFieldsOfView;
    float angles[4];
    if (eye == 2)
    {
        // Takes the wider side of the two eyes, so one frustum covers what both see: left angles
        // 60 and 40 with right angles 40 and 60 give 60 on both sides. The vertical angles are
        // those of eye 0.
        angles[0] = std::max(eyes[0][0], eyes[1][0]);
        angles[1] = std::max(eyes[0][1], eyes[1][1]);
        angles[2] = eyes[0][2];
        angles[3] = eyes[0][3];
    }
    else
    {
        std::memcpy(angles, eyes[eye], sizeof(angles));
    }
    const auto tangent = [](float degrees) { return float(std::tan(double(degrees) * kDegreesToRadians)); };
    Matrix4x4f projection;
    // The angles are magnitudes, so left and bottom are negated. An angle of 45 degrees at a near
    // plane of 0.1 puts that edge 0.1 from the axis.
    Matrix4x4SetFrustum(projection, -tangent(angles[0]) * nearPlane, tangent(angles[1]) * nearPlane,
                        -tangent(angles[2]) * nearPlane, tangent(angles[3]) * nearPlane, nearPlane, farPlane);
    std::memcpy(matrix, projection.m_Data, sizeof(projection.m_Data));
    return 1;
}

// Fills a grid of columns by rows vertices, stored row by row with two floats each for position
// and UV. Any of the three arrays may be null and is then skipped. At least two columns and rows
// are required, because the UVs divide by one less than each.
void DistortionMesh(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs, void* indices)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr || columns < 2 || rows < 2)
        return;
    // The indices are 16-bit: a grid with more vertices than they can name is refused.
    if (int64_t(columns) * int64_t(rows) > 65536)
    {
        ErrorString("VRCardboard: the distortion grid is larger than its 16-bit indices can name.");
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const size_t k = size_t(r) * size_t(columns) + size_t(c);
            const float u = float(c) / float(columns - 1);
            const float v = float(r) / float(rows - 1);
            if (uvs != nullptr)
            {
                uvs[2 * k] = u;
                uvs[2 * k + 1] = v;
            }
            // The mesh needs the distortion backwards: the UV is where the distorted point must
            // land, and the position is the point that lands there.
            if (positions != nullptr)
                GoogleVRInvertDistortion(context->table, context->handle, eye, u, v, positions[2 * k],
                                         positions[2 * k + 1]);
        }
    if (indices == nullptr)
        return;
    uint16_t* out = static_cast<uint16_t*>(indices);
    size_t n = 0;
    for (int32_t r = 1; r < rows; ++r)
        for (int32_t c = 1; c < columns; ++c)
        {
            // The far corner of a cell, which is why both loops start at 1. In a 3 by 3 grid the
            // first cell has k = 4 and yields 4, 1, 0 and 0, 3, 4; four cells make 24 indices, so
            // the array needs 6 * (columns - 1) * (rows - 1).
            const int32_t k = r * columns + c;
            const int32_t triangles[6] = {k, k - columns, k - columns - 1, k - columns - 1, k - 1, k};
            for (int32_t value : triangles)
                out[n++] = uint16_t(value);
        }
}

int32_t MeshRebuildQuery(int32_t)
{
    GoogleVRContext* context = g_Context;
    if (context == nullptr)
        return 0;
    // Reading the flag clears it, so a rebuild request is answered with 1 exactly once.
    const int32_t answer = context->meshRebuild;
    context->meshRebuild = 0;
    return answer;
}

void DescribeDevice(int32_t localId, void* definitionPointer)
{
    GoogleVRContext* context = g_Context;
    // The definition is filled only when the id matches the one the fill stored in
    // headMountedDisplayId; other devices are left alone.
    if (context == nullptr || definitionPointer == nullptr || uint32_t(localId) != context->headsetId)
        return;
    auto* definition = static_cast<IDurezXRInputDeviceDefinition*>(definitionPointer);
    definition->SetName(kGoogleVRHeadsetName);
    definition->SetRole(kXRInputDeviceRoleHeadMounted);
    const char* vendor = context->table.viewerVendor ? context->table.viewerVendor(context->handle) : nullptr;
    definition->SetManufacturer(vendor != nullptr ? vendor : "");
    struct Feature
    {
        const char* name;
        int32_t type;
        const char* usage;
    };
    static const Feature kFeatures[] = {
        {"TrackingState", kXRInputFeatureDiscreteState, "TrackingState"},
        {"IsTracked", kXRInputFeatureBinary, "IsTracked"},
        {"Device - Position", kXRInputFeatureAxis3D, "DevicePosition"},
        {"Device - Rotation", kXRInputFeatureRotation, "DeviceRotation"},
        {"LeftEye - Position", kXRInputFeatureAxis3D, "LeftEyePosition"},
        {"LeftEye - Rotation", kXRInputFeatureRotation, "LeftEyeRotation"},
        {"RightEye - Position", kXRInputFeatureAxis3D, "RightEyePosition"},
        {"RightEye - Rotation", kXRInputFeatureRotation, "RightEyeRotation"},
        {"CenterEye - Position", kXRInputFeatureAxis3D, "CenterEyePosition"},
        {"CenterEye - Rotation", kXRInputFeatureRotation, "CenterEyeRotation"},
    };
    for (const Feature& feature : kFeatures)
        definition->AddFeatureWithUsage(feature.name, feature.type, feature.usage);
}

// Needs the SDK handle, so the fill calls it only after the context has been created. Missing
// player settings count as a 32-bit display buffer and depth format 0.
void WriteBlock(GoogleVRContext& context, VRDeviceBlock& block)
{
    const PlayerSettings* settings = Settings();
    const bool use32Bit = settings == nullptr || settings->use32BitDisplayBuffer;
    const int32_t depth = settings != nullptr ? settings->vrSettings.cardboard.depthFormat : 0;
    block.capabilityA = 0;
    block.capabilityB = 0;
    block.presentMode = 2;
    block.renderThreadSync = 0;
    block.followsTrackedHead = 1;
    block.capabilityD = 1;
    block.fixedAspect = 1;
    block.capabilityE = 1;
    block.frameBeginWhileInactive = 1;
    block.renderScaleOffset = kRenderScaleOffset;
    // The field holds 32 bits: a handle that does not fit is given as 0 rather than cut.
    const uintptr_t handle = reinterpret_cast<uintptr_t>(context.handle);
    block.deviceInt216 = handle <= 0x7FFFFFFFu ? int32_t(handle) : 0;
    block.mirrorModeLocked = 1;
    if (IsMetal())
        block.mirrorMode = 5;
    block.eyeTextures.layouts = 1;
    block.eyeTextures.textureCount = 1;
    block.eyeTextures.colorFormat = use32Bit ? 0 : 4;
    block.eyeTextures.flags = 0;
    // Reverses the order of the first three settings: 0, 1 and 2 become 2, 1 and 0, and higher
    // values become 3.
    block.eyeTextures.depthFormat = depth < 3 ? 2 - depth : 3;
    block.onEvent = &OnEvent;
    block.onRenderThreadEvent = &OnRenderThreadEvent;
    block.queryNodes = &QueryNodes;
    block.refresh = &RefreshDeviceInfo;
    block.submitEyeTexture = &SubmitEyeTexture;
    block.submitStoredSurface = &SubmitCameraTarget;
    block.eyeProjection = &EyeProjection;
    block.distortionMesh = &DistortionMesh;
    block.distortionMeshChanged = &MeshRebuildQuery;
    block.describeDevice = &DescribeDevice;
}

// Reads the angles once at fill time, so projections work before the render thread has updated its
// viewports. It uses a temporary list and viewports and leaves the context's own to the render
// thread. An eye without a viewport keeps its zeroed angles.
void ReadRecommendedFieldsOfView(GoogleVRContext& context)
{
    const GoogleVRSdkTable& table = context.table;
    if (table.createViewportList == nullptr)
        return;
    void* list = table.createViewportList(context.handle);
    if (list == nullptr)
        return;
    if (table.recommendedViewports)
        table.recommendedViewports(context.handle, list);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        void* viewport = table.createViewport ? table.createViewport(context.handle) : nullptr;
        if (viewport == nullptr)
            continue;
        if (table.viewportListItem)
            table.viewportListItem(list, eye, viewport);
        if (table.viewportFieldOfView)
            table.viewportFieldOfView(context.eyeFieldsOfView[eye], viewport);
        if (table.destroyViewport)
            table.destroyViewport(&viewport);
    }
    if (table.destroyViewportList)
        table.destroyViewportList(&list);
}
} // namespace

// The same model text gives the same id, so the id stays stable between fills with one viewer.
// Only a null model takes the fixed id; an empty one is hashed.
uint32_t GoogleVRHeadsetId(const char* viewerModel)
{
    if (viewerModel == nullptr)
        return kNoViewerModelId;
    return XRInputUsageHash(viewerModel, std::strlen(viewerModel));
}

void GoogleVRConvertMatrix(const float* rowMajor, float* columnMajor)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Mirrors the z axis on both sides of the matrix, so elements with exactly one index
            // equal to 2 change sign and [2][2] keeps its own. A z translation of 5 at row-major
            // index 11 becomes -5 at column-major index 14. Source and destination must be
            // different arrays, since elements are transposed while being written.
            const float sign = (r == 2) != (c == 2) ? -1.0f : 1.0f;
            columnMajor[c * 4 + r] = sign * rowMajor[r * 4 + c];
        }
}

void GoogleVRSetMatrixInput(const float* matrix)
{
    if (g_Context == nullptr || matrix == nullptr)
        return;
    // Goes into the main thread's state only; the render thread's copy receives it at the next
    // event 2.
    GoogleVRConvertMatrix(matrix, g_Context->renderState.matrixInput);
}

// Searches for the point that the SDK's distortion moves to (x, y), using a damped secant step on
// each axis. The result is the last point reached, even when the step limit ends the search before
// the tolerance is met.
void GoogleVRInvertDistortion(const GoogleVRSdkTable& table, void* handle, int32_t eye, float x, float y,
                              float& outX, float& outY, int* steps)
{
    const float target[2] = {x, y};
    const auto green = [&](const float* point, float* out) {
        // Filled with the undistorted point, so without an SDK function the distortion acts as
        // identity: the start already matches the target and the search ends after 0 steps.
        float channels[6] = {point[0], point[1], point[0], point[1], point[0], point[1]};
        if (table.distortedPoint)
            table.distortedPoint(handle, eye, point[0], point[1], channels);
        out[0] = channels[2];
        out[1] = channels[3];
    };
    const float dx0 = x - 0.5f, dy0 = y - 0.5f;
    float previous[2] = {0.5f, 0.5f};
    // The secant needs two different starting points, and the target itself is the second. For
    // targets within about 0.32 of the centre the first moves to 0.7, as a target of (0.5, 0.5)
    // would otherwise coincide with it.
    if (dx0 * dx0 + dy0 * dy0 < 0.1f)
        previous[0] = previous[1] = 0.7f;
    float previousF[2];
    green(previous, previousF);
    float current[2] = {x, y};
    float currentF[2];
    green(current, currentF);
    // Squared, because it is compared with a squared distance; the search stops within 0.001 of
    // the target.
    const float tolerance = 0.001f * 0.001f;
    int taken = 0;
    for (; taken < kGoogleVRDistortionMaxSteps; ++taken)
    {
        const float ex = currentF[0] - target[0], ey = currentF[1] - target[1];
        // Negated so that a NaN error ends the loop too, instead of running on to the step limit.
        if (!(ex * ex + ey * ey > tolerance))
            break;
        for (int axis = 0; axis < 2; ++axis)
        {
            const float step = current[axis] - previous[axis];
            const float distance = std::fabs(step);
            // |X - P| / X below 1e-8; at X = 0 only a zero step counts as small.
            const bool small = current[axis] != 0.0f ? distance / current[axis] < 1e-8f : distance == 0.0f;
            float factor = 0.01f;
            if (!small)
            {
                const float change = currentF[axis] - previousF[axis];
                // The inverse slope damped by 0.7: a step of 0.1 that changed the output by 0.14
                // gives a factor of 0.5, so half of the remaining error is corrected. If the
                // output did not change, the factor is a full 1 in the direction of the step. The
                // clamp keeps a nearly flat slope from throwing the point far away.
                factor = change != 0.0f ? 0.7f * step / change : (step > 0.0f ? 1.0f : -1.0f);
                factor = std::isnan(factor) ? 0.01f : std::clamp(factor, -1.0f, 1.0f);
            }
            // The old point and its output are saved before the point moves, as the next step's
            // slope is the difference between the two.
            previous[axis] = current[axis];
            previousF[axis] = currentF[axis];
            current[axis] += factor * (target[axis] - currentF[axis]);
        }
        // Evaluated once both axes have moved, because the distortion of one coordinate depends on
        // the other as well.
        green(current, currentF);
    }
    outX = current[0];
    outY = current[1];
    if (steps != nullptr)
        *steps = taken;
}

VRDeviceDefinition MakeGoogleVRDeviceDefinition()
{
    VRDeviceDefinition definition = MakeVRDeviceDefinition(kGoogleVRDeviceName);
    std::memset(definition.secondName, 0, sizeof(definition.secondName));
    std::strncpy(definition.secondName, "Cardboard", sizeof(definition.secondName) - 1);
    static const char* const kLibraries[3] = {"gvr", "libprotobuf-java-nano", "duzizera"};
    // Clearing first and copying one byte less than the length keeps each name terminated.
    std::memset(definition.libraryNames, 0, sizeof(definition.libraryNames));
    for (int i = 0; i < 3; ++i)
        std::strncpy(definition.libraryNames[i], kLibraries[i], kVRDeviceNameLength - 1);
    definition.libraryCount = 3;
    definition.flag780 = 0;
    definition.definitionFlagA = 1;
    definition.definitionFlagB = 0;
    definition.definitionFlagC = 0;
    definition.splashHeadLockInverse = 0;
    definition.noDirectMirror = 0;
    definition.fillBlock = &FillGoogleVRDeviceBlock;
    // Always reports the device as present; a missing plugin or SDK context shows up later, when
    // the fill returns 0.
    definition.isPresent = [] { return true; };
    definition.initialize = nullptr;
    definition.audioOutputId = nullptr;
    definition.audioInputId = nullptr;
    return definition;
}

// Returns the device name once the definition is handed over, or null when the interface cannot be
// found. No context exists yet at that point; it is created when the definition's fill function
// runs.
const char* RegisterGoogleVRDevice()
{
    PluginInterfaceTable* table = GetPluginInterfaces();
    if (table == nullptr)
        return nullptr;
    const auto* iface = static_cast<const VRDeviceDefinitionInterface*>(
        table->FindInterfaceByHalves(kVRDeviceDefinitionInterfaceGuid.first, kVRDeviceDefinitionInterfaceGuid.second));
    if (iface == nullptr || iface->RegisterDeviceDefinition == nullptr)
        return nullptr;
    iface->RegisterDeviceDefinition(MakeGoogleVRDeviceDefinition());
    return kGoogleVRDeviceName;
}

// Builds the context and fills the block, returning 1 on success. The failing steps all come
// before WriteBlock, so on 0 the block is unchanged and no context is left behind.
int32_t FillGoogleVRDeviceBlock(VRDeviceBlock* block)
{
    if (block == nullptr)
        return 0;
    // A second fill starts over with a fresh context.
    if (g_Context != nullptr)
    {
        DestroySdkContext(*g_Context);
        FreeContext();
    }
    void* memory = MALLOC_ALIGNED(kMemVR, sizeof(GoogleVRContext), 16);
    if (memory == nullptr)
        return 0;
    std::memset(memory, 0, sizeof(GoogleVRContext));
    g_Context = static_cast<GoogleVRContext*>(memory);
    GoogleVRContext& context = *g_Context;
    context.renderScaleOffsets[0] = kRenderScaleOffset;
    context.renderScaleOffsets[1] = kRenderScaleOffset;
    context.block = block;
    context.daydream = 0;
    context.lastRecommended[0] = context.lastRecommended[1] = -1;
    Identity(context.headPose);

    static const char* const kName = kGoogleVRPluginName;
    const PlayerSettings* settings = Settings();
    // Frees the context that it refers to, so callers must return at once and not touch `context`
    // again.
    const auto fail = [&context] {
        DestroySdkContext(context);
        FreeContext();
        return 0;
    };
    if (!LoadGoogleVRPlugin(&context.table, &kName))
        return fail();
    SetGoogleVRTransitionView(settings != nullptr && settings->vrSettings.cardboard.enableTransitionView);
    if (context.table.createContext == nullptr)
        return fail();
    context.handle = context.table.createContext();
    if (context.handle == nullptr)
        return fail();
    context.sdkCreated = 1;

    WriteBlock(context, *block);
    if (VRDevice* device = GetCurrentVRDevice())
        device->SetSplashFactory(&CreateGoogleVRSplashScreen);

    GoogleVRRenderState& state = context.renderState;
    state.table = &context.table;
    state.handle = context.handle;
    state.daydream = 0;
    state.antiAliasing = -1;
    state.viewportScale = 1.0f;
    Identity(state.headPose);
    Identity(state.matrixInput);
    ReadRecommendedFieldsOfView(context);
    // Event 2 copies the render side's angles over the main thread's, so both start equal;
    // otherwise an event 2 ahead of the first viewport update would replace these angles with
    // zeros.
    std::memcpy(context.renderEyeFieldsOfView, context.eyeFieldsOfView, sizeof(context.eyeFieldsOfView));

    state.antiAliasing = CurrentAntiAliasing();
    state.use32BitDisplayBuffer = settings == nullptr || settings->use32BitDisplayBuffer ? 1 : 0;
    state.singlePass = settings != nullptr && settings->m_StereoRenderingPath != 0 ? 1 : 0;
    // Comes after the settings above are complete, so the render thread's first copy already holds
    // the anti-aliasing, display buffer and single-pass choices used to create the swap chain.
    CopyRenderState(context);

    const char* model = context.table.viewerModel ? context.table.viewerModel(context.handle) : nullptr;
    context.headsetId = GoogleVRHeadsetId(model);
    block->headMountedDisplayId = int32_t(context.headsetId);
    return 1;
}

VRSplashScreen* CreateGoogleVRSplashScreen(int32_t)
{
    VRSplashSettings settings;
    settings.followHead = 0;
    settings.loadAsynchronously = 1;
    settings.displayTime = 4.5f;
    // 0.30196 is 77 / 255, a dark grey.
    settings.backgroundColor = ColorRGBAf(0.30196f, 0.30196f, 0.30196f, 1.0f);
    settings.distance = 2.0f;
    settings.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    settings.fadeTime = 1.5f;
    settings.skipOnEscape = 1;
    return new VRSplashScreen(settings, GetCurrentVRDevice());
}

// Returns a snapshot by value that stays usable after the context is freed; without a context the
// result keeps its defaults. Scale, matrix input and render head pose come from the main thread's
// state, so a new scale shows here before event 2 publishes it.
GoogleVRInspection InspectGoogleVR()
{
    GoogleVRInspection out;
    const GoogleVRContext* context = g_Context;
    if (context == nullptr)
        return out;
    out.hasContext = true;
    out.renderWidth = context->renderWidth;
    out.renderHeight = context->renderHeight;
    out.sizeChanged = context->sizeChanged != 0;
    out.hasSwapChain = context->swapChain != nullptr;
    out.holdsFrame = context->frame != nullptr;
    out.paused = context->paused != 0;
    out.multiview = context->multiview != 0;
    out.glInitialized = context->glInitialized != 0;
    out.currentFramebufferIndex = context->currentFramebuffer;
    std::memcpy(out.framebuffers, context->framebuffers, sizeof(out.framebuffers));
    out.viewportScale = context->renderState.viewportScale;
    std::memcpy(out.matrixInput, context->renderState.matrixInput, sizeof(out.matrixInput));
    std::memcpy(out.mainHeadPose, context->headPose, sizeof(out.mainHeadPose));
    std::memcpy(out.renderHeadPose, context->renderState.headPose, sizeof(out.renderHeadPose));
    std::memcpy(out.eyeFieldsOfView, context->eyeFieldsOfView, sizeof(out.eyeFieldsOfView));
    return out;
}
