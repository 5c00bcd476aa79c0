#pragma once
// Haptic feedback: an impact of a style (2 is the strongest the board uses) or a selection tick, only
// when the game's options enable haptics. The setting is the game root's, which this floor cannot
// include: the flow installs the query that reads it when its code starts (SetEnabledQuery; the root
// is looked up, never created, for a feedback). Off by default, with no game root and while no query
// is installed. This build has no haptic device: an enabled feedback is counted, so tests can see it.
//
// Threads: main thread only.

#include <cstdint>

namespace Game
{
struct HapticFeedback
{
    static constexpr std::int32_t kStrongestImpact = 2;

    static void Impact(std::int32_t style);
    static void Selection();
    // Whether a feedback asked for now would be given.
    static bool IsEnabled();
    // The query IsEnabled asks; null (the default) reads as off. Set before the engine runs.
    static void SetEnabledQuery(bool (*query)());
    // Feedbacks given since the process started (impacts and selections).
    static std::int32_t ImpactCount();
    static std::int32_t SelectionCount();
    // The style of the last impact given, -1 before the first.
    static std::int32_t LastImpactStyle();
};
} // namespace Game
