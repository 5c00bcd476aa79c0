// Style drawing's decisions: the state record a control draws with (hover, focus, active, on, a
// disabled GUI, missing backgrounds), the flags of a control with an ID, the colours with the GUI
// disabled, and where the image and text of a content go (fitting, alignments, the gap beside an
// image, the content offset).
#include "Modules/IMGUI/GUIStyle.h"

#include <gtest/gtest.h>

#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"

namespace
{
using S = GUIStyleStateIndex;

// Each test gets a fresh engine setup: object tables, registered classes, a null graphics device,
// the GUI state of display 0 and one 4 x 4 texture. That single texture stands in for every
// background, so the tests tell whether a state has a background, not which image it shows.
class GUIStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables must exist before classes register, and InitializeAllRuntimeTypes runs after
        // the last registration, because the Texture2D below is produced from its runtime type. A
        // failed ASSERT leaves SetUp at once, so later steps never run on a half-built base.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        InitializeAllRuntimeTypes();
        SetGfxDevice(&device);
        ASSERT_TRUE(CreateGUIStates());
        state = GetGUIStateForDisplay(0);
        background = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(),
                                                                   0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(background->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    }
    void TearDown() override
    {
        // Teardown runs against the setup order: the texture is deleted while the device and
        // object tables still exist, and the global device pointer is cleared before the device, a
        // member of this fixture, is destroyed.
        DestroyGUIStates();
        DeleteObjectInternal(background);
        SetGfxDevice(nullptr);
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    // States left out of the list keep their default background, which is how a test builds a
    // style with missing images.
    void Give(GUIStyleValues& style, std::initializer_list<S> states)
    {
        for (S s : states)
            style.m_States[size_t(s)].m_Background.SetInstanceID(background->GetInstanceID());
    }
    GfxDeviceNull device;
    GUIState* state = nullptr;
    Texture2D* background = nullptr;
};

TEST_F(GUIStyleTest, TheStateFollowsTheFlagsAndTheBackgroundsThereAre)
{
    GUIStyleValues all;
    Give(all, {S::kNormal, S::kHover, S::kActive, S::kFocused, S::kOnNormal, S::kOnHover, S::kOnActive,
               S::kOnFocused});
    GUIStyleValues hoverOnly;
    Give(hoverOnly, {S::kNormal, S::kHover});
    GUIStyleValues none;
    GUIStyleValues offOnly;
    Give(offOnly, {S::kNormal, S::kHover});
    // Active beats focus and focus beats hover, but active counts only together with hover. Focus
    // without a focused image falls back to hover even with the mouse elsewhere. Disabling drops
    // hover, active and focus yet keeps on, and an on control whose style has no on images ends at
    // normal, not at the off hover image.
    const struct
    {
        const char* what;
        const GUIStyleValues* style;
        bool hover, active, on, focus, enabled;
        S expected;
    } cases[] = {
        {"plain", &all, false, false, false, false, true, S::kNormal},
        {"hover", &all, true, false, false, false, true, S::kHover},
        {"focus wins over hover", &all, true, false, false, true, true, S::kFocused},
        {"focus without a focused background hovers", &hoverOnly, false, false, false, true, true, S::kHover},
        {"active needs hover", &all, false, true, false, false, true, S::kNormal},
        {"hover and active", &all, true, true, false, true, true, S::kActive},
        {"disabled", &all, true, true, false, true, false, S::kNormal},
        {"on", &all, false, false, true, false, true, S::kOnNormal},
        {"on and hover", &all, true, false, true, false, true, S::kOnHover},
        {"on, hover and active", &all, true, true, true, false, true, S::kOnActive},
        {"on and disabled", &all, true, false, true, false, false, S::kOnNormal},
        {"on without on backgrounds", &offOnly, true, false, true, false, true, S::kNormal},
        {"no backgrounds at all", &none, true, true, true, true, true, S::kNormal},
    };
    for (const auto& c : cases)
    {
        // The enabled flag is read from the GUI state, not passed as an argument, so each row has
        // to set it before the call.
        state->m_Enabled = c.enabled;
        EXPECT_EQ(GetStyleState(*c.style, *state, c.hover, c.active, c.on, c.focus), c.expected) << c.what;
    }
}

TEST_F(GUIStyleTest, AControlHoversOnlyWhenTheMouseIsOverItAndNothingElseIsHot)
{
    const Rectf rect(10, 10, 20, 20);
    // The rect spans 10 to 30 on both axes, so x = 15 is inside and x = 35 outside. The control
    // asked about has ID 5; with 9 hot it loses hover, though the mouse still counts as used.
    // Keyboard focus ignores the mouse but needs the show flag.
    const struct
    {
        Vector2f mouse;
        int32_t hot;
        int32_t keyboard;
        bool show;
        bool hover, active, focus, mouseUsed;
    } cases[] = {
        {{15, 15}, 0, 0, true, true, false, false, true},
        {{15, 15}, 5, 0, true, true, true, false, true},
        {{15, 15}, 9, 0, true, false, false, false, true},
        {{35, 15}, 5, 0, true, false, false, false, false},
        {{35, 15}, 0, 5, true, false, false, true, false},
        {{35, 15}, 0, 5, false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        GUIEvent event(0);
        event.type = kGUIEventRepaint;
        event.mousePosition = c.mouse;
        state->SetEvent(event);
        // The clip state starts from the event just stored in the GUI state, so SetEvent comes
        // first; EndOnGUI closes the pair before the next row begins.
        state->GetClipState().BeginOnGUI(state->GetEvent());
        state->GetShared().hotControl = c.hot;
        state->SetKeyboardControl(c.keyboard);
        state->SetShowKeyboardControl(c.show);
        // Cleared by hand for each row: the third row leaves it true, and the fourth expects
        // false.
        state->m_CanvasGUIState.m_IsMouseUsed = false;
        const GUIControlDrawFlags flags = GetGUIControlDrawFlags(*state, rect, 5);
        EXPECT_EQ(flags.isHover, c.hover) << c.hot;
        EXPECT_EQ(flags.isActive, c.active) << c.hot;
        EXPECT_EQ(flags.hasKeyboardFocus, c.focus) << c.keyboard;
        EXPECT_EQ(state->m_CanvasGUIState.m_IsMouseUsed, c.mouseUsed) << c.hot;
        state->GetClipState().EndOnGUI(state->GetEvent());
    }
}

TEST_F(GUIStyleTest, ADisabledGUIDrawsAtHalfAlpha)
{
    // The global colour multiplies each tint per channel: background red is 1 x 0.5 and alpha 0.8
    // x 1. Disabling halves alpha alone, giving 0.4 for the background and 0.8 x 0.5 / 2 = 0.2 for
    // the content.
    state->m_Color = ColorRGBAf(1.0f, 0.5f, 1.0f, 0.8f);
    state->m_BackgroundColor = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
    state->m_ContentColor = ColorRGBAf(1.0f, 1.0f, 0.25f, 0.5f);
    const ColorRGBAf background = GUIStyleBackgroundColor(*state);
    EXPECT_FLOAT_EQ(background.r, 0.5f);
    EXPECT_FLOAT_EQ(background.g, 0.5f);
    EXPECT_FLOAT_EQ(background.a, 0.8f);
    state->m_Enabled = false;
    EXPECT_FLOAT_EQ(GUIStyleBackgroundColor(*state).a, 0.4f);
    const ColorRGBAf content = GUIStyleContentColor(*state);
    EXPECT_FLOAT_EQ(content.b, 0.25f);
    EXPECT_FLOAT_EQ(content.a, 0.2f);
}

// Needs no fixture, since the layout works on plain values.
TEST(GUIContentLayout, ImagesFitAndBlocksAlign)
{
    const Rectf c(10, 20, 100, 40);
    // The content rect covers x 10 to 110 and y 20 to 60. Middle centre puts a 20 x 10 image at 10
    // + 80 / 2 = 50 and 20 + 30 / 2 = 35. In the shrunk row, text 60 wide leaves 40, so the 80 x
    // 20 image becomes 40 x 10, is centred on the 16-high text at y = 23, and the text starts at
    // 10 + 40 + 1 = 51. The offset row ends at 110 - 30 + 2 = 82 and 60 - 16 - 3 = 41.
    const struct
    {
        const char* what;
        Vector2f image;
        Vector2f text;
        int32_t position;
        int32_t alignment;
        Vector2f offset;
        Rectf imageRect;
        Rectf textRect;
    } cases[] = {
        {"a 64 image alone in 40 high: 40", {64, 64}, {0, 0}, 2, 0, {0, 0}, {10, 20, 40, 40}, {}},
        {"alone, middle centre", {20, 10}, {0, 0}, 2, 4, {0, 0}, {50, 35, 20, 10}, {}},
        {"alone, lower right", {20, 10}, {0, 0}, 2, 8, {0, 0}, {90, 50, 20, 10}, {}},
        {"image left with the one-point gap",
         {10, 10},
         {30, 16},
         0,
         0,
         {0, 0},
         {10, 23, 10, 10},
         {21, 20, 30, 16}},
        {"image left shrunk to what the text leaves",
         {80, 20},
         {60, 16},
         0,
         0,
         {0, 0},
         {10, 23, 40, 10},
         {51, 20, 60, 16}},
        {"text only, lower right, offset", {10, 10}, {30, 16}, 3, 8, {2, -3}, {}, {82, 41, 30, 16}},
        {"image above text", {10, 10}, {30, 16}, 1, 1, {0, 0}, {55, 20, 10, 10}, {45, 30, 30, 16}},
        {"an unknown position places nothing", {10, 10}, {30, 16}, 5, 0, {0, 0}, {}, {}},
        {"an unknown alignment is the top left", {20, 10}, {0, 0}, 2, 12, {0, 0}, {10, 20, 20, 10}, {}},
    };
    for (const auto& k : cases)
    {
        // Both rects are compared in every row, so a part that is not drawn must come back as an
        // empty rect.
        const GUIContentLayout layout = LayoutContent(c, k.image, k.text, k.position, k.alignment, k.offset);
        EXPECT_EQ(layout.imageRect, k.imageRect) << k.what;
        EXPECT_EQ(layout.textRect, k.textRect) << k.what;
    }
    // A 64 x 64 image in a 16-high content rect becomes 16 x 16.
    EXPECT_EQ(
        LayoutContent(Rectf(0, 0, 100, 16), Vector2f(64, 64), Vector2f(0, 0), 2, 0, Vector2f(0, 0)).imageRect,
        Rectf(0, 0, 16, 16));
}
} // namespace
