// The analytics service as an engine module, in an area of its own so that only the programs that
// want it link it: at engine start the session tracker and the connect client are made and the
// tracker joins the engine's lists (a first or unactivated scene load starts the session, the pause
// list pauses and resumes it, the player's clean-up and the clean-up of every object stop it); at
// engine shutdown the client goes first, then the tracker.
//
// Nothing starts unless the data's connect settings are enabled: without them a scene load leaves
// the session stopped, so a run writes no session preference, makes no service folder and sends
// nothing (the client itself refuses to start from disabled settings as well).

#include "Modules/ConnectSettings/DurezConnectSettings.h"
#include "Modules/DurezAnalytics/CoreStats/DurezConnectService.h"
#include "Modules/DurezAnalytics/Public/DurezAnalytics.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

class AwakeFromLoadQueue;

namespace
{
using namespace RazezAraruz::Analytics;

void OnSceneAwake(int32_t, AwakeFromLoadQueue&, int32_t mode)
{
    if (!GetConnectSettingsEnabled())
        return;
    if (DurezConnectService* service = GetConnectService())
        service->OnSceneLoaded(mode);
}

void OnPauseChanged(bool paused)
{
    if (DurezConnectService* service = GetConnectService())
        service->OnPlayerPause(paused);
}

void OnStopping()
{
    if (DurezConnectService* service = GetConnectService())
        service->OnPlayerQuit();
}

void Startup(void*)
{
    ConnectModuleStartup();
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackDidAwakeScene].RegisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &OnSceneAwake);
    callbacks[kGlobalCallbackPauseChanged].RegisterWith<bool>(&OnPauseChanged);
    callbacks[kGlobalCallbackPlayerCleanup].RegisterWith(&OnStopping);
    callbacks[kGlobalCallbackBeforeCleanupAllObjects].RegisterWith(&OnStopping);
}

void Shutdown(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacksGet();
    callbacks[kGlobalCallbackDidAwakeScene].UnregisterWith<int32_t, AwakeFromLoadQueue&, int32_t>(
        &OnSceneAwake);
    callbacks[kGlobalCallbackPauseChanged].UnregisterWith<bool>(&OnPauseChanged);
    callbacks[kGlobalCallbackPlayerCleanup].UnregisterWith(&OnStopping);
    callbacks[kGlobalCallbackBeforeCleanupAllObjects].UnregisterWith(&OnStopping);
    ConnectModuleShutdown();
}

int g_ModuleRecord = 0;

void RegisterConnectModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleRecord, &Startup, nullptr, &Shutdown);
}

ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterConnectModule);
    return true;
}();
} // namespace
