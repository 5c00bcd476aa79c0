#include "Managed/ZuvEvovado/Math/LineClipping.h"

namespace ZuvEvovado
{
std::int32_t LineClipping::OutCode(const RazezAraruz::Rect& rect, float x, float y)
{
    std::int32_t code = 0;
    if (x < rect.m_XMin)
        code |= kOutLeft;
    else if (x > rect.m_XMin + rect.m_Width)
        code |= kOutRight;
    if (y < rect.m_YMin)
        code |= kOutBelow;
    else if (y > rect.m_YMin + rect.m_Height)
        code |= kOutAbove;
    return code;
}

bool LineClipping::SegmentTouchesRect(const RazezAraruz::Rect& rect, RazezAraruz::Vector2 p0,
                                      RazezAraruz::Vector2 p1)
{
    const RazezAraruz::Vector2 start = p0;
    const RazezAraruz::Vector2 end = p1;
    std::int32_t c0 = OutCode(rect, p0.x, p0.y);
    std::int32_t c1 = OutCode(rect, p1.x, p1.y);
    // Each move puts an end on a border line, clearing that side's bit for good: at most four moves.
    // A non-finite end (an out-code that cannot settle) stops the walk as well.
    for (int moves = 0; (c0 | c1) != 0; ++moves)
    {
        if ((c0 & c1) != 0 || moves >= 8)
            return false;
        const std::int32_t c = c0 != 0 ? c0 : c1;
        // The crossing is computed from the caller's segment, not from an end moved before, so
        // that no rounding accumulates over the moves: a segment through a corner reaches it.
        RazezAraruz::Vector2 moved{0.0f, 0.0f};
        if ((c & kOutAbove) != 0)
        {
            moved.y = rect.m_YMin + rect.m_Height;
            moved.x = start.x + (end.x - start.x) * (moved.y - start.y) / (end.y - start.y);
        }
        else if ((c & kOutBelow) != 0)
        {
            moved.y = rect.m_YMin;
            moved.x = start.x + (end.x - start.x) * (moved.y - start.y) / (end.y - start.y);
        }
        else if ((c & kOutRight) != 0)
        {
            moved.x = rect.m_XMin + rect.m_Width;
            moved.y = start.y + (end.y - start.y) * (moved.x - start.x) / (end.x - start.x);
        }
        else
        {
            moved.x = rect.m_XMin;
            moved.y = start.y + (end.y - start.y) * (moved.x - start.x) / (end.x - start.x);
        }
        if (c == c0)
        {
            p0 = moved;
            c0 = OutCode(rect, p0.x, p0.y);
        }
        else
        {
            p1 = moved;
            c1 = OutCode(rect, p1.x, p1.y);
        }
    }
    return true;
}
} // namespace ZuvEvovado
