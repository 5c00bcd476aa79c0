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
// Threads: any thread may register markers and change the listener lists; one mutex guards all of
// it and is held while listeners run, so a listener must not register markers or change the lists.
// The registry does not own the marker records; they must outlive it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

using ProfilerCategoryListener = void (*)(uint16_t category, void* userData);
using ProfilerMarkerListener = void (*)(const ProfilerMarker& marker, void* userData);
using ProfilerFrameListener = void (*)(void* userData);

inline constexpr uint32_t kProfilerMarkerNameSeed = 0x8F37154Bu;
inline constexpr size_t kProfilerMarkerMapInitialBuckets = 64;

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

    mutable Mutex m_Lock;
    MemLabelId m_Label;
    int32_t m_IDCounter = 0;
    dynamic_array<Bucket> m_Buckets;
    size_t m_LiveEntries = 0;
    size_t m_FreeAllowance = 0;            // never-used buckets that may still be taken before a rebuild
    dynamic_array<uintptr_t> m_Registered; // marker pointers; bit 0 set: registered without category check
    dynamic_array<Listener<ProfilerCategoryListener>> m_CategoryListeners;
    dynamic_array<Listener<ProfilerMarkerListener>> m_MarkerListeners;
    dynamic_array<Listener<ProfilerFrameListener>> m_FrameListeners;
};

// The installed registry, or null (the player never installs one). The caller owns it and must
// uninstall it (null) before destroying it.
void SetProfilerMarkerRegistry(ProfilerMarkerRegistry* registry);
ProfilerMarkerRegistry* GetProfilerMarkerRegistry();

// The tick counter (CLOCK_MONOTONIC in nanoseconds on Linux) and its conversion: ticks x numerator
// / denominator of the platform timebase (1/1 here), in 64-bit arithmetic.
uint64_t GetProfilerTicks();
uint64_t TicksToNanoseconds(uint64_t ticks);
