// LoadAudio over the engine's services: the kit's address of a WAV file becomes a legacy download,
// waited for on a worker, and the audio module's clip of the downloaded bytes is the answer (the
// samples the file holds); a missing file is the download's error and no clip.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Game/Save/Json/EngineTypes/SaveKit3Components.h"
#include "Game/Save/Json/SaveKit3.h"
#include "Managed/RazezAraruz.AudioModule/AudioModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/Tests/MonoWavBytes.h"
#include "Modules/DurezWebRequest/Public/DurezWebRequestManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/BootConfig.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"

namespace enginetests
{
namespace
{
// Runs SaveKit3::LoadAudio against real engine services: a generated WAV goes into a temporary
// directory, is loaded by its path, and the native clip behind the managed result is compared with
// the generator that filled the file. The fixture brings up job workers, the web request manager
// and an AudioManager without sound output, and installs the SaveKit3 services last; teardown
// removes them first and drains live requests before the managers go. Failures are read from
// SaveKit3LastError. The two flags exist for their initializers, which add the module assemblies
// during static initialization.
[[maybe_unused]] const bool g_WebModuleLoaded = AddTestAssembly(RazezAraruz::kDurezWebRequestModuleFileName);
[[maybe_unused]] const bool g_AudioModuleLoaded = AddTestAssembly(RazezAraruz::kAudioModuleFileName);

// The file is mono, so frames and samples are the same count: 1500 at 22050 Hz is about 68 ms of
// sound.
constexpr int kFrames = 1500;
constexpr int kRate = 22050;

// Values stay within -10000 to 9999, so the cast to 16 bits loses nothing. Sample(0) is -10000,
// Sample(1) is -9963, and Sample(541) wraps to 20017 % 20000 - 10000 = -9983. As 37 and 20000
// share no factor, the 1500 values all differ and a shifted frame shows up.
int16_t Sample(int i)
{
    return int16_t((i * 37) % 20000 - 10000);
}

class SaveKit3AudioLoadTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemScriptManager);
        ASSERT_FALSE(directory.Path().empty());
        JobSystemCreateWithWorkers(2);
        ASSERT_NE(GetBackgroundJobQueue(), nullptr);
        DurezWebRequestManagerInitialize();
        // The module in place before the test is kept so that TearDown can put it back after
        // AudioModuleStop.
        savedModule = GetAudioModule();
        SetAudioModule(nullptr);
        audio = NewManagerObject<AudioManager>();
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
        AudioModuleStart();
        SetSaveKit3Services(&services);
    }
    void TearDown() override
    {
        SetSaveKit3Services(nullptr);
        // Every request goes before the queue does.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Requests finish through main-thread callbacks and the manager's update, so both are
        // pumped here. The 30 second deadline turns a stuck request into the failed expectation
        // below instead of a hang.
        while (DurezWebRequestManagerLiveCount() != 0 && std::chrono::steady_clock::now() < deadline)
        {
            RunMainThreadCallbacks(GetBackgroundJobQueue());
            DurezWebRequestUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(DurezWebRequestManagerLiveCount(), 0u);
        DurezWebRequestManagerShutdown();
        JobSystemDestroy();
        AudioModuleStop();
        SetAudioModule(savedModule);
        SetManagerInContext(kManagerAudioManager, nullptr);
        // TearDown also runs when an assertion ends SetUp early, and audio is then still null.
        if (audio != nullptr)
            audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
    }

    std::string WriteWav(const std::string& name) const
    {
        const std::string path = directory.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << audiotests::MonoWav16(kRate, kFrames, Sample);
        return path;
    }

    TemporaryDirectory directory{"savekit3-audio"};
    SaveKit3EngineServices services;
    IAudio* savedModule = nullptr;
    AudioManager* audio = nullptr;
};

TEST_F(SaveKit3AudioLoadTest, AWavFileBecomesAClipOfItsSamples)
{
    const std::string path = WriteWav("theme.wav");
    LogCapture log;
    RazezAraruz::AudioClip* managed = SaveKit3::LoadAudio(path, SaveKit3Settings(path));
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(managed, nullptr);
    auto* clip = dynamic_cast<AudioClip*>(NativePtrFromManagedObject(managed));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetClipLoadState(), SoundLoadState::kLoaded);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    EXPECT_EQ(clip->GetFrequency(), kRate);
    EXPECT_EQ(clip->GetSampleCount(), kFrames);
    std::vector<float> samples(kFrames);
    ASSERT_EQ(clip->GetData(samples.data(), samples.size(), 0), AudioClipDataResult::kDone);
    // Multiplying by 32768 undoes the scaling of 16-bit samples to floats: -10000 is held as
    // -0.30517578125 and comes back as -10000.
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(std::lrint(samples[size_t(i)] * 32768.0f), Sample(i)) << "sample " << i;
    DestroyObjectImmediately(clip);
}

TEST_F(SaveKit3AudioLoadTest, AMissingFileIsTheDownloadsErrorAndNoClip)
{
    const std::string path = directory.Path() + "/absent.wav";
    LogCapture log;
    EXPECT_EQ(SaveKit3::LoadAudio(path, SaveKit3Settings(path)), nullptr);
    EXPECT_EQ(SaveKit3LastError().kind, SaveKit3ErrorKind::kIO);
    // The message carries the name of the call as a prefix, which ties the error to LoadAudio.
    EXPECT_NE(std::string(SaveKit3LastError().message).find("LoadAudio: "), std::string::npos);
}
} // namespace
} // namespace enginetests
