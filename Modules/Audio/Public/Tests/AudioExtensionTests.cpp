// Audio extensions over the audio module: with no definitions a playing source gets nothing and an
// update calls nothing; the update list's add and remove keep every listed extension's index; the
// round-robin stop check walks 1 + count / 8 extensions per update and wraps instead of reading past
// the end; destruction unhooks an extension; the active listener and the (empty) extension
// properties; the sample provider's link, events and disposal; and the once-a-frame update the
// engine makes by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioExtensions.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviders.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace audioextensiontests
{
// Drives the managed audio extension manager and sample providers from native tests, and checks
// them mostly through one shared text log. Scripted classes append a line such as "stop 8"
// whenever engine code calls them, and the tests compare the log with the exact sequence they
// expect. The update list and the next stop index belong to the manager and outlive a test, so the
// fixture resets them and the log before each one. A typical test makes sources, attaches tagged
// extensions, lists them, runs an update, then reads the log and the list. Nothing here locks the
// log, so the calls that reach it have to come from the test's own thread.
std::vector<std::string> g_Seen;

// An extension that records its operations under its tag.
struct RecordingExtension : RazezAraruz::AudioSourceExtension
{
    // The member list is one file included three times: here it declares the members, later it
    // defines them for the class named in the macro, and last it registers them. A member added
    // there, such as the tag used below, therefore reaches all three places together.
    SCRIPTING_OBJECT(RecordingExtension, RazezAraruz::AudioSourceExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Audio/Public/Tests/RecordingExtension.members.inc"
};

// The log line is the verb, one space and the tag. Tests compare whole lines and also filter by
// the verb, so a change of this format has to be made in the expectations as well.
void RecordingExtension::Play()
{
    g_Seen.push_back("play " + std::to_string(tag));
}
// Called by the manager when its stop check finds the source quiet, and also when the extension
// itself is destroyed. The log shows both in the same form.
void RecordingExtension::Stop()
{
    g_Seen.push_back("stop " + std::to_string(tag));
}
void RecordingExtension::ExtensionUpdate()
{
    g_Seen.push_back("update " + std::to_string(tag));
}

// Supplies the method that the sample provider tests wrap in a delegate. The tests look it up by
// name and parameter count, so renaming it or changing its parameters breaks the lookup at run
// time and not at compile time.
struct Handlers : scripting::Object
{
    SCRIPTING_OBJECT(Handlers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Audio/Public/Tests/ExtensionHandlers.members.inc"
};

// The count is unsigned, so an overflow reported as -1 is logged as 4294967295. The suffix appears
// only if the delegate call passed a provider along, which lets one string check both arguments.
void Handlers::Frames(RazezAraruz::Experimental::Audio::AudioSampleProvider* provider, std::uint32_t count)
{
    g_Seen.push_back("frames " + std::to_string(count) + (provider != nullptr ? " from provider" : ""));
}

// Second pass over the member lists, inside the namespace because the macro value is the
// unqualified class name. The registration pass further down sits outside it and uses qualified
// names.
#define SCRIPTING_MEMBERS_DEFINE RecordingExtension
#include "Modules/Audio/Public/Tests/RecordingExtension.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Handlers
#include "Modules/Audio/Public/Tests/ExtensionHandlers.members.inc"
} // namespace audioextensiontests

// The namespace, class and assembly strings are the identity under which scripts find the type.
// The definition test below looks up "Tests" and "RecordingExtension" in this assembly, so these
// strings and that test have to agree.
SCRIPTING_CLASS(audioextensiontests::RecordingExtension, "Tests", "RecordingExtension",
                "AudioExtensionTests.dll"){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Audio/Public/Tests/RecordingExtension.members.inc"
}

SCRIPTING_CLASS(audioextensiontests::Handlers, "Tests", "Handlers", "AudioExtensionTests.dll")
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Audio/Public/Tests/ExtensionHandlers.members.inc"
}

namespace enginetests
{
namespace
{
using audioextensiontests::g_Seen;
using audioextensiontests::RecordingExtension;
using RazezAraruz::AudioExtensionManager;
using ManagedSource = RazezAraruz::AudioSource;
using ManagedListener = RazezAraruz::AudioListener;
using RazezAraruz::Experimental::Audio::AudioSampleProvider;
using RazezAraruz::Experimental::Audio::SampleFramesHandler;
using ExtensionList = scripting::List<RazezAraruz::AudioSourceExtension*>;

// Only the side effect of the initializer matters: both assemblies are added during static
// initialization, before a test body runs. The second name has to match the assembly given in the
// class registrations above.
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);
[[maybe_unused]] const bool g_TestsLoaded = AddTestAssembly("AudioExtensionTests.dll");

// Shared setup for the tests below. It makes no audio manager, so a test that needs a running kit
// creates one, puts it in the manager context and takes it down itself.
class AudioExtensionTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records, statics blocks and internal-call registrations made on first use stay.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        g_Seen.clear();
        // The list and the stop index are static state of the manager. Without this reset, an
        // extension left by an earlier test would be updated here, and the round robin would start
        // at whatever index that test reached.
        List()->Clear();
        AudioExtensionManager::SetNextStopIndex(0);
    }
    void TearDown() override
    {
        // The list is emptied first so that it holds none of the extensions the loop is about to
        // destroy. The loop goes by instance ID because a test may already have destroyed one, in
        // which case the lookup gives null and the entry is skipped.
        List()->Clear();
        for (std::int32_t id : m_Extensions)
            if (Object* extension = InstanceIDMapFind(id))
                DestroyObjectImmediately(extension);
        EngineTest::TearDown();
    }
    // The manager hands out its list under a less specific type, so the cast fixes the element
    // type in one place. The list is fetched again on each call and not kept.
    static ExtensionList* List()
    {
        return static_cast<ExtensionList*>(AudioExtensionManager::GetSourceExtensionsToUpdate());
    }
    // Puts each component on a game object of its own, so disabling or destroying one does not
    // touch another. A failed add is reported with the engine's message, but the test carries on.
    template <class T>
    T* NewComponent(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error(kMemString);
        Component* added = AddComponent(*gameObject, T::GetClassRuntimeType(), nullptr, &error);
        EXPECT_NE(added, nullptr) << error.c_str();
        return static_cast<T*>(added);
    }
    // A source playing a clip.
    AudioSource* PlayingSource(const char* name)
    {
        AudioSource* source = NewComponent<AudioSource>(name);
        auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
        clip->SetName(name);
        source->SetAudioClip(clip);
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        return source;
    }
    // Makes an extension that is attached to a source but not yet listed: its update index stays
    // -1 until the manager adds it. A null source is allowed and leaves the extension without one,
    // which is enough for tests that only look at the list.
    RecordingExtension* NewExtension(std::int32_t tag, AudioSource* source)
    {
        auto* extension = RazezAraruz::ScriptableObject::CreateInstance<RecordingExtension>();
        EXPECT_NE(extension, nullptr);
        // The ID is kept in place of the pointer, since it can still be looked up after the object
        // is gone.
        if (Object* native = NativePtrFromManagedObject(extension))
            m_Extensions.push_back(native->GetInstanceID());
        extension->tag = tag;
        extension->audioSource =
            source != nullptr ? static_cast<ManagedSource*>(ManagedObjectForNative(source)) : nullptr;
        return extension;
    }
    // The tags of the listed extensions, in list order, each checked against its index.
    static std::vector<int> Listed()
    {
        std::vector<int> tags;
        for (std::int32_t i = 0; i < List()->GetCount(); ++i)
        {
            // The downcast holds because the tests here list nothing but recording extensions.
            auto* extension = static_cast<RecordingExtension*>(List()->GetItem(i));
            // An extension stores its own position so that removal can go straight to it. If the
            // two ever disagree, a later removal would take out the wrong entry, so each read of
            // the list checks this as well.
            EXPECT_EQ(extension->m_ExtensionManagerUpdateIndex, i) << "tag " << extension->tag;
            tags.push_back(extension->tag);
        }
        return tags;
    }
    std::vector<std::int32_t> m_Extensions;

    static std::vector<std::string> Only(const char* prefix)
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start, so "stop" picks
        // "stop 8" and skips "update 8". The order of the log is kept.
        for (const std::string& seen : g_Seen)
            if (seen.rfind(prefix, 0) == 0)
                out.push_back(seen);
        return out;
    }
};

TEST_F(AudioExtensionTest, WithoutDefinitionsAPlayingSourceGetsNoExtensionAndAnUpdateCallsNothing)
{
    AudioSource* source = NewComponent<AudioSource>("spatial");
    source->GetStoredValues().spatialize = true;
    auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
    source->SetAudioClip(clip);
    auto* wrapper = static_cast<ManagedSource*>(ManagedObjectForNative(source));
    EXPECT_TRUE(wrapper->get_spatialize());
    wrapper->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(wrapper->spatializerExtension, nullptr);
    EXPECT_EQ(wrapper->ambisonicExtension, nullptr);
    EXPECT_EQ(AudioExtensionManager::AddSpatializerExtension(wrapper), nullptr);
    EXPECT_EQ(AudioExtensionManager::AddAmbisonicDecoderExtension(wrapper), nullptr);
    // The flag records that registration has run, not that it found something: it is true here
    // although no definition exists.
    EXPECT_TRUE(AudioExtensionManager::GetBuiltinDefinitionsRegistered());
    NewComponent<AudioListener>("ears");
    // With a listener present the update has one to work with, so the empty log does not merely
    // come from a missing listener.
    AudioManagerUpdate();
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_TRUE(g_Seen.empty());
}

// A source that starts calls AudioSettings.InvokeOnAudioSourcePlay by name: an extension already
// attached to a spatialized source is readied (played and listed) once per start.
TEST_F(AudioExtensionTest, AStartingSourceReadiesItsAttachedExtension)
{
    AudioSource* source = NewComponent<AudioSource>("spatial");
    auto* clip = static_cast<AudioClip*>(NewObjectOfType(AudioClip::GetClassRuntimeType()));
    source->SetAudioClip(clip);
    auto* wrapper = static_cast<ManagedSource*>(ManagedObjectForNative(source));
    RecordingExtension* extension = NewExtension(4, source);
    // The extension is attached by hand because no definition exists that would create one. The
    // manager then finds it on the source and reuses it.
    wrapper->spatializerExtension = extension;

    source->Play();
    EXPECT_TRUE(g_Seen.empty()) << "a source that does not spatialize gets no extension";
    source->GetStoredValues().spatialize = true;
    // One start goes through the native source and the next through its managed wrapper. Both
    // reach the extension, giving two "play 4" lines, while the list keeps a single entry because
    // the extension already has an index.
    source->Play();
    wrapper->Play();
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"play 4", "play 4"}));
    EXPECT_EQ(Listed(), (std::vector<int>{4})) << "listed once";
    source->SetEnabled(false);
    g_Seen.clear();
    source->Play();
    EXPECT_TRUE(g_Seen.empty()) << "a disabled source does not start";
}

// Over a running kit too, a start with no clip and no script filter makes no channel and still reaches
// AudioSettings.InvokeOnAudioSourcePlay.
TEST_F(AudioExtensionTest, AClipLessStartOverTheKitStillReadiesItsExtension)
{
    auto* audio = static_cast<AudioManager*>(NewObjectOfType(AudioManager::GetClassRuntimeType()));
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
    // The manager goes into the context before the source is created, so the source starts with
    // the kit already running.
    SetManagerInContext(kManagerAudioManager, audio);
    AudioSource* source = NewComponent<AudioSource>("clipless");
    source->GetStoredValues().spatialize = true;
    auto* wrapper = static_cast<ManagedSource*>(ManagedObjectForNative(source));
    wrapper->spatializerExtension = NewExtension(6, source);
    source->Play();
    EXPECT_FALSE(source->GetChannel().IsValid());
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"play 6"}));
    // The source lets its kit groups go before the kit closes.
    DestroyObjectImmediately(source);
    SetManagerInContext(kManagerAudioManager, nullptr);
    audio->CloseSoundKit();
}

// Checks both ends of the frame update: that module start-up fills the player loop slot, and that
// the update then visits the listed extensions in the order they were added, not by tag.
TEST_F(AudioExtensionTest, TheUpdateSlotIsFilledAndUpdatesEveryListedExtensionInOrder)
{
    PlayerLoopCallback& slot = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAudio);
    // This has to be a copy, because the slot is a reference into the player loop. Setting the
    // slot to null afterwards proves that start-up filled it, and not an earlier test; the saved
    // value is put back after the check.
    const PlayerLoopCallback saved = slot;
    slot = nullptr;
    // What the engine's start runs: the modules' registrations, then their start-ups.
    ModuleCallbacks* modules = GetModuleCallbacks();
    ASSERT_NE(modules, nullptr);
    InitializeModules(modules);
    modules->startup.InvokeAll();
    EXPECT_EQ(slot, &AudioModuleUpdate);
    slot = saved;

    for (int tag : {3, 1, 2})
        AudioExtensionManager::AddExtensionToManager(NewExtension(tag, PlayingSource("music")));
    AudioManagerUpdate();
    EXPECT_EQ(Only("update"), (std::vector<std::string>{"update 3", "update 1", "update 2"}));
    EXPECT_TRUE(Only("stop").empty());
    // What the start-up made is taken down again (every module the program links, not only audio).
    List()->Clear();
    modules->shutdown.InvokeAll();
}

// Removal fills the gap with the last entry instead of shifting the rest, so order is not kept but
// only one other index changes. From 0, 1, 2, 3, removing 3 moves nothing; removing 0 then puts 2
// in front and leaves 2, 1.
TEST_F(AudioExtensionTest, AddingAndRemovingKeepEveryListedIndex)
{
    std::vector<RecordingExtension*> extensions;
    for (int tag = 0; tag < 4; ++tag)
    {
        extensions.push_back(NewExtension(tag, nullptr));
        EXPECT_EQ(extensions.back()->m_ExtensionManagerUpdateIndex, -1);
        AudioExtensionManager::AddExtensionToManager(extensions.back());
    }
    AudioExtensionManager::AddExtensionToManager(extensions[1]);
    EXPECT_EQ(Listed(), (std::vector<int>{0, 1, 2, 3})) << "adding a listed one changes nothing";
    AudioExtensionManager::RemoveExtensionFromManager(extensions[3]);
    EXPECT_EQ(Listed(), (std::vector<int>{0, 1, 2})) << "the last leaves the others as they were";
    EXPECT_EQ(extensions[3]->m_ExtensionManagerUpdateIndex, -1);
    AudioExtensionManager::RemoveExtensionFromManager(extensions[0]);
    EXPECT_EQ(Listed(), (std::vector<int>{2, 1})) << "the last moves into the first's place";
    AudioExtensionManager::RemoveExtensionFromManager(extensions[0]);
    EXPECT_EQ(Listed(), (std::vector<int>{2, 1})) << "an unlisted one changes nothing";
    // A stale index of 7 in a list of two must not be used to reach into the list. Removal only
    // resets it to -1 and leaves both entries alone.
    extensions[0]->m_ExtensionManagerUpdateIndex = 7;
    AudioExtensionManager::RemoveExtensionFromManager(extensions[0]);
    EXPECT_EQ(extensions[0]->m_ExtensionManagerUpdateIndex, -1) << "an index outside the list is reset";
    EXPECT_EQ(Listed(), (std::vector<int>{2, 1}));
}

// Nine listed extensions, each on its own source; a case stops some sources first. An update makes
// 1 + 9 / 8 = 2 checks from the next stop index on.
TEST_F(AudioExtensionTest, TheRoundRobinStopCheckWalksTwoOfNineAndWraps)
{
    // The ways a source can fall silent. The stop check has to treat them alike, including the
    // last one, where the extension still refers to a source that no longer exists.
    enum class Quiet
    {
        kStopped,
        kDisabled,
        kDestroyed
    };
    // One row: the index to start from, the sources to silence by tag, then the expected stop
    // lines, list order and next index. The tag equals the list position only until the first
    // removal.
    struct Case
    {
        const char* what;
        std::int32_t nextStop;
        std::vector<std::pair<int, Quiet>> quiet;
        std::vector<std::string> stops;
        std::vector<int> listed;
        std::int32_t nextAfter;
    };
    // A check that removes an extension keeps its index, since another entry now stands there; a
    // check that finds a playing source moves on by one. In the second row, index 0 stops 0, 8
    // moves in and is stopped too, then 7 moves in and the index is still 0. In the last row, 4
    // plays, 5 is stopped, 8 takes its place and the index stays at 5.
    const std::vector<Case> cases = {
        {"the last stops, the second check wraps to 0",
         8,
         {{8, Quiet::kStopped}},
         {"stop 8"},
         {0, 1, 2, 3, 4, 5, 6, 7},
         1},
        {"the first stops, the moved last is checked in its place",
         0,
         {{0, Quiet::kStopped}, {8, Quiet::kDisabled}},
         {"stop 0", "stop 8"},
         {7, 1, 2, 3, 4, 5, 6},
         0},
        {"all playing: the index advances by two", 3, {}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 5},
        {"an index past the end starts again at 0", 20, {}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 2},
        {"a destroyed source stops its extension",
         4,
         {{5, Quiet::kDestroyed}},
         {"stop 5"},
         {0, 1, 2, 3, 4, 8, 6, 7},
         5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sources and extensions of earlier rows still exist until teardown; clearing the list is
        // what keeps them out of this row's update.
        List()->Clear();
        std::vector<AudioSource*> sources;
        for (int tag = 0; tag < 9; ++tag)
        {
            sources.push_back(PlayingSource(("source " + std::to_string(tag)).c_str()));
            AudioExtensionManager::AddExtensionToManager(NewExtension(tag, sources.back()));
        }
        for (const auto& [tag, how] : c.quiet)
        {
            if (how == Quiet::kStopped)
                sources[size_t(tag)]->Stop();
            else if (how == Quiet::kDisabled)
                sources[size_t(tag)]->SetEnabled(false);
            else
                DestroyObjectImmediately(sources[size_t(tag)]);
        }
        // Set after the extensions are listed and the sources silenced, so the update starts from
        // exactly this index. The log is cleared for the same reason: only lines from the update
        // itself should count.
        AudioExtensionManager::SetNextStopIndex(c.nextStop);
        g_Seen.clear();
        AudioExtensionManager::Update();
        // Nine update lines even in rows with silent sources: the stop check runs after the update
        // pass, so an extension about to be stopped is still updated once more.
        EXPECT_EQ(Only("update").size(), 9u) << "every listed extension first";
        EXPECT_EQ(Only("stop"), c.stops);
        EXPECT_EQ(Listed(), c.listed);
        EXPECT_EQ(AudioExtensionManager::GetNextStopIndex(), c.nextAfter);
    }
}

// Two extensions share one source, so clearing has to compare identity and not just empty both
// fields. The destroyed one is listed first, which makes its removal move the other to index 0.
TEST_F(AudioExtensionTest, ADestroyedExtensionStopsLeavesTheListAndItsSource)
{
    AudioSource* source = PlayingSource("music");
    auto* wrapper = static_cast<ManagedSource*>(ManagedObjectForNative(source));
    RecordingExtension* kept = NewExtension(1, source);
    RecordingExtension* gone = NewExtension(2, source);
    AudioExtensionManager::AddExtensionToManager(gone);
    AudioExtensionManager::AddExtensionToManager(kept);
    wrapper->spatializerExtension = gone;
    wrapper->ambisonicExtension = kept;
    // The callback is called directly, so the object itself lives on until teardown and only the
    // unhooking is tested.
    gone->OnDestroy();
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"stop 2"}));
    EXPECT_EQ(Listed(), (std::vector<int>{1}));
    EXPECT_EQ(wrapper->spatializerExtension, nullptr);
    EXPECT_EQ(wrapper->ambisonicExtension, kept) << "only fields that refer to it are cleared";
}

TEST_F(AudioExtensionTest, TheActiveListenerIsTheFirstEnabledOneAndPropertiesReadTheObjectsList)
{
    EXPECT_EQ(AudioExtensionManager::GetAudioListener(), nullptr);
    AudioListener* first = NewComponent<AudioListener>("first");
    AudioListener* second = NewComponent<AudioListener>("second");
    EXPECT_EQ(AudioExtensionManager::GetAudioListener(), ManagedObjectForNative(first));
    EXPECT_EQ(scripting::ObjectGetClass(AudioExtensionManager::GetAudioListener()),
              ManagedListener::ManagedClass());
    first->SetEnabled(false);
    EXPECT_EQ(AudioExtensionManager::GetAudioListener(), ManagedObjectForNative(second));
    // The first listener still exists but is disabled, so with the second gone the result is null
    // and not a fallback to the first.
    DestroyObjectImmediately(second);
    EXPECT_EQ(AudioExtensionManager::GetAudioListener(), nullptr);

    AudioSource* nativeSource = NewComponent<AudioSource>("s");
    auto* source = static_cast<ManagedSource*>(ManagedObjectForNative(nativeSource));
    auto* listener = static_cast<ManagedListener*>(ManagedObjectForNative(first));
    EXPECT_EQ(source->GetNumExtensionProperties(), 0);
    EXPECT_EQ(listener->GetNumExtensionProperties(), 0);
    // (extension, property, value) entries: extension 7 twice around extension 9.
    nativeSource->GetExtensionProperties() = {{7, 70, 0.5f}, {9, 90, 1.5f}, {7, 71, 2.5f}};
    first->GetExtensionProperties() = {{7, 72, 3.5f}, {9, 91, 4.5f}};
    EXPECT_EQ(source->GetNumExtensionProperties(), 3);
    EXPECT_EQ(listener->GetNumExtensionProperties(), 2);
    struct Read
    {
        std::int32_t index;
        std::int32_t extension, property;
        float value;
    };
    // Indices 0 and 2 are the two entries of extension 7. Index -1 and index 3, which equals the
    // count, lie just outside and read as ID 0 and value 0 instead of failing.
    for (const Read& r : {Read{0, 7, 70, 0.5f}, Read{2, 7, 71, 2.5f}, Read{-1, 0, 0, 0.0f}, Read{3, 0, 0, 0.0f}})
    {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(source->ReadExtensionName(r.index).id, r.extension);
        EXPECT_EQ(source->ReadExtensionPropertyName(r.index).id, r.property);
        EXPECT_EQ(source->ReadExtensionPropertyValue(r.index), r.value);
    }
    EXPECT_EQ(listener->ReadExtensionPropertyName(1).id, 91);
    EXPECT_EQ(listener->ReadExtensionPropertyValue(2), 0.0f) << "the count itself is out of range";
    // Clearing extension 7 leaves extension 9 alone.
    RazezAraruz::PropertyName seven{};
    seven.id = 7;
    // One call removes both entries of extension 7, although another entry sits between them: the
    // source goes from three to one, the listener from two to one.
    source->ClearExtensionProperties(seven);
    listener->ClearExtensionProperties(seven);
    ASSERT_EQ(source->GetNumExtensionProperties(), 1);
    EXPECT_EQ(source->ReadExtensionName(0).id, 9);
    EXPECT_EQ(source->ReadExtensionPropertyValue(0), 1.5f);
    ASSERT_EQ(listener->GetNumExtensionProperties(), 1);
    EXPECT_EQ(listener->ReadExtensionPropertyName(0).id, 91);
}

// A failed lookup is not remembered, so a type that turns up later is still found; a successful
// one is kept, and changing the name afterwards has no effect. The three strings are the assembly,
// without its file extension, then the namespace and the type name.
TEST_F(AudioExtensionTest, ADefinitionFindsItsTypeByQualifiedNameAndTriesAgainWhileMissing)
{
    auto* definition = static_cast<RazezAraruz::AudioExtensionDefinition*>(
        scripting::ObjectNew(RazezAraruz::AudioExtensionDefinition::ManagedClass()));
    definition->Construct(scripting::StringNew("AudioExtensionTests"), scripting::StringNew("Tests"),
                          scripting::StringNew("Missing"));
    EXPECT_EQ(definition->GetExtensionType(), nullptr);
    EXPECT_EQ(definition->extensionType, nullptr);
    definition->extensionTypeName = scripting::StringNew("RecordingExtension");
    scripting::SystemType* type = definition->GetExtensionType();
    ASSERT_NE(type, nullptr) << "looked up again";
    EXPECT_EQ(type, RazezAraruz::Component::SystemTypeOf(RecordingExtension::ManagedClass()));
    definition->extensionTypeName = scripting::StringNew("Missing");
    EXPECT_EQ(definition->GetExtensionType(), type) << "kept once found";
}

TEST_F(AudioExtensionTest, ASampleProviderLinksForwardsItsEventsAndUnlinksWhenDisposed)
{
    auto* provider =
        static_cast<AudioSampleProvider*>(scripting::ObjectNew(AudioSampleProvider::ManagedClass()));
    AudioSampleProvider::InternalSetScriptingPtr(99, provider);
    EXPECT_EQ(AudioSampleProviderGetManaged(99), nullptr) << "an unknown ID changes nothing";

    // Registers the bare ID, which is all that linking needs. The rejected ID 99 above shows that
    // linking does not create an entry on its own.
    ASSERT_TRUE(RegisterAudioSampleProvider(7));
    provider->m_Id = 7;
    AudioSampleProvider::InternalSetScriptingPtr(7, provider);
    EXPECT_EQ(AudioSampleProviderGetManaged(7), provider);

    provider->InvokeSampleFramesAvailable(3);
    EXPECT_TRUE(g_Seen.empty()) << "no subscribers";
    auto* handler = static_cast<SampleFramesHandler*>(scripting::DelegateNew(
        SampleFramesHandler::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(audioextensiontests::Handlers::ManagedClass(), "Frames", 2),
        nullptr));
    // The same handler is added to both events, which keep separate subscribers. Removing it from
    // one later silences only that one, so the final call with 1 leaves no line in the log.
    provider->add_sampleFramesAvailable(handler);
    provider->add_sampleFramesOverflow(handler);
    provider->InvokeSampleFramesAvailable(512);
    provider->InvokeSampleFramesOverflow(-1);
    provider->remove_sampleFramesAvailable(handler);
    provider->InvokeSampleFramesAvailable(1);
    EXPECT_EQ(g_Seen,
              (std::vector<std::string>{"frames 512 from provider", "frames 4294967295 from provider"}));

    provider->Dispose();
    EXPECT_EQ(provider->get_id(), 0u);
    EXPECT_EQ(AudioSampleProviderGetManaged(7), nullptr) << "unlinked";
    // A disposed provider makes no further call: a new link made meanwhile stays.
    AudioSampleProviderSetManaged(7, provider);
    provider->Dispose();
    EXPECT_EQ(AudioSampleProviderGetManaged(7), provider);
    // Success here shows that disposal cleared only the link to the managed object and left the ID
    // registered.
    EXPECT_TRUE(UnregisterAudioSampleProvider(7));
}
// A native provider linked to its managed provider calls it on the producer's thread: the
// frames-available call once available events are on (here when a push fills the ring at threshold
// 0) and the overflow call with the frames that did not fit.
TEST_F(AudioExtensionTest, ANativeProviderCallsItsManagedProvider)
{
    const uint32_t id = CreateAudioSampleProvider(1, 1000);
    ASSERT_NE(id, 0u);
    auto* provider =
        static_cast<AudioSampleProvider*>(scripting::ObjectNew(AudioSampleProvider::ManagedClass()));
    provider->m_Id = id;
    AudioSampleProvider::InternalSetScriptingPtr(id, provider);
    EXPECT_EQ(AudioSampleProviderGetManaged(id), provider);
    auto* handler = static_cast<SampleFramesHandler*>(scripting::DelegateNew(
        SampleFramesHandler::ManagedClass(), nullptr,
        scripting::ClassGetMethodFromName(audioextensiontests::Handlers::ManagedClass(), "Frames", 2),
        nullptr));
    provider->add_sampleFramesAvailable(handler);
    provider->add_sampleFramesOverflow(handler);

    ::AudioSampleProvider* native = AcquireAudioSampleProvider(id);
    ASSERT_NE(native, nullptr);
    // The ring holds 1000 frames. The first push of 600 fits; the second offers 405, of which 400
    // fit and 5 are left over. That gives one available call with the full 1000 and one overflow
    // call with 5, in that order.
    std::vector<float> frames(1005, 0.5f);
    EXPECT_EQ(native->QueueSampleFrames(frames.data(), 600), 600u);
    EXPECT_TRUE(g_Seen.empty()) << "not full yet";
    // Switched on only after the first push, so the log line can come only from the push that
    // fills the ring.
    native->SetAvailableEventsEnabled(true);
    EXPECT_EQ(native->QueueSampleFrames(frames.data(), 405), 400u);
    EXPECT_EQ(g_Seen, (std::vector<std::string>{"frames 1000 from provider", "frames 5 from provider"}));

    // Taken down in order: the link to the managed object goes first, then the hold gained by
    // acquiring the provider, and last the provider's ID.
    AudioSampleProvider::InternalSetScriptingPtr(id, nullptr);
    EXPECT_EQ(AudioSampleProviderGetManaged(id), nullptr);
    native->Release();
    EXPECT_TRUE(DestroyAudioSampleProvider(id));
}
} // namespace
} // namespace enginetests
