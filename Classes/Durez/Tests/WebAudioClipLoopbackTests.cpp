// Audio clips of downloads from a loopback server the test starts (127.0.0.1, an ephemeral port,
// bounded requests), over the web connection: a WAV fetched into a buffer handler becomes, through
// the web module's call into the audio module, a clip of exactly the served samples, which holds
// the handler after the request and its wrapper let go; a server's error page (404) makes a clip
// whose sound fails as a corrupt file (load state 4, one error), and a download that timed out
// without a byte makes a streamed clip whose open ends at once (not found) instead of waiting for
// bytes that never come.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Durez/WWWConnection.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/Tests/MonoWavBytes.h"
#include "Modules/DurezWebRequest/Public/DownloadHandlerAudioHelper.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequest.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Modules/DurezWebRequest/Public/RecordingWebTransport.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Utilities/BootConfig.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/LoopbackHttpServer.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
constexpr int kFrames = 3000;

void SetAllowedHosts(const char* hosts)
{
    BootConfigSetValue(GetBootConfigData(), kWebAllowedHostsBootOption,
                       std::strlen(kWebAllowedHostsBootOption), hosts,
                       hosts != nullptr ? std::strlen(hosts) : 0);
}

class WebAudioClipLoopbackTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DurezWebRequestManagerInitialize();
        // The connection queue and the class records, made on first use, stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        SetAllowedHosts("127.0.0.1");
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
        DurezWebRequestManagerShutdown();
        SetAllowedHosts(nullptr);
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
    }

    // Fetches the URL into a buffer handler, advancing web requests until done (at most 30 s: the
    // answer comes from the server's thread); answers the handler with one reference for the caller.
    static DownloadHandler* Fetch(const std::string& url, DurezWebRequest*& requestOut,
                                  int timeoutSeconds = 0)
    {
        DurezWebRequest* request = DurezWebRequest::Create(url, WebRequestMethod::kGet);
        if (timeoutSeconds > 0)
            request->SetTimeoutSeconds(timeoutSeconds);
        DownloadHandlerBuffer* handler = DownloadHandlerBufferCreate();
        request->SetDownloadHandler(handler);
        request->Send();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            DurezWebRequestUpdate();
            if (!request->IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(request->IsDone()) << "the request never finished";
        requestOut = request;
        return handler;
    }

    IAudio* savedModule = nullptr;
    AudioManager* audio = nullptr;
    ScopedWebTransport installed{GetWWWConnectionTransport()};
};

TEST_F(WebAudioClipLoopbackTest, AServedWavBecomesAClipOfItsSamples)
{
    const std::string wav =
        audiotests::MonoWav16(22050, kFrames, [](int i) { return (i % 400) * 50 - 10000; });
    LoopbackHttpServer server(
        [&](const LoopbackHttpRequest&) {
            return LoopbackHttpResponse{200, {{"Content-Type", "audio/wav"}}, wav};
        });
    ASSERT_TRUE(server.IsListening());
    DurezWebRequest* request = nullptr;
    DownloadHandler* handler = Fetch(server.Url("/sounds/Tone.WAV"), request);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetError(), WebErrorCode::kOk) << request->GetErrorText();
    auto* clip = dynamic_cast<AudioClip*>(CreateAudioClipFromDownloadHandler(
        *handler, server.Url("/sounds/Tone.WAV").c_str(), false, false, 0));
    // The request and the handler's creator let go: the clip's stream keeps the bytes.
    request->Release();
    handler->Release();
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
    EXPECT_EQ(clip->GetLegacyData()->audioType, kAudioTypeWAV) << "the extension read without its case";
    EXPECT_EQ(clip->GetChannelCount(), 1);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    ASSERT_EQ(clip->GetSampleCount(), kFrames);
    std::vector<float> samples(static_cast<size_t>(kFrames));
    ASSERT_EQ(clip->GetData(samples.data(), samples.size(), 0), AudioClipDataResult::kDone);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(std::lrint(samples[size_t(i)] * 32768.0f), (i % 400) * 50 - 10000) << "sample " << i;
    DestroyObjectImmediately(clip);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/sounds/Tone.WAV");
}

TEST_F(WebAudioClipLoopbackTest, AnErrorPageMakesAClipWhoseSoundFails)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest&) {
            return LoopbackHttpResponse{404, {{"Content-Type", "text/html"}}, "<p>gone</p>"};
        });
    ASSERT_TRUE(server.IsListening());
    DurezWebRequest* request = nullptr;
    DownloadHandler* handler = Fetch(server.Url("/gone.wav"), request);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetResponseCode(), 404);
    LogCapture log;
    auto* clip = dynamic_cast<AudioClip*>(
        CreateAudioClipFromDownloadHandler(*handler, server.Url("/gone.wav").c_str(), false, false, 0));
    request->Release();
    handler->Release();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kFailed);
    EXPECT_EQ(log.Count("Cannot create SoundKit::Sound instance"), 1u);
    DestroyObjectImmediately(clip);
}
TEST_F(WebAudioClipLoopbackTest, ADownloadThatFailedWithoutDataEndsAStreamedClipsOpen)
{
    LoopbackHttpServer server(
        [](const LoopbackHttpRequest&) {
            return LoopbackHttpResponse{200, {{"Content-Length", "4000"}}, "late", 20000};
        });
    ASSERT_TRUE(server.IsListening());
    DurezWebRequest* request = nullptr;
    DownloadHandler* handler = Fetch(server.Url("/slow.wav"), request, 1);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetError(), WebErrorCode::kTimeout) << request->GetErrorText();
    EXPECT_FALSE(handler->IsDone()) << "the content never became whole";
    EXPECT_TRUE(handler->HasEnded());
    LogCapture log;
    auto* clip = dynamic_cast<AudioClip*>(
        CreateAudioClipFromDownloadHandler(*handler, server.Url("/slow.wav").c_str(), true, false, 0));
    request->Release();
    handler->Release();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetClipLoadState(), SoundLoadState::kFailed);
    EXPECT_EQ(log.Count("Cannot create SoundKit::Sound instance"), 1u);
    DestroyObjectImmediately(clip);
    server.Stop();
}
} // namespace
} // namespace enginetests
