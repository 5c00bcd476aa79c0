// Images whose sprite waits for its atlas: listed once however often the sprite is set, rebuilt and
// dropped when an atlas that binds the sprite registers, left waiting by one that cannot, and taken
// out when disabled or destroyed, so the handler never reaches a dead image.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/RenderedMesh.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/SpriteAtlasManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::CanvasUpdateRegistry;
using RazezAraruz::UI::Image;

SpriteRenderDataKey KeyOf(uint32_t word)
{
    SpriteRenderDataKey key;
    key.first.data[0] = word;
    key.first.data[3] = ~word;
    key.second = int64_t(word) * 3;
    return key;
}

class ImageAtlasWaitTest : public UITest
{
protected:
    void TearDown() override
    {
        Image::ImagesAwaitingAtlas()->Clear();
        UITest::TearDown();
    }
    // A sprite under the tag that waits for its atlas (no texture yet), as its wrapper.
    RazezAraruz::Sprite* NewWaitingSprite(const char* tag, uint32_t key)
    {
        auto* sprite = static_cast<::Sprite*>(NewObjectOfType(::Sprite::GetClassRuntimeType()));
        sprite->GetAtlasTags().push_back(core::string(tag));
        sprite->GetRenderDataKey() = KeyOf(key);
        sprite->BindToAtlas(true);
        EXPECT_EQ(sprite->GetTexture(), nullptr);
        return static_cast<RazezAraruz::Sprite*>(ManagedObjectForNative(sprite));
    }
    // An atlas under the tag holding the key's data on a new page, as its wrapper.
    RazezAraruz::U2D::SpriteAtlas* NewAtlas(const char* tag, uint32_t key)
    {
        auto* page = static_cast<::Texture2D*>(NewObjectOfType(::Texture2D::GetClassRuntimeType()));
        EXPECT_TRUE(page->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
        auto* atlas = static_cast<SpriteAtlas*>(NewObjectOfType(SpriteAtlas::GetClassRuntimeType()));
        atlas->SetTag(tag);
        SpriteAtlasData data;
        data.texture = PPtr<::Texture2D>(page);
        data.textureRect = SpriteRect{0.0f, 0.0f, 8.0f, 8.0f};
        data.settingsRaw = kSpriteSettingPacked | kSpriteSettingPackingMode;
        atlas->AddRenderData(KeyOf(key), data);
        return static_cast<RazezAraruz::U2D::SpriteAtlas*>(ManagedObjectForNative(atlas));
    }
    static std::int32_t Waiting() { return Image::ImagesAwaitingAtlas()->m_Size; }
};

TEST_F(ImageAtlasWaitTest, AWaitingImageIsListedOnceAndRebuiltWhenItsAtlasRegisters)
{
    RazezAraruz::Sprite* waiting = NewWaitingSprite("ui", 21);
    RazezAraruz::Sprite* other = NewWaitingSprite("ui", 22);
    Image* image = AddScriptTo<Image>(NewObject("Icon"));
    ASSERT_NE(image, nullptr);
    image->set_sprite(waiting);
    image->set_sprite(other);
    image->set_sprite(waiting);
    image->set_enabled(false);
    image->set_enabled(true);
    EXPECT_EQ(Waiting(), 1);
    EXPECT_TRUE(image->m_AwaitingAtlas);

    // An atlas that cannot bind the sprite leaves the image waiting.
    RazezAraruz::U2D::SpriteAtlasManager::Register(NewAtlas("other", 99));
    EXPECT_EQ(Waiting(), 1);

    CanvasUpdateRegistry::PerformUpdate();
    RazezAraruz::U2D::SpriteAtlasManager::Register(NewAtlas("ui", 21));
    EXPECT_EQ(Waiting(), 0);
    EXPECT_FALSE(image->m_AwaitingAtlas);
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphic(image));
}

TEST_F(ImageAtlasWaitTest, DisabledAndDestroyedImagesLeaveTheList)
{
    RazezAraruz::Sprite* sprite = NewWaitingSprite("ui", 31);
    Image* disabled = AddScriptTo<Image>(NewObject("Disabled"));
    Image* destroyed = AddScriptTo<Image>(NewObject("Destroyed"));
    ASSERT_TRUE(disabled && destroyed);
    disabled->set_sprite(sprite);
    destroyed->set_sprite(sprite);
    EXPECT_EQ(Waiting(), 2);
    disabled->set_enabled(false);
    EXPECT_FALSE(disabled->m_AwaitingAtlas);
    RazezAraruz::Object::DestroyImmediate(destroyed->get_gameObject());
    EXPECT_EQ(Waiting(), 0);

    // A dead entry (destroyed without its disable) is dropped by the handler without a call.
    Image::ImagesAwaitingAtlas()->Add(destroyed);
    LogCapture log;
    RazezAraruz::U2D::SpriteAtlasManager::Register(NewAtlas("ui", 31));
    EXPECT_EQ(Waiting(), 0);
    EXPECT_EQ(log.entries().size(), 0u);
}

TEST_F(ImageAtlasWaitTest, AWaitingSpriteIsTiledAsQuadsAndDrawsWhite)
{
    RazezAraruz::Sprite* sprite = NewWaitingSprite("ui", 41);
    RazezAraruz::GameObject* gameObject = NewObject("Tiles");
    AddRectTransformTo(gameObject)->set_sizeDelta(RazezAraruz::Vector2{50, 30});
    ASSERT_NE(gameObject->AddComponent<RazezAraruz::CanvasRenderer>(), nullptr);
    Image* image = AddScriptTo<Image>(gameObject);
    ASSERT_NE(image, nullptr);
    image->set_sprite(sprite);
    image->set_type(RazezAraruz::UI::ImageType::Tiled);
    // Without a texture there is no wrap mode to ask: the tiles are quads, and the image draws with
    // white until the atlas binds the sprite.
    LogCapture log;
    image->UpdateGeometry();
    EXPECT_EQ(log.entries().size(), 0u);
    const std::vector<RazezAraruz::Vector3> vertices = ReadRenderedMesh(image).positions;
    EXPECT_GT(vertices.size(), 0u);
    for (const RazezAraruz::Vector3& v : vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_EQ(image->get_mainTexture(), RazezAraruz::Texture2D::get_whiteTexture());
}

class AtlasWaitWarmUp : public WarmUpRun<ImageAtlasWaitTest>
{
protected:
    void Exercise() override
    {
        Image* image = AddScriptTo<Image>(NewObject("Icon"));
        if (image == nullptr)
            return;
        image->set_sprite(NewWaitingSprite("warm", 1));
        RazezAraruz::U2D::SpriteAtlasManager::Register(NewAtlas("cold", 2));
        RazezAraruz::U2D::SpriteAtlasManager::Register(NewAtlas("warm", 1));
        CanvasUpdateRegistry::PerformUpdate();
    }
};

void RunAtlasWaitWarmUp()
{
    AtlasWaitWarmUp warm;
    warm.Run();
}
const bool g_AtlasWaitWarmUpAdded = enginetests::AddTestWarmUp(&RunAtlasWaitWarmUp);
} // namespace
} // namespace uitests
