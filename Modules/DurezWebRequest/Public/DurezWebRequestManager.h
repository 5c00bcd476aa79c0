#pragma once
// The manager of the web requests: it knows every live request, runs the per-frame update in the
// player loop's "EarlyUpdate/DurezWebRequestUpdate" slot (the module fills it when the engine starts)
// and aborts what still executes at the engine's shutdown.
//
// A request registers when it is made and unregisters when it is destroyed. The module's start
// initialises the manager; a request made before that logs "Cannot create web request without
// initializing the system" and stays unregistered (a shutdown does not abort it). The shutdown
// aborts every registered request that is executing, then clears the flag.
//
// The update walks the pending-completion list (objects that report when they are done) and drops
// the done ones. Requests run their step chains on the background job queue and queue their
// completions for "EarlyUpdate/ExecuteMainThreadJobs"; where no background queue exists (tools and
// tests without a job system) the update runs the deferred step runners and those main-thread calls
// instead, until none is left (a busy download handler is asked again in the next update).
//
// The manager is one runtime static under the web-request label, with a platform start hook and a
// platform stop hook (both empty on this platform).
//
// Threads: Register, Unregister, the deferrals and the pending list from any thread (each list has
// a mutex); the update, initialise and shutdown on the main thread.

#include <cstddef>
#include <mutex>
#include <vector>

class DurezWebRequest;

// An object the update asks whether it is done; done ones leave the list.
class WebRequestPendingCompletion
{
public:
    virtual ~WebRequestPendingCompletion() = default;
    virtual bool IsDone() const = 0;
};

class DurezWebRequestManager
{
public:
    DurezWebRequestManager() = default;
    virtual ~DurezWebRequestManager() = default;
    DurezWebRequestManager(const DurezWebRequestManager&) = delete;
    DurezWebRequestManager& operator=(const DurezWebRequestManager&) = delete;

    // Called when a request registers and when the manager initialises; empty here.
    virtual void PlatformStart() {}
    // Called when a request unregisters and when the manager shuts down; empty here.
    virtual void PlatformStop() {}

    void Initialize();
    bool IsInitialized() const;
    bool Register(DurezWebRequest& request);
    void Unregister(DurezWebRequest& request);
    size_t LiveCount() const;
    void AddPendingCompletion(WebRequestPendingCompletion& pending);
    size_t PendingCount() const;
    // Drops every pending object that reports done (the last entry moves into its place).
    void UpdatePending();
    void Shutdown();

private:
    mutable std::mutex m_PendingMutex;
    std::vector<WebRequestPendingCompletion*> m_Pending;
    bool m_Initialized = false;
    mutable std::mutex m_RequestsMutex;
    std::vector<DurezWebRequest*> m_Requests;
};

// The one manager (created on first use).
DurezWebRequestManager& GetDurezWebRequestManager();

// The module's start (idempotent).
void DurezWebRequestManagerInitialize();
bool DurezWebRequestManagerIsInitialized();
// A new request joins the live list; false (logged) when the manager is not initialised.
bool DurezWebRequestManagerRegister(DurezWebRequest& request);
// A destroyed request leaves the live list (nothing for one that never joined it).
void DurezWebRequestManagerUnregister(DurezWebRequest& request);
// Requests made and not destroyed yet, registered ones only.
size_t DurezWebRequestManagerLiveCount();

// The slot's callback; also what tests call to advance requests without the loop.
void DurezWebRequestUpdate();
// A step chain began or ended (Begin, and the runner's last step).
void DurezWebRequestManagerChainBegan();
void DurezWebRequestManagerChainEnded();
// Requests sent whose step chain has not ended yet.
size_t DurezWebRequestManagerRunningCount();
// Without a background queue: the request's runner runs in this update (or, with `nextUpdate`,
// in the next one). The chain's reference keeps the request alive meanwhile.
void DurezWebRequestManagerDeferRunner(DurezWebRequest& request, bool nextUpdate);
// Runs `function` on the main thread: queued on the background worker's main-thread list, or
// without one run by the next web-request update.
void DurezWebRequestManagerQueueMainThreadCall(void (*function)(void*), void* userData);
// True while the shutdown completes what it aborted (completion events are not raised then).
bool DurezWebRequestManagerIsShuttingDown();
// Aborts every registered request that is executing and lets their chains end (without completion
// events: at the engine's shutdown the scripts may be gone), then clears the initialised flag.
void DurezWebRequestManagerShutdown();
// Fills the player loop's slot (the module's start-up does this).
void RegisterDurezWebRequestPlayerLoopCallback();
