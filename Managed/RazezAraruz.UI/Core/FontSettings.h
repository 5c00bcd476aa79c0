#pragma once
// FontSettings ("RazezAraruz.UI.FontSettings"): the font choices of a UI text, a plain serializable record.
// Each property reads and writes its field with no side effect; the text component decides what a
// change marks. defaultFontSettings makes a new record with the defaults: no font, size 14, normal
// style, no best fit (sizes 10 to 40), upper-left alignment, not aligned by geometry, rich text on,
// both overflows 0 (wrap, truncate), line spacing 1.
//
// Loading: after stored data is read, the size is clamped to 0..300, then the minimum to 0..size,
// then the maximum to size..300. Stored data under the former names "font", "fontSize",
// "fontStyle", "alignment" and "richText" is read into the matching field.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::UI
{
inline constexpr std::int32_t kMaxStoredFontSize = 300;

struct FontSettings : scripting::Object
{
    SCRIPTING_OBJECT(FontSettings, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/FontSettings.members.inc"
};

inline void FontSettings::OnBeforeSerialize() {}
} // namespace RazezAraruz::UI
