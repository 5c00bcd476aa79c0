#pragma once
// Handles of the managed runtime as native engine code holds them. Class, method and field handles
// point at the runtime's metadata records, which live for the whole process; object handles point at
// managed objects on the collector's heap and may be held in native memory only through a GC-handle
// record (ScriptingGCHandle) or on a stack the collector scans.

#include <cstddef>
#include <cstdint>

#include "ScriptingRuntime/RuntimeLayout.h"

namespace scripting
{
struct ClassRecord;
struct MethodRecord;
struct FieldRecord;
struct TypeRecord;
struct ImageRecord;
struct DomainRecord;
struct ThreadRecord;
struct LivenessState;
struct Object;
struct String;
struct Array;
struct Exception;
} // namespace scripting

using ScriptingClassPtr = scripting::ClassRecord*;
using ScriptingMethodPtr = scripting::MethodRecord*;
using ScriptingFieldPtr = scripting::FieldRecord*;
using ScriptingDomainPtr = scripting::DomainRecord*;
using ScriptingObjectPtr = scripting::Object*;
using ScriptingArrayPtr = scripting::Array*;
using ScriptingExceptionPtr = scripting::Exception*;
using ScriptingStringPtr = scripting::String*;
using ScriptingTypePtr = const scripting::TypeRecord*;
using ScriptingImagePtr = scripting::ImageRecord*;
using ScriptingThreadPtr = scripting::ThreadRecord*;
using ScriptingLivenessStatePtr = scripting::LivenessState*;

// Script-cache keys: the bitwise complement of the class handle, pointer-sized.
using ScriptCacheKey = uintptr_t;
inline ScriptCacheKey ScriptCacheKeyForClass(ScriptingClassPtr klass)
{
    return ~reinterpret_cast<uintptr_t>(klass);
}

// The 64-bit layout the engine relies on, all from the runtime's layout: a wrapper's first field
// (m_CachedPtr) and a box's data follow the object header; array elements follow the array header.
inline constexpr size_t kScriptingFirstFieldOffset = scripting::kFirstFieldOffset;
inline constexpr size_t kScriptingBoxedDataOffset = scripting::kBoxedDataOffset;
inline constexpr size_t kScriptingArrayHeaderSize = scripting::kArrayHeaderSize;
inline constexpr size_t kScriptingReferenceSize = scripting::kReferenceSize;

// Kinds of a GC-handle record; the values are the record's stored kind.
enum class ScriptingGCHandleKind : int32_t
{
    kNone = 0,
    kWeak = 1,
    kStrong = 2,
};

// The handle value of a record that holds no handle.
inline constexpr int32_t kScriptingNoGCHandle = -1;

// A GC-handle record embedded in native memory: the runtime's handle (kScriptingNoGCHandle for none),
// its kind and, for a strong handle, the object itself (objects never move, so it stays valid while
// the handle lives). A weak record keeps no object: read it through the handle.
// The layout is the runtime's GC-handle record and the engine object's wrapper record
// (ScriptingObjectReference); ScriptingGCHandle.cpp checks all three against each other.
struct ScriptingGCHandle
{
    int32_t handle = kScriptingNoGCHandle;
    ScriptingGCHandleKind kind = ScriptingGCHandleKind::kNone;
    ScriptingObjectPtr object = nullptr;
};
static_assert(sizeof(ScriptingGCHandle) == scripting::kGCHandleRecordSize);
static_assert(offsetof(ScriptingGCHandle, handle) == scripting::kGCHandleRecordHandleOffset);
static_assert(offsetof(ScriptingGCHandle, kind) == scripting::kGCHandleRecordKindOffset);
static_assert(offsetof(ScriptingGCHandle, object) == scripting::kGCHandleRecordTargetOffset);
