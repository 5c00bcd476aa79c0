// The running web requests (see DurezWebRequestManager.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"

#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
std::vector<DurezWebRequest*>& Running()
{
    static std::vector<DurezWebRequest*> running;
    return running;
}

void ModuleStartup(void*)
{
    RegisterDurezWebRequestPlayerLoopCallback();
}

void ModuleShutdown(void*)
{
    DurezWebRequestManagerShutdown();
}

int g_ModuleInterface = 0;

void RegisterWebRequestModule(ModuleCallbacks&)
{
    RegisterModule(&g_ModuleInterface, &ModuleStartup, nullptr, &ModuleShutdown);
}

ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterWebRequestModule);
    return true;
}();
} // namespace

void DurezWebRequestManagerAdd(DurezWebRequest& request)
{
    request.Retain();
    Running().push_back(&request);
}

size_t DurezWebRequestManagerRunningCount()
{
    return Running().size();
}

void DurezWebRequestUpdate()
{
    // Completion runs scripts' events, which may send more requests: take the finished ones out first.
    std::vector<DurezWebRequest*> finished;
    std::vector<DurezWebRequest*>& running = Running();
    size_t kept = 0;
    for (DurezWebRequest* request : running)
    {
        if (request->GetState() == WebRequestState::kFinished)
            finished.push_back(request);
        else
            running[kept++] = request;
    }
    running.resize(kept);
    if (running.empty())
        std::vector<DurezWebRequest*>().swap(running); // nothing kept between idle frames
    for (DurezWebRequest* request : finished)
    {
        if (request->Complete())
            request->Release();
        else
            running.push_back(request); // a redirect's next hop: still the manager's
    }
}

void DurezWebRequestManagerShutdown()
{
    std::vector<DurezWebRequest*> running;
    running.swap(Running());
    for (DurezWebRequest* request : running)
    {
        request->Abort();
        request->CompleteSilently();
        request->Release();
    }
}

void RegisterDurezWebRequestPlayerLoopCallback()
{
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezWebRequestUpdate) = &DurezWebRequestUpdate;
}
