#pragma once
// AudioModule: the one object through which the rest of the engine reaches audio (the player's
// pause, the director's DSP-clock graphs, the scene loader, the web-request module) without
// depending on the audio classes. The module's start makes it, publishes it as the engine's audio
// module (GetAudioModule; null while the module is not started) and fills three player-loop
// systems: "FixedUpdate/AudioFixedUpdate" runs FixedUpdate while the world plays,
// "PostLateUpdate/UpdateAudio" runs Update, and "PostLateUpdate/UpdateVideoTextures" runs
// UpdateVideoTextures while the player loop renders (GetPlayerLoopRendering is 1) and the current
// graphics device can render (GfxDeviceCanRender). The module's stop clears the systems, unpublishes the
// object and frees it.
//
// The operations, in their slot order: 0 SetListenerPause, 1 SetPlayerPause (IAudio's SetPause),
// 2 FixedUpdate, 3 Update, 4 GetDSPClock, 5 GetOutputSampleRate, 6 GetDSPBufferSize, 7 to 11 the
// video-texture walks (nothing registers a video texture, so they do nothing), 12 InitWebStream,
// 13 CheckStreamExtension, 14 to 18 the script filters' (waiting for the custom filter), 19 to 21
// nothing, 22 ApplySettings, 23 SetOutputDevice, 24 SetPluginData, 25 GetNumOutputDrivers,
// 26 IsAudioDisabled. 0 to 6 and 22 do nothing (or answer 0) without an audio manager.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "SoundKit/SoundKitTypes.h"

class AudioClip;

// An entry of the module's video-texture registry: operation 8 (UpdateVideoTextures, run by
// "PostLateUpdate/UpdateVideoTextures") brings each one up to date, in registration order.
class AudioVideoTexture
{
public:
    virtual ~AudioVideoTexture() = default;
    virtual void UpdateVideoTexture() = 0;
};

class AudioModule final : public IAudio
{
public:
    // The table in slot order.
    void SetListenerPause(bool paused) override;
    void SetPause(bool paused) override { SetPlayerPause(paused); }
    void FixedUpdate() override;
    void Update() override;
    uint64_t GetDSPClock() const override;
    uint32_t GetOutputSampleRate() const override;
    uint32_t GetDSPBufferSize() const override;
    bool GetStayPaused() const override { return false; }
    void UpdateVideoTextures() override;
    // Stops every channel the sound manager plays.
    void StopAll() override;
    void RefreshAfterLoad() override {}
    void SuspendVideoTextures() override {}
    // A new clip reading the download, or null (the clip destroyed) when it cannot.
    Object* InitWebStream(IWWWStream* stream, const char* url, bool streamFlag, bool compressedFlag,
                          int32_t audioType) override;
    bool CheckStreamExtension(const char* extension, int32_t& audioType) const override;
    void* GetOrCreateDSPFromCustomFilter(void* filter) override;
    void* CreateAudioCustomFilter(MonoBehaviour& owner) override;
    void DestroyAudioCustomFilter(void* filter) override;
    void* GetDSPFromAudioCustomFilter(void* filter) override;
    void SetBypassOnDSP(void* dsp, bool bypass) override;
    void ApplySettings(int32_t awakeMode) override;
    // The device's SoundKit::Guid, or null for the default.
    bool SetOutputDevice(const void* device) override;
    // Copies 16 bytes into the manager's plug-in data, or clears it for null.
    void SetPluginData(const uint8_t* data) override;
    int32_t GetNumOutputDrivers() const override;
    bool IsAudioDisabled() const override;

    void SetPlayerPause(bool paused);

    // The video-texture registry. An entry unregisters itself before it goes; registering one twice
    // keeps one place. Entries registered or unregistered during a walk take effect at the next.
    void RegisterVideoTexture(AudioVideoTexture* texture);
    void UnregisterVideoTexture(AudioVideoTexture* texture);

private:
    dynamic_array<AudioVideoTexture*> m_VideoTextures{kMemAudio};
};

// The module's start and stop (the registration runs them; tests call them directly).
void AudioModuleStart();
void AudioModuleStop();
