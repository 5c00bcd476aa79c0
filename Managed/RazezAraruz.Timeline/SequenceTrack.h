#pragma once
// SequenceTrack: the abstract base of every track kind. A track belongs to a sequence asset (a root
// track) or to another track (a child track); it owns its clips, caches the time range they cover and
// the extrapolation gaps between them, makes clips of the kinds it declares (ClipKindAttribute), names
// what it binds to (BindingKindAttribute) and compiles itself into a mixer with one input per clip,
// each clip registered in the interval index as a runtime item.
//
// Caches: the clip array (m_ClipsCache) is a copy of the clip list, dropped whenever a clip is added
// or removed; the sorted flag is cleared by a clip whose start moves. The time range is recomputed on
// the next start/end/duration read or compilation, only when the fingerprint of the clips (their
// item hashes), the markers and the track's own animation changes.
//
// Parents and children come from stored data, so a track may be stored as its own ancestor. Every
// walk up the parents (sequenceAsset, lockedInHierarchy, the sub-track depth) stops at a track met
// before or after kMaxHierarchyDepth levels and logs one error; such a track belongs to no asset.
//
// Kinds override the slots of SequenceTrackVirtuals in their class blocks. The director's generic
// binding of a track and an owner's director are read through two lookups, by default the director
// module's (the owner's PlayableDirector and its GetGenericBinding); SetGenericBindingLookup and
// SetDirectorLookup replace them (tests), null restoring the default.
//
// Property gathering (GatherProperties) is for preview tooling: it tells an IPropertyCollector which
// properties of which objects a track animates (its bound game object's, through its own animation
// clip and its clips' assets) and changes nothing that playback reads. A hierarchy that loops is
// walked at most kMaxHierarchyDepth levels deep, with the loop error logged once.
//
// Threads: main thread only, except adding and removing clip-playable handlers (a compare-and-swap
// retry loop over the handler list).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.Timeline/RuntimeItems.h"
#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct AnimationClip;
}

namespace RazezAraruz::Timeline
{
struct SequenceAsset;
struct BindingKindAttribute;

// A marker a track may carry: a key object at a time (seconds).
struct SequenceMarker : scripting::Object
{
    SCRIPTING_OBJECT(SequenceMarker, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/SequenceMarker.members.inc"

    static SequenceMarker* New(scripting::Object* key, double time);
};

// The optional marker capability of a track: one slot answering SequenceMarker[] (null: none).
struct IMarkerSource : scripting::Object
{
    SCRIPTING_OBJECT(IMarkerSource, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IMarkerSource.members.inc"
};
struct IMarkerSourceVirtuals
{
    scripting::Array* (*GetMarkers)(scripting::Object* self);
};

// What preview tooling is told about the properties a sequence animates. A collector is told the game
// object the following properties belong to (pushed and popped in pairs), then the properties a clip
// animates on it or on another object, or a single property of an object by its stored name. How it keeps
// them is the implementer's.
struct IPropertyCollector : scripting::Object
{
    SCRIPTING_OBJECT(IPropertyCollector, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IPropertyCollector.members.inc"

    // Calls through the implementer's slots (C++ callers).
    void PushActiveGameObject(GameObject* gameObject);
    void PopActiveGameObject();
    void AddFromClip(AnimationClip* clip);
    void AddObjectFromClip(RazezAraruz::Object* target, AnimationClip* clip);
    void AddFromName(RazezAraruz::Object* target, scripting::String* name);
};
struct IPropertyCollectorVirtuals
{
    void (*PushActiveGameObject)(scripting::Object* self, GameObject* gameObject);
    void (*PopActiveGameObject)(scripting::Object* self);
    void (*AddFromClip)(scripting::Object* self, AnimationClip* clip);
    void (*AddObjectFromClip)(scripting::Object* self, RazezAraruz::Object* target, AnimationClip* clip);
    void (*AddFromName)(scripting::Object* self, RazezAraruz::Object* target, scripting::String* name);
};

// The optional preview capability of a clip asset: it gathers the properties it animates itself.
struct IPropertyPreview : scripting::Object
{
    SCRIPTING_OBJECT(IPropertyPreview, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/IPropertyPreview.members.inc"
};
struct IPropertyPreviewVirtuals
{
    void (*GatherProperties)(scripting::Object* self, scripting::Object* director,
                             IPropertyCollector* collector);
};

// Called with each clip playable a track makes: (clip, owner, playable).
struct ClipPlayableCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(ClipPlayableCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/ClipPlayableCallback.members.inc"
};

struct SequenceTrack : Playables::PlayableAsset
{
    SCRIPTING_OBJECT(SequenceTrack, Playables::PlayableAsset)

    static constexpr std::int32_t kCurrentVersion = 1;
    static constexpr const char* kDefaultClipName = "Clip";
    static constexpr double kMinExtrapolationTime = 1000.0 * SequenceTime::kTimeEpsilon;
    static constexpr double kOverlapTolerance = SequenceTime::kTimeEpsilon;
    // The deepest parent chain any walk follows.
    static constexpr std::int32_t kMaxHierarchyDepth = 256;
    // At most this many clips a track and tracks a level are read from stored data.
    static constexpr std::int32_t kMaxStoredEntries = 65536;

    // The cached time range (not stored, not registered); the registered fields are the table's.
    TickTime m_Start;
    TickTime m_End;

    // The director's generic binding for a key (null when it has none).
    using GenericBindingLookup = RazezAraruz::Object* (*)(scripting::Object* director,
                                                          RazezAraruz::Object* key);
    static void SetGenericBindingLookup(GenericBindingLookup lookup);
    // The owner's director (null without one).
    using DirectorLookup = scripting::Object* (*)(GameObject* owner);
    static void SetDirectorLookup(DirectorLookup lookup);
    static scripting::Object* DirectorOf(GameObject* owner);

    // Virtual members (SequenceTrackVirtuals).
    bool get_isEmpty();
    bool IsCompilable();
    Playables::Playable CreateTrackMixer(Playables::PlayableGraph graph, GameObject* owner,
                                         std::int32_t inputCount);
    Playables::Playable OnCreatePlayableGraph(Playables::PlayableGraph graph, GameObject* owner,
                                              IntervalIndex* index);
    void GetEvaluationTime(double& start, double& duration);
    void GetSequenceTime(double& start, double& duration);
    // A null collector raises ArgumentNullException.
    void GatherProperties(scripting::Object* director, IPropertyCollector* collector);
    void OnCreateClip(SequenceClip* clip);
    void UpdateDuration();
    void OnBeforeTrackSerialize();
    void OnAfterTrackDeserialize();
    void UpgradeToLatestVersion(std::int32_t version);

    // The table declares the constructor (a new track has an empty clip list), the registered
    // fields, and the base bodies of the virtual members (the ...Body functions, the track's
    // duration, end - start, among them: read it through get_duration).
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/SequenceTrack.members.inc"
    scripting::Array* GetClips(); // SequenceClip[]
    bool get_hasClips()
    {
        return m_Clips != nullptr && m_Clips->GetCount() > 0;
    }
    scripting::Array* GetChildTracks(); // SequenceTrack[]

    void AddChild(SequenceTrack* child);
    bool InsertChildAfter(SequenceTrack* child, SequenceTrack* after);
    bool RemoveChild(SequenceTrack* child);
    void AddClip(SequenceClip* clip);
    void RemoveClip(SequenceClip* clip);
    void SortClips();
    void ClearClips();
    void ClearChildren();
    void Invalidate();
    // Dropped by a clip whose start moves.
    void ClearClipsSorted()
    {
        m_ClipsSorted = false;
    }

    SequenceClip* CreateDefaultClip();
    SequenceClip* CreateClipOfType(scripting::SystemType* type);
    template <class T>
    SequenceClip* CreateClip()
    {
        return CreateClipOfType(scripting::ClassGetSystemType(T::ManagedClass()));
    }
    SequenceClip* CreateClipFromPlayableAsset(Playables::PlayableAsset* asset);
    bool ValidateClipType(scripting::ClassRecord* type);

    // UpdateDuration, then OnCreatePlayableGraph.
    Playables::Playable CreatePlayableGraph(Playables::PlayableGraph graph, GameObject* owner,
                                            IntervalIndex* index);
    // The director's binding as a game object (a component gives its game object); null otherwise.
    GameObject* GetBoundGameObject(scripting::Object* director);
    // Clips plus 65536 per marker.
    std::int32_t ItemCountKey();

    static void add_OnClipPlayableCreate(ClipPlayableCallback* handler);
    static void remove_OnClipPlayableCreate(ClipPlayableCallback* handler);

    // Load and serialization hooks.
    void OnEnable();
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    // The clip playable of a clip's asset (null when the asset makes none).
    Playables::Playable ClipPlayable(Playables::PlayableGraph graph, GameObject* owner, SequenceClip* clip);
    // Recomputes every clip's pre and post extrapolation times.
    void UpdateExtrapolationTimes();
    // The track's markers (null when it is no marker source).
    scripting::Array* GetMarkers();

    // The binding kind declared by the track's class (cached per class, null included).
    BindingKindAttribute* BindingKind();
    // Walks the parents; false when the chain loops or passes kMaxHierarchyDepth (logged once per
    // track). `visit` sees each ancestor in order; returning true stops the walk.
    template <class F>
    bool WalkAncestors(F&& visit);

private:
    SequenceClip* NewClipOfType(scripting::ClassRecord* type);
    SequenceClip* ClipFromAsset(Playables::PlayableAsset* asset);
    SequenceClip* NewClipContainer();
    void DropClipsCache()
    {
        m_ClipsCache = nullptr;
    }
    bool LogHierarchyLoop();
};

struct SequenceTrackVirtuals
{
    bool (*IsEmpty)(SequenceTrack* self);
    bool (*IsCompilable)(SequenceTrack* self);
    Playables::Playable (*CreateTrackMixer)(SequenceTrack* self, Playables::PlayableGraph graph,
                                            GameObject* owner, std::int32_t inputCount);
    Playables::Playable (*OnCreatePlayableGraph)(SequenceTrack* self, Playables::PlayableGraph graph,
                                                 GameObject* owner, IntervalIndex* index);
    void (*GetEvaluationTime)(SequenceTrack* self, double& start, double& duration);
    void (*GetSequenceTime)(SequenceTrack* self, double& start, double& duration);
    void (*GatherProperties)(SequenceTrack* self, scripting::Object* director, IPropertyCollector* collector);
    void (*OnCreateClip)(SequenceTrack* self, SequenceClip* clip);
    void (*UpdateDuration)(SequenceTrack* self);
    void (*OnBeforeTrackSerialize)(SequenceTrack* self);
    void (*OnAfterTrackDeserialize)(SequenceTrack* self);
    void (*UpgradeToLatestVersion)(SequenceTrack* self, std::int32_t version);
};

template <class F>
bool SequenceTrack::WalkAncestors(F&& visit)
{
    // A loop always reaches this track again or repeats within the depth bound; stopping at the
    // bound catches both without remembering every track met.
    Playables::PlayableAsset* current = m_Parent;
    for (std::int32_t depth = 0; current != nullptr; ++depth)
    {
        if (depth >= kMaxHierarchyDepth || current == this)
            return LogHierarchyLoop();
        if (visit(current))
            return true;
        auto* track = static_cast<SequenceTrack*>(scripting::ObjectIsInstance(current, ManagedClass()));
        if (track == nullptr)
            return true;
        current = track->m_Parent;
    }
    return true;
}
} // namespace RazezAraruz::Timeline
