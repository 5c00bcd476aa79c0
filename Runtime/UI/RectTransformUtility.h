#pragma once
// Pixel snapping of points and rectangles for pixel-perfect screen-space canvases, and the test of
// whether a screen point (a touch) lies on a rect transform.
//
// Snapping happens only when the transform and the canvas exist, the canvas is not world space, its
// root's scale factor is not 0 and the canvas is pixel perfect; otherwise the point (or the
// transform's own rectangle) comes back unchanged. The grid is that of the canvas tree's topmost
// pixel-perfect canvas: a point is moved into its rect transform's space, rounded to the nearest
// multiple of 1 / scale factor from the rectangle's corner, and moved back.
//
// Threads: main thread only.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// The point (in `transform`'s space) snapped to the canvas's pixel grid.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
// The rect transform's rectangle with its four edge midpoints snapped: (left, bottom, right - left,
// top - bottom); (0, 0, 0, 0) without a rect transform.
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
// Whether the screen point lies on the rect transform's rectangle. Without a camera the rectangle's
// world corners are taken in the x-y plane and a point on an edge counts as inside; with one, the
// ray through the screen point is tested against the rectangle's two triangles.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform& rectTransform, Camera* camera);
} // namespace UI
