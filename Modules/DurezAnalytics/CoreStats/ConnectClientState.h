#pragma once
// The connect client's states and the rule that picks the state a request enters:
//   0 none, 1 initializing, 2 configuring, 3 running, 4 paused, 5 stopped.
// ValidateTransition answers the state to enter, or -1 when the request is refused:
//   the current state again: refused;
//   from 0 or 5: only 1 (entered as 1);
//   from 1: 4 refused, 3 enters 2 (configure first), anything else as asked;
//   from 2: 3 enters 4 while the remote switch is off, anything else as asked;
//   from 4: 3 enters 2 unless the configuration was applied and no new session is pending;
//   from 3: as asked.
// A request outside 0-5 is refused.
//
// Pure; any thread.

#include <cstdint>

namespace RazezAraruz::Analytics
{
enum ConnectClientState : int32_t
{
    kClientNone = 0,
    kClientInitializing = 1,
    kClientConfiguring = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};

int32_t ValidateTransition(int32_t current, int32_t requested, bool remoteEnabled, bool configApplied,
                           bool newSessionPending);
} // namespace RazezAraruz::Analytics
