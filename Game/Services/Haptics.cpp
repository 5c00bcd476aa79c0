#include "Game/Services/Haptics.h"

namespace Game
{
namespace
{
// Plain values (no managed references); constant-initialised.
DurezTapticPlugin g_Plugin;
RecordedHaptics g_Recorded;

bool RecordingSupported()
{
    return true;
}

void RecordNotification(std::int32_t type)
{
    ++g_Recorded.notifications;
    g_Recorded.lastNotification = type;
}

void RecordImpact(std::int32_t style)
{
    ++g_Recorded.impacts;
    g_Recorded.lastImpact = style;
}

void RecordSelection()
{
    ++g_Recorded.selections;
}
} // namespace

void Haptics::SetPlugin(const DurezTapticPlugin* plugin)
{
    g_Plugin = plugin != nullptr ? *plugin : DurezTapticPlugin();
}

bool Haptics::IsSupported()
{
    return g_Plugin.isSupported != nullptr && g_Plugin.isSupported();
}

void Haptics::Notification(std::int32_t type)
{
    if (g_Plugin.notification != nullptr)
        g_Plugin.notification(type);
}

void Haptics::Impact(std::int32_t style)
{
    if (g_Plugin.impact != nullptr)
        g_Plugin.impact(style);
}

void Haptics::Selection()
{
    if (g_Plugin.selection != nullptr)
        g_Plugin.selection();
}

const DurezTapticPlugin& RecordingTapticPlugin()
{
    static const DurezTapticPlugin plugin{&RecordingSupported, &RecordNotification, &RecordImpact, &RecordSelection};
    return plugin;
}

const RecordedHaptics& RecordedHapticCalls()
{
    return g_Recorded;
}

void ResetRecordedHaptics()
{
    g_Recorded = RecordedHaptics();
}
} // namespace Game
