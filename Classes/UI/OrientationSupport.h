#pragma once
// The orientation arithmetic of the application layer. Orientation codes are the interface's
// (0 unknown, 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left), used
// unchanged as the engine's screen-orientation codes; a mask holds 1 shifted left by each code.
// Plain functions; main thread (OrientationAfterTransform prints and asserts through the log).

#include <cstdint>

#include "PlatformDependent/Linux/UIKit/UIGeometry.h"

class UIViewController;
class UIView;

// Keeps 0..4 and maps every other value to 1 (both directions between the engine and the
// interface).
int32_t ConvertToIosScreenOrientation(int32_t orientation);
int32_t ConvertToDurezScreenOrientation(int32_t orientation);

// The rotation of an orientation: none for 0 and 1 (and unknown codes), pi for 2, pi/2 for 3,
// -pi/2 for 4.
CGAffineTransform OrientationTransform(int32_t orientation);
// The inverse of from's rotation, then to's.
CGAffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
// The orientation after turning `orientation` by `transform` (its angle rounded to degrees): 0
// keeps it; +-90 and +-180 follow the rotation table; another angle fails an assertion and keeps
// it; a rotation of an orientation outside 1..4 prints "rotation unhandled: <angle>" and keeps it.
int32_t OrientationAfterTransform(int32_t orientation, const CGAffineTransform& transform);

// The way the controller's screen is turned, from where its interface space's origin lies in the
// fixed space (the origin when there is no screen).
int32_t ContentOrientationOfController(const UIViewController* controller);
int32_t ClampedContentOrientationOfController(const UIViewController* controller);
// The content orientation a converted origin stands for.
int32_t ContentOrientationOfPoint(const CGPoint& point);

// The mask of the orientations the engine allows for autorotation.
uint32_t AllowedOrientationMask();

// Turns `view` to `orientation`: its transform becomes the rotation from the controller's content
// orientation, its bounds the turned size.
void OrientView(const UIViewController* controller, UIView* view, int32_t orientation);
