#pragma once
// UITouch and UIEvent: one finger (or pencil, or pointer) on the screen and the event that reports
// what a set of them did. A touch keeps its identity for the whole gesture: the host updates the same
// object from its first contact until it ends or is cancelled. Locations are kept in the touch's view
// (points, origin at the view's top left) and converted for other views of the same tree through
// their frames (transforms are not applied: views here are never turned by a transform).
//
// An event lists every touch of the gesture (`AllTouches`), those that did nothing since the last
// event with the stationary phase. UIApplication::SendTouchEvent hands an event's touches to their
// views, grouped by phase and view.
//
// Threads: main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "PlatformDependent/Linux/UIKit/UIGeometry.h"

class UIView;

enum class UITouchPhase : int32_t
{
    kBegan = 0,
    kMoved = 1,
    kStationary = 2,
    kEnded = 3,
    kCancelled = 4,
};

enum class UITouchType : int32_t
{
    kDirect = 0,
    kIndirect = 1,
    kPencil = 2,
};

class UITouch
{
public:
    UITouchPhase GetPhase() const { return m_Phase; }
    void SetPhase(UITouchPhase phase) { m_Phase = phase; }
    UIView* GetView() const { return m_View; }
    void SetView(UIView* view) { m_View = view; }
    UITouchType GetType() const { return m_Type; }
    void SetType(UITouchType type) { m_Type = type; }
    double GetTimestamp() const { return m_Timestamp; }
    int32_t GetTapCount() const { return m_TapCount; }
    void SetTapCount(int32_t count) { m_TapCount = count; }

    // The touch goes to `location` (its view's points) at `timestamp`; the location it had becomes
    // the previous one. The first placement of a touch sets both.
    void MoveTo(const CGPoint& location, double timestamp);
    // The same for the precise (pencil) location; without one the precise locations are the plain ones.
    void MovePreciseTo(const CGPoint& location);

    // Where the touch is in `view` (null: the touch's own view).
    CGPoint LocationInView(const UIView* view) const;
    CGPoint PreviousLocationInView(const UIView* view) const;
    CGPoint PreciseLocationInView(const UIView* view) const;
    CGPoint PrecisePreviousLocationInView(const UIView* view) const;

    CGFloat GetForce() const { return m_Force; }
    CGFloat GetMaximumPossibleForce() const { return m_MaximumPossibleForce; }
    void SetForce(CGFloat force, CGFloat maximumPossibleForce)
    {
        m_Force = force;
        m_MaximumPossibleForce = maximumPossibleForce;
    }
    CGFloat GetMajorRadius() const { return m_MajorRadius; }
    CGFloat GetMajorRadiusTolerance() const { return m_MajorRadiusTolerance; }
    void SetMajorRadius(CGFloat radius, CGFloat tolerance)
    {
        m_MajorRadius = radius;
        m_MajorRadiusTolerance = tolerance;
    }
    // Pencil angles in radians; the azimuth is measured in the touch's view.
    CGFloat GetAltitudeAngle() const { return m_AltitudeAngle; }
    CGFloat GetAzimuthAngle() const { return m_AzimuthAngle; }
    void SetAngles(CGFloat altitude, CGFloat azimuth)
    {
        m_AltitudeAngle = altitude;
        m_AzimuthAngle = azimuth;
    }

private:
    CGPoint Convert(const CGPoint& point, const UIView* view) const;

    UITouchPhase m_Phase = UITouchPhase::kBegan;
    UITouchType m_Type = UITouchType::kDirect;
    UIView* m_View = nullptr;
    double m_Timestamp = 0.0;
    int32_t m_TapCount = 1;
    bool m_Placed = false;
    bool m_HasPrecise = false;
    CGPoint m_Location{0, 0}, m_Previous{0, 0};
    CGPoint m_PreciseLocation{0, 0}, m_PrecisePrevious{0, 0};
    CGFloat m_Force = 0, m_MaximumPossibleForce = 0;
    CGFloat m_MajorRadius = 0, m_MajorRadiusTolerance = 0;
    CGFloat m_AltitudeAngle = 0, m_AzimuthAngle = 0;
};

using UITouchSet = std::vector<UITouch*>;

class UIEvent
{
public:
    UIEvent(UITouchSet allTouches, double timestamp)
        : m_AllTouches(std::move(allTouches)), m_Timestamp(timestamp)
    {
    }
    const UITouchSet& AllTouches() const { return m_AllTouches; }
    double GetTimestamp() const { return m_Timestamp; }

private:
    UITouchSet m_AllTouches;
    double m_Timestamp = 0.0;
};
