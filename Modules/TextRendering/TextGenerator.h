#pragma once
// TextGenerator: the native object behind the managed text generator. It lays a string out inside
// a rectangle with the layout generator, optionally searches the largest size that fits (best
// fit), places the block in the rectangle by anchor and pivot, flips it to y upward and keeps the
// result: vertices, characters and lines, and the extents of the rectangle used, all in pixels of
// the populate (units times the scale factor). Every Populate regenerates; deciding when one is
// needed is the managed wrapper's business.
//
// Threads: the main thread.

#include <cstdint>

#include "Modules/TextRendering/Public/TextLayoutTypes.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

class Font;

// Generation error bits.
enum TextGenerationError : uint32_t
{
    kTextGenerationNone = 0,
    kTextGenerationCustomSizeOnNonDynamicFont = 1,
    kTextGenerationCustomStyleOnNonDynamicFont = 2,
    kTextGenerationNoFont = 4,
};

// How text that passes its rectangle is treated on each axis (stored as 0 and 1).
enum class TextOverflow : int32_t
{
    kWrapOrTruncate = 0,
    kOverflow = 1,
};

struct TextGenerationParams
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    Font* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    // 0: the font's own size.
    int32_t fontSize = 0;
    // Pixels per unit of the rectangle; sizes and extents are multiplied by it.
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = true;
    bool bestFit = false;
    int32_t minSize = 10;
    int32_t maxSize = 40;
    TextOverflow verticalOverflow = TextOverflow::kWrapOrTruncate;
    TextOverflow horizontalOverflow = TextOverflow::kWrapOrTruncate;
    // With an overflow, report the text's own size as the extents on that axis.
    bool updateBounds = false;
    // 0 upper left, 1 upper centre ... 8 lower right.
    int32_t anchor = 0;
    Vector2f extents{0.0f, 0.0f};
    Vector2f pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextGenerator
{
public:
    TextGenerator();
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // Lays the text out and replaces the result; false (error bit 4) without a font, the previous
    // arrays then kept but the result marked invalid. *errors may be null.
    bool Populate(const TextGenerationParams& params, uint32_t* errors);

    bool IsValid() const { return m_Valid; }
    int32_t GetCharacterCount() const { return m_Valid ? int32_t(m_Characters.size()) : 0; }
    int32_t GetLineCount() const { return m_Valid ? int32_t(m_Lines.size()) : 0; }
    Rectf GetRectExtents() const { return Rectf{0.0f, 0.0f, m_Extents.x, m_Extents.y}; }

    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }

private:
    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<UICharInfo> m_Characters;
    dynamic_array<UILineInfo> m_Lines;
    bool m_Valid = false;
    Vector2f m_Extents{0.0f, 0.0f};
};

// Where a block of the rectangle rect, in a box of the extents, starts for the anchor and pivot:
// whole pixels, the pivot at the origin.
Vector2f ComputeAnchorOffset(const Vector2f& extents, const Rectf& rect, int32_t anchor,
                             const Vector2f& pivot);
