#pragma once
// UILocalNotification: a local notification as the platform delivers it to the application: while
// it runs (UIApplicationDelegate::DidReceiveLocalNotification) or as the one it was launched from
// (UIApplication::GetLaunchLocalNotification). On this host a host backend or a test hands it over.

#include <cstdint>
#include <string>

struct UILocalNotification
{
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    std::string userInfo; // the user-info dictionary as JSON text
    int64_t fireDateTicks = 0;
    int32_t applicationIconBadgeNumber = 0;
    int32_t repeatInterval = 0;
    std::string repeatCalendar; // the calendar identifier; "" for none
    bool hasAction = true;

    bool operator==(const UILocalNotification&) const = default;
};
