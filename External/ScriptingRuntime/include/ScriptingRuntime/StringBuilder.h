#pragma once

// System.Text.StringBuilder: a mutable UTF-16 text on the managed heap. The characters live in a
// managed char[] that grows by doubling (at least to the length needed), up to kMaxStringLength
// units; growing past it raises ArgumentOutOfRangeException. Index arguments are checked and raise
// ArgumentOutOfRangeException. An instance is not synchronised: one thread at a time.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>
#include <cstdint>

namespace scripting
{
inline constexpr std::int32_t kDefaultStringBuilderCapacity = 16;

struct StringBuilder : Object
{
    SCRIPTING_OBJECT(StringBuilder, Object)
    Array* m_ChunkChars; // char[]; m_Length units in use
    std::int32_t m_Length;

    void Construct(); // the parameterless constructor
    StringBuilder* Append(String* text);
    StringBuilder* AppendChar(char16_t c);
    StringBuilder* AppendRepeated(char16_t c, std::int32_t repeatCount);
    StringBuilder* AppendInt32(std::int32_t value);
    StringBuilder* AppendInt64(std::int64_t value);
    StringBuilder* AppendSingle(float value);
    StringBuilder* AppendDouble(double value);
    StringBuilder* AppendObject(Object* value);
    StringBuilder* AppendLine(String* text); // then "\n"
    StringBuilder* AppendFormat(String* format, Array* arguments);
    StringBuilder* Insert(std::int32_t index, String* text);
    StringBuilder* Remove(std::int32_t startIndex, std::int32_t length);
    StringBuilder* Replace(String* oldValue, String* newValue);
    StringBuilder* Clear();
    String* ToString();
    std::int32_t GetLength() { return m_Length; }
    void SetLength(std::int32_t length); // pads with NUL units when growing
    std::int32_t GetCapacity();
    char16_t GetChar(std::int32_t index);
    void SetChar(std::int32_t index, char16_t c);

    // Native helper: appends raw units.
    void AppendUnits(const char16_t* units, std::size_t count);
};

// A new builder with room for `capacity` units (negative raises ArgumentOutOfRangeException).
StringBuilder* StringBuilderNew(std::int32_t capacity = kDefaultStringBuilderCapacity);
} // namespace scripting
