/*
 * Decides which characters an input field takes and where its word jumps land. Filter picks a rule
 * by number, and the rule answers with the character to insert, which the name rule may have
 * changed in case, or with 0 for a refusal. The name rule leans on the letter tests and case
 * conversions further down, whose ranges must agree with each other. Clean and the two word jumps
 * work on whole texts instead and share only the separator and character constants. Positions are
 * widened to 64 bits before arithmetic, so extreme indices cannot overflow.
 */
#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"

namespace RazezAraruz::UI::inputfieldchars
{
namespace
{
// No UTF-16 code unit is negative, so comparing an absent position with a character fails, even
// with the character 0.
constexpr std::int32_t kAbsent = -1;

// The code unit at i, or kAbsent outside the text.
std::int32_t At(UnitsView text, std::int64_t i)
{
    if (i < 0 || i >= static_cast<std::int64_t>(text.size()))
        return kAbsent;
    return text[static_cast<std::size_t>(i)];
}

bool Contains(UnitsView text, char16_t c)
{
    return text.find(c) != UnitsView::npos;
}

bool IsDigit(std::uint16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetterOrDigit(std::uint16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || IsDigit(c);
}

// Latin Extended-A pairs: upper even, lower odd, except the runs that pair odd with even.
bool OddUpperRun(char16_t c)
{
    return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
}

// The two excluded letters, 0x138 and 0x149, are lower-case and have no partner in this block.
// Counting them in would let the parity tests below give them a false one.
bool PairedExtendedA(char16_t c)
{
    return c >= 0x100 && c <= 0x17E && c != 0x138 && c != 0x149;
}

// For the text "-5" with the caret at 0, everything is refused, since it would land before the
// sign. If anchor 0 and focus 2 select that text, the sign is about to be replaced, so a digit or
// a new minus passes.
std::uint16_t FilterNumber(bool decimal, const FilterContext& context, std::uint16_t c)
{
    const UnitsView text = context.text;
    const bool startsWithMinus = !text.empty() && text[0] == u'-';
    const bool beforeMinus = context.index == 0 && startsWithMinus;
    const bool minusSelected = startsWithMinus && ((context.anchor == 0 && context.focus > 0) ||
                                                   (context.focus == 0 && context.anchor > 0));
    // False as soon as either end of the selection is at 0. A minus is then accepted even when the
    // index is not 0, as with anchor 0, focus 3 and index 3.
    const bool notAtStart = context.anchor != 0 && context.focus != 0;
    if (beforeMinus && !minusSelected)
        return 0;
    if (IsDigit(c))
        return c;
    if (c == kDecimalPoint && decimal && !Contains(text, kDecimalPoint))
        return c;
    if (c == u'-' && (context.index == 0 || !notAtStart))
        return c;
    return 0;
}

// The neighbour rules of a space or an apostrophe in a name.
std::uint16_t NameGap(const FilterContext& context, std::uint16_t c)
{
    // In "Ann Lee" a space is refused at index 4, because a space precedes it, and at index 3,
    // because one follows. At the end of the text only the preceding character matters.
    const std::int32_t before = At(context.text, static_cast<std::int64_t>(context.index) - 1);
    if (context.index > 0 && (before == u' ' || before == kApostrophe))
        return 0;
    if (context.index >= static_cast<std::int64_t>(context.text.size()))
        return c;
    const std::int32_t at = At(context.text, context.index);
    if (at == u' ' || at == kApostrophe)
        return 0;
    return c;
}

std::uint16_t FilterName(const FilterContext& context, std::uint16_t c)
{
    const auto unit = static_cast<char16_t>(c);
    if (IsLetter(unit))
    {
        const std::int32_t before = At(context.text, static_cast<std::int64_t>(context.index) - 1);
        // The first letter and a letter after a space are raised. After an apostrophe the typed
        // case stands, so "O'" takes both 'B' and 'b'.
        if (IsLower(unit) && (context.index == 0 || before == u' '))
            return ToUpper(unit);
        if (IsUpper(unit) && context.index > 0 && before != u' ' && before != kApostrophe)
            return ToLower(unit);
        return c;
    }
    if (c == u' ')
        return NameGap(context, c);
    // The search covers the whole text, so a second apostrophe is refused wherever it would go.
    if (c == kApostrophe)
        return Contains(context.text, kApostrophe) ? 0 : NameGap(context, c);
    return 0;
}

std::uint16_t FilterEmail(const FilterContext& context, std::uint16_t c)
{
    const UnitsView text = context.text;
    if (IsAsciiLetterOrDigit(c))
        return c;
    if (c == u'@' && !Contains(text, u'@'))
        return c;
    // The array comes from a string literal and so ends in a terminator, which the loop must pass
    // over.
    for (char16_t special : kEmailSpecialCharacters)
        if (special != 0 && special == c)
            return c;
    if (c == u'.')
    {
        if (text.empty())
            return c;
        const auto last = static_cast<std::int64_t>(text.size()) - 1;
        // Clamping makes an insertion at the end look at the last character: for "a." and index 2
        // both probes read position 1, find the dot and refuse. The text must not be empty here,
        // or last would be -1.
        auto clamp = [last](std::int64_t i) { return i < 0 ? 0 : (i > last ? last : i); };
        const std::int64_t index = context.index;
        if (At(text, clamp(index)) == u'.' || At(text, clamp(index + 1)) == u'.')
            return 0;
        return c;
    }
    return 0;
}
} // namespace

bool IsWordSeparator(char16_t c)
{
    for (std::size_t i = 0; i < kWordSeparatorCount; ++i)
        if (kWordSeparators[i] == c)
            return true;
    return false;
}

// Other characters, the carriage return included, stay in their order. The result is never longer
// than the input, so one reservation is enough.
Units Clean(const Units& value, bool singleLine)
{
    Units out;
    out.reserve(value.size());
    for (char16_t c : value)
    {
        if (c == kTerminator || (singleLine && (c == kLineBreak || c == kTab)))
            continue;
        out.push_back(c);
    }
    return out;
}

std::uint16_t Filter(std::int32_t filter, const FilterContext& context, std::uint16_t c)
{
    switch (filter)
    {
        // Filter 0 passes the character unchanged, without looking at the context.
        case 0:
            return c;
        case 1:
            return FilterNumber(false, context, c);
        case 2:
            return FilterNumber(true, context, c);
        case 3:
            return IsAsciiLetterOrDigit(c) ? c : 0;
        case 4:
            return FilterName(context, c);
        case 5:
            return FilterEmail(context, c);
        default:
            return 0;
    }
}

bool IsUpper(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return true;
    if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE) || c == 0x178)
        return true;
    // In the odd runs 0x139 is upper and 0x13A lower. Elsewhere 0x100 is upper and 0x101 lower.
    if (PairedExtendedA(c))
        return OddUpperRun(c) ? (c % 2) == 1 : (c % 2) == 0;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return true;
    return c >= 0x400 && c <= 0x42F;
}

bool IsLower(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return true;
    if (c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xDF && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF))
        return true;
    // These letters count as lower-case, but ToUpper has no partner for them and returns them
    // unchanged.
    if (c == 0x138 || c == 0x149 || c == 0x17F)
        return true;
    if (PairedExtendedA(c))
        return !IsUpper(c);
    if (c >= 0x3B1 && c <= 0x3C9)
        return true;
    return c >= 0x430 && c <= 0x45F;
}

bool IsLetter(char16_t c)
{
    return IsUpper(c) || IsLower(c);
}

char16_t ToUpper(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    if ((c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE))
        return static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (PairedExtendedA(c) && IsLower(c))
        return static_cast<char16_t>(c - 1);
    // Final sigma shares its capital with the ordinary sigma. The general offset below would give
    // 0x3A2, which IsUpper does not accept, so this test must come first.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}

char16_t ToLower(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    if ((c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE))
        return static_cast<char16_t>(c + 32);
    // Has to precede the pair rule, which would turn 0x178 into 0x179.
    if (c == 0x178)
        return 0xFF;
    if (PairedExtendedA(c) && IsUpper(c))
        return static_cast<char16_t>(c + 1);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 32);
    // This row lies 80 below its lower-case forms, not 32: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    return c;
}

std::int32_t PreviousWordStart(const Units& text, std::int32_t focus)
{
    // Starting two back skips a separator directly before the focus, so repeated jumps keep
    // moving. In "ab cd" focus 5 gives 3, and focus 3 then gives 0. A focus past the end starts
    // from the last character.
    const std::int64_t from = static_cast<std::int64_t>(focus) - 2;
    if (from < 0)
        return 0;
    const auto length = static_cast<std::int64_t>(text.size());
    for (std::int64_t i = from < length ? from : length - 1; i >= 0; --i)
        if (IsWordSeparator(text[static_cast<std::size_t>(i)]))
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

std::int32_t NextWordStart(const Units& text, std::int32_t focus)
{
    const auto length = static_cast<std::int64_t>(text.size());
    // The character at the focus itself is not examined. In "ab cd" focus 0 stops after the space
    // at 3, and focus 3 finds no separator and goes to the length, 5.
    std::int64_t from = static_cast<std::int64_t>(focus) + 1;
    if (from < 0)
        from = 0;
    for (std::int64_t i = from; i < length; ++i)
        if (IsWordSeparator(text[static_cast<std::size_t>(i)]))
            return static_cast<std::int32_t>(i + 1);
    return static_cast<std::int32_t>(length);
}
} // namespace RazezAraruz::UI::inputfieldchars
