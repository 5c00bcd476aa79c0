#pragma once
// The module's way of making a managed object of one of its classes: a new zeroed instance, or
// OutOfMemoryException raised when the collector has none to give; and the event types' names its
// messages show. Main thread.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
enum class EventType : std::int32_t;

// Banker's rounding, whatever the floating-point environment's rounding mode.
float RoundHalfToEven(float value);
// The current event; NullReferenceException without one.
Event* CurrentEventOrRaise();
// The style itself; NullReferenceException for null.
GUIStyle* RequireStyle(GUIStyle* style);
// The style that stands for none in groups, areas, scroll views and windows (GUIStyle.none).
GUIStyle* PlainStyle();

// The event type as its member name ("Repaint"); a number for a value outside the enum.
std::string EventTypeName(EventType type);

// The statics of the controls (GUI, GUIContent, GUIStyle, GUISkin) and of the layout
// (GUILayoutUtility, GUILayoutEntry) back to their values after the type initialisers: nothing they
// held is reachable from them any more. GUIUtility::ReleaseStatics runs them.
void ReleaseControlStatics();
void ReleaseLayoutStatics();

template <class T>
T* NewIMGUIObject()
{
    auto* object = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (object == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return object;
}
} // namespace RazezAraruz
