// Screen layouts: the reference resolution by device class and flag, panels hidden last added
// first when the layout ends, the transition layout's back (ignored while a wipe runs) and level
// choice (the palette's colour or the default), and a gameplay layout missing a panel the states
// require (logged once per state, the level still played).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Flow/Tests/LevelSceneSupport.h"
#include "Game/Screens/CreditsScreen.h"
#include "Game/Screens/TransitionScreen.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"
#include "PlatformDependent/iPhonePlayer/DeviceProfile.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace flowtests
{
// Records the names of the panels whose Hidden it hears, in order; counts plain events.
struct PanelLog : scripting::Object
{
    SCRIPTING_OBJECT(PanelLog, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/PanelLog.members.inc"
    static std::vector<std::string>& Names()
    {
        static std::vector<std::string> names;
        return names;
    }
};

inline void PanelLog::OnPanel(Game::MenuPanel* panel)
{
    Names().push_back(Game::Utf8Of(panel->get_gameObject()->get_name()));
}
inline void PanelLog::Count()
{
    ++m_Calls;
}
inline void PanelLog::OnLevel(Game::LevelData*)
{
    ++m_Calls;
}
} // namespace flowtests

namespace flowtests
{
#define SCRIPTING_MEMBERS_DEFINE PanelLog
#include "Game/Flow/Tests/PanelLog.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::PanelLog, "FlowFixture", "PanelLog", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/PanelLog.members.inc"
}

namespace flowtests
{
namespace
{
PanelLog* NewPanelLog()
{
    return static_cast<PanelLog*>(scripting::ObjectNew(PanelLog::ManagedClass()));
}

class ScreenLayoutTest : public LevelSceneTest
{
protected:
    void TearDown() override
    {
        ResetHostDeviceProfile();
        std::vector<std::string>().swap(PanelLog::Names());
        LevelSceneTest::TearDown();
    }
    Game::TransitionScreen* NewTransition(GameObject* parent)
    {
        auto* screen = Panel<Game::TransitionScreen>("Transition", parent);
        screen->m_Circle = GraphicOf<RazezAraruz::UI::Image>("Circle", screen->get_gameObject());
        return screen;
    }
    static RazezAraruz::Color CircleColour(Game::TransitionScreen* screen)
    {
        return screen->m_Circle->get_color();
    }
};

TEST_F(ScreenLayoutTest, TheReferenceResolutionFollowsTheFlagAndTheDevice)
{
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    GameObject* canvas = Rect("Canvas");
    auto* scaler = AddScriptTo<RazezAraruz::UI::CanvasScaler>(canvas);
    auto* layout = AddScriptTo<Game::ScreenLayout>(NewObject("Layout"));
    layout->m_CanvasScaler = scaler;
    struct Case
    {
        bool landscapeFlag;
        DeviceProfileKind device;
        float width, height;
    };
    const Case cases[] = {
        {false, DeviceProfileKind::kPhone, 1080.0f, 1920.0f},
        {false, DeviceProfileKind::kTablet, 1080.0f, 1920.0f},
        {true, DeviceProfileKind::kTablet, 1550.0f, 1200.0f},
        {true, DeviceProfileKind::kPhone, 1920.0f,
         1080.0f}, // a landscape flag the device test does not share
    };
    for (const Case& c : cases)
    {
        SetHostDeviceProfile(c.device);
        root->m_IsLandscapeDevice = c.landscapeFlag;
        layout->ApplyLayout();
        const RazezAraruz::Vector2 size = scaler->get_referenceResolution();
        EXPECT_EQ(size.x, c.width) << c.landscapeFlag << " " << static_cast<int>(c.device);
        EXPECT_EQ(size.y, c.height) << c.landscapeFlag << " " << static_cast<int>(c.device);
        EXPECT_TRUE(canvas->get_activeSelf()) << "switched off and on again";
    }
    layout->m_CanvasScaler = nullptr;
    layout->ApplyLayout(true); // nothing to lay out
}

TEST_F(ScreenLayoutTest, EndingTheLayoutHidesItsPanelsLastAddedFirst)
{
    auto* layout = AddScriptTo<Game::ScreenLayout>(NewObject("Layout"));
    PanelLog* log = NewPanelLog();
    for (const char* name : {"First", "Second", "Third"})
    {
        auto* panel = Panel<Game::MenuPanel>(name);
        panel->get_Hidden()->AddListener(Game::PanelEvent::MakeListener<&PanelLog::OnPanel>(log));
        layout->AddChild(panel);
        EXPECT_TRUE(panel->get_IsVisible()) << name << ": started as it is added";
    }
    layout->AddChild(nullptr);
    EXPECT_EQ(layout->get_Children()->GetCount(), 3);
    layout->Begin();
    layout->End();
    EXPECT_EQ(PanelLog::Names(), (std::vector<std::string>{"Third", "Second", "First"}));
    EXPECT_EQ(layout->get_Children()->GetCount(), 0);
}

TEST_F(ScreenLayoutTest, BackIsIgnoredWhileAWipeRunsAndALevelChoiceTakesItsPalette)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    GameObject* ui = Rect("Interface");
    auto* layout = AddScriptTo<Game::TransitionLayout>(NewObject("Layout"));
    layout->m_TransitionPanel = NewTransition(ui);
    layout->Begin();
    PanelLog* backs = NewPanelLog();
    layout->get_BackChosen()->AddListener(Game::GameEvent::MakeListener<&PanelLog::Count>(backs));
    ASSERT_TRUE(layout->m_TransitionPanel->get_IsRunning()) << "the opening wipe runs at the start";
    Press({Game::GameInput::kCancel});
    EXPECT_TRUE(layout->m_TransitionPanel->get_IsRunning());
    ASSERT_GE(FramesUntil([&] { return !layout->m_TransitionPanel->get_IsRunning(); }, 200), 0);
    EXPECT_EQ(backs->m_Calls, 0) << "back during the wipe did nothing";

    Press({Game::GameInput::kCancel});
    EXPECT_EQ(LastSound(), Game::TransitionLayout::kBackSound);
    ASSERT_GE(FramesUntil([&] { return backs->m_Calls > 0; }, 200), 0);
    RunFrames(30, uitests::kFrameStep);
    EXPECT_EQ(backs->m_Calls, 1) << "BackChosen comes once, when the closing wipe ends";

    // A level without a palette takes the default colour; one with a palette its main colour.
    PanelLog* chosen = NewPanelLog();
    layout->get_LevelChosen()->AddListener(
        Game::GameEventOf<Game::LevelData*>::MakeListener<&PanelLog::OnLevel>(chosen));
    layout->ChooseLevel(nullptr);
    Game::LevelData* plain = NewLevel("Plain");
    layout->ChooseLevel(plain);
    RunFrame(uitests::kFrameStep);
    const RazezAraruz::Color fallback = Game::TransitionLayout::DefaultTransitionColour();
    EXPECT_EQ(CircleColour(layout->m_TransitionPanel).g, fallback.g);
    EXPECT_EQ(CircleColour(layout->m_TransitionPanel).r, fallback.r);
    ASSERT_GE(FramesUntil([&] { return chosen->m_Calls > 0; }, 200), 0);
    EXPECT_EQ(layout->get_ChosenLevel(), plain);

    Game::LevelData* coloured = NewLevel("Coloured");
    coloured->m_WorldPalette = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldPalette>();
    Track(coloured->m_WorldPalette);
    coloured->m_WorldPalette->m_BaseColor = RazezAraruz::Color{0.25f, 0.5f, 0.75f, 1.0f};
    layout->ChooseLevel(coloured);
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(CircleColour(layout->m_TransitionPanel).b, 0.75f);
    EXPECT_EQ(CircleColour(layout->m_TransitionPanel).g, 0.5f);
}

// The end scene's layout begins while the scene loads: it starts and shows its main panel (the
// credits, a screen that does not show on start), and the engine then gives the panel its own Start,
// which hides it again. The layout shows it again in its first frame, so the credits stay up; a
// layout that never began shows nothing.
TEST_F(ScreenLayoutTest, TheMainPanelHiddenByItsOwnStartIsShownInTheLayoutsFirstFrame)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    GameObject* ui = Rect("Interface");
    auto* credits = Panel<Game::CreditsScreen>("Credits", ui);
    auto* idle = Panel<Game::CreditsScreen>("Idle", ui);
    ASSERT_TRUE(credits != nullptr && idle != nullptr);
    auto* layout = AddScriptTo<Game::TransitionLayout>(NewObject("Layout"));
    layout->m_MainPanel = credits;
    auto* unbegun = AddScriptTo<Game::TransitionLayout>(NewObject("Unbegun"));
    unbegun->m_MainPanel = idle;
    layout->Begin();
    EXPECT_EQ(credits->get_TargetAlpha(), 1.0f) << "shown by Begin";
    credits->Start(); // as the engine's own Start message does after the load
    ASSERT_EQ(credits->get_TargetAlpha(), 0.0f) << "the fixture must show the panel hidden by its Start";
    idle->Start();
    RunFrames(3, uitests::kFrameStep);
    EXPECT_EQ(credits->get_TargetAlpha(), 1.0f);
    EXPECT_TRUE(credits->get_IsVisible()) << "the credits are up after the layout's first frame";
    EXPECT_FALSE(idle->get_IsVisible()) << "a layout that did not begin shows nothing";
    credits->Hide(true, true);
    RunFrames(3, uitests::kFrameStep);
    EXPECT_FALSE(credits->get_IsVisible()) << "only the first frame shows it again";
}

// A layout starts its panels as the scene loads; the flow then shows or hides some of them (the
// menu enters its level select and plays its reveal) before the engine gives each panel its own
// Start, which shows or hides it by ShowOnStart alone. In its next frame the layout gives each panel
// the flow's last target again; a panel the flow left alone keeps what its Start did, and a change
// after that first frame is not undone.
TEST_F(ScreenLayoutTest, TheEnginesStartAfterTheLayoutsKeepsWhatTheFlowShowedOrHid)
{
    ASSERT_NE(NewGameRoot(), nullptr);
    GameObject* ui = Rect("Interface");
    auto* layout = AddScriptTo<Game::ScreenLayout>(NewObject("Layout"));
    struct Case
    {
        const char* name;
        bool showsOnStart; // a plain panel shows on start, a transition screen does not
        int flow;          // +1 shown by the flow after the layout's start, -1 hidden, 0 left alone
        bool visible;      // after the layout's next frame
    };
    const Case cases[] = {
        {"ShownByTheFlow", false, +1, true},
        {"HiddenByTheFlow", true, -1, false},
        {"LeftHidden", false, 0, false},
        {"LeftShown", true, 0, true},
    };
    std::vector<Game::MenuPanel*> panels;
    for (const Case& c : cases)
    {
        Game::MenuPanel* panel = c.showsOnStart
                                     ? static_cast<Game::MenuPanel*>(Panel<Game::MenuPanel>(c.name, ui))
                                     : Panel<Game::TransitionScreen>(c.name, ui);
        ASSERT_NE(panel, nullptr) << c.name;
        layout->AddChild(panel);
        EXPECT_EQ(panel->get_IsVisible(), c.showsOnStart) << c.name << ": started by the layout";
        panels.push_back(panel);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        if (cases[i].flow > 0)
            panels[i]->Show(false, true);
        else if (cases[i].flow < 0)
            panels[i]->Hide(false, true);
        panels[i]->Start(); // as the engine's own Start message does after the load
    }
    ASSERT_FALSE(panels[0]->get_IsVisible()) << "the fixture must show the engine's Start undoing the flow";
    RunFrames(2, uitests::kFrameStep);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(panels[i]->get_IsVisible(), cases[i].visible) << cases[i].name;
    panels[0]->Hide(true, true);
    RunFrames(2, uitests::kFrameStep);
    EXPECT_FALSE(panels[0]->get_IsVisible()) << "only the first frame restores the flow's target";
}

TEST_F(ScreenLayoutTest, AMissingRequiredPanelIsLoggedOncePerStateAndPlayGoesOn)
{
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    scene.layout->m_Hud = nullptr;
    LogCapture capture;
    scene.controller->PlayLevel(RowLevel("Row", "1;0;0;0", "0,1;0,1;0,1"), false, true);
    ASSERT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
    EXPECT_EQ(capture.Count("has no head-up display"), 1u) << "the move choice";
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    EXPECT_EQ(scene.loader->get_MoveCount(), 2) << "the level is still played";
    EXPECT_EQ(capture.Count("has no head-up display"), 2u) << "once for the move choice, once for the run";
}
} // namespace
} // namespace flowtests
