#pragma once
// AudioManager: the global game manager (context slot 3, class 11) that owns the sound kit. It
// creates the kit system from the project's audio settings, picks the output (the requested type,
// then the same at the device's rate, then no sound), builds the master group graph every sound
// plays into ("FX_IgnoreVol" <- "FX_UseVol" and "NoFX_IgnoreVol" <- "NoFX_UseVol" under the
// master group), runs the audio part of each frame, keeps the pause bookkeeping on the DSP clock,
// follows device-list changes and configuration changes, and tears the kit down again.
//
// Kit calls whose failure matters go through Check: a failure keeps the kit's text and code as
// the last error and logs "<step>: \"<text>\" (<code>)". Calls whose failure is only reported log
// "<file>(<line>) : Error executing <call> (<text>)" and go on.
//
// The output the automatic type resolves to comes from the engine options: "audio-output" `none`
// (the default), `wav` (written to "audio-output-file") or `sdl` (the host's device backend).
//
// Stored settings are outside input: the reads and CheckConsistency clamp them (a NaN float takes
// its default), so the kit is never asked for a mode, rate or voice count it cannot take.
//
// Threads: main thread only; the master DSP's read callback runs on the kit's mixer thread and
// only advances the output-clock position.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioScriptBuffers.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "SoundKit/SoundKit.h"

class GameObject;
class SoundChannelInstance;

inline constexpr int32_t kAudioManagerClassID = 11;

// How a source's velocity is followed: with the physics' fixed step or every frame.
inline constexpr int32_t kAudioVelocityUpdateFixed = 1;
inline constexpr int32_t kAudioVelocityUpdateDynamic = 2;

inline constexpr const char* kAudioOutputOption = "audio-output";
inline constexpr const char* kAudioOutputFileOption = "audio-output-file";

// The record the output clock keeps for the audio-driven timing code.
struct AudioOutputClock
{
    // Written on the main thread; plug-in effects read it on the mixer thread, hence the atomics.
    std::atomic<uint64_t> samplePosition{0}; // advanced by the master DSP (mixer thread), block by block
    std::atomic<uint32_t> flags{0};          // bit 0: written by an update; bit 1: the player is paused
    std::atomic<int32_t> sampleRate{0};
    std::atomic<int32_t> dspBufferLength{0};
};
AudioOutputClock& GetAudioOutputClock();

// The audio settings as stored.
struct AudioManagerSettings
{
    float volume = 1.0f;
    float rolloffScale = 1.0f;
    float dopplerFactor = 1.0f;
    int32_t defaultSpeakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    core::string spatializerPlugin;
    core::string ambisonicDecoderPlugin;
    bool disableAudio = false;
    bool virtualizeEffects = true;
};

// The five values the kit runs with.
struct AudioConfiguration
{
    int32_t speakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    bool operator==(const AudioConfiguration&) const = default;
};

using AudioConfigurationCallback = void (*)();

// A registered native audio effect (spatializers are kind 2): the plug-in wrappers of
// AudioPluginEffects.h, which EnumeratePluginEffects keeps in the manager's list.
inline constexpr int32_t kAudioEffectKindSpatializer = 2;

// An audio component on one of the manager's lists (playing sources, listeners, mixers, sources
// waiting for a scheduled start). Its per-frame update runs from AudioManager::Update; the nodes
// unlink themselves when the component goes.
class AudioMixer;

class AudioFrameMember
{
public:
    AudioFrameMember() = default;
    AudioFrameMember(const AudioFrameMember&) = delete;
    AudioFrameMember& operator=(const AudioFrameMember&) = delete;
    virtual ~AudioFrameMember() = default;

    virtual void AudioFrameUpdate() = 0;
    // The fixed-step update of a member moved by physics (nothing by default).
    virtual void AudioFixedUpdate() {}
    // A source brings its channel's pause in line with the manager's pause requests.
    virtual void RefreshPauseState() {}
    // The channel a scheduled start applies to (null when the source has none yet).
    virtual SoundChannelInstance* GetScheduledChannel() { return nullptr; }
    // The kit is closing: every kit object the member holds goes now (nothing by default).
    virtual void ReleaseKitObjects() {}
    // The kit runs again after a reload: a member puts back what it keeps in the kit (nothing by
    // default).
    virtual void RestoreKitObjects() {}
    // Output routing changed in `mixer` (null: in every mixer): a member routed into it re-applies its
    // own routing (nothing by default).
    virtual void RetargetOutput(const AudioMixer* mixer) { (void)mixer; }
    // `mixer` is going: a mixer routed into it lets its runtime and compiled data go (nothing by default).
    virtual void ReleaseIfRoutedInto(const AudioMixer* mixer) { (void)mixer; }

    double m_ScheduledDelay = 0.0;    // seconds: < 0 a delay from now, > 0 a time on the unpaused timeline
    bool m_HasScheduledStart = false; // the channel was given its start delay
    SoundListNode<AudioFrameMember> m_ListNode{this};
    SoundListNode<AudioFrameMember> m_ScheduledNode{this};
};

class AudioManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(AudioManager)
public:
    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    static bool RegisterAudioManagerClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    AudioManagerSettings& GetSettings() { return m_Settings; }
    const AudioConfiguration& GetActiveConfiguration() const { return m_Active; }

    // ---- the kit ----
    bool InitSoundKit(SoundKit::OutputType outputType);
    bool InitOutput(bool forceDeviceRate, SoundKit::OutputType outputType);
    void CloseSoundKit();
    void Reload(SoundKit::OutputType* previousOutput = nullptr);
    void Update();
    // The fixed-step update: every listener's, then every playing source's.
    void FixedUpdate();
    bool SetOutputDevice(const SoundKit::Guid* device);
    void ProcessConfigurationChange();

    SoundKit::System* GetSoundKitSystem() const { return m_SoundKitSystem; }
    // Counts the kit's closes: kit objects kept by something that is not a frame member (a playable's
    // groups and units) are good only while this count is the one they were made under.
    static uint32_t GetKitCloseCount();
    // Made by a successful InitSoundKit, destroyed by CloseSoundKit (null in between).
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    SoundKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_FXIgnoreVolume; }
    SoundKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_FXUseVolume; }
    SoundKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_NoFXIgnoreVolume; }
    SoundKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_NoFXUseVolume; }
    SoundKit::ChannelGroup* GetMasterChannelGroup() const { return m_MasterGroup; }
    SoundKit::DSP* GetMasterDSP() const { return m_MasterDSP; }

    // 0 / 2 while there is no system.
    uint64_t GetDSPClock() const;
    int32_t GetOutputSampleRate() const;
    int32_t GetDSPBufferSize() const;
    int32_t GetNumOutputDrivers() const;
    int32_t GetOutputChannelCount() const;

    // ---- component lists ----
    void AddMixer(AudioFrameMember* mixer);
    // Every playing source and every mixer routed into `mixer` (null: all of them) re-applies its routing.
    void RetargetSourcesAndMixers(const AudioMixer* mixer);
    void ReleaseMixersRoutedInto(const AudioMixer* mixer);
    void AddListener(AudioFrameMember* listener);
    AudioFrameMember* GetFirstListener() const { return m_Listeners.front(); }
    void AddPlayingSource(AudioFrameMember* source);
    // Unlinks both of the source's nodes.
    void RemoveSource(AudioFrameMember* source);
    void RemoveFromScheduledSources(AudioFrameMember* source);
    // Stores the start (seconds) and puts the source at the end of the scheduled list.
    void ScheduleSource(AudioFrameMember* source, double startSeconds);
    int PlayingSourceCount() const { return m_PlayingSources.size(); }
    bool IsPlayingSource(const AudioFrameMember* source) const
    {
        return m_PlayingSources.Contains(source->m_ListNode);
    }
    bool IsScheduledSource(const AudioFrameMember* source) const
    {
        return m_ScheduledSources.Contains(source->m_ScheduledNode);
    }
    // Fixed for a game object moved by a rigid body (on it or a parent), dynamic otherwise.
    int32_t GetAutomaticUpdateMode(GameObject& gameObject) const;
    int ScheduledSourceCount() const { return m_ScheduledSources.size(); }

    // ---- pause ----
    void SetListenerPause(bool pause);
    void SetPlayerPause(bool pause);
    // A source's effective pause; bit 0 of its flags: it ignores the listener pause.
    bool ShouldPause(uint32_t sourceFlags) const;
    uint64_t GetAccumulatedPausedClocks() const { return m_AccumulatedPausedClocks; }
    uint64_t GetPauseStartClock() const { return m_PauseStartClock; }
    bool IsEmulatedOutput() const { return m_EmulatedOutput; }

    // ---- configuration and devices ----
    const SoundKit::Guid& GetCurrentDevice() const { return m_CurrentDevice; }
    bool IsConfigurationChanged() const { return m_ConfigurationChanged; }
    bool IsDeviceWasChanged() const { return m_DeviceWasChanged; }
    bool IsReloadRequested() const { return m_ReloadRequested; }
    void SetConfigurationChanged(bool deviceWasChanged);
    // Native code told of applied configurations, before the managed event.
    static void AddConfigurationCallback(AudioConfigurationCallback callback);
    static void RemoveConfigurationCallback(AudioConfigurationCallback callback);

    // ---- last kit error ----
    // Keeps a failed kit call's text and code (a sound the manager made, as a web stream's).
    void RecordLastError(SoundKit::Result result);
    const core::string& GetLastErrorText() const { return m_LastErrorText; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }
    uint32_t GetDriverCaps() const { return m_DriverCaps; }
    int32_t GetDriverSpeakerMode() const { return m_DriverSpeakerMode; }

    // The first listener's world-to-local matrix (listeners write it, spatializers read it) and a
    // second one; both identity until written.
    float* GetListenerMatrix() { return m_ListenerMatrix; }
    float* GetSecondListenerMatrix() { return m_SecondMatrix; }
    float GetAppliedVolume() const { return m_AppliedVolume; }
    bool GetListenerPause() const { return m_ListenerPause; }
    bool GetPlayerPause() const { return m_PlayerPause; }

    // ---- plug-ins ----
    bool IsSpatializerConfigured() const { return !m_Settings.spatializerPlugin.empty(); }
    // The registered effect definitions (1024 entries reserved on first use).
    std::vector<std::unique_ptr<AudioEffectDefinition>>& GetRegisteredEffectDefinitions();
    // The first definition whose kind has bit value 2 (a spatializer) named by "m_SpatializerPlugin"
    // (null when the setting is empty or nothing matches); its name, through a cache of the resolved
    // setting ("" when none).
    const AudioEffectDefinition* GetSpatializerDefinition() const;
    core::string GetSpatializerName();
    // The same on "m_AmbisonicDecoderPlugin", with the kind bits given by the caller.
    const AudioEffectDefinition* GetAmbisonicDecoderDefinition(int32_t kind) const;
    core::string GetAmbisonicDecoderName(int32_t kind);
    void SetPluginData(const void* data16);
    const uint8_t* GetPluginData() const { return m_PluginData; }
    // Copies 16 bytes in, or clears them for null.
    void SetPluginData(const uint8_t* data);

    // ---- script buffers ----
    // The buffers, made (and their arrays made) on the first request. The manager remakes the
    // arrays whenever a script domain is ready (its callback, registered at construction, or at
    // awake-after-load for a manager read from data, which may be made off the main thread); nothing
    // is made while audio is disabled. The filter array holds the DSP buffer length times the wider
    // of the output and input channel counts.
    AudioScriptBuffers& GetScriptBuffers();
    bool HasScriptBuffers() const { return m_ScriptBuffers != nullptr; }
    // The filter array's length for the kit as it runs now (0 without a system).
    size_t ScriptFilterLength() const;

    // The kit call guard: true on success; a failure is kept as the last error and logged.
    bool Check(SoundKit::Result result, const char* step);
    // The kit system callback (kinds 0 and 7).
    static SoundKit::Result SystemCallback(SoundKit::System* system, SoundKit::SystemCallbackType type,
                                           void* data1, void* data2);

    template <class TransferFunction>
    void TransferSettings(TransferFunction& transfer);

private:
    void ApplyDefaults();
    void RefreshPause();
    void StartScheduledSources();
    void RerouteReverb();
    bool CreateGroupGraph();
    void ReleaseGroupGraph();
    void ReportFailure(SoundKit::Result result, int line, const char* call);
    void RegisterScriptBufferCallback();
    void RecreateScriptBuffers();
    void DestroyScriptBuffers();
    static void OnScriptDomainReady(void* manager);

    AudioManagerSettings m_Settings;
    float m_AppliedVolume = 1.0f;
    bool m_ListenerPause = false;
    bool m_PlayerPause = false;

    SoundList<AudioFrameMember> m_PlayingSources;
    SoundList<AudioFrameMember> m_Listeners;
    SoundList<AudioFrameMember> m_ScheduledSources;
    SoundList<AudioFrameMember> m_Mixers;
    SoundKit::System* m_SoundKitSystem = nullptr;
    SoundManager* m_SoundManager = nullptr;
    SoundKit::ChannelGroup* m_MasterGroup = nullptr;
    SoundKit::ChannelGroup* m_FXIgnoreVolume = nullptr;
    SoundKit::ChannelGroup* m_FXUseVolume = nullptr;
    SoundKit::ChannelGroup* m_NoFXIgnoreVolume = nullptr;
    SoundKit::ChannelGroup* m_NoFXUseVolume = nullptr;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 2;
    float m_ListenerMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_SecondMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    AudioConfiguration m_Active;
    core::string m_CachedSpatializerName;
    core::string m_CachedAmbisonicDecoderName;
    core::string m_LastErrorText;
    int32_t m_LastErrorCode = 0;
    uint64_t m_AccumulatedPausedClocks = 0;
    uint64_t m_PauseStartClock = 0;
    int32_t m_DefaultDSPBufferLength = 0;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ReloadRequested = false;
    int32_t m_NotificationDepth = 0;
    SoundKit::DSP* m_MasterDSP = nullptr;
    uint8_t m_PluginData[16] = {};
    SoundKit::Guid m_CurrentDevice{};
    bool m_EmulatedOutput = false;
    std::vector<std::unique_ptr<AudioEffectDefinition>> m_EffectDefinitions;
    SoundKit::PluginHandle m_RecorderHandle = 0;
    int32_t m_RecorderRate = 0;
    int32_t m_RecorderChannels = 0;
    AudioScriptBuffers* m_ScriptBuffers = nullptr;
    bool m_ScriptBufferCallbackRegistered = false;
};

// The manager in slot 3 (null when the slot is empty or holds another class).
AudioManager* GetAudioManagerPtr();
AudioManager& GetAudioManager();

// The output channel count of a speaker mode (1, 2, 4, 5, 6, 8 for modes 1 to 6; 2 otherwise).
int32_t SpeakerModeChannelCount(int32_t speakerMode);
// The DSP clock at which a scheduled source starts: a negative value is a delay in seconds from
// now, a positive one an absolute time on the unpaused DSP timeline.
uint64_t ScheduledStartClock(double startSeconds, int32_t sampleRate, uint64_t now, uint64_t pausedClocks);
// 1 - (1 - x)^(1/t) for t > 0, 1 for t <= 0 (fast base-2 logarithm and exponential).
float AudioPowerFunction(float x, float t);
// The kit mode bits of a sound the manager creates over a web download: 0x80 for a stream, else 0x200
// for a compressed sample, else 0x100; with 0x8051 for MPEG (type 13) or 0x02000051 for any other
// type; and 0x1000 for raw data (type 16).
SoundKit::Mode WebStreamSoundMode(int32_t soundType, bool stream, bool compressed);
// The kit output the engine options ask for ("audio-output": none, wav, sdl); unknown values warn and
// give no sound. The WAV file name comes back in wavFile.
SoundKit::OutputType AudioOutputFromOptions(core::string& wavFile);
// The host's installer of the real-time device the `sdl` output plays through (the player sets it
// before the engine starts). The first start-up that asks for the device output runs it once; when
// it answers false (having logged why) the kit has no device and start-up falls back to no sound.
// Setting an installer (or null) allows the next start-up to run it again.
using AudioDeviceInstaller = bool (*)();
void SetAudioDeviceInstaller(AudioDeviceInstaller installer);
// Runs the installer unless it already ran (start-up calls it for the device output).
void InstallAudioDevice();
