#pragma once
// The text package's text components, "TextMesh.dll": TMP_TextBase, the base both text components
// share, and TMP_UIText, the text drawn on an interface canvas. So far they keep what game code sets
// (the text and its colour) and the flags that tell the layout pass what to redo; glyph layout and
// mesh generation come with the rest of the package.
//
// Until the interface framework's graphic base sits below it, TMP_TextBase stands on MonoBehaviour
// and keeps the graphic's colour and its dirty marks itself; set_color is the graphic's colour
// setter and stays virtual so the framework's callers reach it the same way.
//
// Linking: an OBJECT library whose classes register from static initialisers (link the area's
// closure, `ManagedTextMesh`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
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

struct TMP_TextBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TMP_TextBase, RazezAraruz::MonoBehaviour)

    // Serialized.
    scripting::String* m_Text;
    RazezAraruz::Color m_Color;
    // Run-time state.
    std::int32_t m_InputSource;
    bool m_PropertiesChanged;
    bool m_ParseRequired;
    bool m_LayoutInputDirty;
    bool m_VerticesDirty;
    bool m_LayoutDirty;

    // White, like a new graphic.
    void Construct();

    scripting::String* get_text() { return m_Text; }
    // The same text (ordinal; two nulls are equal) does nothing; otherwise stores it, takes it as the
    // text property's input, marks the properties changed, the layout input dirty and the input for
    // parsing, then the vertices and the layout dirty.
    void set_text(scripting::String* value);
    RazezAraruz::Color get_color() { return m_Color; }
    // The graphic's colour setter: an equal colour (Color equality) does nothing; otherwise stores it,
    // marks the properties changed and the vertices dirty.
    void set_color(RazezAraruz::Color value);

    // The graphic base's dirty marks, read by the rebuild.
    void MarkVerticesDirty() { m_VerticesDirty = true; }
    void MarkLayoutDirty() { m_LayoutDirty = true; }
};

// The text component on an interface canvas.
struct TMP_UIText : TMP_TextBase
{
    SCRIPTING_OBJECT(TMP_UIText, TMP_TextBase)
};
} // namespace TextMesh
