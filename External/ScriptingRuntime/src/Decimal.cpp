// System.Decimal: the 96-bit scaled integer, its invariant text and its parse. The arithmetic runs
// on unsigned 128-bit integers, which hold every 96-bit value times ten.

#include "ScriptingRuntime/Decimal.h"

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <algorithm>

namespace scripting
{
// The member table is included twice under different macros: here at namespace scope and again
// inside the registration body below. A change to the table therefore reaches both places.
#define SCRIPTING_MEMBERS_DEFINE Decimal
#include "ScriptingRuntime/Decimal.members.inc"

SCRIPTING_VALUE_TYPE(scripting::Decimal, "System", "Decimal", kCorlibFileName)
{
    builder.Flags(kTypePublic | kTypeSealed | kTypeSerializable | kTypeSequentialLayout);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/Decimal.members.inc"
}

namespace
{
using Wide = unsigned __int128;

// The largest 96-bit value, 79228162514264337593543950335.
constexpr Wide kMaxMantissa = (Wide(1) << 96) - 1;
// The sign bit and the eight bits of the scale field; IsValid refuses a value with any other flag
// bit set.
constexpr std::uint32_t kValidFlagBits = Decimal::kSignBit | (0xFFu << Decimal::kScaleShift);

Wide MantissaOf(const Decimal& value)
{
    return (Wide(value.m_Hi) << 64) | (Wide(value.m_Mid) << 32) | Wide(value.m_Lo);
}

// Checks nothing: the casts would silently cut a mantissa above 96 bits, and an excessive scale
// would spill into neighbouring flag bits. Callers must pass values already in range.
Decimal Make(Wide mantissa, bool negative, std::uint32_t scale)
{
    Decimal out{};
    out.m_Lo = static_cast<std::uint32_t>(mantissa);
    out.m_Mid = static_cast<std::uint32_t>(mantissa >> 32);
    out.m_Hi = static_cast<std::uint32_t>(mantissa >> 64);
    out.m_Flags = (scale << Decimal::kScaleShift) | (negative ? Decimal::kSignBit : 0u);
    return out;
}

// An unsigned 128-bit integer holds powers up to 10^38, so the exponent must not exceed 38.
Wide PowerOfTen(std::uint32_t exponent)
{
    Wide power = 1;
    for (std::uint32_t i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

std::string DigitsOf(Wide value)
{
    if (value == 0)
        return "0";
    // The digits come out lowest first and are reversed at the end.
    std::string digits;
    while (value != 0)
    {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

bool IsWhite(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The digits as they are read: the mantissa so far, its scale, and what rounding needs of the digits
// that no longer fit.
struct Accumulator
{
    Wide mantissa = 0;
    std::uint32_t scale = 0;
    bool significant = false; // a non-zero digit was seen
    bool full = false;        // later digits only round
    int firstDropped = -1;    // the first digit that did not fit
    bool stickyDropped = false;
    bool overflow = false;

    void Integer(int digit)
    {
        if (full)
        {
            // An integer digit that does not fit would scale the value up: out of range.
            overflow = true;
            return;
        }
        Push(digit, false);
    }
    void Fraction(int digit)
    {
        // Past the largest scale a digit adds no place, but it still has to be recorded because it
        // can decide the rounding.
        if (full || scale >= Decimal::kMaxScale)
        {
            Drop(digit);
            return;
        }
        Push(digit, true);
    }
    void Push(int digit, bool fraction)
    {
        // The mantissa is at most 2^96 - 1, so ten times it plus a digit cannot overflow 128 bits.
        const Wide next = mantissa * 10 + static_cast<unsigned>(digit);
        if (next > kMaxMantissa)
        {
            if (!fraction)
            {
                overflow = true;
                return;
            }
            // Closes the mantissa for good. With 7922816251426433759354395033 held, a 9 does not
            // fit but a following 0 would, and appending that 0 would skip a place.
            full = true;
            Drop(digit);
            return;
        }
        mantissa = next;
        if (fraction)
            ++scale;
    }
    // Rounding needs only the first lost digit and whether anything non-zero came after it: a lost
    // 5000 is an exact half, while 5001 is above it.
    void Drop(int digit)
    {
        if (firstDropped < 0)
            firstDropped = digit;
        else if (digit != 0)
            stickyDropped = true;
    }
    // Half to even over the dropped digits; false when the rounded value is out of range.
    bool Round()
    {
        if (firstDropped < 0)
            return true;
        // With 12 held, a lost 5 leaves 12; with 13 held, it gives 14; with 12 held, a lost 51
        // gives 13, because it is more than half.
        const bool up = firstDropped > 5 || (firstDropped == 5 && (stickyDropped || (mantissa & 1) != 0));
        if (!up)
            return true;
        if (mantissa + 1 <= kMaxMantissa)
        {
            ++mantissa;
            return true;
        }
        // 2^96 itself: one place fewer (the dropped place was a fraction's, so the scale is above 0).
        if (scale == 0)
            return false;
        // Adding 5 before the division rounds to nearest: 79228162514264337593543950336 becomes
        // 7922816251426433759354395034 at one place fewer.
        mantissa = (mantissa + 1 + 5) / 10;
        --scale;
        return mantissa <= kMaxMantissa;
    }
};
} // namespace

bool Decimal::IsValid() const
{
    return (m_Flags & ~kValidFlagBits) == 0 && Scale() <= kMaxScale;
}

// A scale out of range leaves out at zero. The sign is kept even for a zero mantissa, unlike in
// DecimalParseText; comparison and text output ignore it there.
bool DecimalFromParts(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi, bool negative,
                      std::uint32_t scale, Decimal& out)
{
    out = Decimal{};
    if (scale > Decimal::kMaxScale)
        return false;
    out = Make((Wide(hi) << 64) | (Wide(mid) << 32) | Wide(lo), negative, scale);
    return true;
}

Decimal DecimalFromInt64(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the smallest value, -2^63, whose magnitude does
    // not fit a signed 64-bit integer.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return Make(Wide(magnitude), negative, 0);
}

// Compares by numeric value, not by representation: 1.0 equals 1.00, and zeros are equal whatever
// their sign or scale.
int DecimalCompare(const Decimal& a, const Decimal& b)
{
    const bool aZero = a.IsZero(), bZero = b.IsZero();
    if (aZero && bZero)
        return 0;
    const bool aNegative = a.IsNegative() && !aZero, bNegative = b.IsNegative() && !bZero;
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    // Magnitudes: the one with the larger scale is divided down to the other's scale; an equal
    // quotient leaves the remainder to decide.
    const bool aFiner = a.Scale() >= b.Scale();
    const Decimal& fine = aFiner ? a : b;
    const Decimal& coarse = aFiner ? b : a;
    // Scaling the coarser value up could exceed 128 bits, so the finer one is divided down. For
    // 1.25 and 1.2, 125 / 10 gives 12 with remainder 5; the quotients tie at 12 and the remainder
    // makes 1.25 greater.
    const Wide divisor = PowerOfTen(fine.Scale() - coarse.Scale());
    const Wide quotient = MantissaOf(fine) / divisor;
    const Wide remainder = MantissaOf(fine) % divisor;
    const Wide other = MantissaOf(coarse);
    int magnitude = quotient > other ? 1 : quotient < other ? -1 : remainder != 0 ? 1 : 0;
    // The result so far ranks fine against coarse, so it is flipped when a is the coarse one.
    if (!aFiner)
        magnitude = -magnitude;
    // Of two negative values, the one with the larger magnitude is the smaller.
    return aNegative ? -magnitude : magnitude;
}

double DecimalToDouble(const Decimal& value)
{
    // The division is done in long double so that, where that type is wider, the narrowing to
    // double comes last.
    const long double magnitude =
        static_cast<long double>(MantissaOf(value)) / static_cast<long double>(PowerOfTen(value.Scale()));
    const double result = static_cast<double>(magnitude);
    return value.IsNegative() ? -result : result;
}

// An invalid value gives an empty string. Trailing zeros belong to the scale and are kept, so 150
// at scale 2 reads "1.50".
std::string DecimalToText(const Decimal& value)
{
    if (!value.IsValid())
        return std::string();
    std::string digits = DigitsOf(MantissaOf(value));
    const std::size_t scale = value.Scale();
    // Ensures a digit before the point: mantissa 5 at scale 2 becomes "005", and then "0.05".
    if (digits.size() <= scale)
        digits.insert(0, scale + 1 - digits.size(), '0');
    if (scale > 0)
        digits.insert(digits.size() - scale, 1, '.');
    if (value.IsNegative() && !value.IsZero())
        digits.insert(0, 1, '-');
    return digits;
}

// Trims white space, then reads an optional sign, integer digits with commas, and an optional
// fraction. The output stays zero unless the result is kOk.
NumberParseResult DecimalParseText(std::u16string_view text, Decimal& out)
{
    out = Decimal{};
    while (!text.empty() && IsWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back()))
        text.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    // No space may follow the sign: "- 1" stops at the space with no digits read and is a bad
    // format.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    Accumulator number;
    std::size_t digitCount = 0;
    for (; i < text.size(); ++i)
    {
        if (IsDigit(text[i]))
        {
            ++digitCount;
            const int digit = text[i] - u'0';
            // Leading zeros count as digits, so "0" is a number, but they need not reach the
            // accumulator.
            if (digit != 0)
                number.significant = true;
            if (number.significant)
                number.Integer(digit);
        }
        else if (text[i] == u',' && digitCount > 0)
            continue;
        else
            break;
    }
    // Both "5." and ".5" are accepted, because the digits of the two parts are counted together. A
    // comma after the point stops the loop and fails the check below.
    if (i < text.size() && text[i] == u'.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
        {
            ++digitCount;
            number.Fraction(text[i] - u'0');
        }
    // Syntax is judged before range, so a malformed number is a bad format even if its digits also
    // overflow.
    if (digitCount == 0 || i != text.size())
        return NumberParseResult::kBadFormat;
    if (number.overflow || !number.Round())
        return NumberParseResult::kOverflow;
    // A zero result loses its sign but keeps its scale: "-0.00" becomes a positive zero with scale
    // 2.
    out = Make(number.mantissa, negative && number.mantissa != 0, number.scale);
    return NumberParseResult::kOk;
}

NumberParseResult DecimalParseText(std::string_view asciiText, Decimal& out)
{
    std::u16string units(asciiText.begin(), asciiText.end());
    for (char16_t& unit : units)
        if (unit > 0x7F)
            unit = u'?'; // outside the number syntax either way (the bytes are not widened as UTF-8)
    return DecimalParseText(std::u16string_view(units), out);
}

String* DecimalToString(const Decimal& value)
{
    return StringNew(DecimalToText(value).c_str());
}

// The two failing cases raise different exceptions and rely on Raise not returning, since no value
// follows the switch.
Decimal DecimalParse(String* text)
{
    if (text == nullptr)
        RaiseArgumentNull("s");
    Decimal value{};
    switch (DecimalParseText(
        std::u16string_view(StringChars(text), static_cast<std::size_t>(StringLength(text))), value))
    {
        case NumberParseResult::kOk:
            return value;
        case NumberParseResult::kOverflow:
            Raise(ExceptionNew(OverflowException::ManagedClass(),
                               "Value was either too large or too small for a Decimal."));
        default:
            Raise(ExceptionNew(FormatException::ManagedClass(), kBadFormatMessage));
    }
}

// Null text is an ordinary failure here, where DecimalParse raises; on any failure the result is
// zero.
bool DecimalTryParse(String* text, Decimal& result)
{
    result = Decimal{};
    if (text == nullptr)
        return false;
    return DecimalParseText(
               std::u16string_view(StringChars(text), static_cast<std::size_t>(StringLength(text))),
               result) == NumberParseResult::kOk;
}
} // namespace scripting
