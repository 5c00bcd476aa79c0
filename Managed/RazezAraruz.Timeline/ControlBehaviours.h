#pragma once
// The behaviours a control clip drives its scene content with, each on a script playable of no
// inputs under the clip's playable: the object kept active, a nested director following the clip's
// local time, a prefab instance made for the clip and a script given the local time. They react in
// the frame callbacks only; nothing is undone when the clip ends (a prefab instance stays in the
// scene, a nested director keeps its last time and play state, a particle system keeps its particles).
//
// Threads: main thread only (the graph traversal).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct ParticleSystem;
}
namespace RazezAraruz::Playables
{
struct PlayableDirector;
}

namespace RazezAraruz::Timeline
{
enum class ControlPostPlayback : std::int32_t
{
    Active = 0,
    Inactive = 1,
    Revert = 2,
};

// What a script implements to follow a control clip's local time: one slot, SetTime(seconds).
struct ITimeDriven : scripting::Object
{
    SCRIPTING_OBJECT(ITimeDriven, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ITimeDriven.members.inc"
};
struct ITimeDrivenVirtuals
{
    void (*SetTime)(scripting::Object* self, double time);
};

struct ObjectActivationBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(ObjectActivationBehaviour, Playables::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ObjectActivationBehaviour.members.inc"
};

// Makes a nested director follow the clip: its root playables take the frame's speed, it plays while
// the clip's graph plays and pauses otherwise, and after a jump (an explicit evaluation, a seek, or a
// time the playable did not reach by its own steps) or whenever the two times part, its time is set
// from the playable's under its own wrap mode and it is evaluated.
//
// Directors may drive each other (a sequence whose control clip drives a director whose sequence
// drives the first again): a director being evaluated by a sync behaviour further up the stack, or
// whose graph is the one being evaluated there, is not evaluated again; the behaviour warns once.
struct DirectorSyncBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(DirectorSyncBehaviour, Playables::PlayableBehaviour)

    // The shortest period a looping nested director is driven with (seconds).
    static constexpr double kMinimumPeriod = 0.1;
    // A playable that moved by more than its frame's step and this is taken as a jump (seconds).
    static constexpr double kDiscontinuityTolerance = 1e-12;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/DirectorSyncBehaviour.members.inc"
    // The director's time for the playable time under the director's wrap mode: held in [0, d],
    // looped over d, or as given, d being the asset's duration and at least kMinimumPeriod.
    void SyncDirectorTime(double time);

private:
    // A director that exists, is active and enabled and has an asset.
    bool CanDrive();
};

// Makes a particle system follow the clip's local time: small forward steps simulate by the step
// only (wrapping past the first loop, the duration plus the start delay, into the duration), and a
// jump back, a step longer than the duration, a first frame, a time before half a fixed step or a
// system that has drifted from the time it was simulated to restarts it and simulates it afresh to
// the time. Initialize gives the system, and every system on its object and active descendants that
// chose its seed itself, the fixed seeds s, s + 1, ... (fixed seeds are kept), so each replay of the
// clip plays the same particles.
struct ParticleSimulationBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(ParticleSimulationBehaviour, Playables::PlayableBehaviour)

    static constexpr float kUnsetTime = -1.0f;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ParticleSimulationBehaviour.members.inc"

private:
    // Simulated afresh from 0 to the time, with children.
    void Restart(float time);
};

struct PrefabSpawnBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(PrefabSpawnBehaviour, Playables::PlayableBehaviour)

    static constexpr const char* kInstanceSuffix = " (Control)";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/PrefabSpawnBehaviour.members.inc"
};

struct TimeDriverBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(TimeDriverBehaviour, Playables::PlayableBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/TimeDriverBehaviour.members.inc"
};
} // namespace RazezAraruz::Timeline

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::ControlPostPlayback)
