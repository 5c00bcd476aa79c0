// The level loader's typed events (a card added, removed with its flag, the selection, the history),
// the hand operations, the counters and start time, the analytics values, the navigation over the
// worlds, and the two console commands it registers while the level session runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelSelectData.h"
#include "Game/Flow/GameController.h"
#include "Game/Flow/GameplayState.h"
#include "Game/Flow/LevelCommands.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace flowtests
{
// Records the loader's card events in order: "+id", "-id/flag", "sel id" ("sel none" for null).
struct CardEventRecorder : scripting::Object
{
    SCRIPTING_OBJECT(CardEventRecorder, scripting::Object)
    static std::vector<std::string>& Log()
    {
        // One log is shared by all recorders in the process, so entries outlive a test unless the
        // fixture clears them.
        static std::vector<std::string> log;
        return log;
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Flow/Tests/CardEventRecorder.members.inc"
};

inline void CardEventRecorder::OnAdded(Game::CardData* card)
{
    // The card is read without a null check, so the added event must carry a real card. Only the
    // selection handler below accepts null.
    Log().push_back("+" + std::to_string(card->Id));
}
inline void CardEventRecorder::OnRemoved(Game::CardData* card, bool flag)
{
    // The flag is the one given to RemoveCard or ClearHand. Taking card 1 out with true logs
    // "-1/1", and clearing card 0 with false logs "-0/0".
    Log().push_back("-" + std::to_string(card->Id) + (flag ? "/1" : "/0"));
}
inline void CardEventRecorder::OnSelected(Game::CardData* card)
{
    // Null is a normal value here: it is how the loader announces that nothing is selected any
    // more.
    Log().push_back(card != nullptr ? "sel " + std::to_string(card->Id) : std::string("sel none"));
}
inline void CardEventRecorder::OnHistory()
{
    Log().push_back("history");
}

} // namespace flowtests

namespace flowtests
{
// The same member list is read three times under different macros: to declare the members inside
// the struct, to define them here and to register them below. A handler added to the list also
// needs its body above.
#define SCRIPTING_MEMBERS_DEFINE CardEventRecorder
#include "Game/Flow/Tests/CardEventRecorder.members.inc"
} // namespace flowtests

SCRIPTING_CLASS(flowtests::CardEventRecorder, "FlowFixture", "CardEventRecorder",
                enginetests::kExportTestAssembly)
{
    using namespace flowtests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/Tests/CardEventRecorder.members.inc"
}

namespace flowtests
{
namespace
{
// Fixture for the loader's typed events. Tests build a scene, usually load a level, attach the
// recorder and compare the whole log, so an extra, missing or reordered event fails just as a
// wrong card does.
class LevelLoaderEventsTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The log may still hold entries from code that ran before this test, such as the warm-up,
        // and the tests compare it as a whole.
        CardEventRecorder::Log().clear();
    }
    void TearDown() override
    {
        // The lookup may find nothing, for instance when a test added no controller, and the
        // destruction is then skipped.
        if (MonoScript* script = FindMonoScriptByClass(Game::GameController::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // The base tear-down has to come before the log is emptied, or its last events would stay
        // in the log. The swap with a temporary also gives the vector's buffer back, which clear()
        // would keep allocated.
        FlowTest::TearDown();
        // After the scene is gone: its unload announces the cards left in the hand.
        std::vector<std::string>().swap(CardEventRecorder::Log());
    }

    // Subscribes one new recorder to four of the loader's events. The tests call it after Load, so
    // the cards dealt by the load are not in the log. They ignore the returned recorder and read
    // the static log instead.
    static CardEventRecorder* Listen(Game::LevelLoader* loader)
    {
        auto* recorder =
            static_cast<CardEventRecorder*>(scripting::ObjectNew(CardEventRecorder::ManagedClass()));
        Game::SubscriptionSet* set = Game::SubscriptionSet::New();
        set->SubscribeMethod<&CardEventRecorder::OnAdded>(loader->get_CardAdded(), recorder);
        set->SubscribeMethod<&CardEventRecorder::OnRemoved>(loader->get_CardRemoved(), recorder);
        set->SubscribeMethod<&CardEventRecorder::OnSelected>(loader->get_SelectedCardChanged(), recorder);
        set->SubscribeMethod<&CardEventRecorder::OnHistory>(loader->get_HistoryChanged(), recorder);
        return recorder;
    }

    // The level scene again with its console present when the session activates, so the loader
    // registers its commands.
    Game::LevelLoader* NewSceneWithCommands()
    {
        Game::LevelLoader* loader = NewLevelScene(true);
        if (loader == nullptr)
            return nullptr;
        Game::GameRoot* root = Game::GameRoot::FindInstance();
        Game::LevelSession* session = root->get_LevelSession();
        // Passing through null ends the running session, and setting it again activates it a
        // second time, now with the console there. The session has to be fetched before this line,
        // while the root still holds it.
        root->SetLevelSession(nullptr);
        root->SetLevelSession(session);
        return loader;
    }

    // Executes one line on the running console and returns its result as text, such as "[Error]
    // ...". Unless there is exactly one result, a marker text comes back, so a command that
    // answers twice or not at all fails the comparison instead of being read out of range.
    std::string Run(const char* line)
    {
        Game::DevConsole* console = Game::LevelSession::RunningConsole();
        if (console == nullptr)
            return "(no console)";
        // The capture must exist before the line is executed, since it collects what the console
        // writes from then on.
        Game::ConsoleOutputCapture capture(console);
        console->Execute(scripting::StringNew(line), false);
        const std::vector<Game::ConsoleLine> results = capture.Results();
        return results.size() == 1 ? results[0].Describe() : std::string("(no single result)");
    }
};

// The first use of the typed events' delegate classes, the analytics dictionary and the boxes, before
// the first test.
class EventsWarmUp : public enginetests::WarmUpRun<LevelLoaderEventsTest>
{
protected:
    // Walks once through the paths the tests use: load, subscribe, select, clear, commit, report,
    // restart and unload. A failed scene or load just ends the walk, because the tests assert
    // those steps themselves.
    void Exercise() override
    {
        Game::LevelLoader* loader = NewLevelScene(false);
        if (loader == nullptr || !loader->Load(NewLevel("WarmUp", "1;0;0", "1,2;3")))
            return;
        Listen(loader);
        // The selection comes before the clearing, so a selected card is among those removed.
        loader->SelectCard(loader->get_Hand()->GetItem(0));
        loader->ClearHand(true);
        loader->CommitMove(Game::UndoData::New(nullptr, nullptr));
        auto* data =
            static_cast<scripting::Dictionary<scripting::String*, scripting::Object*>*>(loader->ReportData());
        scripting::Object* value = nullptr;
        data->TryGetValue(scripting::StringNew("moves"), value);
        loader->Restart();
        // The second argument destroys the blocks and the ball at once, so nothing is left waiting
        // for a later frame.
        loader->Unload(false, true);
    }
};

void WarmUpEvents()
{
    EventsWarmUp warm;
    warm.Run();
}
// The initialiser does the work: it adds the warm-up during static initialisation, before the
// tests run. Nothing reads the variable, hence the attribute.
[[maybe_unused]] const bool g_EventsWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpEvents);

TEST_F(LevelLoaderEventsTest, RemovingTheSelectedCardClearsTheSelectionFirst)
{
    Game::LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    // Three entries give the cards 0, 1 and 2. The middle entry "3" has one number, so card 1 gets
    // 3 jumps and 0 steps.
    ASSERT_TRUE(loader->Load(NewLevel("Cards", "1;0;0", "1,2;3;4,0")));
    Listen(loader);
    scripting::List<Game::CardData*>* hand = loader->get_Hand();
    ASSERT_EQ(hand->GetCount(), 3);
    EXPECT_EQ(hand->GetItem(1)->Steps, 0) << "one number: no second count";
    Game::CardData* second = hand->GetItem(1);
    loader->SelectCard(second);
    EXPECT_EQ(loader->get_SelectedCard(), second);
    EXPECT_TRUE(loader->RemoveCard(second, true));
    // A refused removal returns false and raises nothing, which the log at the end confirms: it
    // holds a single "-1" entry.
    EXPECT_FALSE(loader->RemoveCard(second, true)) << "no longer in the hand";
    EXPECT_EQ(loader->get_SelectedCard(), nullptr);
    // The hand list is emptied in place, so the pointer fetched earlier sees the count fall to 0.
    // The flag false is passed on for both remaining cards.
    loader->ClearHand(false);
    EXPECT_EQ(hand->GetCount(), 0);
    loader->AddCard(second);
    // Selecting logs "sel 1". The flagged removal logs "sel none" and only then "-1/1", so a
    // listener never sees a removed card still selected. Clearing logs cards 0 and 2 in hand
    // order, and the returned card keeps its id and logs "+1".
    EXPECT_EQ(CardEventRecorder::Log(),
              (std::vector<std::string>{"sel 1", "sel none", "-1/1", "-0/0", "-2/0", "+1"}));
}

TEST_F(LevelLoaderEventsTest, CommitMoveCountsAndUndoReturnsTheCard)
{
    Game::LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewLevel("Moves", "1;0;0", "1,2;3")));
    Listen(loader);
    // Both cards are fetched before the loop, because removing the first one shifts the second to
    // index 0.
    Game::CardData* first = loader->get_Hand()->GetItem(0);
    Game::CardData* second = loader->get_Hand()->GetItem(1);
    for (Game::CardData* card : {first, second})
    {
        loader->RemoveCard(card, false);
        // The move is committed by hand without moving the ball. Count and history thus depend on
        // CommitMove alone, and both records hold the block the ball stands on.
        loader->CommitMove(Game::UndoData::New(loader->get_Ball()->get_CurrentBlock(), card));
    }
    EXPECT_EQ(loader->get_MoveCount(), 2);
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 2);
    // Drops the entries of the two removals and commits, so the final comparison covers only what
    // Undo raises.
    CardEventRecorder::Log().clear();
    loader->Undo();
    EXPECT_EQ(loader->get_MoveCount(), 2) << "undo does not lower the move count";
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 1);
    ASSERT_EQ(loader->get_Hand()->GetCount(), 1);
    EXPECT_EQ(loader->get_Hand()->GetItem(0), second) << "the last card goes back to the end of the hand";
    // The card is announced before the history. Only card 1 returns, since one Undo takes back one
    // record.
    EXPECT_EQ(CardEventRecorder::Log(), (std::vector<std::string>{"+1", "history"}));
}

TEST_F(LevelLoaderEventsTest, TheSettersStoreTheStateWithoutAnnouncingIt)
{
    Game::LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewLevel("Restored", "1;0;0", "1,2")));
    Listen(loader);
    CardEventRecorder::Log().clear();

    // A restored hand and selection, taken as given.
    Game::CardData* kept = Game::CardData::New(7, 2, 1);
    auto* hand = scripting::List<Game::CardData*>::New();
    hand->Add(kept);
    // The loader takes over the list object itself, not a copy. The getter returns the same
    // pointer, and the undo further down adds its card to this very list.
    loader->set_Hand(hand);
    loader->set_SelectedCard(kept);
    EXPECT_EQ(loader->get_Hand(), hand);
    EXPECT_EQ(loader->get_SelectedCard(), kept);
    // A restored history and move count: undo takes the stored record back, the count goes on.
    auto* history = scripting::List<Game::UndoData*>::New();
    Game::CardData* played = Game::CardData::New(8, 1, 0);
    // The record names the ball's current block, so Undo has a real block to put the ball on.
    history->Add(Game::UndoData::New(loader->get_Ball()->get_CurrentBlock(), played));
    loader->set_UndoStack(history);
    // The count is free of the history's length: here it is 5 with a single record.
    loader->set_MoveCount(5);
    EXPECT_EQ(loader->get_UndoStack(), history);
    EXPECT_EQ(loader->get_MoveCount(), 5);
    EXPECT_TRUE(CardEventRecorder::Log().empty()) << "a setter raises no event";

    loader->Undo();
    EXPECT_EQ(history->GetCount(), 0);
    ASSERT_EQ(hand->GetCount(), 2);
    // The hand held only card 7, so the card taken back lands behind it at index 1.
    EXPECT_EQ(hand->GetItem(1), played);
    // A record without block and card is accepted: it still counts as a move, from 5 to 6, and
    // raises the history event.
    loader->CommitMove(Game::UndoData::New(nullptr, nullptr));
    EXPECT_EQ(loader->get_MoveCount(), 6);
    // Undo gives "+8" and the first "history", and the commit gives the second one.
    EXPECT_EQ(CardEventRecorder::Log(), (std::vector<std::string>{"+8", "history", "history"}));

    // The board can be cleared and given back.
    Game::Board* board = loader->get_Board();
    ASSERT_NE(board, nullptr);
    loader->set_Board(nullptr);
    EXPECT_EQ(loader->get_Board(), nullptr);
    loader->set_Board(board);
    EXPECT_EQ(loader->get_Board(), board);
}

TEST_F(LevelLoaderEventsTest, TheStartTimeAndCountersFollowLoadsAndRestarts)
{
    Game::LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    Game::LevelData* level = NewLevel("Timed", "1;0;0", "1,2");
    ASSERT_TRUE(loader->Load(level));
    const float start = loader->get_LevelStartTime();
    // Lets time pass before the restart. Without these frames a restart that took the time again
    // could give the same value, and the exact comparison below would not notice.
    RunFrames(3);
    ASSERT_TRUE(loader->Restart());
    EXPECT_EQ(loader->get_LevelStartTime(), start) << "a restart keeps the start time";
    EXPECT_EQ(loader->get_RestartCount(), 1);
    loader->CommitMove(Game::UndoData::New(nullptr, nullptr));

    auto* data =
        static_cast<scripting::Dictionary<scripting::String*, scripting::Object*>*>(loader->ReportData());
    ASSERT_NE(data, nullptr);
    // The four entries are undo_records, moves, restarts and seconds. A new entry in the report
    // has to be added to this count.
    EXPECT_EQ(data->GetCount(), 4);
    // Reads a boxed 32-bit integer. Unboxing yields an untyped pointer, so the cast must match the
    // boxed type, which is why the float under "seconds" is read separately. A missing key returns
    // -99, which matches none of the expected values.
    auto intOf = [&](const char* key)
    {
        scripting::Object* value = nullptr;
        EXPECT_TRUE(data->TryGetValue(scripting::StringNew(key), value)) << key;
        return value != nullptr ? *static_cast<std::int32_t*>(scripting::ObjectUnbox(value)) : -99;
    };
    EXPECT_EQ(intOf("undo_records"), 1);
    EXPECT_EQ(intOf("moves"), 1);
    EXPECT_EQ(intOf("restarts"), 1);
    scripting::Object* seconds = nullptr;
    ASSERT_TRUE(data->TryGetValue(scripting::StringNew("seconds"), seconds));
    EXPECT_GT(*static_cast<float*>(scripting::ObjectUnbox(seconds)), 0.0f);

    RunFrames(2);
    ASSERT_TRUE(loader->Load(level, false));
    // The strict comparison relies on the frames that ran since the first load.
    EXPECT_GT(loader->get_LevelStartTime(), start) << "a new load takes the time again";
    EXPECT_EQ(loader->get_RestartCount(), 0);
}

TEST_F(LevelLoaderEventsTest, NavigationGoesThroughTheWorldsOfTheLoadedLevel)
{
    Game::LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    Game::LevelData* first = NewLevel("First", "1;0;0", "1");
    Game::LevelData* second = NewLevel("Second", "1;0;0", "1");
    EXPECT_EQ(loader->NextLevel(), nullptr) << "no worlds";
    auto* world = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelList>();
    world->m_Levels->Add(first);
    world->m_Levels->Add(second);
    auto* worlds = RazezAraruz::ScriptableObject::CreateInstance<Game::LevelSelectData>();
    worlds->get_Worlds()->Add(world);
    // The worlds are set before the load. Navigation then starts from the loaded level: "First" is
    // at index 0, so "Second" follows it and nothing precedes it.
    loader->m_Worlds = worlds;
    ASSERT_TRUE(loader->Load(first));
    EXPECT_EQ(loader->NextLevel(), second);
    EXPECT_EQ(loader->NextInMainList(), second);
    EXPECT_EQ(loader->PreviousLevel(), nullptr);
    // The list holds one world, so none follows it. A null world is answered with null as well.
    EXPECT_EQ(loader->NextWorld(world), nullptr);
    EXPECT_EQ(loader->NextWorld(nullptr), nullptr);
    // The loader's field still points to the managed object after this, so a plain null check
    // would not be enough: a destroyed list has to count as no list.
    RazezAraruz::Object::DestroyImmediate(worlds);
    EXPECT_EQ(loader->NextLevel(), nullptr) << "the worlds are gone";
    RazezAraruz::Object::DestroyImmediate(world);
}

TEST_F(LevelLoaderEventsTest, TheConsoleCommandsAnswerTheirFailuresAsResults)
{
    // The played level is stored as the last level: the save system's values live in native
    // containers its finaliser frees.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Game::LevelLoader* loader = NewSceneWithCommands();
    ASSERT_NE(loader, nullptr);
    Game::DevConsole* console = Game::LevelSession::RunningConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console->FindCommand(scripting::StringNew(Game::LoadLevelCommand::kName)), nullptr);
    EXPECT_NE(console->FindCommand(scripting::StringNew(Game::ListLevelsCommand::kName)), nullptr);

    // No console levels are set yet, so the name cannot be found, while "levels" still succeeds
    // and prints just its heading.
    EXPECT_EQ(Run("loadlevel Alpha"), "[Error] There is no level named 'Alpha'.");
    EXPECT_EQ(Run("levels"), "[Success] Levels:\n");
    auto* levels = RazezAraruz::ScriptableObject::CreateInstance<Game::WorldData>();
    Game::LevelData* alpha = NewLevel("Alpha", "1;0;0", "1");
    levels->m_Levels->Add(alpha);
    levels->m_Levels->Add(NewLevel("Beta", "1;0;0", "1"));
    loader->m_ConsoleLevels = levels;
    EXPECT_EQ(Run("levels"), "[Success] Levels:\nAlpha\nBeta\n");
    // The name is found now, so the answer moves on to the next thing that is missing. The level
    // is looked up before the controller.
    EXPECT_EQ(Run("loadlevel Alpha"), "[Error] The level scene has no game controller.");

    Game::LevelSession* session = Game::GameRoot::FindInstance()->get_LevelSession();
    auto* controller = AddScriptTo<Game::GameController>(NewObject("Controller"));
    ASSERT_NE(controller, nullptr);
    // The controller is started before the session gets it, so the command finds it ready to
    // change state.
    controller->Begin();
    session->m_GameController = controller;
    EXPECT_EQ(Run("loadlevel Alpha"), "[Success] Playing level 'Alpha'.");
    EXPECT_EQ(controller->get_CurrentLevel(), alpha);
    // No frame has run since the command, so the change to the gameplay state and the build of the
    // level both happened inside Execute.
    EXPECT_EQ(controller->get_Machine()->get_CurrentId(), Game::GameplayState::kId);
    EXPECT_EQ(loader->get_Level(), alpha) << "the load state built the level";

    // The session's end takes the commands away again.
    Game::GameRoot::FindInstance()->SetLevelSession(nullptr);
    EXPECT_EQ(console->FindCommand(scripting::StringNew(Game::LoadLevelCommand::kName)), nullptr);
    EXPECT_EQ(console->FindCommand(scripting::StringNew(Game::ListLevelsCommand::kName)), nullptr);
    RazezAraruz::Object::DestroyImmediate(levels);
}

TEST_F(LevelLoaderEventsTest, TheCommandsFailWithoutARootOrALoader)
{
    Game::DevConsole* console = Game::DevConsole::New();
    console->RegisterCommand(Game::LoadLevelCommand::New(console));
    console->RegisterCommand(Game::ListLevelsCommand::New(console));
    // The fixture's Run uses the running session's console. This test has no session at first, so
    // it needs the same helper on a console of its own.
    auto run = [&](const char* line)
    {
        Game::ConsoleOutputCapture capture(console);
        console->Execute(scripting::StringNew(line), false);
        const std::vector<Game::ConsoleLine> results = capture.Results();
        return results.size() == 1 ? results[0].Describe() : std::string("(no single result)");
    };
    EXPECT_EQ(run("loadlevel x"), "[Error] There is no game root.");
    EXPECT_EQ(run("levels"), "[Error] There is no game root.");
    ASSERT_NE(NewGameRoot(), nullptr);
    // The loader is checked before the level name, or "x" would give the answer for an unknown
    // level. Both commands report the missing piece as a result rather than raising.
    EXPECT_EQ(run("loadlevel x"), "[Error] The level scene has no level loader.");
    EXPECT_EQ(run("levels"), "[Error] The level scene has no level loader.");
}
} // namespace
} // namespace flowtests
