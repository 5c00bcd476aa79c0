// The running web requests (see DurezWebRequestManager.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
std::vector<DurezWebRequest*>& Running()
{
    static std::vector<DurezWebRequest*> running;
    return running;
}

struct LiveRequests
{
    std::mutex mutex;
    std::vector<DurezWebRequest*> requests;
    bool initialized = false;
};

LiveRequests& Live()
{
    static LiveRequests live;
    return live;
}

void ModuleStartup(void*)
{
    DurezWebRequestManagerInitialize();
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

void DurezWebRequestManagerInitialize()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    Live().initialized = true;
}

bool DurezWebRequestManagerIsInitialized()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    return Live().initialized;
}

bool DurezWebRequestManagerRegister(DurezWebRequest& request)
{
    LiveRequests& live = Live();
    {
        std::lock_guard<std::mutex> lock(live.mutex);
        if (live.initialized)
        {
            live.requests.push_back(&request);
            return true;
        }
    }
    ErrorString("Cannot create web request without initializing the system");
    return false;
}

void DurezWebRequestManagerUnregister(DurezWebRequest& request)
{
    LiveRequests& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    auto found = std::find(live.requests.begin(), live.requests.end(), &request);
    if (found == live.requests.end())
        return;
    *found = live.requests.back();
    live.requests.pop_back();
    if (live.requests.empty())
        std::vector<DurezWebRequest*>().swap(live.requests); // nothing kept while no request lives
}

size_t DurezWebRequestManagerLiveCount()
{
    std::lock_guard<std::mutex> lock(Live().mutex);
    return Live().requests.size();
}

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
        if (request->IsTransportFinished())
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
    // Abort the executing ones under a reference each (an abort may end the last other reference).
    std::vector<DurezWebRequest*> executing;
    {
        LiveRequests& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        for (DurezWebRequest* request : live.requests)
            if (request->IsExecuting() && request->TryRetain())
                executing.push_back(request);
        live.initialized = false;
    }
    for (DurezWebRequest* request : executing)
    {
        request->Abort();
        request->Release();
    }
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
