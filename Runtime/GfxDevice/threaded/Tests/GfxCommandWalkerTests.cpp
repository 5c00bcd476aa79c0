// The bounded walk over recorded command bytes: whole streams, and the ways bad bytes stop it.
#include <algorithm>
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
    // Value-initialised, like the other records here, so that two recordings with the same
    // argument are equal byte for byte.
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
    // Returns a copy because the stream, and the buffer bytes points into, end with this function.
    // The commands start at offsets 0, 68, 88 and 92, and the copy is 108 bytes long.
    return std::vector<uint8_t>(bytes, bytes + stream.GetUsedSize());
}
} // namespace

// Three recordings are compared: a and b have equal arguments, and c differs from them only in the
// first matrix element.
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
        // The two logs come from separate buffers, so equality has to depend on what was recorded
        // and not on where it lay.
        EXPECT_TRUE(logA[i] == logB[i]);
    }
    EXPECT_FALSE(logA[0] == logC[0]);
    // The viewport follows a matrix that differs, yet its entry is equal: a difference in one
    // command must not spread to the next.
    EXPECT_TRUE(logA[1] == logC[1]);
    dynamic_array<GfxCallLogEntry> empty;
    // No bytes at all is a valid, empty recording, even with a null pointer.
    EXPECT_TRUE(WalkGfxCommandBytes(nullptr, 0, empty));
    EXPECT_EQ(empty.size(), 0u);
}

// Each case spoils the same 108-byte sample in one way, by shortening it or by overwriting one id,
// and expects the walk to fail, keep the entries before the fault and log one matching message.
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
        // A fresh capture for each case, so a message from an earlier case cannot add to the
        // count.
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

namespace
{
// A recording with tails of each kind the walk sizes from the record: an array, a padded in-place
// block, a persistent block (a pointer) and inline callback data. Boundaries receives the offset
// after each command.
std::vector<uint8_t> RecordTails(uint8_t seed, std::vector<size_t>& boundaries)
{
    ThreadedStreamBuffer stream(kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream);
    GfxTextureParam textures[2];
    // The seed is put into each tail that the test expects to differ between two recordings; the
    // fixed parts of the records stay the same.
    textures[0].textureID = seed;
    EXPECT_TRUE(writer.Write(GfxRecord::SetTextures{0, 2}));
    EXPECT_TRUE(writer.WriteArray(textures, sizeof(textures)));
    boundaries.push_back(stream.GetUsedSize());
    const uint8_t constants[6] = {1, 2, 3, 4, 5, seed};
    EXPECT_TRUE(writer.Write(GfxRecord::UpdateConstantBuffer{1, 8, 6}));
    EXPECT_TRUE(writer.WriteBufferData(constants, sizeof(constants), false));
    boundaries.push_back(stream.GetUsedSize());
    GfxRecord::UploadTexture2D upload{};
    upload.dataSize = 4096;
    upload.uploadFlags = 1; // persistent: the caller's pointer only
    EXPECT_TRUE(writer.Write(upload));
    // Only the 8-byte pointer enters the stream, so the stated 4096 bytes need not exist behind
    // the six-byte array.
    EXPECT_TRUE(writer.WriteBufferData(constants, 4096, true));
    boundaries.push_back(stream.GetUsedSize());
    GfxRecord::InsertCallbackWithData callback{};
    callback.dataSize = 3;
    EXPECT_TRUE(writer.Write(callback));
    EXPECT_TRUE(writer.WriteArray(constants + 3, 3)); // 4, 5, seed
    boundaries.push_back(stream.GetUsedSize());
    GfxRecord::CallDisplayList call{};
    call.patchBytes = 6; // a display list's values; the list pointer is never followed
    EXPECT_TRUE(writer.Write(call));
    EXPECT_TRUE(writer.WriteArray(constants, 6));
    boundaries.push_back(stream.GetUsedSize());
    EXPECT_TRUE(writer.Write(GfxRecord::EndOfStream{}));
    boundaries.push_back(stream.GetUsedSize());
    const uint8_t* bytes = stream.GetReadBuffer();
    return std::vector<uint8_t>(bytes, bytes + stream.GetUsedSize());
}
} // namespace

TEST(GfxCommandWalker, TailsAreWalkedAndHashedAndACutInsideOneStopsTheWalk)
{
    std::vector<size_t> boundaries;
    const std::vector<uint8_t> a = RecordTails(7, boundaries);
    std::vector<size_t> unused;
    const std::vector<uint8_t> b = RecordTails(8, unused);
    // 4+8+32; 4+12+8 (6 bytes padded); 4+36+8; 4+16+4 (3 bytes padded); 4+12+8 (6 padded); 4.
    EXPECT_EQ(boundaries, (std::vector<size_t>{44, 68, 116, 140, 164, 168}));
    dynamic_array<GfxCallLogEntry> logA, logB;
    ASSERT_TRUE(WalkGfxCommandBytes(a.data(), a.size(), logA));
    ASSERT_TRUE(WalkGfxCommandBytes(b.data(), b.size(), logB));
    ASSERT_EQ(logA.size(), 6u);
    ASSERT_EQ(logB.size(), 6u);
    // The records of the two recordings are equal here, so a difference can only come from the
    // tail being part of the entry.
    EXPECT_FALSE(logA[0] == logB[0]); // the texture array differs
    EXPECT_FALSE(logA[1] == logB[1]); // the constant block differs
    EXPECT_FALSE(logA[3] == logB[3]); // the callback data differs
    EXPECT_FALSE(logA[4] == logB[4]); // the display list's values differ
    // Entry 2 is left out on purpose of any claim: its tail is the address of a local array, which
    // may or may not be the same in two calls.
    EXPECT_TRUE(logA[5] == logB[5]);

    LogCapture capture;
    // Tries every length short of the full 168 bytes. Cut at 66, the constant buffer's record and
    // its 6 data bytes are there but not the 2 padding bytes, and the walk must still fail. Cut at
    // 164 it succeeds, so a recording need not end with EndOfStream.
    for (size_t cut = 0; cut < a.size(); ++cut)
    {
        dynamic_array<GfxCallLogEntry> log;
        const bool whole =
            cut == 0 || std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(WalkGfxCommandBytes(a.data(), cut, log), whole) << "cut at " << cut;
    }
}

TEST(GfxCommandWalker, ATailWhoseSizeTheRecordDoesNotGiveStopsTheWalk)
{
    ThreadedStreamBuffer stream(kMemGfxThread, ThreadedStreamBuffer::kModeGrowable, 0);
    GfxCommandWriter writer(stream);
    GfxRecord::InitializeBuffer init{};
    // The record says that data follows but has no field for its size, so the walk cannot tell
    // where the next command starts.
    init.hasData.value = 1;
    ASSERT_TRUE(writer.Write(init));
    // The id and a complete 8-byte record, 12 bytes in all, so nothing is cut short and only the
    // count of -1 can stop the walk.
    const int32_t negative[] = {int32_t(GfxCommand::SetTextures), 0, -1};
    ThreadedStreamBuffer second(kMemGfxThread, negative, sizeof(negative));
    LogCapture capture;
    dynamic_array<GfxCallLogEntry> log;
    EXPECT_FALSE(WalkGfxCommandBytes(stream.GetReadBuffer(), stream.GetUsedSize(), log));
    EXPECT_EQ(capture.Count("the size of what follows InitializeBuffer is not in its record"), 1u);
    EXPECT_FALSE(WalkGfxCommandBytes(negative, sizeof(negative), log)); // a negative count
    // Both walks share this log, so 0 shows that neither added an entry for the command it stopped
    // at.
    EXPECT_EQ(log.size(), 0u);
}
