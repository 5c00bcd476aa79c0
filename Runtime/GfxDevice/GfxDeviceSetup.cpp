/*
 * Picks a threading mode and a graphics API, makes the device for them, and brings up what depends
 * on it in a fixed order. InitializeGfxDevice drives this: it computes a mode, tries the
 * configured APIs through CreateGfxDeviceWithMode, publishes the device, then finishes the
 * capabilities before announcing them and starting what reads them. Mode, API list, factories and
 * hooks are plain file-level variables without locking, and a setter takes effect when its
 * variable is next read, so factories and the list must be in place before initialisation. Once a
 * device runs, two end-of-frame functions share the work of closing its dynamic-buffer frame.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <cstring>
#include <initializer_list>

#include "PlatformDependent/iPhonePlayer/ProcessorCount.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicResolutionScaleManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceRenderTargets.h"
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/BootValues.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// During selection this holds the computed mode; once a device is made it holds that mode as
// narrowed for the device's renderer.
GfxThreadingMode g_Mode = GfxThreadingMode::Direct;
GfxRenderingAPI g_SelectedAPI = GfxRenderingAPI::None;
GfxPlatformDeviceFactory g_GlesFactory = nullptr;
GfxPlatformDeviceFactory g_MetalFactory = nullptr;
// Installed by units above this area while statics start: constant-initialised, so set in time.
constinit GfxPlatformDeviceFactory g_ThreadedFactory = nullptr;
constinit GfxServiceHook g_RegisterCapabilityServices = nullptr;
constinit GfxServiceHook g_UnregisterCapabilityServices = nullptr;
constinit GfxAsyncUploadHook g_AsyncUpload = nullptr;
GfxPlayerStateQuery g_PlayerStateQuery = nullptr;
GfxProcessorCountQuery g_ProcessorCountQuery = nullptr;
GfxActivateBackBuffer g_ActivateBackBuffer = nullptr;
GfxInitedCallback g_InitedCallback = nullptr;
PlayerFrameEndHook g_FrameEndHook = nullptr;
GfxVRDeviceEventHandler g_VRHandler = nullptr;
constexpr int kMaxConfiguredAPIs = 8;
GfxRenderingAPI g_APIs[kMaxConfiguredAPIs] = {GfxRenderingAPI::Metal, GfxRenderingAPI::OpenGLES3,
                                              GfxRenderingAPI::OpenGLES2};
int g_APICount = 3;
bool g_RendererSupport = false;
bool g_GpuProfiling = false;
uint64_t g_GpuProfilingFrames = 0;

// The seven options, registered before main.
struct GfxThreadingOptions
{
    BootConfigBoolOption forceDirect{GetBootConfigData(), kForceGfxDirectOption, false};
    BootConfigBoolOption forceST{GetBootConfigData(), kForceGfxSTOption, false};
    BootConfigBoolOption forceMT{GetBootConfigData(), kForceGfxMTOption, false};
    BootConfigBoolOption disableMT{GetBootConfigData(), kGfxDisableMTRenderingOption, false};
    BootConfigBoolOption enableJobs{GetBootConfigData(), kGfxEnableGfxJobsOption, false};
    BootConfigBoolOption enableNativeJobs{GetBootConfigData(), kGfxEnableNativeGfxJobsOption, false};
    BootConfigBoolOption forceJobs{GetBootConfigData(), kForceGfxJobsOption, false};
};
// The function-local static is built on first use, so a mode computation from another unit's
// static initialiser would still find the options registered.
const GfxThreadingOptions& Options()
{
    static const GfxThreadingOptions options;
    return options;
}
// Forces the call above while statics start; without it the options would register only at the
// first mode computation.
const GfxThreadingOptions& g_OptionsAtStart = Options();

bool RendererIn(int renderer, std::initializer_list<int> list)
{
    for (int r : list)
        if (r == renderer)
            return true;
    return false;
}

void FillNullCaps(GfxDeviceRenderer renderer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Starts again from defaults, since these capabilities are shared and an earlier attempt at
    // another API may have written to them before it failed.
    caps = GraphicsCaps();
    caps.renderer = renderer;
    // What the null device claims: enough for any content, since it draws nothing.
    caps.maxTextureSize = 16384;
    caps.maxRenderTargets = 8;
}

void ActivateBackBuffer(GfxDevice& device)
{
    if (g_ActivateBackBuffer != nullptr)
    {
        g_ActivateBackBuffer();
        return;
    }
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    // A device without a back-buffer colour surface gets a request with zero colour targets rather
    // than one null target.
    setup.colorCount = setup.color[0] != nullptr ? 1 : 0;
    setup.depth = device.GetBackBufferDepthSurface();
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    GfxSetRenderTargets(device, setup);
}

// The device for the first API of the list that can be made, else the null device.
GfxDevice* SelectAndCreate()
{
    if (IsBatchMode())
    {
        LogString("GfxDevice: batch mode; the rendering API is none (null device, renderer 4)");
        g_SelectedAPI = GfxRenderingAPI::None;
        return CreateGfxDeviceWithMode(GfxDeviceRenderer::Null, 0);
    }
    // Eight entries of at most 11 characters with seven separators take 102 characters, so a full
    // list fits. The strncat bound still subtracts one for the terminator.
    char tried[160] = "";
    for (int i = 0; i < g_APICount; ++i)
    {
        const GfxDeviceRenderer renderer = RendererForRenderingAPI(g_APIs[i]);
        // An entry with no real renderer, such as None, is passed over but still named as tried.
        // Creating it would give the null device and end the search before the later entries.
        if (renderer != GfxDeviceRenderer::Null)
        {
            if (GfxDevice* device = CreateGfxDeviceWithMode(renderer, 0))
            {
                g_SelectedAPI = g_APIs[i];
                return device;
            }
        }
        if (tried[0] != '\0')
            std::strncat(tried, ", ", sizeof(tried) - std::strlen(tried) - 1);
        std::strncat(tried, GetRenderingAPIName(g_APIs[i]), sizeof(tried) - std::strlen(tried) - 1);
    }
    LogStringMsg("GfxDevice: no listed graphics API could be created (tried: %s); the rendering API is none "
                 "(null device, renderer 4)",
                 tried[0] != '\0' ? tried : "nothing");
    g_SelectedAPI = GfxRenderingAPI::None;
    return CreateGfxDeviceWithMode(GfxDeviceRenderer::Null, 0);
}
} // namespace

GfxThreadingMode ComputeGraphicsThreadingMode()
{
    const GfxThreadingOptions& options = Options();
    // The first match wins, so the order is the rule: the three force options beat everything
    // after them, and a true player-state answer gives ClientSingleThreaded even when disableMT is
    // set. With none of these, one processor gives Direct and two or more give
    // ClientMultiThreaded.
    if (options.forceDirect())
        return GfxThreadingMode::Direct;
    if (options.forceST())
        return GfxThreadingMode::ClientSingleThreaded;
    if (options.forceMT())
        return GfxThreadingMode::ClientMultiThreaded;
    if (g_PlayerStateQuery != nullptr && g_PlayerStateQuery())
        return GfxThreadingMode::ClientSingleThreaded;
    if (options.disableMT())
        return GfxThreadingMode::Direct;
    const int processors = g_ProcessorCountQuery != nullptr ? g_ProcessorCountQuery() : GetProcessorCount();
    return processors > 1 ? GfxThreadingMode::ClientMultiThreaded : GfxThreadingMode::Direct;
}

GfxThreadingMode AdjustThreadingModeForRenderer(GfxThreadingMode mode, int renderer)
{
    int m = int(mode);
    // The steps build on each other. Mode 4 stays 4 on renderer 13, becomes 3 on 16, and becomes 2
    // on 22, where this first rule has already lowered it before the second can look at it.
    if ((m == 3 || m == 4) && RendererIn(renderer, {8, 11, 22}))
        m = 2;
    if (m == 4)
        m = RendererIn(renderer, {13, 18, 21, 23}) ? 4 : 3;
    // Renderers outside this list run Direct whatever was asked for, forced modes included. That
    // covers 8, 11 and 17: mode 3 on renderer 11 becomes 2 above and Direct here.
    if (RendererIn(renderer, {2, 4, 12, 13, 14, 16, 18, 21, 22, 23}))
        return GfxThreadingMode(m);
    return GfxThreadingMode::Direct;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return g_Mode;
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    g_Mode = mode;
}

GfxDeviceRenderer RendererForRenderingAPI(GfxRenderingAPI api)
{
    switch (api)
    {
        case GfxRenderingAPI::OpenGLES2:
            return GfxDeviceRenderer::OpenGLES20;
        case GfxRenderingAPI::OpenGLES3:
            return GfxDeviceRenderer::OpenGLES3;
        case GfxRenderingAPI::Metal:
            return GfxDeviceRenderer::Metal;
        default:
            // None and unlisted codes both end here; SelectAndCreate takes this answer as "nothing
            // to try".
            return GfxDeviceRenderer::Null;
    }
}

const char* GetRenderingAPIName(GfxRenderingAPI api)
{
    switch (api)
    {
        case GfxRenderingAPI::OpenGLES2:
            return "OpenGL ES 2";
        case GfxRenderingAPI::OpenGLES3:
            return "OpenGL ES 3";
        case GfxRenderingAPI::Metal:
            return "Metal";
        default:
            return "none";
    }
}

GfxDevice* CreateGfxDeviceWithMode(GfxDeviceRenderer renderer, int flags)
{
    // Kept so that one failed attempt doesn't narrow the next. Starting from mode 2, a failed try
    // at renderer 11 sets Direct; restoring 2 lets the null device, which allows clients, still
    // run with mode 2.
    const GfxThreadingMode previous = g_Mode;
    g_Mode = AdjustThreadingModeForRenderer(previous, int(renderer));
    GfxDevice* device = CreateThreadedGfxDevice(renderer, flags);
    if (device == nullptr)
        g_Mode = previous;
    return device;
}

GfxDevice* CreateThreadedGfxDevice(GfxDeviceRenderer renderer, int)
{
    // The factory receives only the renderer and learns the mode through GetGfxThreadingMode, so
    // the mode must be stored before this call.
    return g_ThreadedFactory != nullptr ? g_ThreadedFactory(renderer) : CreatePlatformGfxDevice(renderer);
}

GfxDevice* CreatePlatformGfxDevice(GfxDeviceRenderer renderer)
{
    // Ownership is recorded before the factory runs, so it already names this thread while the
    // device is being built. It is not taken back when the factory returns null.
    SetRealGfxDeviceThreadOwnership(pthread_self());
    switch (renderer)
    {
        case GfxDeviceRenderer::Null:
            FillNullCaps(renderer);
            return NEW_WITH_LABEL(GfxDeviceNull, kMemGfxDevice)();
        case GfxDeviceRenderer::OpenGLES20:
        case GfxDeviceRenderer::OpenGLES3:
        case GfxDeviceRenderer::OpenGLCore:
            return g_GlesFactory != nullptr ? g_GlesFactory(renderer) : nullptr;
        case GfxDeviceRenderer::Metal:
            return g_MetalFactory != nullptr ? g_MetalFactory(renderer) : nullptr;
    }
    return nullptr;
}

GfxDevice* InitializeGfxDevice()
{
    // Checked before anything is written, so a refused second call leaves the running device's
    // mode and selected API untouched.
    if (IsGfxDeviceCreated())
    {
        ErrorString("InitializeGfxDevice: a graphics device exists already");
        return nullptr;
    }
    g_Mode = ComputeGraphicsThreadingMode();
    // Runs ahead of the attempt, so its listeners are called even when no device comes of it.
    GlobalCallbacksGet()[kGlobalCallbackBeforeGraphicsDeviceCreated].InvokeAll();
    GfxDevice* device = SelectAndCreate();
    if (device == nullptr)
    {
        g_SelectedAPI = GfxRenderingAPI::None;
        return nullptr;
    }
    SetGfxDevice(device);
    // A device client has recorded its real device already.
    if (RealGfxDevicePtr() == nullptr)
    {
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwnership(pthread_self());
    }
    // Must come before the hook, the callback and the hasTimerQuery and hasGpuSyncRecords tests
    // below, which depend on finished capabilities.
    FinishGraphicsCaps();
    // What is decided from the capabilities (the instancing flags among them) follows them at once.
    if (g_RegisterCapabilityServices != nullptr)
        g_RegisterCapabilityServices();
    GlobalCallbacksGet()[kGlobalCallbackGraphicsCapsInitialized].InvokeAll();
    CreateRendererSupport();
    if (GetGraphicsCaps().hasTimerQuery)
        CreateGpuProfilingManager();
    if (GetGraphicsCaps().hasGpuSyncRecords)
        CreateGpuSyncPool();
    ActivateBackBuffer(*device);
    // Overwrites whatever hook the slot held before.
    SetPlayerFrameEndHook(EndOfFrameDeviceHook);
    // The scale manager's first record reaches the new device.
    GetDynamicResolutionScaleManager();
    // Set before the event goes out, so a handler that asks for the renderer type finds the new
    // one.
    SetPluginRendererType(device->GetRenderer());
    if (GfxDeviceEventHook hook = GetGfxDeviceEventHook())
        hook(device->GetRenderer(), GfxDeviceEventType::kInitialize);
    // Comes last, so the application hears of the device only after the services, back buffer and
    // plugins have been set up.
    if (g_InitedCallback != nullptr)
        g_InitedCallback();
    return device;
}

void EndFrameDrawingOfDevice(GfxDevice& device)
{
    // The device's once-a-frame look at the GPU sync records.
    PollGpuSyncRecords();
    device.EndGeometryJobFrame();
    // EndOfFrameDeviceHook makes the same test the other way round. As long as the device's answer
    // holds through the frame, exactly one of the two closes the dynamic-buffer frame and counts
    // it.
    if (!device.ShouldEndDynamicVBOFrame())
        return;
    // The wait precedes the advance, so the dynamic-buffer frame doesn't end while job fences are
    // still pending.
    device.WaitOnPendingJobFences();
    device.EndDynamicVBOFrame(DynamicVBOFrameAdvance());
    if (g_GpuProfiling)
        ++g_GpuProfilingFrames;
}

void EndOfFrameDeviceHook()
{
    if (!IsGfxDeviceCreated())
        return;
    // The player loop's look at the GPU sync records, once per iteration.
    PollGpuSyncRecords();
    GfxDevice& device = GetGfxDevice();
    if (device.ShouldEndDynamicVBOFrame())
        return;
    device.WaitOnPendingJobFences();
    device.EndDynamicVBOFrame(DynamicVBOFrameAdvance());
    if (g_GpuProfiling)
        ++g_GpuProfilingFrames;
}

GfxRenderingAPI GetSelectedRenderingAPI()
{
    // The stored value outlives the device, so the check keeps a destroyed device's API from being
    // reported.
    return IsGfxDeviceCreated() ? g_SelectedAPI : GfxRenderingAPI::None;
}

void SetGlesDeviceFactory(GfxPlatformDeviceFactory factory)
{
    g_GlesFactory = factory;
}

void SetThreadedDeviceFactory(GfxPlatformDeviceFactory factory)
{
    g_ThreadedFactory = factory;
}

void SetCapabilityServiceHooks(GfxServiceHook registerCallbacks, GfxServiceHook unregisterCallbacks)
{
    // Both hooks are replaced together; passing null for one drops the one installed earlier.
    g_RegisterCapabilityServices = registerCallbacks;
    g_UnregisterCapabilityServices = unregisterCallbacks;
}

void SetAsyncUploadHook(GfxAsyncUploadHook upload)
{
    g_AsyncUpload = upload;
}

void RunCapabilityServiceUnregister()
{
    if (g_UnregisterCapabilityServices != nullptr)
        g_UnregisterCapabilityServices();
}

void RunAsyncUploadHook(GfxDevice& device, int timeSliceMs, int bufferSizeMB)
{
    if (g_AsyncUpload != nullptr)
        g_AsyncUpload(device, timeSliceMs, bufferSizeMB);
}

void SetMetalDeviceFactory(GfxPlatformDeviceFactory factory)
{
    g_MetalFactory = factory;
}

void SetConfiguredGraphicsAPIs(const GfxRenderingAPI* apis, int count)
{
    // A negative count or a null array becomes an empty list, not the default one; selection then
    // falls through to the null device and logs "nothing" as tried.
    if (count < 0 || (count > 0 && apis == nullptr))
        count = 0;
    if (count > kMaxConfiguredAPIs)
    {
        WarningStringMsg("SetConfiguredGraphicsAPIs: %d graphics APIs listed; the first %d are used", count,
                         kMaxConfiguredAPIs);
        count = kMaxConfiguredAPIs;
    }
    for (int i = 0; i < count; ++i)
        g_APIs[i] = apis[i];
    // Entries past the new count keep their old values, but selection never reads beyond
    // g_APICount.
    g_APICount = count;
}

void SetGfxPlayerStateQuery(GfxPlayerStateQuery query)
{
    g_PlayerStateQuery = query;
}

void SetGfxProcessorCountQuery(GfxProcessorCountQuery query)
{
    g_ProcessorCountQuery = query;
}

namespace
{
// The query is a plain function pointer that can carry no state, so the scope's count has to live
// here.
int g_ScopedProcessorCount = 1;
int ScopedProcessorCount()
{
    return g_ScopedProcessorCount;
}
} // namespace

ScopedGfxProcessorCount::ScopedGfxProcessorCount(int processors)
{
    g_ScopedProcessorCount = processors;
    SetGfxProcessorCountQuery(&ScopedProcessorCount);
}

ScopedGfxProcessorCount::~ScopedGfxProcessorCount()
{
    // Empties the slot rather than putting an earlier query back, so the platform's own count
    // applies afterwards.
    SetGfxProcessorCountQuery(nullptr);
}

void SetGfxActivateBackBuffer(GfxActivateBackBuffer activate)
{
    g_ActivateBackBuffer = activate;
}

void SetGfxInitedCallback(GfxInitedCallback callback)
{
    g_InitedCallback = callback;
}

PlayerFrameEndHook GetPlayerFrameEndHook()
{
    return g_FrameEndHook;
}

void SetPlayerFrameEndHook(PlayerFrameEndHook hook)
{
    g_FrameEndHook = hook;
}

void SetGfxVRDeviceEventHandler(GfxVRDeviceEventHandler handler)
{
    g_VRHandler = handler;
}

GfxVRDeviceEventHandler GetGfxVRDeviceEventHandler()
{
    return g_VRHandler;
}

void CreateRendererSupport()
{
    // Just a flag, so repeated calls change nothing.
    g_RendererSupport = true;
}

void DestroyRendererSupport()
{
    g_RendererSupport = false;
}

bool HasRendererSupport()
{
    return g_RendererSupport;
}

void CreateGpuProfilingManager()
{
    g_GpuProfiling = true;
}

void DestroyGpuProfilingManager()
{
    // Stops the counting but leaves the total, so a manager created later carries on from the old
    // number.
    g_GpuProfiling = false;
}

bool HasGpuProfilingManager()
{
    return g_GpuProfiling;
}

uint64_t GetGpuProfilingFramesClosed()
{
    return g_GpuProfilingFrames;
}
