// Shared geometry: the quad index buffers (pattern checked index by index, the 32-bit buffer remade
// larger, none without 32-bit indices) and the batching index helpers (rebasing, strip joins, quads).
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"

#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Keeps every buffer's initial data and counts creations and deletions.
class BufferProbe final : public GfxDeviceNull
{
public:
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        ++created;
        return GfxDeviceNull::CreateBuffer(desc);
    }
    // The size argument is ignored and desc.size bytes are copied, so the data must cover the
    // whole buffer.
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        contents[buffer].assign(bytes, bytes + buffer->desc.size);
    }
    // The entry is erased while the pointer is still valid as a key; a map left empty then shows
    // that every initialised buffer was deleted.
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deleted;
        contents.erase(buffer);
        GfxDeviceNull::DeleteBuffer(buffer);
    }
    // Copies the bytes into a typed vector, which avoids reading them through a pointer of another
    // type. A buffer that was never initialised gives an empty result.
    template <class Index>
    std::vector<Index> Indices(GfxBuffer* buffer)
    {
        const std::vector<uint8_t>& bytes = contents[buffer];
        std::vector<Index> out(bytes.size() / sizeof(Index));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Index));
        return out;
    }
    std::map<GfxBuffer*, std::vector<uint8_t>> contents;
    int created = 0;
    int deleted = 0;
};

// Quad q uses vertices v = 4q to v + 3 as triangles (v, v+1, v+2) and (v, v+2, v+3); quad 2 gives
// 8, 9, 10, 8, 10, 11.
template <class Index>
void ExpectQuadPattern(const std::vector<Index>& indices, uint32_t quads)
{
    // Checked first because the loop takes addresses inside the vector without a bounds check.
    ASSERT_EQ(indices.size(), size_t(quads) * 6);
    for (uint32_t q = 0; q < quads; ++q)
    {
        const Index* t = &indices[size_t(q) * 6];
        const uint32_t v = q * 4;
        ASSERT_TRUE(t[0] == Index(v) && t[1] == Index(v + 1) && t[2] == Index(v + 2) && t[3] == Index(v) &&
                    t[4] == Index(v + 2) && t[5] == Index(v + 3))
            << "quad " << q;
    }
}
} // namespace

// Even a request for one quad builds the full buffer, so later 16-bit requests share it.
TEST(QuadIndexBuffers, SixteenBitBufferIsSharedAndHoldsThePattern)
{
    BufferProbe device;
    GfxBuffer* small = GetQuadIndexBuffer(device, 1);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(GetQuadIndexBuffer(device, kQuadIndexBuffer16Quads), small);
    EXPECT_EQ(device.created, 1);
    // 16384 quads * 6 indices * 2 bytes. Their 65536 vertices are all that a 16-bit index can
    // address.
    EXPECT_EQ(small->desc.size, 196608u);
    EXPECT_EQ(small->desc.target, uint32_t(kGfxBufferTargetIndex));
    ExpectQuadPattern(device.Indices<uint16_t>(small), kQuadIndexBuffer16Quads);
    ReleaseQuadIndexBuffers(device);
    EXPECT_EQ(device.deleted, 1);
}

// 20000 quads exceed the 16384 of the shared 16-bit buffer, so 32-bit indices are used, at 24
// bytes for each quad.
TEST(QuadIndexBuffers, ThirtyTwoBitBufferGrowsWhenNeeded)
{
    BufferProbe device;
    GfxBuffer* first = GetQuadIndexBuffer(device, 20000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->desc.size, 20000u * 24u);
    ExpectQuadPattern(device.Indices<uint32_t>(first), 20000);
    EXPECT_EQ(GetQuadIndexBuffer(device, 17000), first); // big enough already
    EXPECT_EQ(device.deleted, 0);
    // Growing replaces the buffer, so a pointer kept from an earlier call is no longer valid after
    // this.
    GfxBuffer* second = GetQuadIndexBuffer(device, 30000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(device.deleted, 1); // the smaller one went
    ExpectQuadPattern(device.Indices<uint32_t>(second), 30000);
    GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().has32BitIndexBuffer = false;
    // A buffer large enough already exists, but the capability still decides, and it is restored
    // before the release below.
    EXPECT_EQ(GetQuadIndexBuffer(device, 30000), nullptr);
    GetGraphicsCaps() = saved;
    ReleaseQuadIndexBuffers(device);
    EXPECT_EQ(device.deleted, 2);
    EXPECT_TRUE(device.contents.empty());
}

// Each index becomes index - srcFirstVertex + dstBaseVertex, so 13 with 10 and 4 gives 7. Among
// the strips, only the first has base vertex 0, and it is the only one with nothing before it to
// join.
TEST(BatchIndices, AppendRebasesJoinsStripsAndConvertsQuads)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> before; // already in the batch
        std::vector<uint16_t> source;
        uint32_t srcFirstVertex;
        uint32_t dstBaseVertex;
        bool strip;
        std::vector<uint16_t> written;
    };
    const Case cases[] = {
        {"a triangle list is rebased", {}, {10, 11, 12, 12, 11, 13}, 10, 4, false, {4, 5, 6, 6, 5, 7}},
        {"the first strip needs no join", {}, {0, 1, 2, 3}, 0, 0, true, {0, 1, 2, 3}},
        {"a later strip joins with two repeated indices",
         {0, 1, 2, 3},
         {5, 6, 7, 8},
         5,
         4,
         true,
         {3, 4, 4, 5, 6, 7}},
        {"an odd strip repeats its last index", {7}, {2, 3, 4}, 2, 8, true, {7, 8, 8, 9, 10, 10}},
        {"nothing to append", {1}, {}, 0, 4, true, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> buffer(c.before);
        // The worst case adds two join indices and one repeat; the fourth extra slot always
        // remains as a guard.
        buffer.resize(c.before.size() + c.source.size() + 4, 0xEEEE); // room for a join, a repeat and a guard
        const uint32_t written =
            AppendIndices(buffer.data() + c.before.size(), c.source.data(), uint32_t(c.source.size()),
                          c.srcFirstVertex, c.dstBaseVertex, c.strip);
        ASSERT_EQ(written, c.written.size()) << c.what;
        EXPECT_EQ(std::vector<uint16_t>(buffer.begin() + long(c.before.size()),
                                        buffer.begin() + long(c.before.size() + written)),
                  c.written)
            << c.what;
        EXPECT_EQ(buffer[c.before.size() + written], 0xEEEE) << c.what; // nothing past the answer
    }
    // The ninth index completes no quad and is dropped, so the two whole quads give 12 indices and
    // slot 12 stays as it was.
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    uint16_t triangles[16];
    std::memset(triangles, 0xEE, sizeof(triangles));
    EXPECT_EQ(ConvertQuadIndicesToTriangles(quads, 9, triangles), 12u);
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(triangles, expected, sizeof(expected)), 0);
    EXPECT_EQ(triangles[12], 0xEEEE);
}
