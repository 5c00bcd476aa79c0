#include "Game/Board/TimedStep.h"

#include "Game/Board/BoardHooks.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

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

namespace
{
// Counts a running Tick of a sequence, also when a step raises through it.
class TickScope
{
public:
    explicit TickScope(StepSequence* sequence) : m_Sequence(sequence) { ++m_Sequence->m_TickDepth; }
    ~TickScope() { --m_Sequence->m_TickDepth; }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;

private:
    StepSequence* m_Sequence;
};

// Slots given out so far (slot 0 means "not from a pool").
std::uint16_t g_LastSlot = 0;
} // namespace

bool StepSequence::Tick()
{
    if (m_Steps == nullptr)
        scripting::RaiseNullReference();
    if (m_Index >= m_Steps->GetCount())
        return true;
    TimedStep* step = m_Steps->GetItem(m_Index);
    if (step == nullptr)
        scripting::RaiseNullReference();
    const TickScope ticking(this);
    if (step->Tick())
        ++m_Index;
    return false;
}

// ---- StepPool ----

StepPool* StepPool::New()
{
    return NewObject<StepPool>();
}

std::uint16_t StepPool::NextSlot()
{
    return ++g_LastSlot;
}

scripting::List<TimedStep*>* StepPool::MakeFreeList(std::uint16_t slot)
{
    if (m_Free == nullptr)
        m_Free = scripting::List<scripting::List<TimedStep*>*>::New();
    while (m_Free->GetCount() < slot)
        m_Free->Add(nullptr);
    scripting::List<TimedStep*>* free = m_Free->GetItem(slot - 1);
    if (free == nullptr)
    {
        free = scripting::List<TimedStep*>::New();
        m_Free->SetItem(slot - 1, free);
    }
    return free;
}

std::int32_t StepPool::CountFree(std::uint16_t slot)
{
    if (m_Free == nullptr || slot == 0 || slot > m_Free->GetCount())
        return 0;
    scripting::List<TimedStep*>* free = m_Free->GetItem(slot - 1);
    return free != nullptr ? free->GetCount() : 0;
}

bool StepPool::Recycle(StepSequence* finished, StepSequence* next)
{
    if (finished == nullptr || finished == next || finished->m_Steps == nullptr || finished->m_TickDepth != 0)
        return false;
    scripting::List<TimedStep*>* steps = finished->m_Steps;
    const std::int32_t count = steps->GetCount();
    TimedStep** items = steps->Data();
    // The free lists by slot, read again only when one is made (the stores below could change them
    // as far as the compiler knows).
    scripting::List<TimedStep*>** lists = m_Free != nullptr ? m_Free->Data() : nullptr;
    std::int32_t slots = m_Free != nullptr ? m_Free->m_Size : 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        TimedStep* step = items[i];
        if (step == nullptr || step->m_PoolSlot == 0 || step->m_InPool)
            continue;
        const std::uint16_t slot = step->m_PoolSlot;
        scripting::List<TimedStep*>* free = slot <= slots ? lists[slot - 1] : nullptr;
        if (free == nullptr)
        {
            free = MakeFreeList(slot);
            lists = m_Free->Data();
            slots = m_Free->m_Size;
        }
        if (free->m_Size >= kMaxPerClass)
            continue;
        step->m_InPool = true;
        AppendStep(free, step);
    }
    steps->Clear();
    // The emptied list's storage serves the next walk, which then grows it no more than this one did.
    scripting::List<TimedStep*>* into = next != nullptr ? next->m_Steps : nullptr;
    if (into != nullptr && into->GetCount() == 0 && into->GetCapacity() < steps->GetCapacity())
    {
        into->m_Items = steps->m_Items;
        ++into->m_Version;
        steps->m_Items = nullptr;
        ++steps->m_Version;
    }
    return true;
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
    StopBoardSound(m_Sound);
}
} // namespace Game

using Game::StepPool;
using Game::StepSequence;
using Game::StopSoundStep;
using Game::TimedStep;
using Game::TimedStepVirtuals;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE TimedStep
#include "Game/Board/TimedStep.members.inc"
#define SCRIPTING_MEMBERS_DEFINE StepSequence
#include "Game/Board/StepSequence.members.inc"
} // namespace Game

SCRIPTING_CLASS(TimedStep, Game::kGameNamespace, "TimedStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/TimedStep.members.inc"
}

SCRIPTING_CLASS(StepSequence, Game::kGameNamespace, "StepSequence", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/StepSequence.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE StepPool
#include "Game/Board/StepPool.members.inc"
} // namespace Game

SCRIPTING_CLASS(StepPool, Game::kGameNamespace, "StepPool", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/StepPool.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE StopSoundStep
#include "Game/Board/StopSoundStep.members.inc"
} // namespace Game

SCRIPTING_CLASS(StopSoundStep, Game::kGameNamespace, "StopSoundStep", Game::kGameImageName)
{
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/StopSoundStep.members.inc"
}
