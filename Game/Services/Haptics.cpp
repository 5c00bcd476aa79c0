/*
 * Forwards each call to the plug-in's C entries, turning the integer support answer into a bool
 * and enums into 32-bit integers.
 */
#include "Game/Services/Haptics.h"

#include "Classes/Plugins/DurezTapticPlugin.h"

namespace Game
{
bool Haptics::IsSupported()
{
    return TapticIsSupported() != 0;
}

void Haptics::Notification(NotificationType type)
{
    TapticNotification(static_cast<std::int32_t>(type));
}

void Haptics::Impact(ImpactStyle style)
{
    TapticImpact(static_cast<std::int32_t>(style));
}

void Haptics::Selection()
{
    TapticSelection();
}
} // namespace Game
