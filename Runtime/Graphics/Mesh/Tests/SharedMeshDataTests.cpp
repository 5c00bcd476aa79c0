#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
constexpr uint32_t kPosition = VertexChannelBit(VertexChannel::kPosition);
constexpr uint32_t kUV = VertexChannelBit(VertexChannel::kTexCoord0);
constexpr uint32_t kColor = VertexChannelBit(VertexChannel::kColor);

float ReadFloat(const VertexData& data, VertexChannel channel, uint32_t vertex, int component)
{
    uint32_t stride = 0;
    const uint8_t* at = data.GetChannelPointer(channel, stride);
    float value = -1.0f;
    if (at != nullptr)
        std::memcpy(&value, at + size_t(vertex) * stride + size_t(component) * 4, 4);
    return value;
}

void WriteFloat(VertexData& data, VertexChannel channel, uint32_t vertex, int component, float value)
{
    uint32_t stride = 0;
    uint8_t* at = data.GetChannelPointer(channel, stride);
    ASSERT_NE(at, nullptr);
    std::memcpy(at + size_t(vertex) * stride + size_t(component) * 4, &value, 4);
}

TEST(VertexDataTest, ResizeKeepsTheValuesOfKeptChannelsAndVertices)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(3, kPosition | kColor, 0));
    EXPECT_EQ(data.GetStreamStride(0), 16u);
    for (uint32_t v = 0; v < 3; ++v)
        WriteFloat(data, VertexChannel::kPosition, v, 1, float(v) + 0.5f);
    // Grow, drop the colour, add coordinates: positions stay, new values are zero.
    ASSERT_TRUE(data.Resize(5, kUV, kColor));
    EXPECT_EQ(data.GetChannelMask(), kPosition | kUV);
    EXPECT_EQ(data.GetStreamStride(0), 20u);
    EXPECT_EQ(data.GetDataSize(), 100u);
    EXPECT_TRUE(data.IsConsistent());
    EXPECT_EQ(ReadFloat(data, VertexChannel::kPosition, 2, 1), 2.5f);
    EXPECT_EQ(ReadFloat(data, VertexChannel::kPosition, 4, 1), 0.0f);
    EXPECT_EQ(ReadFloat(data, VertexChannel::kTexCoord0, 1, 0), 0.0f);
    uint32_t stride = 0;
    EXPECT_EQ(data.GetChannelPointer(VertexChannel::kColor, stride), nullptr);
    EXPECT_EQ(stride, 0u);
    ASSERT_TRUE(data.Resize(1, 0, 0));
    EXPECT_EQ(ReadFloat(data, VertexChannel::kPosition, 0, 1), 0.5f);
}

// A copy holds every vertex and index byte of its source apart from it, with its vertex padding
// cleared whatever the source's padding holds (vector reads past the last vertex see zeros). Small
// enough that the sanitizer fills a fresh block, so padding left uncleared shows.
TEST(SharedMeshDataTest, CloneCopiesEveryByteAndClearsThePadding)
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    ASSERT_TRUE(mesh->vertexData.Resize(61, kPosition | kColor | kUV, 0));
    uint8_t* vertices = mesh->vertexData.GetData();
    const size_t vertexBytes = mesh->vertexData.GetDataSize();
    ASSERT_NE(vertices, nullptr);
    for (size_t i = 0; i < vertexBytes; ++i)
        vertices[i] = uint8_t(i * 7 + 1);
    std::memset(vertices + vertexBytes, 0xAB, kVertexDataPadding);
    ASSERT_TRUE(mesh->ResizeIndices16(183));
    for (uint32_t i = 0; i < 183; ++i)
        mesh->GetIndices16()[i] = uint16_t((i * 5) % 61);

    SharedMeshData* copy = SharedMeshDataClone(*mesh, kMemTempAlloc);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->vertexData.GetDataSize(), vertexBytes);
    ASSERT_NE(copy->vertexData.GetData(), vertices);
    EXPECT_EQ(std::memcmp(copy->vertexData.GetData(), vertices, vertexBytes), 0);
    const uint8_t zeros[kVertexDataPadding] = {};
    EXPECT_EQ(std::memcmp(copy->vertexData.GetData() + vertexBytes, zeros, kVertexDataPadding), 0);
    ASSERT_EQ(copy->indexBuffer.size(), mesh->indexBuffer.size());
    ASSERT_NE(copy->indexBuffer.data(), mesh->indexBuffer.data());
    EXPECT_EQ(std::memcmp(copy->indexBuffer.data(), mesh->indexBuffer.data(), mesh->indexBuffer.size()), 0);
    // Writes to the copy leave the source as it was.
    copy->GetIndices16()[182] = 7;
    copy->vertexData.GetData()[0] ^= 0xFF;
    EXPECT_EQ(mesh->GetIndices16()[182], uint16_t((182 * 5) % 61));
    EXPECT_EQ(vertices[0], uint8_t(1));

    // An empty mesh copies as an empty one.
    SharedMeshData* empty = SharedMeshDataConstruct(kMemGeometry);
    SharedMeshData* emptyCopy = SharedMeshDataClone(*empty, kMemTempAlloc);
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_TRUE(emptyCopy->indexBuffer.empty());
    EXPECT_EQ(emptyCopy->vertexData.GetDataSize(), 0u);
    SharedMeshDataRelease(emptyCopy);
    SharedMeshDataRelease(empty);
    SharedMeshDataRelease(copy);
    SharedMeshDataRelease(mesh);
}

// A new record: one reference, no vertex or index storage, and every part under the given label
// (the vertex data's own default label is a different one).
TEST(SharedMeshDataTest, ANewRecordHoldsNothingUnderItsLabel)
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->refCount.load(), 1);
    EXPECT_EQ(mesh->label, kMemGeometry);
    EXPECT_EQ(mesh->vertexData.GetData(), nullptr);
    EXPECT_EQ(mesh->vertexData.GetDataSize(), 0u);
    EXPECT_EQ(mesh->vertexData.GetVertexCount(), 0u);
    EXPECT_EQ(mesh->vertexData.GetMemoryLabel(), kMemGeometry);
    EXPECT_EQ(mesh->indexBuffer.data(), nullptr);
    EXPECT_EQ(mesh->indexBuffer.capacity(), 0u);
    EXPECT_EQ(mesh->indexBuffer.get_memory_label(), kMemGeometry);
    EXPECT_EQ(mesh->GetIndexCount(), 0u);
    EXPECT_EQ(mesh->subMeshes.data(), nullptr);
    EXPECT_EQ(mesh->subMeshes.capacity(), 0u);
    EXPECT_EQ(mesh->subMeshes.get_memory_label(), kMemGeometry);
    EXPECT_EQ(mesh->bindPoses.data(), nullptr);
    EXPECT_EQ(mesh->bindPoses.capacity(), 0u);
    EXPECT_EQ(mesh->bindPoses.get_memory_label(), kMemGeometry);
    SharedMeshDataRelease(mesh);
}

TEST(SharedMeshDataTest, CountsCopiesAndChecks)
{
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemGeometry);
    EXPECT_EQ(mesh->refCount.load(), 1);
    ASSERT_TRUE(mesh->vertexData.Resize(3, kPosition, 0));
    ASSERT_TRUE(mesh->ResizeIndices16(3));
    const uint16_t indices[3] = {0, 1, 2};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 3;
    subMesh.vertexCount = 3;
    mesh->SetSingleSubMesh(subMesh);
    EXPECT_TRUE(SharedMeshDataIsValid(*mesh, nullptr));

    SharedMeshData* copy = SharedMeshDataClone(*mesh, kMemTempAlloc);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->refCount.load(), 1);
    EXPECT_EQ(copy->label, kMemTempAlloc);
    copy->GetIndices16()[2] = 3;
    core::string problem;
    EXPECT_FALSE(SharedMeshDataIsValid(*copy, &problem));
    EXPECT_EQ(problem, "submesh 0 uses vertex 3 of 3");
    EXPECT_TRUE(SharedMeshDataIsValid(*mesh, nullptr));

    // 32-bit indices: whole 4-byte indices, read as 32-bit values.
    copy->indexFormat = IndexFormat::kUInt32;
    const uint32_t wide[2] = {2, 1};
    copy->indexBuffer.assign(reinterpret_cast<const uint8_t*>(wide),
                             reinterpret_cast<const uint8_t*>(wide) + 8);
    copy->subMeshes[0].indexCount = 2;
    EXPECT_TRUE(SharedMeshDataIsValid(*copy, nullptr));
    copy->indexBuffer[4] = 3; // the second index becomes 3
    EXPECT_FALSE(SharedMeshDataIsValid(*copy, nullptr));
    copy->indexBuffer.resize(6);
    EXPECT_FALSE(SharedMeshDataIsValid(*copy, &problem));
    EXPECT_EQ(problem, "the index buffer holds 6 bytes, not whole 4-byte indices");

    SharedMeshDataRetain(mesh);
    SharedMeshDataRelease(mesh);
    EXPECT_EQ(mesh->refCount.load(), 1);
    SharedMeshDataRelease(mesh); // freed; the sanitizer reports a double free or a leak
    SharedMeshDataRelease(copy);
    SharedMeshDataRelease(nullptr);
}
} // namespace

namespace
{
TEST(VertexDataTest, TypedAccessRefusesOtherFormatsAndAddingRedefinesTheChannel)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kPosition | kUV, 0));
    uint32_t stride = 0;
    EXPECT_NE(data.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride), nullptr);
    EXPECT_EQ(stride, 20u);
    EXPECT_EQ(data.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 4, stride), nullptr);
    EXPECT_EQ(stride, 0u);
    EXPECT_EQ(data.GetChannelPointer(VertexChannel::kTexCoord0, VertexFormat::kFloat16, 2, stride), nullptr);

    // A stored layout with integer positions of the same size: typed float access is refused, and
    // adding the channel again gives it the default float format (the old values are not reinterpreted).
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(data, bytes));
    // m_VertexCount, then the channel count and the first channel's (stream, offset, format, dimension).
    ASSERT_GE(bytes.size(), 12u);
    bytes[10] = uint8_t(VertexFormat::kUInt32);
    VertexData stored;
    ASSERT_TRUE(ReadValueFromMemory(stored, bytes));
    EXPECT_TRUE(stored.IsConsistent()); // 12 bytes, as the floats were
    EXPECT_EQ(stored.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride), nullptr);
    ASSERT_TRUE(stored.Resize(2, kPosition, 0));
    EXPECT_TRUE(stored.IsConsistent());
    EXPECT_EQ(stored.GetChannel(VertexChannel::kPosition).format, VertexFormat::kFloat);
    EXPECT_NE(stored.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride), nullptr);

    // An unknown stored format is not kept even when the channel is only carried over.
    bytes[10] = 0x7F;
    ASSERT_TRUE(ReadValueFromMemory(stored, bytes));
    ASSERT_TRUE(stored.Resize(3, 0, 0));
    EXPECT_TRUE(stored.IsConsistent());
    EXPECT_EQ(stored.GetChannel(VertexChannel::kPosition).format, VertexFormat::kFloat);
}

TEST(VertexDataTest, AStoredCountWithoutChannelsOrBytesIsInconsistent)
{
    VertexData empty;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(empty, bytes));
    const uint32_t huge = 0x40000000u;
    std::memcpy(bytes.data(), &huge, 4);
    VertexData stored;
    ASSERT_TRUE(ReadValueFromMemory(stored, bytes));
    EXPECT_EQ(stored.GetVertexCount(), huge);
    EXPECT_FALSE(stored.IsConsistent());
    EXPECT_TRUE(empty.IsConsistent());
}
} // namespace
