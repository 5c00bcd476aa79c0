#pragma once

// GC handles: how native memory refers to managed objects. A strong handle keeps its object alive
// (and, as the collector never moves objects, in place); a weak handle reads null once the collector
// has reclaimed the object. Handle values are positive 32-bit integers carrying a slot index and a
// generation, so a freed or foreign value is recognised as stale instead of reaching another slot's
// object. All functions are thread-safe.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
enum class GCHandleKind : std::int32_t
{
    kNone = 0,
    kWeak = 1,
    kStrong = 2,
};

using GCHandle = std::uint32_t;
inline constexpr GCHandle kInvalidGCHandle = 0;

// Both return kInvalidGCHandle (and log) when the table is full.
GCHandle GCHandleNew(Object* object, bool pinned);
GCHandle GCHandleNewWeak(Object* object, bool trackResurrection);
// Null for a stale handle, a weak handle whose object was reclaimed, or kInvalidGCHandle.
Object* GCHandleGetTarget(GCHandle handle);
GCHandleKind GCHandleGetKind(GCHandle handle); // kNone for a stale handle
bool GCHandleIsValid(GCHandle handle);
// Frees the slot for reuse; a stale handle is ignored (and logged).
void GCHandleFree(GCHandle handle);
std::size_t GCHandleCount(); // live handles

// The record native owners embed (the bridge's layout): the handle (-1 for none), its kind, and for a
// strong handle the object itself, which stays valid while the handle lives.
struct GCHandleRecord
{
    std::int32_t handle;
    std::int32_t kind;
    Object* target;
};
static_assert(sizeof(GCHandleRecord) == kGCHandleRecordSize);
static_assert(offsetof(GCHandleRecord, handle) == kGCHandleRecordHandleOffset);
static_assert(offsetof(GCHandleRecord, kind) == kGCHandleRecordKindOffset);
static_assert(offsetof(GCHandleRecord, target) == kGCHandleRecordTargetOffset);
} // namespace scripting
