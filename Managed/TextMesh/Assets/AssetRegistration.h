#pragma once
// What the text package's asset sources share when they make and register their managed classes:
// a new object of a class (OutOfMemoryException when the collector has no room) and a field stored
// by the managed serialization although it is not public.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"

namespace TextMesh
{
template <class T>
T* NewManagedObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}

// Marks a family field with the serialize-field attribute (a field row's further registration).
inline scripting::FieldRecord& MarkSerialized(scripting::FieldRecord& field)
{
    field.m_Attributes.push_back(RazezAraruz::SerializeField::ManagedClass());
    return field;
}
} // namespace TextMesh
