#pragma once
// The display table: the displays the application layer reports connected, in the order the engine
// numbers them (index 0 is the primary display), at most kMaxDisplays. An entry keeps its index for
// the rest of the run: a display that goes away leaves a free entry (handle null) that the next new
// display takes, so the managed Display objects of the others keep their index. Each entry holds the
// display's colour and depth render surfaces, asked of the application layer when first needed and
// again after DurezInvalidateDisplay.
//
// A change of the list (DurezUpdateDisplayList) is published to scripts at the next frame's
// "EarlyUpdate/DeliverIosPlatformEvents": the managed display list is rebuilt from the table's
// handles in table order (0 for a free entry), then Display.onDisplaysUpdated fires.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

struct RenderSurfaceBase;

inline constexpr uint32_t kMaxDisplays = 8;

struct DisplayEntry
{
    void* handle = nullptr; // the application layer's display object; null: a free entry
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
};

// How the application layer hands over a display's surfaces (creating them when needed). Without
// one the entries' surfaces stay null.
using DisplaySurfaceQuery = void (*)(void* handle, RenderSurfaceBase*& color, RenderSurfaceBase*& depth);
void SetDisplaySurfaceQuery(DisplaySurfaceQuery query);

// The displays now connected. Entries whose display is not among them are freed; each new display
// takes the first free entry, else a new one while fewer than kMaxDisplays are counted; a display
// past that is not recorded (logged). Every entry's surfaces are asked for again, and the change is
// queued for the scripts. A negative count, or a null array with a count, is refused (logged) and
// changes nothing; a null handle in the array is skipped.
void DurezUpdateDisplayList(void* const* handles, int32_t count);
// The entry of index, its surfaces fetched first when they are not valid; null outside
// 0..count-1 and for a free entry.
const DisplayEntry* DurezGetDisplay(int32_t index);
// The display's surfaces are asked for again at its next DurezGetDisplay.
void DurezInvalidateDisplay(void* handle);
// True exactly for index 0.
bool DurezIsPrimaryDisplay(int32_t index);

// Entries counted, free ones included (the count never decreases during a run).
uint32_t GetDisplayTableCount();
// The handle of entry index (null for a free entry or past the count).
void* GetDisplayTableHandle(uint32_t index);
// Back to the empty table (the platform's shut-down, tests).
void ResetDisplayTable();

// Rebuilds the managed display list from the table (Display.RecreateDisplayList with the handles
// as native-sized integers, 0 for a free entry) when the scripting runtime is up; nothing for an
// empty table. fireUpdated then also invokes Display.FireDisplaysUpdated.
void PublishDisplayList(bool fireUpdated);
// Installs the publisher the player's platform events run for a changed list.
void InstallDisplayListPublisher();
