#include "PlatformDependent/Linux/Foundation/NSLog.h"

#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace
{
void OpenSystemLog()
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("vantorel", LOG_PID, LOG_USER); });
}

// Whether the system log's socket is there to take a line. Without it every syslog call tries to
// connect again (a socket, a refused connect and a close per line) and drops the line all the same;
// so the socket is looked for at most once a second instead, and a log daemon that starts later is
// still found within a second.
bool SystemLogReachable()
{
    static std::atomic<int64_t> s_NextLook{0};
    static std::atomic<bool> s_Present{false};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (now >= s_NextLook.load(std::memory_order_relaxed))
    {
        s_Present.store(access(_PATH_LOG, W_OK) == 0, std::memory_order_relaxed);
        s_NextLook.store(now + 1000, std::memory_order_relaxed);
    }
    return s_Present.load(std::memory_order_relaxed);
}

struct ObserverSlot
{
    NSLogObserver observer;
    void* user;
};
std::mutex g_ObserverMutex;
ObserverSlot g_Observer{nullptr, nullptr};
std::atomic<bool> g_HasObserver{false};
} // namespace

void NSLogSetObserver(NSLogObserver observer, void* user)
{
    std::lock_guard<std::mutex> lock(g_ObserverMutex);
    g_Observer = {observer, user};
    g_HasObserver.store(observer != nullptr, std::memory_order_release);
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

void NSLogv(const char* format, va_list args)
{
    OpenSystemLog();
    char line[2048];
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    if (length < 0)
        return;
    size_t end = static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length) : sizeof(line) - 1;
    while (end > 0 && line[end - 1] == '\n')
        line[--end] = '\0';
    if (SystemLogReachable())
        syslog(LOG_NOTICE, "%s", line);
    if (g_HasObserver.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(g_ObserverMutex);
        if (g_Observer.observer != nullptr)
            g_Observer.observer(line, g_Observer.user);
    }
}
