#pragma once

// The animation asset tests' stored bytes: an object written to memory (the writer's options as
// given), and stored bytes read into an object.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"

namespace animtests
{
inline std::vector<uint8_t> StreamOf(Object& object, uint32_t options = 0)
{
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToMemory(object, bytes, options));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline bool ReadInto(Object& object, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> stored;
    stored.assign(bytes.data(), bytes.data() + bytes.size());
    return ReadObjectFromMemory(object, stored, 0);
}
} // namespace animtests
