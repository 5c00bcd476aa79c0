#pragma once
// The values the managed Object and MonoBehaviour members take, and the statics of RazezAraruz.Object.
// The classes are declared in CoreModule.h; their members are thin callers of internal calls
// (CoreModuleObject.cpp).
//
// Threads: the main thread, as every engine-object member; the statics are written as relaxed
// atomics without a lock (every writer writes the same value).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/List.h"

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
// -1 until the first GetInstanceID asks the engine for it. Read and written only as a relaxed atomic
// (std::atomic_ref), since any thread's first read may store it.
struct ObjectStatics
{
    std::int32_t InstanceIDOffset;
};
inline constexpr std::int32_t kInstanceIDOffsetUnknown = -1;

// The smallest repeat rate InvokeRepeating accepts (0 is a single call).
inline constexpr float kMinimumInvokeRepeatRate = 0.00001f;

// RazezAraruz.TrackedReference: the wrapper of a native handle that is not an engine object (m_Ptr,
// null when there is none). Unlike Object, two wrappers are equal when they hold the same handle; one
// without a handle equals null. GetHashCode is the handle's low 32 bits.
struct TrackedReference : scripting::Object
{
    SCRIPTING_OBJECT(TrackedReference, scripting::Object)
    void* m_Ptr;

    static bool op_Equality(TrackedReference* x, TrackedReference* y);
    static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
    // `o` taken as a TrackedReference (null when it is none), compared with this.
    bool Equals(scripting::Object* o);
    std::int32_t GetHashCode();
};

// RazezAraruz.NoAllocHelpers: lets internal calls fill a caller's list in place. The caller sizes the
// list (EnsureListElemCount, ResizeList) and the engine writes into the backing array
// (ExtractArrayFromList, whose length is the list's capacity). The generic members are one shared
// body over the list layout every List<T> has.
struct NoAllocHelpers : scripting::Object
{
    SCRIPTING_OBJECT(NoAllocHelpers, scripting::Object)
    // Sets the count without touching the backing array (the engine refuses a size beyond it).
    static void Internal_ResizeList(scripting::Object* list, std::int32_t size);
    static scripting::Array* ExtractArrayFromList(scripting::Object* list);

    // 0 for null.
    static std::int32_t SafeLength(scripting::Array* values);
    template <class T>
    static std::int32_t SafeLength(scripting::List<T>* values)
    {
        return values != nullptr ? values->GetCount() : 0;
    }
    // ArgumentNullException("list") for null; ArgumentException ("size") for a negative size or one
    // above the capacity; nothing for the current count; otherwise Internal_ResizeList.
    template <class T>
    static void ResizeList(scripting::List<T>* list, std::int32_t size)
    {
        ResizeListOf(list, list != nullptr ? list->GetCount() : 0, list != nullptr ? list->GetCapacity() : 0,
                     size);
    }
    // Clears the list, raises its capacity to count when smaller, then ResizeList(list, count): the
    // list holds count default elements. A null list raises NullReferenceException.
    template <class T>
    static void EnsureListElemCount(scripting::List<T>* list, std::int32_t count)
    {
        if (list == nullptr)
            scripting::RaiseNullReference();
        list->Clear();
        if (list->GetCapacity() < count)
            list->SetCapacity(count);
        ResizeList(list, count);
    }
    static void ResizeListOf(scripting::Object* list, std::int32_t count, std::int32_t capacity,
                             std::int32_t size);
};
inline constexpr const char* kResizeListNegativeMessage = "list size must not be negative";
inline constexpr const char* kResizeListBeyondCapacityMessage = "list size must not exceed the list capacity";

// The managed exceptions the engine-object members raise with a message of their own.
[[noreturn]] void RaiseDurezException(const char* message);
[[noreturn]] void RaiseNullReferenceWithMessage(const char* message);
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::HideFlags>
{
    static ::scripting::ClassRecord* Get();
};
