// The VR module: at engine start it publishes the device-definition interface, registers the
// built-in devices through it (the simulated headset, "cardboard", "Vuforia", then "None"), makes the device manager and
// connects it to the engine's moments: the initial load before the graphics device is made, the
// inactive device after graphics start-up, the ensured device before the first scene, the
// per-frame step at the start of every frame, and the unload at player clean-up. Its shutdown
// undoes that.

#include "Modules/XR/XRFrameCallbacks.h"
#include "PlatformDependent/Linux/VR/SimulatedHeadset/SimulatedHeadset.h"
#include "Runtime/VR/BuiltinDevices/GoogleVRDevice.h"
#include "Runtime/VR/BuiltinDevices/VuforiaDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VRDeviceManager.h"

namespace
{
// The definition list keeps only the names the build settings enable, and the module starts before
// the global managers are read: the built-in definitions (the headset, "cardboard", "Vuforia", then "None") register again
// once they may have been, just before each load (registering a name again replaces it).
void RegisterBuiltinDevices()
{
    RegisterSimulatedHeadset();
    RegisterGoogleVRDevice();
    RegisterVuforiaDevice();
    VRDevice::RegisterNoneDevice();
}

void InitialLoad()
{
    RegisterBuiltinDevices();
    if (VRDeviceManager* manager = GetVRDeviceManager())
        manager->InitialLoad();
}

void DeactivateAfterGraphicsStart()
{
    if (VRDevice* device = GetCurrentVRDevice())
        device->DeactivateIfActive();
}

void EnsureDevice()
{
    RegisterBuiltinDevices();
    if (VRDeviceManager* manager = GetVRDeviceManager())
        manager->EnsureDevice();
}

void PlayerCleanup()
{
    if (VRDeviceManager* manager = GetVRDeviceManager())
        manager->ExitPlayMode();
}

void EarlyUpdate(void*)
{
    if (VRDeviceManager* manager = GetVRDeviceManager())
        manager->EarlyUpdate();
}

struct ListEntry
{
    int list;
    void (*function)();
};
constexpr ListEntry kLists[] = {
    {kGlobalCallbackBeforeGraphicsDeviceCreated, &InitialLoad},
    {kGlobalCallbackEngineGraphicsInitialized, &DeactivateAfterGraphicsStart},
    {kGlobalCallbackBeforeFirstSceneLoad, &EnsureDevice},
    {kGlobalCallbackPlayerCleanup, &PlayerCleanup},
};

void Startup(void*)
{
    PublishVRDeviceDefinitionInterface();
    RegisterSimulatedHeadset();
    RegisterGoogleVRDevice();
    RegisterVuforiaDevice();
    VRDevice::RegisterNoneDevice();
    VRDeviceManager::FrameRateAccess frameRate;
    frameRate.get = [] { return static_cast<int32_t>(GetTargetFrameRate()); };
    frameRate.set = [](int32_t rate) { SetTargetFrameRate(rate); };
    VRDeviceManager::SetFrameRateAccess(frameRate);
    VRDeviceManager::SetRealGraphicsQuery([] { return IsGfxDeviceCreated(); });
    CreateVRDeviceManager();
    for (const ListEntry& entry : kLists)
    {
        CallbackArray& list = GlobalCallbacksGet()[entry.list];
        list.Unregister(entry.function, nullptr); // each handler once
        list.Register(entry.function, nullptr);
    }
    XRFrameCallbacks& hub = XRFrameCallbacks::Get();
    XRFrameCallbacks::Unregister(hub.onEarlyUpdate, &EarlyUpdate, nullptr);
    XRFrameCallbacks::Register(hub.onEarlyUpdate, &EarlyUpdate, nullptr);
}

void Shutdown(void*)
{
    for (const ListEntry& entry : kLists)
        GlobalCallbacksGet()[entry.list].Unregister(entry.function, nullptr);
    if (XRFrameCallbacks::Exists())
        XRFrameCallbacks::Unregister(XRFrameCallbacks::Get().onEarlyUpdate, &EarlyUpdate, nullptr);
    DestroyVRDeviceManager();
    VRDeviceManager::SetFrameRateAccess({});
    VRDeviceManager::SetRealGraphicsQuery(nullptr);
    ClearDeviceDefinitions();
}

int g_ModuleRecord = 0;

void RegisterVRModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleRecord, &Startup, nullptr, &Shutdown);
}

ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterVRModule);
    return true;
}();
} // namespace
