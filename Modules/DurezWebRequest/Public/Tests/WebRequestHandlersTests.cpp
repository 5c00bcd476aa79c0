// The raw upload handler's reading: whole or in pieces from its read position, reset for each hop,
// with counts that cannot run past the end; an empty one has nothing to send and counts as sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"

namespace
{
TEST(UploadHandlerRawTest, ReadingMovesThePositionWithinTheData)
{
    const std::string text = "0123456789";
    UploadHandlerRaw* handler =
        UploadHandlerRaw::Create(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(handler->GetRemaining(), 10u);
    EXPECT_EQ(handler->GetProgress(), 0.0f);
    char out[16] = {};
    struct Step
    {
        size_t elementSize;
        size_t count;
        int64_t read;
        const char* bytes;
        size_t position;
    } steps[] = {
        {1, 3, 3, "012", 3},
        {2, 2, 4, "3456", 7},
        {4, 1, 3, "789", 10}, // only what is left
        {1, 5, 0, "", 10},    // at the end
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(handler->Read(out, step.elementSize, step.count), step.read) << step.bytes;
        EXPECT_EQ(std::string(out, size_t(std::max<int64_t>(step.read, 0))), step.bytes);
        EXPECT_EQ(handler->GetPosition(), step.position);
    }
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_EQ(handler->GetRemaining(), 0u);

    handler->ResetReadPosition();
    EXPECT_EQ(handler->Read(out, 8, SIZE_MAX / 4), 10) << "a count that would wrap is cut to what is left";
    handler->ResetReadPosition();
    size_t length = 4;
    const uint8_t* piece = handler->GetReadPointer(length);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), length), "0123");
    handler->Advance(length);
    EXPECT_EQ(handler->GetProgress(), 0.4f);
    length = 100;
    piece = handler->GetReadPointer(length);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), length), "456789");
    handler->Advance(1000);
    EXPECT_EQ(handler->GetPosition(), 10u) << "never past the end";
    length = 5;
    EXPECT_EQ(handler->GetReadPointer(length), nullptr);
    EXPECT_EQ(length, 0u);
    handler->Release();
}

TEST(UploadHandlerRawTest, AnEmptyHandlerHasNothingToSend)
{
    for (const bool nullBytes : {true, false})
    {
        const uint8_t byte = 7;
        UploadHandlerRaw* handler = UploadHandlerRaw::Create(nullBytes ? nullptr : &byte, 0);
        EXPECT_EQ(handler->GetProgress(), 1.0f);
        EXPECT_EQ(handler->GetRemaining(), 0u);
        char out[4];
        EXPECT_EQ(handler->Read(out, 1, 4), -1) << "no data";
        size_t length = 4;
        EXPECT_EQ(handler->GetReadPointer(length), nullptr);
        EXPECT_EQ(length, 0u);
        EXPECT_TRUE(handler->GetData().empty());
        handler->Release();
    }
}
} // namespace
