// The tiled and filled images: tile counts and the 65,000-vertex cap, cut last tiles, the repeating
// texture's single quad, the fill methods' cuts, and the stored fill settings repaired on load.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using RazezAraruz::UI::FillMethod;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::ImageType;

// The tests go through Draw for their meshes, apart from the last two, which keep an image alive
// to query it. Draw returns plain copies, so the static helpers work on numbers alone, with no
// live image behind them.
class ImageMeshTest : public GraphicMeshTest
{
protected:
    // The two lists run in parallel: uvs[i] belongs to vertices[i]. Only the vertices are shifted
    // to the rect's corner; the uvs stay as the mesh holds them.
    struct Drawn
    {
        std::vector<Vector3> vertices;
        std::vector<Vector2> uvs;
    };
    // An image of the type in a rect of the size (pivot in the middle) over a sprite of the look,
    // set up further by `setup`, rebuilt by one canvas update; positions relative to the rect's
    // lower-left corner.
    Drawn Draw(float width, float height, const SpriteLook& look, ImageType type,
               const std::function<void(Image*)>& setup = {})
    {
        Image* image = AddScriptTo<Image>(NewDrawnObject("Image", width, height));
        // A fatal ASSERT_NE cannot be used here, because it returns without a value and this
        // function returns a Drawn. The null case is recorded as a failure and gives back an empty
        // mesh, which the callers' size checks then report as well.
        EXPECT_NE(image, nullptr);
        if (image == nullptr)
            return {};
        RazezAraruz::Sprite* sprite = NewSprite(look);
        image->set_sprite(sprite);
        image->set_type(type);
        // The setup runs after the sprite and the type are in place and before the update, so
        // everything it sets is already in the mesh read below. An empty std::function tests false
        // and must be skipped, since calling it would throw.
        if (setup)
            setup(image);
        FrameWithCanvasUpdate();
        // The mesh is copied out before the sprite and the object are destroyed, so the result
        // outlives both.
        Drawn drawn{Vertices(image), Uvs(image)};
        for (Vector3& v : drawn.vertices)
        {
            // With the pivot in the middle, a rect 52 wide runs from -26 to 26; adding 26 turns
            // that into 0 to 52, the range in which the tests write their expectations.
            v.x += width * 0.5f;
            v.y += height * 0.5f;
        }
        DestroySprite(sprite);
        RazezAraruz::Object::DestroyImmediate(image->get_gameObject());
        return drawn;
    }
    static std::set<float> Xs(const Drawn& drawn)
    {
        // The set compares floats exactly, so the shared edge of two neighbouring tiles counts
        // once only if both tiles compute the very same value. n columns that share their edges
        // therefore give n + 1 entries; an edge off by one bit would show up as an extra one.
        std::set<float> xs;
        for (const Vector3& v : drawn.vertices)
            xs.insert(v.x);
        return xs;
    }
    static std::set<float> Ys(const Drawn& drawn)
    {
        std::set<float> ys;
        for (const Vector3& v : drawn.vertices)
            ys.insert(v.y);
        return ys;
    }
    static void ExpectCorners(const Drawn& drawn, const std::vector<Vector2>& corners, const char* what)
    {
        // Corners are compared by index, so their order matters: lower left, upper left, upper
        // right, lower right for a plain quad. The size assertion keeps the loop within both
        // lists, but it leaves only this helper; the calling test goes on, so it needs its own
        // size check before it indexes the mesh.
        SCOPED_TRACE(what);
        ASSERT_EQ(drawn.vertices.size(), corners.size());
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            EXPECT_NEAR(drawn.vertices[i].x, corners[i].x, 0.01f) << "corner " << i;
            EXPECT_NEAR(drawn.vertices[i].y, corners[i].y, 0.01f) << "corner " << i;
        }
    }
};

GraphicMeshTest::SpriteLook Bordered(int size, float border)
{
    // The same border goes on all four sides, so the centre is size - 2 x border pixels: 10 for a
    // 12-pixel sprite with a border of 1, and a single pixel for size 3 with a border of 1.
    GraphicMeshTest::SpriteLook look;
    look.width = look.height = size;
    look.border = Vector4{border, border, border, border};
    // 100 pixels per unit on a canvas-less image: one unit per pixel.
    return look;
}

TEST_F(ImageMeshTest, TiledCountsFollowTheCentreAndTheBorder)
{
    struct Case
    {
        const char* name;
        bool fillCenter;
        float border;
        // With a border and the centre there are 7 x 5 quads, 140 vertices. Without the centre, 3
        // tiles on each side, 5 along the top and bottom and 4 corners remain: 20 quads, 80
        // vertices. The 0 of "centre only" is not compared, as that case has its own branch in the
        // loop.
        std::size_t vertices;
    };
    // A 12-pixel sprite (10-pixel centre with a 1-pixel border) over 52 x 32: 5 x 3 centre tiles.
    const Case cases[] = {
        {"centre and border", true, 1, (5 + 2) * (3 + 2) * 4},
        {"border only", false, 1, (2 * 3 + 2 * 5 + 4) * 4},
        {"centre only", true, 0, 0},
        {"neither", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteLook look = Bordered(12, c.border);
        // The rect grows with the border, so the area left for the centre is 50 x 30 in each case.
        Drawn drawn = Draw(50 + 2 * c.border, 30 + 2 * c.border, look, ImageType::Tiled,
                           [&](Image* image) { image->set_fillCenter(c.fillCenter); });
        // The name is a const char*, so one side has to be a std::string; comparing two pointers
        // would compare addresses instead of text.
        if (c.name == std::string("centre only"))
        {
            // Without a border the 12-pixel tile covers 50 x 30 in 5 x 3 tiles, the last cut.
            EXPECT_EQ(drawn.vertices.size(), 5u * 3u * 4u);
            // 50 / 12 is a little over 4, so a fifth column only 2 units wide closes the row; 30 /
            // 12 = 2.5 gives a third row 6 units high.
            EXPECT_EQ(Xs(drawn), (std::set<float>{0, 12, 24, 36, 48, 50}));
            EXPECT_EQ(Ys(drawn), (std::set<float>{0, 12, 24, 30}));
            continue;
        }
        EXPECT_EQ(drawn.vertices.size(), c.vertices);
        if (c.border == 0)
            continue;
        // The border takes 0 to 1 and 51 to 52, and five whole 10-unit tiles fit exactly between
        // them, so no tile is cut here.
        EXPECT_EQ(Xs(drawn), (std::set<float>{0, 1, 11, 21, 31, 41, 51, 52}));
        EXPECT_EQ(Ys(drawn), (std::set<float>{0, 1, 11, 21, 31, 32}));
        if (!c.fillCenter)
            for (const Vector3& v : drawn.vertices)
            {
                // Every quad touches the outer ring: no vertex lies inside the first inner tile.
                EXPECT_FALSE(v.x > 1 && v.x < 11 && v.y > 1 && v.y < 11) << v.x << ", " << v.y;
            }
    }
}

TEST_F(ImageMeshTest, TheLastTileIsCutWithItsUVs)
{
    SpriteLook look = Bordered(16, 0);
    Drawn drawn = Draw(40, 20, look, ImageType::Tiled);
    // 40 / 16 = 2.5 rounds up to 3 columns and 20 / 16 = 1.25 to 2 rows. This and the next check
    // are fatal because the loop below uses one index for both lists.
    ASSERT_EQ(drawn.vertices.size(), 3u * 2u * 4u);
    ASSERT_EQ(drawn.uvs.size(), drawn.vertices.size());
    EXPECT_EQ(Xs(drawn), (std::set<float>{0, 16, 32, 40}));
    EXPECT_EQ(Ys(drawn), (std::set<float>{0, 16, 20}));
    for (std::size_t i = 0; i < drawn.vertices.size(); ++i)
    {
        const Vector3 v = drawn.vertices[i];
        const Vector2 uv = drawn.uvs[i];
        // u runs 0..1 on every whole tile; the last column (32..40) stops at 0.5, the last row
        // (16..20) at 0.25. A vertex at 16 or 32 is the end of one tile or the start of the next.
        if (v.x == 40)
            EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
        else if (v.x == 0)
            EXPECT_EQ(uv.x, 0.0f);
        else
            EXPECT_TRUE(uv.x == 0.0f || uv.x == 1.0f) << v.x << " " << uv.x;
        if (v.y == 20)
            EXPECT_NEAR(uv.y, 0.25f, 1e-5f);
        else if (v.y == 0)
            EXPECT_EQ(uv.y, 0.0f);
        else
            EXPECT_TRUE(uv.y == 0.0f || uv.y == 1.0f) << v.y << " " << uv.y;
    }
}

TEST_F(ImageMeshTest, ARepeatingTextureTilesWithOneQuad)
{
    SpriteLook look = Bordered(16, 0);
    // The wrap mode is what separates this look from the one in the previous test, where the same
    // sprite and rect gave six quads.
    look.wrapMode = 0;
    Drawn drawn = Draw(40, 20, look, ImageType::Tiled);
    ASSERT_EQ(drawn.vertices.size(), 4u);
    ExpectCorners(drawn, {{0, 0}, {0, 20}, {40, 20}, {40, 0}}, "one quad");
    // Corner 2 is the upper right one. Its uv counts tiles instead of staying within 0 to 1: 40 /
    // 16 = 2.5 across and 20 / 16 = 1.25 up, and the sampler repeats the texture.
    EXPECT_NEAR(drawn.uvs[2].x, 2.5f, 1e-5f);
    EXPECT_NEAR(drawn.uvs[2].y, 1.25f, 1e-5f);
    // The single quad is all centre, so with the centre switched off and no border nothing remains
    // to draw.
    Drawn hollow = Draw(40, 20, look, ImageType::Tiled, [](Image* image) { image->set_fillCenter(false); });
    EXPECT_TRUE(hollow.vertices.empty());
    // A bordered sprite never repeats its texture: it is tiled as quads.
    SpriteLook framed = Bordered(12, 1);
    framed.wrapMode = 0;
    EXPECT_EQ(Draw(52, 32, framed, ImageType::Tiled).vertices.size(), 35u * 4u);
}

TEST_F(ImageMeshTest, TooManyTilesAreEnlargedWithinTheVertexLimit)
{
    LogCapture log;
    // Inside the border lie 2000 x 2000 units. At the sprite's own 10 units a tile that would be
    // 200 x 200 tiles, or 202 x 202 x 4 = 163,216 vertices with the border, so the tiles have to
    // grow.
    Drawn drawn = Draw(2002, 2002, Bordered(12, 1), ImageType::Tiled);
    EXPECT_EQ(log.Count(RazezAraruz::UI::kTooManyTilesTail), 1u);
    // 125 x 125 tiles of 16 units, with the border: 127 x 127 quads.
    EXPECT_EQ(drawn.vertices.size(), 127u * 127u * 4u);
    const std::set<float> xs = Xs(drawn);
    // 127 columns give 128 distinct edges. One more column and row would need 128 x 128 x 4 =
    // 65,536 vertices, past the limit of 65,000, while 127 x 127 x 4 = 64,516 fits. The three
    // edges checked next are the end of the first tile, the start of the last one and the start of
    // the right border.
    EXPECT_EQ(xs.size(), 128u);
    EXPECT_EQ(xs.count(1.0f + 16.0f), 1u);
    EXPECT_EQ(xs.count(1.0f + 16.0f * 124), 1u);
    EXPECT_EQ(xs.count(2001.0f), 1u);
}

TEST_F(ImageMeshTest, AFlatTiledImageOfTinyTilesDrawsNothingAtOnce)
{
    // Tiles of about 1e-12 units: a column of some 1e15 of them, across none. Without the guard the
    // rows are walked one by one (the program does not come back).
    SpriteLook tiny = Bordered(12, 0);
    tiny.pixelsPerUnit = 1e13f;
    // Both orientations are drawn, so a huge count is met once among the rows and once among the
    // columns while the other direction is empty.
    for (const auto& [width, height] : {std::pair{0.0f, 2000.0f}, std::pair{2000.0f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Drawn drawn = Draw(width, height, tiny, ImageType::Tiled);
        EXPECT_TRUE(drawn.vertices.empty());
    }
}

TEST_F(ImageMeshTest, LopsidedOrTinyTilesStayWithinTheLimitAndKeepTheirShape)
{
    struct Case
    {
        const char* name;
        float width, height;
        SpriteLook look;
        bool fillCenter;
    };
    SpriteLook tiny = Bordered(12, 1);
    // A sprite of huge pixels per unit: its tiles are near 0 in size.
    tiny.pixelsPerUnit = 1e30f;
    // The centre is one pixel, so a 20000 x 12 rect asks for 19998 x 10 centre tiles, or 20000 x
    // 12 x 4 = 960,000 vertices with the border. Even the border alone of a 200000 x 12 rect needs
    // 400,020 quads.
    SpriteLook small = Bordered(3, 1);
    const Case cases[] = {
        {"tiny tiles", 2000, 2000, tiny, true},
        {"tiny tiles, border only", 2000, 2000, tiny, false},
        {"one row of many", 20000, 12, small, true},
        {"one column of many", 12, 20000, small, true},
        {"one row, border only", 200000, 12, small, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Drawn drawn = Draw(c.width, c.height, c.look, ImageType::Tiled,
                           [&](Image* image) { image->set_fillCenter(c.fillCenter); });
        EXPECT_EQ(log.Count(RazezAraruz::UI::kTooManyTilesTail), 1u);
        EXPECT_GT(drawn.vertices.size(), 0u);
        EXPECT_LE(drawn.vertices.size(), 65000u);
        for (const Vector3& v : drawn.vertices)
        {
            // Fatal, so that a broken mesh ends the test at its first bad vertex instead of
            // reporting thousands of them.
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
            EXPECT_GE(v.x, -0.01f);
            EXPECT_LE(v.x, c.width + 0.01f);
        }
        // The long direction keeps most of the tiles; the short one keeps at least one.
        const std::size_t xs = Xs(drawn).size(), ys = Ys(drawn).size();
        // This guards the proportions: shrinking both counts to a similar number would also meet
        // the vertex limit but would stretch the tiles. The square cases take neither branch.
        if (c.width > c.height)
            EXPECT_GT(xs, 100 * ys);
        else if (c.height > c.width)
        {
            EXPECT_GT(ys, 100 * xs);
        }
    }
}

TEST_F(ImageMeshTest, FilledAmountsAtTheEnds)
{
    const FillMethod methods[] = {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial90,
                                  FillMethod::Radial180, FillMethod::Radial360};
    for (FillMethod method : methods)
    {
        SCOPED_TRACE(int(method));
        Drawn empty = Draw(100, 50, SpriteLook{}, ImageType::Filled,
                           [&](Image* image)
                           {
                               image->set_fillMethod(method);
                               // The amount is small but not 0, so this checks that a tiny fill is
                               // dropped as a whole, not merely that 0 draws nothing.
                               image->set_fillAmount(0.0005f);
                           });
        EXPECT_TRUE(empty.vertices.empty());
        Drawn full = Draw(100, 50, SpriteLook{}, ImageType::Filled,
                          [&](Image* image)
                          {
                              image->set_fillMethod(method);
                              image->set_fillAmount(1.0f);
                          });
        // At 1 the radial methods give the same four corners as the straight ones; the quad is not
        // split into halves or quarters.
        ExpectCorners(full, {{0, 0}, {0, 50}, {100, 50}, {100, 0}}, "full");
    }
}

TEST_F(ImageMeshTest, FilledCutsFollowTheMethodOriginAndDirection)
{
    struct Case
    {
        const char* name;
        FillMethod method;
        std::int32_t origin;
        bool clockwise;
        float amount;
        std::vector<Vector2> corners;
    };
    // A quarter of a 90-degree sweep is 22.5 degrees, so the ray from the lower-left corner leaves
    // the 100-unit square 41.42 units along the far edge: up the right side when the fill starts
    // at the bottom, along the top when it starts at the left. The filled part is a triangle, so
    // two of its quad's corners coincide.
    const float cut = 41.42136f; // 100 x tan 22.5 degrees
    const std::vector<Case> cases = {
        {"horizontal from the right",
         FillMethod::Horizontal,
         1,
         true,
         0.25f,
         {{75, 0}, {75, 100}, {100, 100}, {100, 0}}},
        {"horizontal from the left",
         FillMethod::Horizontal,
         0,
         true,
         0.25f,
         {{0, 0}, {0, 100}, {25, 100}, {25, 0}}},
        {"vertical from the top",
         FillMethod::Vertical,
         1,
         true,
         0.5f,
         {{0, 50}, {0, 100}, {100, 100}, {100, 50}}},
        {"radial 90 counter-clockwise",
         FillMethod::Radial90,
         0,
         false,
         0.25f,
         {{0, 0}, {100, cut}, {100, cut}, {100, 0}}},
        {"radial 90 clockwise",
         FillMethod::Radial90,
         0,
         true,
         0.25f,
         {{0, 0}, {0, 100}, {cut, 100}, {cut, 100}}},
        {"radial 90 nearly full, counter-clockwise",
         FillMethod::Radial90,
         0,
         false,
         0.9995f,
         {{0, 0}, {0, 100}, {100, 100}, {100, 0}}},
        {"radial 360 first quarter",
         FillMethod::Radial360,
         0,
         true,
         0.25f,
         {{0, 0}, {0, 50}, {50, 50}, {50, 0}}},
        {"radial 180 first half",
         FillMethod::Radial180,
         0,
         true,
         0.5f,
         {{0, 0}, {0, 100}, {50, 100}, {50, 0}}},
    };
    for (const Case& c : cases)
    {
        Drawn drawn = Draw(100, 100, SpriteLook{}, ImageType::Filled,
                           [&](Image* image)
                           {
                               image->set_fillMethod(c.method);
                               // The origin has to follow the method, because changing the method
                               // resets the origin to 0. The other way round, the cases with
                               // origin 1 would be drawn from origin 0.
                               image->set_fillOrigin(c.origin);
                               image->set_fillClockwise(c.clockwise);
                               image->set_fillAmount(c.amount);
                           });
        ExpectCorners(drawn, c.corners, c.name);
        if (c.method == FillMethod::Horizontal && c.origin == 1)
        {
            // The uvs are cut together with the positions: a quarter filled from the right starts
            // at x = 75, so u runs from 0.75 to 1 and the picture is cropped, not squeezed.
            ASSERT_EQ(drawn.uvs.size(), 4u);
            EXPECT_NEAR(drawn.uvs[0].x, 0.75f, 1e-6f);
            EXPECT_NEAR(drawn.uvs[2].x, 1.0f, 1e-6f);
        }
    }
    // Clockwise, the 0.9995 shortcut does not apply: the quad goes through the cut.
    Drawn nearly = Draw(100, 100, SpriteLook{}, ImageType::Filled,
                        [](Image* image)
                        {
                            // Direction and origin are left alone: a new image is clockwise, and
                            // the change of method puts the origin at 0.
                            image->set_fillMethod(FillMethod::Radial90);
                            image->set_fillAmount(0.9995f);
                        });
    ASSERT_EQ(nearly.vertices.size(), 4u);
    EXPECT_NE(nearly.vertices[3].y, 0.0f);
    // The sweep stops 0.0005 x 90 = 0.045 degrees short of the bottom edge, which is 100 x tan
    // 0.045 degrees, or about 0.08 units, at the right side. Corner 3 is therefore slightly above
    // 0 but well within 0.2.
    EXPECT_NEAR(nearly.vertices[3].y, 0.0f, 0.2f);
}

TEST_F(ImageMeshTest, RadialFillsOfAnyOriginStayInsideTheRect)
{
    const FillMethod methods[] = {FillMethod::Radial90, FillMethod::Radial180, FillMethod::Radial360};
    // Origins set at run time are not range-checked; they are wrapped, never read past the corners.
    for (FillMethod method : methods)
        for (std::int32_t origin : {-5, 0, 1, 2, 3, 4, 7})
            for (bool clockwise : {false, true})
            {
                // A rect with unequal sides is used so that a mix-up of width and height would
                // push vertices past y = 40.
                Drawn drawn = Draw(80, 40, SpriteLook{}, ImageType::Filled,
                                   [&](Image* image)
                                   {
                                       image->set_fillMethod(method);
                                       image->set_fillOrigin(origin);
                                       image->set_fillClockwise(clockwise);
                                       image->set_fillAmount(0.6f);
                                   });
                EXPECT_GE(drawn.vertices.size(), 4u);
                // 16 vertices are four quads, one for each quarter of a full circle; the lower
                // bound of 4 means that something is drawn for each origin.
                EXPECT_LE(drawn.vertices.size(), 16u);
                for (const Vector3& v : drawn.vertices)
                {
                    EXPECT_TRUE(v.x >= -1e-3f && v.x <= 80.001f && v.y >= -1e-3f && v.y <= 40.001f)
                        << int(method) << " origin " << origin << ": " << v.x << ", " << v.y;
                }
            }
}

TEST_F(ImageMeshTest, PreserveAspectSplitsTheFreeSpaceByThePivot)
{
    SpriteLook wide;
    wide.width = 200;
    wide.height = 100;
    for (ImageType type : {ImageType::Simple, ImageType::Filled})
    {
        // The sprite is twice as wide as high, so at a width of 100 it is 50 high. The 50 units
        // left over are halved by the middle pivot, 25 below and 25 above.
        Drawn drawn = Draw(100, 100, wide, type, [](Image* image) { image->set_preserveAspect(true); });
        ExpectCorners(drawn, {{0, 25}, {0, 75}, {100, 75}, {100, 25}}, "wide sprite in a square");
    }
    // Sliced ignores it.
    SpriteLook framed = wide;
    // With no border the sliced mesh is a single quad, which is what lets it be compared with four
    // corners.
    framed.border = Vector4{0, 0, 0, 0};
    Drawn sliced =
        Draw(100, 100, framed, ImageType::Sliced, [](Image* image) { image->set_preserveAspect(true); });
    ExpectCorners(sliced, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, "sliced");
}

TEST_F(ImageMeshTest, BrokenSpritesDrawFiniteMeshes)
{
    struct Case
    {
        const char* name;
        ImageType type;
        SpriteLook look;
        bool preserveAspect;
    };
    SpriteLook tinyScale = Bordered(12, 1);
    // One pixel divided by this value is about 1e40, above the largest float of about 3.4e38, so a
    // plain division gives infinity, and a later infinity minus infinity or 0 times infinity would
    // give NaN.
    tinyScale.pixelsPerUnit = 1e-40f;
    SpriteLook wideBorder = Bordered(12, 0);
    // The last component is a vertical border. 1e38 is still finite, but it dwarfs the 12-pixel
    // sprite, and multiplying it by as little as 4 overflows a float.
    wideBorder.border = Vector4{1, 1, 1, 1e38f};
    // Kept in aspect, this 32 x 1 sprite in a rect 0.001 wide is only about 0.00003 high, so the
    // size is nearly 0 without being 0.
    SpriteLook flat;
    flat.width = 32;
    flat.height = 1;
    const Case cases[] = {
        {"sliced, tiny pixels per unit", ImageType::Sliced, tinyScale, false},
        {"tiled, tiny pixels per unit", ImageType::Tiled, tinyScale, false},
        {"sliced, border past the sprite", ImageType::Sliced, wideBorder, false},
        {"tiled, border past the sprite", ImageType::Tiled, wideBorder, false},
        {"simple, flat sprite kept in aspect", ImageType::Simple, flat, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A rect far narrower than the sprite is flat.
        Drawn drawn = Draw(1e-3f, 60, c.look, c.type,
                           [&](Image* image) { image->set_preserveAspect(c.preserveAspect); });
        EXPECT_GT(drawn.vertices.size(), 0u);
        EXPECT_LE(drawn.vertices.size(), 65000u);
        for (const Vector3& v : drawn.vertices)
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << v.x << ", " << v.y;
    }
}

TEST_F(ImageMeshTest, TheLayoutSeesTheSpritesSizeOrItsBorder)
{
    using RazezAraruz::UI::LayoutProperty;
    using RazezAraruz::UI::LayoutPropertyOf;
    SpriteLook look;
    look.width = 40;
    look.height = 20;
    look.border = Vector4{4, 2, 6, 3};
    RazezAraruz::Sprite* sprite = NewSprite(look);
    struct Case
    {
        ImageType type;
        bool withSprite;
        float preferredWidth, preferredHeight;
    };
    // Sliced and tiled images ask only for room for their borders: 4 + 6 = 10 across and 2 + 3 = 5
    // up. Simple and filled ones ask for the whole 40 x 20 sprite, and without a sprite the
    // preferred size is 0.
    const Case cases[] = {
        {ImageType::Simple, true, 40, 20}, {ImageType::Sliced, true, 10, 5}, {ImageType::Tiled, true, 10, 5},
        {ImageType::Filled, true, 40, 20}, {ImageType::Simple, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        Image* image = AddScriptTo<Image>(NewDrawnObject("Image", 10, 10));
        ASSERT_NE(image, nullptr);
        image->set_type(c.type);
        if (c.withSprite)
            image->set_sprite(sprite);
        EXPECT_EQ(LayoutPropertyOf(image, LayoutProperty::PreferredWidth), c.preferredWidth);
        EXPECT_EQ(LayoutPropertyOf(image, LayoutProperty::PreferredHeight), c.preferredHeight);
        EXPECT_EQ(LayoutPropertyOf(image, LayoutProperty::MinWidth), 0.0f);
        EXPECT_EQ(LayoutPropertyOf(image, LayoutProperty::MinHeight), 0.0f);
        EXPECT_EQ(LayoutPropertyOf(image, LayoutProperty::FlexibleWidth), -1.0f);
        EXPECT_EQ(LayoutPropertyOf(image, LayoutProperty::FlexibleHeight), -1.0f);
        // The native size is the sprite's, with the anchors meeting.
        RazezAraruz::RectTransform* rect = image->get_rectTransform();
        rect->set_anchorMin(Vector2{0.2f, 0.3f});
        rect->set_anchorMax(Vector2{0.8f, 0.9f});
        // The anchors are set apart first because sizeDelta is relative to the distance between
        // them; only once the maximum has moved onto the minimum is sizeDelta the size itself.
        // Without a sprite the call changes neither the size nor the anchors.
        image->SetNativeSize();
        const Vector2 size = rect->get_sizeDelta();
        const Vector2 anchorMax = rect->get_anchorMax();
        if (c.withSprite)
        {
            EXPECT_EQ(size.x, 40.0f);
            EXPECT_EQ(size.y, 20.0f);
            EXPECT_EQ(anchorMax.x, 0.2f);
            EXPECT_EQ(anchorMax.y, 0.3f);
        }
        else
        {
            EXPECT_EQ(size.x, 10.0f);
            EXPECT_EQ(anchorMax.x, 0.8f);
        }
        RazezAraruz::Object::DestroyImmediate(image->get_gameObject());
    }
    // The cases share one sprite, so it is destroyed only after the last image that shows it.
    DestroySprite(sprite);
}

TEST_F(ImageMeshTest, FillSettingsAreRepairedOnLoadAndClampedOnWrite)
{
    Image* image = AddScriptTo<Image>(NewDrawnObject("Image", 10, 10));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_fillMethod(), FillMethod::Radial360);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    EXPECT_TRUE(image->get_fillClockwise());
    struct Case
    {
        FillMethod method;
        std::int32_t origin;
        float amount;
        std::int32_t repairedOrigin;
        float clampedAmount;
    };
    // The straight methods have origins 0 and 1, the radial ones 0 to 3. An origin outside the
    // range becomes 0 and is neither clamped nor wrapped: Vertical with 3 gives 0, where both of
    // those would give 1. The NaN row needs care in the repair, as comparisons with NaN are false
    // and a plain range check can let it through.
    const Case cases[] = {
        {FillMethod::Horizontal, 1, 0.5f, 1, 0.5f},  {FillMethod::Horizontal, 2, -1.0f, 0, 0.0f},
        {FillMethod::Vertical, 3, 2.0f, 0, 1.0f},    {FillMethod::Radial90, 3, 0.25f, 3, 0.25f},
        {FillMethod::Radial180, 4, 0.25f, 0, 0.25f}, {FillMethod::Radial360, -1, 0.25f, 0, 0.25f},
        {FillMethod::Radial360, 2, NAN, 2, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The fields are written directly, past the setters and their checks, to stand for stored
        // data; OnAfterDeserialize then has to repair them. The method goes in as well because it
        // decides which origins are valid.
        image->m_FillMethod = c.method;
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillOrigin, c.repairedOrigin) << int(c.method) << " " << c.origin;
        EXPECT_EQ(image->m_FillAmount, c.clampedAmount) << int(c.method) << " " << c.amount;
    }
    image->set_fillAmount(7.0f);
    EXPECT_EQ(image->get_fillAmount(), 1.0f);
    image->set_fillAmount(-7.0f);
    EXPECT_EQ(image->get_fillAmount(), 0.0f);
    // A different method resets the origin; the same one leaves it.
    image->set_fillMethod(FillMethod::Radial90);
    // An origin other than 0 is needed here, since otherwise a reset by the second, equal
    // set_fillMethod would go unnoticed.
    image->set_fillOrigin(2);
    image->set_fillMethod(FillMethod::Radial90);
    EXPECT_EQ(image->get_fillOrigin(), 2);
    image->set_fillMethod(FillMethod::Radial180);
    EXPECT_EQ(image->get_fillOrigin(), 0);
    image->set_eventAlphaThreshold(0.25f);
    // 0.25 and 0.75 are exact in binary, so 1 - 0.25 can be compared with EXPECT_EQ without a
    // tolerance.
    EXPECT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.75f);
    EXPECT_EQ(image->get_eventAlphaThreshold(), 0.25f);
}
} // namespace
} // namespace uitests
