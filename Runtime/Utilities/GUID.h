#pragma once
// GUID: a 128-bit identifier (four 32-bit words) naming builds, assets and
// mixer entries; the zero value is the empty identifier. Its text form is 32
// lowercase hexadecimal digits: the words in order, and within each word the
// least significant nibble first. That is not the byte-order hex of
// Hash128ToString nor the dashed text of a standard UUID.
//
// Threads: values are plain data; every function here may be called from any
// thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

inline constexpr size_t kGUIDWordCount = 4;
inline constexpr size_t kGUIDByteCount = 16;
inline constexpr size_t kGUIDStringLength = 32; // characters, no terminator

struct GUID
{
    uint32_t data[kGUIDWordCount] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    friend bool operator==(const GUID& a, const GUID& b) = default;
    // Word by word, first word most significant.
    friend auto operator<=>(const GUID& a, const GUID& b) = default;
};
static_assert(sizeof(GUID) == kGUIDByteCount, "a GUID is 16 bytes");

// Sets all 16 bytes of memory to zero (a GUID, a Hash128 or any 16-byte
// identifier).
void ZeroFill16(void* memory);

// Fills the identifier with a new random (version 4) UUID.
void GenerateGUID(GUID& guid);

// Writes exactly kGUIDStringLength characters to out (no terminator).
void GUIDToString(const GUID& guid, char out[kGUIDStringLength]);
core::string GUIDToString(const GUID& guid);

// Reads the text form back: exactly kGUIDStringLength hexadecimal digits
// (either case). Any other length or character logs an error, leaves guid zero
// and returns false.
bool StringToGUID(const char* text, size_t length, GUID& guid);
bool StringToGUID(const core::string& text, GUID& guid);

// Hash-table hash: XOR of the four words.
inline uint32_t HashGUID(const GUID& guid)
{
    return guid.data[0] ^ guid.data[1] ^ guid.data[2] ^ guid.data[3];
}

struct GUIDHash
{
    uint32_t operator()(const GUID& guid) const { return HashGUID(guid); }
};
