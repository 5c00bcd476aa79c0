#pragma once
// TMP_TextElement: what a character is drawn from, the base record of the font asset's glyphs and
// the sprite asset's sprites: the code point or sprite id, the rectangle in the atlas (pixels), the
// bearing, the advance and the scale. A reference object.
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
enum class TMP_TextElementKind : std::int32_t
{
    Glyph = 0,
    Sprite = 1,
};

struct TMP_TextElement : scripting::Object
{
    SCRIPTING_OBJECT(TMP_TextElement, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Assets/TMP_TextElement.members.inc"
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_TextElementKind)
