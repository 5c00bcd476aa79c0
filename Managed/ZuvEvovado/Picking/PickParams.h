#pragma once
// PickParams: how a screen-rectangle pick treats hidden elements and the rectangle's border.
// `hideOccluded` leaves hidden elements out; `rectCoverage` picks what touches the rectangle
// (Touching) or only what lies wholly inside it (Enclosed). A value, copied freely; any thread.

#include <cstdint>

namespace ZuvEvovado
{
enum class RectCoverage : std::int32_t
{
    Touching = 0,
    Enclosed = 1,
};

struct PickParams
{
    bool hideOccluded = true;
    RectCoverage rectCoverage = RectCoverage::Touching;
};
} // namespace ZuvEvovado
