// A whole level played end to end through the engine's player loop at a fixed step: a level built
// by the level loader from its layout and hand texts, a scripted solution of card plays (two that
// fail, each undone, then the plays that reach the goal), and a per-frame hash of everything the
// player can see or the rules keep (Game/Flow/LevelState.h). The same script runs with the job system
// at 1, 2, 4 and 8 workers and must give the same sequence of frame hashes: nothing in a frame may
// depend on how many workers there are or in which order ready jobs run (the test passes pinned to
// one core). A marker with a rect transform rides on the ball, so while the ball moves, each frame's
// rect-transform pass gathers the changed hierarchy through the job system.
//
// The level (interior columns 0-6, rows 0-4; the loader adds a border, so board cell = interior + 1):
//
//        0   1   2   3   4   5   6
//   0    F   F   F   F   F   F   F
//   1    H   S   F   L   F   I   A(South)
//   2    F   F   F   F   F   F   T
//   3    F   T   F   F   F   P0  F
//   4    F   P0  F   G   F   F   F
//
// The border is the block list's abyss.
// S start, F floor, H hole, L launcher, I ice, T thin ice, A arrow, P0 portals of colour 0, G goal.
// The hand "0,1;2,0;0,4;0,1;0,2" deals cards 0 to 4 (jumps,steps). The script:
//   card 0 West: into the hole (the ball falls and is hidden); undone.
//   card 1 South: two jumps onto the thin ice at (1,3), which breaks; the ball falls; undone.
//   card 2 East: (2,1), the launcher turns the two steps left into jumps, over (4,1) onto the ice at
//     (5,1), which slides it onto the arrow; the arrow turns it South over the thin ice (rolled over,
//     not broken) to rest on (6,3).
//   card 3 West: stops on the portal at (5,3), drops in and comes out of its partner at (1,4) (a hop).
//   card 4 East: two steps to stop on the goal at (3,4): the board is solved.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"
#include "Game/Flow/LevelState.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/PlayerLoopFrames.h"

namespace gametests
{
namespace
{
using namespace Game;

constexpr const char* kLayout = "1;1;1;1;1;1;1\n"
                                "3;0;1;6;1;4;8,0,South\n"
                                "1;1;1;1;1;1;5\n"
                                "1;5;1;1;1;7,0,0,0;1\n"
                                "1;7,0,0,0;1;2;1;1;1";
constexpr const char* kHand = "0,1;2,0;0,4;0,1;0,2";
// Layout type numbers: the block list's order.
constexpr int kStartType = 0;
constexpr int kFloorType = 1;
constexpr int kGoalType = 2;
constexpr int kHoleType = 3;
constexpr int kIceType = 4;
constexpr int kThinIceType = 5;
constexpr int kLauncherType = 6;
constexpr int kPortalType = 7;
constexpr int kArrowType = 8;
constexpr int kBorderType = 9; // the loader's border block: an abyss

constexpr int kWest = 0;
constexpr int kEast = 2;
constexpr int kSouth = 3;

constexpr int kMaxMoveFrames = 1200;
constexpr int kSettleFrames = 3;

// One whole run of the script, as plain values.
struct RunRecord
{
    int workers = 0;
    std::vector<LevelFrameState> frames;
    std::vector<std::string> marks; // "frame: what happened", for the failure messages
    bool completed = false;
};

class BoardRunTest : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        if (HasFatalFailure())
            return;
        // Prefabs: one block object per type in the scene, which the loader clones.
        struct PrefabType
        {
            int type;
            scripting::ClassRecord* klass;
        };
        const PrefabType types[] = {
            {kStartType, StartBlock::ManagedClass()},       {kFloorType, FloorBlock::ManagedClass()},
            {kGoalType, GoalBlock::ManagedClass()},         {kHoleType, HoleBlock::ManagedClass()},
            {kIceType, IceBlock::ManagedClass()},           {kThinIceType, ThinIceBlock::ManagedClass()},
            {kLauncherType, LauncherBlock::ManagedClass()}, {kPortalType, PortalBlock::ManagedClass()},
            {kArrowType, ArrowBlock::ManagedClass()},       {kBorderType, AbyssBlock::ManagedClass()},
        };
        BlockList* list = RazezAraruz::ScriptableObject::CreateInstance<BlockList>();
        ASSERT_NE(list, nullptr);
        Track(list);
        for (const PrefabType& type : types)
        {
            BoardBlock* prefab = NewBlock(type.klass, scripting::ClassGetName(type.klass));
            ASSERT_NE(prefab, nullptr);
            ASSERT_EQ(list->get_Count(), type.type);
            list->m_Blocks->Add(prefab);
        }
        BoardBlock* border = list->get_Item(kBorderType);
        Ball* ballPrefab = NewBall(kBallAllParts, "BallPrefab");
        ASSERT_NE(ballPrefab, nullptr);
        // A marker with a rect transform rides on the ball's body, as a label over it would: every
        // frame the ball moves, the frame's rect-transform pass gathers its changed hierarchy on the
        // job system, so the frames meet the workers.
        GameObject* marker = CreateGameObjectWithComponentsFlags("Marker", true, 0, "RectTransform", nullptr);
        ASSERT_NE(marker, nullptr);
        Track(marker);
        static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(marker))
            ->get_transform()
            ->SetParent(ballPrefab->m_Body, false);

        LevelData* level = RazezAraruz::ScriptableObject::CreateInstance<LevelData>();
        ASSERT_NE(level, nullptr);
        Track(level);
        level->m_Layout = scripting::StringNew(kLayout);
        level->m_Hand = scripting::StringNew(kHand);

        // The game root made as a scene would hold it (its Awake registers it as the instance).
        GameObject* rootObject = NewGameObject("GameRoot");
        ASSERT_NE(AddScript(*rootObject, GameRoot::ManagedClass()), nullptr);
        ASSERT_NE(GameRoot::FindInstance(), nullptr);
        GameObject* sessionObject = NewGameObject("Session");
        MonoBehaviour* session = AddScript(*sessionObject, LevelSession::ManagedClass());
        ASSERT_NE(session, nullptr);

        m_BlockListID = list->GetInstanceID();
        m_BorderID = border->GetInstanceID();
        m_BallPrefabID = ballPrefab->GetInstanceID();
        m_LevelID = level->GetInstanceID();
        m_SessionID = session->GetInstanceID();
    }

    template <class T>
    static T* Wrapper(std::int32_t instanceID)
    {
        Object* native = InstanceIDMapFind(instanceID);
        return native != nullptr ? static_cast<T*>(ManagedObjectForNative(native)) : nullptr;
    }

    // A fresh loader in the session, with the block list, border and ball prefab.
    LevelLoader* NewLoader()
    {
        GameObject* holder = NewGameObject("Loader");
        MonoBehaviour* behaviour = AddScript(*holder, LevelLoader::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        auto* loader = static_cast<LevelLoader*>(behaviour->GetInstance());
        loader->m_BlockList = Wrapper<BlockList>(m_BlockListID);
        loader->m_BorderBlock = Wrapper<BoardBlock>(m_BorderID);
        loader->m_BallPrefab = Wrapper<Ball>(m_BallPrefabID);
        Wrapper<LevelSession>(m_SessionID)->set_LevelLoader(loader);
        return loader;
    }

    static CardData* CardWithId(LevelLoader* loader, std::int32_t id)
    {
        scripting::List<CardData*>* hand = loader->get_Hand();
        for (std::int32_t i = 0; hand != nullptr && i < hand->GetCount(); ++i)
            if (CardData* card = hand->GetItem(i); card != nullptr && card->Id == id)
                return card;
        return nullptr;
    }

    void Record(RunRecord& run, LevelLoader* loader) { run.frames.push_back(CaptureLevelState(loader)); }
    void Mark(RunRecord& run, const std::string& what)
    {
        run.marks.push_back(std::to_string(run.frames.size()) + ": " + what);
    }

    void Frame(enginetests::PlayerLoopFrames& frames, RunRecord& run, LevelLoader* loader)
    {
        frames.Frame(kFrameStep);
        Record(run, loader);
    }

    // Plays the card and runs frames until its move has finished, then a few more.
    bool PlayAndFinish(enginetests::PlayerLoopFrames& frames, RunRecord& run, LevelLoader* loader,
                       std::int32_t cardId, std::int32_t direction)
    {
        CardData* card = CardWithId(loader, cardId);
        if (card == nullptr)
        {
            ADD_FAILURE() << "card " << cardId << " is not in the hand";
            return false;
        }
        Mark(run, "play card " + std::to_string(cardId) + " toward " + std::to_string(direction));
        if (!loader->PlayCard(card, direction))
        {
            ADD_FAILURE() << "card " << cardId << " was refused";
            return false;
        }
        for (int i = 0; i < kMaxMoveFrames && loader->m_MoveRunning; ++i)
            Frame(frames, run, loader);
        if (loader->m_MoveRunning)
        {
            ADD_FAILURE() << "the move of card " << cardId << " did not finish in " << kMaxMoveFrames
                          << " frames";
            return false;
        }
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(frames, run, loader);
        return true;
    }

    // Undo must bring back exactly the state of the frame before the play.
    void UndoAndCompare(enginetests::PlayerLoopFrames& frames, RunRecord& run, LevelLoader* loader,
                        const LevelFrameState& before, const char* what)
    {
        Mark(run, std::string("undo ") + what);
        loader->Undo();
        const LevelFrameState undone = CaptureLevelState(loader);
        EXPECT_EQ(undone.Hash(), before.Hash())
            << what << "\n undone: " << undone.Describe() << "\n before: " << before.Describe();
        Frame(frames, run, loader);
        EXPECT_EQ(run.frames.back().Hash(), before.Hash())
            << what << " (a frame after the undo)\n now: " << run.frames.back().Describe()
            << "\n before: " << before.Describe();
    }

    RunRecord RunScript(int workers)
    {
        RunRecord run;
        run.workers = workers;
        enginetests::PlayerLoopFrames frames(clock);
        const std::string started = frames.Start(workers);
        if (!started.empty())
        {
            ADD_FAILURE() << started;
            return run;
        }
        EXPECT_EQ(frames.WorkerCount(), workers);
        LevelLoader* loader = NewLoader();
        if (loader == nullptr)
        {
            ADD_FAILURE() << "no level loader";
            return run;
        }
        if (!loader->Load(Wrapper<LevelData>(m_LevelID)))
        {
            ADD_FAILURE() << "the level was refused";
            return run;
        }
        Track(loader->get_Ball());
        Mark(run, "loaded");
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(frames, run, loader);

        // Card 0 into the hole, undone.
        LevelFrameState before = run.frames.back();
        if (!PlayAndFinish(frames, run, loader, 0, kWest))
            return run;
        EXPECT_TRUE(loader->get_Ball()->get_IsHidden()) << "the ball fell into the hole";
        UndoAndCompare(frames, run, loader, before, "the fall into the hole");

        // Card 1: two jumps onto the thin ice, which breaks under the landing; undone.
        before = run.frames.back();
        if (!PlayAndFinish(frames, run, loader, 1, kSouth))
            return run;
        auto* thin = As<ThinIceBlock>(loader->get_Board()->Get(2, 4));
        EXPECT_NE(thin, nullptr);
        if (thin != nullptr)
        {
            EXPECT_TRUE(thin->m_IsBroken) << "the landing broke the thin ice";
        }
        EXPECT_TRUE(loader->get_Ball()->get_IsHidden()) << "the ball fell through the thin ice";
        UndoAndCompare(frames, run, loader, before, "the fall through the thin ice");
        if (thin != nullptr)
        {
            EXPECT_FALSE(thin->m_IsBroken) << "the undo mended the thin ice";
        }

        // The solution: launcher, ice and arrow; the portal; the goal.
        if (!PlayAndFinish(frames, run, loader, 2, kEast))
            return run;
        EXPECT_EQ(run.frames.back().cellX, 7);
        EXPECT_EQ(run.frames.back().cellY, 4);
        EXPECT_FALSE(loader->get_Ball()->get_IsHidden());
        if (!PlayAndFinish(frames, run, loader, 3, kWest))
            return run;
        EXPECT_EQ(run.frames.back().cellX, 2);
        EXPECT_EQ(run.frames.back().cellY, 5);
        EXPECT_FALSE(loader->get_Board()->get_Solved());
        if (!PlayAndFinish(frames, run, loader, 4, kEast))
            return run;
        EXPECT_TRUE(loader->get_Board()->get_Solved());
        EXPECT_TRUE(run.frames.back().solved);
        run.completed = true;

        loader->Unload();
        frames.Frames(kSettleFrames, kFrameStep);
        frames.Stop();
        EXPECT_EQ(GetJobQueue(), nullptr);
        return run;
    }

    std::int32_t m_BlockListID = 0;
    std::int32_t m_BorderID = 0;
    std::int32_t m_BallPrefabID = 0;
    std::int32_t m_LevelID = 0;
    std::int32_t m_SessionID = 0;
};

// A run builds on first use what the process then keeps (the closed generic classes and array classes
// of the loader and the sequence, the internal-call slots of every member it reaches, the coroutine
// machinery): when this suite is to run, one whole run is made before the first test, so the
// per-test memory check sees only what a run leaves behind.
bool SuiteSelected(const ::testing::UnitTest& unit, const char* suite)
{
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite* candidate = unit.GetTestSuite(i);
        if (std::strcmp(candidate->name(), suite) != 0)
            continue;
        for (int j = 0; j < candidate->total_test_count(); ++j)
            if (candidate->GetTestInfo(j)->should_run())
                return true;
    }
    return false;
}

class BoardRunWarmUp : public ::testing::EmptyTestEventListener
{
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unit) override
    {
        if (!SuiteSelected(unit, "BoardRunTest"))
            return;
        class Warm : public BoardRunTest
        {
        public:
            void TestBody() override {}
            void Run()
            {
                SetUp();
                if (!HasFatalFailure())
                    RunScript(1);
                TearDown();
            }
        } warm;
        warm.Run();
    }
};

[[maybe_unused]] const bool g_BoardRunWarmUpInstalled = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new BoardRunWarmUp);
    return true;
}();

std::string Marks(const RunRecord& run)
{
    std::string text;
    for (const std::string& mark : run.marks)
        text += "  " + mark + "\n";
    return text;
}

TEST_F(BoardRunTest, ScriptedSolutionGivesTheSameFramesAtEveryWorkerCount)
{
    std::vector<RunRecord> runs;
    for (int workers : {1, 2, 4, 8})
    {
        runs.push_back(RunScript(workers));
        ASSERT_TRUE(runs.back().completed) << "the run with " << workers << " workers stopped early:\n"
                                           << Marks(runs.back());
    }
    const RunRecord& first = runs.front();
    ASSERT_GT(first.frames.size(), 100u);
    for (std::size_t r = 1; r < runs.size(); ++r)
    {
        const RunRecord& run = runs[r];
        EXPECT_EQ(run.marks, first.marks) << run.workers << " workers";
        ASSERT_EQ(run.frames.size(), first.frames.size()) << run.workers << " workers";
        for (std::size_t f = 0; f < run.frames.size(); ++f)
            if (run.frames[f].Hash() != first.frames[f].Hash())
            {
                ADD_FAILURE() << "frame " << f << " differs with " << run.workers << " workers\n  "
                              << run.workers << ": " << run.frames[f].Describe() << "\n  " << first.workers
                              << ": " << first.frames[f].Describe() << "\n"
                              << Marks(first);
                break;
            }
    }
}

// The frames run the engine's own loop: its callbacks in their slots while it runs, the time manager
// stepped by the frame's seconds, the job system at the chosen size; afterwards the slots, the tables
// and the job system are as before.
TEST_F(BoardTest, PlayerLoopFramesRunTheEngineLoopAndPutEverythingBack)
{
    const PlayerLoopCallback updateBefore = PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate);
    const PlayerLoopCallback timeBefore = PlayerLoopSlot(PlayerLoopSystem::Initialization_PlayerUpdateTime);
    ASSERT_EQ(GetJobQueue(), nullptr);
    {
        enginetests::PlayerLoopFrames frames(clock);
        ASSERT_EQ(frames.Start(3), "");
        EXPECT_EQ(frames.WorkerCount(), 3);
        ASSERT_NE(GetJobQueue(), nullptr);
        EXPECT_EQ(GetJobQueue()->GetWorkerCount(), 3);
        EXPECT_NE(PlayerLoopSlot(PlayerLoopSystem::Initialization_PlayerUpdateTime), nullptr);
        EXPECT_NE(frames.Start(2), "") << "a second start is refused";
        const int framesBefore = GetTimeManager().GetFrameCount();
        frames.Frames(4, kFrameStep);
        EXPECT_EQ(frames.FramesRun(), 4);
        EXPECT_EQ(GetTimeManager().GetFrameCount(), framesBefore + 4);
        EXPECT_EQ(GetTimeManager().GetDeltaTime(), static_cast<float>(kFrameStep));
        EXPECT_NE(GetCurrentPlayerLoop(), nullptr);
        frames.Stop();
        EXPECT_FALSE(frames.IsRunning());
        frames.Frame(kFrameStep); // nothing once stopped
        EXPECT_EQ(GetTimeManager().GetFrameCount(), framesBefore + 4);
    }
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::Update_ScriptRunBehaviourUpdate), updateBefore);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::Initialization_PlayerUpdateTime), timeBefore);
}
} // namespace
} // namespace gametests
