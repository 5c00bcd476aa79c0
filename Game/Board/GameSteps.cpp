#include "Game/Board/GameSteps.h"

#include "Game/Board/BoardHooks.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Game
{
WaitStep* WaitStep::New(float duration)
{
    WaitStep* step = NewObject<WaitStep>();
    step->Construct(duration);
    return step;
}

SoundStep* SoundStep::New(std::int32_t sound)
{
    SoundStep* step = NewObject<SoundStep>();
    step->Construct(sound);
    return step;
}

void SoundStep::OnStartBody()
{
    TimedStep::OnStartBody();
    PlayBoardSound(m_Sound);
}
} // namespace Game

using Game::SoundStep;
using Game::TimedStep;
using Game::TimedStepVirtuals;
using Game::WaitStep;

SCRIPTING_CLASS(WaitStep, Game::kGameNamespace, "WaitStep", Game::kGameImageName)
{
    SCRIPTING_FIELD(m_Duration, scripting::kFieldPrivate);
    builder.Constructor<&WaitStep::Construct>();
    SCRIPTING_OVERRIDE_AS(TimedStepVirtuals, Duration, DurationBody, "get_Duration");
}

SCRIPTING_CLASS(SoundStep, Game::kGameNamespace, "SoundStep", Game::kGameImageName)
{
    SCRIPTING_FIELD(m_Sound, scripting::kFieldPrivate);
    builder.Constructor<&SoundStep::Construct>();
    SCRIPTING_OVERRIDE(TimedStepVirtuals, OnStart, OnStartBody);
}
