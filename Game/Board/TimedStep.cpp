#include "Game/Board/TimedStep.h"

#include "Game/Flow/GameRoot.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
bool TimedStep::Tick()
{
    if (!m_Started)
    {
        OnStart();
        m_Started = true;
    }
    // Duration is read anew at each use: a subclass may compute it from state that OnStart set.
    const float duration = get_Duration();
    // A zero duration finishes below without an update; its progress is set to 1 there, so the
    // division (which would give NaN) is skipped.
    m_Progress = duration != 0.0f ? m_Elapsed / duration : 1.0f;
    if (m_Elapsed < get_Duration())
    {
        OnUpdate();
        m_Elapsed =
            RazezAraruz::Mathf::Clamp(m_Elapsed + RazezAraruz::Time::get_deltaTime(), 0.0f, get_Duration());
        return false;
    }
    m_Progress = 1.0f;
    OnFinish();
    return true;
}

StepSequence* StepSequence::New()
{
    StepSequence* sequence = NewObject<StepSequence>();
    sequence->Construct();
    return sequence;
}

void StepSequence::Construct()
{
    m_Steps = scripting::List<TimedStep*>::New();
    m_Index = 0;
}

void StepSequence::Add(TimedStep* step)
{
    if (m_Steps == nullptr)
        scripting::RaiseNullReference();
    m_Steps->Add(step);
}

bool StepSequence::Tick()
{
    if (m_Steps == nullptr)
        scripting::RaiseNullReference();
    if (m_Index >= m_Steps->GetCount())
        return true;
    TimedStep* step = m_Steps->GetItem(m_Index);
    if (step == nullptr)
        scripting::RaiseNullReference();
    if (step->Tick())
        ++m_Index;
    return false;
}

StopSoundStep* StopSoundStep::New(std::int32_t sound)
{
    StopSoundStep* step = NewObject<StopSoundStep>();
    step->Construct(sound);
    return step;
}

void StopSoundStep::OnStartBody()
{
    TimedStep::OnStartBody();
    GameRoot::StopSoundIndex(m_Sound);
}
} // namespace Game

using Game::StepSequence;
using Game::StopSoundStep;
using Game::TimedStep;
using Game::TimedStepVirtuals;

SCRIPTING_VIRTUALS(TimedStep, TimedStepVirtuals)
{
    table.Duration = scripting::VirtualThunk<TimedStep, &TimedStep::DurationBody>;
    table.OnStart = scripting::VirtualThunk<TimedStep, &TimedStep::OnStartBody>;
    table.OnUpdate = scripting::VirtualThunk<TimedStep, &TimedStep::OnUpdateBody>;
    table.OnFinish = scripting::VirtualThunk<TimedStep, &TimedStep::OnFinishBody>;
}

SCRIPTING_VIRTUALS(StopSoundStep, TimedStepVirtuals)
{
    table.OnStart = scripting::VirtualThunk<TimedStep, &StopSoundStep::OnStartBody>;
}

SCRIPTING_CLASS(TimedStep, Game::kGameNamespace, "TimedStep", Game::kGameImageName)
{
    builder.Field<&TimedStep::m_Started>("m_Started", scripting::kFieldFamily);
    builder.Field<&TimedStep::m_Elapsed>("m_Elapsed", scripting::kFieldFamily);
    builder.Field<&TimedStep::m_Progress>("m_Progress", scripting::kFieldFamily);
    const std::uint16_t overridable = scripting::kMethodPublic | scripting::kMethodVirtual;
    builder.Method<&TimedStep::DurationBody>("get_Duration", overridable);
    builder.Method<&TimedStep::OnStartBody>("OnStart", overridable);
    builder.Method<&TimedStep::OnUpdateBody>("OnUpdate", overridable);
    builder.Method<&TimedStep::OnFinishBody>("OnFinish", overridable);
    builder.Method<&TimedStep::Tick>("Tick");
}

SCRIPTING_CLASS(StepSequence, Game::kGameNamespace, "StepSequence", Game::kGameImageName)
{
    builder.Field<&StepSequence::m_Steps>("m_Steps", scripting::kFieldPrivate);
    builder.Field<&StepSequence::m_Index>("m_Index", scripting::kFieldPrivate);
    builder.Constructor<&StepSequence::Construct>();
    builder.Method<&StepSequence::get_Steps>("get_Steps");
    builder.Method<&StepSequence::set_Steps>("set_Steps");
    builder.Method<&StepSequence::Add>("Add");
    builder.Method<&StepSequence::Tick>("Tick");
}

SCRIPTING_CLASS(StopSoundStep, Game::kGameNamespace, "StopSoundStep", Game::kGameImageName)
{
    builder.Field<&StopSoundStep::m_Sound>("m_Sound", scripting::kFieldPrivate);
    builder.Constructor<&StopSoundStep::Construct>();
    builder.Method<&StopSoundStep::OnStartBody>("OnStart",
                                                scripting::kMethodPublic | scripting::kMethodVirtual);
}
