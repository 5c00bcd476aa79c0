#pragma once
// The values the managed Object and MonoBehaviour members take, and the statics of RazezAraruz.Object.
// The classes are declared in CoreModule.h; their members are thin callers of internal calls
// (CoreModuleObject.cpp).
//
// Threads: the main thread, as every engine-object member; the statics are written without a lock
// (every writer writes the same value).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"

namespace RazezAraruz
{
// The managed HideFlags values, passed to the engine unchanged (it keeps the low 7 bits).
enum class HideFlags : std::int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

// RazezAraruz.Object's class statics: the byte offset of the instance ID inside a native object,
// -1 until the first GetInstanceID asks the engine for it.
struct ObjectStatics
{
    std::int32_t InstanceIDOffset;
};
inline constexpr std::int32_t kInstanceIDOffsetUnknown = -1;

// The smallest repeat rate InvokeRepeating accepts (0 is a single call).
inline constexpr float kMinimumInvokeRepeatRate = 0.00001f;

// The managed exceptions the engine-object members raise with a message of their own.
[[noreturn]] void RaiseDurezException(const char* message);
[[noreturn]] void RaiseNullReferenceWithMessage(const char* message);
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::HideFlags>
{
    static ::scripting::ClassRecord* Get();
};
