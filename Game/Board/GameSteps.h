#pragma once
// The general steps the ball plans: WaitStep only waits its duration; SoundStep plays a sound through
// the board's hooks (the game root's) when it starts (Duration 0).
//
// Threads: main thread only.

#include <cstdint>

#include "Game/Board/TimedStep.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Game
{
struct WaitStep : TimedStep
{
    SCRIPTING_OBJECT(WaitStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/WaitStep.members.inc"

    static WaitStep* New(float duration);
};

inline void WaitStep::Construct(float duration)
{
    m_Duration = duration;
}
inline float WaitStep::DurationBody()
{
    return m_Duration;
}

struct SoundStep : TimedStep
{
    SCRIPTING_OBJECT(SoundStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/SoundStep.members.inc"

    static SoundStep* New(std::int32_t sound);
};

inline void SoundStep::Construct(std::int32_t sound)
{
    m_Sound = sound;
}
} // namespace Game
