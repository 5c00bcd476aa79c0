// The level flow over a level scene made in code, driven through the input kit: the move choice
// (card cycling, confirming without a direction, a drag picking a uniform hand, undo), the run (the
// card leaving the hand when the move ends, an undo during the move and the pending card), failure
// (a lost ball, an emptied hand), completion (the saved result, the next level without a screen,
// the screen's inert buttons, back ignored, restart), the reset's single Done, and the game
// controller's entries (replay, the navigator's two steps, no level, the next world), and the
// developer's level navigator.

#include <gtest/gtest.h>

#include "Game/Flow/LevelNavigatorScreen.h"
#include "Game/Flow/SaveSystem.h"
#include "Game/Flow/Tests/LevelSceneSupport.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace flowtests
{
// Counts the events it hears; replays a level from the controller's LevelExited when asked.
struct FlowProbe : scripting::Object
{
    SCRIPTING_OBJECT(FlowProbe, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/FlowProbe.members.inc"
};

inline void FlowProbe::Count()
{
    // The handlers of this probe share one counter, so a probe should hear a single event if its
    // count is to mean anything.
    ++m_Calls;
}
// The payload goes unused, but the parameters must match the move event's types exactly for the
// member to bind.
inline void FlowProbe::OnMove(Game::CardData*, std::int32_t)
{
    ++m_Calls;
}
inline void FlowProbe::OnLevel(Game::LevelData* level)
{
    m_Level = level;
    ++m_Calls;
}
// Starts a level from inside the raise of LevelExited, so the controller is re-entered while it is
// still leaving the old level. The controller and level fields must be set before the event can
// fire.
inline void FlowProbe::PlayNext()
{
    ++m_Calls;
    m_Controller->PlayLevel(m_Level, false, false);
}
} // namespace flowtests

namespace flowtests
{
// Second reading of the probe's member list; the first declared the members in the class and the
// third, below, registers them.
#define SCRIPTING_MEMBERS_DEFINE FlowProbe
#include "Game/Flow/Tests/FlowProbe.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::FlowProbe, "FlowFixture", "FlowProbe", enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/FlowProbe.members.inc"
}

namespace flowtests
{
namespace
{
using Game::GameInput;

FlowProbe* NewFlowProbe()
{
    return static_cast<FlowProbe*>(scripting::ObjectNew(FlowProbe::ManagedClass()));
}

// Fits parameterless events only, because Count takes nothing. Raises before this call are not
// counted, so tests attach the probe before the action they measure.
FlowProbe* Listen(Game::GameEvent* event)
{
    FlowProbe* probe = NewFlowProbe();
    event->AddListener(Game::GameEvent::MakeListener<&FlowProbe::Count>(probe));
    return probe;
}

class LevelFlowTest : public LevelSceneTest
{
protected:
    // The scene playing a level of the layout and hand; the move choice is current.
    LevelScene Play(const char* layout, const char* hand, Game::LevelData** played = nullptr)
    {
        // A scene without a controller is handed back as it is. The function returns a value, so
        // it cannot use the ASSERT macros, and each caller checks the controller before going on.
        LevelScene scene = NewPlayScene();
        if (scene.controller == nullptr)
            return scene;
        // The out parameter is optional; tests that later inspect or change the level pass a
        // pointer for it.
        Game::LevelData* level = RowLevel("Row", layout, hand);
        if (played != nullptr)
            *played = level;
        scene.controller->PlayLevel(level, false, true);
        // These checks report a wrong start state but do not stop the test, as the scene still has
        // to be returned.
        EXPECT_EQ(scene.TopState(), Game::GameplayState::kId);
        EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
        return scene;
    }
};

TEST_F(LevelFlowTest, CyclingWrapsAroundTheHandAndConfirmNeedsADirection)
{
    LevelScene scene = Play("1;0;0;0", "0,1;1,1;2,1");
    ASSERT_NE(scene.controller, nullptr);
    Game::MoveChoiceState* choice = scene.Choice();
    scripting::List<Game::CardData*>* cards = scene.hand->get_CardList();
    ASSERT_EQ(cards->GetCount(), 3);
    EXPECT_EQ(choice->get_SelectedCard(), cards->GetItem(0)) << "the first card is preselected";
    // Taken after the level has started, so sounds made on entry are not credited to the cycling.
    const std::int32_t soundsAtEntry = Sounds();

    struct Case
    {
        std::int32_t action;
        std::int32_t expectedIndex;
    };
    // The rows depend on each other: each starts from the card the previous one left, so the
    // selection goes 0, 2, 0, 1, 0. Reordering them changes the expected indices.
    const Case cases[] = {
        {GameInput::kPrevious, 2}, // the first steps back to the last
        {GameInput::kNext, 0},     // the last steps on to the first
        {GameInput::kNext, 1},
        {GameInput::kPrevious, 0},
    };
    for (const Case& c : cases)
    {
        Press({c.action});
        EXPECT_EQ(choice->get_SelectedCard(), cards->GetItem(c.expectedIndex))
            << GameInput::ActionName(c.action);
    }
    EXPECT_GT(Sounds(), soundsAtEntry) << "a cycled selection is not silent";

    // No direction: Confirm deals the hand as a hint and raises nothing.
    FlowProbe* chosen = NewFlowProbe();
    choice->get_MoveChosen()->AddListener(
        Game::GameEventOf<Game::CardData*, std::int32_t>::MakeListener<&FlowProbe::OnMove>(chosen));
    // Clears the direction explicitly, so the Confirm below meets the no-direction case whatever
    // was set before.
    choice->SetDirection(Game::MoveChoiceState::kNoDirection, false);
    // Read just before the Confirm, so the comparison after it covers that one press.
    const std::int32_t impacts = Game::HapticFeedback::ImpactCount();
    Press({GameInput::kConfirm});
    EXPECT_EQ(chosen->m_Calls, 0);
    EXPECT_NE(scene.hand->m_DealRoutine, nullptr) << "the deal shake runs";
    EXPECT_EQ(Game::HapticFeedback::ImpactCount(), impacts);
    EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);

    // A direction action and Confirm: the move is chosen.
    Press({GameInput::kMoveDirection2});
    // The action sets the direction but does not play the move; that takes the Confirm below.
    EXPECT_EQ(choice->get_Direction(), kEast);
    Press({GameInput::kConfirm});
    // The same probe heard nothing from the first Confirm, so the one call belongs to this press.
    EXPECT_EQ(chosen->m_Calls, 1);
    EXPECT_EQ(scene.MoveState(), Game::kMoveRunStateId);
}

TEST_F(LevelFlowTest, ADragPicksTheFirstCardOnlyOfAUniformOrSingleHand)
{
    struct Case
    {
        const char* hand;
        bool picks;
    };
    // Two equal cards, a single card, and two different ones. In the last hand the drag cannot
    // tell which card is meant, so nothing may be picked.
    const Case cases[] = {{"0,1;0,1", true}, {"0,1", true}, {"0,1;1,1", false}};
    // One scene serves every row, and each PlayLevel replaces the level of the row before.
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    for (const Case& c : cases)
    {
        scene.controller->PlayLevel(RowLevel("Row", "1;0;0;0", c.hand), false, true);
        ASSERT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
        Game::MoveChoiceState* choice = scene.Choice();
        // Entering the move choice preselects the first card, so without this a selected card
        // would be found even in the row where the drag must pick none.
        choice->SelectCard(nullptr, true);
        InputFrame(true, 500.0f, 500.0f); // the drag starts
        EXPECT_EQ(choice->get_SelectedCard() != nullptr, c.picks) << c.hand;
        if (c.picks)
        {
            EXPECT_EQ(choice->get_SelectedCard(), scene.hand->get_CardList()->GetItem(0)) << c.hand;
        }
        // Releases at the point where the drag began, so no swipe is made and the next row starts
        // with a fresh press.
        InputFrame(false, 500.0f, 500.0f);
    }
}

TEST_F(LevelFlowTest, APlayedCardLeavesTheHandWhenTheMoveEnds)
{
    LevelScene scene = Play("1;0;0;0", "0,1;0,2");
    ASSERT_NE(scene.controller, nullptr);
    // The id is copied before the swipe, because the selection may be another card by the time the
    // hand is checked.
    const std::int32_t first = scene.Choice()->get_SelectedCard()->Id;
    SwipeEast();
    ASSERT_EQ(scene.MoveState(), Game::kMoveRunStateId);
    EXPECT_EQ(HandIds(scene.loader).size(), 2u) << "the card stays in the hand while the ball runs";
    // The undo step is recorded when the move starts, while the card is removed only when it ends.
    // An undo in between therefore finds a step to take back.
    EXPECT_EQ(scene.loader->get_UndoStack()->GetCount(), 1);
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    const std::vector<std::int32_t> left = HandIds(scene.loader);
    ASSERT_EQ(left.size(), 1u);
    // The count alone would also pass if the wrong card had been removed.
    EXPECT_NE(left[0], first);
    EXPECT_EQ(scene.loader->get_MoveCount(), 1);
}

TEST_F(LevelFlowTest, AnUndoDuringTheMoveReturnsTheCardAndPreselectsIt)
{
    LevelScene scene = Play("1;0;0;0", "0,1;0,2");
    ASSERT_NE(scene.controller, nullptr);
    Game::BoardBlock* start = scene.loader->get_Ball()->get_CurrentBlock();
    // Moves off the default card on purpose. With the first card, the check after the undo could
    // not tell a restored selection from an ordinary preselection.
    Press({GameInput::kNext}); // the second card
    Game::CardData* played = scene.Choice()->get_SelectedCard();
    ASSERT_NE(played, nullptr);
    SwipeEast();
    ASSERT_EQ(scene.MoveState(), Game::kMoveRunStateId);
    // The undo has to arrive while the ball is moving; once it has stopped, the other path further
    // down would be tested instead.
    ASSERT_TRUE(scene.loader->get_Ball()->IsRunning());
    Press({GameInput::kUndo});
    EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
    EXPECT_EQ(scene.loader->get_Ball()->get_CurrentBlock(), start);
    EXPECT_EQ(scene.loader->get_UndoStack()->GetCount(), 0);
    EXPECT_EQ(HandIds(scene.loader).size(), 2u);
    // Compares the card object itself, not its id, so a newly made equal card would not pass.
    EXPECT_EQ(scene.Choice()->get_SelectedCard(), played) << "the returned card is preselected";
    EXPECT_EQ(scene.Gameplay()->get_PendingCard(), nullptr) << "and no longer pending";

    // An undo during the move choice: the move choice restores the card itself.
    SwipeEast();
    // Waits for the run to end, so that this undo falls into the move choice and not into the
    // move.
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    Press({GameInput::kUndo});
    EXPECT_EQ(scene.Choice()->get_SelectedCard(), played);
    EXPECT_EQ(scene.Gameplay()->get_PendingCard(), nullptr) << "CardRestored cleared it";
}

// The level's hint entry reaches the hint screen when the level loads; a level without one hands
// it nothing.
TEST_F(LevelFlowTest, TheLevelsHintEntryIsHandedToTheHintScreen)
{
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    auto* hint = Panel<Game::HintPanel>("Hint", nullptr);
    ASSERT_NE(hint, nullptr);
    // The panel starts inactive, and the entry must be handed over all the same.
    hint->get_gameObject()->SetActive(false);
    Game::LevelData* taught = RowLevel("Taught", "1;0;3", "0,1;0,1");
    taught->m_Hint = hint;
    scene.controller->PlayLevel(taught, false, true);
    EXPECT_EQ(scene.hints->get_Pending(), hint);
    // Played in the same scene, so an entry left over from the taught level would show up here as
    // a stale one.
    scene.controller->PlayLevel(RowLevel("Plain", "1;0;3", "0,1;0,1"), false, false);
    EXPECT_EQ(scene.hints->get_Pending(), nullptr);
}

TEST_F(LevelFlowTest, ALostBallOrAnEmptiedHandFailsUntilAnUndo)
{
    struct Case
    {
        const char* layout;
        const char* hand;
        bool lost; // the ball falls into the hole west of the start
    };
    // Each row isolates one cause. The first keeps a second card in hand, so only the lost ball
    // can fail it; the second plays its single card and leaves the ball on the board.
    const Case cases[] = {{"4;1;0;0", "0,1;0,1", true}, {"1;0;0;0", "0,1", false}};
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    for (const Case& c : cases)
    {
        scene.controller->PlayLevel(RowLevel("Row", c.layout, c.hand), false, true);
        ASSERT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
        Game::CardData* played = scene.Choice()->get_SelectedCard();
        c.lost ? SwipeWest() : SwipeEast();
        ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveFailedStateId)) << c.hand;
        EXPECT_FALSE(scene.loader->get_Board()->get_Solved());
        // The ball is hidden in the row where it is lost and stays in view when merely the hand
        // runs out.
        EXPECT_EQ(scene.loader->get_Ball()->get_IsHidden(), c.lost) << c.hand;
        EXPECT_TRUE(scene.hints->get_TipPanel()->get_IsVisible()) << "the tip shows";

        Press({GameInput::kUndo});
        EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId) << c.hand;
        EXPECT_FALSE(scene.hints->get_TipPanel()->get_IsVisible());
        // In both rows the card has to come back to the hand and be selected, even though playing
        // it had emptied the hand in the second.
        EXPECT_EQ(scene.Choice()->get_SelectedCard(), played) << "the pending card is selected";
        // For the lost ball this is a real change back; for the other row it confirms that the
        // undo hides nothing.
        EXPECT_FALSE(scene.loader->get_Ball()->get_IsHidden());
    }
}

TEST_F(LevelFlowTest, ACompletedLevelSavesItsResultAndItsScreenButtonsAreInertAfterOnePress)
{
    Game::LevelData* level = nullptr;
    // Three cards for a level finished in two moves, so a card is left over and an emptied hand
    // cannot be what ends it.
    LevelScene scene = Play("1;0;3", "0,1;0,1;0,4", &level);
    ASSERT_NE(scene.controller, nullptr);
    // Both probes are attached before the first move, so an early raise would be counted as well.
    FlowProbe* retries = Listen(scene.Gameplay()->get_LevelComplete()->get_RetryChosen());
    FlowProbe* menu = Listen(scene.Gameplay()->get_MenuRequested());
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kLevelCompleteStateId));
    EXPECT_TRUE(level->IsCompleted());
    // Two moves were made, so the stack's length is 2. The fallback of -1 cannot be mistaken for a
    // result, so a value that was never saved fails too.
    EXPECT_EQ(Save()->GetInt(Game::Utf8Of(Game::SaveSystem::LevelKey(level)), -1), 2)
        << "the result is the undo stack's length";
    // One of the three cards was never played, so it is the completion that cleared it and not the
    // moves.
    EXPECT_EQ(scene.loader->get_Hand()->GetCount(), 0) << "the hand is emptied";

    // Back during the level-complete state: no sound, no request.
    const std::int32_t sounds = Sounds();
    Press({GameInput::kBack});
    EXPECT_EQ(menu->m_Calls, 0);
    EXPECT_EQ(Sounds(), sounds);

    // The screen comes up some time after the state is entered, so the test waits for its target
    // alpha to rise before pressing anything.
    ASSERT_GE(FramesUntil([&] { return scene.complete->get_TargetAlpha() > 0.0f; }, 200), 0)
        << "no next level: the screen is offered";
    scene.complete->OnFixedClicked();
    scene.complete->OnFixedClicked();
    // The third press is on the other button: the first press must disable the whole screen, not
    // just the button that was used.
    scene.complete->OnPrimaryClicked();
    ASSERT_GE(FramesUntil([&] { return retries->m_Calls > 0; }), 0);
    // Runs on for ten frames, so that a late second raise would be in the count checked next.
    RunFrames(10, uitests::kFrameStep);
    EXPECT_EQ(retries->m_Calls, 1) << "only the first press counts";
    EXPECT_EQ(scene.MoveState(), Game::kLevelResetStateId);
}

TEST_F(LevelFlowTest, ALevelWithANextLevelFollowsWithoutTheScreen)
{
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::LevelList* world = NewWorld(1, 2);
    Game::LevelData* first = LevelAt(world, 0);
    first->m_Layout = scripting::StringNew("1;3");
    first->m_Hand = scripting::StringNew("0,1");
    Game::LevelData* second = LevelAt(world, 1);
    second->m_Layout = scripting::StringNew("1;0");
    second->m_Hand = scripting::StringNew("0,1");
    // The loader's worlds are replaced before play starts, so the completion can find the level
    // that follows the first.
    scene.loader->m_Worlds = NewData({world});
    scene.controller->PlayLevel(first, false, true);
    // Attached after the first level has started, so the single call expected below belongs to its
    // completion.
    FlowProbe* ready = Listen(scene.Gameplay()->get_LevelComplete()->get_NextLevelReady());
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kLevelCompleteStateId));
    // Waits on the controller's current level instead of on the state, since the second level
    // passes through the same states as the first.
    ASSERT_GE(FramesUntil([&] { return scene.controller->get_CurrentLevel() == second; }, 200), 0);
    EXPECT_EQ(ready->m_Calls, 1);
    // Checks the target and not the current alpha, so even a fade that had only just been asked
    // for would be caught.
    EXPECT_EQ(scene.complete->get_TargetAlpha(), 0.0f) << "the screen never showed";
    EXPECT_GT(scene.hud->get_TargetAlpha(), 0.0f) << "nothing was hidden";
    EXPECT_EQ(scene.loader->get_Level(), second);
    EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
}

TEST_F(LevelFlowTest, ASkipScreenLevelEndsAtOnce)
{
    Game::LevelData* level = nullptr;
    LevelScene scene = Play("1;3", "0,1", &level);
    ASSERT_NE(scene.controller, nullptr);
    // Set when Play has already started the level, so it counts only if it is read at completion
    // and not when the level starts.
    level->m_SkipCompleteScreen = true;
    FlowProbe* ends = Listen(scene.Gameplay()->get_EndRequested());
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kLevelCompleteStateId));
    ASSERT_GE(FramesUntil([&] { return ends->m_Calls > 0; }, 200), 0);
    EXPECT_EQ(scene.complete->get_TargetAlpha(), 0.0f);
}

TEST_F(LevelFlowTest, RestartPausesOnceThenReplaysTheLevel)
{
    LevelScene scene = Play("1;0;0;0", "0,1;0,1");
    ASSERT_NE(scene.controller, nullptr);
    // Makes one move first, so the restart has something to undo: the hand drops to one card and
    // must be back at two in the end.
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    FlowProbe* done = Listen(scene.Gameplay()->get_LevelReset()->get_Done());
    Press({GameInput::kRestart});
    ASSERT_EQ(scene.MoveState(), Game::kLevelResetStateId);
    int frames = 0;
    // The limit of 200 frames keeps a missing Done from hanging the test; the bound on the frames
    // below then fails it.
    while (done->m_Calls == 0 && frames < 200)
    {
        RunFrame(uitests::kFrameStep);
        ++frames;
    }
    // The first update sees 0 s; the timer passes 1.2 s after 72 steps of 1/60 s.
    EXPECT_GE(frames, 72);
    // The two frames above 72 leave room for the first update of 0 s and for rounding when 1/60 is
    // summed.
    EXPECT_LE(frames, 74);
    // A hundred frames outlast the whole pause of about 73, so a timer that fired again would
    // raise its second Done within them.
    RunFrames(100, uitests::kFrameStep);
    EXPECT_EQ(done->m_Calls, 1) << "Done is raised once";
    EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId) << "the level was played again";
    EXPECT_EQ(scene.loader->get_RestartCount(), 1);
    // Back to the full hand, so the card played before the restart was dealt again.
    EXPECT_EQ(HandIds(scene.loader).size(), 2u);
}

TEST_F(LevelFlowTest, PlayLevelReplaysWithoutALevelAndDoesNothingWithoutAnyEver)
{
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    {
        // The capture lives in its own block, so it ends before the level is played and sees the
        // messages of this one call.
        LogCapture capture;
        scene.controller->PlayLevel(nullptr, false, false);
        EXPECT_EQ(capture.Count("no level"), 1u);
        // Nothing was ever played, so there is no level to fall back on and the state machine must
        // not have started.
        EXPECT_EQ(scene.TopState(), Game::StateMachine::kStopped);
    }
    Game::LevelData* level = RowLevel("Row", "1;0;0", "0,1;0,1");
    scene.controller->PlayLevel(level, false, true);
    // A move is made so the replay has to restore the hand and empty the undo stack; on an
    // untouched level the last two checks would prove nothing.
    SwipeEast();
    ASSERT_TRUE(WaitForMoveState(scene, Game::kMoveChoiceStateId));
    FlowProbe* exited = Listen(scene.controller->get_LevelExited());
    // Null now means the level already loaded, in contrast to the call at the top of the test.
    scene.controller->PlayLevel(nullptr, true, false);
    EXPECT_EQ(exited->m_Calls, 1) << "through the exit state";
    EXPECT_EQ(scene.TopState(), Game::GameplayState::kId);
    EXPECT_EQ(scene.loader->get_Level(), level);
    EXPECT_EQ(HandIds(scene.loader).size(), 2u);
    EXPECT_EQ(scene.loader->get_UndoStack()->GetCount(), 0);
}

TEST_F(LevelFlowTest, TheNavigatorsTwoStepsEndInTheSecondLevel)
{
    LevelScene scene = Play("1;0;0", "0,1");
    ASSERT_NE(scene.controller, nullptr);
    Game::LevelData* second = RowLevel("Second", "1;0;0;0", "0,2;0,1");
    FlowProbe* navigator = NewFlowProbe();
    navigator->m_Controller = scene.controller;
    // Both fields are filled before the exit, because PlayNext reads them as soon as LevelExited
    // is raised.
    navigator->m_Level = second;
    scene.controller->get_LevelExited()->AddListener(
        Game::GameEvent::MakeListener<&FlowProbe::PlayNext>(navigator));
    // No frame is run after this, so leaving the first level and starting the second both have to
    // finish within the call.
    scene.controller->ExitLevel(false);
    // One call also shows that playing a level from inside the handler does not raise LevelExited
    // again, which would make PlayNext call itself.
    EXPECT_EQ(navigator->m_Calls, 1);
    EXPECT_EQ(scene.TopState(), Game::GameplayState::kId);
    EXPECT_EQ(scene.MoveState(), Game::kMoveChoiceStateId);
    EXPECT_EQ(scene.loader->get_Level(), second);
    EXPECT_EQ(scene.controller->get_CurrentLevel(), second);
}

TEST_F(LevelFlowTest, TheNextWorldIsPlayedOnlyWhenItHasLevels)
{
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::LevelList* one = NewWorld(1, 1);
    Game::LevelList* empty = NewWorld(2, 0);
    Game::LevelList* three = NewWorld(3, 1);
    // The empty world is left out, as it has no level at index 0 to fill.
    for (Game::LevelList* world : {one, three})
    {
        LevelAt(world, 0)->m_Layout = scripting::StringNew("1;0");
        LevelAt(world, 0)->m_Hand = scripting::StringNew("0,1");
    }
    struct Case
    {
        std::vector<Game::LevelList*> worlds;
        Game::LevelData* expected;
    };
    // With a filled world next, its first level is played. With an empty world next, or none, the
    // current level stays, so the expected level is the one already playing.
    const Case cases[] = {
        {{one, three}, LevelAt(three, 0)},
        {{one, empty}, LevelAt(one, 0)},
        {{one}, LevelAt(one, 0)}, // the last world
    };
    for (const Case& c : cases)
    {
        scene.loader->m_Worlds = NewData(c.worlds);
        // Returns to the first world at the start of each row, because the first row ends in
        // another world.
        scene.controller->PlayLevel(LevelAt(one, 0), false, false);
        scene.controller->PlayNextWorld();
        // The message gives the number of worlds, which is 1 for the last row and 2 for the
        // others.
        EXPECT_EQ(scene.controller->get_CurrentLevel(), c.expected) << c.worlds.size();
    }
}
} // namespace
} // namespace flowtests

namespace flowtests
{
namespace
{
TEST_F(LevelFlowTest, TheNavigatorShowsInDeveloperModeAndStepsThroughTheWorld)
{
    LevelScene scene = NewPlayScene();
    ASSERT_NE(scene.controller, nullptr);
    Game::LevelList* world = NewWorld(1, 2);
    // Both levels need a layout and a hand, since the buttons below really play them.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        LevelAt(world, i)->m_Layout = scripting::StringNew("1;0;0");
        LevelAt(world, i)->m_Hand = scripting::StringNew("0,1");
    }
    scene.loader->m_Worlds = NewData({world});
    auto* navigator = Panel<Game::LevelNavigatorScreen>("Navigator");
    // The buttons are assigned before the first frame is run, so they are in place when the screen
    // first updates.
    navigator->m_PreviousButton = ButtonOf<Game::MenuButton>("Previous", navigator->get_gameObject());
    navigator->m_NextButton = ButtonOf<Game::MenuButton>("Next", navigator->get_gameObject());
    RunFrame(uitests::kFrameStep);
    EXPECT_FALSE(navigator->get_IsVisible()) << "hidden outside developer mode";
    Game::GameRoot::FindInstance()->EnableDeveloperMode();
    // Checked without running a frame, so the screen has to react to the mode change itself and
    // not to a later update.
    EXPECT_TRUE(navigator->get_IsVisible()) << "shown when developer mode starts";

    scene.controller->PlayLevel(LevelAt(world, 0), false, true);
    // Reads the state of the underlying button on each call, because it changes with every level
    // played.
    auto interactable = [](Game::MenuButton* button) { return button->get_Button()->get_interactable(); };
    EXPECT_FALSE(interactable(navigator->m_PreviousButton)) << "the first level has none before it";
    EXPECT_TRUE(interactable(navigator->m_NextButton));

    // Raises the click event directly, so the pointer input and the button's own interactable
    // check play no part in the step.
    navigator->m_NextButton->get_Clicked()->Raise();
    EXPECT_EQ(scene.controller->get_CurrentLevel(), LevelAt(world, 1));
    EXPECT_EQ(scene.TopState(), Game::GameplayState::kId);
    EXPECT_TRUE(interactable(navigator->m_PreviousButton));
    // The world has two levels, so one step swaps the two button states: previous becomes usable
    // and next does not.
    EXPECT_FALSE(interactable(navigator->m_NextButton)) << "the last level";
    navigator->m_PreviousButton->get_Clicked()->Raise();
    // Asks the loader and not the controller, which confirms that the level was really loaded
    // again and not just noted as current.
    EXPECT_EQ(scene.loader->get_Level(), LevelAt(world, 0));
}
} // namespace
} // namespace flowtests
