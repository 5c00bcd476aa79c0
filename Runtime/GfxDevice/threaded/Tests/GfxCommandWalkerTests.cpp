// The bounded walk over recorded command bytes: whole streams, and the ways bad bytes stop it.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/GfxDevice/threaded/GfxCommandWalker.h"
#include "Tests/LogCapture.h"

namespace
{
// Records a short stream into a growable buffer and returns its bytes.
std::vector<uint8_t> RecordSample(float worldX)
{
    ThreadedStreamBuffer stream(kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream);
    GfxRecord::SetWorldMatrix world{};
    world.matrix[0] = worldX;
    GfxRecord::SetViewport viewport{};
    viewport.rect[2] = 320;
    viewport.rect[3] = 200;
    GfxRecord::SetStencilState stencil{};
    stencil.stencilRef = 3;
    EXPECT_TRUE(writer.Write(world));
    EXPECT_TRUE(writer.Write(viewport));
    EXPECT_TRUE(writer.Write(GfxRecord::InvalidateState{}));
    EXPECT_TRUE(writer.Write(stencil));
    writer.Publish();
    const uint8_t* bytes = stream.GetReadBuffer();
    return std::vector<uint8_t>(bytes, bytes + stream.GetUsedSize());
}
} // namespace

TEST(GfxCommandWalker, LogsEveryCommandAndTellsDifferentArgumentsApart)
{
    const std::vector<uint8_t> a = RecordSample(1.0f);
    const std::vector<uint8_t> b = RecordSample(1.0f);
    const std::vector<uint8_t> c = RecordSample(2.0f);
    ASSERT_EQ(a.size(), (4 + 64) + (4 + 16) + 4 + (4 + 12));
    dynamic_array<GfxCallLogEntry> logA, logB, logC;
    ASSERT_TRUE(WalkGfxCommandBytes(a.data(), a.size(), logA));
    ASSERT_TRUE(WalkGfxCommandBytes(b.data(), b.size(), logB));
    ASSERT_TRUE(WalkGfxCommandBytes(c.data(), c.size(), logC));
    ASSERT_EQ(logA.size(), 4u);
    const GfxCommand expected[] = {GfxCommand::SetWorldMatrix, GfxCommand::SetViewport,
                                   GfxCommand::InvalidateState, GfxCommand::SetStencilState};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(logA[i].command, static_cast<int32_t>(expected[i]));
        EXPECT_TRUE(logA[i] == logB[i]);
    }
    EXPECT_FALSE(logA[0] == logC[0]);
    EXPECT_TRUE(logA[1] == logC[1]);
    dynamic_array<GfxCallLogEntry> empty;
    EXPECT_TRUE(WalkGfxCommandBytes(nullptr, 0, empty));
    EXPECT_EQ(empty.size(), 0u);
}

TEST(GfxCommandWalker, BadBytesStopTheWalkWithALoggedError)
{
    const std::vector<uint8_t> sample = RecordSample(1.0f);
    struct Case
    {
        const char* name;
        size_t keep;          // bytes of the sample kept
        size_t corruptAt;     // offset of a 4-byte id overwritten with 10042, or SIZE_MAX
        size_t entriesBefore; // commands logged before the stop
        const char* message;
    };
    const Case cases[] = {
        {"record cut short", 4 + 63, SIZE_MAX, 0, "needs 64 record bytes, 63 are left"},
        {"trailing bytes", 4 + 64 + 2, SIZE_MAX, 1, "2 trailing bytes after command 10017"},
        {"unknown id", sample.size(), 4 + 64, 1, "Gfx command not handled: 10042 (Last command: 10017)"},
        {"unknown first id", sample.size(), 0, 0, "Gfx command not handled: 10042 (Last command: 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        std::vector<uint8_t> bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(c.keep));
        if (c.corruptAt != SIZE_MAX)
        {
            const int32_t unknown = 10042;
            std::memcpy(bytes.data() + c.corruptAt, &unknown, 4);
        }
        dynamic_array<GfxCallLogEntry> log;
        EXPECT_FALSE(WalkGfxCommandBytes(bytes.data(), bytes.size(), log));
        EXPECT_EQ(log.size(), c.entriesBefore);
        EXPECT_EQ(capture.Count(c.message), 1u);
    }
}
