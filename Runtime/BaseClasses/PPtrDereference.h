#pragma once
// Resolving a stored object reference for code that hands the object on (the scripting bindings'
// getters, which wrap what they find): the instance ID is looked up in the instance-ID map and, when
// the object is not there, a persistent object is loaded on demand. Instance ID 0, an ID no object
// has any more (destroyed, or never loaded and not loadable) and, for the typed form, an object of
// another class all give null; nothing is logged.
//
// Threads: as ObjectFromInstanceID (BaseObject.h): the map is read without the object-table lock,
// so callers are on the main thread.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"

// The object the instance ID names, or null; a null pointer reads as instance ID 0.
Object* PPtrDereference(const int32_t* instanceID);

// The reference's object when it is a T (or derived), else null.
template <class T>
T* PPtrDereference(const PPtr<T>& reference)
{
    const int32_t instanceID = reference.GetInstanceID();
    return static_cast<T*>(CheckObjectClass(PPtrDereference(&instanceID), T::GetClassRuntimeType()));
}
