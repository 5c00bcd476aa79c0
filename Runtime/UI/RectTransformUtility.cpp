#include "Runtime/UI/RectTransformUtility.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/CameraConversions.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
constexpr float kMinW = 0.0000001f;

struct SnapFrame
{
    Matrix4x4f toReference;   // the transform's space to the reference rect transform's
    Matrix4x4f fromReference; // the inverse
    Rectf referenceRect;
    float scale = 1.0f;
};

RectTransform* RectOf(Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    Component* transform = gameObject != nullptr ? GameObjectGetTransform(*gameObject) : nullptr;
    return transform != nullptr && transform->Is<RectTransform>() ? static_cast<RectTransform*>(transform)
                                                                  : nullptr;
}

// False when the canvas does not snap or has no reference rect transform.
bool MakeSnapFrame(Transform& transform, Canvas& canvas, SnapFrame& frame)
{
    const float scale = canvas.GetRootCanvas().GetStoredScaleFactor();
    if (canvas.GetRenderMode() == kRenderModeWorldSpace || scale == 0.0f || !canvas.GetPixelPerfect())
        return false;
    Canvas* reference = &canvas;
    for (Canvas* walk = canvas.GetParentCanvas(); walk != nullptr && walk->GetPixelPerfect();
         walk = walk->GetParentCanvas())
        reference = walk;
    RectTransform* referenceRect = RectOf(*reference);
    if (referenceRect == nullptr)
        return false;
    Matrix4x4f worldToReference, localToWorld;
    TransformGetWorldToLocalMatrix(referenceRect->GetAccess(), worldToReference);
    TransformGetLocalToWorldMatrix(transform.GetAccess(), localToWorld);
    Matrix4x4fMultiply(worldToReference, localToWorld, frame.toReference);
    if (!Matrix4x4Invert(frame.toReference, frame.fromReference))
        return false;
    frame.referenceRect = RectTransformGetRect(*referenceRect);
    frame.scale = scale;
    return true;
}

// m × (p, 1) divided by w; (0, 0, 0) when w is too small.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (!(std::fabs(w) > kMinW))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

Vector2f Snap(const SnapFrame& frame, const Vector2f& point)
{
    Vector3f q = Project(frame.toReference, Vector3f(point.x, point.y, 0.0f));
    const Rectf& r = frame.referenceRect;
    q.x = std::floor((q.x - r.x) * frame.scale + 0.5f) / frame.scale + r.x;
    q.y = std::floor((q.y - r.y) * frame.scale + 0.5f) / frame.scale + r.y;
    const Vector3f back = Project(frame.fromReference, q);
    return Vector2f(back.x, back.y);
}

// The squared distance from p to the segment ab (its square root is zero exactly when it is).
float SquaredDistanceToSegment2D(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab(b.x - a.x, b.y - a.y);
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    float t = lengthSquared > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float dx = p.x - (a.x + ab.x * t), dy = p.y - (a.y + ab.y * t);
    return dx * dx + dy * dy;
}

// Whether p lies clear of the finite corners' bounding box by more than the rounding of any
// point computed on an edge or on the crossing line (a few units in the last place of the largest
// coordinate): such a point is neither inside by the crossing rule nor on an edge. False whenever
// a corner is not finite or so large that the crossing line's products could overflow, so those
// take the full test.
bool ClearOfBounds(const Vector2f& p, const Vector2f corners[4])
{
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    float largest = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& c = corners[i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            return false;
        minX = c.x < minX ? c.x : minX;
        maxX = c.x > maxX ? c.x : maxX;
        minY = c.y < minY ? c.y : minY;
        maxY = c.y > maxY ? c.y : maxY;
        // Plain compares: every value here is finite and not negative, so they pick what fmax does.
        const float ax = std::fabs(c.x), ay = std::fabs(c.y);
        const float corner = ax < ay ? ay : ax;
        largest = largest < corner ? corner : largest;
    }
    if (largest > 1e18f)
        return false;
    const float margin = largest * 1e-5f + 1e-30f;
    return p.x < minX - margin || p.x > maxX + margin || p.y < minY - margin || p.y > maxY + margin;
}

// Inside the quadrilateral (even-odd) or on one of its edges.
bool PointOnQuad2D(const Vector2f& p, const Vector2f corners[4])
{
    if (ClearOfBounds(p, corners))
        return false;
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector2f& a = corners[i];
        const Vector2f& b = corners[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return true;
    // The nearest edge's distance is zero exactly when one edge's is (a not-a-number distance
    // never is, nor does it become the nearest after the first edge).
    const float first = SquaredDistanceToSegment2D(p, corners[3], corners[0]);
    if (first == 0.0f)
        return true;
    if (first != first)
        return false;
    for (int i = 0; i < 3; ++i)
        if (SquaredDistanceToSegment2D(p, corners[i], corners[i + 1]) == 0.0f)
            return true;
    return false;
}
} // namespace

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    SnapFrame frame;
    if (transform == nullptr || canvas == nullptr || !MakeSnapFrame(*transform, *canvas, frame))
        return point;
    return Snap(frame, point);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf rect = RectTransformGetRect(*rectTransform);
    SnapFrame frame;
    if (canvas == nullptr || !MakeSnapFrame(*rectTransform, *canvas, frame))
        return rect;
    const Vector2f left = Snap(frame, Vector2f(rect.x, rect.y + rect.height * 0.5f));
    const Vector2f bottom = Snap(frame, Vector2f(rect.x + rect.width * 0.5f, rect.y));
    const Vector2f right = Snap(frame, Vector2f(rect.x + rect.width, rect.y + rect.height * 0.5f));
    const Vector2f top = Snap(frame, Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform& rectTransform, Camera* camera)
{
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y))
        return false;
    const Rectf rect = RectTransformGetRect(rectTransform);
    // One walk up the parent chain for all four corners rather than one per corner.
    Matrix4x4f localToWorld;
    TransformGetLocalToWorldMatrix(rectTransform.GetAccess(), localToWorld);
    const Vector3f corners[4] = {
        localToWorld.MultiplyPoint3(Vector3f(rect.x, rect.y, 0.0f)),
        localToWorld.MultiplyPoint3(Vector3f(rect.x, rect.y + rect.height, 0.0f)),
        localToWorld.MultiplyPoint3(Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f)),
        localToWorld.MultiplyPoint3(Vector3f(rect.x + rect.width, rect.y, 0.0f)),
    };
    if (camera == nullptr)
    {
        const Vector2f flat[4] = {Vector2f(corners[0].x, corners[0].y), Vector2f(corners[1].x, corners[1].y),
                                  Vector2f(corners[2].x, corners[2].y), Vector2f(corners[3].x, corners[3].y)};
        return PointOnQuad2D(screenPoint, flat);
    }
    const Ray ray = CameraScreenPointToRay(*camera, screenPoint);
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
}
} // namespace UI
