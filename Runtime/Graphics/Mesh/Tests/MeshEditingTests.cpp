/*
 * Checks how editing calls change a mesh: setting and reading vertex channels, replacing
 * triangles, resizing sub-meshes, recalculating normals, tangents and bounds, clearing and copying
 * under a matrix. A typical test builds a small mesh through the fixture, attaches a user object
 * that counts the messages it gets, makes an edit and then reads the mesh back. Refused edits are
 * checked through a log capture that lives around the call, and the mesh must then be as it was.
 * The user is created after the set-up edits, or its counter is reset, so that the counts belong
 * to the edit under test. Expected numbers rely on the fixture placing vertex v at (v, 2v, -v).
 */
#include "Runtime/Graphics/Mesh/MeshEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Single-bit masks, so they can be joined with | and compared whole against GetChannelMask(); an
// equal mask proves that no other channel has appeared or gone.
constexpr uint32_t kPosition = VertexChannelBit(VertexChannel::kPosition);
constexpr uint32_t kNormal = VertexChannelBit(VertexChannel::kNormal);
constexpr uint32_t kTangent = VertexChannelBit(VertexChannel::kTangent);
constexpr uint32_t kColor = VertexChannelBit(VertexChannel::kColor);
constexpr uint32_t kUV0 = VertexChannelBit(VertexChannel::kTexCoord0);

// Copies the engine array into a standard vector, so that a test can compare it with a literal
// list in one expectation.
std::vector<int32_t> ToVector(const dynamic_array<int32_t>& values)
{
    return std::vector<int32_t>(values.begin(), values.end());
}

std::vector<Vector3f> Normals(const Mesh& mesh)
{
    // Reads the stored bytes directly instead of going through an extract call. GetChannelPointer
    // fills in the stride, and a null pointer for the channel skips the loop. The copy takes three
    // floats a vertex, so it fits a normal channel in float format; the half-float test reads
    // through MeshExtractChannel instead.
    std::vector<Vector3f> out(mesh.GetVertexCount());
    uint32_t stride = 0;
    const uint8_t* at = mesh.GetVertexData().GetChannelPointer(VertexChannel::kNormal, stride);
    for (size_t v = 0; at != nullptr && v < out.size(); ++v)
        std::memcpy(&out[v], at + v * stride, sizeof(Vector3f));
    return out;
}

std::vector<Vector4f> Tangents(const Mesh& mesh)
{
    // Same direct read as Normals, but four floats a vertex, because w carries the handedness sign
    // that the tangent test compares.
    std::vector<Vector4f> out(mesh.GetVertexCount());
    uint32_t stride = 0;
    const uint8_t* at = mesh.GetVertexData().GetChannelPointer(VertexChannel::kTangent, stride);
    for (size_t v = 0; at != nullptr && v < out.size(); ++v)
        std::memcpy(&out[v], at + v * stride, sizeof(Vector4f));
    return out;
}

using MeshEditingTest = MeshTest;

// Each width of texture coordinate written into interleaved vertices (position, colour and a
// second set beside it) reads back whole, and the channels around it keep their values.
TEST_F(MeshEditingTest, UvOfEachWidthLandsInItsInterleavedSlot)
{
    constexpr uint32_t kVertices = 37;
    for (int dimension = 1; dimension <= 4; ++dimension)
    {
        // Names the dimension in any failure below, since the same expectations run four times.
        SCOPED_TRACE(dimension);
        std::vector<uint32_t> indices = {0, 1, 2};
        Mesh* mesh = MakeTriangleMesh(kVertices, indices);
        std::vector<Vector3f> positions(kVertices);
        std::vector<ColorRGBA32> colours(kVertices);
        std::vector<float> other(size_t(kVertices) * 2);
        std::vector<float> uv(size_t(kVertices) * size_t(dimension));
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            positions[v] = Vector3f(float(v), float(v) + 0.5f, -float(v));
            // The largest vertex is 36, so the largest product is 36 * 5 = 180 and no colour byte
            // wraps.
            colours[v] = ColorRGBA32(uint8_t(v), uint8_t(v * 3), uint8_t(v * 5), 255);
            // Set 0 holds 100 to 236, while set 1 below stays between 1 and 37.75 even at four
            // floats a vertex. A value written into the wrong set therefore can't pass for a right
            // one.
            other[v * 2] = 100.0f + float(v);
            other[v * 2 + 1] = 200.0f + float(v);
        }
        // Steps of a quarter are exact in a float, so the read-back can be compared with == and no
        // tolerance.
        for (size_t i = 0; i < uv.size(); ++i)
            uv[i] = 0.25f * float(i) + 1.0f;
        MeshSetVertices(*mesh, positions.data(), kVertices);
        MeshSetColors32(*mesh, colours.data(), kVertices);
        MeshSetUv(*mesh, 0, other.data(), 2, kVertices);
        // Written last, when position, colour and set 0 already hold data, so adding this channel
        // also has to preserve what the earlier setters stored.
        MeshSetUv(*mesh, 1, uv.data(), dimension, kVertices);
        // No value written to either set is -1, so a slot that the extract call skips shows up as
        // a mismatch.
        std::vector<float> readUv(uv.size(), -1.0f), readOther(other.size(), -1.0f);
        std::vector<Vector3f> readPositions(kVertices);
        std::vector<ColorRGBA32> readColours(kVertices);
        ASSERT_TRUE(MeshExtractUv(*mesh, 1, dimension, readUv.data()));
        ASSERT_TRUE(MeshExtractUv(*mesh, 0, 2, readOther.data()));
        ASSERT_TRUE(MeshExtractVertices(*mesh, readPositions.data()));
        ASSERT_TRUE(MeshExtractColors32(*mesh, readColours.data()));
        EXPECT_EQ(readUv, uv);
        EXPECT_EQ(readOther, other);
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            EXPECT_EQ(readPositions[v], positions[v]) << v;
            EXPECT_EQ(std::memcmp(&readColours[v], &colours[v], sizeof(ColorRGBA32)), 0) << v;
        }
    }
}

// A vertex array must cover the highest index in use, not the number of indices. Here index 15
// needs at least 16 vertices, so 10 are refused; once the triangles name just 0, 1 and 2, the same
// 10 are accepted.
TEST_F(MeshEditingTest, FewerVerticesThanTheTrianglesUseAreRefused)
{
    // The highest index stands in the middle, so a check that looked at the last index alone would
    // see 3 and wrongly accept ten vertices.
    std::vector<uint32_t> indices = {0, 15, 3};
    Mesh* mesh = MakeTriangleMesh(20, indices);
    MeshTestUser* user = MakeUser(*mesh);
    const std::vector<Vector3f> ten(10, Vector3f(1, 1, 1));
    {
        LogCapture capture;
        MeshSetVertices(*mesh, ten.data(), 10);
        EXPECT_EQ(
            capture.Count("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                          "referenced by the triangles array."),
            1u);
        // The log entry carries the mesh's instance ID, which ties the message to the object it is
        // about.
        EXPECT_EQ(capture.entries()[0].instanceId, mesh->GetInstanceID());
    }
    // A refusal leaves the vertex count alone and sends no modified message, so users don't
    // rebuild for nothing.
    EXPECT_EQ(mesh->GetVertexCount(), 20u);
    EXPECT_EQ(user->modified, 0);
    const uint32_t small[] = {0, 1, 2};
    ASSERT_TRUE(MeshSetTriangles(*mesh, small, 3, 0, MeshTopology::kTriangles, 0, 0));
    // MakeUser ran before the triangles were replaced, so the counter is reset to count just the
    // message from the shrink.
    user->boundsChanged = 0;
    MeshSetVertices(*mesh, ten.data(), 10);
    EXPECT_EQ(mesh->GetVertexCount(), 10u);
    EXPECT_EQ(user->boundsChanged, 1);
    // All ten positions are (1, 1, 1), so the recalculated box is a single point with zero extent.
    EXPECT_EQ(mesh->m_LocalAABB.m_Center, Vector3f(1, 1, 1));
    EXPECT_EQ(mesh->m_LocalAABB.m_Extent, Vector3f(0, 0, 0));
}

// Writing positions with an unchanged count keeps the old box, even if the vertices moved out of
// it; a caller that moves vertices has to recalculate the bounds itself. A changed count
// recalculates them and sends one bounds message.
TEST_F(MeshEditingTest, OnlyANewVertexCountRecalculatesTheBounds)
{
    struct Case
    {
        uint32_t count;
        int boundsMessages;
        Vector3f centre;
    };
    // With 4 vertices the centre stays at (1.5, 3, -1.5), the middle of the starting positions (0,
    // 0, 0) to (3, 6, -3), although every vertex is now at (2, 2, 2). With 6 the box is rebuilt
    // and its centre is (2, 2, 2).
    for (const Case& c : {Case{4, 0, Vector3f(1.5f, 3, -1.5f)}, Case{6, 1, Vector3f(2, 2, 2)}})
    {
        Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
        MeshTestUser* user = MakeUser(*mesh);
        const std::vector<Vector3f> positions(c.count, Vector3f(2, 2, 2));
        MeshSetVertices(*mesh, positions.data(), c.count);
        EXPECT_EQ(user->modified, 1);
        EXPECT_EQ(user->boundsChanged, c.boundsMessages);
        EXPECT_EQ(mesh->m_LocalAABB.m_Center, c.centre);
    }
}

// When the vertex count grows, existing values stay in place and the added vertices get a default
// for each channel: white with full alpha for colours, zero for normals. An all-zero colour would
// make the new vertices black and transparent.
TEST_F(MeshEditingTest, GrowingTheVerticesFillsNewColoursWithOnes)
{
    Mesh* mesh = MakeTriangleMesh(2, {});
    const ColorRGBA32 colors[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    MeshSetColors32(*mesh, colors, 2);
    const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}};
    MeshSetNormals(*mesh, normals, 2);
    // Three positions for a mesh of two vertices, so vertex 2 is the one whose colour and normal
    // nobody supplied.
    const std::vector<Vector3f> positions(3, Vector3f(0, 0, 0));
    MeshSetVertices(*mesh, positions.data(), 3);
    ColorRGBA32 read[3];
    ASSERT_TRUE(MeshExtractColors32(*mesh, read));
    EXPECT_EQ(read[1], ColorRGBA32(5, 6, 7, 8));
    EXPECT_EQ(read[2], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(Normals(*mesh)[2], Vector3f(0, 0, 0));
    ColorRGBAf floats[3];
    ASSERT_TRUE(MeshExtractColors(*mesh, floats));
    // Reading byte colours as floats divides by 255: the stored green byte 2 becomes 2/255, and
    // the default byte 255 becomes exactly 1.
    EXPECT_FLOAT_EQ(floats[0].g, 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(floats[2].a, 1.0f);
}

// Runs every setter in the table through the same three steps on a mesh of 4 vertices: 5 values
// are refused with a message, 4 values add the channel, and a null pointer removes it again.
TEST_F(MeshEditingTest, ChannelSettersCheckTheCountAndRemoveOnEmpty)
{
    struct Case
    {
        // Goes into the expected message as "Mesh.<name>". Texture coordinate names count from one
        // after the first: set 0 reports as "uv" and set 7 as "uv8".
        const char* name;
        uint32_t bit;
        std::function<void(Mesh&, uint32_t, bool)> set;
    };
    // Twenty floats are enough for five values of the widest type used, Vector4f; the narrower
    // types read a prefix of the same memory.
    const std::vector<float> values(5 * 4, 0.5f);
    const Case cases[] = {
        {"normals", kNormal,
         [&](Mesh& m, uint32_t n, bool null)
         { MeshSetNormals(m, null ? nullptr : reinterpret_cast<const Vector3f*>(values.data()), n); }},
        {"tangents", kTangent,
         [&](Mesh& m, uint32_t n, bool null)
         { MeshSetTangents(m, null ? nullptr : reinterpret_cast<const Vector4f*>(values.data()), n); }},
        {"colors", kColor,
         [&](Mesh& m, uint32_t n, bool null)
         { MeshSetColors32(m, null ? nullptr : reinterpret_cast<const ColorRGBA32*>(values.data()), n); }},
        {"uv", kUV0,
         [&](Mesh& m, uint32_t n, bool null) { MeshSetUv(m, 0, null ? nullptr : values.data(), 2, n); }},
        {"uv8", VertexChannelBit(VertexChannel::kTexCoord7),
         [&](Mesh& m, uint32_t n, bool null) { MeshSetUv(m, 7, null ? nullptr : values.data(), 2, n); }},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
        MeshTestUser* user = MakeUser(*mesh);
        {
            LogCapture capture;
            c.set(*mesh, 5, false);
            const std::string message =
                std::string("Mesh.") + c.name +
                " is out of bounds. The supplied array needs to be the same size as the "
                "Mesh.vertices array.";
            EXPECT_EQ(capture.Count(message.c_str()), 1u) << c.name;
        }
        // After the refusal the channel must not exist at all: a setter that added it before
        // checking the count would leave its bit in the mask.
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kPosition) << c.name;
        EXPECT_EQ(user->modified, 0) << c.name;
        c.set(*mesh, 4, false);
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kPosition | c.bit) << c.name;
        EXPECT_EQ(user->modified, 1) << c.name;
        // Cleared so that the final check sees the flags raised by the removal alone. That check
        // is an exact match, so removing a channel must not mark the index data dirty.
        mesh->m_DirtyFlags = 0;
        // The count is still 4 here: the null pointer by itself means removal, and isn't treated
        // as an error.
        c.set(*mesh, 4, true);
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kPosition) << c.name;
        EXPECT_EQ(user->modified, 2) << c.name;
        EXPECT_EQ(mesh->m_DirtyFlags, kMeshVertexDirty) << c.name;
    }
}

// Sets run from 0 to 7 and dimensions from 1 to 4; the rows step just outside each end. Unlike a
// wrong count, these calls are dropped without a log message, so the caller gets no sign that
// nothing was stored.
TEST_F(MeshEditingTest, AnInvalidUvSetOrDimensionDoesNothing)
{
    struct Case
    {
        int set;
        int dimension;
    };
    // Room for 4 vertices of 5 floats, enough for the largest dimension tried.
    const float values[4 * 5] = {};
    for (const Case& c : {Case{8, 2}, Case{-1, 2}, Case{0, 0}, Case{0, 5}})
    {
        Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
        MeshTestUser* user = MakeUser(*mesh);
        LogCapture capture;
        MeshSetUv(*mesh, c.set, values, c.dimension, 4);
        EXPECT_TRUE(capture.entries().empty()) << c.set << " " << c.dimension;
        EXPECT_EQ(user->modified, 0);
        EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), kPosition);
    }
}

// Each failing row breaks a single rule and expects that rule's message. Rows with a null message
// must succeed and log nothing.
TEST_F(MeshEditingTest, SetTrianglesChecksItsInputInOrder)
{
    struct Case
    {
        const char* what;
        bool nullData;
        uint32_t count;
        uint32_t subMesh;
        MeshTopology topology;
        // Added to each index before the range check. With base 3 the indices 0, 1, 2 name
        // vertices 3, 4 and 5, and a mesh of 5 vertices ends at 4, so the row is refused although
        // the raw indices are in range.
        uint32_t baseVertex;
        const char* message; // null: succeeds
    };
    const Case cases[] = {
        {"null indices", true, 3, 0, MeshTopology::kTriangles, 0,
         "failed setting triangles. triangles is NULL"},
        {"sub-mesh out of range", false, 3, 1, MeshTopology::kTriangles, 0,
         "Failed setting triangles. Submesh index is out of bounds."},
        {"four triangle indices", false, 4, 0, MeshTopology::kTriangles, 0,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"four quad indices", false, 4, 0, MeshTopology::kQuads, 0, nullptr},
        {"an index past the vertices", false, 6, 0, MeshTopology::kTriangles, 0,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 6, "
         "VertexCount: 5"},
        {"a base vertex past the vertices", false, 3, 0, MeshTopology::kTriangles, 3,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 5"},
        {"lines", false, 2, 0, MeshTopology::kLines, 0, nullptr},
    };
    // Shared by every row, which takes the first count entries. Six of them reach index 5, one
    // past the last of five vertices. Four are no multiple of 3, so they fail as triangles but
    // make one quad.
    const uint32_t indices[] = {0, 1, 2, 3, 4, 5};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(5, {0, 1, 2});
        MeshTestUser* user = MakeUser(*mesh);
        LogCapture capture;
        // Flags of 0 mean that the source holds 32-bit indices; 16-bit sources need
        // kMeshSetTrianglesSource16, because the call can't tell the width from the pointer.
        const bool done = MeshSetTriangles(*mesh, c.nullData ? nullptr : indices, c.count, c.subMesh,
                                           c.topology, 0, c.baseVertex);
        EXPECT_EQ(done, c.message == nullptr) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_EQ(capture.Count(c.message), 1u) << c.what;
            EXPECT_EQ(user->modified, 0) << c.what;
            // The three indices from the set-up are still there, so a refused call has not cleared
            // the sub-mesh first.
            EXPECT_EQ(MeshGetIndexCount(*mesh, 0), 3u) << c.what;
        }
        else
        {
            EXPECT_TRUE(capture.entries().empty()) << c.what;
            EXPECT_EQ(MeshGetIndexCount(*mesh, 0), c.count) << c.what;
            EXPECT_EQ(MeshGetTopology(*mesh, 0), int32_t(c.topology)) << c.what;
            EXPECT_EQ(user->modified, 1) << c.what;
        }
    }
}

// Sub-meshes lie one after another in a shared index buffer, so resizing one has to move the bytes
// of those behind it and correct their firstByte. Forgetting either would make sub-mesh 1 draw
// indices that belong to sub-mesh 0.
TEST_F(MeshEditingTest, GrowingOneSubMeshMovesTheNextAndKeepsItsIndices)
{
    Mesh* mesh = MakeTriangleMesh(8, {0, 1, 2});
    MeshSetSubMeshCount(*mesh, 2, false);
    const uint32_t second[] = {5, 6, 7};
    ASSERT_TRUE(MeshSetTriangles(*mesh, second, 3, 1, MeshTopology::kTriangles, 0, 0));
    // Three 16-bit indices come before it: 3 * 2 = 6 bytes. After sub-mesh 0 grows to six indices
    // this becomes 6 * 2 = 12.
    EXPECT_EQ(mesh->GetSharedData().subMeshes[1].firstByte, 6u);
    const uint16_t grown[] = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(MeshSetTriangles(*mesh, grown, 6, 0, MeshTopology::kTriangles, kMeshSetTrianglesSource16, 0));
    EXPECT_EQ(mesh->GetSharedData().subMeshes[1].firstByte, 12u);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    MeshGetIndices(*mesh, indices, 1, false);
    EXPECT_EQ(ToVector(indices), (std::vector<int32_t>{5, 6, 7}));
    // The same array is reused without clearing; each read replaces its contents and doesn't
    // append.
    MeshGetIndices(*mesh, indices, 0, false);
    EXPECT_EQ(ToVector(indices), (std::vector<int32_t>{0, 1, 2, 2, 3, 4}));
    // The vertex range runs from the lowest to the highest index in use and isn't the index count:
    // the six indices 0, 1, 2, 2, 3, 4 span 5 vertices, and 5, 6, 7 start at 5 and span 3.
    EXPECT_EQ(mesh->GetSharedData().subMeshes[0].firstVertex, 0u);
    EXPECT_EQ(mesh->GetSharedData().subMeshes[0].vertexCount, 5u);
    EXPECT_EQ(mesh->GetSharedData().subMeshes[1].firstVertex, 5u);
    EXPECT_EQ(mesh->GetSharedData().subMeshes[1].vertexCount, 3u);
    // Shrinking moves it back.
    ASSERT_TRUE(MeshSetTriangles(*mesh, grown, 3, 0, MeshTopology::kTriangles, kMeshSetTrianglesSource16, 0));
    EXPECT_EQ(mesh->GetSharedData().subMeshes[1].firstByte, 6u);
    MeshGetIndices(*mesh, indices, 1, false);
    EXPECT_EQ(ToVector(indices), (std::vector<int32_t>{5, 6, 7}));
}

// Two ways of emptying a mesh end in different states. A sub-mesh count of zero drops the indices
// but keeps the vertices; clearing drops the vertices and leaves one sub-mesh, ready to take
// triangles at index 0 again.
TEST_F(MeshEditingTest, ZeroSubMeshesLeaveNoneButClearLeavesOne)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    MeshSetSubMeshCount(*mesh, 0, true);
    EXPECT_EQ(MeshGetSubMeshCount(*mesh), 0u);
    EXPECT_EQ(MeshGetTotalIndexCount(*mesh), 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 3u);
    Mesh* cleared = MakeTriangleMesh(3, {0, 1, 2});
    MeshTestUser* user = MakeUser(*cleared);
    MeshClear(*cleared, false);
    EXPECT_EQ(MeshGetSubMeshCount(*cleared), 1u);
    EXPECT_EQ(cleared->GetVertexCount(), 0u);
    EXPECT_EQ(cleared->GetVertexData().GetChannelMask(), 0u);
    // Clearing changes vertices, channels and indices, yet users hear of it once.
    EXPECT_EQ(user->modified, 1);
    Mesh* kept = MakeTriangleMesh(3, {0, 1, 2});
    MeshClear(*kept, true);
    // Passing true keeps the channel layout while the vertex count still falls to zero; passing
    // false above also emptied the channel mask.
    EXPECT_EQ(kept->GetVertexData().GetChannelMask(), kPosition);
    EXPECT_EQ(kept->GetVertexCount(), 0u);
}

// Setting the format that the mesh already has leaves everything alone. A real change discards the
// stored indices and falls back to one empty sub-mesh, so callers must set the format before the
// triangles.
TEST_F(MeshEditingTest, ChangingTheIndexFormatDropsTheTriangles)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    MeshSetSubMeshCount(*mesh, 2, false);
    MeshSetIndexFormat(*mesh, IndexFormat::kUInt16);
    EXPECT_EQ(MeshGetSubMeshCount(*mesh), 2u);
    EXPECT_EQ(MeshGetTotalIndexCount(*mesh), 3u);
    MeshSetIndexFormat(*mesh, IndexFormat::kUInt32);
    EXPECT_EQ(MeshGetSubMeshCount(*mesh), 1u);
    EXPECT_EQ(MeshGetTotalIndexCount(*mesh), 0u);
    EXPECT_EQ(MeshGetIndexFormat(*mesh), IndexFormat::kUInt32);
    const uint32_t wide[] = {2, 1, 0};
    ASSERT_TRUE(MeshSetTriangles(*mesh, wide, 3, 0, MeshTopology::kTriangles, 0, 0));
    // Three indices at four bytes each; in the 16-bit format they would take 6 bytes.
    EXPECT_EQ(mesh->GetSharedData().indexBuffer.size(), 12u);
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    MeshGetTriangles(*mesh, triangles, 0, false);
    EXPECT_EQ(ToVector(triangles), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(MeshEditingTest, TrianglesOfEveryTopology)
{
    struct Case
    {
        MeshTopology topology;
        std::vector<uint32_t> indices;
        uint32_t baseVertex;
        // How the lists are made: a quad a, b, c, d becomes (a, b, c) and (a, c, d). The strip 0,
        // 1, 2, 2, 3, 4 has four windows of three; the middle two repeat an index and are dropped,
        // and the last, at an odd position, has its first two indices swapped to keep the winding,
        // giving 3, 2, 4.
        std::vector<int32_t> triangles; // applying the base vertex
        // Primitives are counted before degenerate triangles are dropped, so the strip of 6
        // indices counts 6 - 2 = 4 though two are returned. Two quads count as 4 triangles, a line
        // list of 4 indices as 2, a line strip of 3 as 2, and points one each.
        uint32_t primitives;
        const char* message;
    };
    const Case cases[] = {
        {MeshTopology::kTriangles, {0, 1, 2, 2, 1, 3}, 1, {1, 2, 3, 3, 2, 4}, 2, nullptr},
        {MeshTopology::kTriangleStrip, {0, 1, 2, 2, 3, 4}, 0, {0, 1, 2, 3, 2, 4}, 4, nullptr},
        {MeshTopology::kQuads, {0, 1, 2, 3, 1, 2, 3, 4}, 2, {2, 3, 4, 2, 4, 5, 3, 4, 5, 3, 5, 6}, 4, nullptr},
        {MeshTopology::kLines,
         {0, 1, 1, 2},
         0,
         {},
         2,
         "Failed getting triangles. Submesh topology is lines or points."},
        {MeshTopology::kLineStrip,
         {0, 1, 2},
         0,
         {},
         2,
         "Failed getting triangles. Submesh topology is lines or points."},
        {MeshTopology::kPoints,
         {0, 1, 2},
         0,
         {},
         3,
         "Failed getting triangles. Submesh topology is lines or points."},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(8, {});
        ASSERT_TRUE(MeshSetTriangles(*mesh, c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, 0,
                                     c.baseVertex));
        dynamic_array<int32_t> out(kMemTempAlloc);
        // A leftover value that must be gone afterwards, also for lines and points, where the read
        // fails and has to return an empty array.
        out.push_back(99);
        LogCapture capture;
        MeshGetTriangles(*mesh, out, 0, true);
        EXPECT_EQ(ToVector(out), c.triangles) << int(c.topology);
        EXPECT_EQ(capture.entries().size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(capture.Count(c.message), 1u);
        }
        EXPECT_EQ(MeshGetPrimitiveCount(*mesh), c.primitives) << int(c.topology);
        // The raw index read works for every topology, lines and points included; with true it
        // adds the base vertex as the triangle read does.
        MeshGetIndices(*mesh, out, 0, true);
        ASSERT_EQ(out.size(), c.indices.size());
        EXPECT_EQ(out[0], int32_t(c.indices[0] + c.baseVertex));
    }
}

// A failed read must empty the caller's array, not leave old contents that look like a result.
// Plain queries for topology and index count answer 0 for a bad index, whether negative or too
// large.
TEST_F(MeshEditingTest, ReadsOutsideTheSubMeshesFailWithoutReading)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    struct Case
    {
        std::function<void(dynamic_array<int32_t>&)> read;
        const char* message;
    };
    const Case cases[] = {
        {[&](dynamic_array<int32_t>& out) { MeshGetTriangles(*mesh, out, 1, true); },
         "Failed getting triangles. Submesh index is out of bounds."},
        {[&](dynamic_array<int32_t>& out) { MeshGetIndices(*mesh, out, 5, true); },
         "Failed getting indices. Submesh index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> out(kMemTempAlloc);
        out.push_back(7);
        LogCapture capture;
        c.read(out);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(capture.Count(c.message), 1u);
        EXPECT_EQ(capture.entries()[0].instanceId, mesh->GetInstanceID());
    }
    for (int32_t index : {-1, 1, 1000})
    {
        EXPECT_EQ(MeshGetTopology(*mesh, index), 0);
        EXPECT_EQ(MeshGetIndexCount(*mesh, index), 0u);
    }
    // Repeats vertex 0 because the mesh has three vertices. The valid index must now answer with
    // quads and 4 indices, which shows that the zeros above came from the range check.
    const uint32_t quad[] = {0, 1, 2, 0};
    ASSERT_TRUE(MeshSetTriangles(*mesh, quad, 4, 0, MeshTopology::kQuads, 0, 0));
    EXPECT_EQ(MeshGetTopology(*mesh, 0), int32_t(MeshTopology::kQuads));
    EXPECT_EQ(MeshGetIndexCount(*mesh, 0), 4u);
}

TEST_F(MeshEditingTest, NormalsComeFromTheTrianglesAndSkipLines)
{
    // Two triangles in the z = 0 plane facing +z, one vertex on a line only.
    Mesh* mesh = MakeMesh();
    // Both triangles wind so that the cross product of their edges points along +z. Vertices 1 and
    // 2 are shared by the two, so their summed normals have to be normalised back to length one.
    // Vertex 4 lies off the plane and is named by the line alone.
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 5, 5}};
    MeshSetVertices(*mesh, positions, 5);
    MeshSetSubMeshCount(*mesh, 2, false);
    const uint32_t triangles[] = {0, 1, 2, 1, 3, 2};
    const uint32_t line[] = {3, 4};
    ASSERT_TRUE(MeshSetTriangles(*mesh, triangles, 6, 0, MeshTopology::kTriangles, 0, 0));
    ASSERT_TRUE(MeshSetTriangles(*mesh, line, 2, 1, MeshTopology::kLines, 0, 0));
    MeshTestUser* user = MakeUser(*mesh);
    LogCapture capture;
    MeshRecalculateNormals(*mesh);
    // The line sub-mesh is reported with the message of a failed triangle read, but it doesn't
    // stop the recalculation: the triangles of sub-mesh 0 still produce normals.
    EXPECT_EQ(capture.Count("Failed getting triangles. Submesh topology is lines or points."), 1u);
    EXPECT_EQ(user->modified, 1);
    const std::vector<Vector3f> normals = Normals(*mesh);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(normals[size_t(v)], Vector3f(0, 0, 1)) << v;
    // No triangle touches this vertex, so its normal stays zero; normalising it must not produce a
    // NaN.
    EXPECT_EQ(normals[4], Vector3f(0, 0, 0));
}

// Tangents can be computed only with both normals and texture coordinates. If either is absent,
// every vertex gets the default (1, 0, 0, 1) and the channel is still added.
TEST_F(MeshEditingTest, TangentsFollowTheCoordinatesOrDefault)
{
    struct Case
    {
        const char* what;
        bool normals;
        bool uvs;
        Vector4f expected;
    };
    const Case cases[] = {
        {"with coordinates", true, true, Vector4f(1, 0, 0, 1)},
        {"without coordinates", true, false, Vector4f(1, 0, 0, 1)},
        {"without normals", false, true, Vector4f(1, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh();
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        MeshSetVertices(*mesh, positions, 3);
        const uint32_t triangle[] = {0, 1, 2};
        ASSERT_TRUE(MeshSetTriangles(*mesh, triangle, 3, 0, MeshTopology::kTriangles, 0, 0));
        if (c.normals)
        {
            const Vector3f up[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            MeshSetNormals(*mesh, up, 3);
        }
        if (c.uvs)
        {
            // u runs along -x: the tangent points along -x with the other handedness.
            const float uvs[] = {1, 0, 0, 0, 1, 1};
            MeshSetUv(*mesh, 0, uvs, 2, 3);
        }
        MeshRecalculateTangents(*mesh);
        const std::vector<Vector4f> tangents = Tangents(*mesh);
        ASSERT_EQ(tangents.size(), 3u);
        Vector4f expected = c.expected;
        // The one row with both inputs has a computed result. u falls from 1 to 0 as x goes from 0
        // to 1, so the tangent is -x. Normal cross tangent is then z x (-x) = -y, while v grows
        // along +y, so the sign w is -1.
        if (c.normals && c.uvs)
            expected = Vector4f(-1, 0, 0, -1);
        for (const Vector4f& t : tangents)
        {
            EXPECT_NEAR(t.x, expected.x, 1e-5f) << c.what;
            EXPECT_NEAR(t.y, expected.y, 1e-5f) << c.what;
            EXPECT_NEAR(t.z, expected.z, 1e-5f) << c.what;
            // w is compared exactly because it is a sign, not a computed length; the other
            // components allow for rounding.
            EXPECT_EQ(t.w, expected.w) << c.what;
        }
        EXPECT_TRUE(mesh->GetVertexData().HasChannel(VertexChannel::kTangent));
    }
}

// The mesh box has to hold the blend shape's vertices too, or a deformed mesh could be culled
// while visible. The sub-mesh box ignores the shapes.
TEST_F(MeshEditingTest, ABlendShapeOutsideTheMeshEnlargesTheBounds)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2}); // positions (0,0,0) (1,2,-1) (2,4,-2)
    MeshRecalculateBounds(*mesh);
    EXPECT_EQ(mesh->m_LocalAABB.GetMax(), Vector3f(2, 4, 0));
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0, 0, 10);
    // The delta is an offset from the vertex it names: vertex 1 at (1, 2, -1) plus (0, 0, 10)
    // lands at z = 9, which becomes the new maximum, up from 0.
    delta.index = 1;
    mesh->m_Shapes.vertices.push_back(delta);
    MeshTestUser* user = MakeUser(*mesh);
    MeshTestListener listener;
    MeshListenerNode node;
    node.listener = &listener;
    MeshAddListener(*mesh, node);
    MeshRecalculateBounds(*mesh);
    EXPECT_EQ(mesh->m_LocalAABB.GetMax(), Vector3f(2, 4, 9));
    EXPECT_EQ(mesh->m_LocalAABB.GetMin(), Vector3f(0, 0, -2));
    // The sub-mesh bounds cover its own vertices only.
    EXPECT_EQ(mesh->GetSharedData().subMeshes[0].localAABB.GetMax(), Vector3f(2, 4, 0));
    EXPECT_EQ(user->boundsChanged, 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"bounds mesh"}));
    // The node and the listener are locals, so the node leaves the mesh's list here while both
    // still exist.
    node.Unlink();
}

// The sub-mesh's box grown over the positions its indices name, in index order.
AABB BoxOverIndices(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices, uint32_t base)
{
    // A plain reference result for the bounds test, built one position at a time. The visiting
    // order matters: -0 and +0 compare equal and a NaN compares false with everything, so the
    // outcome depends on which value the box already holds.
    MinMaxAABB box;
    for (uint32_t index : indices)
        if (index + base < positions.size())
            box.Encapsulate(positions[index + base]);
    // No index named an existing position, so there is no box to convert; computing a centre from
    // an empty min and max would give meaningless numbers.
    if (box.IsEmpty())
        return AABB();
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
}

std::vector<uint32_t> QuadIndices(uint32_t quads)
{
    // Each quad owns four vertices and becomes (0, 1, 2) (2, 3, 0) from its first one; two quads
    // give 0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4.
    std::vector<uint32_t> indices;
    for (uint32_t v = 0; v < quads * 4; v += 4)
        for (uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u})
            indices.push_back(v + k);
    return indices;
}

std::vector<uint32_t> StreamIndices(uint32_t count)
{
    // Every vertex is named once and in order: 0, 1, 2 and so on.
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < count; ++i)
        indices.push_back(i);
    return indices;
}

// Every sub-mesh box after the bounds recalculation is the box over the positions its own indices
// name, bit for bit, whichever layout the indices have: the whole-mesh box only where they name
// every vertex. Positions carry signed zeros and a NaN, whose outcome depends on the order they are
// met in; one notice goes out per recalculation.
TEST_F(MeshEditingTest, SubMeshBoundsAreTheBoxOverTheirIndices)
{
    const float nan = std::nanf("");
    // Eight vertices: two quads in the plane z = 0 (its zeros of either sign, so the sub-mesh's z
    // depends on which vertex comes first), a NaN, the last vertex far out.
    const std::vector<Vector3f> eight = {{0.0f, -0.0f, -0.0f}, {-0.0f, 0.0f, 0.0f}, {3, nan, 0.0f},
                                         {-2, 4, -0.0f},       {nan, -1, 0.0f},     {2, 2, 0.0f},
                                         {-1, 3, -0.0f},       {40, -50, 0.0f}};
    struct Case
    {
        const char* what;
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        IndexFormat format;
        uint32_t baseVertex;
        // True where the indices name every vertex in a regular order, so the sub-mesh's box must
        // match the whole-mesh box in every bit.
        bool meshBox; // the sub-mesh's box is the mesh's
    };
    std::vector<uint32_t> lastUnnamed = QuadIndices(2);
    // Vertex 7, the outlier at (40, -50, 0), is the one left out, so taking the whole-mesh box for
    // this sub-mesh would give a visibly larger box.
    lastUnnamed[10] = 4; // the second quad's fourth vertex is left out: (4, 5, 6) (6, 4, 4)
    std::vector<uint32_t> swapped = QuadIndices(2);
    std::swap(swapped[0], swapped[1]); // every vertex named, vertex 1 met first: z is +0, not -0
    std::vector<Vector3f> nine = eight;
    nine.push_back(Vector3f(-90, 90, -90)); // named by no index
    std::vector<Vector3f> outlierFirst = nine;
    // Moves the unnamed outlier from the back to the front. With a base vertex of 1 the quads then
    // name exactly the original eight positions, and ignoring the base would pull the outlier in.
    std::rotate(outlierFirst.begin(), outlierFirst.end() - 1, outlierFirst.end());
    const Case cases[] = {
        {"quads, 16-bit", eight, QuadIndices(2), IndexFormat::kUInt16, 0, true},
        {"quads, 32-bit", eight, QuadIndices(2), IndexFormat::kUInt32, 0, true},
        {"a triangle stream", std::vector<Vector3f>(eight.begin(), eight.begin() + 6), StreamIndices(6),
         IndexFormat::kUInt16, 0, true},
        {"quads and a vertex no index names", nine, QuadIndices(2), IndexFormat::kUInt16, 0, false},
        {"a quad's corner left out", eight, lastUnnamed, IndexFormat::kUInt16, 0, false},
        {"quads met out of order", eight, swapped, IndexFormat::kUInt16, 0, false},
        {"quads over a base vertex", outlierFirst, QuadIndices(2), IndexFormat::kUInt16, 1, false},
        {"a stream short of the last vertices", eight, StreamIndices(6), IndexFormat::kUInt32, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* mesh = MakeMesh();
        // The order matters: changing the format drops the triangles, and the triangles are
        // checked against the vertex count, so format and vertices come first.
        MeshSetIndexFormat(*mesh, c.format);
        MeshSetVertices(*mesh, c.positions.data(), uint32_t(c.positions.size()));
        ASSERT_TRUE(MeshSetTriangles(*mesh, c.indices.data(), uint32_t(c.indices.size()), 0,
                                     MeshTopology::kTriangles, 0, c.baseVertex));
        MeshTestUser* user = MakeUser(*mesh);
        MeshTestListener listener;
        MeshListenerNode node;
        node.listener = &listener;
        MeshAddListener(*mesh, node);
        MeshRecalculateBounds(*mesh);
        const AABB expected = BoxOverIndices(c.positions, c.indices, c.baseVertex);
        const AABB& got = mesh->GetSharedData().subMeshes[0].localAABB;
        // Compared as bytes because == would accept -0 for +0 and would never accept a NaN, even
        // an identical one.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof(AABB)), 0)
            << got.m_Center.x << " " << got.m_Center.y << " " << got.m_Center.z << " / "
            << got.m_Extent.x << " " << got.m_Extent.y << " " << got.m_Extent.z;
        EXPECT_EQ(std::memcmp(&got, &mesh->m_LocalAABB, sizeof(AABB)) == 0, c.meshBox);
        EXPECT_EQ(user->boundsChanged, 1);
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"bounds mesh"}));
        node.Unlink();
    }
}

// The matrix moves positions in full, while normals are turned and brought back to unit length;
// texture coordinates and indices are carried over as they are.
TEST_F(MeshEditingTest, CopyTransformedMovesPositionsAndTurnsNormals)
{
    Mesh* source = MakeTriangleMesh(3, {0, 1, 2});
    const Vector3f normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    MeshSetNormals(*source, normals, 3);
    const float uvs[] = {0.25f, 0.5f, 1, 1, 0, 0};
    MeshSetUv(*source, 0, uvs, 2, 3);
    MeshRecalculateBounds(*source);
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    // Get takes row, then column, so the move sits in column 3. Vertex 1 at (1, 2, -1) becomes (2
    // * 1, 2 + 5, -1) = (2, 7, -1).
    matrix.Get(0, 0) = 2.0f; // scale x by 2
    matrix.Get(1, 3) = 5.0f; // move y by 5
    Mesh* copy = MakeMesh("copy");
    // A baked collision mesh (any handle: no physics module runs here) makes the copy's data stale.
    static int bakedHandle = 0;
    copy->m_CollisionData.triangleMesh = &bakedHandle;
    MeshTestUser* user = MakeUser(*copy);
    MeshCopyTransformed(*copy, *source, matrix);
    std::vector<Vector3f> positions(3);
    ASSERT_TRUE(MeshExtractVertices(*copy, positions.data()));
    EXPECT_EQ(positions[1], Vector3f(2, 7, -1));
    const std::vector<Vector3f> turned = Normals(*copy);
    // Still length one although x is scaled by 2, and still unaffected by the move. The zero
    // normal at vertex 2 stays zero and isn't divided by its length.
    EXPECT_EQ(turned[0], Vector3f(1, 0, 0));
    EXPECT_EQ(turned[1], Vector3f(0, 1, 0));
    EXPECT_EQ(turned[2], Vector3f(0, 0, 0));
    float copied[6];
    ASSERT_TRUE(MeshExtractUv(*copy, 0, 2, copied));
    EXPECT_EQ(copied[0], 0.25f);
    EXPECT_EQ(MeshGetTotalIndexCount(*copy), 3u);
    // The box centre is the source's (1, 2, -1), not the transformed (2, 7, -1): the copy doesn't
    // recalculate its bounds, so a caller that needs them to fit has to do that afterwards.
    EXPECT_EQ(copy->m_LocalAABB.m_Center, source->m_LocalAABB.m_Center);
    // The copy marks the baked collision data as stale; it is released by the separate call below,
    // which also clears the handle.
    EXPECT_TRUE(copy->m_CollisionData.isDirty);
    copy->m_CollisionData.Release();
    EXPECT_EQ(copy->m_CollisionData.triangleMesh, nullptr);
    EXPECT_EQ(user->modified, 1);
    // Masked to the two flags under test, so other dirty bits on the copy don't matter.
    EXPECT_EQ(copy->m_DirtyFlags & (kMeshVertexDirty | kMeshIndexDirty), kMeshVertexDirty | kMeshIndexDirty);
}

// A sub-mesh index of -1 replaces the whole set: the three sub-meshes collapse into one that holds
// the given indices.
TEST_F(MeshEditingTest, SetIndicesWithMinusOneLeavesOneSubMesh)
{
    Mesh* mesh = MakeTriangleMesh(4, {0, 1, 2});
    MeshSetSubMeshCount(*mesh, 3, false);
    const int32_t indices[] = {1, 2, 3};
    ASSERT_TRUE(MeshSetIndices(*mesh, -1, MeshTopology::kTriangles, indices, 3, true, 0));
    EXPECT_EQ(MeshGetSubMeshCount(*mesh), 1u);
    dynamic_array<int32_t> out(kMemTempAlloc);
    MeshGetIndices(*mesh, out, 0, false);
    EXPECT_EQ(ToVector(out), (std::vector<int32_t>{1, 2, 3}));
    // The box covers vertices 1 to 3 alone. Its largest z is -1, from vertex 1; including vertex 0
    // at the origin would have raised it to 0.
    EXPECT_EQ(mesh->GetSharedData().subMeshes[0].localAABB.GetMax(), Vector3f(3, 6, -1));
}
} // namespace

namespace
{
// A mesh without vertices hands its readers no array to fill (callers size it by the vertex
// count): every read answers without touching it.
TEST_F(MeshEditingTest, ChannelReadsOfAMeshWithoutVerticesTouchNothing)
{
    // Two ways to have no vertices: a mesh that was never filled, and one that was cleared with
    // its channel layout kept. The second still has a colour channel, so the extract calls can't
    // rely on the channel being absent.
    Mesh* empty = MakeMesh();
    Mesh* emptied = MakeTriangleMesh(3, {0, 1, 2});
    const ColorRGBA32 colors[3] = {};
    MeshSetColors32(*emptied, colors, 3);
    MeshClear(*emptied, true);
    for (Mesh* mesh : {empty, emptied})
    {
        ASSERT_EQ(mesh->GetVertexCount(), 0u);
        // Null is passed on purpose, since any write would fault. Reading zero positions counts as
        // success, while the optional channels report that there was nothing to read.
        EXPECT_TRUE(MeshExtractVertices(*mesh, nullptr));
        EXPECT_FALSE(MeshExtractColors32(*mesh, nullptr));
        EXPECT_FALSE(MeshExtractColors(*mesh, nullptr));
        EXPECT_FALSE(MeshExtractUv(*mesh, 0, 2, nullptr));
    }
}
} // namespace

namespace
{
std::vector<float> ReadUv(const Mesh& mesh, int set, int dimension)
{
    // Filled with -7, a value that no test here stores, so a component the read leaves out is
    // noticed.
    std::vector<float> out(size_t(mesh.GetVertexCount()) * size_t(dimension), -7.0f);
    // EXPECT, not ASSERT, because a fatal GoogleTest assertion returns without a value and so
    // can't be used in a function that returns a vector.
    EXPECT_TRUE(MeshExtractUv(mesh, set, dimension, out.data()));
    return out;
}

// Texture coordinates keep the dimension they are given; reads widen or cut to the one asked for.
TEST_F(MeshEditingTest, UvSetsTakeTheSuppliedDimension)
{
    struct Case
    {
        int dimension;
        std::vector<float> values; // two vertices
        // Missing components read as 0, the fourth included: the three-float vertex 1, 2, 3 widens
        // to 1, 2, 3, 0 and not to a w of 1.
        std::vector<float> asFour; // read back as four floats a vertex
    };
    const Case cases[] = {
        {1, {0.5f, 2.0f}, {0.5f, 0, 0, 0, 2.0f, 0, 0, 0}},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 4, 5, 6, 0}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeTriangleMesh(2, {});
        MeshSetUv(*mesh, 2, c.values.data(), c.dimension, 2);
        const ChannelInfo& info = mesh->GetVertexData().GetChannel(VertexChannel::kTexCoord2);
        EXPECT_EQ(info.format, VertexFormat::kFloat) << c.dimension;
        EXPECT_EQ(info.Dimension(), uint32_t(c.dimension));
        EXPECT_EQ(ReadUv(*mesh, 2, 4), c.asFour) << c.dimension;
        // Reading at the stored dimension must return the supplied values exactly, with no padding
        // between vertices.
        EXPECT_EQ(ReadUv(*mesh, 2, c.dimension), c.values) << c.dimension;
    }
}

// The colour channel takes the format of whichever setter wrote last, floats or bytes, and either
// extract call converts from what is stored.
TEST_F(MeshEditingTest, FloatColoursAreStoredAsFloatsAndReadAsBytes)
{
    Mesh* mesh = MakeTriangleMesh(2, {});
    MeshTestUser* user = MakeUser(*mesh);
    // The second colour leaves the 0 to 1 range on purpose: storage must keep 2 and -1, and the
    // byte read must clamp them to 255 and 0.
    const ColorRGBAf colors[] = {{1.0f, 0.0f, 0.5f, 0.25f}, {2.0f, -1.0f, 0.2f, 1.0f}};
    MeshSetColors(*mesh, colors, 2);
    EXPECT_EQ(user->modified, 1);
    const ChannelInfo& info = mesh->GetVertexData().GetChannel(VertexChannel::kColor);
    EXPECT_EQ(info.format, VertexFormat::kFloat);
    EXPECT_EQ(info.Dimension(), 4u);
    ColorRGBAf floats[2];
    ASSERT_TRUE(MeshExtractColors(*mesh, floats));
    EXPECT_EQ(floats[1].r, 2.0f); // floats are kept as given
    EXPECT_EQ(floats[0].a, 0.25f);
    ColorRGBA32 bytes[2];
    ASSERT_TRUE(MeshExtractColors32(*mesh, bytes));
    EXPECT_EQ(bytes[0].r, 255);
    EXPECT_EQ(bytes[0].g, 0);
    // 0.5 * 255 is 127.5, so the tolerance accepts rounding either way.
    EXPECT_NEAR(bytes[0].b, 128, 1);
    EXPECT_EQ(bytes[1].r, 255); // clamped
    EXPECT_EQ(bytes[1].g, 0);
    {
        LogCapture capture;
        // The array holds two colours, so the count has to be refused before any value is read.
        MeshSetColors(*mesh, colors, 3);
        EXPECT_EQ(
            capture.Count("Mesh.colors is out of bounds. The supplied array needs to be the same size as "
                          "the Mesh.vertices array."),
            1u);
    }
    // Byte colours put the channel back in its byte form.
    const ColorRGBA32 again[] = {{9, 8, 7, 6}, {1, 2, 3, 4}};
    MeshSetColors32(*mesh, again, 2);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(VertexChannel::kColor).format, kMeshColorFormat);
    ASSERT_TRUE(MeshExtractColors32(*mesh, bytes));
    EXPECT_EQ(bytes[0], ColorRGBA32(9, 8, 7, 6));
}

// A channel stored in a narrower format is converted, not dropped, when a format is set on it, and
// setters write through the format they need.
TEST_F(MeshEditingTest, ChannelFormatsConvertStoredValues)
{
    Mesh* mesh = MakeTriangleMesh(2, {});
    // All four values fit a half float exactly, so the trip from float to half and back can be
    // compared with ==.
    const float uvs[] = {0.5f, 0.25f, -2.0f, 8.0f};
    MeshSetUv(*mesh, 0, uvs, 2, 2);
    ASSERT_TRUE(MeshSetChannelFormat(*mesh, VertexChannel::kTexCoord0, VertexFormat::kFloat16, 2));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(VertexChannel::kTexCoord0).format, VertexFormat::kFloat16);
    EXPECT_EQ(ReadUv(*mesh, 0, 2), std::vector<float>(uvs, uvs + 4));
    // Four floats from a two-half channel: z and w are 0.
    EXPECT_EQ(ReadUv(*mesh, 0, 4), (std::vector<float>{0.5f, 0.25f, 0, 0, -2.0f, 8.0f, 0, 0}));
    std::vector<Vector3f> positions(2);
    ASSERT_TRUE(MeshExtractVertices(*mesh, positions.data()));
    EXPECT_EQ(positions[1], Vector3f(1, 2, -1)); // the other channels are untouched
    // Five components are more than a channel can hold, and 13 isn't accepted as a format; both
    // calls report failure through their result.
    EXPECT_FALSE(MeshSetChannelFormat(*mesh, VertexChannel::kTexCoord0, VertexFormat::kFloat, 5));
    EXPECT_FALSE(MeshSetChannelFormat(*mesh, VertexChannel::kTexCoord0, VertexFormat(13), 2));
    const float wide[] = {1, 2, 3, 4};
    MeshSetUv(*mesh, 0, wide, 2, 2);
    // The setter puts the half-float channel back to full floats before writing. Otherwise, float
    // data would be copied into slots half as wide.
    EXPECT_EQ(mesh->GetVertexData().GetChannel(VertexChannel::kTexCoord0).format, VertexFormat::kFloat);
    EXPECT_EQ(ReadUv(*mesh, 0, 2), std::vector<float>(wide, wide + 4));
}

// Keeping the layout means more than keeping the channel mask: each channel must also stay in the
// stream it was in, so refilling the mesh gives the same vertex layout.
TEST_F(MeshEditingTest, ClearKeepingTheLayoutKeepsChannelsAndStreams)
{
    Mesh* mesh = MakeTriangleMesh(3, {0, 1, 2});
    const float uvs[6] = {};
    MeshSetUv(*mesh, 0, uvs, 2, 3);
    // Skin weights and indices change how channels are spread over streams, which gives the clear
    // a layout with more than one stream to preserve.
    MeshAddChannels(*mesh, VertexChannelBit(VertexChannel::kBlendWeight) |
                               VertexChannelBit(VertexChannel::kBlendIndices));
    const VertexStreamsLayout before = GetStreamChannelMasks(mesh->GetVertexData());
    // Stops the test if the texture coordinates aren't alone in stream 1, because the comparison
    // after the clear would then prove little.
    ASSERT_EQ(before.channelMasks[1], kUV0); // the skin lays the mesh out in three streams
    MeshClear(*mesh, true);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    const VertexStreamsLayout after = GetStreamChannelMasks(mesh->GetVertexData());
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(after.channelMasks[s], before.channelMasks[s]) << s;
    EXPECT_EQ(MeshGetSubMeshCount(*mesh), 1u);
    Mesh* other = MakeTriangleMesh(3, {0, 1, 2});
    MeshSetUv(*other, 0, uvs, 2, 3);
    MeshClear(*other, false);
    EXPECT_EQ(other->GetVertexData().GetChannelMask(), 0u);
}

// Positions, normals and tangents stored in half floats are transformed in their own format.
TEST_F(MeshEditingTest, CopyTransformedConvertsHalfChannels)
{
    Mesh* source = MakeTriangleMesh(2, {});
    const Vector3f normals[] = {{0, 1, 0}, {1, 0, 0}};
    MeshSetNormals(*source, normals, 2);
    const Vector4f tangents[] = {{1, 0, 0, -1}, {0, 0, 1, 1}};
    MeshSetTangents(*source, tangents, 2);
    // Converted after the values are set, so the stored floats are turned into halves. The numbers
    // used are exact in that format.
    ASSERT_TRUE(MeshSetChannelFormat(*source, VertexChannel::kPosition, VertexFormat::kFloat16, 3));
    ASSERT_TRUE(MeshSetChannelFormat(*source, VertexChannel::kNormal, VertexFormat::kFloat16, 3));
    ASSERT_TRUE(MeshSetChannelFormat(*source, VertexChannel::kTangent, VertexFormat::kFloat16, 4));
    Matrix4x4f matrix;
    Matrix4x4fSetIdentity(matrix);
    // A quarter turn about z (x to y) and a move by (0, 0, 3).
    matrix.Get(0, 0) = 0, matrix.Get(0, 1) = -1, matrix.Get(1, 0) = 1, matrix.Get(1, 1) = 0;
    matrix.Get(2, 3) = 3.0f;
    Mesh* copy = MakeMesh("copy");
    MeshCopyTransformed(*copy, *source, matrix);
    // The result keeps the source's half format. Treating the halves as full floats would read
    // past each value into its neighbours.
    EXPECT_EQ(copy->GetVertexData().GetChannel(VertexChannel::kPosition).format, VertexFormat::kFloat16);
    std::vector<Vector3f> positions(2);
    ASSERT_TRUE(MeshExtractVertices(*copy, positions.data()));
    EXPECT_EQ(positions[1], Vector3f(-2, 1, 2)); // (1, 2, -1) turned and moved
    float turned[8];
    ASSERT_TRUE(MeshExtractChannel(*copy, VertexChannel::kNormal, 3, turned));
    // The quarter turn takes (0, 1, 0) to (-1, 0, 0) and (1, 0, 0) to (0, 1, 0); the move by 3
    // along z must not show up in a direction.
    EXPECT_EQ(std::vector<float>(turned, turned + 6), (std::vector<float>{-1, 0, 0, 0, 1, 0}));
    ASSERT_TRUE(MeshExtractChannel(*copy, VertexChannel::kTangent, 4, turned));
    // Only x, y and z are turned; w keeps its sign, -1 for the first vertex and 1 for the second.
    // The second tangent lies on the turning axis and so doesn't change.
    EXPECT_EQ(std::vector<float>(turned, turned + 8), (std::vector<float>{0, 1, 0, -1, 0, 0, 1, 1}));
}
} // namespace
