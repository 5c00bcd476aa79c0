/*
 * Keeps a sequence's track hierarchy, derives three cached views from it and turns it into a
 * playable graph. The stored root list feeds the root cache, that feeds the flattened list, and
 * that feeds the array of output tracks, so UpdateCaches fills them in this order and the queries
 * on them call it before reading. Edits change the stored lists and then call Invalidate, which
 * drops the three together. Creating a track checks type and parent before anything is allocated;
 * deleting one starts with its children and clips and ends with the track itself.
 */
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/ChildTrackRules.h"
#include "Managed/RazezAraruz.Timeline/ScriptSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/StoredFields.h"
#include "Managed/RazezAraruz.Timeline/UniqueNames.h"
#include "ScriptingRuntime/ClassEngineData.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableBinding;
using Playables::PlayableGraph;
using TrackList = scripting::List<SequenceTrack*>;

namespace
{
// Gives null for an object of another class, which is how stored entries that are not tracks drop
// out of the loops below.
SequenceTrack* AsTrack(scripting::Object* object)
{
    return static_cast<SequenceTrack*>(scripting::ObjectIsInstance(object, SequenceTrack::ManagedClass()));
}

// Meant for error messages, so it does not fail on a bad object: one that is not alive, or has no
// name string, yields the placeholder.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name = "<unnamed>";
    if (RazezAraruz::Object::IsAlive(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

// Leaves by a managed exception, so callers go on below it as if their check had passed.
[[noreturn]] void RaiseInvalidOperation(const std::string& message)
{
    scripting::Raise(
        scripting::ExceptionNew(scripting::InvalidOperationException::ManagedClass(), message.c_str()));
}

// Uses the object's own conversion to bool rather than a pointer comparison, so a reference to an
// object that is already destroyed is passed over.
void DestroyIfAlive(RazezAraruz::Object* object)
{
    if (RazezAraruz::Object::op_Implicit(object))
        RazezAraruz::Object::Destroy(object);
}

// The flattened hierarchy: every track's whole child list, then each child's, depth first. A track
// met before, or one more than kMaxDepth levels down, is left out.
struct Flattener
{
    // Managed list that receives the tracks in walk order; it becomes m_AllTracksCache.
    TrackList* out;
    // Shared by the whole walk, which is what ends a cycle: a track that is its own ancestor is
    // refused the second time.
    std::unordered_set<const void*> met;
    // Remembers that something was left out, so a rebuild logs one error however many tracks were
    // refused.
    bool faulted = false;

    // False tells the caller neither to list the track nor to descend into it.
    bool Take(SequenceTrack* track)
    {
        if (!met.insert(track).second)
        {
            faulted = true;
            return false;
        }
        out->Add(track);
        return true;
    }
    // Lists all direct children before going into any of them. With roots A and B, A holding C and
    // D, C holding E and B holding F, the order is A, B, C, D, E, F.
    void Children(SequenceTrack* track, std::int32_t depth)
    {
        // Roots are walked with depth 1, so levels 1 to 256 can be listed and a track on level 256
        // is not descended into. This also bounds the recursion on the native stack.
        if (depth >= SequenceAsset::kMaxDepth)
        {
            faulted = true;
            return;
        }
        scripting::Array* children = track->GetChildTracks();
        const std::size_t count = scripting::ArrayLength(children);
        // Holds just the children Take accepted, so the second loop does not descend into a repeat
        // that is being walked already.
        std::vector<SequenceTrack*> taken;
        taken.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (SequenceTrack* child = scripting::ArrayData<SequenceTrack*>(children)[i];
                child != nullptr && Take(child))
                taken.push_back(child);
        for (SequenceTrack* child : taken)
            Children(child, depth + 1);
    }
};
} // namespace

// ---- SequenceFrameConfig ----

SequenceFrameConfig* SequenceFrameConfig::New()
{
    auto* config = static_cast<SequenceFrameConfig*>(scripting::ObjectNew(ManagedClass()));
    if (config == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    // Starts a new configuration inside the range that set_frameRate enforces.
    config->m_FrameRate = kDefaultFrameRate;
    return config;
}

#define SCRIPTING_MEMBERS_DEFINE SequenceFrameConfig
#include "Managed/RazezAraruz.Timeline/SequenceFrameConfig.members.inc"
float SequenceFrameConfig::get_frameRate()
{
    return m_FrameRate;
}
void SequenceFrameConfig::set_frameRate(float value)
{
    // NaN fails both comparisons inside clamp and would come through unchanged, hence its own
    // test. Infinity does clamp, to 1000, and a rate of 0 or below becomes 1e-6, so the stored
    // rate stays above zero.
    m_FrameRate = std::isnan(value) ? kDefaultFrameRate : std::clamp(value, kMinFrameRate, kMaxFrameRate);
}

// ---- caches ----

void SequenceAsset::Construct()
{
    ScriptableObject::Construct();
    m_Tracks = scripting::List<ScriptableObject*>::New();
    m_FrameConfig = SequenceFrameConfig::New();
}

// The three go together because each is built from the one before; clearing the root cache alone
// would leave the other two describing the old hierarchy. Nothing is rebuilt here, so several
// edits in a row cost one rebuild.
void SequenceAsset::Invalidate()
{
    m_RootTrackCache = nullptr;
    m_AllTracksCache = nullptr;
    m_OutputTrackCache = nullptr;
}

// Fills whichever caches are null. A rebuild makes new lists instead of emptying the old ones, so
// a list handed out earlier does not follow later edits.
void SequenceAsset::UpdateCaches()
{
    if (m_RootTrackCache == nullptr)
    {
        TrackList* roots = TrackList::New();
        // Entries that are not tracks are skipped, so an index into the root cache can differ from
        // one into m_Tracks. With stored entries track, other, track, GetRootTrack(1) gives the
        // third.
        if (m_Tracks != nullptr)
            for (std::int32_t i = 0; i < m_Tracks->GetCount(); ++i)
                if (SequenceTrack* track = AsTrack(m_Tracks->Data()[i]))
                    roots->Add(track);
        m_RootTrackCache = roots;
    }
    if (m_AllTracksCache == nullptr)
    {
        Flattener flat{TrackList::New(m_Tracks != nullptr ? 2 * m_Tracks->GetCount() : 0), {}};
        std::vector<SequenceTrack*> roots;
        // Roots go through Take as well, and all of them before any is descended into. A root that
        // is also stored as some track's child is therefore listed once, at its place among the
        // roots.
        for (std::int32_t i = 0; i < m_RootTrackCache->GetCount(); ++i)
            if (flat.Take(m_RootTrackCache->Data()[i]))
                roots.push_back(m_RootTrackCache->Data()[i]);
        for (SequenceTrack* root : roots)
            flat.Children(root, 1);
        if (flat.faulted)
            Debug::LogError(scripting::StringNew(("The sequence '" + NameOf(this) +
                                                  "' holds a track twice or deeper than 256 levels; "
                                                  "those tracks are left out.")
                                                     .c_str()));
        m_AllTracksCache = flat.out;
    }
    if (m_OutputTrackCache == nullptr)
    {
        std::vector<SequenceTrack*> outputs;
        for (std::int32_t i = 0; i < m_AllTracksCache->GetCount(); ++i)
        {
            SequenceTrack* track = m_AllTracksCache->Data()[i];
            // Neither groups nor subtracks produce outputs. The class is compared exactly, so a
            // class derived from GroupSequenceTrack does not count as a group here.
            if (track != nullptr && scripting::ObjectGetClass(track) != GroupSequenceTrack::ManagedClass() &&
                !track->get_isSubTrack())
                outputs.push_back(track);
        }
        // A managed array has a fixed length, so the matches were collected in a vector first and
        // the array is made to size.
        scripting::Array* array = scripting::ArrayNew(SequenceTrack::ManagedClass(),
                                                      static_cast<std::intptr_t>(outputs.size()), nullptr);
        std::copy(outputs.begin(), outputs.end(), scripting::ArrayData<SequenceTrack*>(array));
        m_OutputTrackCache = array;
    }
}

// ---- queries ----

double SequenceAsset::DurationBody()
{
    // Fixed mode touches neither the tracks nor the caches.
    if (m_DurationMode == SequenceDurationMode::Fixed)
        return m_FixedDuration;
    UpdateCaches();
    // Collects the latest end over the unmuted tracks of the whole hierarchy, child tracks
    // included, and compares in whole ticks rather than in doubles.
    TickTime longest;
    for (std::int32_t i = 0; i < m_AllTracksCache->GetCount(); ++i)
    {
        SequenceTrack* track = m_AllTracksCache->Data()[i];
        if (!track->get_muted())
            longest = TickTime::Max(longest, TickTime(track->get_end()));
    }
    // The result lies one tick before the latest end, so a director standing at the duration is
    // still inside the last clip. With no positive end the step back is skipped, which keeps the
    // duration at 0 instead of below it.
    return longest.m_Ticks > 0 ? longest.OneTickBefore().ToSeconds() : 0.0;
}

#define SCRIPTING_MEMBERS_DEFINE SequenceAsset
#include "Managed/RazezAraruz.Timeline/SequenceAsset.members.inc"
RazezAraruz::Timeline::SequenceDurationMode SequenceAsset::get_durationMode()
{
    return m_DurationMode;
}
void SequenceAsset::set_durationMode(SequenceDurationMode mode)
{
    m_DurationMode = mode;
}
double SequenceAsset::get_fixedDuration()
{
    // Reports the tick before the stored time and leaves the stored value alone; a stored time
    // that comes to no positive tick reads as 0.
    const TickTime fixed(m_FixedDuration);
    return fixed.m_Ticks > 0 ? fixed.OneTickBefore().ToSeconds() : 0.0;
}

void SequenceAsset::set_fixedDuration(double value)
{
    // A stored time must fit the tick range when it is read back.
    std::int64_t ticks = 0;
    // Only the success flag matters, the tick count is dropped. A value that fits no tick keeps
    // the previous duration, and a negative one that does fit is stored as 0.
    m_FixedDuration = TickTime::TryNearestTick(value, ticks) ? std::max(0.0, value) : m_FixedDuration;
}

SequenceFrameConfig* SequenceAsset::get_frameConfig()
{
    // Creates the configuration on demand and keeps it, so later calls return the same object.
    if (m_FrameConfig == nullptr)
        m_FrameConfig = SequenceFrameConfig::New();
    return m_FrameConfig;
}

std::int32_t SequenceAsset::get_rootTrackCount()
{
    UpdateCaches();
    return m_RootTrackCache->GetCount();
}

SequenceTrack* SequenceAsset::GetRootTrack(std::int32_t index)
{
    UpdateCaches();
    return m_RootTrackCache->GetItem(index);
}

scripting::List<SequenceTrack*>* SequenceAsset::GetRootTracks()
{
    UpdateCaches();
    // The cached list itself, not a copy: a caller that changed it would change what later queries
    // see until the next Invalidate.
    return m_RootTrackCache;
}

std::int32_t SequenceAsset::get_outputTrackCount()
{
    UpdateCaches();
    return static_cast<std::int32_t>(scripting::ArrayLength(m_OutputTrackCache));
}

SequenceTrack* SequenceAsset::GetOutputTrack(std::int32_t index)
{
    UpdateCaches();
    // ArrayData gives a bare pointer that checks nothing, so the managed exception for a bad index
    // has to be raised by hand before it is used.
    if (index < 0 || static_cast<std::size_t>(index) >= scripting::ArrayLength(m_OutputTrackCache))
        scripting::RaiseByName(scripting::CorlibImage(), "System", "IndexOutOfRangeException",
                               "Index was outside the bounds of the array.");
    return scripting::ArrayData<SequenceTrack*>(m_OutputTrackCache)[index];
}

scripting::Array* SequenceAsset::GetOutputTracks()
{
    UpdateCaches();
    return m_OutputTrackCache;
}

void SequenceAsset::GatherProperties(scripting::Object* director, IPropertyCollector* collector)
{
    if (collector == nullptr)
        scripting::RaiseArgumentNull("collector");
    // Asks the output tracks only, so groups and subtracks are not visited from here.
    scripting::Array* outputs = GetOutputTracks();
    for (std::size_t i = 0; i < scripting::ArrayLength(outputs); ++i)
        if (SequenceTrack* track = scripting::ArrayData<SequenceTrack*>(outputs)[i])
            track->GatherProperties(director, collector);
}

scripting::List<SequenceTrack*>* SequenceAsset::get_allTracks()
{
    UpdateCaches();
    return m_AllTracksCache;
}

ClipFeatures SequenceAsset::get_clipFeatures()
{
    UpdateCaches();
    // Starts with every bit set and intersects, so a feature survives only if each clip on the
    // root tracks has it. One clip with Blending (16) and one with Blending and ClipIn (20) leave
    // 16; with no clips the result stays All.
    auto features = static_cast<std::int32_t>(ClipFeatures::All);
    for (std::int32_t i = 0; i < m_RootTrackCache->GetCount(); ++i)
    {
        scripting::Array* clips = m_RootTrackCache->Data()[i]->GetClips();
        for (std::size_t c = 0; c < scripting::ArrayLength(clips); ++c)
            if (SequenceClip* clip = scripting::ArrayData<SequenceClip*>(clips)[c])
                features &= static_cast<std::int32_t>(clip->get_clipFeatures());
    }
    return static_cast<ClipFeatures>(features);
}

scripting::Array* SequenceAsset::OutputsBody()
{
    UpdateCaches();
    // Collects the bindings in output track order, since the total is not known until each track
    // has answered.
    std::vector<PlayableBinding> bindings;
    for (std::size_t i = 0; i < scripting::ArrayLength(m_OutputTrackCache); ++i)
    {
        scripting::Array* own = scripting::ArrayData<SequenceTrack*>(m_OutputTrackCache)[i]->get_outputs();
        for (std::size_t b = 0; b < scripting::ArrayLength(own); ++b)
            bindings.push_back(scripting::ArrayData<PlayableBinding>(own)[b]);
    }
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<PlayableBinding>::Get(),
                                                  static_cast<std::intptr_t>(bindings.size()), nullptr);
    std::copy(bindings.begin(), bindings.end(), scripting::ArrayData<PlayableBinding>(array));
    return array;
}

std::int32_t SequenceAsset::NextId()
{
    // Stepped before use, so a counter of 0 gives its first id from 1. Mixing in the instance id
    // keeps equal counters in two assets from hashing the same input.
    ++m_NextId;
    return HashCombine(GetInstanceID(), m_NextId);
}

// ---- tracks and clips ----

void SequenceAsset::CheckNewTrack(scripting::ClassRecord* type, SequenceTrack* parent)
{
    // Both checks raise instead of returning a result. A null parent passes, since it stands for a
    // new root track.
    if (parent != nullptr && parent->get_sequenceAsset() != this)
        RaiseInvalidOperation("The parent track '" + NameOf(parent) + "' belongs to another sequence.");
    if (type == nullptr || !scripting::ClassHasParent(type, SequenceTrack::ManagedClass()))
        RaiseInvalidOperation(std::string("The type ") +
                              (type != nullptr ? scripting::ClassGetName(type) : "<null>") +
                              " is not a track type.");
}

// Runs every check and settles the name before AllocateTrack makes and links the object, so a
// refused request raises with the hierarchy unchanged.
SequenceTrack* SequenceAsset::CreateTrack(scripting::SystemType* type, SequenceTrack* parent,
                                          scripting::String* name)
{
    scripting::ClassRecord* klass = scripting::SystemTypeGetClassUnchecked(type);
    CheckNewTrack(klass, parent);
    if (parent != nullptr && !ChildTrackRules::IsValidParent(parent, type))
        RaiseInvalidOperation(std::string("A track of type ") + scripting::ClassGetName(klass) +
                              " cannot be a child of a track of type " +
                              scripting::ClassGetName(scripting::ObjectGetClass(parent)) + ".");
    // The cast gives both branches one type, as neither of the two pointer types converts to the
    // other.
    RazezAraruz::Object* owner = parent != nullptr ? static_cast<RazezAraruz::Object*>(parent) : this;
    if (name == nullptr || scripting::StringLength(name) == 0)
        name = scripting::StringNew(scripting::ClassGetName(klass));
    // The name has to be unique among the future siblings only. It is worked out before the track
    // joins their list, where it would otherwise meet itself.
    scripting::String* unique =
        parent != nullptr ? UniqueNames::Make(parent->m_Children, name) : UniqueNames::Make(m_Tracks, name);
    SequenceTrack* track = AllocateTrack(klass, parent, unique);
    if (track != nullptr)
    {
        track->set_name(unique);
        UniqueNames::SaveInto(track, owner);
    }
    return track;
}

SequenceTrack* SequenceAsset::AllocateTrack(scripting::ClassRecord* type, SequenceTrack* parent,
                                            scripting::String* name)
{
    CheckNewTrack(type, parent);
    auto* track = AsTrack(ScriptableObject::CreateInstance(scripting::ClassGetSystemType(type)));
    if (track == nullptr)
        return nullptr;
    // Named before it is linked, so the list it joins receives a track that already carries its
    // name.
    track->set_name(name);
    if (parent != nullptr)
        parent->AddChild(track);
    else
        AddTrackInternal(track);
    return track;
}

void SequenceAsset::AddTrackInternal(SequenceTrack* track)
{
    if (m_Tracks == nullptr)
        m_Tracks = scripting::List<ScriptableObject*>::New();
    m_Tracks->Add(track);
    // The asset itself is the parent of a root track. RemoveTrack depends on this, because AsTrack
    // turns such a parent into null.
    track->set_parent(this);
    Invalidate();
}

// Serves roots and children alike: a child is not found in the root list, and a root has no parent
// track to be taken from.
void SequenceAsset::RemoveTrack(SequenceTrack* track)
{
    if (m_Tracks != nullptr)
        m_Tracks->Remove(track);
    Invalidate();
    if (SequenceTrack* parent = AsTrack(track->m_Parent))
        parent->RemoveChild(track);
}

bool SequenceAsset::DeleteClip(SequenceClip* clip)
{
    if (clip == nullptr || clip->m_ParentTrack == nullptr)
        return false;
    SequenceTrack* track = clip->m_ParentTrack;
    if (track->get_sequenceAsset() != this)
    {
        Debug::LogError(scripting::StringNew(("The clip's track does not belong to the sequence '" +
                                              NameOf(this) + "'; the clip is not deleted.")
                                                 .c_str()));
        return false;
    }
    // The reference is cleared after the destroy, because the clip object can outlive this call in
    // a caller's hands.
    DestroyIfAlive(reinterpret_cast<RazezAraruz::Object*>(clip->m_AnimatedParameters));
    clip->m_AnimatedParameters = nullptr;
    // The animation is reached through the asset, so it has to go first. When m_Recordable is not
    // set, the animation is left alone and only the asset is destroyed.
    if (clip->m_Asset != nullptr)
    {
        // The recorded animation goes with its clip.
        if (auto* animation = static_cast<AnimationClipAsset*>(
                scripting::ObjectIsInstance(clip->m_Asset, AnimationClipAsset::ManagedClass()));
            animation != nullptr && clip->m_Recordable)
            DestroyIfAlive(reinterpret_cast<RazezAraruz::Object*>(animation->m_Clip));
        DestroyIfAlive(clip->m_Asset);
    }
    track->RemoveClip(clip);
    // Removing a clip changes the gaps its neighbours extrapolate into. The times are worked out
    // after the removal, or the deleted clip would still count.
    track->UpdateExtrapolationTimes();
    return true;
}

bool SequenceAsset::DeleteTrack(SequenceTrack* track)
{
    std::vector<const void*> met;
    return DeleteTrackAt(track, 0, met);
}

// Deletes the children first, then the clips, then the track. False means this track was left
// untouched; the results for children are ignored, so a refused child does not stop its parent's
// deletion.
bool SequenceAsset::DeleteTrackAt(SequenceTrack* track, std::int32_t depth, std::vector<const void*>& met)
{
    // A stored child list may lead back to a track being deleted.
    if (track == nullptr || depth >= kMaxDepth || std::find(met.begin(), met.end(), track) != met.end() ||
        track->get_sequenceAsset() != this)
        return false;
    // Recorded before the children are visited, so that a child list leading back here ends at the
    // check above.
    met.push_back(track);
    scripting::Array* children = track->GetChildTracks();
    // A copy, because deleting a child runs RemoveTrack, which takes it out of the very list this
    // loop would be reading.
    std::vector<SequenceTrack*> doomed(scripting::ArrayData<SequenceTrack*>(children),
                                       scripting::ArrayData<SequenceTrack*>(children) +
                                           scripting::ArrayLength(children));
    for (SequenceTrack* child : doomed)
        DeleteTrackAt(child, depth + 1, met);
    scripting::Array* clips = track->GetClips();
    // Copied for the same reason: DeleteClip removes each clip from this track.
    std::vector<SequenceClip*> clipsCopy(scripting::ArrayData<SequenceClip*>(clips),
                                         scripting::ArrayData<SequenceClip*>(clips) +
                                             scripting::ArrayLength(clips));
    if (scripting::ObjectIsInstance(track, AnimationSequenceTrack::ManagedClass()) != nullptr)
        DestroyIfAlive(reinterpret_cast<RazezAraruz::Object*>(track->m_TrackAnimation));
    for (SequenceClip* clip : clipsCopy)
        DeleteClip(clip);
    // Unlinked only now, since DeleteClip refuses clips whose track does not belong to this
    // sequence.
    RemoveTrack(track);
    DestroyIfAlive(track);
    return true;
}

// ---- graph ----

Playable SequenceAsset::CreatePlayableBody(PlayableGraph graph, GameObject* owner)
{
    // Read before SequencePlayer::Create adds to the graph. A graph that already holds playables
    // gets no outputs from this sequence.
    const bool createOutputs = graph.GetPlayableCount() == 0;
    UpdateCaches();
    // The player gets its own list, so the cached array is not handed on to it.
    TrackList* tracks = TrackList::New(static_cast<std::int32_t>(scripting::ArrayLength(m_OutputTrackCache)));
    for (std::size_t i = 0; i < scripting::ArrayLength(m_OutputTrackCache); ++i)
        tracks->Add(scripting::ArrayData<SequenceTrack*>(m_OutputTrackCache)[i]);
    Playables::ScriptPlayable<SequencePlayer> root =
        SequencePlayer::Create(graph, tracks, owner, false, createOutputs);
    return root.GetHandle().IsValid() ? Playable{root.GetHandle()} : Playable::Null;
}

// ---- load and serialization ----

void SequenceAsset::OnEnable()
{
    if (m_Tracks == nullptr)
        m_Tracks = scripting::List<ScriptableObject*>::New();
    // Points the root tracks back at this asset; entries that are not tracks are passed over.
    for (std::int32_t i = m_Tracks->GetCount() - 1; i >= 0; --i)
        if (SequenceTrack* track = AsTrack(m_Tracks->Data()[i]))
            track->set_parent(this);
}

void SequenceAsset::OnValidate()
{
    // The object expression is evaluated before the argument (guaranteed since C++17), so
    // m_FrameConfig exists by the time its rate is read. Sending the rate through its own setter
    // forces it into range.
    get_frameConfig()->set_frameRate(m_FrameConfig->m_FrameRate);
}

void SequenceAsset::OnAfterDeserialize()
{
    if (m_Tracks != nullptr && m_Tracks->GetCount() > SequenceTrack::kMaxStoredEntries)
    {
        Debug::LogError(scripting::StringNew(
            ("The sequence '" + NameOf(this) + "' holds more than 65536 root tracks; the rest are dropped.")
                .c_str()));
        // Dropping from the end keeps the first 65536 entries in their order.
        while (m_Tracks->GetCount() > SequenceTrack::kMaxStoredEntries)
            m_Tracks->RemoveAt(m_Tracks->GetCount() - 1);
    }
    // A missing configuration is not created here; get_frameConfig does that on first use.
    if (m_FrameConfig != nullptr)
        m_FrameConfig->set_frameRate(m_FrameConfig->m_FrameRate);
    // Caches built before the load would still list the earlier tracks.
    Invalidate();
}
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;
using RazezAraruz::Timeline::SequenceAsset;
using RazezAraruz::Timeline::SequenceFrameConfig;

SCRIPTING_VALUE_TYPE(RazezAraruz::Timeline::SequenceDurationMode, kTimelineNamespace, "SequenceDurationMode",
                     kTimelineFileName)
{
    // These numbers must equal those of the C++ enum.
    builder.Value("FromClips", 0);
    builder.Value("Fixed", 1);
}

SCRIPTING_CLASS(RazezAraruz::Timeline::SequenceFrameConfig, kTimelineNamespace, "SequenceFrameConfig",
                kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/SequenceFrameConfig.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::SequenceAsset, kTimelineNamespace, "SequenceAsset", kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::SequenceAsset;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/SequenceAsset.members.inc"
}
