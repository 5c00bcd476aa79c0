#pragma once

// "System.Decimal" as a value: a 96-bit unsigned integer (lo, mid, hi words) scaled down by a power
// of ten from 0 to 28, with a sign. The scale is kept: 1.5 and 1.50 are equal values with different
// texts. The flags word holds the scale in bits 16 to 23 and the sign in bit 31; its other bits are
// zero in every valid value.
//
// Text under the invariant culture: the default text is the digits with the point where the scale
// puts it ("-12.50", "0.001", "0"), never an exponent. Parsing takes the class library's number style
// of decimals: white space around, a leading sign, digits with "," group separators and one "."
// (no exponent); digits past the 28th place after the point, or past the 29th significant digit,
// are rounded half to even. A value past the range is an overflow, not a rounding.
//
// The text functions report failure by their result and may be called from any thread; the managed
// ones raise FormatException, OverflowException or ArgumentNullException and need an attached thread.

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/NumberFormat.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scripting
{
struct Decimal
{
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/Decimal.members.inc"
    std::uint32_t m_Flags;
    std::uint32_t m_Hi;
    std::uint32_t m_Lo;
    std::uint32_t m_Mid;

    static constexpr std::uint32_t kMaxScale = 28;
    static constexpr std::uint32_t kSignBit = 0x80000000u;
    static constexpr int kScaleShift = 16;

    // The sign bit (a zero may carry it; its text has no sign).
    bool IsNegative() const
    {
        return (m_Flags & kSignBit) != 0;
    }
    std::uint32_t Scale() const
    {
        return (m_Flags >> kScaleShift) & 0xFFu;
    }
    bool IsZero() const
    {
        return m_Lo == 0 && m_Mid == 0 && m_Hi == 0;
    }
    // The flags hold only a scale of at most 28 and the sign.
    bool IsValid() const;
    // Bitwise equality (1.5 and 1.50 differ here; compare values with DecimalCompare).
    bool SameBits(const Decimal& other) const
    {
        return m_Flags == other.m_Flags && m_Hi == other.m_Hi && m_Lo == other.m_Lo && m_Mid == other.m_Mid;
    }
};

// The value of the parts; false (and zero) for a scale above 28.
bool DecimalFromParts(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi, bool negative,
                      std::uint32_t scale, Decimal& out);
Decimal DecimalFromInt64(std::int64_t value);
// -1, 0 or 1 as the values compare (scales and the sign of zero do not matter).
int DecimalCompare(const Decimal& a, const Decimal& b);
// The nearest double.
double DecimalToDouble(const Decimal& value);

// The invariant default text; an invalid value gives the empty text.
std::string DecimalToText(const Decimal& value);
NumberParseResult DecimalParseText(std::u16string_view text, Decimal& out);
NumberParseResult DecimalParseText(std::string_view asciiText, Decimal& out);

// Managed surface.
String* DecimalToString(const Decimal& value);
Decimal DecimalParse(String* text);
// False (and zero) for null, malformed or out-of-range text; never raises.
bool DecimalTryParse(String* text, Decimal& result);
} // namespace scripting

SCRIPTING_DECLARE_VALUE_TYPE(scripting::Decimal)
