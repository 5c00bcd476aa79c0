#pragma once
// Rich-text markup: the tags "b", "i", "color", "size", "material" and "quad" of a UTF-16 text as
// format records (one per tag, two for a quad: the quad and its implicit end), the check that they
// nest, and the stack of formats in force while a text is laid out. The text itself keeps its tags;
// the layout gives their characters no room.
//
// Threads: any; a stack belongs to one layout.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/DynamicArray.h"

enum TextFormatFlags : int32_t
{
    kTextFormatBold = 0x1,
    kTextFormatItalic = 0x2,
    kTextFormatColor = 0x4,
    kTextFormatSize = 0x8,
    kTextFormatMaterial = 0x10,
    kTextFormatQuad = 0x20,
    kTextFormatClosing = 0x8000,
};

struct TextFormatRecord
{
    int32_t start = 0;  // index of the tag's '<'
    int32_t length = 0; // code units the tag covers (0 for the end of a quad)
    int32_t reserved = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    int32_t flags = 0;
};

// Fills records with the tags of text (cleared first); none at all when they do not nest.
void ParseMarkup(const uint16_t* text, int32_t length, dynamic_array<TextFormatRecord>& records);
// Whether every closing record closes the most recent open one and nothing stays open.
bool CheckNesting(const dynamic_array<TextFormatRecord>& records);

struct TextFormat
{
    int32_t style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

// The formats in force: never empty, its first entry the layout's own.
class TextFormatStack
{
public:
    TextFormatStack(ColorRGBA32 color, int32_t size, int32_t style);

    // A closing record pops the top (never the first entry); any other pushes a changed copy.
    void Apply(const TextFormatRecord& record);
    const TextFormat& Top() const { return m_Formats.back(); }
    size_t Depth() const { return m_Formats.size(); }

private:
    dynamic_array<TextFormat> m_Formats;
};
