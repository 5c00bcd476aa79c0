/*
 * Turns a bit mask of methods into notification observers and later withdraws them by token; the
 * caller's vector is the only link between the two calls.
 */
#include "Classes/NotificationObservers.h"

#include "PlatformDependent/Linux/Foundation/NSNotificationCenter.h"

void AddMethodObservers(uint32_t implemented, uint32_t count, NotificationNameOfMethod name,
                        const NotificationMethodCall& call, std::vector<uint64_t>& tokens)
{
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    // The bound of 32 keeps the shift below within uint32_t's width.
    for (uint32_t i = 0; i < count && i < 32; ++i)
    {
        if ((implemented & (uint32_t{1} << i)) == 0)
            continue;
        // The callback keeps its own copy of call, which must outlast this function.
        tokens.push_back(center.AddObserver(name(i), nullptr,
                                            [call, i](const NSNotification& notification) { call(i, notification); }));
    }
}

void RemoveMethodObservers(std::vector<uint64_t>& tokens)
{
    NSNotificationCenter& center = NSNotificationCenter::DefaultCenter();
    for (uint64_t token : tokens)
        center.RemoveObserver(token);
    tokens.clear();
}
