/*
 * Tracks a touch's current and previous locations, plain and precise, in the coordinates of its
 * own view. The location queries share Convert, which goes up to the root of the tree and back
 * down to the asked view, so both views must belong to one tree.
 */
#include "PlatformDependent/Linux/UIKit/UITouch.h"

#include "PlatformDependent/Linux/UIKit/UIView.h"

namespace
{
// A point of `view` in the coordinates of the root of its tree.
CGPoint ToRoot(CGPoint point, const UIView* view)
{
    // Each step adds the frame's origin and takes off the bounds' origin; the root's own frame is
    // not added. A point (5, 5) in a view at (10, 20) under the root becomes (15, 25).
    for (; view != nullptr && view->GetSuperview() != nullptr; view = view->GetSuperview())
    {
        const CGRect frame = view->GetFrame();
        point.x += frame.origin.x - view->GetBounds().origin.x;
        point.y += frame.origin.y - view->GetBounds().origin.y;
    }
    return point;
}
} // namespace

void UITouch::MoveTo(const CGPoint& location, double timestamp)
{
    m_Previous = m_Placed ? m_Location : location;
    m_Location = location;
    m_Timestamp = timestamp;
    m_Placed = true;
}

void UITouch::MovePreciseTo(const CGPoint& location)
{
    m_PrecisePrevious = m_HasPrecise ? m_PreciseLocation : location;
    m_PreciseLocation = location;
    m_HasPrecise = true;
}

CGPoint UITouch::Convert(const CGPoint& point, const UIView* view) const
{
    if (view == nullptr || view == m_View)
        return point;
    const CGPoint inRoot = ToRoot(point, m_View);
    // Only offsets separate the views, so subtracting the target's origin is enough.
    const CGPoint origin = ToRoot(CGPoint{0, 0}, view);
    return CGPoint{inRoot.x - origin.x, inRoot.y - origin.y};
}

CGPoint UITouch::LocationInView(const UIView* view) const
{
    return Convert(m_Location, view);
}

CGPoint UITouch::PreviousLocationInView(const UIView* view) const
{
    return Convert(m_Previous, view);
}

CGPoint UITouch::PreciseLocationInView(const UIView* view) const
{
    return Convert(m_HasPrecise ? m_PreciseLocation : m_Location, view);
}

CGPoint UITouch::PrecisePreviousLocationInView(const UIView* view) const
{
    return Convert(m_HasPrecise ? m_PrecisePrevious : m_Previous, view);
}
