#pragma once
// GfxDevice: the graphics device every rendering operation goes through, and the process's current
// device. This host has the null device only (GfxDeviceNull.h): it draws nothing, presents nothing and
// answers every query as a valid device that has finished its work; it counts what it is asked to do.
//
// The device is valid under any call order: ending a frame that is not open, presenting inside or
// outside a frame, finishing or invalidating with nothing submitted, or a plug-in end without its begin
// do nothing harmful.
//
// Ownership: InitializeGfxDevice makes the current device (memory label GfxDevice) and DestroyGfxDevice
// destroys it; the engine's graphics start-up and clean-up call them. Main thread only, like all
// command recording.

#include <cstdint>

enum class GfxDeviceRenderer
{
    Null,
};

// When the device presents a rendered frame: the player loop presents either at the start of the
// next frame ("EarlyUpdate/PresentBeforeUpdate") or right after drawing ("PostLateUpdate/
// PresentAfterDraw"), and resets the frame statistics to match.
enum class GfxPresentQuery : int
{
    PresentBeforeUpdate = 0,
    PresentAfterDraw = 1,
};

// Per-frame statistics; ResetFrameStats zeroes them.
struct GfxFrameStats
{
    uint32_t drawCalls = 0;
    uint32_t batches = 0;
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    uint32_t setPassCalls = 0;
};

// A plug-in's render-event callback, called between BeginPluginRendering and EndPluginRendering.
using GfxPluginEventCallback = void (*)(int eventId);

class GfxDevice
{
public:
    virtual ~GfxDevice() = default;

    virtual GfxDeviceRenderer GetRenderer() const = 0;

    // False while the device is lost; HandleInvalidState tries to recover and answers whether it did.
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }

    // A frame is open between BeginFrame and EndFrame; a second begin or an end outside a frame does
    // nothing.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsInsideFrame() const = 0;
    virtual void PresentFrame() = 0;
    virtual GfxPresentQuery GetPresentQuery() const = 0;
    // Whether the device can take another frame now (custom render textures update only then).
    virtual bool IsReadyForNewFrame() const { return true; }

    // Hands the recorded commands to the GPU; FinishRendering returns when all of them completed.
    virtual void Flush() = 0;
    virtual void FinishRendering() = 0;
    // Waits for every outstanding device job.
    virtual void WaitOnPendingJobFences() = 0;
    // Forgets the cached render state, so the next draw sets everything again (after a scene load).
    virtual void InvalidateState() = 0;
    // True when commands are recorded for a render thread instead of run here.
    virtual bool IsThreaded() const { return false; }

    virtual void ResetFrameStats() = 0;
    virtual const GfxFrameStats& GetFrameStats() const = 0;

    // The player's colour space: true for linear (player setting m_ActiveColorSpace 1).
    virtual void SetUsesLinearColorSpace(bool linear) = 0;
    virtual bool UsesLinearColorSpace() const = 0;
    // Linear-to-sRGB conversion on writes.
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() const = 0;
    // The display the next cameras render to, and the active stereo eye (0 or 1).
    virtual void SetActiveDisplay(int displayIndex) = 0;
    virtual int GetActiveDisplay() const = 0;
    virtual void SetStereoActiveEye(int eye) = 0;
    virtual int GetStereoActiveEye() const = 0;

    // One step of the time-sliced asynchronous upload (time slice in ms, buffer size in MB).
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) = 0;

    // The bracket around a plug-in's render event.
    virtual void BeginPluginRendering() = 0;
    virtual void EndPluginRendering() = 0;
    // BeginPluginRendering, callback(eventId), EndPluginRendering. A null callback sends the event to
    // every plug-in through the installed render-event hook; without a hook it is refused (logged).
    void InsertPluginEvent(GfxPluginEventCallback callback, int eventId);
};

// The engine's plug-in render-event dispatch, which InsertPluginEvent calls for a null callback; it
// brackets each plug-in's call with the device's begin/end itself. Installed by the engine's plug-in
// table at static initialisation; null removes it. Main thread.
using GfxPluginRenderEventHook = void (*)(int eventId);
void SetGfxPluginRenderEventHook(GfxPluginRenderEventHook hook);
GfxPluginRenderEventHook GetGfxPluginRenderEventHook();

// What a device tells the engine's plug-in dispatch; the values are what plug-ins receive.
enum class GfxDeviceEventType : int32_t
{
    kInitialize = 0,
    kShutdown = 1,
};
// Called with kInitialize right after InitializeGfxDevice made the current device and with kShutdown
// right before DestroyGfxDevice destroys it (the device is still current then). The engine installs
// its plug-in dispatch here; null removes it. Main thread.
using GfxDeviceEventHook = void (*)(GfxDeviceRenderer renderer, GfxDeviceEventType eventType);
void SetGfxDeviceEventHook(GfxDeviceEventHook hook);
GfxDeviceEventHook GetGfxDeviceEventHook();

// Creates the current device, then tells the device-event hook. False, with a logged error, when a
// device exists already.
bool InitializeGfxDevice(GfxDeviceRenderer renderer = GfxDeviceRenderer::Null);
// Tells the device-event hook, then destroys the current device; nothing happens when there is none.
void DestroyGfxDevice();
bool IsGfxDeviceCreated();
// Null while no device exists.
GfxDevice* GetGfxDevicePtr();
// The current device. While none exists this logs an error (once until a device is created) and
// answers an inert null device, so a caller never reaches through null; test IsGfxDeviceCreated first.
GfxDevice& GetGfxDevice();
inline GfxDevice& CurrentGfxDevice()
{
    return GetGfxDevice();
}

// The time-sliced asynchronous upload step of the current device; nothing when no device exists.
// Negative arguments are refused with a logged error.
void AsyncUploadTimeSlicedUpdate(int timeSliceMs, int bufferSizeMB);
