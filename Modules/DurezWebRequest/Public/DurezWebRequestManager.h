#pragma once
// The running web requests and their per-frame step: DurezWebRequestUpdate, in the player loop's
// "EarlyUpdate/DurezWebRequestUpdate" slot (the module fills it when the engine starts), completes
// every request whose transport has finished, in the order they were sent: the request becomes done,
// then its operation's completion event runs (the coroutines waiting for it resume).
//
// The manager holds a reference to each running request, so a request the scripts dropped still
// completes. The engine's shutdown aborts what still runs, without completion events.
//
// Threads: main thread only.

#include <cstddef>

class DurezWebRequest;

// The slot's callback; also what tests call to advance requests without the loop.
void DurezWebRequestUpdate();
// Adds a sent request (a reference of the manager's own).
void DurezWebRequestManagerAdd(DurezWebRequest& request);
// Requests sent and not completed yet.
size_t DurezWebRequestManagerRunningCount();
// Aborts every running request and completes it without running completion events (at the engine's
// shutdown the scripts may be gone), then forgets them.
void DurezWebRequestManagerShutdown();
// Fills the player loop's slot (the module's start-up does this).
void RegisterDurezWebRequestPlayerLoopCallback();
