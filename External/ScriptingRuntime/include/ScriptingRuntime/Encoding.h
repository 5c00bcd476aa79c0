#pragma once

// Text encodings for managed code (System.Text.Encoding.UTF8 and Encoding.Unicode, little-endian
// UTF-16). Encoding replaces an unpaired surrogate by U+FFFD; decoding replaces every ill-formed
// sequence by U+FFFD, so neither direction fails on bad data. Byte arrays are managed byte[] arrays.
// Null arguments raise ArgumentNullException, bad ranges ArgumentOutOfRangeException, an array of
// another element type ArgumentException. Callable from any attached thread.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace scripting
{
// Native forms, appending to `out`.
void EncodeUtf8(const char16_t* units, std::size_t count, std::string& out);
void DecodeUtf16LittleEndian(const unsigned char* bytes, std::size_t count, std::u16string& out);

std::int32_t Utf8GetByteCount(String* text);
Array* Utf8GetBytes(String* text);
String* Utf8GetString(Array* bytes);
String* Utf8GetString(Array* bytes, std::int32_t index, std::int32_t count);

Array* UnicodeGetBytes(String* text);
String* UnicodeGetString(Array* bytes);
String* UnicodeGetString(Array* bytes, std::int32_t index, std::int32_t count);

namespace detail
{
// The bytes of a byte[] argument (raising for null or another array type); sets `length`.
const unsigned char* ByteArrayData(Array* bytes, const char* paramName, std::size_t& length);
// A new byte[] holding the bytes.
Array* NewByteArray(const void* bytes, std::size_t count);
// Checks (index, count) against a length of `length`, raising ArgumentOutOfRangeException.
void CheckRange(std::int32_t index, std::int32_t count, std::size_t length, const char* indexName,
                const char* countName);
} // namespace detail
} // namespace scripting
