/*
 * Carries the engine's audio requests to the audio manager, which is looked up afresh rather than
 * stored, so a request made while there is none is dropped or answered with zero or false, except
 * that audio then counts as disabled. The kit's own figures also need a kit system. Alongside, it
 * keeps a list of video textures and hands out script filters as untyped pointers. Start publishes
 * the object before it fills the player-loop slots; stop empties the slots, unpublishes and then
 * frees.
 */
#include "Modules/Audio/Public/AudioModule.h"

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
// Owned here: AudioModuleStart makes it and AudioModuleStop frees it. The loop callbacks below
// test it, so a call outside that span does nothing.
AudioModule* g_Module = nullptr;

void RunFixedUpdate()
{
    if (g_Module != nullptr && GetPlayerLoopIsPlaying())
        g_Module->FixedUpdate();
}

// Video textures only feed the frame's rendering: they wait while the loop does not render or the
// graphics device cannot.
void RunUpdateVideoTextures()
{
    if (g_Module != nullptr && GetPlayerLoopRendering() == 1 && GfxDeviceCanRender())
        g_Module->UpdateVideoTextures();
}
} // namespace

void AudioModule::UpdateVideoTextures()
{
    if (m_VideoTextures.empty())
        return;
    // A copy, so an entry may register or unregister others while it updates.
    dynamic_array<AudioVideoTexture*> walk(kMemTempAlloc);
    // Membership is looked up again in the live list before each update, because an entry
    // unregistered earlier in this walk may already be destroyed. With A, B and C listed, if A
    // unregisters B, then A and C update. One registered during the walk waits for the next.
    walk.assign(m_VideoTextures.begin(), m_VideoTextures.end());
    for (AudioVideoTexture* texture : walk)
        if (std::find(m_VideoTextures.begin(), m_VideoTextures.end(), texture) != m_VideoTextures.end())
            texture->UpdateVideoTexture();
}

// The list holds plain pointers and does not keep an entry alive, so the entry has to be
// unregistered before it is destroyed. Null and repeated entries are ignored.
void AudioModule::RegisterVideoTexture(AudioVideoTexture* texture)
{
    if (texture != nullptr &&
        std::find(m_VideoTextures.begin(), m_VideoTextures.end(), texture) == m_VideoTextures.end())
        m_VideoTextures.push_back(texture);
}

void AudioModule::UnregisterVideoTexture(AudioVideoTexture* texture)
{
    auto found = std::find(m_VideoTextures.begin(), m_VideoTextures.end(), texture);
    if (found != m_VideoTextures.end())
        m_VideoTextures.erase(found);
}

void AudioModule::StopAll()
{
    AudioManager* audio = GetAudioManagerPtr();
    SoundManager* sounds = audio != nullptr ? audio->GetSoundManager() : nullptr;
    if (sounds != nullptr)
        sounds->GetChannelList().ForEach([](SoundChannelInstance* channel) { channel->Stop(); });
}

uint64_t AudioModule::GetDSPClock() const
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && audio->GetSoundKitSystem() != nullptr ? audio->GetDSPClock() : 0;
}

uint32_t AudioModule::GetOutputSampleRate() const
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && audio->GetSoundKitSystem() != nullptr ? uint32_t(audio->GetOutputSampleRate())
                                                                     : 0;
}

uint32_t AudioModule::GetDSPBufferSize() const
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && audio->GetSoundKitSystem() != nullptr ? uint32_t(audio->GetDSPBufferSize())
                                                                     : 0;
}

// The caller owns the result and gives it back through DestroyAudioCustomFilter, which casts it to
// the same type before deleting. The pointer is the filter, not its DSP: the two getters below
// expect this one, SetBypassOnDSP expects the DSP.
void* AudioModule::CreateAudioCustomFilter(MonoBehaviour& owner)
{
    return new AudioCustomFilter(&owner);
}

void* AudioModule::GetOrCreateDSPFromCustomFilter(void* filter)
{
    return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetOrCreateDSP() : nullptr;
}

void* AudioModule::GetDSPFromAudioCustomFilter(void* filter)
{
    return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetDSP() : nullptr;
}

void AudioModule::SetBypassOnDSP(void* dsp, bool bypass)
{
    auto* unit = static_cast<SoundKit::DSP*>(dsp);
    if (unit == nullptr)
        return;
    // A unit that belongs to no script filter takes the flag directly. For a script filter the
    // flag goes through the filter object.
    AudioCustomFilter* custom = CustomFilterOfDSP(unit);
    if (custom == nullptr)
    {
        unit->setBypass(bypass);
        return;
    }
    custom->SetBypass(bypass);
    // A script bound after the listener joined its game object: its filter joins the chain now.
    if (!bypass && custom->GetListener() == nullptr && custom->GetPlayingSource() == nullptr &&
        custom->GetOwner() != nullptr)
        if (GameObject* gameObject = custom->GetOwner()->GetGameObjectPtr())
            if (auto* listener = static_cast<AudioListener*>(
                    GameObjectQueryComponent(*gameObject, AudioListener::GetClassRuntimeType())))
                if (listener->IsHeard())
                    listener->ApplyFilters();
}

void AudioModule::DestroyAudioCustomFilter(void* filter)
{
    delete static_cast<AudioCustomFilter*>(filter);
}

void AudioModule::SetListenerPause(bool paused)
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetListenerPause(paused);
}

void AudioModule::SetPlayerPause(bool paused)
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetPlayerPause(paused);
}

void AudioModule::FixedUpdate()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio != nullptr && audio->GetSoundKitSystem() != nullptr)
        audio->FixedUpdate();
}

void AudioModule::Update()
{
    // The manager's update runs the sound manager's after its own steps.
    AudioModuleUpdate();
}

Object* AudioModule::InitWebStream(IWWWStream* stream, const char* url, bool streamFlag, bool compressedFlag,
                                   int32_t audioType)
{
    Object* object = ProduceObjectFromType(AudioClip::GetClassRuntimeType(), AudioClip::GetClassRuntimeType(),
                                           0, kMemBaseObject, kCreateObjectDefault);
    auto* clip = dynamic_cast<AudioClip*>(object);
    if (clip == nullptr)
        return nullptr;
    // A clip that cannot read the stream is destroyed at once, so the caller gets either an
    // initialised clip or null and has nothing to clean up.
    if (!clip->InitWebStream(stream, url, streamFlag, compressedFlag, audioType))
    {
        DestroyObjectImmediately(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::CheckStreamExtension(const char* extension, int32_t& audioType) const
{
    // The leading :: picks the free function; without it the call would name this member again and
    // recurse.
    return ::CheckStreamExtension(extension, audioType);
}

void AudioModule::ApplySettings(int32_t awakeMode)
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->AwakeFromLoad(AwakeFromLoadMode(awakeMode));
}

bool AudioModule::SetOutputDevice(const void* device)
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && audio->SetOutputDevice(static_cast<const SoundKit::Guid*>(device));
}

void AudioModule::SetPluginData(const uint8_t* data)
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetPluginData(data);
}

int32_t AudioModule::GetNumOutputDrivers() const
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && audio->GetSoundKitSystem() != nullptr ? audio->GetNumOutputDrivers() : 0;
}

// Without a manager the answer is true, so callers see missing audio as disabled audio.
bool AudioModule::IsAudioDisabled() const
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio == nullptr || audio->GetSettings().disableAudio;
}

void AudioModuleStart()
{
    // A second start keeps the existing object and just publishes it and fills the slots again.
    if (g_Module == nullptr)
        g_Module = NEW_WITH_LABEL(AudioModule, kMemAudio)();
    SetAudioModule(g_Module);
    SetAudioScriptFilterProvider(&CollectScriptFilterDSPs);
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_AudioFixedUpdate) = &RunFixedUpdate;
    // Operation 3 itself: the manager's update.
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAudio) = &AudioModuleUpdate;
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideoTextures) = &RunUpdateVideoTextures;
}

void AudioModuleStop()
{
    // The slots are emptied before the object goes. The UpdateAudio slot holds AudioModuleUpdate
    // itself, which does not pass through the g_Module test above, so clearing the slot is what
    // keeps the loop from running it after the stop.
    PlayerLoopSlot(PlayerLoopSystem::FixedUpdate_AudioFixedUpdate) = nullptr;
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAudio) = nullptr;
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateVideoTextures) = nullptr;
    // Another object may have been published since the start; that one is left in place.
    if (GetAudioModule() == g_Module)
        SetAudioModule(nullptr);
    SetAudioScriptFilterProvider(nullptr);
    if (g_Module != nullptr)
    {
        DeleteWithLabel(g_Module, kMemAudio);
        g_Module = nullptr;
    }
}
