#pragma once
// The switch every haptic effect of the game passes through: a notification of a type, an impact of
// a style (2 is the strongest the board uses) or a selection tick reach the haptic plug-in (Haptics)
// only while Enabled is set. Enabled is false until the game settings set it from the player's
// option (when the plug-in reports support). Given feedbacks are also counted, for tests.
//
// Threads: main thread only.

#include <cstdint>

namespace Game
{
struct HapticFeedback
{
    static constexpr std::int32_t kStrongestImpact = 2;

    static bool get_Enabled();
    static void set_Enabled(bool enabled);
    // The plug-in's support test.
    static bool IsSupported();

    static void Notification(std::int32_t type);
    static void Impact(std::int32_t style);
    static void Selection();
    // Whether a feedback asked for now would be given (Enabled).
    static bool IsEnabled() { return get_Enabled(); }
    // Feedbacks given since the process started.
    static std::int32_t NotificationCount();
    static std::int32_t ImpactCount();
    static std::int32_t SelectionCount();
    // The style of the last impact given, -1 before the first.
    static std::int32_t LastImpactStyle();
};
} // namespace Game
