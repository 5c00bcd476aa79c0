#pragma once
// The input field's character rules over plain UTF-16 text: the cleaning of a set text, the
// character filters and the word jumps. No managed objects, so the field and the
// fuzzer share them.
//
// Threads: any; no state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace RazezAraruz::UI::inputfieldchars
{
using Units = std::u16string;
using UnitsView = std::u16string_view;

// The strings a set text loses: the terminator everywhere, the line break and the tab in single-line
// mode (removed in that order).
inline constexpr char16_t kTerminator = u'\0';
inline constexpr char16_t kLineBreak = u'\n';
inline constexpr char16_t kTab = u'\t';
// The decimal point the Decimal filter accepts once, the apostrophe PersonName accepts once.
inline constexpr char16_t kDecimalPoint = u'.';
inline constexpr char16_t kApostrophe = u'\'';
// The e-mail address characters accepted besides letters, digits, '@' and '.'.
inline constexpr char16_t kEmailSpecialCharacters[] = u"!#$%&'*+-/=?^_`{|}~";
// The characters a word jump stops after (the dropdown's search uses the same set).
inline constexpr char16_t kWordSeparators[] = {u' ', u'\t', u'\r', u'\n', u'.', u',', u'-'};
inline constexpr std::size_t kWordSeparatorCount = sizeof(kWordSeparators) / sizeof(kWordSeparators[0]);

bool IsWordSeparator(char16_t c);

Units Clean(const Units& value, bool singleLine);

// Where a filter looks: the text (viewed, not copied), the insertion index and the field's anchor
// and focus reads.
struct FilterContext
{
    UnitsView text;
    std::int32_t index;
    std::int32_t anchor;
    std::int32_t focus;
};

// The filter (1 Integer … 5 Email; any other value refuses everything) applied to c: the character
// to insert, or 0. The index may lie anywhere; reads outside the text count as absent.
std::uint16_t Filter(std::int32_t filter, const FilterContext& context, std::uint16_t c);

// Letters of the scripts the fonts carry (Latin, Greek, Cyrillic) with their case pairs.
bool IsLetter(char16_t c);
bool IsUpper(char16_t c);
bool IsLower(char16_t c);
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);

std::int32_t PreviousWordStart(const Units& text, std::int32_t focus);
std::int32_t NextWordStart(const Units& text, std::int32_t focus);
} // namespace RazezAraruz::UI::inputfieldchars
