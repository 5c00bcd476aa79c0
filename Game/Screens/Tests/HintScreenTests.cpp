// The hint screen over a level scene made in code: the hint made 1.3 s after it was handed over
// (hidden when the player drags then), shown after 1.5 s without the awaited input and hidden when
// the player acts, by kind; no hint after the first move; a dead template; a kind the screen does
// not know keeps its visibility; the tip panel and the parts shown with the hint.

#include <gtest/gtest.h>

#include "Game/Screens/CardView.h"
#include "Game/Screens/HandView.h"
#include "Game/Screens/HintScreen.h"
#include "Game/Screens/SwipeScreen.h"
#include "Game/Screens/Tests/ScreenTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"

namespace screentests
{
namespace
{
class HintScreenTest : public ScreenTest
{
protected:
    struct Scene
    {
        Game::LevelLoader* loader;
        Game::HintScreen* screen;
        Game::SwipeScreen* swipe;
        Game::HandView* hand;
    };
    Scene NewScene()
    {
        Scene scene{};
        if (NewGameRoot() == nullptr || (scene.loader = NewLevelScene()) == nullptr)
            return scene;
        scene.loader->Load(PlayableLevel("Hinted", "0,1"));
        GameObject* ui = Rect("Interface");
        scene.swipe = Panel<Game::SwipeScreen>("Swipe", ui);
        scene.hand = Panel<Game::HandView>("Hand", ui);
        // The tip first, so its own Start has run when the screen's hides it.
        GameObject* holder = Rect("Hints", ui);
        auto* tip = Panel<Game::MenuPanel>("Tip", holder);
        AddGroupTo(holder);
        scene.screen = AddScriptTo<Game::HintScreen>(holder);
        scene.screen->m_TipPanel = tip;
        scene.screen->SetPanels(scene.swipe, scene.hand);
        RunFrame(uitests::kFrameStep);
        return scene;
    }
    // An inactive hint template of the kind, with one part.
    Game::HintPanel* NewTemplate(std::int32_t kind)
    {
        auto* hint = Panel<Game::HintPanel>("Hint");
        hint->m_Kind = kind;
        hint->m_Parts = scripting::List<Game::MenuPanel*>::New();
        hint->m_Parts->Add(Panel<Game::MenuPanel>("Part", hint->get_gameObject()));
        hint->get_gameObject()->SetActive(false);
        return hint;
    }
    static bool Shown(Game::HintScreen* screen)
    {
        Game::HintPanel* hint = screen->get_Hint();
        return hint != nullptr && Live(hint) && hint->get_TargetAlpha() > 0.0f;
    }
    // Frames until the screen has made its hint: the frames run, or -1.
    int FramesUntilCreated(Game::HintScreen* screen)
    {
        return FramesUntil([&] { return screen->get_Created(); }, 300);
    }
};

TEST_F(HintScreenTest, TheHintIsMadeAfter1_3sAndShownAfter1_5sIdle)
{
    Scene scene = NewScene();
    ASSERT_NE(scene.screen, nullptr);
    EXPECT_FALSE(scene.screen->get_TipPanel()->get_IsVisible()) << "Start hides the tip";
    scene.screen->SetPendingHint(NewTemplate(Game::HintPanel::kFirstMoveHint));
    const int created = FramesUntilCreated(scene.screen);
    // 1.3 s is 78 frames of 1/60 s; the hint is made once the timer exceeds it.
    EXPECT_GE(created, 78);
    EXPECT_LE(created, 80);
    ASSERT_NE(scene.screen->get_Hint(), nullptr);
    EXPECT_EQ(scene.screen->get_Pending(), nullptr);
    EXPECT_EQ(scene.screen->get_Hint()->get_transform()->get_parent(), scene.screen->get_transform());
    EXPECT_TRUE(Shown(scene.screen)) << "made visible: nobody drags";
    Game::MenuPanel* part = scene.screen->get_Hint()->m_Parts->GetItem(0);
    EXPECT_TRUE(part != nullptr && part->get_TargetAlpha() > 0.0f) << "its parts show with it";

    // The first move: the first-move hint hides at once and stays away.
    scene.loader->CommitMove(Game::UndoData::New(nullptr, nullptr));
    RunFrame(uitests::kFrameStep);
    EXPECT_FALSE(Shown(scene.screen));
    EXPECT_EQ(part->get_TargetAlpha(), 0.0f);
    RunFrames(200, uitests::kFrameStep);
    EXPECT_FALSE(Shown(scene.screen));
}

TEST_F(HintScreenTest, SwipeAndCardHintsWaitForTheirInputToBeAbsent)
{
    struct Case
    {
        std::int32_t kind;
        bool swipeActs; // the awaited input: a drag (swipe hint) or a selected card (card hint)
    };
    const Case cases[] = {{Game::HintPanel::kSwipeHint, true}, {Game::HintPanel::kCardHint, false}};
    for (const Case& c : cases)
    {
        Scene scene = NewScene();
        ASSERT_NE(scene.screen, nullptr);
        auto act = [&](bool acting) {
            if (c.swipeActs)
                scene.swipe->set_IsDragging(acting);
            else
                scene.hand->set_SelectedView(acting ? Panel<Game::CardView>("Selected") : nullptr);
        };
        act(true);
        scene.screen->SetPendingHint(NewTemplate(c.kind));
        ASSERT_GE(FramesUntilCreated(scene.screen), 0);
        if (c.swipeActs)
        {
            EXPECT_FALSE(Shown(scene.screen)) << "made hidden while the player drags ";
        }
        RunFrames(120, uitests::kFrameStep);
        EXPECT_FALSE(Shown(scene.screen)) << c.kind << ": the input is present";

        act(false);
        const int shownAfter = FramesUntil([&] { return Shown(scene.screen); }, 300);
        EXPECT_GE(shownAfter, 89) << c.kind << ": 1.5 s idle";
        EXPECT_LE(shownAfter, 92) << c.kind;
        act(true);
        RunFrame(uitests::kFrameStep);
        EXPECT_FALSE(Shown(scene.screen)) << c.kind << ": hidden when the player acts";

        // After the first move a hidden hint keeps counting but never shows.
        act(false);
        scene.loader->CommitMove(Game::UndoData::New(nullptr, nullptr));
        RunFrames(200, uitests::kFrameStep);
        EXPECT_FALSE(Shown(scene.screen)) << c.kind;
        scene.screen->RemoveHint();
        EXPECT_EQ(scene.screen->get_Hint(), nullptr);
    }
}

TEST_F(HintScreenTest, ADeadTemplateOrAnUnknownKindChangesNothingMore)
{
    Scene scene = NewScene();
    ASSERT_NE(scene.screen, nullptr);
    Game::HintPanel* dead = NewTemplate(Game::HintPanel::kSwipeHint);
    RazezAraruz::Object::DestroyImmediate(dead->get_gameObject());
    scene.screen->SetPendingHint(dead);
    EXPECT_EQ(scene.screen->get_Pending(), nullptr);
    RunFrames(200, uitests::kFrameStep);
    EXPECT_EQ(scene.screen->get_Hint(), nullptr);

    // Kind 7 is made (visible, nobody drags) and then left as it is, also after a move.
    scene.screen->SetPendingHint(NewTemplate(7));
    ASSERT_GE(FramesUntilCreated(scene.screen), 0);
    EXPECT_TRUE(Shown(scene.screen));
    scene.loader->CommitMove(Game::UndoData::New(nullptr, nullptr));
    RunFrames(120, uitests::kFrameStep);
    EXPECT_TRUE(Shown(scene.screen));

    // A new level's hint replaces it; the tip follows ShowTip.
    scene.screen->SetPendingHint(NewTemplate(Game::HintPanel::kFirstMoveHint));
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(scene.screen->get_Hint(), nullptr);
    EXPECT_FALSE(scene.screen->get_Created());
    scene.screen->ShowTip(true);
    EXPECT_TRUE(scene.screen->get_TipPanel()->get_IsVisible());
    scene.screen->ShowTip(false);
    EXPECT_FALSE(scene.screen->get_TipPanel()->get_IsVisible());
}
} // namespace
} // namespace screentests
