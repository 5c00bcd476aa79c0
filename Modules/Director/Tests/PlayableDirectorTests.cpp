// The PlayableDirector component: building the graph from its asset, play, pause, stop, the wrap check
// in the late update, time, the bindings of every output kind, the stored form with its older fields,
// and the managed face's members and events.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Director/PlayableDirector.h"
#include "Modules/Director/Tests/DirectorTestSupport.h"
#include "Modules/Director/Tests/IdOnlyExposedNames.h"
#include "Modules/Director/TexturePlayableOutput.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/AnimationClipMessages.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace directortests
{
namespace
{
namespace mp = RazezAraruz::Playables;

using Events = std::vector<std::string>;

// Null maps to 0, the same number an empty reference reports, so a test can compare a looked-up
// identifier with an object that may be null.
int32_t IDOf(Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The duration is 0.5 and the initial time 0.125. The test first stays short of the end and then
// runs past it, so the stop must come from the late update noticing the finished root, not from
// any call made here.
TEST_F(DirectorTest, WrapNoneStopsInTheLateUpdateOnceTheRootIsDone)
{
    RecordingAsset* asset = NewAsset(0.5);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset),
                                             DirectorWrapMode::kNone, DirectorPlayState::kPaused);
    ASSERT_NE(director, nullptr);
    // A value other than zero, so the check after the stop can tell a return to the initial time
    // from a plain reset to zero.
    director->SetInitialTime(0.125);
    Listen(*director);
    director->SetEnabled(true);
    director->Play();
    ASSERT_NE(director->GetGraph(), nullptr);
    EXPECT_EQ(RecordedEvents(), (Events{"played"}));
    // The first frame applies the play command without advancing, so four frames give three steps
    // of 0.1. The time is then 0.3 counted from zero or 0.425 counted from 0.125, and both are
    // below the duration of 0.5.
    DirectorFrames(4, 0.1);
    EXPECT_NE(director->GetGraph(), nullptr);
    EXPECT_EQ(RecordedEvents(), (Events{"played"}));
    // Ten frames so far make nine steps, which is 0.9 from zero or 1.025 from the initial time.
    // Both are past 0.5, so the graph has to be gone by now, and the frames after the stop must
    // not raise a second event.
    DirectorFrames(6, 0.1);
    // Stopped by itself: graph gone, time and state back to the initial ones, one stop notification.
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_EQ(RecordedEvents(), (Events{"played", "stopped"}));
    EXPECT_DOUBLE_EQ(director->GetTime(), 0.125);
    EXPECT_EQ(director->GetPlayState(), DirectorPlayState::kPaused);
}

// With a duration of 0.2, five frames make four steps, or 0.4 in total, twice the length of the
// asset. A director with the none mode would have dropped its graph by then; these two modes must
// leave it in place and playing.
TEST_F(DirectorTest, HoldAndLoopKeepPlayingPastTheDuration)
{
    for (DirectorWrapMode wrap : {DirectorWrapMode::kHold, DirectorWrapMode::kLoop})
    {
        SCOPED_TRACE(static_cast<int>(wrap));
        RecordingAsset* asset = NewAsset(0.2);
        PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset), wrap);
        ASSERT_NE(director, nullptr);
        director->SetEnabled(true);
        director->Play();
        DirectorFrames(5, 0.1);
        ASSERT_NE(director->GetGraph(), nullptr);
        EXPECT_TRUE(director->GetGraph()->IsPlaying());
        // The cast holds because the wrap modes and the root's extrapolation values share their
        // numbers. Renumbering either enumeration alone breaks the hand-over of the mode to the
        // root.
        EXPECT_EQ(director->GetRoot()->GetExtrapolation(), static_cast<PlayableExtrapolation>(wrap));
    }
}

// Before a graph exists the director itself holds the time: SetTime stores 0.3 and builds nothing.
// Stop then still moves the time to the initial 0.75, but raises no event because no graph was
// there to stop.
TEST_F(DirectorTest, StopWithoutAGraphResetsStateAndTimeWithoutANotification)
{
    RecordingAsset* asset = NewAsset(1.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset),
                                             DirectorWrapMode::kHold, DirectorPlayState::kPaused);
    ASSERT_NE(director, nullptr);
    director->SetInitialTime(0.75);
    Listen(*director);
    director->SetTime(0.3);
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_DOUBLE_EQ(director->GetTime(), 0.3);
    director->Stop();
    EXPECT_TRUE(RecordedEvents().empty());
    EXPECT_EQ(director->GetPlayState(), DirectorPlayState::kPaused);
    EXPECT_DOUBLE_EQ(director->GetTime(), 0.75);
}

// Play on an inactive object records the wish to play in the play state and puts off building the
// graph. Activation later reads that state and starts playback without a second call to Play.
TEST_F(DirectorTest, PlayOnAnInactiveObjectWaitsForTheObjectToBecomeActive)
{
    RecordingAsset* asset = NewAsset(1.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    director->SetEnabled(true);
    GameObjectSetActive(director->GetGameObject(), false);
    director->Play();
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_EQ(director->GetPlayState(), DirectorPlayState::kPlaying);
    // The asset counts how often it is asked to create its root. Zero shows that Play did not
    // build a graph and throw it away again.
    EXPECT_EQ(asset->creations, 0);
    // Activation alone both builds and starts the graph, because the play state is still kPlaying
    // and the component was enabled earlier.
    GameObjectSetActive(director->GetGameObject(), true);
    ASSERT_NE(director->GetGraph(), nullptr);
    EXPECT_TRUE(director->GetGraph()->IsPlaying());
    EXPECT_EQ(asset->creations, 1);
}

// Pausing freezes the graph instead of destroying it. The creation count of 1 at the end proves
// that the second Play reused the root and did not build a new one at the old time.
TEST_F(DirectorTest, PauseThenPlayResumesFromThePausedTimeOnTheSameGraph)
{
    RecordingAsset* asset = NewAsset(10.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    Listen(*director);
    director->SetEnabled(true);
    director->Play();
    DirectorFrames(3, 0.1);
    // The frame that applies the play command does not advance yet.
    const double before = director->GetTime();
    EXPECT_NEAR(before, 0.2, 1e-6);
    director->Pause();
    EXPECT_EQ(director->GetPlayState(), DirectorPlayState::kPaused);
    DirectorFrames(3, 0.1);
    // An exact comparison, since frames spent paused must not touch the time at all, not even by a
    // rounding step.
    EXPECT_DOUBLE_EQ(director->GetTime(), before);
    director->Play();
    // Both frames advance here, unlike after the first play where one frame went to applying the
    // command. The time goes from 0.2 to 0.4.
    DirectorFrames(2, 0.1);
    EXPECT_NEAR(director->GetTime(), before + 0.2, 1e-6);
    EXPECT_EQ(asset->creations, 1);
    EXPECT_EQ(RecordedEvents(), (Events{"played", "paused", "played"}));
    // A second pause of a paused director tells nobody.
    director->Pause();
    director->Pause();
    EXPECT_EQ(RecordedEvents(), (Events{"played", "paused", "played", "paused"}));
}

// A time set from outside must be shown once before the clock moves on. The first frame after
// SetTime(4.0) stays at exactly 4.0 and the one after it reaches 4.1; adding the step at once
// would skip the requested moment.
TEST_F(DirectorTest, TimeSetWhilePlayingIsKeptByTheNextFrame)
{
    RecordingAsset* asset = NewAsset(10.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    director->SetEnabled(true);
    director->Play();
    DirectorFrames(2, 0.1);
    director->SetTime(4.0);
    DirectorFrame(0.1);
    EXPECT_DOUBLE_EQ(director->GetTime(), 4.0);
    DirectorFrame(0.1);
    EXPECT_NEAR(director->GetTime(), 4.1, 1e-6);
}

// An asset whose root creation adds no outputs would leave nothing to drive the root, so the
// director adds one script output named "root" and connects it to the root playable. The test also
// pins down the graph's name and its resolver.
TEST_F(DirectorTest, AGraphWithoutOutputsGetsTheRootScriptOutput)
{
    RecordingAsset* asset = NewAsset(2.0);
    PlayableDirector* director = NewDirector("Showcase", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    // Building needs neither an enabled component nor a call to Play, so the graph can be
    // inspected before any frame has run.
    director->RebuildGraph();
    PlayableGraph* graph = director->GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetName(), "Showcase.PlayableDirector");
    ASSERT_EQ(graph->GetOutputCount(), 1u);
    PlayableOutput* output = graph->GetFirstOutput();
    EXPECT_EQ(output->GetOutputKind(), PlayableOutputKind::kScript);
    EXPECT_EQ(output->GetNameId(), PlayableOutputNameId("root"));
    EXPECT_EQ(output->GetReferenceObject(), IDOf(NativePtrFromManagedObject(asset)));
    EXPECT_EQ(output->GetSourcePlayable(), director->GetRoot());
    EXPECT_DOUBLE_EQ(director->GetRoot()->GetDuration(), 2.0);
    // The resolver is the director's managed object, not the native one, because script code in
    // the graph looks up its exposed references through it.
    EXPECT_EQ(graph->GetResolver(), ManagedObjectForNative(director));
    // An asset with outputs of its own gets none added.
    RecordingAsset* withOutput = NewAsset(2.0, kScriptOutput);
    director->SetPlayableAsset(NativePtrFromManagedObject(withOutput));
    director->RebuildGraph();
    ASSERT_NE(director->GetGraph(), nullptr);
    // One output means that the asset's own was kept and no root output was put beside it. The
    // name check on the next line tells the two apart, which the count cannot.
    EXPECT_EQ(director->GetGraph()->GetOutputCount(), 1u);
    EXPECT_EQ(director->GetGraph()->GetFirstOutput()->GetNameId(), PlayableOutputNameId("script"));
}

// Two ways to end without a graph. An asset that returns a null root is reported with one error
// and the half-built graph is dropped, while a missing asset gives no graph and a duration of
// zero.
TEST_F(DirectorTest, ANullRootOrNoAssetGivesNoGraph)
{
    NullRootAsset* asset = NewNullRootAsset();
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    {
        // The capture lives in its own block around the rebuild, so the count covers that single
        // call.
        LogCapture capture;
        director->RebuildGraph();
        EXPECT_EQ(capture.Count(kDirectorNullPlayableError), 1u);
    }
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_TRUE(director->GetGraphHandle().IsNull());
    director->SetPlayableAsset(nullptr);
    // Evaluate normally builds a missing graph. Without an asset it has nothing to build from and
    // must return with the graph still null.
    director->Evaluate();
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_DOUBLE_EQ(director->GetDuration(), 0.0);
}

// An output finds its value by the key the asset gives it, and the value is then fitted to the
// kind of output. A game object stands for its Animator or AudioSource component, a texture output
// accepts the texture alone, and a script output takes whatever object is bound.
TEST_F(DirectorTest, OutputsOfEveryKindAreBoundByTheirKey)
{
    GameObject* tile = NewGameObject("Tile");
    core::string error(kMemString);
    // The animator and the audio source sit on the same game object, so binding that object must
    // pick the component that suits the output and not simply the first one found.
    auto* animator =
        static_cast<Animator*>(AddComponent(*tile, Animator::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    auto* source =
        static_cast<AudioSource*>(AddComponent(*tile, AudioSource::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    Object* texture = NewObjectOfType(RenderTexture::GetClassRuntimeType());
    ASSERT_NE(texture, nullptr);
    Track(texture);
    GameObject* key = NewGameObject("Key");

    // One row binds one value for the outputs named by its kind. The kinds are bit flags, so the
    // last row can combine four of them in a single asset and check that each output is left
    // without a target.
    struct Case
    {
        const char* name;
        std::int32_t kind;
        Object* value;
    };
    const Case cases[] = {
        {"animator through its game object", kAnimationOutput, tile},
        {"animator itself", kAnimationOutput, animator},
        {"audio source through its game object", kAudioOutput, tile},
        {"audio source itself", kAudioOutput, source},
        {"render texture", kTextureOutput, texture},
        {"texture output given a game object", kTextureOutput, tile},
        {"script output", kScriptOutput, tile},
        {"no binding", kAnimationOutput | kAudioOutput | kTextureOutput | kScriptOutput, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAsset* asset = NewAsset(1.0, c.kind, key);
        PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
        ASSERT_NE(director, nullptr);
        // The row without a value skips the call, so it tests a key that is missing from the
        // bindings, not a key bound to null.
        if (c.value != nullptr)
            director->SetGenericBinding(key, c.value);
        director->RebuildGraph();
        PlayableGraph* graph = director->GetGraph();
        ASSERT_NE(graph, nullptr);
        // Outputs are linked through their own m_ListNext member, so the walk ends at the null
        // link of the last one.
        for (PlayableOutput* output = graph->GetFirstOutput(); output != nullptr; output = output->m_ListNext)
            switch (output->GetOutputKind())
            {
                case PlayableOutputKind::kAnimation:
                    // Binding the game object and binding the component itself must end at the
                    // same animator, hence one expectation for both rows.
                    EXPECT_EQ(static_cast<AnimationPlayableOutput*>(output)->GetTarget(),
                              c.value != nullptr ? animator : nullptr);
                    // The list of bound animators follows the animation output: one entry when a
                    // value was bound, none otherwise.
                    EXPECT_EQ(director->GetBoundAnimators().size(), c.value != nullptr ? 1u : 0u);
                    break;
                case PlayableOutputKind::kAudio:
                    EXPECT_EQ(static_cast<AudioPlayableOutput*>(output)->GetTarget(),
                              c.value != nullptr ? source : nullptr);
                    break;
                case PlayableOutputKind::kTexture:
                    // The expected target is null when the game object is bound, because a game
                    // object does not stand for a texture. The mismatch has to leave the output
                    // empty and must not store an object of the wrong type.
                    EXPECT_EQ(static_cast<TexturePlayableOutput*>(output)->GetTarget(),
                              c.value == texture ? texture : nullptr);
                    break;
                case PlayableOutputKind::kScript:
                    // Script outputs carry the managed object of the bound value as user data,
                    // since their consumers are scripts. No type is checked here, so even a game
                    // object passes through.
                    EXPECT_EQ(output->GetUserData(),
                              c.value != nullptr ? ManagedObjectForNative(c.value) : nullptr);
                    break;
            }
        // Destroying the graph must also forget the bound animators, or the director would keep
        // links for outputs that no longer exist.
        director->DestroyGraph();
        EXPECT_TRUE(director->GetBoundAnimators().empty());
        EXPECT_EQ(director->GetGraph(), nullptr);
        // The director goes away before the next row, so that row starts from a fresh component
        // with no binding left over for the shared key.
        DestroyObjectImmediately(director, true);
    }
}

// The link runs both ways: the director lists its bound animators, and each of those counts the
// director among its users. The test makes the link, then breaks it from either side and checks
// that no entry is left behind on the other.
TEST_F(DirectorTest, TheDirectorAndTheAnimatorsItBindsKnowEachOther)
{
    GameObject* tile = NewGameObject("Tile");
    core::string error(kMemString);
    auto* animator =
        static_cast<Animator*>(AddComponent(*tile, Animator::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    // An animator may already have users of its own, so later checks compare with this starting
    // count and not with fixed numbers.
    const size_t usersBefore = animator->GetUsers().size();
    GameObject* key = NewGameObject("Key");
    RecordingAsset* asset = NewAsset(1.0, kAnimationOutput, key);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    // The binding names the game object, not the animator. That choice matters further down, where
    // the first animator is destroyed and another one takes its place.
    director->SetGenericBinding(key, tile);
    director->RebuildGraph();
    ASSERT_NE(director->GetGraph(), nullptr);
    ASSERT_EQ(director->GetBoundAnimators().size(), 1u);
    EXPECT_EQ(director->GetBoundAnimators()[0].GetInstanceID(), animator->GetInstanceID());
    EXPECT_EQ(animator->GetUsers().size(), usersBefore + 1);
    // Binding again links once.
    director->BindOutputs();
    director->BindOutputs();
    EXPECT_EQ(director->GetBoundAnimators().size(), 1u);
    EXPECT_EQ(animator->GetUsers().size(), usersBefore + 1);

    // A change of the animator's motions reaches the director, which lets its graph go.
    MessageData data;
    // The message is sent to the animator itself and reaches the director through the user link.
    // The graph was built against the old motions, so it is released together with the link, and
    // the user count returns to its start.
    ComponentSendMessageToSelf(animator, kDidModifyMotionMessage, data);
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_TRUE(director->GetBoundAnimators().empty());
    EXPECT_EQ(animator->GetUsers().size(), usersBefore);

    // A destroyed animator unlinks itself; a destroyed director too.
    director->RebuildGraph();
    ASSERT_EQ(animator->GetUsers().size(), usersBefore + 1);
    // The graph is still alive at this point. The animator has to remove itself from the
    // director's list, because otherwise the director would later reach for a destroyed object.
    DestroyObjectImmediately(animator, true);
    EXPECT_TRUE(director->GetBoundAnimators().empty());
    director->DestroyGraph();

    // A new animator on the same game object needs no change to the bindings: the stored value is
    // still the object, and the component is looked up again when the graph is rebuilt.
    auto* second =
        static_cast<Animator*>(AddComponent(*tile, Animator::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(second, nullptr) << error.c_str();
    const size_t secondBefore = second->GetUsers().size();
    director->RebuildGraph();
    ASSERT_EQ(second->GetUsers().size(), secondBefore + 1);
    // The director is destroyed with its graph and link still in place, so its own teardown has to
    // take it out of the animator's users.
    DestroyObjectImmediately(director, true);
    EXPECT_EQ(second->GetUsers().size(), secondBefore);
}

// Bindings behave like a map that remembers the order of first insertion. A null key is ignored,
// and setting a known key again changes the value in its old place.
TEST_F(DirectorTest, GenericBindingsKeepUniqueKeysInInsertionOrder)
{
    PlayableDirector* director = NewDirector("Director", nullptr);
    ASSERT_NE(director, nullptr);
    GameObject* a = NewGameObject("A");
    GameObject* b = NewGameObject("B");
    GameObject* value = NewGameObject("Value");
    director->SetGenericBinding(nullptr, value);
    EXPECT_TRUE(director->GetBindings().empty());
    director->SetGenericBinding(a, value);
    director->SetGenericBinding(b, value);
    // Binding null keeps the entry and clears its value. The list still has two entries with this
    // key first, so clearing is not the same as removing.
    director->SetGenericBinding(a, nullptr);
    ASSERT_EQ(director->GetBindings().size(), 2u);
    EXPECT_EQ(director->GetBindings()[0].key.GetInstanceID(), IDOf(a));
    EXPECT_EQ(director->GetBindings()[0].value.GetInstanceID(), 0);
    EXPECT_EQ(director->GetBindings()[1].key.GetInstanceID(), IDOf(b));
    EXPECT_EQ(director->GetGenericBinding(b), IDOf(value));
    EXPECT_EQ(director->GetGenericBinding(nullptr), 0);
    // This object was used as a value and not as a key, so the lookup finds nothing. A result of 0
    // therefore means either an unknown key or a key bound to null; the list of bindings tells
    // them apart.
    EXPECT_EQ(director->GetGenericBinding(value), 0);
}

// The source gets a value in several fields and three exposed references, is written to bytes, and
// is read into a second component. The references must come back in ascending order of identifier,
// whatever order they were set in.
TEST_F(DirectorTest, TheStoredFormRoundTripsAndSortsTheExposedReferences)
{
    RecordingAsset* asset = NewAsset(1.0);
    PlayableDirector* source = NewDirector("Source", NativePtrFromManagedObject(asset),
                                           DirectorWrapMode::kNone, DirectorPlayState::kPaused);
    ASSERT_NE(source, nullptr);
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    source->SetUpdateMode(DirectorUpdateMode::kUnscaledGameTime);
    source->SetInitialTime(1.5);
    source->SetGenericBinding(first, second);
    source->SetReferenceValue("zeta", first);
    source->SetReferenceValue("alpha", second);
    // A name set to null is still a known name. It has to survive storage so that the lookup below
    // can report it as found with no object.
    source->SetReferenceValue("mid", nullptr);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    // Read into components of no game object: the stored component fields name the source's.
    auto* target = static_cast<PlayableDirector*>(NewObjectOfType(PlayableDirector::GetClassRuntimeType()));
    ASSERT_NE(target, nullptr);
    Track(target);
    ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
    // The bytes carry the source's link to its game object. Clearing it keeps the target from
    // acting as a component of an object that does not list it.
    target->SetGameObjectInternal(nullptr);
    EXPECT_EQ(target->GetPlayableAsset(), source->GetPlayableAsset());
    EXPECT_EQ(target->GetWrapMode(), DirectorWrapMode::kNone);
    EXPECT_EQ(target->GetInitialState(), DirectorPlayState::kPaused);
    EXPECT_EQ(target->GetUpdateMode(), DirectorUpdateMode::kUnscaledGameTime);
    EXPECT_DOUBLE_EQ(target->GetInitialTime(), 1.5);
    ASSERT_EQ(target->GetBindings().size(), 1u);
    EXPECT_EQ(target->GetGenericBinding(first), IDOf(second));
    const auto& references = target->GetExposedReferences().m_References;
    ASSERT_EQ(references.size(), 3u);
    // The strict comparison proves two things at once: the identifiers ascend and no identifier
    // occurs twice.
    for (size_t i = 1; i < references.size(); ++i)
        EXPECT_LT(references[i - 1].id, references[i].id);
    bool found = false;
    EXPECT_EQ(target->GetReferenceValue(DirectorPropertyNameId("zeta"), found), IDOf(first));
    EXPECT_TRUE(found);
    // The returned 0 is the same for a null reference and for an unknown name, so callers must
    // look at the found flag. It is true for "mid" and false for "unknown".
    EXPECT_EQ(target->GetReferenceValue(DirectorPropertyNameId("mid"), found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(target->GetReferenceValue(DirectorPropertyNameId("unknown"), found), 0);
    EXPECT_FALSE(found);
    // Every cut of the stored bytes is refused or read without harm.
    for (size_t cut = 0; cut < bytes.size(); cut += 3)
    {
        dynamic_array<uint8_t> shortened;
        shortened.assign(bytes.begin(), bytes.begin() + cut);
        auto* reader =
            static_cast<PlayableDirector*>(NewObjectOfType(PlayableDirector::GetClassRuntimeType()));
        ASSERT_NE(reader, nullptr);
        // The result is left unread on purpose, since a shortened buffer may be refused or partly
        // read. What matters is that the component stays usable and can be destroyed afterwards.
        ReadObjectFromMemory(*reader, shortened, 0);
        reader->SetGameObjectInternal(nullptr);
        // The source has one binding, so a larger number could come only from a count misread at a
        // cut.
        EXPECT_LE(reader->GetBindings().size(), 1u);
        DestroyObjectImmediately(reader, true);
    }
}

TEST_F(DirectorTest, TheIdentifierOfANameIsItsCrc32)
{
    // Null and the empty name both give identifier 0, so neither needs a special case in the
    // callers.
    EXPECT_EQ(DirectorPropertyNameId(nullptr), 0u);
    EXPECT_EQ(DirectorPropertyNameId(""), 0u);
    // The standard check value of the reflected CRC-32.
    EXPECT_EQ(DirectorPropertyNameId("123456789"), 0xCBF43926u);
}

// Exposed references followed by other fields, for the type-checked reads below.
struct ReferencesThenFields
{
    // The table comes first and plain fields follow it. If reading the table takes too few or too
    // many bytes, the fields after it start at the wrong place and their values show it.
    ExposedReferenceTable references;
    int32_t count = 0;
    core::string label;
    double time = 0.0;

    static const char* GetTypeString() { return "ReferencesThenFields"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(references, "m_ExposedReferences");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(label, "m_Label");
        transfer.Transfer(time, "m_Time");
    }
};

// Reads data into value with the tree as the description of what was written. The tree may come
// from another type than T, as long as the root's type string matches; matching fields are then
// found by name and checked by type. Returns false when the root does not match or when the reader
// has failed by the end.
template <class T>
bool ReadChecked(const TypeTree& tree, const dynamic_array<uint8_t>& data, T& value)
{
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    // The root has to be entered before its fields can be transferred. On a mismatch nothing was
    // entered, so the function leaves without the closing EndTransfer.
    if (reader.BeginTransfer("Base", T::GetTypeString(), nullptr, false) != kTypeTreeReaderFound)
        return false;
    value.Transfer(reader);
    reader.EndTransfer();
    // Failure is asked for once at the end, after the fields have been transferred, so an error in
    // any of them makes the whole read fail.
    return !reader.IsFailed();
}

// The type tree describes the name as the string it is stored as (no "id" child), so the type-checked
// read takes every reference and every field after them as written.
TEST_F(DirectorTest, ExposedReferencesReadThroughTheirTypeTreeWithTheFieldsAfterThem)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    ReferencesThenFields stored;
    // The three names differ in length, down to an empty one, so an entry does not have a fixed
    // size and the reader must follow the stored lengths to find the next.
    stored.references.Set("zeta", PPtr<Object>(first));
    stored.references.Set("a much longer exposed name", PPtr<Object>(second));
    stored.references.Set("", PPtr<Object>(first));
    // The four bytes of this value differ from each other, so a read that starts one byte off
    // cannot give the same number.
    stored.count = 0x12345678;
    stored.label = "after";
    stored.time = 2.25;
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    // The path goes through the array to the description of one element's name, which is where a
    // string and a bare identifier would differ.
    const TypeTreeIterator name =
        TypeTreeRoot(tree).FindChild("m_ExposedReferences.m_References.Array.data.first");
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_FALSE(name.FindChild("Array").IsNull());
    EXPECT_TRUE(name.FindChild("id").IsNull());
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteValueToMemory(stored, data));

    ReferencesThenFields read;
    ASSERT_TRUE(ReadChecked(tree, data, read));
    EXPECT_EQ(read.count, 0x12345678);
    EXPECT_STREQ(read.label.c_str(), "after");
    EXPECT_DOUBLE_EQ(read.time, 2.25);
    ASSERT_EQ(read.references.m_References.size(), 3u);
    // Entries are matched by identifier and not by position, so the check does not depend on the
    // order in which either table keeps them.
    for (const ExposedReferenceEntry& entry : stored.references.m_References)
    {
        SCOPED_TRACE(entry.name.c_str());
        const ExposedReferenceEntry* found = read.references.Find(entry.id);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name.c_str(), entry.name.c_str());
        EXPECT_EQ(found->object, entry.object);
    }

    // The whole director the same way: its tree, its bytes, its type-checked read.
    PlayableDirector* source = NewDirector("Source", nullptr, DirectorWrapMode::kLoop);
    ASSERT_NE(source, nullptr);
    source->SetReferenceValue("zeta", first);
    source->SetInitialTime(0.75);
    TypeTree directorTree;
    BuildObjectTypeTree(*source, directorTree, 0);
    dynamic_array<uint8_t> directorBytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, directorBytes, 0));
    auto* target = static_cast<PlayableDirector*>(NewObjectOfType(PlayableDirector::GetClassRuntimeType()));
    ASSERT_NE(target, nullptr);
    Track(target);
    MemoryCacheReader backend(directorBytes);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(directorTree), &backend, 0, int64_t(directorBytes.size()), 0,
                       kMemBaseObject);
    TypeTreeReaderTransferObject(reader, *target);
    EXPECT_FALSE(reader.IsFailed());
    // The stored link to the source's game object is cleared here as well, for the same reason as
    // in the round trip above.
    target->SetGameObjectInternal(nullptr);
    EXPECT_EQ(target->GetWrapMode(), DirectorWrapMode::kLoop);
    EXPECT_DOUBLE_EQ(target->GetInitialTime(), 0.75);
    bool found = false;
    EXPECT_EQ(target->GetReferenceValue(DirectorPropertyNameId("zeta"), found), IDOf(first));
    EXPECT_TRUE(found);
}

// A stored form that keeps only the name's identifier: "first" a "string" holding an int "id" (the
// scripts' property-name shape, four bytes). The type-checked read takes the identifier from it and
// every field after it as stored.
struct IdOnlyThenFields
{
    IdOnlyTable references;
    int32_t count = 0;
    core::string label;
    // The same type string as the struct that reads it back. ReadChecked compares this string at
    // the root, and a different one would end the read before the table is reached.
    static const char* GetTypeString() { return "ReferencesThenFields"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(references, "m_ExposedReferences");
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(label, "m_Label");
    }
};

// The bytes are written by one struct and read by another. The tree says that a name is a "string"
// with an int inside, so the reader must take the four bytes as the identifier and not as a string
// length; otherwise the count and the label after the table would be lost.
TEST_F(DirectorTest, AStoredNameOfOnlyAnIdentifierIsReadByItsIdentifier)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    IdOnlyThenFields stored;
    IdOnlyEntry entry;
    // The identifier is unsigned and the stored field is signed. The cast keeps the bits, so a
    // large one turns negative: 0xCBF43926 becomes -873187034 and converts back to the same
    // identifier.
    entry.first.id = int32_t(DirectorPropertyNameId("zeta"));
    entry.second = PPtr<Object>(first);
    stored.references.m_References.push_back(entry);
    // The same local entry is filled again for the second reference, which works because the array
    // took a copy of the first.
    entry.first.id = int32_t(DirectorPropertyNameId("alpha"));
    entry.second = PPtr<Object>(second);
    stored.references.m_References.push_back(entry);
    stored.count = 77;
    stored.label = "kept";
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteValueToMemory(stored, data));

    ReferencesThenFields read;
    ASSERT_TRUE(ReadChecked(tree, data, read));
    EXPECT_EQ(read.count, 77);
    EXPECT_STREQ(read.label.c_str(), "kept");
    ASSERT_EQ(read.references.m_References.size(), 2u);
    // Lookup works from the identifier alone, since the text of the name was not stored.
    const ExposedReferenceEntry* zeta = read.references.Find(DirectorPropertyNameId("zeta"));
    const ExposedReferenceEntry* alpha = read.references.Find(DirectorPropertyNameId("alpha"));
    ASSERT_TRUE(zeta && alpha);
    EXPECT_EQ(zeta->object, PPtr<Object>(first));
    EXPECT_EQ(alpha->object, PPtr<Object>(second));
    EXPECT_LT(read.references.m_References[0].id, read.references.m_References[1].id) << "sorted";
}

// The stored form of version 1 (the wrap mode as "m_ExtrapolationMode") and of version 2 (scene
// references in place of bindings).
struct OldDirectorLayout
{
    // The version steers the layout below: version 1 writes the old wrap mode, version 2 leaves it
    // out. The test changes this member and writes the same struct again.
    int16_t version = 1;
    PPtr<Object> asset;
    int32_t extrapolationMode = 0;
    dynamic_array<DirectorSceneReferences> sceneReferences{kMemDirector};

    static const char* GetTypeString() { return "PlayableDirector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in before any field, so the tree carries it and the director can choose
        // which old fields to expect.
        transfer.SetVersion(version);
        uint8_t enabled = 1;
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag takes a single byte, so the stream is padded before the reference that
        // follows. The reader aligns at the same place.
        transfer.Align();
        transfer.Transfer(asset, "m_PlayableAsset");
        if (version <= 1)
            transfer.Transfer(extrapolationMode, "m_ExtrapolationMode");
        transfer.Transfer(sceneReferences, "m_SceneReferences");
        transfer.Align();
    }
};

// Writes a layout struct together with its tree and reads both into a real director, which works
// because the layouts use the director's type string. The ASSERT inside returns from this helper
// alone, so a failed write is recorded and the calling test still goes on.
template <class Layout>
void ReadOld(Layout& stored, PlayableDirector& director)
{
    TypeTree tree;
    BuildTypeTreeOf(stored, "Base", tree, 0);
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteValueToMemory(stored, data));
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    TypeTreeReaderTransferObject(reader, director);
    EXPECT_FALSE(reader.IsFailed());
}

// Versions 1 and 2 kept a list of assets with scene objects instead of bindings. Reading puts that
// list aside, and waking the director turns it into bindings. Of the four entries stored here,
// exactly one may become a binding.
TEST_F(DirectorTest, OlderStoredFormsGiveTheWrapModeAndTheBindings)
{
    RecordingAsset* asset = NewAsset(1.0);
    Object* assetObject = NativePtrFromManagedObject(asset);
    GameObject* firstTarget = NewGameObject("FirstTarget");
    GameObject* secondTarget = NewGameObject("SecondTarget");
    GameObject* other = NewGameObject("Other");

    OldDirectorLayout stored;
    stored.asset = PPtr<Object>(assetObject);
    // In version 1 the number 2 means the none mode. Version 2 does not write this field, so the
    // director must end up with hold even though the struct still contains the 2.
    stored.extrapolationMode = 2;
    DirectorSceneReferences withTargets;
    withTargets.asset = PPtr<Object>(assetObject);
    withTargets.sceneReferences.push_back(PPtr<GameObject>(firstTarget));
    // An entry may list several scene objects, but a binding holds one value. The first is taken,
    // so this second target must not appear in the result.
    withTargets.sceneReferences.push_back(PPtr<GameObject>(secondTarget));
    DirectorSceneReferences again = withTargets; // the same asset: the first entry wins
    again.sceneReferences[0] = PPtr<GameObject>(other);
    // An entry for another asset with no scene objects has nothing to bind, so it is dropped and
    // does not become a binding to null.
    DirectorSceneReferences empty;
    empty.asset = PPtr<Object>(other);
    DirectorSceneReferences unresolved;
    // An identifier that no object answers to. The entry does have a scene object, so it is the
    // missing key alone that keeps it from becoming a binding.
    unresolved.asset = PPtr<Object>::FromInstanceID(987654321);
    unresolved.sceneReferences.push_back(PPtr<GameObject>(other));
    stored.sceneReferences = {withTargets, again, empty, unresolved};

    for (int16_t version : {int16_t(1), int16_t(2)})
    {
        SCOPED_TRACE(version);
        stored.version = version;
        PlayableDirector* director = NewDirector("Old", nullptr);
        ASSERT_NE(director, nullptr);
        ReadOld(stored, *director);
        EXPECT_EQ(director->GetWrapMode(), version == 1 ? DirectorWrapMode::kNone : DirectorWrapMode::kHold);
        // The conversion happens here and not during the read, because the asset references have
        // to be resolved to decide which entries count. The pending list must be empty afterwards,
        // or a second wake would convert it again.
        director->AwakeFromLoad(kAwakeAfterLoading);
        ASSERT_EQ(director->GetBindings().size(), 1u);
        EXPECT_EQ(director->GetGenericBinding(assetObject), IDOf(firstTarget));
        EXPECT_TRUE(director->GetPendingSceneReferences().empty());
        DestroyObjectImmediately(director, true);
    }
}

// Stored enumerations outside their values.
struct OutOfRangeLayout
{
    int32_t initialState = 0;
    int32_t wrapMode = 0;
    int32_t updateMode = 0;

    static const char* GetTypeString() { return "PlayableDirector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(initialState, "m_InitialState");
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(updateMode, "m_DirectorUpdateMode");
    }
};

// Each mode is checked on its own when read. A number outside the enumeration falls back to
// playing, hold or game time, and a valid number is kept.
TEST_F(DirectorTest, StoredModesOutsideTheirValuesReadAsTheDefaults)
{
    struct Case
    {
        int32_t initialState, wrapMode, updateMode;
        DirectorPlayState state;
        DirectorWrapMode wrap;
        DirectorUpdateMode update;
    };
    // The first row holds valid numbers, with 2 and 3 as the highest for the wrap and update
    // modes. The second goes one past both, to 3 and 4, and the third tests negative numbers,
    // which a check of the upper limit alone would let through.
    const Case cases[] = {
        {0, 2, 3, DirectorPlayState::kPaused, DirectorWrapMode::kNone, DirectorUpdateMode::kManual},
        {7, 3, 4, DirectorPlayState::kPlaying, DirectorWrapMode::kHold, DirectorUpdateMode::kGameTime},
        {-1, -1, -1, DirectorPlayState::kPlaying, DirectorWrapMode::kHold, DirectorUpdateMode::kGameTime},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wrapMode);
        PlayableDirector* director = NewDirector("Stored", nullptr);
        ASSERT_NE(director, nullptr);
        // The braces fill the members in the order they are declared, so the three numbers must
        // stay in the order initial state, wrap mode, update mode.
        OutOfRangeLayout stored{c.initialState, c.wrapMode, c.updateMode};
        ReadOld(stored, *director);
        EXPECT_EQ(director->GetInitialState(), c.state);
        EXPECT_EQ(director->GetWrapMode(), c.wrap);
        EXPECT_EQ(director->GetUpdateMode(), c.update);
        DestroyObjectImmediately(director, true);
    }
}

// Deactivating the object destroys the graph but is not a stop: the time stays at 0.2, the state
// stays playing and no event is raised. Activation then builds a second graph, which takes over
// the kept time.
TEST_F(DirectorTest, ANormalDeactivationKeepsTimeAndStateAndRebuildsOnPlay)
{
    RecordingAsset* asset = NewAsset(10.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    Listen(*director);
    director->SetEnabled(true);
    director->Play();
    DirectorFrames(3, 0.1);
    GameObjectSetActive(director->GetGameObject(), false);
    EXPECT_EQ(director->GetGraph(), nullptr);
    EXPECT_NEAR(director->GetTime(), 0.2, 1e-6);
    EXPECT_EQ(director->GetPlayState(), DirectorPlayState::kPlaying);
    EXPECT_EQ(RecordedEvents(), (Events{"played"}));
    GameObjectSetActive(director->GetGameObject(), true);
    ASSERT_NE(director->GetGraph(), nullptr);
    EXPECT_NEAR(director->GetTime(), 0.2, 1e-6);
    // Two creations, one for each graph. This is the difference from disabling the component,
    // which keeps the first graph.
    EXPECT_EQ(asset->creations, 2);
}

// Disabling the component stops the graph but does not destroy it. The state remains playing, so
// enabling it again resumes at once on the same graph and the asset is asked for a root just once.
TEST_F(DirectorTest, DisablingKeepsTheGraphStoppedWithItsTime)
{
    RecordingAsset* asset = NewAsset(10.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    director->SetEnabled(true);
    director->Play();
    DirectorFrames(2, 0.1);
    director->SetEnabled(false);
    ASSERT_NE(director->GetGraph(), nullptr);
    EXPECT_FALSE(director->GetGraph()->IsPlaying());
    EXPECT_EQ(director->GetPlayState(), DirectorPlayState::kPlaying);
    DirectorFrames(2, 0.1);
    // Two frames gave one step of 0.1 before the disabling, and the two frames after it must add
    // nothing.
    EXPECT_NEAR(director->GetTime(), 0.1, 1e-6);
    director->SetEnabled(true);
    EXPECT_TRUE(director->GetGraph()->IsPlaying());
    EXPECT_EQ(asset->creations, 1);
}

// Evaluate serves a director that is not playing. It builds the missing graph, hands it the time
// set beforehand and leaves it stopped, so the time is exactly 2.5 afterwards with no step added.
TEST_F(DirectorTest, EvaluateBuildsTheGraphAndAppliesTheTime)
{
    RecordingAsset* asset = NewAsset(10.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    director->SetTime(2.5);
    director->Evaluate();
    ASSERT_NE(director->GetGraph(), nullptr);
    EXPECT_FALSE(director->GetGraph()->IsPlaying());
    EXPECT_DOUBLE_EQ(director->GetTime(), 2.5);
    EXPECT_DOUBLE_EQ(director->GetDuration(), 10.0);
}

// ---- The managed face ----

TEST_F(DirectorTest, TheManagedMembersReachTheComponent)
{
    RecordingAsset* asset = NewAsset(3.0);
    PlayableDirector* director =
        NewDirector("Director", NativePtrFromManagedObject(asset), DirectorWrapMode::kLoop);
    ASSERT_NE(director, nullptr);
    GameObject* key = NewGameObject("Key");
    GameObject* value = NewGameObject("Value");
    director->SetGenericBinding(key, value);
    director->SetReferenceValue("thing", value);
    auto* wrapper = static_cast<mp::PlayableDirector*>(ManagedObjectForNative(director));
    ASSERT_NE(wrapper, nullptr);

    // Before the graph exists: an invalid graph value, no exception.
    EXPECT_FALSE(wrapper->get_playableGraph().IsValid());
    EXPECT_EQ(wrapper->get_extrapolationMode(), mp::DirectorWrapMode::Loop);
    EXPECT_EQ(wrapper->get_playableAsset(), asset);
    // No graph exists yet, so this duration comes from the asset itself.
    EXPECT_DOUBLE_EQ(wrapper->get_duration(), 3.0);
    EXPECT_EQ(wrapper->GetGenericBinding(static_cast<RazezAraruz::Object*>(ManagedObjectForNative(key))),
              ManagedObjectForNative(value));
    EXPECT_EQ(wrapper->GetGenericBinding(nullptr), nullptr);
    // Starts as false so that the known name has to set it. The unknown name below then finds it
    // true and has to clear it.
    bool valid = false;
    RazezAraruz::PropertyName name{static_cast<std::int32_t>(DirectorPropertyNameId("thing"))};
    EXPECT_EQ(wrapper->GetReferenceValue(name, valid), ManagedObjectForNative(value));
    EXPECT_TRUE(valid);
    RazezAraruz::PropertyName unknown{static_cast<std::int32_t>(DirectorPropertyNameId("unknown"))};
    EXPECT_EQ(wrapper->GetReferenceValue(unknown, valid), nullptr);
    EXPECT_FALSE(valid);
    // The director is the exposed-property table its graph's references resolve through.
    struct Row
    {
        RazezAraruz::PropertyName id;
        // An untyped pointer, because the lookup returns a different static type from the one
        // ManagedObjectForNative gives. Only identity is compared.
        const void* expected;
    };
    for (const Row& row : {Row{name, ManagedObjectForNative(value)}, Row{unknown, nullptr}})
    {
        // The flag starts as the opposite of the expected answer: false for the known name, true
        // for the unknown one. A lookup that forgets to write it fails in both rows.
        bool found = row.expected == nullptr;
        EXPECT_EQ(static_cast<const void*>(
                      RazezAraruz::ExposedPropertyTableGetReferenceValue(wrapper, row.id, found)),
                  row.expected);
        EXPECT_EQ(found, row.expected != nullptr);
    }

    wrapper->set_time(1.25);
    EXPECT_DOUBLE_EQ(wrapper->get_time(), 1.25);
    wrapper->Evaluate();
    mp::PlayableGraph graph = wrapper->get_playableGraph();
    EXPECT_TRUE(graph.IsValid());
    // The managed graph value and the native handle have the same layout, so its bits can be read
    // as a handle. Resolving it must lead to the director's own graph, not to a copy.
    EXPECT_EQ(std::bit_cast<HPlayableGraph>(graph).Resolve(), director->GetGraph());
    wrapper->Stop();
    // The value was taken before the stop and still refers to the old graph. It has to notice by
    // itself that this graph is gone.
    EXPECT_FALSE(graph.IsValid());

    // An asset of an unrelated script class reads as null.
    director->SetPlayableAsset(NewGameObject("NotAnAsset"));
    EXPECT_EQ(wrapper->get_playableAsset(), nullptr);
}

// The managed object outlives its native component. The members called here must detect that and
// raise a null reference exception instead of using the dead component, including the graph
// getter, which gives an invalid value and no exception while the director is alive.
TEST_F(DirectorTest, ADestroyedDirectorRaisesNullReference)
{
    PlayableDirector* director = NewDirector("Director", nullptr);
    ASSERT_NE(director, nullptr);
    // Taken before the destruction, since afterwards there is no native object left to ask for its
    // wrapper.
    auto* wrapper = static_cast<mp::PlayableDirector*>(ManagedObjectForNative(director));
    DestroyObjectImmediately(director, true);
    const std::vector<std::function<void()>> members = {
        [&] { wrapper->Play(); },
        [&] { wrapper->Pause(); },
        [&] { wrapper->Stop(); },
        [&] { wrapper->Evaluate(); },
        [&] { wrapper->get_time(); },
        [&] { wrapper->set_time(1.0); },
        [&] { wrapper->get_duration(); },
        [&] { wrapper->get_extrapolationMode(); },
        [&] { wrapper->get_playableAsset(); },
        [&] { wrapper->get_playableGraph(); },
        [&] { wrapper->GetGenericBinding(nullptr); },
        [&]
        {
            // The call needs a variable for its out parameter. Its value does not matter, because
            // the exception comes first.
            bool valid = false;
            wrapper->GetReferenceValue(RazezAraruz::PropertyName{0}, valid);
        },
    };
    for (size_t i = 0; i < members.size(); ++i)
    {
        SCOPED_TRACE(i);
        ScriptingExceptionPtr raised = enginetests::CatchManaged(members[i]);
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.NullReferenceException")
            << enginetests::ExceptionMessage(raised);
        EXPECT_EQ(enginetests::ExceptionClassName(raised), "System.NullReferenceException");
    }
}

// Raising an event must go through the handlers that were present when it began. Here the first
// stopped handler clears the event while it is being raised, and the second must still be called.
TEST_F(DirectorTest, AListenerRemovedDuringTheStopEventDoesNotCutTheCallShort)
{
    RecordingAsset* asset = NewAsset(10.0);
    PlayableDirector* director = NewDirector("Director", NativePtrFromManagedObject(asset));
    ASSERT_NE(director, nullptr);
    // Listening twice doubles the entries in the record: one play gives "played" two times. The
    // returned wrapper is kept to change its events later.
    mp::PlayableDirector* wrapper = Listen(*director);
    // A second stopped handler after the one that clears the event.
    Listen(*director);
    g_RemoveOnStop = wrapper;
    director->SetEnabled(true);
    director->Play();
    director->Stop();
    EXPECT_EQ(RecordedEvents(), (Events{"played", "played", "stopped", "stopped"}));
    // Cleared for the next stop.
    director->Play();
    director->Stop();
    // The second round adds two "played" and no "stopped", so the clearing took full effect once
    // the first stop had finished.
    EXPECT_EQ(RecordedEvents(), (Events{"played", "played", "stopped", "stopped", "played", "played"}));
    // Removing a handler that was never added changes nothing; events without listeners do nothing.
    wrapper->played = nullptr;
    wrapper->paused = nullptr;
    director->Play();
    director->Pause();
    // Still the six entries from before: with both events emptied, this play and pause run without
    // calling anyone.
    EXPECT_EQ(RecordedEvents().size(), 6u);
}
} // namespace
} // namespace directortests
