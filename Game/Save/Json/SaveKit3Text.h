#pragma once

// Text helpers of the JSON save kit: strict UTF-8 to UTF-16 (the reader scans UTF-16 code units as
// the stored format defines them), UTF-16 to UTF-8, and the invariant number texts: decimal
// integers and the shortest float and double texts that read back as the same value, in the
// general format (exponent form "1E+20" from the type's precision up, and "1E-05" from 1E-05 down).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// False for ill-formed UTF-8 (overlong forms, surrogates, values past U+10FFFF, cut sequences).
bool SaveKit3DecodeUtf8(std::string_view bytes, std::u16string& out);
bool SaveKit3IsValidUtf8(std::string_view bytes);
std::string SaveKit3EncodeUtf8(std::u16string_view units);
std::u16string SaveKit3Utf16(std::string_view utf8); // raises kFormat for ill-formed UTF-8

std::string SaveKit3FormatDouble(double value);
std::string SaveKit3FormatFloat(float value);

// Invariant parses of a whole text (a leading sign allowed, nothing else around the digits);
// nullopt when the text is not a number of the type; `overflow` is set when it is one out of range.
std::optional<std::int64_t> SaveKit3ParseInt64(std::string_view text, bool& overflow);
std::optional<std::uint64_t> SaveKit3ParseUInt64(std::string_view text, bool& overflow);
std::optional<double> SaveKit3ParseDouble(std::string_view text);
std::optional<float> SaveKit3ParseFloat(std::string_view text);
