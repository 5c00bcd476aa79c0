#pragma once
// Profiler markers: named static records that units declare as globals and set up from their
// static initialisers (ProfilerMarkerInitStub, flags kProfilerMarkerFlagsStatic) or on first use.
// The marker table holds one entry per name, in creation order; an entry's index is its marker ID,
// stable for the process, and the table owns a copy of the name. Marker-created callbacks (the
// native plug-in interface's profiler hooks) hear of every marker once: of those that exist when
// the callback is registered, and of each one created later.
//
// Threads: every function may be called from any thread, also before main. The table is guarded
// by a reader-writer lock; the callback list and marker creation are serialised by the profiler's
// mutex, which is held while callbacks run (a callback may create markers or change the callback
// list; it must not wait for another thread that does).

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kProfilerCategoryOverhead = 17;
inline constexpr uint16_t kProfilerCategoryInternal = 22;
inline constexpr uint16_t kProfilerCategoryCount = 27;
// The flags that units declare their static markers with.
inline constexpr uint16_t kProfilerMarkerFlagsStatic = 8;

// A unit's marker record, normally a global; constant-initialised, so it may be set up from any
// static initialiser.
struct ProfilerMarker
{
    int32_t id = -1; // index in the marker table, or the registry's ID; -1 until set up
    uint16_t flags = 0;
    uint16_t category = 0;
    const char* name = nullptr; // the table's copy, or the declarer's text (a literal)
    uint32_t registrySlot = 0;
    uint32_t userValue = 0;
    ProfilerMarker* next = nullptr; // the declared-marker list, newest first
};

// What marker-created callbacks receive; valid only during the call.
struct ProfilerMarkerDesc
{
    int32_t id;
    uint16_t flags;
    uint16_t category;
    const char* name;
    const char* categoryName;
};

using ProfilerMarkerCreatedCallback = void (*)(const ProfilerMarkerDesc* desc, void* userData);

// Sets the record up from the table entry of that name, creating the entry (and telling the
// marker-created callbacks) when the name is new. A name already in the table keeps its first
// category and flags (a different category is warned about). False, logged, for a null record or
// name, an empty name or a category outside 0..26; the record is then left as it was.
bool ProfilerMarkerInitStub(ProfilerMarker* marker, uint16_t category, const char* name, uint16_t flags);

// Declares a static marker: slot 0, ID -1, the flags, category and name (which must outlive the
// record, normally a literal), user value 0; pushes it on the declared-marker list and, when a
// marker registry is installed (ProfilerMarkerRegistry.h), registers it there (reuse allowed). A
// record already on the list is not pushed again. False, logged, for a null record or name, an
// empty name or a category outside 0..26.
bool ProfilerMarkerInit(ProfilerMarker* marker, uint16_t category, const char* name, uint16_t flags);
// The newest declared marker; follow `next` for the older ones. The list only grows.
ProfilerMarker* GetDeclaredProfilerMarkers();

// Appends the pair, then calls the function once for every marker that exists, in table order.
// False, logged, when the function is null or the list cannot grow.
bool RegisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback function, void* userData);
// Removes the first pair equal to (function, userData); false when there is none.
bool UnregisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback function, void* userData);

size_t GetProfilerMarkerCount();
// Fills desc with the entry of that name; false when there is none.
bool FindProfilerMarker(const char* name, ProfilerMarkerDesc& desc);
// The category's name ("Overhead", "Internal", ...); "" outside 0..26.
const char* GetCategoryName(uint16_t category);

// One entry of the static category table.
struct ProfilerCategoryInfo
{
    uint16_t index;
    const char* name;
    uint32_t colour; // 0xRRGGBBAA, as profiler front ends draw the category
};
// The entry of that category; null outside 0..26.
const ProfilerCategoryInfo* GetCategoryInfo(uint16_t category);

// This unit's markers, set up by its static initialiser.
extern ProfilerMarker gFrameTimeMarker;
extern ProfilerMarker gCollectGlobalStatsMarker;
extern ProfilerMarker gCollectAudioStatsMarker;
// "CollectGPUSamples", set up on the first call.
ProfilerMarker& GetCollectGPUSamplesMarker();
