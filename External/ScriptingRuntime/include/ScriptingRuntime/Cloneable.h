#pragma once

// Copies of managed objects: "System.ICloneable", the interface of objects that copy themselves, and
// the member-wise copy every object can be given (System.Object.MemberwiseClone).

#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct Exception;

// "System.ICloneable": Clone(). An implementing class fills the typed slot with
// SCRIPTING_OVERRIDE(ICloneableVirtuals, Clone, ...) (VirtualTables.h), which also registers the
// managed "Clone"; ObjectCloneThroughInterface calls it.
struct ICloneable : Object
{
    SCRIPTING_OBJECT(ICloneable, Object)
};
struct ICloneableVirtuals
{
    Object* (*Clone)(Object* self);
};

// What the object's Clone gives when its class implements ICloneable; null (and `implemented` false)
// for null and for any other object. A Clone registered only through the class records is invoked
// through them; an exception it raises comes back through `exception` (raised when it is null).
Object* ObjectCloneThroughInterface(Object* object, bool& implemented, Exception** exception);

// A new object of the object's class holding a copy of its fields: references are copied, not what
// they point at, and no constructor runs. Null for null, and for strings and arrays (logged).
Object* ObjectMemberwiseClone(Object* object);
} // namespace scripting
