// RazezAraruz.SpriteRenderer through its managed members: the sprite (null keeps the size, the first
// sprite sets it), the size and colour by value, the flips and the bounds they change, an argument
// that is no sprite, and an unbound receiver.

#include <gtest/gtest.h>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedRenderer = RazezAraruz::SpriteRenderer;
using ManagedSprite = RazezAraruz::Sprite;

class SpriteRendererIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        gameObject = NewGameObject("sprite holder");
        core::string error(kMemString);
        renderer = static_cast<::SpriteRenderer*>(
            AddComponent(*gameObject, ::SpriteRenderer::GetClassRuntimeType(), nullptr, &error));
        ASSERT_NE(renderer, nullptr) << error.c_str();
        wrapper = static_cast<ManagedRenderer*>(ManagedObjectForNative(renderer));
        ASSERT_NE(wrapper, nullptr);
    }
    // A sprite of width x height pixels at pixelsPerUnit over a texture of that size.
    ::Sprite* NewSprite(int width, int height, float pixelsPerUnit, Vector2f pivot = Vector2f(0.5f, 0.5f))
    {
        auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        DestroyAtTearDown(texture->GetInstanceID());
        ::Sprite* sprite =
            CreateSprite(texture, SpriteRect{0, 0, float(width), float(height)}, pivot, pixelsPerUnit, 0,
                         SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
        EXPECT_NE(sprite, nullptr);
        if (sprite != nullptr)
            DestroyAtTearDown(sprite->GetInstanceID());
        return sprite;
    }
    static ManagedSprite* Wrapper(::Sprite* sprite)
    {
        return static_cast<ManagedSprite*>(ManagedObjectForNative(sprite));
    }

    GameObject* gameObject = nullptr;
    ::SpriteRenderer* renderer = nullptr;
    ManagedRenderer* wrapper = nullptr;
};

TEST_F(SpriteRendererIcalls, NullKeepsTheSizeAndTheFirstSpriteSetsIt)
{
    wrapper->set_sprite(nullptr);
    EXPECT_EQ(wrapper->get_sprite(), nullptr);
    EXPECT_FLOAT_EQ(wrapper->get_size().x, 1.0f);
    EXPECT_FLOAT_EQ(wrapper->get_size().y, 1.0f);

    ::Sprite* sprite = NewSprite(64, 32, 32.0f);
    wrapper->set_sprite(Wrapper(sprite));
    EXPECT_EQ(wrapper->get_sprite(), Wrapper(sprite));
    EXPECT_EQ(renderer->GetSprite(), PPtr<::Sprite>(sprite));
    EXPECT_FLOAT_EQ(wrapper->get_size().x, 2.0f);
    EXPECT_FLOAT_EQ(wrapper->get_size().y, 1.0f);

    // A set size is kept by the next sprite; an argument that is no sprite clears the reference.
    RazezAraruz::Vector2 size{3.0f, 4.0f};
    wrapper->set_size(size);
    EXPECT_FLOAT_EQ(renderer->GetSize().y, 4.0f);
    wrapper->set_sprite(Wrapper(NewSprite(10, 10, 10.0f)));
    EXPECT_FLOAT_EQ(wrapper->get_size().x, 3.0f);
    wrapper->set_sprite(static_cast<ManagedSprite*>(ManagedObjectForNative(gameObject)));
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), 0);
    EXPECT_EQ(wrapper->get_sprite(), nullptr);
}

TEST_F(SpriteRendererIcalls, ColourAndFlipsReadBack)
{
    RazezAraruz::Color color{0.25f, 0.5f, 0.75f, 1.0f};
    wrapper->set_color(color);
    const RazezAraruz::Color read = wrapper->get_color();
    EXPECT_FLOAT_EQ(read.r, 0.25f);
    EXPECT_FLOAT_EQ(read.b, 0.75f);
    EXPECT_FLOAT_EQ(renderer->GetColor().g, 0.5f);

    // Pivot at the left edge: sliced to 4 x 2, the bounds span x 0 to 4.
    wrapper->set_sprite(Wrapper(NewSprite(100, 100, 100.0f, Vector2f(0.0f, 0.5f))));
    renderer->SetDrawMode(1);
    wrapper->set_size(RazezAraruz::Vector2{4.0f, 2.0f});
    const float centre = renderer->GetLocalBounds().m_Center.x;
    EXPECT_FLOAT_EQ(centre, 2.0f);
    // The same value changes nothing; a new one mirrors the bounds.
    wrapper->set_flipX(false);
    EXPECT_FALSE(wrapper->get_flipX());
    EXPECT_FLOAT_EQ(renderer->GetLocalBounds().m_Center.x, centre);
    wrapper->set_flipX(true);
    EXPECT_TRUE(wrapper->get_flipX());
    EXPECT_TRUE(renderer->GetFlipX());
    EXPECT_FLOAT_EQ(renderer->GetLocalBounds().m_Center.x, -2.0f);
    wrapper->set_flipY(true);
    EXPECT_TRUE(wrapper->get_flipY());
    EXPECT_TRUE(renderer->GetFlipY());
    SyncFence(renderer->GetNineSliceFence());
}

TEST_F(SpriteRendererIcalls, AnUnboundReceiverRaisesNullReference)
{
    auto* unbound = static_cast<ManagedRenderer*>(scripting::ObjectNew(ManagedRenderer::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_sprite(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_flipX(true); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_size(); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_color(RazezAraruz::Color{}); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
