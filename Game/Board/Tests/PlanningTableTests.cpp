// The planning table: one row per block rule. A row is a layout (types by number, see
// BlockRulesTestSupport.h), a card (jumps, steps) and a direction; it gives the steps Ball.Play
// queues, in order, with their durations, the cell the ball ends on, its direction and counts, and,
// once the queue has played back, whether the ball is hidden and whether the level is solved.
//
// Each trace was worked out by hand from the rules, pass by pass; the arithmetic is in the row's
// comment where it is not plain. Shorthand: every roll card starts with "Sound:203" and every jump
// card with "Sound:204", then "WaitStep:0.10"; a cell crossing is an ExitMove then an EnterMove of
// 0.15 s, and an EnterMove that brings the ball to rest settles (0.45 s).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/Tests/BlockRulesTestSupport.h"

namespace gametests
{
namespace
{
const std::string kRoll = "Sound:203";
const std::string kJump = "Sound:204";
const std::string kWait = "WaitStep:0.10";
const std::string kExit = "ExitMove:0.15";
const std::string kEnter = "EnterMove:0.15";
const std::string kSettle = "EnterMove:0.45";
const std::string kLand = "Sound:207";
// Marks elided passes in a long trace: the entries before it are the trace's start, those after it
// its end, and `total` gives the whole length.
const std::string kElided = "...";

struct PlanRow
{
    const char* name;
    std::vector<std::string> layout;
    std::int32_t jumps;
    std::int32_t steps;
    std::int32_t direction;
    std::vector<std::string> trace;
    std::int32_t endX;
    std::int32_t endY;
    std::int32_t endDirection;
    std::int32_t jumpsLeft = 0;
    std::int32_t stepsLeft = 0;
    bool hidden = false;
    bool solved = false;
    // The ball's block when it is not the start block (-1: the start block).
    std::int32_t startX = -1;
    std::int32_t startY = -1;
    // The length of an elided trace (0: the trace is complete).
    std::size_t total = 0;
};

void PrintTo(const PlanRow& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<PlanRow> PlanRows()
{
    return {
        {.name = "RollSettlesOnLastStep",
         .layout = {"0;1;1;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Each ice block the ball would stop on gives it one more step; the arrivals on ice never
        // settle; the floor after the ice does.
        {.name = "IceSlidesToFirstBlockThatIsNotIce",
         .layout = {"0;7;7;1;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kEnter, kExit, kSettle},
         .endX = 3,
         .endY = 0,
         .endDirection = kEast},
        // Second step: the wall (height 1) bounces the ball back onto the ice, where it stops.
        {.name = "IceBounceStopsOnIce",
         .layout = {"0;7;1,1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, "Bump:0", kSettle},
         .endX = 1,
         .endY = 0,
         .endDirection = kWest},
        {.name = "IceLandingSlidesOn",
         .layout = {"0;7;1"},
         .jumps = 1,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kLand, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // The landing breaks the ice: steps and jumps 0, a fall of 0.3 s + 0.2 s.
        {.name = "ThinIceLandingBreaksAndFalls",
         .layout = {"0;8;1"},
         .jumps = 1,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kLand, kEnter, "ThinIceFall:0.50"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .hidden = true},
        {.name = "ThinIceRolledOntoSlidesOn",
         .layout = {"0;8;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Flying over the hole hides the shadow; leaving it shows it again.
        {.name = "HoleJumpedOverHidesShadow",
         .layout = {"0;3;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, "Shadow:off", kEnter, kExit, "Shadow:on", kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Rolling in: the ball's block becomes the move's start block again, the counts are cleared
        // and it falls (8 units in 0.3 s, 0.2 s at rest).
        {.name = "HoleRolledIntoFalls",
         .layout = {"0;3;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, "HoleFall:0.50"},
         .endX = 0,
         .endY = 0,
         .endDirection = kEast,
         .hidden = true},
        {.name = "AbyssEndsAJumpOver",
         .layout = {"0;4;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, "Shadow:off", "AbyssFall:0.50"},
         .endX = 0,
         .endY = 0,
         .endDirection = kEast,
         .hidden = true},
        // The floor at x = 1 is the last safe block: the ball sinks (0.2 s + 0.2 s), comes back there
        // and blinks (0.9 s).
        {.name = "WaterSinksAndReturnsToLastSafeBlock",
         .layout = {"0;1;5;1"},
         .jumps = 0,
         .steps = 3,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, "WaterFall:0.40", "BlinkStep:0.90"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        {.name = "WaterJumpedOverPasses",
         .layout = {"0;5;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kEnter, kExit, kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        {.name = "QuicksandStopsAndSinks",
         .layout = {"0;6;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kSettle, "QuicksandFall:1.40"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .hidden = true},
        {.name = "QuicksandRolledOverPasses",
         .layout = {"0;6;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // The step is added before the arrival is built, so the arrival on the boost does not settle.
        {.name = "BoostGivesOneMoreStep",
         .layout = {"0;9;1;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        {.name = "BoostLandingRollsOn",
         .layout = {"0;9;1"},
         .jumps = 1,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kLand, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        {.name = "ArrowTurnsAStoppingBallToItsFacing",
         .layout = {"0;10,0,South;1", "1;1;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kSettle},
         .endX = 1,
         .endY = 1,
         .endDirection = kSouth},
        {.name = "ArrowRolledOverDoesNotTurn",
         .layout = {"0;10,0,South;1", "1;1;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // West enters a corner facing 0 through an open side; leaving, it turns South with a bump
        // (no squash: direction -1).
        {.name = "CornerTurnsWestIntoSouth",
         .layout = {"1;11,0,0;0", "1;1;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kWest,
         .trace = {kRoll, kWait, kExit, kEnter, "Bump:-1", kExit, kSettle},
         .endX = 1,
         .endY = 1,
         .endDirection = kSouth,
         .startX = 2,
         .startY = 0},
        {.name = "CornerClosedSideAtSameHeightBounces",
         .layout = {"0;11,0,0;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, "Bump:0", kSettle},
         .endX = 0,
         .endY = 0,
         .endDirection = kWest},
        // From one level up any side may be entered; the ball drops in and settles (settling wins).
        {.name = "CornerEnteredFromAboveOnAnySide",
         .layout = {"0,1;11,0,0;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kSettle},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        // Three steps: the launcher is entered with 2 left, which become jumps, over the wall
        // (height 2) to land on x = 3.
        {.name = "LauncherTurnsStepsIntoJumps",
         .layout = {"0;12;1,2;1"},
         .jumps = 0,
         .steps = 3,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kEnter, kExit, kLand, kSettle},
         .endX = 3,
         .endY = 0,
         .endDirection = kEast},
        {.name = "LauncherWithLastStepJustArrives",
         .layout = {"0;12;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kSettle},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        // One step left on arrival is not launched: it rolls against the wall and bounces back.
        {.name = "LauncherWithOneStepLeftRollsOn",
         .layout = {"0;12;1,2"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, "Bump:0", kSettle},
         .endX = 1,
         .endY = 0,
         .endDirection = kWest},
        {.name = "StickyStopsARollWithAWobble",
         .layout = {"0;13;1"},
         .jumps = 0,
         .steps = 3,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, "Sound:210", "WobbleMove:0.15"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        {.name = "StickyHoldsARollCard",
         .layout = {"0;13;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, "Sound:210", "WobbleMove:0.15"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .startX = 1,
         .startY = 0},
        {.name = "StickyIsLeftByJumping",
         .layout = {"0;13;1"},
         .jumps = 1,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, "Sound:211", kExit, kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast,
         .startX = 1,
         .startY = 0},
        // Landing on it with steps left: no wobble on arrival (airborne), but leaving is refused.
        {.name = "StickyHoldsALandingWithStepsLeft",
         .layout = {"0;13;1"},
         .jumps = 1,
         .steps = 2,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kLand, kEnter, "Sound:210", "WobbleMove:0.15"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        // Crossed mid-jump: no wobble (airborne) and no release sound (not where the move started).
        {.name = "StickyJumpedOverPasses",
         .layout = {"0;13;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kEnter, kExit, kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Entered with 2 steps left: they become jumps, over the wall (height 2).
        {.name = "TrampolineLaunchesWithStepsLeft",
         .layout = {"0;14;1,2;1"},
         .jumps = 0,
         .steps = 3,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, "Bounce:launch", kExit, kEnter, kExit, kLand, kSettle},
         .endX = 3,
         .endY = 0,
         .endDirection = kEast},
        {.name = "TrampolineHopsWithoutSteps",
         .layout = {"0;14;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kSettle, "Bounce:hop", "HopMove:0.35"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        {.name = "TrampolineJumpedOverPasses",
         .layout = {"0;14;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kEnter, kExit, kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Portals of colour 1 at x = 1 and x = 3.
        {.name = "PortalStopDropsInAndHopsOnPartner",
         .layout = {"0;15,0,0,1;1;15,0,0,1;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, "DropInMove:0.15", "PortalTeleportMove:0.30", "HopMove:0.35"},
         .endX = 3,
         .endY = 0,
         .endDirection = kEast},
        {.name = "PortalLandingWithStepsExitsFromPartner",
         .layout = {"0;15,0,0,1;1;15,0,0,1;1"},
         .jumps = 1,
         .steps = 1,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kLand, "DropInMove:0.15", "PortalTeleportMove:0.30",
                   "PortalExitMove:0.15", kSettle},
         .endX = 4,
         .endY = 0,
         .endDirection = kEast},
        {.name = "PortalRolledOverWithSteps",
         .layout = {"0;15,0,0,1;1;15,0,0,1;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, "Sound:205", kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Flying over: no drop-in, and no roll-over sound while jumps remain.
        {.name = "PortalJumpedOverPasses",
         .layout = {"0;15,0,0,1;1;15,0,0,1;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kEnter, kExit, kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        {.name = "LonePortalPlaysAsFloor",
         .layout = {"0;15,0,0,1;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kSettle, "Sound:205"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast},
        {.name = "GoalRolledOverWithStepsLeft",
         .layout = {"0;2;1"},
         .jumps = 0,
         .steps = 2,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, "Sound:205", kExit, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        {.name = "GoalStopDropsInAndSolves",
         .layout = {"0;2;1"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, "DropInMove:0.15", "GoalStep:0.20"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .hidden = true,
         .solved = true},
        // The goal is not safe ground: the landing plays no landing sound.
        {.name = "GoalLandingSolves",
         .layout = {"0;2;1"},
         .jumps = 1,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, "DropInMove:0.15", "GoalStep:0.20"},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .hidden = true,
         .solved = true},
        {.name = "GoalJumpedOver",
         .layout = {"0;2;1"},
         .jumps = 2,
         .steps = 0,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kEnter, kExit, kLand, kSettle},
         .endX = 2,
         .endY = 0,
         .endDirection = kEast},
        // Two arrows facing each other: every arrival would stop, so each gives one step back the
        // other way. Passes 0 to 998 run (pass 0 and every even pass enter the arrow at x = 1), then
        // the bound ends the walk with a step left: 2 + 999 × 2 steps.
        {.name = "PassBoundEndsFacingArrows",
         .layout = {"0;10,0,East;10,0,West"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kEnter, kElided, kExit, kEnter},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .stepsLeft = 1,
         .total = 2000},
        // Ice at the board's edge: the ball re-enters its own cell each pass and slides again.
        {.name = "PassBoundEndsIceAtTheEdge",
         .layout = {"0;7"},
         .jumps = 0,
         .steps = 1,
         .direction = kEast,
         .trace = {kRoll, kWait, kExit, kEnter, kExit, kEnter, kElided, kExit, kEnter},
         .endX = 1,
         .endY = 0,
         .endDirection = kEast,
         .stepsLeft = 1,
         .total = 2000},
        // 999 jumps at the edge portal (x = 3): the last one, pass 998, lands on it with a step left
        // and teleports to its partner at x = 0; the bound ends the walk there: 2 + 998 × 2 + 4.
        {.name = "PassBoundEndsOnALastJumpIntoAPortal",
         .layout = {"15,0,0,1;1;0;15,0,0,1"},
         .jumps = 999,
         .steps = 1,
         .direction = kEast,
         .trace = {kJump, kWait, kExit, kEnter, kExit, kEnter, kElided, kExit, kEnter, kExit, kLand,
                   "DropInMove:0.15", "PortalTeleportMove:0.30"},
         .endX = 0,
         .endY = 0,
         .endDirection = kEast,
         .stepsLeft = 1,
         .startX = 2,
         .startY = 0,
         .total = 2002},
    };
}

// Compares a trace with the row's, which may elide its middle.
void ExpectTrace(const std::vector<std::string>& actual, const PlanRow& row)
{
    std::size_t elided = row.trace.size();
    for (std::size_t i = 0; i < row.trace.size(); ++i)
        if (row.trace[i] == kElided)
            elided = i;
    if (elided == row.trace.size())
    {
        EXPECT_EQ(actual, row.trace);
        return;
    }
    ASSERT_EQ(actual.size(), row.total);
    const std::vector<std::string> head(row.trace.begin(),
                                        row.trace.begin() + static_cast<std::ptrdiff_t>(elided));
    const std::vector<std::string> tail(row.trace.begin() + static_cast<std::ptrdiff_t>(elided) + 1,
                                        row.trace.end());
    EXPECT_EQ(
        std::vector<std::string>(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(head.size())),
        head);
    EXPECT_EQ(std::vector<std::string>(actual.end() - static_cast<std::ptrdiff_t>(tail.size()), actual.end()),
              tail);
}

} // namespace

class PlanningTable : public BlockRulesTest, public ::testing::WithParamInterface<PlanRow>
{
protected:
    // The longest the queue can take to play back at the step: one frame per step at least, one
    // more to finish each, and its time.
    static int PlaybackFrames(Game::Ball* ball, double step)
    {
        double seconds = 0.0;
        std::size_t count = 0;
        for (const QueuedStep& queued : QueuedSteps(ball))
        {
            seconds += queued.duration;
            ++count;
        }
        return static_cast<int>(seconds / step) + 2 * static_cast<int>(count) + 30;
    }
};

TEST_P(PlanningTable, PlansAndPlaysTheRule)
{
    const PlanRow& row = GetParam();
    Game::Ball* ball = NewBall(kBallAllParts);
    ASSERT_NE(ball, nullptr);
    Game::Board* board = BuildTypedBoard(row.layout, ball);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(StartRunningLevel(board), nullptr);
    if (row.startX >= 0)
        ball->SetBlock(BlockAt(board, row.startX, row.startY), true);

    ASSERT_TRUE(PlayCard(ball, row.jumps, row.steps, row.direction));
    ExpectTrace(Trace(ball), row);
    Game::BoardBlock* end = ball->get_CurrentBlock();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->get_X(), row.endX);
    EXPECT_EQ(end->get_Y(), row.endY);
    EXPECT_EQ(ball->get_Direction(), row.endDirection);
    EXPECT_EQ(ball->get_Jumps(), row.jumpsLeft);
    EXPECT_EQ(ball->get_Steps(), row.stepsLeft);
    EXPECT_FALSE(board->get_Solved()) << "planning alone must not solve the level";

    // Long walks play back at a coarse step; the outcome does not depend on it.
    const double step = row.total > 0 ? 0.25 : kFrameStep;
    ASSERT_GE(PlayBack(ball, PlaybackFrames(ball, step), step), 1) << "the move did not finish";
    EXPECT_EQ(ball->get_IsHidden(), row.hidden);
    EXPECT_EQ(board->get_Solved(), row.solved);
    EXPECT_EQ(ball->get_CurrentBlock(), end) << "playback must not change the planned end";
}

INSTANTIATE_TEST_SUITE_P(BlockRules, PlanningTable, ::testing::ValuesIn(PlanRows()),
                         [](const ::testing::TestParamInfo<PlanRow>& info)
                         { return std::string(info.param.name); });
} // namespace gametests
