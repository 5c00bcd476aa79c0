/*
 * Converts between numbers, bytes and text, and compares, searches, splits and joins strings. The
 * number formatters share NumberToString and its fixed stack buffer, and the integer parsers share
 * ParseDecimal, which clamps input that is out of range instead of failing. CompareBytes serves
 * the four C-string comparisons, with case folding chosen at compile time and limited to ASCII
 * letters. Some functions with similar names differ in whether case counts, so check which one a
 * caller needs. No changeable state is kept between calls.
 */
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/ChunkedWriter.h"

namespace
{

// Must exceed the longest result, since NumberToString uses the length snprintf reports without
// cutting it. The longest here is the most negative float under "%f": a sign, 39 digits, the point
// and 6 decimals, 47 characters in all.
constexpr size_t kNumberBufferSize = 64;
// Longest piece of a rejected number quoted in its error message.
constexpr int kQuotedNumberLength = 64;

// The result feeds the precision of "%.*s", which takes an int and keeps the message from reading
// past the end of the text.
int QuotedLength(const core::string& text)
{
    return text.size() < static_cast<size_t>(kQuotedNumberLength) ? static_cast<int>(text.size())
                                                                  : kQuotedNumberLength;
}

// Bytes of 128 and above pass unchanged, so multi-byte UTF-8 sequences have to match exactly.
inline unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool IsNumberWhitespace(char c)
{
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Compares unsigned bytes, so values of 128 and above sort after ASCII. It stops at the first
// difference, at a shared NUL or after n bytes; a string that ends early sorts first because its
// NUL is the lowest value. With folding, "ABC" against "abd" gives 'c' - 'd' = -1.
template <bool Fold>
int CompareBytes(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (Fold)
        {
            ca = FoldAscii(ca);
            cb = FoldAscii(cb);
        }
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        // Both bytes are equal here, so a zero means both strings end; going on would read past
        // their terminators.
        if (ca == 0)
            return 0;
    }
    return 0;
}

// The parsed sign and magnitude of a decimal integer. The magnitude is
// accumulated unsigned and stops growing at `cap`, so no input overflows.
struct ParsedDecimal
{
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
};

// Reads optional whitespace, one optional sign and then digits, and stops at the first other
// character, so " -12px" gives magnitude 12 and negative. Text without digits gives 0 and no
// overflow flag.
ParsedDecimal ParseDecimal(const core::string& text, uint64_t cap)
{
    ParsedDecimal result;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end && IsNumberWhitespace(*p))
        ++p;
    if (p != end && (*p == '+' || *p == '-'))
        result.negative = *p++ == '-';
    for (; p != end && IsDigit(*p); ++p)
    {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Tested before multiplying, so the new magnitude cannot pass cap. With cap 2147483648 and
        // 214748364 read so far, an 8 is accepted because (cap - 8) / 10 is 214748364; a 9 gives
        // 214748363 and clamps.
        if (result.magnitude > (cap - digit) / 10)
        {
            result.magnitude = cap;
            result.overflow = true;
            continue;
        }
        result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

// Positive input is cut in a second step, because the cap leaves room for the minimum. For
// int32_t, "-2147483648" parses without a message, while "2147483648" becomes 2147483647 and is
// logged.
template <class TSigned>
TSigned StringToSigned(const core::string& text)
{
    using TUnsigned = std::make_unsigned_t<TSigned>;
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<TSigned>::max());
    // The magnitude of the minimum is one more than the maximum.
    ParsedDecimal parsed = ParseDecimal(text, maxPositive + 1);
    if (!parsed.negative && parsed.magnitude > maxPositive)
    {
        parsed.magnitude = maxPositive;
        parsed.overflow = true;
    }
    if (parsed.overflow)
        ErrorStringMsg("Number '%.*s' is out of range; using %s", QuotedLength(text), text.data(),
                       parsed.negative ? "the minimum" : "the maximum");
    const TUnsigned magnitude = static_cast<TUnsigned>(parsed.magnitude);
    // Negated as unsigned because the minimum has no positive signed counterpart: in 32 bits, 0 -
    // 2147483648 wraps to 2147483648, which converts to the minimum.
    return static_cast<TSigned>(parsed.negative ? static_cast<TUnsigned>(0u - magnitude) : magnitude);
}

// The format must match the type of value exactly as for snprintf, since nothing here checks it. A
// negative result from snprintf yields an empty string.
template <class T>
core::string NumberToString(const char* format, T value)
{
    char buffer[kNumberBufferSize];
    const int written = snprintf(buffer, sizeof(buffer), format, value);
    return core::string(buffer, written < 0 ? 0 : static_cast<size_t>(written));
}

core::string FormatBytesAs(const char* format, double value)
{
    return NumberToString(format, value);
}

// Placeholder expansion. The same walk measures (out null) and writes.
class PlaceholderExpander
{
public:
    PlaceholderExpander(const char* const* args, size_t argCount) : m_Args(args), m_ArgCount(argCount) {}

    // Returns the expanded length without a terminator. A call with out null measures, and the
    // second needs a buffer of at least that length; both take the same branches, so the lengths
    // agree. For "{{{0}}}" with argument "x", the doubled braces give single ones and the middle
    // gives "x", so the result is "{x}".
    size_t Run(const char* format, char* out) const
    {
        size_t length = 0;
        for (const char* p = format; *p != '\0';)
        {
            // Looking at p[1] is within bounds because p[0] is not the terminator. A single "}"
            // falls through and is copied as ordinary text.
            if (p[0] == '}' && p[1] == '}')
            {
                Put(out, length, "}", 1);
                p += 2;
            }
            else if (p[0] != '{')
                Put(out, length, p++, 1);
            else if (p[1] == '{')
            {
                Put(out, length, "{", 1);
                p += 2;
            }
            else if (!ExpandPlaceholder(p, out, length))
                break;
        }
        return length;
    }

private:
    // p is at "{"; returns false when there is no closing "}".
    bool ExpandPlaceholder(const char*& p, char* out, size_t& length) const
    {
        const char* close = strchr(p + 1, '}');
        // Run stops on this result, so an unclosed "{" and everything after it are left out.
        if (close == nullptr)
            return false;
        // Only the first character after the brace selects the argument, so "{1:x}" uses argument
        // 1. A digit with no matching argument leaves the placeholder as it stands, and braces
        // around anything else produce nothing.
        if (IsDigit(p[1]))
        {
            const size_t index = static_cast<size_t>(p[1] - '0');
            if (index < m_ArgCount)
                Put(out, length, m_Args[index], strlen(m_Args[index]));
            else
                Put(out, length, p, static_cast<size_t>(close - p) + 1);
        }
        p = close + 1;
        return true;
    }

    static void Put(char* out, size_t& length, const char* text, size_t count)
    {
        if (out != nullptr)
            memcpy(out + length, text, count);
        // Advances in the measuring pass too; only the copy depends on out.
        length += count;
    }

    const char* const* m_Args;
    size_t m_ArgCount;
};

bool InSet(const char* set, char c)
{
    // strchr also finds the terminator of set, so NUL is ruled out first. A NUL inside a text
    // therefore counts as outside every set.
    return c != '\0' && strchr(set, c) != nullptr;
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // HexToBytes relies on this negative value to recognise characters that are not hex digits.
    return -1;
}

// ---- Formatting -----------------------------------------------------------

void VFormatToString(core::string& out, const char* format, va_list args)
{
    // The text is complete in this local buffer before out is assigned, so the arguments may point
    // into out. A result that was cut reports the full buffer size as its length, hence the
    // fallback to one less.
    char buffer[kFormatToStringBufferSize];
    const size_t length = VFormatToBuffer(buffer, sizeof(buffer), format, args);
    out.assign(buffer, length < sizeof(buffer) ? length : sizeof(buffer) - 1);
}

void FormatToString(core::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VFormatToString(out, format, args);
    va_end(args);
}

// Returns the number of characters stored, or size when the text was cut. With size 8, "abcdefg"
// returns 7, while "abcdefgh" stores seven characters and returns 8, so a result equal to size
// tells the caller of truncation.
size_t VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const int written = vsnprintf(buffer, size, format, args);
    buffer[size - 1] = '\0';
    if (written < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(written) < size ? static_cast<size_t>(written) : size;
}

size_t FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t result = VFormatToBuffer(buffer, size, format, args);
    va_end(args);
    return result;
}

core::string IntToString(int32_t value)
{
    return NumberToString("%i", value);
}

core::string UIntToString(uint32_t value)
{
    return NumberToString("%u", value);
}

core::string Int64ToString(int64_t value)
{
    // int64_t may be long on some platforms, so the cast makes the argument match "%lli".
    return NumberToString("%lli", static_cast<long long>(value));
}

core::string UInt64ToString(uint64_t value)
{
    return NumberToString("%llu", static_cast<unsigned long long>(value));
}

core::string FloatToString(float value)
{
    return NumberToString("%f", static_cast<double>(value));
}

// Each larger unit takes over at half its size: 512 gives "0.5 KB", 524288 gives "0.5 MB" and
// 536870912 gives "0.50 GB".
core::string FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return core::string("Unknown");
    if (bytes < 512)
        return NumberToString("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return FormatBytesAs("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    // The integer division drops the part below one kilobyte, which is much finer than the single
    // decimal shown.
    if (bytes < 536870912)
        return FormatBytesAs("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return FormatBytesAs("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}

void FormatWithPlaceholders(core::string& out, const char* format, const char* arg0, const char* arg1,
                            const char* arg2, const char* arg3, const char* arg4, const char* arg5,
                            const char* arg6, const char* arg7, const char* arg8, const char* arg9)
{
    const char* const args[kMaxPlaceholderArguments] = {arg0, arg1, arg2, arg3, arg4,
                                                        arg5, arg6, arg7, arg8, arg9};
    if (format == nullptr)
    {
        out.clear();
        return;
    }
    // The first null ends the arguments, even if later ones are set: with "a", null, "c" the count
    // is 1, and "{2}" is copied unchanged.
    size_t argCount = 0;
    while (argCount < kMaxPlaceholderArguments && args[argCount] != nullptr)
        ++argCount;

    const PlaceholderExpander expander(args, argCount);
    // Measures first to choose between stack and heap. No room for a terminator is needed, because
    // assign is given the length.
    const size_t length = expander.Run(format, nullptr);
    char stackBuffer[kPlaceholderStackBufferSize] =
        {}; // the expander fills length bytes; cleared for the optimiser
    char* buffer = stackBuffer;
    if (length >= kPlaceholderStackBufferSize)
    {
        buffer = static_cast<char*>(MALLOC_WITH_LABEL(kMemTempAlloc, length));
        if (buffer == nullptr)
        {
            out.clear();
            return;
        }
    }
    // The expansion is finished in a separate buffer before out changes, so the format and the
    // arguments may point into out.
    expander.Run(format, buffer);
    out.assign(buffer, length);
    if (buffer != stackBuffer)
        FREE_WITH_LABEL(kMemTempAlloc, buffer);
}

// ---- Parsing --------------------------------------------------------------

int32_t StringToInt(const core::string& text)
{
    return StringToSigned<int32_t>(text);
}

int64_t StringToInt64(const core::string& text)
{
    return StringToSigned<int64_t>(text);
}

uint64_t StringToUInt64(const core::string& text)
{
    const ParsedDecimal parsed = ParseDecimal(text, std::numeric_limits<uint64_t>::max());
    // Negative input gives 0 whatever its digits, and returns ahead of the overflow message, so it
    // is not logged.
    if (parsed.negative)
        return 0;
    if (parsed.overflow)
        ErrorStringMsg("Number '%.*s' is out of range; using the maximum", QuotedLength(text), text.data());
    return parsed.magnitude;
}

// Reads a sign, digits and a fraction, but no leading whitespace and no exponent. "-2.5x" gives
// -2.5 with 4 characters read, and "1e5" gives 1 with 1 read. A sign or point counts as read even
// when no digit follows. Null text gives 0 and a count of 0.
float StringToFloat(const char* text, size_t* charsRead)
{
    const char* p = text;
    double value = 0.0;
    bool negative = false;
    if (p != nullptr)
    {
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        for (; IsDigit(*p); ++p)
            value = value * 10.0 + (*p - '0');
        if (*p == '.')
        {
            double weight = 1.0;
            for (++p; IsDigit(*p); ++p)
            {
                // The weight runs 0.1, 0.01 and so on. The sum is kept in double and narrowed to
                // float once, at the return.
                weight *= 0.1;
                value += (*p - '0') * weight;
            }
        }
    }
    if (charsRead != nullptr)
        *charsRead = static_cast<size_t>(p - text);
    return static_cast<float>(negative ? -value : value);
}

bool HexToBytes(const char* text, size_t textLength, void* output, size_t outputCapacity)
{
    // All checks, including the scan of every character, come before the first write, so refused
    // text leaves output untouched. An accepted "1f" becomes 1 * 16 + 15 = 31.
    if (textLength % 2 != 0)
    {
        ErrorStringMsg("Hex text has an odd length (%zu)", textLength);
        return false;
    }
    if (textLength / 2 > outputCapacity)
    {
        ErrorStringMsg("Hex text of %zu bytes does not fit an output of %zu bytes", textLength / 2,
                       outputCapacity);
        return false;
    }
    for (size_t i = 0; i < textLength; ++i)
    {
        if (HexDigitValue(text[i]) < 0)
        {
            ErrorStringMsg("Hex text has a non-hex character at %zu", i);
            return false;
        }
    }
    unsigned char* out = static_cast<unsigned char*>(output);
    for (size_t i = 0; i < textLength; i += 2)
        out[i / 2] = static_cast<unsigned char>(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
    return true;
}

// output needs room for 2 * count characters and gets no terminator. The high half of each byte
// comes first, so 31 gives "1f".
void BytesToHex(const void* bytes, size_t count, char* output)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        output[2 * i] = kDigits[in[i] >> 4];
        output[2 * i + 1] = kDigits[in[i] & 0xF];
    }
}

// ---- Comparison and search -----------------------------------------------

int CStringCompare(const char* a, const char* b)
{
    // With the largest size_t as the bound, the comparison ends at a difference or at the
    // terminators, so both strings must have one.
    return CompareBytes<false>(a, b, std::numeric_limits<size_t>::max());
}

int StrICmp(const char* a, const char* b)
{
    return CompareBytes<true>(a, b, std::numeric_limits<size_t>::max());
}

int StrNCmp(const char* a, const char* b, size_t n)
{
    return CompareBytes<false>(a, b, n);
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    return CompareBytes<true>(a, b, n);
}

// The views carry their lengths, so an embedded NUL is compared like any other byte instead of
// ending the comparison as it does in StrICmp.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Case counts here, unlike in StrStartsWith. A text shorter than the prefix fails at its
// terminator, and an empty prefix matches everything.
bool BeginsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool StrStartsWith(const char* text, const char* prefix)
{
    return StrNICmp(text, prefix, strlen(prefix)) == 0;
}

// Case counts here, while StringEndsWith folds ASCII letters. The length test comes first so that
// the tail pointer cannot fall before the start of text.
bool StrEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    return suffixLength <= length && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool StringEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    if (suffixLength > length)
        return false;
    const char* tail = text + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (FoldAscii(static_cast<unsigned char>(tail[i])) !=
            FoldAscii(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}

const char* StrStr(const char* text, const char* pattern)
{
    return strstr(text, pattern);
}

// A match must lie wholly within the first n characters: searching "abcd" for "cd" with n = 3
// gives null. strnlen stops at n, so text needs no terminator if n characters are readable.
const char* StrNStr(const char* text, const char* pattern, size_t n)
{
    const size_t patternLength = strlen(pattern);
    if (patternLength == 0)
        return text;
    const size_t textLength = strnlen(text, n);
    if (patternLength > textLength)
        return nullptr;
    for (size_t i = 0; i + patternLength <= textLength; ++i)
    {
        if (memcmp(text + i, pattern, patternLength) == 0)
            return text + i;
    }
    return nullptr;
}

size_t CoreStringFind(const core::string& text, const char* pattern, size_t from, size_t patternLength)
{
    // Testing from first keeps the subtraction from wrapping below zero.
    if (from > text.size() || patternLength > text.size() - from)
        return core::string::npos;
    // An empty pattern is found at from itself, even when from equals the text's size.
    if (patternLength == 0)
        return from;
    for (size_t i = from; i + patternLength <= text.size(); ++i)
    {
        if (memcmp(text.data() + i, pattern, patternLength) == 0)
            return i;
    }
    return core::string::npos;
}

size_t FindFirstOf(const core::string& text, const char* set, size_t pos)
{
    for (size_t i = pos; i < text.size(); ++i)
    {
        if (InSet(set, text[i]))
            return i;
    }
    return core::string::npos;
}

size_t FindFirstNotOf(const core::string& text, const char* set, size_t pos)
{
    for (size_t i = pos; i < text.size(); ++i)
    {
        if (!InSet(set, text[i]))
            return i;
    }
    return core::string::npos;
}

size_t FindLastOf(const core::string& text, const char* set, size_t pos)
{
    // pos is inclusive, and i starts one past it because the loop decrements before use. With five
    // characters, pos 2 starts i at 3 and tests 2, 1 and 0; npos starts it at 5, without pos + 1
    // wrapping. Empty text tests nothing.
    for (size_t i = pos < text.size() ? pos + 1 : text.size(); i-- > 0;)
    {
        if (InSet(set, text[i]))
            return i;
    }
    return core::string::npos;
}

size_t FindLastNotOf(const core::string& text, const char* set, size_t pos)
{
    for (size_t i = pos < text.size() ? pos + 1 : text.size(); i-- > 0;)
    {
        if (!InSet(set, text[i]))
            return i;
    }
    return core::string::npos;
}

// Surrogates lie above 127 as well, so characters outside the basic plane also fail. An empty
// range passes.
bool IsAsciiUtf16(const char16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool HasUrlScheme(const core::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsAsciiLetter(text[i]))
        ++i;
    // The length test keeps memcmp inside the text when fewer than three characters remain.
    return i > 0 && text.size() - i >= 3 && memcmp(text.data() + i, "://", 3) == 0;
}

// ---- Building strings -----------------------------------------------------

core::string CoreStringConcat(const core::string& a, const char* b)
{
    const size_t bLength = strlen(b);
    // The result lives under kMemString whatever label a uses.
    core::string result(kMemString);
    result.reserve(a.size() + bLength);
    result.append(a.data(), a.size());
    result.append(b, bLength);
    return result;
}

core::string CoreStringConcat(const char* a, const char* b)
{
    const size_t aLength = strlen(a);
    const size_t bLength = strlen(b);
    core::string result(kMemString);
    result.reserve(aLength + bLength);
    result.append(a, aLength);
    result.append(b, bLength);
    return result;
}

core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b)
{
    core::string result(a);
    // The separator goes only between two non-empty parts, so joining "a" and an empty string
    // gives "a" without a trailing separator.
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

void AppendRange(core::string& target, const char* first, const char* last)
{
    // A null start or a reversed range appends nothing, and it keeps the length below from
    // wrapping to a huge size.
    if (first == nullptr || last < first)
        return;
    target.append(first, static_cast<size_t>(last - first));
}

core::string TrimCharacters(const core::string& text, const char* set)
{
    const size_t first = FindFirstNotOf(text, set);
    // Every character is in the set, or there are none; the empty result still carries the text's
    // memory label. Past this point a last character must exist too: "  ab " trimmed of spaces
    // gives first 2 and last 3, so two characters.
    if (first == core::string::npos)
        return core::string(text.get_memory_label());
    const size_t last = FindLastNotOf(text, set);
    return text.substr(first, last - first + 1);
}

// Appends to out without clearing it. Empty pieces are skipped and do not count towards the limit,
// so "a,,b" split at commas gives "a" and "b".
void SplitString(dynamic_array<core::string>& out, const core::string& text, char separator, size_t limit)
{
    size_t pieces = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        // The last permitted piece takes the rest with its separators: a limit of 2 turns "a,b,c"
        // into "a" and "b,c". A limit of 0 means no limit.
        if (limit != 0 && pieces + 1 >= limit)
        {
            out.push_back(text.substr(pos));
            return;
        }
        size_t found = text.find(separator, pos);
        if (found == core::string::npos)
            found = text.size();
        if (found > pos)
        {
            out.push_back(text.substr(pos, found - pos));
            ++pieces;
        }
        // When no separator was left, this is one past the text's size and ends the loop.
        pos = found + 1;
    }
}

size_t CopyBoundedCString(char* destination, const char* source, size_t capacity, size_t sourceLength)
{
    if (destination == nullptr || capacity == 0)
        return 0;
    // One place is kept for the terminator, and capacity is at least 1 here, so the subtraction
    // cannot wrap. Capacity 4 with a source of 5 stores three characters and returns 3, so a
    // result below sourceLength shows that the text was cut.
    const size_t count = sourceLength < capacity - 1 ? sourceLength : capacity - 1;
    memcpy(destination, source, count);
    destination[count] = '\0';
    return count;
}

// Fills the current chunk, moves to the next one when it is full, and repeats. Ten bytes with room
// for four copy 4, fetch a chunk and go on with the other 6. When no further chunk can be had it
// returns false, with the earlier bytes already copied.
bool WriteToChunkedWriter(ChunkedWriter& writer, const void* bytes, size_t count)
{
    const char* in = static_cast<const char*>(bytes);
    char* cursor = writer.GetCursor();
    char* end = writer.GetChunkEnd();
    while (count != 0)
    {
        if (cursor == end)
        {
            // end carries the write position into the call, and the loop then uses it as the end
            // of the new chunk.
            end = cursor;
            cursor = ChunkedWriterNextChunk(writer, &end, true);
            if (cursor == nullptr)
                return false;
            continue;
        }
        const size_t room = static_cast<size_t>(end - cursor);
        const size_t n = count < room ? count : room;
        memcpy(cursor, in, n);
        cursor += n;
        in += n;
        count -= n;
    }
    // cursor is a local copy, so this call is what tells the writer how far the last chunk was
    // filled. It runs for a count of 0 too.
    ChunkedWriterNextChunk(writer, &cursor, false);
    return true;
}
