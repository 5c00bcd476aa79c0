#pragma once

// Managed strings: immutable UTF-16 units with a 32-bit length, allocated pointer-free (the collector
// does not scan them). Conversions from UTF-8 replace each ill-formed sequence by U+FFFD; the
// conversion to UTF-8 is strict and fails on an unpaired surrogate.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <string>

namespace scripting
{
// New strings; null (with a logged error) for a null source or a length above kMaxStringLength.
String* StringNew(const char* utf8);
String* StringNewWithLength(const char* utf8, std::size_t byteCount);
String* StringNewUtf16(const char16_t* units, std::size_t unitCount);

std::int32_t StringLength(const String* string); // 0 for null
char16_t* StringChars(String* string);           // null for null
const char16_t* StringChars(const String* string);

// Strict UTF-16 to UTF-8 into a caller buffer, which 3 bytes per unit always suffice for. Returns the
// byte count written; 0 and false for an unpaired surrogate or a buffer too small.
bool Utf16ToUtf8(const char16_t* units, std::size_t unitCount, char* out, std::size_t outCapacity,
                 std::size_t* bytesWritten);
inline constexpr std::size_t kMaxUtf8BytesPerUtf16Unit = 3;
// UTF-8 to UTF-16; ill-formed input becomes U+FFFD. Appends to `out`.
void Utf8ToUtf16(const char* utf8, std::size_t byteCount, std::u16string& out);
// The whole string as UTF-8; false (and an empty result) for an unpaired surrogate, and for a
// length field no string can have (logged). Null gives "".
bool StringToUtf8(const String* string, std::string& out);
// The same as a value (a refused string gives "").
inline std::string StringToUtf8(const String* string)
{
    std::string out;
    StringToUtf8(string, out);
    return out;
}
bool StringEqualsUtf8(const String* string, const char* utf8);
} // namespace scripting
