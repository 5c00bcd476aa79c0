#pragma once
// The managed names of the types the TextRenderingModule's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h) beyond the core and UI modules'. One line per type, so a row never
// spells a signature text; a type a row uses without a name is a compile error at that row. Each name
// is guarded, so another module's names may repeat an engine class's in the same unit. Forward
// declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.UIModule/UIModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz
{
struct CharacterInfo;
struct Font;
enum class FontStyle : std::int32_t;
enum class TextAlignment : std::int32_t;
enum class TextAnchor : std::int32_t;
struct Texture2D;
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__CharacterInfo)
#define SCRIPTING_NAMED_RazezAraruz__CharacterInfo
SCRIPTING_MANAGED_NAME(RazezAraruz::CharacterInfo, "RazezAraruz.CharacterInfo")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__FontStyle)
#define SCRIPTING_NAMED_RazezAraruz__FontStyle
SCRIPTING_MANAGED_NAME(RazezAraruz::FontStyle, "RazezAraruz.FontStyle")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__TextAlignment)
#define SCRIPTING_NAMED_RazezAraruz__TextAlignment
SCRIPTING_MANAGED_NAME(RazezAraruz::TextAlignment, "RazezAraruz.TextAlignment")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__TextAnchor)
#define SCRIPTING_NAMED_RazezAraruz__TextAnchor
SCRIPTING_MANAGED_NAME(RazezAraruz::TextAnchor, "RazezAraruz.TextAnchor")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Texture2D)
#define SCRIPTING_NAMED_RazezAraruz__Texture2D
SCRIPTING_MANAGED_NAME(RazezAraruz::Texture2D, "RazezAraruz.Texture2D")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Font)
#define SCRIPTING_NAMED_RazezAraruz__Font
SCRIPTING_MANAGED_NAME(RazezAraruz::Font, "RazezAraruz.Font")
#endif
