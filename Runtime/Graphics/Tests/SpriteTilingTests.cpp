/*
 * Checks the meshes built for sliced and tiled sprites, down to vertex positions, texture
 * coordinates and indices. One test calls BuildNineSliceGrid directly. The others go through the
 * fixture: MakeSprite builds a sprite, Generate schedules the mesh job and waits on its fence, and
 * Vertices unpacks the result for comparison. Successive Generate calls within a test refill the
 * same mesh, so its contents have to be read before the next call. A quad is four vertices and six
 * indices, and the expected counts are multiples of these.
 */
#include "Runtime/Graphics/SpriteTiling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/LogCapture.h"

namespace
{
// Vertices copies 8 bytes at a time into x,y and into u,v, so the two floats of a pair must stay
// adjacent and in this order.
struct Vertex
{
    float x, y, u, v;
};

// Steps through the position and texture coordinate channels with their own strides, so it works
// whether or not they are interleaved. A mesh without a position channel gives an empty vector,
// which the size assertions then catch.
std::vector<Vertex> Vertices(const SharedMeshData& mesh)
{
    std::vector<Vertex> out;
    uint32_t positionStride = 0, uvStride = 0;
    const uint8_t* positions = mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, positionStride);
    const uint8_t* uvs = mesh.vertexData.GetChannelPointer(VertexChannel::kTexCoord0, uvStride);
    for (uint32_t i = 0; positions != nullptr && i < mesh.vertexData.GetVertexCount(); ++i)
    {
        Vertex vertex;
        std::memcpy(&vertex.x, positions + size_t(i) * positionStride, 8);
        std::memcpy(&vertex.u, uvs + size_t(i) * uvStride, 8);
        out.push_back(vertex);
    }
    return out;
}

class SpriteTilingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The type tables must exist before the classes register, and the runtime types are
        // initialised only after the last registration. MakeSprite relies on all of this to
        // produce a Sprite by type.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Sprite::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        mesh = SharedMeshDataConstruct(kMemGeometry);
    }
    void TearDown() override
    {
        // The sprites have to be deleted while the object tables still exist, so the tables go
        // last.
        SharedMeshDataRelease(mesh);
        for (Object* sprite : sprites)
            DeleteObjectInternal(sprite);
        DestroyObjectTablesAndTypeRegistry();
    }
    // A sprite of width x height pixels at 100 pixels per unit with the pivot at its lower left.
    Sprite& MakeSprite(float width, float height, const Vector4f& border = Vector4f(0, 0, 0, 0),
                       const Vector2f& pivot = Vector2f(0, 0))
    {
        Sprite* sprite = static_cast<Sprite*>(ProduceObjectFromType(nullptr, Sprite::GetClassRuntimeType(), 0,
                                                                    kMemBaseObject, kCreateObjectDefault));
        sprites.push_back(sprite);
        EXPECT_TRUE(sprite->Initialize(SpriteRect{0, 0, width, height}, 100.0f, pivot));
        sprite->SetBorder(border);
        return *sprite;
    }
    // Generates with the mesh's own reference kept by the test (one more is handed over).
    bool Generate(const Sprite& sprite, const Vector2f& size, SpriteDrawMode mode, bool adaptive = false,
                  float threshold = 0.5f)
    {
        // GenerateSpriteTilingMesh consumes one reference. The count goes from 1 to 2 here and
        // must be back at 1 after the fence, whether a job was scheduled or the call returned
        // false. Without this retain the fixture's own reference would be used up and the mesh
        // lost before the test reads it.
        SharedMeshDataRetain(mesh);
        JobFence fence;
        const bool scheduled = GenerateSpriteTilingMesh(fence, mesh, size, mode, adaptive, threshold, sprite);
        SyncFence(fence);
        EXPECT_EQ(mesh->refCount.load(), 1);
        return scheduled;
    }

    SharedMeshData* mesh = nullptr;
    std::vector<Object*> sprites;
};

TEST_F(SpriteTilingTest, GridPlacesTheNineSlices)
{
    NineSliceRect slices[kNineSliceCount];
    // Starts at a value that is no valid count, so the check fails if the function leaves it
    // unwritten.
    int count = -1;
    // Border 0.1 on every side of a 1 x 1 sprite over a 2 x 3 box: nine slices, corners unscaled.
    BuildNineSliceGrid(Vector4f(0.1f, 0.1f, 0.1f, 0.1f), Vector2f(-1, -1.5f), Vector2f(2, 3), Vector2f(1, 1),
                       slices, count);
    ASSERT_EQ(count, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(slices[i].sliceId, i);
    // Slice 4 is the centre: source 1 - 0.1 - 0.1 = 0.8, destination 2 - 0.2 = 1.8 by 3 - 0.2 =
    // 2.8. Slice 8 is the top-right corner and starts one border before the far edge: -1 + 2 - 0.1
    // = 0.9 and -1.5 + 3 - 0.1 = 1.4.
    EXPECT_FLOAT_EQ(slices[4].sourcePosition.x, 0.1f);
    EXPECT_FLOAT_EQ(slices[4].sourceSize.x, 0.8f);
    EXPECT_FLOAT_EQ(slices[4].destinationSize.x, 1.8f);
    EXPECT_FLOAT_EQ(slices[4].destinationSize.y, 2.8f);
    EXPECT_FLOAT_EQ(slices[8].destinationPosition.x, 0.9f);
    EXPECT_FLOAT_EQ(slices[8].destinationPosition.y, 1.4f);

    // Borders wider than the box: the corners shrink by the common factor, the middle column goes.
    BuildNineSliceGrid(Vector4f(0.3f, 0, 0.3f, 0), Vector2f(0, 0), Vector2f(0.4f, 1), Vector2f(1, 1), slices,
                       count);
    // The borders add up to 0.6 in a box of 0.4, so both are scaled by 2/3 to 0.2. Ids run row by
    // row, and with no top or bottom border only the middle row is left: 3 on the left, 5 on the
    // right. Skipped slices leave no gap in the array. Only the destination shrinks; the right
    // source still starts at 1 - 0.3 = 0.7.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(slices[0].sliceId, 3);
    EXPECT_EQ(slices[1].sliceId, 5);
    EXPECT_FLOAT_EQ(slices[0].destinationSize.x, 0.2f);
    EXPECT_FLOAT_EQ(slices[1].destinationPosition.x, 0.2f);
    EXPECT_FLOAT_EQ(slices[1].sourcePosition.x, 0.7f);

    // A negative size places the same slices, unmirrored, from origin + size.
    BuildNineSliceGrid(Vector4f(0, 0, 0, 0), Vector2f(1, 0), Vector2f(-2, 1), Vector2f(1, 1), slices, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(slices[0].sliceId, 4);
    // 1 + (-2) = -1 becomes the lower edge, and the size turns positive.
    EXPECT_FLOAT_EQ(slices[0].destinationPosition.x, -1.0f);
    EXPECT_FLOAT_EQ(slices[0].destinationSize.x, 2.0f);

    // No area: no slice.
    BuildNineSliceGrid(Vector4f(0, 0, 0, 0), Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), slices, count);
    EXPECT_EQ(count, 0);
}

TEST_F(SpriteTilingTest, SlicedWithoutBorderIsOneQuadOverTheBox)
{
    const Sprite& sprite = MakeSprite(100, 100, Vector4f(0, 0, 0, 0), Vector2f(0.5f, 0.5f));
    EXPECT_TRUE(Generate(sprite, Vector2f(2, 3), SpriteDrawMode::kSliced));
    const std::vector<Vertex> v = Vertices(*mesh);
    ASSERT_EQ(v.size(), 4u);
    ASSERT_EQ(mesh->GetIndexCount(), 6u);
    EXPECT_EQ(std::vector<uint16_t>(mesh->GetIndices16(), mesh->GetIndices16() + 6),
              (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    // A centred pivot puts the 2 x 3 box at -1 to 1 and -1.5 to 1.5. Vertex 0 is the lower-left
    // corner and vertex 2 the upper-right one.
    EXPECT_FLOAT_EQ(v[0].x, -1.0f);
    EXPECT_FLOAT_EQ(v[0].y, -1.5f);
    EXPECT_FLOAT_EQ(v[2].x, 1.0f);
    EXPECT_FLOAT_EQ(v[2].y, 1.5f);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f);
    ASSERT_EQ(mesh->subMeshes.size(), 1u);
    EXPECT_EQ(mesh->subMeshes[0].indexCount, 6u);
    EXPECT_EQ(mesh->subMeshes[0].vertexCount, 4u);
    EXPECT_TRUE(SharedMeshDataIsValid(*mesh, nullptr));
}

TEST_F(SpriteTilingTest, ContinuousTilingCutsTheLastTile)
{
    const Sprite& sprite = MakeSprite(100, 100);
    struct Case
    {
        float width;
        size_t columns;
        float lastRight, lastU;
    };
    // At 2.5 the third column covers 2 to 2.5 and shows half the texture. At exactly 2.0 there
    // must be no third, empty column.
    const Case cases[] = {{2.5f, 3, 2.5f, 0.5f}, {2.0f, 2, 2.0f, 1.0f}, {0.25f, 1, 0.25f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        EXPECT_TRUE(Generate(sprite, Vector2f(c.width, 1), SpriteDrawMode::kTiled));
        const std::vector<Vertex> v = Vertices(*mesh);
        ASSERT_EQ(v.size(), 4 * c.columns);
        // The second vertex of the last quad, on its right edge. The first one, at size - 4, is on
        // the left edge, where the texture restarts at 0.
        const Vertex& lastB = v[v.size() - 3];
        EXPECT_FLOAT_EQ(lastB.x, c.lastRight);
        EXPECT_FLOAT_EQ(lastB.u, c.lastU);
        EXPECT_FLOAT_EQ(v[v.size() - 4].x, float(c.columns - 1));
        EXPECT_FLOAT_EQ(v[v.size() - 4].u, 0.0f);
        EXPECT_TRUE(SharedMeshDataIsValid(*mesh, nullptr));
    }
}

TEST_F(SpriteTilingTest, AdaptiveTilingAddsATileOnlyPastTheThreshold)
{
    const Sprite& sprite = MakeSprite(100, 100);
    struct Case
    {
        float width;
        size_t tiles;
    };
    // Source 1 unit, threshold 0.3: a remainder above 0.3 adds a tile; at least one tile.
    const Case cases[] = {{2.25f, 2}, {2.4f, 3}, {0.2f, 1}, {3.0f, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        EXPECT_TRUE(Generate(sprite, Vector2f(c.width, 1), SpriteDrawMode::kTiled, true, 0.3f));
        const std::vector<Vertex> v = Vertices(*mesh);
        ASSERT_EQ(v.size(), 4 * c.tiles);
        // Whole tiles stretched to fit: every tile has the full texture range.
        EXPECT_FLOAT_EQ(v[1].x, c.width / float(c.tiles));
        EXPECT_FLOAT_EQ(v[1].u, 1.0f);
        EXPECT_FLOAT_EQ(v.back().x, c.width - c.width / float(c.tiles));
    }
}

TEST_F(SpriteTilingTest, SizesPastTheLimitsWriteTheFallbackQuad)
{
    const Sprite& sprite = MakeSprite(100, 100);
    const Sprite& tiny = MakeSprite(1e-30f, 1e-30f);
    struct Case
    {
        const Sprite* sprite;
        Vector2f size;
        const char* message; // null: no message
    };
    const float huge = 1e30f;
    // 70000 tiles need 4 x 70000 vertices and 6 x 70000 indices. Counts too large for a signed
    // 32-bit integer are reported as its maximum instead of wrapping. The tiny sprite gets there
    // from the other side: its tile is 1e-32 units wide, so even a box of 1 needs about 1e32 of
    // them. Zero and NaN sizes fall back silently.
    const Case cases[] = {
        {&sprite, {70000, 1}, "Requires 280000 vertices and 420000 indices"},
        {&sprite, {huge, huge}, "Requires 2147483647 vertices and 2147483647 indices"},
        {&sprite, {std::numeric_limits<float>::infinity(), 1}, "Requires 2147483647 vertices"},
        {&tiny, {1, 1}, "Requires 2147483647 vertices"},
        {&sprite, {0, 5}, nullptr},
        {&sprite, {std::nanf(""), 1}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.x);
        LogCapture capture;
        EXPECT_FALSE(Generate(*c.sprite, c.size, SpriteDrawMode::kTiled));
        if (c.message != nullptr)
        {
            EXPECT_EQ(capture.Count("Cannot generate 9 slice most likely because the size is too big"), 1u);
            EXPECT_EQ(capture.Count(c.message), 1u);
        }
        else
        {
            EXPECT_TRUE(capture.entries().empty());
        }
        // Although Generate returned false, the mesh holds a drawable quad. Its second vertex is
        // the upper-left corner (u 0, v 1), unlike in the tiled quads, hence the different index
        // order.
        const std::vector<Vertex> v = Vertices(*mesh);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(std::vector<uint16_t>(mesh->GetIndices16(), mesh->GetIndices16() + 6),
                  (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
        // NaN compares unequal even to itself, so corner positions are compared only for finite
        // sizes.
        if (std::isfinite(c.size.x))
        {
            EXPECT_EQ(v[2].x, c.size.x);
            EXPECT_EQ(v[2].y, c.size.y);
        }
        EXPECT_EQ(v[1].u, 0.0f);
        EXPECT_EQ(v[1].v, 1.0f);
        ASSERT_EQ(mesh->subMeshes.size(), 1u);
        EXPECT_EQ(mesh->subMeshes[0].indexCount, 6u);
    }
}

TEST_F(SpriteTilingTest, TheJobFillsTheMeshOnAWorker)
{
    JobSystemCreateWithWorkers(1);
    const Sprite& sprite = MakeSprite(100, 100, Vector4f(10, 10, 10, 10));
    // Nine slices; the middle row and column take 3.5 tiles of 0.8 units (four quads, the last cut):
    // 4 corners, 4 edges of 4 quads and a centre of 16.
    EXPECT_TRUE(Generate(sprite, Vector2f(3.0f, 3.0f), SpriteDrawMode::kTiled));
    // Generate has already waited on the fence, so no job is still using the mesh when the worker
    // goes away.
    JobSystemDestroy();
    EXPECT_EQ(mesh->vertexData.GetVertexCount(), 4u * 36u);
    EXPECT_EQ(mesh->GetIndexCount(), 6u * 36u);
    EXPECT_TRUE(SharedMeshDataIsValid(*mesh, nullptr));
    const std::vector<Vertex> v = Vertices(*mesh);
    // The last quad is the top-right corner: from 2.9 to 3, texture 0.9 to 1.
    EXPECT_FLOAT_EQ(v[v.size() - 2].x, 3.0f);
    EXPECT_FLOAT_EQ(v[v.size() - 2].u, 1.0f);
    EXPECT_FLOAT_EQ(v[v.size() - 4].x, 2.9f);
    EXPECT_FLOAT_EQ(v[v.size() - 4].u, 0.9f);
}
} // namespace
