#pragma once
// Haptics: the scripts' face of the haptic plug-in, each member one direct call of the plug-in's C
// entries (Classes/Plugins/DurezTapticPlugin.h). On this host the plug-in's generators record each
// call (PlatformDependent/Linux/UIKit/Feedback/FeedbackGenerator.h); support is whether the generator classes
// exist, which a host setting can turn off.
//
// Every game feedback goes through HapticFeedback (its Enabled switch); only it and the options call
// Haptics directly.
//
// Threads: main thread only.

#include <cstdint>

namespace Game
{
// The platform's values, passed to the plug-in unchanged.
enum class NotificationType : std::int32_t
{
    Success = 0,
    Warning = 1,
    Error = 2,
};
enum class ImpactStyle : std::int32_t
{
    Light = 0,
    Medium = 1,
    Heavy = 2,
};

struct Haptics
{
    static bool IsSupported();
    static void Notification(NotificationType type);
    static void Impact(ImpactStyle style);
    static void Selection();
    // The integer forms the game's callers hold.
    static void Notification(std::int32_t type) { Notification(static_cast<NotificationType>(type)); }
    static void Impact(std::int32_t style) { Impact(static_cast<ImpactStyle>(style)); }
};
} // namespace Game
