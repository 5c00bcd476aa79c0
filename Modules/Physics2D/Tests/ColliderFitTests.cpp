// The box and polygon colliders' fits when they are added to a game object (the reset's second
// step): the box takes the sprite renderer's untiled bounds and its tiling state, the polygon falls
// back to a pentagon over the renderer's bounds (radius 1 at the origin without a renderer), and
// nothing changes on a game object without a renderer. Then the polygon-set message: a box fits
// around the polygon, a polygon takes its first path.
#include <gtest/gtest.h>

#include <cmath>

#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite.h"

namespace
{
class ColliderFitTest : public Physics2DTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(Renderer::RegisterRendererClass("Core"));
        ASSERT_TRUE(SpriteRenderer::RegisterClass("Core"));
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
    }

    // A game object with a sprite renderer reporting `bounds` (no sprite), drawn in `drawMode`.
    Transform* WithSpriteRenderer(const char* name, const AABB& bounds, int32_t drawMode)
    {
        Transform* t = MakeObject(name);
        auto* renderer = Make<SpriteRenderer>();
        EXPECT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), renderer));
        renderer->SetDrawMode(drawMode);
        renderer->SetCustomLocalBounds(bounds, true);
        return t;
    }

    // Adds the collider as a game object's new component is added: reset, its fit, then awake.
    template <class T>
    T* AddFitted(Transform& t)
    {
        T* collider = Make<T>();
        collider->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(t.GetGameObject(), collider));
        collider->PostReset();
        collider->AwakeFromLoad(kAwakeFromCode);
        return collider;
    }
};

TEST_F(ColliderFitTest, TheBoxTakesTheRenderersBoundsAndTilingState)
{
    const AABB bounds(Vector3f(0.5f, 0.25f, 0), Vector3f(1.5f, 0.75f, 0.1f));
    Transform* t = WithSpriteRenderer("fitted box", bounds, 1);
    BoxCollider2D* box = AddFitted<BoxCollider2D>(*t);
    EXPECT_FLOAT_EQ(box->m_Size.x, 3.0f);
    EXPECT_FLOAT_EQ(box->m_Size.y, 1.5f);
    EXPECT_FLOAT_EQ(box->m_Offset.x, 0.5f);
    EXPECT_FLOAT_EQ(box->m_Offset.y, 0.25f);
    EXPECT_EQ(box->m_SpriteTilingProperty.drawMode, 1) << "the renderer's tiling state was read";
    EXPECT_FALSE(box->IsTilingActive()) << "auto tiling stays off after a reset";
    EXPECT_TRUE(box->OverlapPoint(Vector2f(1.9f, 0.9f)));

    // Without a renderer the box keeps its defaults.
    Transform* bare = MakeObject("bare box", Vector3f(10, 0, 0));
    BoxCollider2D* plain = AddFitted<BoxCollider2D>(*bare);
    EXPECT_FLOAT_EQ(plain->m_Size.x, 1.0f);
    EXPECT_FLOAT_EQ(plain->m_Offset.x, 0.0f);
}

TEST_F(ColliderFitTest, APolygonWithoutASpriteIsAPentagonOverTheRenderersBounds)
{
    struct Case
    {
        const char* name;
        bool renderer;
        AABB bounds;
        Vector2f centre;
        float radius;
    };
    const Case cases[] = {
        {"over the bounds", true, AABB(Vector3f(0.5f, 0.25f, 0), Vector3f(1.5f, 0.75f, 0)),
         Vector2f(0.5f, 0.25f), 1.5f},
        {"empty bounds", true, AABB(Vector3f(2, 3, 0), Vector3f(0, 0, 0)), Vector2f(2, 3), 1.0f},
        {"no renderer", false, AABB(), Vector2f(0, 0), 1.0f},
    };
    for (const Case& c : cases)
    {
        Transform* t = c.renderer ? WithSpriteRenderer(c.name, c.bounds, 0) : MakeObject(c.name);
        PolygonCollider2D* polygon = AddFitted<PolygonCollider2D>(*t);
        ASSERT_EQ(polygon->GetPathCount(), 1u) << c.name;
        const Polygon2DPath points = polygon->GetPoints();
        ASSERT_EQ(points.size(), 5u) << c.name;
        for (const Vector2f& p : points)
            EXPECT_NEAR(std::hypot(p.x - c.centre.x, p.y - c.centre.y), c.radius, 1e-5f) << c.name;
        EXPECT_NEAR(points[0].x, c.centre.x, 1e-5f) << c.name << ": the first point is straight above";
        EXPECT_GT(points[0].y, c.centre.y) << c.name;
        EXPECT_FALSE(polygon->GetShapes().empty()) << c.name;
    }
}

TEST_F(ColliderFitTest, APolygonOnASpriteTakesItsPhysicsShape)
{
    Transform* t = WithSpriteRenderer("sprite polygon", AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 0)), 1);
    auto* sprite = Make<Sprite>();
    SpritePath path;
    for (const Vector2f& p : {Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f), Vector2f(0, 0.5f)})
        path.push_back(p);
    sprite->GetPhysicsShape().push_back(path);
    auto* renderer = static_cast<SpriteRenderer*>(
        GameObjectQueryComponent(t->GetGameObject(), SpriteRenderer::GetClassRuntimeType()));
    renderer->SetSprite(PPtr<Sprite>(sprite));
    PolygonCollider2D* polygon = AddFitted<PolygonCollider2D>(*t);
    ASSERT_EQ(polygon->GetPathCount(), 1u);
    ASSERT_EQ(polygon->GetPoints().size(), 3u) << "the sprite's shape, not the pentagon";
    EXPECT_EQ(polygon->GetPoints()[2], Vector2f(0, 0.5f));
    EXPECT_EQ(polygon->m_SpriteTilingProperty.drawMode, 1) << "then the renderer's tiling state";
}

TEST_F(ColliderFitTest, ThePolygonMessageFitsABoxAndSetsAPolygonsFirstPath)
{
    Transform* t = MakeObject("shaped");
    BoxCollider2D* box = AddBox(*t, Vector2f(1, 1));
    PolygonCollider2D* polygon = Add<PolygonCollider2D>(*t);
    Polygon2D sent;
    const Vector2f triangle[] = {Vector2f(-1, 0), Vector2f(3, 0), Vector2f(1, 2)};
    ASSERT_TRUE(Polygon2DSetPoints(sent, triangle, 3));
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(&sent);
    ASSERT_NE(kSetPolygon2DMessage.messageID, kMessageIDNotNumbered);
    GameObjectSendMessage(t->GetGameObject(), kSetPolygon2DMessage, data);
    EXPECT_FLOAT_EQ(box->m_Size.x, 4.0f);
    EXPECT_FLOAT_EQ(box->m_Size.y, 2.0f);
    EXPECT_FLOAT_EQ(box->m_Offset.x, 1.0f);
    EXPECT_FLOAT_EQ(box->m_Offset.y, 1.0f);
    ASSERT_EQ(polygon->GetPathCount(), 1u);
    ASSERT_EQ(polygon->GetPoints().size(), 3u);
    EXPECT_EQ(polygon->GetPoints()[1], Vector2f(3, 0));
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1, 1)));
    // A message without a polygon changes nothing.
    data.data = 0;
    GameObjectSendMessage(t->GetGameObject(), kSetPolygon2DMessage, data);
    EXPECT_FLOAT_EQ(box->m_Size.x, 4.0f);
}
} // namespace
