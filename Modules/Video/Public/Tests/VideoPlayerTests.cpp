// The video player component on the engine: its stored form, consistency check and reset, the video
// manager's list and pause, the module's hooks and requirement, and clips played on a virtual clock
// into the player's output texture with the events reaching the managed player's handlers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.VideoModule/VideoModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Modules/Video/Public/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/File/StreamingPath.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tools/VideoWriter/Encoders/VideoEncoders.h"

namespace videoplayertests
{
using RazezAraruz::Video::PlayerErrorHandler;
using RazezAraruz::Video::PlayerEventHandler;
using RazezAraruz::Video::PlayerFrameHandler;
namespace mv = RazezAraruz::Video;

// Shared by the managed handlers and the tests. Each handler appends one string when it is called,
// so the order of the list is the order of the events and tests may index into it. It outlives a
// single test, which is why the fixture clears it in both SetUp and TearDown.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

struct Recorder : scripting::Object
{
    SCRIPTING_OBJECT(Recorder, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Modules/Video/Public/Tests/VideoPlayerRecorder.members.inc"
};

#define SCRIPTING_MEMBERS_DEFINE Recorder
#include "Modules/Video/Public/Tests/VideoPlayerRecorder.members.inc"

void Recorder::OnPrepared(mv::VideoPlayer*)
{
    Events().push_back("prepared");
}
void Recorder::OnStarted(mv::VideoPlayer*)
{
    Events().push_back("started");
}
void Recorder::OnLoopPoint(mv::VideoPlayer*)
{
    Events().push_back("loop");
}
void Recorder::OnSeekCompleted(mv::VideoPlayer*)
{
    Events().push_back("seeked");
}
// The message arrives as a managed string and is converted to UTF-8 first. The "error " prefix is
// part of the stored text, so a test has to count the whole string, such as "error VideoPlayer
// cannot play clip : missing".
void Recorder::OnError(mv::VideoPlayer*, scripting::String* message)
{
    std::string text;
    scripting::StringToUtf8(message, text);
    Events().push_back("error " + text);
}
// The frame number goes into the string, so frame 3 is stored as "frame 3". Searching for plain
// "frame" finds nothing.
void Recorder::OnFrame(mv::VideoPlayer*, std::int64_t frame)
{
    Events().push_back("frame " + std::to_string(frame));
}
} // namespace videoplayertests

SCRIPTING_CLASS(videoplayertests::Recorder, "VideoPlayerTests", "Recorder", enginetests::kExportTestAssembly)
{
    using videoplayertests::Recorder;
#define SCRIPTING_MEMBERS_REGISTER
#include "Modules/Video/Public/Tests/VideoPlayerRecorder.members.inc"
}

namespace videoplayertests
{
namespace
{
// Players get their managed wrappers from the module's image.
[[maybe_unused]] const bool g_VideoModuleLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kVideoModuleFileName);

// The size of both the encoded clips and the expected output texture. StripNumber depends on it:
// 64 pixels give sixteen cells of 4 pixels each, and 48 rows give a strip 6 rows high.
constexpr int kW = 64, kH = 48;

// A clock that stands still until a test writes to now, so playback moves by exact steps and does
// not depend on how fast the machine is.
struct ManualSource : VideoSourceClock
{
    double now = 0.0;
    double GetCurrentTime() const override { return now; }
};

// The frame number the writer's strip spells in an RGBA picture whose rows run bottom-up.
int StripNumber(const uint8_t* rgba)
{
    // For 48 rows the strip is max(2, 6) = 6 rows high and row 3 is sampled, in its middle and
    // away from the blurred edge. Rows run bottom-up, so these first rows in memory are the bottom
    // of the picture.
    const int strip = std::max(2, kH / 8);
    const int row = strip / 2;
    int number = 0;
    for (int cell = 0; cell < 16; ++cell)
    {
        // The middle of the cell: cell 5 gives 5 * 64 / 16 + 2 = 22, inside its pixels 20 to 23.
        const int x = cell * kW / 16 + kW / 32;
        // The first byte of the RGBA pixel is compared with mid-range, so a bright or dark cell
        // need not be exactly 255 or 0 after encoding. Cell 0 is the lowest bit: cells 0 and 2
        // bright give 1 + 4 = 5.
        if (rgba[(static_cast<size_t>(row) * kW + x) * 4] > 128)
            number |= 1 << cell;
    }
    return number;
}

// Builds a managed delegate of type D bound to the recorder. Method is a template argument, so the
// managed method is looked up from the C++ member pointer and not from a name written as text.
template <class D, auto Method>
D* Handler(Recorder* recorder)
{
    scripting::Exception* exception = nullptr;
    scripting::Delegate* handler =
        scripting::DelegateNew(D::ManagedClass(), recorder,
                               scripting::ClassFindMethodOf<Method>(Recorder::ManagedClass()), &exception);
    // A failed creation is recorded here but does not stop the test, because a function that
    // returns a value cannot use the ASSERT macros.
    EXPECT_EQ(exception, nullptr);
    return static_cast<D*>(handler);
}

// Runs each test in a scripted engine with the video manager on a manual clock and a temporary
// folder as the streaming data folder. Tests create objects through the helpers, which note their
// instance IDs for TearDown, and then move time forward with VideoFrame.
class VideoPlayerTest : public enginetests::ScriptedEngineTest
{
protected:
    void SetUp() override
    {
        // The job system comes up before the engine and goes down after it in TearDown, so the
        // engine has a worker for its whole life.
        JobSystemCreateWithWorkers(1);
        ScriptedEngineTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked here before the manager is used.
        if (HasFatalFailure())
            return;
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        Events().clear();
        ASSERT_NE(GetVideoManager(), nullptr);
        // The manager's real time and the clips' time read the same source, so one addition to
        // m_Source.now moves both together. With two separate clocks the frame numbers expected by
        // the tests would not follow from the steps.
        GetVideoManager()->SetRealTimeSource(&m_Source);
        GetVideoManager()->GetPlaybackMgr().SetClipTimeSource(&m_Source);
        m_Folder = std::string(::testing::TempDir()) + "/videoplayer";
        // With -p an existing folder is not an error, so the tests can run again over the same
        // folder. The quotes keep a path with spaces in one piece.
        std::string command = "mkdir -p '" + m_Folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(SetStreamingDataFolder(m_Folder.c_str()));
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation. The list holds instance IDs, not pointers, so
        // an object that a test has already destroyed is not found and is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_Objects.clear();
        if (VideoManager* manager = GetVideoManager())
        {
            // Jobs that are still running must finish before the clock and the engine go away. The
            // manager's real time source points at a member of this fixture, so it is reset as
            // well.
            manager->GetPlaybackMgr().WaitForJobs();
            manager->SetRealTimeSource(nullptr);
        }
        SetStreamingDataFolder(nullptr);
        ScriptedEngineTest::TearDown();
        JobSystemDestroy();
        Events().clear();
    }

    // A clip over a file the writer made in the data folder ("" name: a missing file).
    VideoClip* NewClip(const char* name, int frames, bool write = true)
    {
        // With write false no file is made and the clip merely names one. Files are not deleted
        // after a test, so a name used for a missing file must not also be used with write true:
        // "missing" would be found if another test had written it.
        if (write)
        {
            videowriter::VideoDescription d;
            d.width = kW;
            d.height = kH;
            d.frames = frames;
            const std::vector<uint8_t> bytes = videowriter::EncodeWebM(d);
            // These are EXPECT checks since the function returns a value. A failed write therefore
            // shows up here first and then again as a clip that does not play.
            EXPECT_FALSE(bytes.empty());
            EXPECT_TRUE(videowriter::WriteFile(m_Folder + "/" + name + ".webm", bytes));
        }
        auto* clip = static_cast<VideoClip*>(NewObjectOfType(VideoClip::GetClassRuntimeType()));
        m_Objects.push_back(clip->GetInstanceID());
        clip->SetName(name);
        StreamedResource resource;
        // A bare file name with no folder, so finding the file depends on the streaming data
        // folder that SetUp has set.
        resource.m_Source = (std::string(name) + ".webm").c_str();
        clip->SetResource(resource);
        return clip;
    }
    GameObject* NewObject(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // A player added disabled to a new game object, so the settings are in place before it joins.
    VideoPlayer* NewPlayer(GameObject* gameObject = nullptr)
    {
        // The player itself is not added to m_Objects. It belongs to its game object, which is
        // noted by NewObject, and goes with it.
        if (gameObject == nullptr)
            gameObject = NewObject("Player");
        core::string error(kMemString);
        auto* player = static_cast<VideoPlayer*>(
            AddComponent(*gameObject, VideoPlayer::GetClassRuntimeType(), nullptr, &error));
        // On failure the caller receives null, which is why the tests follow this call with their
        // own ASSERT_NE.
        EXPECT_NE(player, nullptr) << error.c_str();
        if (player != nullptr)
            player->SetEnabled(false);
        return player;
    }
    // Connects a new recorder to six events of the player's managed object. Recorders all write to
    // the one list in Events(), so when two players are listened to in one test the list must be
    // cleared in between to tell them apart.
    mv::VideoPlayer* Listen(VideoPlayer& player)
    {
        auto* managed = static_cast<mv::VideoPlayer*>(ManagedObjectForNative(&player));
        auto* recorder = static_cast<Recorder*>(scripting::ObjectNew(Recorder::ManagedClass()));
        m_Recorders.push_back(recorder);
        managed->add_prepareCompleted(Handler<PlayerEventHandler, &Recorder::OnPrepared>(recorder));
        managed->add_started(Handler<PlayerEventHandler, &Recorder::OnStarted>(recorder));
        managed->add_loopPointReached(Handler<PlayerEventHandler, &Recorder::OnLoopPoint>(recorder));
        managed->add_seekCompleted(Handler<PlayerEventHandler, &Recorder::OnSeekCompleted>(recorder));
        managed->add_errorReceived(Handler<PlayerErrorHandler, &Recorder::OnError>(recorder));
        managed->add_frameReady(Handler<PlayerFrameHandler, &Recorder::OnFrame>(recorder));
        return managed;
    }
    // One frame on the virtual clock: the video update, then the jobs it scheduled finish.
    void VideoFrame(double dt = 1.0 / 30.0)
    {
        VideoManager* manager = GetVideoManager();
        // Jobs may still be running from a Play or Prepare made outside this function, so they
        // finish before the clock changes. The second wait below makes the results complete when
        // the test looks at the player.
        manager->GetPlaybackMgr().WaitForJobs();
        // A dt of 0 lets preparation advance without moving the clip's time. The default of 1/30 s
        // is one frame of the test clips.
        m_Source.now += dt;
        manager->Update();
        manager->GetPlaybackMgr().WaitForJobs();
    }
    // Reads the number from the pixels held in the texture's shared data, so no graphics device is
    // needed. It returns -1 when there is no output texture, when it is not a Texture2D or when it
    // holds no data; no real frame has that number.
    int OutputFrameNumber(VideoPlayer& player)
    {
        auto* texture = dynamic_cast<Texture2D*>(player.GetOutputTexture());
        if (texture == nullptr || texture->GetSharedData() == nullptr)
            return -1;
        return StripNumber(texture->GetSharedData()->imageData.data());
    }
    // Compares whole strings, so error and frame events have to be given with their text or
    // number.
    size_t Count(const std::string& event) const
    {
        return static_cast<size_t>(std::count(Events().begin(), Events().end(), event));
    }

    ManualSource m_Source;
    std::string m_Folder;
    // Instance IDs rather than pointers, so that an entry may outlive its object.
    std::vector<int32_t> m_Objects;
    std::vector<Recorder*> m_Recorders;
};

// ---- Stored form ----

TEST_F(VideoPlayerTest, TheStoredFormRoundTripsWithItsNamesAndLayout)
{
    // No file is written: the stored form needs the reference to the clip, and nothing is played
    // here.
    VideoClip* clip = NewClip("stored", 4, false);
    VideoPlayer* source = NewPlayer();
    ASSERT_NE(source, nullptr);
    source->SetClip(clip);
    source->SetTargetCameraAlpha(0.5f);
    source->SetTargetCamera3DLayout(2);
    source->SetTimeReference(VideoTimeReference::kExternalTime);
    source->SetTargetMaterialProperty("_SecondTex");
    source->SetRenderMode(VideoRenderMode::kCameraNearPlane);
    source->SetAspectRatio(VideoAspectRatio::kStretch);
    // With the URL source the track count of 3 set below is kept. With a clip source the
    // consistency check would replace it by the clip's own count.
    source->SetSource(VideoSource::kUrl);
    source->SetPlaybackSpeed(2.5f);
    source->SetAudioOutputMode(VideoAudioOutputMode::kProvidersOnly);
    source->SetUrl("clip.webm?x=1");
    source->SetControlledAudioTrackCount(3);
    // Sizes the per-track vectors to 3. It has to come before the per-track setters below, because
    // a write to a track outside the vectors is ignored and tracks 1 and 2 would keep their
    // defaults.
    source->CheckConsistency();
    source->EnableAudioTrack(1, false);
    source->SetDirectAudioVolume(2, 0.25f);
    source->SetDirectAudioMute(0, true);
    source->SetPlayOnAwake(false);
    source->SetSkipOnDrop(false);
    source->SetLooping(true);
    source->SetWaitForFirstFrame(false);
    source->SetFrameReadyEventEnabled(true);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    auto* target = static_cast<VideoPlayer*>(NewObjectOfType(VideoPlayer::GetClassRuntimeType()));
    ASSERT_NE(target, nullptr);
    m_Objects.push_back(target->GetInstanceID());
    ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
    // The bytes come from a player that sits on a game object, while this one was never added to
    // any. Clearing the link keeps it a loose object for the checks and for TearDown.
    target->SetGameObjectInternal(nullptr);
    EXPECT_EQ(target->GetClip(), clip);
    EXPECT_EQ(target->GetTargetCameraAlpha(), 0.5f);
    EXPECT_EQ(target->GetTargetCamera3DLayout(), 2);
    EXPECT_EQ(target->GetTimeReference(), VideoTimeReference::kExternalTime);
    EXPECT_STREQ(target->GetTargetMaterialPropertyName(), "_SecondTex");
    EXPECT_EQ(target->GetRenderMode(), VideoRenderMode::kCameraNearPlane);
    EXPECT_EQ(target->GetAspectRatio(), VideoAspectRatio::kStretch);
    EXPECT_EQ(target->GetSource(), VideoSource::kUrl);
    EXPECT_EQ(target->GetPlaybackSpeed(), 2.5f);
    EXPECT_EQ(target->GetAudioOutputMode(), VideoAudioOutputMode::kProvidersOnly);
    EXPECT_STREQ(target->GetUrl().c_str(), "clip.webm?x=1");
    EXPECT_EQ(target->GetControlledAudioTrackCount(), 3);
    EXPECT_EQ(target->GetEnabledAudioTracks().size(), 3u);
    EXPECT_TRUE(target->IsAudioTrackEnabled(0));
    EXPECT_FALSE(target->IsAudioTrackEnabled(1));
    EXPECT_EQ(target->GetDirectAudioVolume(2), 0.25f);
    EXPECT_TRUE(target->GetDirectAudioMute(0));
    EXPECT_FALSE(target->GetDirectAudioMute(1));
    EXPECT_FALSE(target->GetPlayOnAwake());
    EXPECT_FALSE(target->GetSkipOnDrop());
    EXPECT_TRUE(target->GetLooping());
    EXPECT_FALSE(target->GetWaitForFirstFrame());
    EXPECT_TRUE(target->GetFrameReadyEventEnabled());

    // The tail of the bytes, counted by hand from the layout: the URL (length, 13 bytes, 3 of
    // padding), the enabled tracks (count, 3 bools, 1 of padding), the mutes (the same), the UInt16
    // count, the five bools and 1 of padding.
    const uint8_t tail[] = {
        13, 0, 0, 0, 'c', 'l', 'i', 'p', '.', 'w', 'e', 'b', 'm', '?', 'x', '=', '1', 0, 0, 0, // m_Url
        3,  0, 0, 0, 1,   0,   1,   0,                                                         // enabled
        3,  0, 0, 0, 1,   0,   0,   0,                                                         // mutes
        3,  0,                                                                                 // count
        0,  0, 1, 0, 1,   0,                                                                   // five bools
    };
    // The tail is 20 + 8 + 8 + 2 + 6 = 44 bytes and is compared with the end of the stored bytes,
    // so the fields before the URL do not matter here. The enabled row 1, 0, 1 is track 1 switched
    // off, and the mute row 1, 0, 0 is track 0 muted. The five flags are play on awake, skip on
    // drop, looping, wait for first frame and frame ready event.
    ASSERT_GE(bytes.size(), sizeof(tail));
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof(tail), tail, sizeof(tail)), 0);

    // The type tree describes the fields by name and type. Renaming a member or changing its type
    // breaks these checks even when the round trip above still passes, since writer and reader
    // would change together.
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {
        {"m_VideoClip", "PPtr<VideoClip>"},
        {"m_TargetCameraAlpha", "float"},
        {"m_TargetCamera3DLayout", "int"},
        {"m_TargetCamera", "PPtr<Camera>"},
        {"m_TargetTexture", "PPtr<RenderTexture>"},
        {"m_TimeReference", "int"},
        {"m_TargetMaterialRenderer", "PPtr<Renderer>"},
        {"m_TargetMaterialProperty", "string"},
        {"m_RenderMode", "int"},
        {"m_AspectRatio", "int"},
        {"m_DataSource", "int"},
        {"m_PlaybackSpeed", "float"},
        {"m_AudioOutputMode", "int"},
        {"m_TargetAudioSources", "vector"},
        {"m_TargetAudioSources.Array.data", "PPtr<AudioSource>"},
        {"m_DirectAudioVolumes.Array.data", "float"},
        {"m_Url", "string"},
        {"m_EnabledAudioTracks.Array.data", "bool"},
        {"m_DirectAudioMutes.Array.data", "bool"},
        {"m_ControlledAudioTrackCount", "UInt16"},
        {"m_PlayOnAwake", "bool"},
        {"m_SkipOnDrop", "bool"},
        {"m_Looping", "bool"},
        {"m_WaitForFirstFrame", "bool"},
        {"m_FrameReadyEventEnabled", "bool"},
    };
    for (const auto& field : fields)
    {
        const TypeTreeIterator node = TypeTreeRoot(tree).FindChild(field.path);
        ASSERT_FALSE(node.IsNull()) << field.path;
        EXPECT_STREQ(node.Type(), field.type) << field.path;
    }
    // The alignment flags stand for the padding counted in the tail above: 3 bytes after the 13 of
    // the URL and 1 byte after the three bools.
    EXPECT_NE(TypeTreeRoot(tree).FindChild("m_Url").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_NE(TypeTreeRoot(tree).FindChild("m_EnabledAudioTracks").GetNode().m_MetaFlag & kMetaAlignAfter,
              0u);

    // Every cut of the bytes is refused or read without harm.
    for (size_t cut = 0; cut < bytes.size(); cut += 5)
    {
        // The first cut is 0, an empty buffer. The result of the read is ignored on purpose, since
        // a short read may fail. What must hold is that after the consistency check the track
        // vector has as many entries as the track count says.
        dynamic_array<uint8_t> shortened;
        shortened.assign(bytes.begin(), bytes.begin() + cut);
        auto* reader = static_cast<VideoPlayer*>(NewObjectOfType(VideoPlayer::GetClassRuntimeType()));
        ASSERT_NE(reader, nullptr);
        ReadObjectFromMemory(*reader, shortened, 0);
        reader->SetGameObjectInternal(nullptr);
        reader->CheckConsistency();
        EXPECT_EQ(reader->GetEnabledAudioTracks().size(), reader->GetControlledAudioTrackCount());
        // Destroyed at once and so not noted in m_Objects, which keeps one reader alive at a time.
        DestroyObjectImmediately(reader, true);
    }
}

TEST_F(VideoPlayerTest, StoredEnumerationsOutsideTheirValuesReadAsTheDefaults)
{
    VideoPlayer* source = NewPlayer();
    ASSERT_NE(source, nullptr);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The int fields after the behaviour's: find m_RenderMode's value (the reset gave 2) by its
    // place after the property name "_MainTex" and overwrite the five enumerations.
    const char name[] = "_MainTex";
    // Searches for 8 bytes, leaving out the terminating zero that the array also holds. The name
    // is exactly 8 bytes long and needs no padding, so the render mode starts right behind it.
    auto at = std::search(bytes.begin(), bytes.end(), name, name + 8);
    ASSERT_NE(at, bytes.end());
    const size_t renderMode = static_cast<size_t>(at - bytes.begin()) + 8;
    const int32_t bad = 77;
    // From the render mode, +4 is the aspect ratio, +8 the data source and +16 the audio output
    // mode. The field at +12 is the playback speed, a float, and is left alone. Adding a stored
    // field between these moves the offsets.
    for (size_t field : {renderMode, renderMode + 4, renderMode + 8, renderMode + 16})
        std::memcpy(bytes.data() + field, &bad, 4);
    auto* target = static_cast<VideoPlayer*>(NewObjectOfType(VideoPlayer::GetClassRuntimeType()));
    m_Objects.push_back(target->GetInstanceID());
    ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
    target->SetGameObjectInternal(nullptr);
    // A bad value becomes the fallback of the read, which need not be what the reset chooses: this
    // player had a render mode of 2 before the bytes were changed and now reads as unset.
    EXPECT_EQ(target->GetRenderMode(), VideoRenderMode::kUnset);
    EXPECT_EQ(target->GetAspectRatio(), VideoAspectRatio::kFitHorizontally);
    EXPECT_EQ(target->GetSource(), VideoSource::kVideoClip);
    EXPECT_EQ(target->GetAudioOutputMode(), VideoAudioOutputMode::kNone);
}

// ---- Consistency and reset ----

TEST_F(VideoPlayerTest, TheConsistencyCheckCapsTracksSizesTheVectorsAndTrimsTheUrl)
{
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    // The URL source comes first so that the count is capped and not taken from a clip.
    player->SetSource(VideoSource::kUrl);
    player->SetControlledAudioTrackCount(100);
    player->SetUrl(" \t movie.webm\t ");
    player->CheckConsistency();
    EXPECT_EQ(player->GetControlledAudioTrackCount(), 64);
    EXPECT_STREQ(player->GetUrl().c_str(), "movie.webm");
    // Fatal on a wrong size, because the checks below look at track 63, the last valid index.
    ASSERT_EQ(player->GetEnabledAudioTracks().size(), 64u);
    EXPECT_EQ(player->GetTargetAudioSources().size(), 64u);
    EXPECT_EQ(player->GetDirectAudioVolumes().size(), 64u);
    EXPECT_EQ(player->GetDirectAudioMutes().size(), 64u);
    EXPECT_TRUE(player->IsAudioTrackEnabled(63));
    EXPECT_EQ(player->GetDirectAudioVolume(63), 1.0f);
    EXPECT_FALSE(player->GetDirectAudioMute(63));
    EXPECT_EQ(player->GetTargetAudioSource(63), nullptr);
    // Out of range: defaults, and writes are ignored.
    player->SetDirectAudioVolume(64, 0.5f);
    // Index 64 is one past the end: the write of 0.5 is dropped and the read gives the default of
    // 1.0. A negative index reads as a disabled track.
    EXPECT_EQ(player->GetDirectAudioVolume(64), 1.0f);
    EXPECT_FALSE(player->IsAudioTrackEnabled(-1));

    // A clip source takes the clip's count.
    VideoClip* clip = NewClip("tracks", 4, false);
    // The count is set by hand, so no file has to be opened to learn it.
    clip->SetAudioTrackCount(2);
    player->SetSource(VideoSource::kVideoClip);
    player->SetClip(clip);
    player->CheckConsistency();
    // The vectors shrink as well as grow: 64 entries become 2.
    EXPECT_EQ(player->GetControlledAudioTrackCount(), 2);
    EXPECT_EQ(player->GetEnabledAudioTracks().size(), 2u);
}

TEST_F(VideoPlayerTest, TheResetChoosesModesFromTheGameObject)
{
    struct Case
    {
        // The first three flags say which components the game object gets, the last two fields
        // which modes the reset must choose. In the last case both a renderer and a camera are
        // present and the renderer wins.
        bool renderer, camera, audio;
        VideoRenderMode render;
        VideoAudioOutputMode sound;
    } cases[] = {
        {false, false, false, VideoRenderMode::kRenderTexture, VideoAudioOutputMode::kDirect},
        {true, false, true, VideoRenderMode::kMaterialOverride, VideoAudioOutputMode::kAudioSource},
        {false, true, false, VideoRenderMode::kCameraFarPlane, VideoAudioOutputMode::kDirect},
        {true, true, false, VideoRenderMode::kMaterialOverride, VideoAudioOutputMode::kDirect},
    };
    for (const Case& c : cases)
    {
        GameObject* gameObject = NewObject("Modes");
        core::string error(kMemString);
        Component* camera = nullptr;
        Component* source = nullptr;
        // The components are added before the player, because the modes are chosen when the player
        // is added.
        if (c.renderer)
        {
            ASSERT_NE(AddComponent(*gameObject, MeshRenderer::GetClassRuntimeType(), nullptr, &error),
                      nullptr);
        }
        if (c.camera)
        {
            camera = AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error);
            ASSERT_NE(camera, nullptr);
        }
        if (c.audio)
        {
            source = AddComponent(*gameObject, AudioSource::GetClassRuntimeType(), nullptr, &error);
            ASSERT_NE(source, nullptr);
        }
        VideoPlayer* player = NewPlayer(gameObject);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetRenderMode(), c.render) << c.renderer << c.camera << c.audio;
        EXPECT_EQ(player->GetAudioOutputMode(), c.sound) << c.renderer << c.camera << c.audio;
        // The camera is taken as the target only when it decides the mode. Next to a renderer it
        // stays null.
        EXPECT_EQ(player->GetTargetCamera(), c.camera && !c.renderer ? camera : nullptr);
        // Expects the audio source in the first track's slot, or null when the game object has
        // none.
        EXPECT_EQ(player->GetTargetAudioSource(0), source);
        EXPECT_STREQ(player->GetTargetMaterialPropertyName(), "_MainTex");
        EXPECT_EQ(player->GetControlledAudioTrackCount(), 1);
        EXPECT_EQ(player->GetAspectRatio(), VideoAspectRatio::kFitHorizontally);
        EXPECT_TRUE(player->GetPlayOnAwake());
        EXPECT_TRUE(player->GetWaitForFirstFrame());
        EXPECT_TRUE(player->GetSkipOnDrop());
    }
    // Without a game object.
    auto* loose = static_cast<VideoPlayer*>(NewObjectOfType(VideoPlayer::GetClassRuntimeType()));
    m_Objects.push_back(loose->GetInstanceID());
    // An object made directly has not been reset, so its mode is still unset. The reset without a
    // game object then gives API only and audio source, not the render texture and direct output
    // that an empty game object gets.
    EXPECT_EQ(loose->GetRenderMode(), VideoRenderMode::kUnset);
    loose->Reset();
    EXPECT_EQ(loose->GetRenderMode(), VideoRenderMode::kAPIOnly);
    EXPECT_EQ(loose->GetAudioOutputMode(), VideoAudioOutputMode::kAudioSource);
}

// ---- Manager and module ----

TEST_F(VideoPlayerTest, ANewManagerHoldsTheConstructorsValuesAndIsTheVideoInterface)
{
    VideoManager* manager = GetVideoManager();
    EXPECT_EQ(GetIVideo(), manager);
    // A second manager on the stack, untouched by the fixture, so the values are those of the
    // constructor and not of earlier updates.
    VideoManager fresh;
    EXPECT_TRUE(fresh.GetPlayers().empty());
    EXPECT_EQ(fresh.GetPlayers().capacity(), 0u);
    // A last time of -1 goes with no update having run yet, which is why the first update below
    // advances the clock by 0 and not by 5.
    EXPECT_EQ(fresh.GetLastRealTime(), -1.0);
    EXPECT_EQ(fresh.GetClock().state, 2);
    EXPECT_EQ(fresh.GetClock().time, 0.0);
    EXPECT_FALSE(fresh.IsPaused());
    EXPECT_EQ(fresh.Query(17), 17);
    // The first update advances the clock by 0, the next by the real time between them.
    fresh.SetRealTimeSource(&m_Source);
    m_Source.now = 5.0;
    fresh.Update();
    EXPECT_EQ(fresh.GetClock().time, 0.0);
    m_Source.now = 5.25;
    fresh.Update();
    // 5.25 - 5.0 = 0.25 is exact in binary, so comparing with EXPECT_EQ is sound here.
    EXPECT_EQ(fresh.GetClock().time, 0.25);
}

TEST_F(VideoPlayerTest, AddingAnInvalidPlayerWarnsAndLeavesTheList)
{
    VideoManager* manager = GetVideoManager();
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    // Without play on awake, enabling the player just puts it in the manager's list.
    player->SetPlayOnAwake(false);
    player->SetEnabled(true);
    ASSERT_EQ(manager->GetPlayers().size(), 1u);
    LogCapture capture;
    manager->AddVideoPlayer(nullptr);
    manager->AddVideoPlayer(player);
    // Null is one invalid player and a player already in the list is the other, so two warnings
    // are expected while the list keeps its single entry.
    EXPECT_EQ(capture.Count(kVideoInvalidPlayerWarning), 2u);
    EXPECT_EQ(manager->GetPlayers().size(), 1u);
    player->SetEnabled(false);
    EXPECT_TRUE(manager->GetPlayers().empty());
}

TEST_F(VideoPlayerTest, TheModuleFillsItsSlotsAndPauseHandlerAndItsStopClearsThem)
{
    // Starts from a stopped module, so the slots found filled later were filled by the start in
    // this test.
    VideoModuleStop();
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_UpdateVideo), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideo), nullptr);
    VideoModuleStart();
    ASSERT_NE(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_UpdateVideo), nullptr);
    ASSERT_NE(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideo), nullptr);
    VideoManager* manager = GetVideoManager();
    m_Source.now = 3.0;
    PlayerLoopSlot(PlayerLoopSystem::PreUpdate_UpdateVideo)();
    // The time of 3.0 reaches the manager, which shows that the slot's function updates the
    // current manager.
    EXPECT_EQ(manager->GetLastRealTime(), 3.0);
    // No device can render here: the late step does nothing (and does not fail).
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideo)();

    CallbackArray& pause = GlobalCallbacksGet()[kGlobalCallbackPauseChanged];
    pause.InvokeAllWith<bool>(true);
    EXPECT_TRUE(manager->IsPaused());
    pause.InvokeAllWith<bool>(false);
    EXPECT_FALSE(manager->IsPaused());
    VideoModuleStop();
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PreUpdate_UpdateVideo), nullptr);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideo), nullptr);
    // The manager was left unpaused just above, so a handler still registered would turn this to
    // true.
    pause.InvokeAllWith<bool>(true);
    EXPECT_FALSE(manager->IsPaused()) << "the handler left with the stop";
    // Without a manager the steps and the handler do nothing.
    VideoManagerUpdate(nullptr);
    VideoManagerLateUpdate(nullptr);
    VideoManagerOnPause(nullptr, true);
}

TEST_F(VideoPlayerTest, APlayerAndClassesDerivedFromItRequireATransform)
{
    InitializeModules(GetModuleCallbacks());
    const dynamic_array<const RuntimeTypeRecord*>& required =
        GetRequiredComponentClasses(VideoPlayer::GetClassRuntimeType());
    // The list may hold other classes, so the test looks for the transform anywhere in it.
    EXPECT_NE(std::find(required.begin(), required.end(), Transform::GetClassRuntimeType()), required.end());
}

// ---- Playing ----

TEST_F(VideoPlayerTest, AClipPlaysIntoTheOutputTextureWithItsEventsInOrder)
{
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    // Twelve frames are more than the eight timed steps below use, so the clip does not reach its
    // end during the test.
    player->SetClip(NewClip("play", 12));
    player->SetRenderMode(VideoRenderMode::kAPIOnly);
    // The frame events must be switched on for the "frame N" entries that the order check uses.
    player->SetFrameReadyEventEnabled(true);
    player->SetAudioOutputMode(VideoAudioOutputMode::kNone);
    Listen(*player);
    player->SetEnabled(true); // plays on awake in a running game
    ASSERT_NE(player->GetPlayback(), nullptr);
    // Enabling only begins the preparation. The play is remembered and waits until the clip is
    // ready.
    EXPECT_TRUE(player->IsPreparing());
    EXPECT_TRUE(player->IsPlayPending());
    // Steps of zero time prepare the clip while its time stays at the start. The limit of 6 makes
    // a clip that never becomes ready fail the assertion below instead of looping forever.
    for (int i = 0; i < 6 && !player->IsPrepared(); ++i)
        VideoFrame(0.0);
    ASSERT_TRUE(player->IsPrepared());
    ASSERT_NE(player->GetOutputTexture(), nullptr);
    EXPECT_EQ(player->GetOutputTexture()->GetDataWidth(), kW);
    std::vector<int> shown;
    for (int i = 0; i < 8; ++i)
    {
        VideoFrame();
        // Steps before the first frame are left out, since the texture has no picture of the clip
        // to read yet.
        if (player->IsFirstFrameShown())
            shown.push_back(OutputFrameNumber(*player));
    }
    // At least five of the eight steps must show a frame, so that the comparison of neighbours
    // below has something to compare.
    ASSERT_GE(shown.size(), 5u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] + 1) << "one new frame a step at 30 fps";
    // started (queued by the play), prepared, then one frame event for each frame shown.
    ASSERT_GE(Events().size(), 3u);
    EXPECT_EQ(Events()[0], "started");
    EXPECT_EQ(Events()[1], "prepared");
    EXPECT_EQ(Events()[2], "frame " + std::to_string(shown.front()));
    EXPECT_EQ(Events().back(), "frame " + std::to_string(shown.back()));
    EXPECT_EQ(Count("error VideoPlayer cannot play clip : play"), 0u);

    // Stopping releases the playback and the output texture and also withdraws the play request,
    // so a later resume does not start the player.
    player->Stop();
    EXPECT_EQ(player->GetPlayback(), nullptr);
    EXPECT_EQ(player->GetOutputTexture(), nullptr);
    EXPECT_FALSE(player->GetPlayCondition(kVideoPlayRequested));
}

TEST_F(VideoPlayerTest, TheEndOfANonLoopingClipRaisesTheLoopPointAndPlayAgainStartsFromZero)
{
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    player->SetClip(NewClip("end", 6));
    player->SetRenderMode(VideoRenderMode::kAPIOnly);
    Listen(*player);
    player->SetEnabled(true);
    // Six frames last 0.2 s, so thirty steps leave ample room for preparation. The loop ends at
    // the first loop point.
    for (int i = 0; i < 30 && Count("loop") == 0; ++i)
        VideoFrame();
    ASSERT_EQ(Count("loop"), 1u);
    // Reaching the end of a clip that does not loop withdraws the play request without a call to
    // Stop.
    EXPECT_FALSE(player->GetPlayCondition(kVideoPlayRequested));
    EXPECT_FALSE(player->IsPlaying());
    // Frames count from 0, so the last of six is frame 5.
    EXPECT_GE(player->GetFrame(), 5);
    // Cleared so that the first entry afterwards belongs to the second play.
    Events().clear();
    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    for (int i = 0; i < 3; ++i)
        VideoFrame();
    // Play at the last frame seeks to 0 first: three steps later the clip is near its start, not
    // held at its end.
    EXPECT_LT(player->GetTime(), 0.15);
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().front(), "started");
    EXPECT_EQ(Count("seeked"), 1u);
    EXPECT_EQ(Count("loop"), 0u);
    EXPECT_LE(OutputFrameNumber(*player), 3);
}

TEST_F(VideoPlayerTest, PlayWhileTheApplicationIsPausedWaitsForTheResume)
{
    VideoManager* manager = GetVideoManager();
    // The pause comes before the player exists, so the player has to learn of it from the manager
    // when it is enabled.
    manager->OnPause(true);
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    player->SetClip(NewClip("paused", 8));
    player->SetRenderMode(VideoRenderMode::kAPIOnly);
    player->SetPlayOnAwake(false);
    player->SetEnabled(true);
    EXPECT_FALSE(player->GetPlayCondition(kVideoPlayNotPaused));
    player->Play();
    // Play during a pause is recorded as a request. Playing needs both this condition and the one
    // for not being paused.
    EXPECT_TRUE(player->GetPlayCondition(kVideoPlayRequested));
    // Preparation goes on during the pause, so the player is ready when the application resumes.
    for (int i = 0; i < 6; ++i)
        VideoFrame(0.0);
    ASSERT_TRUE(player->IsPrepared());
    EXPECT_FALSE(player->IsPlaying());
    // The resume alone starts the player, with no second call to Play.
    manager->OnPause(false);
    EXPECT_TRUE(player->GetPlayCondition(kVideoPlayNotPaused));
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(VideoPlayerTest, AMissingFileOrAnEmptyUrlReportOrStaySilent)
{
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    player->SetClip(NewClip("missing", 4, false));
    player->SetRenderMode(VideoRenderMode::kAPIOnly);
    // Playing is started by hand, so that the failure falls inside the log capture below.
    player->SetPlayOnAwake(false);
    Listen(*player);
    player->SetEnabled(true);
    {
        LogCapture capture;
        player->Play();
        // The player drops its playback when opening fails, and that ends the loop.
        for (int i = 0; i < 6 && player->GetPlayback() != nullptr; ++i)
            VideoFrame(0.0);
        EXPECT_GE(capture.Count("VideoPlayer cannot play clip : missing"), 1u);
    }
    EXPECT_EQ(player->GetPlayback(), nullptr);
    // The log may carry the message more than once, but the handler must be called exactly once.
    EXPECT_EQ(Count("error VideoPlayer cannot play clip : missing"), 1u);

    // A URL of only blanks trims to nothing: no playback and no error.
    Events().clear();
    VideoPlayer* url = NewPlayer();
    ASSERT_NE(url, nullptr);
    url->SetSource(VideoSource::kUrl);
    url->SetUrl(" \t ");
    url->CheckConsistency();
    url->SetPlayOnAwake(false);
    Listen(*url);
    url->SetEnabled(true);
    url->Play();
    VideoFrame(0.0);
    EXPECT_EQ(url->GetPlayback(), nullptr);
    EXPECT_TRUE(Events().empty() || Events() == std::vector<std::string>{});
}

TEST_F(VideoPlayerTest, TheMaterialOverrideSetsTheRenderersPropertyToTheOutputAndUndoesIt)
{
    GameObject* gameObject = NewObject("Screen");
    core::string error(kMemString);
    // The renderer is added before the player so that the player's reset picks the material
    // override, which the assertion below confirms before anything plays.
    auto* renderer = static_cast<Renderer*>(
        AddComponent(*gameObject, MeshRenderer::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(renderer, nullptr);
    VideoPlayer* player = NewPlayer(gameObject);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->GetRenderMode(), VideoRenderMode::kMaterialOverride);
    player->SetClip(NewClip("override", 8));
    player->SetEnabled(true);
    for (int i = 0; i < 8 && !player->IsFirstFrameShown(); ++i)
        VideoFrame();
    ASSERT_TRUE(player->IsFirstFrameShown());
    const int32_t property = FastPropertyNameFromString("_MainTex");
    // The player remembers which renderer and property it has changed, as it needs them to undo
    // the change on stop.
    EXPECT_EQ(player->GetOverriddenRenderer(), renderer->GetInstanceID());
    EXPECT_EQ(player->GetOverriddenProperty(), property);
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    const ShaderPropertyTexture* bound = renderer->GetCustomProperties()->GetTexture(property);
    ASSERT_NE(bound, nullptr);
    // The property block must refer to the very texture the player offers as its output, compared
    // by texture ID.
    EXPECT_EQ(bound->textureID, player->GetOutputTexture()->GetTextureID());
    player->Stop();
    EXPECT_EQ(player->GetOverriddenRenderer(), 0);
    // Looked up again after the stop rather than read through the old pointer. The entry is still
    // in the block but its texture ID is 0, so the undo clears the value and does not remove the
    // property.
    bound = renderer->GetCustomProperties()->GetTexture(property);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->textureID, 0);
}

TEST_F(VideoPlayerTest, CameraPlanesHookTheirStagesAndLetGoOnStop)
{
    GameObject* gameObject = NewObject("Camera");
    core::string error(kMemString);
    auto* camera =
        static_cast<Camera*>(AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr);
    // Later counts are compared with this one, so callbacks the camera already has do not matter.
    const size_t before = camera->GetRenderCallbackCount();
    VideoClip* clip = NewClip("planes", 8);
    struct Case
    {
        // The far plane uses stage 0 at either alpha. The near plane uses stage 1 when opaque and
        // stage 2 when alpha is 0.5. Stage 3 means that no camera is hooked.
        VideoRenderMode mode;
        float alpha;
        int stage;
    } cases[] = {
        {VideoRenderMode::kCameraFarPlane, 1.0f, 0},  {VideoRenderMode::kCameraFarPlane, 0.5f, 0},
        {VideoRenderMode::kCameraNearPlane, 1.0f, 1}, {VideoRenderMode::kCameraNearPlane, 0.5f, 2},
        {VideoRenderMode::kRenderTexture, 1.0f, 3},
    };
    for (const Case& c : cases)
    {
        VideoPlayer* player = NewPlayer();
        ASSERT_NE(player, nullptr);
        player->SetClip(clip);
        player->SetRenderMode(c.mode);
        // The camera is set in the render texture case too, which shows that the mode, not a
        // camera being present, decides whether to hook.
        player->SetTargetCamera(camera);
        player->SetTargetCameraAlpha(c.alpha);
        player->SetPlayOnAwake(false);
        player->SetEnabled(true);
        // The hook is made by preparing, before any frame is shown or play is called.
        player->Prepare();
        EXPECT_EQ(player->GetHookStage(), c.stage) << int(c.mode) << " " << c.alpha;
        EXPECT_EQ(camera->GetRenderCallbackCount(), before + (c.stage != 3 ? 1 : 0));
        EXPECT_EQ(player->GetHookedCamera(), c.stage != 3 ? camera->GetInstanceID() : 0);
        player->Stop();
        EXPECT_EQ(player->GetHookStage(), 3);
        EXPECT_EQ(camera->GetRenderCallbackCount(), before);
        // Hooked again and then destroyed: the camera keeps no callback of it.
        player->Prepare();
        // Destroys the game object, and the player with it, without a Stop in between. Letting go
        // of the camera then depends on the player's own destruction. TearDown later finds no
        // object for its ID and skips it.
        DestroyObjectImmediately(player->GetGameObjectPtr(), true);
        EXPECT_EQ(camera->GetRenderCallbackCount(), before);
    }
}

TEST_F(VideoPlayerTest, TheRenderStepDrawsNothingWithoutADeviceOrAFrame)
{
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    player->SetClip(NewClip("step", 8));
    player->SetRenderMode(VideoRenderMode::kRenderTexture);
    player->SetEnabled(true);
    // No target texture, then no device: nothing is drawn and nothing fails.
    EXPECT_FALSE(player->RenderToTargetTexture());
    for (int i = 0; i < 6; ++i)
        VideoFrame();
    // A frame is ready at this point, so the refusals that follow come from the missing target and
    // device and not from a missing picture.
    ASSERT_TRUE(player->IsFirstFrameShown());
    EXPECT_FALSE(player->RenderToTargetTexture());
    EXPECT_FALSE(player->DrawIntoTarget(0, 0, 64, 48));
    // The manager's late step with an enabled player in its list has to pass without drawing too.
    GetVideoManager()->LateUpdate();
}

TEST_F(VideoPlayerTest, TheManagerGoingWhilePlayersHoldPlaybacksLeavesThemWithout)
{
    VideoPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    player->SetClip(NewClip("gone", 8));
    player->SetRenderMode(VideoRenderMode::kAPIOnly);
    player->SetPlayOnAwake(false);
    player->Prepare(); // disabled: not listed, but holding a playback
    ASSERT_NE(player->GetPlayback(), nullptr);
    // The player is not in the manager's list, so its playback must be cleared by another way than
    // walking that list. Otherwise the player would keep a pointer to a playback that has gone.
    DestroyVideoManager();
    EXPECT_EQ(player->GetPlayback(), nullptr);
    EXPECT_EQ(GetIVideo(), nullptr);
    // Both calls must cope with there being no manager, and Play must not create a playback.
    player->Stop();
    player->Play();
    EXPECT_EQ(player->GetPlayback(), nullptr);
    // A manager is put back for the engine's own TearDown. It is a new object, so both time
    // sources set in SetUp have to be given to it again.
    CreateVideoManager();
    GetVideoManager()->SetRealTimeSource(&m_Source);
    GetVideoManager()->GetPlaybackMgr().SetClipTimeSource(&m_Source);
}
} // namespace
} // namespace videoplayertests
