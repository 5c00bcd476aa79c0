// Invariant-culture number formatting and parsing. Floating-point digits come from std::to_chars
// (shortest round trip, or correctly rounded to a precision) and are laid out in the class library's
// formats here; parsing validates the class library's syntax first and leaves the conversion to
// std::from_chars, which rounds correctly.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

SCRIPTING_CLASS(scripting::FormatException, "System", "FormatException", scripting::kCorlibFileName) {}

namespace scripting
{
namespace
{
// Significant digits past which the general format of the default and "R" texts switches to the
// exponent form.
constexpr int kDoubleGeneralDigits = 15;
constexpr int kSingleGeneralDigits = 7;
// Digits after the point of "F" and "N" without a precision, and of "E".
constexpr int kDefaultFixedDecimals = 2;
constexpr int kDefaultExponentDecimals = 6;
// The largest precision a format string may carry.
constexpr int kMaxFormatPrecision = 99;
// The longest fixed-point text: sign, 309 integer digits of the largest double, point, 99 decimals.
constexpr std::size_t kMaxFixedTextLength = 1 + 309 + 1 + kMaxFormatPrecision + 16;
// Exponents of parsed text are clamped here; anything beyond is out of every float type's range.
constexpr long kExponentClamp = 100000000;

// A decimal number 0.d1d2d3... x 10^scale; digits hold no trailing zeros ("" is zero).
struct DecimalDigits
{
    std::string digits;
    int scale = 0;
    bool negative = false;
};

struct FormatSpec
{
    char kind = 'G'; // upper-case letter
    bool lower = false;
    int precision = -1; // -1: none given
};

bool ParseFormatSpec(std::string_view format, FormatSpec& spec)
{
    if (format.empty())
        return true;
    const char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return false;
    spec.lower = letter >= 'a';
    spec.kind = static_cast<char>(spec.lower ? letter - 'a' + 'A' : letter);
    if (format.size() == 1)
        return true;
    int precision = 0;
    for (std::size_t i = 1; i < format.size(); ++i)
    {
        if (format[i] < '0' || format[i] > '9')
            return false;
        precision = precision * 10 + (format[i] - '0');
        if (precision > kMaxFormatPrecision)
            return false;
    }
    spec.precision = precision;
    return true;
}

void StripTrailingZeros(DecimalDigits& number)
{
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();
    if (number.digits.empty())
        number.scale = 0;
}

// Keeps `keep` significant digits, rounding half away from zero (integers in "G" and "E").
void RoundDigits(DecimalDigits& number, int keep)
{
    if (keep < 0 || static_cast<std::size_t>(keep) >= number.digits.size())
        return;
    const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (up)
    {
        int i = keep - 1;
        for (; i >= 0; --i)
        {
            char& digit = number.digits[static_cast<std::size_t>(i)];
            if (digit != '9')
            {
                ++digit;
                break;
            }
            digit = '0';
        }
        if (i < 0)
        {
            number.digits.insert(number.digits.begin(), '1');
            number.digits.pop_back();
            ++number.scale;
        }
    }
    StripTrailingZeros(number);
}

// Reads std::to_chars scientific output ("-1.2345e+02") into digits and scale.
DecimalDigits FromScientific(const char* text, std::size_t length)
{
    DecimalDigits number;
    std::size_t i = 0;
    if (i < length && text[i] == '-')
    {
        number.negative = true;
        ++i;
    }
    for (; i < length && text[i] != 'e'; ++i)
        if (text[i] != '.')
            number.digits.push_back(text[i]);
    int exponent = 0;
    if (i < length)
        std::from_chars(text + i + 1 + (text[i + 1] == '+' ? 1 : 0), text + length, exponent);
    number.scale = exponent + 1;
    StripTrailingZeros(number);
    return number;
}

template <class F>
DecimalDigits ShortestDigits(F value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    DecimalDigits number = FromScientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    number.negative = std::signbit(value);
    return number;
}

DecimalDigits PrecisionDigits(double value, int significant)
{
    char buffer[160];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, significant - 1);
    DecimalDigits number = FromScientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    number.negative = std::signbit(value);
    return number;
}

DecimalDigits IntegerDigits(std::uint64_t magnitude, bool negative)
{
    DecimalDigits number;
    number.negative = negative;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), magnitude);
    number.digits.assign(buffer, result.ptr);
    number.scale = static_cast<int>(number.digits.size());
    StripTrailingZeros(number);
    return number;
}

void AppendExponent(std::string& out, int exponent, char letter, int minDigits)
{
    out.push_back(letter);
    out.push_back(exponent < 0 ? '-' : '+');
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < static_cast<std::size_t>(minDigits))
        out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
    out += digits;
}

// The general layout: plain digits unless the scale passes maxDigits or falls below -3.
void LayoutGeneral(const DecimalDigits& number, int maxDigits, bool lower, std::string& out)
{
    if (number.negative)
        out.push_back('-');
    if (number.digits.empty())
    {
        out.push_back('0');
        return;
    }
    const int scale = number.scale;
    if (scale > maxDigits || scale < -3)
    {
        out.push_back(number.digits[0]);
        if (number.digits.size() > 1)
        {
            out.push_back('.');
            out.append(number.digits, 1, std::string::npos);
        }
        AppendExponent(out, scale - 1, lower ? 'e' : 'E', 2);
        return;
    }
    if (scale <= 0)
    {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += number.digits;
        return;
    }
    const std::size_t whole = static_cast<std::size_t>(scale);
    if (number.digits.size() <= whole)
    {
        out += number.digits;
        out.append(whole - number.digits.size(), '0');
        return;
    }
    out.append(number.digits, 0, whole);
    out.push_back('.');
    out.append(number.digits, whole, std::string::npos);
}

// "d.ddddE+ddd" with exactly `decimals` digits after the point (digits already rounded).
void LayoutExponent(const DecimalDigits& number, int decimals, bool lower, std::string& out)
{
    if (number.negative)
        out.push_back('-');
    const std::string& d = number.digits;
    out.push_back(d.empty() ? '0' : d[0]);
    if (decimals > 0)
    {
        out.push_back('.');
        for (int i = 1; i <= decimals; ++i)
            out.push_back(static_cast<std::size_t>(i) < d.size() ? d[static_cast<std::size_t>(i)] : '0');
    }
    AppendExponent(out, d.empty() ? 0 : number.scale - 1, lower ? 'e' : 'E', 3);
}

// Inserts group separators into the integer part of a plain number text ("-1234.50").
std::string Grouped(const std::string& plain)
{
    const std::size_t start = !plain.empty() && plain[0] == '-' ? 1 : 0;
    std::size_t point = plain.find('.');
    if (point == std::string::npos)
        point = plain.size();
    std::string out = plain.substr(0, start);
    for (std::size_t i = start; i < point; ++i)
    {
        out.push_back(plain[i]);
        const std::size_t remaining = point - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
            out.push_back(',');
    }
    out.append(plain, point, std::string::npos);
    return out;
}

std::string FixedOfInteger(std::uint64_t magnitude, bool negative, int decimals)
{
    std::string out;
    if (negative)
        out.push_back('-');
    out += std::to_string(magnitude);
    if (decimals > 0)
    {
        out.push_back('.');
        out.append(static_cast<std::size_t>(decimals), '0');
    }
    return out;
}

bool FormatIntegerMagnitude(std::uint64_t magnitude, bool negative, std::uint64_t twosComplement,
                            std::string_view format, std::string& out)
{
    out.clear();
    FormatSpec spec;
    if (!ParseFormatSpec(format, spec))
        return false;
    switch (spec.kind)
    {
        case 'G':
        {
            DecimalDigits number = IntegerDigits(magnitude, negative);
            if (spec.precision <= 0)
            {
                out.clear();
                if (negative)
                    out.push_back('-');
                out += std::to_string(magnitude);
                return true;
            }
            RoundDigits(number, spec.precision);
            LayoutGeneral(number, spec.precision, spec.lower, out);
            return true;
        }
        case 'D':
        {
            std::string digits = std::to_string(magnitude);
            if (spec.precision > 0 && digits.size() < static_cast<std::size_t>(spec.precision))
                digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
            out.clear();
            if (negative)
                out.push_back('-');
            out += digits;
            return true;
        }
        case 'X':
        {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof(buffer), twosComplement, 16);
            std::string digits(buffer, result.ptr);
            if (!spec.lower)
                for (char& c : digits)
                    if (c >= 'a' && c <= 'f')
                        c = static_cast<char>(c - 'a' + 'A');
            if (spec.precision > 0 && digits.size() < static_cast<std::size_t>(spec.precision))
                digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
            out = digits;
            return true;
        }
        case 'F':
        case 'N':
        {
            const int decimals = spec.precision < 0 ? kDefaultFixedDecimals : spec.precision;
            out = FixedOfInteger(magnitude, negative, decimals);
            if (spec.kind == 'N')
                out = Grouped(out);
            return true;
        }
        case 'E':
        {
            const int decimals = spec.precision < 0 ? kDefaultExponentDecimals : spec.precision;
            DecimalDigits number = IntegerDigits(magnitude, negative);
            RoundDigits(number, decimals + 1);
            LayoutExponent(number, decimals, spec.lower, out);
            return true;
        }
        default:
            return false;
    }
}

template <class F>
bool FormatFloating(F value, int generalDigits, std::string_view format, std::string& out)
{
    out.clear();
    FormatSpec spec;
    if (!ParseFormatSpec(format, spec))
        return false;
    if (spec.kind != 'G' && spec.kind != 'R' && spec.kind != 'F' && spec.kind != 'N' && spec.kind != 'E')
        return false;
    if (std::isnan(value))
    {
        out = "NaN";
        return true;
    }
    if (std::isinf(value))
    {
        out = value < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    const double wide = static_cast<double>(value);
    if (spec.kind == 'F' || spec.kind == 'N')
    {
        const int decimals = spec.precision < 0 ? kDefaultFixedDecimals : spec.precision;
        char buffer[kMaxFixedTextLength];
        const auto result =
            std::to_chars(buffer, buffer + sizeof(buffer), wide, std::chars_format::fixed, decimals);
        if (result.ec != std::errc())
            return false; // cannot happen within kMaxFixedTextLength; never hand out a cut text
        out.assign(buffer, result.ptr);
        if (spec.kind == 'N')
            out = Grouped(out);
        return true;
    }
    if (spec.kind == 'E')
    {
        const int decimals = spec.precision < 0 ? kDefaultExponentDecimals : spec.precision;
        LayoutExponent(PrecisionDigits(wide, decimals + 1), decimals, spec.lower, out);
        return true;
    }
    if (spec.kind == 'G' && spec.precision > 0)
    {
        LayoutGeneral(PrecisionDigits(wide, spec.precision), spec.precision, spec.lower, out);
        return true;
    }
    // Default, "G", "G0" and "R": the shortest text that reads back as the same value.
    const DecimalDigits number = ShortestDigits(value);
    const int maxDigits = std::max(static_cast<int>(number.digits.size()), generalDigits);
    LayoutGeneral(number, maxDigits, spec.lower, out);
    return true;
}

bool IsWhite(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool EqualsIgnoreCase(std::u16string_view text, const char* word)
{
    const std::size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        const char w = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != static_cast<char16_t>(w))
            return false;
    }
    return true;
}

// Checks the float syntax and writes the plain ASCII form (sign, digits, ".", exponent; no
// separators) for std::from_chars. `decimalExponent` estimates the power of ten of the leading
// significant digit (only meaningful when `nonZero`), to tell overflow from underflow.
bool ScanFloat(std::u16string_view text, std::string& plain, bool& negative, bool& nonZero,
               long& decimalExponent)
{
    std::size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    plain.clear();
    if (negative)
        plain.push_back('-');
    std::size_t digitCount = 0;
    long leadPosition = 0; // power of ten of the first non-zero digit, before the exponent
    long integerDigits = 0;
    nonZero = false;
    for (; i < text.size(); ++i)
    {
        if (IsDigit(text[i]))
        {
            plain.push_back(static_cast<char>(text[i]));
            ++digitCount;
            if (nonZero)
                ++integerDigits;
            else if (text[i] != u'0')
            {
                nonZero = true;
                integerDigits = 1;
            }
        }
        else if (text[i] == u',' && digitCount > 0)
            continue;
        else
            break;
    }
    leadPosition = integerDigits - 1;
    if (i < text.size() && text[i] == u'.')
    {
        plain.push_back('.');
        long position = -1;
        for (++i; i < text.size() && IsDigit(text[i]); ++i, --position)
        {
            plain.push_back(static_cast<char>(text[i]));
            ++digitCount;
            if (!nonZero && text[i] != u'0')
            {
                nonZero = true;
                leadPosition = position;
            }
        }
    }
    if (digitCount == 0)
        return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
    {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponentNegative = text[j++] == u'-';
        if (j < text.size() && IsDigit(text[j]))
        {
            for (; j < text.size() && IsDigit(text[j]); ++j)
                exponent = std::min(kExponentClamp, exponent * 10 + (text[j] - u'0'));
            if (exponentNegative)
                exponent = -exponent;
            plain += 'e' + std::to_string(exponent);
            i = j;
        }
    }
    decimalExponent = leadPosition + exponent;
    return i == text.size();
}

template <class F>
NumberParseResult ParseFloating(std::u16string_view text, F& out)
{
    out = 0;
    text = Trimmed(text);
    std::u16string_view word = text;
    bool wordNegative = false;
    if (!word.empty() && (word[0] == u'+' || word[0] == u'-'))
    {
        wordNegative = word[0] == u'-';
        word.remove_prefix(1);
    }
    if (EqualsIgnoreCase(word, "Infinity"))
    {
        out = wordNegative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return NumberParseResult::kOk;
    }
    if (EqualsIgnoreCase(word, "NaN"))
    {
        out = std::numeric_limits<F>::quiet_NaN();
        return NumberParseResult::kOk;
    }
    std::string plain;
    bool negative = false, nonZero = false;
    long decimalExponent = 0;
    if (!ScanFloat(text, plain, negative, nonZero, decimalExponent))
        return NumberParseResult::kBadFormat;
    F value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range)
    {
        const F magnitude = decimalExponent > 0 ? std::numeric_limits<F>::infinity() : F(0);
        value = negative ? -magnitude : magnitude;
    }
    else if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return NumberParseResult::kBadFormat;
    out = value;
    return NumberParseResult::kOk;
}

std::u16string_view ViewOf(const String* string)
{
    return std::u16string_view(StringChars(string), static_cast<std::size_t>(StringLength(string)));
}

std::string FormatTextOf(String* format)
{
    std::string text;
    if (format != nullptr && !detail::AsciiOf(format, text))
        Raise(ExceptionNew(FormatException::ManagedClass(), kBadFormatSpecifierMessage));
    return text;
}

[[noreturn]] void RaiseBadFormatSpecifier()
{
    Raise(ExceptionNew(FormatException::ManagedClass(), kBadFormatSpecifierMessage));
}

template <class T>
T ParseIntegerOrRaise(String* text, const char* typeName)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    std::int64_t value = 0;
    switch (ParseInteger(ViewOf(text), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value))
    {
        case NumberParseResult::kOk:
            return static_cast<T>(value);
        case NumberParseResult::kOverflow:
        {
            const std::string message =
                std::string("Value was either too large or too small for an ") + typeName + ".";
            Raise(ExceptionNew(OverflowException::ManagedClass(), message.c_str()));
        }
        default:
            Raise(ExceptionNew(FormatException::ManagedClass(), kBadFormatMessage));
    }
}

template <class F>
F ParseFloatingOrRaise(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    F value = 0;
    if (ParseFloating(ViewOf(text), value) != NumberParseResult::kOk)
        Raise(ExceptionNew(FormatException::ManagedClass(), kBadFormatMessage));
    return value;
}
} // namespace

bool FormatInteger(std::int64_t value, int bits, std::string_view format, std::string& out)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::uint64_t twosComplement = static_cast<std::uint64_t>(value);
    if (bits > 0 && bits < 64)
        twosComplement &= (std::uint64_t(1) << bits) - 1;
    return FormatIntegerMagnitude(magnitude, negative, twosComplement, format, out);
}

bool FormatUnsigned(std::uint64_t value, std::string_view format, std::string& out)
{
    return FormatIntegerMagnitude(value, false, value, format, out);
}

bool FormatDouble(double value, std::string_view format, std::string& out)
{
    return FormatFloating(value, kDoubleGeneralDigits, format, out);
}

bool FormatSingle(float value, std::string_view format, std::string& out)
{
    return FormatFloating(value, kSingleGeneralDigits, format, out);
}

NumberParseResult ParseInteger(std::u16string_view text, std::int64_t minimum, std::int64_t maximum,
                               std::int64_t& out)
{
    out = 0;
    text = Trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == text.size())
        return NumberParseResult::kBadFormat;
    // Magnitudes up to 2^63 fit; anything larger is out of range for every signed type.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 63;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size(); ++i)
    {
        if (!IsDigit(text[i]))
            return NumberParseResult::kBadFormat;
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - u'0');
        if (magnitude > (kLimit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (overflow || (!negative && magnitude > static_cast<std::uint64_t>(maximum)) ||
        (negative && magnitude > std::uint64_t(0) - static_cast<std::uint64_t>(minimum) && minimum < 0) ||
        (negative && minimum >= 0 && magnitude != 0))
        return NumberParseResult::kOverflow;
    out = negative ? static_cast<std::int64_t>(std::uint64_t(0) - magnitude)
                   : static_cast<std::int64_t>(magnitude);
    return NumberParseResult::kOk;
}

NumberParseResult ParseDouble(std::u16string_view text, double& out)
{
    return ParseFloating(text, out);
}

NumberParseResult ParseSingle(std::u16string_view text, float& out)
{
    return ParseFloating(text, out);
}

String* Int32ToString(std::int32_t value, String* format)
{
    std::string text;
    if (!FormatInteger(value, 32, FormatTextOf(format), text))
        RaiseBadFormatSpecifier();
    return detail::StringFromAscii(text);
}

String* Int64ToString(std::int64_t value, String* format)
{
    std::string text;
    if (!FormatInteger(value, 64, FormatTextOf(format), text))
        RaiseBadFormatSpecifier();
    return detail::StringFromAscii(text);
}

String* SingleToString(float value, String* format)
{
    std::string text;
    if (!FormatSingle(value, FormatTextOf(format), text))
        RaiseBadFormatSpecifier();
    return detail::StringFromAscii(text);
}

String* DoubleToString(double value, String* format)
{
    std::string text;
    if (!FormatDouble(value, FormatTextOf(format), text))
        RaiseBadFormatSpecifier();
    return detail::StringFromAscii(text);
}

std::int32_t Int32Parse(String* text)
{
    return ParseIntegerOrRaise<std::int32_t>(text, "Int32");
}

std::int64_t Int64Parse(String* text)
{
    return ParseIntegerOrRaise<std::int64_t>(text, "Int64");
}

float SingleParse(String* text)
{
    return ParseFloatingOrRaise<float>(text);
}

double DoubleParse(String* text)
{
    return ParseFloatingOrRaise<double>(text);
}

bool Int32TryParse(String* text, std::int32_t& result)
{
    std::int64_t value = 0;
    const bool ok = text != nullptr &&
                    ParseInteger(ViewOf(text), std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max(), value) == NumberParseResult::kOk;
    result = ok ? static_cast<std::int32_t>(value) : 0;
    return ok;
}

bool Int64TryParse(String* text, std::int64_t& result)
{
    std::int64_t value = 0;
    const bool ok = text != nullptr &&
                    ParseInteger(ViewOf(text), std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max(), value) == NumberParseResult::kOk;
    result = ok ? value : 0;
    return ok;
}

bool SingleTryParse(String* text, float& result)
{
    const bool ok = text != nullptr && ParseSingle(ViewOf(text), result) == NumberParseResult::kOk;
    if (!ok)
        result = 0;
    return ok;
}

bool DoubleTryParse(String* text, double& result)
{
    const bool ok = text != nullptr && ParseDouble(ViewOf(text), result) == NumberParseResult::kOk;
    if (!ok)
        result = 0;
    return ok;
}

namespace detail
{
bool AsciiOf(const String* string, std::string& out)
{
    out.clear();
    const std::u16string_view view = ViewOf(string);
    out.reserve(view.size());
    for (char16_t c : view)
    {
        if (c >= 0x80)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

String* StringFromAscii(const std::string& text)
{
    String* string = StringNewWithLength(text.data(), text.size());
    if (string == nullptr)
        Raise(ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return string;
}
} // namespace detail
} // namespace scripting
