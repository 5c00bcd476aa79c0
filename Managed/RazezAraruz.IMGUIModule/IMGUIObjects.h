#pragma once
// The module's way of making a managed object of one of its classes: a new zeroed instance, or
// OutOfMemoryException raised when the collector has none to give; and the event types' names its
// messages show. Main thread.

#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
template <class T>
T* NewIMGUIObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}

// "MouseDown", "Layout" ...; a value without a name as its number.
std::string EventTypeName(EventType type);
} // namespace RazezAraruz
