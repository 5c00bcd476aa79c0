#pragma once
// AudioCustomFilter: the kit unit a script behaviour with OnAudioFilterRead puts into its game
// object's signal chain. The listener or an audio source on that object inserts the unit; each block
// the kit's mixer thread hands the unit's input to the script (through the audio manager's lent
// filter array, as many floats as the block holds) and takes back what the script wrote. A new
// unit is bypassed until its owner's enable switches it on.
//
// The unit's user data is a CustomFilterDSPData record: the filter pointer under a lock the whole
// processing call holds, so ReleaseDSP (which clears the pointer under that lock) waits for a call
// in progress and no later call reaches the filter. Only the kit's release callback frees the
// record, through the background queue.
//
// Processing writes nothing when the filter is gone, its owner is disabled, or the script raised;
// what it copies back is the block's frames times the smaller of the input and output channel
// counts, so a narrower output is never overrun.
//
// Threads: construction, ReleaseDSP, the bypass and the getters on the main thread; processing on
// the kit's mixer thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "SoundKit/SoundKitTypes.h"

class AudioSource;
class AudioListener;
class MonoBehaviour;
namespace SoundKit
{
class DSP;
}

inline constexpr char kSourceAndListenerFilterWarning[] =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass "
    "are instantiated separately, the custom script DSP filter components may only be used by either the "
    "AudioSource or AudioListener at a time. In this case it was attached to the AudioSource firstly, so it "
    "remains connected to that.";

class AudioCustomFilter;

struct CustomFilterDSPData
{
    static constexpr uint32_t kTag = 0x41434644u; // tells this record from other units' user data
    uint32_t tag = kTag;
    AudioCustomFilter* filter = nullptr;
    std::mutex lock;
};

// The script filter whose unit this is, or null (another unit, or a filter gone). Main thread.
AudioCustomFilter* CustomFilterOfDSP(SoundKit::DSP* dsp);

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* owner);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit (bypassed) when audio runs and there is none, and records the domain.
    void CreateDSP();
    SoundKit::DSP* GetOrCreateDSP();
    SoundKit::DSP* GetDSP() const { return m_DSP; }
    void ReleaseDSP();
    // The owner's enable and disable: the unit processes only while its owner is enabled.
    void SetBypass(bool bypass);

    MonoBehaviour* GetOwner() const { return m_Owner; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioListener* GetListener() const { return m_Listener; }
    void SetListener(AudioListener* listener) { m_Listener = listener; }

    bool m_SavedBypassState = false;

    // The kit's callbacks of the unit.
    static SoundKit::Result CustomFilterRead(SoundKit::DSPState* state, float* in, float* out,
                                             unsigned int length, int inChannels, int outChannels);
    static SoundKit::Result CustomFilterRelease(SoundKit::DSPState* state);

private:
    SoundKit::DSP* m_DSP = nullptr;
    ScriptingDomainPtr m_Domain = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;
    // The owner's enabled state as the mixer thread reads it.
    std::atomic<bool> m_OwnerEnabled{false};
};

// The behaviour's filter: made when `create` is set and its script has OnAudioFilterRead, else the
// one it has (null without).
AudioCustomFilter* GetScriptCustomFilter(MonoBehaviour& behaviour, bool create);
// The units of the game object's script filters in component order (made when `create` is set);
// the audio sources' filter provider.
class GameObject;
void CollectScriptFilterDSPs(GameObject& gameObject, bool create, std::vector<SoundKit::DSP*>& out);

// The kit closes: every script filter's unit goes, its bypass kept in m_SavedBypassState.
void ReleaseScriptFilterDSPs();
// The kit runs again: every behaviour whose script has OnAudioFilterRead has its filter's unit back,
// with the bypass it had.
void RestoreScriptFilterDSPs();
