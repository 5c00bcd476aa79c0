#pragma once
// The text package's text components, "TextMesh.dll": TMP_TextBase, the base both text components
// share, TMP_UIText, the text drawn on an interface canvas, and TMP_FontAsset, the font asset they
// draw with. So far they keep what game code sets (the text, its colour and its font) and the flags
// that tell the layout pass what to redo; glyph layout and mesh generation come with the rest of the
// package.
//
// TMP_TextBase is an interface graphic: its colour is the graphic's (Graphic.color, a virtual
// property it overrides), and a vertex change asks the graphic for a redraw. The layout mark is its
// own until the interface framework has a layout rebuild to ask.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area's
// closure, `ManagedTextMesh`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/UIGraphics.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
inline constexpr const char* kTextMeshFileName = "TextMesh.dll";
inline constexpr const char* kTextMeshNamespace = "TextMesh";

// Where the character codes come from: the stored text (with escape sequences), a formatted text,
// codes written directly, or the text property (without escape sequences).
enum class TextInputSource : std::int32_t
{
    StoredText = 0,
    FormattedText = 1,
    CharacterCodes = 2,
    TextProperty = 3,
};

// A font asset: a scriptable asset the text components draw with. So far it carries no glyph data;
// texts compare and keep it by reference.
struct TMP_FontAsset : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(TMP_FontAsset, RazezAraruz::ScriptableObject)
};

struct TMP_TextBase : RazezAraruz::UI::Graphic
{
    SCRIPTING_OBJECT(TMP_TextBase, RazezAraruz::UI::Graphic)

    // Serialized (the colour is the graphic's m_Color).
    scripting::String* m_Text;
    TMP_FontAsset* m_fontAsset;
    // Run-time state.
    std::int32_t m_InputSource;
    bool m_PropertiesChanged;
    bool m_ParseRequired;
    bool m_LayoutInputDirty;
    bool m_LayoutDirty;

    // White, like every new graphic.
    void Construct();

    scripting::String* get_text() { return m_Text; }
    // The same text (ordinal; two nulls are equal) does nothing; otherwise stores it, takes it as the
    // text property's input, marks the properties changed, the layout input dirty and the input for
    // parsing, then the vertices and the layout dirty.
    void set_text(scripting::String* value);
    TMP_FontAsset* get_font() { return m_fontAsset; }
    // The same font (by reference) does nothing; otherwise stores it, marks the properties changed
    // (the font is loaded again by the next parse), the input for parsing, then the vertices and the
    // layout dirty.
    void set_font(TMP_FontAsset* value);
    // The override of the graphic's colour setter: an equal colour (Color equality) does nothing;
    // otherwise stores it, marks the properties changed and the vertices dirty.
    void set_colorBody(RazezAraruz::Color value);

    // A vertex change is the graphic's redraw request; the layout mark is read by the rebuild.
    void MarkVerticesDirty() { SetVerticesDirty(); }
    void MarkLayoutDirty() { m_LayoutDirty = true; }
};

// The text component on an interface canvas.
struct TMP_UIText : TMP_TextBase
{
    SCRIPTING_OBJECT(TMP_UIText, TMP_TextBase)
};
} // namespace TextMesh
