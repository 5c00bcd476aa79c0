// Clips of the legacy download: WebRequestWWW's internal call, as a script reaches it, hands a
// managed download handler to the audio module, which makes a clip reading the handler's bytes
// through the web module's stream helper. The clip holds the only reference to the helper (the
// call's own goes once the clip exists), so destroying the clip lets the helper and its hold on the
// handler go. Refusals answer null: no audio module, a wrapper without its native handler, a URL
// without an audio type, a tracker asked to stream; a download done without a byte makes a clip
// that failed to load.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/Tests/MonoWavBytes.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/BootConfig.h"
#include "ScriptingRuntime/ManagedString.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

using RazezAraruz::Networking::WebRequestWWW;
using ManagedHandler = RazezAraruz::Networking::DownloadHandlerBuffer;

constexpr int kFrames = 2205;

class AudioWebDownloadClipTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        savedModule = GetAudioModule();
        SetAudioModule(nullptr);
        audio = NewManagerObject<AudioManager>();
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
        AudioModuleStart();
    }
    void TearDown() override
    {
        AudioModuleStop();
        SetAudioModule(savedModule);
        SetManagerInContext(kManagerAudioManager, nullptr);
        audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
    }

    // A managed buffer handler whose native handler received `bytes` and, when `done`, completed.
    static ManagedHandler* Download(const std::string& bytes, bool done)
    {
        ManagedHandler* handler = ManagedHandler::New();
        auto* native = static_cast<DownloadHandler*>(OwnedPtrOfManagedObject(handler));
        EXPECT_NE(native, nullptr);
        if (native == nullptr)
            return handler;
        if (!bytes.empty())
        {
            EXPECT_TRUE(native->ReceiveData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
        if (done)
            native->CompleteContent();
        return handler;
    }

    static AudioClip* Make(ManagedHandler* handler, const char* url, bool stream, int32_t type = 0)
    {
        RazezAraruz::AudioClip* managed = WebRequestWWW::s_InternalCreateAudioClipUsingDH(
            handler, scripting::StringNew(url), stream, false, type);
        if (managed == nullptr)
            return nullptr;
        auto* clip = dynamic_cast<AudioClip*>(NativePtrFromManagedObject(managed));
        EXPECT_NE(clip, nullptr) << "the answer is the new clip's own wrapper";
        return clip;
    }

    IAudio* savedModule = nullptr;
    AudioManager* audio = nullptr;
};

TEST_F(AudioWebDownloadClipTest, ADownloadedWavBecomesAClipThatHoldsTheOnlyStreamReference)
{
    const std::string wav = audiotests::MonoWav16(44100, kFrames, [](int i) { return i * 11; });
    for (const bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "streamed" : "whole");
        ManagedHandler* handler = Download(wav, true);
        auto* native = static_cast<DownloadHandler*>(OwnedPtrOfManagedObject(handler));
        ASSERT_NE(native, nullptr);
        AudioClip* clip = Make(handler, "http://127.0.0.1/ramp.wav", stream);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->GetLegacyData(), nullptr);
        EXPECT_EQ(clip->GetLegacyData()->audioType, kAudioTypeWAV) << "the type the extension names";
        ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
        EXPECT_EQ(clip->GetChannelCount(), 1);
        EXPECT_EQ(clip->GetFrequency(), 44100);
        EXPECT_EQ(clip->GetSampleCount(), kFrames);
        if (!stream)
        {
            std::vector<float> samples(3);
            ASSERT_EQ(clip->GetData(samples.data(), samples.size(), 1000), AudioClipDataResult::kDone);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(std::lrint(samples[size_t(i)] * 32768.0f), (1000L + i) * 11);
        }
        // The handler's wrapper lets go of its reference; the clip's helper still holds the handler.
        handler->Dispose();
        EXPECT_EQ(OwnedPtrOfManagedObject(handler), nullptr);
        EXPECT_EQ(native->GetDataLength(), wav.size()) << "held by the clip's stream";
        // The clip's reference is the last: the helper and the handler go with it (the test's
        // memory check sees nothing left under the audio and web labels).
        DestroyObjectImmediately(clip);
    }
}

TEST_F(AudioWebDownloadClipTest, RefusedDownloadsAnswerNullAndAnEmptyOneFailsToLoad)
{
    const std::string wav = audiotests::MonoWav16(44100, 64, [](int i) { return i; });
    {
        LogCapture log;
        EXPECT_EQ(Make(Download(wav, true), "http://127.0.0.1/dir.v1/song", false), nullptr);
        EXPECT_EQ(log.Count("Unable to determine the audio type from the URL"), 1u);
    }
    {
        LogCapture log;
        EXPECT_EQ(Make(Download(wav, true), "http://127.0.0.1/loop.xm", true), nullptr);
        EXPECT_EQ(log.Count(kTrackerStreamError), 1u);
    }
    // A wrapper whose native handler went (disposed) or none at all makes no clip and no error.
    ManagedHandler* disposed = Download(wav, true);
    disposed->Dispose();
    EXPECT_EQ(Make(disposed, "http://127.0.0.1/ramp.wav", false), nullptr);
    EXPECT_EQ(Make(nullptr, "http://127.0.0.1/ramp.wav", false), nullptr);
    // Done without a byte: the clip is made and its sound fails (the open ends, it does not wait).
    {
        LogCapture log;
        AudioClip* empty = Make(Download("", true), "http://127.0.0.1/gone.wav", true);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->GetClipLoadState(), SoundLoadState::kFailed);
        EXPECT_EQ(log.Count("Cannot create SoundKit::Sound instance"), 1u);
        DestroyObjectImmediately(empty);
    }
    // Without an audio module nothing is asked.
    AudioModuleStop();
    EXPECT_EQ(Make(Download(wav, true), "http://127.0.0.1/ramp.wav", false), nullptr);
}
} // namespace
} // namespace enginetests
