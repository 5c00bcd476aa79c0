// The animation track kind on engine-backed objects: clip-asset durations on whole frames, features,
// naming, offsets, the new clips' extrapolation, the layers a root track compiles (clip and open-clip
// modes, a muted root, sub-tracks) and the weight normaliser a sequence adds for its output.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationLegacy.h"
#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScriptAttributes.h"
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"
#include "Managed/RazezAraruz.Timeline/Tests/TimelineTrackFixtures.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AvatarMask.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;
using RazezAraruz::Playables::Playable;
using RazezAraruz::Playables::PlayableHandle;

// The initialiser runs for its side effect, adding the animation module to the test assemblies
// during static initialisation, before any test body runs. The flag itself is not read.
[[maybe_unused]] const bool g_AnimationLoaded = AddTestAssembly(RazezAraruz::kAnimationModuleFileName);

// Fixture for the tests that need live engine objects. Clips are registered for destruction by
// instance ID as they are made; the tests register tracks and clip assets the same way, since
// these are separate objects that deleting a C++ pointer would not release.
class AnimationTrackTest : public TimelineEngineTest
{
protected:
    void SetUp() override
    {
        TimelineEngineTest::SetUp();
        // No Construct call follows, unlike in NewClip: the tests need the owner as a non-null
        // game object to pass to the compile calls and do not set anything on it.
        m_Owner = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    }
    // A clip moving a child from 0 to `length` at the frame rate (an empty clip for length 0).
    RazezAraruz::AnimationClip* NewClip(const char* name, float length, float rate)
    {
        auto* clip = static_cast<RazezAraruz::AnimationClip*>(
            scripting::ObjectNew(RazezAraruz::AnimationClip::ManagedClass()));
        // Construct has to run before m_CachedPtr is read, because the native clip is reached
        // through that pointer.
        clip->Construct();
        // The pointer is taken as the native base ::Object first and then cast down, so that the
        // compiler can apply any address adjustment between base and derived class.
        auto* native = static_cast<::AnimationClip*>(static_cast<::Object*>(clip->m_CachedPtr));
        DestroyAtTearDown(native->GetInstanceID());
        clip->set_name(scripting::StringNew(name));
        // The rate is set before the curve is added and the muscle clip built, so both are made
        // with the final rate in place.
        native->SetSampleRate(rate);
        if (length > 0.0f)
        {
            // Two keys, at 0 and at `length`, are what give the clip its length. With length 0
            // this block is skipped, leaving no curve, which the duration test relies on for its
            // empty clip.
            AnimationCurveVector3 curve;
            curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
            curve.m_Curve.push_back(CurveKeyVector3Init(length, Vector3f(0, 1, 0)));
            native->AddPositionCurve(curve, "Top");
            // Follows AddPositionCurve, so that the curve is already there when the muscle clip is
            // generated.
            vovoraz::EnsureMuscleClip(*native);
        }
        return clip;
    }
    // Compares for the very same System.Type, not for assignability: a playable of a kind derived
    // from `kind` would not match.
    static bool Is(PlayableHandle handle, scripting::ClassRecord* kind)
    {
        return Playable{handle}.GetPlayableType() == scripting::ClassGetSystemType(kind);
    }

    RazezAraruz::GameObject* m_Owner = nullptr;
};

TEST_F(AnimationTrackTest, ClipAssetsLastWholeFrames)
{
    // The duration is length times rate, rounded to a whole frame and divided by the rate again.
    // 1.01 s at 30 is 30.3 frames, so 30 frames or 1.0 s. The two halves pin the rounding to the
    // even neighbour: 0.25 s at 10 is 2.5 frames and gives 2 (0.2 s), while 0.75 s at 2 is 1.5
    // frames and gives 2 (1.0 s). A rate of 0 has no frames to round to, so the length comes back
    // unchanged.
    const struct
    {
        float length, rate;
        double duration;
    } cases[] = {{1.01f, 30.0f, 1.0}, {0.25f, 10.0f, 0.2}, {0.75f, 2.0f, 1.0}, {1.5f, 0.0f, 1.5}};
    for (const auto& c : cases)
    {
        auto* asset = Make<AnimationClipAsset>("Asset");
        asset->set_clip(NewClip("Walk", c.length, c.rate));
        EXPECT_DOUBLE_EQ(asset->get_duration(), c.duration) << c.length << " at " << c.rate;
    }
    // An asset with no clip and one whose clip has length 0 both report infinity instead of 0, so
    // callers must expect a non-finite duration.
    auto* none = Make<AnimationClipAsset>("None");
    EXPECT_EQ(none->get_duration(), std::numeric_limits<double>::infinity());
    auto* empty = Make<AnimationClipAsset>("Empty");
    empty->set_clip(NewClip("Empty", 0.0f, 30.0f));
    EXPECT_EQ(empty->get_duration(), std::numeric_limits<double>::infinity());
}

TEST_F(AnimationTrackTest, ClipAssetsNameFeaturesAndOffsets)
{
    auto* asset = Make<AnimationClipAsset>("Asset");
    EXPECT_TRUE(asset->get_removeStartOffset());
    // 63 is the six lowest bits set, so a new asset starts with every one of those match fields
    // on.
    EXPECT_EQ(asset->m_MatchTargetFields, 63);
    // The probe is a bare clip container on no track; it answers its features through m_Asset, so
    // each later change to the asset shows in the next query.
    SequenceClip* probe = SequenceClip::New();
    probe->m_Asset = asset;
    const int all = int(ClipFeatures::All);
    // Without an animation clip the asset offers neither Looping nor ClipIn. Once a clip is set
    // ClipIn comes back, while Looping stays off because NewClip does not make its clip loop.
    EXPECT_EQ(int(probe->get_clipFeatures()), all & ~int(ClipFeatures::Looping) & ~int(ClipFeatures::ClipIn));
    asset->set_clip(NewClip("Walk", 1.0f, 30.0f));
    // The asset was made under the name \"Asset\"; set_clip is what renames it after the clip.
    EXPECT_EQ(Name(asset), "Clip of Walk");
    EXPECT_EQ(int(probe->get_clipFeatures()), all & ~int(ClipFeatures::Looping));

    // A zero offset plays the clip itself; an offset puts an offset playable in front.
    Playable plain = asset->CreatePlayable(m_Graph, m_Owner);
    EXPECT_TRUE(Is(plain.GetHandle(),
                   scripting::ManagedClassOf<RazezAraruz::Animations::AnimationClipPlayable>::Get()));
    asset->set_position(RazezAraruz::Vector3{0.0f, 2.0f, 0.0f});
    Playable moved = asset->CreatePlayable(m_Graph, m_Owner);
    ASSERT_TRUE(Is(moved.GetHandle(),
                   scripting::ManagedClassOf<RazezAraruz::Animations::AnimationOffsetPlayable>::Get()));
    // The clip hangs under the offset playable as input 0. At any weight below 1 the offset would
    // play the clip only in part.
    EXPECT_EQ(moved.GetHandle().GetInputWeightFromIndex(0), 1.0f);
    asset->ResetOffsets();
    EXPECT_TRUE(RazezAraruz::Vector3::op_Equality(asset->get_position(), RazezAraruz::Vector3::get_zero()));
    // A null clip yields an invalid handle and no exception, so callers have to test the handle
    // before connecting it.
    EXPECT_FALSE(
        AnimationClipAsset::CreateClipPlayable(m_Graph, nullptr, {}, {}, true).GetHandle().IsValid());
}

TEST_F(AnimationTrackTest, NewClipsHoldOnRootTracksOnly)
{
    auto* asset = Make<SequenceAsset>("Holds");
    // The first argument of CreateTrack is the parent: null makes a root track, and passing `root`
    // below makes a sub-track of it.
    auto* root = asset->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Root"));
    DestroyAtTearDown(root->GetInstanceID());
    auto* sub = asset->CreateTrack<AnimationSequenceTrack>(root, scripting::StringNew("Override"));
    DestroyAtTearDown(sub->GetInstanceID());
    // Animation tracks nest one level deep. Asking for a child of a sub-track raises the
    // exception, so no track comes back that would need registering for destruction.
    EXPECT_EQ(
        ExceptionClassName(CatchManaged(
            [&] { asset->CreateTrack<AnimationSequenceTrack>(sub, scripting::StringNew("Too deep")); })),
        "System.InvalidOperationException");
    SequenceClip* onRoot = root->CreateClip(NewClip("Walk", 1.01f, 30.0f));
    DestroyAtTearDown(onRoot->m_Asset->GetInstanceID());
    SequenceClip* onSub = sub->CreateClip(NewClip("Wave", 0.5f, 30.0f));
    DestroyAtTearDown(onSub->m_Asset->GetInstanceID());
    // The defaults depend on where the track sits: a clip on the root holds its pose on both
    // sides, while the sub-track's clip gets None after its end, so the override stops with it.
    EXPECT_EQ(onRoot->get_postExtrapolationMode(), ExtrapolationMode::Hold);
    EXPECT_EQ(onRoot->get_preExtrapolationMode(), ExtrapolationMode::Hold);
    EXPECT_EQ(onSub->get_postExtrapolationMode(), ExtrapolationMode::None);
    // The 1.01 s clip is 30.3 frames at 30 per second. CreateClip takes the asset's rounded 30
    // frames, 1.0 s, as the clip's duration, not the raw length.
    EXPECT_DOUBLE_EQ(onRoot->m_Duration, 1.0) << "the asset's whole frames";
    EXPECT_EQ(Text(onRoot->m_DisplayName), "Walk");
    // A null animation clip gives a null result with no exception.
    EXPECT_EQ(root->CreateClip(nullptr), nullptr);
    // The setter keeps the six known bits and drops the rest: 255 & 63 is 63.
    root->set_matchTargetFields(255);
    EXPECT_EQ(root->get_matchTargetFields(), 63);
}

TEST_F(AnimationTrackTest, RootTracksCompileTheirLayers)
{
    auto* asset = Make<SequenceAsset>("Layers");
    auto* root = asset->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Root"));
    DestroyAtTearDown(root->GetInstanceID());
    auto* sub = asset->CreateTrack<AnimationSequenceTrack>(root, scripting::StringNew("Override"));
    DestroyAtTearDown(sub->GetInstanceID());
    // This clip puts the root in clip mode, so the two tracks compile in different modes and their
    // layers can be told apart by weight below.
    SequenceClip* clip = root->CreateClip(NewClip("Walk", 1.0f, 30.0f));
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    // The sub-track plays its recorded clip: open-clip mode.
    sub->m_TrackAnimation = NewClip("Recorded", 2.0f, 30.0f);
    // The sub-track has a recorded clip but no clips of its own, which is what makes it open-clip;
    // its end then comes from the recorded clip, 2.0 s.
    EXPECT_FALSE(sub->get_inClipMode());
    EXPECT_DOUBLE_EQ(sub->get_end(), 2.0);
    // Both start at -1, a value the call does not produce, so an output left unwritten would fail
    // the checks.
    double start = -1, duration = -1;
    sub->GetEvaluationTime(start, duration);
    EXPECT_EQ(start, 0.0);
    // Although the track ends at 2.0, its evaluation range runs from 0 for 1000000 s, so an open
    // clip stays evaluated long after its recording is over.
    EXPECT_EQ(duration, 1000000.0);

    auto* index = IntervalIndex::New();
    // A sub-track cannot be compiled by itself; its layer is made while its root compiles. The
    // root must therefore be the entry point, as in the next call.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { sub->CreatePlayableGraph(m_Graph, m_Owner, index); })),
              "System.InvalidOperationException");
    Playable top = root->CreatePlayableGraph(m_Graph, m_Owner, index);
    ASSERT_TRUE(
        Is(top.GetHandle(),
           scripting::ManagedClassOf<RazezAraruz::Animations::AnimationMotionXToDeltaPlayable>::Get()));
    // The chain from the top is the motion playable, then the layer mixer at its input 0, then one
    // input per compiled track: the root at 0 and the sub-track at 1.
    PlayableHandle layers = top.GetHandle().GetInputHandle(0);
    ASSERT_TRUE(
        Is(layers, scripting::ManagedClassOf<RazezAraruz::Animations::AnimationLayerMixerPlayable>::Get()));
    ASSERT_EQ(layers.GetInputCount(), 2);
    EXPECT_EQ(layers.GetInputWeightFromIndex(0), 0.0f) << "clip mode: set each frame by the normaliser";
    EXPECT_EQ(layers.GetInputWeightFromIndex(1), 1.0f) << "open-clip mode";

    // A muted root with a compilable child compiles the child's layer only.
    root->set_muted(true);
    // Muting the root does not mute its child here: the root stays compilable while the sub-track
    // still has something to play, and stops being so once that is muted too.
    EXPECT_TRUE(root->IsCompilable());
    // A fresh index keeps the runtime items of the first compilation apart from those of this one.
    Playable childOnly = root->CreatePlayableGraph(m_Graph, m_Owner, IntervalIndex::New());
    EXPECT_EQ(childOnly.GetHandle().GetInputHandle(0).GetInputCount(), 1);
    sub->set_muted(true);
    EXPECT_FALSE(root->IsCompilable());
}

TEST_F(AnimationTrackTest, TrackOffsetsWrapTheLayer)
{
    auto* asset = Make<SequenceAsset>("Offsets");
    auto* root = asset->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Root"));
    DestroyAtTearDown(root->GetInstanceID());
    SequenceClip* clip = root->CreateClip(NewClip("Walk", 1.0f, 30.0f));
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    // Both calls matter to the setup: the position is the offset, and applyOffsets is the switch
    // that lets it reach the graph.
    root->set_applyOffsets(true);
    root->set_position(RazezAraruz::Vector3{1.0f, 0.0f, 0.0f});
    Playable top = root->CreatePlayableGraph(m_Graph, m_Owner, IntervalIndex::New());
    // The first step down reaches the layer mixer and the second its layer 0. With offsets applied
    // that input is the offset playable, and the track's clip mixer sits one level lower, as that
    // playable's input 0.
    PlayableHandle layer = top.GetHandle().GetInputHandle(0).GetInputHandle(0);
    ASSERT_TRUE(
        Is(layer, scripting::ManagedClassOf<RazezAraruz::Animations::AnimationOffsetPlayable>::Get()));
    EXPECT_TRUE(Is(layer.GetInputHandle(0),
                   scripting::ManagedClassOf<RazezAraruz::Animations::AnimationMixerPlayable>::Get()));
}

TEST_F(AnimationTrackTest, ASequenceNormalisesItsAnimationOutputs)
{
    auto* asset = Make<SequenceAsset>("Normalised");
    auto* root = asset->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Root"));
    DestroyAtTearDown(root->GetInstanceID());
    SequenceClip* clip = root->CreateClip(NewClip("Walk", 1.0f, 30.0f));
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    scripting::Array* outputs = root->get_outputs();
    // The length is asserted first because the next check reads element 0 straight from the array
    // data.
    ASSERT_EQ(scripting::ArrayLength(outputs), 1u);
    EXPECT_EQ(scripting::ArrayData<RazezAraruz::Playables::PlayableBinding>(outputs)[0].m_SourceBindingType,
              scripting::ClassGetSystemType(RazezAraruz::Animator::ManagedClass()));
    // Compiling through the asset puts a sequence player on top, so every playable of the track
    // sits one level deeper than when the track is compiled directly.
    Playable top = asset->CreatePlayable(m_Graph, m_Owner);
    auto* player =
        static_cast<SequencePlayer*>(top.GetHandle().GetObjectOfClass(SequencePlayer::ManagedClass()));
    ASSERT_NE(player, nullptr);
    // One animation track gives exactly one evaluate callback, the normaliser. Without it the
    // layer would keep the weight 0 that a clip-mode track compiles with.
    EXPECT_EQ(player->m_EvaluateCallbacks->GetCount(), 1);
    // Inside the clip the normaliser brings the layer to full weight.
    top.GetHandle().SetTime(0.5);
    // Evaluate is called directly, with default frame data, so the callback runs without playing
    // the graph. The time 0.5 lies inside the clip, which covers 0 to 1.
    player->Evaluate(top, {});
    // Input 0 of the player is the track's motion playable, and input 0 of that is the layer
    // mixer.
    PlayableHandle layers = top.GetHandle().GetInputHandle(0).GetInputHandle(0);
    EXPECT_EQ(layers.GetInputWeightFromIndex(0), 1.0f);
}

TEST_F(AnimationTrackTest, AClipsParameterCurvesNameItsPlayablesAnimatedProperties)
{
    auto* sequence = Make<SequenceAsset>("Curves");
    auto* track = sequence->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Track"));
    DestroyAtTearDown(track->GetInstanceID());
    RazezAraruz::AnimationClip* walk = NewClip("Walk", 1.0f, 30.0f);
    SequenceClip* clip = track->CreateClip(walk);
    DestroyAtTearDown(clip->m_Asset->GetInstanceID());
    // Resolves the managed handle to its native node and reads the instance ID of the clip that
    // names its animated properties. The bit_cast compiles only while both handle types have the
    // same size. A node of another kind, or an unresolved one, gives -1.
    const auto properties = [](Playable playable)
    {
        auto* node = dynamic_cast<AnimationPlayable*>(std::bit_cast<HPlayable>(playable.m_Handle).Resolve());
        return node != nullptr ? node->GetAnimatedProperties() : -1;
    };
    const auto idOf = [](RazezAraruz::Object* object)
    { return static_cast<::Object*>(object->m_CachedPtr)->GetInstanceID(); };

    // Without parameter curves the clip playable keeps its own clip's properties.
    EXPECT_EQ(properties(track->ClipPlayable(m_Graph, m_Owner, clip)), idOf(walk));
    // Length 0 is enough here: the check compares which clip is named, not what its curves hold.
    RazezAraruz::AnimationClip* parameters = NewClip("Parameters", 0.0f, 30.0f);
    clip->m_AnimatedParameters = parameters;
    // The parameter clip is read when the playable is made, so the check asks for a new playable
    // instead of looking at the earlier one again.
    EXPECT_EQ(properties(track->ClipPlayable(m_Graph, m_Owner, clip)), idOf(parameters));
}

// A root track's avatar mask reaches its layer of the compiled layer mixer when it is to be applied;
// otherwise the layer keeps its full body.
TEST_F(AnimationTrackTest, ARootTracksAvatarMaskReachesItsLayer)
{
    // In about one run of seven two blocks of each of these labels are still live at the test's end
    // and freed later in the process (its exit check passes): what the mask's managed wrapper holds
    // waits for the collector, whose conservative stack scan can keep the wrapper past the settle
    // step. The test checks the layer's mask, not that timing.
    ExemptMemoryLabelFromThisTest(kMemDefault);
    ExemptMemoryLabelFromThisTest(kMemDynamicArray);
    // Here the native mask comes first and its managed wrapper is fetched from it, the reverse of
    // NewClip, which constructs the managed object and reaches the native one through it.
    auto* native = static_cast<::AvatarMask*>(NewObjectOfType(::AvatarMask::GetClassRuntimeType()));
    ASSERT_NE(native, nullptr);
    DestroyAtTearDown(native->GetInstanceID());
    // Turning off parts 0 and 9 must show as bits 0 and 56 cleared in the layer, while bit 1 stays
    // set. That proves the mask was carried over and not simply emptied.
    native->SetBodyPart(0, false);
    native->SetBodyPart(9, false);
    auto* mask = static_cast<RazezAraruz::AvatarMask*>(ManagedObjectForNative(native));
    ASSERT_NE(mask, nullptr);
    // The mask needs both conditions: one is set and applying is on. The last row turns applying
    // on with a null mask, which must leave the full body and not mask everything out.
    const struct
    {
        const char* what;
        bool setMask, apply;
        bool rootOn, goalOn; // bits 0 and 56 of the layer's body mask
    } cases[] = {
        {"a mask applied", true, true, false, false},
        {"a mask not applied", true, false, true, true},
        {"no mask", false, true, true, true},
    };
    for (const auto& c : cases)
    {
        // Each case builds its own sequence and track, so no mask or flag carries over from the
        // case before.
        auto* asset = Make<SequenceAsset>("Masked");
        auto* root = asset->CreateTrack<AnimationSequenceTrack>(nullptr, scripting::StringNew("Root"));
        ASSERT_NE(root, nullptr);
        DestroyAtTearDown(root->GetInstanceID());
        SequenceClip* clip = root->CreateClip(NewClip("Walk", 1.0f, 30.0f));
        DestroyAtTearDown(clip->m_Asset->GetInstanceID());
        root->set_avatarMask(c.setMask ? mask : nullptr);
        root->set_applyAvatarMask(c.apply);
        Playable top = root->CreatePlayableGraph(m_Graph, m_Owner, IntervalIndex::New());
        // The body mask is not read through the managed playable, so the handle is resolved to the
        // native mixer; the cast gives null for any other node, which the assertion reports with
        // the case's name.
        auto* layers = dynamic_cast<::AnimationLayerMixerPlayable*>(
            std::bit_cast<HPlayable>(top.GetHandle().GetInputHandle(0)).Resolve());
        ASSERT_NE(layers, nullptr) << c.what;
        const LayerMixerLayer* layer = layers->GetLayer(0);
        ASSERT_NE(layer, nullptr) << c.what;
        EXPECT_EQ(layer->m_BodyMask.Test(0), c.rootOn) << c.what;
        EXPECT_EQ(layer->m_BodyMask.Test(56), c.goalOn) << c.what;
        EXPECT_TRUE(layer->m_BodyMask.Test(1)) << c.what << ": the parts left on stay on";
    }
}

std::string Utf8(scripting::String* text)
{
    // Returning std::string makes EXPECT_EQ compare the characters with the expected literal,
    // where two raw pointers would be compared by address.
    return scripting::StringToUtf8(text);
}

// The rotations kept only to upgrade old data name the fields that replaced them, as warnings, and
// are still stored; the live fields carry no note.
TEST(AnimationTrackFields, TheRotationsKeptForOldDataCarryRetirementNotes)
{
    // Class records, System.Type objects and attribute instances made on first use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* asset = AnimationClipAsset::ManagedClass();
    scripting::ClassRecord* track = AnimationSequenceTrack::ManagedClass();
    scripting::ClassRecord* obsolete = scripting::ObsoleteAttribute::ManagedClass();
    scripting::ClassRecord* stored = RazezAraruz::SerializeField::ManagedClass();
    struct Case
    {
        const char* kind;
        scripting::ClassRecord* klass;
        const char* field;
        const char* note; // null: not retired
    };
    // The first three rows are the retired fields and the last three the fields their notes point
    // to, so a note put on the wrong one of a pair fails twice.
    const Case cases[] = {
        {"clip asset", asset, "m_Rotation", "Use m_RotationEuler Instead"},
        {"track", track, "m_Rotation", "Use m_RotationEuler Instead"},
        {"track", track, "m_OpenClipOffsetRotation", "Use m_OpenClipOffsetEuler Instead"},
        {"clip asset", asset, "m_RotationEuler", nullptr},
        {"track", track, "m_RotationEuler", nullptr},
        {"track", track, "m_OpenClipOffsetEuler", nullptr},
    };
    for (const Case& c : cases)
    {
        scripting::FieldRecord* field = scripting::ClassGetFieldFromName(c.klass, c.field);
        ASSERT_NE(field, nullptr) << c.kind << " " << c.field;
        // Checked for retired and live fields alike: a retired field that lost SerializeField
        // would no longer be read from old data, leaving the upgrade nothing to convert.
        EXPECT_EQ(scripting::ArrayLength(scripting::FieldGetCustomAttributes(field, stored)), 1u)
            << c.kind << " " << c.field << " is stored";
        scripting::Array* notes = scripting::FieldGetCustomAttributes(field, obsolete);
        // A live field has no note to look at, so the case ends here, before element 0 of an empty
        // array would be read.
        if (c.note == nullptr)
        {
            EXPECT_EQ(scripting::ArrayLength(notes), 0u) << c.kind << " " << c.field;
            continue;
        }
        ASSERT_EQ(scripting::ArrayLength(notes), 1u) << c.kind << " " << c.field;
        auto* note = static_cast<scripting::ObsoleteAttribute*>(scripting::ArrayGetReference(notes, 0));
        EXPECT_EQ(Utf8(note->GetMessage()), c.note) << c.kind << " " << c.field;
        // The false comes from the last argument StoredRetired passes; with true, any use of the
        // field would count as an error instead of a warning.
        EXPECT_FALSE(note->GetIsError()) << c.kind << " " << c.field << ": a warning";
    }
}

// ResetOffsets is an inspector command on both the clip asset and the track, under one label; the
// other public methods are not.
TEST(AnimationTrackFields, ResettingTheOffsetsIsAnInspectorCommand)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* menuClass = RazezAraruz::ContextMenu::ManagedClass();
    struct Case
    {
        const char* kind;
        scripting::ClassRecord* klass;
        const char* method;
        const char* label; // null: no command
    };
    // The two getters are the counter-check: they are public methods of the same classes and must
    // carry no menu attribute.
    const Case cases[] = {
        {"clip asset", AnimationClipAsset::ManagedClass(), "ResetOffsets", "Reset Offsets"},
        {"track", AnimationSequenceTrack::ManagedClass(), "ResetOffsets", "Reset Offsets"},
        {"clip asset", AnimationClipAsset::ManagedClass(), "get_position", nullptr},
        {"track", AnimationSequenceTrack::ManagedClass(), "get_inClipMode", nullptr},
    };
    for (const Case& c : cases)
    {
        // The 0 is the parameter count of the method looked for, so a method that gains a
        // parameter is no longer found and the assertion below names it.
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(c.klass, c.method, 0);
        ASSERT_NE(method, nullptr) << c.kind << " " << c.method;
        scripting::Array* menus = scripting::MethodGetCustomAttributes(method, menuClass);
        if (c.label == nullptr)
        {
            EXPECT_EQ(scripting::ArrayLength(menus), 0u) << c.kind << " " << c.method;
            continue;
        }
        ASSERT_EQ(scripting::ArrayLength(menus), 1u) << c.kind << " " << c.method;
        auto* menu = static_cast<RazezAraruz::ContextMenu*>(scripting::ArrayGetReference(menus, 0));
        EXPECT_EQ(Utf8(menu->menuItem), c.label) << c.kind << " " << c.method;
        // ContextMenu can also mark a method that decides whether a menu entry is enabled; false
        // means that choosing the entry runs the method itself.
        EXPECT_FALSE(menu->validate) << c.kind << " " << c.method << " runs the command";
    }
}
} // namespace
} // namespace enginetests
