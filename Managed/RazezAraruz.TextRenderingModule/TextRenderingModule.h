#pragma once
// The managed text-rendering module, "RazezAraruz.TextRenderingModule.dll": GUIText, the scripting face
// of the engine's legacy screen text (Modules/TextRendering), whose members are internal calls
// (Runtime/Definitions/GUITextCalls.h), with its TextAnchor and TextAlignment; and Font, the face of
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

// One character of a font as the engine reports it: texture and quad rectangles in pixels and
// texture coordinates, the advance ("width"), the size and style asked for, and whether the glyph
// is stored rotated. The engine writes it field by field in this order.
struct CharacterInfo
{
    std::int32_t index;
    Rect uv;
    Rect vert;
    float width;
    std::int32_t size;
    FontStyle style;
    bool flipped;

    // The horizontal advance of the glyph in pixels.
    std::int32_t get_advance() const;
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextAnchor)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::TextAlignment)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::FontStyle)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CharacterInfo)

namespace RazezAraruz
{
// A font's members are internal calls (Runtime/Definitions/FontCalls.h).
struct Font : Object
{
    SCRIPTING_OBJECT(Font, Object)
    // new Font(name): a new engine font of that name bound to this wrapper.
    void Construct(scripting::String* name);
    static Font* New(scripting::String* name);

    // The material the font's text is drawn with; null when none is set.
    Material* get_material();
    void set_material(Material* value);
    // Whether the font renders its characters on demand from a font file.
    bool get_dynamic();
    // The pixel size the font was made for.
    std::int32_t get_fontSize();
    // Whether the font can draw the character: a dynamic font any from the space on, a static font
    // those of its table.
    bool HasCharacter(std::int32_t c);
    // The glyph of a character requested before at the size and style (0: the font's own);
    // false, with info untouched, when it is not in the font's texture.
    bool GetCharacterInfo(std::uint16_t c, CharacterInfo* info, std::int32_t size, FontStyle style);
    bool GetCharacterInfo(std::uint16_t c, CharacterInfo* info);

    // Raised with the font whenever a font's glyph texture was rebuilt (every glyph moved): text
    // drawn with its old texture rectangles must be laid out again.
    static void add_textureRebuilt(scripting::ActionOf<Font*>* handler);
    static void remove_textureRebuilt(scripting::ActionOf<Font*>* handler);
    // Called by the engine.
    static void InvokeTextureRebuilt_Internal(Font* font);
};

struct GUIText : GUIElement
{
    SCRIPTING_OBJECT(GUIText, GUIElement)

    scripting::String* get_text();
    void set_text(scripting::String* value);
    TextAnchor get_anchor();
    void set_anchor(TextAnchor value);
    TextAlignment get_alignment();
    void set_alignment(TextAlignment value);
    std::int32_t get_fontSize();
    void set_fontSize(std::int32_t value);
    Color get_color();
    void set_color(Color value);
};
} // namespace RazezAraruz
