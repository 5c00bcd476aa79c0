// The block types beyond what the planning table shows: the goal step's effects and where they go,
// portal pairing and the pending arrival a cut-short move leaves, what the falls and the portal
// moves do to the ball while they play, ResetState, and the corner's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BallMoves.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Board/Tests/BlockRulesTestSupport.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Services/HapticFeedback.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Tests/LogCapture.h"

namespace gametests
{
namespace
{
using namespace Game;

constexpr float kTolerance = 1e-4f;

void ExpectNear(RazezAraruz::Vector3 actual, RazezAraruz::Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

RazezAraruz::Vector3 Lowered(RazezAraruz::Vector3 point, float depth)
{
    point.y -= depth;
    return point;
}
} // namespace

using BlockTypes = BlockRulesTest;

// The goal's effects come when its step starts, so the level is solved as soon as the ball is in.
TEST_F(BlockTypes, GoalStepActsWhenItStarts)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"0;2"}, ball);
    ASSERT_NE(board, nullptr);
    GameRoot* root = StartRunningLevel(board, true);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(PlayCard(ball, 0, 1, kEast));
    GoalStep* goal = FirstStep<GoalStep>(ball);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->m_Goal, BlockAt(board, 1, 0));
    EXPECT_EQ(goal->m_Ball, ball);

    const std::int32_t impacts = HapticFeedback::ImpactCount();
    std::int32_t soundsBefore = 0;
    for (int frame = 0; frame < 120 && !goal->m_Started; ++frame)
    {
        soundsBefore = root->get_SoundRequests();
        EXPECT_FALSE(board->get_Solved());
        RunFrame(kFrameStep);
    }
    ASSERT_TRUE(goal->m_Started);
    EXPECT_LT(goal->m_Elapsed, GoalStep::kDuration) << "the effects must not wait for the step's time";
    EXPECT_TRUE(board->get_Solved());
    EXPECT_TRUE(ball->get_IsHidden());
    EXPECT_EQ(root->get_SoundRequests() - soundsBefore, 3) << "sounds 209, 202 and 201";
    EXPECT_EQ(root->get_LastSound(), BlockSounds::kGoalChime);
    EXPECT_EQ(HapticFeedback::ImpactCount() - impacts, 1);
    EXPECT_EQ(HapticFeedback::LastImpactStyle(), GoalStep::kHapticStyle);

    // Once, not again when the step finishes.
    ASSERT_GE(PlayBack(ball, 120), 0);
    EXPECT_EQ(HapticFeedback::ImpactCount() - impacts, 1);
    EXPECT_EQ(root->get_LastSound(), BlockSounds::kGoalChime);
}

enum class RunningLevelPart
{
    kNone,
    kRootOnly,
    kSessionWithoutLoader,
};

class GoalWithoutRunningLevel : public BlockRulesTest, public ::testing::WithParamInterface<RunningLevelPart>
{
};

// Without a game root, a level session or its loader there is no running level: the goal step skips
// marking the board and still does the rest; the move plays to its end.
TEST_P(GoalWithoutRunningLevel, SkipsSolving)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"0;2"}, ball);
    ASSERT_NE(board, nullptr);
    if (GetParam() != RunningLevelPart::kNone)
    {
        ASSERT_NE(NewGameRoot(), nullptr);
    }
    if (GetParam() == RunningLevelPart::kSessionWithoutLoader)
    {
        ASSERT_NE(NewLevelSession(board, false), nullptr);
    }
    ASSERT_EQ(LevelSession::RunningLoader(), nullptr);

    ASSERT_TRUE(PlayCard(ball, 0, 1, kEast));
    ASSERT_NE(FirstStep<GoalStep>(ball), nullptr);
    ASSERT_GE(PlayBack(ball, 120), 1);
    EXPECT_FALSE(board->get_Solved());
    EXPECT_TRUE(ball->get_IsHidden());
    EXPECT_TRUE(FirstStep<GoalStep>(ball)->m_Started);
}

INSTANTIATE_TEST_SUITE_P(BlockTypes, GoalWithoutRunningLevel,
                         ::testing::Values(RunningLevelPart::kNone, RunningLevelPart::kRootOnly,
                                           RunningLevelPart::kSessionWithoutLoader));

// Portals pair with the first other portal of their colour, row by row; a portal with none logs one
// error naming its cell when the board is refreshed.
TEST_F(BlockTypes, PortalsPairByColourAndALoneOneLogsOnce)
{
    LogCapture capture;
    Board* board = BuildTypedBoard({"0;15,0,0,1;15,0,0,2;15,0,0,1", "15,0,0,1;1;1;1"});
    ASSERT_NE(board, nullptr);
    auto* first = As<PortalBlock>(BlockAt(board, 1, 0));
    auto* lone = As<PortalBlock>(BlockAt(board, 2, 0));
    auto* second = As<PortalBlock>(BlockAt(board, 3, 0));
    auto* third = As<PortalBlock>(BlockAt(board, 0, 1));
    ASSERT_TRUE(first != nullptr && lone != nullptr && second != nullptr && third != nullptr);
    EXPECT_EQ(first->get_Partner(), second);
    EXPECT_EQ(second->get_Partner(), first);
    EXPECT_EQ(third->get_Partner(), first);
    EXPECT_EQ(lone->get_Partner(), nullptr);
    EXPECT_EQ(capture.Count("no partner"), 1u);
    EXPECT_EQ(capture.Count("(2, 0)"), 1u);
}

// A move cut short by the pass bound leaves the partner's arrival pending; ResetState (run for an
// undo) clears it, so a later roll off that portal leaves it with a plain exit move.
TEST_F(BlockTypes, PortalArrivalLeftByACutShortMoveIsClearedByReset)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"15,0,0,1;1;0;15,0,0,1"}, ball);
    ASSERT_NE(board, nullptr);
    auto* partner = As<PortalBlock>(BlockAt(board, 0, 0));
    ASSERT_NE(partner, nullptr);
    ball->SetBlock(BlockAt(board, 2, 0), true);

    ASSERT_TRUE(PlayCard(ball, Ball::kMaxPasses, 1, kEast));
    EXPECT_EQ(ball->get_CurrentBlock(), partner);
    EXPECT_EQ(ball->get_Steps(), 1);
    EXPECT_TRUE(partner->get_Arrived()) << "the bound ended the walk before the partner was left";
    EXPECT_TRUE(ball->Stop());
    EXPECT_TRUE(partner->get_Arrived());

    board->ResetBlocks();
    EXPECT_FALSE(partner->get_Arrived());
    ball->SetBlock(partner, true);
    ASSERT_TRUE(PlayCard(ball, 0, 1, kEast));
    EXPECT_EQ(Trace(ball),
              (std::vector<std::string>{"Sound:203", "WaitStep:0.10", "ExitMove:0.15", "EnterMove:0.45"}));
    ASSERT_GE(PlayBack(ball, 120), 1);
}

// Breaking is shown, not planned: the ice breaks when the fall plays, and ResetState mends it.
TEST_F(BlockTypes, ThinIceBreaksWhenTheFallPlaysAndResetMendsIt)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"0;8;1"}, ball);
    ASSERT_NE(board, nullptr);
    auto* ice = As<ThinIceBlock>(BlockAt(board, 1, 0));
    ASSERT_NE(ice, nullptr);
    EXPECT_FALSE(ice->get_IsBroken());

    ASSERT_TRUE(PlayCard(ball, 1, 0, kEast));
    EXPECT_FALSE(ice->get_IsBroken());
    ASSERT_GE(PlayBack(ball, 120), 1);
    EXPECT_TRUE(ice->get_IsBroken());
    EXPECT_TRUE(ball->get_IsHidden());

    board->ResetBlocks();
    EXPECT_FALSE(ice->get_IsBroken());

    // Rolled onto, it holds.
    ball->SetBlock(BlockAt(board, 0, 0), true);
    ball->SetHidden(false);
    ASSERT_TRUE(PlayCard(ball, 0, 1, kEast));
    ASSERT_GE(PlayBack(ball, 120), 1);
    EXPECT_FALSE(ice->get_IsBroken());
    EXPECT_FALSE(ball->get_IsHidden());
}

struct FallCase
{
    const char* name;
    std::vector<std::string> layout;
    std::int32_t jumps;
    std::int32_t steps;
    const char* kind;
    float depth;
    float fallTime;
    // The end is below the block's far edge (hole, abyss) rather than below its top.
    bool belowEdge;
    // The start is the block's top (sinking in place) rather than unset.
    bool startsOnTop;
};

void PrintTo(const FallCase& c, std::ostream* out)
{
    *out << c.name;
}

class FallGeometry : public BlockRulesTest, public ::testing::WithParamInterface<FallCase>
{
};

TEST_P(FallGeometry, EndsWhereItsBlockSays)
{
    const FallCase& c = GetParam();
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard(c.layout, ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* block = BlockAt(board, 1, 0);
    ASSERT_TRUE(PlayCard(ball, c.jumps, c.steps, kEast));
    FallMove* fall = FirstStep<FallMove>(ball);
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(ClassNameOf(fall), c.kind);
    EXPECT_EQ(fall->m_Block, block);
    EXPECT_FLOAT_EQ(fall->Depth(), c.depth);
    EXPECT_FLOAT_EQ(fall->FallTime(), c.fallTime);
    EXPECT_FLOAT_EQ(fall->get_Duration(), c.fallTime + 0.2f);
    const RazezAraruz::Vector3 base = c.belowEdge ? block->EdgePoint(kEast) : block->TopPoint();
    ExpectNear(fall->m_End, Lowered(base, c.depth), "end");
    if (c.startsOnTop)
    {
        ExpectNear(fall->m_Start, block->TopPoint(), "start");
        EXPECT_EQ(fall->m_StartAirFactor, 0.0f);
        EXPECT_EQ(fall->m_EndAirFactor, 0.0f);
    }
    EXPECT_TRUE(ball->Stop());
}

INSTANTIATE_TEST_SUITE_P(
    BlockTypes, FallGeometry,
    ::testing::Values(FallCase{"Hole", {"0;3;1"}, 0, 1, "HoleFall", 8.0f, 0.3f, true, false},
                      FallCase{"Abyss", {"0;4;1"}, 2, 0, "AbyssFall", 8.0f, 0.3f, true, false},
                      FallCase{"Water", {"0;5;1"}, 0, 1, "WaterFall", 1.0f, 0.2f, false, false},
                      FallCase{"Quicksand", {"0;6;1"}, 0, 1, "QuicksandFall", 1.0f, 1.2f, false, true},
                      FallCase{"ThinIce", {"0;8;1"}, 1, 0, "ThinIceFall", 1.0f, 0.3f, false, true}),
    [](const ::testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

// The ball sinks, vanishes once the fall time has passed, and comes back visible on its last safe
// block, which is where the next move starts from.
TEST_F(BlockTypes, WaterFallReturnsTheBallToItsLastSafeBlock)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"0;1;5;1"}, ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* safe = BlockAt(board, 1, 0);
    ASSERT_TRUE(PlayCard(ball, 0, 3, kEast));
    auto* fall = FirstStep<WaterFall>(ball);
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(fall->m_ReturnBlock, safe);
    EXPECT_EQ(fall->m_Owner, BlockAt(board, 2, 0));

    bool vanished = false;
    ASSERT_GE(RunFramesUntil(
                  [&]
                  {
                      vanished = vanished || (fall->m_Vanished && ball->get_IsHidden());
                      return fall->m_Progress >= 1.0f;
                  },
                  120),
              1);
    EXPECT_TRUE(vanished) << "the ball vanishes under water";
    EXPECT_FALSE(fall->m_Vanished);
    EXPECT_FALSE(ball->get_IsHidden());
    EXPECT_EQ(ball->get_TargetBlock(), safe);
    ExpectNear(ball->GetPosition(), safe->TopPoint(), "back on the safe block");
    ASSERT_GE(PlayBack(ball, 120), 1);
    EXPECT_FALSE(ball->get_IsHidden());
    EXPECT_EQ(ball->get_CurrentBlock(), safe);
}

// A drop-in never settles and ends 0.2 below the top; the air factor eases in (cubic) and the height
// exponentially once the ball is down.
TEST_F(BlockTypes, DropInMoveSinksIntoTheGoal)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"0;2"}, ball);
    ASSERT_NE(board, nullptr);
    BoardBlock* goal = BlockAt(board, 1, 0);
    ASSERT_TRUE(PlayCard(ball, 1, 0, kEast));
    auto* drop = FirstStep<DropInMove>(ball);
    ASSERT_NE(drop, nullptr);
    EXPECT_FALSE(drop->m_Settle);
    ExpectNear(drop->m_End, Lowered(goal->TopPoint(), 0.2f), "end");
    EXPECT_FLOAT_EQ(drop->m_StartAirFactor, 1.0f) << "the jump's exit rose to 1";
    EXPECT_FLOAT_EQ(drop->m_EndAirFactor, 0.0f);
    EXPECT_NEAR(drop->GetAirFactor(0.5f), 0.875f, kTolerance);
    // 2^(10 × (0.5 − 1)) = 1/32 of the way down.
    EXPECT_NEAR(drop->GetPosition(0.5f).y, drop->m_Start.y - 0.2f / 32.0f, kTolerance);
    EXPECT_NEAR(drop->GetPosition(1.0f).y, drop->m_End.y, kTolerance);
    EXPECT_TRUE(ball->Stop());
}

// Through a portal pair: sound 216 as the ball vanishes, 217 as it shows on the partner, then a
// small hop out (air factor up to 0.3).
TEST_F(BlockTypes, PortalMovesCarryTheBallToThePartner)
{
    Ball* ball = NewBall(kBallAllParts);
    Board* board = BuildTypedBoard({"0;15,0,0,1;1;15,0,0,1;1"}, ball);
    ASSERT_NE(board, nullptr);
    GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    auto* from = As<PortalBlock>(BlockAt(board, 1, 0));
    auto* to = As<PortalBlock>(BlockAt(board, 3, 0));
    ASSERT_TRUE(PlayCard(ball, 1, 1, kEast));
    auto* teleport = FirstStep<PortalTeleportMove>(ball);
    auto* exit = FirstStep<PortalExitMove>(ball);
    ASSERT_TRUE(teleport != nullptr && exit != nullptr);
    EXPECT_EQ(teleport->m_FromPortal, from);
    EXPECT_EQ(teleport->m_ToPortal, to);
    EXPECT_EQ(teleport->m_Destination, to);
    EXPECT_EQ(exit->m_Block, to);
    EXPECT_EQ(exit->m_StartAirFactor, 0.0f);
    EXPECT_EQ(exit->m_EndAirFactor, 0.0f);

    ASSERT_GE(RunFramesUntil([&] { return teleport->m_Started; }, 120), 1);
    EXPECT_EQ(root->get_LastSound(), BlockSounds::kPortalEnter);
    EXPECT_TRUE(ball->get_IsHidden());
    ASSERT_GE(RunFramesUntil([&] { return teleport->m_Progress >= 1.0f; }, 120), 1);
    EXPECT_EQ(root->get_LastSound(), BlockSounds::kPortalExit);
    EXPECT_FALSE(ball->get_IsHidden());
    ExpectNear(ball->GetPosition(), to->TopPoint(), "on the partner");

    struct HopPoint
    {
        float progress;
        float airFactor;
    };
    for (const HopPoint& point :
         {HopPoint{0.0f, 0.0f}, HopPoint{0.25f, 0.2121320f}, HopPoint{0.5f, 0.3f}, HopPoint{1.0f, 0.0f}})
    {
        exit->m_Progress = point.progress;
        EXPECT_NEAR(exit->GetAirFactor(point.progress), point.airFactor, kTolerance) << point.progress;
    }
    exit->m_Progress = 0.5f;
    EXPECT_NEAR(exit->GetAirFactor(0.0f), 0.3f, kTolerance) << "the hop follows the step's progress";
    ASSERT_GE(PlayBack(ball, 240), 1);
    ExpectNear(ball->GetPosition(), BlockAt(board, 4, 0)->TopPoint(), "rolled off the partner");
}

// ResetState stops the blocks' loop sounds and restores what play changed.
TEST_F(BlockTypes, ResetStateStopsLoopSoundsAndRestoresState)
{
    Board* board = BuildTypedBoard({"14;5;6;8;15,0,0,3;15,0,0,3"});
    ASSERT_NE(board, nullptr);
    GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    auto* ice = As<ThinIceBlock>(BlockAt(board, 3, 0));
    auto* portal = As<PortalBlock>(BlockAt(board, 5, 0));
    ASSERT_TRUE(ice != nullptr && portal != nullptr);
    ice->SetBroken(true);
    portal->m_Arrived = true;

    const std::int32_t stops = root->get_StopRequests();
    board->ResetBlocks();
    EXPECT_EQ(root->get_StopRequests() - stops, 4)
        << "214 and 215 (trampoline), 213 (water), 212 (quicksand)";
    EXPECT_EQ(root->get_LastStoppedSound(), BlockSounds::kQuicksandSink);
    EXPECT_FALSE(ice->get_IsBroken());
    EXPECT_FALSE(portal->get_Arrived());
    EXPECT_EQ(portal->get_Partner(), BlockAt(board, 4, 0)) << "the pairing stays";
}

// The trampoline's animation step plays the hop or the launch sound, and nothing on other blocks.
TEST_F(BlockTypes, BounceAnimStepPlaysOnlyOnATrampoline)
{
    GameRoot* root = NewGameRoot();
    ASSERT_NE(root, nullptr);
    auto* trampoline = NewBlock<TrampolineBlock>("Trampoline");
    auto* floor = NewBlock<FloorBlock>("Floor");
    ASSERT_TRUE(trampoline != nullptr && floor != nullptr);

    EXPECT_TRUE(BounceAnimStep::New(trampoline, true)->Tick());
    EXPECT_EQ(root->get_LastSound(), BlockSounds::kTrampolineHop);
    EXPECT_TRUE(BounceAnimStep::New(trampoline, false)->Tick());
    EXPECT_EQ(root->get_LastSound(), BlockSounds::kTrampolineLaunch);
    const std::int32_t sounds = root->get_SoundRequests();
    EXPECT_TRUE(BounceAnimStep::New(floor, true)->Tick());
    EXPECT_EQ(root->get_SoundRequests(), sounds);
}

struct SurfaceCase
{
    const char* name;
    scripting::ClassRecord* (*klass)();
};

void PrintTo(const SurfaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class SurfaceAnimatorSetup : public BlockRulesTest, public ::testing::WithParamInterface<SurfaceCase>
{
protected:
    // The surface animator field of a block of the case's class.
    static MaterialAnimator** SurfaceField(BoardBlock* block)
    {
        if (auto* water = As<WaterBlock>(block))
            return &water->m_SurfaceAnimator;
        if (auto* quicksand = As<QuicksandBlock>(block))
            return &quicksand->m_SurfaceAnimator;
        if (auto* ice = As<IceBlock>(block))
            return &ice->m_SurfaceAnimator;
        if (auto* boost = As<BoostBlock>(block))
            return &boost->m_SurfaceAnimator;
        if (auto* arrow = As<ArrowBlock>(block))
            return &arrow->m_SurfaceAnimator;
        return nullptr;
    }
};

// A present surface animator is set up with its block when the block is initialised (here one
// without a renderer, which reports that once); a missing one is skipped without a word, for the
// water and quicksand too.
TEST_P(SurfaceAnimatorSetup, RunsWhenPresentAndIsSkippedWhenMissing)
{
    Board* board = Board::New(2, 1);
    BlockData data{};
    for (const bool present : {false, true})
    {
        BoardBlock* block = NewBlock(GetParam().klass(), present ? "With animator" : "Without animator");
        ASSERT_NE(block, nullptr);
        MaterialAnimator** field = SurfaceField(block);
        ASSERT_NE(field, nullptr);
        if (present)
        {
            auto* holder = static_cast<GameObject*>(NativePtrFromManagedObject(block->get_gameObject()));
            ASSERT_NE(holder, nullptr);
            MonoBehaviour* animator = AddScript(*holder, MaterialAnimator::ManagedClass());
            ASSERT_NE(animator, nullptr);
            *field = static_cast<MaterialAnimator*>(animator->GetInstance());
        }
        LogCapture capture;
        data.X = present ? 1 : 0;
        ScriptingExceptionPtr error = enginetests::CatchManaged([&] { block->Init(data, board); });
        EXPECT_EQ(error, nullptr) << enginetests::ExceptionClassName(error);
        EXPECT_EQ(capture.Count(kSurfaceNoRendererMessage), present ? 1u : 0u)
            << (present ? "present" : "missing");
        std::size_t errors = 0;
        for (const CapturedLogEntry& entry : capture.entries())
            errors += entry.type == kLogTypeError ? 1 : 0;
        EXPECT_EQ(errors, present ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BlockTypes, SurfaceAnimatorSetup,
                         ::testing::Values(SurfaceCase{"Water", &WaterBlock::ManagedClass},
                                           SurfaceCase{"Quicksand", &QuicksandBlock::ManagedClass},
                                           SurfaceCase{"Ice", &IceBlock::ManagedClass},
                                           SurfaceCase{"ThinIce", &ThinIceBlock::ManagedClass},
                                           SurfaceCase{"Boost", &BoostBlock::ManagedClass},
                                           SurfaceCase{"Arrow", &ArrowBlock::ManagedClass}),
                         [](const ::testing::TestParamInfo<SurfaceCase>& info)
                         { return std::string(info.param.name); });

struct CornerCase
{
    std::int32_t facing;
    bool open[4];
    std::int32_t turn[4];
};

// Open sides and turns of every facing (a facing outside 0 to 3 opens nothing and turns nothing).
TEST_F(BlockTypes, CornerSidesAndTurns)
{
    auto* corner = NewBlock<CornerBlock>("Corner");
    ASSERT_NE(corner, nullptr);
    const CornerCase cases[] = {
        {0, {true, true, false, false}, {3, 2, 2, 3}},   {1, {false, true, true, false}, {0, 0, 3, 3}},
        {2, {false, false, true, true}, {0, 1, 1, 0}},   {3, {true, false, false, true}, {1, 1, 2, 2}},
        {7, {false, false, false, false}, {0, 1, 2, 3}},
    };
    for (const CornerCase& c : cases)
    {
        corner->m_Data.Facing = c.facing;
        for (std::int32_t d = 0; d < 4; ++d)
        {
            EXPECT_EQ(corner->IsOpenSide(d), c.open[d]) << "facing " << c.facing << " direction " << d;
            EXPECT_EQ(corner->Turn(d), c.turn[d]) << "facing " << c.facing << " direction " << d;
        }
        EXPECT_EQ(corner->Turn(-1), -1);
        EXPECT_EQ(corner->Turn(4), 4);
    }
}

// From its own height, or from a ramp one level above, a corner is entered only through an open
// side; from higher up through any side; from below not at all.
TEST_F(BlockTypes, CornerEntryDependsOnTheHeightItIsEnteredFrom)
{
    auto* corner = NewBlock<CornerBlock>("Corner");
    auto* from = NewBlock<FloorBlock>("From");
    ASSERT_TRUE(corner != nullptr && from != nullptr);
    corner->m_Data.Height = 1;
    corner->m_Data.Facing = 0;
    struct EntryCase
    {
        std::int32_t height;
        bool ramp;
        std::int32_t direction;
        bool enters;
    };
    const EntryCase cases[] = {
        {1, false, kWest, true},   {1, false, kNorth, true}, {1, false, kEast, false},
        {1, false, kSouth, false}, {2, true, kWest, true},   {2, true, kEast, false},
        {2, false, kEast, true},   {2, false, kSouth, true}, {3, true, kEast, true},
        {0, false, kWest, false},
    };
    for (const EntryCase& c : cases)
    {
        from->m_Data.Height = c.height;
        from->m_IsRamp = c.ramp;
        EXPECT_EQ(corner->CanEnter(from, c.direction), c.enters)
            << "from height " << c.height << (c.ramp ? " (ramp)" : "") << " direction " << c.direction;
    }
}
} // namespace gametests
