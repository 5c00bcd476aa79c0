// TMP_TextBase's text input (see TextBase.h): every input form becomes m_CharCodes, UTF-32 codes
// ending at a 0. One walker serves every form; the forms differ in which escapes they read, whether
// surrogate pairs are combined and whether tags are read.

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/TextComponents/TextBaseQueries.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
constexpr char16_t kLineBreakTag[] = u"<BR>";
constexpr char16_t kOpenStyleTag[] = u"<STYLE=";
constexpr char16_t kCloseStyleTag[] = u"</STYLE>";
// The lengths leave out the closing 0 that each literal array carries, so "<STYLE=" counts 7. They
// are also used to step past a matched tag, so a changed literal needs its length changed with it.
constexpr std::int32_t kLineBreakLength = 4;
constexpr std::int32_t kOpenStyleLength = 7;
constexpr std::int32_t kCloseStyleLength = 8;
// Size of the first code array, used only when the component has none yet; after that
// WriteCodeGrowing enlarges the existing one.
constexpr std::int32_t kInitialCodes = 8;

// Selects which branches of Escape may run. With None, Convert does not call Escape at all and a
// backslash is written like any other character.
enum class Escapes
{
    None,
    Stored,  // the stored text: \U, \u always; \\, \n, \r, \t when escapes are parsed
    Builder, // a builder: all five, only when escapes are parsed
    Simple,  // character arrays: \n, \r, \t
};

// What one call of Convert may interpret. With stopAtZero a 0 in the source ends the walk; without
// it the 0 is written as a code, and CharacterCodeCount then stops there.
struct Rules
{
    Escapes escapes;
    bool surrogates;
    bool tags;
    bool stopAtZero;
};

// Widens a unit to 32 bits so that the same walk reads UTF-16 text and arrays of codes. A char16_t
// gives 0 to 0xFFFF, while a 32-bit unit can also be negative or larger, which is why callers
// check the range before narrowing.
template <class Unit>
std::int32_t UnitAt(const Unit* units, std::int32_t i)
{
    return static_cast<std::int32_t>(units[i]);
}

// The literal (upper case) at i, comparing the source upper-cased.
template <class Unit>
bool MatchesTag(const Unit* units, std::int32_t count, const char16_t* literal, std::int32_t length,
                std::int32_t i)
{
    // Checked first so that the loop stays inside the source: "<br" at the very end has 3 units
    // left, fewer than 4, and is rejected unread.
    if (count - i < length)
        return false;
    for (std::int32_t k = 0; k < length; ++k)
    {
        const std::int32_t c = UnitAt(units, i + k);
        // A code beyond 16 bits is compared as it is. Narrowing it would fold 0x1003C onto 0x3C,
        // and an unrelated character would match '<'.
        const std::int32_t upper =
            c >= 0 && c <= 0xFFFF ? TMP_TextTools::ToUpperByTable(static_cast<char16_t>(c)) : c;
        if (upper != static_cast<std::int32_t>(literal[k]))
            return false;
    }
    return true;
}

// The name hash from i (quotes skipped) up to the first '>', whose position goes to `end`; 0 there
// when the source ends first.
template <class Unit>
std::int32_t HashTagValue(const Unit* units, std::int32_t count, std::int32_t i, std::int32_t& end)
{
    // Unsigned, so a long name wraps round instead of overflowing a signed value. "AB" gives 65,
    // then 65 * 33 = 2145, and 2145 ^ 66 = 2083. Letter case is not folded here, so "Ab" gives
    // 2051.
    std::uint32_t hash = 0;
    for (; i < count; ++i)
    {
        const std::int32_t c = UnitAt(units, i);
        if (c == '"')
            continue;
        if (c == '>')
        {
            end = i;
            return static_cast<std::int32_t>(hash);
        }
        hash = (hash * 33u) ^ static_cast<std::uint32_t>(c);
    }
    // 0 can stand for "no closing bracket" because Tag starts the search after the 7 units of
    // "<STYLE=", so a real '>' lies at position 7 or later.
    end = 0;
    return static_cast<std::int32_t>(hash);
}

// Shifts in one hex digit at a time, most significant first: "0041" gives 0x41, which is 65. There
// is no bounds check, so the caller must know that all the digits lie inside the source. Eight
// digits fill the 32 bits exactly, so "FFFFFFFF" comes back as -1.
template <class Unit>
std::int32_t ParseHex(const Unit* units, std::int32_t first, std::int32_t digits)
{
    std::uint32_t value = 0;
    for (std::int32_t k = 0; k < digits; ++k)
    {
        const std::int32_t c = UnitAt(units, first + k);
        // A unit that does not fit 16 bits cannot be looked up as a digit and counts as 15.
        const std::int32_t digit =
            c >= 0 && c <= 0xFFFF ? TMP_TextTools::HexDigitValue(static_cast<char16_t>(c)) : 15;
        value = (value << 4) + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

// The \U and \u escapes' code: eight or four hex digits from `first`.
template <class Unit>
std::int32_t ParseHex8(const Unit* units, std::int32_t first)
{
    return ParseHex(units, first, 8);
}

template <class Unit>
std::int32_t ParseHex4(const Unit* units, std::int32_t first)
{
    return ParseHex(units, first, 4);
}

bool IsHighSurrogate(std::int32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(std::int32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

std::int32_t LengthOf(const scripting::Array* array)
{
    return static_cast<std::int32_t>(scripting::ArrayLength(array));
}

// The walk over one source into the component's codes.
class CodeWriter
{
public:
    CodeWriter(TMP_TextBase& text) : m_Text(text) {}

    template <class Unit>
    void Convert(const Unit* units, std::int32_t count, const Rules& rules);
    void Finish()
    {
        // A copy takes the increment, so m_Index still equals the number of codes written. The
        // closing 0 goes straight to WriteCode, past the limit in Write, because that limit keeps
        // a slot free for it.
        std::int32_t index = m_Index;
        m_Text.WriteCode(index, 0);
    }

private:
    void Write(std::int32_t code)
    {
        // Stops one short of the maximum so that Finish can still add the closing 0.
        if (m_Index >= kMaxCharacterCodes - 1)
        {
            // m_Full is set right after the first dropped code, so one conversion logs the warning
            // once, however much text is left.
            if (!m_Full)
                RazezAraruz::Debug::LogWarning(scripting::StringNew(
                    "The text has more character codes than a text keeps; the rest is dropped"));
            m_Full = true;
            return;
        }
        m_Text.WriteCode(m_Index, code);
    }

    // Plain units from i (none of the ones a rule may read: a backslash, '<', 0 or a surrogate)
    // copied straight into the codes while the array has room; the position of the first unit
    // left for the general walk.
    template <class Unit>
    std::int32_t WriteRun(const Unit* units, std::int32_t count, std::int32_t i);
    // Reads the escape whose backslash is at i and writes its code. Returns the position of the
    // last unit used, or -1 when it is not an escape under these rules and the backslash is
    // ordinary text.
    template <class Unit>
    std::int32_t Escape(const Unit* units, std::int32_t count, std::int32_t i, const Rules& rules);
    // A tag at i: the position of its last character, or -1 when it is not one.
    template <class Unit>
    std::int32_t Tag(const Unit* units, std::int32_t count, std::int32_t i, std::int32_t depth);
    // False when no style has this hash; Tag then leaves the tag in the text as characters.
    bool ExpandOpeningStyle(std::int32_t hash, std::int32_t depth);
    void ExpandClosingStyle(std::int32_t depth);
    void WriteStyleCodes(const std::int32_t* codes, std::int32_t length, std::int32_t depth);

    TMP_TextBase& m_Text;
    // The slot the next code goes to; WriteCode advances it through the reference it is given.
    std::int32_t m_Index = 0;
    // Set at the first dropped code. Convert and WriteStyleCodes both test it, so nested style
    // expansions end early too.
    bool m_Full = false;
};

// Fast path for ordinary text. It stops at a special unit even when the current rules ignore it;
// Convert then writes that unit itself and calls this again for the next one. With no array yet,
// or a full one, it copies nothing, and the general path creates or grows the storage.
template <class Unit>
std::int32_t CodeWriter::WriteRun(const Unit* units, std::int32_t count, std::int32_t i)
{
    scripting::Array* array = m_Text.m_CharCodes;
    if (array == nullptr)
        return i;
    const std::int32_t length = LengthOf(array);
    // The smaller of the array's room and the code limit, so this path needs neither growth nor
    // the overflow warning.
    const std::int32_t limit = length < kMaxCharacterCodes - 1 ? length : kMaxCharacterCodes - 1;
    std::int32_t* codes = scripting::ArrayData<std::int32_t>(array);
    std::int32_t index = m_Index;
    while (i < count && index < limit)
    {
        const std::int32_t c = UnitAt(units, i);
        if (c == '\\' || c == '<' || c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            break;
        codes[index++] = c;
        ++i;
    }
    // The loop counts in a local, so the position has to be stored back before Write is used
    // again.
    m_Index = index;
    return i;
}

// Needs a unit after the backslash, which Convert checks before calling. Each branch also makes
// sure its whole escape lies inside the source; a cut-off one falls through to -1 and stays text.
template <class Unit>
std::int32_t CodeWriter::Escape(const Unit* units, std::int32_t count, std::int32_t i, const Rules& rules)
{
    const std::int32_t next = UnitAt(units, i + 1);
    const bool parse = m_Text.m_ParseEscapes;
    if (rules.escapes == Escapes::Simple)
    {
        const std::int32_t code = next == 't' ? 9 : next == 'r' ? 13 : next == 'n' ? 10 : -1;
        if (code < 0)
            return -1;
        Write(code);
        return i + 1;
    }
    if (rules.escapes == Escapes::Builder && !parse)
        return -1;
    if (next == 'U' && i + 9 < count)
    {
        Write(ParseHex8(units, i + 2));
        return i + 9;
    }
    // Writes one backslash and then the next unit uninterpreted. It must come before the test for
    // n, r and t: a doubled backslash followed by n gives a backslash and an n, not a line break.
    if (next == '\\' && parse && i + 2 < count)
    {
        Write(UnitAt(units, i));
        Write(UnitAt(units, i + 2));
        return i + 2;
    }
    if ((next == 'n' || next == 'r' || next == 't') && parse)
    {
        Write(next == 'n' ? 10 : next == 'r' ? 13 : 9);
        return i + 1;
    }
    if (next == 'u' && i + 5 < count)
    {
        Write(ParseHex4(units, i + 2));
        return i + 5;
    }
    return -1;
}

template <class Unit>
std::int32_t CodeWriter::Tag(const Unit* units, std::int32_t count, std::int32_t i, std::int32_t depth)
{
    // Tested before the depth limit, so a line break still works inside the deepest style, where
    // style tags are no longer expanded.
    if (MatchesTag(units, count, kLineBreakTag, kLineBreakLength, i))
    {
        Write(10);
        return i + kLineBreakLength - 1;
    }
    if (depth >= kMaxStyleDepth)
        return -1; // deeper style tags stay characters
    if (MatchesTag(units, count, kOpenStyleTag, kOpenStyleLength, i))
    {
        std::int32_t end = 0;
        const std::int32_t hash = HashTagValue(units, count, i + kOpenStyleLength, end);
        // For "<style=H1>" at position 0 the name starts at 7 and end becomes 9, which is the
        // position returned. A missing '>' or an unknown style yields -1, and the '<' is written
        // as text.
        if (end == 0 || !ExpandOpeningStyle(hash, depth + 1))
            return -1;
        return end;
    }
    if (MatchesTag(units, count, kCloseStyleTag, kCloseStyleLength, i))
    {
        // The closing tag counts as read whether or not a style is found for it, so it does not
        // show up in the text.
        ExpandClosingStyle(depth + 1);
        return i + kCloseStyleLength - 1;
    }
    return -1;
}

bool CodeWriter::ExpandOpeningStyle(std::int32_t hash, std::int32_t depth)
{
    const auto find = StyleQueries().find;
    TMP_StyleCodes style{};
    if (find == nullptr || !find(hash, &style))
        return false;
    // Pushed before the opening codes are written, so that a closing style tag among those codes
    // already finds this style on top.
    m_Text.m_StyleStack.Add(style.hashCode);
    WriteStyleCodes(style.opening, style.openingLength, depth);
    return true;
}

// The closing tag carries no name, so the style is the one on top of the stack. It is read and
// removed before its closing codes are written; a further closing tag inside them therefore
// belongs to the style around it.
void CodeWriter::ExpandClosingStyle(std::int32_t depth)
{
    const std::int32_t hash = m_Text.m_StyleStack.Top();
    m_Text.m_StyleStack.Remove();
    const auto find = StyleQueries().find;
    TMP_StyleCodes style{};
    if (find == nullptr || !find(hash, &style))
        return;
    WriteStyleCodes(style.closing, style.closingLength, depth);
}

// Copies a style's codes and expands the tags among them through Tag, which comes back here with a
// greater depth. That depth is what ends the recursion when a style contains itself. Backslashes
// get no special reading here.
void CodeWriter::WriteStyleCodes(const std::int32_t* codes, std::int32_t length, std::int32_t depth)
{
    if (codes == nullptr)
        return;
    for (std::int32_t j = 0; j < length && !m_Full; ++j)
    {
        if (codes[j] == '<')
        {
            const std::int32_t last = Tag(codes, length, j, depth);
            if (last >= 0)
            {
                j = last;
                continue;
            }
        }
        Write(codes[j]);
    }
}

// Each round copies a plain run and then handles the one unit that stopped it. Escape and Tag
// return the last position they used, and the loop's ++i moves past it; when they return -1 the
// unit falls through to the final Write.
template <class Unit>
void CodeWriter::Convert(const Unit* units, std::int32_t count, const Rules& rules)
{
    for (std::int32_t i = 0; i < count && !m_Full; ++i)
    {
        i = WriteRun(units, count, i);
        if (i >= count)
            break;
        const std::int32_t c = UnitAt(units, i);
        if (c == 0 && rules.stopAtZero)
            break;
        // A backslash in the last position has nothing to escape and is written as a character.
        if (c == '\\' && rules.escapes != Escapes::None && i + 1 < count)
        {
            const std::int32_t last = Escape(units, count, i, rules);
            if (last >= 0)
            {
                i = last;
                continue;
            }
        }
        if (rules.surrogates && IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(UnitAt(units, i + 1)))
        {
            // Joins a pair into one code: D83D DE00 gives 0x3D << 10 = 0xF400, plus 0x200, plus
            // 0x10000, which is 0x1F600. A surrogate without its partner does not get here and is
            // written unchanged.
            Write(((c - 0xD800) << 10) + (UnitAt(units, i + 1) - 0xDC00) + 0x10000);
            i += 1;
            continue;
        }
        if (c == '<' && rules.tags)
        {
            const std::int32_t last = Tag(units, count, i, 0);
            if (last >= 0)
            {
                i = last;
                continue;
            }
        }
        Write(c);
    }
}

// The source range start .. start + length - 1 inside the array, or false.
bool RangeInside(const scripting::Array* array, std::int32_t start, std::int32_t length)
{
    // Subtracting on the right avoids start + length, which could overflow. With 10 units, start 8
    // and length 3, the test is 8 <= 7 and fails.
    return start >= 0 && length > 0 && start <= LengthOf(array) - length;
}

void LogBadRange()
{
    RazezAraruz::Debug::LogError(scripting::StringNew("The character range lies outside the array"));
}
} // namespace

// Stores a code at index, creating or enlarging the array first, and moves the caller's index on.
// The data pointer is fetched only after that step, because a larger array means different
// storage.
void TMP_TextBase::WriteCodeGrowing(std::int32_t& index, std::int32_t code)
{
    if (m_CharCodes == nullptr)
        m_CharCodes = scripting::collections::NewStorage(
            scripting::collections::ElementClassOf<std::int32_t>(), kInitialCodes);
    if (index >= LengthOf(m_CharCodes))
        TMP_ArrayGrowth::GrowByOne<std::int32_t>(m_CharCodes);
    scripting::ArrayData<std::int32_t>(m_CharCodes)[index] = code;
    index += 1;
}

// The array can be longer than the text, with codes of an earlier, longer text behind the closing
// 0, so the count ends at the first 0. The length bound covers an array that holds none.
std::int32_t TMP_TextBase::CharacterCodeCount()
{
    const std::int32_t length = LengthOf(m_CharCodes);
    const std::int32_t* codes = scripting::ArrayData<std::int32_t>(m_CharCodes);
    std::int32_t n = 0;
    while (n < length && codes[n] != 0)
        ++n;
    return n;
}

// Brings m_CharCodes up to date with the current input source, then sizes the text arrays from it.
// The sizing runs for every source, including the one whose codes already exist.
void TMP_TextBase::ConvertInput()
{
    m_ParseRequired = false;
    switch (static_cast<TextInputSource>(m_InputSource))
    {
        case TextInputSource::StoredText:
        case TextInputSource::TextProperty:
            StringToCodes(m_Text);
            break;
        case TextInputSource::FormattedText:
            FormatBufferToCodes();
            break;
        // The setters that choose this source have filled m_CharCodes themselves, so there is
        // nothing left to convert.
        case TextInputSource::CharacterCodes:
            break;
    }
    SizeTextArrays(m_CharCodes);
}

void TMP_TextBase::StringToCodes(scripting::String* text)
{
    // With a null string nothing but Finish runs, which leaves a lone 0: the text becomes empty
    // rather than keeping its old codes.
    CodeWriter writer(*this);
    if (text != nullptr)
    {
        m_StyleStack.ResetTo(0);
        // The current source decides, not the caller, so m_InputSource has to be set before this
        // call. Only stored text has its escapes read.
        const Escapes escapes = m_InputSource == static_cast<std::int32_t>(TextInputSource::StoredText)
                                    ? Escapes::Stored
                                    : Escapes::None;
        writer.Convert(scripting::StringChars(text), scripting::StringLength(text),
                       Rules{escapes, true, m_RichText, false});
    }
    writer.Finish();
}

void TMP_TextBase::BuilderToCodes(scripting::StringBuilder* builder)
{
    CodeWriter writer(*this);
    if (builder != nullptr)
    {
        m_StyleStack.Clear();
        // Takes the smaller of the builder's length and its character array's size, so the walk
        // cannot leave the array; a negative length counts as 0 below.
        const std::int32_t count = builder->m_Length < LengthOf(builder->m_ChunkChars)
                                       ? builder->m_Length
                                       : LengthOf(builder->m_ChunkChars);
        writer.Convert(scripting::ArrayData<char16_t>(builder->m_ChunkChars), count < 0 ? 0 : count,
                       Rules{Escapes::Builder, true, true, false});
    }
    writer.Finish();
}

void TMP_TextBase::FormatBufferToCodes()
{
    // An empty result clears the text.
    CodeWriter writer(*this);
    m_StyleStack.Clear();
    const std::int32_t available = LengthOf(m_FormatBuffer);
    // The recorded length is held to the size of the buffer, and the walk also ends at the closing
    // 0 SetFormattedText puts there.
    const std::int32_t count = m_FormatLength < available ? m_FormatLength : available;
    if (count > 0)
        writer.Convert(scripting::ArrayData<char16_t>(m_FormatBuffer), count,
                       Rules{Escapes::None, true, true, true});
    writer.Finish();
}

void TMP_TextBase::SetTextDirect(scripting::String* text)
{
    // Set first because StringToCodes looks at it: with this source, backslashes in the string
    // stay characters. It also keeps a later ConvertInput from replacing these codes with the
    // stored text.
    m_InputSource = static_cast<std::int32_t>(TextInputSource::CharacterCodes);
    StringToCodes(text);
    MarkChanged(true, true, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::SetTextFromBuilder(scripting::StringBuilder* builder)
{
    m_InputSource = static_cast<std::int32_t>(TextInputSource::CharacterCodes);
    BuilderToCodes(builder);
    MarkChanged(true, true, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

namespace
{
// Common end of the array setters. The codes are written at once, without keeping the source
// array, and the component is then marked for a new layout.
template <class Unit>
void SetUnits(TMP_TextBase& text, const Unit* units, std::int32_t count)
{
    CodeWriter writer(text);
    text.m_StyleStack.Clear();
    // A backslash escapes only inside the range: its last position has no following character.
    writer.Convert(units, count, Rules{Escapes::Simple, false, true, false});
    writer.Finish();
    // The next ConvertInput finds the CharacterCodes source, so it converts nothing and only sizes
    // the arrays for the new codes.
    text.m_ParseRequired = true;
    text.m_InputSource = static_cast<std::int32_t>(TextInputSource::CharacterCodes);
    text.m_PropertiesChanged = true;
    text.m_LayoutInputDirty = true;
    text.MarkVerticesDirty();
    text.MarkLayoutDirty();
}
} // namespace

void TMP_TextBase::SetCharacters(scripting::Array* chars)
{
    // An empty array leaves the current text in place; it does not clear it.
    if (LengthOf(chars) == 0)
        return;
    SetUnits(*this, scripting::ArrayData<char16_t>(chars), LengthOf(chars));
}

namespace
{
// Nothing for an empty array or range; an error for a range outside the array.
template <class Unit>
void SetRange(TMP_TextBase& text, scripting::Array* units, std::int32_t start, std::int32_t length)
{
    // A zero length must return here, because RangeInside rejects it and it would be logged as an
    // error.
    if (LengthOf(units) == 0 || length == 0)
        return;
    if (!RangeInside(units, start, length))
        return LogBadRange();
    // The pointer is moved to the start of the range, so positions in the walk count from there
    // and units before or after the range are not read.
    SetUnits(text, scripting::ArrayData<Unit>(units) + start, length);
}
} // namespace

void TMP_TextBase::SetCharacters(scripting::Array* chars, std::int32_t start, std::int32_t length)
{
    SetRange<char16_t>(*this, chars, start, length);
}

void TMP_TextBase::SetCharacterCodes(scripting::Array* codes, std::int32_t start, std::int32_t length)
{
    SetRange<std::int32_t>(*this, codes, start, length);
}

namespace
{
// Writes into the formatted text buffer, keeping its last slot for the closing 0.
class FormatWriter
{
public:
    FormatWriter(char16_t* buffer, std::int32_t capacity) : m_Buffer(buffer), m_Capacity(capacity) {}

    void Put(char16_t c)
    {
        // Characters beyond the capacity are dropped silently. m_Length therefore stays at most
        // capacity - 1, which keeps the write in Terminate inside the buffer.
        if (m_Length < m_Capacity - 1)
            m_Buffer[m_Length++] = c;
    }
    std::int32_t Length() const { return m_Length; }
    void Terminate()
    {
        if (m_Capacity > 0)
            m_Buffer[m_Length] = 0;
    }

    // Digits most significant first; zero writes "0".
    void AppendInteger(std::int64_t n)
    {
        // The 64-bit parameter lets the smallest 32-bit integer, -2147483648, be negated without
        // overflow.
        if (n < 0)
        {
            Put(u'-');
            n = -n;
        }
        char16_t digits[24];
        std::int32_t count = 0;
        // Digits come out last first, 120 as 0, 2, 1, and the loop below puts them in reverse.
        // Testing at the end makes 0 produce one digit.
        do
        {
            digits[count++] = static_cast<char16_t>(u'0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (count > 0)
            Put(digits[--count]);
    }

    // Writes the sign, adds the rounding offset for this number of decimals, and from there on
    // only cuts off. The sign goes first so that the offset raises the magnitude of negative
    // values too.
    void AppendFloat(float value, std::int32_t decimals)
    {
        if (value < 0.0f)
        {
            Put(u'-');
            value = -value;
        }
        value += TMP_TextBase::m_RoundingOffsets[decimals < 9 ? (decimals < 0 ? 0 : decimals) : 9];
        const float whole = std::trunc(value);
        // Beyond the integer range (and NaN) the integer part is the conversion's sentinel.
        AppendInteger(TruncateToInt32(value));
        if (decimals <= 0)
            return;
        Put(u'.');
        // Subtracting infinity from itself would give NaN, so a value that is not finite gets
        // zeros as its decimals.
        float fraction = std::isfinite(value) ? value - whole : 0.0f;
        // Each round moves one decimal in front of the point and removes it: 0.25 becomes 2.5,
        // writes 2, leaves 0.5, then writes 5. The clamp keeps the output a digit if float error
        // pushes the value outside 0 to 9.
        for (std::int32_t k = 0; k < decimals; ++k)
        {
            fraction *= 10.0f;
            std::int32_t digit = TruncateToInt32(fraction);
            digit = digit < 0 ? 0 : (digit > 9 ? 9 : digit);
            Put(static_cast<char16_t>(u'0' + digit));
            fraction -= static_cast<float>(digit);
        }
    }

private:
    char16_t* m_Buffer;
    std::int32_t m_Capacity;
    std::int32_t m_Length = 0;
};
} // namespace

// Fills the format buffer now and leaves the codes to ConvertInput, which reads the buffer because
// of the FormattedText source. Plain characters are copied; "{0}" to "{2}" insert the matching
// argument.
void TMP_TextBase::SetFormattedText(scripting::String* format, float a0, float a1, float a2)
{
    // The buffer is kept between calls and replaced only when it is missing room for the fixed
    // capacity the writer is given.
    if (LengthOf(m_FormatBuffer) < kFormatBufferLength)
        m_FormatBuffer = scripting::collections::NewStorage(
            scripting::collections::ElementClassOf<char16_t>(), kFormatBufferLength);
    FormatWriter out(scripting::ArrayData<char16_t>(m_FormatBuffer), kFormatBufferLength);
    const char16_t* f = scripting::StringChars(format);
    const std::int32_t n = scripting::StringLength(format);
    std::int32_t decimals = 0;
    for (std::int32_t k = 0; k < n;)
    {
        const char16_t c = f[k];
        // "{0:2}" has its colon two places after the brace and takes 5 characters, with the number
        // of decimals as the fourth; "{0}" takes 3.
        const bool withCount = c == u'{' && k + 2 < n && f[k + 2] == u':';
        const std::int32_t placeholder = withCount ? 5 : 3;
        // A placeholder cut off by the end of the format is copied as text.
        if (c != u'{' || k + placeholder > n)
        {
            out.Put(c);
            k += 1;
            continue;
        }
        if (withCount)
        {
            const char16_t digit = f[k + 3];
            decimals = digit >= u'0' && digit <= u'9' ? digit - u'0' : 0;
        }
        switch (f[k + 1])
        {
            case u'0':
                out.AppendFloat(a0, decimals);
                break;
            case u'1':
                out.AppendFloat(a1, decimals);
                break;
            case u'2':
                out.AppendFloat(a2, decimals);
                break;
            // An index other than 0, 1 or 2 writes nothing, but the placeholder is still skipped,
            // so "{7}" disappears from the text.
            default:
                break;
        }
        k += placeholder;
    }
    out.Terminate();
    m_InputSource = static_cast<std::int32_t>(TextInputSource::FormattedText);
    // The closing 0 is not part of this length.
    m_FormatLength = out.Length();
    m_ParseRequired = true;
    m_PropertiesChanged = true;
    m_LayoutInputDirty = true;
    MarkVerticesDirty();
    MarkLayoutDirty();
}
} // namespace TextMesh
