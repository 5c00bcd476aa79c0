#pragma once
// SoundChannel and SoundChannelInstance: one playing voice of a loaded sound.
//
// The instance exists before its kit channel: while the sound loads every parameter a caller sets
// is kept in the ParameterBuffer (with a pending flag) and handed to the kit channel when it
// arrives (SetKitChannel, then ApplyBufferedParameters). Once the kit channel exists every setter
// sends its value at once; the buffer always keeps the last value, so buffered getters read it.
// Values are clamped the same way on both paths (distances ordered, pan level 0..1, spread
// 0..360), so a setting sounds the same whether it was made before or after the sound loaded.
//
// Callers hold a SoundChannel, a weak handle that empties when the instance goes. The instance
// destroys itself when the kit reports its channel ended (KitChannelCallback), or at once when
// stopped before it ever had a kit channel.
//
// A PCM position the kit answers "not ready" (a stream still buffering) stays pending without a
// message and is retried by every Update until the kit takes it.
//
// Volume sent is distance attenuation x owner volume x playable volume; frequency is pitch x
// doppler pitch x the kit channel's base frequency.
//
// Threads: main thread only; every operation begins with AssertMainThread.

#include <cstdint>

#include "Modules/Audio/Public/SoundManager.h"
#include "SoundKit/SoundKitTypes.h"

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel& operator=(const SoundChannel& other);
    ~SoundChannel();

    bool IsValid() const;
    SoundChannelInstance* GetInstance() const;
    SoundChannelInstance* operator->() const;

    // A new instance for the handle, paused or not, and a handle to it.
    static SoundChannel Create(SoundHandle sound, bool paused);

private:
    WeakPtr<SoundChannelInstance>::SharedData* m_Shared = nullptr;
};

class SoundChannelInstance
{
public:
    enum PendingBit : uint32_t
    {
        kPending3DAttributes = 1u << 0,
        kPendingMinMaxDistance = 1u << 1,
        kPendingPanLevel = 1u << 2,
        kPendingSpread = 1u << 3,
        kPendingGroup = 1u << 4,
        kPendingDelayStart = 1u << 5,
        kPendingDelayEnd = 1u << 6,
        kPendingDelayPause = 1u << 7,
        kPendingPan = 1u << 8,
        kPendingPositionPCM = 1u << 9,
        kPendingPriority = 1u << 10,
        kPendingReverb = 1u << 11,
        kPendingMute = 1u << 12,
        kPendingLoop = 1u << 13,
        kPendingAny = 1u << 31,
    };

    struct ParameterBuffer
    {
        SoundKit::Vector pos;
        SoundKit::Vector vel;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        SoundKit::ChannelGroup* group = nullptr;
        unsigned int delayhi[SoundKit::kDelayTypeCount] = {};
        unsigned int delaylo[SoundKit::kDelayTypeCount] = {};
        float pan = 0.0f;
        unsigned int position_pcm = 0;
        int priority = 0;
        SoundKit::ReverbChannelProperties reverbproperties;
        bool mute = false;
        bool loop = false;
        uint32_t pending = 0;

        bool IsPending(uint32_t bits) const { return (pending & bits) != 0; }
        void Mark(uint32_t bits) { pending |= bits | kPendingAny; }
        void Clear(uint32_t bits) { pending &= ~bits; }
        // Sends every pending value to the channel in a fixed order (mute, loop, position, group,
        // priority, reverb, start/end/pause delays, pan, 3D attributes, distances, pan level,
        // spread), with the setters' clamps.
        void Apply(SoundKit::Channel* channel);
    };

    SoundChannelInstance(SoundHandle sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetKitChannel(SoundKit::Channel* channel);
    SoundKit::Channel* GetKitChannel() const { return m_KitChannel; }
    void ApplyBufferedParameters();
    // Keeps and attaches a plug-in's DSP unit (owned; released by Stop and the destructor).
    SoundKit::DSP* AttachPluginDSP(SoundKit::DSP* dsp);
    // The audio manager's registered plug-in of the kind (its decoder lookup): when there is one and
    // the instance has no plug-in unit yet, makes the unit with `data` as its internal data, keeps it
    // and adds it to the kit channel when that exists. Returns the instance's unit (null when none).
    SoundKit::DSP* AttachPluginDSP(int32_t kind, void* data);
    bool HasPluginDSP() const { return m_PluginDSP != nullptr; }
    SoundKit::DSP* GetPluginDSP() const { return m_PluginDSP; }
    // Empties every handle to the instance at once (the instance itself lives on until it ends).
    void DetachWeakPointer();

    SoundKit::Result set3DAttributes(const SoundKit::Vector* pos, const SoundKit::Vector* vel);
    SoundKit::Result set3DMinMaxDistance(float minDist, float maxDist);
    SoundKit::Result set3DPanLevel(float panlevel);
    SoundKit::Result set3DSpread(float spread);
    SoundKit::Result setChannelGroup(SoundKit::ChannelGroup* group);
    SoundKit::Result setDelay(SoundKit::DelayType type, unsigned int delayhi, unsigned int delaylo);
    SoundKit::Result setMute(bool mute);
    SoundKit::Result setPan(float pan);
    SoundKit::Result setPriority(int priority);
    SoundKit::Result setReverbProperties(const SoundKit::ReverbChannelProperties* reverbproperties);
    SoundKit::Result SetPositionPCM(unsigned int position);
    SoundKit::Result SetLoop(bool loop);

    SoundKit::Result getDelay(SoundKit::DelayType type, unsigned int* delayhi, unsigned int* delaylo) const;
    SoundKit::Result isPlaying(bool* playing) const;
    SoundKit::Result isVirtual(bool* isVirtual) const;
    SoundKit::Result getReverbProperties(SoundKit::ReverbChannelProperties* reverbproperties) const;

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    // Per frame: retries a PCM position the kit was not ready for.
    void Update();

    static SoundKit::Result KitChannelCallback(SoundKit::Channel* channel, SoundKit::ChannelCallbackType type,
                                               void* data1, void* data2);

    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    const SoundHandle& GetSound() const { return m_Sound; }
    WeakPtr<SoundChannelInstance>::SharedData* GetShared() const { return m_Shared; }

    float m_PlayableVolume = 1.0f;
    float m_OwnerVolume = 1.0f;
    float m_DistanceAttenuation = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    float m_PluginAttenuation = 1.0f;

    SoundListNode<SoundChannelInstance> m_SoundNode{this};
    SoundListNode<SoundChannelInstance> m_PendingNode{this};
    SoundListNode<SoundChannelInstance> m_ManagerNode{this};

private:
    SoundKit::Result Report(SoundKit::Result result, int line, const char* call) const;
    void ReleaseOwnerStream();

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    SoundKit::Channel* m_KitChannel = nullptr;
    SoundHandle m_Sound;
    SoundKit::DSP* m_PluginDSP = nullptr;
    WeakPtr<SoundChannelInstance>::SharedData* m_Shared = nullptr;
};

// The kit's distance and level limits the setters send: min raised to 0, max raised to min.
void ClampMinMaxDistance(float& minDist, float& maxDist);
