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
// Threads: main thread only (the ball's run coroutine).

#include <cstdint>

#include "Game/Board/GameAssembly.h"
#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/VirtualTables.h"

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

    bool m_Started;
    float m_Elapsed;
    float m_Progress;

    // Advances one frame; true when the step finished in this call.
    bool Tick();

    // Dispatchers.
    float get_Duration() { return scripting::VirtualsOf<TimedStepVirtuals>(this).Duration(this); }
    void OnStart() { scripting::VirtualsOf<TimedStepVirtuals>(this).OnStart(this); }
    void OnUpdate() { scripting::VirtualsOf<TimedStepVirtuals>(this).OnUpdate(this); }
    void OnFinish() { scripting::VirtualsOf<TimedStepVirtuals>(this).OnFinish(this); }

    // The base bodies: Duration 0, the others empty.
    float DurationBody() { return 0.0f; }
    void OnStartBody() {}
    void OnUpdateBody() {}
    void OnFinishBody() {}
};

struct StepSequence : scripting::Object
{
    SCRIPTING_OBJECT(StepSequence, scripting::Object)

    scripting::List<TimedStep*>* m_Steps;
    std::int32_t m_Index;

    // A new sequence with an empty step list.
    static StepSequence* New();
    void Construct();
    scripting::List<TimedStep*>* get_Steps() { return m_Steps; }
    void set_Steps(scripting::List<TimedStep*>* steps) { m_Steps = steps; }
    void Add(TimedStep* step);
    // One frame; true once every step has finished. A null step raises NullReferenceException.
    bool Tick();
};

// Stops a sound through the game root when it starts.
struct StopSoundStep : TimedStep
{
    SCRIPTING_OBJECT(StopSoundStep, TimedStep)

    std::int32_t m_Sound;

    static StopSoundStep* New(std::int32_t sound);
    void Construct(std::int32_t sound) { m_Sound = sound; }
    void OnStartBody();
};

} // namespace Game
