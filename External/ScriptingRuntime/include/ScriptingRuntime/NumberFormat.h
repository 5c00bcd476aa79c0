#pragma once

// The class library's number formatting and parsing under the invariant culture ("." as the decimal
// point, "," as the group separator, "Infinity", "-Infinity" and "NaN"). The default text of a float
// or double is the shortest one that parses back to the same value, written in the general format
// (exponent form once the decimal exponent passes 15 digits for doubles, 7 for floats, or falls below
// -5); "R" gives the same text. Standard format strings: "G[n]", "R", "D[n]", "X[n]"/"x[n]", "F[n]",
// "N[n]", "E[n]"/"e[n]"; custom picture formats are not supported and fail like a bad format.
//
// The text functions write ASCII into a std::string and report failure by their result; the managed
// functions (taking and returning managed strings) raise FormatException, OverflowException or
// ArgumentNullException as the class library does. All functions may be called from any thread; the
// managed ones need an attached thread.

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scripting
{
// System.FormatException, raised for malformed numbers, format strings and Base64 text.
struct FormatException : SystemException
{
    SCRIPTING_OBJECT(FormatException, SystemException)
};

inline constexpr const char* kBadFormatMessage = "Input string was not in a correct format.";
inline constexpr const char* kBadFormatSpecifierMessage = "Format specifier was invalid.";

enum class NumberParseResult
{
    kOk,
    kBadFormat,
    kOverflow,
};

// Text formatting. `bits` is the integer's width (8, 16, 32 or 64), used by the hexadecimal format of
// negative values. False for an unsupported or malformed format string (out is then empty).
bool FormatInteger(std::int64_t value, int bits, std::string_view format, std::string& out);
bool FormatUnsigned(std::uint64_t value, std::string_view format, std::string& out);
bool FormatDouble(double value, std::string_view format, std::string& out);
bool FormatSingle(float value, std::string_view format, std::string& out);

// Text parsing: integers in the integer style (white space around, a leading sign), floats in the
// float style with group separators (white space, sign, digits with ",", ".", exponent). Values past
// a float type's range read as infinity, as the class library does.
NumberParseResult ParseInteger(std::u16string_view text, std::int64_t minimum, std::int64_t maximum,
                               std::int64_t& out);
NumberParseResult ParseDouble(std::u16string_view text, double& out);
NumberParseResult ParseSingle(std::u16string_view text, float& out);

// Managed surface. A null format is the default format.
String* Int32ToString(std::int32_t value, String* format = nullptr);
String* Int64ToString(std::int64_t value, String* format = nullptr);
String* SingleToString(float value, String* format = nullptr);
String* DoubleToString(double value, String* format = nullptr);

std::int32_t Int32Parse(String* text);
std::int64_t Int64Parse(String* text);
float SingleParse(String* text);
double DoubleParse(String* text);
// False (and a zero result) for null, malformed or out-of-range text; never raises.
bool Int32TryParse(String* text, std::int32_t& result);
bool Int64TryParse(String* text, std::int64_t& result);
bool SingleTryParse(String* text, float& result);
bool DoubleTryParse(String* text, double& result);

namespace detail
{
// Narrow view of a managed string holding only ASCII (format strings); false otherwise.
bool AsciiOf(const String* string, std::string& out);
// The managed string of ASCII text.
String* StringFromAscii(const std::string& text);
} // namespace detail
} // namespace scripting
