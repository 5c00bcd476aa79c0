#pragma once

// System.UIntPtr as a value: the unsigned pointer-size integer, a primitive of the class library
// beside IntPtr (CoreClasses.h).

#include "ScriptingRuntime/CoreClasses.h"

namespace scripting
{
struct UIntPtr
{
    void* m_Value;
};

ClassRecord* UIntPtrClass();

template <>
struct ManagedClassOf<UIntPtr>
{
    static ClassRecord* Get() { return UIntPtrClass(); }
};
} // namespace scripting
