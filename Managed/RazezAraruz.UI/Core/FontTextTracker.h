#pragma once
// FontTextTracker ("RazezAraruz.UI.FontTextTracker", static): for every font in use, the set of
// texts registered under it, so that a rebuild of a font's glyph texture (every glyph moved) makes
// exactly those texts regenerate. A text registers under the font it has when it registers (the
// text's font setter moves it); a text without a live font is not tracked.
//
// The tracker is on the font class's texture-rebuilt event exactly while at least one font has a
// text: the first registration subscribes, the last unregistration unsubscribes.
//
// Threads: main thread only; the event arrives on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::UI
{
struct UIText;

using TextsOfFont = scripting::HashSet<UIText*>;
using TextsByFont = scripting::Dictionary<Font*, TextsOfFont*>;

struct FontTextTrackerStatics
{
    TextsByFont* s_TextsByFont;
};

struct FontTextTracker : scripting::Object
{
    SCRIPTING_OBJECT(FontTextTracker, scripting::Object)

    // The map, made empty on first use (for tests and diagnostics).
    static TextsByFont* TextsByFontMap();
    // The number of texts registered under the font (0 when none).
    static std::int32_t TextCount(Font* font);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/FontTextTracker.members.inc"
};
} // namespace RazezAraruz::UI
