#include "Runtime/Profiler/ProfilerMarker.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerMarkerRegistry.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// Colours: one hue per family (rendering warm, scripts and jobs blue, simulation green, media
// violet, loading and files grey, the profiler's own rows dark).
const ProfilerCategoryInfo kCategoryInfos[kProfilerCategoryCount] = {
    {0, "Render", 0x7DB34BFFu},      {1, "Scripts", 0x4B8CB3FFu},    {2, "Managed Jobs", 0x3E73A6FFu},
    {3, "Varer Jobs", 0x365E8CFFu},  {4, "GUI", 0xB34B91FFu},        {5, "Physics", 0x4BB36BFFu},
    {6, "Animation", 0x2E9E8CFFu},   {7, "AI", 0x8CA62EFFu},         {8, "Audio", 0x8C4BB3FFu},
    {9, "Video", 0x704BB3FFu},       {10, "Particles", 0xB3934BFFu}, {11, "Gi", 0xB3B34BFFu},
    {12, "Network", 0x4BB3B3FFu},    {13, "Loading", 0x8C8C8CFFu},   {14, "Other", 0x737373FFu},
    {15, "GC", 0xB34B4BFFu},         {16, "VSync", 0x5E5E5EFFu},     {17, "Overhead", 0x404040FFu},
    {18, "PlayerLoop", 0x999999FFu}, {19, "Director", 0x4B6BB3FFu},  {20, "VR", 0xB36B4BFFu},
    {21, "NativeMem", 0x6B4BB3FFu},  {22, "Internal", 0x333333FFu},  {23, "FileIO", 0xA6A6A6FFu},
    {24, "UI Layout", 0xB34B73FFu},  {25, "UI Render", 0xA63E66FFu}, {26, "Build Interface", 0x595959FFu},
};

struct MarkerEntry
{
    const char* name; // owned copy under the Profiler label, never freed
    uint32_t nameHash;
    uint16_t flags;
    uint16_t category;
};

struct CallbackPair
{
    ProfilerMarkerCreatedCallback function;
    void* userData;
};

// Built on first use and never destroyed: markers are set up from static initialisers of any
// unit and may be looked at during static destruction. Everything it holds (the table, the name
// copies, the callback list) is therefore Permanent memory.
struct ProfilerState
{
    Mutex mutex; // serialises marker creation and the callback list
    ReadWriteLock tableLock;
    dynamic_array<MarkerEntry> table{kMemPermanent};
    dynamic_array<CallbackPair> callbacks{kMemPermanent};
};

ProfilerState& State()
{
    alignas(ProfilerState) static unsigned char storage[sizeof(ProfilerState)];
    static ProfilerState* state = new (storage) ProfilerState();
    return *state;
}

uint32_t HashName(const char* name)
{
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char* p = name; *p != '\0'; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return hash;
}

// Index of the entry with that name, or -1. Called with the table lock held.
int32_t FindEntry(const ProfilerState& state, const char* name, uint32_t hash)
{
    for (size_t i = 0; i < state.table.size(); ++i)
    {
        const MarkerEntry& entry = state.table[i];
        if (entry.nameHash == hash && strcmp(entry.name, name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

ProfilerMarkerDesc DescribeEntry(int32_t id, const MarkerEntry& entry)
{
    return ProfilerMarkerDesc{id, entry.flags, entry.category, entry.name,
                              kCategoryInfos[entry.category].name};
}

// Copies the entry's description under the read lock; false when index is past the end.
bool ReadEntry(ProfilerState& state, size_t index, ProfilerMarkerDesc& desc)
{
    ReadWriteLockReadLock(state.tableLock);
    const bool found = index < state.table.size();
    if (found)
        desc = DescribeEntry(static_cast<int32_t>(index), state.table[index]);
    ReadWriteLockReadUnlock(state.tableLock);
    return found;
}

char* CopyName(const char* name)
{
    const size_t length = strlen(name);
    auto* copy = static_cast<char*>(MALLOC_WITH_LABEL(kMemPermanent, length + 1));
    if (copy != nullptr)
        memcpy(copy, name, length + 1);
    return copy;
}

// Appends a new entry; returns its ID or -1. Called with the profiler mutex held, after a lookup
// found no entry of that name.
int32_t AddEntry(ProfilerState& state, const char* name, uint32_t hash, uint16_t category, uint16_t flags)
{
    char* copy = CopyName(name);
    if (copy == nullptr)
        return -1;
    ReadWriteLockWriteLock(state.tableLock);
    const size_t id = state.table.size();
    const bool added = state.table.push_back(MarkerEntry{copy, hash, flags, category});
    ReadWriteLockWriteUnlock(state.tableLock);
    if (!added)
    {
        FREE_WITH_LABEL(kMemPermanent, copy);
        return -1;
    }
    return static_cast<int32_t>(id);
}

// Called with the profiler mutex held. The count is re-read each step: a callback may change the
// list (a pair it removes may shift the next one past the loop).
void NotifyCreated(ProfilerState& state, const ProfilerMarkerDesc& desc)
{
    for (size_t i = 0; i < state.callbacks.size(); ++i)
    {
        const CallbackPair pair = state.callbacks[i];
        pair.function(&desc, pair.userData);
    }
}

void SetRecord(ProfilerMarker* marker, const ProfilerMarkerDesc& desc)
{
    marker->id = desc.id;
    marker->flags = desc.flags;
    marker->category = desc.category;
    marker->name = desc.name;
}

bool ValidateMarkerArguments(const ProfilerMarker* marker, uint16_t category, const char* name)
{
    if (marker == nullptr || name == nullptr || name[0] == '\0')
    {
        ErrorString("A profiler marker needs a record and a name");
        return false;
    }
    if (category >= kProfilerCategoryCount)
    {
        ErrorStringMsg("Profiler marker '%s' has the invalid category %u", name,
                       static_cast<unsigned>(category));
        return false;
    }
    return true;
}

bool LookUp(ProfilerState& state, const char* name, uint32_t hash, ProfilerMarkerDesc& desc)
{
    ReadWriteLockReadLock(state.tableLock);
    const int32_t id = FindEntry(state, name, hash);
    if (id >= 0)
        desc = DescribeEntry(id, state.table[static_cast<size_t>(id)]);
    ReadWriteLockReadUnlock(state.tableLock);
    return id >= 0;
}

// The entry of that name, created (and announced) when new. Serialised by the profiler mutex, so
// a callback registered meanwhile hears of the marker exactly once.
bool FindOrCreate(ProfilerState& state, const char* name, uint16_t category, uint16_t flags,
                  ProfilerMarkerDesc& desc)
{
    const uint32_t hash = HashName(name);
    if (LookUp(state, name, hash, desc))
        return true;
    Mutex::AutoLock lock(state.mutex);
    if (LookUp(state, name, hash, desc))
        return true;
    const int32_t id = AddEntry(state, name, hash, category, flags);
    if (id < 0 || !ReadEntry(state, static_cast<size_t>(id), desc))
    {
        ErrorStringMsg("Profiler marker '%s' could not be created", name);
        return false;
    }
    NotifyCreated(state, desc);
    return true;
}
} // namespace

bool ProfilerMarkerInitStub(ProfilerMarker* marker, uint16_t category, const char* name, uint16_t flags)
{
    if (!ValidateMarkerArguments(marker, category, name))
        return false;
    ProfilerMarkerDesc desc{};
    if (!FindOrCreate(State(), name, category, flags, desc))
        return false;
    if (desc.category != category)
        WarningStringMsg("Profiler marker '%s' already exists with category %u; keeping it", name,
                         static_cast<unsigned>(desc.category));
    SetRecord(marker, desc);
    return true;
}

namespace
{
std::atomic<ProfilerMarker*> g_DeclaredMarkers{nullptr};
} // namespace

bool ProfilerMarkerInit(ProfilerMarker* marker, uint16_t category, const char* name, uint16_t flags)
{
    if (!ValidateMarkerArguments(marker, category, name))
        return false;
    {
        // Serialised with marker creation, so a record is linked once even when two threads declare it.
        Mutex::AutoLock lock(State().mutex);
        bool linked = false;
        for (ProfilerMarker* m = g_DeclaredMarkers.load(std::memory_order_acquire); m != nullptr && !linked;
             m = m->next)
            linked = m == marker;
        marker->registrySlot = 0;
        marker->id = -1;
        marker->flags = flags;
        marker->category = category;
        marker->name = name;
        marker->userValue = 0;
        if (!linked)
        {
            marker->next = g_DeclaredMarkers.load(std::memory_order_relaxed);
            g_DeclaredMarkers.store(marker, std::memory_order_release);
        }
    }
    if (ProfilerMarkerRegistry* registry = GetProfilerMarkerRegistry())
        registry->RegisterMarker(*marker, true, true);
    return true;
}

ProfilerMarker* GetDeclaredProfilerMarkers()
{
    return g_DeclaredMarkers.load(std::memory_order_acquire);
}

bool RegisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback function, void* userData)
{
    if (function == nullptr)
    {
        ErrorString("RegisterMarkerCreatedCallback needs a function");
        return false;
    }
    ProfilerState& state = State();
    Mutex::AutoLock lock(state.mutex);
    if (!state.callbacks.push_back(CallbackPair{function, userData}))
    {
        ErrorString("RegisterMarkerCreatedCallback could not add the callback");
        return false;
    }
    // Markers that a call below creates are announced by their creation, not by this walk.
    ReadWriteLockReadLock(state.tableLock);
    const size_t existing = state.table.size();
    ReadWriteLockReadUnlock(state.tableLock);
    // The read lock is taken per entry, not across the calls: a callback that creates a marker
    // needs the write lock.
    ProfilerMarkerDesc desc{};
    for (size_t i = 0; i < existing && ReadEntry(state, i, desc); ++i)
        function(&desc, userData);
    return true;
}

bool UnregisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback function, void* userData)
{
    ProfilerState& state = State();
    Mutex::AutoLock lock(state.mutex);
    for (size_t i = 0; i < state.callbacks.size(); ++i)
    {
        if (state.callbacks[i].function == function && state.callbacks[i].userData == userData)
        {
            state.callbacks.erase(state.callbacks.begin() + i);
            return true;
        }
    }
    return false;
}

size_t GetProfilerMarkerCount()
{
    ProfilerState& state = State();
    ReadWriteLockReadLock(state.tableLock);
    const size_t count = state.table.size();
    ReadWriteLockReadUnlock(state.tableLock);
    return count;
}

bool FindProfilerMarker(const char* name, ProfilerMarkerDesc& desc)
{
    if (name == nullptr)
        return false;
    return LookUp(State(), name, HashName(name), desc);
}

const char* GetCategoryName(uint16_t category)
{
    return category < kProfilerCategoryCount ? kCategoryInfos[category].name : "";
}

const ProfilerCategoryInfo* GetCategoryInfo(uint16_t category)
{
    return category < kProfilerCategoryCount ? &kCategoryInfos[category] : nullptr;
}

constinit ProfilerMarker gFrameTimeMarker;
constinit ProfilerMarker gCollectGlobalStatsMarker;
constinit ProfilerMarker gCollectAudioStatsMarker;

ProfilerMarker& GetCollectGPUSamplesMarker()
{
    static ProfilerMarker marker;
    static const bool initialised = ProfilerMarkerInitStub(&marker, kProfilerCategoryOverhead,
                                                           "CollectGPUSamples", kProfilerMarkerFlagsStatic);
    (void)initialised;
    return marker;
}

namespace
{
struct ProfilerMarkersInitializer
{
    ProfilerMarkersInitializer()
    {
        ProfilerMarkerInitStub(&gFrameTimeMarker, kProfilerCategoryInternal, "FrameTime",
                               kProfilerMarkerFlagsStatic);
        ProfilerMarkerInitStub(&gCollectGlobalStatsMarker, kProfilerCategoryOverhead,
                               "Profiler.CollectGlobalStats", kProfilerMarkerFlagsStatic);
        ProfilerMarkerInitStub(&gCollectAudioStatsMarker, kProfilerCategoryOverhead,
                               "Profiler.CollectAudioStats", kProfilerMarkerFlagsStatic);
    }
};
ProfilerMarkersInitializer gProfilerMarkersInitializer;
} // namespace
