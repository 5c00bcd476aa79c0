#pragma once
// The control track and its clip asset: a control clip takes charge of a scene object for the time it
// is active, its own source object (resolved through the graph's exposed-reference table) or an
// instance of a prefab made for the clip. Its playable mixes, at equal weight and with set-time
// propagated, one small control playable per thing it drives: the object's activation, each director
// of the object (and, with the hierarchy searched, of its descendants, inactive ones included) that
// plays another asset than the owner's own director, each root particle system (the first system met
// on each branch of the hierarchy; its children and sub-emitters follow it), and each script that
// takes the time (ITimeDriven), after a prefab spawn. The directors and particle systems found give
// the clip its duration (the longest asset, a sequence one tick longer, or the longest main-module
// duration) and its loop support (any director in loop mode, any looping system).
//
// A prefab whose instance plays a sequence with a control clip of the same prefab would be made
// again without end: the prefabs being made are remembered, and a clip meeting its prefab again
// warns and yields an empty playable.
//
// Threads: main thread only.

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.Timeline/ControlBehaviours.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct ParticleSystem;
}

namespace RazezAraruz::Timeline
{
struct ControlSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(ControlSequenceTrack, SequenceTrack)
};

struct ControlClipAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(ControlClipAsset, Playables::PlayableAsset)

    // The preview names of a particle system's two seed properties, and the name that registers a
    // whole component (a time-driven script without preview support of its own).
    static constexpr const char* kSeedPropertyName = "randomSeed";
    static constexpr const char* kAutoSeedPropertyName = "autoRandomSeed";
    static constexpr const char* kWholeComponentName = "";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ControlClipAsset.members.inc"

private:
    GameObject* ResolveSource(scripting::Object* resolver);
    // The directors of the object, and of its descendants (inactive ones included) when the hierarchy
    // is searched; empty for a null object.
    std::vector<Playables::PlayableDirector*> DirectorsOf(GameObject* object);
    // The particle systems of the object (and its descendants, inactive ones included, when the
    // hierarchy is searched); empty for a null object.
    std::vector<ParticleSystem*> ParticleSystemsOf(GameObject* object);
    // The systems the clip drives: without the hierarchy searched those of the object; otherwise the
    // first system on each branch from the object down, children in index order, not descending
    // below a transform that has one.
    std::vector<ParticleSystem*> ParticleRoots(GameObject* object);
    // Duration and loop support from the directors and particle systems (none: both unchanged).
    void UpdateDurationAndLoop(const std::vector<Playables::PlayableDirector*>& directors,
                               const std::vector<ParticleSystem*>& systems);
};
} // namespace RazezAraruz::Timeline
