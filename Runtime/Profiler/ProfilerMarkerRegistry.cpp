/*
 * Gives profiler markers their numeric IDs and keeps each registered record reachable two ways: by
 * name through a hash map, and by ID through a chunked array of tagged pointers. RegisterMarker
 * consults the map, appends to the array and then calls the listeners, all under m_Lock, so IDs,
 * array positions and notifications follow one order. Lookup by ID skips that lock and relies on
 * the count being stored after the entry it covers. Beside this stand an intrusive list behind a
 * spin word, frame callbacks under their own mutex, the pointer to the installed registry and the
 * tick clock.
 */
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include <xxhash.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int32_t kEmptyKey = -1;
constexpr int32_t kDeletedKey = -2; // names are never removed, so no bucket holds it yet
// Tag kept in bit 0 of a stored marker pointer. The bit is free because ProfilerMarker holds
// 32-bit and pointer members, so its address is even; mask the tag off before using the pointer.
constexpr uintptr_t kWithoutCategoryCheck = 1;

// The release store and acquire load on this pointer let a thread that picks up the registry also
// see its finished construction.
std::atomic<ProfilerMarkerRegistry*> g_Registry{nullptr};

int32_t NameKey(const char* name, size_t length)
{
    // Clearing the two low bits keeps a real key apart from -1 and -2, whose bit 1 is set.
    return static_cast<int32_t>(XXH32(name, length, kProfilerMarkerNameSeed) & ~3u);
}

// The timebase of the tick counter, widened to 64 bits by the static initialiser.
struct Timebase
{
    uint64_t numerator;
    uint64_t denominator;
};
Timebase ReadPlatformTimebase()
{
    // CLOCK_MONOTONIC already counts nanoseconds.
    return Timebase{1, 1};
}
// Read on first use, so conversions from other static initialisers see it.
const Timebase& GetTimebase()
{
    static const Timebase timebase = ReadPlatformTimebase();
    return timebase;
}

template <class List, class Function>
bool RemovePair(List& list, Function function, void* userData)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].function == function && list[i].userData == userData)
        {
            // Later entries move down, so calling order is kept. A pair that was added twice needs
            // two removals.
            list.erase(list.begin() + i);
            return true;
        }
    }
    return false;
}
} // namespace

bool ProfilerSpinLockedList::InsertHead(ProfilerListNode& node)
{
    Lock();
    // The list field is the membership mark: it is set and cleared together with the links, so a
    // non-null value means the links are in use and must not be overwritten.
    const bool free = node.list == nullptr;
    if (free)
    {
        node.previous = nullptr;
        node.next = m_Head;
        if (m_Head != nullptr)
            m_Head->previous = &node;
        m_Head = &node;
        node.list = this;
    }
    // The spin word is released before the error is logged, so waiters do not spin through the
    // logging.
    Unlock();
    if (!free)
        ErrorString("A profiler list node that is already listed cannot be inserted again");
    return free;
}

bool ProfilerSpinLockedList::Unlink(ProfilerListNode& node)
{
    Lock();
    const bool listed = node.list == this;
    if (listed)
    {
        // A listed node without a predecessor is the head, so m_Head has to move on instead of a
        // neighbour's link.
        if (node.previous != nullptr)
            node.previous->next = node.next;
        else
            m_Head = node.next;
        if (node.next != nullptr)
            node.next->previous = node.previous;
        node.next = nullptr;
        node.previous = nullptr;
        node.list = nullptr;
    }
    Unlock();
    if (!listed)
        ErrorString("A profiler list node that is not in this list cannot be unlinked");
    return listed;
}

size_t ProfilerSpinLockedList::Count()
{
    size_t count = 0;
    ForEach([&count](ProfilerListNode&) { ++count; });
    return count;
}

void ProfilerSpinLockedList::Lock()
{
    for (;;)
    {
        // A failed exchange writes the value it saw into expected, so it is reset to 0 on each
        // turn; otherwise the next try could "succeed" against a held word.
        int32_t expected = 0;
        if (m_Spin.compare_exchange_weak(expected, kSpinHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed))
            return;
        std::this_thread::yield();
    }
}

void ProfilerSpinLockedList::Unlock()
{
    m_Spin.store(0, std::memory_order_release);
}

ProfilerMarkerRegistry::ProfilerMarkerRegistry(MemLabelId label)
    : m_Label(label), m_Buckets(label), m_CategoryListeners(label), m_MarkerListeners(label),
      m_FrameListeners(label)
{
}

ProfilerMarkerRegistry::~ProfilerMarkerRegistry()
{
    if (g_Registry.load(std::memory_order_acquire) == this)
    {
        ErrorString("A profiler marker registry was destroyed while installed; it is uninstalled");
        SetProfilerMarkerRegistry(nullptr);
    }
    // The writer side waits for registrations and ID lookups already in progress, which hold the
    // reader side while they use the chunks.
    ReadWriteLock::AutoWriteLock exclusive(m_RegistrationLock);
    for (std::atomic<uintptr_t*>& chunk : m_Chunks)
    {
        uintptr_t* entries = chunk.exchange(nullptr, std::memory_order_acq_rel);
        if (entries == nullptr)
            break; // chunks are taken in order
        FREE_WITH_LABEL(m_Label, entries);
    }
}

// Stores an entry at the next free position, for example index 2050 in chunk 2, slot 2. Chunks are
// allocated on first need and stay where they are, so growth does not disturb a concurrent reader.
// The relaxed loads are enough because the caller holds m_Lock.
bool ProfilerMarkerRegistry::AppendRegistered(uintptr_t entry)
{
    const size_t index = m_RegisteredCount.load(std::memory_order_relaxed);
    const size_t chunkIndex = index / kProfilerMarkerChunkSize;
    if (chunkIndex >= kProfilerMarkerMaxChunks)
    {
        ErrorStringMsg("The profiler marker registry is full (%zu markers)", index);
        return false;
    }
    uintptr_t* chunk = m_Chunks[chunkIndex].load(std::memory_order_relaxed);
    if (chunk == nullptr)
    {
        chunk =
            static_cast<uintptr_t*>(MALLOC_WITH_LABEL(m_Label, kProfilerMarkerChunkSize * sizeof(uintptr_t)));
        if (chunk == nullptr)
        {
            ErrorString("The profiler marker registry could not grow");
            return false;
        }
        m_Chunks[chunkIndex].store(chunk, std::memory_order_release);
    }
    chunk[index % kProfilerMarkerChunkSize] = entry;
    // Must come after the entry is written: a reader that acquires the new count may read that
    // slot at once.
    m_RegisteredCount.store(index + 1, std::memory_order_release);
    return true;
}

uintptr_t ProfilerMarkerRegistry::GetRegisteredEntry(size_t index) const
{
    const uintptr_t* chunk = m_Chunks[index / kProfilerMarkerChunkSize].load(std::memory_order_acquire);
    return chunk[index % kProfilerMarkerChunkSize];
}

// Needs a non-empty power-of-two table with at least one empty bucket, or the loop would not end.
// The result is either the bucket holding the name or the empty one where it belongs.
size_t ProfilerMarkerRegistry::FindBucket(const char* name, size_t length, int32_t key) const
{
    const size_t mask = m_Buckets.size() - 1;
    // The shift drops the two bits that are zero in each key; without it, only every fourth bucket
    // could be a starting point.
    size_t index = (static_cast<uint32_t>(key) >> 2) & mask;
    for (size_t step = 1;; ++step)
    {
        const Bucket& bucket = m_Buckets[index];
        if (bucket.key == kEmptyKey || (bucket.key == key && bucket.name.size() == length &&
                                        std::memcmp(bucket.name.data(), name, length) == 0))
            return index;
        // Steps of 1, 2, 3 ... visit every bucket of a power-of-two table, and a table is never full.
        index = (index + step) & mask;
    }
}

ProfilerMarker* ProfilerMarkerRegistry::LookUp(const char* name) const
{
    // Before the first insertion the table has no buckets, and FindBucket's mask would wrap
    // around.
    if (m_Buckets.empty())
        return nullptr;
    const size_t length = std::strlen(name);
    const Bucket& bucket = m_Buckets[FindBucket(name, length, NameKey(name, length))];
    return bucket.key == kEmptyKey ? nullptr : bucket.marker;
}

// Moves the names into a fresh table and recomputes the allowance, which caps the load at two
// thirds: 64 buckets take 42 names, 128 take 85. If the allocation fails, the old table is put
// back and stays usable.
bool ProfilerMarkerRegistry::Rebuild(size_t bucketCount)
{
    dynamic_array<Bucket> old(std::move(m_Buckets));
    m_Buckets.clear();
    if (!m_Buckets.resize(bucketCount))
    {
        m_Buckets = std::move(old);
        ErrorString("The profiler marker name map could not grow");
        return false;
    }
    for (Bucket& bucket : old)
    {
        // Real keys may be negative; only the two markers have their low bits set.
        if (bucket.key == kEmptyKey || bucket.key == kDeletedKey)
            continue;
        Bucket& target = m_Buckets[FindBucket(bucket.name.data(), bucket.name.size(), bucket.key)];
        target.key = bucket.key;
        target.name = std::move(bucket.name);
        target.marker = bucket.marker;
    }
    m_FreeAllowance = bucketCount * 2 / 3 - m_LiveEntries;
    return true;
}

// Expects a name that is not in the map yet; a repeated one would be counted twice.
bool ProfilerMarkerRegistry::Insert(const char* name, ProfilerMarker* marker)
{
    if (m_Buckets.empty() && !Rebuild(kProfilerMarkerMapInitialBuckets))
        return false;
    // Has to happen before FindBucket, as a rebuild replaces the buckets. With 64 buckets and 42
    // live names, 42 * 3 is not below 64, so the table doubles to 128.
    if (m_FreeAllowance == 0)
    {
        // Few live entries: rebuild at the same size; otherwise grow.
        const size_t size = m_LiveEntries * 3 < m_Buckets.size() ? m_Buckets.size() : m_Buckets.size() * 2;
        if (!Rebuild(size))
            return false;
    }
    const size_t length = std::strlen(name);
    const int32_t key = NameKey(name, length);
    Bucket& bucket = m_Buckets[FindBucket(name, length, key)];
    bucket.key = key;
    bucket.name = core::string(name, length, m_Label);
    bucket.marker = marker;
    ++m_LiveEntries;
    --m_FreeAllowance;
    return true;
}

int32_t ProfilerMarkerRegistry::RegisterMarker(ProfilerMarker& marker, bool allowReuse, bool checkCategory)
{
    if (marker.name == nullptr || marker.name[0] == '\0')
    {
        ErrorString("A profiler marker without a name cannot be registered");
        return -1;
    }
    ReadWriteLock::AutoReadLock reader(m_RegistrationLock);
    // The reader side lets several registrations in together; this mutex is what makes them take
    // turns on the map, the array and the ID counter.
    Mutex::AutoLock lock(m_Lock);
    ProfilerMarker* existing = LookUp(marker.name);
    if (existing != nullptr && allowReuse && existing->category == marker.category)
    {
        marker.id = existing->id;
        return marker.id;
    }
    // A name that is already mapped keeps its first marker, so FindMarker's answer does not change
    // when another category or a call without reuse adds a second record.
    if (existing == nullptr && !Insert(marker.name, &marker))
        return -1;
    uintptr_t entry = reinterpret_cast<uintptr_t>(&marker) | (checkCategory ? 0 : kWithoutCategoryCheck);
    if (!AppendRegistered(entry))
    {
        ErrorStringMsg("Profiler marker '%s' could not be registered", marker.name);
        return -1;
    }
    // The counter moves in step with the array, so ID n sits at index n - 1, which
    // GetRegisteredMarker depends on. The ID is set before the listeners run because they read it
    // from the marker.
    marker.id = ++m_IDCounter;
    for (size_t i = 0; i < m_MarkerListeners.size(); ++i)
        m_MarkerListeners[i].function(marker, m_MarkerListeners[i].userData);
    return marker.id;
}

void ProfilerMarkerRegistry::AddCategoryListener(ProfilerCategoryListener function, void* userData)
{
    if (function == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    if (!m_CategoryListeners.push_back({function, userData}))
        return;
    for (uint16_t category = 0; category < kProfilerCategoryCount; ++category)
        function(category, userData);
}

bool ProfilerMarkerRegistry::RemoveCategoryListener(ProfilerCategoryListener function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    return RemovePair(m_CategoryListeners, function, userData);
}

void ProfilerMarkerRegistry::AddMarkerCreatedListener(ProfilerMarkerListener function, void* userData)
{
    if (function == nullptr)
        return;
    // Adding the pair and replaying the existing markers under one lock leaves no gap in which a
    // new registration could be missed or reported twice.
    Mutex::AutoLock lock(m_Lock);
    if (!m_MarkerListeners.push_back({function, userData}))
        return;
    const size_t count = m_RegisteredCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
        function(*reinterpret_cast<const ProfilerMarker*>(GetRegisteredEntry(i) & ~kWithoutCategoryCheck),
                 userData);
}

bool ProfilerMarkerRegistry::RemoveMarkerCreatedListener(ProfilerMarkerListener function, void* userData)
{
    Mutex::AutoLock lock(m_Lock);
    return RemovePair(m_MarkerListeners, function, userData);
}

void ProfilerMarkerRegistry::AddFrameListener(ProfilerFrameListener function, void* userData)
{
    if (function == nullptr)
        return;
    Mutex::AutoLock lock(m_FrameLock);
    m_FrameListeners.push_back({function, userData});
}

bool ProfilerMarkerRegistry::RemoveFrameListener(ProfilerFrameListener function, void* userData)
{
    Mutex::AutoLock lock(m_FrameLock);
    return RemovePair(m_FrameListeners, function, userData);
}

void ProfilerMarkerRegistry::NotifyFrame()
{
    // Only the frame mutex is held here, so a slow frame listener does not hold up marker
    // registration.
    Mutex::AutoLock lock(m_FrameLock);
    for (size_t i = 0; i < m_FrameListeners.size(); ++i)
        m_FrameListeners[i].function(m_FrameListeners[i].userData);
}

size_t ProfilerMarkerRegistry::GetRegisteredMarkerCount() const
{
    return m_RegisteredCount.load(std::memory_order_acquire);
}

const ProfilerMarker* ProfilerMarkerRegistry::GetRegisteredMarker(int32_t id,
                                                                  bool* withoutCategoryCheck) const
{
    ReadWriteLock::AutoReadLock reader(m_RegistrationLock);
    // ID 0, negative IDs and IDs past the count give null, and withoutCategoryCheck is then left
    // untouched. The acquire load makes the entry below the count readable.
    if (id < 1 || static_cast<size_t>(id) > m_RegisteredCount.load(std::memory_order_acquire))
        return nullptr;
    const uintptr_t entry = GetRegisteredEntry(static_cast<size_t>(id) - 1);
    if (withoutCategoryCheck != nullptr)
        *withoutCategoryCheck = (entry & kWithoutCategoryCheck) != 0;
    return reinterpret_cast<const ProfilerMarker*>(entry & ~kWithoutCategoryCheck);
}

const ProfilerMarker* ProfilerMarkerRegistry::FindMarker(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // The lookup needs the list lock, since a concurrent insertion may be replacing the buckets.
    Mutex::AutoLock lock(m_Lock);
    return LookUp(name);
}

size_t ProfilerMarkerRegistry::GetNameMapBucketCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Buckets.size();
}

void SetProfilerMarkerRegistry(ProfilerMarkerRegistry* registry)
{
    g_Registry.store(registry, std::memory_order_release);
}

ProfilerMarkerRegistry* GetProfilerMarkerRegistry()
{
    return g_Registry.load(std::memory_order_acquire);
}

uint64_t GetProfilerTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened before scaling: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    const Timebase& timebase = GetTimebase();
    // Multiplying before dividing keeps the precision of a fractional timebase; with 1/1 the ticks
    // come back unchanged.
    return ticks * timebase.numerator / timebase.denominator;
}
