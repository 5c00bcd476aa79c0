// The manager of the web requests (see DurezWebRequestManager.h).

#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/TlsInterface.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Keeps the list of live requests and drives their main-thread work from one per-frame callback.
// Requests join and leave the list through free functions that forward to the single manager.
// Where no background queue exists, step runners and main-thread calls are parked in one shared,
// mutex-guarded object that DurezWebRequestUpdate drains; with a queue, the calls go to its worker
// instead. The module start makes the system ready and fills the player loop slot; the shutdown
// aborts what executes, then drains or waits for the rest.
RuntimeStatic<DurezWebRequestManager> g_Manager(kMemWebRequest, "WebRequest", "DurezWebRequestManager");

// What the update runs where no background queue exists.
struct DeferredWork
{
    std::mutex mutex;
    std::vector<DurezWebRequest*> runners;     // this update
    std::vector<DurezWebRequest*> nextRunners; // the next update
    std::vector<std::pair<void (*)(void*), void*>> calls;
};

DeferredWork& Deferred()
{
    // Built on the first call, thread-safely, so deferring work does not depend on the order in
    // which files initialise their statics.
    static DeferredWork work;
    return work;
}

// Comes back to zero only if ChainBegan and ChainEnded stay paired, one of each per chain.
std::atomic<size_t> g_RunningChains{0};
std::atomic<bool> g_ShuttingDown{false};

// Runs the deferred runners and main-thread calls until none is left (those added meanwhile too).
void RunDeferredWork()
{
    DeferredWork& work = Deferred();
    for (;;)
    {
        std::vector<DurezWebRequest*> runners;
        std::vector<std::pair<void (*)(void*), void*>> calls;
        {
            // The lock covers the swap alone. The runners and calls below may defer more work,
            // which takes this same non-recursive mutex and would deadlock if it were still held.
            std::lock_guard<std::mutex> lock(work.mutex);
            runners.swap(work.runners);
            calls.swap(work.calls);
        }
        if (runners.empty() && calls.empty())
            return;
        // A runner that queues a completion call needs three passes: the first runs the runner,
        // the second runs the call, and the third finds both lists empty and returns.
        for (DurezWebRequest* request : runners)
            request->RunSteps();
        for (const auto& call : calls)
            call.first(call.second);
    }
}

void ModuleStartup(void*)
{
    // Installed before the manager is initialised, since Register accepts requests from that
    // moment on.
    InstallTlsInterface();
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

// Stands before g_Registered because objects of one file are initialised in order, and the lambda
// below passes this one's address on.
ModuleRegistration g_Registration;
[[maybe_unused]] const bool g_Registered = []
{
    AddModuleRegistration(&g_Registration, &RegisterWebRequestModule);
    return true;
}();
} // namespace

DurezWebRequestManager& GetDurezWebRequestManager()
{
    return *g_Manager;
}

void DurezWebRequestManager::Initialize()
{
    std::lock_guard<std::mutex> lock(m_RequestsMutex);
    // A repeated start returns here, so the platform hook runs once per initialisation. Shutdown
    // clears the flag, after which the manager can be initialised again.
    if (m_Initialized)
        return;
    PlatformStart();
    m_Initialized = true;
}

bool DurezWebRequestManager::IsInitialized() const
{
    std::lock_guard<std::mutex> lock(m_RequestsMutex);
    return m_Initialized;
}

bool DurezWebRequestManager::Register(DurezWebRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(m_RequestsMutex);
        if (m_Initialized)
        {
            // Runs with m_RequestsMutex held, so an override of the hook must not call back into
            // Register, Unregister, LiveCount or IsInitialized.
            PlatformStart();
            m_Requests.push_back(&request);
            return true;
        }
    }
    ErrorString("Cannot create web request without initializing the system");
    return false;
}

void DurezWebRequestManager::Unregister(DurezWebRequest& request)
{
    std::lock_guard<std::mutex> lock(m_RequestsMutex);
    auto found = std::find(m_Requests.begin(), m_Requests.end(), &request);
    if (found == m_Requests.end())
        return;
    PlatformStop();
    *found = m_Requests.back();
    // The last entry was copied over the removed one, so nothing is shifted but the order is not
    // kept: removing A from A, B, C leaves C, B.
    m_Requests.pop_back();
    if (m_Requests.empty())
        std::vector<DurezWebRequest*>().swap(m_Requests); // nothing kept while no request lives
}

size_t DurezWebRequestManager::LiveCount() const
{
    std::lock_guard<std::mutex> lock(m_RequestsMutex);
    return m_Requests.size();
}

void DurezWebRequestManager::AddPendingCompletion(WebRequestPendingCompletion& pending)
{
    // The list keeps a bare pointer and only UpdatePending takes entries out, so the object has to
    // live until an update has seen it done.
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    m_Pending.push_back(&pending);
}

size_t DurezWebRequestManager::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    return m_Pending.size();
}

void DurezWebRequestManager::UpdatePending()
{
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    for (size_t i = 0; i < m_Pending.size();)
    {
        if (m_Pending[i]->IsDone())
        {
            // The index stays put because the moved entry has not been asked yet: with A done in
            // A, B, C, the list becomes C, B and C is asked next.
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
            ++i;
    }
}

void DurezWebRequestManager::Shutdown()
{
    // Abort the executing ones under a reference each (an abort may end the last other reference).
    std::vector<DurezWebRequest*> executing;
    {
        std::lock_guard<std::mutex> lock(m_RequestsMutex);
        if (!m_Initialized)
            return;
        // Only requests that give a reference are collected, as the loops below use the pointers
        // after the mutex is released and give back one reference each.
        for (DurezWebRequest* request : m_Requests)
            if (request->IsExecuting() && request->TryRetain())
                executing.push_back(request);
        // Cleared under the lock that collected the list, so a request made later on another
        // thread is refused instead of being missed by the abort.
        m_Initialized = false;
        PlatformStop();
    }
    for (DurezWebRequest* request : executing)
        request->Abort();
    g_ShuttingDown.store(true, std::memory_order_release);
    if (GetBackgroundJobQueue() == nullptr)
        RunDeferredWork();
    else
        for (DurezWebRequest* request : executing)
            if (!request->WaitForDone(10.0))
                WarningStringMsg("Web request to '%.200s' did not end at shutdown.",
                                 request->GetUrl().c_str());
    g_ShuttingDown.store(false, std::memory_order_release);
    // May destroy a request, which then unregisters; Unregister does not look at the initialised
    // flag, so this still works.
    for (DurezWebRequest* request : executing)
        request->Release();
}

void DurezWebRequestManagerInitialize()
{
    GetDurezWebRequestManager().Initialize();
}

bool DurezWebRequestManagerIsInitialized()
{
    return GetDurezWebRequestManager().IsInitialized();
}

bool DurezWebRequestManagerRegister(DurezWebRequest& request)
{
    return GetDurezWebRequestManager().Register(request);
}

void DurezWebRequestManagerUnregister(DurezWebRequest& request)
{
    // Does not create the manager, so a request destroyed late cannot bring it into being just to
    // leave its list.
    if (DurezWebRequestManager* manager = g_Manager.GetIfCreated())
        manager->Unregister(request);
}

size_t DurezWebRequestManagerLiveCount()
{
    return GetDurezWebRequestManager().LiveCount();
}

void DurezWebRequestManagerChainBegan()
{
    g_RunningChains.fetch_add(1, std::memory_order_acq_rel);
}

void DurezWebRequestManagerChainEnded()
{
    g_RunningChains.fetch_sub(1, std::memory_order_acq_rel);
}

size_t DurezWebRequestManagerRunningCount()
{
    return g_RunningChains.load(std::memory_order_acquire);
}

void DurezWebRequestManagerDeferRunner(DurezWebRequest& request, bool nextUpdate)
{
    DeferredWork& work = Deferred();
    std::lock_guard<std::mutex> lock(work.mutex);
    (nextUpdate ? work.nextRunners : work.runners).push_back(&request);
}

void DurezWebRequestManagerQueueMainThreadCall(void (*function)(void*), void* userData)
{
    if (BackgroundWorker* worker = GetBackgroundJobQueue())
    {
        QueueMainThreadCallback(worker, function, userData);
        return;
    }
    DeferredWork& work = Deferred();
    std::lock_guard<std::mutex> lock(work.mutex);
    work.calls.emplace_back(function, userData);
}

bool DurezWebRequestManagerIsShuttingDown()
{
    return g_ShuttingDown.load(std::memory_order_acquire);
}

void DurezWebRequestUpdate()
{
    GetDurezWebRequestManager().UpdatePending();
    DeferredWork& work = Deferred();
    {
        std::lock_guard<std::mutex> lock(work.mutex);
        // Moved before the drain begins: a runner that defers itself to the next update during the
        // drain lands in nextRunners and cannot keep this update looping.
        work.runners.insert(work.runners.end(), work.nextRunners.begin(), work.nextRunners.end());
        std::vector<DurezWebRequest*>().swap(work.nextRunners);
    }
    RunDeferredWork();
    // Taken anew because RunDeferredWork locks the mutex itself. Another thread may have added
    // work in between, hence the check before the storage is given up.
    std::lock_guard<std::mutex> lock(work.mutex);
    if (work.runners.empty() && work.calls.empty())
    {
        // Nothing kept between idle frames.
        std::vector<DurezWebRequest*>().swap(work.runners);
        std::vector<std::pair<void (*)(void*), void*>>().swap(work.calls);
    }
}

void DurezWebRequestManagerShutdown()
{
    if (DurezWebRequestManager* manager = g_Manager.GetIfCreated())
        manager->Shutdown();
}

void RegisterDurezWebRequestPlayerLoopCallback()
{
    PlayerLoopSlot(PlayerLoopSystem::EarlyUpdate_DurezWebRequestUpdate) = &DurezWebRequestUpdate;
}
