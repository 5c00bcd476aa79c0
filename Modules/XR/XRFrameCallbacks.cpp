/*
 * Fans the player loop's XR slots and the engine's pause notification out to lists of registered
 * callbacks. Constructing the hub installs static functions in the slots; each one fetches the hub
 * through Get and invokes its list or lists. Registration and removal go through overloads chosen
 * by the callback's signature.
 */
#include "Modules/XR/XRFrameCallbacks.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Set by the first Get, so Exists can answer without making the hub and filling the slots.
XRFrameCallbacks* g_Hub = nullptr;

void OnPauseChanged(bool paused)
{
    XRFrameCallbacks::PauseChanged(paused);
}

// The graphics device, when it renders on a thread of its own.
GfxDevice* ThreadedDevice()
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr && device->IsThreaded() ? device : nullptr;
}
} // namespace

XRFrameCallbacks::XRFrameCallbacks()
{
    PlayerLoopSlot(PlayerLoopSystem::Initialization_XREarlyUpdate) = &XRFrameCallbacks::EarlyUpdate;
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_XRUpdate) = &XRFrameCallbacks::Update;
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_XRFixedUpdate) = &XRFrameCallbacks::FixedUpdate;
    PlayerLoopCallbacks& slots = GetPlayerLoopCallbacks();
    slots.E16 = &XRFrameCallbacks::BeforeRender;
    slots.E17 = &XRFrameCallbacks::AfterRender;
    slots.E18 = &XRFrameCallbacks::AfterPresent;
    GlobalCallbacksGet()[kGlobalCallbackPauseChanged].RegisterWith<bool>(&OnPauseChanged);
}

XRFrameCallbacks& XRFrameCallbacks::Get()
{
    // Made in static storage and never destroyed: components may unregister from their own static
    // destructors, and the hub's lists allocate nothing.
    alignas(XRFrameCallbacks) static unsigned char storage[sizeof(XRFrameCallbacks)];
    // The static initialiser runs once, so the slots are filled and the pause entry registered a
    // single time.
    static XRFrameCallbacks* hub = (g_Hub = new (storage) XRFrameCallbacks());
    return *hub;
}

bool XRFrameCallbacks::Exists()
{
    return g_Hub != nullptr;
}

bool XRFrameCallbacks::Register(CallbackArray& list, Function function, void* userData)
{
    return list.RegisterWith<>(function, userData);
}

bool XRFrameCallbacks::Register(CallbackArray& list, FunctionWithValue function, void* userData)
{
    // The int32_t here must match the type given to InvokeAllWith, which is why PauseChanged turns
    // its bool into 1 or 0.
    return list.RegisterWith<int32_t>(function, userData);
}

void XRFrameCallbacks::Unregister(CallbackArray& list, Function function, void* userData)
{
    list.UnregisterWith<>(function, userData);
}

void XRFrameCallbacks::Unregister(CallbackArray& list, FunctionWithValue function, void* userData)
{
    list.UnregisterWith<int32_t>(function, userData);
}

void XRFrameCallbacks::EarlyUpdate()
{
    XRFrameCallbacks& hub = Get();
    // This whole list runs before the next one, so an entry here precedes those in onEarlyUpdate
    // even if it registered later.
    hub.onEarlyUpdateFirst.InvokeAll();
    hub.onEarlyUpdate.InvokeAll();
}

void XRFrameCallbacks::Update()
{
    Get().onUpdate.InvokeAll();
}

void XRFrameCallbacks::FixedUpdate()
{
    Get().onFixedUpdate.InvokeAll();
}

void XRFrameCallbacks::BeforeRender()
{
    XRFrameCallbacks& hub = Get();
    if (hub.onBeforeRenderSync.Count() != 0)
    {
        // Looked up once, so acquire and release act on the same device; null means no handover is
        // needed.
        GfxDevice* threaded = ThreadedDevice();
        if (threaded != nullptr)
            threaded->AcquireThreadOwnership();
        hub.onBeforeRenderSync.InvokeAllWith<int32_t>(0);
        if (threaded != nullptr)
            threaded->ReleaseThreadOwnership();
    }
    // Runs after ownership has been given back, so these callbacks, unlike the sync ones, do not
    // hold a threaded device.
    hub.onBeforeRender.InvokeAll();
}

void XRFrameCallbacks::AfterRender()
{
    Get().onAfterRender.InvokeAll();
}

void XRFrameCallbacks::AfterPresent()
{
    Get().onAfterPresent.InvokeAll();
}

void XRFrameCallbacks::PauseChanged(bool paused)
{
    Get().onPauseChanged.InvokeAllWith<int32_t>(paused ? 1 : 0);
}
