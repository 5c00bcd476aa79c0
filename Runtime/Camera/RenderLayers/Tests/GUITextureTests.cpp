// GUI texture drawing without a device: pixel snapping under a GUI projection, the quad and the
// nine-slice grid, the vertex colour's linear conversion, the rounded-rect properties and the null
// texture refusal.
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Tests/LogCapture.h"

namespace
{
// Tolerance for values that went through the float projection and its inverse; far below one
// pixel, so a wrong rounding still fails.
constexpr float kEps = 1e-4f;

// A 100 x 100 target whose GUI points are its pixels (origin top left, y down).
class GUISnapping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Left 0, right 100, bottom 100 and top 0: bottom above top is what makes GUI y grow
        // downwards. The inverse is needed to bring a snapped pixel back to GUI space, so the
        // set-up stops if it can't be computed.
        Matrix4x4f projection, inverse;
        Matrix4x4SetOrtho(projection, 0.0f, 100.0f, 100.0f, 0.0f, -1.0f, 100.0f);
        ASSERT_TRUE(Matrix4x4Invert(projection, inverse));
        SetGUIProjection(projection, inverse);
        SetGUITargetSize(Vector2f(100.0f, 100.0f));
    }
    // The projection and target size outlive a test, so they are reset here; otherwise later tests
    // would start with snapping on.
    void TearDown() override { ResetGUIDrawingState(); }
};

TEST_F(GUISnapping, EdgesRoundToTheNearestPixelAtPointFortyEight)
{
    // 10.49 and 10.53 lie on either side of the switch from pixel 10 to pixel 11, 10.0 shows that
    // a whole pixel stays put, and 0.2 and 99.6 land on the two edges of the target.
    const struct
    {
        float x;
        float pixel;
    } cases[] = {{10.49f, 10.0f}, {10.53f, 11.0f}, {10.0f, 10.0f}, {0.2f, 0.0f}, {99.6f, 100.0f}};
    for (const auto& c : cases)
    {
        const SnappedGUIPoint p = SnapGUIPointToPixels(Vector2f(c.x, 50.0f));
        EXPECT_NEAR(p.pixel.x, c.pixel, kEps) << c.x;
        // On x a GUI point and a pixel coincide in this fixture, so both results have the same
        // expected value.
        EXPECT_NEAR(p.gui.x, c.pixel, kEps) << c.x;
    }
    // Pixel rows count from the bottom: GUI y 10.4 is 89.6 pixels up, which rounds to row 90.
    const SnappedGUIPoint p = SnapGUIPointToPixels(Vector2f(50.0f, 10.4f));
    EXPECT_NEAR(p.pixel.y, 90.0f, kEps);
    // Back in GUI space row 90 is 100 - 90 = 10.
    EXPECT_NEAR(p.gui.y, 10.0f, kEps);
}

TEST_F(GUISnapping, ARectangleIsItsSnappedCornersAndTheirDifference)
{
    const SnappedGUIRect r = SnapGUIRectToPixels(Rectf(10.49f, 20.0f, 30.1f, 9.0f));
    EXPECT_NEAR(r.gui.x, 10.0f, kEps);
    // The width is the distance between snapped edges, 41 - 10 = 31; rounding the width 30.1 by
    // itself would give 30 and could leave gaps between neighbouring rectangles.
    EXPECT_NEAR(r.gui.width, 31.0f, kEps); // 40.59 snaps to 41
    EXPECT_NEAR(r.gui.y, 20.0f, kEps);
    EXPECT_NEAR(r.gui.height, 9.0f, kEps);
    EXPECT_NEAR(r.pixel.x, 10.0f, kEps);
    EXPECT_NEAR(r.pixel.width, 31.0f, kEps);
    EXPECT_NEAR(r.pixel.y, 80.0f, kEps);
    // The top edge at GUI y 20 is row 80 and the bottom edge at y 29 is row 71, so the difference
    // is 71 - 80 = -9.
    EXPECT_NEAR(r.pixel.height, -9.0f, kEps); // pixel rows grow upwards
}

TEST(GUITextureDrawingState, WithoutATargetSizeNothingIsSnapped)
{
    ResetGUIDrawingState();
    Matrix4x4f scale;
    Matrix4x4fSetScale(scale, Vector3f(0.02f, 0.02f, 1.0f));
    // The scale is passed as its own inverse although it isn't one: a point sent through both
    // matrices would come back changed, so getting the input back shows that neither was applied.
    SetGUIProjection(scale, scale);
    for (const Vector2f point : {Vector2f(10.49f, 3.3f), Vector2f(-7.25f, 1e6f)})
    {
        const SnappedGUIPoint p = SnapGUIPointToPixels(point);
        // Compared exactly, without kEps: the point has to be passed through, not merely rebuilt
        // closely.
        EXPECT_EQ(p.gui.x, point.x);
        EXPECT_EQ(p.gui.y, point.y);
        EXPECT_EQ(p.pixel.x, point.x);
    }
    // A size of zero in either direction is off too.
    SetGUITargetSize(Vector2f(100.0f, 0.0f));
    EXPECT_EQ(SnapGUIRectToPixels(Rectf(0.3f, 0.3f, 5.5f, 5.5f)).gui, Rectf(0.3f, 0.3f, 5.5f, 5.5f));
    ResetGUIDrawingState();
}

TEST(GUITextureGeometry, NoBordersGiveAQuadAndAnyBorderANineSliceGrid)
{
    // Without borders there are 4 vertices and 2 triangles. One border on one side is enough for
    // the full grid of 4 x 4 = 16 vertices and 9 cells of 6 indices, 54 in all.
    const struct
    {
        GUITextureBorders borders;
        uint32_t vertices;
        uint32_t indices;
    } cases[] = {
        {{0, 0, 0, 0}, 4, 6}, {{1, 0, 0, 0}, 16, 54}, {{0, 0, 0, 3}, 16, 54}, {{4, 4, 4, 4}, 16, 54}};
    for (const auto& c : cases)
    {
        GUITextureGeometry g;
        BuildGUITextureGeometry(Rectf(0, 0, 32, 32), Vector4f(0, 0, 1, 1), Vector2f(1 / 16.0f, 1 / 16.0f),
                                c.borders, ColorRGBA32(1, 2, 3, 4), g);
        EXPECT_EQ(g.vertexCount, c.vertices);
        EXPECT_EQ(g.indexCount, c.indices);
        // An index at or above vertexCount would refer to a vertex that was not built.
        for (uint32_t i = 0; i < g.indexCount; ++i)
            EXPECT_LT(g.indices[i], g.vertexCount);
        for (uint32_t i = 0; i < g.vertexCount; ++i)
            EXPECT_EQ(g.vertices[i].color, ColorRGBA32(1, 2, 3, 4));
    }
}

TEST(GUITextureGeometry, TheQuadSpansTheRectWithVAtTheBottomEdge)
{
    GUITextureGeometry g;
    BuildGUITextureGeometry(Rectf(10, 20, 30, 40), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), Vector2f(1, 1),
                            GUITextureBorders{}, ColorRGBA32(), g);
    // Each row is x, y, u, v, in the order bottom left, bottom right, top left, top right. The
    // bottom edge is y 20 + 40 = 60 and takes the lower v, 0.5, because GUI y grows downwards
    // while v grows upwards.
    const float expected[4][4] = {
        {10, 60, 0.25f, 0.5f}, {40, 60, 0.75f, 0.5f}, {10, 20, 0.25f, 1.0f}, {40, 20, 0.75f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g.vertices[i].position.x, expected[i][0]) << i;
        EXPECT_EQ(g.vertices[i].position.y, expected[i][1]) << i;
        EXPECT_EQ(g.vertices[i].position.z, 0.0f) << i;
        EXPECT_EQ(g.vertices[i].uv.x, expected[i][2]) << i;
        EXPECT_EQ(g.vertices[i].uv.y, expected[i][3]) << i;
    }
    // The two triangles share the edge between vertices 1 and 2 and turn the same way, so culling
    // treats both alike.
    const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g.indices[i], indices[i]);
}

TEST(GUITextureGeometry, TheGridKeepsItsBordersInPointsAndTexels)
{
    ResetGUIDrawingState();
    GUITextureGeometry g;
    // A 16 x 16 texture with borders left 4, right 2, top 3, bottom 1 over a 100 x 50 rect.
    const float t = 1.0f / 16.0f;
    BuildGUITextureGeometry(Rectf(0, 0, 100, 50), Vector4f(0, 0, 1, 1), Vector2f(t, t),
                            GUITextureBorders{4, 2, 3, 1}, ColorRGBA32(), g);
    // Left 4 and right 2 give x 4 and 100 - 2 = 98. Rows run from the bottom up, so bottom 1 gives
    // y 50 - 1 = 49 and top 3 gives y 3.
    const float columns[4] = {0, 4, 98, 100};
    const float rows[4] = {50, 49, 3, 0};
    // The same borders counted in texels: u is 4/16 = 0.25 and 1 - 2/16 = 0.875, v is 1/16 =
    // 0.0625 and 1 - 3/16 = 0.8125.
    const float us[4] = {0, 4 * t, 1 - 2 * t, 1};
    const float vs[4] = {0, 1 * t, 1 - 3 * t, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const GUITextureVertex& v = g.vertices[row * 4 + column];
            EXPECT_NEAR(v.position.x, columns[column], kEps) << row << "," << column;
            EXPECT_NEAR(v.position.y, rows[row], kEps) << row << "," << column;
            EXPECT_NEAR(v.uv.x, us[column], kEps) << row << "," << column;
            EXPECT_NEAR(v.uv.y, vs[row], kEps) << row << "," << column;
        }
    // The last cell (row 2, column 2) starts at vertex 10.
    const uint16_t last[6] = {10, 14, 11, 11, 14, 15};
    // Eight cells of 6 indices come before it, hence the offset 48. The pattern is the quad's,
    // with the next row 4 vertices further on.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g.indices[48 + i], last[i]);
}

TEST(GUITextureColor, RedGreenAndBlueTurnLinearWhenAskedAlphaNever)
{
    const ColorRGBAf c(0.5f, 0.04f, 1.0f, 0.5f);
    // Channels are rounded, not cut off: 0.5 * 255 = 127.5 becomes 128. In linear, 0.5 is about
    // 0.214, which gives 55, and 0.04 is 0.04 / 12.92, which gives 1.
    EXPECT_EQ(GUITextureVertexColor(c, false), ColorRGBA32(128, 10, 255, 128));
    EXPECT_EQ(GUITextureVertexColor(c, true), ColorRGBA32(55, 1, 255, 128));
    // 0.04045 is the last value on the straight part of the curve.
    EXPECT_NEAR(GUIGammaToLinear(0.04045f), 0.04045f / 12.92f, 1e-6f);
    EXPECT_NEAR(GUIGammaToLinear(0.5f), std::pow(0.5550f / 1.055f, 2.4f), 1e-6f);
    EXPECT_EQ(GUIGammaToLinear(1.0f), 1.0f);
    // Above 1 a plain power of 2.2 applies: 2.0 gives about 4.59, where the curve used below 1
    // would give about 4.95.
    EXPECT_NEAR(GUIGammaToLinear(2.0f), std::pow(2.0f, 2.2f), 1e-5f);
}

TEST(GUIRoundedRect, RadiiAreClampedToHalfTheSmallerSideAndWidthsToWhatRemains)
{
    // Radii are limited to 0..10 in the 40 x 20 rect, so 30 becomes 10 and -2 becomes 0. Widths 0
    // and 2 are measured against the rect's width, 1 and 3 against its height: in the second case
    // 50 becomes 40 - 5 = 35 and the next 50 becomes 20 - 8 = 12. In the third, the width of -4
    // leaves no room, while the two widths measured against the height 10 stay 1.
    const struct
    {
        Rectf rect;
        Vector4f widths;
        Vector4f radii;
        Vector4f clampedRadii;
        Vector4f clampedWidths;
    } cases[] = {
        // No widths: the whole rect is border.
        {{0, 0, 40, 20}, {0, 0, 0, 0}, {5, 30, -2, 10}, {5, 10, 0, 10}, {40, 20, 40, 20}},
        // Widths against their side less the radius of the same corner index.
        {{0, 0, 40, 20}, {50, 50, 1, -3}, {5, 8, 0, 10}, {5, 8, 0, 10}, {35, 12, 1, 0}},
        // A degenerate rect clamps everything to 0.
        {{0, 0, -4, 10}, {1, 1, 1, 1}, {3, 3, 3, 3}, {0, 0, 0, 0}, {0, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        const GUIRoundedRectProperties p = ComputeGUIRoundedRectProperties(c.rect, c.widths, c.radii);
        // The rect itself is passed on unclamped, even with the negative width.
        EXPECT_EQ(p.rect, Vector4f(c.rect.x, c.rect.y, c.rect.width, c.rect.height));
        EXPECT_EQ(p.cornerRadii, c.clampedRadii);
        EXPECT_EQ(p.borderWidths, c.clampedWidths);
    }
}

TEST(GUITextureDrawing, ANullTextureIsRefusedWithAnError)
{
    // The capture has to exist before the call, or the error would be logged unseen.
    LogCapture capture;
    DrawGUITextureArgs args;
    args.screenRect = Rectf(0, 0, 10, 10);
    EXPECT_EQ(DrawGUITexture(args), 0);
    EXPECT_EQ(capture.Count("DrawGUITexture: texture is null"), 1u);
}
} // namespace
