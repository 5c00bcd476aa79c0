#pragma once
// The text input field's built-in character rules over plain UTF-16 text: what `Validate` answers
// for a character typed at a string index, for every rule but the validator asset (which the field
// itself calls). No managed objects, so the field, its tests and the fuzzer share them.
//
// A rule answers the character to insert (possibly changed: the Name rule's capitals) or 0 to refuse
// it. Every read of the text is bounded: an index anywhere, a text of any length.
//
// The Regex rule matches the one-character string with std::regex (ECMAScript), breadth first so
// that no pattern takes more than polynomial time. A pattern longer than kMaxRegexPatternLength
// units, or one that does not compile (a back-reference among them), refuses every character; the
// compiled pattern is kept (RegexCache) so that typing does not compile it once per character.
//
// Threads: any; RegexCache is per owner.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace TextMesh::inputvalidation
{
using Units = std::u16string;
using UnitsView = std::u16string_view;

// TMP_CharacterValidation's values.
enum class Rule : std::int32_t
{
    None = 0,
    Digit = 1,
    Integer = 2,
    Decimal = 3,
    Alphanumeric = 4,
    Name = 5,
    Regex = 6,
    EmailAddress = 7,
    CustomValidator = 8,
};

// The characters the e-mail rule passes besides letters, digits, '@' and '.'.
inline constexpr char16_t kEmailSpecialCharacters[] = u"!#$%&'*+-/=?^_`{|}~";
// The strings the Decimal and Name rules search the text for.
inline constexpr char16_t kDecimalPoint = u'.';
inline constexpr char16_t kApostrophe = u'\'';
// The longest pattern the Regex rule compiles, in UTF-16 units.
inline constexpr std::size_t kMaxRegexPatternLength = 1024;

// Logged once per pattern that is too long or does not compile.
inline constexpr const char* kRegexTooLongMessage =
    "Input field: the validation pattern is longer than 1024 characters; every character is refused";
inline constexpr const char* kRegexInvalidMessage =
    "Input field: the validation pattern does not compile; every character is refused";

// A compiled pattern, made again only when the pattern text changes.
class RegexCache
{
public:
    RegexCache();
    ~RegexCache();
    RegexCache(const RegexCache&) = delete;
    RegexCache& operator=(const RegexCache&) = delete;
    // Whether the one-character string of c matches the pattern (false for a bad pattern).
    bool Matches(UnitsView pattern, char16_t c);
    // The message of the last compile that failed, once (null afterwards and after a good compile):
    // the caller logs it, so a bad pattern gives one error however many characters it refuses.
    const char* TakeFailure();

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_Compiled;
};

// What a rule sees: the text, the insertion index and the field's anchor and focus string indices.
struct Context
{
    UnitsView text;
    std::int32_t pos;
    std::int32_t anchor;
    std::int32_t focus;
    UnitsView pattern;           // the Regex rule's
    RegexCache* regex = nullptr; // the Regex rule's cache; null uses one shared cache (main thread)
};

// The cache the rule uses when the context names none.
RegexCache& SharedRegexCache();

// The rule applied to ch (CustomValidator and any unknown value answer 0; None answers ch).
std::uint16_t Validate(Rule rule, const Context& context, std::uint16_t ch);

// The characters a word move stops after.
bool IsWordSeparator(char16_t c);
} // namespace TextMesh::inputvalidation
