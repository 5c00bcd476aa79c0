#pragma once
// Haptic feedback: an impact of a style (2 is the strongest the board uses) or a selection tick, only
// when the game's options enable haptics (GameRoot's setting; off by default, and off with no game
// root: the root is looked up, never created, for a feedback). This build has no haptic device: an
// enabled feedback is counted, so tests can see it.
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
    // Feedbacks given since the process started (impacts and selections).
    static std::int32_t ImpactCount();
    static std::int32_t SelectionCount();
    // The style of the last impact given, -1 before the first.
    static std::int32_t LastImpactStyle();
};
} // namespace Game
