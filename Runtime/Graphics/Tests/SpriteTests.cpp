#include "Runtime/Graphics/Sprite.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/LogCapture.h"

namespace
{
class SpriteTestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(SpriteTestRenderer, Component)
public:
    SpriteTestRenderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t sprite = 0;
};
class SpriteTestSubRenderer : public SpriteTestRenderer
{
    DECLARE_OBJECT_CLASS(SpriteTestSubRenderer, SpriteTestRenderer)
public:
    SpriteTestSubRenderer(MemLabelId label, ObjectCreationMode mode) : SpriteTestRenderer(label, mode) {}
};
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
        SetSpriteRendererSpriteServices(nullptr);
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
        objects.push_back(object);
        return object;
    }
    // A game object holding a component of class T (none when T is GameObject itself).
    template <class T>
    GameObject* WithComponent(T** component = nullptr)
    {
        GameObject* go = Make<GameObject>();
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
    EXPECT_EQ(GetSpriteRendererSpriteServices(), &kServices);
    EXPECT_TRUE(SetSpriteRendererSpriteServices(nullptr));
    EXPECT_EQ(GetSpriteRendererSpriteServices(), nullptr);
}
