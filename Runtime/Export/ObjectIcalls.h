#pragma once
// Internal calls of RazezAraruz.Object (ObjectIcalls.cpp) and the pieces other units share: the text
// form of an object and the instance-ID offset the managed side reads at.
//
// Threads: the main thread, as every managed caller of these.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class Object;

// The text of an object for scripts and logs: "null" for no object, else "%s (%s)" with the object's
// name and its type, which is the script class name for a script behaviour and "RazezAraruz.%s" with
// the native class name for every other object. Replaces what `out` held.
void ObjectToDebugString(core::string& out, const Object* object);

// The byte offset of the instance ID inside every native Object, as the managed side reads it.
int32_t GetOffsetOfInstanceIDInCPlusPlusObject();
