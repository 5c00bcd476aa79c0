#pragma once
// SequenceAsset: the asset a director plays. It holds the root tracks (each track its children), the
// duration rule (from the clips, or fixed) and the frame rate, makes and deletes tracks and clips, and
// builds the director's graph: the root script playable driven by SequencePlayer, one sub-graph per
// compiled track and an output per binding of each output track.
//
// A new asset has an empty track list and a frame configuration of 60 frames a second; stored data
// missing either gets them on first use.
//
// Caches (root tracks, the flattened hierarchy, the output tracks) are rebuilt on first use after
// Invalidate, which runs whenever a track of the hierarchy changes its children. Tracks come from
// stored data: a track met twice in the hierarchy (one that is its own ancestor) or deeper than 256
// levels is left out of the caches, with one error naming the asset per rebuild.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Timeline
{
struct SequenceTrack;
struct IPropertyCollector;

enum class SequenceDurationMode : std::int32_t
{
    FromClips = 0,
    Fixed = 1,
};

struct SequenceFrameConfig : scripting::Object
{
    SCRIPTING_OBJECT(SequenceFrameConfig, scripting::Object)

    static constexpr float kMinFrameRate = 1e-6f;
    static constexpr float kMaxFrameRate = 1000.0f;
    static constexpr float kDefaultFrameRate = 60.0f;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/SequenceFrameConfig.members.inc"

    static SequenceFrameConfig* New();
};

struct SequenceAsset : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(SequenceAsset, Playables::PlayableAsset)

    static constexpr std::int32_t kMaxDepth = 256;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/SequenceAsset.members.inc"

    scripting::Array* GetOutputTracks(); // SequenceTrack[]
    scripting::List<SequenceTrack*>* get_allTracks();
    scripting::List<ScriptableObject*>* get_tracks()
    {
        return m_Tracks;
    }
    ClipFeatures get_clipFeatures();
    std::int32_t NextId();

    SequenceTrack* CreateTrack(scripting::SystemType* type, SequenceTrack* parent, scripting::String* name);
    template <class T>
    T* CreateTrack(SequenceTrack* parent, scripting::String* name)
    {
        return static_cast<T*>(CreateTrack(scripting::ClassGetSystemType(T::ManagedClass()), parent, name));
    }
    bool DeleteTrack(SequenceTrack* track);
    bool DeleteClip(SequenceClip* clip);

    void AddTrackInternal(SequenceTrack* track);
    void RemoveTrack(SequenceTrack* track);
    void Invalidate();

    void OnEnable();
    void OnValidate();
    void OnBeforeSerialize()
    {
        m_Version = 0;
    }
    void OnAfterDeserialize();

private:
    void UpdateCaches();
    SequenceTrack* AllocateTrack(scripting::ClassRecord* type, SequenceTrack* parent,
                                 scripting::String* name);
    void CheckNewTrack(scripting::ClassRecord* type, SequenceTrack* parent);
    bool DeleteTrackAt(SequenceTrack* track, std::int32_t depth, std::vector<const void*>& met);
};
} // namespace RazezAraruz::Timeline

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::SequenceDurationMode)
