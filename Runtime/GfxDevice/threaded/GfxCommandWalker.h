#pragma once
// A bounded walk over recorded command bytes (a display list's or a growable stream's, which never
// wrap) that turns them into a call log: for each command its id and a hash of its record's bytes.
// Runs compare call logs; nothing in the record is interpreted, so pointer fields are never
// dereferenced.
//
// The walk trusts nothing: an id outside the command table, or a record longer than the bytes
// left, stops it with a logged error and a false result; the entries before stay in the log.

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
