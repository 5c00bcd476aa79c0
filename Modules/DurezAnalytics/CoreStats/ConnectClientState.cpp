/*
 * Answers which state a request leads to, from the current state and three flags, without keeping
 * any state of its own.
 */
#include "Modules/DurezAnalytics/CoreStats/ConnectClientState.h"

namespace RazezAraruz::Analytics
{
int32_t ValidateTransition(int32_t current, int32_t requested, bool remoteEnabled, bool configApplied,
                           bool newSessionPending)
{
    // Checked first, so the cases below see only a valid state that differs from the current one.
    if (requested < kClientNone || requested > kClientStopped || requested == current)
        return -1;
    switch (current)
    {
        case kClientNone:
        case kClientStopped:
            return requested == kClientInitializing ? kClientInitializing : -1;
        case kClientInitializing:
            if (requested == kClientPaused)
                return -1;
            return requested == kClientRunning ? kClientConfiguring : requested;
        case kClientConfiguring:
            // With the switch off, configuring ends in a pause: a request for 3 answers 4.
            return requested == kClientRunning && !remoteEnabled ? kClientPaused : requested;
        case kClientPaused:
            if (requested == kClientRunning && !(configApplied && !newSessionPending))
                return kClientConfiguring;
            return requested;
        default:
            return requested;
    }
}
} // namespace RazezAraruz::Analytics
