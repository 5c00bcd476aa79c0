// The colliders' tiled shapes. The box: corners placed in the sliced layout (the whole sprite becomes
// the drawn rectangle, the centre stretches, an overhang keeps its length), a sprite without border,
// a box beside it writing nothing, and the tiled draw mode's one rectangle per tile (continuous with
// a cut last tile, adaptive). The polygon: the nine-slice split and placement checked against areas
// and extents computed by hand, repeats in continuous tiling, welding, the refusals, and the same
// result on a worker job. Then both colliders following the renderer's message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics2D/ColliderShapeTiling.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
// A 1 x 1 sprite, pivot at its centre, border 0.25 all round, drawn at `size` in `mode`.
ColliderSpriteTiling Tiling(int32_t mode, const Vector2f& size,
                            const Vector4f& border = Vector4f(0.25f, 0.25f, 0.25f, 0.25f))
{
    ColliderSpriteTiling t;
    t.border = border;
    t.pivot = Vector2f(0.5f, 0.5f);
    t.oldSize = Vector2f(1, 1);
    t.newSize = size;
    t.drawMode = mode;
    return t;
}

struct Rect
{
    float x0, y0, x1, y1;
};

Rect Bounds(const Polygon2DPath& path)
{
    Rect r{path[0].x, path[0].y, path[0].x, path[0].y};
    for (const Vector2f& p : path)
    {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}

double Area(const Polygon2DPath& path)
{
    double twice = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return std::fabs(0.5 * twice);
}

void ExpectRect(const Rect& r, const Rect& expected, const std::string& what)
{
    EXPECT_NEAR(r.x0, expected.x0, 1e-5f) << what;
    EXPECT_NEAR(r.y0, expected.y0, 1e-5f) << what;
    EXPECT_NEAR(r.x1, expected.x1, 1e-5f) << what;
    EXPECT_NEAR(r.y1, expected.y1, 1e-5f) << what;
}

ColliderTilingPaths TileBox(const ColliderSpriteTiling& t, const Vector2f& a, const Vector2f& b)
{
    ColliderTilingPaths out;
    JobFence fence;
    ScheduleTiledColliderBox(fence, t, kColliderTilingTolerance, a, b, out);
    SyncFence(fence);
    return out;
}

ColliderTilingPaths TilePaths(const ColliderSpriteTiling& t, const ColliderTilingPaths& source)
{
    ColliderTilingPaths out;
    JobFence fence;
    ScheduleTiledColliderShapes(fence, t, kColliderTilingTolerance, kColliderTilingPolygonMinimumPoints,
                                source, out);
    SyncFence(fence);
    return out;
}

Polygon2DPath Square(float x0, float y0, float x1, float y1)
{
    Polygon2DPath p;
    p.push_back(Vector2f(x0, y0));
    p.push_back(Vector2f(x1, y0));
    p.push_back(Vector2f(x1, y1));
    p.push_back(Vector2f(x0, y1));
    return p;
}

ColliderTilingPaths One(const Polygon2DPath& path)
{
    ColliderTilingPaths paths;
    paths.push_back(path);
    return paths;
}

TEST(ColliderShapeTilingTest, BoxCornersArePlacedInTheSlicedLayout)
{
    const ColliderSpriteTiling t = Tiling(1, Vector2f(3, 2));
    const float hx = 1.5f, hy = 1.0f;
    // The centre slice stretches by the drawn centre over the sprite's centre.
    const float centreX = (3.0f - 0.5f) / 0.5f, centreY = (2.0f - 0.5f) / 0.5f;
    struct Case
    {
        const char* name;
        Vector2f a, b;
        Rect expected;
    };
    const Case cases[] = {
        {"the whole sprite", Vector2f(-0.5f, -0.5f), Vector2f(0.5f, 0.5f), {-hx, -hy, hx, hy}},
        {"inside the centre",
         Vector2f(-0.1f, -0.2f),
         Vector2f(0.1f, 0.2f),
         {-0.1f * centreX, -0.2f * centreY, 0.1f * centreX, 0.2f * centreY}},
        {"beyond the left edge by 0.3",
         Vector2f(-0.8f, -0.5f),
         Vector2f(0.5f, 0.5f),
         {-hx - 0.3f, -hy, hx, hy}},
        {"corner slices only",
         Vector2f(-0.5f, -0.5f),
         Vector2f(-0.3f, -0.3f),
         {-hx, -hy, -hx + 0.2f, -hy + 0.2f}},
    };
    for (const Case& c : cases)
    {
        const ColliderTilingPaths paths = TileBox(t, c.a, c.b);
        ASSERT_EQ(paths.size(), 1u) << c.name;
        ASSERT_EQ(paths[0].size(), 4u) << c.name;
        ExpectRect(Bounds(paths[0]), c.expected, c.name);
        // The four points run from the placed a through (a.x, b.y) to the placed b.
        EXPECT_FLOAT_EQ(paths[0][1].x, paths[0][0].x) << c.name;
        EXPECT_FLOAT_EQ(paths[0][1].y, paths[0][2].y) << c.name;
    }
    // Without a border the box stretches with the whole sprite.
    const ColliderSpriteTiling plain = Tiling(1, Vector2f(3, 2), Vector4f(0, 0, 0, 0));
    const ColliderTilingPaths stretched = TileBox(plain, Vector2f(-0.25f, -0.25f), Vector2f(0.25f, 0.25f));
    ASSERT_EQ(stretched.size(), 1u);
    ExpectRect(Bounds(stretched[0]), {-0.75f, -0.5f, 0.75f, 0.5f}, "no border");
    // A box wholly beside such a sprite writes nothing: the destination keeps what it held.
    ColliderTilingPaths kept = One(Square(7, 7, 8, 8));
    JobFence fence;
    ScheduleTiledColliderBox(fence, plain, kColliderTilingTolerance, Vector2f(-3, -0.25f),
                             Vector2f(-2, 0.25f), kept);
    SyncFence(fence);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FLOAT_EQ(kept[0][0].x, 7.0f);
}

TEST(ColliderShapeTilingTest, ATiledBoxGivesOneRectanglePerTileOfTheMiddleSlices)
{
    // Continuous tiling at 3 x 1: the middle column (source 0.5) repeats 2.5 / 0.5 = 5 times from
    // x = -1.25; the middle row is drawn at its own height. A box strictly inside the middle column
    // has one copy per tile.
    const Vector2f a(-0.2f, -0.1f), b(0.2f, 0.1f);
    const ColliderTilingPaths tiles = TileBox(Tiling(2, Vector2f(3, 1)), a, b);
    ASSERT_EQ(tiles.size(), 5u);
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const float left = -1.25f + 0.5f * float(i);
        ExpectRect(Bounds(tiles[i]), {left + (a.x + 0.25f), a.y, left + (b.x + 0.25f), b.y},
                   "tile " + std::to_string(i));
    }

    // At 2.75 x 1 the middle column holds 4.5 tiles: the fifth is cut at half a tile, so the box's
    // upper corner (0.45 into its tile) is cut off there and the rectangle ends at the cut.
    const ColliderTilingPaths cut = TileBox(Tiling(2, Vector2f(2.75f, 1)), a, b);
    ASSERT_EQ(cut.size(), 5u);
    const float start = -1.375f + 0.25f, end = 1.375f - 0.25f;
    ExpectRect(Bounds(cut[4]), {start + 2.0f + 0.05f, a.y, end, b.y}, "the cut tile");
    ExpectRect(Bounds(cut[3]), {start + 1.5f + 0.05f, a.y, start + 1.5f + 0.45f, b.y}, "the tile before it");

    // The whole sprite gives the whole drawn rectangle in every mode (its corners lie in the corner
    // slices, which do not repeat).
    for (const bool adaptive : {false, true})
    {
        ColliderSpriteTiling t = Tiling(2, Vector2f(2.6f, 1.7f));
        t.adaptiveTiling = adaptive;
        t.adaptiveTilingThreshold = 0.5f;
        const ColliderTilingPaths whole = TileBox(t, Vector2f(-0.5f, -0.5f), Vector2f(0.5f, 0.5f));
        ASSERT_EQ(whole.size(), 1u) << adaptive;
        ExpectRect(Bounds(whole[0]), {-1.3f, -0.85f, 1.3f, 0.85f}, adaptive ? "adaptive" : "continuous");
    }

    // Adaptive tiling: 1.6 / 0.5 = 3.2 tiles; the remainder 0.2 is above 0.5 x 0.3, so four tiles of
    // 0.4, each holding a copy of the box scaled by 0.8 about its tile's centre.
    ColliderSpriteTiling adaptive = Tiling(2, Vector2f(2.1f, 1));
    adaptive.adaptiveTiling = true;
    adaptive.adaptiveTilingThreshold = 0.3f;
    const ColliderTilingPaths four = TileBox(adaptive, a, b);
    ASSERT_EQ(four.size(), 4u);
    for (size_t i = 0; i < four.size(); ++i)
    {
        const float centre = -0.8f + 0.4f * float(i) + 0.2f;
        ExpectRect(Bounds(four[i]), {centre - 0.2f * 0.8f, a.y, centre + 0.2f * 0.8f, b.y},
                   "adaptive tile " + std::to_string(i));
    }
    adaptive.adaptiveTilingThreshold = 0.5f; // 0.2 is not above 0.25: three tiles
    EXPECT_EQ(TileBox(adaptive, a, b).size(), 3u);
}

TEST(ColliderShapeTilingTest, PolygonPiecesAreCutAtTheSliceLinesAndPlacedLikeTheMesh)
{
    // Wholly inside the centre slice, sliced at 3 x 2: one piece scaled by the centre's stretch (5, 3)
    // about the drawn centre.
    const ColliderTilingPaths centre =
        TilePaths(Tiling(1, Vector2f(3, 2)), One(Square(-0.1f, -0.1f, 0.1f, 0.1f)));
    ASSERT_EQ(centre.size(), 1u);
    ExpectRect(Bounds(centre[0]), {-0.5f, -0.3f, 0.5f, 0.3f}, "centre piece");

    // A square crossing all four lines gives a piece in each of the nine slices; the corners keep
    // their size and the pieces tile the drawn rectangle inset by the square's 0.1 margin.
    const ColliderTilingPaths nine =
        TilePaths(Tiling(1, Vector2f(3, 2)), One(Square(-0.4f, -0.4f, 0.4f, 0.4f)));
    ASSERT_EQ(nine.size(), 9u);
    double area = 0.0;
    Rect all = Bounds(nine[0]);
    for (const Polygon2DPath& piece : nine)
    {
        EXPECT_GE(piece.size(), 3u);
        area += Area(piece);
        const Rect r = Bounds(piece);
        all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1),
               std::max(all.y1, r.y1)};
    }
    EXPECT_NEAR(area, 2.8 * 1.8, 1e-4);
    ExpectRect(all, {-1.4f, -0.9f, 1.4f, 0.9f}, "the nine pieces");

    // Borders wider than the drawn width shrink the columns by 0.4 / 0.5; a path reaching 0.3 beyond
    // the sprite's left edge keeps that overhang unscaled while its inside part is scaled.
    const ColliderTilingPaths narrow =
        TilePaths(Tiling(1, Vector2f(0.4f, 1)), One(Square(-0.8f, -0.4f, -0.3f, 0.4f)));
    ASSERT_EQ(narrow.size(), 3u) << "the left column's three rows";
    Rect left = Bounds(narrow[0]);
    for (const Polygon2DPath& piece : narrow)
    {
        const Rect r = Bounds(piece);
        left = {std::min(left.x0, r.x0), std::min(left.y0, r.y0), std::max(left.x1, r.x1),
                std::max(left.y1, r.y1)};
    }
    EXPECT_NEAR(left.x0, -0.2f - 0.3f, 1e-5f);
    EXPECT_NEAR(left.x1, -0.2f + 0.2f * 0.8f, 1e-5f);

    // Continuous tiling at 2.25 x 1: the centre repeats 3.5 times; a centre square repeats in the three
    // whole tiles and is cut at the half tile.
    const ColliderTilingPaths repeated =
        TilePaths(Tiling(2, Vector2f(2.25f, 1)), One(Square(-0.2f, -0.2f, 0.2f, 0.2f)));
    ASSERT_EQ(repeated.size(), 4u);
    double repeatedArea = 0.0;
    for (const Polygon2DPath& piece : repeated)
        repeatedArea += Area(piece);
    EXPECT_NEAR(repeatedArea, 3 * 0.16 + 0.2 * 0.4, 1e-5);
    ExpectRect(Bounds(repeated[3]), {-0.875f + 1.5f + 0.05f, -0.2f, -0.875f + 1.75f, 0.2f}, "the cut tile");
}

TEST(ColliderShapeTilingTest, WeldingAndTheRefusals)
{
    // A point within 0.00001 of the one before is not repeated in the piece.
    Polygon2DPath doubled = Square(-0.1f, -0.1f, 0.1f, 0.1f);
    doubled.push_back(Vector2f(-0.1f, 0.1f + 1e-6f));
    const ColliderTilingPaths welded = TilePaths(Tiling(1, Vector2f(1, 1)), One(doubled));
    ASSERT_EQ(welded.size(), 1u);
    EXPECT_EQ(welded[0].size(), 4u);

    // A layout of too many points is refused with an error; a state that is not finite gives
    // nothing; a destination keeps its contents either way.
    const ColliderTilingPaths square = One(Square(-0.2f, -0.2f, 0.2f, 0.2f));
    struct Case
    {
        const char* name;
        ColliderSpriteTiling tiling;
        bool logged;
    };
    ColliderSpriteTiling nan = Tiling(2, Vector2f(3, 1));
    nan.newSize.x = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a million tiles", Tiling(2, Vector2f(100000, 100000)), true},
        {"a NaN size", nan, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ColliderTilingPaths kept = One(Square(7, 7, 8, 8));
        JobFence fence;
        ScheduleTiledColliderShapes(fence, c.tiling, kColliderTilingTolerance, 3, square, kept);
        SyncFence(fence);
        EXPECT_EQ(kept.size(), 1u) << c.name;
        ColliderTilingPaths box = One(Square(7, 7, 8, 8));
        ScheduleTiledColliderBox(fence, c.tiling, kColliderTilingTolerance, Vector2f(-0.2f, -0.2f),
                                 Vector2f(0.2f, 0.2f), box);
        SyncFence(fence);
        EXPECT_EQ(box.size(), 1u) << c.name;
        EXPECT_EQ(log.Contains("no tiled shape is made"), c.logged) << c.name;
    }
}

TEST(ColliderShapeTilingTest, AWorkerJobPlacesTheSameShapes)
{
    const ColliderSpriteTiling t = Tiling(2, Vector2f(2.25f, 1.6f));
    ColliderTilingPaths source = One(Square(-0.4f, -0.4f, 0.4f, 0.4f));
    source.push_back(Square(-0.1f, -0.1f, 0.1f, 0.1f));
    const ColliderTilingPaths inline_ = TilePaths(t, source);
    const ColliderTilingPaths inlineBox = TileBox(t, Vector2f(-0.2f, -0.1f), Vector2f(0.2f, 0.1f));
    JobSystemCreateWithWorkers(1);
    const ColliderTilingPaths worked = TilePaths(t, source);
    const ColliderTilingPaths workedBox = TileBox(t, Vector2f(-0.2f, -0.1f), Vector2f(0.2f, 0.1f));
    JobSystemDestroy();
    ASSERT_FALSE(inline_.empty());
    ASSERT_EQ(worked.size(), inline_.size());
    for (size_t i = 0; i < worked.size(); ++i)
    {
        ASSERT_EQ(worked[i].size(), inline_[i].size()) << i;
        for (size_t k = 0; k < worked[i].size(); ++k)
            EXPECT_EQ(worked[i][k], inline_[i][k]) << i << " " << k;
    }
    ASSERT_EQ(workedBox.size(), inlineBox.size());
    for (size_t i = 0; i < workedBox.size(); ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(workedBox[i][k], inlineBox[i][k]);
}

class TiledColliderTest : public Physics2DTest
{
protected:
    void Send(Transform& t, const SpriteTilingProperty& sent)
    {
        MessageData data;
        data.data = reinterpret_cast<intptr_t>(&sent);
        GameObjectSendMessage(t.GetGameObject(), kSpriteTilingPropertyChangeMessage, data);
    }
    static SpriteTilingProperty Sent(int32_t mode, const Vector2f& size)
    {
        SpriteTilingProperty sent;
        sent.border = Vector4f(0.25f, 0.25f, 0.25f, 0.25f);
        sent.pivot = Vector2f(0.5f, 0.5f);
        sent.oldSize = Vector2f(1, 1);
        sent.newSize = size;
        sent.drawMode = mode;
        return sent;
    }
};

TEST_F(TiledColliderTest, ABoxFollowsTheSlicedAndTiledLayouts)
{
    Transform* t = MakeObject("sliced", Vector3f(10, 0, 0));
    BoxCollider2D* box = AddBox(*t, Vector2f(1, 1));
    box->m_AutoTiling = true;
    Send(*t, Sent(1, Vector2f(4, 1.5f)));
    ASSERT_EQ(box->GetShapes().size(), 1u);
    EXPECT_TRUE(box->OverlapPoint(Vector2f(10 + 1.9f, 0.7f))) << "inside the drawn 4 x 1.5";
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10 + 2.1f, 0)));
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10, 0.8f)));

    // Tiled: a box inside the middle column repeats with it, one shape per tile, gaps between.
    box->SetSize(Vector2f(0.4f, 0.2f));
    Send(*t, Sent(2, Vector2f(3, 1)));
    EXPECT_EQ(box->GetShapes().size(), 5u);
    EXPECT_TRUE(box->OverlapPoint(Vector2f(10 - 0.9f, 0)));
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10 - 0.75f, 0))) << "between two tiles";
    EXPECT_TRUE(box->OverlapPoint(Vector2f(10 + 0.9f, 0.05f)));

    // Auto tiling off again: the next rebuild is the untiled box.
    box->m_AutoTiling = false;
    box->RecreateShapesSlot();
    EXPECT_EQ(box->GetShapes().size(), 1u);
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10 - 0.9f, 0)));
}

TEST_F(TiledColliderTest, APolygonFollowsTheLayoutAndGivesTheMergedOutline)
{
    Transform* t = MakeObject("tiled polygon", Vector3f(0, 5, 0));
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*t);
    const Polygon2DPath square = Square(-0.4f, -0.4f, 0.4f, 0.4f);
    ASSERT_TRUE(polygon->SetPoints(square.data(), square.size()));
    polygon->m_AutoTiling = true;
    Send(*t, Sent(1, Vector2f(3, 2)));
    ASSERT_FALSE(polygon->GetShapes().empty());
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1.35f, 5.85f))) << "the placed upper-right corner piece";
    EXPECT_FALSE(polygon->OverlapPoint(Vector2f(1.45f, 5)));
    EXPECT_EQ(polygon->GetShapeErrorCode(), 0);

    // The composite outline is the union of the placed pieces: one path around 2.8 x 1.8.
    ColliderIntPaths2D outline;
    ASSERT_TRUE(polygon->GetCompositePathsSlot(outline, ColliderMatrix2D()));
    ASSERT_EQ(outline.size(), 1u);
    double twice = 0.0;
    for (size_t i = 0; i < outline[0].size(); ++i)
    {
        const ColliderIntPoint2D& a = outline[0][i];
        const ColliderIntPoint2D& b = outline[0][(i + 1) % outline[0].size()];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    EXPECT_NEAR(std::fabs(0.5 * twice) * 1e-14, 2.8 * 1.8, 1e-3);

    // A layout too big to tile leaves no shape (error 1) with the logged refusal.
    LogCapture log;
    Send(*t, Sent(2, Vector2f(100000, 100000)));
    EXPECT_TRUE(polygon->GetShapes().empty());
    EXPECT_EQ(polygon->GetShapeErrorCode(), 1);
    EXPECT_TRUE(log.Contains("no tiled shape is made"));
}
} // namespace
