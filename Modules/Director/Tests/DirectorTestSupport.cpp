/*
 * Builds what the director tests play and records what they hear back. NewAsset and NewDirector
 * make an asset and a director over it; when the director asks the asset for its root,
 * CreatePlayableBody fills the graph with the outputs chosen by flags. Listen subscribes a
 * recorder to the managed director, and its handlers append to one process-wide log that the
 * fixture clears around each test. The end of the unit defines and registers the managed members
 * of the three fixture classes.
 */
#include "Modules/Director/Tests/DirectorTestSupport.h"

#include <bit>

#include "Modules/Audio/Public/AudioPlayables.h"
#include "Modules/Director/Tests/DirectorFrameSteps.h"
#include "Modules/Director/TexturePlayableOutput.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace directortests
{
namespace mp = RazezAraruz::Playables;

RazezAraruz::Playables::PlayableDirector* g_RemoveOnStop = nullptr;

// Directors get their managed wrappers from the module's image.
[[maybe_unused]] const bool g_DirectorModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kDirectorModuleFileName);

// One log serves every recorder, and entries carry no director name, so events of two directors
// listened to in one test are told apart only by order.
std::vector<std::string>& RecordedEvents()
{
    static std::vector<std::string> events;
    return events;
}

// The flags are tested independently and in a fixed order: outputs = 5 (1 + 4) adds the animation
// output, then the texture output, and skips audio and script. The length and flags are read at
// each call, so a change on the asset shows in the next graph built.
mp::Playable RecordingAsset::CreatePlayableBody(mp::PlayableGraph graph, RazezAraruz::GameObject*)
{
    ++creations;
    mp::Playable root = mp::Playable::Create(graph, 0);
    root.m_Handle.SetDuration(length);
    // The managed and native handles are the same bits, which bit_cast checks by size at compile
    // time; a change to one handle's layout must be made in both.
    PlayableGraph* native = std::bit_cast<HPlayableGraph>(graph).Resolve();
    ::Object* keyObject = NativePtrFromManagedObject(key);
    // A key without a native object gives the reference ID 0.
    const int32_t keyID = keyObject != nullptr ? keyObject->GetInstanceID() : 0;
    Playable* source = std::bit_cast<HPlayable>(root.m_Handle).Resolve();
    const auto keyed = [&](PlayableOutput* output)
    {
        // An output that could not be created is skipped, and the root is still returned with the
        // others.
        if (output == nullptr)
            return;
        output->SetReferenceObject(keyID);
        output->SetSourcePlayable(source);
    };
    if ((outputs & kAnimationOutput) != 0)
        keyed(CreateAnimationOutput(*native, "animation"));
    if ((outputs & kAudioOutput) != 0)
        keyed(AudioPlayableOutputCreate(*native, "audio"));
    if ((outputs & kTextureOutput) != 0)
        keyed(CreateTextureOutput(*native, "texture"));
    if ((outputs & kScriptOutput) != 0)
        keyed(native->CreateScriptOutput("script"));
    return root;
}

void EventRecorder::Played(mp::PlayableDirector*)
{
    RecordedEvents().push_back("played");
}
void EventRecorder::Paused(mp::PlayableDirector*)
{
    RecordedEvents().push_back("paused");
}
void EventRecorder::Stopped(mp::PlayableDirector* director)
{
    // Logged before the removal below, so the event that triggers the removal is still recorded.
    RecordedEvents().push_back("stopped");
    if (director != nullptr && director == g_RemoveOnStop)
    {
        // Unsubscribing every handler during the event does not cut the call in progress short.
        director->stopped = nullptr;
    }
}

RecordingAsset* DirectorTest::NewAsset(double length, std::int32_t outputs, Object* key)
{
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<RecordingAsset>();
    EXPECT_NE(asset, nullptr);
    // EXPECT_NE records the failure but goes on, so the return keeps the null asset from being
    // used.
    if (asset == nullptr)
        return nullptr;
    Track(asset);
    asset->length = length;
    asset->outputs = outputs;
    // Without a key the asset is its own key, so a test can bind the outputs by the asset itself.
    asset->key = key != nullptr ? static_cast<RazezAraruz::Object*>(ManagedObjectForNative(key)) : asset;
    return asset;
}

NullRootAsset* DirectorTest::NewNullRootAsset()
{
    auto* asset = RazezAraruz::ScriptableObject::CreateInstance<NullRootAsset>();
    EXPECT_NE(asset, nullptr);
    Track(asset);
    return asset;
}

PlayableDirector* DirectorTest::NewDirector(const char* name, Object* asset, DirectorWrapMode wrap,
                                            DirectorPlayState initial)
{
    GameObject* gameObject = NewGameObject(name);
    // Added disabled, so that the settings are in place before it first joins its managers.
    core::string error(kMemString);
    auto* director = static_cast<PlayableDirector*>(
        AddComponent(*gameObject, PlayableDirector::GetClassRuntimeType(), nullptr, &error));
    EXPECT_NE(director, nullptr) << error.c_str();
    if (director == nullptr)
        return nullptr;
    director->SetEnabled(false);
    director->SetPlayableAsset(asset);
    director->SetWrapMode(wrap);
    director->SetInitialState(initial);
    // Nothing here enables the director again, so it is returned disabled and the test chooses
    // when to enable it.
    director->AwakeFromLoad(kAwakeFromCode);
    return director;
}

// Each call makes a new recorder shared by its three delegates, so listening twice to one director
// logs each event twice. The wrapper returned is the pointer to put in g_RemoveOnStop.
mp::PlayableDirector* DirectorTest::Listen(PlayableDirector& director)
{
    auto* wrapper = static_cast<mp::PlayableDirector*>(ManagedObjectForNative(&director));
    auto* recorder = static_cast<EventRecorder*>(scripting::ObjectNew(EventRecorder::ManagedClass()));
    const auto handler = [&](const char* method)
    {
        // Handlers are looked up by name and a parameter count of 1, so renaming a recorder method
        // or changing its parameters must be matched here.
        return static_cast<mp::DirectorAction*>(scripting::DelegateNew(
            mp::DirectorAction::ManagedClass(), recorder,
            scripting::ClassGetMethodFromName(EventRecorder::ManagedClass(), method, 1), nullptr));
    };
    wrapper->add_played(handler("Played"));
    wrapper->add_paused(handler("Paused"));
    wrapper->add_stopped(handler("Stopped"));
    return wrapper;
}

void DirectorTest::DirectorFrame(double seconds)
{
    RunDirectorFrame(clock, seconds);
}
} // namespace directortests

using namespace directortests;

namespace directortests
{
// The macro takes a different value for each class, so each member list has to undefine it before
// the next definition.
#define SCRIPTING_MEMBERS_DEFINE RecordingAsset
#include "Modules/Director/Tests/RecordingAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE NullRootAsset
#include "Modules/Director/Tests/NullRootAsset.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EventRecorder
#include "Modules/Director/Tests/EventRecorder.members.inc"
} // namespace directortests

// The member table tests pick their rows by the "DirectorTests." prefix, so the namespace given
// here must stay in step with them.
SCRIPTING_CLASS(directortests::RecordingAsset, "DirectorTests", "RecordingAsset",
                enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Director/Tests/RecordingAsset.members.inc"
} SCRIPTING_CLASS(directortests::NullRootAsset, "DirectorTests", "NullRootAsset",
                  enginetests::kExportTestAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Director/Tests/NullRootAsset.members.inc"
} SCRIPTING_CLASS(directortests::EventRecorder, "DirectorTests", "EventRecorder",
                  enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Director/Tests/EventRecorder.members.inc"
}
