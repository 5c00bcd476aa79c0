#pragma once
// SoundManager and SoundHandle: the owner of every kit sound the audio module loads.
//
// Clips never hold a kit sound: they hold a SoundHandle, a counted reference to a
// SoundHandle::Instance, which owns the kit sound, tracks its load state (LoadState), knows the
// channels that play it and is disposed by the manager once nothing refers to it. Instances sit in
// exactly one of the manager's loading, loaded and dispose lists. The manager shares loaded sounds
// (same resource, sub-sound, mode, not streamed), starts channels requested before their sound
// finished loading, releases disposed sounds only once the kit is done opening them, and gives
// sample access (SetData / GetData on PCM sounds, wrapping at the sound's end).
//
// Counting: a handle and an instance meet through a WeakPtr<T>::SharedData record. The instance
// holds one reference and every handle one; the count is atomic (handles are released from kit
// callbacks and jobs), the target pointer is cleared when the instance goes.
//
// Samples written are kept to the sample's width: a full-scale 1.0 stores the largest positive
// value instead of wrapping to the most negative one. A frame offset whose byte offset does not fit
// the kit's 32-bit lock is refused (logged, false), never wrapped round to the sound's start.
//
// Kit failures are logged "<file>(<line>) : Error executing <call> (<text>)"; queries then
// answer 0.
//
// Threads: main thread only (AssertMainThread stops the process otherwise), except CreateSound,
// which a clip's threaded load may call; its instance is integrated on the main thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/StreamedResource.h"
#include "Runtime/Utilities/CoreString.h"
#include "SoundKit/SoundKitTypes.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

// Logs "Function <name> may only be called from main thread!" and stops the process when called
// from another thread.
void AssertMainThread(const char* function);

// An intrusive list link with a back pointer to its owner. Links form a circular list through a
// SoundList's sentinel; an unlinked link points at nothing.
template <class T>
struct SoundListNode
{
    SoundListNode* prev = nullptr;
    SoundListNode* next = nullptr;
    T* owner = nullptr;

    explicit SoundListNode(T* o = nullptr) : owner(o) {}
    SoundListNode(const SoundListNode&) = delete;
    SoundListNode& operator=(const SoundListNode&) = delete;
    ~SoundListNode() { Unlink(); }
    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (!IsLinked())
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template <class T>
class SoundList
{
public:
    SoundList() { m_Root.prev = m_Root.next = &m_Root; }
    SoundList(const SoundList&) = delete;
    SoundList& operator=(const SoundList&) = delete;
    ~SoundList() { Clear(); }

    bool empty() const { return m_Root.next == &m_Root; }
    int size() const
    {
        int n = 0;
        for (const SoundListNode<T>* node = m_Root.next; node != &m_Root; node = node->next)
            ++n;
        return n;
    }
    void push_back(SoundListNode<T>& node)
    {
        node.Unlink();
        node.prev = m_Root.prev;
        node.next = &m_Root;
        m_Root.prev->next = &node;
        m_Root.prev = &node;
    }
    // The first owner, or null.
    T* front() const { return empty() ? nullptr : m_Root.next->owner; }
    bool Contains(const SoundListNode<T>& node) const
    {
        for (const SoundListNode<T>* n = m_Root.next; n != &m_Root; n = n->next)
            if (n == &node)
                return true;
        return false;
    }
    // Unlinks every node.
    void Clear()
    {
        while (!empty())
            m_Root.next->Unlink();
    }
    // Calls f(owner) for each node; f may unlink the node it is given (and no other).
    template <class F>
    void ForEach(F&& f)
    {
        for (SoundListNode<T>* node = m_Root.next; node != &m_Root;)
        {
            SoundListNode<T>* next = node->next;
            f(node->owner);
            node = next;
        }
    }

private:
    SoundListNode<T> m_Root;
};

// The record a weak or counted handle and its target share. The target holds one reference (the
// one Create gives), each handle one; the record is freed (under its label) when the count reaches 0.
template <class T>
class WeakPtr
{
public:
    class SharedData
    {
    public:
        static SharedData* Create(T* target) { return NEW_WITH_LABEL(SharedData, kMemAudio)(target); }
        explicit SharedData(T* target) : m_Target(target) {}
        virtual ~SharedData() = default;
        virtual T* Target() const { return m_Target; }

        void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
        void Release()
        {
            if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
                DeleteWithLabel(this, m_Label);
        }
        void ClearTarget() { m_Target = nullptr; }
        int32_t RefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    private:
        MemLabelId m_Label = kMemAudio;
        std::atomic<int32_t> m_RefCount{1};
        T* m_Target;
    };
};

// The user data the kit object carries so callbacks can recognise their owner.
struct SoundUserDataGeneric
{
    uint32_t typeHash = 0;
    void* owner = nullptr;
    const char* typeText = nullptr;
};
inline constexpr const char kSoundInstanceUserDataText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
inline constexpr const char kSoundChannelUserDataText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
// CRC-32 of the two texts, each computed once per process.
uint32_t SoundInstanceUserDataHash();
uint32_t SoundChannelUserDataHash();

// Flags of an instance.
inline constexpr uint32_t kSoundFlagStreamed = 1u; // one kit sound per concurrent play

enum class SoundLoadState : int
{
    kNone = 0,
    kOpening = 1,         // the container opens in the background
    kSubSoundOpening = 2, // the container is open, the sub-sound still opening
    kLoaded = 3,
    kFailed = 4,
};

// What a handle gives access to: load state, length, channels and samples.
class SoundHandleAPI
{
public:
    SoundLoadState GetLoadState() const;
    unsigned int GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    float GetFrequency() const;
    // (samples, frame count, frame offset); false when refused (logged).
    bool SetData(const float* data, unsigned int frames, unsigned int offsetFrames);
    bool GetData(float* data, unsigned int frames, unsigned int offsetFrames) const;

protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;
};

class SoundHandle
{
public:
    class Instance;
    using LoadState = SoundLoadState;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release() { *this = SoundHandle(); }
    bool IsValid() const { return m_Shared != nullptr && m_Shared->Target() != nullptr; }
    Instance* GetInstance() const { return m_Shared != nullptr ? m_Shared->Target() : nullptr; }
    SoundHandleAPI* operator->() const;
    bool operator==(const SoundHandle& other) const { return GetInstance() == other.GetInstance(); }

    // A channel for the sound: none for an empty handle or a failed sound.
    SoundChannel CreateChannel(bool paused);

private:
    WeakPtr<Instance>::SharedData* m_Shared = nullptr;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    explicit Instance(SampleClip* owner);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void Dispose();
    void ReleaseIfNotReferenced();

    SoundListNode<Instance> m_ManagerNode{this};
    SoundList<Instance>* m_ManagerList = nullptr; // the manager list m_ManagerNode is in
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    SoundList<SoundChannelInstance> m_Channels;
    SoundKit::Sound* m_FSB = nullptr;
    SoundKit::Sound* m_Sound = nullptr;
    LoadState m_LoadState = LoadState::kNone;
    SoundKit::Mode m_Mode = 0;
    PPtr<SampleClip> m_OwnerClip;
    // The clip that made the instance, for the kit threads' PCM callbacks of a script-made clip,
    // which may not look objects up: a clip disposes its instances (and so their kit sounds, after
    // any callback running) in its cleanup, so the pointer never outlives the clip.
    SampleClip* m_OwnerPointer = nullptr;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    SoundList<SoundChannelInstance> m_PendingChannels;
    // The clone ring: a circular list through the instances made for concurrent plays.
    Instance* m_ClonePrev = this;
    Instance* m_CloneNext = this;
    int m_UpdateCount = 0;
    bool m_Disposed = false;
    bool m_Stopping = false; // channels are being stopped: releases do not dispose
    SoundManager* m_Manager = nullptr;
    WeakPtr<Instance>::SharedData* m_Shared = nullptr;

    void JoinCloneRing(Instance* other);
    void LeaveCloneRing();
    int CloneRingSize() const;

private:
    void StopAllChannels();
};

struct SoundManagerStatistics
{
    int loadingExamined = 0;
    int loaded = 0;
    int disposeExamined = 0;
    int disposeWaiting = 0;
};

class SoundManager
{
public:
    // The manager plays through the given kit system (not owned).
    explicit SoundManager(SoundKit::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundKit::System* GetSystem() const { return m_System; }

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, SoundKit::Mode mode,
                          uint32_t flags, SampleClip* owner, bool forceNew);
    // Creates the kit sound of a new instance (state 1 non-blocking, else 2); any thread.
    SoundKit::Result CreateSound(SoundHandle::Instance*& instance, const char* name, SoundKit::Mode mode,
                                 SampleClip* owner, uint64_t length, uint64_t offset,
                                 SoundKit::CreateSoundExInfo* exinfo = nullptr);
    SoundKit::Result CreateSoundInternal(const char* name, SoundKit::Mode mode,
                                         SoundKit::CreateSoundExInfo* exinfo, SoundHandle& handle,
                                         uint32_t flags, SampleClip* owner);
    SoundHandle GetHandleFromKitSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* owner);
    SoundHandle IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                  uint32_t flags, int subSoundIndex, SoundLoadState state);

    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    void UnloadClip(SampleClip* clip);
    void RegisterModifiedClip(SampleClip* clip);
    bool IsModifiedClip(const SampleClip* clip) const;

    const SoundManagerStatistics& GetStatistics() const { return m_Statistics; }
    int LoadingCount() const { return m_Loading.size(); }
    int LoadedCount() const { return m_Loaded.size(); }
    int DisposeCount() const { return m_Dispose.size(); }
    int ChannelCount() const { return m_Channels.size(); }
    // How many times Update ran (FlushDisposedSounds on an empty list runs none).
    int UpdateRuns() const { return m_UpdateRuns; }

    SoundList<SoundChannelInstance>& GetChannelList() { return m_Channels; }
    SoundList<SoundHandle::Instance>& LoadingList() { return m_Loading; }
    void MoveToList(SoundHandle::Instance* instance, SoundList<SoundHandle::Instance>* list);
    // Plays the instance's sound paused on a free kit channel and hands it to the channel; logs the
    // kit's refusals. True when the channel now has its kit channel; deferred is set for code 54.
    bool PlayOnKit(SoundHandle::Instance* instance, SoundChannelInstance* channel, bool& deferred);

    // The encoder delay an AAC clip's decode starts with, in PCM samples.
    static constexpr unsigned int kAacPrimingSamples = 2112;

private:
    void ReportFailure(SoundKit::Result result, int line, const char* call) const;
    void SetPrimedLoopPoints(SoundHandle::Instance& instance);
    static void OnBeforeDomainUnloadStatic(void* manager);

    SoundKit::System* m_System;
    SoundList<SoundChannelInstance> m_Channels;
    SoundList<SoundHandle::Instance> m_Loading;
    SoundList<SoundHandle::Instance> m_Loaded;
    SoundList<SoundHandle::Instance> m_Dispose;
    SoundManagerStatistics m_Statistics;
    std::vector<PPtr<SampleClip>> m_ModifiedClips;
    int m_UpdateRuns = 0;
    bool m_DomainCallbackRegistered = false;
};

// The manager the audio manager owns (null without a kit); runs the main-thread check.
SoundManager* GetSoundManager();
