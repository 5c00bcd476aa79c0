// Panels, screens and buttons on the virtual clock at 1/60 s: fades in and out with their events
// raised once, in the frame the alpha arrives; reversal; a duration of 0; immediate shows and hides;
// visibility; a restart; touches switched off at the start of a hide; a panel without its group and a
// button without its button; a tap through the scripted kit clicking a MenuButton; Hide dropping a
// screen's handlers; the click listener leaving with the button.

#include <gtest/gtest.h>

#include <string>

#include "Game/Core/GameAssembly.h"
#include "Game/Screens/MenuPanel.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

namespace screentests
{
namespace
{
[[maybe_unused]] const bool g_GameAssemblyAdded = enginetests::AddTestAssembly(Game::kGameImageName);

using Game::MenuButton;
using Game::MenuPanel;
using Game::MenuScreen;
using RazezAraruz::CanvasGroup;

// Counts the events it listens to; OnClicked hides m_Screen when one is set.
struct EventCounter : scripting::Object
{
    SCRIPTING_OBJECT(EventCounter, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/EventCounter.members.inc"
};

inline void EventCounter::Shown(MenuPanel*)
{
    ++m_Shown;
}
inline void EventCounter::Hidden(MenuPanel*)
{
    ++m_Hidden;
}
inline void EventCounter::Count()
{
    ++m_Calls;
}
inline void EventCounter::OnButton(MenuButton*)
{
    ++m_ButtonCalls;
}
inline void EventCounter::OnClicked()
{
    ++m_Calls;
    if (m_Screen != nullptr)
        m_Screen->Hide();
}

// A screen that starts hidden.
struct HiddenAtStartScreen : MenuScreen
{
    SCRIPTING_OBJECT(HiddenAtStartScreen, MenuScreen)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/HiddenAtStartScreen.members.inc"
};

inline bool HiddenAtStartScreen::ShowOnStartBody()
{
    return false;
}

// A button whose OnClick override counts and then calls the base.
struct CountingMenuButton : MenuButton
{
    SCRIPTING_OBJECT(CountingMenuButton, MenuButton)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/Tests/CountingMenuButton.members.inc"
};

inline void CountingMenuButton::OnClickBody()
{
    ++m_Overrides;
    MenuButton::OnClickBody();
}

class MenuPanelTest : public uitests::UITest
{
protected:
    template <class T = MenuPanel>
    T* NewPanel(const char* name, bool fade, float fadeIn = 1.0f, float fadeOut = 1.0f,
                RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* gameObject = NewObject(name, parent);
        if (AddGroupTo(gameObject) == nullptr)
            return nullptr;
        T* panel = AddScriptTo<T>(gameObject);
        if (panel != nullptr)
        {
            panel->set_FadeEnabled(fade);
            panel->SetFadeDurations(fadeIn, fadeOut);
        }
        return panel;
    }
    static EventCounter* NewCounter()
    {
        return static_cast<EventCounter*>(scripting::ObjectNew(EventCounter::ManagedClass()));
    }
    static EventCounter* Watch(MenuPanel* panel)
    {
        EventCounter* counter = NewCounter();
        panel->get_Shown()->AddListener(Game::PanelEvent::MakeListener<&EventCounter::Shown>(counter));
        panel->get_Hidden()->AddListener(Game::PanelEvent::MakeListener<&EventCounter::Hidden>(counter));
        return counter;
    }
    static float Alpha(MenuPanel* panel) { return panel->m_CanvasGroup->get_alpha(); }
};

TEST_F(MenuPanelTest, AFadingPanelFadesInFromZeroAtStartAndRaisesShownOnceOnArrival)
{
    MenuPanel* panel = NewPanel("Panel", true, 0.5f, 0.25f);
    ASSERT_NE(panel, nullptr);
    EventCounter* events = Watch(panel);

    // The first frame runs Start (alpha 0 at once, no event, then the fade toward 1) and one step.
    RunFrame(uitests::kFrameStep);
    EXPECT_NEAR(Alpha(panel), 1.0f / 30.0f, 1e-5f);
    EXPECT_EQ(panel->get_TargetAlpha(), 1.0f);
    EXPECT_TRUE(panel->get_IsVisible()) << "a panel in the middle of a fade counts as visible";
    EXPECT_TRUE(panel->m_CanvasGroup->get_blocksRaycasts()) << "touches from the first frame of the fade";
    const int frames = FramesUntil([&] { return events->m_Shown != 0; });
    EXPECT_GE(frames + 1, 30);
    EXPECT_LE(frames + 1, 31) << "0.5 s at 60 frames a second";
    EXPECT_EQ(Alpha(panel), 1.0f);
    RunFrames(10, uitests::kFrameStep);
    EXPECT_EQ(events->m_Shown, 1);
    EXPECT_EQ(events->m_Hidden, 0);

    // Fading out: touches stop at once, Hidden follows when the alpha reaches 0 (0.25 s).
    panel->Hide(false, true);
    EXPECT_FALSE(panel->m_CanvasGroup->get_blocksRaycasts());
    EXPECT_FALSE(panel->m_CanvasGroup->get_interactable());
    EXPECT_EQ(Alpha(panel), 1.0f);
    EXPECT_EQ(events->m_Hidden, 0);
    const int out = FramesUntil([&] { return events->m_Hidden != 0; });
    EXPECT_GE(out, 15);
    EXPECT_LE(out, 16);
    EXPECT_EQ(Alpha(panel), 0.0f);
    EXPECT_FALSE(panel->get_IsVisible());
    RunFrames(5, uitests::kFrameStep);
    EXPECT_EQ(events->m_Hidden, 1);
    EXPECT_EQ(events->m_Shown, 1);
}

TEST_F(MenuPanelTest, AReversedFadeRaisesOnlyTheEventOfItsNewDirection)
{
    MenuPanel* panel = NewPanel("Panel", true, 1.0f, 1.0f);
    ASSERT_NE(panel, nullptr);
    EventCounter* events = Watch(panel);
    RunFrames(30, uitests::kFrameStep);
    ASSERT_GT(Alpha(panel), 0.4f);
    ASSERT_LT(Alpha(panel), 0.6f);

    panel->Hide(false, true);
    const int frames = FramesUntil([&] { return events->m_Hidden != 0; });
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 31) << "the partial fade takes the same fraction of the duration";
    RunFrames(70, uitests::kFrameStep);
    EXPECT_EQ(events->m_Shown, 0);
    EXPECT_EQ(events->m_Hidden, 1);
    EXPECT_EQ(Alpha(panel), 0.0f);
}

TEST_F(MenuPanelTest, ImmediateAndZeroDurationChangesAndVisibility)
{
    MenuPanel* fading = NewPanel("Fading", true, 0.0f, 0.0f);
    MenuPanel* plain = NewPanel("Plain", false);
    ASSERT_TRUE(fading != nullptr && plain != nullptr);
    EventCounter* fadingEvents = Watch(fading);
    EventCounter* plainEvents = Watch(plain);

    // Start: a non-fading panel shows at once and raises Shown in Start; a fade of 0 s completes in
    // the first step, in the same frame.
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(plainEvents->m_Shown, 1);
    EXPECT_EQ(fadingEvents->m_Shown, 1);
    EXPECT_EQ(Alpha(fading), 1.0f);

    struct Case
    {
        const char* what;
        bool show, immediate, notify;
        int shown, hidden; // events raised by the call and the frame after it
        float alpha;
    };
    const Case cases[] = {
        {"Show(false, true) at alpha 1 while fading", true, false, true, 0, 0, 1.0f},
        {"Show(true, false)", true, true, false, 0, 0, 1.0f},
        {"Show(true, true) when already shown", true, true, true, 1, 0, 1.0f},
        {"Hide(true, false)", false, true, false, 0, 0, 0.0f},
        {"Hide(false, true) at alpha 0 while fading", false, false, true, 0, 0, 0.0f},
        {"Show(false, true) with a 0 s fade", true, false, true, 1, 0, 1.0f},
        {"Hide(false, true) with a 0 s fade", false, false, true, 0, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        const int shownBefore = fadingEvents->m_Shown;
        const int hiddenBefore = fadingEvents->m_Hidden;
        if (c.show)
            fading->Show(c.immediate, c.notify);
        else
            fading->Hide(c.immediate, c.notify);
        RunFrame(uitests::kFrameStep);
        EXPECT_EQ(fadingEvents->m_Shown - shownBefore, c.shown) << c.what;
        EXPECT_EQ(fadingEvents->m_Hidden - hiddenBefore, c.hidden) << c.what;
        EXPECT_EQ(Alpha(fading), c.alpha) << c.what;
    }

    plain->Hide(false, true);
    EXPECT_EQ(plainEvents->m_Hidden, 1) << "a non-fading panel hides at once";
    plain->SetAlpha(0.001f);
    EXPECT_TRUE(plain->get_IsVisible());
    plain->SetAlpha(0.0f);
    EXPECT_FALSE(plain->get_IsVisible());
    plain->SetVisible(true, false);
    EXPECT_EQ(Alpha(plain), 1.0f);
    EXPECT_EQ(plainEvents->m_Shown, 2);
}

TEST_F(MenuPanelTest, StartingAgainSnapsAShownFadingPanelToZeroAndFadesInOnceMore)
{
    MenuPanel* panel = NewPanel("Panel", true, 0.25f, 0.25f);
    ASSERT_NE(panel, nullptr);
    EventCounter* events = Watch(panel);
    ASSERT_GT(FramesUntil([&] { return events->m_Shown == 1; }), 0);

    panel->Start();
    EXPECT_EQ(Alpha(panel), 0.0f);
    EXPECT_EQ(events->m_Hidden, 0) << "the snap raises nothing";
    const int frames = FramesUntil([&] { return events->m_Shown == 2; });
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 16);

    // A screen that starts hidden fades out from what the scene gave it, with Hidden at the end.
    auto* screen = NewPanel<HiddenAtStartScreen>("Hidden", true, 0.25f, 0.25f);
    ASSERT_NE(screen, nullptr);
    EventCounter* screenEvents = Watch(screen);
    EXPECT_GT(FramesUntil([&] { return screenEvents->m_Hidden == 1; }), 10);
    EXPECT_EQ(screenEvents->m_Shown, 0);
    EXPECT_FALSE(screen->get_IsVisible());
}

TEST_F(MenuPanelTest, APanelWithoutAGroupOrAButtonWithoutAButtonLogsOnceAndDoesNothing)
{
    LogCapture log;
    auto* panel = AddScriptTo<MenuPanel>(NewObject("Bare"));
    ASSERT_NE(panel, nullptr);
    EventCounter* events = Watch(panel);
    RunFrames(3, uitests::kFrameStep);
    panel->Show(true, true);
    panel->Hide(true, true);
    panel->Reinit();
    EXPECT_EQ(events->m_Shown + events->m_Hidden, 0);
    EXPECT_FALSE(panel->get_IsVisible());
    EXPECT_EQ(log.Count("'Bare' has no CanvasGroup"), 1u);

    RazezAraruz::GameObject* gameObject = NewObject("NoButton");
    AddGroupTo(gameObject);
    auto* button = AddScriptTo<MenuButton>(gameObject);
    ASSERT_NE(button, nullptr);
    RunFrames(2, uitests::kFrameStep);
    EXPECT_EQ(log.Count("'NoButton' has no Button"), 1u);
    EXPECT_EQ(button->get_Button(), nullptr);
    button->SetInteractable(false);
}

// A canvas "Canvas" with an event system and a fading screen "Canvas/Menu" holding a MenuButton
// "Canvas/Menu/Play"; the raycaster answers the button everywhere.
class MenuSceneTest : public MenuPanelTest
{
protected:
    void Build()
    {
        RazezAraruz::GameObject* canvas = NewObject("Canvas");
        system = NewEventSystem();
        screen = NewPanel<MenuScreen>("Menu", true, 0.25f, 0.25f, canvas);
        RazezAraruz::GameObject* play =
            NewObject("Play", screen != nullptr ? screen->get_gameObject() : nullptr);
        AddGroupTo(play);
        button = AddScriptTo<RazezAraruz::UI::Button>(play);
        menuButton = AddScriptTo<MenuButton>(play);
        AimAt(play);
    }
    EventCounter* WatchButton()
    {
        EventCounter* counter = NewCounter();
        for (Game::GameEvent* event :
             {menuButton->get_Clicked(), menuButton->get_Pressed(), menuButton->get_Released()})
            event->AddListener(Game::GameEvent::MakeListener<&EventCounter::Count>(counter));
        for (Game::ButtonEvent* event :
             {menuButton->get_ButtonEventA(), menuButton->get_ButtonEventB(), menuButton->get_ButtonEventC()})
            event->AddListener(Game::ButtonEvent::MakeListener<&EventCounter::OnButton>(counter));
        return counter;
    }

    // Managed objects on the stack of the test body only: these live in the fixture, which the
    // collector does not scan, so each test keeps them in locals too (Build's callers).
    RazezAraruz::EventSystems::EventSystem* system = nullptr;
    MenuScreen* screen = nullptr;
    RazezAraruz::UI::Button* button = nullptr;
    MenuButton* menuButton = nullptr;
};

// One run through a menu scene (fades, a tap, a hide) before the first test, so first-use state of
// the engine, the runtime and the fixture classes is in every test's baseline.
class MenuWarmUp : public uitests::WarmUpRun<MenuSceneTest>
{
protected:
    void Exercise() override
    {
        Build();
        MenuScreen* menu = screen;
        MenuButton* play = menuButton;
        if (menu == nullptr || play == nullptr)
            return;
        EventCounter* events = Watch(menu);
        WatchButton();
        EventCounter* hider = NewCounter();
        hider->m_Screen = menu;
        menu->get_Subscriptions()->SubscribeMethod<&EventCounter::OnClicked>(play->get_Clicked(), hider);
        FramesUntil([&] { return events->m_Shown == 1; });
        Tap(1.0f, 1.0f);
        FramesUntil([&] { return events->m_Hidden == 1; });
        menu->Show(true, true);
        menu->Start();
        RunFrames(2, uitests::kFrameStep);
        RazezAraruz::Object::DestroyImmediate(play);
    }
};
void WarmUpMenu()
{
    MenuWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_MenuWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpMenu);

TEST_F(MenuSceneTest, ATapThroughTheKitClicksTheButtonAndTheFadingScreenShowsAndHides)
{
    Build();
    MenuScreen* menu = screen;
    MenuButton* play = menuButton;
    ASSERT_TRUE(system != nullptr && menu != nullptr && button != nullptr && play != nullptr);
    EventCounter* screenEvents = Watch(menu);
    EventCounter* buttonEvents = WatchButton();
    EventCounter* hider = NewCounter();
    hider->m_Screen = menu;
    menu->get_Subscriptions()->SubscribeMethod<&EventCounter::OnClicked>(play->get_Clicked(), hider);

    ASSERT_GT(FramesUntil([&] { return screenEvents->m_Shown == 1; }), 10) << "the screen fades in";

    InputFrame(true, 30.0f, 40.0f);
    EXPECT_TRUE(play->get_IsPressed());
    EXPECT_EQ(buttonEvents->m_Calls, 1) << "Pressed";
    InputFrame(false, 30.0f, 40.0f);
    EXPECT_FALSE(play->get_IsPressed());
    EXPECT_EQ(buttonEvents->m_Calls, 3) << "Pressed, Released, Clicked";
    EXPECT_EQ(buttonEvents->m_ButtonCalls, 3) << "enter, selection, exit";
    EXPECT_EQ(hider->m_Calls, 1);

    // The click hid the screen: its subscriptions are gone, touches stop at once, Hidden on arrival.
    EXPECT_EQ(menu->get_Subscriptions()->get_Count(), 0);
    EXPECT_FALSE(menu->m_CanvasGroup->get_blocksRaycasts());
    EXPECT_GT(FramesUntil([&] { return screenEvents->m_Hidden == 1; }), 10);
    Tap(30.0f, 40.0f);
    EXPECT_EQ(buttonEvents->m_Calls, 3) << "a hidden screen takes no touches";
    EXPECT_EQ(hider->m_Calls, 1);

    // Shown again, a tap clicks again, but the dropped handler stays dropped.
    menu->Show(true, true);
    Tap(30.0f, 40.0f);
    EXPECT_EQ(buttonEvents->m_Calls, 6);
    EXPECT_EQ(hider->m_Calls, 1);
}

TEST_F(MenuSceneTest, HideWithoutArgumentsDropsTheScreensHandlersAndTheDirectFormKeepsThem)
{
    Build();
    MenuScreen* menu = screen;
    MenuButton* play = menuButton;
    ASSERT_TRUE(menu != nullptr && play != nullptr);
    EventCounter* counter = NewCounter();
    menu->get_Subscriptions()->SubscribeMethod<&EventCounter::Count>(play->get_Pressed(), counter);
    menu->get_Subscriptions()->SubscribeMethod<&EventCounter::OnButton>(play->get_ButtonEventA(), counter);

    menu->Hide(false, true);
    play->get_Pressed()->Raise();
    play->get_ButtonEventA()->Raise(play);
    EXPECT_EQ(counter->m_Calls + counter->m_ButtonCalls, 2) << "Hide(immediate, notify) leaves them";

    menu->Hide();
    play->get_Pressed()->Raise();
    play->get_ButtonEventA()->Raise(play);
    EXPECT_EQ(counter->m_Calls + counter->m_ButtonCalls, 2);
    EXPECT_EQ(play->get_Pressed()->get_ListenerCount(), 0);
}

TEST_F(MenuSceneTest, TheClickListenerLeavesWithTheButtonAndOverridesReceiveTheClicks)
{
    Build();
    MenuButton* play = menuButton;
    RazezAraruz::UI::Button* uiButton = button;
    ASSERT_TRUE(play != nullptr && uiButton != nullptr);
    EventCounter* counter = WatchButton();
    uiButton->get_onClick()->Invoke();
    EXPECT_EQ(counter->m_Calls, 1);

    play->SetInteractable(false);
    EXPECT_FALSE(uiButton->get_interactable());
    uiButton->HandleSubmit(nullptr);
    EXPECT_EQ(counter->m_Calls, 1) << "a non-interactable button does not click";
    play->SetInteractable(true);

    auto runtimeCalls = [&] { return uiButton->get_onClick()->m_Calls->m_RuntimeCalls->m_Size; };
    EXPECT_EQ(runtimeCalls(), 1);
    RazezAraruz::Object::DestroyImmediate(play);
    EXPECT_EQ(runtimeCalls(), 0) << "the destroyed button's listener is removed";
    uiButton->get_onClick()->Invoke();
    EXPECT_EQ(counter->m_Calls, 1);

    // The listener dispatches virtually: an override of OnClick receives the clicks.
    RazezAraruz::GameObject* gameObject = NewObject("Counting");
    AddGroupTo(gameObject);
    auto* other = AddScriptTo<RazezAraruz::UI::Button>(gameObject);
    auto* counting = AddScriptTo<CountingMenuButton>(gameObject);
    ASSERT_TRUE(other != nullptr && counting != nullptr);
    EventCounter* clicks = NewCounter();
    counting->get_Clicked()->AddListener(Game::GameEvent::MakeListener<&EventCounter::Count>(clicks));
    other->get_onClick()->Invoke();
    EXPECT_EQ(counting->m_Overrides, 1);
    EXPECT_EQ(clicks->m_Calls, 1);
}
} // namespace
} // namespace screentests

using screentests::EventCounter;
using screentests::HiddenAtStartScreen;

namespace screentests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE EventCounter
#include "Game/Screens/Tests/EventCounter.members.inc"
} // namespace
} // namespace screentests

SCRIPTING_CLASS(EventCounter, "ScreensFixture", "EventCounter", enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/EventCounter.members.inc"
}

namespace screentests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE CountingMenuButton
#include "Game/Screens/Tests/CountingMenuButton.members.inc"
} // namespace
} // namespace screentests

SCRIPTING_CLASS(screentests::CountingMenuButton, "ScreensFixture", "CountingMenuButton",
                enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/CountingMenuButton.members.inc"
}

namespace screentests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE HiddenAtStartScreen
#include "Game/Screens/Tests/HiddenAtStartScreen.members.inc"
} // namespace
} // namespace screentests

SCRIPTING_CLASS(HiddenAtStartScreen, "ScreensFixture", "HiddenAtStartScreen",
                enginetests::kExportTestAssembly)
{
    using namespace screentests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/Tests/HiddenAtStartScreen.members.inc"
}
