// Ball moves: what each move takes from the ball when it is built (targets, air factors, drops and
// final stops), and how it carries the ball when ticked (paths, heights, air-factor curves, the
// fall's rest, the wobble's and hop's return, the teleport). Moves are built directly on small
// boards, or read from a planned walk; ticks run at a frame step of 1/64 s.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BallMoves.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/Cards.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Board/TimedStep.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace ballmovetests
{
// A block that takes a landing without a bounce.
struct AbsorbingFloor : Game::BoardBlock
{
    SCRIPTING_OBJECT(AbsorbingFloor, Game::BoardBlock)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/AbsorbingFloor.members.inc"
};

// True switches the landing's air factor from a bounce to a cubic ease-in: 0.875 instead of
// 0.234375 at half time.
inline bool AbsorbingFloor::AbsorbsLandingBody()
{
    return true;
}
// A block without ground (its base rules otherwise).
struct GroundlessFloor : Game::BoardBlock
{
    SCRIPTING_OBJECT(GroundlessFloor, Game::BoardBlock)
#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Tests/GroundlessFloor.members.inc"
};

// A hole softens two curves in these tests: a landing eases in as on the absorbing floor, and a
// drop onto it follows a circular ease-in instead of a bounce.
inline bool GroundlessFloor::IsHoleBody()
{
    return true;
}
} // namespace ballmovetests

namespace ballmovetests
{
// Second pass over the member lists, defining what the structs above declared; the class records
// below make the third pass and register them.
#define SCRIPTING_MEMBERS_DEFINE AbsorbingFloor
#include "Game/Board/Tests/AbsorbingFloor.members.inc"
#define SCRIPTING_MEMBERS_DEFINE GroundlessFloor
#include "Game/Board/Tests/GroundlessFloor.members.inc"
} // namespace ballmovetests

// Registration gives the fixture blocks a managed class, which Row hands to BuildBoard like the
// game's own block types.
SCRIPTING_CLASS(ballmovetests::AbsorbingFloor, "BallMovesFixture", "AbsorbingFloor",
                enginetests::kExportTestAssembly)
{
    using namespace ballmovetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/AbsorbingFloor.members.inc"
}
SCRIPTING_CLASS(ballmovetests::GroundlessFloor, "BallMovesFixture", "GroundlessFloor",
                enginetests::kExportTestAssembly)
{
    using namespace ballmovetests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Tests/GroundlessFloor.members.inc"
}

namespace ballmovetests
{
namespace
{
using Game::Ball;
using Game::BallMove;
using Game::BoardBlock;
using RazezAraruz::Vector3;

// A power of two, so summed steps are exact in binary and the tick counts expected below do not
// depend on rounding.
constexpr double kStep = 1.0 / 64.0;
// The ball's direction and a block's Facing use the same numbers, which is why these constants
// serve for both.
constexpr std::int32_t kNorth = 1;
constexpr std::int32_t kEast = 2;

using gametests::Near;
using gametests::Text;

class BallMovesTest : public gametests::BoardTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because RunFrame already needs it.
        BoardTest::SetUp();
        RunFrame(kStep); // every Tick below advances by 1/64 s
    }
    // Types: 0 start, 1 floor, 2 absorbing floor, 3 groundless floor, 4 ice, 5 thin ice, 6 arrow.
    Game::Board* Row(const std::string& row, Ball* ball)
    {
        // Cells are separated by semicolons and read as type, height, facing: "1,3" is a floor of
        // height 3, and "1,0,North" a floor of height 0 facing north.
        return BuildBoard({row},
                          {{0, Game::StartBlock::ManagedClass()},
                           {1, Game::FloorBlock::ManagedClass()},
                           {2, AbsorbingFloor::ManagedClass()},
                           {3, GroundlessFloor::ManagedClass()},
                           {4, Game::IceBlock::ManagedClass()},
                           {5, Game::ThinIceBlock::ManagedClass()},
                           {6, Game::ArrowBlock::ManagedClass()}},
                          ball);
    }
    // The ball as the walk leaves it just before `block`'s OnEnter: previous and current block,
    // direction and counts.
    static void Arrive(Ball* ball, BoardBlock* from, BoardBlock* block, std::int32_t direction,
                       std::int32_t jumps, std::int32_t steps)
    {
        ball->m_PreviousBlock = from;
        ball->m_CurrentBlock = block;
        ball->m_Direction = direction;
        ball->m_Jumps = jumps;
        ball->m_Steps = steps;
        // Both flags are cleared here, so a test that wants an airborne or bouncing ball must set
        // them after calling Arrive.
        ball->m_IsAirborne = false;
        ball->m_IsBouncing = false;
    }
    // Ticks the step until it finishes; the number of ticks taken (-1 past the limit).
    static int TickToEnd(Game::TimedStep* step, int limit = 1000)
    {
        // The finishing tick is counted too, so a move with ten updates returns 11.
        for (int tick = 1; tick <= limit; ++tick)
            if (step->Tick())
                return tick;
        // The limit turns a step that does not finish into a failed comparison instead of an
        // endless loop.
        return -1;
    }
    static BallMove* MoveAt(Ball* ball, std::int32_t index)
    {
        // The cast is unchecked: the caller has to know that the step at this index is a move,
        // since the sequence also holds other kinds such as SoundStep.
        return static_cast<BallMove*>(ball->m_Sequence->m_Steps->GetItem(index));
    }
};

// ---- Construction ----

TEST_F(BallMovesTest, ConstructionTargetsTheBlockAndChainsTheAirFactor)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1,3;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    BoardBlock* wall = BlockAt(board, 1, 0);
    // Set after the board is built, so the test starts from known values whatever the building did
    // to the ball.
    ball->m_MaxHeight = 0;
    ball->m_AirFactor = 0.0f;

    // One jump left makes the exit a rise, from air factor 0 to 1.
    Arrive(ball, start, start, kEast, 1, 0);
    Game::ExitMove* rise = Game::ExitMove::New(start, ball);
    EXPECT_TRUE(rise->m_Rising);
    EXPECT_EQ(rise->m_StartAirFactor, 0.0f);
    EXPECT_EQ(rise->m_EndAirFactor, 1.0f);
    // The constructor writes the end factor to the ball at once, before a tick. That is how moves
    // planned in a row fit together: the landing built next starts at 1.
    EXPECT_EQ(ball->get_AirFactor(), 1.0f);
    EXPECT_EQ(ball->get_TargetBlock(), start);
    EXPECT_EQ(ball->get_MaxHeight(), 0);
    EXPECT_TRUE(rise->m_Start == BallMove::UnsetPoint()) << "an exit starts wherever the ball is";

    // With no jumps left the ball comes down on the wall, whose height is 3.
    Arrive(ball, start, wall, kEast, 0, 0);
    Game::EnterMove* land = Game::EnterMove::New(wall, ball);
    EXPECT_FALSE(land->m_Rising);
    EXPECT_EQ(land->m_StartAirFactor, 1.0f);
    EXPECT_EQ(land->m_EndAirFactor, 0.0f);
    EXPECT_EQ(ball->get_AirFactor(), 0.0f);
    EXPECT_EQ(ball->get_TargetBlock(), wall);
    EXPECT_EQ(ball->get_MaxHeight(), 3) << "raised to the highest block met";
    // Built only for its effect on the ball: the start block has height 0, which must not pull the
    // maximum down from 3.
    Game::EnterMove::New(start, ball);
    EXPECT_EQ(ball->get_MaxHeight(), 3) << "never lowered";
}

TEST_F(BallMovesTest, MissingBlocksOrBallRaiseNullReference)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 1, 0);
    // Runs the body and reduces the managed exception it raised to its class name, so each case is
    // a plain string comparison.
    auto raised = [](const std::function<void()>& body)
    { return enginetests::ExceptionClassName(enginetests::CatchManaged(body)); };
    const std::string nre = "System.NullReferenceException";
    EXPECT_EQ(raised([&] { Game::EnterMove::New(nullptr, ball); }), nre);
    EXPECT_EQ(raised([&] { Game::ExitMove::New(block, nullptr); }), nre);
    EXPECT_EQ(raised([&] { Game::FallMove::New(nullptr, ball); }), nre);
    EXPECT_EQ(raised([&] { Game::WobbleMove::New(block, nullptr); }), nre);
    EXPECT_EQ(raised([&] { Game::HopMove::New(nullptr, ball); }), nre);
    // A teleport accepts a missing destination when it is built; the exception comes only when the
    // move is ticked.
    Game::TeleportMove* nowhere = Game::TeleportMove::New(block, nullptr, ball);
    EXPECT_EQ(raised([&] { nowhere->Tick(); }), nre);
}

TEST_F(BallMovesTest, AnExitRunsFromWhereTheBallIsToTheEdge)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    struct Case
    {
        bool airborne;
        std::int32_t jumps;
        bool wasAirborne;
    };
    // The last two cases show the rule: an exit counts as airborne only when the ball is in the
    // air and still has jumps left. Airborne with no jumps gives false.
    for (const Case& c :
         {Case{false, 0, false}, Case{false, 2, false}, Case{true, 0, false}, Case{true, 1, true}})
    {
        SCOPED_TRACE(std::to_string(c.airborne) + " " + std::to_string(c.jumps));
        Arrive(ball, start, start, kEast, c.jumps, 1);
        ball->m_IsAirborne = c.airborne;
        Game::ExitMove* move = Game::ExitMove::New(start, ball);
        EXPECT_EQ(move->m_WasAirborne, c.wasAirborne);
        EXPECT_TRUE(Near(move->m_End, start->EdgePoint(kEast)));
    }
    // The moves built in the loop have changed the ball's air factor, so it is put back before the
    // timed exit.
    ball->m_AirFactor = 0.0f;
    Arrive(ball, start, start, kEast, 0, 1);
    // Off the centre on purpose: it shows that the path begins at the ball and not at the block's
    // top point.
    const Vector3 offset{0.2f, 0.0f, 0.1f};
    ball->SetPosition(start->TopPoint() + offset, 0.0f);
    Game::ExitMove* move = Game::ExitMove::New(start, ball);
    // At 1/64 s a tick, elapsed times 0 to 9/64 (0.141) lie below 0.15 and 10/64 (0.156) is past
    // it, hence eleven ticks.
    EXPECT_EQ(TickToEnd(move), 11) << "0.15 s: ten updates and the finish";
    // m_Start was unset after construction and is filled in when the move starts, so a planned
    // exit can follow moves that have yet to run.
    EXPECT_TRUE(Near(move->m_Start, start->TopPoint() + offset)) << Text(move->m_Start);
    EXPECT_TRUE(Near(ball->GetPosition(), start->EdgePoint(kEast)));
}

// ---- Enter moves ----

TEST_F(BallMovesTest, AnEnterTwoLevelsDownLastsLongerAndAFinalStopLongerStill)
{
    struct Case
    {
        std::int32_t steps;
        float firstEnter;
        bool settles;
    };
    // With two steps the first block is only passed, and a drop of two levels adds 0.06 s to the
    // usual 0.15 s. With one step the ball stops there, and 0.45 s applies, the same as for a
    // level final stop, so the drop adds nothing on top.
    for (const Case& c : {Case{2, 0.21f, false}, Case{1, 0.45f, true}})
    {
        SCOPED_TRACE(c.steps);
        Ball* ball = NewBall();
        Game::Board* board = Row("0,2;1;1", ball);
        ASSERT_NE(board, nullptr);
        ball->Play(Game::CardData::New(0, 0, c.steps), kEast);
        auto* enter = static_cast<Game::EnterMove*>(MoveAt(ball, 3));
        // Guards the cast above: the class is confirmed before a member of EnterMove is read.
        ASSERT_EQ(ClassNameOf(enter), "EnterMove");
        EXPECT_EQ(enter->m_Block, BlockAt(board, 1, 0));
        EXPECT_TRUE(enter->m_Drops);
        EXPECT_EQ(enter->m_DropHeight, 2);
        EXPECT_EQ(enter->m_Settle, c.settles);
        EXPECT_FLOAT_EQ(enter->get_Duration(), c.firstEnter);
        // Ends the played sequence before the next case builds its own ball and board.
        ball->Stop();
    }
}

TEST_F(BallMovesTest, ADropBouncesOnTheLowerBlockUnlessItIsARampOrAHole)
{
    struct Case
    {
        const char* row;
        bool ramp;
        float y02, y05; // the height at t = 0.2 and 0.5 from start y 1.1 toward the lower top
    };
    // Bounce: 1.1 − 7.5625 t² (t = 0.2), 1.1 − (7.5625 (0.5 − 1.5/2.75)² + 0.75); circular ease-in:
    // 1.1 − (1 − sqrt(1 − t²)).
    const Case cases[] = {
        {"0,2;1", false, 0.7975f, 0.334375f},
        {"0,2;3", false, 1.1f - (1.0f - std::sqrt(0.96f)), 1.1f - (1.0f - std::sqrt(0.75f))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        Ball* ball = NewBall();
        Game::Board* board = Row(c.row, ball);
        ASSERT_NE(board, nullptr);
        BoardBlock* high = BlockAt(board, 0, 0);
        BoardBlock* low = BlockAt(board, 1, 0);
        // One step is left, so the move does not settle and the drop curve is seen alone.
        Arrive(ball, high, low, kEast, 0, 1);
        Game::EnterMove* move = Game::EnterMove::New(low, ball);
        ASSERT_TRUE(move->m_Drops);
        // Started by hand so that m_Start is taken without running the clock; GetPosition can then
        // be sampled at chosen fractions.
        move->OnStart();
        EXPECT_TRUE(Near(move->m_Start, high->TopPoint())) << "a drop starts where the ball is";
        EXPECT_NEAR(move->m_Start.y, 1.1f, 1e-5f);
        EXPECT_NEAR(move->GetPosition(0.2f).y, c.y02, 1e-4f);
        EXPECT_NEAR(move->GetPosition(0.5f).y, c.y05, 1e-4f);
        EXPECT_NEAR(move->GetPosition(1.0f).y, low->TopPoint().y, 1e-4f);
        // Only the height is eased by the drop; halfway through, the ball is halfway across.
        EXPECT_NEAR(move->GetPosition(0.5f).x, 0.5f * (high->TopPoint().x + low->TopPoint().x), 1e-4f);
    }

    // A ramp as the lower block eases in as well.
    Ball* ball = NewBall();
    Game::Board* board = Row("0,2;1,0,North", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* ramp = BlockAt(board, 1, 0);
    // The cell is an ordinary floor type, so the ramp flag is set directly, and before the move is
    // built, because the constructor reads it.
    ramp->m_IsRamp = true;
    Arrive(ball, BlockAt(board, 0, 0), ramp, kEast, 0, 1);
    Game::EnterMove* move = Game::EnterMove::New(ramp, ball);
    move->OnStart();
    // The heights come from the move itself, so the check does not depend on where a ramp places
    // its top point. At 0.5 the ball has covered 1 − sqrt(0.75), about 13 %, of the way down.
    const float a = move->m_Start.y;
    const float b = move->m_End.y;
    EXPECT_NEAR(move->GetPosition(0.5f).y, a - (b - a) * (std::sqrt(0.75f) - 1.0f), 1e-4f);
}

TEST_F(BallMovesTest, WhenTheBallDrops)
{
    struct Case
    {
        const char* label;
        std::int32_t fromHeight, fromFacing;
        bool fromRamp;
        std::int32_t toHeight, toFacing, jumps;
        bool drops;
        std::int32_t dropHeight;
    };
    // The difference between these two is 2^32 − 1, which does not fit in 32 bits; the drop height
    // has to stop at the largest value instead of wrapping to a negative one.
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Any fall in level counts as a drop once the jumps are used up, with one exception: leaving a
    // ramp one level down onto a block of the same facing is a smooth roll. If the facings differ,
    // the same single level is a drop.
    const Case cases[] = {
        {"two down", 2, 0, false, 0, 0, 0, true, 2},
        {"jumps left", 2, 0, false, 0, 0, 1, false, 0},
        {"level", 1, 0, false, 1, 0, 0, false, 0},
        {"up", 0, 0, false, 1, 0, 0, false, 0},
        {"down a ramp into the same facing", 2, 2, true, 1, 2, 0, false, 0},
        {"off a ramp of another facing", 2, 1, true, 1, 2, 0, true, 1},
        {"crafted extremes saturate", kMax, 0, false, kMin, 0, 0, true, kMax},
    };
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* from = BlockAt(board, 0, 0);
    BoardBlock* to = BlockAt(board, 1, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The two blocks are rewritten for each case instead of building new boards; this works
        // because the move reads height, facing and ramp flag when it is built.
        from->m_Data.Height = c.fromHeight;
        from->m_Data.Facing = c.fromFacing;
        from->m_IsRamp = c.fromRamp;
        to->m_Data.Height = c.toHeight;
        to->m_Data.Facing = c.toFacing;
        Arrive(ball, from, to, kEast, c.jumps, 1);
        Game::EnterMove* move = Game::EnterMove::New(to, ball);
        EXPECT_EQ(move->m_Drops, c.drops);
        EXPECT_EQ(move->m_DropHeight, c.dropHeight);
        if (c.drops)
        {
            // Only the direction of the change is checked here; the exact time for two levels is
            // covered by the test of the first enter move.
            EXPECT_GT(move->get_Duration(), 0.15f);
        }
        else
        {
            EXPECT_FLOAT_EQ(move->get_Duration(), 0.15f);
        }
    }
}

TEST_F(BallMovesTest, AFinalStopSettlesUnlessTheBlockKeepsTheBallGoing)
{
    struct Case
    {
        const char* label;
        std::int32_t x; // the block entered, in row "0;1;4;5;6;1;1"
        std::int32_t jumps, steps;
        bool bouncing;
        bool ramp;
        std::int32_t rampFacing;
        bool settles;
    };
    // A stop needs both counts at zero. Ice, thin ice and arrows still keep the ball going, except
    // that a bouncing ball stops on ice; a ramp lets it stop only when it faces the direction of
    // travel.
    const Case cases[] = {
        {"floor", 1, 0, 0, false, false, 0, true},
        {"steps left", 1, 0, 1, false, false, 0, false},
        {"jumps left", 1, 1, 0, false, false, 0, false},
        {"ice", 2, 0, 0, false, false, 0, false},
        {"ice, bouncing", 2, 0, 0, true, false, 0, true},
        {"thin ice", 3, 0, 0, false, false, 0, false},
        {"arrow", 4, 0, 0, false, false, 0, false},
        {"ramp facing the way", 5, 0, 0, false, true, kEast, true},
        {"ramp facing across", 6, 0, 0, false, true, kNorth, false},
    };
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1;4;5;6;1;1", ball);
    ASSERT_NE(board, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        BoardBlock* block = BlockAt(board, c.x, 0);
        // Written in every case, including the plain ones, so no ramp flag or facing is left over
        // from an earlier case on the same block.
        block->m_IsRamp = c.ramp;
        block->m_Data.Facing = c.rampFacing;
        Arrive(ball, BlockAt(board, 0, 0), block, kEast, c.jumps, c.steps);
        // Has to follow Arrive, which clears the flag.
        ball->m_IsBouncing = c.bouncing;
        Game::EnterMove* move = Game::EnterMove::New(block, ball);
        EXPECT_EQ(move->m_Settle, c.settles);
        // Settling takes three times as long as an ordinary enter.
        EXPECT_FLOAT_EQ(move->get_Duration(), c.settles ? 0.45f : 0.15f);
    }
}

TEST_F(BallMovesTest, ASettlingEnterSlowsToAStopAtTheTop)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    BoardBlock* block = BlockAt(board, 1, 0);
    Arrive(ball, start, block, kEast, 0, 0);
    // On the ground from the start, so the height plays no part in the path.
    ball->m_AirFactor = 0.0f;
    Game::EnterMove* move = Game::EnterMove::New(block, ball);
    ASSERT_TRUE(move->m_Settle);
    move->OnStart();
    // Apply(t) places the ball at the eased fraction 1 + (t − 1)³ of the path.
    move->Apply(0.5f);
    // Edge 0 is opposite to kEast, the side the ball comes in from, so it is where the path
    // begins.
    const Vector3 edge = block->EdgePoint(0);
    const Vector3 top = block->TopPoint();
    EXPECT_NEAR(ball->GetPosition().x, edge.x + (top.x - edge.x) * 0.875f, 1e-4f);
    // Calling Apply directly does not advance the move's clock, so the full count remains: 0.45 s
    // is 28.8 steps, giving 29 updates and the finish.
    EXPECT_EQ(TickToEnd(move), 30) << "0.45 s: 29 updates and the finish";
    EXPECT_TRUE(Near(ball->GetPosition(), top));
}

TEST_F(BallMovesTest, AnEnterStartsTheRollingSoundOfItsSurface)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 1, 0);
    block->m_Surface = 5;
    Arrive(ball, BlockAt(board, 0, 0), block, kEast, 0, 1);
    Game::EnterMove* move = Game::EnterMove::New(block, ball);
    // Moves are planned ahead of time, so a sound started in the constructor would be heard before
    // the ball gets there; -1 shows that none is running.
    EXPECT_EQ(ball->get_RollingSound(), -1) << "building plays nothing";
    // The surface and its sound reach the ball only now, when the move starts.
    move->OnStart();
    EXPECT_EQ(ball->get_Surface(), 5);
    EXPECT_EQ(ball->get_RollingSound(), 218);
}

// ---- Air factors of a jump ----

TEST_F(BallMovesTest, AJumpRisesFloatsAndLandsByTheLandingBlock)
{
    struct Case
    {
        const char* row;
        float landingAtHalf; // the landing's air factor at t = 0.5
    };
    // Bounce: 1 − (7.5625 (0.5 − 1.5/2.75)² + 0.75); cubic ease-in: 1 − 0.5³.
    for (const Case& c : {Case{"0;1;1;1", 0.234375f}, Case{"0;1;2;1", 0.875f}, Case{"0;1;3;1", 0.875f}})
    {
        SCOPED_TRACE(c.row);
        Ball* ball = NewBall();
        Game::Board* board = Row(c.row, ball);
        ASSERT_NE(board, nullptr);
        // Two jumps and no steps: the ball leaves block 0, crosses block 1 in the air and lands on
        // block 2.
        ball->Play(Game::CardData::New(0, 2, 0), kEast);
        const std::vector<std::string> kinds = StepKinds(ball);
        ASSERT_GE(kinds.size(), 6u);
        // A sound step may be planned ahead of the landing, which moves the landing from index 5
        // to 6.
        const std::int32_t landing = kinds[5] == "SoundStep" ? 6 : 5;
        ASSERT_EQ(kinds[static_cast<std::size_t>(landing)], "EnterMove");

        BallMove* rise = MoveAt(ball, 2);
        EXPECT_FALSE(rise->m_WasAirborne);
        EXPECT_FLOAT_EQ(rise->GetAirFactor(0.0f), 0.0f);
        // The cubic ease-out is 1 − (1 − t)³, so 1 − 0.125 at half time: the ball is nearly at
        // full height early.
        EXPECT_FLOAT_EQ(rise->GetAirFactor(0.5f), 0.875f) << "cubic ease-out";
        EXPECT_FLOAT_EQ(rise->GetAirFactor(1.0f), 1.0f);
        // Steps 3 and 4 are the enter and exit of the crossed block; the factor stays at 1 there,
        // so the ball does not dip between them.
        for (std::int32_t crossed : {3, 4})
            for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
                EXPECT_FLOAT_EQ(MoveAt(ball, crossed)->GetAirFactor(t), 1.0f) << crossed << " at " << t;

        BallMove* land = MoveAt(ball, landing);
        EXPECT_TRUE(land->m_WasAirborne);
        EXPECT_FALSE(land->m_Rising);
        EXPECT_FLOAT_EQ(land->GetAirFactor(0.0f), 1.0f);
        EXPECT_NEAR(land->GetAirFactor(0.5f), c.landingAtHalf, 1e-5f);
        EXPECT_NEAR(land->GetAirFactor(1.0f), 0.0f, 1e-5f);
        // Nothing has been ticked: planning alone has already carried the ball's factor through
        // the rise and back to 0 at the landing.
        EXPECT_EQ(ball->get_AirFactor(), 0.0f);
        ball->Stop();
    }
}

TEST_F(BallMovesTest, TheBodyFloatsAtFullHeightOverACrossedCell)
{
    Ball* ball = NewBall(gametests::kBallBody | gametests::kBallShadow);
    Game::Board* board = Row("0;1;1", ball);
    ASSERT_NE(board, nullptr);
    // Read before the jump, as the scale on the ground that the later value is compared with.
    const Vector3 shadow = ball->m_Shadow->get_localScale();
    RunFrame(kStep);
    ball->Play(Game::CardData::New(0, 2, 0), kEast);
    BallMove* crossed = MoveAt(ball, 3);
    // Waiting for progress above zero makes sure that the crossing move has placed the ball at
    // least once; a result that is not positive means it did not happen within 600 frames.
    ASSERT_GT(RunFramesUntil([&] { return crossed->m_Started && crossed->m_Progress > 0.0f; }, 600, kStep),
              0);
    EXPECT_NEAR(ball->m_Body->get_position().y, 1.5f, 1e-4f) << "(0 + 3) × 0.5 at air factor 1";
    // At air factor 1 the shadow shrinks to half its size on the ground.
    EXPECT_TRUE(Near(ball->m_Shadow->get_localScale(), shadow * 0.5f));
    ball->Stop();
}

// ---- Falls, wobbles, hops, teleports ----

TEST_F(BallMovesTest, AFallDropsEightUnitsBySineInThenRests)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* start = BlockAt(board, 0, 0);
    BoardBlock* block = BlockAt(board, 1, 0);
    // This is the block the fall takes as its return block, and where ReturnToBlock puts the ball
    // at the end.
    ball->m_MoveStartBlock = start;
    Arrive(ball, start, block, kEast, 0, 0);
    // The fall begins at the ball's position, so it is placed on the block it is to fall from.
    ball->SetPosition(block->TopPoint(), 0.0f);
    Game::FallMove* fall = Game::FallMove::New(block, ball);
    EXPECT_FLOAT_EQ(fall->get_Duration(), 0.5f);
    EXPECT_FLOAT_EQ(fall->Depth(), 8.0f);
    EXPECT_TRUE(Near(fall->m_End, block->TopPoint() - Vector3{0, 8, 0}));
    EXPECT_EQ(fall->m_ReturnBlock, start);
    EXPECT_FALSE(fall->m_Landing);
    EXPECT_EQ(fall->m_StartAirFactor, 0.0f);

    const float top = block->TopPoint().y;
    const float bottom = top - 8.0f;
    // 1 − cos(π/4) of the way down at half the fall.
    fall->m_Start = block->TopPoint();
    EXPECT_NEAR(fall->GetPosition(0.5f).y, top - 8.0f * 0.29289322f, 1e-4f);
    // Unset again, so that the first tick below takes the start from the ball, as it does in play.
    fall->m_Start = BallMove::UnsetPoint();

    int ticks = 0;
    bool finished = false;
    for (; ticks < 100 && !finished; ++ticks)
    {
        // Read before the tick, because the position a tick sets belongs to the time before it
        // advances the clock.
        const float elapsed = fall->m_Elapsed;
        finished = fall->Tick();
        if (finished)
            break;
        const float y = ball->GetPosition().y;
        // The drop takes the first 0.3 s of the 0.5 s; the rest is spent at the bottom. At 10/64
        // s, t is about 0.52 and the ball is some 2.5 units down.
        if (elapsed < 0.3f)
        {
            const float t = elapsed / 0.3f;
            EXPECT_NEAR(y, top + (bottom - top) * (1.0f - std::cos(t * 3.14159265f / 2.0f)), 1e-3f)
                << elapsed;
        }
        else
        {
            EXPECT_NEAR(y, bottom, 1e-4f) << "resting at the end point, " << elapsed;
        }
        EXPECT_NEAR(ball->GetPosition().x, block->TopPoint().x, 1e-5f);
    }
    EXPECT_TRUE(finished);
    // The break skips the loop's increment, so the finishing tick is added here. As 0.5 s is
    // exactly 32 steps, the update at 31/64 s is the last one and tick 33 finishes.
    EXPECT_EQ(ticks + 1, 33) << "0.5 s: 32 updates and the finish";
    EXPECT_TRUE(Near(ball->GetPosition(), fall->m_End));

    // The finish leaves the ball at the bottom; going back to the block is a separate call.
    fall->ReturnToBlock();
    EXPECT_TRUE(Near(ball->GetPosition(), start->TopPoint()));
}

TEST_F(BallMovesTest, AFallWhileAirborneStartsInTheAirAndLands)
{
    Ball* ball = NewBall();
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 1, 0);
    Arrive(ball, BlockAt(board, 0, 0), block, kEast, 0, 0);
    // Only this flag differs from the fall on the ground, which starts at factor 0 and does not
    // land. Here the fall also has to bring the body down from 1 to 0.
    ball->m_IsAirborne = true;
    Game::FallMove* fall = Game::FallMove::New(block, ball);
    EXPECT_TRUE(fall->m_WasAirborne);
    EXPECT_TRUE(fall->m_Landing);
    EXPECT_EQ(fall->m_StartAirFactor, 1.0f);
    EXPECT_EQ(fall->m_EndAirFactor, 0.0f);
}

TEST_F(BallMovesTest, AWobbleNudgesTowardTheEdgeAndEndsWhereItStarted)
{
    Ball* ball = NewBall(gametests::kBallBody);
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 0, 0);
    Arrive(ball, block, block, kEast, 0, 0);
    // Taken before the first tick, as the point the wobble has to come back to.
    const Vector3 start = ball->GetPosition();
    Game::WobbleMove* wobble = Game::WobbleMove::New(block, ball);
    float farthest = 0.0f;
    int ticks = 0;
    // The finishing tick leaves the loop before the maximum is updated, so only positions on the
    // way are measured; the count stops a wobble that does not finish.
    while (!wobble->Tick() && ++ticks < 100)
        farthest = std::max(farthest, ball->GetPosition().x - start.x);
    // The peak is 0.15 × 0.5 = 0.075, but positions are sampled every 1/64 s and the highest may
    // fall between two samples, so the lower bound leaves some room.
    EXPECT_GT(farthest, 0.07f);
    EXPECT_LE(farthest, 0.075f + 1e-5f) << "15 % of the half cell to the edge";
    EXPECT_TRUE(Near(ball->GetPosition(), start, 1e-6f)) << Text(ball->GetPosition());
    EXPECT_EQ(wobble->m_StartAirFactor, 0.0f);
    EXPECT_EQ(wobble->m_EndAirFactor, 0.0f);
    // The body stays level with the ball, as the air factor is 0 throughout: a wobble is a nudge
    // sideways, not a hop.
    EXPECT_NEAR(ball->m_Body->get_position().y, start.y, 1e-6f);
}

TEST_F(BallMovesTest, AHopRisesAndEndsAtTheTopOnTheGround)
{
    Ball* ball = NewBall(gametests::kBallBody | gametests::kBallShadow);
    Game::Board* board = Row("0;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 1, 0);
    const Vector3 shadow = ball->m_Shadow->get_localScale();
    Arrive(ball, BlockAt(board, 0, 0), block, kEast, 0, 0);
    // A far position and a factor of 0.7 show that the hop takes neither from the ball: it runs
    // from and to the block's top point.
    ball->SetPosition(Vector3{5, 5, 5}, 0.7f); // wherever the ball was
    Game::HopMove* hop = Game::HopMove::New(block, ball);
    EXPECT_FLOAT_EQ(hop->get_Duration(), 0.35f);
    const float top = block->TopPoint().y;
    float highest = -1e9f;
    // Starts at 1 to count the finishing tick, for which the loop body does not run.
    int ticks = 1;
    while (!hop->Tick())
    {
        highest = std::max(highest, ball->GetPosition().y);
        ++ticks;
    }
    // 0.35 s is 22.4 steps, so elapsed times 0 to 22/64 give 23 updates before the finish.
    EXPECT_EQ(ticks, 24) << "0.35 s: 23 updates and the finish";
    // The hop peaks 0.3 above the top; sampling can miss the exact peak, so the lower bound is
    // slightly less.
    EXPECT_GT(highest, top + 0.29f);
    EXPECT_LE(highest, top + 0.3f + 1e-5f);
    EXPECT_TRUE(Near(ball->GetPosition(), block->TopPoint(), 1e-6f));
    EXPECT_NEAR(ball->m_Body->get_position().y, top, 1e-6f) << "air factor 0";
    // Back at full size, as an air factor of 0 demands; the 0.7 set above has left no trace.
    EXPECT_TRUE(Near(ball->m_Shadow->get_localScale(), shadow));
}

TEST_F(BallMovesTest, ATeleportHidesTheBallAndShowsItOnTheDestination)
{
    Ball* ball = NewBall(gametests::kBallBody);
    auto* holder = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Trails")));
    auto* trail = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Trail")));
    trail->get_transform()->SetParent(holder->get_transform(), false);
    // The trail template has to be in place before SpawnTrail, so that there is a first trail for
    // the teleport to leave behind.
    ball->m_TrailTemplate = trail->get_transform();
    Game::Board* board = Row("0;1;1", ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* portal = BlockAt(board, 0, 0);
    BoardBlock* destination = BlockAt(board, 2, 0);
    ball->SpawnTrail();
    RazezAraruz::Component* before = ball->m_Trail;
    ASSERT_NE(before, nullptr);
    Track(before->get_gameObject());

    Game::TeleportMove* teleport = Game::TeleportMove::New(portal, destination, ball);
    // The move takes no time of its own, so start and finish are called by hand here to look at
    // the hidden state between them.
    EXPECT_EQ(teleport->get_Duration(), 0.0f);
    // The portal stays the target until the finish, which moves it to the destination.
    EXPECT_EQ(ball->get_TargetBlock(), portal);
    teleport->OnStart();
    EXPECT_TRUE(ball->get_IsHidden());
    EXPECT_FALSE(ball->m_Body->get_gameObject()->get_activeSelf());
    // The ball lets go of its trail when it vanishes; otherwise the trail would be drawn across
    // the gap to the destination.
    EXPECT_EQ(ball->m_Trail, nullptr) << "the trail is left at the portal";
    teleport->OnFinish();
    EXPECT_FALSE(ball->get_IsHidden());
    EXPECT_EQ(ball->get_TargetBlock(), destination);
    EXPECT_TRUE(Near(ball->GetPosition(), destination->TopPoint()));
    ASSERT_NE(ball->m_Trail, nullptr);
    Track(ball->m_Trail->get_gameObject());
    EXPECT_NE(ball->m_Trail, before) << "a new trail from the destination";
    // The list keeps the trail left at the portal as well as the new one, while m_Trail refers
    // only to the newest.
    EXPECT_EQ(ball->m_Trails->GetCount(), 2);
}
} // namespace
} // namespace ballmovetests
