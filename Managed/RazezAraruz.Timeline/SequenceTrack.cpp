/*
 * Keeps a track's clips and child tracks, works out its time range and builds its part of a
 * playable graph. Public calls go through the virtual table of the object's class, and the
 * functions ending in Body hold the base track's behaviour. Edits change the stored lists and drop
 * the cached arrays, which GetClips and GetChildTracks rebuild on demand. UpdateDuration compares
 * a hash of clips, markers and track animation, and recomputes range and extrapolation when it
 * differs; CreatePlayableGraph runs it before building. The binding lookups, clip hook, binding
 * cache and empty child array are shared by all tracks.
 */
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/StoredFields.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "Managed/RazezAraruz.Timeline/UniqueNames.h"
#include "ScriptingRuntime/ClassEngineData.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Interlocked.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableAsset;
using Playables::PlayableBinding;
using Playables::PlayableGraph;

namespace
{
// The elements of a managed array (none for null).
template <class T>
std::span<T> ElementsOf(scripting::Array* array)
{
    return array != nullptr ? std::span<T>(scripting::ArrayData<T>(array), scripting::ArrayLength(array))
                            : std::span<T>();
}

using BindingKindCache = scripting::Dictionary<scripting::SystemType*, BindingKindAttribute*>;

// The director module's answers a track starts with: the director's own scene bindings, and the
// owner's director component. A host may install others (the tests do); null restores these.
RazezAraruz::Object* DirectorGenericBinding(scripting::Object* director, RazezAraruz::Object* key)
{
    // An object of another type yields null here, so it answers with no binding instead of being
    // misread as a director.
    auto* typed = static_cast<Playables::PlayableDirector*>(
        scripting::ObjectIsInstance(director, Playables::PlayableDirector::ManagedClass()));
    return typed != nullptr && RazezAraruz::Object::op_Implicit(typed) ? typed->GetGenericBinding(key)
                                                                       : nullptr;
}

scripting::Object* OwnersDirector(GameObject* owner)
{
    if (!RazezAraruz::Object::op_Implicit(owner))
        return nullptr;
    Component* director =
        owner->GetComponent(scripting::ClassGetSystemType(Playables::PlayableDirector::ManagedClass()));
    // A component that fails the object's own bool conversion is turned into a plain null pointer,
    // so users of the lookup need only a pointer test.
    return RazezAraruz::Object::op_Implicit(director) ? director : nullptr;
}

// Both lookups are process-wide: installing another one changes the answers for every track at
// once.
SequenceTrack::GenericBindingLookup g_GenericBindingLookup = &DirectorGenericBinding;
SequenceTrack::DirectorLookup g_DirectorLookup = &OwnersDirector;

// Builds the qualified name used in messages. A class without a namespace gets no leading dot, and
// a null class prints as "<null>", so refusal messages can name a type that could not be resolved.
std::string NameOfClass(scripting::ClassRecord* klass)
{
    if (klass == nullptr)
        return "<null>";
    std::string name = scripting::ClassGetNamespace(klass);
    if (!name.empty())
        name += '.';
    return name + scripting::ClassGetName(klass);
}

// Marked noreturn, so the callers' type and null checks need no return of their own: code after
// the check can rely on it having held.
[[noreturn]] void RaiseInvalidOperation(const std::string& message)
{
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), message.c_str()));
}

scripting::Array* NewTrackArray(std::int32_t length)
{
    return scripting::ArrayNew(SequenceTrack::ManagedClass(), length, nullptr);
}

scripting::Array* NewClipArray(std::int32_t length)
{
    return scripting::ArrayNew(SequenceClip::ManagedClass(), length, nullptr);
}

// Both conditions matter to NewClipOfType, which makes the instance as a ScriptableObject and then
// hands it on as a PlayableAsset. Null is refused.
bool IsPlayableScriptableType(scripting::ClassRecord* type)
{
    return type != nullptr && scripting::ClassIsSubclassOf(type, PlayableAsset::ManagedClass(), true) &&
           scripting::ClassIsSubclassOf(type, ScriptableObject::ManagedClass(), false);
}

// Reads every entry, so nulls must be taken out first. UpdateExtrapolationTimes copies only live
// clips, and SortClips moves the nulls behind the sorted part.
void SortByStart(SequenceClip** clips, std::size_t count)
{
    // No defined order among equal starts, as the track promises.
    std::sort(clips, clips + count, [](SequenceClip* a, SequenceClip* b) { return a->m_Start < b->m_Start; });
}

// A clip at 2.0 lasting 1.5 ends at 3.5; an infinite duration gives an infinite end.
double ClipEnd(SequenceClip* clip)
{
    return clip->m_Start + clip->m_Duration;
}
} // namespace

// State held once for the track class, not per track, and reached through Statics().
struct SequenceTrackStatics
{
    // Made on first need and handed to each track without children; having no elements, it can be
    // shared freely.
    scripting::Array* s_EmptyTracks;
    // Holds null for types without the attribute too, so a found entry does not mean a non-null
    // value.
    BindingKindCache* s_BindingKindCache;
    // Changed only by compare-and-exchange in the add and remove functions below; null means
    // nobody listens.
    ClipPlayableCallback* s_ClipPlayableHook;
};

namespace
{
SequenceTrackStatics& Statics()
{
    return *scripting::StaticsOf<SequenceTrack, SequenceTrackStatics>();
}
} // namespace

// ---- SequenceMarker ----

SequenceMarker* SequenceMarker::New(scripting::Object* key, double time)
{
    auto* marker = static_cast<SequenceMarker*>(scripting::ObjectNew(ManagedClass()));
    // A failed allocation becomes an exception, so the field writes below do not meet null.
    if (marker == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    marker->m_Key = key;
    marker->m_Time = time;
    return marker;
}

// The same member list is included twice: here with SCRIPTING_MEMBERS_DEFINE naming the class, and
// again in the registration blocks at the end with SCRIPTING_MEMBERS_REGISTER. A change to a list
// therefore affects both places.
#define SCRIPTING_MEMBERS_DEFINE IMarkerSource
#include "Managed/RazezAraruz.Timeline/IMarkerSource.members.inc"
#define SCRIPTING_MEMBERS_DEFINE IPropertyCollector
#include "Managed/RazezAraruz.Timeline/IPropertyCollector.members.inc"
#define SCRIPTING_MEMBERS_DEFINE IPropertyPreview
#include "Managed/RazezAraruz.Timeline/IPropertyPreview.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SequenceMarker
#include "Managed/RazezAraruz.Timeline/SequenceMarker.members.inc"
std::int32_t SequenceMarker::ItemHash()
{
    // Objects never move, so the address hash is stable for the fingerprint's lifetime.
    const auto address = reinterpret_cast<std::uintptr_t>(m_Key);
    // Mixes time and key so that moving a marker or giving it another key shows up in the track's
    // hash. The shift folds the upper address half into the lower: 0x100000010 gives 0x10 ^ 0x1 =
    // 0x11. A null key leaves the time's hash alone.
    return HashDouble(m_Time) ^ static_cast<std::int32_t>(address ^ (address >> 32));
}

void ClipPlayableCallback::Invoke(SequenceClip* clip, GameObject* owner, Playable playable)
{
    // The two objects are passed as they are, while the playable is a value and is passed by
    // address. That address points at this function's parameter, so it is good only for the
    // duration of the call.
    void* arguments[] = {clip, owner, &playable};
    scripting::DelegateInvoke(this, arguments, 3, nullptr);
}

// ---- virtual dispatch ----

bool SequenceTrack::get_isEmpty()
{
    // The slot is looked up in the object's own class, so a derived track's override is reached
    // even when called through a SequenceTrack pointer. The other functions of this section work
    // the same way.
    return scripting::VirtualsOf<SequenceTrackVirtuals>(this).IsEmpty(this);
}
bool SequenceTrack::IsCompilable()
{
    return scripting::VirtualsOf<SequenceTrackVirtuals>(this).IsCompilable(this);
}
Playable SequenceTrack::CreateTrackMixer(PlayableGraph graph, GameObject* owner, std::int32_t inputCount)
{
    return scripting::VirtualsOf<SequenceTrackVirtuals>(this).CreateTrackMixer(this, graph, owner,
                                                                               inputCount);
}
Playable SequenceTrack::OnCreatePlayableGraph(PlayableGraph graph, GameObject* owner, IntervalIndex* index)
{
    return scripting::VirtualsOf<SequenceTrackVirtuals>(this).OnCreatePlayableGraph(this, graph, owner,
                                                                                    index);
}
void SequenceTrack::GetEvaluationTime(double& start, double& duration)
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).GetEvaluationTime(this, start, duration);
}
void SequenceTrack::GetSequenceTime(double& start, double& duration)
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).GetSequenceTime(this, start, duration);
}
void SequenceTrack::GatherProperties(scripting::Object* director, IPropertyCollector* collector)
{
    // Checked before dispatch, because GatherPropertiesBody uses the collector without a test of
    // its own.
    if (collector == nullptr)
        scripting::RaiseArgumentNull("collector");
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).GatherProperties(this, director, collector);
}
void SequenceTrack::OnCreateClip(SequenceClip* clip)
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).OnCreateClip(this, clip);
}
void SequenceTrack::UpdateDuration()
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).UpdateDuration(this);
}
void SequenceTrack::OnBeforeTrackSerialize()
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).OnBeforeTrackSerialize(this);
}
void SequenceTrack::OnAfterTrackDeserialize()
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).OnAfterTrackDeserialize(this);
}
void SequenceTrack::UpgradeToLatestVersion(std::int32_t version)
{
    scripting::VirtualsOf<SequenceTrackVirtuals>(this).UpgradeToLatestVersion(this, version);
}

void SequenceTrack::SetGenericBindingLookup(GenericBindingLookup lookup)
{
    // The pointer is never left null: a null argument puts the default back.
    g_GenericBindingLookup = lookup != nullptr ? lookup : &DirectorGenericBinding;
}

void SequenceTrack::SetDirectorLookup(DirectorLookup lookup)
{
    g_DirectorLookup = lookup != nullptr ? lookup : &OwnersDirector;
}

scripting::Object* SequenceTrack::DirectorOf(GameObject* owner)
{
    return owner != nullptr && g_DirectorLookup != nullptr ? g_DirectorLookup(owner) : nullptr;
}

void SequenceTrack::Construct()
{
    // The base part is constructed before the track's own fields. The child list is not made here;
    // AddChild and InsertChildAfter create it when needed, and GetChildTracks treats a null list
    // as empty.
    ScriptableObject::Construct();
    m_Clips = scripting::List<SequenceClip*>::New();
}

// ---- time range ----

#define SCRIPTING_MEMBERS_DEFINE SequenceTrack
#include "Managed/RazezAraruz.Timeline/SequenceTrack.members.inc"
bool SequenceTrack::get_muted()
{
    return m_Muted;
}
void SequenceTrack::set_muted(bool value)
{
    m_Muted = value;
}
bool SequenceTrack::get_locked()
{
    return m_Locked;
}
void SequenceTrack::set_locked(bool value)
{
    m_Locked = value;
}
RazezAraruz::Playables::PlayableAsset* SequenceTrack::get_parent()
{
    return m_Parent;
}
void SequenceTrack::set_parent(Playables::PlayableAsset* value)
{
    m_Parent = value;
}
double SequenceTrack::get_start()
{
    // Reading the start may recompute the whole range, since clips can have changed since the last
    // call. Without this the stored ticks could be stale; get_end and TrackDurationBody do the
    // same.
    UpdateDuration();
    return m_Start.ToSeconds();
}
double SequenceTrack::get_end()
{
    UpdateDuration();
    return m_End.ToSeconds();
}
double SequenceTrack::TrackDurationBody()
{
    UpdateDuration();
    // The subtraction is done in ticks and only the result is converted: a range from 1 s to 3.5 s
    // gives 2.5.
    return (m_End - m_Start).ToSeconds();
}

bool SequenceTrack::IsEmptyBody()
{
    return !get_hasClips();
}
bool SequenceTrack::IsCompilableBody()
{
    // Asks the virtual get_isEmpty, so a track that overrides what counts as empty also changes
    // whether it compiles.
    return !m_Muted && !get_isEmpty();
}
void SequenceTrack::GetSequenceTimeBody(double& start, double& duration)
{
    // Goes through the virtual call, so a track overriding only its evaluation time gets the same
    // answer for its sequence time.
    GetEvaluationTime(start, duration);
}
// Does nothing by default; ClipFromAsset calls the virtual form once a new clip has been filled
// in.
void SequenceTrack::OnCreateClipBody(SequenceClip*) {}

namespace
{
// The depth of the gathering walk now on the stack (main thread only): a stored loop of child tracks
// would otherwise recurse without end.
std::int32_t g_GatherDepth = 0;
// Counts one level for as long as it is in scope, so each way out of the walk undoes its own
// increment. Copying is deleted because a copy would decrement without having incremented.
struct GatherDepthScope
{
    GatherDepthScope() { ++g_GatherDepth; }
    ~GatherDepthScope() { --g_GatherDepth; }
    GatherDepthScope(const GatherDepthScope&) = delete;
    GatherDepthScope& operator=(const GatherDepthScope&) = delete;
};
} // namespace

// Reports this track's properties to the collector in a fixed order: the bound object, the track's
// animation, each clip's asset, then the child tracks.
void SequenceTrack::GatherPropertiesBody(scripting::Object* director, IPropertyCollector* collector)
{
    // Tested before the scope object exists, so leaving here does not touch the counter. The walk
    // ends with one logged error for this branch, while its callers carry on with their remaining
    // children.
    if (g_GatherDepth >= kMaxHierarchyDepth)
    {
        LogHierarchyLoop();
        return;
    }
    GatherDepthScope depth;
    GameObject* bound = GetBoundGameObject(director);
    // The push is matched by the pop at the end under the same condition. Children are gathered in
    // between, so a child without a binding of its own works under this track's object.
    if (bound != nullptr)
        collector->PushActiveGameObject(bound);
    if (m_TrackAnimation != nullptr)
        collector->AddFromClip(m_TrackAnimation);
    scripting::Array* clips = GetClips();
    for (std::size_t i = 0; i < scripting::ArrayLength(clips); ++i)
    {
        SequenceClip* clip = scripting::ArrayData<SequenceClip*>(clips)[i];
        // A clip without an asset is skipped even when it has parameter curves, as the curves are
        // reported against the asset.
        if (clip == nullptr || clip->m_Asset == nullptr)
            continue;
        if (clip->m_AnimatedParameters != nullptr)
            collector->AddObjectFromClip(clip->m_Asset, clip->m_AnimatedParameters);
        // An asset's own preview support is asked whether or not the clip has curves: an animation
        // clip asset's properties are its clip's, not the clip's curves'.
        if (scripting::ObjectIsInstance(clip->m_Asset, IPropertyPreview::ManagedClass()) != nullptr)
            if (auto slot = scripting::VirtualsOf<IPropertyPreviewVirtuals>(clip->m_Asset).GatherProperties)
                slot(clip->m_Asset, director, collector);
    }
    scripting::Array* children = GetChildTracks();
    // The virtual call leads back here for each child that keeps the default, and that is where
    // the depth count grows. Null entries are passed over.
    for (std::size_t i = 0; i < scripting::ArrayLength(children); ++i)
        if (SequenceTrack* child = scripting::ArrayData<SequenceTrack*>(children)[i])
            child->GatherProperties(director, collector);
    if (bound != nullptr)
        collector->PopActiveGameObject();
}

void IPropertyCollector::PushActiveGameObject(GameObject* gameObject)
{
    // A collector that leaves a slot empty simply misses that call. The forwarding functions below
    // follow the same rule, so the gathering walk need not know which slots are filled.
    if (auto slot = scripting::VirtualsOf<IPropertyCollectorVirtuals>(this).PushActiveGameObject)
        slot(this, gameObject);
}
void IPropertyCollector::PopActiveGameObject()
{
    if (auto slot = scripting::VirtualsOf<IPropertyCollectorVirtuals>(this).PopActiveGameObject)
        slot(this);
}
void IPropertyCollector::AddFromClip(AnimationClip* clip)
{
    if (auto slot = scripting::VirtualsOf<IPropertyCollectorVirtuals>(this).AddFromClip)
        slot(this, clip);
}
void IPropertyCollector::AddObjectFromClip(RazezAraruz::Object* target, AnimationClip* clip)
{
    if (auto slot = scripting::VirtualsOf<IPropertyCollectorVirtuals>(this).AddObjectFromClip)
        slot(this, target, clip);
}
void IPropertyCollector::AddFromName(RazezAraruz::Object* target, scripting::String* name)
{
    if (auto slot = scripting::VirtualsOf<IPropertyCollectorVirtuals>(this).AddFromName)
        slot(this, target, name);
}
// Empty defaults for derived tracks to override: the first runs at the end of OnBeforeSerialize,
// the second at the end of OnAfterDeserialize.
void SequenceTrack::OnBeforeTrackSerializeBody() {}
void SequenceTrack::OnAfterTrackDeserializeBody() {}
void SequenceTrack::UpgradeToLatestVersionBody(std::int32_t) {}

scripting::Array* SequenceTrack::GetMarkers()
{
    // Null stands both for a track that is no marker source and for one whose slot is empty.
    // UpdateDurationBody and GetEvaluationTimeBody read it as having no markers.
    if (scripting::ObjectIsInstance(this, IMarkerSource::ManagedClass()) == nullptr)
        return nullptr;
    const IMarkerSourceVirtuals& slots = scripting::VirtualsOf<IMarkerSourceVirtuals>(this);
    return slots.GetMarkers != nullptr ? slots.GetMarkers(this) : nullptr;
}

void SequenceTrack::UpdateDurationBody()
{
    // Builds a fingerprint of everything the range depends on, so that the frequent calls from
    // get_start and get_end stay cheap when nothing changed. Null entries add nothing to it.
    std::int32_t clipsHash = 0;
    if (m_Clips != nullptr)
        for (std::int32_t i = 0; i < m_Clips->GetCount(); ++i)
            if (SequenceClip* clip = m_Clips->Data()[i])
                clipsHash = HashCombine(clipsHash, clip->ItemHash());
    std::int32_t markersHash = 0;
    if (scripting::Array* markers = GetMarkers())
        for (SequenceMarker* marker : ElementsOf<SequenceMarker*>(markers))
            if (marker != nullptr)
                markersHash = HashCombine(markersHash, marker->ItemHash());
    std::int32_t animationKey = 0;
    if (m_TrackAnimation != nullptr)
    {
        // The animation enters the hash as whole frames: 60 frames per second for 1.5 s gives 90.
        // A change that stays within the same whole frame, such as 90.3, is not noticed by this
        // part. The range test comes before the cast because converting an out-of-range double to
        // an integer is undefined in C++.
        const double frames =
            static_cast<double>(m_TrackAnimation->get_frameRate()) * m_TrackAnimation->get_length();
        // Truncated; a stored rate or length out of range counts as no frames.
        if (std::isfinite(frames) && std::fabs(frames) < 2147483647.0)
            animationKey = static_cast<std::int32_t>(frames);
    }
    const std::int32_t hash = HashCombine(HashCombine(clipsHash, markersHash), animationKey);
    // The same fingerprint means the stored range and the clips' extrapolation times are kept as
    // they are.
    if (hash == m_ItemsHash)
        return;
    // Stored before GetSequenceTime runs. An override that reads get_start or get_end comes back
    // into this function, finds the hash equal and returns with the old range; stored later, the
    // two would call each other without end.
    m_ItemsHash = hash;
    double start = 0.0;
    double duration = 0.0;
    GetSequenceTime(start, duration);
    m_Start = TickTime(start);
    // The end is summed in seconds and then converted, while TrackDurationBody later subtracts the
    // two tick values.
    m_End = TickTime(start + duration);
    UpdateExtrapolationTimes();
}

void SequenceTrack::GetEvaluationTimeBody(double& start, double& duration)
{
    // Starts at zero, so markers at negative times have no effect.
    double latestMarker = 0.0;
    if (scripting::Array* markers = GetMarkers())
        for (SequenceMarker* marker : ElementsOf<SequenceMarker*>(markers))
            if (marker != nullptr)
                latestMarker = std::max(latestMarker, marker->m_Time);
    if (!get_hasClips())
    {
        // Without clips the range runs from zero to the latest marker, or is empty if there is
        // none.
        start = 0.0;
        duration = latestMarker;
        return;
    }
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < m_Clips->GetCount(); ++i)
        if (SequenceClip* clip = m_Clips->Data()[i])
        {
            first = std::min(first, clip->m_Start);
            last = std::max(last, ClipEnd(clip));
        }
    // A list holding only null entries leaves both infinities in place; they become an empty range
    // at zero so that no infinity or NaN reaches the subtraction below.
    if (!std::isfinite(first))
        first = last = 0.0;
    // Clips covering 2 to 5 and 4 to 9 with a marker at 6 give start 2 and duration max(6, 9 - 2)
    // = 7. A clip from -1 to 3 is cut at zero: start 0, duration 3.
    start = std::max(0.0, first);
    duration = std::max(latestMarker, last - start);
}

void SequenceTrack::UpdateExtrapolationTimes()
{
    scripting::Array* cache = GetClips();
    const std::size_t count = scripting::ArrayLength(cache);
    // The first entry decides for the whole track whether extrapolation is worked out at all.
    if (count == 0 || !SequenceClip::SupportsExtrapolation(scripting::ArrayData<SequenceClip*>(cache)[0]))
        return;
    // Sorts a copy, so the array in m_ClipsCache keeps its order and m_ClipsSorted stays true to
    // it. Nulls are left out, which is why n can be smaller than count.
    scripting::Array* sortedArray = NewClipArray(static_cast<std::int32_t>(count));
    SequenceClip** sorted = scripting::ArrayData<SequenceClip*>(sortedArray);
    std::size_t n = 0;
    for (SequenceClip* clip : ElementsOf<SequenceClip*>(cache))
        if (clip != nullptr)
            sorted[n++] = clip;
    SortByStart(sorted, n);

    for (std::size_t i = 0; i < n; ++i)
    {
        // Finds the free time after each clip, up to the nearest clip that follows; it stays
        // infinite when none does. With clips from 0 to 2 and from 5 to 6, the first gets 3 and
        // the second infinity.
        double gap = std::numeric_limits<double>::infinity();
        const double end = ClipEnd(sorted[i]);
        for (std::size_t j = 0; j < n; ++j)
        {
            if (j == i)
                continue;
            const double g = sorted[j]->m_Start - end;
            // A clip starting slightly before this end, by no more than the tolerance, still
            // counts as the next one, so rounding in stored times does not hide a neighbour.
            if (g >= -kOverlapTolerance && g < gap)
                gap = std::min(gap, g);
            // Another clip already running at this end and lasting beyond it leaves no free time.
            // For clips from 0 to 4 and 3 to 6, the first has 3 <= 4 and 6 > 4, so its gap is 0.
            if (sorted[j]->m_Start <= end && ClipEnd(sorted[j]) > end)
                gap = 0.0;
        }
        // Gaps too short to matter are stored as exactly zero.
        sorted[i]->SetPostExtrapolationTime(gap <= kMinExtrapolationTime ? 0.0 : gap);
    }

    // Nothing comes before the first clip, so it may reach back to time zero: a start at 2 gives
    // 2, and a negative start gives 0.
    sorted[0]->SetPreExtrapolationTime(std::max(0.0, sorted[0]->m_Start));
    for (std::size_t j = 1; j < n; ++j)
    {
        // Finds the free time before each later clip. Looking only at smaller indices is enough,
        // because the sort puts every clip with an earlier start there.
        double pre = 0.0;
        SequenceClip* nearest = nullptr;
        double nearestGap = std::numeric_limits<double>::infinity();
        bool overlap = false;
        for (std::size_t k = 0; k < j; ++k)
        {
            // An earlier clip still running at this start leaves nothing in front of it, so the
            // search can stop; pre keeps its zero.
            if (ClipEnd(sorted[k]) > sorted[j]->m_Start)
            {
                overlap = true;
                break;
            }
            const double g = sorted[j]->m_Start - ClipEnd(sorted[k]);
            if (nearest == nullptr || g < nearestGap)
            {
                nearest = sorted[k];
                nearestGap = g;
            }
        }
        if (!overlap && nearest != nullptr)
        {
            // The gap between two clips belongs to one of them. If the nearest earlier clip
            // extrapolates past its end, it takes the gap and this clip gets 0; otherwise this
            // clip gets all of it. For clips from 0 to 2 and from 5 to 6, that is either 0 or 3.
            const bool holdsAfter = SequenceClip::SupportsExtrapolation(nearest) &&
                                    nearest->get_postExtrapolationMode() != ExtrapolationMode::None;
            pre = holdsAfter ? 0.0 : nearestGap;
        }
        sorted[j]->SetPreExtrapolationTime(pre <= kMinExtrapolationTime ? 0.0 : pre);
    }
}

// ---- hierarchy ----

bool SequenceTrack::LogHierarchyLoop()
{
    std::string name = "<unnamed>";
    // The name is read only when m_CachedPtr is set; otherwise the message keeps the placeholder.
    if (m_CachedPtr != nullptr)
        if (scripting::String* text = get_name())
            scripting::StringToUtf8(text, name);
    Debug::LogError(scripting::StringNew(
        ("The track '" + name + "' is its own ancestor or lies deeper than 256 levels; it is left out.")
            .c_str()));
    return false;
}

bool SequenceTrack::get_lockedInHierarchy()
{
    // The track's own lock answers at once, without a walk up the parents.
    if (m_Locked)
        return true;
    bool locked = false;
    WalkAncestors(
        [&](PlayableAsset* ancestor)
        {
            auto* track = static_cast<SequenceTrack*>(scripting::ObjectIsInstance(ancestor, ManagedClass()));
            // Written anew for each ancestor, so an ancestor that is not a track counts as
            // unlocked. The callback returns true at the first locked track, which keeps that
            // value as the result.
            locked = track != nullptr && track->m_Locked;
            return locked;
        });
    return locked;
}

SequenceAsset* SequenceTrack::get_sequenceAsset()
{
    SequenceAsset* asset = nullptr;
    const bool ended = WalkAncestors(
        [&](PlayableAsset* ancestor)
        {
            asset = static_cast<SequenceAsset*>(
                scripting::ObjectIsInstance(ancestor, SequenceAsset::ManagedClass()));
            return asset != nullptr;
        });
    // An asset is returned only when the walk itself reports success; a track whose parents lead
    // to no asset yields null.
    return ended ? asset : nullptr;
}

bool SequenceTrack::get_isSubTrack()
{
    auto* parent = static_cast<SequenceTrack*>(scripting::ObjectIsInstance(m_Parent, ManagedClass()));
    // The classes must be identical, so a track placed under a different kind of track is not a
    // sub-track. A track stored as its own parent is not one either.
    return parent != nullptr && parent != this &&
           scripting::ObjectGetClass(parent) == scripting::ObjectGetClass(this);
}

scripting::Array* SequenceTrack::GetClips()
{
    // Repairs a missing list, so code that calls this first can use m_Clips without a null test.
    if (m_Clips == nullptr)
        m_Clips = scripting::List<SequenceClip*>::New();
    if (m_ClipsCache == nullptr)
    {
        // The fresh copy is in list order, whatever the former cache's order was, so SortClips
        // must sort again. Callers get the cache itself and not a copy: a later SortClips reorders
        // the array they hold, and list edits show only after DropClipsCache.
        m_ClipsSorted = false;
        const std::int32_t count = m_Clips->GetCount();
        scripting::Array* cache = NewClipArray(count);
        std::copy_n(m_Clips->Data(), count, scripting::ArrayData<SequenceClip*>(cache));
        m_ClipsCache = cache;
    }
    return m_ClipsCache;
}

scripting::Array* SequenceTrack::GetChildTracks()
{
    // Kept until Invalidate or OnEnable clears it.
    if (m_ChildTrackCache != nullptr)
        return m_ChildTrackCache;
    SequenceTrackStatics& statics = Statics();
    if (m_Children == nullptr || m_Children->GetCount() == 0)
    {
        if (statics.s_EmptyTracks == nullptr)
            statics.s_EmptyTracks = NewTrackArray(0);
        m_ChildTrackCache = statics.s_EmptyTracks;
        return m_ChildTrackCache;
    }
    // Counts first and fills second, so the array has exact size and no gaps. Entries that are not
    // tracks are left out: a list of track, other object, track gives length 2.
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < m_Children->GetCount(); ++i)
        if (scripting::ObjectIsInstance(m_Children->Data()[i], ManagedClass()) != nullptr)
            ++count;
    scripting::Array* tracks = NewTrackArray(count);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < m_Children->GetCount(); ++i)
        if (scripting::Object* child = scripting::ObjectIsInstance(m_Children->Data()[i], ManagedClass()))
            scripting::ArrayData<SequenceTrack*>(tracks)[n++] = static_cast<SequenceTrack*>(child);
    m_ChildTrackCache = tracks;
    return tracks;
}

void SequenceTrack::AddChild(SequenceTrack* child)
{
    if (child == nullptr)
        return;
    if (m_Children == nullptr)
        m_Children = scripting::List<ScriptableObject*>::New();
    // Appends without looking for an existing entry, and does not take the child out of a former
    // parent's list.
    m_Children->Add(child);
    child->set_parent(this);
    Invalidate();
}

bool SequenceTrack::InsertChildAfter(SequenceTrack* child, SequenceTrack* after)
{
    if (child == nullptr)
        return false;
    if (m_Children == nullptr)
        m_Children = scripting::List<ScriptableObject*>::New();
    const std::int32_t index = m_Children->IndexOf(after);
    // A position in the middle is used only if another child follows. In a list of three,
    // inserting after index 0 puts the child at 1; after index 2, or when the given track is not
    // found, it is appended.
    if (index >= 0 && index < m_Children->GetCount() - 1)
        m_Children->Insert(index + 1, child);
    else
        m_Children->Add(child);
    Invalidate();
    child->set_parent(this);
    return true;
}

bool SequenceTrack::RemoveChild(SequenceTrack* child)
{
    // A track that is not in the list keeps its parent: the field is cleared only after a real
    // removal.
    if (m_Children == nullptr || !m_Children->Remove(child))
        return false;
    Invalidate();
    child->set_parent(nullptr);
    return true;
}

void SequenceTrack::Invalidate()
{
    // Drops this track's own child cache, then tells the asset found through the parents. Parents
    // in between need nothing, as their caches list only direct children. A track not attached to
    // an asset stops after the first step.
    m_ChildTrackCache = nullptr;
    if (SequenceAsset* asset = get_sequenceAsset())
        asset->Invalidate();
}

void SequenceTrack::AddClip(SequenceClip* clip)
{
    if (m_Clips == nullptr)
        m_Clips = scripting::List<SequenceClip*>::New();
    // Adding the same clip twice keeps one entry. That matters to CreateDefaultClip and
    // CreateClipOfType, which add a clip that NewClipContainer already counts as the last one in
    // the list.
    if (!m_Clips->Contains(clip))
        m_Clips->Add(clip);
    DropClipsCache();
}

void SequenceTrack::RemoveClip(SequenceClip* clip)
{
    if (m_Clips != nullptr)
        m_Clips->Remove(clip);
    DropClipsCache();
}

void SequenceTrack::ClearClips()
{
    // Starts a new list and leaves the old one unemptied, so whoever still holds the old list
    // keeps its contents.
    m_Clips = scripting::List<SequenceClip*>::New();
    DropClipsCache();
}

void SequenceTrack::ClearChildren()
{
    m_Children = scripting::List<ScriptableObject*>::New();
    Invalidate();
}

void SequenceTrack::SortClips()
{
    scripting::Array* cache = GetClips();
    // GetClips resets this flag when it builds a new array, so dropping the cache is what triggers
    // the next sort.
    if (m_ClipsSorted)
        return;
    SequenceClip** clips = scripting::ArrayData<SequenceClip*>(cache);
    const std::size_t count = scripting::ArrayLength(cache);
    // Null entries of stored lists go last, so every reader meets clips first.
    SequenceClip** live =
        std::stable_partition(clips, clips + count, [](SequenceClip* c) { return c != nullptr; });
    // Sorts only the live part, since the comparison reads each clip. Starts of 5, null, 1 become
    // 5, 1, null by the partition and then 1, 5, null. The order inside m_Clips is not changed.
    SortByStart(clips, static_cast<std::size_t>(live - clips));
    m_ClipsSorted = true;
}

// ---- clip creation ----

bool SequenceTrack::ValidateClipType(scripting::ClassRecord* type)
{
    if (type == nullptr)
        return false;
    scripting::Array* kinds = scripting::ClassGetCustomAttributes(scripting::ObjectGetClass(this),
                                                                  ClipKindAttribute::ManagedClass(), true);
    // One matching attribute is enough: the type may be the named clip type or derive from it. An
    // attribute whose type has no class record is skipped.
    for (scripting::Object* object : ElementsOf<scripting::Object*>(kinds))
    {
        auto* kind = static_cast<ClipKindAttribute*>(object);
        scripting::ClassRecord* clipType = scripting::SystemTypeGetClassUnchecked(kind->m_ClipType);
        if (clipType != nullptr && scripting::ClassIsSubclassOf(type, clipType, true))
            return true;
    }
    // A script track takes any playable scriptable type in addition to those its attributes name.
    return scripting::ObjectIsInstance(this, ScriptSequenceTrack::ManagedClass()) != nullptr &&
           IsPlayableScriptableType(type);
}

SequenceClip* SequenceTrack::CreateDefaultClip()
{
    scripting::Array* kinds = scripting::ClassGetCustomAttributes(scripting::ObjectGetClass(this),
                                                                  ClipKindAttribute::ManagedClass(), true);
    for (scripting::Object* object : ElementsOf<scripting::Object*>(kinds))
    {
        scripting::ClassRecord* clipType =
            scripting::SystemTypeGetClassUnchecked(static_cast<ClipKindAttribute*>(object)->m_ClipType);
        // The first attribute naming a type that can be created wins, so the order of the
        // attributes decides the default. If none fits, the result is a warning and null, whereas
        // CreateClipOfType raises.
        if (IsPlayableScriptableType(clipType))
        {
            SequenceClip* clip = NewClipOfType(clipType);
            AddClip(clip);
            return clip;
        }
    }
    Debug::LogWarning(
        scripting::StringNew(("No clip kind of the track type " +
                              NameOfClass(scripting::ObjectGetClass(this)) + " can make a default clip.")
                                 .c_str()));
    return nullptr;
}

SequenceClip* SequenceTrack::CreateClipOfType(scripting::SystemType* type)
{
    scripting::ClassRecord* klass = scripting::SystemTypeGetClassUnchecked(type);
    // Refused before anything is created, so a wrong type leaves the track as it was. A type
    // without a class record arrives as null, which ValidateClipType rejects.
    if (!ValidateClipType(klass))
        RaiseInvalidOperation("Clips of type " + NameOfClass(klass) + " are not accepted by the track type " +
                              NameOfClass(scripting::ObjectGetClass(this)) + ".");
    SequenceClip* clip = NewClipOfType(klass);
    AddClip(clip);
    return clip;
}

SequenceClip* SequenceTrack::NewClipOfType(scripting::ClassRecord* type)
{
    // Checked here as well because CreateDefaultClip calls this directly, without a check of its
    // own.
    if (!ValidateClipType(type))
        RaiseInvalidOperation("Clips of type " + NameOfClass(type) + " are not accepted by the track type " +
                              NameOfClass(scripting::ObjectGetClass(this)) + ".");
    ScriptableObject* made = ScriptableObject::CreateInstance(scripting::ClassGetSystemType(type));
    if (made == nullptr)
        RaiseInvalidOperation("Could not create a clip asset of type " + NameOfClass(type) + ".");
    // The name is given before ClipFromAsset runs, because that function takes the clip's display
    // name from the asset.
    made->set_name(scripting::StringNew(scripting::ClassGetName(type)));
    UniqueNames::SaveInto(made, this);
    return ClipFromAsset(static_cast<PlayableAsset*>(made));
}

SequenceClip* SequenceTrack::CreateClipFromPlayableAsset(PlayableAsset* asset)
{
    if (asset == nullptr)
        scripting::RaiseArgumentNull("asset");
    // All the refusals come before the clip is made, so an asset that is not accepted leaves no
    // half-filled clip on the track.
    if (scripting::ObjectIsInstance(asset, ScriptableObject::ManagedClass()) == nullptr)
        scripting::Raise(
            scripting::ExceptionNewArgument("The clip asset must be a scriptable object.", "asset"));
    if (!ValidateClipType(scripting::ObjectGetClass(asset)))
        RaiseInvalidOperation("Clips of type " + NameOfClass(scripting::ObjectGetClass(asset)) +
                              " are not accepted by the track type " +
                              NameOfClass(scripting::ObjectGetClass(this)) + ".");
    return ClipFromAsset(asset);
}

SequenceClip* SequenceTrack::ClipFromAsset(PlayableAsset* asset)
{
    SequenceClip* clip = NewClipContainer();
    // Replaces the default name from NewClipContainer, even with null when the asset has no
    // m_CachedPtr.
    clip->m_DisplayName = asset->m_CachedPtr != nullptr ? asset->get_name() : nullptr;
    clip->m_Asset = asset;
    if (scripting::ObjectIsInstance(asset, PlayableAsset::ManagedClass()) != nullptr)
    {
        const double duration = asset->get_duration();
        // The asset's length is taken only when it is finite and within the limits; otherwise the
        // clip keeps the default duration. An endless asset therefore still gives a clip of
        // ordinary length.
        if (std::isfinite(duration) && duration >= SequenceClip::kMinDuration && duration < 1000000.0)
            clip->set_duration(duration);
    }
    // Called last, so an override sees the name, asset and duration already in place and can
    // change them.
    OnCreateClip(clip);
    return clip;
}

SequenceClip* SequenceTrack::NewClipContainer()
{
    SequenceClip* clip = SequenceClip::New(this);
    clip->m_Asset = nullptr;
    double start = 0.0;
    // The new clip is itself the last entry by now and must not push its own start back, so it is
    // left out.
    const std::int32_t others = m_Clips->GetCount() - 1;
    for (std::int32_t i = 0; i < others; ++i)
        if (SequenceClip* other = m_Clips->Data()[i])
        {
            // An endless clip counts with the default length, since otherwise the new clip would
            // start at infinity. With clips from 0 to 3 and from 4 to 6, the new one starts at 6,
            // even if there is a gap before.
            const double duration = std::isinf(other->m_Duration)
                                        ? static_cast<double>(SequenceClip::kDefaultClipDuration)
                                        : other->m_Duration;
            start = std::max(start, other->m_Start + duration);
        }
    // The blend curves mirror each other: the first eases from 0 up to 1, the second from 1 down
    // to 0.
    clip->set_mixInCurve(AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f));
    clip->set_mixOutCurve(AnimationCurve::EaseInOut(0.0f, 1.0f, 1.0f, 0.0f));
    clip->set_start(start);
    clip->set_duration(SequenceClip::kDefaultClipDuration);
    clip->m_DisplayName = scripting::StringNew(kDefaultClipName);
    return clip;
}

// ---- compilation ----

Playable SequenceTrack::CreatePlayableGraph(PlayableGraph graph, GameObject* owner, IntervalIndex* index)
{
    // Must come first, so that the time range and the clips' extrapolation times are current when
    // the graph and its intervals are built, including by an override.
    UpdateDuration();
    return OnCreatePlayableGraph(graph, owner, index);
}

Playable SequenceTrack::CreateTrackMixerBody(PlayableGraph graph, GameObject*, std::int32_t inputCount)
{
    // The base mixer is a plain playable with the requested number of inputs; derived tracks
    // override this to blend in their own way.
    return Playable::Create(graph, inputCount);
}

Playable SequenceTrack::OnCreatePlayableGraphBody(PlayableGraph graph, GameObject* owner,
                                                  IntervalIndex* index)
{
    if (index == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument("The interval index is null.", "tree"));
    if (owner == nullptr)
        scripting::Raise(scripting::ExceptionNewArgument("The owner is null.", "go"));
    scripting::Array* clips = GetClips();
    const auto count = static_cast<std::int32_t>(scripting::ArrayLength(clips));
    // One input per array entry, nulls included, so that input i belongs to clip i throughout the
    // loop.
    Playable mixer = CreateTrackMixer(graph, owner, count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        SequenceClip* clip = scripting::ArrayData<SequenceClip*>(clips)[i];
        if (clip == nullptr)
            continue;
        Playable playable = ClipPlayable(graph, owner, clip);
        // A clip without a valid playable leaves its input unconnected and gets no entry in the
        // index; the other clips keep their input numbers.
        if (!playable.GetHandle().IsValid())
            continue;
        playable.GetHandle().SetDuration(clip->get_duration());
        index->Add(MixedClipItem::New(clip, playable, mixer));
        // The connection is made before its weight is set. The weight starts at zero, so the clip
        // adds nothing to the mix until something raises it.
        graph.Connect(playable, 0, mixer, i);
        mixer.GetHandle().SetInputWeightFromIndex(i, 0.0f);
    }
    return mixer;
}

Playable SequenceTrack::ClipPlayable(PlayableGraph graph, GameObject* owner, SequenceClip* clip)
{
    auto* asset = static_cast<PlayableAsset*>(
        scripting::ObjectIsInstance(clip->m_Asset, PlayableAsset::ManagedClass()));
    // A clip with no asset, or with one that is not playable, gives the null playable, which the
    // caller skips.
    if (asset == nullptr)
        return Playable::Null;
    Playable playable = asset->CreatePlayable(graph, owner);
    // Returns before the settings below, so neither they nor the hook meet an invalid playable.
    if (!playable.GetHandle().IsValid())
        return playable;
    // A clip playable names its own clip's properties when it is made; a clip without parameter
    // curves keeps them.
    if (RazezAraruz::Object::op_Implicit(clip->m_AnimatedParameters))
        Animations::AnimationPlayableExtensions::SetAnimatedProperties(playable, clip->m_AnimatedParameters);
    playable.GetHandle().SetSpeed(clip->get_timeScale());
    // Read once into a local, so a handler removed on another thread between the test and the call
    // cannot turn this into a call on null. It runs last, when speed and animated properties are
    // already set.
    if (ClipPlayableCallback* hook = scripting::InterlockedRead(&Statics().s_ClipPlayableHook))
        hook->Invoke(clip, owner, playable);
    return playable;
}

Playable SequenceTrack::CreatePlayableBody(PlayableGraph, GameObject*)
{
    // A track yields nothing through the ordinary asset route; it is built with
    // CreatePlayableGraph, which also needs the interval index.
    return Playable::Null;
}

BindingKindAttribute* SequenceTrack::BindingKind()
{
    SequenceTrackStatics& statics = Statics();
    if (statics.s_BindingKindCache == nullptr)
        statics.s_BindingKindCache = BindingKindCache::New();
    scripting::ClassRecord* klass = scripting::ObjectGetClass(this);
    scripting::SystemType* type = scripting::ClassGetSystemType(klass);
    BindingKindAttribute* kind = nullptr;
    // A hit may carry null, meaning the type was searched before and has no attribute. Testing the
    // pointer instead would repeat the search for such types on each call.
    if (statics.s_BindingKindCache->TryGetValue(type, kind))
        return kind;
    scripting::Array* found =
        scripting::ClassGetCustomAttributes(klass, BindingKindAttribute::ManagedClass(), false);
    // Only the first attribute counts; with none, kind stays null and is cached that way.
    if (scripting::ArrayLength(found) > 0)
        kind = static_cast<BindingKindAttribute*>(scripting::ArrayData<scripting::Object*>(found)[0]);
    statics.s_BindingKindCache->Set(type, kind);
    return kind;
}

scripting::Array* SequenceTrack::OutputsBody()
{
    BindingKindAttribute* kind = BindingKind();
    scripting::Array* outputs =
        scripting::ArrayNew(scripting::ManagedClassOf<PlayableBinding>::Get(), 1, nullptr);
    // A track has exactly one output, which names the track itself as its source. Without a
    // binding attribute the bound type is null.
    scripting::ArrayData<PlayableBinding>(outputs)[0] = Playables::ScriptPlayableBinding::Create(
        m_CachedPtr != nullptr ? get_name() : nullptr, this, kind != nullptr ? kind->m_BindingType : nullptr);
    return outputs;
}

GameObject* SequenceTrack::GetBoundGameObject(scripting::Object* director)
{
    if (director == nullptr || g_GenericBindingLookup == nullptr)
        return nullptr;
    RazezAraruz::Object* binding = g_GenericBindingLookup(director, this);
    // The binding may be a game object or one of its components; a component leads to the object
    // it sits on. Anything else counts as unbound.
    if (auto* gameObject =
            static_cast<GameObject*>(scripting::ObjectIsInstance(binding, GameObject::ManagedClass())))
        return gameObject;
    if (auto* component =
            static_cast<Component*>(scripting::ObjectIsInstance(binding, Component::ManagedClass())))
        return component->get_gameObject();
    return nullptr;
}

std::int32_t SequenceTrack::ItemCountKey()
{
    const std::int32_t clips = m_Clips != nullptr ? m_Clips->GetCount() : 0;
    scripting::Array* markers = GetMarkers();
    // Packs two counts into one number for cheap comparison: 3 clips and 2 markers give 3 + 131072
    // = 131075. Different pairs stay distinct while there are fewer than 65536 clips.
    return clips + 65536 * static_cast<std::int32_t>(scripting::ArrayLength(markers));
}

void SequenceTrack::add_OnClipPlayableCreate(ClipPlayableCallback* handler)
{
    ClipPlayableCallback** slot = &Statics().s_ClipPlayableHook;
    ClipPlayableCallback* seen = scripting::InterlockedRead(slot);
    // Combines the handler with the value last seen and stores the result only if the slot still
    // holds that value. If another thread got in first, the loop repeats with the newer value, so
    // neither handler is lost.
    for (;;)
    {
        auto* combined =
            static_cast<ClipPlayableCallback*>(scripting::DelegateCombine(seen, handler, nullptr));
        ClipPlayableCallback* previous = scripting::InterlockedCompareExchange(slot, combined, seen);
        if (previous == seen)
            return;
        seen = previous;
    }
}

void SequenceTrack::remove_OnClipPlayableCreate(ClipPlayableCallback* handler)
{
    ClipPlayableCallback** slot = &Statics().s_ClipPlayableHook;
    ClipPlayableCallback* seen = scripting::InterlockedRead(slot);
    for (;;)
    {
        // Removing the last handler leaves null, which ClipPlayable reads as no hook. The retry
        // works as in the add function.
        auto* remaining = static_cast<ClipPlayableCallback*>(scripting::DelegateRemove(seen, handler));
        ClipPlayableCallback* previous = scripting::InterlockedCompareExchange(slot, remaining, seen);
        if (previous == seen)
            return;
        seen = previous;
    }
}

// ---- load and serialization ----

void SequenceTrack::OnEnable()
{
    // Stored data may come back without lists; both are present after this. The child cache is
    // cleared so that the next GetChildTracks reads the list again.
    if (m_Clips == nullptr)
        m_Clips = scripting::List<SequenceClip*>::New();
    if (m_Children == nullptr)
        m_Children = scripting::List<ScriptableObject*>::New();
    m_ChildTrackCache = nullptr;
}

void SequenceTrack::OnBeforeSerialize()
{
    m_Version = kCurrentVersion;
    if (m_Children != nullptr)
        for (std::int32_t i = m_Children->GetCount() - 1; i >= 0; --i)
            if (auto* child = static_cast<SequenceTrack*>(
                    scripting::ObjectIsInstance(m_Children->Data()[i], ManagedClass())))
                if (child->m_Parent != this)
                    child->set_parent(this);
    // Runs after the repair, so an override sees consistent parents.
    OnBeforeTrackSerialize();
}

void SequenceTrack::OnAfterDeserialize()
{
    // Stored lists beyond the bound are cut, with one error, so no walk or compilation sees them.
    for (auto* list : {reinterpret_cast<scripting::List<scripting::Object*>*>(m_Clips),
                       reinterpret_cast<scripting::List<scripting::Object*>*>(m_Children)})
        if (list != nullptr && list->GetCount() > kMaxStoredEntries)
        {
            Debug::LogError(
                scripting::StringNew("A stored track holds more than 65536 clips or child tracks; "
                                     "the rest are dropped."));
            // Entries are taken from the end, so the first ones survive in their order.
            while (list->GetCount() > kMaxStoredEntries)
                list->RemoveAt(list->GetCount() - 1);
        }
    // A stored clip comes back without its parent track: it is this one.
    if (m_Clips != nullptr)
        for (std::int32_t i = 0; i < m_Clips->GetCount(); ++i)
            if (SequenceClip* clip = m_Clips->Data()[i])
                clip->m_ParentTrack = this;
    // The caches are dropped after the lists have been cut, or they could keep entries that are no
    // longer there.
    DropClipsCache();
    Invalidate();
    // The upgrade receives the version the data was stored with, and OnAfterTrackDeserialize
    // follows it, so that override sees upgraded data. m_Version itself is not advanced here;
    // OnBeforeSerialize writes the current one.
    if (m_Version < kCurrentVersion)
        UpgradeToLatestVersion(m_Version);
    OnAfterTrackDeserialize();
}
#define SCRIPTING_MEMBERS_DEFINE ClipPlayableCallback
#include "Managed/RazezAraruz.Timeline/ClipPlayableCallback.members.inc"
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;
using RazezAraruz::Timeline::SequenceMarker;
using RazezAraruz::Timeline::SequenceTrack;

SCRIPTING_CLASS(RazezAraruz::Timeline::SequenceMarker, kTimelineNamespace, "SequenceMarker",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::SequenceMarker;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/SequenceMarker.members.inc"
}

SCRIPTING_INTERFACE(RazezAraruz::Timeline::IMarkerSource, kTimelineNamespace, "IMarkerSource",
                    kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IMarkerSource.members.inc"
}

SCRIPTING_INTERFACE(RazezAraruz::Timeline::IPropertyCollector, kTimelineNamespace, "IPropertyCollector",
                    kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IPropertyCollector.members.inc"
}

SCRIPTING_INTERFACE(RazezAraruz::Timeline::IPropertyPreview, kTimelineNamespace, "IPropertyPreview",
                    kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/IPropertyPreview.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ClipPlayableCallback, kTimelineNamespace, "ClipPlayableCallback",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::ClipPlayableCallback;
    // Public and sealed: scripts can use this callback type but cannot derive from it.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ClipPlayableCallback.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::SequenceTrack, kTimelineNamespace, "SequenceTrack", kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::SequenceTrack;
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    // Abstract: only derived track classes can be instantiated, which is why the functions above
    // ask the object's own class for its attributes.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/SequenceTrack.members.inc"
}
