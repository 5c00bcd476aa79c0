/*
 * Creates the wait and sound steps and registers them with the scripting runtime. A factory
 * allocates the step and then constructs it with its duration or sound index; the sound itself is
 * requested only when the step starts, through the board's hooks.
 */
#include "Game/Board/GameSteps.h"

#include "Game/Board/BoardHooks.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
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
    // The base start runs first, so its work is done before the hook calls into the flow. With no
    // playSound hook the step still starts, silently.
    TimedStep::OnStartBody();
    PlayBoardSound(m_Sound);
}
} // namespace Game

using Game::SoundStep;
using Game::TimedStep;
using Game::TimedStepVirtuals;
using Game::WaitStep;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE WaitStep
#include "Game/Board/WaitStep.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SoundStep
#include "Game/Board/SoundStep.members.inc"
} // namespace Game

SCRIPTING_CLASS(WaitStep, Game::kGameNamespace, "WaitStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/WaitStep.members.inc"
}

SCRIPTING_CLASS(SoundStep, Game::kGameNamespace, "SoundStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/SoundStep.members.inc"
}
