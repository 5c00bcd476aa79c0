#pragma once
// The dead-zone and soft-zone rectangles of the components that hold a target at a screen point (the
// composer and the framing body): both store the point (m_ScreenX, m_ScreenY), the two zones' sizes
// and the soft zone's bias under the same names, and read and write the rectangles by one rule.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"

namespace Vevazuraduz
{
// The dead zone around the screen point.
template <class Zones>
RazezAraruz::Rect DeadZoneRectOf(const Zones& z)
{
    RazezAraruz::Rect rect{};
    rect.Construct(z.m_ScreenX - z.m_DeadZoneWidth / 2.0f, z.m_ScreenY - z.m_DeadZoneHeight / 2.0f,
                   z.m_DeadZoneWidth, z.m_DeadZoneHeight);
    return rect;
}

// The screen point and dead zone from a rectangle (sizes within 0..1); the soft zone grows to hold it.
template <class Zones>
void SetDeadZoneRect(Zones& z, RazezAraruz::Rect rect)
{
    using RazezAraruz::Mathf;
    z.m_DeadZoneWidth = Mathf::Clamp01(rect.get_width());
    z.m_DeadZoneHeight = Mathf::Clamp01(rect.get_height());
    z.m_ScreenX = Mathf::Clamp01(rect.get_x() + z.m_DeadZoneWidth / 2.0f);
    z.m_ScreenY = Mathf::Clamp01(rect.get_y() + z.m_DeadZoneHeight / 2.0f);
    z.m_SoftZoneWidth = Mathf::Max(z.m_SoftZoneWidth, z.m_DeadZoneWidth);
    z.m_SoftZoneHeight = Mathf::Max(z.m_SoftZoneHeight, z.m_DeadZoneHeight);
}

// The soft zone, shifted by its bias within the room the dead zone leaves.
template <class Zones>
RazezAraruz::Rect SoftGuideRectOf(const Zones& z)
{
    RazezAraruz::Rect rect{};
    rect.Construct(
        z.m_ScreenX - z.m_SoftZoneWidth / 2.0f + z.m_BiasX * (z.m_SoftZoneWidth - z.m_DeadZoneWidth),
        z.m_ScreenY - z.m_SoftZoneHeight / 2.0f + z.m_BiasY * (z.m_SoftZoneHeight - z.m_DeadZoneHeight),
        z.m_SoftZoneWidth, z.m_SoftZoneHeight);
    return rect;
}

// The soft zone from a rectangle (sizes within 0..2; the dead zone shrinks to fit) and its bias from
// the rectangle's centre (within -0.5..0.5; 0 when the zones leave no room).
template <class Zones>
void SetSoftGuideRect(Zones& z, RazezAraruz::Rect rect)
{
    using RazezAraruz::Mathf;
    z.m_SoftZoneWidth = Mathf::Clamp(rect.get_width(), 0.0f, 2.0f);
    z.m_SoftZoneHeight = Mathf::Clamp(rect.get_height(), 0.0f, 2.0f);
    z.m_DeadZoneWidth = Mathf::Min(z.m_DeadZoneWidth, z.m_SoftZoneWidth);
    z.m_DeadZoneHeight = Mathf::Min(z.m_DeadZoneHeight, z.m_SoftZoneHeight);
    const float freeX = Mathf::Max(0.0f, z.m_SoftZoneWidth - z.m_DeadZoneWidth);
    const float freeY = Mathf::Max(0.0f, z.m_SoftZoneHeight - z.m_DeadZoneHeight);
    z.m_BiasX =
        freeX < kEpsilon
            ? 0.0f
            : Mathf::Clamp((rect.get_x() + rect.get_width() / 2.0f - z.m_ScreenX) / freeX, -0.5f, 0.5f);
    z.m_BiasY =
        freeY < kEpsilon
            ? 0.0f
            : Mathf::Clamp((rect.get_y() + rect.get_height() / 2.0f - z.m_ScreenY) / freeY, -0.5f, 0.5f);
}
} // namespace Vevazuraduz
