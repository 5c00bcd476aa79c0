/*
 * Decides, one UTF-16 unit at a time, what typing puts into a field: Validate picks the rule, and
 * the helpers answer the unit to insert or 0 to refuse it. Each call works from the Context it is
 * given and the text as it stands before the insertion; the one state kept between calls is the
 * compiled pattern in a RegexCache. For the Regex rule, Matches compiles when the pattern text is
 * new, then Search tests the character. TakeFailure hands out the message of a failed compile
 * once.
 */
#include "Managed/TextMesh/InputField/InputFieldValidation.h"

#include <regex>

#include "Managed/RazezAraruz.UI/Controls/InputFieldChars.h"

namespace TextMesh::inputvalidation
{
namespace chars = RazezAraruz::UI::inputfieldchars;

struct RegexCache::Compiled
{
    Units pattern;
    bool valid = false;
    bool compiled = false;
    const char* failure = nullptr;
    std::wregex expression;
};

RegexCache::RegexCache() = default;
// Defined here because Compiled is incomplete in the header, and destroying the unique_ptr needs
// the whole type.
RegexCache::~RegexCache() = default;

namespace
{
std::wstring Wide(UnitsView units)
{
    std::wstring out;
    out.reserve(units.size());
    for (char16_t unit : units)
        out.push_back(static_cast<wchar_t>(unit));
    return out;
}

// Null when the pattern compiled, else the message to log.
const char* Compile(UnitsView pattern, std::wregex& expression)
{
    if (pattern.size() > kMaxRegexPatternLength)
        return kRegexTooLongMessage;
    try
    {
        // Matched breadth first, in time polynomial in the pattern: a pattern from a stored field
        // (nested quantifiers such as "((a*)*)*b") would otherwise take exponential time even on
        // one character. Back-references need the other matcher and do not compile here.
        std::regex_constants::syntax_option_type flags = std::regex_constants::ECMAScript;
#if defined(__GLIBCXX__)
        flags |= std::regex_constants::__polynomial;
#endif
        expression.assign(Wide(pattern), flags);
        return nullptr;
    }
    catch (const std::regex_error&)
    {
        return kRegexInvalidMessage;
    }
}

bool Search(const std::wregex& expression, char16_t c)
{
    // The search covers one unit and is not anchored, so a pattern that can match nothing, such as
    // "x*", accepts every character, while "[0-9]" accepts '7' and refuses 'x'.
    const wchar_t subject[2] = {static_cast<wchar_t>(c), 0};
    try
    {
        return std::regex_search(subject, subject + 1, expression);
    }
    catch (const std::regex_error&)
    {
        // A match that ran out of its complexity or stack budget refuses the character.
        return false;
    }
}

bool Contains(UnitsView text, char16_t c)
{
    return text.find(c) != UnitsView::npos;
}

bool IsDigit(std::uint16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(std::uint16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The character at the index clamped into the text, or the stand-in for an empty text.
char16_t Neighbour(UnitsView text, std::int64_t index, char16_t whenEmpty)
{
    if (text.empty())
        return whenEmpty;
    // Signed 64-bit indices let a caller pass pos + 1 without overflow and keep a negative index
    // comparable. For "ab", index 2 becomes 1 and -4 becomes 0.
    const auto last = static_cast<std::int64_t>(text.size()) - 1;
    index = index < 0 ? 0 : (index > last ? last : index);
    return text[static_cast<std::size_t>(index)];
}

std::uint16_t Number(bool decimal, const Context& context, std::uint16_t ch)
{
    // Nothing may go before a leading minus.
    if (context.pos == 0 && !context.text.empty() && context.text[0] == u'-')
        return 0;
    if (IsDigit(ch))
        return ch;
    // A minus is taken at the start, or when either end of the selection is at 0, so it can
    // replace a selection that begins there.
    if (ch == u'-')
        return context.pos == 0 || context.anchor == 0 || context.focus == 0 ? ch : 0;
    if (ch == kDecimalPoint && decimal && !Contains(context.text, kDecimalPoint))
        return ch;
    return 0;
}

std::uint16_t Name(const Context& context, std::uint16_t ch)
{
    // c0 is the character now at the insertion index. At the end of the text the clamp gives the
    // last one, so after "ann " a typed 'l' sees a space and becomes 'L'.
    const char16_t c0 = Neighbour(context.text, context.pos, u' ');
    const char16_t c1 = Neighbour(context.text, static_cast<std::int64_t>(context.pos) + 1, u'\n');
    const auto c = static_cast<char16_t>(ch);
    if (chars::IsLetter(c))
    {
        if (chars::IsLower(c) && c0 == u' ')
            return chars::ToUpper(c);
        if (chars::IsUpper(c) && c0 != u' ' && c0 != kApostrophe)
            return chars::ToLower(c);
        return ch;
    }
    if (c == kApostrophe)
    {
        if (c0 == u' ' || c0 == kApostrophe || c1 == kApostrophe || Contains(context.text, kApostrophe))
            return 0;
        return ch;
    }
    if (c == u' ')
    {
        if (c0 == u' ' || c0 == kApostrophe || c1 == u' ' || c1 == kApostrophe)
            return 0;
        return ch;
    }
    return 0;
}

std::uint16_t Email(const Context& context, std::uint16_t ch)
{
    if (IsDigit(ch) || IsAsciiLetter(ch))
        return ch;
    if (ch == u'@' && !Contains(context.text, u'@'))
        return ch;
    for (const char16_t* special = kEmailSpecialCharacters; *special != 0; ++special)
        if (*special == ch)
            return ch;
    if (ch == u'.')
    {
        // At the end of "a." both lookups clamp to the final full stop, so a second one is
        // refused.
        const char16_t c0 = Neighbour(context.text, context.pos, u' ');
        const char16_t c1 = Neighbour(context.text, static_cast<std::int64_t>(context.pos) + 1, u'\n');
        return c0 != u'.' && c1 != u'.' ? ch : 0;
    }
    return 0;
}
} // namespace

bool RegexCache::Matches(UnitsView pattern, char16_t c)
{
    if (m_Compiled == nullptr)
        m_Compiled = std::make_unique<Compiled>();
    // The flag forces the first compile even for an empty pattern, which would equal the default
    // text. A failed compile is recorded too, so a bad pattern is not tried again for each
    // character.
    if (!m_Compiled->compiled || m_Compiled->pattern != pattern)
    {
        m_Compiled->pattern.assign(pattern.data(), pattern.size());
        m_Compiled->failure = Compile(pattern, m_Compiled->expression);
        m_Compiled->valid = m_Compiled->failure == nullptr;
        m_Compiled->compiled = true;
    }
    return m_Compiled->valid && Search(m_Compiled->expression, c);
}

const char* RegexCache::TakeFailure()
{
    if (m_Compiled == nullptr)
        return nullptr;
    const char* failure = m_Compiled->failure;
    // Cleared on the way out; the next failed compile sets it again.
    m_Compiled->failure = nullptr;
    return failure;
}

RegexCache& SharedRegexCache()
{
    static RegexCache cache;
    return cache;
}

std::uint16_t Validate(Rule rule, const Context& context, std::uint16_t ch)
{
    switch (rule)
    {
        case Rule::None:
            return ch;
        case Rule::Digit:
            return IsDigit(ch) ? ch : 0;
        case Rule::Integer:
            return Number(false, context, ch);
        case Rule::Decimal:
            return Number(true, context, ch);
        case Rule::Alphanumeric:
            return IsDigit(ch) || IsAsciiLetter(ch) ? ch : 0;
        case Rule::Name:
            return Name(context, ch);
        case Rule::Regex:
        {
            RegexCache& cache = context.regex != nullptr ? *context.regex : SharedRegexCache();
            return cache.Matches(context.pattern, static_cast<char16_t>(ch)) ? ch : 0;
        }
        case Rule::EmailAddress:
            return Email(context, ch);
        default:
            return 0;
    }
}

bool IsWordSeparator(char16_t c)
{
    return chars::IsWordSeparator(c);
}
} // namespace TextMesh::inputvalidation
