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
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::UI
{
inline constexpr std::int32_t kMaxStoredFontSize = 300;

struct FontSettings : scripting::Object
{
    SCRIPTING_OBJECT(FontSettings, scripting::Object)

    Font* m_Font;
    std::int32_t m_FontSize;
    FontStyle m_FontStyle;
    bool m_BestFit;
    std::int32_t m_MinSize;
    std::int32_t m_MaxSize;
    TextAnchor m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    HorizontalWrapMode m_HorizontalOverflow;
    VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;

    void Construct() {}
    // A new record with the defaults, each call a new one.
    static FontSettings* get_defaultFontSettings();

    Font* get_font() { return m_Font; }
    void set_font(Font* value) { m_Font = value; }
    std::int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(std::int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    std::int32_t get_minSize() { return m_MinSize; }
    void set_minSize(std::int32_t value) { m_MinSize = value; }
    std::int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(std::int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_alignByGeometry() { return m_AlignByGeometry; }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalWrapMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    VerticalWrapMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};
} // namespace RazezAraruz::UI
