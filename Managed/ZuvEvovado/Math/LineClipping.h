#pragma once
// LineClipping: whether a segment touches a rectangle (border inclusive), by out-codes: the end
// outside is moved onto the border it lies beyond until both ends are inside or both lie beyond one
// side. Each move clears the bit it was made for and sets none of its opposite, so the walk ends
// after at most four moves. The caller's points are never changed.
//
// AxisMask: a two-component integer mask applied to 2-vectors. Text form "(x, y)".
//
// Values are copied; any thread may use them.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"

namespace ZuvEvovado
{
enum OutCodeBits : std::int32_t
{
    kOutLeft = 1,
    kOutRight = 2,
    kOutBelow = 4,
    kOutAbove = 8,
};

struct LineClipping
{
    static std::int32_t OutCode(const RazezAraruz::Rect& rect, float x, float y);
    static bool SegmentTouchesRect(const RazezAraruz::Rect& rect, RazezAraruz::Vector2 p0,
                                   RazezAraruz::Vector2 p1);
};

struct AxisMask
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    static const AxisMask One;

    AxisMask Inverse() const { return AxisMask{x == 1 ? 0 : 1, y == 1 ? 0 : 1}; }
    RazezAraruz::Vector2 ApplyInverse(RazezAraruz::Vector2 v) const
    {
        return RazezAraruz::Vector2{v.x * (x == 1 ? 0.0f : 1.0f), v.y * (y == 1 ? 0.0f : 1.0f)};
    }
    std::string ToText() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

    friend RazezAraruz::Vector2 operator*(RazezAraruz::Vector2 v, AxisMask mask)
    {
        return RazezAraruz::Vector2{v.x * static_cast<float>(mask.x), v.y * static_cast<float>(mask.y)};
    }
    friend bool operator==(AxisMask a, AxisMask b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(AxisMask a, AxisMask b) { return !(a == b); }
};

inline constexpr AxisMask AxisMask::One{1, 1};
} // namespace ZuvEvovado
