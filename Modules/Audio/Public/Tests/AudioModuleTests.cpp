// The audio module's interface object: its start publishes it and fills the three player-loop
// systems, its stop clears them; every operation answers without an audio manager and forwards to
// the manager (over the no-sound kit) when there is one; the fixed-step update reaches listeners
// before playing sources; a web clip it cannot make is destroyed and answered null.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/BootConfig.h"
#include "SoundKit/SoundKit.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// A listener or source on the manager's lists that notes its fixed-step updates.
struct NotingMember final : AudioFrameMember
{
    // The list is held by reference, so it must outlive the member. Members given the same list
    // write to it in turn, which records the order between them.
    NotingMember(std::vector<std::string>& seen, std::string name) : m_Seen(seen), m_Name(std::move(name)) {}
    // Per-frame updates leave no note, so an entry in the list can only come from the fixed step.
    void AudioFrameUpdate() override {}
    void AudioFixedUpdate() override { m_Seen.push_back(m_Name); }
    std::vector<std::string>& m_Seen;
    std::string m_Name;
};

// The order matters only in that the fixture's saved callbacks use the same indices.
constexpr PlayerLoopSystem kSystems[] = {PlayerLoopSystem::FixedUpdate_AudioFixedUpdate,
                                         PlayerLoopSystem::PostLateUpdate_UpdateAudio,
                                         PlayerLoopSystem::PostLateUpdate_UpdateVideoTextures};

// The player-loop slots, the published module and the manager context are process-wide, so the
// fixture saves or clears them around each test. A test calls StartManager only if it wants a
// manager, and Module to start the module.
class AudioModuleTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // Saved before any test starts the module, since starting overwrites these slots and
        // stopping empties them.
        for (size_t i = 0; i < std::size(kSystems); ++i)
            saved[i] = PlayerLoopSlot(kSystems[i]);
        savedModule = GetAudioModule();
        // Each test begins with nothing published, whatever was there before.
        SetAudioModule(nullptr);
    }
    void TearDown() override
    {
        // Stopping comes before the restores below: it clears the slots and the published module,
        // and would wipe the restored values if it ran after them.
        AudioModuleStop();
        for (size_t i = 0; i < std::size(kSystems); ++i)
            PlayerLoopSlot(kSystems[i]) = saved[i];
        SetAudioModule(savedModule);
        // The manager leaves the context before its kit is closed, so nothing can find it there
        // with a closed kit.
        SetManagerInContext(kManagerAudioManager, nullptr);
        // Null in tests that never called StartManager.
        if (audio != nullptr)
            audio->CloseSoundKit();
        BootConfigClear(GetBootConfigData());
        EngineTest::TearDown();
    }
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper. The
    // member is set before the kit is opened, so TearDown closes the kit even then.
    void StartManager()
    {
        audio = NewManagerObject<AudioManager>();
        ASSERT_TRUE(audio->InitSoundKit(SoundKit::OutputType::NoSound));
        SetManagerInContext(kManagerAudioManager, audio);
    }
    // Starts the module on the way, so a test must hold the returned reference rather than call
    // this again for every operation. The reference holds until AudioModuleStop.
    AudioModule& Module()
    {
        AudioModuleStart();
        return *static_cast<AudioModule*>(GetAudioModule());
    }

    // Entry i belongs to kSystems[i].
    PlayerLoopCallback saved[std::size(kSystems)] = {};
    IAudio* savedModule = nullptr;
    // Stays null unless StartManager ran.
    AudioManager* audio = nullptr;
};

TEST_F(AudioModuleTest, StartPublishesTheModuleAndFillsItsSystemsAndStopClearsThem)
{
    // Emptied first, so a filled slot after the start can only be the start's own work.
    for (PlayerLoopSystem system : kSystems)
        PlayerLoopSlot(system) = nullptr;
    EXPECT_EQ(GetAudioModule(), nullptr);
    AudioModuleStart();
    ASSERT_NE(GetAudioModule(), nullptr);
    // This checks the concrete type that Module and the video texture helper assume with a
    // static_cast.
    EXPECT_NE(dynamic_cast<AudioModule*>(GetAudioModule()), nullptr);
    for (PlayerLoopSystem system : kSystems)
        EXPECT_NE(PlayerLoopSlot(system), nullptr) << GetPlayerLoopSystemName(system);
    EXPECT_EQ(PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAudio), &AudioModuleUpdate);
    AudioModuleStop();
    EXPECT_EQ(GetAudioModule(), nullptr);
    for (PlayerLoopSystem system : kSystems)
        EXPECT_EQ(PlayerLoopSlot(system), nullptr) << GetPlayerLoopSystemName(system);
    // The systems run safely once the module is gone.
    AudioModuleStop();
}

TEST_F(AudioModuleTest, WithoutAnAudioManagerEveryOperationAnswersNothing)
{
    AudioModule& module = Module();
    // The calls without a result only have to return; the ones below also have to give their
    // neutral answer.
    module.SetListenerPause(true);
    module.SetPlayerPause(true);
    module.SetPause(false);
    module.FixedUpdate();
    module.Update();
    module.UpdateVideoTextures();
    module.StopAll();
    module.ApplySettings(kAwakeFromCode);
    module.SetPluginData(nullptr);
    EXPECT_EQ(module.GetDSPClock(), 0u);
    EXPECT_EQ(module.GetOutputSampleRate(), 0u);
    EXPECT_EQ(module.GetDSPBufferSize(), 0u);
    EXPECT_EQ(module.GetNumOutputDrivers(), 0);
    EXPECT_FALSE(module.SetOutputDevice(nullptr));
    EXPECT_TRUE(module.IsAudioDisabled()) << "no manager reads as disabled";
    EXPECT_FALSE(module.GetStayPaused());
    // -1 is no answer the checks below expect, so the type must really be written.
    int32_t type = -1;
    EXPECT_TRUE(module.CheckStreamExtension("ogg", type));
    EXPECT_EQ(type, 14);
    // The type is reported even when the extension is refused: "mp3" answers false and still sets
    // 13.
    EXPECT_FALSE(module.CheckStreamExtension("mp3", type));
    EXPECT_EQ(type, 13);
}

TEST_F(AudioModuleTest, WithAManagerTheOperationsForwardToIt)
{
    StartManager();
    AudioModule& module = Module();
    EXPECT_EQ(module.GetOutputSampleRate(), uint32_t(audio->GetOutputSampleRate()));
    // Without this, the comparison above would also hold if both sides answered 0.
    EXPECT_GT(module.GetOutputSampleRate(), 0u);
    EXPECT_EQ(module.GetDSPBufferSize(), uint32_t(audio->GetDSPBufferSize()));
    EXPECT_EQ(module.GetDSPClock(), audio->GetDSPClock());
    EXPECT_EQ(module.GetNumOutputDrivers(), audio->GetNumOutputDrivers());
    EXPECT_FALSE(module.IsAudioDisabled());
    // The setting is changed on the manager, not through the module, so the module has to read it
    // afresh on each call.
    audio->GetSettings().disableAudio = true;
    EXPECT_TRUE(module.IsAudioDisabled());
    audio->GetSettings().disableAudio = false;

    module.SetPlayerPause(true);
    EXPECT_TRUE(audio->GetPlayerPause());
    // SetPause and SetPlayerPause reach the same flag: this call clears what the line above it
    // set.
    module.SetPause(false);
    EXPECT_FALSE(audio->GetPlayerPause());
    module.SetListenerPause(true);
    EXPECT_TRUE(audio->GetListenerPause());
    module.SetListenerPause(false);
    EXPECT_FALSE(audio->GetListenerPause());

    // The bytes are 1 to 16, none of them zero, so the cleared state after the null call differs
    // from this one at every position.
    uint8_t data[16];
    for (int i = 0; i < 16; ++i)
        data[i] = uint8_t(i + 1);
    module.SetPluginData(data);
    EXPECT_EQ(std::vector<uint8_t>(audio->GetPluginData(), audio->GetPluginData() + 16),
              std::vector<uint8_t>(data, data + 16));
    // Null does not keep the old data; all 16 bytes become zero.
    module.SetPluginData(nullptr);
    EXPECT_EQ(std::vector<uint8_t>(audio->GetPluginData(), audio->GetPluginData() + 16),
              std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(module.SetOutputDevice(nullptr)) << "null selects the default device";
}

// The source is added before both listeners, so the expected order cannot come from the order of
// registration.
TEST_F(AudioModuleTest, TheFixedStepReachesListenersBeforePlayingSources)
{
    StartManager();
    std::vector<std::string> seen;
    NotingMember source(seen, "source");
    NotingMember listener(seen, "listener");
    NotingMember second(seen, "second listener");
    audio->AddPlayingSource(&source);
    audio->AddListener(&listener);
    audio->AddListener(&second);
    Module().FixedUpdate();
    // Within the listeners, the order in which they were added is kept.
    EXPECT_EQ(seen, (std::vector<std::string>{"listener", "second listener", "source"}));
}

TEST_F(AudioModuleTest, AWebClipItCannotMakeIsAnsweredNull)
{
    StartManager();
    AudioModule& module = Module();
    // Must exist before the call, since the message is logged while the stream is being set up.
    LogCapture log;
    // The only dot after the host is in the directory part, "dir.v1". The last segment, "song",
    // has no extension, so no type can be found and the result is null.
    EXPECT_EQ(module.InitWebStream(nullptr, "http://127.0.0.1/dir.v1/song", false, false, 0), nullptr);
    EXPECT_EQ(log.Count("Unable to determine the audio type from the URL"), 1u);
    // With an extension the clip is made at once, without waiting for data. The operation returns
    // a base pointer, so the cast also checks the class.
    auto* clip =
        dynamic_cast<AudioClip*>(module.InitWebStream(nullptr, "http://127.0.0.1/song.ogg", false, false, 0));
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->GetLegacyData(), nullptr);
    // The same type that CheckStreamExtension reports for "ogg".
    EXPECT_EQ(clip->GetLegacyData()->audioType, 14);
    EXPECT_NE(clip->GetInstanceID(), 0);
    DestroyAtTearDown(clip->GetInstanceID());
}

// A video texture that counts its updates; with a partner it unregisters that one when it updates.
struct CountingVideoTexture final : AudioVideoTexture
{
    // Counts before it unregisters the partner, so its own update is recorded even though the
    // registry changes in the middle of the walk.
    void UpdateVideoTexture() override
    {
        ++updates;
        if (unregisterOnUpdate != nullptr)
            GetAudioModuleObject().UnregisterVideoTexture(unregisterOnUpdate);
    }
    // Valid only while the module is started; the cast relies on the published object being an
    // AudioModule.
    static AudioModule& GetAudioModuleObject() { return *static_cast<AudioModule*>(GetAudioModule()); }
    int updates = 0;
    // Null means the update only counts.
    AudioVideoTexture* unregisterOnUpdate = nullptr;
};

// A null device whose readiness the test sets.
struct ReadinessDevice final : GfxDeviceNull
{
    bool CanRender() override { return canRender; }
    bool canRender = true;
};

// "PostLateUpdate/UpdateVideoTextures" runs operation 8 only while the player loop renders (its
// flag exactly 1) and the current device can render; without a device it waits too.
TEST_F(AudioModuleTest, TheVideoTextureSystemRunsWhileTheLoopRendersAndTheDeviceCan)
{
    // One combination of loop flag and device with the expected outcome. A single row runs; each
    // of the others breaks at least one condition.
    struct Case
    {
        const char* name;
        uint8_t rendering;
        int device; // 0 none, 1 can render, 2 cannot
        bool runs;
    };
    const Case cases[] = {
        {"rendering, device ready", 1, 1, true},
        {"not rendering", 0, 1, false},
        {"flag 2 is not rendering", 2, 1, false},
        {"device not ready", 1, 2, false},
        {"no device", 1, 0, false},
        {"neither", 0, 2, false},
    };
    // The device and the flag are global, so both are kept here and put back after the loop.
    GfxDevice* savedDevice = GetGfxDevicePtr();
    const uint8_t savedRendering = GetPlayerLoopRendering();
    // Lives on the stack, so the global device pointer must not keep it past the end of the test.
    ReadinessDevice device;
    AudioModule& module = Module();
    CountingVideoTexture texture;
    module.RegisterVideoTexture(&texture);
    module.RegisterVideoTexture(&texture); // one place only
    // Read after Module, because it is the module's start that fills the slot. The callback is
    // then called directly, as the player loop would.
    PlayerLoopCallback system = PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideoTextures);
    ASSERT_NE(system, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetPlayerLoopRendering(c.rendering);
        device.canRender = c.device == 1;
        SetGfxDevice(c.device == 0 ? nullptr : &device);
        // Checks the device half of the condition by itself, so a failure below can be told apart
        // from a wrong device setup.
        EXPECT_EQ(GfxDeviceCanRender(), c.device == 1);
        // Reset for each case, so the count is 0 or 1. A texture listed twice by the double
        // registration would give 2.
        texture.updates = 0;
        system();
        EXPECT_EQ(texture.updates, c.runs ? 1 : 0);
    }
    SetGfxDevice(savedDevice);
    SetPlayerLoopRendering(savedRendering);
    // Operation 8 itself walks the registry whatever the conditions.
    texture.updates = 0;
    // The loop has ended and the saved state is back, so this direct call does not depend on the
    // last case.
    module.UpdateVideoTextures();
    EXPECT_EQ(texture.updates, 1);
    module.UnregisterVideoTexture(&texture);
    module.UpdateVideoTextures();
    EXPECT_EQ(texture.updates, 1);
}

TEST_F(AudioModuleTest, AVideoTextureUnregisteredDuringTheWalkIsNotUpdatedAgain)
{
    AudioModule& module = Module();
    CountingVideoTexture first, second;
    // The first texture removes the second while the walk is still at the first, which requires
    // the walk to cope with a list that shrinks under it.
    first.unregisterOnUpdate = &second;
    module.RegisterVideoTexture(&first);
    module.RegisterVideoTexture(&second);
    module.UpdateVideoTextures();
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 0) << "unregistered before its turn";
    // The second walk shows that the removal lasts and that the first texture kept its place.
    module.UpdateVideoTextures();
    EXPECT_EQ(first.updates, 2);
    EXPECT_EQ(second.updates, 0);
    module.UnregisterVideoTexture(&first);
    module.UnregisterVideoTexture(&first); // not registered: nothing happens
}

// The player loop's rendering flag starts at 1, and each frame the application layer runs sets it
// back to 1.
TEST(PlayerLoopRendering, TheFlagStartsAtOneAndHoldsWhatWasSet)
{
    // Holds only if earlier tests in the process put the flag back, as the video texture test
    // does.
    EXPECT_EQ(GetPlayerLoopRendering(), 1);
    SetPlayerLoopRendering(0);
    EXPECT_EQ(GetPlayerLoopRendering(), 0);
    // Also leaves the flag at its starting value for the tests that follow.
    SetPlayerLoopRendering(1);
    EXPECT_EQ(GetPlayerLoopRendering(), 1);
}

// The module's class pairs reach the required-components table: a listener and a source (and any
// class derived from them) need a transform.
TEST_F(AudioModuleTest, AListenerAndASourceRequireATransform)
{
    // Must run before the lookup, since this is what brings the modules' class pairs into the
    // table.
    InitializeModules(GetModuleCallbacks());
    for (const RuntimeTypeRecord* type :
         {AudioListener::GetClassRuntimeType(), AudioSource::GetClassRuntimeType()})
    {
        SCOPED_TRACE(type->className);
        const dynamic_array<const RuntimeTypeRecord*>& required = GetRequiredComponentClasses(type);
        // A search rather than an exact comparison, so further required classes would not break
        // the test.
        EXPECT_NE(std::find(required.begin(), required.end(), Transform::GetClassRuntimeType()),
                  required.end());
    }
}
} // namespace
// Through the published table, slot by slot, without and with an audio manager: 0 and 1 set the
// two pauses, 4 to 6 read the kit's clock and format, 12 and 13 make and check web clips, 14 to 18
// take script filters (none for a null filter), 22 to 26 forward the settings.
TEST_F(AudioModuleTest, TheTableAnswersSlotBySlotWithAndWithoutAManager)
{
    // The pass without a manager has to come first: StartManager puts one in the context, and it
    // stays there until TearDown.
    for (const bool withManager : {false, true})
    {
        SCOPED_TRACE(withManager ? "with a manager" : "without a manager");
        if (withManager)
            StartManager();
        Module();
        // Fetched again in each pass, because the stop at the end of a pass takes the published
        // object away. Calls go through the interface, not the concrete class.
        IAudio& table = *GetAudioModule();
        table.SetListenerPause(true); // 0
        table.SetPause(true);         // 1
        if (withManager)
        {
            EXPECT_TRUE(audio->GetListenerPause());
            EXPECT_TRUE(audio->GetPlayerPause());
        }
        // Both pauses are lifted again so that the remaining slots run unpaused.
        table.SetListenerPause(false);
        table.SetPause(false);
        table.FixedUpdate();                                                     // 2
        table.Update();                                                          // 3
        EXPECT_EQ(table.GetDSPClock(), withManager ? audio->GetDSPClock() : 0u); // 4
        EXPECT_EQ(table.GetOutputSampleRate(),
                  withManager ? uint32_t(audio->GetOutputSampleRate()) : 0u);                        // 5
        EXPECT_EQ(table.GetDSPBufferSize(), withManager ? uint32_t(audio->GetDSPBufferSize()) : 0u); // 6
        EXPECT_FALSE(table.GetStayPaused());                                                         // 7
        table.UpdateVideoTextures();                                                                 // 8
        table.StopAll();                                                                             // 9
        table.RefreshAfterLoad();                                                                    // 10
        table.SuspendVideoTextures();                                                                // 11
        Object* web = table.InitWebStream(nullptr, "http://127.0.0.1/song.ogg", false, false, 0);    // 12
        // Expected in both passes: making a web clip needs no manager.
        EXPECT_NE(dynamic_cast<AudioClip*>(web), nullptr);
        // Destroyed right away, so the clip does not outlive its pass.
        if (web != nullptr)
            DestroyObjectImmediately(web);
        int32_t type = 0;
        EXPECT_TRUE(table.CheckStreamExtension("wav", type)); // 13
        EXPECT_EQ(type, kAudioTypeWAV);
        // A null filter has no DSP to create, find or change, with or without a manager.
        EXPECT_EQ(table.GetOrCreateDSPFromCustomFilter(nullptr), nullptr); // 14
        table.DestroyAudioCustomFilter(nullptr);                           // 16
        EXPECT_EQ(table.GetDSPFromAudioCustomFilter(nullptr), nullptr);    // 17
        table.SetBypassOnDSP(nullptr, true);                               // 18
        table.Reserved19();
        table.Reserved20();
        table.Reserved21();
        table.ApplySettings(kAwakeFromCode);                    // 22
        // The null device is accepted only when a manager is there to take it, so the flag itself
        // is the expected answer.
        EXPECT_EQ(table.SetOutputDevice(nullptr), withManager); // 23
        // The first byte is 7 and the rest are zero, so checking byte 0 is enough to see that the
        // data arrived.
        uint8_t data[16] = {7};
        table.SetPluginData(data); // 24
        if (withManager)
        {
            EXPECT_EQ(audio->GetPluginData()[0], 7);
        }
        EXPECT_EQ(table.GetNumOutputDrivers(), withManager ? audio->GetNumOutputDrivers() : 0); // 25
        EXPECT_EQ(table.IsAudioDisabled(), !withManager);                                       // 26
        // Ends the pass with nothing published, so the next one starts the module anew.
        AudioModuleStop();
    }
}
} // namespace enginetests
