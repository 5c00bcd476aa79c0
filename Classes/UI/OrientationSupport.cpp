/*
 * Converts orientation codes to rotations and back, reads how the screen's content is turned, and
 * turns views to match. A change of orientation is the inverse of the old rotation followed by the
 * new one, and OrientView applies that to a view's transform and size. Nothing is stored here: the
 * content orientation comes from the main screen on each call and the allowed orientations from
 * the engine.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <numbers>

#include "PlatformDependent/Linux/UIKit/UIScreen.h"
#include "PlatformDependent/Linux/UIKit/UIView.h"
#include "PlatformDependent/Linux/UIKit/UIViewController.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager/ScreenManagerIPhone.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kEpsilon = 1.1920929e-7;

// Rows: orientations 1..4; columns: after +90, after -90, after +-180.
constexpr int32_t kAfterRotation[4][3] = {
    {3, 4, 2},
    {4, 3, 1},
    {2, 1, 4},
    {1, 2, 3},
};
} // namespace

int32_t ConvertToIosScreenOrientation(int32_t orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

int32_t ConvertToDurezScreenOrientation(int32_t orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

CGAffineTransform OrientationTransform(int32_t orientation)
{
    switch (orientation)
    {
        case 2:
            return CGAffineTransformMakeRotation(std::numbers::pi);
        case 3:
            return CGAffineTransformMakeRotation(std::numbers::pi / 2);
        case 4:
            return CGAffineTransformMakeRotation(-std::numbers::pi / 2);
        default:
            return CGAffineTransformIdentity;
    }
}

CGAffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    return CGAffineTransformConcat(CGAffineTransformInvert(OrientationTransform(from)), OrientationTransform(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const CGAffineTransform& transform)
{
    // The angle lies in -180..180, and rounding absorbs the small error of sine and cosine. A half
    // turn can come out with either sign, so both are accepted below.
    const int degrees = static_cast<int>(std::lround(std::atan2(transform.b, transform.a) * kDegreesPerRadian));
    if (degrees == 0)
        return orientation;
    int column = -1;
    if (degrees == 90)
        column = 0;
    else if (degrees == -90)
        column = 1;
    else if (degrees == 180 || degrees == -180)
        column = 2;
    if (column < 0)
    {
        AssertMsg(false, "Assertion failed: rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || "
                         "rotDeg == -180 in OrientationAfterTransform (%d)",
                  degrees);
        return orientation;
    }
    // Guards the table index below. A zero angle has already returned, so code 0 is reported only
    // for a real turn.
    if (orientation < 1 || orientation > 4)
    {
        PrintConsole("rotation unhandled: %d\n", degrees);
        return orientation;
    }
    // Orientation 3 turned by -90 reads row 2, column 1 and gives 1.
    return kAfterRotation[orientation - 1][column];
}

// On a 320 x 568 screen an origin at (320, 0) gives 3, (0, 568) gives 4 and (320, 568) gives 2.
int32_t ContentOrientationOfPoint(const CGPoint& point)
{
    const bool xZero = std::fabs(point.x) < kEpsilon;
    const bool yZero = std::fabs(point.y) < kEpsilon;
    if (xZero && yZero)
        return 1;
    if (yZero)
        return 3;
    if (xZero)
        return 4;
    return 2;
}

int32_t ContentOrientationOfController(const UIViewController* controller)
{
    (void)controller; // every controller's view is on the main screen on this host
    const UIScreen* screen = UIScreen::MainScreen();
    const CGPoint origin = screen != nullptr ? screen->ConvertToFixedCoordinateSpace(CGPoint{}) : CGPoint{};
    return ContentOrientationOfPoint(origin);
}

int32_t ClampedContentOrientationOfController(const UIViewController* controller)
{
    const int32_t orientation = ContentOrientationOfController(controller);
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

uint32_t AllowedOrientationMask()
{
    // With all four enabled the mask is 2 + 4 + 8 + 16 = 30.
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        if (DurezIsOrientationEnabled(orientation))
            mask |= 1u << orientation;
    }
    return mask;
}

void OrientView(const UIViewController* controller, UIView* view, int32_t orientation)
{
    if (view == nullptr)
        return;
    const int32_t content = ClampedContentOrientationOfController(controller);
    const CGAffineTransform turn = TransformBetweenOrientations(content, orientation);
    // The turn still to make from the view's present transform, so it has to be computed before
    // SetTransform replaces that transform.
    const CGAffineTransform m = CGAffineTransformConcat(CGAffineTransformInvert(view->GetTransform()), turn);
    const CGSize size = view->GetBounds().size;
    view->SetTransform(turn);
    // Quarter turns give negative products, hence the absolute values. A 320 x 568 view turned by
    // +90 has a = 0, b = 1, c = -1, d = 0 and becomes 568 x 320.
    view->SetBounds(CGRectMake(0, 0, std::fabs(size.width * m.a + size.height * m.c),
                               std::fabs(size.width * m.b + size.height * m.d)));
}
