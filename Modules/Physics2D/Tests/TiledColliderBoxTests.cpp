// The box collider's rectangle in a sliced sprite's layout: the whole sprite becomes the renderer's
// whole rectangle, a box inside the centre slice stretches with the centre, a part beyond the
// sprite's outer edge keeps its length, a sprite without border stretches the box as a whole, a box
// wholly beside such a sprite gives nothing, and the tiled draw mode is not placed. Then a box that
// follows a sliced renderer's message builds its shape in the placed rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Modules/Physics2D/TiledColliderBox.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"

namespace
{
// A 1 x 1 sprite, pivot at its centre, border 0.25 all round, drawn sliced at 3 x 2.
ColliderSpriteTiling Sliced(const Vector4f& border = Vector4f(0.25f, 0.25f, 0.25f, 0.25f))
{
    ColliderSpriteTiling t;
    t.border = border;
    t.pivot = Vector2f(0.5f, 0.5f);
    t.oldSize = Vector2f(1, 1);
    t.newSize = Vector2f(3, 2);
    t.drawMode = 1;
    return t;
}

struct Rect
{
    float x0, y0, x1, y1;
};

Rect Bounds(const TiledBoxPath& path)
{
    Rect r{path.points[0].x, path.points[0].y, path.points[0].x, path.points[0].y};
    for (const Vector2f& p : path.points)
    {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}

TEST(TiledColliderBoxTest, CornersArePlacedInTheSlicedLayout)
{
    const ColliderSpriteTiling t = Sliced();
    const Vector2f half(0.5f * t.newSize.x, 0.5f * t.newSize.y);
    // The centre slice stretches by the drawn centre over the sprite's centre.
    const float centreX = (t.newSize.x - 0.5f) / (t.oldSize.x - 0.5f);
    const float centreY = (t.newSize.y - 0.5f) / (t.oldSize.y - 0.5f);
    struct Case
    {
        const char* name;
        Vector2f a, b;
        Rect expected;
    };
    const Case cases[] = {
        {"the whole sprite",
         Vector2f(-0.5f, -0.5f),
         Vector2f(0.5f, 0.5f),
         {-half.x, -half.y, half.x, half.y}},
        {"inside the centre",
         Vector2f(-0.1f, -0.2f),
         Vector2f(0.1f, 0.2f),
         {-0.1f * centreX, -0.2f * centreY, 0.1f * centreX, 0.2f * centreY}},
        {"beyond the left edge by 0.3",
         Vector2f(-0.8f, -0.5f),
         Vector2f(0.5f, 0.5f),
         {-half.x - 0.3f, -half.y, half.x, half.y}},
        {"corner slices only",
         Vector2f(-0.5f, -0.5f),
         Vector2f(-0.3f, -0.3f),
         {-half.x, -half.y, -half.x + 0.2f, -half.y + 0.2f}},
    };
    for (const Case& c : cases)
    {
        std::vector<TiledBoxPath> paths;
        ASSERT_TRUE(TileColliderBox(t, c.a, c.b, paths)) << c.name;
        ASSERT_EQ(paths.size(), 1u) << c.name;
        const Rect r = Bounds(paths[0]);
        EXPECT_NEAR(r.x0, c.expected.x0, 1e-5f) << c.name;
        EXPECT_NEAR(r.y0, c.expected.y0, 1e-5f) << c.name;
        EXPECT_NEAR(r.x1, c.expected.x1, 1e-5f) << c.name;
        EXPECT_NEAR(r.y1, c.expected.y1, 1e-5f) << c.name;
        // The four points run from the placed a through (a.x, b.y) to the placed b.
        EXPECT_FLOAT_EQ(paths[0].points[1].x, paths[0].points[0].x) << c.name;
        EXPECT_FLOAT_EQ(paths[0].points[1].y, paths[0].points[2].y) << c.name;
    }
    // Without a border the box stretches with the whole sprite; a box wholly beside it gives nothing.
    const ColliderSpriteTiling plain = Sliced(Vector4f(0, 0, 0, 0));
    std::vector<TiledBoxPath> paths;
    ASSERT_TRUE(TileColliderBox(plain, Vector2f(-0.25f, -0.25f), Vector2f(0.25f, 0.25f), paths));
    const Rect r = Bounds(paths[0]);
    EXPECT_NEAR(r.x0, -0.25f * plain.newSize.x, 1e-5f);
    EXPECT_NEAR(r.y1, 0.25f * plain.newSize.y, 1e-5f);
    paths.clear();
    EXPECT_FALSE(TileColliderBox(plain, Vector2f(-3, -0.25f), Vector2f(-2, 0.25f), paths));
    EXPECT_TRUE(paths.empty());
    // Simple and tiled draw modes are not placed here.
    for (int mode : {0, 2})
    {
        ColliderSpriteTiling other = Sliced();
        other.drawMode = mode;
        EXPECT_FALSE(TileColliderBox(other, Vector2f(-0.5f, -0.5f), Vector2f(0.5f, 0.5f), paths)) << mode;
    }
}

class TiledBoxColliderTest : public Physics2DTest
{
};

TEST_F(TiledBoxColliderTest, ABoxFollowingASlicedRendererBuildsThePlacedRectangle)
{
    Transform* t = MakeObject("sliced", Vector3f(10, 0, 0));
    BoxCollider2D* box = AddBox(*t, Vector2f(1, 1));
    box->m_AutoTiling = true;
    SpriteTilingProperty sent;
    sent.border = Vector4f(0.25f, 0.25f, 0.25f, 0.25f);
    sent.pivot = Vector2f(0.5f, 0.5f);
    sent.oldSize = Vector2f(1, 1);
    sent.newSize = Vector2f(4, 1.5f);
    sent.drawMode = 1;
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(&sent);
    GameObjectSendMessage(t->GetGameObject(), kSpriteTilingPropertyChangeMessage, data);
    ASSERT_EQ(box->GetShapes().size(), 1u);
    EXPECT_TRUE(box->OverlapPoint(Vector2f(10 + 1.9f, 0.7f))) << "inside the drawn 4 x 1.5";
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10 + 2.1f, 0)));
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10, 0.8f)));
    // Auto tiling off again: the next rebuild is the untiled box.
    box->m_AutoTiling = false;
    box->RecreateShapesSlot();
    EXPECT_FALSE(box->OverlapPoint(Vector2f(10 + 1.9f, 0)));
    EXPECT_TRUE(box->OverlapPoint(Vector2f(10 + 0.4f, 0.4f)));
}
} // namespace
