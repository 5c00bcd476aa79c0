#pragma once
// Device selection and the graphics threading mode: the threading options, the mode rules, the
// platform device for a renderer, and InitializeGfxDevice's steps. Also the seams through which
// higher layers take part: the configured graphics-API list and the selected rendering API, the
// platform device factories, the player-state query, back-buffer activation, the player's frame-end
// hook slot, the application's graphics-initialised callback, the renderer support object and the
// GPU profiling manager. Main thread, before any render thread exists.
//
// Selection: -batchmode gives the rendering API "none" (the null device, renderer 4); otherwise
// each entry of the configured API list is tried in order (2 OpenGL ES 2 -> renderer 8, 3 OpenGL
// ES 3 -> 11, 4 Metal -> 16) and the first device made is used; when none can be made the API is
// "none", logged in one line naming the APIs tried.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

enum class GfxThreadingMode : int32_t
{
    Direct = 0,
    ClientSingleThreaded = 1,
    ClientMultiThreaded = 2,
    ClientJobs = 3,
    ClientNativeJobs = 4,
};

// The application layer's rendering-API codes.
enum class GfxRenderingAPI : int32_t
{
    None = 0,
    OpenGLES2 = 2,
    OpenGLES3 = 3,
    Metal = 4,
};

inline constexpr char kForceGfxDirectOption[] = "force-gfx-direct";
inline constexpr char kForceGfxSTOption[] = "force-gfx-st";
inline constexpr char kForceGfxMTOption[] = "force-gfx-mt";
inline constexpr char kGfxDisableMTRenderingOption[] = "gfx-disable-mt-rendering";
inline constexpr char kGfxEnableGfxJobsOption[] = "gfx-enable-gfx-jobs";
inline constexpr char kGfxEnableNativeGfxJobsOption[] = "gfx-enable-native-gfx-jobs";
inline constexpr char kForceGfxJobsOption[] = "force-gfx-jobs";

// The mode from the options, the player's state and the processor count.
GfxThreadingMode ComputeGraphicsThreadingMode();
GfxThreadingMode AdjustThreadingModeForRenderer(GfxThreadingMode mode, int renderer);
GfxThreadingMode GetGfxThreadingMode();
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxDeviceRenderer RendererForRenderingAPI(GfxRenderingAPI api);
const char* GetRenderingAPIName(GfxRenderingAPI api);

// Sets the mode for the renderer and makes the device; on failure the previous mode is restored.
GfxDevice* CreateGfxDeviceWithMode(GfxDeviceRenderer renderer, int flags);
// The direct mode gives the real device; the others a device client over it.
GfxDevice* CreateThreadedGfxDevice(GfxDeviceRenderer renderer, int flags);
// Records the calling thread as the owner and makes the platform device: the null device for
// renderer 4, the installed factory's device for 8, 11, 17 and 16, else null.
GfxDevice* CreatePlatformGfxDevice(GfxDeviceRenderer renderer);
// Runs at the end of every frame (installed into the player's frame-end hook slot).
void EndOfFrameDeviceHook();
// The rendering API the last InitializeGfxDevice selected (None before and after a failure).
GfxRenderingAPI GetSelectedRenderingAPI();

// Seams. Every setter takes null to remove what it installed.
using GfxPlatformDeviceFactory = GfxDevice* (*)(GfxDeviceRenderer renderer);
void SetGlesDeviceFactory(GfxPlatformDeviceFactory factory);
void SetMetalDeviceFactory(GfxPlatformDeviceFactory factory);
// The threaded device (Runtime/GfxDevice/threaded, above this area) installs its maker when its unit
// starts: CreateThreadedGfxDevice hands it the renderer and it answers the real device alone in the
// direct mode, else a client over it. Without one the platform device is made directly.
void SetThreadedDeviceFactory(GfxPlatformDeviceFactory factory);
// The renderer services above the device (Runtime/GfxDevice/RenderServices) install these when their
// units start: InitializeGfxDevice runs the first right before it announces the capabilities (what
// follows them registers there), DestroyGfxDevice the second (which takes that back), and
// GfxDevice::AsyncResourceUpload the upload step. A missing hook does nothing.
using GfxServiceHook = void (*)();
void SetCapabilityServiceHooks(GfxServiceHook registerCallbacks, GfxServiceHook unregisterCallbacks);
using GfxAsyncUploadHook = void (*)(GfxDevice& device, int timeSliceMs, int bufferSizeMB);
void SetAsyncUploadHook(GfxAsyncUploadHook upload);
// What DestroyGfxDevice runs of those hooks.
void RunCapabilityServiceUnregister();
// What GfxDevice::AsyncResourceUpload runs.
void RunAsyncUploadHook(GfxDevice& device, int timeSliceMs, int bufferSizeMB);
// The configured graphics-API list (copied; at most 8 entries). Default: Metal, OpenGL ES 3,
// OpenGL ES 2.
void SetConfiguredGraphicsAPIs(const GfxRenderingAPI* apis, int count);
using GfxPlayerStateQuery = bool (*)();
void SetGfxPlayerStateQuery(GfxPlayerStateQuery query);
// The processor count the mode rules read (default: the platform's GetProcessorCount).
using GfxProcessorCountQuery = int (*)();
void SetGfxProcessorCountQuery(GfxProcessorCountQuery query);
// Makes the mode rules read the given processor count for its scope, then removes the query (with 1,
// a device made meanwhile runs direct, without a client). Main thread.
class ScopedGfxProcessorCount
{
public:
    explicit ScopedGfxProcessorCount(int processors);
    ~ScopedGfxProcessorCount();
    ScopedGfxProcessorCount(const ScopedGfxProcessorCount&) = delete;
    ScopedGfxProcessorCount& operator=(const ScopedGfxProcessorCount&) = delete;
};
// Makes the back buffer the active target (render texture null, mip 0, face -1, slice 0); without
// it the device's back-buffer surfaces are set through the validated front end.
using GfxActivateBackBuffer = void (*)();
void SetGfxActivateBackBuffer(GfxActivateBackBuffer activate);
using GfxInitedCallback = void (*)();
void SetGfxInitedCallback(GfxInitedCallback callback);
// The end of a frame's drawing (the player's frame rendering calls it after the displays are drawn):
// ends the device's geometry jobs and, when the device says so (ShouldEndDynamicVBOFrame), waits for
// its pending job fences and ends its dynamic-buffer frame; otherwise EndOfFrameDeviceHook does that
// at the frame's end.
void EndFrameDrawingOfDevice(GfxDevice& device);
// The player's frame-end hook slot: the player calls the installed hook at the end of each frame.
using PlayerFrameEndHook = void (*)();
PlayerFrameEndHook GetPlayerFrameEndHook();
void SetPlayerFrameEndHook(PlayerFrameEndHook hook);
using GfxVRDeviceEventHandler = void (*)(int eventId, void* data);
void SetGfxVRDeviceEventHandler(GfxVRDeviceEventHandler handler);
GfxVRDeviceEventHandler GetGfxVRDeviceEventHandler();

// The renderer support object and the GPU profiling manager the device's life brackets.
void CreateRendererSupport();
void DestroyRendererSupport();
bool HasRendererSupport();
void CreateGpuProfilingManager();
void DestroyGpuProfilingManager();
bool HasGpuProfilingManager();
uint64_t GetGpuProfilingFramesClosed();
