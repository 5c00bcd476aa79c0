// SequenceTrack and its helpers on engine-backed objects: extrapolation gaps, new clip placement, the
// fingerprinted time range, outputs, the child hierarchy (a stored loop included), child rules,
// clip creation and compilation into a mixer with runtime items, the script and group kinds and the
// legacy behaviour asset.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/AudioSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/ChildTrackRules.h"
#include "Managed/RazezAraruz.Timeline/ControlSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/LegacyScriptBehaviourAsset.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTestAssets.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "Managed/RazezAraruz.Timeline/UniqueNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/LogCapture.h"

using RazezAraruz::Playables::PlayableAssetVirtuals;

namespace timelinetests
{
#define SCRIPTING_MEMBERS_DEFINE PlayingAsset
#include "Managed/RazezAraruz.Timeline/Tests/PlayingAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BlendAsset
#include "Managed/RazezAraruz.Timeline/Tests/BlendAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MarkerTrack
#include "Managed/RazezAraruz.Timeline/Tests/MarkerTrack.members.inc"
} // namespace timelinetests

SCRIPTING_CLASS(timelinetests::PlayingAsset, "TimelineTests", "PlayingAsset",
                enginetests::kExportTestAssembly)
{
    // With this interface a PlayingAsset can declare extrapolation, which the gap tests need:
    // their modes are set through the setters, and those store None without the feature.
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/PlayingAsset.members.inc"
}
// BlendAsset registers no feature interface, so a clip on it can only blend. The tests use it
// where extrapolation must be missing or where the clip kind must be wrong.
SCRIPTING_CLASS(timelinetests::BlendAsset, "TimelineTests", "BlendAsset", enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/BlendAsset.members.inc"
} SCRIPTING_CLASS(timelinetests::PlayingTrack, "TimelineTests", "PlayingTrack",
                  enginetests::kExportTestAssembly)
{
    using namespace RazezAraruz::Timeline;
    // These three declarations drive many tests below. The clip kind makes the track refuse other
    // assets, the binding kind appears in its outputs, and the child kind allows PlayingTrack
    // children one level deep. The false is the auto-create flag, which default clips do not need.
    builder.Attribute<ClipKindAttribute>(timelinetests::PlayingAsset::ManagedClass(), false);
    builder.Attribute<BindingKindAttribute>(RazezAraruz::GameObject::ManagedClass());
    builder.Attribute<ChildTracksAttribute>(timelinetests::PlayingTrack::ManagedClass(), 1);
}
// BareTrack declares nothing: no clip kind, no binding and no child kind. It shows what a track
// does when each of these lookups finds no attribute.
SCRIPTING_CLASS(timelinetests::BareTrack, "TimelineTests", "BareTrack", enginetests::kExportTestAssembly) {}

namespace timelinetests
{
// Counts the clip playables a track reports to its hook.
struct HookCounter : scripting::Object
{
    SCRIPTING_OBJECT(HookCounter, scripting::Object)
    static inline int s_Calls = 0;
    // The counters are static and outlive a test, so the hook test resets the call count before
    // each compilation it measures at zero.
    static inline double s_LastDuration = 0.0;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/HookCounter.members.inc"
};
void HookCounter::OnClip(RazezAraruz::Timeline::SequenceClip* clip, RazezAraruz::GameObject*,
                         RazezAraruz::Playables::Playable playable)
{
    ++s_Calls;
    // The clip's duration is recorded only if both the clip and its playable are usable. Otherwise
    // -1 is stored, a value no clip in the test has, so an expected duration proves both
    // arguments.
    s_LastDuration = clip != nullptr && playable.GetHandle().IsValid() ? clip->m_Duration : -1.0;
}
#define SCRIPTING_MEMBERS_DEFINE HookCounter
#include "Managed/RazezAraruz.Timeline/Tests/HookCounter.members.inc"
} // namespace timelinetests
SCRIPTING_CLASS(timelinetests::HookCounter, "TimelineTests", "HookCounter", enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/HookCounter.members.inc"
} SCRIPTING_CLASS(timelinetests::MarkerTrack, "TimelineTests", "MarkerTrack",
                  enginetests::kExportTestAssembly)
{
    // Registering the interface lets the track's markers take part in its time range and item key.
    builder.Implements<RazezAraruz::Timeline::IMarkerSource>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/Tests/MarkerTrack.members.inc"
}

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableBinding;
using timelinetests::BareTrack;
using timelinetests::BlendAsset;
using timelinetests::MarkerTrack;
using timelinetests::PlayingAsset;
using timelinetests::PlayingTrack;

// These initialisers run before the first test, so the assembly and the fixture metadata are
// requested in time. The results are not read, hence the attribute.
[[maybe_unused]] const bool g_TimelineLoaded = AddTestAssembly(kTimelineFileName);
[[maybe_unused]] const bool g_FixturesDescribed = AddMetadataWarmUp(kExportTestAssembly);

constexpr double kInf = std::numeric_limits<double>::infinity();

class SequenceTrackTest : public TimelineEngineTest
{
protected:
    static scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
    {
        return scripting::ClassGetSystemType(klass);
    }
    static std::vector<SequenceTrack*> Children(SequenceTrack* track)
    {
        // The managed array is copied into a vector so that a whole child list can be compared
        // with an expected one, pointer by pointer and in order.
        scripting::Array* array = track->GetChildTracks();
        SequenceTrack** data = scripting::ArrayData<SequenceTrack*>(array);
        return {data, data + scripting::ArrayLength(array)};
    }
};

// Clip a is the one that starts first and clip b the second. aPost is the input mode of a, and the
// last three fields are the extrapolation times expected after the track has worked them out.
struct GapCase
{
    const char* what;
    double aStart, aDuration, bStart, bDuration;
    ExtrapolationMode aPost;
    double aPostTime, bPreTime, aPreTime;
};

TEST_F(SequenceTrackTest, ExtrapolationGapsBetweenClips)
{
    // In the first row the gap runs from 2 to 3, and both neighbours get its length of 1. If the
    // first clip holds, it takes the gap alone and the second gets 0. Overlapping or touching
    // clips leave no gap. The first clip's pre time reaches back to time 0, so a start of 1 gives
    // 1.
    const GapCase cases[] = {
        {"gap, no hold", 0, 2, 3, 2, ExtrapolationMode::None, 1.0, 1.0, 0.0},
        {"gap, the first holds", 0, 2, 3, 2, ExtrapolationMode::Hold, 1.0, 0.0, 0.0},
        {"overlap", 0, 2, 1.5, 2.5, ExtrapolationMode::None, 0.0, 0.0, 0.0},
        {"late first clip", 1, 1, 2.5, 1, ExtrapolationMode::None, 0.5, 0.5, 1.0},
        {"touching", 0, 2, 2, 1, ExtrapolationMode::None, 0.0, 0.0, 0.0},
    };
    for (const GapCase& c : cases)
    {
        auto* track = Make<PlayingTrack>("gaps");
        // Added in reverse start order: the gaps come from the sorted copy.
        SequenceClip* b = AddClip(track, c.bStart, c.bDuration);
        SequenceClip* a = AddClip(track, c.aStart, c.aDuration);
        // The mode is set before the range is read, because reading get_end is what makes the
        // track compute the extrapolation times checked below.
        a->set_postExtrapolationMode(c.aPost);
        (void)track->get_end();
        EXPECT_DOUBLE_EQ(a->m_PostExtrapolationTime, c.aPostTime) << c.what;
        EXPECT_DOUBLE_EQ(b->m_PreExtrapolationTime, c.bPreTime) << c.what;
        EXPECT_DOUBLE_EQ(a->m_PreExtrapolationTime, c.aPreTime) << c.what;
        EXPECT_EQ(b->m_PostExtrapolationTime, kInf) << c.what << ": nothing bounds the last clip";
    }
}

TEST_F(SequenceTrackTest, ALoneClipExtrapolatesToItsStartAndWithoutEnd)
{
    auto* track = Make<PlayingTrack>("alone");
    SequenceClip* clip = AddClip(track, 4, 1);
    clip->set_postExtrapolationMode(ExtrapolationMode::Hold);
    clip->set_preExtrapolationMode(ExtrapolationMode::Hold);
    // Holding on both sides does not widen the track's own range: it stays 4 to 5, the clip's
    // plain start and end.
    EXPECT_DOUBLE_EQ(track->get_end(), 5.0);
    EXPECT_DOUBLE_EQ(track->get_start(), 4.0);
    EXPECT_DOUBLE_EQ(clip->m_PreExtrapolationTime, 4.0);
    EXPECT_EQ(clip->m_PostExtrapolationTime, kInf);
    // The stored post time is infinite, but the span counts it as the maximum time value, so the
    // sum stays finite.
    EXPECT_DOUBLE_EQ(clip->get_extrapolatedDuration(), 1.0 + 4.0 + SequenceClip::kMaxTimeValue);
}

TEST_F(SequenceTrackTest, AFirstClipWithoutExtrapolationKeepsStoredTimes)
{
    auto* track = Make<BareTrack>("blend");
    SequenceClip* first = SequenceClip::New(track);
    // A BlendAsset cannot extrapolate, and this clip starts first, which is the condition under
    // test.
    first->m_Asset = Make<BlendAsset>();
    first->m_Start = 0;
    first->m_Duration = 2;
    // The stored numbers are chosen to differ from computed ones. A gap from 2 to 5 would give
    // this clip a post time of 3 and a pre time of 0, so 7 and 8 surviving shows that nothing was
    // written.
    first->m_PreExtrapolationTime = 7;
    first->m_PostExtrapolationTime = 8;
    SequenceClip* second = AddClip(track, 5, 1);
    second->m_PreExtrapolationTime = 9;
    (void)track->get_duration();
    EXPECT_EQ(first->m_PreExtrapolationTime, 7);
    EXPECT_EQ(first->m_PostExtrapolationTime, 8);
    // The second clip keeps its value as well: a first clip without extrapolation stops the
    // computation for the later clips, not just for itself.
    EXPECT_EQ(second->m_PreExtrapolationTime, 9);
}

TEST_F(SequenceTrackTest, NewClipsFollowTheLastEnd)
{
    auto* track = Make<PlayingTrack>("placed");
    AddClip(track, 0, 5);
    // This clip ends at 2 + 7 = 9, the latest end on the track, and that is where the new clip
    // must start.
    AddClip(track, 2, 7);
    SequenceClip* made = track->CreateClip<PlayingAsset>();
    ASSERT_NE(made, nullptr);
    // The track made this asset, not the fixture's Make, so the test registers it for destruction
    // itself.
    DestroyAtTearDown(made->m_Asset->GetInstanceID());
    EXPECT_DOUBLE_EQ(made->m_Start, 9.0);
    EXPECT_DOUBLE_EQ(made->m_Duration, 5.0);
    EXPECT_EQ(made->m_ParentTrack, track);
    EXPECT_EQ(scripting::ArrayLength(track->GetClips()), 3u);
    // Named after the asset, which is named after its type and hidden under the track.
    EXPECT_EQ(Text(made->m_DisplayName), "PlayingAsset");
    EXPECT_EQ(static_cast<int>(made->m_Asset->get_hideFlags()), 1);

    // An infinite duration counts as the default 5 s; an asset duration in range is taken.
    auto* open = Make<PlayingTrack>("open");
    SequenceClip* endless = AddClip(open, 1, 1);
    // The field is written directly because set_duration refuses an infinite value. The new clip
    // then starts at 1 + 5 = 6.
    endless->m_Duration = kInf;
    auto* asset = Make<PlayingAsset>("Two seconds");
    asset->m_Length = 2.0;
    SequenceClip* fromAsset = open->CreateClipFromPlayableAsset(asset);
    EXPECT_DOUBLE_EQ(fromAsset->m_Start, 6.0);
    EXPECT_DOUBLE_EQ(fromAsset->m_Duration, 2.0);
    EXPECT_EQ(Text(fromAsset->m_DisplayName), "Two seconds");
    // Each of these falls outside the accepted range for an asset's duration: too short, above the
    // one million limit, or infinite. The clip gets the default 5 and the creation still succeeds.
    for (double tooShortOrLong : {0.001, 2e6, kInf})
    {
        asset->m_Length = tooShortOrLong;
        EXPECT_DOUBLE_EQ(open->CreateClipFromPlayableAsset(asset)->m_Duration, 5.0) << tooShortOrLong;
    }
}

TEST_F(SequenceTrackTest, TheRangeFollowsTheFingerprint)
{
    auto* track = Make<PlayingTrack>("range");
    SequenceClip* clip = AddClip(track, 1, 2);
    EXPECT_DOUBLE_EQ(track->get_end(), 3.0);
    // No Invalidate follows this change. The next get_end has to notice the new duration by itself
    // and move the end from 3 to 1 + 4 = 5 instead of returning the range it had.
    clip->set_duration(4.0);
    EXPECT_DOUBLE_EQ(track->get_end(), 5.0);
    EXPECT_DOUBLE_EQ(track->get_duration(), 4.0);
    // The track's own animation enters the fingerprint too: an unchanged one keeps the range.
    EXPECT_DOUBLE_EQ(track->get_start(), 1.0);

    // Markers extend the range; each marker counts 65536 in the item key.
    auto* marked = Make<MarkerTrack>("marked");
    marked->m_Markers = scripting::ArrayNew(SequenceMarker::ManagedClass(), 2, nullptr);
    scripting::ArrayData<SequenceMarker*>(marked->m_Markers)[0] = SequenceMarker::New(marked, 3.0);
    // The second marker has no parent track but still counts, and at 8 it decides the duration.
    scripting::ArrayData<SequenceMarker*>(marked->m_Markers)[1] = SequenceMarker::New(nullptr, 8.0);
    EXPECT_DOUBLE_EQ(marked->get_duration(), 8.0);
    AddClip(marked, 1, 1);
    // One clip and two markers give 1 + 131072 = 131073. The weight keeps clips and markers apart,
    // so this key differs from that of three clips.
    EXPECT_EQ(marked->ItemCountKey(), 1 + 2 * 65536);
    // The clip now sets the start to 1. Before it was added, markers alone gave a duration equal
    // to the latest marker's time.
    EXPECT_DOUBLE_EQ(marked->get_start(), 1.0);
    EXPECT_DOUBLE_EQ(marked->get_end(), 9.0) << "start 1 plus the latest marker's 8 s";
}

TEST_F(SequenceTrackTest, OutputsNameTheDeclaredBinding)
{
    auto* bare = Make<BareTrack>("Bare");
    scripting::Array* outputs = bare->get_outputs();
    ASSERT_EQ(scripting::ArrayLength(outputs), 1u);
    PlayableBinding binding = scripting::ArrayData<PlayableBinding>(outputs)[0];
    EXPECT_EQ(Text(binding.m_Name), "Bare");
    EXPECT_EQ(binding.m_SourceObject, bare);
    // A track without a binding declaration still has one output, carrying its name and itself as
    // the source, but with a null binding type.
    EXPECT_EQ(binding.m_SourceBindingType, nullptr);

    auto* playing = Make<PlayingTrack>("Playing");
    // The outputs are requested twice, so an answer remembered from the first call has to carry
    // the same binding type as a fresh lookup.
    for (int twice = 0; twice < 2; ++twice)
    {
        scripting::Array* bound = playing->get_outputs();
        ASSERT_EQ(scripting::ArrayLength(bound), 1u);
        EXPECT_EQ(scripting::ArrayData<PlayableBinding>(bound)[0].m_SourceBindingType,
                  TypeOf(RazezAraruz::GameObject::ManagedClass()));
    }
    // A group offers no outputs at all, unlike the bare track with its single untyped one, and it
    // is not compiled itself.
    EXPECT_EQ(scripting::ArrayLength(Make<GroupSequenceTrack>("Group")->get_outputs()), 0u);
    EXPECT_FALSE(Make<GroupSequenceTrack>("Group")->IsCompilable());
}

TEST_F(SequenceTrackTest, ChildrenKeepTheirOrderAndParent)
{
    auto* parent = Make<GroupSequenceTrack>("Group");
    auto* a = Make<BareTrack>("A");
    auto* b = Make<BareTrack>("B");
    auto* c = Make<BareTrack>("C");
    parent->AddChild(a);
    // Adding null changes nothing, as the list compared below shows.
    parent->AddChild(nullptr);
    parent->AddChild(b);
    // C goes directly behind A, ahead of B, which was added earlier. Inserting also sets the new
    // child's parent.
    EXPECT_TRUE(parent->InsertChildAfter(c, a));
    EXPECT_FALSE(parent->InsertChildAfter(nullptr, a));
    EXPECT_EQ(Children(parent), (std::vector<SequenceTrack*>{a, c, b}));
    EXPECT_EQ(c->m_Parent, parent);
    // Entries that are no tracks stay in the stored list and out of the cache.
    parent->m_Children->Add(Make<PlayingAsset>());
    // The entry was added to the stored list directly, past AddChild, so the cached child array
    // has to be dropped before it can reflect the change. The list now has four entries, three of
    // them tracks.
    parent->Invalidate();
    EXPECT_EQ(Children(parent).size(), 3u);
    auto* d = Make<BareTrack>("D");
    EXPECT_TRUE(parent->InsertChildAfter(d, nullptr)) << "after no entry appends";
    EXPECT_EQ(Children(parent).back(), d);
    EXPECT_TRUE(parent->RemoveChild(c));
    // Removing clears the child's parent as well, which leaves no half link behind. A second
    // removal of the same track finds nothing and returns false.
    EXPECT_EQ(c->m_Parent, nullptr);
    EXPECT_FALSE(parent->RemoveChild(c));
    EXPECT_EQ(Children(parent), (std::vector<SequenceTrack*>{a, b, d}));
}

TEST_F(SequenceTrackTest, SubTracksLocksAndTheAsset)
{
    auto* root = Make<PlayingTrack>("Root");
    auto* sub = Make<PlayingTrack>("Sub");
    auto* other = Make<BareTrack>("Other");
    root->AddChild(sub);
    root->AddChild(other);
    // Being a child is not enough to be a sub-track. Sub is of the kind that Root declares for its
    // children, Other is not, and Root has no parent.
    EXPECT_TRUE(sub->get_isSubTrack());
    EXPECT_FALSE(other->get_isSubTrack());
    EXPECT_FALSE(root->get_isSubTrack());
    EXPECT_FALSE(sub->get_lockedInHierarchy());
    root->set_locked(true);
    // Only Root was locked, so the lock is found by walking up the parents. The value read for Sub
    // before the change was not kept.
    EXPECT_TRUE(sub->get_lockedInHierarchy());
    // The walk ends at Root, which belongs to no sequence asset, so the answer is null.
    EXPECT_EQ(sub->get_sequenceAsset(), nullptr);
}

TEST_F(SequenceTrackTest, ATrackThatIsItsOwnAncestorEndsEveryWalk)
{
    auto* a = Make<PlayingTrack>("LoopA");
    auto* b = Make<PlayingTrack>("LoopB");
    // The parent fields are written directly to close the loop, as stored data could contain it. A
    // walk that simply followed m_Parent would never end.
    a->m_Parent = b;
    b->m_Parent = a;
    LogCapture capture;
    EXPECT_EQ(a->get_sequenceAsset(), nullptr);
    EXPECT_FALSE(a->get_lockedInHierarchy());
    EXPECT_FALSE(ChildTrackRules::IsValidParent(a, TypeOf(PlayingTrack::ManagedClass())));
    // At least one message is required, not an exact number, since several walks run into the same
    // loop here.
    EXPECT_GE(capture.Count("its own ancestor"), 1u);
    EXPECT_NE(capture.Count("LoopA"), 0u);

    // A chain longer than the bound ends the same way.
    std::vector<SequenceTrack*> chain;
    // The chain has two tracks more than the bound, so the last one has kMaxHierarchyDepth + 1
    // ancestors, one too many for a walk to reach the top.
    for (int i = 0; i < SequenceTrack::kMaxHierarchyDepth + 2; ++i)
    {
        chain.push_back(Make<BareTrack>("Deep"));
        if (i > 0)
            chain[i]->m_Parent = chain[i - 1];
    }
    EXPECT_EQ(chain.back()->get_sequenceAsset(), nullptr);
    chain.back()->Invalidate(); // no asset to reach, no hang
}

TEST_F(SequenceTrackTest, StoredListsAreCutAtTheBound)
{
    auto* track = Make<GroupSequenceTrack>("Stored");
    track->m_Children = scripting::List<RazezAraruz::ScriptableObject*>::New();
    // The added slots are null, and there are three more than the bound allows. The real child
    // goes into slot 0, because the cut takes entries off the end.
    track->m_Children->AddSlots(SequenceTrack::kMaxStoredEntries + 3);
    auto* child = Make<BareTrack>("Kept");
    track->m_Children->SetItem(0, child);
    track->m_Clips = scripting::List<SequenceClip*>::New();
    track->m_Clips->AddSlots(SequenceTrack::kMaxStoredEntries + 1);
    LogCapture capture;
    track->OnAfterDeserialize();
    EXPECT_EQ(track->m_Children->GetCount(), SequenceTrack::kMaxStoredEntries);
    EXPECT_EQ(track->m_Clips->GetCount(), SequenceTrack::kMaxStoredEntries);
    // One message per list, children and clips, even though the children exceed the bound by three
    // entries.
    EXPECT_EQ(capture.Count("more than 65536"), 2u);
    // The other 65535 stored entries are null and stay out of the result.
    EXPECT_EQ(Children(track), (std::vector<SequenceTrack*>{child}));
    // Null stored clips are sorted last and skipped by every reader.
    track->m_Clips->SetItem(5, SequenceClip::New());
    track->SortClips();
    EXPECT_NE(scripting::ArrayData<SequenceClip*>(track->GetClips())[0], nullptr);
    // A new clip without timing contributes an end of 0, and the null entries around it do not
    // disturb the range.
    EXPECT_DOUBLE_EQ(track->get_end(), 0.0);
}

// Every stored field of the stored classes is marked for the serializer (private fields are stored
// only so), the clip is a serializable class, and a loaded track gives its clips, which come back
// without a parent, itself as their parent track.
TEST_F(SequenceTrackTest, StoredFieldsAreMarkedAndLoadedClipsFindTheirTrack)
{
    const struct
    {
        scripting::ClassRecord* klass;
        const char* field;
    } stored[] = {
        {SequenceAsset::ManagedClass(), "m_Tracks"},
        {SequenceAsset::ManagedClass(), "m_FixedDuration"},
        {SequenceAsset::ManagedClass(), "m_FrameConfig"},
        {SequenceAsset::ManagedClass(), "m_DurationMode"},
        {SequenceFrameConfig::ManagedClass(), "m_FrameRate"},
        {SequenceTrack::ManagedClass(), "m_Clips"},
        {SequenceTrack::ManagedClass(), "m_Children"},
        {SequenceTrack::ManagedClass(), "m_Parent"},
        {SequenceTrack::ManagedClass(), "m_TrackAnimation"},
        {SequenceClip::ManagedClass(), "m_Start"},
        {SequenceClip::ManagedClass(), "m_Duration"},
        {SequenceClip::ManagedClass(), "m_Asset"},
        {SequenceClip::ManagedClass(), "m_PostExtrapolationMode"},
        {AnimationClipAsset::ManagedClass(), "m_Clip"},
        {AnimationSequenceTrack::ManagedClass(), "m_OpenClipOffsetPosition"},
        {ActivationSequenceTrack::ManagedClass(), "m_PostPlayback"},
        {AudioClipAsset::ManagedClass(), "m_Clip"},
        {ControlClipAsset::ManagedClass(), "m_Duration"},
    };
    for (const auto& entry : stored)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(entry.klass, entry.field);
        // The lookup must succeed before the attribute check can use the field, so a renamed field
        // stops the test here and its name is reported.
        ASSERT_NE(field, nullptr) << entry.field;
        EXPECT_TRUE(scripting::FieldHasAttribute(field, RazezAraruz::SerializeField::ManagedClass()))
            << scripting::ClassGetName(entry.klass) << "." << entry.field;
    }
    // The runtime-only caches stay out.
    EXPECT_FALSE(scripting::FieldHasAttribute(
        scripting::ClassGetFieldFromName(SequenceTrack::ManagedClass(), "m_ClipsCache"),
        RazezAraruz::SerializeField::ManagedClass()));
    EXPECT_NE(scripting::ClassGetFlags(SequenceClip::ManagedClass()) & scripting::kTypeSerializable, 0u);

    auto* track = Make<PlayingTrack>("Loaded");
    track->m_Clips = scripting::List<SequenceClip*>::New();
    SequenceClip* first = SequenceClip::New();
    SequenceClip* second = SequenceClip::New();
    first->m_Duration = second->m_Duration = 1.0;
    second->m_Start = 2.0;
    track->m_Clips->Add(first);
    // The null between the two clips checks that assigning the parents skips empty entries and
    // still reaches the clip after them.
    track->m_Clips->Add(nullptr);
    track->m_Clips->Add(second);
    ASSERT_EQ(first->get_parentTrack(), nullptr);
    track->OnAfterDeserialize();
    EXPECT_EQ(first->get_parentTrack(), track);
    EXPECT_EQ(second->get_parentTrack(), track);
    // The clips stay where they were stored, once each.
    EXPECT_EQ(track->m_Clips->GetCount(), 3);
    // The second clip starts at 2 and lasts 1, which gives 3. The range works on loaded clips
    // without adding them again.
    EXPECT_DOUBLE_EQ(track->get_end(), 3.0);
}

struct ParentCase
{
    const char* what;
    int parent; // 0 none, 1 root playing track, 2 its sub-track, 3 group at depth 2, 4 bare track
    // The table stores a function, not a class record, so the class is looked up only when the
    // case runs.
    scripting::ClassRecord* (*child)();
    bool valid;
};

TEST_F(SequenceTrackTest, ChildTrackRules)
{
    auto* root = Make<PlayingTrack>("Root");
    auto* sub = Make<PlayingTrack>("Sub");
    root->AddChild(sub);
    auto* outer = Make<GroupSequenceTrack>("Outer");
    auto* inner = Make<GroupSequenceTrack>("Inner");
    outer->AddChild(inner);
    auto* bare = Make<BareTrack>("Bare");
    // The order must match the numbers used in ParentCase, because the parent field is an index
    // into this array.
    SequenceTrack* parents[] = {nullptr, root, sub, inner, bare};
    // PlayingTrack allows one level, so Root may take a PlayingTrack but Sub, already a child, may
    // not. Groups have no such limit, as the inner group shows. Without a parent any track type is
    // accepted, but an asset type is not a track.
    const ParentCase cases[] = {
        {"root takes any track", 0, &BareTrack::ManagedClass, true},
        {"no parent takes no asset", 0, &PlayingAsset::ManagedClass, false},
        {"a root playing track takes one level", 1, &PlayingTrack::ManagedClass, true},
        {"its sub-track takes none", 2, &PlayingTrack::ManagedClass, false},
        {"another kind is refused", 1, &BareTrack::ManagedClass, false},
        {"a group takes any kind at any depth", 3, &PlayingTrack::ManagedClass, true},
        {"a track without a declaration takes nothing", 4, &BareTrack::ManagedClass, false},
    };
    for (const ParentCase& c : cases)
        EXPECT_EQ(ChildTrackRules::IsValidParent(parents[c.parent], TypeOf(c.child())), c.valid) << c.what;
    // A null child type is refused even at the root, where any track type would be valid.
    EXPECT_FALSE(ChildTrackRules::IsValidParent(nullptr, nullptr));
}

TEST_F(SequenceTrackTest, SaveIntoFollowsTheOwnersFlags)
{
    struct Case
    {
        int owner, child, expected;
    } cases[] = {{0, 0, 1}, {4, 0, 52}, {16, 2, 54}, {32, 0, 52}, {8, 2, 3}};
    // With an owner of 4, 16 or 32 the child gains 52, which is 4 + 16 + 32: the whole group is
    // added even if the owner has one of the three. With 0 or 8 the child gains 1 instead. The
    // child's own flags are kept, so 2 becomes 54 in one row and 3 in the last.
    for (const Case& c : cases)
    {
        auto* owner = Make<BareTrack>("Owner");
        auto* child = Make<BareTrack>("Child");
        owner->set_hideFlags(static_cast<RazezAraruz::HideFlags>(c.owner));
        child->set_hideFlags(static_cast<RazezAraruz::HideFlags>(c.child));
        UniqueNames::SaveInto(child, owner);
        EXPECT_EQ(static_cast<int>(child->get_hideFlags()), c.expected) << c.owner << " " << c.child;
    }
    UniqueNames::SaveInto(nullptr, nullptr); // nothing to change
}

TEST_F(SequenceTrackTest, ClipCreationChecksTheKind)
{
    auto* playing = Make<PlayingTrack>("Playing");
    std::string kind = ExceptionClassName(CatchManaged([&] { playing->CreateClip<BlendAsset>(); }));
    EXPECT_EQ(kind, "System.InvalidOperationException");
    // Null is reported as a missing argument, not as a wrong kind, so callers can tell the two
    // failures apart.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { playing->CreateClipFromPlayableAsset(nullptr); })),
              "System.ArgumentNullException");
    auto* plain = static_cast<RazezAraruz::Playables::PlayableAsset*>(
        scripting::ObjectNew(timelinetests::PlainAsset::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { playing->CreateClipFromPlayableAsset(plain); })),
              "System.InvalidOperationException");
    EXPECT_EQ(scripting::ArrayLength(playing->GetClips()), 0u) << "nothing added by a refused clip";

    // The declared kind has no auto-create flag, but a default clip only needs the kind.
    SequenceClip* made = playing->CreateDefaultClip();
    ASSERT_NE(made, nullptr);
    DestroyAtTearDown(made->m_Asset->GetInstanceID());
    EXPECT_NE(scripting::ObjectIsInstance(made->m_Asset, PlayingAsset::ManagedClass()), nullptr);
    {
        LogCapture capture;
        // BareTrack declares no clip kind, so there is no asset type to create. The call returns
        // null and logs the track's class instead of throwing.
        EXPECT_EQ(Make<BareTrack>("Bare")->CreateDefaultClip(), nullptr);
        EXPECT_EQ(capture.Count("BareTrack"), 1u);
    }

    // A script track takes any scriptable playable asset and labels it with the asset's type.
    auto* script = Make<ScriptSequenceTrack>("Script");
    SequenceClip* scripted = script->CreateClipFromPlayableAsset(Make<BlendAsset>("My blend"));
    // The asset's own name, My blend, is not used here, whereas the playing track in the placement
    // test took its label from the asset's name.
    EXPECT_EQ(Text(scripted->m_DisplayName), "BlendAsset");
    // This is the very asset that the playing track refused above, so the refusal comes from the
    // track's declaration and not from the asset.
    SequenceClip* plainClip = script->CreateClipFromPlayableAsset(plain);
    EXPECT_EQ(Text(plainClip->m_DisplayName), "PlainAsset");

    // Each clip's mix curves hold native keys until the clip is collected, and the collector scans
    // the stack conservatively: a stale word may keep a dead clip past the end-of-test check, so the
    // test frees the curves of the clips it made.
    for (SequenceClip* clip : {made, scripted, plainClip})
        timelinetests::ReleaseCurves(clip);
}

TEST_F(SequenceTrackTest, ClipsMoveBetweenTracksAndUnsortOnAStartChange)
{
    auto* first = Make<BareTrack>("First");
    auto* second = Make<BareTrack>("Second");
    // The later clip is added first, so the order checked after SortClips cannot be the order of
    // insertion.
    SequenceClip* late = AddClip(first, 5, 1);
    SequenceClip* early = AddClip(first, 1, 1);
    first->SortClips();
    EXPECT_EQ(scripting::ArrayData<SequenceClip*>(first->GetClips())[0], early);
    EXPECT_TRUE(first->m_ClipsSorted);
    early->set_start(1.0);
    EXPECT_TRUE(first->m_ClipsSorted) << "an unchanged start keeps the order";
    // Moving the clip from 1 to 9 puts it behind the one at 5. The setter only clears the sorted
    // flag, and the order changes with the next SortClips.
    early->set_start(9.0);
    EXPECT_FALSE(first->m_ClipsSorted);
    first->SortClips();
    EXPECT_EQ(scripting::ArrayData<SequenceClip*>(first->GetClips())[0], late);

    early->set_parentTrack(second);
    // Assigning a parent does both halves of the move: the clip leaves the first track's list and
    // enters the second's. Null only removes it.
    EXPECT_EQ(scripting::ArrayLength(first->GetClips()), 1u);
    ASSERT_EQ(scripting::ArrayLength(second->GetClips()), 1u);
    EXPECT_EQ(scripting::ArrayData<SequenceClip*>(second->GetClips())[0], early);
    early->set_parentTrack(nullptr);
    EXPECT_EQ(scripting::ArrayLength(second->GetClips()), 0u);
    EXPECT_EQ(early->m_ParentTrack, nullptr);
}

TEST_F(SequenceTrackTest, CompilingMakesAMixerWithOneItemPerClip)
{
    auto* track = Make<PlayingTrack>("Compiled");
    SequenceClip* a = AddClip(track, 0, 2);
    SequenceClip* b = AddClip(track, 3, 1.5);
    // The doubled speed must not shorten the playable: port 1 is still expected to last 1.5, the
    // clip's length on the track.
    b->m_TimeScale = 2.0;
    SequenceClip* silent = AddClip(track, 6, 1);
    static_cast<PlayingAsset*>(silent->m_Asset)->m_MakesNothing = true;
    IntervalIndex* index = IntervalIndex::New();
    auto* owner =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    Playable mixer = track->CreatePlayableGraph(m_Graph, owner, index);
    ASSERT_TRUE(mixer.GetHandle().IsValid());
    // The silent clip still takes a port, so port numbers match clip positions even if an asset
    // makes nothing.
    ASSERT_EQ(mixer.GetHandle().GetInputCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mixer.GetHandle().GetInputWeightFromIndex(i), 0.0f);
    auto input = [&](int port) { return mixer.GetHandle().GetInputHandle(port); };
    EXPECT_DOUBLE_EQ(input(0).GetDuration(), a->m_Duration);
    EXPECT_DOUBLE_EQ(input(1).GetDuration(), 1.5);
    EXPECT_FALSE(input(2).IsValid()) << "an asset that makes nothing leaves its port empty";

    auto* found = scripting::List<RuntimeItem*>::New();
    // 3.5 lies only inside clip b, which runs from 3 to 4.5. Finding it shows that compiling put
    // the clip's runtime item into the index passed in.
    index->IntersectsWith(TickTime::NearestTick(3.5), 1, found);
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(static_cast<MixedClipItem*>(found->Data()[0])->m_Clip, b);
    // The list is reused, so it is emptied first and the next count covers the second query alone.
    found->Clear();
    index->IntersectsWith(TickTime::NearestTick(6.5), 1, found);
    // 6.5 lies inside the silent clip, from 6 to 7, but without a playable there is no runtime
    // item to find.
    EXPECT_EQ(found->GetCount(), 0);

    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { track->CreatePlayableGraph(m_Graph, owner, nullptr); })),
              "System.ArgumentException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { track->CreatePlayableGraph(m_Graph, nullptr, index); })),
              "System.ArgumentException");
    EXPECT_FALSE(track->CreatePlayable(m_Graph, owner).GetHandle().IsValid()) << "a track is no clip";
}

TEST_F(SequenceTrackTest, TheClipPlayableHookSeesEveryClipPlayable)
{
    using timelinetests::HookCounter;
    // The method is looked up by name and by its three parameters, so changing the signature of
    // OnClip makes the lookup fail here.
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(HookCounter::ManagedClass(), "OnClip", 3);
    ASSERT_NE(method, nullptr);
    // The delegate gets a null target because OnClip is called without an instance and works on
    // the static counters alone.
    auto* hook = static_cast<ClipPlayableCallback*>(
        scripting::DelegateNew(ClipPlayableCallback::ManagedClass(), nullptr, method, nullptr));
    ASSERT_NE(hook, nullptr);
    auto* track = Make<PlayingTrack>("Hooked");
    AddClip(track, 0, 2);
    AddClip(track, 3, 1.5);
    auto* owner =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    HookCounter::s_Calls = 0;
    track->CreatePlayableGraph(m_Graph, owner, IntervalIndex::New());
    EXPECT_EQ(HookCounter::s_Calls, 0) << "no handler, no call";
    SequenceTrack::add_OnClipPlayableCreate(hook);
    // Adding the same delegate twice registers it twice. Two registrations and two clips make the
    // four calls expected below.
    SequenceTrack::add_OnClipPlayableCreate(hook);
    track->CreatePlayableGraph(m_Graph, owner, IntervalIndex::New());
    EXPECT_EQ(HookCounter::s_Calls, 4) << "two handlers, two clips";
    // The clips are visited in track order, so the last one reported is the second, with a
    // duration of 1.5.
    EXPECT_DOUBLE_EQ(HookCounter::s_LastDuration, 1.5);
    SequenceTrack::remove_OnClipPlayableCreate(hook);
    // Each removal takes off one registration, so two are needed. The event is static, and a
    // handler left behind would also be called when later tests compile a track.
    SequenceTrack::remove_OnClipPlayableCreate(hook);
    HookCounter::s_Calls = 0;
    track->CreatePlayableGraph(m_Graph, owner, IntervalIndex::New());
    EXPECT_EQ(HookCounter::s_Calls, 0);
}

TEST_F(SequenceTrackTest, CompilableTracksAreUnmutedWithClips)
{
    auto* track = Make<PlayingTrack>("Compilable");
    EXPECT_TRUE(track->get_isEmpty());
    // A track without clips has nothing to compile, even if it is not muted. Muting later
    // overrides the clip that made it compilable.
    EXPECT_FALSE(track->IsCompilable());
    AddClip(track, 0, 1);
    EXPECT_TRUE(track->IsCompilable());
    track->set_muted(true);
    EXPECT_FALSE(track->IsCompilable());
}

TEST_F(SequenceTrackTest, TheLegacyAssetIsItsOwnBehaviour)
{
    auto* asset = Make<LegacyScriptBehaviourAsset>("Legacy");
    // The legacy asset has no end of its own, so its duration is infinite.
    EXPECT_EQ(asset->get_duration(), kInf);
    EXPECT_EQ(scripting::ArrayLength(asset->get_outputs()), 0u);
    auto* owner =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    Playable playable = asset->CreatePlayable(m_Graph, owner);
    ASSERT_TRUE(playable.GetHandle().IsValid());
    EXPECT_EQ(playable.GetHandle().GetInputCount(), 0);
    scripting::Object* behaviour = playable.GetHandle().GetScriptInstance();
    ASSERT_NE(behaviour, nullptr);
    // The playable's script instance is of the asset's own class, so the asset type serves as clip
    // asset and as behaviour.
    EXPECT_EQ(scripting::ObjectGetClass(behaviour), LegacyScriptBehaviourAsset::ManagedClass());
    EXPECT_NE(behaviour, asset) << "the behaviour is a copy of the template";
    // The copy is an engine object that the fixture did not make, so it is registered for
    // destruction by its instance id. The check comes first so that the id is taken only from a
    // live object.
    if (auto* copy = static_cast<RazezAraruz::Object*>(behaviour); RazezAraruz::Object::op_Implicit(copy))
        DestroyAtTearDown(copy->GetInstanceID());
}
} // namespace
} // namespace enginetests
