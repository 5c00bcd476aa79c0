/*
 * Turns process signals into event bits that the main thread collects later. One table drives both
 * installing the handlers and mapping a signal to its event, so a new signal needs only a new row.
 * The handler just sets a bit, which leaves the real work to whoever takes the events.
 */
#include "PlatformDependent/Linux/Backends/Headless/LifeCycleSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<uint32_t> g_Events{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the event word is set from signal handlers");

struct SignalEvent
{
    int signalNumber;
    HostLifeCycleEvent event;
};

const SignalEvent kSignalEvents[] = {
    {SIGTSTP, HostLifeCycleEvent::Suspend},       {SIGCONT, HostLifeCycleEvent::Continue},
    {SIGINT, HostLifeCycleEvent::Terminate},      {SIGTERM, HostLifeCycleEvent::Terminate},
    {SIGUSR1, HostLifeCycleEvent::MemoryWarning},
};

void OnSignal(int signalNumber)
{
    for (const SignalEvent& entry : kSignalEvents)
    {
        if (entry.signalNumber == signalNumber)
            PostHostLifeCycleEvent(entry.event);
    }
}

bool SetHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(signalNumber, &action, nullptr) == 0)
        return true;
    ErrorStringMsg("InstallHostLifeCycleSignals: could not install the handler for %s: %s",
                   sigabbrev_np(signalNumber), strerrordesc_np(errno));
    return false;
}
} // namespace

bool InstallHostLifeCycleSignals()
{
    bool ok = true;
    // Goes on after a failure, so the other handlers are still installed.
    for (const SignalEvent& entry : kSignalEvents)
        ok = SetHandler(entry.signalNumber, &OnSignal) && ok;
    return ok;
}

void UninstallHostLifeCycleSignals()
{
    // Handlers that were in place before the install are not brought back.
    for (const SignalEvent& entry : kSignalEvents)
        signal(entry.signalNumber, SIG_DFL);
}

void PostHostLifeCycleEvent(HostLifeCycleEvent event)
{
    // Suspend (1) followed by Continue (2) leaves 3, so the order of arrival is not kept.
    g_Events.fetch_or(static_cast<uint32_t>(event), std::memory_order_relaxed);
}

HostLifeCycleEvent TakeHostLifeCycleEvents()
{
    // Swapping in 0 leaves an event posted just afterwards for the next call.
    return static_cast<HostLifeCycleEvent>(g_Events.exchange(0, std::memory_order_relaxed));
}

void StopHostProcess()
{
    raise(SIGSTOP);
}
