#include "PlatformDependent/Linux/Foundation/NSLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace
{
void OpenSystemLog()
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("vantorel", LOG_PID, LOG_USER); });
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
    syslog(LOG_NOTICE, "%s", line);
    if (g_HasObserver.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(g_ObserverMutex);
        if (g_Observer.observer != nullptr)
            g_Observer.observer(line, g_Observer.user);
    }
}
