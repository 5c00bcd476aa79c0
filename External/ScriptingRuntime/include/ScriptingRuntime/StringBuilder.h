#pragma once

// System.Text.StringBuilder: a mutable UTF-16 text on the managed heap. The characters live in a
// managed char[] that grows by doubling (at least to the length needed), up to kMaxStringLength
// units; growing past it raises ArgumentOutOfRangeException. Index arguments are checked and raise
// ArgumentOutOfRangeException. An instance is not synchronised: one thread at a time.

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
inline constexpr std::int32_t kDefaultStringBuilderCapacity = 16;

struct StringBuilder : Object
{
    SCRIPTING_OBJECT(StringBuilder, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/StringBuilder.members.inc"

    // Native helper: appends raw units.
    void AppendUnits(const char16_t* units, std::size_t count);
};

// A new builder with room for `capacity` units (negative raises ArgumentOutOfRangeException).
StringBuilder* StringBuilderNew(std::int32_t capacity = kDefaultStringBuilderCapacity);
} // namespace scripting
