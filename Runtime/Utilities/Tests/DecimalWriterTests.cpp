/*
 * Checks that 32-bit integers are appended to a ChunkedWriter as decimal text with no separators,
 * including the ends of both ranges. Each test appends several numbers, then compares the joined
 * text that Contents returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Utilities/ChunkedWriter.h"
#include "Runtime/Utilities/DecimalWriter.h"

namespace
{

std::string Contents(const ChunkedWriter& writer)
{
    const core::string all = writer.ToString();
    return std::string(all.data(), all.size());
}

TEST(DecimalWriter, AppendsSignedAndUnsignedText)
{
    // A 4-byte block makes the longer numbers cross block boundaries.
    ChunkedWriter writer(4, kMemString);
    ASSERT_TRUE(AppendDecimal(writer, 0));
    ASSERT_TRUE(AppendDecimal(writer, -7));
    // The magnitude 2147483648 does not fit in int32_t, so plain negation cannot produce these
    // digits.
    ASSERT_TRUE(AppendDecimal(writer, INT32_MIN));
    ASSERT_TRUE(AppendDecimal(writer, INT32_MAX));
    ASSERT_TRUE(AppendUnsignedDecimal(writer, 0u));
    ASSERT_TRUE(AppendUnsignedDecimal(writer, UINT32_MAX));
    EXPECT_EQ(Contents(writer), "0-7-214748364821474836470"
                                "4294967295");
}

TEST(DecimalWriter, UnsignedDoesNotReadTheBitsAsSigned)
{
    ChunkedWriter writer(64, kMemString);
    // The top bit is set here; read as signed, the text would be -2147483648.
    ASSERT_TRUE(AppendUnsignedDecimal(writer, 0x80000000u));
    ASSERT_TRUE(AppendDecimal(writer, static_cast<int32_t>(-1)));
    EXPECT_EQ(Contents(writer), "2147483648-1");
}

} // namespace
