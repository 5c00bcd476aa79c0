// The GUI clip stack: how pushed rectangles are cut to their parents, the reset-offset clip under a
// scaling matrix, the visible rect, the event's positions in the innermost clip's coordinates (a
// scroll wheel's delta kept), refused matrices and pops, the end of a pass, and the repaint's
// projection, snapping size and clip-texture matrix on a device.
#include "Modules/IMGUI/GUIClip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Modules/IMGUI/GUIEvent.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Absolute tolerance for each coordinate. The expected values are small sums and halves, so
// rounding stays well below it.
constexpr float kEps = 1e-3f;

::testing::AssertionResult RectNear(const Rectf& got, const Rectf& want)
{
    if (std::fabs(got.x - want.x) > kEps || std::fabs(got.y - want.y) > kEps ||
        std::fabs(got.width - want.width) > kEps || std::fabs(got.height - want.height) > kEps)
        return ::testing::AssertionFailure()
               << "(" << got.x << ", " << got.y << ", " << got.width << ", " << got.height << ") instead of ("
               << want.x << ", " << want.y << ", " << want.width << ", " << want.height << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PointNear(const Vector2f& got, const Vector2f& want)
{
    if (std::fabs(got.x - want.x) > kEps || std::fabs(got.y - want.y) > kEps)
        return ::testing::AssertionFailure()
               << "(" << got.x << ", " << got.y << ") instead of (" << want.x << ", " << want.y << ")";
    return ::testing::AssertionSuccess();
}

// Maps x to scale * x + tx, and y likewise: scale 2 with tx 10 takes 5 to 20. Z keeps the scale 1,
// because a zero there would make the matrix singular and SetUserMatrix would refuse it.
Matrix4x4f ScaleTranslate(float scale, float tx, float ty)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(scale, scale, 1.0f));
    m.Get(0, 3) = tx;
    m.Get(1, 3) = ty;
    return m;
}

GUIEvent MouseEvent(int32_t type, Vector2f position, Vector2f delta)
{
    GUIEvent event;
    event.type = type;
    event.mousePosition = position;
    event.delta = delta;
    return event;
}

TEST(GUIClip, WithNothingPushedTheVisibleRectIsTheTopLevelRect)
{
    GUIClipState clips;
    GUIEvent event = MouseEvent(kGUIEventMouseDown, Vector2f(3, 4), Vector2f(0, 0));
    clips.BeginOnGUI(event);
    EXPECT_TRUE(RectNear(clips.GetVisibleRect(), Rectf(-10000, -10000, 40000, 40000)));
    EXPECT_EQ(clips.GetMatrixScale(), 1.0f);
    EXPECT_TRUE(clips.IsMouseInside());
    EXPECT_TRUE(PointNear(event.mousePosition, Vector2f(3, 4)));
    // Under a x2 matrix the top-level rect is seen halved.
    clips.SetUserMatrix(event, ScaleTranslate(2.0f, 0.0f, 0.0f));
    // The matrix's inverse is applied to position and size alike: -10000 / 2 = -5000 and 40000 / 2
    // = 20000. The mouse at (3, 4) becomes (1.5, 2) by the same rule.
    EXPECT_TRUE(RectNear(clips.GetVisibleRect(), Rectf(-5000, -5000, 20000, 20000)));
    EXPECT_NEAR(clips.GetMatrixScale(), 2.0f, kEps);
    EXPECT_TRUE(PointNear(event.mousePosition, Vector2f(1.5f, 2)));
}

// What is cut off the left or top moves into the scroll offset, so the content does not shift. A
// child from x -20 to 80 in a parent from 0 to 60 keeps 0 to 60, and its scroll becomes 0 - 20 =
// -20. In the second case y runs from -8 to 2, leaving a height of 2 and a scroll of 4 - 8 = -4. A
// child wholly past the right or bottom edge keeps its position and gets a size of 0 on that axis.
TEST(GUIClip, ChildrenAreCutToTheirParents)
{
    const struct
    {
        const char* what;
        Rectf child;
        Vector2f scroll;
        Rectf physical;
        Vector2f scrollOffset;
    } cases[] = {
        {"sticking out left", {-20, 5, 100, 50}, {0, 0}, {0, 5, 60, 50}, {-20, 0}},
        {"sticking out above, scrolled", {5, -8, 10, 10}, {3, 4}, {5, 0, 10, 2}, {3, -4}},
        {"wholly right", {80, 10, 30, 20}, {0, 0}, {80, 10, 0, 20}, {0, 0}},
        {"wholly below", {10, 70, 30, 20}, {0, 0}, {10, 70, 30, 0}, {0, 0}},
        {"inside", {10, 10, 20, 20}, {-5, 0}, {10, 10, 20, 20}, {-5, 0}},
    };
    for (const auto& c : cases)
    {
        GUIClipState clips;
        GUIEvent event;
        clips.BeginOnGUI(event);
        clips.Push(event, Rectf(0, 0, 60, 60), Vector2f(0, 0), Vector2f(0, 0), false);
        clips.Push(event, c.child, c.scroll, Vector2f(0, 0), false);
        const GUIClipRecord& top = clips.GetTopRecord();
        EXPECT_TRUE(RectNear(top.physicalRect, c.physical)) << c.what;
        EXPECT_TRUE(PointNear(top.scrollOffset, c.scrollOffset)) << c.what;
        EXPECT_TRUE(PointNear(top.globalScrollOffset, c.scrollOffset)) << c.what;
        // The screen rect keeps the rectangle as it was pushed, before any cutting, so it is
        // compared exactly.
        EXPECT_EQ(top.screenRect, c.child) << c.what;
    }
}

// The parent's position and scroll are added to the child's: x is 100 - 10 + 30 = 120 and y is 50
// - 20 + 40 = 70. Render offsets add up to (1 + 3, 2 + 4).
TEST(GUIClip, AChildIsPlacedByItsParentsPositionAndScroll)
{
    GUIClipState clips;
    GUIEvent event;
    clips.BeginOnGUI(event);
    clips.Push(event, Rectf(100, 50, 200, 100), Vector2f(-10, -20), Vector2f(1, 2), false);
    clips.Push(event, Rectf(30, 40, 20, 10), Vector2f(0, 0), Vector2f(3, 4), false);
    const GUIClipRecord& top = clips.GetTopRecord();
    EXPECT_TRUE(RectNear(top.physicalRect, Rectf(120, 70, 20, 10)));
    EXPECT_TRUE(PointNear(top.globalScrollOffset, Vector2f(-10, -20)));
    EXPECT_TRUE(PointNear(top.renderOffset, Vector2f(4, 6)));
    // The inherited scroll is already part of the child's physical position, so Unclip gives 120 +
    // 1 = 121 and must not add the -10 again. Clip is its inverse.
    EXPECT_TRUE(PointNear(clips.Unclip(Vector2f(1, 1)), Vector2f(121, 71)));
    EXPECT_TRUE(PointNear(clips.Clip(Vector2f(121, 71)), Vector2f(1, 1)));
    EXPECT_TRUE(clips.Pop(event));
    EXPECT_TRUE(RectNear(clips.GetTopRecord().physicalRect, Rectf(100, 50, 200, 100)));
}

// The rect's centre is (50, 25), so half of 100 x 50 around it starts at (25, 12.5). The scroll
// offset is the translation divided by the scale, 10 / 2 and 6 / 2; the pushed scroll of (7, 7)
// plays no part in it.
TEST(GUIClip, AResetOffsetClipCancelsTheMatrixScaleAndTranslation)
{
    GUIClipState clips;
    GUIEvent event;
    clips.BeginOnGUI(event);
    ASSERT_TRUE(clips.SetUserMatrix(event, ScaleTranslate(2.0f, 10.0f, 6.0f)));
    clips.Push(event, Rectf(0, 0, 100, 50), Vector2f(7, 7), Vector2f(1, 1), true);
    const GUIClipRecord& top = clips.GetTopRecord();
    // Half the size around the rect's centre; the scroll offset from the translation.
    EXPECT_TRUE(RectNear(top.physicalRect, Rectf(25, 12.5f, 50, 25)));
    EXPECT_TRUE(PointNear(top.scrollOffset, Vector2f(5, 3)));
    EXPECT_TRUE(PointNear(top.renderOffset, Vector2f(1 + 5 + 25, 1 + 3 + 12.5f)));
}

TEST(GUIClip, TheVisibleRectIsTheInnermostClipInItsOwnCoordinates)
{
    GUIClipState clips;
    GUIEvent event;
    clips.BeginOnGUI(event);
    clips.Push(event, Rectf(10, 10, 100, 50), Vector2f(-5, -7), Vector2f(0, 0), false);
    // The origin is the negated scroll: content scrolled by (-5, -7) shows its point (5, 7) at the
    // clip's corner.
    EXPECT_TRUE(RectNear(clips.GetVisibleRect(), Rectf(5, 7, 100, 50)));
    // A clip of no width sees nothing.
    clips.Push(event, Rectf(500, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The child starts at x 10 - 5 + 500 = 505, beyond the parent's right edge at 110. One axis
    // without size is enough to make the whole visible rect zero, position included.
    EXPECT_TRUE(RectNear(clips.GetVisibleRect(), Rectf(0, 0, 0, 0)));
}

// The left and top edges belong to the clip, the right and bottom ones do not: x runs from 10 up
// to but not including 110, and y stops short of 60.
TEST(GUIClip, TheMouseIsInsideOnlyWithinTheInnermostClip)
{
    const struct
    {
        Vector2f mouse;
        bool inside;
    } cases[] = {{{10, 10}, true},
                 {{109.9f, 59.9f}, true},
                 {{110, 30}, false},
                 {{9.9f, 30}, false},
                 {{50, 60}, false}};
    for (const auto& c : cases)
    {
        GUIClipState clips;
        GUIEvent event = MouseEvent(kGUIEventMouseDown, c.mouse, Vector2f(0, 0));
        clips.BeginOnGUI(event);
        clips.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(clips.IsMouseInside(), c.inside) << c.mouse.x << "," << c.mouse.y;
        // The position is converted whether the mouse is inside or not; (9.9, 30) becomes (-0.1,
        // 20).
        EXPECT_TRUE(PointNear(event.mousePosition, c.mouse - Vector2f(10, 10)));
    }
}

TEST(GUIClip, EventDeltasFollowTheClipExceptAScrollWheels)
{
    {
        GUIClipState clips;
        GUIEvent event = MouseEvent(kGUIEventMouseDrag, Vector2f(50, 40), Vector2f(5, 5));
        clips.BeginOnGUI(event);
        clips.Push(event, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_TRUE(PointNear(event.mousePosition, Vector2f(40, 30)));
        EXPECT_TRUE(PointNear(event.delta, Vector2f(5, 5)));
        clips.SetUserMatrix(event, ScaleTranslate(2.0f, 0.0f, 0.0f));
        // The matrix is undone before the clip's offset is taken away: 50 / 2 - 10 = 15 and 40 / 2
        // - 10 = 10. The delta is a difference, so the offset leaves it alone and just the scale
        // halves it.
        EXPECT_TRUE(PointNear(event.mousePosition, Vector2f(15, 10)));
        EXPECT_TRUE(PointNear(event.delta, Vector2f(2.5f, 2.5f)));
    }
    {
        // The wheel's delta must come through a push, a matrix change and a pop unscaled; halved
        // like a drag's, it would be 1.5.
        GUIClipState clips;
        GUIEvent event = MouseEvent(kGUIEventScrollWheel, Vector2f(50, 40), Vector2f(0, 3));
        clips.BeginOnGUI(event);
        clips.Push(event, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        clips.SetUserMatrix(event, ScaleTranslate(2.0f, 0.0f, 0.0f));
        EXPECT_TRUE(clips.Pop(event));
        EXPECT_TRUE(PointNear(event.delta, Vector2f(0, 3)));
    }
}

TEST(GUIClip, ASingularMatrixIsRefusedAndTheOldOneKept)
{
    LogCapture capture;
    GUIClipState clips;
    GUIEvent event;
    clips.BeginOnGUI(event);
    const Matrix4x4f two = ScaleTranslate(2.0f, 1.0f, 1.0f);
    ASSERT_TRUE(clips.SetUserMatrix(event, two));
    Matrix4x4f flat;
    // A z scale of 0 gives a determinant of 0, so there is no inverse to map event positions with.
    Matrix4x4fSetScale(flat, Vector3f(3.0f, 3.0f, 0.0f));
    EXPECT_FALSE(clips.SetUserMatrix(event, flat));
    EXPECT_EQ(
        capture.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. "
                      "Did you scale by 0 on Z-axis?"),
        1u);
    // All sixteen elements are compared exactly, because the refused matrix must not have been
    // stored even in part.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(clips.GetUserMatrix()[i], two[i]) << i;
}

TEST(GUIClip, PoppingAnEmptyStackIsAnError)
{
    LogCapture capture;
    GUIClipState clips;
    GUIEvent event = MouseEvent(kGUIEventMouseDown, Vector2f(3, 4), Vector2f(0, 0));
    clips.BeginOnGUI(event);
    // Set by hand after the pass began, so a failing Pop that recomputed the position would show:
    // it would bring back (3, 4).
    event.mousePosition = Vector2f(99, 99);
    EXPECT_FALSE(clips.Pop(event));
    EXPECT_EQ(capture.Count("Invalid GUIClip stack popping"), 1u);
    // Nothing was applied.
    EXPECT_TRUE(PointNear(event.mousePosition, Vector2f(99, 99)));
}

// The type at the end of the pass decides how leftover clips are treated. For a mouse down or a
// repaint they are reported once and dropped; for a used or ignored event, where OnGUI may have
// left early, both stay on the stack without an error. In every case the position, delta, matrix
// scale and target size are put back.
TEST(GUIClip, EndingAPassPutsTheEventBackInScreenCoordinates)
{
    const struct
    {
        int32_t type;
        size_t errors;
        size_t clipsLeft;
    } cases[] = {
        {kGUIEventMouseDown, 1, 0}, {kGUIEventRepaint, 1, 0}, {kGUIEventUsed, 0, 2}, {kGUIEventIgnore, 0, 2}};
    for (const auto& c : cases)
    {
        LogCapture capture;
        GUIClipState clips;
        GUIEvent event = MouseEvent(kGUIEventMouseDown, Vector2f(50, 40), Vector2f(2, 1));
        clips.BeginOnGUI(event);
        clips.Push(event, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        clips.Push(event, Rectf(10, 10, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        ASSERT_TRUE(clips.SetUserMatrix(event, ScaleTranslate(2.0f, 0.0f, 0.0f)));
        // The type changes after the pushes, so each case begins as the same mouse event with two
        // unpopped clips and a x2 matrix, and differs only in how it ends.
        event.type = c.type;
        clips.EndOnGUI(event);
        EXPECT_EQ(
            capture.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                          "balanced)"),
            c.errors)
            << c.type;
        EXPECT_EQ(clips.GetClipCount(), c.clipsLeft) << c.type;
        if (c.errors != 0)
        {
            // A capacity of 0 means the stack's storage was given up too, not merely its count set
            // to 0.
            EXPECT_EQ(clips.GetClipCapacity(), 0u) << c.type;
        }
        EXPECT_TRUE(PointNear(event.mousePosition, Vector2f(50, 40))) << c.type;
        EXPECT_TRUE(PointNear(event.delta, Vector2f(2, 1))) << c.type;
        EXPECT_EQ(clips.GetMatrixScale(), 1.0f) << c.type;
        EXPECT_EQ(GetGUITargetSize().x, 0.0f) << c.type;
    }
}

// Width and height differ, so swapping the two axes anywhere in the projection would change the
// expected values.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 200; }
    int32_t GetHeight() const override { return 100; }
};

class GUIClipRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        // The globals point at this fixture's members, so they are cleared before the members are
        // destroyed.
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
        ResetGUIDrawingState();
    }
    // Transforms a point with z 0 and divides by w. The flat index runs down the columns, so
    // elements 12 and 13 are the translation and 3, 7 and 15 make up w.
    static Vector2f Ndc(const Matrix4x4f& m, Vector2f p)
    {
        const float w = m[3] * p.x + m[7] * p.y + m[15];
        return Vector2f((m[0] * p.x + m[4] * p.y + m[12]) / w, (m[1] * p.x + m[5] * p.y + m[13]) / w);
    }
    GfxDeviceNull device;
    FixedScreen screen;
};

TEST_F(GUIClipRepaint, TheProjectionMapsTheClipsCoordinatesOntoTheDisplay)
{
    GUIClipState clips;
    GUIEvent event(0);
    event.type = kGUIEventRepaint;
    clips.BeginOnGUI(event);
    EXPECT_EQ(GetGUITargetSize().x, 200.0f);
    EXPECT_EQ(GetGUITargetSize().y, 100.0f);
    // Screen GUI point (50, 20) lands at NDC (-0.5, 0.6).
    EXPECT_TRUE(PointNear(Ndc(GetGUIProjection(), Vector2f(50, 20)), Vector2f(-0.5f, 0.6f)));
    clips.Push(event, Rectf(50, 20, 100, 40), Vector2f(-5, 0), Vector2f(0, 0), false);
    // The clip's local (5, 0) is its top-left corner on screen.
    EXPECT_TRUE(PointNear(Ndc(GetGUIProjection(), Vector2f(5, 0)), Vector2f(-0.5f, 0.6f)));
    // Local (105, 40) is screen (50 - 5 + 105, 20 + 40) = (150, 60), which gives 150 / 100 - 1 =
    // 0.5 and 1 - 60 / 50 = -0.2.
    EXPECT_TRUE(PointNear(Ndc(GetGUIProjection(), Vector2f(105, 40)), Vector2f(0.5f, -0.2f)));
    const RectInt viewport = device.GetViewport();
    EXPECT_EQ(viewport.width, 200);
    EXPECT_EQ(viewport.height, 100);
    // The visible rect (5, 0, 100, 40) onto texels 1 to 15 of the clip texture.
    int index = -1;
    // The matrix's index is looked up by its parameter name, so the test does not depend on the
    // order of the built-in matrices.
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        if (std::string(GetBuiltinMatrixParamName(i)) == kGUIClipTextureMatrixName)
            index = i;
    ASSERT_GE(index, 0);
    const Matrix4x4f& m = device.GetBuiltinParamValues().matrices[index];
    // The 100 points of width cover 14 of the 16 texels: local 5 lands at 1 / 16 = 0.0625 and
    // local 105 at 15 / 16 = 0.9375. Anything outside the visible rect therefore falls on the
    // texture's transparent border.
    EXPECT_NEAR(m.Get(0, 0) * 5 + m.Get(0, 3), 0.0625f, 1e-5f);
    EXPECT_NEAR(m.Get(0, 0) * 105 + m.Get(0, 3), 0.9375f, 1e-5f);
    EXPECT_NEAR(m.Get(1, 1) * 40 + m.Get(1, 3), 0.9375f, 1e-5f);
    // The third row ignores its input z and yields 1 for the points drawn.
    EXPECT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_EQ(m.Get(2, 3), 1.0f);
    clips.EndOnGUI(event);
    EXPECT_EQ(GetGUITargetSize().x, 0.0f);
}

// The event names display 5. The screen manager still reports 200 x 100, so a size of 0 shows that
// the main screen's size is not used in its place.
TEST_F(GUIClipRepaint, ADisplayThatDoesNotExistLeavesSnappingOff)
{
    GUIClipState clips;
    GUIEvent event(5);
    event.type = kGUIEventRepaint;
    clips.BeginOnGUI(event);
    EXPECT_EQ(GetGUITargetSize().x, 0.0f);
    EXPECT_EQ(GetGUITargetSize().y, 0.0f);
}
class GUIClipTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The name registry is process-wide and may exist already; the flag makes TearDown destroy
        // it only if this fixture made it.
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
            createdNames = true;
        }
    }
    void TearDown() override
    {
        // The texture goes onto the base fixture's list before it is forgotten, while the accessor
        // still gives this same object.
        if (Texture2D* texture = GetGUIClipTexture())
            produced.push_back(texture);
        ForgetGUIClipTexture();
        // The global properties are keyed by registered names, so they are cleared before the
        // registry may be destroyed.
        ClearGlobalShaderProperties();
        if (createdNames)
            DestroyPropertyNameRegistry();
        TextureTest::TearDown();
    }
    bool createdNames = false;
};

TEST_F(GUIClipTextureTest, TheClipTextureIsMadeOnceWithATransparentBorder)
{
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    // A second call must give the same object, not another texture.
    EXPECT_EQ(GetGUIClipTexture(), texture);
    EXPECT_STREQ(texture->GetName(), kGUIClipTextureName);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, kTexFilterPoint);
    EXPECT_EQ(texture->GetSettings().m_WrapU, kTexWrapClamp);
    const uint8_t* texels = texture->GetSharedData()->imageData.data();
    // One byte per texel, row after row, so (x, y) is at y * 16 + x. The outermost ring is 0 and
    // the inner 14 x 14 texels are 255; with point sampling and clamping, a coordinate beyond the
    // edge reads 0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(texels[y * 16 + x], border ? 0 : 255) << x << "," << y;
        }
    // Getting the texture also binds it as a global shader property, and the binding is compared
    // by texture ID.
    const ShaderPropertyTexture* bound =
        GetGlobalShaderProperties().GetTexture(FastPropertyNameFromString(kGUIClipTextureProperty));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->textureID, texture->GetTextureID());
}
} // namespace
