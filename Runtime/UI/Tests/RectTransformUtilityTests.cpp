// Pixel snapping on pixel-perfect canvases (when it applies, the topmost pixel-perfect canvas's grid,
// rectangles by their edge midpoints) and the point-in-rectangle test without and with a camera.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The expected numbers of the tests rest on this size. At scale 1 the canvas is 1136 x 640 units
// with its centre at (568, 320); at scale 2 it is 568 x 320 units.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1136; }
    int32_t GetHeight() const override { return 640; }
};

// Each test runs with m_Screen installed as the process-wide screen manager. The helpers report
// failures without stopping the test and may return null, so a test has to assert on their results
// before using them.
class RectTransformUtilityTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Remembered before the replacement, because TearDown needs it to undo the swap.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        // m_Screen is destroyed with the fixture, so the global pointer has to leave it here or it
        // would dangle into the next test.
        SetScreenManager(m_PreviousScreen);
        EngineTest::TearDown();
    }
    // Makes a new game object with a rect transform. Without a parent it stays a root; when the
    // component cannot be added, the failure is recorded and null comes back.
    UI::RectTransform* Rect(const char* name, UI::RectTransform* parent = nullptr)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* rect = static_cast<UI::RectTransform*>(
            AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(rect, nullptr) << error.c_str();
        if (rect != nullptr && parent != nullptr)
            TransformSetParent(*rect, parent, TransformSetParentMode::kLocalPositionStays);
        return rect;
    }
    template <class T>
    static T* Add(UI::RectTransform& rect)
    {
        core::string error;
        // The cast is unchecked; it holds because the type asked for is T's own runtime type.
        auto* component = static_cast<T*>(
            AddComponent(*rect.GetGameObjectPtr(), T::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }
    // An overlay canvas over the whole screen at the scale.
    UI::Canvas* OverlayCanvas(UI::RectTransform& rect, float scale, bool pixelPerfect)
    {
        UI::Canvas* canvas = Add<UI::Canvas>(rect);
        if (canvas == nullptr)
            return nullptr;
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        canvas->SetScaleFactor(scale);
        canvas->SetPixelPerfect(pixelPerfect);
        return canvas;
    }

    FixedScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
};

// Covers the snapped values first, then each condition that turns snapping off.
TEST_F(RectTransformUtilityTest, PointsSnapOnlyOnPixelPerfectScreenCanvases)
{
    UI::RectTransform* rect = Rect("Canvas");
    ASSERT_NE(rect, nullptr);
    UI::Canvas* canvas = OverlayCanvas(*rect, 2.0f, true);
    ASSERT_NE(canvas, nullptr);
    // The canvas rect is centred: x from -284, y from -160; the grid is half a unit at scale 2.
    struct Case
    {
        Vector2f point, snapped;
    };
    // The grid counts from the canvas's lower left corner: 10.3 is 294.3 units from the left edge,
    // or 588.6 pixels, which rounds to 589 pixels or 294.5 units, so 10.5. In the last case -0.25
    // is 567.5 pixels from the edge, a tie that goes up to 568, so 0.
    const Case cases[] = {
        {Vector2f(10.3f, 0.0f), Vector2f(10.5f, 0.0f)},
        {Vector2f(10.2f, -3.74f), Vector2f(10.0f, -3.5f)},
        {Vector2f(-0.25f, 0.76f), Vector2f(0.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        const Vector2f snapped = UI::PixelAdjustPoint(c.point, rect, canvas);
        EXPECT_NEAR(snapped.x, c.snapped.x, 1e-4f) << c.point.x;
        EXPECT_NEAR(snapped.y, c.snapped.y, 1e-4f) << c.point.y;
    }

    // No snapping: not pixel perfect, world space, no canvas, no transform.
    const Vector2f point(10.3f, 0.2f);
    canvas->SetPixelPerfect(false);
    EXPECT_EQ(UI::PixelAdjustPoint(point, rect, canvas), point);
    // Pixel perfect goes back on so that each check below has just one reason not to snap.
    canvas->SetPixelPerfect(true);
    EXPECT_EQ(UI::PixelAdjustPoint(point, rect, nullptr), point);
    EXPECT_EQ(UI::PixelAdjustPoint(point, nullptr, canvas), point);
    // The world space check comes last, with pixel perfect still on, so that the render mode alone
    // prevents the snapping.
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    EXPECT_EQ(UI::PixelAdjustPoint(point, rect, canvas), point);
}

TEST_F(RectTransformUtilityTest, ARectSnapsByItsEdgeMidpointsOnTheTopmostPixelPerfectGrid)
{
    UI::RectTransform* root = Rect("Canvas");
    UI::RectTransform* inner = Rect("Inner", root);
    UI::RectTransform* image = Rect("Image", inner);
    ASSERT_NE(image, nullptr);
    // At scale 1 the half sizes 568 and 320 are whole, so the root's grid lines fall on whole
    // units counted from its centre.
    UI::Canvas* canvas = OverlayCanvas(*root, 1.0f, true);
    UI::Canvas* nested = Add<UI::Canvas>(*inner);
    ASSERT_TRUE(canvas && nested);
    // The nested canvas has to know the root as its parent; otherwise the search for the topmost
    // canvas would have nothing to climb to.
    ASSERT_EQ(nested->GetParentCanvas(), canvas);
    // The inner canvas sits off the grid; the image is 10.4 x 20.6 around its pivot.
    UI::RectTransformSetVector2C(*inner, Vector2f(0.3f, 0.3f));
    UI::RectTransformSetVector2B(*image, Vector2f(10.4f, 20.6f));

    const Rectf snapped = UI::PixelAdjustRect(image, nested);
    // In the root's grid the image's left edge is at -5.2 + 0.3 = -4.9 -> -5, right 5.5 -> 6 (ties
    // go up), bottom -10.3 + 0.3 = -10 -> -10, top 10.6 -> 11; back in the image's space.
    EXPECT_NEAR(snapped.x, -5.3f, 1e-4f);
    // The inner canvas's offset is taken off again: -10 - 0.3 = -10.3, just as -5 - 0.3 = -5.3 for
    // x.
    EXPECT_NEAR(snapped.y, -10.3f, 1e-4f);
    // The size follows from the snapped edges, 6 - (-5) = 11 and 11 - (-10) = 21. Rounding the
    // width 10.4 by itself would give 10.
    EXPECT_NEAR(snapped.width, 11.0f, 1e-4f);
    EXPECT_NEAR(snapped.height, 21.0f, 1e-4f);

    // Without snapping the rect comes back as it is; without a rect transform it is empty.
    canvas->SetPixelPerfect(false);
    // Turning off the root's flag is enough to stop the snapping, although the call still names
    // the nested canvas.
    const Rectf plain = UI::PixelAdjustRect(image, nested);
    EXPECT_NEAR(plain.x, -5.2f, 1e-5f);
    EXPECT_NEAR(plain.width, 10.4f, 1e-5f);
    const Rectf none = UI::PixelAdjustRect(nullptr, nested);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.x, 0.0f);
}

// The rectangle is closed: points exactly on an edge or a corner count as inside.
TEST_F(RectTransformUtilityTest, WithoutACameraPointsOnTheEdgeAreInside)
{
    UI::RectTransform* root = Rect("Canvas");
    UI::RectTransform* button = Rect("Button", root);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(OverlayCanvas(*root, 1.0f, false), nullptr);
    UI::RectTransformSetVector2B(*button, Vector2f(100, 50));
    // The canvas centre is (568, 320); the button spans 518..618 by 295..345 on the screen.
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    // (518, 320) lies on the left edge and (618, 345) on the top right corner, while 617.9 and
    // 618.1 bracket the right edge. The NaN case keeps y in range, so only x can reject it.
    const Case cases[] = {
        {Vector2f(568, 320), true},    {Vector2f(518, 320), true},     {Vector2f(618, 345), true},
        {Vector2f(617.9f, 296), true}, {Vector2f(618.1f, 320), false}, {Vector2f(568, 294.9f), false},
        {Vector2f(0, 0), false},       {Vector2f(NAN, 320), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::PointInRectangle(c.point, *button, nullptr), c.inside) << c.point.x << " " << c.point.y;
}

// The test's own answer: the rect's four corners placed by its world matrix; the point counts when
// it is inside them by the crossing rule or at a distance of exactly zero from an edge.
bool OnPlacedRect(const Vector2f& p, UI::RectTransform& rectTransform)
{
    // Rejected before any arithmetic, since an infinite coordinate could turn the distances below
    // into NaN.
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    const Rectf r = UI::RectTransformGetRect(rectTransform);
    Matrix4x4f m;
    TransformGetLocalToWorldMatrix(rectTransform.GetAccess(), m);
    // The corners go round the rectangle: lower left, upper left, upper right, lower right. Both
    // loops below rely on neighbours in this array sharing an edge.
    const Vector3f c3[4] = {m.MultiplyPoint3(Vector3f(r.x, r.y, 0)), m.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0)),
                            m.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0)),
                            m.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0))};
    bool inside = false;
    // j trails i by one and starts at 3, so the edges are 3-0, 0-1, 1-2 and 2-3.
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f &a = c3[i], &b = c3[j];
        // An edge counts when exactly one end is above the point, which also keeps the division
        // from a zero height. Each crossing to the right of the point flips the result. For a
        // square from 0 to 10, (5, 5) crosses only the right edge and is inside; (10, 5) crosses
        // none, since 10 < 10 is false, and is left to the distance test.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return true;
    // The crossing rule misses some edge points and finds nothing in a rectangle without area, so
    // the smallest distance to the four edges decides the rest.
    float best = 0;
    for (int e = 0; e < 4; ++e)
    {
        const Vector3f& a = c3[(e + 3) % 4];
        const Vector3f& b = c3[e];
        const float abx = b.x - a.x, aby = b.y - a.y;
        const float ll = abx * abx + aby * aby;
        // The nearest point of the edge, as a fraction of its length clamped to the ends: for the
        // edge (0, 0)-(10, 0) and the point (12, 0), 1.2 becomes 1 and the distance is 2. An edge
        // of no length uses its start, which avoids 0 / 0.
        float t = ll > 0.0f ? ((p.x - a.x) * abx + (p.y - a.y) * aby) / ll : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float dx = p.x - (a.x + abx * t), dy = p.y - (a.y + aby * t);
        const float d = std::sqrt(dx * dx + dy * dy);
        // The condition groups as (e == 0 || d < best), so the first edge sets best whatever its
        // distance.
        best = e == 0 || d < best ? d : best;
        // d != d holds only for NaN. Once best were NaN, no later distance would compare below it.
        if (e == 0 && d != d)
            return false;
    }
    // There is no tolerance: the probes one unit in the last place off an edge must be told apart
    // from those on it.
    return best == 0.0f;
}

// Compares PointInRectangle with OnPlacedRect, probe by probe, over ordinary, collapsed, tiny and
// very large rectangles.
TEST_F(RectTransformUtilityTest, WithoutACameraTurnedAndScaledRectsAgreeWithTheirPlacedCorners)
{
    UI::RectTransform* root = Rect("Canvas");
    UI::RectTransform* button = Rect("Button", root);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(OverlayCanvas(*root, 1.0f, false), nullptr);
    struct Placement
    {
        Vector2f size;
        float degrees;
        Vector3f scale;
        Vector3f position;
    };
    const Placement placements[] = {
        {Vector2f(100, 50), 0.0f, Vector3f(1, 1, 1), Vector3f(0, 0, 0)},
        {Vector2f(100, 50), 30.0f, Vector3f(1.5f, 0.7f, 1), Vector3f(12.25f, -7.5f, 0)},
        {Vector2f(80, 80), 45.0f, Vector3f(1, 1, 1), Vector3f(-200, 100, 0)},
        {Vector2f(33.3f, 0), 90.0f, Vector3f(1, 1, 1), Vector3f(0.1f, 0.2f, 0)},  // no height: a segment
        {Vector2f(0, 0), 0.0f, Vector3f(1, 1, 1), Vector3f(5, 5, 0)},              // a single point
        {Vector2f(1e-3f, 2e-3f), 10.0f, Vector3f(1, 1, 1), Vector3f(-3, 4, 0)},    // tiny
        {Vector2f(4e5f, 3e5f), 20.0f, Vector3f(1, 1, 1), Vector3f(1e6f, -2e6f, 0)}, // far and large
    };
    for (const Placement& placement : placements)
    {
        UI::RectTransformSetVector2B(*button, placement.size);
        // Half the angle in radians, as a quaternion needs: 90 degrees gives 0.785, so a turn
        // about z of (0, 0, 0.707, 0.707).
        const float half = placement.degrees * 3.14159265f / 360.0f;
        button->SetLocalRotation(Quaternionf(0, 0, std::sin(half), std::cos(half)));
        button->SetLocalScale(placement.scale);
        button->SetLocalPosition(placement.position);
        // The probes: a grid over twice the placed corners' box, the corners themselves, points
        // along each edge, and each of those nudged by one unit in the last place each way.
        const Rectf r = UI::RectTransformGetRect(*button);
        Matrix4x4f m;
        TransformGetLocalToWorldMatrix(button->GetAccess(), m);
        std::vector<Vector2f> probes;
        // The box starts inverted, so the first placed point replaces all four limits.
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int e = 0; e < 4; ++e)
        {
            // a and b are the ends of edge e, walked as left side up, top, right side down, bottom
            // back, the same order as the corners in OnPlacedRect.
            const Vector2f a(r.x + ((e == 2 || e == 3) ? r.width : 0.0f), r.y + ((e == 1 || e == 2) ? r.height : 0.0f));
            const Vector2f b(r.x + ((e == 1 || e == 2) ? r.width : 0.0f), r.y + ((e == 0 || e == 1) ? r.height : 0.0f));
            // Nine points per edge; k = 0 and k = 8 are its corners, so each corner is probed from
            // both of its edges.
            for (int k = 0; k <= 8; ++k)
            {
                const float t = static_cast<float>(k) / 8.0f;
                const Vector3f w = m.MultiplyPoint3(Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0));
                probes.emplace_back(w.x, w.y);
                minX = std::fmin(minX, w.x), maxX = std::fmax(maxX, w.x);
                minY = std::fmin(minY, w.y), maxY = std::fmax(maxY, w.y);
            }
        }
        // At least one unit, so that the point and the segment still get a grid spread around
        // them.
        const float spanX = std::fmax(maxX - minX, 1.0f), spanY = std::fmax(maxY - minY, 1.0f);
        // 41 x 41 probes from half a span below the box to half a span above it: a box from 0 to
        // 100 is probed from -50 to 150 in steps of 5.
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j)
                probes.emplace_back(minX - spanX / 2 + spanX * 2 * float(i) / 40.0f,
                                    minY - spanY / 2 + spanY * 2 * float(j) / 40.0f);
        // Fixed before the loop, which appends to the same vector and would otherwise nudge its
        // own results without end.
        const std::size_t exact = probes.size();
        for (std::size_t i = 0; i < exact; ++i)
        {
            // A copy, because emplace_back may move the vector's storage and leave a reference
            // dangling.
            const Vector2f q = probes[i];
            probes.emplace_back(std::nextafter(q.x, -1e30f), q.y);
            probes.emplace_back(std::nextafter(q.x, 1e30f), q.y);
            probes.emplace_back(q.x, std::nextafter(q.y, -1e30f));
            probes.emplace_back(q.x, std::nextafter(q.y, 1e30f));
        }
        int insideCount = 0;
        for (const Vector2f& q : probes)
        {
            // A probe computed on an edge may be rounded slightly off it, so the expected answer
            // is worked out for each probe rather than assumed.
            const bool expected = OnPlacedRect(q, *button);
            insideCount += expected ? 1 : 0;
            EXPECT_EQ(UI::PointInRectangle(q, *button, nullptr), expected)
                << placement.degrees << " degrees, size " << placement.size.x << "x" << placement.size.y << ", at "
                << q.x << " " << q.y;
        }
        // Each placement puts some probes on the rect and some off it.
        EXPECT_GT(insideCount, 0) << placement.degrees;
        EXPECT_LT(insideCount, static_cast<int>(probes.size())) << placement.degrees;
    }
}

TEST_F(RectTransformUtilityTest, WithACameraTheRayThroughThePointDecides)
{
    UI::RectTransform* root = Rect("Canvas");
    UI::RectTransform* panel = Rect("Panel", root);
    ASSERT_NE(panel, nullptr);
    GameObject* cameraObject = NewGameObject("Camera");
    core::string error;
    auto* camera =
        static_cast<Camera*>(AddComponent(*cameraObject, Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr) << error.c_str();
    UI::Canvas* canvas = Add<UI::Canvas>(*root);
    ASSERT_NE(canvas, nullptr);
    canvas->SetPlaneDistance(10.0f);
    canvas->SetWorldCamera(camera);
    // The camera is assigned before the mode, and the mode is read back, so the cases are known to
    // run on a canvas in camera mode.
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
    ASSERT_EQ(canvas->GetRenderMode(), UI::kRenderModeScreenSpaceCamera);
    // The panel covers the middle half of the canvas in each direction.
    UI::RectTransformSetVector2D(*panel, Vector2f(0.25f, 0.25f));
    UI::RectTransformSetVector2E(*panel, Vector2f(0.75f, 0.75f));
    // Zero adds nothing to the span from 0.25 to 0.75 set by the two fractions.
    UI::RectTransformSetVector2B(*panel, Vector2f(0, 0));

    // The cases are fractions of the camera's own pixel size, so they do not depend on a
    // particular resolution.
    const Rectf pixels = CameraGetPixelRect(*camera, false, false);
    const float w = pixels.width, h = pixels.height;
    struct Case
    {
        Vector2f point;
        bool inside;
    };
    // 0.3 and 0.7 fall within 0.25 to 0.75. Then 0.2 fails in x alone and 0.8 in y alone, and the
    // last point is off the screen altogether.
    const Case cases[] = {
        {Vector2f(w * 0.5f, h * 0.5f), true},
        {Vector2f(w * 0.3f, h * 0.7f), true},
        {Vector2f(w * 0.2f, h * 0.5f), false},
        {Vector2f(w * 0.5f, h * 0.8f), false},
        {Vector2f(-w, -h), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::PointInRectangle(c.point, *panel, camera), c.inside) << c.point.x << " " << c.point.y;
}
} // namespace
