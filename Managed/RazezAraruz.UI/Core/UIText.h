#pragma once
// The interface's text components ("RazezAraruz.UI").
//
// - UIText ("Text", menu "UI/Text"): a graphic that shows a string in a font. Its font choices live in
//   a FontSettings record; the string and the settings go to a text generator, whose glyph quads
//   (all but the generator's last, never drawn) become the mesh, scaled from font pixels back to
//   canvas units and moved as a whole so that the first glyph's corner lands on the pixel grid.
//   Setters store only a change and mark what it affects: the string and every font value mark the
//   vertices and the layout (an empty string after a non-empty one only the vertices),
//   alignByGeometry only the vertices, the font everything. A second generator answers the layout
//   queries (preferred width without wrapping, preferred height at the current width), so
//   measuring never touches the mesh generator.
//   pixelsPerUnit (font pixels per canvas unit): 1 without a canvas; the canvas's scale factor for a
//   dynamic font or none; a static font's own size over the requested size (1 when either is 0).
//   A static font gets sizes 0 in the generator's settings: its size reaches the mesh through the
//   scale factor. Without a live font nothing is generated and the previous mesh stays.
//   Enabled texts with a font are tracked by FontTextTracker; when their font's texture is rebuilt
//   they regenerate (at once while the canvas update is rebuilding, else marked), except the text
//   whose own generation caused the rebuild.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/Core/FontSettings.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
// The fixed name of the engine's built-in default font.
inline constexpr const char* kDefaultFontResourceName = "Arial.ttf";

struct UIText : MaskableGraphic
{
    SCRIPTING_OBJECT(UIText, MaskableGraphic)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/UIText.members.inc"

    // The font settings; a record stored as none (data older than the record) becomes the defaults.
    FontSettings* Settings()
    {
        if (m_FontSettings == nullptr)
            m_FontSettings = FontSettings::get_defaultFontSettings();
        return m_FontSettings;
    }

private:
    // The mesh generator's next populate runs whatever its text and settings.
    void InvalidateGenerator();
    // Stores a different value of a font setting and marks the vertices (and the layout).
    template <class T>
    void SetFontValue(T& field, T value, bool marksLayout = true);

public:
};

inline void UIText::ComputeHorizontalInput() {}
inline void UIText::ComputeVerticalInput() {}
inline float UIText::get_minWidth()
{
    return 0.0f;
}
inline float UIText::get_flexibleWidth()
{
    return -1.0f;
}
inline float UIText::get_minHeight()
{
    return 0.0f;
}
inline float UIText::get_flexibleHeight()
{
    return -1.0f;
}
inline std::int32_t UIText::get_priority()
{
    return 0;
}

} // namespace RazezAraruz::UI
