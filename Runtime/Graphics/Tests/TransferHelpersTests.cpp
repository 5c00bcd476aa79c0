/*
 * Checks two helpers from TransferHelpers.h byte by byte. The colour test streams lead bytes and a
 * colour through a StreamedBinaryWrite into SmallBlocks, then compares the flattened memory with a
 * fixed table. The matrix test fills a stack with distinct numbers, so that a write outside the
 * bottom entry and the depth would show.
 */
#include "Runtime/Graphics/TransferHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/File/CacheWriterBase.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
// Blocks of a chosen size kept in one contiguous vector, so the stream reads back in one piece.
class SmallBlocks : public CacheWriterBase
{
public:
    // Sixteen blocks are enough for the longest stream here: the smallest block size, 8, gives 128
    // bytes, and the test writes at most 12 + 16 = 28.
    explicit SmallBlocks(size_t blockSize) : m_BlockSize(blockSize), m_Bytes(blockSize * 16, 0xCD) {}
    bool FinishWriting(size_t size) override
    {
        m_Size = size;
        return size <= m_Bytes.size();
    }
    void LockBlock(size_t block, uint8_t** outStart, uint8_t** outEnd) override
    {
        *outStart = m_Bytes.data() + block * m_BlockSize;
        *outEnd = *outStart + m_BlockSize;
        ++m_Locks;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string(); }
    std::vector<uint8_t> Written() const
    {
        // Cuts at the size given to FinishWriting, so the 0xCD fill behind the stream stays out of
        // the comparison.
        return std::vector<uint8_t>(m_Bytes.begin(), m_Bytes.begin() + m_Size);
    }
    int m_Locks = 0;

private:
    size_t m_BlockSize;
    std::vector<uint8_t> m_Bytes;
    size_t m_Size = 0;
};

// Four little-endian floats in r, g, b, a order: 0.25 is 0x3E800000, hence 00 00 80 3E.
const std::vector<uint8_t> kColourBytes = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F,
                                           0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F};

// Whatever bytes come before it and whatever the block size, the colour is the same 16 bytes right
// after them: with plenty of room, with exactly four bytes left, ending on a block end, straddling.
TEST(TransferHelpers, ColourBytesAreTheSameAtEveryBlockPosition)
{
    // With 12-byte blocks the 16 colour bytes have to span blocks; with 64 they fit in the first
    // one at each lead.
    for (size_t blockSize : {8u, 12u, 64u})
        for (size_t lead = 0; lead < 13; ++lead)
        {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << ", lead " << lead);
            SmallBlocks blocks(blockSize);
            StreamedBinaryWrite transfer;
            transfer.GetCachedWriter().Init(&blocks);
            for (size_t i = 0; i < lead; ++i)
            {
                const uint8_t byte = uint8_t(0xA0 + i);
                transfer.GetCachedWriter().Write(&byte, 1);
            }
            ColorRGBAfTransferWrite(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), transfer);
            ASSERT_TRUE(transfer.GetCachedWriter().End());
            const std::vector<uint8_t> written = blocks.Written();
            ASSERT_EQ(written.size(), lead + 16);
            for (size_t i = 0; i < lead; ++i)
                EXPECT_EQ(written[i], uint8_t(0xA0 + i));
            EXPECT_EQ(std::vector<uint8_t>(written.begin() + long(lead), written.end()), kColourBytes);
        }
}

TEST(TransferHelpers, MatrixStackResetLeavesTheUpperEntries)
{
    MatrixStack stack;
    // Each element gets its own number, so entry 1 element 3 is 1 * 16 + 3 = 19, the value
    // expected below.
    for (int i = 0; i < kMatrixStackCapacity; ++i)
        for (int k = 0; k < 16; ++k)
            stack.entries[i].m_Data[k] = float(i * 16 + k);
    stack.depth = 5;
    Matrix4x4f& bottom = MatrixStackReset(stack);
    EXPECT_EQ(&bottom, &stack.entries[0]);
    EXPECT_EQ(stack.depth, 1);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this expects identity.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(stack.entries[0].m_Data[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    EXPECT_EQ(stack.entries[1].m_Data[3], 19.0f);
    EXPECT_EQ(stack.entries[15].m_Data[15], 255.0f);
    const MatrixStack before = stack;
    MatrixStackReset(stack);
    EXPECT_EQ(std::memcmp(&before, &stack, sizeof(stack)), 0);
}
} // namespace
