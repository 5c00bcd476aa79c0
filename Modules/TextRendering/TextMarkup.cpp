/*
 * Turns rich-text tags into format records and applies those records to a stack of formats.
 * ParseMarkup scans for '<', has the name looked up in one table and the value read, and appends a
 * record; a '<' that starts no complete tag is passed over as plain text. CheckNesting then
 * accepts or rejects the whole list. TextFormatStack::Apply relies on that check, since it pops on
 * a closing record without comparing what it closes.
 */
#include "Modules/TextRendering/TextMarkup.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The order is fixed: the positions are the case labels in ParseMarkup and ParseQuadAttributes,
// and the first six also index kFlags. Names from position 6 on have a meaning only as attributes
// of a quad.
const char* const kNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int32_t kNameCount = 10;
constexpr int32_t kQuadName = 5;

// Lowers ASCII capitals only, which is enough because the table's names are lower case: "<B>"
// matches "b".
char Folded(uint16_t unit)
{
    char c = char(unit & 0xFF);
    if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
    return c;
}

// Whether name matches at index, followed by one of the allowed code units; on a match the index is
// moved past the name.
bool MatchName(const uint16_t* text, int32_t length, int32_t& index, const char* name, bool allowEquals,
               bool allowSpace, bool allowClose)
{
    int32_t i = index;
    for (const char* n = name; *n != '\0'; ++n, ++i)
    {
        if (i >= length || Folded(text[i]) != *n)
            return false;
    }
    // A name that ends the text has no delimiter after it and is no match.
    if (i >= length)
        return false;
    // The delimiter test keeps a short name from matching the start of a longer word: in "<bold>"
    // the unit after "b" is 'o', so it is no tag.
    const uint16_t next = text[i];
    if ((allowEquals && next == '=') || (allowSpace && next == ' ') || (allowClose && next == '>'))
    {
        index = i;
        return true;
    }
    return false;
}

// The tag at p: its table index (-1 when none), whether it closes, and the index after its name.
int32_t ParseTagName(const uint16_t* text, int32_t length, int32_t p, bool& closing, int32_t& index)
{
    // Reads text[p] unchecked, so p must lie below length.
    if (text[p] != '<' || p + 1 >= length)
        return -1;
    closing = text[p + 1] == '/';
    const int32_t nameStart = p + 1 + (closing ? 1 : 0);
    for (int32_t t = 0; t < kNameCount; ++t)
    {
        int32_t i = nameStart;
        // A closing tag may not carry '=', and a space after the name is accepted for a quad
        // alone, whose attributes follow it.
        if (MatchName(text, length, i, kNames[t], !closing, t == kQuadName, true))
        {
            index = i;
            return t;
        }
    }
    return -1;
}

// Expects index on the '=' and leaves it on the '>', on a space if that ends the value, or at
// length when the text runs out. Without an '=' the value is empty and index stays put.
core::string ParseTagValue(const uint16_t* text, int32_t length, int32_t& index, bool stopAtSpace)
{
    core::string value;
    if (index >= length || text[index] != '=')
        return value;
    ++index;
    if (index < length && text[index] == '>')
        return value;
    while (index < length && text[index] != '>' && !(stopAtSpace && text[index] == ' '))
    {
        value.push_back(char(text[index] & 0xFF));
        ++index;
    }
    // Strips one pair of equal quotes around at least one character: 'red' in quotes becomes red,
    // while two quotes alone stay as they are.
    if (value.size() >= 3 && value[0] == value[value.size() - 1] && (value[0] == '\'' || value[0] == '"'))
        value = core::string(value.c_str() + 1, value.size() - 2);
    return value;
}

// A value that does not parse as a colour gives opaque white, so the tag still counts for nesting.
ColorRGBA32 ParseColorValue(const core::string& value)
{
    ColorRGBA32 color;
    if (!ParseHtmlColor(value, color))
        color = ColorRGBA32(255, 255, 255, 255);
    return color;
}

// Leaves the field as it was when no number can be read. The scan also accepts "inf" and "nan",
// which is why ParseQuadAttributes tests for finite values at its end.
void ScanFloat(const core::string& value, float& field)
{
    float scanned = 0.0f;
    if (std::sscanf(value.c_str(), "%f", &scanned) == 1)
        field = scanned;
}

// The table's name at the index followed directly by '=': its entry, the index moved onto the '=';
// -1 (the index unchanged) without one.
int32_t ParseAttributeName(const uint16_t* text, int32_t length, int32_t& index)
{
    for (int32_t t = 0; t < kNameCount; ++t)
    {
        int32_t i = index;
        if (MatchName(text, length, i, kNames[t], true, false, false))
        {
            index = i;
            return t;
        }
    }
    return -1;
}

// Reads attributes in any order up to the '>' and leaves index there, or at length if there is
// none. Each turn of the loop moves index forward, either past a '=' or by one unit, so it ends on
// any input.
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& index, TextFormatRecord& record)
{
    while (index < length && text[index] != '>')
    {
        const int32_t attribute = ParseAttributeName(text, length, index);
        switch (attribute)
        {
            case 2:
                // Attribute bits join the quad's own flag, so one quad record can set colour, size
                // and material at once.
                record.flags |= kTextFormatColor;
                record.color = ParseColorValue(ParseTagValue(text, length, index, true));
                break;
            case 3:
                record.flags |= kTextFormatSize;
                record.size = StringToInt(ParseTagValue(text, length, index, true));
                if (record.size < 0)
                    record.size = 0;
                break;
            case 4:
                record.flags |= kTextFormatMaterial;
                record.material = StringToInt(ParseTagValue(text, length, index, true));
                break;
            case 6:
                ScanFloat(ParseTagValue(text, length, index, true), record.x);
                break;
            case 7:
                ScanFloat(ParseTagValue(text, length, index, true), record.y);
                break;
            case 8:
                ScanFloat(ParseTagValue(text, length, index, true), record.width);
                break;
            case 9:
                ScanFloat(ParseTagValue(text, length, index, true), record.height);
                break;
            default:
                // Spaces, unknown names and their values are skipped one unit at a time until a
                // known name followed by '=' appears.
                ++index;
                break;
        }
    }
    // A rectangle that could not be drawn from keeps the whole texture.
    if (record.height == 0.0f || !std::isfinite(record.x) || !std::isfinite(record.y) ||
        !std::isfinite(record.width) || !std::isfinite(record.height))
    {
        // All four are reset together, so a bad value in one field never mixes with good ones in
        // the others.
        record.x = 0.0f;
        record.y = 0.0f;
        record.width = 1.0f;
        record.height = 1.0f;
    }
}
} // namespace

void ParseMarkup(const uint16_t* text, int32_t length, dynamic_array<TextFormatRecord>& records)
{
    records.clear();
    if (text == nullptr || length <= 0)
        return;
    // Parallel to the first six entries of kNames.
    const int32_t kFlags[] = {kTextFormatBold, kTextFormatItalic,   kTextFormatColor,
                              kTextFormatSize, kTextFormatMaterial, kTextFormatQuad};
    int32_t p = 0;
    while (p < length)
    {
        bool closing = false;
        int32_t index = p;
        const int32_t t = ParseTagName(text, length, p, closing, index);
        if (t < 0)
        {
            ++p;
            continue;
        }
        TextFormatRecord record;
        // An attribute name used as a tag, such as "<x>", gets the closing bit with no format bit.
        // No open record can match that, so the nesting check then discards all records.
        record.flags = t <= kQuadName ? kFlags[t] : kTextFormatClosing;
        if (closing)
            record.flags |= kTextFormatClosing;
        else
        {
            switch (t)
            {
                case 2:
                    record.color = ParseColorValue(ParseTagValue(text, length, index, false));
                    break;
                case 3:
                    record.size = StringToInt(ParseTagValue(text, length, index, false));
                    if (record.size < 0)
                        record.size = 0;
                    break;
                case 4:
                    record.material = StringToInt(ParseTagValue(text, length, index, false));
                    break;
                case kQuadName:
                    ParseQuadAttributes(text, length, index, record);
                    break;
                default:
                    break;
            }
        }
        // A value or attribute list that runs to the end of the text never closes the tag: its text is
        // plain text, and no record reaches past the end.
        if (index >= length)
        {
            ++p;
            continue;
        }
        record.start = p;
        // The length includes both ends: for "<b>" at 10, index is 12, the length 3, and the scan
        // resumes at 13.
        record.length = index - p + 1;
        records.push_back(record);
        // A quad has no content, so its end is added at once. It copies the flags, attribute bits
        // included, because CheckNesting compares them whole. A written "</quad>" therefore finds
        // no open partner and fails the check.
        if (t == kQuadName && !closing)
        {
            TextFormatRecord end = record;
            end.flags |= kTextFormatClosing;
            end.length = 0;
            records.push_back(end);
        }
        p = index + 1;
    }
    // All or nothing: one tag left open empties the list, well-formed pairs included.
    if (!CheckNesting(records))
        records.clear();
}

// Keeps the flags of the open records as a stack. For "<b><i></b>" it holds bold and italic when
// the bold end arrives; the top is italic, so the result is false.
bool CheckNesting(const dynamic_array<TextFormatRecord>& records)
{
    dynamic_array<int32_t> open(kMemTempAlloc);
    for (const TextFormatRecord& record : records)
    {
        if ((record.flags & kTextFormatClosing) == 0)
        {
            open.push_back(record.flags);
            continue;
        }
        if (open.empty() || (record.flags & ~kTextFormatClosing) != open.back())
            return false;
        open.pop_back();
    }
    return open.empty();
}

// The first entry holds the layout's own colour, size and style and is what Top returns outside
// all tags.
TextFormatStack::TextFormatStack(ColorRGBA32 color, int32_t size, int32_t style) : m_Formats(kMemDynamicArray)
{
    TextFormat first;
    first.style = style;
    first.color = color;
    first.size = size;
    m_Formats.push_back(first);
}

void TextFormatStack::Apply(const TextFormatRecord& record)
{
    if ((record.flags & kTextFormatClosing) != 0)
    {
        // Keeping the first entry means Top always has something to return, even for a list that
        // was never checked.
        if (m_Formats.size() > 1)
            m_Formats.pop_back();
        return;
    }
    // Starts from the format in force, so nested tags add up, and one pop restores everything the
    // tag changed.
    TextFormat next = m_Formats.back();
    // Style bits are only added: italic inside bold gives 1 | 2 = 3.
    if ((record.flags & kTextFormatBold) != 0)
        next.style |= 1;
    if ((record.flags & kTextFormatItalic) != 0)
        next.style |= 2;
    if ((record.flags & kTextFormatColor) != 0)
        next.color = record.color;
    if ((record.flags & kTextFormatSize) != 0)
        next.size = record.size;
    if ((record.flags & kTextFormatMaterial) != 0)
        next.material = record.material;
    // The rectangle is taken from quad records only; others carry the default one, which would
    // overwrite what is in force.
    if ((record.flags & kTextFormatQuad) != 0)
    {
        next.x = record.x;
        next.y = record.y;
        next.width = record.width;
        next.height = record.height;
    }
    m_Formats.push_back(next);
}
