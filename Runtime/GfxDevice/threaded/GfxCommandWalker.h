#pragma once
// A bounded walk over recorded command bytes (a display list's or a growable stream's, which never
// wrap) that turns them into a call log: for each command its id and a hash of its record's bytes.
// Runs compare call logs; nothing in the record is interpreted, so pointer fields are never
// dereferenced.
//
// The walk trusts nothing: an id outside the command table, a record or a tail (an array, name or
// data block whose size the record gives) longer than the bytes left, or a tail whose size the
// record does not give, stops it with a logged error and a false result; the entries before stay
// in the log. An entry's hash covers the record and its tail.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

struct GfxCallLogEntry
{
    int32_t command = 0;
    uint64_t recordHash = 0;

    bool operator==(const GfxCallLogEntry& other) const
    {
        return command == other.command && recordHash == other.recordHash;
    }
};

// True when every byte was walked as whole commands. Appends to log.
bool WalkGfxCommandBytes(const void* bytes, size_t size, dynamic_array<GfxCallLogEntry>& log);
