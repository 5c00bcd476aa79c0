#pragma once
// The ball, the only moving piece. Play plans a card's whole walk in one call (one cell per pass, by
// the block rules) and queues the steps and moves that show it; the run coroutine then ticks the
// queue once per frame and raises m_MoveFinished at its end. The ball owns its visual parts (body,
// shadow, squash target, spinner, particles, trail); every one of them is optional and skipped when
// missing, and the rules never read them.
//
// Robustness: Play during a running move first stops it (as Stop does) and logs a warning, so two
// coroutines never tick one sequence; a step that raises ends the move with an error logged and the
// finished event still raised (the game flow waits for it); a move whose coroutine cannot start (the
// ball's game object inactive) is finished at once, logged. The console command is registered only
// when the game has a console; UnregisterCommand is idempotent, removes only this ball's own command
// and also runs from OnDestroy, so a restarted level's new ball is never refused its name.
// ConsumeStep never takes the step count below 0; SetBlock leaves the ball on the ground (its air
// factor 0), so the next walk starts from where the ball is shown.
//
// Threads: main thread only; planning runs inside Play, playback in the coroutines.

#include <cstdint>

#include "Game/Board/TimedStep.h"
#include "Game/Core/GameBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace scripting
{
struct IEnumerator;
} // namespace scripting

namespace RazezAraruz
{
struct ParticleSystem;
} // namespace RazezAraruz

namespace Game
{
struct AimArrow;
struct BoardBlock;
struct BoardCommand;
struct CardData;
struct GameEvent;

struct Ball : GameBehaviour
{
    SCRIPTING_OBJECT(Ball, GameBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/Ball.members.inc"

    // Shadow scale at air factor 0 (on the ground) and at air factor 1 (highest in the air).
    struct ScaleRange
    {
        float ground;
        float air;
    };
    static constexpr ScaleRange ShadowScaleRange{1.0f, 0.5f};
    static constexpr std::int32_t kMaxPasses = 999;

    float get_AirFactor()
    {
        return m_AirFactor;
    }
    void set_AirFactor(float value)
    {
        m_AirFactor = value;
    }
    std::int32_t get_MaxHeight()
    {
        return m_MaxHeight;
    }
    void set_MaxHeight(std::int32_t value)
    {
        m_MaxHeight = value;
    }
    bool IsRunning()
    {
        return m_RunRoutine != nullptr;
    }
    std::int32_t get_Surface()
    {
        return m_Surface;
    }
    std::int32_t get_RollingSound()
    {
        return m_RollingSound;
    }
    BoardCommand* get_Command()
    {
        return m_Command;
    }
    StepSequence* get_Sequence()
    {
        return m_Sequence;
    }

    // Queues a SoundStep of the sound (from the step pool).
    void AddSound(std::int32_t sound);
    // The ball's world position (its transform's).
    RazezAraruz::Vector3 GetPosition();
};

inline std::int32_t Ball::get_Direction()
{
    return m_Direction;
}
inline void Ball::set_Direction(std::int32_t value)
{
    m_Direction = value;
}
inline std::int32_t Ball::get_Jumps()
{
    return m_Jumps;
}
inline void Ball::set_Jumps(std::int32_t value)
{
    m_Jumps = value;
}
inline std::int32_t Ball::get_Steps()
{
    return m_Steps;
}
inline void Ball::set_Steps(std::int32_t value)
{
    m_Steps = value;
}
inline bool Ball::get_IsAirborne()
{
    return m_IsAirborne;
}
inline bool Ball::get_IsHidden()
{
    return m_IsHidden;
}
inline bool Ball::get_IsBouncing()
{
    return m_IsBouncing;
}
inline bool Ball::get_IsLanding()
{
    return m_IsAirborne && m_Jumps <= 0;
}
inline BoardBlock* Ball::get_CurrentBlock()
{
    return m_CurrentBlock;
}
inline BoardBlock* Ball::get_PreviousBlock()
{
    return m_PreviousBlock;
}
inline BoardBlock* Ball::get_MoveStartBlock()
{
    return m_MoveStartBlock;
}
inline BoardBlock* Ball::get_LastSafeBlock()
{
    return m_LastSafeBlock;
}
inline void Ball::set_LastSafeBlock(BoardBlock* block)
{
    m_LastSafeBlock = block;
}
inline BoardBlock* Ball::get_TargetBlock()
{
    return m_TargetBlock;
}
inline void Ball::set_TargetBlock(BoardBlock* block)
{
    m_TargetBlock = block;
}
inline AimArrow* Ball::get_AimArrow()
{
    return m_AimArrow;
}
inline GameEvent* Ball::get_MoveFinished()
{
    return m_MoveFinished;
}
inline void Ball::AddStep(TimedStep* step)
{
    if (m_Sequence == nullptr)
        m_Sequence = StepSequence::New();
    m_Sequence->Add(step);
}

// A new step of class T for the ball's walk: from the ball's step pool when it has one, else a new
// object (also for a null ball, whose construction then raises as it does for any new step).
template <class T>
T* NewStep(Ball* ball)
{
    if (ball != nullptr && ball->m_StepPool != nullptr)
        return ball->m_StepPool->Take<T>();
    return NewObject<T>();
}

// The ball hidden and shown m_Count times over m_Duration; shown at the end.
struct BlinkStep : TimedStep
{
    SCRIPTING_OBJECT(BlinkStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BlinkStep.members.inc"

    static constexpr float kDefaultDuration = 0.9f;
    static constexpr std::int32_t kDefaultCount = 3;

    static BlinkStep* New(Ball* ball); // 0.9 s, 3 blinks
    static BlinkStep* New(Ball* ball, float duration, std::int32_t count);
};

inline float BlinkStep::DurationBody()
{
    return m_Duration;
}

// Sound 206, then Ball.Bump(m_Direction) (−1: particles only, no squash). Duration 0.
struct BumpStep : TimedStep
{
    SCRIPTING_OBJECT(BumpStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/BumpStep.members.inc"

    static BumpStep* New(Ball* ball, std::int32_t direction);
};

// Shows or hides the ball's shadow when it finishes. Duration 0.
struct ShadowStep : TimedStep
{
    SCRIPTING_OBJECT(ShadowStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/ShadowStep.members.inc"

    static ShadowStep* New(Ball* ball, bool visible);
};
} // namespace Game
