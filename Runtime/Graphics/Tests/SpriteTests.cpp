/*
 * Tests sprites first as bare objects and then over real textures. The bare tests initialise a
 * sprite from rect, pivot and pixels per unit, and look one up from a game object through an
 * installed renderer table; they build the object tables and type registry themselves and tear
 * them down last. The texture tests create sprites with CreateSprite and follow them through mesh
 * building, texture coordinates, bounds, storage and the messages to their users. In both, a class
 * must be registered and the runtime types initialised before an object can be made.
 */
#include "Runtime/Graphics/Sprite.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// A minimal renderer for the lookup tests, reached through the getter in kServices. It keeps an
// instance ID and not a pointer, so a test can give it the ID of the wrong kind of object or of
// none at all.
class SpriteTestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(SpriteTestRenderer, Component)
public:
    SpriteTestRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t sprite = 0;
};
// Derived from the renderer class named in the table, to show that the lookup also accepts
// subclasses.
class SpriteTestSubRenderer : public SpriteTestRenderer
{
    DECLARE_OBJECT_CLASS(SpriteTestSubRenderer, SpriteTestRenderer)
public:
    SpriteTestSubRenderer(MemLabelId label, ObjectCreationMode mode) : SpriteTestRenderer(label, mode) {}
};
// Serves twice: as a component that is no renderer, and as a live object whose ID doesn't belong
// to a sprite.
class SpriteTestOther : public Component
{
    DECLARE_OBJECT_CLASS(SpriteTestOther, Component)
public:
    SpriteTestOther(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(SpriteTestRenderer, 9831, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(SpriteTestSubRenderer, 9832, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(SpriteTestOther, 9833, "", kObjectClassNone)

const SpriteRendererSpriteServices kServices = {
    SpriteTestRenderer::GetClassRuntimeType(),
    [](const Object& renderer) { return static_cast<const SpriteTestRenderer&>(renderer).sprite; },
};

class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables come first because registration fills them, and InitializeAllRuntimeTypes
        // comes last so that it covers each class registered here; Make depends on both.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
        ASSERT_TRUE(SpriteTestRenderer::RegisterClass("Core"));
        ASSERT_TRUE(SpriteTestSubRenderer::RegisterClass("Core"));
        ASSERT_TRUE(SpriteTestOther::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // The table is global and names a type of this registry, so it goes before the registry
        // does.
        SetSpriteRendererSpriteServices(nullptr);
        // Components are taken off first, so no game object still refers to one when the loop
        // below deletes it. The inner loop ends when the count reaches zero, as removal is its
        // only step.
        for (Object* object : objects)
            if (object->Is<GameObject>())
                for (GameObject* go = static_cast<GameObject*>(object); go->GetComponentCount() != 0;)
                    GameObjectRemoveComponentAt(*go, go->GetComponentCount() - 1);
        for (size_t i = objects.size(); i-- > 0;)
            DeleteObjectInternal(objects[i]);
        DestroyObjectTablesAndTypeRegistry();
    }
    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0,
                                                          kMemBaseObject, kCreateObjectDefault));
        // TearDown deletes what is listed here, so tests must not delete it themselves.
        objects.push_back(object);
        return object;
    }
    // A game object holding a component of class T (none when T is GameObject itself).
    template <class T>
    GameObject* WithComponent(T** component = nullptr)
    {
        GameObject* go = Make<GameObject>();
        // Decided at compile time because a game object is no component, and the branch would not
        // compile for it.
        if constexpr (!std::is_same_v<T, GameObject>)
        {
            T* c = Make<T>();
            EXPECT_TRUE(GameObjectAddComponentInternal(*go, c));
            if (component != nullptr)
                *component = c;
        }
        return go;
    }
    std::vector<Object*> objects;
};
} // namespace

TEST_F(SpriteTest, NewSpritesAreEmptyAndInitializeDerivesTheBounds)
{
    Sprite* sprite = Make<Sprite>();
    EXPECT_EQ(sprite->GetRect().width, 0.0f);
    EXPECT_EQ(sprite->GetPixelsToUnits(), kSpriteDefaultPixelsPerUnit);
    EXPECT_EQ(sprite->GetBoundsMin(), Vector2f(0, 0));

    struct Case
    {
        SpriteRect rect;
        float pixelsToUnits;
        Vector2f pivot;
        Vector2f boundsMin, boundsMax;
    };
    // The minimum is -pivot and the maximum 1 - pivot, each times size over pixels per unit; the
    // rect's position plays no part. In the second case 200 / 100 is 2 units wide, so a pivot of
    // 0.25 gives -0.5 and 1.5. A width of zero is accepted and gives bounds of no width.
    const Case cases[] = {
        {{0, 0, 200, 100}, 100, Vector2f(0.5f, 0.5f), Vector2f(-1, -0.5f), Vector2f(1, 0.5f)},
        {{16, 32, 200, 100}, 100, Vector2f(0.25f, 0.25f), Vector2f(-0.5f, -0.25f), Vector2f(1.5f, 0.75f)},
        {{0, 0, 64, 64}, 32, Vector2f(0, 0), Vector2f(0, 0), Vector2f(2, 2)},
        {{0, 0, 64, 64}, 32, Vector2f(1, 1), Vector2f(-2, -2), Vector2f(0, 0)},
        // A pivot outside the rect moves the bounds past it.
        {{0, 0, 100, 100}, 50, Vector2f(-0.5f, 2), Vector2f(1, -4), Vector2f(3, -2)},
        {{0, 0, 0, 100}, 100, Vector2f(0.5f, 0.5f), Vector2f(0, -0.5f), Vector2f(0, 0.5f)},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(sprite->Initialize(c.rect, c.pixelsToUnits, c.pivot));
        EXPECT_EQ(sprite->GetRect().x, c.rect.x);
        EXPECT_EQ(sprite->GetRect().width, c.rect.width);
        EXPECT_EQ(sprite->GetPixelsToUnits(), c.pixelsToUnits);
        EXPECT_EQ(sprite->GetBoundsMin(), c.boundsMin) << c.pivot.x;
        EXPECT_EQ(sprite->GetBoundsMax(), c.boundsMax) << c.pivot.x;
    }
}

TEST_F(SpriteTest, BadValuesAreRefusedAndLeaveTheSpriteAlone)
{
    Sprite* sprite = Make<Sprite>();
    ASSERT_TRUE(sprite->Initialize({0, 0, 200, 100}, 100, Vector2f(0.5f, 0.5f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        SpriteRect rect;
        float pixelsToUnits;
        Vector2f pivot;
    };
    // Refused are sizes below zero, a pixels-per-unit value of zero or less, and NaN or infinity
    // in the rect, the scale or the pivot. Zero is refused as a scale, since the bounds divide by
    // it, though it is fine as a width.
    const Case cases[] = {
        {{0, 0, -1, 100}, 100, Vector2f(0.5f, 0.5f)},  {{0, 0, 200, -0.5f}, 100, Vector2f(0.5f, 0.5f)},
        {{0, 0, nan, 100}, 100, Vector2f(0.5f, 0.5f)}, {{inf, 0, 200, 100}, 100, Vector2f(0.5f, 0.5f)},
        {{0, 0, 200, 100}, 0, Vector2f(0.5f, 0.5f)},   {{0, 0, 200, 100}, -100, Vector2f(0.5f, 0.5f)},
        {{0, 0, 200, 100}, nan, Vector2f(0.5f, 0.5f)}, {{0, 0, 200, 100}, inf, Vector2f(0.5f, 0.5f)},
        {{0, 0, 200, 100}, 100, Vector2f(nan, 0.5f)},  {{0, 0, 200, 100}, 100, Vector2f(0, -inf)},
    };
    LogCapture capture;
    for (const Case& c : cases)
        EXPECT_FALSE(sprite->Initialize(c.rect, c.pixelsToUnits, c.pivot));
    EXPECT_EQ(capture.Count("the sprite was left unchanged"), std::size(cases));
    EXPECT_EQ(sprite->GetRect().width, 200.0f);
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    EXPECT_EQ(sprite->GetBoundsMin(), Vector2f(-1, -0.5f));
}

TEST_F(SpriteTest, TheSpriteOfAGameObjectIsFoundThroughItsRenderer)
{
    Sprite* sprite = Make<Sprite>();
    SpriteTestOther* notASprite = Make<SpriteTestOther>();
    SpriteTestRenderer* renderer = nullptr;
    SpriteTestSubRenderer* subRenderer = nullptr;
    GameObject* bare = WithComponent<GameObject>();
    GameObject* other = WithComponent<SpriteTestOther>();
    GameObject* withRenderer = WithComponent<SpriteTestRenderer>(&renderer);
    GameObject* withSubRenderer = WithComponent<SpriteTestSubRenderer>(&subRenderer);

    // Starts non-null so that the check after the call shows the lookup clears it even when it
    // fails.
    Sprite* found = sprite;
    EXPECT_EQ(FindSpriteOfGameObject(*withRenderer, found), SpriteRendererQuery::kNoSpriteRenderer)
        << "no renderer class installed";
    EXPECT_EQ(found, nullptr);
    ASSERT_TRUE(SetSpriteRendererSpriteServices(&kServices));

    struct Case
    {
        GameObject* go;
        SpriteTestRenderer* renderer;
        int32_t spriteID;
        SpriteRendererQuery expected;
    };
    // A missing renderer and a renderer without a sprite are told apart: the first two rows hold
    // no renderer component, while an ID of 0, the ID of another kind of object and an unknown ID
    // all give kNoSprite. The last row reaches the sprite through the subclass.
    const Case cases[] = {
        {bare, nullptr, 0, SpriteRendererQuery::kNoSpriteRenderer},
        {other, nullptr, 0, SpriteRendererQuery::kNoSpriteRenderer},
        {withRenderer, renderer, 0, SpriteRendererQuery::kNoSprite},
        {withRenderer, renderer, notASprite->GetInstanceID(), SpriteRendererQuery::kNoSprite},
        {withRenderer, renderer, 123456, SpriteRendererQuery::kNoSprite}, // no such object
        {withRenderer, renderer, sprite->GetInstanceID(), SpriteRendererQuery::kSprite},
        {withSubRenderer, subRenderer, sprite->GetInstanceID(), SpriteRendererQuery::kSprite},
    };
    for (const Case& c : cases)
    {
        if (c.renderer != nullptr)
            c.renderer->sprite = c.spriteID;
        found = nullptr;
        EXPECT_EQ(FindSpriteOfGameObject(*c.go, found), c.expected) << c.spriteID;
        EXPECT_EQ(found, c.expected == SpriteRendererQuery::kSprite ? sprite : nullptr);
    }
}

TEST_F(SpriteTest, IncompleteRendererTablesAreRefused)
{
    ASSERT_TRUE(SetSpriteRendererSpriteServices(&kServices));
    const SpriteRendererSpriteServices noType = {nullptr, kServices.getSprite};
    const SpriteRendererSpriteServices noGetter = {SpriteTestRenderer::GetClassRuntimeType(), nullptr};
    LogCapture capture;
    EXPECT_FALSE(SetSpriteRendererSpriteServices(&noType));
    EXPECT_FALSE(SetSpriteRendererSpriteServices(&noGetter));
    EXPECT_EQ(capture.Count("it was not installed"), 2u);
    // The refused tables left the earlier one in place. The getter returns the very address that
    // was installed, so a table must live as long as it stays installed; null is the way to take
    // it out.
    EXPECT_EQ(GetSpriteRendererSpriteServices(), &kServices);
    EXPECT_TRUE(SetSpriteRendererSpriteServices(nullptr));
    EXPECT_EQ(GetSpriteRendererSpriteServices(), nullptr);
}

namespace
{
// Sprites over real textures.
class SpriteClassTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, and the types are initialised once Sprite has been added to
        // the registry.
        TextureTest::SetUp();
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
    }
    Sprite* Create(Texture2D* texture, const SpriteRect& rect, const Vector2f& pivot = Vector2f(0.5f, 0.5f),
                   float pixelsPerUnit = 100.0f, SpriteMeshType meshType = SpriteMeshType::kFullRect,
                   const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        // The last argument asks for a fallback physics shape; it is false here, so the shape is
        // left empty until a test fills it.
        Sprite* sprite = CreateSprite(texture, rect, pivot, pixelsPerUnit, 0, meshType, border, false);
        if (sprite != nullptr)
            produced.push_back(sprite);
        return sprite;
    }
    // A blank sprite with no texture, used as the target of reads from memory so that matching
    // values can only come from the bytes.
    Sprite* MakeEmpty()
    {
        Object* object = ProduceObjectFromType(nullptr, Sprite::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<Sprite*>(object);
    }
    // An RGBA32 texture, transparent but for an opaque block.
    Texture2D* MakeBlockTexture(int side, int left, int bottom, int blockSide)
    {
        Texture2D* texture = Make();
        EXPECT_TRUE(texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1, -1));
        uint8_t* pixels = texture->GetSharedData()->imageData.data();
        // Zeroing clears alpha as well as colour. A row of the block then starts at (y * side +
        // left) * 4: for a 64-pixel side and a block at 16, 16 that is byte 4,160, and 16 pixels
        // fill 64 bytes.
        std::memset(pixels, 0, size_t(side) * size_t(side) * 4);
        for (int y = bottom; y < bottom + blockSide; ++y)
            std::memset(pixels + (size_t(y) * size_t(side) + size_t(left)) * 4, 255, size_t(blockSide) * 4);
        return texture;
    }
};

// Writes each message it gets into a log shared by several users, so the log shows the order among
// them. The node points back at this object, which must therefore stay where it was built, and the
// log has to outlive it.
class RecordingUser : public SpriteUser
{
public:
    RecordingUser(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name)
    {
        node.user = this;
    }
    void OnSpriteDestroyed(Sprite& sprite) override
    {
        // The render data is still whole when users hear of the destruction.
        m_Log.push_back(m_Name +
                        (sprite.GetRenderData().GetGpuBuffers() != nullptr ? " destroyed" : " late"));
    }
    void OnSpriteRenderDataChanged(Sprite&) override { m_Log.push_back(m_Name + " changed"); }
    SpriteUserNode node;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};
} // namespace

TEST_F(SpriteClassTest, CreateSpriteSetsUpTheSpriteAndRefusesANullTexture)
{
    LogCapture capture;
    EXPECT_EQ(CreateSprite(nullptr, SpriteRect{0, 0, 8, 8}, Vector2f(0.5f, 0.5f), 100, 0,
                           SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false),
              nullptr);
    EXPECT_EQ(capture.Count("the texture is null; no sprite was made"), 1u);

    Texture2D* texture = MakeFilled(128, 128, kTexFormatRGBA32, false);
    struct Case
    {
        SpriteRect rect;
        Vector2f pivot;
        float pixelsPerUnit;
        SpriteMeshType meshType;
        Vector2f offset;
        float expectedPixelsPerUnit;
        uint32_t vertices;
        bool tightBit;
    };
    // The offset runs from the rect's centre to the pivot in pixels, (pivot - 0.5) times the size:
    // a pivot of 0 on a width of 100 gives -50, and a pivot of 1 on 31 gives 15.5. A
    // pixels-per-unit value of 0 or -5 is replaced by 100 here, whereas Initialize refuses such a
    // value.
    const Case cases[] = {
        {{0, 0, 100, 50}, {0.5f, 0.5f}, 100, SpriteMeshType::kFullRect, {0, 0}, 100, 4, false},
        {{0, 0, 100, 50}, {0, 0}, 50, SpriteMeshType::kFullRect, {-50, -25}, 50, 4, false},
        {{10, 10, 40, 40}, {0.5f, 0.5f}, 0, SpriteMeshType::kFullRect, {0, 0}, 100, 4, false},
        {{10, 10, 40, 40}, {0.5f, 0.5f}, -5, SpriteMeshType::kFullRect, {0, 0}, 100, 4, false},
        // A tight request on a 31-pixel rectangle falls back to the quad but keeps the request.
        {{0, 0, 31, 64}, {1, 1}, 100, SpriteMeshType::kTight, {15.5f, 32}, 100, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.width);
        Sprite* sprite = Create(texture, c.rect, c.pivot, c.pixelsPerUnit, c.meshType);
        ASSERT_NE(sprite, nullptr);
        EXPECT_NE(sprite->GetInstanceID(), 0);
        EXPECT_NE(sprite->GetSpriteID(), 0u);
        EXPECT_EQ(sprite->GetOffset().x, c.offset.x);
        EXPECT_EQ(sprite->GetOffset().y, c.offset.y);
        EXPECT_EQ(sprite->GetPixelsToUnits(), c.expectedPixelsPerUnit);
        EXPECT_EQ(sprite->GetTexture(), texture);
        EXPECT_EQ(sprite->GetRenderData().GetSharedMesh().vertexData.GetVertexCount(), c.vertices);
        EXPECT_EQ((sprite->GetRenderData().settingsRaw & kSpriteSettingTightMesh) != 0, c.tightBit);
        // A full quad cuts nothing away, so the texture rect keeps the width of the rect and the
        // padding is zero.
        EXPECT_EQ(sprite->GetTextureRect().width, c.rect.width);
        EXPECT_EQ(sprite->GetPadding().z, 0.0f);
    }
}

TEST_F(SpriteClassTest, TightSpritesCoverTheVisiblePixels)
{
    Texture2D* texture = MakeBlockTexture(64, 16, 16, 16);
    Sprite* sprite =
        Create(texture, SpriteRect{0, 0, 64, 64}, Vector2f(0.5f, 0.5f), 100, SpriteMeshType::kTight);
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->GetRenderData().settingsRaw & kSpriteSettingTightMesh, 0u);
    // The transparent border is trimmed: with 16 empty columns left of the block, the rect must
    // get narrower and more than 8 pixels have to go to the padding.
    EXPECT_LT(sprite->GetTextureRect().width, 64.0f);
    EXPECT_GT(sprite->GetPadding().x, 8.0f);
    EXPECT_GT(sprite->GetRenderData().GetSharedMesh().GetIndexCount(), 0u);
    EXPECT_TRUE(SharedMeshDataIsValid(sprite->GetRenderData().GetSharedMesh(), nullptr));

    // The fallback physics shape: one outline path in units around the block.
    Sprite* shaped = CreateSprite(texture, SpriteRect{0, 0, 64, 64}, Vector2f(0.5f, 0.5f), 100, 0,
                                  SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), true);
    // Made without the helper, which never asks for a physics shape, so it is listed by hand.
    produced.push_back(shaped);
    ASSERT_EQ(shaped->GetPhysicsShape().size(), 1u);
    // Pixels 16 to 32 lie -16 to 0 from the centre at 32, which is -0.16 to 0 units; 0.2 allows 4
    // pixels of slack on the left.
    for (const Vector2f& point : shaped->GetPhysicsShape()[0])
        EXPECT_LE(std::fabs(point.x), 0.2f);
}

// The 2D polygon code takes a sprite's authored shape when it has one and its traced outline otherwise.
TEST_F(SpriteClassTest, APolygonTakesTheShapeOrTheTracedOutlineOfTheSprite)
{
    Texture2D* texture = MakeBlockTexture(64, 16, 16, 16);
    Sprite* traced = Create(texture, SpriteRect{0, 0, 64, 64});
    SpriteOutlineParameters parameters;
    parameters.detail = 0.25f;
    parameters.alphaTolerance = 200;
    parameters.holeDetection = true;
    Polygon2D polygon(kMemTempAlloc);
    Polygon2DSetFromSprite(polygon, *traced, Vector2f(1.0f, 0.0f), parameters);
    ASSERT_EQ(polygon.GetPathCount(), 1u);
    ASSERT_GE(polygon.GetPath(0).size(), 4u);
    for (const Vector2f& point : polygon.GetPath(0))
    {
        // Around the 16-pixel block (centred 8 pixels left of and below the rect's centre) at 100
        // pixels per unit, moved one unit right.
        EXPECT_NEAR(point.x, 1.0f - 0.08f, 0.11f);
        // The block reaches 0.08 either way from its centre, so 0.11 leaves 3 pixels for an
        // outline that isn't exact.
        EXPECT_NEAR(point.y, -0.08f, 0.11f);
    }
    Sprite* authored = Create(texture, SpriteRect{0, 0, 64, 64});
    // An authored shape of two paths, the first left empty. The empty path is kept, so path 1 of
    // the sprite is still path 1 of the polygon.
    authored->GetPhysicsShape().resize(2);
    authored->GetPhysicsShape()[1].push_back(Vector2f(0.5f, 0.25f));
    // The polygon is used again and must lose its traced path: two paths are expected, not three.
    Polygon2DSetFromSprite(polygon, *authored, Vector2f(0.0f, 0.0f), parameters);
    ASSERT_EQ(polygon.GetPathCount(), 2u);
    EXPECT_TRUE(polygon.GetPath(0).empty());
    ASSERT_EQ(polygon.GetPath(1).size(), 1u);
    EXPECT_EQ(polygon.GetPath(1)[0].y, 0.25f);
}

TEST_F(SpriteClassTest, TextureCoordinatesRectanglesAndBounds)
{
    Sprite* untextured = MakeEmpty();
    EXPECT_EQ(untextured->GetOuterUVs().z, 1.0f);
    EXPECT_EQ(untextured->GetInnerUVs().x, 0.0f);
    EXPECT_FALSE(untextured->PrepareRenderData());

    Texture2D* texture = MakeFilled(64, 64, kTexFormatRGBA32, false);
    Sprite* sprite = Create(texture, SpriteRect{16, 16, 32, 32}, Vector2f(0.5f, 0.5f), 100,
                            SpriteMeshType::kFullRect, Vector4f(8, 4, 8, 4));
    const Vector4f outer = sprite->GetOuterUVs();
    EXPECT_FLOAT_EQ(outer.x, 0.25f);
    EXPECT_FLOAT_EQ(outer.w, 0.75f);
    // The border moves each side inwards, in the order left, bottom, right, top: 16 + 8, 16 + 4,
    // 48 - 8 and 48 - 4.
    const Vector4f inner = sprite->GetInnerUVs();
    EXPECT_FLOAT_EQ(inner.x, 24.0f / 64);
    EXPECT_FLOAT_EQ(inner.y, 20.0f / 64);
    EXPECT_FLOAT_EQ(inner.z, 40.0f / 64);
    EXPECT_FLOAT_EQ(inner.w, 44.0f / 64);
    EXPECT_TRUE(sprite->PrepareRenderData());
    EXPECT_TRUE(sprite->IsRenderDataReady());

    struct Case
    {
        Vector2f pivot;
        bool flipX, flipY, pivotCentred;
        Vector3f centre, extent;
    };
    // A rect of 200 by 100 at 100 pixels per unit is 2 by 1 units. With the pivot at the lower
    // left corner the centre is (1, 0.5), and a flip negates it on its axis. Centred on the pivot,
    // the box keeps its centre at zero and grows until it reaches the farthest edge, so its extent
    // doubles to (2, 1).
    const Case cases[] = {
        {{0.5f, 0.5f}, false, false, false, {0, 0, 0}, {1, 0.5f, 0.1f}},
        {{0, 0}, false, false, false, {1, 0.5f, 0}, {1, 0.5f, 0.1f}},
        {{0, 0}, true, false, false, {-1, 0.5f, 0}, {1, 0.5f, 0.1f}},
        {{0, 0}, true, true, false, {-1, -0.5f, 0}, {1, 0.5f, 0.1f}},
        {{0, 0}, false, false, true, {0, 0, 0}, {2, 1, 0.1f}},
    };
    for (const Case& c : cases)
    {
        Sprite* wide = Create(texture, SpriteRect{0, 0, 200, 100}, c.pivot);
        const AABB bounds = wide->GetBounds(c.flipX, c.flipY, c.pivotCentred);
        EXPECT_FLOAT_EQ(bounds.m_Center.x, c.centre.x);
        EXPECT_FLOAT_EQ(bounds.m_Center.y, c.centre.y);
        EXPECT_FLOAT_EQ(bounds.m_Extent.x, c.extent.x);
        EXPECT_FLOAT_EQ(bounds.m_Extent.y, c.extent.y);
        EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.1f);
    }
}

TEST_F(SpriteClassTest, StoredFormRoundTripsAndACloneReuploads)
{
    Texture2D* texture = MakeFilled(64, 64, kTexFormatRGBA32, false);
    Sprite* source = Create(texture, SpriteRect{8, 8, 32, 16}, Vector2f(0.25f, 0.75f), 50,
                            SpriteMeshType::kFullRect, Vector4f(1, 2, 3, 4));
    source->SetName("stored");
    source->GetAtlasTags().push_back(core::string("ui"));
    source->GetRenderDataKey().first.data[2] = 0xABCD;
    source->GetRenderDataKey().second = -7;
    SpriteBone bone;
    bone.name = "root";
    bone.length = 2.5f;
    bone.parentId = -1;
    source->GetBones().push_back(bone);
    source->GetPhysicsShape().resize(1);
    source->GetPhysicsShape()[0].push_back(Vector2f(0.5f, -0.5f));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // Both ways of reading have to give the same result: the checked one, which also takes the
    // source sprite, and the direct one.
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        Sprite* read = MakeEmpty();
        if (checked)
            ReadCheckedFromBytes(*source, *read, bytes);
        else
            ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        EXPECT_STREQ(read->GetName(), "stored");
        EXPECT_EQ(read->GetRect().width, 32.0f);
        EXPECT_EQ(read->GetPivot().y, 0.75f);
        EXPECT_EQ(read->GetPixelsToUnits(), 50.0f);
        EXPECT_EQ(read->GetBorder().w, 4.0f);
        ASSERT_EQ(read->GetAtlasTags().size(), 1u);
        EXPECT_EQ(read->GetAtlasTags()[0], "ui");
        EXPECT_EQ(read->GetRenderDataKey().first.data[2], 0xABCDu);
        EXPECT_EQ(read->GetRenderDataKey().second, -7);
        ASSERT_EQ(read->GetBones().size(), 1u);
        EXPECT_EQ(read->GetBones()[0].name, "root");
        EXPECT_EQ(read->GetBones()[0].length, 2.5f);
        ASSERT_EQ(read->GetPhysicsShape().size(), 1u);
        EXPECT_EQ(read->GetPhysicsShape()[0][0].y, -0.5f);
        // The texture is stored as a reference, so the read finds the same live object and makes
        // no copy.
        EXPECT_EQ(read->GetTexture(), texture);
        EXPECT_EQ(read->GetRenderData().GetSharedMesh().GetIndexCount(), 6u);
        EXPECT_EQ(read->GetBoundsMin().x, -0.25f * 32 / 50);
    }

    // A prepared sprite read as a clone must re-upload; a plain read leaves the flags alone.
    for (uint32_t options : {uint32_t(kTransferCopyState), 0u})
    {
        // Made and prepared anew for each option, since the clone read clears the ready state.
        Sprite* clone = Create(texture, SpriteRect{0, 0, 8, 8});
        ASSERT_TRUE(clone->PrepareRenderData());
        ASSERT_TRUE(clone->IsRenderDataReady());
        ASSERT_TRUE(ReadObjectFromMemory(*clone, bytes, options));
        EXPECT_EQ(clone->IsRenderDataReady(), options == 0) << options;
    }
}

TEST_F(SpriteClassTest, DamagedStoredMeshIsDroppedWithTheSpritesName)
{
    Texture2D* texture = MakeFilled(16, 16, kTexFormatRGBA32, false);
    Sprite* source = Create(texture, SpriteRect{0, 0, 16, 16});
    source->SetName("broken");
    // AcquireMeshForWrite hands out a reference, which is released once the index has been
    // changed.
    SharedMeshData* mesh = source->GetRenderData().AcquireMeshForWrite();
    // The quad has vertices 0 to 3, so 99 makes the first triangle invalid. Writing doesn't refuse
    // this; the read finds it.
    mesh->GetIndices16()[0] = 99;
    SharedMeshDataRelease(mesh);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    Sprite* read = MakeEmpty();
    LogCapture capture;
    // The read still succeeds: only the mesh is lost, with all its indices, and the rect is kept.
    // The blank sprite had no name, so the one in the message comes from the bytes.
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    EXPECT_EQ(capture.Count("Sprite 'broken': the stored mesh is damaged (submesh 0 uses vertex 99 of 4)"),
              1u);
    EXPECT_EQ(read->GetRenderData().GetSharedMesh().GetIndexCount(), 0u);
    EXPECT_EQ(read->GetRect().width, 16.0f);
}

TEST_F(SpriteClassTest, UsersHearOfChangesAndOfTheDestructionInListOrder)
{
    Texture2D* texture = MakeFilled(16, 16, kTexFormatRGBA32, false);
    // Not made through the helper: the test deletes this sprite itself, and a listed pointer would
    // be left dangling.
    Sprite* sprite = CreateSprite(texture, SpriteRect{0, 0, 16, 16}, Vector2f(0.5f, 0.5f), 100, 0,
                                  SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
    std::vector<std::string> log;
    RecordingUser first(log, "first"), second(log, "second"), gone(log, "gone");
    // AddUser puts a node at the front, so the adds build second, gone, first. Unlinking gone
    // leaves second, first, and adding first again moves it ahead without linking it twice, which
    // gives the order in the log.
    sprite->AddUser(first.node);
    sprite->AddUser(gone.node);
    sprite->AddUser(second.node);
    gone.node.Unlink();
    sprite->AddUser(first.node); // moves to the front
    sprite->SetAtlas(0);
    DeleteObjectInternal(sprite);
    EXPECT_EQ(log, (std::vector<std::string>{"first changed", "second changed", "first destroyed",
                                             "second destroyed"}));
    // The sprite unlinks its users' nodes as it goes, so users can outlive it.
    EXPECT_FALSE(first.node.IsLinked());
    EXPECT_FALSE(second.node.IsLinked());
}
