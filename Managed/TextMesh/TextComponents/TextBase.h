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

// Where the component's text came from; a text set through set_text is a string input.
enum class TextInputSource : std::int32_t
{
    Text = 0,
    SetText = 1,
    SetCharArray = 2,
    String = 3,
};

struct TMP_TextBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TMP_TextBase, RazezAraruz::MonoBehaviour)

    // Serialized.
    scripting::String* m_text;
    RazezAraruz::Color m_fontColor;
    // Run-time state.
    std::int32_t m_inputSource;
    bool m_havePropertiesChanged;
    bool m_isInputParsingRequired;
    bool m_isCalculateSizeRequired;
    bool m_verticesDirty;
    bool m_layoutDirty;

    // White, like a new graphic.
    void Construct();

    scripting::String* get_text() { return m_text; }
    // The same text (ordinal; two nulls are equal) does nothing; otherwise stores it, marks the
    // properties changed and the input for parsing and sizing, then the vertices and the layout dirty.
    void set_text(scripting::String* value);
    RazezAraruz::Color get_color() { return m_fontColor; }
    // The graphic's colour setter: an equal colour (Color equality) does nothing; otherwise stores it,
    // marks the properties changed and the vertices dirty.
    void set_color(RazezAraruz::Color value);

    // The graphic base's dirty marks, read by the rebuild.
    void SetVerticesDirty() { m_verticesDirty = true; }
    void SetLayoutDirty() { m_layoutDirty = true; }
};

// The text component on an interface canvas.
struct TMP_UIText : TMP_TextBase
{
    SCRIPTING_OBJECT(TMP_UIText, TMP_TextBase)
};
} // namespace TextMesh
