/*
 * Gates every haptic request on one process-wide switch, then records it in plain counters before
 * handing it to Haptics. While the switch is off a request returns early, leaving the counters and
 * the last style as they were.
 */
#include "Game/Services/HapticFeedback.h"

#include "Game/Services/Haptics.h"

namespace Game
{
namespace
{
// Plain values (no managed references), read by tests.
bool g_Enabled = false;
std::int32_t g_Notifications = 0;
std::int32_t g_Impacts = 0;
std::int32_t g_Selections = 0;
std::int32_t g_LastStyle = -1;
} // namespace

bool HapticFeedback::get_Enabled()
{
    return g_Enabled;
}

void HapticFeedback::set_Enabled(bool enabled)
{
    g_Enabled = enabled;
}

bool HapticFeedback::IsSupported()
{
    return Haptics::IsSupported();
}

void HapticFeedback::Notification(std::int32_t type)
{
    if (!g_Enabled)
        return;
    ++g_Notifications;
    Haptics::Notification(type);
}

void HapticFeedback::Impact(std::int32_t style)
{
    if (!g_Enabled)
        return;
    // Stored as given, without a range check, so LastImpactStyle can answer a value that
    // ImpactStyle does not name.
    g_LastStyle = style;
    ++g_Impacts;
    Haptics::Impact(style);
}

void HapticFeedback::Selection()
{
    if (!g_Enabled)
        return;
    ++g_Selections;
    Haptics::Selection();
}

std::int32_t HapticFeedback::NotificationCount()
{
    return g_Notifications;
}

std::int32_t HapticFeedback::ImpactCount()
{
    return g_Impacts;
}

std::int32_t HapticFeedback::SelectionCount()
{
    return g_Selections;
}

std::int32_t HapticFeedback::LastImpactStyle()
{
    return g_LastStyle;
}
} // namespace Game
