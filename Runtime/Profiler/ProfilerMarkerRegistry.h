#pragma once
// The optional marker registry: when one is installed, declared markers (ProfilerMarkerInit) get
// numeric IDs from it, one per (name, category), and its listeners hear of categories and of every
// new marker. The player never installs one, so there only the declared-marker list is built; a
// profiler front end or a test installs its own.
//
// Name lookups use an open-addressing map keyed by xxHash32 of the name (seed 0x8F37154B) with the
// two low bits cleared (-1 marks an empty bucket); probing steps grow by one bucket each time, and
// the table is rebuilt when its allowance of never-used buckets runs out.
//
// Registered markers are kept in chunks of 1,024 entries that never move, so a lookup by ID needs
// only the reader side of the registry's reader-writer word, never the list lock.
//
// Threads: any thread may register markers and change the listener lists. Registration takes the
// reader side of the reader-writer word and then the list lock, which also guards the name map and
// the category and marker-created listeners and is held while those listeners run (a listener
// must not register markers or change those lists). Frame listeners have a mutex of their own.
// Destruction takes the writer side. The registry does not own the marker records; they must
// outlive it.
#include <cstddef>
#include <cstdint>

#include <atomic>

#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

using ProfilerCategoryListener = void (*)(uint16_t category, void* userData);
using ProfilerMarkerListener = void (*)(const ProfilerMarker& marker, void* userData);
using ProfilerFrameListener = void (*)(void* userData);

inline constexpr uint32_t kProfilerMarkerNameSeed = 0x8F37154Bu;
inline constexpr size_t kProfilerMarkerMapInitialBuckets = 64;
inline constexpr size_t kProfilerMarkerChunkSize = 1024;
// Chunks a registry can hold: registrations beyond 1,048,576 markers are refused.
inline constexpr size_t kProfilerMarkerMaxChunks = 1024;

// A node of a ProfilerSpinLockedList, embedded in the listed record.
struct ProfilerListNode
{
    ProfilerListNode* next = nullptr;
    ProfilerListNode* previous = nullptr;
    const void* list = nullptr; // the list holding the node, or null
};

// An intrusive doubly linked list whose changes are serialised by a spin word (-15 while held;
// waiters yield the processor). For short, rare changes from any thread; the list owns nothing.
class ProfilerSpinLockedList
{
public:
    static constexpr int32_t kSpinHeld = -15;

    ProfilerSpinLockedList() = default;
    ProfilerSpinLockedList(const ProfilerSpinLockedList&) = delete;
    ProfilerSpinLockedList& operator=(const ProfilerSpinLockedList&) = delete;

    // Puts the node at the head. False (logged) when it is already in a list.
    bool InsertHead(ProfilerListNode& node);
    // Takes the node out. False (logged) when it is not in this list.
    bool Unlink(ProfilerListNode& node);
    // Calls function(node) for every node, head first, with the spin word held (the function must
    // not change the list).
    template <class Function>
    void ForEach(Function function)
    {
        Lock();
        for (ProfilerListNode* node = m_Head; node != nullptr; node = node->next)
            function(*node);
        Unlock();
    }
    size_t Count();
    int32_t GetSpinWord() const { return m_Spin.load(std::memory_order_acquire); }

private:
    void Lock();
    void Unlock();

    std::atomic<int32_t> m_Spin{0};
    ProfilerListNode* m_Head = nullptr;
};

class ProfilerMarkerRegistry
{
public:
    explicit ProfilerMarkerRegistry(MemLabelId label = kMemProfiler);
    ~ProfilerMarkerRegistry();
    ProfilerMarkerRegistry(const ProfilerMarkerRegistry&) = delete;
    ProfilerMarkerRegistry& operator=(const ProfilerMarkerRegistry&) = delete;

    // A name already registered with the same category and allowReuse gives the marker that ID and
    // tells nobody. Otherwise the marker gets the next ID (1, 2, ...), is appended to the registered
    // markers and every marker-created listener is called. Returns the marker's ID; -1 (logged)
    // for a marker without a name.
    int32_t RegisterMarker(ProfilerMarker& marker, bool allowReuse, bool checkCategory);

    // Appends the pair, then calls it once for each category 0..26.
    void AddCategoryListener(ProfilerCategoryListener function, void* userData);
    // Removes the first equal pair; false when there is none.
    bool RemoveCategoryListener(ProfilerCategoryListener function, void* userData);
    // Appends the pair, then calls it once for every registered marker, in registration order.
    void AddMarkerCreatedListener(ProfilerMarkerListener function, void* userData);
    bool RemoveMarkerCreatedListener(ProfilerMarkerListener function, void* userData);
    void AddFrameListener(ProfilerFrameListener function, void* userData);
    bool RemoveFrameListener(ProfilerFrameListener function, void* userData);
    // Calls every frame listener in registration order.
    void NotifyFrame();

    size_t GetRegisteredMarkerCount() const;
    // The registered marker of that ID, or null; whether it was registered without category check.
    const ProfilerMarker* GetRegisteredMarker(int32_t id, bool* withoutCategoryCheck = nullptr) const;
    // The first marker registered under the name, or null.
    const ProfilerMarker* FindMarker(const char* name) const;
    size_t GetNameMapBucketCount() const;

    // The registry's spin-locked list (per-thread profiler records hang here).
    ProfilerSpinLockedList& GetSpinLockedList() { return m_SpinLockedList; }
    // The reader-writer word (for diagnostics and tests).
    uint32_t GetReaderWriterState() const { return m_RegistrationLock.GetLockState(); }

private:
    struct Bucket
    {
        int32_t key = -1; // -1 empty, -2 deleted, else the hash with its low bits cleared
        core::string name;
        ProfilerMarker* marker = nullptr;
    };
    template <class Function>
    struct Listener
    {
        Function function;
        void* userData;
    };

    size_t FindBucket(const char* name, size_t length, int32_t key) const; // the bucket or the first free one
    ProfilerMarker* LookUp(const char* name) const;
    bool Insert(const char* name, ProfilerMarker* marker);
    bool Rebuild(size_t bucketCount);
    // Appends to the chunks (list lock held); false (logged) when they are full or cannot grow.
    bool AppendRegistered(uintptr_t entry);
    uintptr_t GetRegisteredEntry(size_t index) const; // index < the published count

    mutable ReadWriteLock m_RegistrationLock;
    mutable Mutex m_Lock; // the list lock
    mutable Mutex m_FrameLock;
    MemLabelId m_Label;
    int32_t m_IDCounter = 0;
    dynamic_array<Bucket> m_Buckets;
    size_t m_LiveEntries = 0;
    size_t m_FreeAllowance = 0; // never-used buckets that may still be taken before a rebuild
    // Marker pointers; bit 0 set: registered without category check. Entries below the count are
    // written before the count is published.
    std::atomic<uintptr_t*> m_Chunks[kProfilerMarkerMaxChunks] = {};
    std::atomic<size_t> m_RegisteredCount{0};
    dynamic_array<Listener<ProfilerCategoryListener>> m_CategoryListeners;
    dynamic_array<Listener<ProfilerMarkerListener>> m_MarkerListeners;
    dynamic_array<Listener<ProfilerFrameListener>> m_FrameListeners;
    ProfilerSpinLockedList m_SpinLockedList;
};

// The installed registry, or null (the player never installs one). The caller owns it and must
// uninstall it (null) before destroying it.
void SetProfilerMarkerRegistry(ProfilerMarkerRegistry* registry);
ProfilerMarkerRegistry* GetProfilerMarkerRegistry();

// The tick counter (CLOCK_MONOTONIC in nanoseconds on Linux) and its conversion: ticks x numerator
// / denominator of the platform timebase (1/1 here), in 64-bit arithmetic.
uint64_t GetProfilerTicks();
uint64_t TicksToNanoseconds(uint64_t ticks);
