#pragma once
// The managed names of the types the IMGUIModule's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h) beyond the core module's. One line per type, so a row never
// spells a signature text; a type a row uses without a name is a compile error at that row. Each name
// is guarded, so another module's names may repeat an engine class's in the same unit. Forward
// declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz
{
struct Event;
enum class EventModifiers : std::int32_t;
enum class EventType : std::int32_t;
enum class FocusType : std::int32_t;
enum class KeyCode : std::int32_t;
struct Font;
struct GUIContent;
struct GUIStyle;
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Event)
#define SCRIPTING_NAMED_RazezAraruz__Event
SCRIPTING_MANAGED_NAME(RazezAraruz::Event, "RazezAraruz.Event")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Font)
#define SCRIPTING_NAMED_RazezAraruz__Font
SCRIPTING_MANAGED_NAME(RazezAraruz::Font, "RazezAraruz.Font")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GUIContent)
#define SCRIPTING_NAMED_RazezAraruz__GUIContent
SCRIPTING_MANAGED_NAME(RazezAraruz::GUIContent, "RazezAraruz.GUIContent")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__GUIStyle)
#define SCRIPTING_NAMED_RazezAraruz__GUIStyle
SCRIPTING_MANAGED_NAME(RazezAraruz::GUIStyle, "RazezAraruz.GUIStyle")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__EventModifiers)
#define SCRIPTING_NAMED_RazezAraruz__EventModifiers
SCRIPTING_MANAGED_NAME(RazezAraruz::EventModifiers, "RazezAraruz.EventModifiers")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__EventType)
#define SCRIPTING_NAMED_RazezAraruz__EventType
SCRIPTING_MANAGED_NAME(RazezAraruz::EventType, "RazezAraruz.EventType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__FocusType)
#define SCRIPTING_NAMED_RazezAraruz__FocusType
SCRIPTING_MANAGED_NAME(RazezAraruz::FocusType, "RazezAraruz.FocusType")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__KeyCode)
#define SCRIPTING_NAMED_RazezAraruz__KeyCode
SCRIPTING_MANAGED_NAME(RazezAraruz::KeyCode, "RazezAraruz.KeyCode")
#endif
