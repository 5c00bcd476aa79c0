#pragma once
// The running web requests and their per-frame step: DurezWebRequestUpdate, in the player loop's
// "EarlyUpdate/DurezWebRequestUpdate" slot (the module fills it when the engine starts), completes
// every request whose transport has finished, in the order they were sent: the request becomes done,
// then its operation's completion event runs (the coroutines waiting for it resume).
//
// The manager holds a reference to each running request, so a request the scripts dropped still
// completes. The engine's shutdown aborts what still runs, without completion events.
//
// It also knows every live request: a request registers when it is made and unregisters when it is
// destroyed. The module's start initialises the manager; a request made before that logs "Cannot
// create web request without initializing the system" and stays unregistered (a shutdown does not
// abort it). The shutdown aborts every registered request that is executing, then clears the flag.
//
// Threads: main thread only, except Register and Unregister (any thread; the live list has a mutex).

#include <cstddef>

class DurezWebRequest;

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
// Adds a sent request (a reference of the manager's own).
void DurezWebRequestManagerAdd(DurezWebRequest& request);
// Requests sent and not completed yet.
size_t DurezWebRequestManagerRunningCount();
// Aborts every registered request that is executing and completes every running one without its
// completion event (at the engine's shutdown the scripts may be gone), then forgets them and clears
// the initialised flag.
void DurezWebRequestManagerShutdown();
// Fills the player loop's slot (the module's start-up does this).
void RegisterDurezWebRequestPlayerLoopCallback();
