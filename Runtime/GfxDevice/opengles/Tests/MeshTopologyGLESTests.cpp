// Mesh sub-meshes of the strip and quad topologies on the OpenGL ES device: a strip drawn as a strip,
// a strip drawn from the triangle list the upload wrote for it and a quad list drawn from its
// triangle list each give the same pixels as the same shape given as a plain triangle list, at the
// run's driver level (ES 3.2, 3.0 and 2.0 through ctest).

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/MeshTopologyGLESSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Math/Color.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
constexpr int kSize = 64;

// Sub-meshes of the test mesh: a zigzag strip and the same shape as triangles, a quad list of two
// quads and the same quads as triangles.
enum SubMeshIndex : uint32_t
{
    kStrip = 0,
    kStripAsTriangles = 1,
    kQuads = 2,
    kQuadsAsTriangles = 3,
};

class MeshTopologyOnDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ExemptMemoryLabelFromThisTest(kMemGfxDevice);
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterMeshClass("Core"));
        InitializeAllRuntimeTypes();
        device = CreateMeshTopologyDevice(kSize);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        if (mesh != nullptr)
            DeleteObjectInternal(mesh);
        DestroyMeshTopologyDevice(device);
        DestroyObjectTablesAndTypeRegistry();
    }

    // Positions in clip space, white: a strip of eight vertices over the left half (alternating
    // bottom and top, the tops staggered) and two quads over the right half.
    void MakeMesh(IndexFormat format)
    {
        mesh = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                        kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(mesh, nullptr);
        MeshSetIndexFormat(*mesh, format);
        std::vector<Vector3f> positions;
        for (int i = 0; i < 4; ++i)
        {
            const float x = -0.9f + 0.25f * float(i);
            positions.push_back(Vector3f(x, -0.8f + 0.1f * float(i % 2), 0));
            positions.push_back(Vector3f(x + 0.1f, 0.7f - 0.2f * float(i % 2), 0));
        }
        const float quads[2][4] = {{0.1f, -0.9f, 0.5f, -0.1f}, {0.3f, 0.2f, 0.9f, 0.8f}};
        for (const auto& q : quads)
        {
            positions.push_back(Vector3f(q[0], q[1], 0));
            positions.push_back(Vector3f(q[0] + 0.05f, q[3], 0));
            positions.push_back(Vector3f(q[2], q[3] - 0.1f, 0));
            positions.push_back(Vector3f(q[2] - 0.05f, q[1], 0));
        }
        MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
        const std::vector<ColorRGBA32> white(positions.size(), ColorRGBA32(255, 255, 255, 255));
        MeshSetColors32(*mesh, white.data(), uint32_t(white.size()));
        MeshSetSubMeshCount(*mesh, 4, false);
        const uint32_t strip[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        // Triangle i of the strip is (i, i + 1, i + 2), odd ones with their first two swapped.
        const uint32_t stripTriangles[18] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
        const uint32_t quadList[8] = {8, 9, 10, 11, 12, 13, 14, 15};
        const uint32_t quadTriangles[12] = {8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15};
        ASSERT_TRUE(MeshSetTriangles(*mesh, strip, 8, kStrip, MeshTopology::kTriangleStrip, 0, 0));
        ASSERT_TRUE(
            MeshSetTriangles(*mesh, stripTriangles, 18, kStripAsTriangles, MeshTopology::kTriangles, 0, 0));
        ASSERT_TRUE(MeshSetTriangles(*mesh, quadList, 8, kQuads, MeshTopology::kQuads, 0, 0));
        ASSERT_TRUE(
            MeshSetTriangles(*mesh, quadTriangles, 12, kQuadsAsTriangles, MeshTopology::kTriangles, 0, 0));
    }

    // The frame of one sub-mesh drawn over black (stripMode as MeshGetSubMeshDrawRange takes it).
    std::vector<uint8_t> Draw(uint32_t subMesh, int stripMode)
    {
        MeshTopologyBeginFrame(*device);
        MeshBuffers buffers;
        const uint32_t channels =
            VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kColor);
        EXPECT_TRUE(MeshGetMeshBuffers(*mesh, buffers, channels, nullptr, MeshBuffersMode::kFull));
        const DrawBuffersRange draw =
            MeshDrawRangeForDevice(MeshGetSubMeshDrawRange(*mesh, subMesh, stripMode));
        MeshTopologyGfxDevice(*device).DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount,
                                                   &draw, 1, buffers.vertexDeclaration);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(MeshTopologyEndFrame(*device, pixels));
        return pixels;
    }

    static size_t LitPixels(const std::vector<uint8_t>& pixels)
    {
        size_t lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] != 0 ? 1u : 0u;
        return lit;
    }

    MeshTopologyDevice* device = nullptr;
    Mesh* mesh = nullptr;
};
} // namespace

TEST_F(MeshTopologyOnDriver, StripsAndQuadsDrawTheSamePixelsAsTheirTriangleLists)
{
    struct Case
    {
        const char* what;
        uint32_t subMesh;
        int stripMode; // 1: strips drawn from their converted triangles; 0: quads so
        uint32_t triangles;
    };
    const Case cases[] = {
        {"a strip drawn as a strip", kStrip, 0, kStripAsTriangles},
        {"a strip drawn from its converted triangles", kStrip, 1, kStripAsTriangles},
        {"a quad list drawn from its converted triangles", kQuads, 0, kQuadsAsTriangles},
    };
    for (IndexFormat format : {IndexFormat::kUInt16, IndexFormat::kUInt32})
    {
        MakeMesh(format);
        if (HasFatalFailure())
            return;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << c.what << (format == IndexFormat::kUInt32 ? ", 32-bit" : ", 16-bit"));
            const std::vector<uint8_t> shape = Draw(c.subMesh, c.stripMode);
            const std::vector<uint8_t> triangles = Draw(c.triangles, c.stripMode);
            // The shape covers a good part of its half of the target, not a stray pixel or two.
            EXPECT_GT(LitPixels(triangles), 64u * 64u / 8u);
            EXPECT_EQ(LitPixels(shape), LitPixels(triangles));
            EXPECT_TRUE(shape == triangles) << "the frames differ";
        }
        DeleteObjectInternal(mesh);
        mesh = nullptr;
    }
}
