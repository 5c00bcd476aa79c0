#pragma once
// TMP_TextTools: the package's string helpers. StringHash keys the name lookups of the font asset,
// the sprite asset and the style sheet (h = (h x 33) xor unit from 0, wrapping at 32 bits,
// case-sensitive); the case tables cover Latin-1 (units 0 .. 255; units above are returned as they
// are, and so are the Latin-1 letters without a counterpart inside it: the micro sign, sharp s and
// y with diaeresis); the hexadecimal conversions read any unit that is not a hexadecimal digit as 15.
//
// Pure functions; a null string reads as the empty one.
//
// Threads: any.

#include <cstdint>

#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
namespace TMP_TextTools
{
inline constexpr std::int32_t kCaseTableLength = 256;

char16_t ToLowerByTable(char16_t c);
char16_t ToUpperByTable(char16_t c);
std::int32_t StringHash(const scripting::String* s);
std::uint32_t StringHashLowercase(const scripting::String* s);
std::int32_t HexDigitValue(char16_t c);
// The sum of digit x 16^(length - 1 - i), each power computed in float and truncated; wraps at 32 bits.
// Nine or more digits give values that mean nothing (but are defined).
std::int32_t HexStringToInt(const scripting::String* s);
} // namespace TMP_TextTools

// A float truncated toward zero to a 32-bit integer; NaN and values outside the range give
// -2147483648, as the processor's conversion does.
std::int32_t TruncateToInt32(float value);
} // namespace TextMesh
