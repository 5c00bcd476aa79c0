#pragma once
// Timed steps and step sequences: everything shown on the board after a card is played is first
// planned (the ball's walk queues steps) and then played, one step after another, at most one step
// per frame. A step animates or triggers one thing over a fixed Duration; the sequence reports its
// end on the frame after its last step finished.
//
// TimedStep.Tick: OnStart once; progress = elapsed / Duration (read anew at each use); while elapsed
// is below Duration, OnUpdate then elapsed += Time.deltaTime clamped to [0, Duration] (false);
// otherwise progress 1, OnFinish (true). A zero-duration step starts and finishes in one Tick.
//
// Recycling: the ball takes the steps it plans from its StepPool and gives a planned sequence back to
// the pool when it plans the next walk (see StepPool). A pooled step is handed out again exactly as a
// new object: every field after the object header zeroed.
//
// Threads: main thread only (the ball's run coroutine).

#include <cstdint>
#include <cstring>

#include "Game/Core/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Game
{
struct TimedStep;

// TimedStep's virtual members, in slot order.
struct TimedStepVirtuals
{
    float (*Duration)(TimedStep*);
    void (*OnStart)(TimedStep*);
    void (*OnUpdate)(TimedStep*);
    void (*OnFinish)(TimedStep*);
};

struct TimedStep : scripting::Object
{
    SCRIPTING_OBJECT(TimedStep, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/TimedStep.members.inc"
    // Not managed fields (no reflection, serialization or copy sees them): the StepPool slot of the
    // step's class when a pool made it (0: made otherwise, never recycled), and whether it waits in
    // a pool now.
    std::uint16_t m_PoolSlot;
    bool m_InPool;

    // Dispatchers.
    float get_Duration()
    {
        return scripting::VirtualsOf<TimedStepVirtuals>(this).Duration(this);
    }
    void OnStart()
    {
        scripting::VirtualsOf<TimedStepVirtuals>(this).OnStart(this);
    }
    void OnUpdate()
    {
        scripting::VirtualsOf<TimedStepVirtuals>(this).OnUpdate(this);
    }
    void OnFinish()
    {
        scripting::VirtualsOf<TimedStepVirtuals>(this).OnFinish(this);
    }
};

inline float TimedStep::DurationBody()
{
    return 0.0f;
}
inline void TimedStep::OnStartBody() {}
inline void TimedStep::OnUpdateBody() {}
inline void TimedStep::OnFinishBody() {}

// Appends to a step list as List.Add does (the same growth and version), with the capacity read
// inline: every planned step passes here.
inline void AppendStep(scripting::List<TimedStep*>* list, TimedStep* step)
{
    const std::int32_t size = list->m_Size;
    if (list->m_Items == nullptr || static_cast<std::size_t>(size) == list->m_Items->m_Length)
        list->SetCapacity(scripting::collections::GrowCapacity(size, size + 1));
    list->Data()[size] = step;
    list->m_Size = size + 1;
    ++list->m_Version;
}

struct StepSequence : scripting::Object
{
    SCRIPTING_OBJECT(StepSequence, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/StepSequence.members.inc"
    // Not a managed field: how many Tick calls on this sequence are running (a step's callback may
    // reach code that plans a new walk); a sequence being ticked is never recycled.
    std::int32_t m_TickDepth;

    // A new sequence with an empty step list.
    static StepSequence* New();
};

inline scripting::List<TimedStep*>* StepSequence::get_Steps()
{
    return m_Steps;
}
inline void StepSequence::set_Steps(scripting::List<TimedStep*>* steps)
{
    m_Steps = steps;
}
inline void StepSequence::Add(TimedStep* step)
{
    if (m_Steps == nullptr)
        scripting::RaiseNullReference();
    AppendStep(m_Steps, step);
}

// Stops a sound through the board's hooks (the game root's) when it starts.
struct StopSoundStep : TimedStep
{
    SCRIPTING_OBJECT(StopSoundStep, TimedStep)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/StopSoundStep.members.inc"

    static StopSoundStep* New(std::int32_t sound);
};

inline void StopSoundStep::Construct(std::int32_t sound)
{
    m_Sound = sound;
}

// The steps a ball recycles, one free list per step class (each class taking steps from a pool gets a
// slot on first use). Ownership: a sequence the ball planned belongs to the ball; when the ball plans
// its next walk it gives the previous sequence here (Recycle), which empties that sequence (its list
// is cleared and its storage moves to the new sequence) and keeps the steps a pool made for the next
// Take. A step is never recycled while its sequence is being ticked, nor twice (a step added to a list
// twice), nor when no pool made it (a step made by other code, which may still hold it). Undo records
// keep blocks and cards only, never steps. A free list keeps at most kMaxPerClass steps; the rest are
// left to the collector.
//
// The pool is a managed object held by the ball's registered field, so the collector sees every
// pooled step. Main thread only.
struct StepPool : scripting::Object
{
    SCRIPTING_OBJECT(StepPool, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Board/StepPool.members.inc"

    static constexpr std::int32_t kMaxPerClass = 4096;

    static StepPool* New();

    // A T in the state of a new object (every field zero), recycled when the pool holds one.
    template <class T>
    T* Take()
    {
        const std::uint16_t slot = SlotOf<T>();
        T* step = static_cast<T*>(PopFree(slot));
        if (step != nullptr)
        {
            // As the allocator hands out a new object: the header kept, every field after it zero
            // (a class's instance size is its C++ size).
            std::memset(static_cast<void*>(reinterpret_cast<char*>(step) + sizeof(scripting::Object)), 0,
                        sizeof(T) - sizeof(scripting::Object));
        }
        else
        {
            step = NewObject<T>();
        }
        step->m_PoolSlot = slot;
        return step;
    }

    // Gives the steps of `finished` to the pool and its list's storage to `next`'s list (when that has
    // none yet); false, with nothing changed, when `finished` is null, has no list, is `next` or is
    // being ticked.
    bool Recycle(StepSequence* finished, StepSequence* next);

    // The pooled steps of a slot (0 for a slot never used).
    std::int32_t CountFree(std::uint16_t slot);

    template <class T>
    static std::uint16_t SlotOf()
    {
        static const std::uint16_t slot = NextSlot();
        return slot;
    }

private:
    static std::uint16_t NextSlot();
    // The last pooled step of the slot taken out of its free list, or null.
    TimedStep* PopFree(std::uint16_t slot)
    {
        if (m_Free == nullptr || slot == 0 || slot > m_Free->m_Size)
            return nullptr;
        scripting::List<TimedStep*>* free = m_Free->Data()[slot - 1];
        if (free == nullptr || free->m_Size == 0)
            return nullptr;
        TimedStep** items = free->Data();
        TimedStep* step = items[--free->m_Size];
        items[free->m_Size] = nullptr;
        ++free->m_Version;
        return step;
    }
    // The free list of a slot, made (with the slots before it) when missing.
    scripting::List<TimedStep*>* MakeFreeList(std::uint16_t slot);
};

} // namespace Game
