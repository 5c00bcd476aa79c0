// The audio manager over the sound kit's no-sound output: stored-setting clamps, start-up with the
// group graph and its messages, audio disabled, speaker-mode fallback, the kept buffer length,
// pause bookkeeping on the DSP clock, scheduled start clocks, nested configuration changes, device
// selection, the device-list callback, the guard's log form, the power function and the output
// options.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::EngineTest;

// Runs the manager on a virtual clock, so the kit's no-sound output mixes only when a test moves
// time forward and clock readings can be compared exactly. Tests that need a running kit get their
// manager from Started and move it with Advance.
class AudioManagerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        clock.Install();
    }
    void TearDown() override
    {
        // Boot options are process-wide and the output option test writes them, so they are
        // cleared here or the last pair set would reach the next test. The virtual clock stays
        // installed until the engine's own teardown has finished.
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
        clock.Uninstall();
    }
    // A manager with its settings, started on the no-sound output.
    AudioManager* Started(const std::function<void(AudioManagerSettings&)>& set = {})
    {
        // The settings have to be changed before InitSoundKit, because start-up reads them. A
        // failed start is only recorded here and the manager is still returned, so callers assert
        // that GetSoundKitSystem is not null before using it.
        AudioManager* audio = NewManagerObject<AudioManager>();
        if (set)
            set(audio->GetSettings());
        EXPECT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        return audio;
    }
    // Mixes the next blocks due by the clock.
    static void Advance(AudioManager& audio, double seconds, VirtualClock& clock)
    {
        // Time has to move before update(), which mixes only what has come due by then. Tests
        // compare results with GetDSPClock rather than with seconds times rate, as mixing goes by
        // whole blocks.
        clock.Advance(seconds);
        audio.GetSoundKitSystem()->update();
    }
    static std::string GroupName(SoundKit::ChannelGroup* group)
    {
        // The buffer starts zeroed, so a getName that writes nothing gives an empty string and a
        // failed comparison instead of stray bytes.
        char name[64] = {};
        group->getName(name, sizeof(name));
        return name;
    }
    VirtualClock clock;
};

// The console hook is a plain function without a context argument, so what it records has to live
// in a global. A test clears it before setting the hook.
std::string g_Console;

// Keeps what is printed to the console (and suppresses it).
int RecordConsole(int, const char* format, va_list args)
{
    // Text past 511 characters is cut off, which leaves ample room for the one message compared
    // here. Pieces are appended, so an exact match on g_Console also shows that nothing else was
    // printed while the hook was set.
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Console += text;
    return 0;
}

// Shared by both callbacks below and kept from test to test, so each test that reads it sets it to
// 0 before adding its callback. g_Nesting must likewise be set before Reconfigure is added, as
// that callback uses it unchecked.
int g_ConfigurationCalls = 0;
AudioManager* g_Nesting = nullptr;

// Configuration callbacks are added through a static function and not to one manager, so a test
// must remove this one again or it would also count changes made by later tests.
void CountConfiguration()
{
    ++g_ConfigurationCalls;
}

// Each delivery asks for another one straight away.
void Reconfigure()
{
    // Counting comes before the nested request, so the total is the number of deliveries that
    // really reached the callback. A refused request never gets here and leaves the count alone.
    ++g_ConfigurationCalls;
    g_Nesting->SetConfigurationChanged(false);
    g_Nesting->ProcessConfigurationChange();
}

// Runs CheckConsistency alone, without starting the kit. Each row breaks one field and tests that
// same field, for instance 300 real voices becoming 255 and 0 becoming 1.
TEST_F(AudioManagerTest, StoredSettingsAreClampedAndANaNTakesItsDefault)
{
    AudioManager* audio = NewManagerObject<AudioManager>();
    // NaN compares false with everything, so an ordinary minimum and maximum test cannot be relied
    // on to catch it. The rows expect the default of 1 for it, whereas a volume of -0.5 goes to
    // the nearest bound, 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void(AudioManagerSettings&)> set;
        std::function<bool(const AudioManagerSettings&)> holds;
    };
    const std::vector<Case> cases = {
        {"real voices 0", [](auto& s) { s.realVoiceCount = 0; },
         [](const auto& s) { return s.realVoiceCount == 1; }},
        {"real voices 300", [](auto& s) { s.realVoiceCount = 300; },
         [](const auto& s) { return s.realVoiceCount == 255; }},
        {"virtual voices 5000", [](auto& s) { s.virtualVoiceCount = 5000; },
         [](const auto& s) { return s.virtualVoiceCount == 4095; }},
        {"speaker mode 0", [](auto& s) { s.defaultSpeakerMode = 0; },
         [](const auto& s) { return s.defaultSpeakerMode == 1; }},
        {"speaker mode 9", [](auto& s) { s.defaultSpeakerMode = 9; },
         [](const auto& s) { return s.defaultSpeakerMode == 7; }},
        {"rate 200000", [](auto& s) { s.sampleRate = 200000; },
         [](const auto& s) { return s.sampleRate == 96000; }},
        {"buffer 9000", [](auto& s) { s.dspBufferSize = 9000; },
         [](const auto& s) { return s.dspBufferSize == 8192; }},
        {"volume -0.5", [](auto& s) { s.volume = -0.5f; }, [](const auto& s) { return s.volume == 0.0f; }},
        {"volume NaN", [nan](auto& s) { s.volume = nan; }, [](const auto& s) { return s.volume == 1.0f; }},
        {"rolloff 11", [](auto& s) { s.rolloffScale = 11.0f; },
         [](const auto& s) { return s.rolloffScale == 10.0f; }},
        {"doppler NaN", [nan](auto& s) { s.dopplerFactor = nan; },
         [](const auto& s) { return s.dopplerFactor == 1.0f; }},
    };
    for (const Case& c : cases)
    {
        // One manager serves all the rows, so Reset restores the defaults first. Without it a
        // value left by an earlier row could make a later one pass or fail.
        audio->Reset();
        c.set(audio->GetSettings());
        audio->CheckConsistency();
        EXPECT_TRUE(c.holds(audio->GetSettings())) << c.what;
    }
}

// With audio disabled both ways into start-up, InitSoundKit and the awake after load, must leave
// the manager without a system. The queries then have to answer without one instead of reaching
// through a null pointer.
TEST_F(AudioManagerTest, DisabledAudioCreatesNoSystemAndEveryQueryReadsNothing)
{
    // The count is compared with its value before the test and not with 0, so systems that are
    // alive for other reasons do not matter.
    const int before = SoundKit::LiveSystemCount();
    AudioManager* audio = NewManagerObject<AudioManager>();
    audio->GetSettings().disableAudio = true;
    EXPECT_FALSE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
    audio->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(audio->GetSoundKitSystem(), nullptr);
    EXPECT_EQ(SoundKit::LiveSystemCount(), before);
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    EXPECT_EQ(audio->GetOutputSampleRate(), 0);
    EXPECT_EQ(audio->GetDSPBufferSize(), 0);
    // The channel count is the one query here that does not answer 0: without a system it reports
    // stereo, so code that divides or sizes by it still gets a usable number.
    EXPECT_EQ(audio->GetOutputChannelCount(), 2);
    EXPECT_FALSE(audio->SetOutputDevice(nullptr));
}

// The script buffers: made on the first request at 4096 floats and at the DSP buffer length times
// the wider channel count, the same object on later requests, remade (fresh, zeroed arrays) when a
// script domain is ready, nothing made while audio is disabled, and the domain callback gone with
// the manager (under ASan a manager left registered is a use after free).
TEST_F(AudioManagerTest, ScriptBuffersAreMadeOnFirstUseAndRemadeWhenADomainIsReady)
{
    AudioManager* audio = Started();
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    EXPECT_FALSE(audio->HasScriptBuffers());
    int outputChannels = 0;
    int inputChannels = 0;
    ASSERT_EQ(audio->GetSoundKitSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &inputChannels,
                                                            nullptr, nullptr),
              SoundKit::Result::Ok);
    // Both factors are widened to size_t before multiplying. A 1024-frame buffer with 2 output
    // channels and 1 input channel, for example, gives 1024 * 2 = 2048 floats, enough for either
    // direction.
    const size_t filterLength =
        size_t(audio->GetDSPBufferSize()) * size_t(std::max(outputChannels, inputChannels));
    ASSERT_GT(filterLength, 0u);

    // The reference stays good across a domain reload because only the arrays inside the object
    // are replaced. Code that keeps an array pointer instead has to fetch it again after each
    // reload.
    AudioScriptBuffers& buffers = audio->GetScriptBuffers();
    EXPECT_EQ(&audio->GetScriptBuffers(), &buffers);
    ScriptingArrayPtr reader = buffers.PCMReaderArray();
    ScriptingArrayPtr filter = buffers.FilterArray();
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(ScriptingArrayLength(reader), 4096u);
    EXPECT_EQ(buffers.PCMReaderLength(), 4096u);
    EXPECT_EQ(ScriptingArrayLength(filter), filterLength);
    EXPECT_EQ(buffers.FilterLength(), filterLength);

    // Marks in the old arrays: remade arrays are new and start at zero.
    *static_cast<float*>(ManagedArrayElementAddress(reader, 7, sizeof(float))) = 0.5f;
    *static_cast<float*>(ManagedArrayElementAddress(filter, 3, sizeof(float))) = -0.25f;
    // Running the callback list by hand takes the place of a real domain load. From here on the
    // test uses the newly fetched arrays and no longer touches reader or filter.
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].InvokeAll();
    ScriptingArrayPtr newReader = buffers.PCMReaderArray();
    ScriptingArrayPtr newFilter = buffers.FilterArray();
    ASSERT_NE(newReader, nullptr);
    ASSERT_NE(newFilter, nullptr);
    EXPECT_EQ(ScriptingArrayLength(newReader), 4096u);
    EXPECT_EQ(ScriptingArrayLength(newFilter), filterLength);
    EXPECT_EQ(*static_cast<float*>(ManagedArrayElementAddress(newReader, 7, sizeof(float))), 0.0f);
    EXPECT_EQ(*static_cast<float*>(ManagedArrayElementAddress(newFilter, 3, sizeof(float))), 0.0f);

    // Audio disabled: the request gives buffers without arrays, and the callback makes none.
    AudioManager* silent = NewManagerObject<AudioManager>();
    // This has to be set before the first GetScriptBuffers call, since that request is what would
    // create the arrays.
    silent->GetSettings().disableAudio = true;
    AudioScriptBuffers& none = silent->GetScriptBuffers();
    // Both managers are alive here, so this single pass covers the one with a running kit and the
    // silent one together.
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].InvokeAll();
    EXPECT_EQ(none.PCMReaderArray(), nullptr);
    EXPECT_EQ(none.FilterArray(), nullptr);
    EXPECT_EQ(none.PCMReaderLength(), 0u);

    // Removal from the manager table drops the buffers; a destroyed manager is not called again.
    audio->MainThreadCleanup();
    // The buffers object is gone from this point, so the reference taken earlier must not be read
    // again. The rest of the test asks the manager instead.
    EXPECT_FALSE(audio->HasScriptBuffers());
    DestroyObjectImmediately(silent);
    // The first manager still exists but has no buffers. This pass shows that a domain load does
    // not bring back buffers that nobody has requested since the cleanup.
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].InvokeAll();
    EXPECT_FALSE(audio->HasScriptBuffers());
}

// A manager read from data is made in the off-main-thread mode, so its constructor leaves the
// main-thread callback list alone; it joins the list in its awake-after-load.
TEST_F(AudioManagerTest, AManagerReadFromDataJoinsTheDomainListAtItsAwake)
{
    // The list is global and may already hold other entries, so the test works with differences
    // from the starting count.
    CallbackArray& list = GlobalCallbacksGet()[kGlobalCallbackDomainLoaded];
    const size_t before = list.Count();
    Object* made = ProduceObjectFromType(Object::GetClassRuntimeType(), AudioManager::GetClassRuntimeType(),
                                         -910, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(RegisterObjectWithID(made));
    auto* audio = static_cast<AudioManager*>(made);
    EXPECT_EQ(list.Count(), before) << "registered from the constructor";
    audio->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    EXPECT_EQ(list.Count(), before + 1);
    // Awake after load can run many times in one manager's life. A second entry would rebuild the
    // arrays twice on each domain load, and could stay behind after the destructor had removed
    // just one.
    audio->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(list.Count(), before + 1) << "joined once";

    AudioScriptBuffers& buffers = audio->GetScriptBuffers();
    ScriptingArrayPtr reader = buffers.PCMReaderArray();
    ASSERT_NE(reader, nullptr);
    *static_cast<float*>(ManagedArrayElementAddress(reader, 0, sizeof(float))) = 1.0f;
    // Shows that the entry added at the awake really leads to this manager: the 1.0 written above
    // is gone because the array was made anew.
    list.InvokeAll();
    ASSERT_NE(buffers.PCMReaderArray(), nullptr);
    EXPECT_EQ(*static_cast<float*>(ManagedArrayElementAddress(buffers.PCMReaderArray(), 0, sizeof(float))),
              0.0f);
    DestroyObjectImmediately(made);
    // Destruction takes the entry out again, so the list never calls into a destroyed manager.
    EXPECT_EQ(list.Count(), before);
}

// Follows one manager through start-up, mixing and two further awakes: one with only the volume
// changed, which keeps the kit, and one with a new voice count, which reloads it.
TEST_F(AudioManagerTest, StartUpBuildsTheGroupGraphAndKeepsTheBufferLengthInUse)
{
    // The capture has to exist before Started runs, or warnings logged during start-up would be
    // missed.
    LogCapture log;
    // A stored length of 0 leaves the choice to the kit. Start-up then writes the length actually
    // in use back into the settings, which is checked further down.
    AudioManager* audio = Started([](AudioManagerSettings& s) { s.dspBufferSize = 0; });
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().message;
    SoundKit::ChannelGroup* master = audio->GetMasterChannelGroup();
    ASSERT_NE(master, nullptr);
    struct Link
    {
        SoundKit::ChannelGroup* group;
        const char* name;
        SoundKit::ChannelGroup* parent;
    };
    // The graph is two chains under the master: each IgnoreVol group hangs from the master and
    // holds its UseVol group. A volume set on a UseVol group therefore leaves sounds placed
    // directly in its IgnoreVol parent untouched.
    for (const Link& link :
         {Link{audio->GetChannelGroup_FX_IgnoreVolume(), "FX_IgnoreVol", master},
          Link{audio->GetChannelGroup_FX_UseVolume(), "FX_UseVol", audio->GetChannelGroup_FX_IgnoreVolume()},
          Link{audio->GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_IgnoreVol", master},
          Link{audio->GetChannelGroup_NoFX_UseVolume(), "NoFX_UseVol",
               audio->GetChannelGroup_NoFX_IgnoreVolume()}})
    {
        ASSERT_NE(link.group, nullptr) << link.name;
        EXPECT_EQ(GroupName(link.group), link.name);
        // Starting from null makes a getParentGroup that fails show up as a mismatch, as none of
        // the expected parents is null.
        SoundKit::ChannelGroup* parent = nullptr;
        link.group->getParentGroup(&parent);
        EXPECT_EQ(parent, link.parent) << link.name;
    }
    char dspName[32] = {};
    ASSERT_NE(audio->GetMasterDSP(), nullptr);
    audio->GetMasterDSP()->getInfo(dspName, nullptr, nullptr);
    EXPECT_STREQ(dspName, "MasterDSP");

    EXPECT_GT(audio->GetDSPBufferSize(), 0);
    // Had the setting stayed at 0 it would differ from the running length, and the next awake
    // would take that for a changed setting and reload the kit for nothing.
    EXPECT_EQ(audio->GetSettings().dspBufferSize, audio->GetDSPBufferSize());
    EXPECT_EQ(GetAudioOutputClock().sampleRate, audio->GetOutputSampleRate());
    // The master DSP passes every mixed block and counts it on the output clock.
    const uint64_t position = GetAudioOutputClock().samplePosition.load();
    // Both clocks are read before mixing and only their advances are compared, so they need not
    // have started from the same value.
    const uint64_t dspClock = audio->GetDSPClock();
    Advance(*audio, 0.5, clock);
    ASSERT_GT(audio->GetDSPClock(), dspClock);
    EXPECT_EQ(GetAudioOutputClock().samplePosition.load() - position, audio->GetDSPClock() - dspClock);

    // The stored buffer length now matches: an awake after load keeps the running kit.
    g_ConfigurationCalls = 0;
    AudioManager::AddConfigurationCallback(&CountConfiguration);
    audio->GetSettings().volume = 0.25f;
    // Volume is applied to the running group and does not count as a configuration change, hence
    // no callback. The value 0.25 has an exact float form, so the comparison below can be exact.
    audio->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(g_ConfigurationCalls, 0);
    float volume = 0.0f;
    audio->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
    // A changed setting reloads and tells the configuration callbacks.
    audio->GetSettings().realVoiceCount = 16;
    audio->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(g_ConfigurationCalls, 1);
    EXPECT_EQ(audio->GetActiveConfiguration().realVoiceCount, 16);
    AudioManager::RemoveConfigurationCallback(&CountConfiguration);
}

// The output's rate: a stored rate the kit takes is used as it is; one the kit refuses warns and
// falls back to the kit's own rate; the forced path warns and runs at the driver's rate.
TEST_F(AudioManagerTest, ARefusedSampleRateFallsBackToTheKitsRateAndTheForcedPathToTheDrivers)
{
    int kitRate = 0;
    {
        // An unconfigured system tells which rate the kit uses on its own. It is released straight
        // away, before any manager starts its own system.
        SoundKit::System* probe = nullptr;
        ASSERT_EQ(SoundKit::System_Create(&probe), SoundKit::Result::Ok);
        ASSERT_EQ(probe->getSoftwareFormat(&kitRate, nullptr, nullptr, nullptr, nullptr, nullptr),
                  SoundKit::Result::Ok);
        probe->release();
    }
    ASSERT_NE(kitRate, 22050) << "the accepted case must differ from the kit's own rate";
    struct Case
    {
        int32_t stored;
        int32_t expected;
        bool warns;
    };
    // The rate 22050 is accepted and runs unchanged without a warning. The rate 4000 is refused,
    // so the output must run at kitRate and the log must name both numbers.
    for (const Case& c : {Case{22050, 22050, false}, Case{4000, kitRate, true}})
    {
        SCOPED_TRACE(c.stored);
        LogCapture log;
        AudioManager* audio = Started([&](AudioManagerSettings& s) { s.sampleRate = c.stored; });
        ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
        EXPECT_EQ(audio->GetOutputSampleRate(), c.expected);
        const std::string warning = "SoundKit failed to set the software format to the custom sample rate " +
                                    std::to_string(c.stored) + ", trying software fallback rate " +
                                    std::to_string(kitRate);
        EXPECT_EQ(log.Count(warning.c_str()), c.warns ? 1u : 0u);
        EXPECT_FALSE(log.Contains("Forced to initialize"));
        // Each round has its own manager, so its kit is shut down before the next round starts
        // another.
        audio->MainThreadCleanup();
    }

    // The forced path (the second output attempt) on a closed kit: the driver's own rate.
    LogCapture log;
    AudioManager* audio = Started([](AudioManagerSettings& s) { s.sampleRate = 22050; });
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    audio->CloseSoundKit();
    // InitOutput is called directly with its forced flag set, after the running kit was closed.
    // The stored 22050 is passed over even though the kit accepts it, so the output rate has to
    // equal the driver's.
    ASSERT_TRUE(audio->InitOutput(true, SoundKit::OutputType::NoSound));
    int driver = -1;
    int driverRate = 0;
    ASSERT_EQ(audio->GetSoundKitSystem()->getDriver(&driver), SoundKit::Result::Ok);
    ASSERT_EQ(audio->GetSoundKitSystem()->getDriverCaps(driver, nullptr, &driverRate, nullptr),
              SoundKit::Result::Ok);
    EXPECT_EQ(audio->GetOutputSampleRate(), driverRate);
    const std::string forced = "Forced to initialize SoundKit to to the device driver's system output rate " +
                               std::to_string(driverRate) +
                               ", this may impact performance and/or give inconsistent experiences compared "
                               "to selected sample rate 22050";
    EXPECT_EQ(log.Count(forced.c_str()), 1u);
    audio->MainThreadCleanup();
}

// Requests two wide speaker modes from a driver with fewer speakers and compares what runs with
// what was asked for.
TEST_F(AudioManagerTest, AStereoDriverNarrowsSurroundButKeepsTheEncodedMode)
{
    for (int requested : {5, 7})
    {
        AudioManager* audio =
            Started([requested](AudioManagerSettings& s) { s.defaultSpeakerMode = requested; });
        ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
        const int driver = audio->GetDriverSpeakerMode();
        // The test means something only if the driver is narrower than the request, otherwise
        // nothing would have to be narrowed.
        ASSERT_LT(driver, 5) << "the no-sound driver reports fewer speakers than 5.1";
        // Mode 5 drops to the driver's mode while mode 7 is kept. With a driver in mode 2, for
        // example, the requests 5 and 7 end up running as 2 and 7.
        const int expected = requested == 7 ? 7 : driver;
        SoundKit::SpeakerMode running = 0;
        ASSERT_EQ(audio->GetSoundKitSystem()->getSpeakerMode(&running), SoundKit::Result::Ok);
        EXPECT_EQ(running, expected) << requested;
        EXPECT_EQ(audio->GetOutputChannelCount(), SpeakerModeChannelCount(expected)) << requested;
        // The active configuration records what was asked for, so a later awake does not reload.
        EXPECT_EQ(audio->GetActiveConfiguration().speakerMode, requested);
    }
}

// Player pause and listener pause share one start clock. It is set when the first of them begins
// and is turned into accumulated clocks only when neither is left.
TEST_F(AudioManagerTest, PauseBookkeepingCountsPausedClocksOnce)
{
    AudioManager* audio = Started();
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    // A start clock of 0 means that no pause is recorded, so the DSP clock has to be past 0 before
    // the first pause or the two states would look the same.
    Advance(*audio, 0.5, clock);
    // Unpausing with nothing recorded changes nothing.
    audio->SetPlayerPause(false);
    EXPECT_EQ(audio->GetPauseStartClock(), 0u);
    EXPECT_EQ(audio->GetAccumulatedPausedClocks(), 0u);

    audio->SetPlayerPause(true);
    const uint64_t start = audio->GetPauseStartClock();
    EXPECT_EQ(start, audio->GetDSPClock());
    EXPECT_NE(start, 0u);
    Advance(*audio, 0.25, clock);
    audio->SetListenerPause(true);
    audio->SetPlayerPause(true);
    EXPECT_EQ(audio->GetPauseStartClock(), start) << "a second pause keeps the first start";
    audio->SetPlayerPause(false);
    EXPECT_EQ(audio->GetPauseStartClock(), start) << "the listener pause still holds";
    // Only the listener pause is in force at this point. It stops a source asking with 0, while
    // one asking with 1 is exempt and keeps playing.
    EXPECT_TRUE(audio->ShouldPause(0));
    EXPECT_FALSE(audio->ShouldPause(1));
    Advance(*audio, 0.25, clock);
    audio->SetListenerPause(false);
    EXPECT_EQ(audio->GetPauseStartClock(), 0u);
    // The pauses follow on from each other without a gap: about 0.25 s under the player pause,
    // then about 0.25 s under the listener pause. They count as one stretch of about 0.5 s
    // measured from the first start.
    EXPECT_EQ(audio->GetAccumulatedPausedClocks(), audio->GetDSPClock() - start);
    EXPECT_GT(audio->GetAccumulatedPausedClocks(), 0u);
}

TEST_F(AudioManagerTest, WithoutADeviceTheKitFallsBackToNoSoundAndRetriesOnResume)
{
    ASSERT_FALSE(IsBatchMode()) << "the fallback is an interactive player's";
    // Without a backend there is no device to open, which forces the device start below into its
    // fallback.
    SoundKit::SetDeviceBackend(nullptr);
    AudioManager* audio = NewManagerObject<AudioManager>();
    LogCapture log;
    g_Console.clear();
    SetConsoleHook(&RecordConsole);
    const bool started = audio->InitSoundKit(SoundKit::OutputType::Device);
    SetConsoleHook(nullptr);
    // The hook is removed before this assertion because a failing ASSERT returns at once and would
    // otherwise leave the console captured for later tests.
    ASSERT_TRUE(started);
    EXPECT_EQ(g_Console,
              "SoundKit failed to initialize any audio devices, running on emulated software output with no "
              "sound. Please check your audio drivers and/or hardware for malfunction.\n");
    SoundKit::OutputType output = SoundKit::OutputType::Unknown;
    ASSERT_EQ(audio->GetSoundKitSystem()->getOutput(&output), SoundKit::Result::Ok);
    EXPECT_EQ(output, SoundKit::OutputType::NoSound);
    EXPECT_TRUE(audio->IsEmulatedOutput());
    EXPECT_NE(audio->GetChannelGroup_FX_UseVolume(), nullptr);

    // Pausing keeps the fallback; resuming reloads (on the automatic output) and clears the flag.
    g_ConfigurationCalls = 0;
    AudioManager::AddConfigurationCallback(&CountConfiguration);
    audio->SetPlayerPause(true);
    EXPECT_TRUE(audio->IsEmulatedOutput());
    EXPECT_EQ(g_ConfigurationCalls, 0);
    // The flag must clear even though there is still no backend: the reload runs on the automatic
    // output, which does not count as the emulated fallback.
    audio->SetPlayerPause(false);
    AudioManager::RemoveConfigurationCallback(&CountConfiguration);
    EXPECT_FALSE(audio->IsEmulatedOutput());
    EXPECT_EQ(g_ConfigurationCalls, 1) << "the reload tells the configuration callbacks";
    EXPECT_NE(audio->GetSoundKitSystem(), nullptr);
}

// The sign of the seconds picks the meaning. Negative is a delay from now: 5000 + 0.5 * 48000 =
// 29000. Positive is a time on the unpaused timeline, shifted by the clocks spent paused: 2.0 *
// 48000 + 1000 = 97000, whatever now is. The last row shows that a delay ignores paused clocks: 0
// + 22050.
TEST(AudioManagerClocks, ScheduledStartsAreDelaysOrTimesOnTheUnpausedTimeline)
{
    struct Case
    {
        double seconds;
        int32_t rate;
        uint64_t now;
        uint64_t paused;
        uint64_t expected;
    };
    for (const Case& c : {Case{-0.5, 48000, 5000, 0, 5000 + 24000}, Case{2.0, 48000, 123456, 1000, 97000},
                          Case{-0.5, 44100, 0, 777, 22050}})
        EXPECT_EQ(ScheduledStartClock(c.seconds, c.rate, c.now, c.paused), c.expected) << c.seconds;
}

// The outer request delivers call 1, whose callback asks again and delivers call 2, whose callback
// asks once more. That third request is logged and dropped, which ends the recursion at two calls.
TEST_F(AudioManagerTest, TwoNestedConfigurationChangesAreDeliveredAndTheThirdIsRefused)
{
    AudioManager* audio = NewManagerObject<AudioManager>();
    g_Nesting = audio;
    g_ConfigurationCalls = 0;
    AudioManager::AddConfigurationCallback(&Reconfigure);
    LogCapture log;
    audio->SetConfigurationChanged(true);
    audio->ProcessConfigurationChange();
    AudioManager::RemoveConfigurationCallback(&Reconfigure);
    EXPECT_EQ(g_ConfigurationCalls, 2);
    EXPECT_EQ(log.Count("OnAudioConfigurationChanged is being called recursively"), 1u);
    // The refused request must clear its pending mark as well, or the next frame would start the
    // whole chain again.
    EXPECT_FALSE(audio->IsConfigurationChanged());
    // Without a pending change nothing is delivered.
    audio->ProcessConfigurationChange();
    EXPECT_EQ(g_ConfigurationCalls, 2);
}

TEST_F(AudioManagerTest, DeviceSelectionAndTheDeviceListCallback)
{
    AudioManager* audio = Started();
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    SoundKit::System* system = audio->GetSoundKitSystem();
    SoundKit::Guid current{};
    char name[256];
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &current), SoundKit::Result::Ok);
    const SoundKit::Guid zero{};
    if (std::memcmp(&current, &zero, sizeof(current)) != 0)
    {
        EXPECT_TRUE(audio->SetOutputDevice(&current)) << "the current device";
        EXPECT_FALSE(audio->IsConfigurationChanged()) << "selecting the current device changes nothing";
    }
    SoundKit::Guid unknown{};
    std::fill(std::begin(unknown.bytes), std::end(unknown.bytes), uint8_t(0x5a));
    // An id that matches no listed device is refused, while null, tried next, is accepted as the
    // default device.
    EXPECT_FALSE(audio->SetOutputDevice(&unknown));
    EXPECT_TRUE(audio->SetOutputDevice(nullptr));

    // The device list changed: the current (default) device is selected again and scripts are told.
    SetManagerInContext(kManagerAudioManager, audio);
    // The callback is static and is handed only the kit's system, so the manager is placed in the
    // context beforehand for it to be found there.
    AudioManager::SystemCallback(system, SoundKit::SystemCallbackType::DeviceListChanged, nullptr, nullptr);
    EXPECT_TRUE(audio->IsConfigurationChanged());
    EXPECT_TRUE(audio->IsDeviceWasChanged());
    // Selecting the device again worked, so only a notification is pending. Update delivers it and
    // clears the mark, with no reload asked for.
    EXPECT_FALSE(audio->IsReloadRequested());
    audio->Update();
    EXPECT_FALSE(audio->IsConfigurationChanged());
    SetManagerInContext(kManagerAudioManager, nullptr);
}

// A device backend whose list the test edits; nothing pulls (the device output waits on no one).
class ListedDevices final : public SoundKit::DeviceBackend
{
public:
    // The count is taken from names each time, so editing that vector while the kit runs acts like
    // plugging a device in or out.
    int DeviceCount() override { return int(names.size()); }
    bool DeviceName(int index, char* name, int nameLength) override
    {
        if (index < 0 || index >= DeviceCount())
            return false;
        std::snprintf(name, size_t(nameLength), "%s", names[size_t(index)].c_str());
        return true;
    }
    int PreferredRate() override { return 48000; }
    // Open accepts any format and drops the pull function, so the device never asks for samples
    // and no second thread is involved.
    bool Open(int, int, int, int, PullFunction, void*) override { return true; }
    void Close() override {}
    // Reading the flag also clears it, so one edit by the test leads to one change notice and not
    // to one on every update.
    bool TakeDeviceListChanged() override { return std::exchange(changed, false); }

    std::vector<std::string> names{"Speakers", "Headphones"};
    bool changed = false;
};

// The device the player chose leaves the list: the kit's device-list callback cannot select it
// again, warns, and asks for a reload, which the next frame runs (on the automatic output).
TEST_F(AudioManagerTest, ALostChosenDeviceWarnsAndReloadsOnTheNextFrame)
{
    // The kit uses this local object through a pointer. The manager is therefore cleaned up and
    // the backend reset at the end, while devices still exists.
    ListedDevices devices;
    SoundKit::SetDeviceBackend(&devices);
    AudioManager* audio = NewManagerObject<AudioManager>();
    SetManagerInContext(kManagerAudioManager, audio);
    ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::Device));
    SoundKit::System* system = audio->GetSoundKitSystem();
    SoundKit::Guid headphones{};
    char name[64];
    // Driver 1 is the second entry of names, the headphones. Its id is kept so that this device is
    // chosen explicitly and not by default.
    ASSERT_EQ(system->getDriverInfo(1, name, sizeof(name), &headphones), SoundKit::Result::Ok);
    ASSERT_TRUE(audio->SetOutputDevice(&headphones));
    EXPECT_TRUE(audio->IsDeviceWasChanged());
    // Delivers the change caused by the selection, so that anything pending later in the test can
    // only come from the lost device.
    audio->Update();
    EXPECT_FALSE(audio->IsConfigurationChanged());

    LogCapture log;
    g_ConfigurationCalls = 0;
    AudioManager::AddConfigurationCallback(&CountConfiguration);
    // Both the shorter list and the flag have to be in place before update(), which checks the
    // flag and then looks the chosen device up in the new list.
    devices.names = {"Speakers"};
    devices.changed = true;
    ASSERT_EQ(system->update(), SoundKit::Result::Ok); // delivers the list change (kind 0)
    EXPECT_EQ(log.Count("Default audio device was changed, but the audio system failed to initialize it. "
                        "Attempting to reset sound system."),
              1u);
    EXPECT_TRUE(audio->IsReloadRequested());
    // The failed selection asks for a reload only. Scripts are told after the reload, when there
    // is a working configuration to read.
    EXPECT_FALSE(audio->IsConfigurationChanged());

    audio->Update();
    AudioManager::RemoveConfigurationCallback(&CountConfiguration);
    EXPECT_FALSE(audio->IsReloadRequested());
    ASSERT_NE(audio->GetSoundKitSystem(), nullptr);
    SoundKit::OutputType output = SoundKit::OutputType::Unknown;
    // The system is fetched from the manager again because the pointer taken before the reload may
    // no longer be valid.
    ASSERT_EQ(audio->GetSoundKitSystem()->getOutput(&output), SoundKit::Result::Ok);
    EXPECT_EQ(output, SoundKit::OutputType::Automatic) << "the reload asks for the automatic output";
    EXPECT_EQ(g_ConfigurationCalls, 1) << "scripts hear of the reloaded configuration";
    audio->MainThreadCleanup();
    SetManagerInContext(kManagerAudioManager, nullptr);
    SoundKit::SetDeviceBackend(nullptr);
}

// Check turns a kit result into a bool: Ok passes silently, anything else is remembered as code
// and text and logged once together with the name of the step.
TEST_F(AudioManagerTest, TheGuardKeepsTheErrorAndLogsTheStep)
{
    AudioManager* audio = NewManagerObject<AudioManager>();
    LogCapture log;
    EXPECT_TRUE(audio->Check(SoundKit::Result::Ok, "no step"));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(
        audio->Check(SoundKit::Result::InvalidHandle, "SoundKit failed to setup channel groups ... "));
    EXPECT_EQ(audio->GetLastErrorCode(), 36);
    EXPECT_EQ(audio->GetLastErrorText(), core::string(SoundKit::ResultText(SoundKit::Result::InvalidHandle)));
    // The step text is used unchanged, including its trailing space, followed by a colon, the
    // quoted result text and the numeric code in brackets.
    const std::string expected = std::string("SoundKit failed to setup channel groups ... : \"") +
                                 SoundKit::ResultText(SoundKit::Result::InvalidHandle) + "\" (36)";
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, expected);
}

// The exact curve is 1 - (1 - x)^(1/t). At t = 1 it is x itself, and at x = 0.5 with t = 0.25 it
// is 1 - 0.5^4 = 0.9375. The tolerance of 0.01 is absolute, so callers must not count on more than
// about two decimals.
TEST(AudioManagerMath, ThePowerFunctionFollowsTheExactOneWithinAFastApproximation)
{
    for (float t : {0.25f, 1.0f, 3.0f})
        for (float x : {0.0f, 0.1f, 0.5f, 0.9f})
        {
            const double exact = 1.0 - std::pow(1.0 - double(x), 1.0 / double(t));
            EXPECT_NEAR(AudioPowerFunction(x, t), exact, 0.01) << x << " " << t;
        }
    // At t = 0 the exponent 1/t does not exist, so zero and negative values answer 1 directly. For
    // x above 0 this is also what the curve approaches as t shrinks towards 0.
    EXPECT_EQ(AudioPowerFunction(0.3f, 0.0f), 1.0f);
    EXPECT_EQ(AudioPowerFunction(0.3f, -2.0f), 1.0f);
}

// Only "wav" together with a file name gives the WAV writer, and only then is a file name
// returned. A missing option, an unknown word or "wav" without a file all end at no sound.
TEST_F(AudioManagerTest, TheOutputOptionPicksNoSoundWavOrTheDevice)
{
    struct Case
    {
        const char* output;
        const char* file;
        SoundKit::OutputType expected;
        const char* expectedFile;
    };
    for (const Case& c : {Case{nullptr, nullptr, SoundKit::OutputType::NoSound, ""},
                          Case{"none", nullptr, SoundKit::OutputType::NoSound, ""},
                          Case{"wav", "out.wav", SoundKit::OutputType::WavWriter, "out.wav"},
                          Case{"wav", nullptr, SoundKit::OutputType::NoSound, ""},
                          Case{"sdl", nullptr, SoundKit::OutputType::Device, ""},
                          Case{"bogus", nullptr, SoundKit::OutputType::NoSound, ""}})
    {
        BootConfigData& data = GetBootConfigData();
        // The boot data is global, so it is emptied for each row. Otherwise the file name of the
        // "wav" row would still be set in the row that tests its absence.
        BootConfigClear(data);
        if (c.output != nullptr)
            BootConfigSetValue(data, kAudioOutputOption, std::strlen(kAudioOutputOption), c.output,
                               std::strlen(c.output));
        if (c.file != nullptr)
            BootConfigSetValue(data, kAudioOutputFileOption, std::strlen(kAudioOutputFileOption), c.file,
                               std::strlen(c.file));
        core::string file;
        EXPECT_EQ(AudioOutputFromOptions(file), c.expected) << (c.output ? c.output : "(none)");
        EXPECT_EQ(std::string(file.c_str()), c.expectedFile);
    }
}
// Lookup needs both the name and the kind to match. The test also covers the name cache: a hit may
// be kept, but a failed lookup must be tried again.
TEST_F(AudioManagerTest, PluginLookupFindsTheNamedDefinitionOfItsKind)
{
    AudioManager* audio = NewManagerObject<AudioManager>();
    EXPECT_EQ(audio->GetSpatializerDefinition(), nullptr) << "no setting";
    EXPECT_FALSE(audio->IsSpatializerConfigured());
    auto& definitions = audio->GetRegisteredEffectDefinitions();
    EXPECT_GE(definitions.capacity(), 1024u);
    // Returns a plain pointer to a definition that the list owns. Growth of the list moves only
    // the owning pointers, so earlier results stay valid until the definitions are destroyed.
    const auto add = [&](const char* name, int32_t kind)
    {
        auto definition = std::make_unique<AudioEffectDefinition>();
        definition->name.assign(name);
        definition->kind = kind;
        definitions.push_back(std::move(definition));
        return definitions.back().get();
    };
    // A decoy registered first, with the right name but the wrong kind. A search by name alone
    // would return it.
    add("Wide", 1);
    const AudioEffectDefinition* spatializer = add("Wide", kAudioEffectKindSpatializer);
    const AudioEffectDefinition* decoder = add("Ambi", 5);
    audio->GetSettings().spatializerPlugin.assign("Wide");
    audio->GetSettings().ambisonicDecoderPlugin.assign("Ambi");
    EXPECT_TRUE(audio->IsSpatializerConfigured());
    EXPECT_EQ(audio->GetSpatializerDefinition(), spatializer) << "the first of kind 2, not the first named";
    EXPECT_EQ(audio->GetSpatializerName(), core::string("Wide"));
    EXPECT_EQ(audio->GetSpatializerName(), core::string("Wide")) << "from the cache";
    EXPECT_EQ(audio->GetAmbisonicDecoderDefinition(5), decoder);
    // The name matches but the definition was registered as kind 5, so asking for kind 2 finds
    // nothing.
    EXPECT_EQ(audio->GetAmbisonicDecoderDefinition(2), nullptr);
    EXPECT_EQ(audio->GetAmbisonicDecoderName(5), core::string("Ambi"));

    // A setting that names nothing registered reads "" every time, then the plug-in once it registers.
    audio->GetSettings().spatializerPlugin.assign("Late");
    // The setting changed after "Wide" was cached, so the old name must not come back. The miss is
    // not stored either, which lets the same call succeed as soon as "Late" is registered.
    EXPECT_EQ(audio->GetSpatializerName(), core::string());
    EXPECT_EQ(audio->GetSpatializerName(), core::string());
    add("Late", kAudioEffectKindSpatializer);
    EXPECT_EQ(audio->GetSpatializerName(), core::string("Late"));

    // Removal from the manager table destroys the definitions (their libraries may go next).
    audio->MainThreadCleanup();
    // The pointers returned by add dangle from here on. The setting still says "Late", yet the
    // lookup gives null because the list is empty.
    EXPECT_TRUE(audio->GetRegisteredEffectDefinitions().empty());
    EXPECT_EQ(audio->GetSpatializerDefinition(), nullptr);
}

// Stream takes precedence over compressed: 0x80 when streaming, else 0x200 when compressed, else
// 0x100. The rest of each value goes with the type: 0x8051 for 13, 0x02000051 for 14 and 16, and
// the row for 16 also carries 0x1000.
TEST(AudioManagerModes, WebStreamSoundsGetTheirModeBits)
{
    struct Case
    {
        int32_t type;
        bool stream;
        bool compressed;
        SoundKit::Mode expected;
    };
    for (const Case& c :
         {Case{13, true, false, 0x80u | 0x8051u}, Case{14, false, true, 0x200u | 0x02000051u},
          Case{14, false, false, 0x100u | 0x02000051u}, Case{16, true, true, 0x80u | 0x02000051u | 0x1000u},
          Case{13, false, true, 0x200u | 0x8051u}})
        EXPECT_EQ(WebStreamSoundMode(c.type, c.stream, c.compressed), c.expected) << c.type;
}
// A component that records its frame updates and pause refreshes into a shared log.
class RecordingMember final : public AudioFrameMember
{
public:
    // Only a reference to the log is kept, so the vector has to be declared before the members
    // that write to it and so outlive them.
    RecordingMember(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void AudioFrameUpdate() override { m_Log.push_back(m_Name + " update"); }
    void RefreshPauseState() override { m_Log.push_back(m_Name + " pause"); }
    SoundChannelInstance* GetScheduledChannel() override { return channel.GetInstance(); }
    SoundChannel channel;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// A loaded mono float sound of a second at 48 kHz.
SoundHandle SecondOfSound(SoundManager& manager)
{
    SoundKit::CreateSoundExInfo info;
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.format = SoundKit::SoundFormat::PcmFloat;
    // The length is in bytes: 48000 samples of one channel at 4 bytes per float make 192000.
    info.length = 48000 * 4;
    SoundHandle handle;
    EXPECT_EQ(manager.CreateSoundInternal(nullptr, SoundKit::kModeOpenUser | SoundKit::kModeCreateSample,
                                          &info, handle, 0, nullptr),
              SoundKit::Result::Ok);
    return handle;
}

// One shared log shows the order in which a frame calls its members, and the kit's start delays
// show which clock each scheduled source was given.
TEST_F(AudioManagerTest, TheFrameRunsMixersThenScheduledStartsThenListenersThenPlayingSources)
{
    // Fixing the rate at 48000 turns the scheduled seconds into whole clock counts, such as 0.5 s
    // into 24000.
    AudioManager* audio = Started([](AudioManagerSettings& s) { s.sampleRate = 48000; });
    ASSERT_NE(audio->GetSoundManager(), nullptr);
    ASSERT_EQ(audio->GetOutputSampleRate(), 48000);
    Advance(*audio, 0.25, clock);
    std::vector<std::string> log;
    RecordingMember mixer(log, "mixer");
    RecordingMember listener(log, "listener");
    RecordingMember playing(log, "playing");
    RecordingMember delayed(log, "delayed");
    RecordingMember timed(log, "timed");
    RecordingMember immediate(log, "immediate");
    RecordingMember unloaded(log, "unloaded");
    SoundHandle sound = SecondOfSound(*audio->GetSoundManager());
    // The member named unloaded is left out on purpose and stays without a channel, so the frame
    // has nothing to start for it.
    for (RecordingMember* m : {&delayed, &timed, &immediate})
        m->channel = sound.CreateChannel(true);
    audio->AddMixer(&mixer);
    audio->AddListener(&listener);
    EXPECT_EQ(audio->GetFirstListener(), &listener);
    audio->AddPlayingSource(&playing);
    audio->ScheduleSource(&delayed, -0.5);
    audio->ScheduleSource(&timed, 2.0);
    audio->ScheduleSource(&immediate, 0.0);
    audio->ScheduleSource(&unloaded, -1.0);
    // The list now reads timed, immediate, unloaded, delayed. It holds 4 entries and not 5, and
    // this order is the one the expected log follows.
    audio->ScheduleSource(&delayed, -0.5); // scheduling again moves it to the end
    EXPECT_EQ(audio->ScheduledSourceCount(), 4);

    // Read before Update because the delayed start is counted from this clock. The virtual clock
    // is not advanced in between, so the frame works with the same value.
    const uint64_t now = audio->GetDSPClock();
    ASSERT_GT(now, 0u);
    audio->Update();
    // Scheduled sources refresh their pause state as they are started, before the listener runs.
    // They join the playing list behind the source already there and so get their own update in
    // the same frame.
    const std::vector<std::string> expected = {"mixer update",  "timed pause",      "immediate pause",
                                               "delayed pause", "listener update",  "playing update",
                                               "timed update",  "immediate update", "delayed update"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(audio->ScheduledSourceCount(), 0) << "the scheduled list is left empty";
    EXPECT_EQ(audio->PlayingSourceCount(), 4) << "the source without a channel is not moved";
    EXPECT_FALSE(unloaded.m_ListNode.IsLinked());

    struct Case
    {
        RecordingMember* source;
        bool scheduled;
        uint64_t start;
    };
    // The delay of 0.5 s becomes now + 24000. The time 2.0 becomes 2 * 48000 = 96000, with no
    // paused clocks to add. A schedule of 0 sets no start clock at all.
    for (const Case& c :
         {Case{&delayed, true, now + 24000}, Case{&timed, true, 96000}, Case{&immediate, false, 0}})
    {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(c.source->m_HasScheduledStart, c.scheduled);
        // Both halves start at 1, so the 0 expected for the immediate source can only come from
        // the kit writing it.
        unsigned hi = 1;
        unsigned lo = 1;
        ASSERT_EQ(c.source->channel->GetKitChannel()->getDelay(SoundKit::DelayType::DspClockStart, &hi, &lo),
                  SoundKit::Result::Ok);
        // The kit hands out the 64-bit clock as two 32-bit halves. The high one is widened before
        // the shift, since shifting a 32-bit value by 32 is undefined.
        EXPECT_EQ((uint64_t(hi) << 32) | lo, c.start);
    }

    log.clear();
    // A listener pause reaches the sources in the playing list, in list order. The mixer, the
    // listener and the source that never started are not called.
    audio->SetListenerPause(true);
    EXPECT_EQ(log,
              (std::vector<std::string>{"playing pause", "timed pause", "immediate pause", "delayed pause"}));
    // One source is removed by hand and the others are left to the cleanup. The members are locals
    // that end before the manager does, so none may remain linked in its lists.
    audio->RemoveSource(&timed);
    audio->MainThreadCleanup();
    EXPECT_FALSE(playing.m_ListNode.IsLinked());
    EXPECT_FALSE(listener.m_ListNode.IsLinked());
    EXPECT_FALSE(mixer.m_ListNode.IsLinked());
}
} // namespace
