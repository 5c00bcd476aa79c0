// The command table and the stream format: record sizes, round trips, records and data blocks at
// the ring's end, the in-place limit, empty and padded blocks, and an unknown id.
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Tests/BytePattern.h"
#include "Tests/LogCapture.h"

namespace
{
// Only the address is compared, never the bytes behind it, so this also works for a block the
// reader holds elsewhere. The range is half open: the address one past the capacity counts as
// outside.
bool InRing(const ThreadedStreamBuffer& ring, const void* p)
{
    const uint8_t* base = ring.GetReadBuffer();
    return p >= base && p < base + ring.GetCapacity();
}
} // namespace

// Walks the table in its stored order and looks each id up again, so the table and the lookup are
// checked against each other.
TEST(GfxCommandTable, IdsAreUniqueInRangeAndRequestsMultiplesOfFour)
{
    size_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(table[i].name);
        EXPECT_GE(table[i].id, 10001);
        EXPECT_LE(table[i].id, 10208);
        EXPECT_EQ(table[i].recordSize % 4, 0u);
        // Compares addresses, not contents: the lookup must return the entry of this same table,
        // not a copy or another row with equal fields.
        EXPECT_EQ(FindGfxCommandInfo(table[i].id), &table[i]);
        if (i > 0)
        {
            // Strictly less covers two rules at once: the rows are sorted by id, and no id occurs
            // twice.
            EXPECT_LT(table[i - 1].id, table[i].id);
        }
    }
    // One below the lowest id allowed above, so the lookup has to reject it and not clamp to the
    // first row.
    EXPECT_EQ(FindGfxCommandInfo(10000), nullptr);
    EXPECT_EQ(FindGfxCommandInfo(10042), nullptr); // an unused id
}

// Sizes count the record alone, without the 4-byte id written before it, which is why a command
// with no fields has size 0. Clear, for example, is 4 bytes of flags, 16 of colour, 4 of depth and
// 4 of stencil, 28 in all. A changed field fails here before it shows up as a shifted stream.
TEST(GfxCommandTable, RecordSizesFollowTheFields)
{
    struct Case
    {
        GfxCommand command;
        size_t size;
        uint32_t flags;
    };
    const Case cases[] = {
        {GfxCommand::InvalidateState, 0, kGfxCmdNone},
        {GfxCommand::SetDeviceStateWord, 4, kGfxCmdNone},
        {GfxCommand::Clear, 28, kGfxCmdPublish},
        {GfxCommand::CreateBlendState, 8, kGfxCmdPublish}, // 8-byte pointers
        {GfxCommand::SetStencilState, 12, kGfxCmdNone},
        {GfxCommand::SetWorldMatrix, 64, kGfxCmdNone},
        {GfxCommand::SetStereoMatrix, 72, kGfxCmdNone},
        {GfxCommand::SetOddNegativeScale, 4, kGfxCmdNone}, // a byte in its 4-byte slot
        {GfxCommand::SetStereoScaleOffsets, 32, kGfxCmdNone},
    };
    for (const Case& c : cases)
    {
        const GfxCommandInfo* info = FindGfxCommandInfo(static_cast<int32_t>(c.command));
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->name);
        EXPECT_EQ(info->recordSize, c.size);
        // Compared whole, not masked, so an additional flag on one of these commands fails as well
        // as a missing one.
        EXPECT_EQ(info->flags, c.flags);
    }
}

TEST(GfxCommandStream, RecordsRoundTripAndOnlyPCommandsPublish)
{
    ThreadedStreamBuffer ring(kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, 4096);
    GfxCommandWriter writer(ring);
    GfxRecord::SetStencilState stencil{};
    // Any recognisable address will do: the test only compares the pointer and never follows it.
    stencil.state = &ring;
    stencil.stencilRef = 7;
    ASSERT_TRUE(writer.Write(stencil));
    EXPECT_EQ(ring.GetPublishedWritePosition(), 0u); // not a P command
    GfxRecord::Clear clear{};
    clear.clearFlags = 3;
    clear.color[2] = 0.5f;
    clear.depth = 1.0f;
    clear.stencil = -2;
    ASSERT_TRUE(writer.Write(clear));
    // Publishing moves the position past everything written so far, so the stencil record becomes
    // visible along with Clear: 16 + 32 = 48 bytes.
    EXPECT_EQ(ring.GetPublishedWritePosition(), 4u + 12u + 4u + 28u);
    GfxRecord::SetOddNegativeScale flip{};
    flip.flip.value = 1;
    ASSERT_TRUE(writer.Write(flip));
    ASSERT_TRUE(writer.Write(GfxRecord::InvalidateState{}));
    // Neither of the last two commands publishes by itself, so without this call the reader would
    // not be given their 8 + 4 bytes.
    writer.Publish();

    GfxCommandReader reader(ring);
    int32_t id = 0;
    ASSERT_TRUE(reader.ReadCommandId(id));
    ASSERT_EQ(id, static_cast<int32_t>(GfxCommand::SetStencilState));
    GfxRecord::SetStencilState readStencil{};
    ASSERT_TRUE(reader.Read(readStencil));
    // EXPECT_EQ binds its arguments by reference, and a 12-byte record cannot guarantee 8-byte
    // alignment for the pointer in it, so the pointer is copied out first.
    void* const state = readStencil.state;
    EXPECT_EQ(state, &ring);
    EXPECT_EQ(readStencil.stencilRef, 7);
    ASSERT_TRUE(reader.ReadCommandId(id));
    ASSERT_EQ(id, static_cast<int32_t>(GfxCommand::Clear));
    GfxRecord::Clear readClear{};
    ASSERT_TRUE(reader.Read(readClear));
    EXPECT_EQ(std::memcmp(&readClear, &clear, sizeof(clear)), 0);
    ASSERT_TRUE(reader.ReadCommandId(id));
    ASSERT_EQ(id, static_cast<int32_t>(GfxCommand::SetOddNegativeScale));
    GfxRecord::SetOddNegativeScale readFlip{};
    ASSERT_TRUE(reader.Read(readFlip));
    EXPECT_EQ(readFlip.flip.value, 1);
    ASSERT_TRUE(reader.ReadCommandId(id));
    EXPECT_EQ(id, static_cast<int32_t>(GfxCommand::InvalidateState));
    GfxRecord::InvalidateState invalidate;
    // A record without fields must still read successfully, though it takes no bytes beyond its
    // id.
    EXPECT_TRUE(reader.Read(invalidate));
    EXPECT_FALSE(reader.IsStopped());
}

TEST(GfxCommandStream, ARecordThatWouldCrossTheRingsEndStartsAtItsBeginning)
{
    constexpr size_t kRing = 256;
    ThreadedStreamBuffer ring(kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, kRing);
    GfxCommandWriter writer(ring);
    GfxCommandReader reader(ring);
    // 3 x (4 + 64) = 204 bytes, leaving 52: the next matrix (64 bytes) cannot fit before the end.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 3; ++i)
        {
            GfxRecord::SetWorldMatrix m{};
            // The rounds use different values, 0 to 2 and then 10 to 12, so bytes left from the
            // first round cannot pass for the second.
            m.matrix[0] = static_cast<float>(round * 10 + i);
            ASSERT_TRUE(writer.Write(m));
        }
        writer.Publish();
        for (int i = 0; i < 3; ++i)
        {
            int32_t id = 0;
            ASSERT_TRUE(reader.ReadCommandId(id));
            ASSERT_EQ(id, static_cast<int32_t>(GfxCommand::SetWorldMatrix));
            size_t size = 0;
            const void* record = reader.ReadRecord(id, size);
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(size, 64u);
            GfxRecord::SetWorldMatrix m{};
            std::memcpy(&m, record, size);
            EXPECT_EQ(m.matrix[0], static_cast<float>(round * 10 + i));
            if (round == 1 && i == 0)
            {
                // The id still fits at offset 204, so only the 64-byte record moves. Its address
                // is therefore the base itself; had the id moved along with it, the record would
                // start at base + 4.
                EXPECT_EQ(record, ring.GetReadBuffer()) << "the record restarted at 0";
            }
        }
        // Gives the 204 bytes just read back to the writer. The second round runs on this same
        // thread and writes over them, so the release has to come before its first write.
        reader.ReleaseRead();
    }
}

TEST(GfxCommandStream, DataBlocksInPlaceUpToHalfTheRingAndStreamedBeyond)
{
    constexpr size_t kRing = 64 * 1024;
    struct Case
    {
        const char* name;
        size_t len;
        bool persistent;
        bool expectInRing;
    };
    const Case cases[] = {
        {"exactly half the ring, in place", kRing / 2, false, true},
        {"one byte more, streamed", kRing / 2 + 1, false, false},
        {"larger than the ring, streamed", kRing + 4097, false, false},
        {"small, padded to 4", 5, false, true},
        {"empty", 0, false, false},
        {"persistent", 300, true, false},
        {"persistent and empty", 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ThreadedStreamBuffer ring(kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, kRing);
        GfxCommandWriter writer(ring);
        GfxCommandReader reader(ring);
        const std::vector<uint8_t> block = BytePattern(c.len, static_cast<uint8_t>(c.len));
        // An empty block is passed as null, so the pointer check further down expects null back
        // for it.
        const uint8_t* data = c.len ? block.data() : nullptr;
        GfxRecord::SetDeviceStateWord before{};
        before.value = 11;
        GfxRecord::SetDeviceStateWord after{};
        after.value = 22;
        // A block larger than the ring needs the reader while it is written: only the small ones
        // are written whole first.
        const bool whole = c.len <= kRing / 2 + 1;
        ASSERT_TRUE(writer.Write(before));
        if (whole)
        {
            ASSERT_TRUE(writer.WriteBufferData(data, c.len, c.persistent));
            ASSERT_TRUE(writer.Write(after));
            writer.Publish();
        }
        else
        {
            // Makes the first word visible by itself, since it is read on this thread before the
            // block is written.
            writer.Publish();
        }
        int32_t id = 0;
        ASSERT_TRUE(reader.ReadCommandId(id));
        GfxRecord::SetDeviceStateWord word{};
        ASSERT_TRUE(reader.Read(word));
        ASSERT_EQ(word.value, 11);
        if (!whole)
        {
            // Only a reader running beside the writer lets a block larger than the ring pass.
            const void* got = nullptr;
            std::vector<uint8_t> copy;
            std::thread readerThread(
                [&]
                {
                    // The bytes are copied on the reader's thread and only after a successful
                    // read, so a failed read leaves the copy empty and the comparison below fails.
                    if (reader.ReadBufferData(c.len, false, got))
                        copy.assign(static_cast<const uint8_t*>(got),
                                    static_cast<const uint8_t*>(got) + c.len);
                });
            const bool written = writer.WriteBufferData(data, c.len, false);
            // Joined before any ASSERT: a failing ASSERT returns from the test, and destroying a
            // thread that is still joinable ends the process. The join also makes got and copy
            // readable here.
            readerThread.join();
            ASSERT_TRUE(written);
            ASSERT_NE(got, nullptr);
            EXPECT_FALSE(InRing(ring, got));
            EXPECT_TRUE(copy == block);
            // The second word was not written in this case, so the checks below would have no
            // command to read.
            continue;
        }
        const void* got = nullptr;
        ASSERT_TRUE(reader.ReadBufferData(c.len, c.persistent, got));
        if (c.persistent || c.len == 0)
        {
            // A persistent block travels as the caller's own pointer, so the same address must
            // come back, not a copy of the bytes.
            EXPECT_EQ(got, data);
        }
        if (c.len != 0)
        {
            EXPECT_EQ(InRing(ring, got), c.expectInRing);
            EXPECT_EQ(std::memcmp(got, block.data(), c.len), 0);
        }
        // Comes after the last use of got and before the next command is read.
        reader.ReleaseBufferData();
        ASSERT_TRUE(reader.ReadCommandId(id));
        ASSERT_EQ(id, static_cast<int32_t>(GfxCommand::SetDeviceStateWord));
        ASSERT_TRUE(reader.Read(word));
        // For the 5-byte block this holds only if the reader skips the 3 padding bytes too;
        // stopping after 5 would take the next id from the wrong offset.
        EXPECT_EQ(word.value, 22) << "the stream stays in step";
    }
}

TEST(GfxCommandStream, AnUnknownIdStopsTheReaderWithoutDecodingFurther)
{
    // Created before the reader so that the error it logs is counted.
    LogCapture capture;
    ThreadedStreamBuffer ring(kMemGfxThread, ThreadedStreamBuffer::kModeThreaded, 1024);
    GfxCommandWriter writer(ring);
    GfxRecord::SetViewport viewport{};
    viewport.rect[2] = 640;
    ASSERT_TRUE(writer.Write(viewport));
    // An id the table does not know, then what would otherwise decode as a valid command.
    const int32_t unknown = 10042;
    // Goes around the writer, which takes typed records only, and puts a bare id into the stream.
    std::memcpy(ring.GetWriteDataPointer(4), &unknown, 4);
    ASSERT_TRUE(writer.Write(GfxRecord::InvalidateState{}));
    writer.Publish();

    GfxCommandReader reader(ring);
    int32_t id = 0;
    ASSERT_TRUE(reader.ReadCommandId(id));
    GfxRecord::SetViewport readViewport{};
    ASSERT_TRUE(reader.Read(readViewport));
    EXPECT_EQ(readViewport.rect[2], 640);
    ASSERT_TRUE(reader.ReadCommandId(id));
    // Reading an id does not check it against the table; the unknown one is refused only when its
    // record is asked for.
    EXPECT_EQ(id, unknown);
    // Starts at 1 so that the 0 expected below must have been written by the failed call.
    size_t size = 1;
    EXPECT_EQ(reader.ReadRecord(id, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(reader.IsStopped());
    EXPECT_EQ(capture.Count("Gfx command not handled: 10042 (Last command: 10027)"), 1u);
    // The bytes of InvalidateState are still in the stream, but without the unknown record's size
    // its start cannot be known, so the stop is final for ids and data blocks alike.
    EXPECT_FALSE(reader.ReadCommandId(id));
    const void* block = nullptr;
    EXPECT_FALSE(reader.ReadBufferData(4, false, block));
}
