// The ball: planning a card's walk (Play), playing it back (the run coroutine), and the visual parts
// it moves while doing so. Every visual part is looked at through Object::op_Implicit before use, so
// a prefab without body, shadow, spinner, squash target, particles or trail plays the same walk.
#include "Game/Board/Ball.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/BoardCommand.h"
#include "Game/Board/BoardHooks.h"
#include "Game/Board/Cards.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Console/DevConsole.h"
#include "Game/Core/GameEvent.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
namespace
{
using RazezAraruz::Object;
using RazezAraruz::Vector3;

constexpr std::int32_t kSoundMoveJump = 204;
constexpr std::int32_t kSoundMoveRoll = 203;
constexpr std::int32_t kSoundBump = 206;
constexpr std::int32_t kSoundLanding = 207;
constexpr std::int32_t kSurfaceFive = 5;
constexpr std::int32_t kSurfaceFour = 4;
constexpr std::int32_t kSoundRollSurfaceFive = 218;
constexpr std::int32_t kSoundRollSurfaceFour = 219;
constexpr float kStartWait = 0.1f;
// SpinBody turns the spinner by kSpinStepDegrees whenever its timer has passed this interval, so
// the motion is stepped and not smooth.
constexpr float kSpinInterval = 0.15f;
constexpr float kSpinStepDegrees = 30.0f;

// Callers pass fields that may be null without testing them first, so a false result also covers a
// reference that was not set.
bool Exists(Object* object)
{
    return Object::op_Implicit(object);
}

void LogWarning(const std::string& text)
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(text.c_str()));
}

void LogError(const std::string& text)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}

// Gives "Class: message" for the log. An exception without a message still yields its class name,
// and a carrier without an exception yields an empty text, so a catch block can append the result
// without any test.
std::string MessageOf(const scripting::Ra2DizExceptionWrapper& carrier)
{
    std::string text;
    scripting::Exception* exception = carrier.Get();
    if (exception == nullptr)
        return text;
    if (scripting::String* message = scripting::ExceptionGetMessage(exception))
        scripting::StringToUtf8(message, text);
    if (exception->m_Class != nullptr)
        text = exception->m_Class->m_Name + ": " + text;
    return text;
}

// The sound loop of a surface, or −1 for a surface without one.
std::int32_t RollingSoundOf(std::int32_t surface)
{
    if (surface == kSurfaceFive)
        return kSoundRollSurfaceFive;
    if (surface == kSurfaceFour)
        return kSoundRollSurfaceFour;
    return -1;
}

// Folds two checks into one: a missing component and a component whose game object is gone both
// come back as null, so callers need a single test before SetActive or Destroy.
RazezAraruz::GameObject* GameObjectOf(RazezAraruz::Component* component)
{
    if (!Exists(component))
        return nullptr;
    RazezAraruz::GameObject* gameObject = component->get_gameObject();
    return Exists(gameObject) ? gameObject : nullptr;
}

// The board the walk runs on: the current block's (the running level's board, which built it), or
// the running level loader's when the block has none.
Board* BoardOf(BoardBlock* block)
{
    // The fallback can also be null; Play tests the result and raises before it plans anything.
    if (block->m_Board != nullptr)
        return block->m_Board;
    return RunningBoard();
}

// The run coroutine: one Tick of the sequence per frame, the finished event after the frame that
// reported completion. The sequence is the one this coroutine was started for (Play makes a new one).
scripting::CoroutineBody RunBody(Ball* self)
{
    // Visuals only: whatever goes wrong with them must not keep the move from playing and finishing.
    try
    {
        // The three visuals share one try block, so an exception in an early one skips those after
        // it. EndSequence still cleans up correctly, because each of its calls copes with a visual
        // that was not started.
        self->SpawnTrail();
        if (Exists(self->m_MoveParticles))
            self->m_MoveParticles->Play();
        self->StartSpin();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        LogError("Ball move started without some of its visuals: " + MessageOf(carrier));
    }
    StepSequence* sequence = self->m_Sequence;
    if (sequence != nullptr)
    {
        for (;;)
        {
            bool finished = false;
            bool failed = false;
            try
            {
                finished = sequence->Tick();
            }
            catch (const scripting::Ra2DizExceptionWrapper& carrier)
            {
                // A failing step ends the whole walk, not just itself. The failure is only noted
                // in a flag here because C++ does not allow co_yield inside a catch handler; the
                // loop yields once more and then leaves.
                LogError("Ball move ended by an exception in one of its steps: " + MessageOf(carrier));
                failed = true;
            }
            co_yield nullptr;
            if (finished || failed)
                break;
        }
    }
    // The state is cleared before the event is raised, so a listener may call Play from inside it:
    // there is no running move left to stop, and nothing after Raise overwrites the new routine.
    self->EndSequence();
    if (self->m_MoveFinished != nullptr)
        self->m_MoveFinished->Raise();
}

// This loop has no exit of its own; StopSpin ends it by stopping the coroutine. With frames of
// 0.02 s the timer reads 0.14 after seven frames and 0.16 after eight, so the spinner turns 30
// degrees every eighth frame.
scripting::CoroutineBody SpinBody(Ball* self)
{
    float timer = 0.0f;
    for (;;)
    {
        if (timer > kSpinInterval)
        {
            timer = 0.0f;
            RazezAraruz::Transform* spinner = self->m_Spinner;
            if (Exists(spinner))
            {
                // The angle is read back from the transform, so each turn builds on the current
                // one and no angle has to be stored. The x and y angles are set to zero on the
                // way.
                const float z = spinner->get_localEulerAngles().z;
                spinner->set_localRotation(RazezAraruz::Quaternion::Euler(0.0f, 0.0f, z + kSpinStepDegrees));
            }
        }
        timer += RazezAraruz::Time::get_deltaTime();
        co_yield nullptr;
    }
}

// Scales one axis along the curve and leaves the others at 1. With the linear curve from Construct
// and a duration of 0.2, a time of 0.05 gives t = 0.25 and a scale of 0.25 on that axis. A
// duration of zero or less skips the loop, so the division by it is not reached.
scripting::CoroutineBody SquashBody(Ball* self, bool alongX)
{
    Vector3 scale{1.0f, 1.0f, 1.0f};
    float time = 0.0f;
    while (time < self->m_SquashDuration)
    {
        const float t = time / self->m_SquashDuration;
        const float value = self->m_SquashCurve != nullptr ? self->m_SquashCurve->Evaluate(t) : t;
        if (alongX)
            scale.x = value;
        else
            scale.z = value;
        if (Exists(self->m_SquashTarget))
            self->m_SquashTarget->set_localScale(scale);
        time += RazezAraruz::Time::get_deltaTime();
        co_yield nullptr;
    }
    // Inside the loop t stays below 1, so the last value written is not the end of the curve; the
    // full scale has to be set explicitly.
    if (Exists(self->m_SquashTarget))
        self->m_SquashTarget->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    // Tells ResetSquash that there is no routine left to stop.
    self->m_SquashRoutine = nullptr;
}

// Turns a step without a ball into a managed null reference exception, which RunBody can catch and
// log while still finishing the move.
Ball* CheckedBall(Ball* ball)
{
    if (ball == nullptr)
        scripting::RaiseNullReference();
    return ball;
}
} // namespace

// The value −1 stands for "no surface" and "no sound". The linear curve makes a squash grow evenly
// from 0 to 1 unless other data replaces it.
void Ball::Construct()
{
    m_MoveFinished = GameEvent::New();
    m_Trails = scripting::List<RazezAraruz::Component*>::New();
    m_SquashCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    m_ShadowBaseScale = Vector3{1.0f, 1.0f, 1.0f};
    m_Direction = 0;
    m_Surface = -1;
    m_RollingSound = -1;
}

// ---- Planning ----

void Ball::Play(CardData* card, std::int32_t direction)
{
    // Play works out the entire walk at once: the blocks change the ball's counters and current
    // block and append steps, and only afterwards does the coroutine show the result. Both
    // preconditions are tested before any field changes, so a refused call leaves a running move
    // alone.
    if (card == nullptr || m_CurrentBlock == nullptr)
        scripting::RaiseNullReference();
    if (IsRunning())
    {
        // Two run coroutines would tick one sequence: the running move ends as Stop ends it.
        LogWarning("Ball.Play called while a move is running: the running move is stopped first");
        // Stop raises no finished event, so listeners hear nothing of the interrupted move. The
        // new walk starts from m_CurrentBlock, which planning had already advanced, and not from
        // where the ball was last shown.
        Stop();
    }

    m_Direction = direction;
    m_Jumps = card->Jumps;
    m_Steps = card->Steps;
    m_IsAirborne = false;
    m_IsBouncing = false;
    // The previous walk is over (stopped above, or finished): its steps serve this one.
    StepSequence* previous = m_Sequence;
    m_Sequence = StepSequence::New();
    if (m_StepPool == nullptr)
        m_StepPool = StepPool::New();
    // Must come before the first step is made below, so that this walk can draw on the old steps.
    m_StepPool->Recycle(previous, m_Sequence);

    Board* board = BoardOf(m_CurrentBlock);
    if (board == nullptr)
        scripting::RaiseNullReference();
    // SetPosition derives the top of the ball's arc from this height, so it is set before any step
    // can move the ball.
    m_MaxHeight = m_CurrentBlock->TotalHeight();
    m_MoveStartBlock = m_CurrentBlock;
    m_LastSafeBlock = m_CurrentBlock;

    // Jumps take precedence when a card has both. A card with neither gets no sound, but the wait
    // below still gives it a short sequence that plays and finishes.
    if (m_Jumps >= 1)
        AddSound(kSoundMoveJump);
    else if (m_Steps >= 1)
        AddSound(kSoundMoveRoll);
    WaitStep* wait = NewStep<WaitStep>(this);
    wait->Construct(kStartWait);
    AddStep(wait);

    // The rules plan over a still board: block positions are read once each (see PlanningPass).
    // The pass closes before the run coroutine's first frame plays steps.
    {
        const BoardBlock::PlanningPass planning;
        // The loop lowers neither counter itself. It relies on calls made on the ball from OnLeave
        // and Enter, such as ConsumeStep or ClearCounters, and kMaxPasses bounds a walk in which
        // they are not used up.
        for (std::int32_t pass = 0; pass < kMaxPasses && (m_Jumps >= 1 || m_Steps >= 1); ++pass)
        {
            BoardBlock* current = m_CurrentBlock;
            if (current == nullptr)
                scripting::RaiseNullReference();
            // Recorded before OnLeave can move the ball, and only with no jumps left, so a block
            // merely passed over in the air does not count as the last safe one.
            if (m_Jumps <= 0 && !current->m_IsRamp && current->IsSafeGround())
                m_LastSafeBlock = current;
            current->OnLeave(this);
            m_IsAirborne = m_Jumps > 0;
            // OnLeave may have used up the counters. The loop condition is then false as well, so
            // this continue ends the planning without entering another block.
            if (m_Jumps <= 0 && m_Steps < 1)
                continue;
            current = m_CurrentBlock; // OnLeave may have moved the ball
            if (current == nullptr)
                scripting::RaiseNullReference();
            BoardBlock* next = board->Neighbour(current, m_Direction);
            if (next == nullptr)
                scripting::RaiseNullReference();
            // A ball in the air is not asked whether it can enter, so it passes over blocked
            // sides. A rolling ball that is refused turns round and enters its own block again:
            // rolling east against a wall, it gets a bump step, re-enters the current block with
            // m_IsBouncing set, and heads west in the next pass.
            if (!m_IsAirborne && !next->CanEnter(current, m_Direction))
            {
                m_Direction = Directions::Opposite(m_Direction);
                AddStep(BumpStep::New(this, m_Direction));
                m_IsBouncing = true;
                next = current;
            }
            next->Enter(this);
            // The flag covers just the one Enter call above, so the next block is entered as an
            // ordinary move.
            m_IsBouncing = false;
        }
    }

    m_IsAirborne = false;
    m_RunRoutine = StartCoroutine(Run());
    if (m_RunRoutine == nullptr)
    {
        // The coroutine never ran (the engine refused it, for example on an inactive game object):
        // the walk is planned, so the ball is put where it ends and the move is finished now.
        LogError("Ball move could not be played back: the ball is placed at the end of its walk");
        if (m_CurrentBlock != nullptr)
            SetPosition(m_CurrentBlock->TopPoint(), 0.0f);
        // Does the same clean-up as a walk that was played. In this branch the event is raised
        // before Play returns, so a listener has to be attached before the call.
        EndSequence();
        if (m_MoveFinished != nullptr)
            m_MoveFinished->Raise();
    }
}

// Returns whether a move was running. The ball stays where it is shown, while m_CurrentBlock keeps
// the planned end of the walk; no finished event is raised.
bool Ball::Stop()
{
    if (m_RunRoutine == nullptr)
        return false;
    StopCoroutine(m_RunRoutine);
    // Kept out of EndSequence on purpose of order: after a normal finish a squash may still be
    // playing and ends by itself, whereas a stopped move must drop it at once.
    ResetSquash();
    EndSequence();
    return true;
}

// Shared by the normal end, Stop and the failed start in Play. Switching the shadow on undoes a
// ShadowStep that hid it and whose counterpart was never reached.
void Ball::EndSequence()
{
    m_RunRoutine = nullptr;
    DetachTrail();
    StopSpin();
    SetShadowActive(true);
    StopRollingSound();
}

scripting::IEnumerator* Ball::Run()
{
    return scripting::CoroutineEnumerator::Start(RunBody(this));
}

scripting::IEnumerator* Ball::Spin()
{
    return scripting::CoroutineEnumerator::Start(SpinBody(this));
}

scripting::IEnumerator* Ball::Squash(bool alongX)
{
    return scripting::CoroutineEnumerator::Start(SquashBody(this, alongX));
}

// ---- Placement ----

void Ball::PlaceAt(BoardBlock* block)
{
    if (block == nullptr)
        scripting::RaiseNullReference();
    SetSurface(-1, -1, true);
    // Has to be read before SetBlock, which goes through SetPosition and SetShadowScale and writes
    // a scaled value to the same transform.
    m_ShadowBaseScale = Exists(m_Shadow) ? m_Shadow->get_localScale() : Vector3{1.0f, 1.0f, 1.0f};
    SetBlock(block, true);
    m_Steps = 0;
    m_Jumps = 0;
    // The template itself stays off; SpawnTrail clones it and switches on only the clone.
    if (RazezAraruz::GameObject* trailTemplate = GameObjectOf(m_TrailTemplate))
        trailTemplate->SetActive(false);
    DetachTrail();
    RegisterCommand();
}

// Moves the ball both logically and on screen, unlike SetCurrentBlock, which changes only the
// block references and so can be used while a walk is being planned.
void Ball::SetBlock(BoardBlock* block, bool snapPrevious)
{
    if (block == nullptr)
        scripting::RaiseNullReference();
    m_TargetBlock = block;
    m_PreviousBlock = m_CurrentBlock;
    m_CurrentBlock = block;
    // On the ground: the next walk starts from air factor 0, as the ball is shown.
    m_AirFactor = 0.0f;
    SetPosition(block->TopPoint(), 0.0f);
    // Without a move there is no block the ball came from, so the previous block is made equal to
    // the new one.
    if (snapPrevious)
        m_PreviousBlock = block;
}

void Ball::SetCurrentBlock(BoardBlock* block)
{
    m_PreviousBlock = m_CurrentBlock;
    m_CurrentBlock = block;
}

// The sound is queued as a step, so it is heard at its place in the playback and not while the
// walk is planned.
void Ball::AddSound(std::int32_t sound)
{
    SoundStep* step = NewStep<SoundStep>(this);
    step->Construct(sound);
    AddStep(step);
}

// Uses up jumps before steps: with 2 jumps and 3 steps, the first two calls take the jumps and the
// next three the steps. The landing sound is added by the call that takes the last jump. It tests
// m_CurrentBlock, so the ball must already be on the landing block by then.
void Ball::ConsumeStep()
{
    if (m_Jumps >= 1)
    {
        --m_Jumps;
        if (m_Jumps == 0 && m_CurrentBlock != nullptr && m_CurrentBlock->IsSafeGround())
            AddSound(kSoundLanding);
    }
    else if (m_Steps > 0)
    {
        --m_Steps;
    }
}

// With both counters at zero, the planning loop in Play stops at its next test.
void Ball::ClearCounters()
{
    m_Steps = 0;
    m_Jumps = 0;
}

RazezAraruz::Vector3 Ball::GetPosition()
{
    return get_CachedTransform()->get_position();
}

void Ball::SetPosition(RazezAraruz::Vector3 position, float airFactor)
{
    // The root is moved before the body's world position is read, and then only the body's height
    // is replaced. With m_MaxHeight 2 the top is (2 + 3) * 0.5 = 2.5, so from a ground height of 1
    // an air factor of 0.5 lifts the body to 1.75.
    get_CachedTransform()->set_position(position);
    if (Exists(m_Body))
    {
        // (m_MaxHeight + 3) levels of 0.5: widened so a crafted height cannot overflow.
        const float top = static_cast<float>((static_cast<std::int64_t>(m_MaxHeight) + 3) * 0.5);
        Vector3 body = m_Body->get_position();
        body.y = RazezAraruz::Mathf::Lerp(position.y, top, airFactor);
        m_Body->set_position(body);
    }
    SetShadowScale(airFactor);
}

void Ball::SetShadowScale(float airFactor)
{
    if (!Exists(m_Shadow))
        return;
    // Multiplies the stored base scale and not the current one, so calls on successive frames do
    // not compound.
    m_Shadow->set_localScale(m_ShadowBaseScale * RazezAraruz::Mathf::Lerp(ShadowScaleRange.ground,
                                                                          ShadowScaleRange.air, airFactor));
}

void Ball::SetShadowActive(bool active)
{
    if (RazezAraruz::GameObject* shadow = GameObjectOf(m_Shadow))
        shadow->SetActive(active);
}

void Ball::SetHidden(bool hidden)
{
    // Stored even when there are no parts to switch, because BlinkStep compares against it to
    // detect a change.
    m_IsHidden = hidden;
    if (m_Parts == nullptr)
        return;
    const std::int32_t count = m_Parts->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (RazezAraruz::GameObject* part = GameObjectOf(m_Parts->GetItem(i)))
            part->SetActive(!hidden);
}

// ---- Trails ----

void Ball::SpawnTrail()
{
    // A living trail is kept. A reference whose object is gone fails the second test and is
    // dropped, so a new clone can take its place.
    if (m_Trail != nullptr && Exists(m_Trail))
        return;
    m_Trail = nullptr;
    if (!Exists(m_TrailTemplate))
        return;
    RazezAraruz::Transform* parent = m_TrailTemplate->get_transform()->get_parent();
    auto* trail = static_cast<RazezAraruz::Component*>(Object::CastChecked(
        Object::Instantiate(m_TrailTemplate, parent), RazezAraruz::Component::ManagedClass()));
    RazezAraruz::GameObject* gameObject = GameObjectOf(trail);
    if (gameObject == nullptr)
        return;
    // PlaceAt switches the template off, so a clone of it has to be switched on to be seen.
    gameObject->SetActive(true);
    m_Trail = trail;
    if (m_Trails == nullptr)
        m_Trails = scripting::List<RazezAraruz::Component*>::New();
    // The list remembers each trail after DetachTrail has let go of it; ClearTrails finds them
    // here.
    m_Trails->Add(trail);
}

void Ball::DetachTrail()
{
    if (m_Trail == nullptr)
        return;
    // Unparenting with the world position kept leaves the trail where it was drawn while the ball
    // moves on.
    if (Exists(m_Trail))
        m_Trail->get_transform()->SetParent(nullptr, true);
    m_Trail = nullptr;
}

void Ball::ClearTrails()
{
    if (m_Trails == nullptr)
        return;
    const std::int32_t count = m_Trails->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (RazezAraruz::GameObject* gameObject = GameObjectOf(m_Trails->GetItem(i)))
            Object::Destroy(gameObject);
    m_Trails->Clear();
}

// ---- Bump, squash, spin ----

void Ball::Bump(std::int32_t direction)
{
    // Ends a squash still running from an earlier bump; two routines would write different scales
    // to the same target.
    ResetSquash();
    if (Exists(m_BumpParticles))
        m_BumpParticles->Play();
    // A direction of −1 asks for the particles alone, since there is no axis to squash along.
    if (direction == -1)
        return;
    const bool alongX = direction == static_cast<std::int32_t>(Direction::West) ||
                        direction == static_cast<std::int32_t>(Direction::East);
    if (Exists(m_SquashTarget))
        m_SquashRoutine = StartCoroutine(Squash(alongX));
}

void Ball::ResetSquash()
{
    if (Exists(m_SquashTarget))
        m_SquashTarget->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    if (Exists(m_BumpParticles))
        m_BumpParticles->Stop();
    if (m_SquashRoutine != nullptr)
    {
        RazezAraruz::Coroutine* routine = m_SquashRoutine;
        // The field is cleared before the stop, so it does not keep a routine that is already
        // being stopped.
        m_SquashRoutine = nullptr;
        StopCoroutine(routine);
    }
}

void Ball::StartSpin()
{
    // Two spin routines would each turn the spinner and double its speed, so the old one goes
    // first.
    StopSpin();
    if (Exists(m_Spinner))
        m_SpinRoutine = StartCoroutine(Spin());
}

void Ball::StopSpin()
{
    if (m_SpinRoutine == nullptr)
        return;
    RazezAraruz::Coroutine* routine = m_SpinRoutine;
    m_SpinRoutine = nullptr;
    StopCoroutine(routine);
}

// ---- Rolling sound ----

void Ball::SetSurface(std::int32_t surface, std::int32_t jumpsLeft, bool force)
{
    // Swaps the rolling loop when the surface changes: going from surface 5 to 4 with no jumps
    // left stops sound 218 and starts 219. With force, neither an unchanged surface nor remaining
    // jumps end the call early.
    if (surface == m_Surface && !force)
        return;
    const std::int32_t oldLoop = RollingSoundOf(m_Surface);
    if (oldLoop >= 0)
    {
        StopBoardSound(oldLoop);
        if (m_RollingSound == oldLoop)
            m_RollingSound = -1;
    }
    m_Surface = surface;
    // A ball with jumps left is not rolling, so the surface is recorded but no loop is started.
    if (jumpsLeft >= 1 && !force)
        return;
    const std::int32_t newLoop = RollingSoundOf(surface);
    if (newLoop >= 0)
    {
        PlayBoardSound(newLoop);
        m_RollingSound = newLoop;
    }
}

void Ball::StopRollingSound()
{
    // Surface −1 has no loop, so this stops the old sound and starts none; force makes it work
    // even if the surface is already −1.
    SetSurface(-1, -1, true);
}

// ---- Console command ----

void Ball::RegisterCommand()
{
    // PlaceAt may run many times for one ball, but the command is registered once.
    if (m_Command != nullptr)
        return;
    DevConsole* console = RunningConsole();
    if (console == nullptr)
        return; // a game without a console registers nothing
    BoardCommand* command = BoardCommand::New(console);
    try
    {
        console->RegisterCommand(command);
        // Set only after the registration succeeded, so a failed attempt is tried again at the
        // next PlaceAt.
        m_Command = command;
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        LogError("The ball's console command could not be registered: " + MessageOf(carrier));
    }
}

void Ball::UnregisterCommand()
{
    BoardCommand* command = m_Command;
    m_Command = nullptr;
    if (command == nullptr)
        return;
    // Uses the console the command was made for, which need not be the one running now.
    DevConsole* console = command->m_Console;
    if (console == nullptr)
        return;
    // Only this ball's own command: another ball may have registered the name since.
    if (console->FindCommand(command->get_Name()) == command)
        console->UnregisterCommand(command);
}

void Ball::OnDestroy()
{
    UnregisterCommand();
    // The squash curve is this ball's own (made by the constructor or by its serialized data): its
    // native block goes with the ball instead of waiting for the collector to find the holder.
    if (RazezAraruz::AnimationCurve* curve = m_SquashCurve)
    {
        // Cleared before the native block is released, so the ball no longer refers to it;
        // SquashBody falls back to a plain linear value when the curve is null.
        m_SquashCurve = nullptr;
        curve->Finalize();
    }
}

// ---- Ball steps ----

BlinkStep* BlinkStep::New(Ball* ball)
{
    auto* step = NewStep<BlinkStep>(ball);
    step->Construct(ball);
    return step;
}

BlinkStep* BlinkStep::New(Ball* ball, float duration, std::int32_t count)
{
    // A step can be one reused from an earlier walk, so Construct overwrites the values it was
    // left with.
    auto* step = NewStep<BlinkStep>(ball);
    step->Construct(ball, duration, count);
    return step;
}

void BlinkStep::Construct(Ball* ball)
{
    Construct(ball, kDefaultDuration, kDefaultCount);
}

void BlinkStep::Construct(Ball* ball, float duration, std::int32_t count)
{
    m_Ball = ball;
    m_Duration = duration;
    m_Count = count;
}

void BlinkStep::OnUpdateBody()
{
    Ball* ball = CheckedBall(m_Ball);
    // Each blink is a visible half followed by a hidden half. With a count of 3, progress 0.25
    // gives 1.5, which is hidden, and progress 0.4 gives 2.4, wrapped to 0.4, which is visible.
    const float x = std::fmod(m_Progress * static_cast<float>(m_Count) * 2.0f, 2.0f);
    const bool hidden = x > 1.0f;
    // The parts are switched only when the state flips, not on each update.
    if (hidden != ball->m_IsHidden)
        ball->SetHidden(hidden);
}

void BlinkStep::OnFinishBody()
{
    // The last update may have fallen in a hidden half, so the parts are shown again whatever it
    // left.
    CheckedBall(m_Ball)->SetHidden(false);
}

BumpStep* BumpStep::New(Ball* ball, std::int32_t direction)
{
    auto* step = NewStep<BumpStep>(ball);
    step->Construct(ball, direction);
    return step;
}

void BumpStep::Construct(Ball* ball, std::int32_t direction)
{
    m_Ball = ball;
    m_Direction = direction;
}

void BumpStep::OnStartBody()
{
    TimedStep::OnStartBody();
    PlayBoardSound(kSoundBump);
    // The direction is the one after the turn in Play. The squash is unaffected by this, as
    // opposite directions share an axis.
    CheckedBall(m_Ball)->Bump(m_Direction);
}

ShadowStep* ShadowStep::New(Ball* ball, bool visible)
{
    auto* step = NewStep<ShadowStep>(ball);
    step->Construct(ball, visible);
    return step;
}

void ShadowStep::Construct(Ball* ball, bool visible)
{
    m_Ball = ball;
    m_Visible = visible;
}

void ShadowStep::OnFinishBody()
{
    // The shadow changes when the step's time is over, not when it starts.
    CheckedBall(m_Ball)->SetShadowActive(m_Visible);
    TimedStep::OnFinishBody();
}
} // namespace Game

using Game::Ball;
using Game::BlinkStep;
using Game::BumpStep;
using Game::ShadowStep;
using Game::TimedStep;
using Game::TimedStepVirtuals;

namespace Game
{
// The same member list is included twice for each class: here to define the members, and inside
// SCRIPTING_CLASS to register them. A change to the .inc file therefore reaches both.
#define SCRIPTING_MEMBERS_DEFINE Ball
#include "Game/Board/Ball.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::Ball, Game::kGameNamespace, "Ball", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/Ball.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BlinkStep
#include "Game/Board/BlinkStep.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::BlinkStep, Game::kGameNamespace, "BlinkStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BlinkStep.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE BumpStep
#include "Game/Board/BumpStep.members.inc"
// Giving this macro a second value is valid only because the list included just above undefines
// it, so each .inc file has to keep doing so.
#define SCRIPTING_MEMBERS_DEFINE ShadowStep
#include "Game/Board/ShadowStep.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::BumpStep, Game::kGameNamespace, "BumpStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/BumpStep.members.inc"
}

SCRIPTING_CLASS(Game::ShadowStep, Game::kGameNamespace, "ShadowStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/ShadowStep.members.inc"
}
