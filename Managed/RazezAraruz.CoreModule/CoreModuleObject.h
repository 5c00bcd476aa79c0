#pragma once
// RazezAraruz.Object, the wrapper of every native engine object, with the values its members take
// (HideFlags is in CoreModuleTypes.h) and RazezAraruz.TrackedReference. The members are thin callers
// of internal calls (CoreModuleObject.cpp).
//
// Threads: the main thread, as every engine-object member; the statics are written as relaxed
// atomics without a lock (every writer writes the same value).

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
namespace detail
{
// U, named through T: a parameter of this type in a template over T is checked where it is used.
template <class T, class U>
struct DependentOn
{
    using Type = U;
};
} // namespace detail

// RazezAraruz.Object: the wrapper of a native engine object. m_CachedPtr (the native object, or null
// once it is gone) is the first field, at the kit's first-field offset.
//
// Identity: one wrapper per live native object, so two wrappers are the same object exactly when
// they are the same reference; a wrapper whose m_CachedPtr is null equals null. The members are
// thin callers of their internal calls (CoreModuleObject.cpp); GetInstanceID reads the ID out of the
// native object at the offset the engine reports once, without a call after that. The identity
// members and GetInstanceID are inline: they are the hottest members of game code.
struct Object : scripting::Object
{
    SCRIPTING_OBJECT(Object, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.members.inc"

    static std::int32_t ReadInstanceID(const void* native, std::intptr_t offset)
    {
        std::int32_t instanceID;
        std::memcpy(&instanceID, static_cast<const unsigned char*>(native) + offset, sizeof(instanceID));
        return instanceID;
    }
    // GetInstanceID without a native object or before the offset is known.
    std::int32_t GetInstanceIDSlow();

    // The generic forms: the copy strictly cast to T (InvalidCastException naming both types). The
    // one-argument form casts before its null-copy test.
    template <class T>
    static T* Instantiate(T* original)
    {
        return static_cast<T*>(InstantiateAs(original, T::ManagedClass()));
    }
    // The position and rotation are taken through a type that depends on T, so this header needs
    // only their declarations: the caller has the complete types.
    template <class T>
    static T* Instantiate(T* original, typename detail::DependentOn<T, Vector3>::Type position,
                          typename detail::DependentOn<T, Quaternion>::Type rotation)
    {
        return static_cast<T*>(
            CastChecked(Instantiate(static_cast<Object*>(original), position, rotation), T::ManagedClass()));
    }
    template <class T>
    static T* Instantiate(T* original, Transform* parent)
    {
        return Instantiate<T>(original, parent, false);
    }
    template <class T>
    static T* Instantiate(T* original, Transform* parent, bool instantiateInWorldSpace)
    {
        return static_cast<T*>(CastChecked(
            Instantiate(static_cast<Object*>(original), parent, instantiateInWorldSpace), T::ManagedClass()));
    }
    static Object* InstantiateAs(Object* original, scripting::ClassRecord* klass);
    // Null stays null; an object of another class raises InvalidCastException.
    static Object* CastChecked(Object* object, scripting::ClassRecord* klass);

    // The generic forms: the object strictly cast to T; a new T array of the objects, each strictly
    // cast (a null array stays null).
    template <class T>
    static T* FindObjectOfType()
    {
        return static_cast<T*>(CastChecked(FindObjectOfType(TypeOf(T::ManagedClass())), T::ManagedClass()));
    }
    template <class T>
    static scripting::Array* FindObjectsOfType()
    {
        return FindObjectsOfTypeAs(T::ManagedClass());
    }
    static scripting::Array* FindObjectsOfTypeAs(scripting::ClassRecord* klass);
    // ArgumentException with the message for a null reference (a destroyed wrapper passes).
    static void CheckArgumentNotNull(scripting::Object* argument, const char* message);
    // The System.Type of a class (the generic members' "type of T").
    static scripting::SystemType* TypeOf(scripting::ClassRecord* klass);

    // The InstanceIDOffset class static as the reads use it, read without a lock (relaxed: every
    // writer stores the same value); -1 until the first instance-ID read after the class's statics
    // are initialised asks the engine.
    static std::int32_t KnownInstanceIDOffset()
    {
        return static_cast<std::int32_t>(s_KnownInstanceIDOffset.load(std::memory_order_relaxed));
    }
    // Takes the class static, asking the engine for the offset when it is unknown and storing it there.
    static std::int32_t LoadInstanceIDOffset();
    // A copy of the class static kept beside the code, so a read is one load and not two (the statics
    // block's address, then the value). Written with the static: by LoadInstanceIDOffset and, back to
    // -1, by the class's static initialiser.
    static inline std::atomic<std::intptr_t> s_KnownInstanceIDOffset{-1};
};

// Whether the wrapper still has its native object: inline, as the identity members.
inline auto Object::IsAlive(Object* object) -> bool
{
    return object != nullptr && object->m_CachedPtr != nullptr;
}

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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTrackedReference.members.inc"
};

// The managed exceptions the engine-object members raise with a message of their own.
[[noreturn]] void RaiseDurezException(const char* message);
[[noreturn]] void RaiseNullReferenceWithMessage(const char* message);
} // namespace RazezAraruz
