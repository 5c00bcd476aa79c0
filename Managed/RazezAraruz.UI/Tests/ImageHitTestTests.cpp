// The image's alpha hit test and its alpha-split material: a screen point mapped onto the rect's
// plane and into sprite pixels, the threshold against the texture's alpha there, the cases that
// never read the texture, and the separate alpha texture handed to the canvas renderer.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Tests/GraphicMeshTest.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::ImageType;

class ImageHitTest : public GraphicMeshTest
{
protected:
    // A 4 x 4 sprite over its whole texture: the left two columns transparent, the right two opaque.
    static RazezAraruz::Sprite* NewHalfClearSprite(RazezAraruz::Vector4 border = {0, 0, 0, 0})
    {
        SpriteLook look;
        look.width = 4;
        look.height = 4;
        look.border = border;
        RazezAraruz::Sprite* sprite = NewSprite(look);
        RazezAraruz::Texture2D* texture = sprite->get_texture();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture->SetPixel(x, y, RazezAraruz::Color{1.0f, 1.0f, 1.0f, x < 2 ? 0.0f : 1.0f});
        return sprite;
    }
    // A 100 x 40 image (pivot in the middle, so its rect is (-50, -20, 100, 40)) showing the sprite.
    Image* NewImage(RazezAraruz::Sprite* sprite, float threshold)
    {
        Image* image = AddScriptTo<Image>(NewDrawnObject("Icon", 100.0f, 40.0f));
        EXPECT_NE(image, nullptr);
        if (image != nullptr)
        {
            image->set_sprite(sprite);
            image->set_alphaHitTestMinimumThreshold(threshold);
        }
        return image;
    }
    // Screen points at sprite x 0.5 (between two clear texels) and 3.5 (over the opaque edge).
    static constexpr Vector2 kClearPoint{-37.5f, 0.0f};
    static constexpr Vector2 kOpaquePoint{37.5f, 0.0f};
};

TEST_F(ImageHitTest, TheThresholdDecidesAgainstTheSpritesAlphaUnderThePoint)
{
    struct Case
    {
        float threshold;
        bool clearHit, opaqueHit;
    };
    const Case cases[] = {
        {0.0f, true, true},  {-1.0f, true, true},  {0.5f, false, true},
        {1.0f, false, true}, {1.5f, false, false},
    };
    RazezAraruz::Sprite* sprite = NewHalfClearSprite();
    for (const Case& c : cases)
    {
        Image* image = NewImage(sprite, c.threshold);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->AcceptsRaycast(kClearPoint, nullptr), c.clearHit) << c.threshold;
        EXPECT_EQ(image->AcceptsRaycast(kOpaquePoint, nullptr), c.opaqueHit) << c.threshold;
        // The graphic's filter walk asks the image too.
        EXPECT_EQ(image->Raycast(kClearPoint, nullptr), c.clearHit) << c.threshold;
        RazezAraruz::Object::DestroyImmediate(image->get_gameObject());
    }
    DestroySprite(sprite);
}

// The obsolete threshold is the inverse of the current one, both ways.
TEST_F(ImageHitTest, TheObsoleteEventThresholdIsTheInverse)
{
    RazezAraruz::Sprite* sprite = NewHalfClearSprite();
    Image* image = NewImage(sprite, 0.0f);
    ASSERT_NE(image, nullptr);
    image->set_eventAlphaThreshold(0.3f);
    EXPECT_FLOAT_EQ(image->get_alphaHitTestMinimumThreshold(), 0.7f);
    EXPECT_FLOAT_EQ(image->get_eventAlphaThreshold(), 0.3f);
    EXPECT_FALSE(image->AcceptsRaycast(kClearPoint, nullptr));
    image->set_eventAlphaThreshold(1.0f);
    EXPECT_TRUE(image->AcceptsRaycast(kClearPoint, nullptr)) << "an event threshold of 1 tests nothing";
    DestroySprite(sprite);
}

// The sprite's 1-pixel borders are 1 unit wide in the rect. The texture is read with texel i at
// sprite coordinate i, blending towards i + 1 (1 is clear, 2 opaque, above 1.5 passes 0.5).
// Sliced, the borders keep their pixels at the edges and the 2-pixel middle is stretched over the
// 98 units between (30 left of the centre is at 1.39, 10 right at 2.2, 4 units in from the left at
// 1.06); tiled, the middle repeats every 2 units: 3, 4 and 5 units in are at 1, 2 and 1.
TEST_F(ImageHitTest, SlicedAndTiledImagesMapTheirBordersAndMiddle)
{
    struct Case
    {
        ImageType type;
        float x;
        bool hit;
    };
    const Case cases[] = {
        {ImageType::Simple, -49.5f, false}, {ImageType::Simple, 49.5f, true},
        {ImageType::Sliced, -49.5f, false}, {ImageType::Sliced, -30.0f, false},
        {ImageType::Sliced, 10.0f, true},   {ImageType::Sliced, 49.5f, true},
        {ImageType::Sliced, -46.0f, false}, {ImageType::Tiled, -49.5f, false},
        {ImageType::Tiled, -47.0f, false},  {ImageType::Tiled, -46.0f, true},
        {ImageType::Tiled, -45.0f, false},  {ImageType::Tiled, 49.5f, true},
    };
    RazezAraruz::Sprite* sprite = NewHalfClearSprite(RazezAraruz::Vector4{1, 1, 1, 1});
    for (const Case& c : cases)
    {
        Image* image = NewImage(sprite, 0.5f);
        ASSERT_NE(image, nullptr);
        image->set_type(c.type);
        EXPECT_EQ(image->AcceptsRaycast(Vector2{c.x, 0.0f}, nullptr), c.hit) << int(c.type) << " at " << c.x;
        RazezAraruz::Object::DestroyImmediate(image->get_gameObject());
    }
    DestroySprite(sprite);
}

// No sprite, or a sprite still waiting for its atlas: every hit counts. A texture whose pixels
// cannot be read logs the error once per test and the hit counts.
TEST_F(ImageHitTest, WithoutPixelsToReadTheHitCounts)
{
    Image* bare = NewImage(nullptr, 0.5f);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->AcceptsRaycast(kClearPoint, nullptr));

    auto* waiting = static_cast<::Sprite*>(NewObjectOfType(::Sprite::GetClassRuntimeType()));
    ASSERT_EQ(waiting->GetTexture(), nullptr);
    Image* unbound = NewImage(static_cast<RazezAraruz::Sprite*>(ManagedObjectForNative(waiting)), 0.5f);
    ASSERT_NE(unbound, nullptr);
    EXPECT_TRUE(unbound->AcceptsRaycast(kClearPoint, nullptr));

    RazezAraruz::Sprite* sprite = NewHalfClearSprite();
    sprite->get_texture()->Apply(false, true);
    ASSERT_FALSE(sprite->get_texture()->get_isReadable());
    Image* sealed = NewImage(sprite, 0.5f);
    ASSERT_NE(sealed, nullptr);
    LogCapture log;
    EXPECT_TRUE(sealed->AcceptsRaycast(kClearPoint, nullptr));
    EXPECT_EQ(log.Count(RazezAraruz::UI::kAlphaHitTestUnreadableHead), 1u);
    Image::ImagesAwaitingAtlas()->Clear();
    DestroySprite(sprite);
}

// Without a camera the point is taken straight onto the rect's plane: a moved rect shifts the local
// point, a rect turned by 60 degrees about y stretches x by 1 / cos 60, and a missing rect has none.
TEST_F(ImageHitTest, ScreenPointsMapIntoTheRectsPlane)
{
    RazezAraruz::GameObject* gameObject = NewDrawnObject("Panel", 100.0f, 40.0f);
    auto* rect = static_cast<RazezAraruz::RectTransform*>(gameObject->get_transform());
    rect->set_position(RazezAraruz::Vector3{10.0f, 5.0f, 3.0f});
    Vector2 local{1.0f, 1.0f};
    using RazezAraruz::RectTransformUtility;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{30.0f, -15.0f},
                                                                         nullptr, local));
    EXPECT_FLOAT_EQ(local.x, 20.0f);
    EXPECT_FLOAT_EQ(local.y, -20.0f);

    rect->set_rotation(RazezAraruz::Quaternion::Euler(0.0f, 60.0f, 0.0f));
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, Vector2{30.0f, -15.0f},
                                                                         nullptr, local));
    EXPECT_NEAR(local.x, 40.0f, 1e-3f);
    EXPECT_NEAR(local.y, -20.0f, 1e-3f);
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, Vector2{0.0f, 0.0f},
                                                                          nullptr, local));
    EXPECT_EQ(local.x, 0.0f);
}

std::int32_t AlphaTextureOf(Image* image)
{
    const auto* native =
        static_cast<const UI::CanvasRenderer*>(NativePtrFromManagedObject(image->get_canvasRenderer()));
    return native != nullptr ? native->GetAlphaTextureID() : -1;
}

// A sprite with a separate alpha texture draws with the alpha-split material and hands the alpha
// texture to the renderer; a sprite without one leaves the renderer's alpha texture as it was, and
// no sprite clears it. A material of the image's own wins.
TEST_F(ImageHitTest, ASpriteWithSeparateAlphaUsesTheAlphaSplitMaterial)
{
    RazezAraruz::Sprite* split = NewHalfClearSprite();
    RazezAraruz::Sprite* plain = NewHalfClearSprite();
    auto* alpha =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    alpha->Construct(4, 4);
    auto* nativeAlpha = static_cast<::Texture2D*>(NativePtrFromManagedObject(alpha));
    static_cast<::Sprite*>(NativePtrFromManagedObject(split))->GetRenderData().alphaTexture =
        PPtr<::Texture2D>(nativeAlpha);
    ASSERT_EQ(split->get_associatedAlphaSplitTexture(), alpha);

    Image* image = NewImage(split, 0.0f);
    ASSERT_NE(image, nullptr);
    RazezAraruz::Material* alphaSplit = Image::get_defaultAlphaSplitMaterial();
    ASSERT_NE(alphaSplit, nullptr);
    EXPECT_EQ(alphaSplit, RazezAraruz::Canvas::GetETC1SupportedCanvasMaterial());
    EXPECT_NE(alphaSplit, RazezAraruz::UI::Graphic::get_defaultGraphicMaterial());
    EXPECT_EQ(image->get_material(), alphaSplit);
    FrameWithCanvasUpdate();
    EXPECT_EQ(image->get_canvasRenderer()->GetMaterial(0), alphaSplit);
    EXPECT_EQ(AlphaTextureOf(image), nativeAlpha->GetInstanceID());

    struct Step
    {
        RazezAraruz::Sprite* sprite;
        bool keepsAlpha;
    };
    const Step steps[] = {{plain, true}, {nullptr, false}};
    for (const Step& step : steps)
    {
        image->set_sprite(step.sprite);
        EXPECT_EQ(image->get_material(), RazezAraruz::UI::Graphic::get_defaultGraphicMaterial());
        FrameWithCanvasUpdate();
        EXPECT_EQ(AlphaTextureOf(image), step.keepsAlpha ? nativeAlpha->GetInstanceID() : 0);
    }

    RazezAraruz::Material* own = RazezAraruz::Canvas::GetDefaultCanvasMaterial();
    image->set_sprite(split);
    image->set_material(own);
    EXPECT_EQ(image->get_material(), own);
    RazezAraruz::Object::DestroyImmediate(alpha);
    DestroySprite(split);
    DestroySprite(plain);
}
} // namespace
} // namespace uitests
