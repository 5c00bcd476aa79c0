// The least graphics and the canvas scaler: the reference resolution's near-zero table, redraws only
// for changes of colour, sprite and texture, the rect transform looked up once, and the canvas
// group's wrapper over the engine's values.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/RazezAraruz.UI/UIGraphics.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using RazezAraruz::UI::CanvasScaler;
using RazezAraruz::UI::Graphic;
using RazezAraruz::UI::Image;
using RazezAraruz::UI::RawImage;

class GraphicsTest : public UITest
{
};

TEST_F(GraphicsTest, ReferenceResolutionKeepsEachComponentAwayFromZero)
{
    CanvasScaler* scaler = AddScriptTo<CanvasScaler>(NewObject("Canvas"));
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->get_referenceResolution().x, 800.0f);
    EXPECT_EQ(scaler->get_referenceResolution().y, 600.0f);
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {
        {0.0f, 0.00001f},       {-0.0f, 0.00001f},      {0.000005f, 0.00001f},  {-0.000005f, -0.00001f},
        {0.00001f, 0.00001f},   {-0.00001f, -0.00001f}, {0.0000099f, 0.00001f}, {-0.0000099f, -0.00001f},
        {0.000011f, 0.000011f}, {1920.0f, 1920.0f},     {-3.0f, -3.0f},         {1e-30f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        scaler->set_referenceResolution(RazezAraruz::Vector2{c.in, 1080.0f - c.in});
        EXPECT_EQ(scaler->get_referenceResolution().x, c.out) << c.in;
        scaler->set_referenceResolution(RazezAraruz::Vector2{1080.0f, c.in});
        EXPECT_EQ(scaler->get_referenceResolution().x, 1080.0f);
        EXPECT_EQ(scaler->get_referenceResolution().y, c.out) << c.in;
        EXPECT_FALSE(std::signbit(scaler->get_referenceResolution().y) != std::signbit(c.out)) << c.in;
    }
}

TEST_F(GraphicsTest, OnlyAChangeAsksForARedraw)
{
    RazezAraruz::GameObject* gameObject = NewObject("Icon");
    Image* image = AddScriptTo<Image>(gameObject);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_color().r, 1.0f);
    EXPECT_EQ(image->get_color().a, 1.0f);
    const std::int32_t start = image->m_RedrawRequests;

    image->set_color(RazezAraruz::Color{1.0f, 0.5f, 0.25f, 1.0f});
    EXPECT_EQ(image->m_RedrawRequests, start + 1);
    image->set_color(RazezAraruz::Color{1.0f, 0.5f, 0.25f, 1.0f});
    EXPECT_EQ(image->m_RedrawRequests, start + 1);
    EXPECT_EQ(image->get_color().g, 0.5f);

    auto* first =
        static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
    auto* second =
        static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
    image->set_sprite(first);
    image->set_sprite(first);
    image->set_sprite(second);
    EXPECT_EQ(image->get_sprite(), second);
    EXPECT_EQ(image->m_RedrawRequests, start + 3);

    RawImage* raw = AddScriptTo<RawImage>(NewObject("Photo"));
    ASSERT_NE(raw, nullptr);
    const std::int32_t rawStart = raw->m_RedrawRequests;
    auto* texture =
        static_cast<RazezAraruz::Texture*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    raw->set_texture(texture);
    raw->set_texture(texture);
    raw->set_texture(nullptr);
    EXPECT_EQ(raw->get_texture(), nullptr);
    EXPECT_EQ(raw->m_RedrawRequests, rawStart + 2);

    // A plain transform is not a rect transform.
    EXPECT_EQ(image->get_rectTransform(), nullptr);
}

TEST_F(GraphicsTest, TheGroupWrapperReadsAndWritesTheEnginesValues)
{
    RazezAraruz::GameObject* panel = NewObject("Panel");
    RazezAraruz::CanvasGroup* group = AddGroupTo(panel);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    EXPECT_TRUE(group->get_interactable());
    EXPECT_TRUE(group->get_blocksRaycasts());
    EXPECT_FALSE(group->get_ignoreParentGroups());
    group->set_alpha(1.5f);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    group->set_alpha(-0.2f);
    EXPECT_EQ(group->get_alpha(), 0.0f);
    group->set_alpha(0.3f);
    EXPECT_EQ(group->get_alpha(), 0.3f);
    group->set_interactable(false);
    group->set_blocksRaycasts(false);
    EXPECT_FALSE(group->get_interactable());
    EXPECT_FALSE(group->get_blocksRaycasts());

    RazezAraruz::Object::DestroyImmediate(group);
    scripting::Exception* raised = enginetests::CatchManaged([&] { group->get_alpha(); });
    EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.NullReferenceException");
}
} // namespace
} // namespace uitests
