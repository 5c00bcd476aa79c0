/*
 * Turns the UIKit touches of one handler call into PlatformTouch records and passes them to the
 * process's touch table. The four entries differ only in the phase they give to HandOver, which
 * does all the work: it copies each touch's values, builds the list of identities still down, and
 * makes a single HandOverTouches call. Nothing is kept between calls; following a finger from one
 * event to the next is left to the table.
 */
#include "PlatformDependent/iPhonePlayer/TouchInput/TouchEntryPoints.h"

#include <vector>

#include "PlatformDependent/iPhonePlayer/TouchInput/TouchTable.h"

namespace
{
// A type without a case of its own counts as a direct touch.
int32_t TableTouchType(UITouchType type)
{
    switch (type)
    {
        case UITouchType::kIndirect:
            return kTouchTypeIndirect;
        case UITouchType::kPencil:
            return kTouchTypeStylus;
        default:
            return kTouchTypeDirect;
    }
}

// The phase comes from the entry and is given to every touch of the call; the phase a UITouch
// itself holds is not read.
void HandOver(const UITouchSet& touches, const UIEvent* event, TouchPhase phase)
{
    std::vector<PlatformTouch> platform;
    platform.reserve(touches.size());
    for (const UITouch* touch : touches)
    {
        // Null entries are left out here and in the identity list below, so neither array holds a
        // null identity.
        if (touch == nullptr)
            continue;
        PlatformTouch& out = platform.emplace_back();
        const UIView* view = touch->GetView();
        // The object's address is the only link between the events of one finger.
        out.identity = touch;
        out.view = view;
        out.phase = phase;
        // Plain and precise locations are both passed on, in the coordinates of the touch's own
        // view; the table picks between them.
        const CGPoint location = touch->LocationInView(view);
        const CGPoint previous = touch->PreviousLocationInView(view);
        const CGPoint precise = touch->PreciseLocationInView(view);
        const CGPoint precisePrevious = touch->PrecisePreviousLocationInView(view);
        out.locationX = static_cast<float>(location.x);
        out.locationY = static_cast<float>(location.y);
        out.previousX = static_cast<float>(previous.x);
        out.previousY = static_cast<float>(previous.y);
        out.preciseX = static_cast<float>(precise.x);
        out.preciseY = static_cast<float>(precise.y);
        out.precisePreviousX = static_cast<float>(precisePrevious.x);
        out.precisePreviousY = static_cast<float>(precisePrevious.y);
        out.azimuthAngle = static_cast<float>(touch->GetAzimuthAngle());
        out.altitudeAngle = static_cast<float>(touch->GetAltitudeAngle());
        out.timestamp = touch->GetTimestamp();
        out.tapCount = touch->GetTapCount();
        out.type = TableTouchType(touch->GetType());
        out.force = static_cast<float>(touch->GetForce());
        out.maximumPossibleForce = static_cast<float>(touch->GetMaximumPossibleForce());
        out.majorRadius = static_cast<float>(touch->GetMajorRadius());
        out.majorRadiusTolerance = static_cast<float>(touch->GetMajorRadiusTolerance());
    }
    // Without an event the touches given are the whole set.
    std::vector<const void*> all;
    const UITouchSet& set = event != nullptr ? event->AllTouches() : touches;
    all.reserve(set.size());
    for (const UITouch* touch : set)
        if (touch != nullptr)
            all.push_back(touch);
    // The call is made even when no touch was given, since the table can still cancel fingers
    // missing from the set. Both arrays die on return; the table copies the values into its slots.
    GetTouchTable().HandOverTouches(platform.data(), platform.size(), all.data(), all.size());
}
} // namespace

void TouchesBegan(const UITouchSet& touches, const UIEvent* event)
{
    HandOver(touches, event, TouchPhase::kBegan);
}

void TouchesMoved(const UITouchSet& touches, const UIEvent* event)
{
    HandOver(touches, event, TouchPhase::kMoved);
}

void TouchesEnded(const UITouchSet& touches, const UIEvent* event)
{
    HandOver(touches, event, TouchPhase::kEnded);
}

// This cancels the touches named in the call, while absence from the set cancels a finger under
// any of the entries.
void TouchesCancelled(const UITouchSet& touches, const UIEvent* event)
{
    HandOver(touches, event, TouchPhase::kCanceled);
}
