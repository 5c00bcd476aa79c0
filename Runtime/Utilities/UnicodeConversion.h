#pragma once
// Conversions between UTF-8 and UTF-16 where text crosses into platform or
// managed code. Both are lenient in the way the rest of the engine relies on:
// UTF-8 to UTF-16 drops a final incomplete sequence and writes U+FFFD for every
// code point it cannot represent as one unit (the supplementary planes); UTF-16
// to UTF-8 joins surrogate pairs and writes U+FFFD for a lone surrogate, so its
// output always converts back. Pure functions; any thread may call them.

#include <cstddef>

// Converts `byteLength` bytes of UTF-8. The output must have room for
// `byteLength` units. Fails (false, *outUnitCount 0) on an ill-formed sequence;
// otherwise *outUnitCount is the units written.
bool Utf8ToUtf16(const char* utf8, size_t byteLength, char16_t* utf16, size_t* outUnitCount);

// Converts `unitCount` UTF-16 units. The output must have room for 4 bytes per
// unit (3 suffice). Never fails; *outByteLength is the bytes written.
bool Utf16ToUtf8(const char16_t* utf16, size_t unitCount, char* utf8, size_t* outByteLength);
