// The block types' rules and their steps and moves. Everything here runs inside Ball.Play (the
// OnEnter/OnLeave rules, which only queue steps and change the ball's counts) or from the ball's run
// coroutine (the steps' OnStart/OnUpdate/OnFinish, which show what was planned).

#include "Game/Board/BlockTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "Game/Board/Ball.h"
#include "Game/Board/BoardHooks.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Services/Easing.h"
#include "Game/Services/HapticFeedback.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
namespace
{
// The ball still has jumps after the ConsumeStep of its Enter.
bool FliesOver(Ball* ball)
{
    // One jump left is enough to pass over the block; at 0 the ball comes down on it.
    return ball->get_Jumps() >= 1;
}

// Neither jumps nor steps left.
bool Stops(Ball* ball)
{
    return ball->get_Jumps() <= 0 && ball->get_Steps() <= 0;
}

bool HasSteps(Ball* ball)
{
    return ball->get_Steps() >= 1;
}

void QueueSound(Ball* ball, std::int32_t sound)
{
    ball->AddSound(sound);
}

// The surface animator is an optional part, so a block without one is set up without it.
void SetupSurface(MaterialAnimator* animator, BoardBlock* block)
{
    if (IsPartPresent(animator))
        animator->Setup(block);
}

// The name becomes a managed string only when there is an animator to receive it.
void Trigger(RazezAraruz::Animator* animator, const char* name)
{
    if (IsPartPresent(animator))
        animator->SetTrigger(scripting::StringNew(name));
}

// Takes the animator back to its starting state when the block is reset; one that has not been
// initialised is skipped.
void Rebind(RazezAraruz::Animator* animator)
{
    if (IsPartPresent(animator) && animator->get_isInitialized())
        animator->Rebind();
}

void PlayIfPresent(RazezAraruz::ParticleSystem* particles)
{
    if (IsPartPresent(particles))
        particles->Play();
}

// The point is passed by value, so the caller's own copy keeps its height.
RazezAraruz::Vector3 Lowered(RazezAraruz::Vector3 point, float depth)
{
    point.y -= depth;
    return point;
}
} // namespace

// ---- GoalBlock ----------------------------------------------------------------------------------

void GoalBlock::OnEnterBody(Ball* ball)
{
    // Three outcomes: a flying ball passes over, a rolling ball with steps left rolls across with
    // a sound, and any other ball is in. A ball that lands here with steps left still scores,
    // because the second test asks for a ball on the ground.
    if (FliesOver(ball))
    {
        BoardBlock::OnEnterBody(ball);
        return;
    }
    if (!ball->get_IsAirborne() && HasSteps(ball))
    {
        BoardBlock::OnEnterBody(ball);
        QueueSound(ball, BlockSounds::kRollOver);
        return;
    }
    // The drop-in move copies the ball's counts as it is built, so it is made before they are
    // cleared. The goal step is queued last and plays once the ball has gone down.
    ball->AddStep(DropInMove::New(this, ball));
    ball->ClearCounters();
    ball->AddStep(GoalStep::New(ball, this));
}

void GoalBlock::PlayAnimation()
{
    Trigger(m_Animator, kGoalTrigger);
}

// Called from GoalStep, which has already played the drop sound; these two sounds follow at once.
void GoalBlock::PlayEffects()
{
    PlayIfPresent(m_Particles);
    PlayBoardSound(BlockSounds::kGoalBurst);
    PlayBoardSound(BlockSounds::kGoalChime);
}

// ---- HoleBlock, AbyssBlock ----------------------------------------------------------------------

void HoleBlock::OnEnterBody(Ball* ball)
{
    // A hole has no ground to carry a shadow, so the shadow is hidden before the ball flies
    // across, and OnLeaveBody brings it back.
    if (FliesOver(ball))
    {
        ball->AddStep(ShadowStep::New(ball, false));
        BoardBlock::OnEnterBody(ball);
        return;
    }
    // In the rules the ball is back on the block the move started from, though what is shown is
    // the fall, which ends with the ball hidden.
    ball->SetCurrentBlock(ball->get_MoveStartBlock());
    ball->ClearCounters();
    ball->AddStep(HoleFall::New(this, ball));
}

// Queued after the exit move, so the shadow returns only when the ball has reached the far edge.
void HoleBlock::OnLeaveBody(Ball* ball)
{
    BoardBlock::OnLeaveBody(ball);
    ball->AddStep(ShadowStep::New(ball, true));
}

// Undoes the sink animation that PlayParticles triggered.
void HoleBlock::ResetStateBody()
{
    BoardBlock::ResetStateBody();
    Rebind(m_Animator);
}

// Called when a fall starts in playback, never while the walk is planned, so the hole reacts as
// the ball drops and not at the start of the walk.
void HoleBlock::PlayParticles()
{
    PlayIfPresent(m_Particles);
    Trigger(m_Animator, kSinkTrigger);
}

// Unlike a hole, an abyss never asks whether the ball flies over: a ball with jumps left falls as
// well. The rest of its walk is dropped and its current block becomes the one the move started
// from.
void AbyssBlock::OnEnterBody(Ball* ball)
{
    ball->AddStep(ShadowStep::New(ball, false));
    ball->ClearCounters();
    ball->SetCurrentBlock(ball->get_MoveStartBlock());
    ball->AddStep(AbyssFall::New(this, ball));
}

void AbyssBlock::PlayParticles()
{
    PlayIfPresent(m_Particles);
}

// ---- WaterBlock, QuicksandBlock -----------------------------------------------------------------

void WaterBlock::OnInitBody()
{
    BoardBlock::OnInitBody();
    SetupSurface(m_SurfaceAnimator, this);
}

// Only a ball in the air with jumps left gets across; rolling in or landing both end in the water.
void WaterBlock::OnEnterBody(Ball* ball)
{
    if (ball->get_IsAirborne() && FliesOver(ball))
    {
        BoardBlock::OnEnterBody(ball);
        return;
    }
    ball->ClearCounters();
    // The last safe block is used here, not the start of the move as with holes. WaterFall reads
    // the same block when it is built on the next line, so the rules and the picture put the ball
    // back in one place.
    ball->SetCurrentBlock(ball->get_LastSafeBlock());
    ball->AddStep(WaterFall::New(this, ball));
    // Plays after the fall has set the ball back, so the 3 blinks over 0.9 s happen on the safe
    // block.
    ball->AddStep(BlinkStep::New(ball));
}

void WaterBlock::ResetStateBody()
{
    BoardBlock::ResetStateBody();
    if (IsPartPresent(m_Particles) && m_Particles->get_isPlaying())
    {
        // Stop ends the emission only; particles already in the air would live on into the reset
        // level without Clear.
        m_Particles->Stop();
        m_Particles->Clear();
    }
    StopBoardSound(BlockSounds::kWaterSplash);
}

void WaterBlock::PlayParticles()
{
    PlayIfPresent(m_Particles);
}

void QuicksandBlock::OnInitBody()
{
    BoardBlock::OnInitBody();
    SetupSurface(m_SurfaceAnimator, this);
}

// The ball always enters first; it sinks only if its walk would end here. With steps or jumps left
// it goes on as over a plain block.
void QuicksandBlock::OnEnterBody(Ball* ball)
{
    BoardBlock::OnEnterBody(ball);
    if (!Stops(ball))
        return;
    ball->set_Steps(0);
    // Built after the enter move, so the ball first arrives on top and only then sinks.
    ball->AddStep(QuicksandFall::New(this, ball));
}

void QuicksandBlock::ResetStateBody()
{
    BoardBlock::ResetStateBody();
    Rebind(m_Animator);
    StopBoardSound(BlockSounds::kQuicksandSink);
}

// Called from QuicksandFall as the sinking starts; ResetStateBody stops both the animation and the
// sound.
void QuicksandBlock::PlaySink()
{
    Trigger(m_Animator, kSinkTrigger);
    PlayBoardSound(BlockSounds::kQuicksandSink);
}

// ---- IceBlock, ThinIceBlock, BoostBlock, ArrowBlock ---------------------------------------------

bool IceBlock::ShouldSlide(Ball* ball)
{
    // True for a ball on the ground, by rolling or by landing, that has run out of steps and is
    // not bouncing. One with steps left needs no push, and one still flying does not touch the
    // ice.
    return !ball->get_IsBouncing() && (!ball->get_IsAirborne() || ball->get_IsLanding()) &&
           ball->get_Steps() == 0;
}

void IceBlock::OnInitBody()
{
    BoardBlock::OnInitBody();
    SetupSurface(m_SurfaceAnimator, this);
}

// The enter move is queued before the step is added, so it cannot see that the ball goes on;
// EnterMove recognises ice by its kind instead and does not settle.
void IceBlock::OnEnterBody(Ball* ball)
{
    BoardBlock::OnEnterBody(ball);
    Slide(ball);
}

// Raises the steps from 0 to 1, enough to reach the next cell. If that is ice too it does the
// same, so a ball crosses a whole stretch of ice one cell at a time.
void IceBlock::SlideBody(Ball* ball)
{
    if (ShouldSlide(ball))
        ball->set_Steps(ball->get_Steps() + 1);
}

// Shows the intact sprite from the start, whatever the renderer held before.
void ThinIceBlock::OnInitBody()
{
    IceBlock::OnInitBody();
    SetBroken(false);
}

void ThinIceBlock::ResetStateBody()
{
    IceBlock::ResetStateBody();
    SetBroken(false);
}

// Rolling over thin ice works as on ice, while landing on it breaks it even when the ball has
// steps left. Both counts go to 0, so the walk ends with the fall queued after the enter move.
void ThinIceBlock::SlideBody(Ball* ball)
{
    if (!ball->get_IsLanding())
    {
        IceBlock::SlideBody(ball);
        return;
    }
    ball->set_Steps(0);
    ball->set_Jumps(0);
    ball->AddStep(ThinIceFall::New(this, ball));
}

// The flag is set even when there is no renderer. Planning never calls this with true; ThinIceFall
// does so in playback, so the ice looks whole until the ball comes down on it.
void ThinIceBlock::SetBroken(bool broken)
{
    m_IsBroken = broken;
    if (IsPartPresent(m_SpriteRenderer))
        m_SpriteRenderer->set_sprite(broken ? m_BrokenSprite : m_IntactSprite);
}

void BoostBlock::OnInitBody()
{
    BoardBlock::OnInitBody();
    SetupSurface(m_SurfaceAnimator, this);
}

// Gives the same push as ice but in the other order, because KindsOf has no bit for this block.
// With the step at 1 already, EnterMove sees a ball that has not finished.
void BoostBlock::OnEnterBody(Ball* ball)
{
    // The step is added before the enter move is built, so the arrival does not settle.
    if (IceBlock::ShouldSlide(ball))
        ball->set_Steps(ball->get_Steps() + 1);
    BoardBlock::OnEnterBody(ball);
}

void ArrowBlock::OnInitBody()
{
    BoardBlock::OnInitBody();
    SetupSurface(m_SurfaceAnimator, this);
}

// The ball comes in with its old direction, which the enter move needs to find the edge it enters
// by; turning it first would start the path at the wrong side.
void ArrowBlock::OnEnterBody(Ball* ball)
{
    BoardBlock::OnEnterBody(ball);
    if (!Stops(ball))
        return;
    // A ball that would stop gets one step along the arrow. One that still has steps or jumps
    // keeps both its count and its direction.
    ball->set_Steps(1);
    ball->set_Direction(get_Facing());
}

// ---- CornerBlock --------------------------------------------------------------------------------

bool CornerBlock::IsOpenSide(std::int32_t direction)
{
    // The argument is the direction of travel, not the side of the cell. Facing 0 lets in balls
    // moving in directions 0 and 1; facing 3 wraps round to 3 and 0. A facing outside 0 to 3 opens
    // no side.
    const std::int32_t facing = get_Facing();
    if (facing < 0 || facing > 3)
        return false;
    return direction == facing || direction == (facing + 1) % 4;
}

std::int32_t CornerBlock::Turn(std::int32_t direction)
{
    // Entering through one open side, the ball leaves through the side the other open side faces.
    struct TurnPair
    {
        std::int32_t in0, out0, in1, out1;
    };
    // One row for each facing, listing the two directions IsOpenSide accepts and where each leads.
    // The way out is the other entry direction plus 2, modulo 4: for facing 0, direction 0 leaves
    // by 1 + 2 = 3, and direction 1 leaves by 0 + 2 = 2. Keep the table and IsOpenSide in step.
    static constexpr TurnPair kTurns[4] = {{0, 3, 1, 2}, {1, 0, 2, 3}, {2, 1, 3, 0}, {0, 1, 3, 2}};
    const std::int32_t facing = get_Facing();
    // Tested before the table is indexed; a facing with no row leaves the direction unchanged.
    if (facing < 0 || facing > 3)
        return direction;
    const TurnPair& turn = kTurns[facing];
    if (direction == turn.in0)
        return turn.out0;
    if (direction == turn.in1)
        return turn.out1;
    // A ball moving in a direction the corner is not open to, for example one that came from
    // another height, goes straight on.
    return direction;
}

// The closed sides stop a ball only at the corner's own level; the base rules have already dealt
// with the rest. From another height, any direction the base rules allow is accepted.
bool CornerBlock::CanEnterBody(BoardBlock* from, std::int32_t direction)
{
    if (!BoardBlock::CanEnterBody(from, direction))
        return false;
    // Taken in 64 bits so that adding 1 to the largest possible height cannot overflow.
    const std::int64_t height = get_Height();
    const std::int64_t fromHeight = from->get_Height();
    // A ramp one higher counts as the same level. A corner at height 2 checks its sides against a
    // plain block at 2 and a ramp at 3, but not against a plain block at 3.
    const bool sameLevel = fromHeight == height || (from->get_IsRamp() && fromHeight == height + 1);
    return !sameLevel || IsOpenSide(direction);
}

// A flying ball is not turned. For one on the ground the direction must change before the base
// call, because the exit move finds its edge from it.
void CornerBlock::OnLeaveBody(Ball* ball)
{
    if (ball->get_Jumps() <= 0)
    {
        const std::int32_t direction = ball->get_Direction();
        const std::int32_t turned = Turn(direction);
        ball->set_Direction(turned);
        // The bump is queued only for a real turn and before the exit move, so it plays while the
        // ball is still in the corner.
        if (turned != direction)
            ball->AddStep(BumpStep::New(ball, -1));
    }
    BoardBlock::OnLeaveBody(ball);
}

// ---- LauncherBlock, StickyBlock, TrampolineBlock ------------------------------------------------

void LauncherBlock::OnEnterBody(Ball* ball)
{
    // A ball on the ground with at least 2 steps has them all turned into jumps: 3 steps become 3
    // jumps and 0 steps. With 1 step or none, the block acts as a plain one.
    if (ball->get_Jumps() <= 0 && ball->get_Steps() > 1)
    {
        // Built before the conversion. With the jumps already set, this move would count as rising
        // and lift the ball before it had reached the launcher.
        ball->AddStep(EnterMove::New(this, ball));
        ball->set_Jumps(ball->get_Steps());
        ball->set_Steps(0);
        Trigger(m_Animator, kLaunchTrigger);
        return;
    }
    BoardBlock::OnEnterBody(ball);
}

void LauncherBlock::ResetStateBody()
{
    BoardBlock::ResetStateBody();
    Rebind(m_Animator);
}

// A ball that is airborne leaves before the sound and the wobble, and any steps it has are left
// for OnLeaveBody to take. One that rolls in with steps loses them here and wobbles in the
// direction it was going.
void StickyBlock::OnEnterBody(Ball* ball)
{
    BoardBlock::OnEnterBody(ball);
    if (ball->get_IsAirborne())
        return;
    QueueSound(ball, BlockSounds::kSticky);
    if (HasSteps(ball))
    {
        ball->set_Steps(0);
        ball->AddStep(WobbleMove::New(this, ball));
    }
}

// The only way off is by jumping. The release sound is for a ball whose move began here; one that
// merely flies over makes none.
void StickyBlock::OnLeaveBody(Ball* ball)
{
    if (ball->get_Jumps() >= 1)
    {
        if (ball->get_MoveStartBlock() == this)
            QueueSound(ball, BlockSounds::kStickyRelease);
        BoardBlock::OnLeaveBody(ball);
        return;
    }
    // No exit move: the ball stays.
    ball->set_Steps(0);
    // The ball pulls towards the edge and springs back, and the steps it had are gone.
    QueueSound(ball, BlockSounds::kSticky);
    ball->AddStep(WobbleMove::New(this, ball));
}

// A ball coming down or rolling in is thrown on if it has steps, else it hops on the spot. Unlike
// the launcher, a single step is enough: 1 step becomes 1 jump.
void TrampolineBlock::OnEnterBody(Ball* ball)
{
    if (FliesOver(ball))
    {
        BoardBlock::OnEnterBody(ball);
        return;
    }
    // Must come before the steps become jumps, so that the arrival is planned as an arrival and
    // not as a rise.
    ball->AddStep(EnterMove::New(this, ball));
    // Queued at once but played later, so its hop flag can still be set once the branch below is
    // known.
    BounceAnimStep* animation = BounceAnimStep::New(this, false);
    ball->AddStep(animation);
    if (HasSteps(ball))
    {
        animation->m_Hop = false;
        ball->set_Jumps(ball->get_Steps());
        ball->set_Steps(0);
        // If the flight ends in water, the ball is put back on this trampoline.
        ball->set_LastSafeBlock(this);
        return;
    }
    animation->m_Hop = true;
    ball->AddStep(HopMove::New(this, ball));
}

// Covers both outcomes, since either animation and sound may be running when the level is reset.
void TrampolineBlock::ResetStateBody()
{
    BoardBlock::ResetStateBody();
    Rebind(m_Animator);
    StopBoardSound(BlockSounds::kTrampolineHop);
    StopBoardSound(BlockSounds::kTrampolineLaunch);
}

void TrampolineBlock::PlayHop()
{
    Trigger(m_Animator, kHopTrigger);
    PlayBoardSound(BlockSounds::kTrampolineHop);
}

void TrampolineBlock::PlayLaunch()
{
    Trigger(m_Animator, kLaunchTrigger);
    PlayBoardSound(BlockSounds::kTrampolineLaunch);
}

// ---- PortalBlock --------------------------------------------------------------------------------

bool PortalBlock::HasPartner()
{
    return IsPartPresent(m_Partner);
}

// Searches the board row by row for the first other portal of the same colour. If three share a
// colour, the first pairs with the second, while the second and the third both pair with the
// first, so each colour should have exactly two.
void PortalBlock::FindPartner()
{
    // Cleared first, so a search that finds nothing leaves no partner from an earlier one.
    m_Partner = nullptr;
    if (m_Board != nullptr)
    {
        const std::int32_t sizeX = m_Board->get_SizeX();
        const std::int32_t sizeY = m_Board->get_SizeY();
        for (std::int32_t y = 0; y < sizeY; ++y)
            for (std::int32_t x = 0; x < sizeX; ++x)
            {
                BoardBlock* cell = m_Board->Get(x, y);
                if (cell == this || !IsA<PortalBlock>(cell) || !IsPartPresent(cell))
                    continue;
                if (cell->get_ColorIndex() == get_ColorIndex())
                {
                    m_Partner = static_cast<PortalBlock*>(cell);
                    return;
                }
            }
    }
    // Three numbers of at most 11 characters each fit easily, and snprintf would cut a longer text
    // instead of overrunning the buffer.
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Portal at (%d, %d) has no partner portal of colour %d; it plays as a plain block.",
                  static_cast<int>(get_X()), static_cast<int>(get_Y()), static_cast<int>(get_ColorIndex()));
    RazezAraruz::Debug::LogError(scripting::StringNew(text));
}

// The partner is looked up again on each refresh, so a portal that was moved or recoloured since
// is paired afresh.
void PortalBlock::OnRefreshBody()
{
    BoardBlock::OnRefreshBody();
    FindPartner();
}

void PortalBlock::OnEnterBody(Ball* ball)
{
    // Plain entry covers a portal without a partner, a ball flying over and a ball rolling through
    // with steps left. The portal takes a ball that lands on it or whose last step ends on it.
    if (!HasPartner() || FliesOver(ball) || (!ball->get_IsAirborne() && HasSteps(ball)))
    {
        BoardBlock::OnEnterBody(ball);
        // Checked after entry so that a ball passing above makes no rolling sound.
        if (ball->get_Jumps() <= 0)
            QueueSound(ball, BlockSounds::kRollOver);
        return;
    }
    PortalBlock* partner = m_Partner;
    ball->AddStep(DropInMove::New(this, ball));
    ball->AddStep(PortalTeleportMove::New(this, partner, ball));
    // Planning goes on from the partner at once, although the ball is shown there only when the
    // teleport plays.
    ball->SetCurrentBlock(partner);
    // A ball that landed with steps left carries on from the partner, and the flag makes that
    // portal's OnLeaveBody use the hopping exit. A ball that has finished hops in place there
    // instead.
    if (HasSteps(ball))
        partner->m_Arrived = true;
    else
        ball->AddStep(HopMove::New(partner, ball));
}

// The flag serves for one exit only; cleared here, it cannot give a later ball rolling over this
// portal the hopping exit.
void PortalBlock::OnLeaveBody(Ball* ball)
{
    if (!m_Arrived)
    {
        BoardBlock::OnLeaveBody(ball);
        return;
    }
    m_Arrived = false;
    ball->AddStep(PortalExitMove::New(this, ball));
}

// The flag is set while planning, so a walk cut short could leave it behind; the reset clears it.
void PortalBlock::ResetStateBody()
{
    BoardBlock::ResetStateBody();
    m_Arrived = false;
}

// ---- Steps --------------------------------------------------------------------------------------

BlockStep* BlockStep::New(BoardBlock* block)
{
    // Made as a new object each time, because no ball is passed in and the step pool is reached
    // through the ball.
    BlockStep* step = NewObject<BlockStep>();
    step->Construct(block);
    return step;
}

BounceAnimStep* BounceAnimStep::New(BoardBlock* block, bool hop)
{
    BounceAnimStep* step = NewObject<BounceAnimStep>();
    step->Construct(block);
    step->m_Hop = hop;
    return step;
}

// The block is held by its base type, so it is tested first; for any block but a trampoline the
// step does nothing more.
void BounceAnimStep::OnStartBody()
{
    BlockStep::OnStartBody();
    TrampolineBlock* trampoline = As<TrampolineBlock>(m_Block);
    if (trampoline == nullptr)
        return;
    if (m_Hop)
        trampoline->PlayHop();
    else
        trampoline->PlayLaunch();
}

// Either object may be missing: OnStartBody tests each before use.
GoalStep* GoalStep::New(Ball* ball, GoalBlock* goal)
{
    GoalStep* step = NewStep<GoalStep>(ball);
    step->m_Ball = ball;
    step->m_Goal = goal;
    return step;
}

// The solved level is reported first, so the result does not depend on the effects that follow.
// The ball is hidden because the drop-in move before this step has taken it below the top.
void GoalStep::OnStartBody()
{
    TimedStep::OnStartBody();
    ReportLevelSolved();
    if (m_Ball != nullptr)
        m_Ball->SetHidden(true);
    PlayBoardSound(BlockSounds::kGoalDrop);
    if (m_Goal != nullptr)
    {
        m_Goal->PlayAnimation();
        m_Goal->PlayEffects();
    }
    HapticFeedback::Impact(kHapticStyle);
}

// ---- DropInMove ---------------------------------------------------------------------------------

DropInMove* DropInMove::New(BoardBlock* block, Ball* ball)
{
    DropInMove* move = NewStep<DropInMove>(ball);
    move->Construct(block, ball);
    return move;
}

// EnterMove may have chosen to settle, which would slow the ball down and add 0.3 s; turning that
// off gives the plain or drop duration and even progress. The end is then sunk below the top.
void DropInMove::Construct(BoardBlock* block, Ball* ball)
{
    EnterMove::Construct(block, ball);
    m_Settle = false;
    m_End.y -= kSinkDepth;
}

// Replaces the base class's choice, so a ball falling into a goal or a portal never bounces: at
// half time a factor going from 1 to 0 is still 0.875.
float DropInMove::GetAirFactorBody(float t)
{
    return Easing::CubicIn(m_StartAirFactor, m_EndAirFactor, t);
}

// The height replaces whatever EnterMove worked out for a drop; the sideways path is kept. The
// ball stays near its start height for most of the move and plunges at the end.
RazezAraruz::Vector3 DropInMove::GetPositionBody(float t)
{
    RazezAraruz::Vector3 position = EnterMove::GetPositionBody(t);
    // The counts of the moment the move was planned: the ball drops in only once it is down.
    if (m_JumpsAtStart < 1)
        position.y = Easing::ExpoIn(m_Start.y, m_End.y, t);
    return position;
}

// ---- Falls --------------------------------------------------------------------------------------

namespace
{
// A fall through a block with no ground (hole, abyss): from where the ball is to the block's edge in
// its direction, lowered by the fall's depth.
void AimThroughTheEdge(FallMove& fall, BoardBlock* owner, Ball* ball)
{
    // Overwrites the end that FallMove::Construct set, so it must run after it. The ball keeps
    // drifting forward as it falls.
    fall.m_End = Lowered(owner->EdgePoint(ball->get_Direction()), fall.Depth());
}

// A sink into the block the ball rests on (quicksand, thin ice): straight down from its top, on the
// ground all the way.
void AimIntoTheTop(FallMove& fall, BoardBlock* owner)
{
    // Setting the start here keeps OnStartBody from taking the ball's own position.
    fall.m_Start = owner->TopPoint();
    fall.m_End = Lowered(fall.m_Start, fall.Depth());
    fall.m_StartAirFactor = 0.0f;
    fall.m_EndAirFactor = 0.0f;
}

// The start of a fall through a hole or an abyss: the owner's particles (when it has them) and the
// falling sound.
template <class Owner>
void StartGroundlessFall(Owner* owner)
{
    // The sound plays even when the owner is missing; only the particles depend on it.
    if (IsPartPresent(owner))
        owner->PlayParticles();
    PlayBoardSound(BlockSounds::kHoleFall);
}
} // namespace

HoleFall* HoleFall::New(HoleBlock* owner, Ball* ball)
{
    HoleFall* move = NewStep<HoleFall>(ball);
    move->Construct(owner, ball);
    return move;
}

// The base set-up comes first because the aim replaces the end it computes.
void HoleFall::Construct(HoleBlock* owner, Ball* ball)
{
    FallMove::Construct(owner, ball);
    m_Owner = owner;
    AimThroughTheEdge(*this, owner, ball);
}

void HoleFall::OnStartBody()
{
    FallMove::OnStartBody();
    StartGroundlessFall(m_Owner);
}

// Does not call the base finish: the ball is hidden where it fell and is not put back here.
void HoleFall::OnFinishBody()
{
    m_Ball->SetHidden(true);
}

AbyssFall* AbyssFall::New(AbyssBlock* owner, Ball* ball)
{
    AbyssFall* move = NewStep<AbyssFall>(ball);
    move->Construct(owner, ball);
    return move;
}

// Built like a hole's fall; only the owner's type, and so the effects it plays, differs.
void AbyssFall::Construct(AbyssBlock* owner, Ball* ball)
{
    FallMove::Construct(owner, ball);
    m_Owner = owner;
    AimThroughTheEdge(*this, owner, ball);
}

void AbyssFall::OnStartBody()
{
    FallMove::OnStartBody();
    StartGroundlessFall(m_Owner);
}

void AbyssFall::OnFinishBody()
{
    m_Ball->SetHidden(true);
}

WaterFall* WaterFall::New(WaterBlock* owner, Ball* ball)
{
    WaterFall* move = NewStep<WaterFall>(ball);
    move->Construct(owner, ball);
    return move;
}

// Replaces the base class's choice, the block the move started from, with the last safe one.
void WaterFall::Construct(WaterBlock* owner, Ball* ball)
{
    FallMove::Construct(owner, ball);
    m_Owner = owner;
    m_ReturnBlock = ball->get_LastSafeBlock();
}

// The move may come from the step pool and be played more than once, so the flag is cleared at
// every start.
void WaterFall::OnStartBody()
{
    FallMove::OnStartBody();
    m_Vanished = false;
    if (IsPartPresent(m_Owner))
        m_Owner->PlayParticles();
    PlayBoardSound(BlockSounds::kWaterSplash);
}

// The ball goes down in the first 0.3 s and is hidden for the rest of the wait. The flag makes
// this happen once rather than on every frame.
void WaterFall::OnUpdateBody()
{
    FallMove::OnUpdateBody();
    if (m_Elapsed > FallTime() && !m_Vanished)
    {
        m_Ball->DetachTrail();
        m_Ball->SetHidden(true);
        m_Vanished = true;
    }
}

// The one fall here that gives the ball back: it is shown again, aimed at the return block and
// placed on its top with its shadow on. Without a return block it is only shown.
void WaterFall::OnFinishBody()
{
    m_Ball->SpawnTrail();
    m_Ball->SetHidden(false);
    m_Ball->set_TargetBlock(m_ReturnBlock);
    m_Vanished = false;
    if (m_ReturnBlock != nullptr)
        ReturnToBlock();
}

QuicksandFall* QuicksandFall::New(QuicksandBlock* owner, Ball* ball)
{
    QuicksandFall* move = NewStep<QuicksandFall>(ball);
    move->Construct(owner, ball);
    return move;
}

// Straight down instead of towards the edge, since the ball has already come to rest on the block.
void QuicksandFall::Construct(QuicksandBlock* owner, Ball* ball)
{
    FallMove::Construct(owner, ball);
    m_Owner = owner;
    AimIntoTheTop(*this, owner);
}

// The trail is let go only when the owner is there to play the sink; the fall itself goes on
// either way.
void QuicksandFall::OnStartBody()
{
    FallMove::OnStartBody();
    if (!IsPartPresent(m_Owner))
        return;
    m_Ball->DetachTrail();
    m_Owner->PlaySink();
}

void QuicksandFall::OnFinishBody()
{
    m_Ball->SetHidden(true);
}

ThinIceFall* ThinIceFall::New(ThinIceBlock* owner, Ball* ball)
{
    ThinIceFall* move = NewStep<ThinIceFall>(ball);
    move->Construct(owner, ball);
    return move;
}

// The landing has already been played by the enter move, so this fall starts on the ground, at the
// block's top.
void ThinIceFall::Construct(ThinIceBlock* owner, Ball* ball)
{
    FallMove::Construct(owner, ball);
    m_Owner = owner;
    AimIntoTheTop(*this, owner);
}

// The sprite changes at this point of the playback, when the ball has come down and begins to
// sink.
void ThinIceFall::OnStartBody()
{
    FallMove::OnStartBody();
    if (!IsPartPresent(m_Owner))
        return;
    m_Ball->DetachTrail();
    m_Owner->SetBroken(true);
}

void ThinIceFall::OnFinishBody()
{
    m_Ball->SetHidden(true);
}

// ---- Portal moves -------------------------------------------------------------------------------

PortalExitMove* PortalExitMove::New(BoardBlock* block, Ball* ball)
{
    PortalExitMove* move = NewStep<PortalExitMove>(ball);
    move->Construct(block, ball);
    return move;
}

// The base class would plan a rise if the ball had jumps left. Setting the ball's own factor to 0
// as well makes the next planned move start from the ground.
void PortalExitMove::Construct(BoardBlock* block, Ball* ball)
{
    ExitMove::Construct(block, ball);
    m_StartAirFactor = 0.0f;
    m_EndAirFactor = 0.0f;
    ball->set_AirFactor(0.0f);
}

// Follows the whole move's progress and ignores the argument, rising to kHopAirFactor at half time
// and returning to 0. The clamp is needed because the sine of pi in float comes out slightly below
// 0.
float PortalExitMove::GetAirFactorBody(float)
{
    const float hop = std::sin(m_Progress * std::numbers::pi_v<float>);
    return kHopAirFactor * std::clamp(hop, 0.0f, 1.0f);
}

// The hop ends on the ground at the edge, where the next block's enter move begins.
void PortalExitMove::OnFinishBody()
{
    m_Ball->SetPosition(m_End, 0.0f);
}

PortalTeleportMove* PortalTeleportMove::New(PortalBlock* from, PortalBlock* to, Ball* ball)
{
    PortalTeleportMove* move = NewStep<PortalTeleportMove>(ball);
    move->Construct(from, to, ball);
    return move;
}

// The base class keeps the destination for the movement; these two references only decide whether
// the sounds play.
void PortalTeleportMove::Construct(PortalBlock* from, PortalBlock* to, Ball* ball)
{
    TeleportMove::Construct(from, to, ball);
    m_FromPortal = from;
    m_ToPortal = to;
}

void PortalTeleportMove::OnStartBody()
{
    TeleportMove::OnStartBody();
    if (m_FromPortal != nullptr)
        PlayBoardSound(BlockSounds::kPortalEnter);
}

// The sound comes just before the base finish moves the ball to the partner and shows it.
void PortalTeleportMove::OnFinishBody()
{
    if (m_ToPortal != nullptr)
        PlayBoardSound(BlockSounds::kPortalExit);
    TeleportMove::OnFinishBody();
}
} // namespace Game

// ---- Registration -------------------------------------------------------------------------------

using namespace Game;

// The start and floor blocks register no members of their own; what they do comes from their base
// class.
SCRIPTING_CLASS(Game::StartBlock, Game::kGameNamespace, "StartBlock", Game::kGameImageName) {}
SCRIPTING_CLASS(Game::FloorBlock, Game::kGameNamespace, "FloorBlock", Game::kGameImageName) {}

namespace Game
{
// A block's members are defined here and registered further down from the same list, so a new
// block type needs an entry in both places.
#define SCRIPTING_MEMBERS_DEFINE GoalBlock
#include "Game/Board/GoalBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HoleBlock
#include "Game/Board/HoleBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AbyssBlock
#include "Game/Board/AbyssBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WaterBlock
#include "Game/Board/WaterBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE QuicksandBlock
#include "Game/Board/QuicksandBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE IceBlock
#include "Game/Board/IceBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ThinIceBlock
#include "Game/Board/ThinIceBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE TrampolineBlock
#include "Game/Board/TrampolineBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PortalBlock
#include "Game/Board/PortalBlock.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::GoalBlock, Game::kGameNamespace, "GoalBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/GoalBlock.members.inc"
}

SCRIPTING_CLASS(Game::HoleBlock, Game::kGameNamespace, "HoleBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/HoleBlock.members.inc"
}

SCRIPTING_CLASS(Game::AbyssBlock, Game::kGameNamespace, "AbyssBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/AbyssBlock.members.inc"
}

SCRIPTING_CLASS(Game::WaterBlock, Game::kGameNamespace, "WaterBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/WaterBlock.members.inc"
}

SCRIPTING_CLASS(Game::QuicksandBlock, Game::kGameNamespace, "QuicksandBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/QuicksandBlock.members.inc"
}

SCRIPTING_CLASS(Game::IceBlock, Game::kGameNamespace, "IceBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/IceBlock.members.inc"
}

SCRIPTING_CLASS(Game::ThinIceBlock, Game::kGameNamespace, "ThinIceBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ThinIceBlock.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BoostBlock
#include "Game/Board/BoostBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ArrowBlock
#include "Game/Board/ArrowBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LauncherBlock
#include "Game/Board/LauncherBlock.members.inc"
// Steps and moves follow the same pattern as the blocks. A class with a member list that is only
// registered, or only defined, is incomplete.
#define SCRIPTING_MEMBERS_DEFINE BlockStep
#include "Game/Board/BlockStep.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BounceAnimStep
#include "Game/Board/BounceAnimStep.members.inc"
#define SCRIPTING_MEMBERS_DEFINE GoalStep
#include "Game/Board/GoalStep.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DropInMove
#include "Game/Board/DropInMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HoleFall
#include "Game/Board/HoleFall.members.inc"
#define SCRIPTING_MEMBERS_DEFINE AbyssFall
#include "Game/Board/AbyssFall.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WaterFall
#include "Game/Board/WaterFall.members.inc"
#define SCRIPTING_MEMBERS_DEFINE QuicksandFall
#include "Game/Board/QuicksandFall.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ThinIceFall
#include "Game/Board/ThinIceFall.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PortalExitMove
#include "Game/Board/PortalExitMove.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PortalTeleportMove
#include "Game/Board/PortalTeleportMove.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::BoostBlock, Game::kGameNamespace, "BoostBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BoostBlock.members.inc"
}

SCRIPTING_CLASS(Game::ArrowBlock, Game::kGameNamespace, "ArrowBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ArrowBlock.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE CornerBlock
#include "Game/Board/CornerBlock.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StickyBlock
#include "Game/Board/StickyBlock.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::CornerBlock, Game::kGameNamespace, "CornerBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/CornerBlock.members.inc"
}

SCRIPTING_CLASS(Game::LauncherBlock, Game::kGameNamespace, "LauncherBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/LauncherBlock.members.inc"
}

SCRIPTING_CLASS(Game::StickyBlock, Game::kGameNamespace, "StickyBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/StickyBlock.members.inc"
}

SCRIPTING_CLASS(Game::TrampolineBlock, Game::kGameNamespace, "TrampolineBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/TrampolineBlock.members.inc"
}

SCRIPTING_CLASS(Game::PortalBlock, Game::kGameNamespace, "PortalBlock", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/PortalBlock.members.inc"
}

// Steps.
SCRIPTING_CLASS(Game::BlockStep, Game::kGameNamespace, "BlockStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlockStep.members.inc"
}

SCRIPTING_CLASS(Game::BounceAnimStep, Game::kGameNamespace, "BounceAnimStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BounceAnimStep.members.inc"
}

SCRIPTING_CLASS(Game::GoalStep, Game::kGameNamespace, "GoalStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/GoalStep.members.inc"
}

// Moves.
SCRIPTING_CLASS(Game::DropInMove, Game::kGameNamespace, "DropInMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/DropInMove.members.inc"
}

SCRIPTING_CLASS(Game::HoleFall, Game::kGameNamespace, "HoleFall", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/HoleFall.members.inc"
}

SCRIPTING_CLASS(Game::AbyssFall, Game::kGameNamespace, "AbyssFall", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/AbyssFall.members.inc"
}

SCRIPTING_CLASS(Game::WaterFall, Game::kGameNamespace, "WaterFall", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/WaterFall.members.inc"
}

SCRIPTING_CLASS(Game::QuicksandFall, Game::kGameNamespace, "QuicksandFall", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/QuicksandFall.members.inc"
}

SCRIPTING_CLASS(Game::ThinIceFall, Game::kGameNamespace, "ThinIceFall", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ThinIceFall.members.inc"
}

SCRIPTING_CLASS(Game::PortalExitMove, Game::kGameNamespace, "PortalExitMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/PortalExitMove.members.inc"
}

SCRIPTING_CLASS(Game::PortalTeleportMove, Game::kGameNamespace, "PortalTeleportMove", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/PortalTeleportMove.members.inc"
}
