// Ball moves: the shared construction and playback of BallMove, and the enter, exit, fall, wobble,
// hop and teleport moves. A move reads the ball's counts and flags when it is built (during
// Ball.Play) and its start point, where unset, when it starts.
#include "Game/Board/BallMoves.h"

#include <cmath>
#include <cstdint>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Services/Easing.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
namespace
{
using RazezAraruz::Mathf;
using RazezAraruz::Vector3;

// The same 0.15 s that BallMove::DurationBody returns; change both together, or plain enter moves
// fall out of pace with the moves that keep the base duration.
constexpr float kMoveDuration = 0.15f;
constexpr float kSettleExtra = 0.3f;
constexpr float kDropPerLevel = 0.03f;
// A share of the way from the ball's start to the block's edge, not a distance.
constexpr float kWobbleReach = 0.15f;
constexpr float kHopHeight = 0.3f;

// Passes a present object through and turns a null into a managed NullReferenceException, so the
// failure surfaces as a script error rather than a native null access.
template <class T>
T* Checked(T* object)
{
    if (object == nullptr)
        scripting::RaiseNullReference();
    return object;
}

// The block's ice and arrow kinds, worked out on the first ask for its class (the class tests walk
// the class chain).
std::uint8_t KindsOf(BoardBlock* block)
{
    // The cached bits are valid only for the class they were worked out for, so a block whose
    // stored class differs from its own is tested again.
    if (block->m_KindsClass != block->m_Class)
    {
        std::uint8_t kinds = 0;
        // IsA also accepts derived classes, so a thin ice block gets the ice bit too.
        if (IsA<IceBlock>(block))
            kinds |= BoardBlock::kKindIce;
        if (IsA<ArrowBlock>(block))
            kinds |= BoardBlock::kKindArrow;
        block->m_Kinds = kinds;
        block->m_KindsClass = block->m_Class;
    }
    return block->m_Kinds;
}

// 1 + (t − 1)³: fast at first, slowing to a stop.
float CubicOutUnit(float t)
{
    // Half way in time gives u = −0.5 and a result of 1 − 0.125 = 0.875; t = 0 gives 0 and t = 1
    // gives 1 exactly.
    const float u = t - 1.0f;
    return 1.0f + u * u * u;
}

} // namespace

// ---- BallMove ----

void BallMove::Construct(BoardBlock* block, Ball* ball)
{
    // Both tests come before the first write, so a missing block or ball leaves the move and the
    // ball's planning state untouched.
    Checked(block);
    Checked(ball);
    // The ball has not travelled yet while its walk is being planned, so the start is marked unset
    // and OnStartBody fills it in. Subclasses that know their start overwrite the marker after
    // this call.
    m_Start = UnsetPoint();
    m_Block = block;
    m_Ball = ball;
    ball->m_TargetBlock = block;
    m_Rising = ball->m_Jumps > 0;
    // The ball's air factor is the link between planned moves: each takes its start from the value
    // the one before left and leaves its own end. With jumps left, a ball at 0 gets a move from 0
    // to 1, and the next move then starts from 1.
    m_StartAirFactor = ball->m_AirFactor;
    m_EndAirFactor = m_Rising ? 1.0f : 0.0f;
    ball->m_AirFactor = m_EndAirFactor;
    // Keeps the greatest block height met by the moves built so far; a lower block never reduces
    // it.
    const std::int32_t height = block->TotalHeight();
    if (height > ball->m_MaxHeight)
        ball->m_MaxHeight = height;
}

// Only the marker is replaced. A start chosen at construction, such as an enter move's edge or a
// hop's top point, stays as it is.
void BallMove::OnStartBody()
{
    if (m_Start == UnsetPoint())
        m_Start = Checked(m_Ball)->GetPosition();
}

// Goes through the virtual Apply, so a subclass can reshape the progress (EnterMove does) without
// replacing the update.
void BallMove::OnUpdateBody()
{
    Apply(m_Progress);
}

// Places the ball at the exact end, since the last update may have come before progress reached 1.
void BallMove::OnFinishBody()
{
    Checked(m_Ball)->SetPosition(m_End, m_EndAirFactor);
}

void BallMove::ApplyBody(float t)
{
    Checked(m_Ball)->SetPosition(GetPosition(t), GetAirFactor(t));
}

// The straight line that the subclasses start from; they then replace the height alone where the
// path must curve or bounce.
RazezAraruz::Vector3 BallMove::GetPositionBody(float t)
{
    return Vector3::Lerp(m_Start, m_End, t);
}

// Four cases. From the ground, a rise eases out and a roll is linear. In flight with jumps left it
// is linear, which holds the factor at 1 if it started there. A landing bounces, except on a hole
// or a block that absorbs it, where the factor runs down without a bounce.
float BallMove::GetAirFactorBody(float t)
{
    const float f0 = m_StartAirFactor;
    const float f1 = m_EndAirFactor;
    if (!m_WasAirborne)
        return m_Rising ? Easing::CubicOut(f0, f1, t) : Mathf::Lerp(f0, f1, t);
    if (m_Rising)
        return Mathf::Lerp(f0, f1, t);
    BoardBlock* block = Checked(m_Block);
    if (block->IsHole() || block->AbsorbsLanding())
        return Easing::CubicIn(f0, f1, t);
    return Easing::BounceOut(f0, f1, t);
}

// ---- EnterMove ----

EnterMove* EnterMove::New(BoardBlock* block, Ball* ball)
{
    auto* move = NewStep<EnterMove>(ball);
    move->Construct(block, ball);
    return move;
}

// The ball's counts must still be those of the arrival when this runs: a caller that turns steps
// into jumps or changes the direction does so afterwards, or the edge, the drop and the settling
// come out wrong.
void EnterMove::Construct(BoardBlock* block, Ball* ball)
{
    BallMove::Construct(block, ball);
    // A ball comes in through the side opposite to its direction, so that edge is where the path
    // begins.
    m_Start = block->EdgePoint(Directions::Opposite(ball->m_Direction));
    m_End = block->TopPoint();
    m_WasAirborne = ball->m_IsAirborne;

    // A drop: the ball rolls off a higher block (not down a ramp that continues into this one).
    if (BoardBlock* previous = ball->m_PreviousBlock)
    {
        // Jumps must be 0 as well, so a ball still flying over a lower block is not given a drop.
        const bool higher = previous->get_Height() > block->get_Height();
        const bool rampContinues = previous->m_IsRamp && previous->get_Facing() == block->get_Facing();
        if (higher && !rampContinues && ball->m_Jumps == 0)
        {
            m_Drops = true;
            m_DropHeight = SaturatingSubtract(previous->get_Height(), block->get_Height());
        }
    }

    // A final stop, unless the block keeps the ball moving (ice when not bouncing, an arrow, a ramp
    // that does not face the way the ball goes).
    if (ball->m_Jumps == 0 && ball->m_Steps == 0)
    {
        const bool rollsBack = block->m_IsRamp && block->get_Facing() != ball->m_Direction;
        // An ice or arrow block adds its extra step only after this move is built, so the counts
        // still read 0 here and the block's kind has to tell that the ball will go on.
        const std::uint8_t kinds = KindsOf(block);
        const bool slides = (kinds & BoardBlock::kKindIce) != 0 && !ball->m_IsBouncing;
        m_Settle = !rollsBack && !slides && (kinds & BoardBlock::kKindArrow) == 0;
    }

    // Later blocks change the ball's counts while the rest of the walk is planned, so the values
    // are copied now for OnStartBody to use during playback.
    m_JumpsAtStart = ball->m_Jumps;
    m_Landing = ball->get_IsLanding();
}

// Settling is tested first, so a drop that also settles lasts 0.45 s whatever its height. A drop
// of 2 levels that rolls on lasts 0.15 + 2 × 0.03 = 0.21 s.
float EnterMove::DurationBody()
{
    if (m_Settle)
        return kMoveDuration + kSettleExtra;
    if (m_Drops)
        return kMoveDuration + kDropPerLevel * static_cast<float>(m_DropHeight);
    return kMoveDuration;
}

// The surface changes when the ball reaches the block in playback, not when the walk is planned.
void EnterMove::OnStartBody()
{
    Ball* ball = Checked(m_Ball);
    ball->SetSurface(Checked(m_Block)->m_Surface, m_JumpsAtStart, m_Landing);
    BallMove::OnStartBody();
    // A drop starts from where the ball is shown, still at the higher level; the edge point set at
    // construction belongs to this block.
    if (m_Drops)
        m_Start = ball->GetPosition();
}

// The eased value reaches both the position and the air factor. In a 0.45 s settle, a third of the
// time (0.15 s) gives about 0.70, so most of the path is covered at normal pace and the rest is
// spent slowing down.
void EnterMove::ApplyBody(float t)
{
    BallMove::ApplyBody(m_Settle ? CubicOutUnit(t) : t);
}

// Only the height is replaced, so the ball goes on evenly across the cell while it drops. On a
// ramp or a hole it comes down without a bounce.
RazezAraruz::Vector3 EnterMove::GetPositionBody(float t)
{
    Vector3 position = BallMove::GetPositionBody(t);
    if (m_Drops)
    {
        BoardBlock* block = Checked(m_Block);
        position.y = block->m_IsRamp || block->IsHole() ? Easing::CircIn(m_Start.y, m_End.y, t)
                                                        : Easing::BounceOut(m_Start.y, m_End.y, t);
    }
    return position;
}

// ---- ExitMove ----

ExitMove* ExitMove::New(BoardBlock* block, Ball* ball)
{
    auto* move = NewStep<ExitMove>(ball);
    move->Construct(block, ball);
    return move;
}

// The start stays unset, so the ball leaves from wherever the move before it ended. The edge is
// read from the direction now, so any turn has to be made before this call.
void ExitMove::Construct(BoardBlock* block, Ball* ball)
{
    BallMove::Construct(block, ball);
    m_End = block->EdgePoint(ball->m_Direction);
    // A ball that came by air but has no jumps left counts as grounded here, which gives the base
    // class's linear air factor instead of a landing bounce.
    m_WasAirborne = ball->m_IsAirborne && ball->m_Jumps > 0;
}

// ---- FallMove ----

FallMove* FallMove::New(BoardBlock* block, Ball* ball)
{
    auto* move = NewStep<FallMove>(ball);
    move->Construct(block, ball);
    return move;
}

// Sets up a straight drop below the block's top. The specific falls call this first and then
// overwrite the end, the start or the return block as they need.
void FallMove::Construct(BoardBlock* block, Ball* ball)
{
    BallMove::Construct(block, ball);
    m_End = block->TopPoint() - Vector3{0.0f, Depth(), 0.0f};
    m_WasAirborne = ball->m_IsAirborne;
    // Taken from the airborne flag instead of the ball's planned air factor, so a fall starts at
    // exactly 1 or 0.
    m_StartAirFactor = ball->m_IsAirborne ? 1.0f : 0.0f;
    m_EndAirFactor = 0.0f;
    m_ReturnBlock = ball->m_MoveStartBlock;
    m_JumpsAtStart = ball->m_Jumps;
    m_Landing = ball->m_Jumps < 1 && ball->m_IsAirborne;
}

// Uses the elapsed time because the progress also covers the wait. With the default 0.3 s fall and
// 0.2 s wait, 0.15 s gives t = 0.5, and from 0.3 s on the ball is held at t = 1.
void FallMove::OnUpdateBody()
{
    Checked(m_Ball)->SetSurface(Checked(m_Block)->m_Surface, m_JumpsAtStart, m_Landing);
    const float fallTime = FallTime();
    // The fall, then the rest at the end point until the wait is over.
    if (m_Elapsed < fallTime)
        Apply(m_Elapsed / fallTime);
    else
        Apply(1.0f);
}

// The height gathers speed while the sideways part stays even.
RazezAraruz::Vector3 FallMove::GetPositionBody(float t)
{
    Vector3 position = BallMove::GetPositionBody(t);
    position.y = Easing::SineIn(m_Start.y, m_End.y, t);
    return position;
}

// No method of this class calls it; a fall that brings the ball back does so from its own finish.
// A missing return block raises, so the caller tests for it first.
void FallMove::ReturnToBlock()
{
    Ball* ball = Checked(m_Ball);
    ball->SetPosition(Checked(m_ReturnBlock)->TopPoint(), 0.0f);
    ball->SetShadowActive(true);
}

// ---- WobbleMove ----

WobbleMove* WobbleMove::New(BoardBlock* block, Ball* ball)
{
    auto* move = NewStep<WobbleMove>(ball);
    move->Construct(block, ball);
    return move;
}

void WobbleMove::Construct(BoardBlock* block, Ball* ball)
{
    BallMove::Construct(block, ball);
    m_End = block->EdgePoint(ball->m_Direction);
}

// The end can only be pulled in once the start is known, which is why it is done here. With the
// edge 0.5 units away, the ball leans 0.075 units towards it.
void WobbleMove::OnStartBody()
{
    BallMove::OnStartBody();
    m_End = Vector3::Lerp(m_Start, m_End, kWobbleReach);
    m_StartAirFactor = 0.0f;
    m_EndAirFactor = 0.0f;
}

// The sine goes 0, 1, 0 over the move, so the ball reaches the shortened end at half time and
// comes back.
void WobbleMove::OnUpdateBody()
{
    Apply(std::sin(m_Progress * Mathf::PI));
}

void WobbleMove::OnFinishBody()
{
    Checked(m_Ball)->SetPosition(m_Start, 0.0f);
}

// ---- HopMove ----

HopMove* HopMove::New(BoardBlock* block, Ball* ball)
{
    auto* move = NewStep<HopMove>(ball);
    move->Construct(block, ball);
    return move;
}

// The start is fixed to the block's top rather than left unset, so a hop planned on another block,
// such as a portal's partner, begins there.
void HopMove::Construct(BoardBlock* block, Ball* ball)
{
    BallMove::Construct(block, ball);
    m_Start = block->TopPoint();
    m_End = m_Start + Vector3{0.0f, kHopHeight, 0.0f};
    m_StartAirFactor = 0.0f;
    m_EndAirFactor = 0.0f;
}

// The top of the hop, 0.3 units up, comes half way through its 0.35 s, and the ball is back down
// at the end.
void HopMove::OnUpdateBody()
{
    Apply(std::sin(m_Progress * Mathf::PI));
}

void HopMove::OnFinishBody()
{
    Checked(m_Ball)->SetPosition(m_Start, 0.0f);
}

// ---- TeleportMove ----

TeleportMove* TeleportMove::New(BoardBlock* block, BoardBlock* destination, Ball* ball)
{
    auto* move = NewStep<TeleportMove>(ball);
    move->Construct(block, destination, ball);
    return move;
}

// The base call makes the block being left the ball's target; OnFinishBody changes it to the
// destination. A missing destination raises only there.
void TeleportMove::Construct(BoardBlock* block, BoardBlock* destination, Ball* ball)
{
    BallMove::Construct(block, ball);
    m_Destination = destination;
}

// The ball is hidden and its trail let go before the position changes, so the jump across the
// board is not drawn.
void TeleportMove::OnStartBody()
{
    BallMove::OnStartBody();
    Ball* ball = Checked(m_Ball);
    ball->SetHidden(true);
    ball->DetachTrail();
}

// Both objects are tested before anything changes. The ball is moved while hidden, then shown, and
// the new trail is made last so that it begins at the destination.
void TeleportMove::OnFinishBody()
{
    Ball* ball = Checked(m_Ball);
    BoardBlock* destination = Checked(m_Destination);
    ball->m_TargetBlock = destination;
    ball->SetPosition(destination->TopPoint(), 0.0f);
    ball->SetHidden(false);
    ball->SpawnTrail();
}
} // namespace Game

using Game::BallMove;
using Game::BallMoveVirtuals;
using Game::EnterMove;
using Game::ExitMove;
using Game::FallMove;
using Game::FallMoveVirtuals;
using Game::HopMove;
using Game::TeleportMove;
using Game::TimedStep;
using Game::TimedStepVirtuals;
using Game::WobbleMove;

namespace Game
{
// Each member list is included once to declare in the class, once to define here and once to
// register below, so a member is added in one place.
#define SCRIPTING_MEMBERS_DEFINE BallMove
#include "Game/Board/BallMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EnterMove
#include "Game/Board/EnterMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ExitMove
#include "Game/Board/ExitMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WobbleMove
#include "Game/Board/WobbleMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HopMove
#include "Game/Board/HopMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TeleportMove
#include "Game/Board/TeleportMove.members.inc"
} // namespace Game

// Every class here needs its own registration beside its definitions, under the name given as
// text.
SCRIPTING_CLASS(Game::BallMove, Game::kGameNamespace, "BallMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BallMove.members.inc"
}

SCRIPTING_CLASS(Game::EnterMove, Game::kGameNamespace, "EnterMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/EnterMove.members.inc"
}

SCRIPTING_CLASS(Game::ExitMove, Game::kGameNamespace, "ExitMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ExitMove.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE FallMove
#include "Game/Board/FallMove.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::FallMove, Game::kGameNamespace, "FallMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/FallMove.members.inc"
}

SCRIPTING_CLASS(Game::WobbleMove, Game::kGameNamespace, "WobbleMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/WobbleMove.members.inc"
}

SCRIPTING_CLASS(Game::HopMove, Game::kGameNamespace, "HopMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/HopMove.members.inc"
}

SCRIPTING_CLASS(Game::TeleportMove, Game::kGameNamespace, "TeleportMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/TeleportMove.members.inc"
}
