#pragma once
// The control track and its clip asset: a control clip takes charge of a scene object for the time it
// is active, its own source object (resolved through the graph's exposed-reference table) or an
// instance of a prefab made for the clip. Its playable mixes, at equal weight and with set-time
// propagated, one small control playable per thing it drives: the object's activation and each script
// that takes the time (ITimeDriven), after a prefab spawn.
//
// Waiting for the director and the managed particle properties: the nested directors and root
// particle systems of the source (their playables and the duration and loop support they give the
// clip) are not gathered yet, so the duration stays the default and looping stays off.
//
// A prefab whose instance plays a sequence with a control clip of the same prefab would be made
// again without end: the prefabs being made are remembered, and a clip meeting its prefab again
// warns and yields an empty playable.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.Timeline/ControlBehaviours.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"

namespace RazezAraruz::Timeline
{
struct ControlSequenceTrack : SequenceTrack
{
    SCRIPTING_OBJECT(ControlSequenceTrack, SequenceTrack)
};

struct ControlClipAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(ControlClipAsset, Playables::PlayableAsset)

    ExposedReference<GameObject>* m_SourceObject;
    GameObject* m_Prefab;
    bool m_UpdateParticles;
    std::uint32_t m_ParticleSeed;
    bool m_UpdateDirectors;
    bool m_UpdateTimeDriven;
    bool m_SearchHierarchy;
    bool m_Active;
    ControlPostPlayback m_PostPlayback;
    Playables::PlayableAsset* m_ControlledDirectorAsset; // not stored
    double m_Duration;
    bool m_SupportsLoop;

    void Construct();
    // Chosen once, in [1, 10000), from the engine's random generator.
    std::uint32_t get_particleSeed();
    double DurationBody() { return m_Duration; }
    ClipFeatures FeaturesBody();
    Playables::Playable CreatePlayableBody(Playables::PlayableGraph graph, GameObject* owner);
    // The clip takes the source's name (the prefab when the reference does not resolve).
    void RefreshFromSource(SequenceClip* clip, scripting::Object* resolver);

private:
    GameObject* ResolveSource(scripting::Object* resolver);
};
} // namespace RazezAraruz::Timeline
