/*
 * Cuts named blocks out of a combined shader source and takes uniform names apart, by plain text
 * search rather than by preprocessing. ExtractDefineBlock finds the key, lets FindMatchingEndif
 * count the nesting through two ForwardFinders shared by all blocks of the call, and copies the
 * text in between. ParseStructParameterName uses ReadIndex for the number in brackets and
 * FormatError for its messages.
 */
#include "Runtime/GfxDevice/ShaderSourceText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace
{
constexpr std::string_view kEndif = "#endif";
// Also the start of "#ifdef" and "#ifndef", so one search finds all three openings; "#endif" does
// not contain it.
constexpr std::string_view kIf = "#if";
// "#endif" and the character after it (normally its line end).
constexpr size_t kEndifSkip = 7;

bool IsSpaceChar(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The next occurrence of a needle at or after a position, kept until the position passes it, so a
// scan that moves forward searches each stretch of text once.
class ForwardFinder
{
public:
    ForwardFinder(std::string_view text, std::string_view needle) : m_Text(text), m_Needle(needle) {}
    size_t At(size_t from)
    {
        // A remembered hit stays right for positions between m_From and the hit, and a remembered
        // npos for anything after m_From. Other positions need a new search.
        if (!m_Valid || (m_Found != std::string_view::npos && m_Found < from) || from < m_From)
        {
            m_Found = m_Text.find(m_Needle, from);
            m_From = from;
            m_Valid = true;
        }
        return m_Found;
    }

private:
    std::string_view m_Text;
    std::string_view m_Needle;
    size_t m_Found = std::string_view::npos;
    size_t m_From = 0;
    bool m_Valid = false;
};

// The "#endif" that closes a block whose body starts at `from`, or npos when none does.
size_t FindMatchingEndif(ForwardFinder& endifs, ForwardFinder& ifs, size_t from)
{
    // The caller is already inside one block, hence 1. Whichever token comes first counts: for
    // "#if a #endif #endif" the depth goes 2, 1, 0 and the last "#endif" is the answer.
    int depth = 1;
    size_t position = from;
    for (;;)
    {
        const size_t endif = endifs.At(position);
        if (endif == std::string_view::npos)
            return std::string_view::npos;
        const size_t nextIf = ifs.At(position);
        if (nextIf != std::string_view::npos && nextIf < endif)
        {
            ++depth;
            position = nextIf + 1;
            continue;
        }
        --depth;
        position = endif + 1;
        if (depth == 0)
            return endif;
    }
}

// atoi's reading of a number (leading whitespace, an optional sign, digits), false when the digits
// do not fit in int32. Digits are optional: no digits read as 0.
bool ReadIndex(std::string_view text, int& out)
{
    size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the next multiplication by 10 far inside 64 bits. The limit is
        // INT32_MAX + 1 so that "-2147483648" gets through; an unsigned "2147483648" also leaves
        // the loop and is refused by the range test below.
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = int(value);
    return true;
}

void FormatError(core::string& outError, const char* format, const char* name)
{
    // This call only measures. The buffer needs one more byte for the terminator, which the final
    // assign leaves out.
    const int length = std::snprintf(nullptr, 0, format, name);
    if (length < 0)
        return;
    core::string text;
    text.append(size_t(length) + 1, '\0');
    std::snprintf(&text[0], size_t(length) + 1, format, name);
    outError.assign(text.c_str(), size_t(length));
}
} // namespace

void ExtractDefineBlock(core::string& outBlock, const char* name, const core::string& source,
                        core::string* outRest)
{
    // The outputs are cleared before source is read, so neither may be the same object as source.
    outBlock.clear();
    if (outRest != nullptr)
        outRest->clear();
    const std::string_view text(source.data(), source.size());
    core::string keyText("#ifdef ");
    keyText.append(name != nullptr ? name : "");
    const std::string_view key(keyText.data(), keyText.size());

    ForwardFinder endifs(text, kEndif);
    ForwardFinder ifs(text, kIf);
    bool extracted = false;
    size_t lastEndif = 0;
    size_t searchFrom = 0;
    for (;;)
    {
        const size_t found = text.find(key, searchFrom);
        if (found == std::string_view::npos)
            break;
        const size_t body = found + key.size();
        // Without this test the key "#ifdef FOO" would also match "#ifdef FOO_BAR".
        if (body >= text.size() || !IsSpaceChar(text[body]))
        {
            searchFrom = body;
            continue;
        }
        const size_t endif = FindMatchingEndif(endifs, ifs, body);
        if (endif == std::string_view::npos)
            break;
        outBlock.append(text.data() + body, endif - body);
        if (outRest != nullptr)
        {
            // For key "#ifdef V" and the lines "a", "#ifdef V", "x", "#endif", "b", found is 2,
            // body 10 and endif 13: the block is "x" with a line end on either side, and the rest
            // is "a", its line end and "b".
            const size_t restStart = extracted ? lastEndif + kEndifSkip : 0;
            if (restStart < found)
                outRest->append(text.data() + restStart, found - restStart);
        }
        extracted = true;
        lastEndif = endif;
        searchFrom = endif + 1;
    }
    if (outRest == nullptr)
        return;
    if (!extracted)
    {
        outRest->assign(source.data(), source.size());
        return;
    }
    // When "#endif" ends the text, the skip lands one past the end, and the unsigned length below
    // would wrap without this test.
    if (lastEndif + kEndifSkip < text.size())
        outRest->append(text.data() + lastEndif + kEndifSkip, text.size() - lastEndif - kEndifSkip);
}

bool IsArrayParameterName(const char* name, size_t nameLength, int arraySize, bool* outEndsWithIndexZero)
{
    const bool endsWithIndexZero =
        name != nullptr && nameLength >= 4 && std::memcmp(name + nameLength - 3, "[0]", 3) == 0;
    if (outEndsWithIndexZero != nullptr)
        *outEndsWithIndexZero = endsWithIndexZero;
    return arraySize > 1 || endsWithIndexZero;
}

bool ParseStructParameterName(const char* name, core::string& outStructName, core::string& outMemberName,
                              int& outIndex, core::string& outError)
{
    if (name == nullptr)
        return false;
    const std::string_view text(name);
    const size_t close = text.find("].");
    if (close != std::string_view::npos)
    {
        if (text.find("].", close + 2) != std::string_view::npos)
        {
            FormatError(outError, "struct parameter '%s' has nested arrays", name);
            return true;
        }
        const size_t open = text.find('[');
        // Without a "[" before the "]." the index text is empty, which names no index.
        const std::string_view indexText = open != std::string_view::npos && open < close
                                               ? text.substr(open + 1, close - open - 1)
                                               : std::string_view();
        int index = 0;
        const bool fits = ReadIndex(indexText, index);
        if (fits)
            outIndex = index;
        // ReadIndex gives 0 both for "0" and for text without digits, so a 0 counts only when the
        // text is exactly "0". "[x].m" is therefore reported, with outIndex already set to 0.
        if (fits && (indexText == "0" || index != 0))
        {
            outStructName.assign(name, open);
            outMemberName.assign(name + close + 2, text.size() - close - 2);
        }
        else
            FormatError(outError, "array index of struct parameter '%s' cannot be recognized", name);
        return true;
    }
    const size_t array = text.find("Array.");
    if (array != std::string_view::npos)
    {
        // For "SArray.m" array is 1: the struct name is the first 6 characters and the member
        // starts at 7, past the dot.
        outStructName.assign(name, array + 5);
        outMemberName.assign(name + array + 6, text.size() - array - 6);
        outIndex = 0;
        return true;
    }
    return false;
}
