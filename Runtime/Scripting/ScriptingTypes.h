#pragma once
// Handles of the managed runtime as native engine code holds them. Class, method and field handles
// point at the runtime's metadata records, which live for the whole process; object handles point at
// managed objects on the collector's heap and may be held in native memory only through a GC-handle
// record (ScriptingGCHandle) or on a stack the collector scans.

#include <cstdint>

namespace scripting
{
struct ClassRecord;
struct MethodRecord;
struct FieldRecord;
struct DomainRecord;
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
struct ScriptingGCHandle
{
    int32_t handle = kScriptingNoGCHandle;
    ScriptingGCHandleKind kind = ScriptingGCHandleKind::kNone;
    ScriptingObjectPtr object = nullptr;
};
