// XR input as an engine module: its start-up makes the XR input registry (which ties its update
// passes to the XR frame callbacks) and the registry's three listeners, the input-system bridge,
// tracking and the joystick feed, which then live for the rest of the process; then the XR subsystem
// manager with its engine hooks and the subsystem kinds' prototypes.

#include "Modules/XR/XRInputManager.h"
#include "Modules/XR/XRInputRegistry.h"
#include "Modules/XR/XRInputToISX.h"
#include "Modules/XR/XRInputTracking.h"
#include "Modules/XR/XRSubsystem.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Misc/ModuleCallbacks.h"

namespace
{
void Startup(void*)
{
    XRInputRegistry::Get();
    XRInputToISX::Get();
    XRInputTracking::Get();
    XRInputManager::Get();
    XRSubsystemModuleStartup();
    RegisterXRSubsystemInternalCalls();
}

int g_ModuleRecord = 0;

void RegisterXRInputModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleRecord, &Startup, nullptr, nullptr);
}

ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterXRInputModule);
    return true;
}();
} // namespace
