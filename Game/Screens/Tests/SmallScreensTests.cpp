// The small screens: the bars' opening by frame time (overshoot landing on the target, nothing while
// hidden), the dialog's two events, the controller hint following the kit's last active controller
// while enabled, the icon panel's sprite and the plain screen's rect reset.

#include <gtest/gtest.h>

#include "Game/Screens/SmallScreens.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "InputKit/InputKit.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace screentests
{
// Drives the small screens through frames of chosen length and checks the state they end in.
// Holders are built inactive, given their component and fields, and then activated, so start-up
// finds the references in place. Controller changes reach the hint through the input kit.
// DialogProbe is a scripted listener that counts two events; its members come from one table
// included three times, to declare, define and register them.
struct DialogProbe : scripting::Object
{
    SCRIPTING_OBJECT(DialogProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/DialogProbe.members.inc"
};

inline void DialogProbe::OnA()
{
    ++m_A;
}
inline void DialogProbe::OnB()
{
    ++m_B;
}
} // namespace screentests

namespace screentests
{
#define SCRIPTING_MEMBERS_DEFINE DialogProbe
#include "Game/Screens/Tests/DialogProbe.members.inc"
} // namespace screentests

SCRIPTING_CLASS(screentests::DialogProbe, "ScreensFixture", "DialogProbe", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/DialogProbe.members.inc"
}

namespace screentests
{
namespace
{
using RazezAraruz::Vector3;

class SmallScreensTest : public ScreenTest
{
protected:
    // Returns bars that have been through start-up. Both bar transforms are assigned while the
    // holder is inactive, since activating it first would wake the component with no bars to
    // scale. The frame at the end lets start-up finish before a caller looks.
    Game::BarsScreen* NewBars()
    {
        GameObject* holder = Rect("Bars");
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* bars = AddScriptTo<Game::BarsScreen>(holder);
        bars->m_TopBar = Rect("Top", holder)->get_transform();
        bars->m_BottomBar = Rect("Bottom", holder)->get_transform();
        holder->SetActive(true);
        RunFrame(uitests::kFrameStep);
        return bars;
    }
    static float TopScale(Game::BarsScreen* bars) { return bars->m_TopBar->get_localScale().y; }
    // Hands the kit one input frame that reports the change, then runs an engine frame, so
    // listeners have reacted by the time the caller checks.
    void Controller(inputkit::ControllerType type)
    {
        inputkit::FrameInput frame;
        frame.controllerChanged = true;
        frame.controller = {type, 1};
        inputkit::GetKit().BeginFrame(frame);
        RunFrame(uitests::kFrameStep);
    }
};

TEST_F(SmallScreensTest, BarsMoveAtTwoPerSecondAndLandOnTheirTarget)
{
    Game::BarsScreen* bars = NewBars();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(TopScale(bars), 0.0f) << "closed at the start";
    EXPECT_FALSE(bars->get_IsVisible()) << "hidden at the start";
    bars->Show(true, true);
    struct Case
    {
        float from;
        bool open;
        double seconds;
        float expected;
    };
    const Case cases[] = {
        {0.9f, true, 0.1, 1.0f},   // 0.9 + 0.2 overshoots: exactly 1
        {0.0f, true, 0.1, 0.2f},   // two per second
        {1.0f, false, 0.25, 0.5f}, // closing
        {0.1f, false, 0.1, 0.0f},  // below 0: exactly 0
    };
    for (const Case& c : cases)
    {
        // Writing m_Current directly makes a case independent of where the previous one ended. The
        // third case then goes 1 - 2 * 0.25 = 0.5.
        bars->m_Current = c.from;
        c.open ? bars->Open() : bars->Close();
        RunFrame(c.seconds);
        EXPECT_FLOAT_EQ(bars->get_Current(), c.expected) << c.from << (c.open ? " opening" : " closing");
        EXPECT_FLOAT_EQ(TopScale(bars), c.expected);
        EXPECT_FLOAT_EQ(bars->m_BottomBar->get_localScale().y, c.expected);
    }
    // Hidden bars do not move.
    bars->Hide(true, false);
    // The last case left the value at 0, so visible bars would reach 0.2 in this frame; staying at
    // 0 shows that being hidden blocks the movement.
    bars->Open();
    RunFrame(0.1);
    EXPECT_EQ(bars->get_Current(), 0.0f);
    // No frame runs before the next check, so SetOpenNow has to write the scale itself, even while
    // the bars are hidden.
    bars->SetOpenNow(true);
    EXPECT_EQ(TopScale(bars), 1.0f);
}

TEST_F(SmallScreensTest, TheDialogRaisesOneEventPerButtonAndTheHintFollowsTheController)
{
    auto* dialog = Panel<Game::DialogScreen>("Dialog");
    dialog->m_ButtonA = ButtonOf<Game::MenuButton>("A", dialog->get_gameObject());
    dialog->m_ButtonB = ButtonOf<Game::MenuButton>("B", dialog->get_gameObject());
    RunFrame(uitests::kFrameStep);
    EXPECT_FALSE(dialog->get_IsVisible()) << "hidden at the start";
    auto* probe = static_cast<DialogProbe*>(scripting::ObjectNew(DialogProbe::ManagedClass()));
    dialog->get_OptionAChosen()->AddListener(Game::GameEvent::MakeListener<&DialogProbe::OnA>(probe));
    dialog->get_OptionBChosen()->AddListener(Game::GameEvent::MakeListener<&DialogProbe::OnB>(probe));
    // A is raised once and B twice so that the counts differ: swapped wiring would give 2 and 1
    // instead of 1 and 2.
    dialog->m_ButtonA->get_Clicked()->Raise();
    dialog->m_ButtonB->get_Clicked()->Raise();
    dialog->m_ButtonB->get_Clicked()->Raise();
    EXPECT_EQ(probe->m_A, 1);
    EXPECT_EQ(probe->m_B, 2);

    GameObject* holder = Rect("Hint");
    holder->SetActive(false);
    AddGroupTo(holder);
    auto* hint = AddScriptTo<Game::ControllerHint>(holder);
    hint->m_PointerHint = Rect("Pointer", holder);
    hint->m_GamepadHint = Rect("Pad", holder);
    // No frame follows before the checks, so the hint has to choose its object during activation.
    holder->SetActive(true);
    EXPECT_TRUE(hint->m_PointerHint->get_activeSelf()) << "the keyboard at the start";
    EXPECT_FALSE(hint->m_GamepadHint->get_activeSelf());
    Controller(inputkit::ControllerType::kGamepad);
    EXPECT_FALSE(hint->m_PointerHint->get_activeSelf());
    EXPECT_TRUE(hint->m_GamepadHint->get_activeSelf());
    Controller(inputkit::ControllerType::kMouse);
    EXPECT_TRUE(hint->m_PointerHint->get_activeSelf());

    // Disabled: it stops listening.
    holder->SetActive(false);
    EXPECT_EQ(hint->m_ListenerHandle, 0);
    // activeSelf is the object's own flag and ignores the inactive parent, so the pointer hint
    // would turn false here if the component still listened.
    Controller(inputkit::ControllerType::kGamepad);
    EXPECT_TRUE(hint->m_PointerHint->get_activeSelf());
}

TEST_F(SmallScreensTest, TheIconGetsItsSpriteAndThePlainResetKeepsTheScale)
{
    GameObject* holder = Rect("Icon");
    holder->SetActive(false);
    AddGroupTo(holder);
    // The image shares the icon's object and m_Image is left unset, so the panel has to find it by
    // itself.
    auto* image = AddScriptTo<RazezAraruz::UI::Image>(holder);
    auto* icon = AddScriptTo<Game::IconPanel>(holder);
    icon->m_Sprite =
        static_cast<RazezAraruz::Sprite*>(scripting::ObjectNew(RazezAraruz::Sprite::ManagedClass()));
    holder->SetActive(true);
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(icon->m_Image, image) << "its own image when none was set";
    EXPECT_EQ(image->get_sprite(), icon->m_Sprite);

    auto* panel = Panel<Game::MenuPanel>("Shared", nullptr, {300.0f, 200.0f});
    RectTransform* rect = RectOf(panel->get_gameObject());
    // Position and size start non-zero, so a reset that missed one would show. A scale of 2
    // likewise tells a kept scale from one put back to 1.
    rect->set_localPosition(Vector3{5.0f, 6.0f, 7.0f});
    rect->set_localScale(Vector3{2.0f, 2.0f, 2.0f});
    Game::PlainScreen::ResetRectPosition(panel);
    EXPECT_EQ(rect->get_localPosition().x, 0.0f);
    EXPECT_EQ(rect->get_localPosition().z, 0.0f);
    EXPECT_EQ(rect->get_sizeDelta().x, 0.0f);
    EXPECT_EQ(rect->get_localScale().x, 2.0f) << "the scale is kept";
    Game::PlainScreen::ResetRectPosition(nullptr);
}
} // namespace
} // namespace screentests
