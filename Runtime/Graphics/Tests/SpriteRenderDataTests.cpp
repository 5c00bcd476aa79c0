/*
 * Checks the render data of a sprite through its life: building a mesh, computing texture
 * coordinates, uploading buffers, and storing and reading it back. Small holder objects wrap the
 * current and the old stored form, so bytes written from one can be read into the other by the
 * object readers. A device that records its buffers lets the upload tests count what is alive.
 * Building marks the coordinates and the buffers dirty; generating coordinates clears the first
 * mark and uploading clears the second, and the tests follow that order.
 */
#include "Runtime/Graphics/SpriteRenderData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Tests/LogCapture.h"

namespace
{
// Holds one render data as its stored form, so the object readers can read it.
class RenderDataHolder : public NamedObject
{
    DECLARE_OBJECT_CLASS(RenderDataHolder, NamedObject)
    DECLARE_OBJECT_TRANSFER(RenderDataHolder)
public:
    RenderDataHolder(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    SpriteRenderData renderData;
};

template <class TransferFunction>
void RenderDataHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The name must stay equal to the one in OldRenderDataHolder, because the version tests read
    // that class's bytes into this one.
    transfer.Transfer(renderData, "m_RD");
}

// Writes render data in the older stored layouts. The version tests fill it, write it to memory
// and read the bytes into a RenderDataHolder, so the conversion runs on bytes a real write
// produced and not on a hand-made buffer.
class OldRenderDataHolder : public NamedObject
{
    DECLARE_OBJECT_CLASS(OldRenderDataHolder, NamedObject)
    DECLARE_OBJECT_TRANSFER(OldRenderDataHolder)
public:
    OldRenderDataHolder(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    SpriteRenderDataOldForm renderData;
};

template <class TransferFunction>
void OldRenderDataHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(renderData, "m_RD");
}

IMPLEMENT_OBJECT_CLASS(RenderDataHolder, 9861, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(OldRenderDataHolder, 9862, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(RenderDataHolder)
IMPLEMENT_OBJECT_TRANSFER(OldRenderDataHolder)

// A device that records the buffers it makes and deletes.
class BufferRecordingDevice : public TextureRecordingDevice
{
public:
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        // The base device makes the buffer; this class only notes the pointer, so `live` holds
        // what has been created and not yet deleted.
        GfxBuffer* buffer = TextureRecordingDevice::CreateBuffer(desc);
        live.push_back(buffer);
        return buffer;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // The entry is removed before the base call, while the pointer is still valid. The buffer
        // must be one that CreateBuffer returned and that has not been deleted yet, since the
        // result of the search is erased directly.
        live.erase(std::find(live.begin(), live.end(), buffer));
        TextureRecordingDevice::DeleteBuffer(buffer);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { names.push_back({buffer, name}); }
    std::string NameOf(const GfxBuffer* buffer) const
    {
        // Names are kept in the order they were given and stay after a buffer is deleted, so the
        // first name recorded for a pointer is the one returned. A buffer without a name gives an
        // empty string.
        for (const auto& entry : names)
            if (entry.first == buffer)
                return entry.second;
        return "";
    }
    std::vector<GfxBuffer*> live;
    std::vector<std::pair<const GfxBuffer*, std::string>> names;
};

// TexCoords copies raw vertex bytes straight into this struct, so it must remain exactly two
// floats in u, v order.
struct Point
{
    float x, y;
};

// Reads the position channel back as x and y, and checks on the way that each vertex lies in the
// plane z = 0. A mesh without the channel gives an empty list, so callers check the size before
// they index the result.
std::vector<Point> Positions(const SharedMeshData& mesh)
{
    std::vector<Point> points;
    uint32_t stride = 0;
    const uint8_t* at = mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    for (uint32_t v = 0; at != nullptr && v < mesh.vertexData.GetVertexCount(); ++v)
    {
        float xyz[3];
        // The channel is a run of raw bytes with other channels possibly between its entries, so
        // each vertex is reached by the stride and copied out instead of being read through a
        // float pointer.
        std::memcpy(xyz, at + size_t(v) * stride, sizeof(xyz));
        EXPECT_EQ(xyz[2], 0.0f);
        points.push_back({xyz[0], xyz[1]});
    }
    return points;
}

// Works like Positions, but for the first texture coordinate channel, with two floats per vertex.
std::vector<Point> TexCoords(const SharedMeshData& mesh)
{
    std::vector<Point> points;
    uint32_t stride = 0;
    const uint8_t* at = mesh.vertexData.GetChannelPointer(VertexChannel::kTexCoord0, stride);
    for (uint32_t v = 0; at != nullptr && v < mesh.vertexData.GetVertexCount(); ++v)
    {
        Point uv;
        std::memcpy(&uv, at + size_t(v) * stride, sizeof(uv));
        points.push_back(uv);
    }
    return points;
}

class SpriteRenderDataTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Both holder classes are registered before the runtime types are initialized, so that
        // MakeObject can produce them by type afterwards.
        ASSERT_TRUE(RenderDataHolder::RegisterClass("Core"));
        ASSERT_TRUE(OldRenderDataHolder::RegisterClass("Core"));
        InitializeAllRuntimeTypes();
        // The recording device belongs to the fixture, so it exists for the whole test body.
        SetGfxDevice(&buffers);
    }
    template <class T>
    T* MakeObject()
    {
        // The object is made from T's own runtime type, which is what makes the static_cast below
        // valid.
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
        return static_cast<T*>(object);
    }
    // A texture of width x height and a render data over all of it with the quad of a centred pivot.
    SpriteRenderData& QuadOverTexture(RenderDataHolder& holder, int width, int height)
    {
        Texture2D* texture = MakeFilled(width, height, kTexFormatRGBA32, false);
        SpriteRenderData& data = holder.renderData;
        data.texture = PPtr<Texture2D>(texture);
        const SpriteRect rect{0, 0, float(width), float(height)};
        data.textureRect = rect;
        // Leaves the coordinates of the quad at zero and marked dirty; a test that needs real ones
        // calls GenerateTextureCoordinates itself.
        data.BuildFullRectQuad(rect, Vector2f(0, 0), 100.0f);
        return data;
    }

    BufferRecordingDevice buffers;
};

TEST_F(SpriteRenderDataTest, FullRectQuadSpansTheRectInUnitsAroundThePivot)
{
    struct Case
    {
        Vector2f offset;
        float left, right, bottom, top;
    };
    // A 100 x 100 rect at 100 pixels per unit: the offset is the pivot's distance from the centre.
    const Case cases[] = {{{0, 0}, -0.5f, 0.5f, -0.5f, 0.5f},
                          {{-50, -50}, 0.0f, 1.0f, 0.0f, 1.0f},
                          {{50, 0}, -1.0f, 0.0f, -0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SpriteRenderData data;
        // An edge lands at (edge - centre - offset) / 100. With offset -50 the left edge is (-50 +
        // 50) / 100 = 0 and the right one (50 + 50) / 100 = 1, so the pivot is the lower-left
        // corner.
        data.BuildFullRectQuad(SpriteRect{10, 20, 100, 100}, c.offset, 100.0f);
        const SharedMeshData& mesh = data.GetSharedMesh();
        const std::vector<Point> p = Positions(mesh);
        ASSERT_EQ(p.size(), 4u);
        // The corners come in the order upper left, upper right, lower left, lower right; the
        // index list and the texture coordinate tests rely on it.
        EXPECT_FLOAT_EQ(p[0].x, c.left);
        EXPECT_FLOAT_EQ(p[0].y, c.top);
        EXPECT_FLOAT_EQ(p[1].x, c.right);
        EXPECT_FLOAT_EQ(p[1].y, c.top);
        EXPECT_FLOAT_EQ(p[2].x, c.left);
        EXPECT_FLOAT_EQ(p[2].y, c.bottom);
        EXPECT_FLOAT_EQ(p[3].x, c.right);
        EXPECT_FLOAT_EQ(p[3].y, c.bottom);
        EXPECT_EQ(mesh.vertexData.GetChannelMask(),
                  VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kTexCoord0));
        ASSERT_EQ(mesh.GetIndexCount(), 6u);
        const std::vector<uint16_t> indices(mesh.GetIndices16(), mesh.GetIndices16() + 6);
        EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
        ASSERT_EQ(mesh.subMeshes.size(), 1u);
        EXPECT_EQ(mesh.subMeshes[0].indexCount, 6u);
        EXPECT_EQ(mesh.subMeshes[0].vertexCount, 4u);
        // The offset part of the transform is the pivot's place in the texture in pixels. For the
        // second case it is 10 + 50 - 50 = 10, the left edge of the rect. The rect's origin shows
        // up only here, not in the vertex positions.
        EXPECT_FLOAT_EQ(data.uvTransform.y, 10 + 50 + c.offset.x);
        EXPECT_FLOAT_EQ(data.uvTransform.w, 20 + 50 + c.offset.y);
        EXPECT_TRUE(data.IsUVDirty());
        EXPECT_TRUE(data.IsGpuDirty());
    }
}

TEST_F(SpriteRenderDataTest, TextureCoordinatesFollowThePackingRotation)
{
    struct Case
    {
        uint32_t rotation;
        Point lowerLeft;  // coordinates of vertex 2, the rect's lower-left corner
        Point upperRight; // vertex 1
    };
    // Value 1 mirrors u, 2 mirrors v and 3 mirrors both. With the rect covering the whole texture,
    // mirroring swaps 0 and 1, so value 1 moves the lower-left corner from (0, 0) to (1, 0). Value
    // 7 is none of these and leaves the coordinates as they are.
    const Case cases[] = {{0, {0, 0}, {1, 1}},
                          {1, {1, 0}, {0, 1}},
                          {2, {0, 1}, {1, 0}},
                          {3, {1, 1}, {0, 0}},
                          {7, {0, 0}, {1, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        RenderDataHolder* holder = MakeObject<RenderDataHolder>();
        SpriteRenderData& data = QuadOverTexture(*holder, 64, 32);
        data.settingsRaw = c.rotation << kSpriteSettingRotationShift;
        data.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 64, 32});
        const std::vector<Point> uv = TexCoords(data.GetSharedMesh());
        ASSERT_EQ(uv.size(), 4u);
        EXPECT_FLOAT_EQ(uv[2].x, c.lowerLeft.x);
        EXPECT_FLOAT_EQ(uv[2].y, c.lowerLeft.y);
        EXPECT_FLOAT_EQ(uv[1].x, c.upperRight.x);
        EXPECT_FLOAT_EQ(uv[1].y, c.upperRight.y);
        EXPECT_FALSE(data.IsUVDirty());
        // New coordinates change the vertex data, so the buffers still have to be uploaded; only
        // an upload clears this mark.
        EXPECT_TRUE(data.IsGpuDirty());
    }
}

TEST_F(SpriteRenderDataTest, DownscaleAndKeptCoordinates)
{
    RenderDataHolder* holder = MakeObject<RenderDataHolder>();
    SpriteRenderData& data = QuadOverTexture(*holder, 64, 64);
    data.downscaleMultiplier = 0.5f;
    data.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 64, 64});
    // The upper-right corner would have u = 1; the multiplier scales the finished coordinate to
    // 0.5.
    EXPECT_FLOAT_EQ(TexCoords(data.GetSharedMesh())[1].x, 0.5f);

    // Kept coordinates stay as stored, and so does the dirty flag.
    RenderDataHolder* kept = MakeObject<RenderDataHolder>();
    SpriteRenderData& keptData = QuadOverTexture(*kept, 64, 64);
    keptData.settingsRaw = kSpriteSettingKeepTextureCoordinates;
    keptData.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 64, 64});
    // The quad was built with zero coordinates, and 0 here shows that they were not replaced; a
    // generated value would be 1.
    EXPECT_FLOAT_EQ(TexCoords(keptData.GetSharedMesh())[1].x, 0.0f);
    EXPECT_TRUE(keptData.IsUVDirty());

    // Without a texture nothing is generated.
    SpriteRenderData untextured;
    untextured.BuildFullRectQuad(SpriteRect{0, 0, 64, 64}, Vector2f(0, 0), 100.0f);
    // Pixels are turned into coordinates by dividing by the texture's size, so with no texture the
    // call leaves the data dirty.
    untextured.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 64, 64});
    EXPECT_TRUE(untextured.IsUVDirty());
}

// One sprite of the batch table: which texture, the packing, the mesh kind and what keeps the
// coordinates.
struct BatchSprite
{
    int texture; // index into the test's textures, -1 for none
    // Stored shifted into the settings word; 1 to 3 mirror the coordinates and other values do
    // not.
    uint32_t rotation;
    // Adds trimmed margins and an atlas position, so that the texture rectangle no longer equals
    // the sprite's rect.
    bool packed;
    bool tight; // seven vertices of an outline instead of the quad (an odd count)
    float downscale;
    bool keep;
    SpriteRect rect; // the sprite's rect
    // A fraction of the rect, where (0.5, 0.5) is the centre, unlike the pixel offset that
    // BuildFullRectQuad takes.
    Vector2f pivot;
};

// Sets a render data up as the case describes; deterministic, so two calls give equal data.
void SetUpBatchSprite(SpriteRenderData& data, const BatchSprite& c, Texture2D* const* textures)
{
    data.texture = PPtr<Texture2D>(c.texture >= 0 ? textures[c.texture] : nullptr);
    data.textureRect = c.rect;
    // Turns the pivot fraction into pixels from the centre: for a rect 96 x 64, the pivot (0, 0)
    // becomes (-48, -32).
    const Vector2f offset((c.pivot.x - 0.5f) * c.rect.width, (c.pivot.y - 0.5f) * c.rect.height);
    data.BuildFullRectQuad(c.rect, offset, 100.0f);
    // This assigns the whole settings word, so the flags below have to be added after it.
    data.settingsRaw = c.rotation << kSpriteSettingRotationShift;
    if (c.packed)
    {
        // Trimmed margins and a place in an atlas page, as packing leaves them.
        data.settingsRaw |= kSpriteSettingPacked;
        data.textureRectOffset = Vector2f(3, 5);
        data.atlasRectOffset = Vector2f(40, 24);
        // The origin moves by the atlas offset plus the trimmed margin, 40 + 3 = 43 and 24 + 5 =
        // 29. The width loses 3 on each side, and the height loses 5 below and 4 above.
        data.textureRect = SpriteRect{c.rect.x + 43, c.rect.y + 29, c.rect.width - 6, c.rect.height - 9};
        // Added to what BuildFullRectQuad wrote, so the quad has to be built first. Only the atlas
        // offset moves the pivot; trimming the margins does not.
        data.uvTransform.y += 40;
        data.uvTransform.w += 24;
    }
    if (c.keep)
        data.settingsRaw |= kSpriteSettingKeepTextureCoordinates;
    data.downscaleMultiplier = c.downscale;
    if (c.tight)
    {
        data.settingsRaw |= kSpriteSettingTightMesh;
        // Takes a reference that the release below gives back. While an extra reference is held,
        // generating coordinates would write to a copy of the mesh.
        SharedMeshData* mesh = data.AcquireMeshForWrite();
        ASSERT_TRUE(ResizeSpriteMesh(*mesh, 7, 15));
        const SpriteMeshWriter writer(*mesh);
        ASSERT_TRUE(writer.IsValid());
        // Seven points leave a remainder for a loop that takes two or four vertices at a time.
        // Each one gets the coordinates (0.25, 0.75), which the test recognizes later where
        // nothing should be generated.
        const float outline[7][2] = {{-0.3f, 0.1f}, {-0.1f, 0.4f},    {0.2f, 0.35f}, {0.31f, 0.0f},
                                     {0.2f, -0.3f}, {-0.15f, -0.33f}, {0.01f, 0.02f}};
        for (uint32_t v = 0; v < 7; ++v)
            writer.Write(v, outline[v][0], outline[v][1], 0.25f, 0.75f);
        SharedMeshDataRelease(mesh);
    }
    // The mesh was edited directly, so the data has to be marked as changed.
    data.SetDirty();
}

// The batch against the calculation written out (u = (x * t.x + t.y) / W, v = (y * t.z + t.w) / H,
// mirrored about the texture rectangle for the flips, times the downscale), against the scalar
// mapping bit for bit, and against the single form bit for bit. The table mixes runs of one texture,
// a sprite without one between them and a texture coming back after another.
TEST_F(SpriteRenderDataTest, BatchCoordinatesMatchTheCalculationWrittenOut)
{
    // The sizes differ, and the first texture is not square, so using the wrong texture's size or
    // swapping width and height gives wrong coordinates.
    Texture2D* const textures[2] = {MakeFilled(256, 128, kTexFormatRGBA32, false),
                                    MakeFilled(64, 64, kTexFormatRGBA32, false)};
    const SpriteRect wide{16, 8, 96, 64}, small{0, 0, 32, 48}, odd{5, 7, 33, 21};
    const BatchSprite cases[] = {
        {0, 0, false, false, 1.0f, false, wide, {0.5f, 0.5f}},
        {0, 1, true, false, 1.0f, false, wide, {0.0f, 0.0f}},
        {0, 2, true, true, 0.5f, false, odd, {0.25f, 0.75f}},
        {-1, 0, false, false, 1.0f, false, small, {0.5f, 0.5f}},
        {1, 3, true, false, 1.0f, false, small, {1.0f, 0.5f}},
        {1, 0, false, true, 1.0f, false, small, {0.5f, 0.5f}},
        {1, 1, false, false, 1.0f, true, small, {0.5f, 0.5f}},
        {0, 3, false, true, 0.25f, false, odd, {0.5f, 0.0f}},
        {0, 7, true, false, 1.0f, false, wide, {0.5f, 0.5f}},
        {0, 2, false, false, 2.0f, false, wide, {0.1f, 0.9f}},
    };
    constexpr size_t kCount = sizeof(cases) / sizeof(cases[0]);
    // Two equal sets are needed because generating writes into the data: one goes through the
    // batch call and the other through the single call.
    SpriteRenderData batch[kCount];
    SpriteRenderData single[kCount];
    SpriteTextureCoordinateRequest requests[kCount + 1];
    for (size_t i = 0; i < kCount; ++i)
    {
        SetUpBatchSprite(batch[i], cases[i], textures);
        SetUpBatchSprite(single[i], cases[i], textures);
        // The request points at the render data, so the results appear in `batch` itself.
        requests[i] = SpriteTextureCoordinateRequest{&batch[i], cases[i].pivot, cases[i].rect};
    }
    requests[kCount] = SpriteTextureCoordinateRequest{}; // no render data: skipped
    SpriteRenderData::GenerateTextureCoordinates(requests, kCount + 1);

    for (size_t i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        const BatchSprite& c = cases[i];
        single[i].GenerateTextureCoordinates(c.pivot, c.rect);
        const SpriteRenderData& data = batch[i];
        const std::vector<Point> positions = Positions(data.GetSharedMesh());
        const std::vector<Point> uv = TexCoords(data.GetSharedMesh());
        const std::vector<Point> singleUV = TexCoords(single[i].GetSharedMesh());
        ASSERT_EQ(positions.size(), c.tight ? 7u : 4u);
        ASSERT_EQ(uv.size(), positions.size());
        ASSERT_EQ(singleUV.size(), positions.size());
        // Without a texture, or with kept coordinates, the data must come out unchanged and still
        // dirty.
        const bool generated = c.texture >= 0 && !c.keep;
        EXPECT_EQ(data.IsUVDirty(), !generated);
        EXPECT_EQ(single[i].IsUVDirty(), !generated);
        for (size_t v = 0; v < uv.size(); ++v)
        {
            SCOPED_TRACE(v);
            // Compared exactly on purpose: a sprite must get the same coordinates whether it is
            // handled alone or in a batch.
            EXPECT_EQ(uv[v].x, singleUV[v].x);
            EXPECT_EQ(uv[v].y, singleUV[v].y);
            if (!generated)
            {
                // The coordinates the mesh was built with stay.
                EXPECT_EQ(uv[v].x, c.tight ? 0.25f : 0.0f);
                EXPECT_EQ(uv[v].y, c.tight ? 0.75f : 0.0f);
                continue;
            }
            // The reference values are worked out in double, so that the rounding of the float
            // code is not repeated in them.
            const double w = textures[c.texture]->GetGLWidth(), h = textures[c.texture]->GetGLHeight();
            const Vector4f& t = data.uvTransform;
            // For the first sprite the pivot is at pixel 16 + 48 = 64. Its left vertex at x =
            // -0.48 gives -48 + 64 = 16, and 16 / 256 = 0.0625.
            double u = (positions[v].x * double(t.x) + t.y) / w;
            double uv2 = (positions[v].y * double(t.z) + t.w) / h;
            // Finds the texture rectangle's left edge from the pivot. In the second sprite the
            // pivot is at 16 + 48 - 48 + 40 = 56, and the margin of 3 makes 59, the same as
            // textureRect.x.
            const double left =
                (data.textureRectOffset.x + double(t.y) - c.rect.width * double(c.pivot.x)) / w;
            const double right = left + data.textureRect.width / w;
            const double bottom =
                (data.textureRectOffset.y + double(t.w) - c.rect.height * double(c.pivot.y)) / h;
            const double top = bottom + data.textureRect.height / h;
            if (c.rotation == 1 || c.rotation == 3)
                u = left + right - u;
            if (c.rotation == 2 || c.rotation == 3)
                uv2 = bottom + top - uv2;
            // The downscale is applied last, after the mirroring, so it scales the finished
            // coordinate.
            EXPECT_NEAR(uv[v].x, u * c.downscale, 1e-5);
            EXPECT_NEAR(uv[v].y, uv2 * c.downscale, 1e-5);
            const Vector2f scalar = data.MapPositionToTexture(Vector2f(positions[v].x, positions[v].y),
                                                              c.pivot, c.rect, float(w), float(h));
            EXPECT_EQ(uv[v].x, scalar.x);
            EXPECT_EQ(uv[v].y, scalar.y);
        }
    }
}

TEST_F(SpriteRenderDataTest, RegeneratingCopiesAMeshARendererHolds)
{
    RenderDataHolder* holder = MakeObject<RenderDataHolder>();
    SpriteRenderData& data = QuadOverTexture(*holder, 64, 64);
    SharedMeshData* held = data.AcquireSharedMeshData();
    // One reference belongs to the render data and one to the holder here, which stands for a
    // renderer that is still using the mesh.
    EXPECT_EQ(held->refCount.load(), 2);
    data.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 64, 64});
    // The shared mesh must not change under its other user. The render data moves to a copy and
    // drops its reference to the old mesh, which keeps its zero coordinates and is left with this
    // test's reference alone.
    EXPECT_NE(&data.GetSharedMesh(), held);
    EXPECT_EQ(held->refCount.load(), 1);
    EXPECT_FLOAT_EQ(TexCoords(*held)[1].x, 0.0f);
    EXPECT_FLOAT_EQ(TexCoords(data.GetSharedMesh())[1].x, 1.0f);
    EXPECT_EQ(Positions(*held).size(), 4u);
    SharedMeshDataRelease(held);

    // An unshared mesh is written in place.
    const SharedMeshData* before = &data.GetSharedMesh();
    data.SetDirty();
    data.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 64, 64});
    // The same address shows that no copy was made when the render data held the only reference.
    EXPECT_EQ(&data.GetSharedMesh(), before);
}

TEST_F(SpriteRenderDataTest, UploadMakesNamedBuffersAndReleasesAnIndexBufferThatIsGone)
{
    SpriteRenderData data;
    data.BuildFullRectQuad(SpriteRect{0, 0, 10, 10}, Vector2f(0, 0), 100.0f);
    data.UploadIfDirty(buffers);
    EXPECT_FALSE(data.IsGpuDirty());
    const SharedMeshRenderingData* gpu = data.GetGpuBuffers();
    ASSERT_NE(gpu->indexBuffer, nullptr);
    ASSERT_NE(gpu->vertexBuffers[0], nullptr);
    EXPECT_EQ(gpu->vertexBuffers[1], nullptr);
    // A vertex is three position floats and two coordinate floats, 12 + 8 = 20 bytes. Four
    // vertices make 80 bytes, and six 2-byte indices make 12.
    EXPECT_EQ(gpu->vertexStrides[0], 20u);
    EXPECT_EQ(gpu->vertexBuffers[0]->desc.size, 80u);
    EXPECT_EQ(gpu->indexBuffer->desc.size, 12u);
    EXPECT_EQ(buffers.NameOf(gpu->indexBuffer), "Sprite-Mesh-IB");
    EXPECT_EQ(buffers.NameOf(gpu->vertexBuffers[0]), "Sprite-Mesh-VB");
    EXPECT_EQ(buffers.live.size(), 2u);

    // Empty the index buffer: the next upload makes none and the old one is deleted.
    SharedMeshData* mesh = data.AcquireMeshForWrite();
    // The submeshes are cleared with the indices because they name ranges in that buffer.
    mesh->indexBuffer.clear();
    mesh->subMeshes.clear();
    SharedMeshDataRelease(mesh);
    data.SetDirty();
    data.UploadIfDirty(buffers);
    EXPECT_EQ(data.GetGpuBuffers()->indexBuffer, nullptr);
    EXPECT_NE(data.GetGpuBuffers()->vertexBuffers[0], nullptr);
    EXPECT_EQ(buffers.live.size(), 1u);
    // The device passed here has to be the one that made the buffers, since it deletes them.
    data.Release(&buffers);
    EXPECT_TRUE(buffers.live.empty());
}

TEST_F(SpriteRenderDataTest, StoredFormRoundTripsThroughBothReaders)
{
    RenderDataHolder* source = MakeObject<RenderDataHolder>();
    SpriteRenderData& data = QuadOverTexture(*source, 32, 32);
    data.alphaTexture = PPtr<Texture2D>(MakeFilled(4, 4, kTexFormatRGBA32, false));
    // The fields get values that differ from one another, so a field that is skipped or read in
    // the wrong place is noticed.
    data.textureRectOffset = Vector2f(2, 3);
    data.atlasRectOffset = Vector2f(7, 8);
    data.settingsRaw = 0x1c5;
    data.downscaleMultiplier = 0.25f;
    data.GenerateTextureCoordinates(Vector2f(0.5f, 0.5f), SpriteRect{0, 0, 32, 32});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    // The plain reader gets only the bytes, while the checked one is also given the object that
    // wrote them. Both must restore the same data.
    for (bool checked : {false, true})
    {
        SCOPED_TRACE(checked);
        RenderDataHolder* target = MakeObject<RenderDataHolder>();
        if (checked)
            ReadCheckedFromBytes(*source, *target, bytes);
        else
            ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        const SpriteRenderData& read = target->renderData;
        EXPECT_TRUE(target->renderData.CheckStoredMesh("copy", 0));
        EXPECT_EQ(read.texture.GetInstanceID(), data.texture.GetInstanceID());
        EXPECT_EQ(read.alphaTexture.GetInstanceID(), data.alphaTexture.GetInstanceID());
        EXPECT_EQ(read.textureRectOffset.y, 3.0f);
        EXPECT_EQ(read.atlasRectOffset.x, 7.0f);
        EXPECT_EQ(read.settingsRaw, 0x1c5u);
        EXPECT_EQ(read.uvTransform.y, data.uvTransform.y);
        EXPECT_EQ(read.downscaleMultiplier, 0.25f);
        EXPECT_EQ(read.textureRect.width, 32.0f);
        const SharedMeshData& mesh = read.GetSharedMesh();
        EXPECT_EQ(mesh.indexBuffer.size(), 12u);
        ASSERT_EQ(mesh.subMeshes.size(), 1u);
        EXPECT_EQ(mesh.subMeshes[0].indexCount, 6u);
        const std::vector<Point> uv = TexCoords(mesh);
        ASSERT_EQ(uv.size(), 4u);
        EXPECT_FLOAT_EQ(uv[1].x, TexCoords(data.GetSharedMesh())[1].x);
        // Vertex 3 is the lower-right corner of a 32-pixel quad, so its y is -16 / 100.
        EXPECT_FLOAT_EQ(Positions(mesh)[3].y, -0.16f);
    }
}

TEST_F(SpriteRenderDataTest, DamagedStoredMeshesAreDroppedWithAnErrorNamingTheSprite)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(SharedMeshData& mesh);
        const char* message;
    };
    // The large values are chosen to wrap in 32 bits. A first byte of 0xFFFFFFFE plus the 12 index
    // bytes gives 10, which would seem to lie inside the buffer, and a base vertex of 0xFFFFFFFF
    // turns indices 1 to 3 into 0 to 2. The seventh index would need 14 bytes where 12 are stored.
    const Case cases[] = {
        {"index past the vertices", [](SharedMeshData& m) { m.GetIndices16()[4] = 4; }, "uses vertex 4 of 4"},
        {"range past the index buffer", [](SharedMeshData& m) { m.subMeshes[0].indexCount = 7; },
         "past the index buffer"},
        {"first byte past the end", [](SharedMeshData& m) { m.subMeshes[0].firstByte = 0xFFFFFFFEu; },
         "past the index buffer"},
        {"odd index bytes", [](SharedMeshData& m) { m.indexBuffer.push_back(0); },
         "not whole 2-byte indices"},
        {"base vertex past the vertices", [](SharedMeshData& m) { m.subMeshes[0].baseVertex = 0xFFFFFFFFu; },
         "uses vertex"},
        {"vertex range past the vertices", [](SharedMeshData& m) { m.subMeshes[0].vertexCount = 5; },
         "names vertices past"},
    };
    RenderDataHolder* source = MakeObject<RenderDataHolder>();
    source->SetName("hero");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case, so that the damage from the case before does not carry over.
        source->renderData.BuildFullRectQuad(SpriteRect{0, 0, 8, 8}, Vector2f(0, 0), 100.0f);
        SharedMeshData* mesh = source->renderData.AcquireMeshForWrite();
        c.damage(*mesh);
        SharedMeshDataRelease(mesh);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        RenderDataHolder* target = MakeObject<RenderDataHolder>();
        // Reading succeeds even with a damaged mesh; finding the damage is left to
        // CheckStoredMesh, which therefore has to run before the mesh is used.
        ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        // Starts after the read, so the counts below cover only the messages of the check.
        LogCapture capture;
        EXPECT_FALSE(target->renderData.CheckStoredMesh("hero", target->GetInstanceID()));
        EXPECT_EQ(capture.Count("Sprite 'hero': the stored mesh is damaged"), 1u);
        EXPECT_EQ(capture.Count(c.message), 1u);
        const SharedMeshData& dropped = target->renderData.GetSharedMesh();
        // The whole mesh is emptied, not just the part that was wrong, so vertices, indices and
        // submeshes still agree with one another.
        EXPECT_EQ(dropped.vertexData.GetVertexCount(), 0u);
        EXPECT_TRUE(dropped.indexBuffer.empty());
        EXPECT_TRUE(dropped.subMeshes.empty());
        EXPECT_TRUE(target->renderData.IsGpuDirty());
        // What is left uploads nothing.
        target->renderData.UploadIfDirty(buffers);
        EXPECT_EQ(target->renderData.GetGpuBuffers()->indexBuffer, nullptr);
        EXPECT_EQ(target->renderData.GetGpuBuffers()->vertexBuffers[0], nullptr);
    }
}

TEST_F(SpriteRenderDataTest, VertexDataThatDoesNotFitItsLayoutIsDropped)
{
    RenderDataHolder* source = MakeObject<RenderDataHolder>();
    source->renderData.BuildFullRectQuad(SpriteRect{0, 0, 8, 8}, Vector2f(0, 0), 100.0f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    // The stored vertex count (right after the bind-pose-free mesh parts) claims one more vertex
    // than the block holds: find "4" followed by the channel count 14.
    size_t at = 0;
    // Moves one byte at a time and copies the values out, since nothing here guarantees that the
    // pair is aligned. The first match is taken.
    for (; at + 8 <= bytes.size(); ++at)
    {
        uint32_t count, channels;
        std::memcpy(&count, bytes.data() + at, 4);
        std::memcpy(&channels, bytes.data() + at + 4, 4);
        if (count == 4 && channels == kVertexChannelCount)
            break;
    }
    // If the search finds nothing, it ends with `at + 8` past the size, and the test stops here
    // instead of writing past the buffer.
    ASSERT_LT(at + 8, bytes.size());
    const uint32_t five = 5;
    // Five vertices of 20 bytes would need 100 bytes, but the block still holds 80, so layout and
    // data no longer agree.
    std::memcpy(bytes.data() + at, &five, 4);
    RenderDataHolder* target = MakeObject<RenderDataHolder>();
    ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
    LogCapture capture;
    EXPECT_FALSE(target->renderData.CheckStoredMesh("bad", 0));
    EXPECT_EQ(capture.Count("the vertex layout does not describe the vertex data"), 1u);
    EXPECT_EQ(target->renderData.GetSharedMesh().vertexData.GetDataSize(), 0u);
}

TEST_F(SpriteRenderDataTest, VersionOneVerticesBecomeAMesh)
{
    OldRenderDataHolder* old = MakeObject<OldRenderDataHolder>();
    SpriteRenderDataOldForm& stored = old->renderData;
    stored.settingsRaw = 0x41;
    stored.downscaleMultiplier = 0.5f;
    // This form keeps a plain list of positions with coordinates and has no submesh. The version
    // is left at its default here, while the skin test sets it to 2.
    stored.vertices = {{{0, 0, 0}, {0.1f, 0.2f}}, {{1, 0, 0}, {0.3f, 0.4f}}, {{0, 1, 0}, {0.5f, 0.6f}}};
    stored.indices = {0, 1, 2};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*old, bytes, 0));
    RenderDataHolder* target = MakeObject<RenderDataHolder>();
    ReadCheckedFromBytes(*old, *target, bytes);
    const SpriteRenderData& read = target->renderData;
    const SharedMeshData& mesh = read.GetSharedMesh();
    ASSERT_EQ(mesh.subMeshes.size(), 1u);
    // The reader has to make up the submesh itself: a single one, from byte 0, over all indices
    // and vertices.
    EXPECT_EQ(mesh.subMeshes[0].indexCount, 3u);
    EXPECT_EQ(mesh.subMeshes[0].vertexCount, 3u);
    EXPECT_EQ(mesh.subMeshes[0].firstByte, 0u);
    ASSERT_EQ(Positions(mesh).size(), 3u);
    EXPECT_EQ(Positions(mesh)[2].y, 1.0f);
    EXPECT_FLOAT_EQ(TexCoords(mesh)[1].y, 0.4f);
    EXPECT_EQ(std::vector<uint16_t>(mesh.GetIndices16(), mesh.GetIndices16() + 3),
              (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(read.settingsRaw, 0x41u);
    EXPECT_EQ(read.downscaleMultiplier, 0.5f);
    EXPECT_TRUE(target->renderData.CheckStoredMesh("old", 0));

    // Empty indices leave an empty mesh without a submesh.
    stored.indices.clear();
    ASSERT_TRUE(WriteObjectToMemory(*old, bytes, 0));
    RenderDataHolder* empty = MakeObject<RenderDataHolder>();
    ReadCheckedFromBytes(*old, *empty, bytes);
    EXPECT_TRUE(empty->renderData.GetSharedMesh().subMeshes.empty());
    EXPECT_EQ(empty->renderData.GetSharedMesh().vertexData.GetVertexCount(), 0u);
}

TEST_F(SpriteRenderDataTest, VersionTwoSkinFillsTheBlendChannels)
{
    RenderDataHolder* quad = MakeObject<RenderDataHolder>();
    quad->renderData.BuildFullRectQuad(SpriteRect{0, 0, 8, 8}, Vector2f(0, 0), 100.0f);
    // Runs once with more skin records than the quad's four vertices and once with none.
    for (size_t records : {size_t(6), size_t(0)})
    {
        SCOPED_TRACE(records);
        OldRenderDataHolder* old = MakeObject<OldRenderDataHolder>();
        SpriteRenderDataOldForm& stored = old->renderData;
        stored.version = 2;
        const SharedMeshData& mesh = quad->renderData.GetSharedMesh();
        stored.subMeshes = mesh.subMeshes;
        stored.indexBuffer = mesh.indexBuffer;
        stored.vertexData = mesh.vertexData;
        for (size_t i = 0; i < records; ++i)
        {
            SpriteSkinRecord record;
            // The values grow with the record number, so the last record is easy to tell apart:
            // weight 0.25 * 5 = 1.25 and bone 5 + 10 = 15.
            record.weight[0] = 0.25f * float(i);
            record.boneIndex[3] = int32_t(i) + 10;
            stored.skin.push_back(record);
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToMemory(*old, bytes, 0));
        RenderDataHolder* target = MakeObject<RenderDataHolder>();
        ReadCheckedFromBytes(*old, *target, bytes);
        const VertexData& vertices = target->renderData.GetSharedMesh().vertexData;
        EXPECT_TRUE(target->renderData.IsGpuDirty());
        if (records == 0)
        {
            // Without records the blend channels are not added, and the quad keeps its four
            // vertices.
            EXPECT_FALSE(vertices.HasChannel(VertexChannel::kBlendWeight));
            EXPECT_EQ(vertices.GetVertexCount(), 4u);
            continue;
        }
        // More records than vertices: the vertex data grows to hold them all.
        ASSERT_EQ(vertices.GetVertexCount(), 6u);
        // Each channel reports its own stride, so the two are kept apart.
        uint32_t weightStride = 0, indexStride = 0;
        const uint8_t* weights = vertices.GetChannelPointer(VertexChannel::kBlendWeight, weightStride);
        const uint8_t* bones = vertices.GetChannelPointer(VertexChannel::kBlendIndices, indexStride);
        ASSERT_NE(weights, nullptr);
        ASSERT_NE(bones, nullptr);
        float weight;
        int32_t bone;
        std::memcpy(&weight, weights + 5 * weightStride, 4);
        // Bone index 3 follows three 4-byte indices, which gives the offset of 12.
        std::memcpy(&bone, bones + 5 * indexStride + 12, 4);
        // A weight above 1 comes back unchanged, so the conversion copies weights and does not
        // normalize them.
        EXPECT_EQ(weight, 1.25f);
        EXPECT_EQ(bone, 15);
        // Growing the vertex data must keep the old positions: corner 3 stays at 4 / 100.
        // Positions also checks that z is 0 for the two added vertices.
        EXPECT_FLOAT_EQ(Positions(target->renderData.GetSharedMesh())[3].x, 0.04f);
    }
}
} // namespace
