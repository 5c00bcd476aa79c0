/*
 * Checks how a sprite's outline is traced from the opaque pixels of its texture and turned into a
 * tight mesh. Textures are painted in memory with one opaque block, so the expected paths, covered
 * rectangle and vertices follow from plain arithmetic. The helpers that snap the rectangle to
 * whole pixels and clamp the settings are checked first, then outline generation and the mesh
 * built from it, the inputs that must fail, and the walk around a finished mesh.
 */
#include "Runtime/Graphics/SpriteOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
class SpriteOutlineTest : public TextureTest
{
protected:
    // An RGBA32 texture of width x height, transparent but for the opaque rectangle given.
    Texture2D* MakeWithOpaqueBlock(int width, int height, int left, int bottom, int blockWidth,
                                   int blockHeight)
    {
        Texture2D* texture = Make();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
        // The pixels go straight into the texture's CPU copy, four bytes each, with rows following
        // one another without padding. A block of zero size leaves the whole texture transparent.
        uint8_t* pixels = texture->GetSharedData()->imageData.data();
        std::memset(pixels, 0, size_t(width) * size_t(height) * 4);
        for (int y = bottom; y < bottom + blockHeight; ++y)
            for (int x = left; x < left + blockWidth; ++x)
                std::memset(pixels + (size_t(y) * size_t(width) + size_t(x)) * 4, 255, 4);
        return texture;
    }
};

TEST_F(SpriteOutlineTest, GridSnapsOutwardsAndAcceptsOnePixelPastTheEdge)
{
    struct Case
    {
        SpriteRect rect;
        bool valid;
        int x0, y0, width, height;
    };
    // The start is rounded down and the end up: x from 1.5 to 5.5 becomes 1 to 6, width 5, and y
    // from 2 to 5.2 becomes 2 to 6, height 4. A start below zero or a NaN is refused, not clipped.
    const Case cases[] = {
        {{1.5f, 2.0f, 4.0f, 3.2f}, true, 1, 2, 5, 4},
        {{8.0f, 0.0f, 8.5f, 16.0f}, true, 8, 0, 8, 16}, // ends at 17: one past, clipped to 16
        {{8.0f, 0.0f, 9.5f, 16.0f}, false, 0, 0, 0, 0}, // ends at 18: two past
        {{0.0f, 8.0f, 4.0f, 10.0f}, false, 0, 0, 0, 0},
        {{-0.5f, 0.0f, 4.0f, 4.0f}, false, 0, 0, 0, 0},
        {{16.0f, 0.0f, 1.0f, 4.0f}, false, 0, 0, 0, 0}, // nothing left after clipping
        {{std::nanf(""), 0.0f, 4.0f, 4.0f}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.x + c.rect.width);
        SpriteOutlineGrid grid;
        ASSERT_EQ(ComputeSpriteOutlineGrid(c.rect, Vector2f(0, 0), 16, 16, grid), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(grid.x0, c.x0);
        EXPECT_EQ(grid.y0, c.y0);
        EXPECT_EQ(grid.width, c.width);
        EXPECT_EQ(grid.height, c.height);
    }
    SpriteOutlineGrid grid;
    ASSERT_TRUE(ComputeSpriteOutlineGrid(SpriteRect{1.5f, 2, 4, 4}, Vector2f(1, -1), 16, 16, grid));
    // The left edge 1.5 snaps to 1, giving width 5, so the expected x is 2.5 + 1 - 0.5 = 3. The
    // bottom edge is already whole and has no such half: 2 - 1 = 1.
    EXPECT_FLOAT_EQ(grid.pivotX, 5.0f / 2 + 1 - 0.5f);
    EXPECT_FLOAT_EQ(grid.pivotY, 4.0f / 2 - 1);
}

TEST_F(SpriteOutlineTest, DetailAndExtrudeAreClamped)
{
    // The tolerance is 1 minus the detail, and a detail above 1 counts as 1. A detail of -1 gives
    // -1, not the 2 that the subtraction would.
    EXPECT_FLOAT_EQ(SpriteOutlineTolerance(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(SpriteOutlineTolerance(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(SpriteOutlineTolerance(3.0f), 0.0f);
    EXPECT_FLOAT_EQ(SpriteOutlineTolerance(-1.0f), -1.0f);
    EXPECT_EQ(SpriteOutlineExtrude(0), 1);
    EXPECT_EQ(SpriteOutlineExtrude(5), 5);
    EXPECT_EQ(SpriteOutlineExtrude(100), 32);
    // The largest unsigned value must reach the upper limit; turned into a signed int before
    // clamping, it would be -1 and come out as 1.
    EXPECT_EQ(SpriteOutlineExtrude(0xFFFFFFFFu), 32);
}

TEST_F(SpriteOutlineTest, TransparentRectangleGivesNoPathsAndATightSpriteTheQuad)
{
    Texture2D* texture = MakeWithOpaqueBlock(8, 8, 0, 0, 0, 0);
    SpritePathList paths(kMemTempAlloc);
    // Starts at impossible values, so the checks below show that the call wrote the rectangle.
    SpriteRect covered{-1, -1, -1, -1};
    EXPECT_TRUE(GenerateSpriteOutline(texture->GetInstanceID(), 100.0f, SpriteRect{0, 0, 8, 8},
                                      Vector2f(0, 0), 0.5f, 0, true, 0, &paths, nullptr, &covered, nullptr));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(covered.width, 8.0f);
    EXPECT_EQ(covered.height, 8.0f);

    SpriteRenderData data;
    data.texture = PPtr<Texture2D>(texture);
    // With no outline to follow, the mesh falls back to the four-corner quad over the whole
    // rectangle.
    BuildSpriteTightMesh(data, SpriteRect{0, 0, 8, 8}, Vector2f(0, 0), 100.0f, 0, covered);
    EXPECT_EQ(data.GetSharedMesh().vertexData.GetVertexCount(), 4u);
    EXPECT_EQ(data.GetSharedMesh().GetIndexCount(), 6u);
    EXPECT_EQ(covered.width, 8.0f);
    EXPECT_TRUE(data.IsUVDirty());
}

TEST_F(SpriteOutlineTest, TightMeshFollowsTheOpaquePixelsOnWholePixels)
{
    Texture2D* texture = MakeWithOpaqueBlock(32, 32, 8, 12, 10, 6);
    SpriteRenderData data;
    data.texture = PPtr<Texture2D>(texture);
    SpriteRect covered;
    const SpriteRect rect{0, 0, 32, 32};
    BuildSpriteTightMesh(data, rect, Vector2f(0, 0), 10.0f, 1, covered);
    const SharedMeshData& mesh = data.GetSharedMesh();
    ASSERT_GT(mesh.GetIndexCount(), 0u);
    EXPECT_EQ(mesh.GetIndexCount() % 3, 0u);
    EXPECT_TRUE(SharedMeshDataIsValid(mesh, nullptr));
    ASSERT_EQ(mesh.subMeshes.size(), 1u);
    EXPECT_EQ(mesh.subMeshes[0].indexCount, mesh.GetIndexCount());
    // The covered rectangle holds the block (dilated by the one-pixel extrude) and little more.
    EXPECT_LE(covered.x, 8.0f);
    EXPECT_LE(covered.y, 12.0f);
    EXPECT_GE(covered.x + covered.width, 18.0f);
    EXPECT_GE(covered.y + covered.height, 18.0f);
    // The block is 10 wide and the extrude adds one pixel on each side, making 12, so this bound
    // leaves less than four pixels of slack.
    EXPECT_LT(covered.width, 16.0f);
    EXPECT_FLOAT_EQ(data.uvTransform.y, 16.0f);
    // Every vertex, moved back to grid pixels, lies on a whole pixel of the covered rectangle (rounding
    // moves it by at most a pixel).
    uint32_t stride = 0;
    const uint8_t* positions = mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    for (uint32_t v = 0; v < mesh.vertexData.GetVertexCount(); ++v)
    {
        float xy[2];
        std::memcpy(xy, positions + size_t(v) * stride, sizeof(xy));
        // Undoes the scaling of 10 pixels per unit and adds the pivot, which sits at pixel 16, the
        // centre of the 32-pixel rectangle.
        const float gridX = xy[0] * 10.0f + 16.0f, gridY = xy[1] * 10.0f + 16.0f;
        EXPECT_NEAR(gridX, std::round(gridX), 1e-3f);
        EXPECT_NEAR(gridY, std::round(gridY), 1e-3f);
        EXPECT_GE(gridX, covered.x - 1.0f);
        EXPECT_LE(gridX, covered.x + covered.width + 1.0f);
    }

    // The paths of the same rectangle are measured from the pivot in pixels; the tracer's contour runs
    // within two pixels around the block (the one-pixel extrude and the contour's own offset).
    SpritePathList paths(kMemTempAlloc);
    ASSERT_TRUE(GenerateSpriteOutline(texture->GetInstanceID(), 10.0f, rect, Vector2f(0, 0), 1.0f, 0, true, 0,
                                      &paths, nullptr, nullptr, nullptr));
    ASSERT_EQ(paths.size(), 1u);
    for (const Vector2f& point : paths[0])
    {
        // The block's edges 8 and 18 less the pivot at 16 give -8 and 2, so with two pixels of
        // slack x runs from -10 to 4.
        EXPECT_GE(point.x, 8.0f - 16.0f - 2.0f);
        EXPECT_LE(point.x, 18.0f - 16.0f + 2.0f);
        EXPECT_GE(point.y, 12.0f - 16.0f - 2.0f);
        EXPECT_LE(point.y, 18.0f - 16.0f + 2.0f);
    }
}

TEST_F(SpriteOutlineTest, GoneTexturesAndUnreadablePixelsChangeNothing)
{
    SpritePathList paths(kMemTempAlloc);
    // Two placeholder paths show whether a failing call clears or extends the caller's list.
    paths.resize(2);
    EXPECT_FALSE(GenerateSpriteOutline(0, 100.0f, SpriteRect{0, 0, 4, 4}, Vector2f(0, 0), 0.5f, 0, true, 0,
                                       &paths, nullptr, nullptr, nullptr));
    EXPECT_EQ(paths.size(), 2u);

    Texture2D* unreadable = Make();
    ASSERT_TRUE(unreadable->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1));
    unreadable->SetIsReadable(false);
    // Uploading a texture marked unreadable drops its CPU copy, which the next assertion confirms
    // before the outline is requested.
    unreadable->UploadTexture(0);
    ASSERT_EQ(unreadable->GetSharedData(), nullptr);
    LogCapture capture;
    EXPECT_FALSE(GenerateSpriteOutline(unreadable->GetInstanceID(), 100.0f, SpriteRect{0, 0, 4, 4},
                                       Vector2f(0, 0), 0.5f, 0, true, 0, &paths, nullptr, nullptr, nullptr));
    EXPECT_EQ(capture.Count(
                  "Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                  "make the texture readable?"),
              1u);
    EXPECT_EQ(paths.size(), 2u);
}

TEST_F(SpriteOutlineTest, MeshBoundaryChainsTheOuterEdges)
{
    SpriteRenderData data;
    data.BuildFullRectQuad(SpriteRect{0, 0, 100, 100}, Vector2f(0, 0), 100.0f);
    SpritePath path(kMemTempAlloc);
    SpriteMeshBoundary(data.GetSharedMesh(), path);
    // Quad vertices 0 (-,+), 1 (+,+), 2 (-,-), 3 (+,-); the shared diagonal 1-2 is left out.
    ASSERT_EQ(path.size(), 4u);
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        // The modulo makes the last point pair with the first, so the closing side is checked too.
        const Vector2f& b = path[(i + 1) % path.size()];
        // Consecutive points differ along exactly one axis: the chain walks the square's sides.
        EXPECT_NE((a.x == b.x), (a.y == b.y)) << i;
    }
}
} // namespace
