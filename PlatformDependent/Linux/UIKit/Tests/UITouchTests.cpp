/*
 * Checks two things: how a touch reports its place in different views, and how an event's touches
 * are handed out to views. The location test builds a three-level view tree, moves one touch and
 * reads it back in each level's coordinates. The delivery test fills one event with touches in
 * mixed phases, sends it through UIApplication and compares the calls with an expected log. Its
 * views append to one shared log, so the order across views is checked as well.
 */
#include "PlatformDependent/Linux/UIKit/UITouch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/Linux/UIKit/UIApplication.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"

namespace
{
// Records the calls it takes as "<name> <phase letter> <touch count>"; `take` false passes them on.
class RecordingView : public UIView
{
public:
    RecordingView(const char* name, std::vector<std::string>& log, const CGRect& frame, bool take = true)
        : UIView(frame), m_Name(name), m_Log(log), m_Take(take)
    {
    }
    void TouchesBegan(const UITouchSet& t, const UIEvent* e) override
    {
        // The call is logged before it is passed on, so a view that declines shows up ahead of the
        // superview that gets the same touches next.
        if (!Take("b", t))
            UIView::TouchesBegan(t, e);
    }
    void TouchesMoved(const UITouchSet& t, const UIEvent* e) override
    {
        if (!Take("m", t))
            UIView::TouchesMoved(t, e);
    }
    void TouchesEnded(const UITouchSet& t, const UIEvent* e) override
    {
        if (!Take("e", t))
            UIView::TouchesEnded(t, e);
    }
    void TouchesCancelled(const UITouchSet& t, const UIEvent* e) override
    {
        if (!Take("c", t))
            UIView::TouchesCancelled(t, e);
    }

private:
    // Logs the call; false when the touches go on to the next responder.
    bool Take(const char* phase, const UITouchSet& touches)
    {
        m_Log.push_back(m_Name + " " + phase + " " + std::to_string(touches.size()));
        return m_Take;
    }
    std::string m_Name;
    // Held by reference: the vector must outlive the view, which is why the test declares the log
    // before its views.
    std::vector<std::string>& m_Log;
    bool m_Take;
};

UITouch Touch(UIView* view, UITouchPhase phase)
{
    UITouch touch;
    touch.SetView(view);
    touch.SetPhase(phase);
    return touch;
}
} // namespace

TEST(UITouch, LocationsAreKeptInTheTouchsViewAndConvertedThroughTheTree)
{
    UIView root{CGRectMake(0, 0, 320, 480)};
    UIView panel{CGRectMake(20, 40, 200, 200)};
    UIView button{CGRectMake(10, 10, 50, 50)};
    root.AddSubview(&panel);
    panel.AddSubview(&button);
    UITouch touch = Touch(&button, UITouchPhase::kBegan);
    touch.MoveTo(CGPoint{5, 6}, 1.0);
    EXPECT_EQ(touch.PreviousLocationInView(nullptr).x, 5) << "the first placement is also the previous one";
    touch.MoveTo(CGPoint{7, 9}, 1.5);
    EXPECT_EQ(touch.GetTimestamp(), 1.5);
    // Offsets add up on the way to the root: x is 7 in the button, 7 + 10 = 17 in the panel and 17
    // + 20 = 37 in the root. A null view gives the stored numbers, here equal to the button's.
    const struct
    {
        const UIView* view;
        CGFloat x, y, previousX, previousY;
    } cases[] = {
        {nullptr, 7, 9, 5, 6},
        {&button, 7, 9, 5, 6},
        {&panel, 17, 19, 15, 16},
        {&root, 37, 59, 35, 56},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(touch.LocationInView(c.view).x, c.x);
        EXPECT_EQ(touch.LocationInView(c.view).y, c.y);
        EXPECT_EQ(touch.PreviousLocationInView(c.view).x, c.previousX);
        EXPECT_EQ(touch.PreviousLocationInView(c.view).y, c.previousY);
        EXPECT_EQ(touch.PreciseLocationInView(c.view).x, c.x) << "no precise location: the plain one";
    }
    // This is the first precise placement, so it also serves as the previous precise one. In the
    // panel x is 7.25 + 10 = 17.25, which a binary fraction holds exactly, so plain equality
    // works.
    touch.MovePreciseTo(CGPoint{7.25, 9.5});
    EXPECT_EQ(touch.PreciseLocationInView(&panel).x, 17.25);
    EXPECT_EQ(touch.PrecisePreviousLocationInView(nullptr).y, 9.5);
}

// Each phase goes to each view once, began before moved before ended before cancelled; stationary
// touches and touches without a view go nowhere; a view that does not take touches passes them up.
TEST(UITouch, AnEventsTouchesGoToTheirViewsByPhaseAndClimbToTheNextResponder)
{
    std::vector<std::string> log;
    RecordingView root{"root", log, CGRectMake(0, 0, 320, 480)};
    RecordingView a{"a", log, CGRectMake(0, 0, 100, 100)};
    RecordingView b{"b", log, CGRectMake(100, 0, 100, 100), /*take*/ false};
    root.AddSubview(&a);
    root.AddSubview(&b);
    UITouch moved1 = Touch(&b, UITouchPhase::kMoved);
    UITouch began = Touch(&a, UITouchPhase::kBegan);
    UITouch moved2 = Touch(&b, UITouchPhase::kMoved);
    UITouch still = Touch(&a, UITouchPhase::kStationary);
    UITouch ended = Touch(&a, UITouchPhase::kEnded);
    UITouch cancelled = Touch(&b, UITouchPhase::kCancelled);
    UITouch nowhere = Touch(nullptr, UITouchPhase::kBegan);
    // The list is out of phase order on purpose and ends in a null pointer, which has to be
    // skipped.
    UIApplication::SendTouchEvent(
        UIEvent({&moved1, &began, &moved2, &still, &ended, &cancelled, &nowhere, nullptr}, 2.0));
    // The two moved touches of b arrive in one call with count 2, although a began touch lies
    // between them in the event. As b declines, root logs the same count.
    EXPECT_EQ(log, (std::vector<std::string>{"a b 1", "b m 2", "root m 2", "a e 1", "b c 1", "root c 1"}));
}
