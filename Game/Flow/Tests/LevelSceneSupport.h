#pragma once
// A playable level scene made in code for the flow's state tests: the game root, the level session
// with its loader (floor, start, border, goal and hole prefabs, types 0 to 4), the gameplay layout with its six panels
// (swipe screen, head-up display, hand view with card templates, level-complete screen, hint screen
// with a tip panel, no extra panel) and the game controller, begun in the session's order. Input
// comes through the input kit (buttons by action, drags by the kit's pointer), so the states read it
// as the game does.
//
// Collector rules as the screens' fixture: everything managed is returned on the stack.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameInput.h"
#include "Game/Flow/GameplayState.h"
#include "Game/Flow/MoveStates.h"
#include "Game/Flow/ScreenLayout.h"
#include "Game/Screens/CardView.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HintScreen.h"
#include "Game/Screens/HudScreen.h"
#include "Game/Screens/LevelCompleteScreen.h"
#include "Game/Screens/SwipeScreen.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Runtime.h"

namespace flowtests
{
inline constexpr std::int32_t kGoalType = 3;
inline constexpr std::int32_t kHoleType = 4;
inline constexpr std::int32_t kEast = 2;
inline constexpr std::int32_t kWest = 0;

struct LevelScene
{
    Game::LevelLoader* loader = nullptr;
    Game::GameplayLayout* layout = nullptr;
    Game::GameController* controller = nullptr;
    Game::SwipeScreen* swipe = nullptr;
    Game::HudScreen* hud = nullptr;
    Game::HandView* hand = nullptr;
    Game::LevelCompleteScreen* complete = nullptr;
    Game::HintScreen* hints = nullptr;

    Game::GameplayState* Gameplay() const { return controller->get_GameplayState(); }
    std::int32_t TopState() const { return controller->get_Machine()->get_CurrentId(); }
    std::int32_t MoveState() const { return Gameplay()->get_Children()->get_CurrentId(); }
    Game::MoveChoiceState* Choice() const { return Gameplay()->get_MoveChoice(); }
};

class LevelSceneTest : public screentests::ScreenTest
{
protected:
    using GameObject = RazezAraruz::GameObject;

    void TearDown() override
    {
        screentests::ScreenTest::TearDown();
        // The scene's save system and wrappers are freed by finalisers: run them now, inside this
        // test (whose new/delete memory is not compared), not during a later test's check.
        scripting::CollectGarbage();
        scripting::CollectGarbage();
    }

    // The scene, begun, after one frame (the engine's own Start messages have run).
    LevelScene NewPlayScene()
    {
        LevelScene scene;
        Game::GameRoot* root = NewGameRoot();
        scene.loader = NewLevelScene();
        if (root == nullptr || scene.loader == nullptr)
        {
            ADD_FAILURE() << "no level scene";
            return scene;
        }
        GameObject* goal = NewObject("Goal");
        goal->SetActive(false);
        scene.loader->m_BlockList->m_Blocks->Add(AddScriptTo<Game::GoalBlock>(goal));
        GameObject* hole = NewObject("Hole");
        hole->SetActive(false);
        scene.loader->m_BlockList->m_Blocks->Add(AddScriptTo<Game::HoleBlock>(hole));

        GameObject* ui = Rect("Interface", nullptr, {1080.0f, 1920.0f});
        scene.swipe = Panel<Game::SwipeScreen>("Swipe", ui, {1080.0f, 1920.0f});
        scene.hud = Panel<Game::HudScreen>("Hud", ui);
        scene.hand = NewHand(ui);
        scene.complete = Panel<Game::LevelCompleteScreen>("Complete", ui);
        scene.hints = Panel<Game::HintScreen>("Hints", ui);
        scene.hints->m_TipPanel = Panel<Game::MenuPanel>("Tip", scene.hints->get_gameObject());

        scene.layout = AddScriptTo<Game::GameplayLayout>(NewObject("Layout"));
        scene.layout->m_SwipeScreen = scene.swipe;
        scene.layout->m_Hud = scene.hud;
        scene.layout->m_HandView = scene.hand;
        scene.layout->m_CompleteScreen = scene.complete;
        scene.layout->m_HintScreen = scene.hints;
        scene.controller = AddScriptTo<Game::GameController>(NewObject("Controller"));

        Game::LevelSession* session = root->get_LevelSession();
        session->m_Screens = scene.layout;
        session->m_GameController = scene.controller;
        session->AddChild(scene.layout);
        session->AddChild(scene.controller);
        RunFrame(uitests::kFrameStep);
        return scene;
    }
    // A hand view with the least parts its cards need.
    Game::HandView* NewHand(GameObject* parent)
    {
        GameObject* holder = Rect("Hand", parent, {750.0f, 300.0f});
        holder->SetActive(false);
        AddGroupTo(holder);
        auto* hand = AddScriptTo<Game::HandView>(holder);
        hand->m_SlotRow = Rect("Row", holder)->get_transform();
        hand->m_SlotTemplate = AddScriptTo<Game::CardLayout>(Rect("Slot", holder));
        hand->m_CardParent = Rect("Cards", holder)->get_transform();
        auto* card = Panel<Game::CardView>("Card", holder);
        AddScriptTo<RazezAraruz::UI::Button>(card->get_gameObject());
        hand->m_NarrowCardTemplate = card;
        hand->m_WideCardTemplate = card;
        hand->m_DealCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
        holder->SetActive(true);
        return hand;
    }
    // A level of one row of cells ("1;0;3": start, floor, goal) and the hand text.
    Game::LevelData* RowLevel(const char* name, const char* layout, const char* hand, Game::LevelList* world = nullptr)
    {
        Game::LevelData* level = PlayableLevel(name, hand, world);
        level->m_Layout = scripting::StringNew(layout);
        return level;
    }

    // One frame with the actions' buttons down, then one with them let go (the kit keeps a frame's
    // input until the next frame's input comes).
    void Press(std::initializer_list<std::int32_t> actions)
    {
        std::vector<std::string> buttons;
        for (std::int32_t action : actions)
            buttons.emplace_back(Game::GameInput::ActionName(action));
        InputFrame(false, 0.0f, 0.0f, buttons);
        InputFrame(false, 0.0f, 0.0f);
    }
    // A drag through the kit's pointer: down, moved by (dx, dy), let go.
    void Swipe(float dx, float dy)
    {
        InputFrame(true, 500.0f, 500.0f);
        InputFrame(true, 500.0f + dx, 500.0f + dy);
        InputFrame(false, 500.0f + dx, 500.0f + dy);
    }
    // The board's directions by the swipe screen's quadrants (to the right: east; upwards: west).
    void SwipeEast() { Swipe(60.0f, 0.0f); }
    void SwipeWest() { Swipe(0.0f, 60.0f); }
    // Frames until the gameplay's nested machine is in the state; false after the limit.
    bool WaitForMoveState(const LevelScene& scene, std::int32_t id, int maxFrames = 600)
    {
        return scene.MoveState() == id || FramesUntil([&] { return scene.MoveState() == id; }, maxFrames) >= 0;
    }
    static std::vector<std::int32_t> HandIds(Game::LevelLoader* loader)
    {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < loader->get_Hand()->GetCount(); ++i)
            ids.push_back(loader->get_Hand()->GetItem(i)->Id);
        return ids;
    }
};
} // namespace flowtests
