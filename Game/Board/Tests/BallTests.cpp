// The ball on small boards built in code: what Play plans (the queued steps and where the ball ends),
// how the run coroutine plays the queue back (frames, the finished event, Stop, a second Play), the
// ball's own steps and visual parts, the rolling sound, trails and the console command.
//
// Frames run at 1/64 s, so elapsed times are exact in float and a step of duration d takes
// ceil(d × 64) updates plus its finishing tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BallMoves.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/BoardCommand.h"
#include "Game/Board/Cards.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/TimedStep.h"
#include "Game/Console/DevConsole.h"
#include "Game/Core/GameEvent.h"
#include "Game/Flow/GameRoot.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

namespace balltests
{
// Counts the raises of an event it listens to.
struct FinishCounter : scripting::Object
{
    // The struct body shows no fields because m_Count and OnFinished come from the .members.inc
    // file. It is included here to declare the members and twice more below, to define and to
    // register them, so a new member goes into that one list instead of being written in the
    // struct.
    SCRIPTING_OBJECT(FinishCounter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/FinishCounter.members.inc"
};

inline void FinishCounter::OnFinished()
{
    // Tests read this count in two ways: as a signal that playback is over, and as proof that the
    // event was raised exactly once, or not at all after Stop.
    ++m_Count;
}

// Ground that is not safe: no landing sound, never the last safe block.
struct UnsafeFloor : Game::BoardBlock
{
    // Derives from BoardBlock directly and changes a single answer, IsSafeGroundBody. The
    // differences tests see between cell types 1 and 2 (landing sound, last safe block) therefore
    // come down to that answer.
    SCRIPTING_OBJECT(UnsafeFloor, Game::BoardBlock)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/UnsafeFloor.members.inc"
};

inline bool UnsafeFloor::IsSafeGroundBody()
{
    return false;
}
// A step that plans a new walk on its ball when it starts (a callback that reaches Play while the
// ball's sequence is being ticked); the walk played is one East step.
struct ReplanStep : Game::TimedStep
{
    // m_Ball is declared through the member list and starts without a ball. A test has to assign
    // it before the sequence reaches this step, because OnStartBody dereferences it.
    SCRIPTING_OBJECT(ReplanStep, Game::TimedStep)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/ReplanStep.members.inc"
};

inline void ReplanStep::OnStartBody()
{
    // Calls the ball's own Play, not the fixture's helper of the same name. The helper would run
    // another frame, which cannot be done here because this code already runs inside one.
    m_Ball->Play(Game::CardData::New(0, 0, 1), 2);
}
} // namespace balltests

namespace balltests
{
// The macro's value names the class whose members the list defines, so it must match the struct.
// The block is repeated for each scripting class in this file.
#define SCRIPTING_MEMBERS_DEFINE ReplanStep
#include "Game/Board/Tests/ReplanStep.members.inc"
} // namespace balltests

// Registers the type under the name space "BallFixture", which differs from the C++ namespace
// balltests. The member list is expanded a third time inside the braces, where the using directive
// lets its entries name the types without a prefix.
SCRIPTING_CLASS(balltests::ReplanStep, "BallFixture", "ReplanStep", enginetests::kExportTestAssembly)
{
    using namespace balltests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/ReplanStep.members.inc"
}

namespace balltests
{
#define SCRIPTING_MEMBERS_DEFINE FinishCounter
#include "Game/Board/Tests/FinishCounter.members.inc"
} // namespace balltests

SCRIPTING_CLASS(balltests::FinishCounter, "BallFixture", "FinishCounter", enginetests::kExportTestAssembly)
{
    using namespace balltests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/FinishCounter.members.inc"
}
namespace balltests
{
#define SCRIPTING_MEMBERS_DEFINE UnsafeFloor
#include "Game/Board/Tests/UnsafeFloor.members.inc"
} // namespace balltests

SCRIPTING_CLASS(balltests::UnsafeFloor, "BallFixture", "UnsafeFloor", enginetests::kExportTestAssembly)
{
    using namespace balltests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/UnsafeFloor.members.inc"
}

namespace balltests
{
namespace
{
using Game::Ball;
using Game::BoardBlock;
using RazezAraruz::Vector3;

// A power of two, so adding it up frame after frame gives exact sums. With a step such as 1/60 the
// accumulated time could land just beside a duration, and the exact frame counts expected below
// would no longer hold.
constexpr double kStep = 1.0 / 64.0;
// Directions are plain integers. 0 and 2 are opposite ways along a row, so a bounce turns one into
// the other; 1 and 3 run along the z axis, as the squash test shows.
constexpr std::int32_t kWest = 0;
constexpr std::int32_t kEast = 2;

using gametests::Near;
using gametests::Text;

// Ticks a step of duration d takes at 1/64 s frames: its updates and the finishing tick.
int TicksOf(float duration)
{
    // A duration of 0.1 gives 6.4, rounded up to 7 updates, plus the finishing tick: 8. A duration
    // of 0.25 is exactly 16 frames and gives 17. A step of duration 0 still takes 1 tick, so
    // sounds and bumps count in the frame total.
    return static_cast<int>(std::ceil(static_cast<double>(duration) * 64.0)) + 1;
}

Game::TimedStep* StepAt(Ball* ball, std::int32_t index)
{
    // Reads the sequence the ball holds at the moment of the call. After another Play the same
    // index refers to the new plan, so a test that needs the old steps has to keep the old
    // sequence or its step pointers.
    return ball->m_Sequence->m_Steps->GetItem(index);
}

class BallTest : public gametests::BoardTest
{
protected:
    // One row of blocks: type 0 start, 1 floor, 2 unsafe floor.
    Game::Board* Row(const std::string& row, Ball* ball)
    {
        // Cells are separated by semicolons, and a second number after a comma is the cell's
        // height. "0;1,4;2" is a start block, a floor of height 4 and an unsafe floor, at x = 0, 1
        // and 2. Building the board also places the ball on the start block, so a test can call
        // Play straight afterwards.
        return BuildBoard({row},
                          {{0, Game::StartBlock::ManagedClass()},
                           {1, Game::FloorBlock::ManagedClass()},
                           {2, UnsafeFloor::ManagedClass()}},
                          ball);
    }
    // Has to be called before Play when a test expects a finished event, since a move that cannot
    // start raises it inside Play. Each call makes a new counter starting from zero, tied to this
    // ball only.
    FinishCounter* Listen(Ball* ball)
    {
        auto* counter = static_cast<FinishCounter*>(scripting::ObjectNew(FinishCounter::ManagedClass()));
        ball->get_MoveFinished()->AddListener(
            Game::GameEvent::MakeListener<&FinishCounter::OnFinished>(counter));
        return counter;
    }
    // Plays a card after a frame of the test step, so the first tick (inside Play) sees that step.
    void Play(Ball* ball, std::int32_t jumps, std::int32_t steps, std::int32_t direction)
    {
        // Without this frame the first tick would use whatever step the previous frame had, and
        // every expected frame count could be off.
        RunFrame(kStep);
        // The card takes jumps before steps. The leading 0 is the same for every card in these
        // tests and plays no part in what they check.
        ball->Play(Game::CardData::New(0, jumps, steps), direction);
    }
    // The frames from Play to the finished event: every step's ticks, the sequence's completion tick
    // (the first tick runs inside Play), then the frame on which the coroutine sees the completion.
    static int ExpectedFrames(Ball* ball)
    {
        // Needs the queued steps to be still in the sequence. They stay there after the move has
        // finished, so this may be called before or after playback, but not after the next Play,
        // which empties the finished sequence.
        int ticks = 0;
        for (const gametests::QueuedStep& step : QueuedSteps(ball))
            ticks += TicksOf(step.duration);
        // Only one is added, because the completion tick and the tick already run inside Play
        // cancel out, leaving the frame that sees the completion. For a lone wait of 0.1 s: 8
        // ticks, plus 1 for completion, less 1 inside Play, plus 1 to see it, which is 9 frames.
        return ticks + 1;
    }
    int RunUntilFinished(FinishCounter* counter)
    {
        // The condition stays true once the first event has arrived, so this measures only a
        // counter's first move. Tests that play twice with one counter wait for the second raise
        // with a condition of their own. The limit of 2000 frames is 31.25 s of game time, so a
        // move that never ends fails the test instead of hanging it.
        return RunFramesUntil([&] { return counter->m_Count > 0; }, 2000, kStep);
    }
    // The game root made as the scene holds it (a script on a game object), so it wakes and registers.
    Game::GameRoot* NewGameRoot()
    {
        GameObject* holder = NewGameObject("GameRoot");
        if (holder == nullptr || AddScript(*holder, Game::GameRoot::ManagedClass()) == nullptr)
            return nullptr;
        // Looks the root up through its static accessor instead of returning the script just
        // added, so a non-null result also shows that the root has registered itself.
        return Game::GameRoot::FindInstance();
    }
    // A running level session with a console (the game root is made when missing).
    Game::DevConsole* NewConsole()
    {
        // Must run before the board is built. The ball registers its command while it is being
        // placed, and with no console at that time it registers nothing and m_Command stays null.
        if (NewGameRoot() == nullptr)
            return nullptr;
        GameObject* holder = NewGameObject("Session");
        MonoBehaviour* behaviour = AddScript(*holder, Game::LevelSession::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        // AddScript returns the native behaviour. The session's own fields and methods belong to
        // its managed instance, which has to be fetched before the cast.
        auto* session = static_cast<Game::LevelSession*>(behaviour->GetInstance());
        Game::DevConsole* console = Game::DevConsole::New();
        session->set_Console(console);
        return console;
    }
    // A trail template (an inactive child of a "Trails" holder), set on the ball.
    RazezAraruz::Transform* AddTrailTemplate(Ball* ball)
    {
        // The trail needs a parent of its own because the ball makes each new trail under the
        // template's parent. Returning that holder lets a test count its children and compare
        // parents. Callers set the template before building the board, so that it is already there
        // when the ball is placed.
        auto* holder = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Trails")));
        auto* trail = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Trail")));
        trail->get_transform()->SetParent(holder->get_transform(), false);
        ball->m_TrailTemplate = trail->get_transform();
        return holder->get_transform();
    }
    void TrackTrails(Ball* ball)
    {
        // A finished trail has been detached from the holder, so it no longer goes away together
        // with it and must be tracked by itself. Two checks are needed: the list entry may be
        // null, and a non-null pointer may refer to an object that has already been destroyed,
        // which op_Implicit reports as false.
        for (std::int32_t i = 0; i < ball->m_Trails->GetCount(); ++i)
            if (RazezAraruz::Component* trail = ball->m_Trails->GetItem(i))
                if (RazezAraruz::Object::op_Implicit(trail))
                    Track(trail->get_gameObject());
    }
};

// ---- Planning ----

TEST_F(BallTest, AnEmptyCardQueuesOnlyTheWaitAndStillFinishes)
{
    Ball* ball = NewBall();
    ASSERT_NE(ball, nullptr);
    Game::Board* board = Row("0;1;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);

    // With no jumps and no steps there is no start sound either, so the wait is the whole plan.
    Play(ball, 0, 0, kEast);
    EXPECT_EQ(StepKinds(ball), (std::vector<std::string>{"WaitStep"}));
    EXPECT_FLOAT_EQ(StepDurations(ball)[0], 0.1f);
    EXPECT_EQ(counter->m_Count, 0) << "the finished event comes from playback, not from planning";
    // The ball counts as running from the moment Play returns, although its single step changes
    // nothing on the board.
    EXPECT_TRUE(ball->IsRunning());

    // The wait's 7 updates and its finish, the completion tick, then the frame that sees it.
    EXPECT_EQ(ExpectedFrames(ball), 9);
    EXPECT_EQ(RunUntilFinished(counter), 9);
    EXPECT_FALSE(ball->IsRunning());
    // Sixty more frames, close to a second, would show a second raise if the coroutine went on
    // after completion.
    RunFrames(60, kStep);
    EXPECT_EQ(counter->m_Count, 1);
    EXPECT_EQ(ball->get_CurrentBlock(), BlockAt(board, 0, 0));
}

TEST_F(BallTest, TwoStepsTowardAHigherBlockBounceThenRollBack)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("1;0;1,1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* left = BlockAt(board, 0, 0);
    BoardBlock* start = BlockAt(board, 1, 0);
    FinishCounter* counter = Listen(ball);

    // The first step rolls out of the start block, meets the higher cell at x = 2 and comes back,
    // which uses it up. The second step then rolls west to x = 0. That is why two steps east end
    // one cell west of the start.
    Play(ball, 0, 2, kEast);
    EXPECT_EQ(StepKinds(ball), (std::vector<std::string>{"SoundStep", "WaitStep", "ExitMove", "BumpStep",
                                                         "EnterMove", "ExitMove", "EnterMove"}));
    EXPECT_EQ(static_cast<Game::SoundStep*>(StepAt(ball, 0))->m_Sound, 203) << "rolling start sound";
    auto* bump = static_cast<Game::BumpStep*>(StepAt(ball, 3));
    EXPECT_EQ(bump->m_Direction, kWest) << "the bump carries the reversed direction";
    EXPECT_EQ(static_cast<Game::BallMove*>(StepAt(ball, 4))->m_Block, start)
        << "the bounce re-enters its block";
    // Play has already worked out the whole walk when it returns, so block, direction and step
    // count show the final state while the ball on screen has hardly begun to move.
    EXPECT_EQ(ball->get_CurrentBlock(), left);
    EXPECT_EQ(ball->get_Direction(), kWest);
    EXPECT_EQ(ball->get_Steps(), 0);
    EXPECT_FALSE(ball->get_IsBouncing());

    // Made only after Play, whose first tick runs without a root. Waiting for the bump step to
    // start then ties the recorded sound to playback, not to planning.
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    const std::int32_t bumpIndex = 3;
    ASSERT_GT(RunFramesUntil([&] { return StepAt(ball, bumpIndex)->m_Started; }, 600, kStep), 0);
    EXPECT_EQ(root->get_LastSound(), 206) << "the bump step plays the bump sound when it runs";

    EXPECT_GT(RunUntilFinished(counter), 0);
    // Planning moved the current block at once. This checks that playback has brought the ball's
    // real position to the same place.
    EXPECT_TRUE(Near(ball->GetPosition(), left->TopPoint())) << Text(ball->GetPosition());
}

TEST_F(BallTest, TwoJumpsFlyOverAWallAndLandTwoCellsAway)
{
    struct Case
    {
        const char* row;
        bool landingSound;
    };
    // Both rows have a wall of height 4 in the middle and differ only in the landing cell, floor
    // or unsafe floor. The expected queues therefore differ by exactly one SoundStep.
    for (const Case& c : {Case{"0;1,4;1", true}, Case{"0;1,4;2", false}})
    {
        SCOPED_TRACE(c.row);
        Ball* ball = NewBall();
        Game::Board* board = Row(c.row, ball);
        ASSERT_NE(board, nullptr);
        Play(ball, 2, 0, kEast);
        std::vector<std::string> expected{"SoundStep", "WaitStep", "ExitMove", "EnterMove", "ExitMove"};
        if (c.landingSound)
            expected.push_back("SoundStep");
        // The landing sound is queued before the last EnterMove, so it sits at index 5 and the
        // move into the landing cell shifts to index 6.
        expected.push_back("EnterMove");
        EXPECT_EQ(StepKinds(ball), expected);
        EXPECT_EQ(static_cast<Game::SoundStep*>(StepAt(ball, 0))->m_Sound, 204) << "jump start sound";
        if (c.landingSound)
        {
            EXPECT_EQ(static_cast<Game::SoundStep*>(StepAt(ball, 5))->m_Sound, 207);
        }
        EXPECT_EQ(ball->get_CurrentBlock(), BlockAt(board, 2, 0));
        EXPECT_EQ(ball->get_PreviousBlock(), BlockAt(board, 1, 0));
        EXPECT_EQ(ball->get_Jumps(), 0);
        EXPECT_FALSE(ball->get_IsAirborne()) << "Play ends on the ground";
        EXPECT_EQ(ball->get_MaxHeight(), 4) << "the wall flown over is the highest block met";
        // Ends this case's playback before the next one builds a new ball and board, so that no
        // earlier move goes on running beside it.
        ball->Stop();
    }
}

TEST_F(BallTest, ABallAtTheEdgeReentersItsOwnCell)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    FinishCounter* counter = Listen(ball);
    // There is no cell to the west of x = 0. Each of the two steps still gets its exit and enter
    // move, and both enter moves, at indices 3 and 5, lead back to the start block.
    Play(ball, 0, 2, kWest);
    EXPECT_EQ(StepKinds(ball), (std::vector<std::string>{"SoundStep", "WaitStep", "ExitMove", "EnterMove",
                                                         "ExitMove", "EnterMove"}));
    for (std::int32_t i : {3, 5})
        EXPECT_EQ(static_cast<Game::BallMove*>(StepAt(ball, i))->m_Block, start);
    EXPECT_EQ(ball->get_CurrentBlock(), start);
    EXPECT_EQ(ball->get_Direction(), kWest) << "no bounce: the own cell may always be entered";
    EXPECT_GT(RunUntilFinished(counter), 0);
    EXPECT_TRUE(Near(ball->GetPosition(), start->TopPoint()));
}

// Play reads each block's world position once per plan; the next plan reads it again, so a board
// moved between two plays is planned where it now is. Nothing reads the positions between the plays.
TEST_F(BallTest, EachPlayPlansWithTheBlocksWhereTheyAreNow)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    BoardBlock* next = BlockAt(board, 1, 0);
    std::vector<Vector3> planned; // per play: the exit move's end, the enter move's end
    const Vector3 moved{2.5f, 1.0f, -3.0f};
    // The first pass plans with the root at the origin and the second with it at the new offset.
    // After both, planned[0] and planned[1] belong to the first plan, planned[2] and planned[3] to
    // the second.
    for (const Vector3 offset : {Vector3{0.0f, 0.0f, 0.0f}, moved})
    {
        BoardRoot()->set_position(offset);
        // Planning has already moved the current block to the next cell, so the ball must be put
        // back or the second plan would start from a different block and could not be compared.
        ball->SetBlock(start, true);
        Play(ball, 0, 1, kEast);
        ASSERT_EQ(StepKinds(ball),
                  (std::vector<std::string>{"SoundStep", "WaitStep", "ExitMove", "EnterMove"}));
        planned.push_back(static_cast<Game::BallMove*>(StepAt(ball, 2))->m_End);
        planned.push_back(static_cast<Game::BallMove*>(StepAt(ball, 3))->m_End);
        // Stops the move so that the next Play starts from an idle ball, and so that playback does
        // not carry the ball on while the root is being moved.
        ball->Stop();
    }
    const Vector3 top = next->TopPoint();
    EXPECT_EQ(top.x, moved.x) << "the middle cell of three sits at the origin of the moved root";
    EXPECT_NE(planned[1].x, planned[3].x) << "the first plan was made before the move";
    // The blocks are read only now, after both plans are recorded. The comparison is exact, not
    // approximate: a plan made from current positions has to give the very same floats as a direct
    // read.
    const Vector3 edge = start->EdgePoint(kEast);
    for (const auto& [plan, read] : {std::pair{planned[2], edge}, std::pair{planned[3], top}})
    {
        EXPECT_EQ(plan.x, read.x);
        EXPECT_EQ(plan.y, read.y);
        EXPECT_EQ(plan.z, read.z);
    }
}

TEST_F(BallTest, LastSafeBlockIsTheLastSafeGroundRolledOver)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1;2;1;2", ball);
    ASSERT_NE(board, nullptr);
    Play(ball, 0, 4, kEast);
    EXPECT_EQ(ball->get_MoveStartBlock(), BlockAt(board, 0, 0));
    // The walk ends on unsafe ground at x = 4, so the last safe block must stay behind the current
    // one. If planning simply took the last block entered, this would be cell 4.
    EXPECT_EQ(ball->get_LastSafeBlock(), BlockAt(board, 3, 0)) << "passes over 1 and 3; 2 and 4 are unsafe";
    EXPECT_EQ(ball->get_CurrentBlock(), BlockAt(board, 4, 0));
    ball->Stop();
}

TEST_F(BallTest, PlayWithoutACardOrABlockRaisesNullReference)
{
    // No board has been built, so the card is valid and the ball has no block. The second call
    // turns this round, with a board in place and no card, so each exception has a single cause.
    Ball* ball = NewBall();
    ScriptingExceptionPtr noBlock =
        enginetests::CatchManaged([&] { ball->Play(Game::CardData::New(0, 0, 1), kEast); });
    EXPECT_EQ(enginetests::ExceptionClassName(noBlock), "System.NullReferenceException");
    ASSERT_NE(Row("0;1", ball), nullptr);
    ScriptingExceptionPtr noCard = enginetests::CatchManaged([&] { ball->Play(nullptr, kEast); });
    EXPECT_EQ(enginetests::ExceptionClassName(noCard), "System.NullReferenceException");
    // A refused Play must not leave a half-started move behind, or the ball would report itself as
    // busy.
    EXPECT_FALSE(ball->IsRunning());
}

TEST_F(BallTest, ConsumeStepSpendsJumpsFirstAndLandsWithASoundOnSafeGround)
{
    struct Case
    {
        std::int32_t jumps, steps;
        bool safe;
        std::int32_t jumpsAfter, stepsAfter;
        bool landingSound;
    };
    // Jumps are spent before steps: {2, 1} becomes {1, 1}. The sound is queued only when the last
    // jump is spent over safe ground, so {1, 3} gets it and {1, 0} on the unsafe floor does not.
    // Neither count drops below zero, and a negative jump count is left alone, so {-2, 1} spends
    // its step.
    const Case cases[] = {
        {2, 1, true, 1, 1, false}, {1, 3, true, 0, 3, true},  {1, 0, false, 0, 0, false},
        {0, 3, true, 0, 2, false}, {0, 0, true, 0, 0, false}, {-2, 1, true, -2, 0, false},
    };
    Ball* ball = NewBall();
    Game::Board* board = Row("0;2", ball);
    ASSERT_NE(board, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.jumps) + " jumps, " + std::to_string(c.steps) + " steps");
        // A fresh sequence for each case, since ConsumeStep adds to whatever queue the ball holds.
        // Without it the landing sound of one case would be counted again in the next.
        ball->m_Sequence = Game::StepSequence::New();
        ball->SetCurrentBlock(BlockAt(board, c.safe ? 0 : 1, 0));
        ball->m_Jumps = c.jumps;
        ball->m_Steps = c.steps;
        ball->ConsumeStep();
        EXPECT_EQ(ball->get_Jumps(), c.jumpsAfter);
        EXPECT_EQ(ball->get_Steps(), c.stepsAfter);
        const std::vector<gametests::QueuedStep> queued = QueuedSteps(ball);
        ASSERT_EQ(queued.size(), c.landingSound ? 1u : 0u);
        if (c.landingSound)
        {
            EXPECT_EQ(static_cast<Game::SoundStep*>(StepAt(ball, 0))->m_Sound, 207);
        }
    }
}

// ---- Playback ----

TEST_F(BallTest, PlaybackTakesTheSequencesFramesAndFinishesOnceForEveryCard)
{
    struct Case
    {
        std::int32_t jumps, steps, direction;
    };
    // The start is at x = 2 and the higher block at x = 4. Three steps east roll to x = 3, bounce
    // off the higher block and roll back to x = 2. The other cards cover a single step, a single
    // jump, jumps followed by steps, and walks with more steps than there are cells ahead.
    const Case cases[] = {{0, 1, kEast}, {0, 3, kEast}, {1, 0, kEast},
                          {2, 1, kEast}, {0, 5, kWest}, {3, 3, kEast}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.jumps) + " jumps, " + std::to_string(c.steps) + " steps");
        Ball* ball = NewBall(gametests::kBallAllParts);
        Game::Board* board = Row("1;1;0;1;1,1;1;1", ball);
        ASSERT_NE(board, nullptr);
        // Taken before the move because playback shrinks the shadow while the ball is in the air.
        // The test can then check that the scale comes back to its starting value.
        const Vector3 shadowScale = ball->m_Shadow->get_localScale();
        FinishCounter* counter = Listen(ball);
        Play(ball, c.jumps, c.steps, c.direction);
        const int expected = ExpectedFrames(ball);
        // The frame count must match exactly, so an additional or a lost frame between two steps
        // fails here even when the ball ends in the right place.
        EXPECT_EQ(RunUntilFinished(counter), expected);
        RunFrames(30, kStep);
        EXPECT_EQ(counter->m_Count, 1);
        EXPECT_FALSE(ball->IsRunning());
        EXPECT_EQ(ball->m_SpinRoutine, nullptr);
        // The end block comes from planning and the position from playback. Comparing them works
        // for every card without writing down where each one ends.
        BoardBlock* end = ball->get_CurrentBlock();
        EXPECT_TRUE(Near(ball->GetPosition(), end->TopPoint())) << Text(ball->GetPosition());
        EXPECT_NEAR(ball->m_Body->get_position().y, ball->GetPosition().y, 1e-4f)
            << "body back on the ground";
        EXPECT_TRUE(Near(ball->m_Shadow->get_localScale(), shadowScale));
        EXPECT_TRUE(ball->m_Shadow->get_gameObject()->get_activeSelf());
        EXPECT_EQ(ball->get_RollingSound(), -1);
        EXPECT_FALSE(ball->get_IsHidden());
    }
}

TEST_F(BallTest, AMoveWithoutVisualPartsPlaysTheSameAndFinishes)
{
    // Once without any part, once with every part; the walk and its frames do not depend on them.
    int frames[2] = {0, 0};
    for (int withParts = 0; withParts < 2; ++withParts)
    {
        Ball* ball = NewBall(withParts != 0 ? gametests::kBallAllParts : gametests::kBallNoParts);
        if (withParts != 0)
            AddTrailTemplate(ball);
        Game::Board* board = Row("0;1;1,1;1", ball);
        ASSERT_NE(board, nullptr);
        FinishCounter* counter = Listen(ball);
        Play(ball, 1, 3, kEast);
        frames[withParts] = RunUntilFinished(counter);
        // The finished sequence still holds its steps here, so the expected count can be worked
        // out after the run.
        EXPECT_EQ(frames[withParts], ExpectedFrames(ball));
        EXPECT_EQ(counter->m_Count, 1);
        if (withParts != 0)
            TrackTrails(ball);
    }
    // Each run already matches its own plan. Comparing the two with each other also shows that the
    // visual parts add no steps and no time to it.
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(BallTest, StopEndsTheMoveWithoutTheFinishedEvent)
{
    Ball* ball = NewBall(gametests::kBallAllParts);
    // Long enough for the squash to be still going when Stop is called: the test runs 3 more
    // frames after the bump, about 0.05 s of the 0.5 s.
    ball->m_SquashDuration = 0.5f;
    Game::Board* board = Row("0;1;1,1;1;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    const Vector3 shadowScale = ball->m_Shadow->get_localScale();
    FinishCounter* counter = Listen(ball);

    EXPECT_FALSE(ball->Stop()) << "nothing runs yet";
    Play(ball, 0, 3, kEast); // bounces off the higher block: a squash starts
    // The queue is sound, wait, exit and enter for the first cell, then the exit toward the higher
    // block and the bump, which makes the bump number 5. The next line checks this, so a change in
    // planning fails there and not in a confusing way later.
    const std::int32_t bumpIndex = 5;
    ASSERT_EQ(ClassNameOf(StepAt(ball, bumpIndex)), "BumpStep");
    ASSERT_GT(RunFramesUntil([&] { return StepAt(ball, bumpIndex)->m_Started; }, 600, kStep), 0);
    RunFrames(3, kStep);
    EXPECT_NE(ball->m_SquashRoutine, nullptr);
    EXPECT_NE(ball->m_SpinRoutine, nullptr);

    // Stop reports whether there was a move to end: false before Play, true here, and false again
    // when repeated below.
    EXPECT_TRUE(ball->Stop());
    EXPECT_FALSE(ball->IsRunning());
    EXPECT_EQ(ball->m_SpinRoutine, nullptr);
    EXPECT_EQ(ball->m_SquashRoutine, nullptr);
    EXPECT_TRUE(Near(ball->m_SquashTarget->get_localScale(), Vector3{1, 1, 1}));
    EXPECT_TRUE(ball->m_Shadow->get_gameObject()->get_activeSelf());
    // Stop leaves the ball where playback had taken it, while the current block is already the
    // planned end. The two disagree until SetBlock puts the ball on a block again.
    const Vector3 stoppedAt = ball->GetPosition();
    RunFrames(120, kStep);
    EXPECT_EQ(counter->m_Count, 0) << "Stop raises nothing";
    EXPECT_TRUE(Near(ball->GetPosition(), stoppedAt)) << "nothing plays on after Stop";
    EXPECT_FALSE(ball->Stop());

    // The game flow's undo puts the ball back.
    ball->SetBlock(start, true);
    // These calls run on a ball with nothing hidden and no trail to clear, so they also show that
    // undoing is harmless when there is nothing to undo.
    ball->SetHidden(false);
    ball->ClearTrails();
    board->ResetBlocks();
    EXPECT_EQ(ball->get_CurrentBlock(), start);
    EXPECT_EQ(ball->get_PreviousBlock(), start);
    EXPECT_EQ(ball->get_TargetBlock(), start);
    EXPECT_TRUE(Near(ball->GetPosition(), start->TopPoint()));
    EXPECT_NEAR(ball->m_Body->get_position().y, ball->GetPosition().y, 1e-5f);
    EXPECT_TRUE(Near(ball->m_Shadow->get_localScale(), shadowScale));
    EXPECT_FALSE(ball->get_IsHidden());
    EXPECT_EQ(ball->get_AirFactor(), 0.0f);

    // And the next card plays normally from there.
    Play(ball, 0, 1, kEast);
    // The arguments of the check may be evaluated in either order. That does not matter here,
    // because the finished sequence keeps its steps and the expected count is the same before and
    // after the run. The counter is still at zero, since the stopped move raised nothing.
    EXPECT_EQ(RunUntilFinished(counter), ExpectedFrames(ball));
    EXPECT_EQ(ball->get_CurrentBlock(), BlockAt(board, 1, 0));
}

TEST_F(BallTest, PlayDuringARunningMoveStopsItFirst)
{
    Ball* ball = NewBall(gametests::kBallAllParts);
    Game::Board* board = Row("0;1;1;1;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);
    Play(ball, 0, 3, kEast);
    RunFrames(10, kStep);
    ASSERT_TRUE(ball->IsRunning());
    Game::StepSequence* first = ball->m_Sequence;

    LogCapture capture;
    Play(ball, 0, 1, kWest);
    EXPECT_EQ(capture.Count("while a move is running"), 1u);
    EXPECT_NE(ball->m_Sequence, first);
    // The first plan ended at x = 3 even though playback had only just begun, and one step west of
    // that is x = 2. A plan starts from the planned block, not from where the ball is seen.
    EXPECT_EQ(ball->get_CurrentBlock(), BlockAt(board, 2, 0)) << "planned from where the first walk ended";
    // Noted after the second Play and compared once that move has ended. If the old coroutine were
    // still alive, it would have moved this index on in the meantime.
    const std::int32_t firstIndex = first->m_Index;
    EXPECT_EQ(RunUntilFinished(counter), ExpectedFrames(ball));
    EXPECT_EQ(first->m_Index, firstIndex) << "the first sequence is no longer ticked";
    RunFrames(200, kStep);
    EXPECT_EQ(counter->m_Count, 1) << "only the second move finishes";
}

// ---- Recycled steps ----

std::vector<Game::TimedStep*> StepObjects(Game::StepSequence* sequence)
{
    // Copies the pointers out, since the sequence's own list is emptied once the next plan
    // recycles it. The copy can still be compared afterwards.
    std::vector<Game::TimedStep*> steps;
    for (std::int32_t i = 0; i < sequence->m_Steps->GetCount(); ++i)
        steps.push_back(sequence->m_Steps->GetItem(i));
    return steps;
}

bool Contains(const std::vector<Game::TimedStep*>& steps, Game::TimedStep* step)
{
    // Compares by identity, not by kind or duration: the question is whether the very same object
    // was handed out again.
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

TEST_F(BallTest, AFinishedWalksStepsAreTakenAgainByTheNextWalkAndPlayTheSame)
{
    Ball* ball = NewBall(gametests::kBallAllParts);
    Game::Board* board = Row("0;1;1;2;1;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);
    Play(ball, 0, 4, kEast);
    const std::vector<gametests::QueuedStep> planned = QueuedSteps(ball);
    Game::StepSequence* first = ball->m_Sequence;
    const std::vector<Game::TimedStep*> firstSteps = StepObjects(first);
    const int frames = RunUntilFinished(counter);
    EXPECT_EQ(frames, ExpectedFrames(ball));
    BoardBlock* end = ball->get_CurrentBlock();
    const Vector3 endPosition = ball->GetPosition();

    // Sends the ball back to the start so that the second walk crosses the same cells. Only then
    // can its plan, frames and end position be expected to equal those of the first.
    ball->SetBlock(BlockAt(board, 0, 0), true);
    Play(ball, 0, 4, kEast);
    EXPECT_NE(ball->m_Sequence, first);
    EXPECT_EQ(first->m_Steps->GetCount(), 0)
        << "a recycled sequence is emptied, never left showing reused steps";
    const std::vector<Game::TimedStep*> secondSteps = StepObjects(ball->m_Sequence);
    ASSERT_EQ(secondSteps.size(), firstSteps.size());
    for (std::size_t i = 0; i < secondSteps.size(); ++i)
    {
        Game::TimedStep* step = secondSteps[i];
        // Checked as membership in the first walk's steps, not index by index, because a pool may
        // hand objects of one kind back in a different order.
        EXPECT_TRUE(Contains(firstSteps, step)) << ClassNameOf(step) << " is a new object";
        EXPECT_FALSE(step->m_InPool);
        if (i == 0)
            continue; // the first step had its first tick inside Play
        EXPECT_FALSE(step->m_Started) << "handed out as a new step";
        EXPECT_EQ(step->m_Elapsed, 0.0f);
    }
    const std::vector<gametests::QueuedStep> replanned = QueuedSteps(ball);
    ASSERT_EQ(replanned.size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i)
    {
        EXPECT_EQ(replanned[i].kind, planned[i].kind) << "step " << i;
        EXPECT_EQ(replanned[i].duration, planned[i].duration) << "step " << i;
    }
    // The counter already stands at 1, so RunUntilFinished would not wait for this walk. Needing
    // as many frames as before shows that no elapsed time was carried over in the reused steps.
    EXPECT_EQ(RunFramesUntil([&] { return counter->m_Count > 1; }, 2000, kStep), frames);
    EXPECT_EQ(ball->get_CurrentBlock(), end);
    EXPECT_TRUE(Near(ball->GetPosition(), endPosition)) << Text(ball->GetPosition());
    EXPECT_EQ(counter->m_Count, 2);
}

TEST_F(BallTest, StepsOfASequenceBeingTickedOrMadeElsewhereAreNeverReused)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1;1;1;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);
    Play(ball, 0, 3, kEast);
    // A step made by other code (not by the ball's pool) and one that plans again while it is ticked.
    Game::WaitStep* foreign = Game::WaitStep::New(0.25f);
    auto* replan = static_cast<ReplanStep*>(scripting::ObjectNew(ReplanStep::ManagedClass()));
    replan->m_Ball = ball;
    Game::StepSequence* first = ball->m_Sequence;
    // Inserted at the sequence's current index, so it is the step that the very next tick reaches.
    // The step from elsewhere goes to the end and is never played, as the new plan replaces this
    // sequence first.
    first->m_Steps->Insert(first->m_Index, replan);
    first->m_Steps->Add(foreign);
    const std::vector<Game::TimedStep*> firstSteps = StepObjects(first);

    LogCapture capture;
    RunFrame(kStep); // ticks the replanning step: Play runs inside the first sequence's tick
    EXPECT_EQ(capture.Count("while a move is running"), 1u);
    ASSERT_NE(ball->m_Sequence, first);
    // The outer tick is still working through this list when Play returns to it. Emptying the list
    // or handing its steps to the new plan would change them under the running loop, so they have
    // to stay as they were.
    EXPECT_EQ(StepObjects(first), firstSteps) << "the sequence being ticked keeps every step";
    for (Game::TimedStep* step : StepObjects(ball->m_Sequence))
        EXPECT_FALSE(Contains(firstSteps, step))
            << ClassNameOf(step) << " was taken from the ticked sequence";
    for (Game::TimedStep* step : firstSteps)
        EXPECT_FALSE(step->m_InPool);
    EXPECT_GT(RunUntilFinished(counter), 0);

    // The next plan recycles the second sequence only; the step made elsewhere is left alone.
    Game::StepSequence* second = ball->m_Sequence;
    // The same foreign step now sits in a sequence that will be recycled. It shows that the ball
    // takes back only steps from its own pool: the list is emptied, but this step keeps its
    // duration and is not marked as pooled.
    second->m_Steps->Add(foreign);
    Play(ball, 0, 1, kWest);
    EXPECT_EQ(second->m_Steps->GetCount(), 0);
    EXPECT_FALSE(foreign->m_InPool);
    EXPECT_EQ(foreign->m_Duration, 0.25f);
    for (Game::TimedStep* step : StepObjects(ball->m_Sequence))
        EXPECT_NE(step, foreign);
    EXPECT_EQ(StepObjects(first), firstSteps);
}

TEST_F(BallTest, AStepThatRaisesEndsTheMoveAndStillFinishes)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);
    Play(ball, 0, 1, kEast);
    // The null entry comes after the planned steps, so the exception is raised during playback,
    // inside the coroutine, where no caller of Play could catch it. The event still has to come,
    // or whoever waits for the move to end would wait for ever.
    ball->m_Sequence->m_Steps->Add(nullptr);
    LogCapture capture;
    EXPECT_GT(RunUntilFinished(counter), 0);
    EXPECT_EQ(capture.Count("ended by an exception"), 1u);
    EXPECT_FALSE(ball->IsRunning());
    RunFrames(30, kStep);
    EXPECT_EQ(counter->m_Count, 1);
}

TEST_F(BallTest, AMoveThatCannotStartIsFinishedAtOnce)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);
    // A coroutine cannot be started on an inactive object. Play then has no playback to rely on,
    // so it puts the ball on the planned end block and raises the event itself, before returning
    // and without any frame being run.
    ball->get_gameObject()->SetActive(false);
    LogCapture capture;
    Play(ball, 0, 2, kEast);
    EXPECT_EQ(capture.Count("could not be played back"), 1u);
    EXPECT_EQ(counter->m_Count, 1);
    EXPECT_FALSE(ball->IsRunning());
    EXPECT_TRUE(Near(ball->GetPosition(), BlockAt(board, 2, 0)->TopPoint()));
}

// ---- Rolling sound ----

TEST_F(BallTest, SetSurfaceStartsAndStopsTheLoopOfASurface)
{
    struct Case
    {
        std::int32_t from, to, jumpsLeft;
        bool force;
        std::int32_t surfaceAfter, loopAfter;
    };
    // Surface 4 loops sound 219 and surface 5 loops 218, while 1 and -1 have no loop. With jumps
    // left the surface is stored but its loop stays off, as in {-1, 4, 2, false}. The force flag
    // overrides that, so the same change then gives 219.
    const Case cases[] = {
        {-1, 4, 0, false, 4, 219}, {-1, 5, 0, false, 5, 218}, {4, 5, 0, false, 5, 218},
        {4, 4, 0, false, 4, 219},  {-1, 4, 2, false, 4, -1},  {-1, 4, 2, true, 4, 219},
        {5, 1, 0, false, 1, -1},   {4, -1, -1, true, -1, -1},
    };
    Ball* ball = NewBall();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Brings the ball into the starting state of the case. Force is set so that what the
        // previous case left behind has no influence.
        ball->SetSurface(c.from, 0, true);
        ball->SetSurface(c.to, c.jumpsLeft, c.force);
        EXPECT_EQ(ball->get_Surface(), c.surfaceAfter);
        EXPECT_EQ(ball->get_RollingSound(), c.loopAfter);
    }
}

TEST_F(BallTest, TheRollingSoundWaitsForTheLandingAndStopsWithTheMove)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1;1;1", ball);
    ASSERT_NE(board, nullptr);
    for (std::int32_t x = 0; x < 4; ++x)
        BlockAt(board, x, 0)->m_Surface = 4;
    FinishCounter* counter = Listen(ball);
    // Two jumps and one step over four cells: the ball crosses x = 1 in the air, lands on x = 2
    // and rolls to x = 3. Index 3 is the enter move of the crossed cell and index 6 that of the
    // landing.
    Play(ball, 2, 1, kEast);
    ASSERT_EQ(StepKinds(ball),
              (std::vector<std::string>{"SoundStep", "WaitStep", "ExitMove", "EnterMove", "ExitMove",
                                        "SoundStep", "EnterMove", "ExitMove", "EnterMove"}));
    // The crossed cell's enter move sets the surface while a jump is left: no loop yet.
    ASSERT_GT(RunFramesUntil([&] { return StepAt(ball, 3)->m_Started; }, 600, kStep), 0);
    // Surface and sound are checked separately, because in the air the surface is already known
    // while the loop must stay silent.
    EXPECT_EQ(ball->get_Surface(), 4);
    EXPECT_EQ(ball->get_RollingSound(), -1);
    // The landing forces it on.
    ASSERT_GT(RunFramesUntil([&] { return StepAt(ball, 6)->m_Started; }, 600, kStep), 0);
    EXPECT_EQ(ball->get_RollingSound(), 219);
    EXPECT_GT(RunUntilFinished(counter), 0);
    EXPECT_EQ(ball->get_RollingSound(), -1);
    EXPECT_EQ(ball->get_Surface(), -1);
}

// ---- Ball steps and parts ----

TEST_F(BallTest, BlinkHidesTheBallInTheSecondHalfOfEachCycle)
{
    Ball* ball = NewBall(gametests::kBallBody | gametests::kBallShadow);
    ASSERT_NE(ball->m_Parts, nullptr);
    Game::BlinkStep* blink = Game::BlinkStep::New(ball);
    EXPECT_FLOAT_EQ(blink->get_Duration(), 0.9f);
    EXPECT_EQ(blink->m_Count, 3);
    struct Case
    {
        float progress;
        bool hidden;
    };
    // Three cycles of a third each: shown for the first sixth, hidden for the second.
    for (const Case& c :
         {Case{0.0f, false}, Case{0.1f, false}, Case{0.2f, true}, Case{0.3f, true}, Case{0.35f, false},
          Case{0.45f, false}, Case{0.55f, true}, Case{0.7f, false}, Case{0.9f, true}})
    {
        SCOPED_TRACE(c.progress);
        // Progress is set by hand and OnUpdate called directly, so the pattern is tested without
        // frames or rounding of elapsed time.
        blink->m_Progress = c.progress;
        blink->OnUpdate();
        EXPECT_EQ(ball->get_IsHidden(), c.hidden);
        EXPECT_EQ(ball->m_Body->get_gameObject()->get_activeSelf(), !c.hidden);
        EXPECT_EQ(ball->m_Shadow->get_gameObject()->get_activeSelf(), !c.hidden);
    }
    // The last case leaves the ball hidden, so this really has something to undo. A blink must not
    // end with an invisible ball.
    blink->OnFinish();
    EXPECT_FALSE(ball->get_IsHidden());
    EXPECT_TRUE(ball->m_Body->get_gameObject()->get_activeSelf());

    // Parts that are missing or null are skipped.
    Ball* bare = NewBall();
    bare->m_Parts = scripting::List<RazezAraruz::Component*>::New();
    bare->m_Parts->Add(nullptr);
    bare->SetHidden(true);
    EXPECT_TRUE(bare->get_IsHidden());
    bare->m_Parts = nullptr;
    bare->SetHidden(false);
    EXPECT_FALSE(bare->get_IsHidden());
}

TEST_F(BallTest, BumpSquashesAlongTheAxisOfItsDirection)
{
    struct Case
    {
        std::int32_t direction;
        bool alongX;
    };
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}})
    {
        SCOPED_TRACE(c.direction);
        Ball* ball = NewBall(gametests::kBallSquashTarget);
        ball->m_SquashDuration = 0.25f;
        // Gives the squash a known frame step to start from, as the Play helper does for moves.
        RunFrame(kStep);
        ball->Bump(c.direction);
        ASSERT_NE(ball->m_SquashRoutine, nullptr);
        RunFrames(8, kStep); // time 8/64 = half the squash: the linear curve's 0.5
        const Vector3 mid = ball->m_SquashTarget->get_localScale();
        // Only the axis of the bump is squeezed. Directions 0 and 2 change x, 1 and 3 change z,
        // and the checks that follow make sure that the other two axes keep their full scale.
        EXPECT_NEAR(c.alongX ? mid.x : mid.z, 0.5f, 1e-4f);
        EXPECT_FLOAT_EQ(c.alongX ? mid.z : mid.x, 1.0f);
        EXPECT_FLOAT_EQ(mid.y, 1.0f);
        // Together with the 8 frames before, 28 frames have passed. The squash of 0.25 s needs 16,
        // so it must be over and the scale exactly restored.
        RunFrames(20, kStep);
        EXPECT_EQ(ball->m_SquashRoutine, nullptr);
        EXPECT_TRUE(Near(ball->m_SquashTarget->get_localScale(), Vector3{1, 1, 1}));
    }

    // No squash for −1, none without a target; neither raises.
    Ball* ball = NewBall(gametests::kBallSquashTarget);
    ball->m_SquashDuration = 0.25f;
    ball->Bump(-1);
    EXPECT_EQ(ball->m_SquashRoutine, nullptr);
    Ball* bare = NewBall();
    bare->m_SquashDuration = 0.25f;
    bare->Bump(2);
    EXPECT_EQ(bare->m_SquashRoutine, nullptr);
    bare->ResetSquash();
}

TEST_F(BallTest, BumpAndShadowStepsActOnTheBall)
{
    Ball* ball = NewBall(gametests::kBallShadow | gametests::kBallSquashTarget);
    ball->m_SquashDuration = 0.25f;
    Game::GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    RunFrame(kStep);

    Game::BumpStep* bump = Game::BumpStep::New(ball, 1);
    EXPECT_EQ(bump->get_Duration(), 0.0f);
    // A step of duration 0 starts, acts and finishes within one tick, so Tick already returns true
    // on the first call.
    EXPECT_TRUE(bump->Tick());
    EXPECT_EQ(root->get_LastSound(), 206);
    EXPECT_NE(ball->m_SquashRoutine, nullptr);
    ball->ResetSquash();

    Game::ShadowStep* hide = Game::ShadowStep::New(ball, false);
    EXPECT_TRUE(hide->Tick());
    EXPECT_FALSE(ball->m_Shadow->get_gameObject()->get_activeSelf());
    Game::ShadowStep* show = Game::ShadowStep::New(ball, true);
    EXPECT_TRUE(show->Tick());
    EXPECT_TRUE(ball->m_Shadow->get_gameObject()->get_activeSelf());

    // Making a step without a ball is allowed. The exception comes only from Tick, which is why
    // New stands outside the guarded call.
    Game::ShadowStep* orphan = Game::ShadowStep::New(nullptr, true);
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { orphan->Tick(); })),
              "System.NullReferenceException");
}

TEST_F(BallTest, TheSpinnerTurnsThirtyDegreesAfterEachInterval)
{
    Ball* ball = NewBall(gametests::kBallBody | gametests::kBallSpinner);
    RunFrame(kStep);
    ball->StartSpin(); // first pass at timer 0; turns on the passes that see 10/64 s > 0.15 s
    // A turn needs more than 0.15 s. Nine frames give 0.1406, which is too little, and ten give
    // 0.15625. Twenty frames therefore hold two turns of 30 degrees, 60 in all.
    RunFrames(20, kStep);
    EXPECT_NEAR(ball->m_Spinner->get_localEulerAngles().z, 60.0f, 0.01f);
    ball->StopSpin();
    EXPECT_EQ(ball->m_SpinRoutine, nullptr);
    RunFrames(30, kStep);
    EXPECT_NEAR(ball->m_Spinner->get_localEulerAngles().z, 60.0f, 0.01f);
    ball->StopSpin(); // idempotent
}

TEST_F(BallTest, SetPositionRaisesTheBodyAndShrinksTheShadowWithTheAirFactor)
{
    Ball* ball = NewBall(gametests::kBallBody | gametests::kBallShadow);
    // Set before the board is built, because the base scale is taken when the ball is placed. A
    // later change would not be seen, and the shadow would be scaled from the old value.
    ball->m_Shadow->set_localScale(Vector3{2, 2, 2});
    Game::Board* board = Row("0", ball);
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(Near(ball->m_ShadowBaseScale, Vector3{2, 2, 2})) << "captured by PlaceAt";
    ball->m_MaxHeight = 2;
    // The top of the flight is (2 + 3) × 0.5 = 2.5. With an air factor of 0.5 the body is halfway
    // between the ground at 1.0 and that top, at 1.75. The shadow loses half of its scale at
    // factor 1, so here it goes from 2 to 1.5.
    ball->SetPosition(Vector3{0.5f, 1.0f, -1.0f}, 0.5f);
    EXPECT_TRUE(Near(ball->GetPosition(), Vector3{0.5f, 1.0f, -1.0f}));
    EXPECT_NEAR(ball->m_Body->get_position().y, 1.75f, 1e-5f) << "halfway to (2 + 3) × 0.5";
    EXPECT_TRUE(Near(ball->m_Shadow->get_localScale(), Vector3{1.5f, 1.5f, 1.5f}));
    ball->SetPosition(Vector3{0, 0, 0}, 1.0f);
    EXPECT_NEAR(ball->m_Body->get_position().y, 2.5f, 1e-5f);
    EXPECT_TRUE(Near(ball->m_Shadow->get_localScale(), Vector3{1, 1, 1}));

    // A crafted height does not wrap to a negative top.
    ball->m_MaxHeight = 2147483647;
    ball->SetPosition(Vector3{0, 0, 0}, 1.0f);
    EXPECT_GT(ball->m_Body->get_position().y, 1.0e9f);
}

TEST_F(BallTest, PlaceAtPutsTheBallOnTheStartBlockAtRest)
{
    Ball* ball = NewBall(gametests::kBallAllParts);
    RazezAraruz::Transform* trails = AddTrailTemplate(ball);
    Game::Board* board = BuildBoard(
        {"1;0,2;1"}, {{0, Game::StartBlock::ManagedClass()}, {1, Game::FloorBlock::ManagedClass()}}, ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 1, 0);
    EXPECT_EQ(board->get_Ball(), ball);
    EXPECT_EQ(ball->get_CurrentBlock(), start);
    EXPECT_EQ(ball->get_PreviousBlock(), start);
    EXPECT_EQ(ball->get_TargetBlock(), start);
    EXPECT_TRUE(Near(ball->GetPosition(), start->TopPoint()));
    EXPECT_EQ(ball->get_Jumps(), 0);
    EXPECT_EQ(ball->get_Steps(), 0);
    EXPECT_EQ(ball->get_Surface(), -1);
    EXPECT_FALSE(ball->m_TrailTemplate->get_gameObject()->get_activeSelf()) << "the template stays inactive";
    // The only child is the template itself: placing the ball makes no trail, only a move does.
    EXPECT_EQ(trails->get_childCount(), 1);
    EXPECT_EQ(ball->m_Command, nullptr) << "no console: nothing registered";
}

TEST_F(BallTest, EachMoveSpawnsATrailThatIsLeftBehindAndClearedByUndo)
{
    Ball* ball = NewBall();
    RazezAraruz::Transform* trails = AddTrailTemplate(ball);
    Game::Board* board = Row("0;1;1", ball);
    ASSERT_NE(board, nullptr);
    FinishCounter* counter = Listen(ball);

    Play(ball, 0, 1, kEast);
    ASSERT_NE(ball->m_Trail, nullptr);
    TrackTrails(ball);
    EXPECT_TRUE(ball->m_Trail->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ball->m_Trail->get_transform()->get_parent(), trails) << "made under the template's parent";
    // Kept here because the ball drops its own reference when the move ends, while the trail
    // object lives on and is checked afterwards.
    RazezAraruz::Component* first = ball->m_Trail;
    EXPECT_GT(RunUntilFinished(counter), 0);
    EXPECT_EQ(ball->m_Trail, nullptr);
    EXPECT_EQ(first->get_transform()->get_parent(), nullptr) << "detached where it is";

    Play(ball, 0, 1, kEast);
    TrackTrails(ball);
    // Waits for the second raise with its own condition, as the counter already stands at 1 from
    // the first move.
    EXPECT_GT(RunFramesUntil([&] { return counter->m_Count == 2; }, 600, kStep), 0);
    ASSERT_EQ(ball->m_Trails->GetCount(), 2);
    RazezAraruz::Component* second = ball->m_Trails->GetItem(1);
    EXPECT_NE(second, first);

    ball->ClearTrails();
    EXPECT_EQ(ball->m_Trails->GetCount(), 0);
    // Destroyed objects go away at the end of a frame, so the list is empty at once but the
    // objects can be checked only after a frame has run.
    RunFrame(kStep);
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(first));
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(second));
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(ball->m_TrailTemplate)) << "the template is kept";
    ball->ClearTrails(); // nothing left: no error
}

// ---- Console command ----

TEST_F(BallTest, TheConsoleCommandIsRegisteredOnlyWithAConsoleAndRemovedOnce)
{
    Game::DevConsole* console = NewConsole();
    ASSERT_NE(console, nullptr);
    Ball* ball = NewBall();
    ASSERT_NE(Row("0;1", ball), nullptr);
    ASSERT_NE(ball->m_Command, nullptr);
    // Fetched while the command exists. After UnregisterCommand the ball's m_Command is null, and
    // the name could no longer be read from it.
    scripting::String* name = ball->m_Command->get_Name();
    EXPECT_EQ(console->FindCommand(name), ball->m_Command);
    ball->RegisterCommand(); // already registered: kept as it is
    EXPECT_EQ(console->FindCommand(name), ball->m_Command);

    ball->UnregisterCommand();
    EXPECT_EQ(ball->m_Command, nullptr);
    EXPECT_EQ(console->FindCommand(name), nullptr);
    ball->UnregisterCommand(); // idempotent
    EXPECT_EQ(console->FindCommand(name), nullptr);
}

TEST_F(BallTest, ARestartedLevelsNewBallGetsTheCommandName)
{
    Game::DevConsole* console = NewConsole();
    ASSERT_NE(console, nullptr);
    Ball* first = NewBall(gametests::kBallNoParts, "First");
    ASSERT_NE(Row("0;1", first), nullptr);
    ASSERT_NE(first->m_Command, nullptr);
    scripting::String* name = first->m_Command->get_Name();

    // A second ball while the first still holds the name: refused with an error, nothing raised.
    Ball* second = NewBall(gametests::kBallNoParts, "Second");
    {
        // The capture is confined to this block, so the count covers only what building the second
        // board logs.
        LogCapture capture;
        ASSERT_NE(Row("0;1", second), nullptr);
        EXPECT_EQ(capture.Count("could not be registered"), 1u);
    }
    // Keeping the refused command would be harmful: the second ball could later unregister a name
    // that belongs to the first. With null here, its UnregisterCommand has nothing to remove.
    EXPECT_EQ(second->m_Command, nullptr);
    EXPECT_EQ(console->FindCommand(name), first->m_Command);
    second->UnregisterCommand(); // owns nothing: the first ball's command stays
    EXPECT_NE(console->FindCommand(name), nullptr);

    // Destroying the first ball unregisters its command; the next ball registers.
    RazezAraruz::Object::DestroyImmediate(first->get_gameObject());
    EXPECT_EQ(console->FindCommand(name), nullptr);
    Ball* third = NewBall(gametests::kBallNoParts, "Third");
    ASSERT_NE(Row("0;1", third), nullptr);
    ASSERT_NE(third->m_Command, nullptr);
    EXPECT_EQ(console->FindCommand(name), third->m_Command);
}
} // namespace
} // namespace balltests
