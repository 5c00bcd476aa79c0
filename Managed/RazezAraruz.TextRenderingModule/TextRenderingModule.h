#pragma once
// The managed text-rendering module, "RazezAraruz.TextRenderingModule.dll": GUIText, the scripting face
// of the engine's legacy screen text (Modules/TextRendering), whose members are internal calls
// (the rows of GUIText.members.inc), with its TextAnchor and TextAlignment; and Font, the face of
// the engine's font asset: its creation by name, its material, size and kind, and whether it has a
// character.
//
// Linking: an OBJECT library whose classes register from static initialisers.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
inline constexpr const char* kTextRenderingModuleFileName = "RazezAraruz.TextRenderingModule.dll";

enum class TextAnchor : std::int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class TextAlignment : std::int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class FontStyle : std::int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// The notes scripts see on CharacterInfo's four older fields.
inline constexpr const char* kCharacterInfoUvDeprecated =
    "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead.";
inline constexpr const char* kCharacterInfoVertDeprecated =
    "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead.";
inline constexpr const char* kCharacterInfoWidthDeprecated = "CharacterInfo.width is deprecated. Use advance instead.";
inline constexpr const char* kCharacterInfoFlippedDeprecated =
    "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead, "
    "which will be correct regardless of orientation.";

// One character of a font as the engine reports it: its code, texture and quad rectangles in pixels and
// texture coordinates, the advance ("width"), the size and style asked for, and whether the glyph
// is stored rotated. The engine writes it field by field in this order.
struct CharacterInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/CharacterInfo.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextAnchor)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextAlignment)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::FontStyle)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CharacterInfo)

namespace RazezAraruz
{
// Font.TextureRebuildCallback (): one font's own notice that its glyph texture was rebuilt.
struct TextureRebuildCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(TextureRebuildCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/TextureRebuildCallback.members.inc"
};

// A font's members are the rows of Font.members.inc.
struct Font : Object
{
    SCRIPTING_OBJECT(Font, Object)
    static Font* New(scripting::String* name);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/Font.members.inc"
};

struct GUIText : GUIElement
{
    SCRIPTING_OBJECT(GUIText, GUIElement)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.TextRenderingModule/GUIText.members.inc"
};
} // namespace RazezAraruz
