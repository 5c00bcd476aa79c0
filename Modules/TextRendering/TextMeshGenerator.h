#pragma once
// TextMeshGenerator: lays one UTF-16 text out in one font. It breaks the text into lines inside a
// box, aligns every line, applies rich-text formats, asks the font for each character's quad and
// advance and writes four vertices per character into the caller's vertex array, with triangle
// indices per material, a cursor position, advance and size per character, one record per line and
// the bounds of the text. One object per layout: construct, Begin, Generate, read, drop.
//
// Coordinates: x to the right, y downward, the pen starting at (0, 0); the first line's base line
// ends up at its ascent. Lines are placed with their left edge, centre or right edge at x = 0; the
// caller places the block (and flips y where it needs y upward).
//
// Every character i from 0 to the character count owns vertices 4i to 4i + 3 (the last index is a
// virtual line end that finishes the last line), so wrapping and cut-offs move whole index ranges.
// The vertex array's size when Begin runs limits the characters laid out; it is not resized.
//
// Threads: the caller's (the main thread). Making characters present may rebuild the font's glyph
// texture before Begin returns.

#include <cstdint>

#include "Modules/TextRendering/Public/TextLayoutTypes.h"
#include "Modules/TextRendering/TextMarkup.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

class Font;
class FontImpl;

// The most characters one layout takes: with the line end, 65,532 vertices fit 16-bit indices.
inline constexpr int32_t kMaxTextMeshCharacters = 16382;
// Materials a layout may index (the markup's material tag).
inline constexpr int32_t kMaxTextMeshMaterials = 8;

struct TextMeshSettings
{
    ColorRGBA32 color{255, 255, 255, 255};
    // 0: the font's own size.
    int32_t fontSize = 0;
    // Applied to sizes given in size tags.
    float scaleFactor = 1.0f;
    // A width above 0 wraps lines; a line whose bottom passes the height overflows.
    Vector2f box{0.0f, 0.0f};
    bool richText = true;
    uint32_t fontStyle = 0;
    float lineSpacing = 1.0f;
    TextLineAlignment alignment = TextLineAlignment::kLeft;
    // Tab stops, in spaces.
    int32_t tabSize = 4;
    // Round metrics and positions to multiples of 1 / pixelScale.
    bool pixelCorrect = true;
    float pixelScale = 1.0f;
    // A factor on the font size (the best-fit search's).
    float sizeScale = 1.0f;
    // Keep laying out lines below the box instead of cutting the text off there.
    bool generateOutOfBounds = false;
    // Align and measure lines by their glyph quads instead of advances and font metrics.
    bool alignByGeometry = false;
};

class TextMeshGenerator
{
public:
    TextMeshGenerator(const uint16_t* text, int32_t length, Font& font, const TextMeshSettings& settings,
                      dynamic_array<UIVertex>& output);
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Parses markup, makes the characters present and sizes the per-character arrays. True.
    bool Begin();
    // Lays the characters out; true when every line fitted and no word had to be broken. The font's
    // warning bits (1 a size, 2 a style given to a static font) are ORed into *errors (may be null).
    bool Generate(uint32_t* errors);
    // The laid-out text's rectangle; empty at the origin when no line was recorded.
    Rectf GetBounds() const;

    int32_t GetCharacterCount() const { return m_CharacterCount; }
    // The vertices written: the first GetVertexCount() of the output array.
    size_t GetVertexCount() const { return m_Cursor; }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const dynamic_array<Vector2f>& GetPositions() const { return m_Positions; }
    const dynamic_array<float>& GetWidths() const { return m_Widths; }
    const dynamic_array<float>& GetSizes() const { return m_Sizes; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }

private:
    float Snap(float v) const;
    float Scaled(float v, float size) const;
    float Ascent(float size) const;
    float Descent(float size) const;
    float Spacing(float size) const;
    int32_t PixelSize() const;

    bool ApplyFormats();
    bool InlineQuad(const TextFormatRecord& record);
    bool Glyph(uint16_t c, uint32_t* errors);
    void Space();
    bool Tab();
    bool LineEnd();
    bool Wrap();
    void AlignLine(int32_t first, int32_t last, int32_t end);
    bool NewLine(int32_t first, int32_t end, float& dy);
    void Shift(int32_t first, int32_t count, float dx, float dy);

    // Writes the next character's four vertices; a collapsed quad has all four at the pen.
    UIVertex* NextQuad();
    void CollapsedQuad();
    void AddQuadIndices(int32_t material);

    dynamic_array<uint16_t> m_Text;
    Font& m_Font;
    FontImpl& m_Impl;
    TextMeshSettings m_Settings;
    dynamic_array<UIVertex>& m_Output;

    dynamic_array<TextFormatRecord> m_Formats;
    size_t m_NextFormat = 0;
    dynamic_array<uint16_t> m_Indices[kMaxTextMeshMaterials];
    int32_t m_MaterialCount = 1;
    TextFormatStack m_Stack;
    int32_t m_CharacterCount = 0;
    int32_t m_Index = 0;
    int32_t m_PreviousCharacter = -1;
    Vector3f m_Pen{0.0f, 0.0f, 0.0f};
    int32_t m_LineStart = 0;
    int32_t m_WordStart = 0;
    int32_t m_LastContent = 0;
    float m_WordStartX = 0.0f;
    int32_t m_SpaceRun = 0;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WidestLine = 0.0f;
    float m_Top = 0.0f;
    float m_Bottom = 0.0f;
    float m_PreviousDescent = 0.0f;
    // Tab stop distance in pixels, at least 1.
    float m_TabPixels = 1.0f;
    bool m_Fits = true;
    dynamic_array<Vector2f> m_Positions;
    dynamic_array<float> m_Widths;
    dynamic_array<float> m_Sizes;
    dynamic_array<UILineInfo> m_Lines;
    // The next vertex to write, as an index into the output.
    size_t m_Cursor = 0;
};
