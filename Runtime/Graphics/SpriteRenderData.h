#pragma once
// SpriteRenderData: the drawable half of a sprite. Which texture (and alpha texture) it samples,
// where its pixels lie in that texture, how positions map to texture pixels, the packing settings an
// atlas gave it, and its mesh. The mesh lives in a reference-counted SharedMeshData and the device
// buffers built from it in a SharedMeshRenderingData record, so that sprites, atlases and renderers share
// them; both are copied before any change while someone else holds them (copy on write).
//
// Two dirty flags drive the work: building a mesh sets both, generating texture coordinates clears
// the UV flag and sets the GPU flag, uploading clears the GPU flag.
//
// Stored form ("SpriteRenderData", version 3): "texture", "alphaTexture" (PPtr<Texture2D>),
// "m_SubMeshes", "m_IndexBuffer" (the 16-bit indices as bytes), "m_VertexData", "m_Bindpose", align,
// "textureRect", "textureRectOffset", "atlasRectOffset", "settingsRaw", "uvTransform",
// "downscaleMultiplier". The checked read also takes version 1 ("vertices" of "SpriteVertex" and
// "indices" in place of the mesh parts) and version 2 ("m_SourceSkin" after "m_Bindpose").
// Stored meshes are not trusted: the owner calls CheckStoredMesh after a read, which drops a mesh
// whose parts disagree.
//
// Threads: main thread; the record counts change atomically because render jobs hold references.

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/BoneWeights.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class Texture2D;

// A rectangle in pixels: lower-left corner and size.
using SpriteRect = Rectf;

// settingsRaw bits.
enum : uint32_t
{
    kSpriteSettingPacked = 1u << 0,
    kSpriteSettingPackingMode = 1u << 1,
    kSpriteSettingRotationShift = 2,
    kSpriteSettingRotationMask = 0xFu << kSpriteSettingRotationShift,
    kSpriteSettingTightMesh = 1u << 6,
    kSpriteSettingKeepTextureCoordinates = 1u << 7,
    kSpriteSettingPrepareWithoutTexture = 1u << 8,
};

enum class SpritePackingRotation : uint32_t
{
    kNone = 0,
    kFlipHorizontal = 1,
    kFlipVertical = 2,
    kRotate180 = 3,
};

// The position-to-texture map of one render data for one texture size, set up once per mesh. A flip's
// sign is folded into a and b: -(x * a + b) and x * -a + -b round alike, so the fold changes no bit.
struct SpriteTextureMapping
{
    float ax = 1.0f, bx = 0.0f, ay = 1.0f, by = 0.0f;
    float mirrorX = 0.0f, mirrorY = 0.0f;
    float scale = 1.0f;

    Vector2f Apply(float x, float y) const
    {
        return Vector2f(scale * ((x * ax + bx) + mirrorX), scale * ((y * ay + by) + mirrorY));
    }
};

class SpriteRenderData;

// One render data's share of a batch of texture-coordinate generation, with the pivot and rect of
// the sprite it belongs to.
struct SpriteTextureCoordinateRequest
{
    SpriteRenderData* renderData = nullptr;
    Vector2f pivot;
    SpriteRect rect;
};

class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    SpriteRect textureRect;
    Vector2f textureRectOffset;
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

    SpritePackingRotation GetPackingRotation() const
    {
        return SpritePackingRotation((settingsRaw & kSpriteSettingRotationMask) >>
                                     kSpriteSettingRotationShift);
    }

    // The shared mesh as it is (read only) and with one more reference the caller releases.
    const SharedMeshData& GetSharedMesh() const { return *m_Mesh; }
    SharedMeshData* AcquireSharedMeshData() const;
    // Makes the mesh unique, then acquires it.
    SharedMeshData* AcquireMeshForWrite();
    void MakeSharedMeshUnique()
    {
        if (m_Mesh == nullptr || m_Mesh->refCount.load(std::memory_order_acquire) != 1)
            ReplaceSharedMeshByCopy();
    }
    const SharedMeshRenderingData* GetGpuBuffers() const { return m_Gpu; }
    SharedMeshRenderingData* AcquireGpuBuffers() const;
    void MakeGpuBuffersUnique();
    // Makes the GPU record unique, releases its device buffers and sets both dirty flags.
    void InvalidateGpuBuffers();

    bool IsUVDirty() const { return m_UVDirty; }
    bool IsGpuDirty() const { return m_GpuDirty; }
    void SetDirty()
    {
        m_UVDirty = true;
        m_GpuDirty = true;
    }
    // For a mesh whose texture coordinates its generator wrote (nine-slice geometry): only the
    // device copy is stale.
    void MarkGeneratedMeshChanged()
    {
        m_UVDirty = false;
        m_GpuDirty = true;
    }

    // The four-vertex quad over rect (pixels) with the pivot offset offset (pixels from the rect's
    // centre), in units of pixelsToUnits pixels.
    void BuildFullRectQuad(const SpriteRect& rect, const Vector2f& offset, float pixelsToUnits);
    // Texture coordinates of every vertex from uvTransform, the texture's size and the packing
    // rotation; nothing when they are not dirty, the texture does not resolve or the settings keep the
    // stored ones.
    void GenerateTextureCoordinates(const Vector2f& pivot, const SpriteRect& rect);
    // The same for many render data, as a render loop prepares its sprites: each run of requests whose
    // render data name the same texture resolves it once. Requests without render data are skipped.
    // Every render data ends as the single form would leave it.
    static void GenerateTextureCoordinates(const SpriteTextureCoordinateRequest* requests, size_t count);
    // The position-to-texture mapping of one point, as GenerateTextureCoordinates applies it, for a
    // texture of textureWidth x textureHeight.
    Vector2f MapPositionToTexture(const Vector2f& position, const Vector2f& pivot, const SpriteRect& rect,
                                  float textureWidth, float textureHeight) const;
    SpriteTextureMapping MakeTextureMapping(const Vector2f& pivot, const SpriteRect& rect, float textureWidth,
                                            float textureHeight) const;
    // The same from the inverse texture size (1 / width, 1 / height), which a batch works out once.
    SpriteTextureMapping MakeTextureMappingFromInverse(const Vector2f& pivot, const SpriteRect& rect,
                                                       float inverseWidth, float inverseHeight) const;
    // When the GPU flag is set: makes the GPU record unique, replaces its device buffers by ones
    // holding the mesh and clears the flag.
    void UploadIfDirty(GfxDevice& device);
    // Releases the device buffers and both records (destruction and the sprite's pre-destroy).
    void Release(GfxDevice* device);

    // After a read: when the stored mesh's parts disagree (indices past the vertices, ranges past
    // the index buffer, a partial index), logs an error naming the sprite and empties the mesh, so
    // the sprite draws nothing. False when the mesh was dropped.
    bool CheckStoredMesh(const char* spriteName, int32_t spriteInstanceID);

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void PrefetchAhead(const SpriteTextureCoordinateRequest* requests, size_t i, size_t count);
    // A new record for a missing mesh, a copy of a shared one.
    void ReplaceSharedMeshByCopy();
    // Generation once the texture resolved: inverseWidth and inverseHeight are 1 / its GL size.
    void GenerateTextureCoordinatesFromInverse(const Vector2f& pivot, const SpriteRect& rect,
                                               float inverseWidth, float inverseHeight);
    template <class TransferFunction>
    void TransferLegacyVertices(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferLegacySkin(TransferFunction& transfer);

    SharedMeshData* m_Mesh = nullptr;
    SharedMeshRenderingData* m_Gpu = nullptr;
    bool m_UVDirty = true;
    bool m_GpuDirty = true;
};

// Inline: the batch generation sets a mapping up per sprite, where a call and the record it returns in
// memory cost as much as the quad's writes.
inline SpriteTextureMapping SpriteRenderData::MakeTextureMappingFromInverse(const Vector2f& pivot,
                                                                            const SpriteRect& rect,
                                                                            float inverseWidth,
                                                                            float inverseHeight) const
{
    // u = (x * uvTransform.x + uvTransform.y) / width, mirrored about the texture rectangle's centre
    // for the flips, then scaled: kept as scale * ((x * a + b) + mirror) with the flip's sign in a, b.
    // The division is a multiplication by the inverse, worked out once per texture.
    SpriteTextureMapping mapping;
    const float ax = uvTransform.x * inverseWidth;
    const float bx = uvTransform.y * inverseWidth;
    const float ay = uvTransform.z * inverseHeight;
    const float by = uvTransform.w * inverseHeight;
    const float left = (textureRectOffset.x + uvTransform.y - rect.width * pivot.x) * inverseWidth;
    const float right = left + textureRect.width * inverseWidth;
    const float bottom = (textureRectOffset.y + uvTransform.w - rect.height * pivot.y) * inverseHeight;
    const float top = bottom + textureRect.height * inverseHeight;
    const SpritePackingRotation rotation = GetPackingRotation();
    const bool flipX =
        rotation == SpritePackingRotation::kFlipHorizontal || rotation == SpritePackingRotation::kRotate180;
    const bool flipY =
        rotation == SpritePackingRotation::kFlipVertical || rotation == SpritePackingRotation::kRotate180;
    mapping.ax = flipX ? -ax : ax;
    mapping.bx = flipX ? -bx : bx;
    mapping.ay = flipY ? -ay : ay;
    mapping.by = flipY ? -by : by;
    mapping.mirrorX = flipX ? left + right : 0.0f;
    mapping.mirrorY = flipY ? bottom + top : 0.0f;
    mapping.scale = downscaleMultiplier;
    return mapping;
}

// ---- Sprite meshes ----
// Sprite meshes have exactly two channels: position (three floats, z 0) and first texture
// coordinate (two floats), with 16-bit indices.
inline constexpr uint32_t kSpriteMeshChannels =
    VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kTexCoord0);

// Gives mesh vertexCount vertices of exactly the two sprite channels and indexCount 16-bit indices;
// false (logged) when they cannot be allocated.
bool ResizeSpriteMesh(SharedMeshData& mesh, uint32_t vertexCount, uint32_t indexCount);

// Writes vertices of a sprite mesh; invalid when the mesh lacks float positions or coordinates.
struct SpriteMeshWriter
{
    explicit SpriteMeshWriter(SharedMeshData& mesh);
    bool IsValid() const { return positions != nullptr && uvs != nullptr; }
    // Inline: the tiled mesh writes four vertices per quad through it.
    void Write(uint32_t vertex, float x, float y, float u, float v) const
    {
        const float position[3] = {x, y, 0.0f};
        const float uv[2] = {u, v};
        std::memcpy(positions + size_t(vertex) * positionStride, position, sizeof(position));
        std::memcpy(uvs + size_t(vertex) * uvStride, uv, sizeof(uv));
    }

    uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    uint8_t* uvs = nullptr;
    uint32_t uvStride = 0;
};

// ---- Older stored forms ----
// A vertex of the oldest stored form: position, then (from its version 2 on) texture coordinate.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

// A skin record of the version-2 form.
using SpriteSkinRecord = BoneWeights4;

// The render data as versions 1 and 2 stored it, for what must write such data (tests, fuzz seeds).
struct SpriteRenderDataOldForm
{
    int16_t version = 1;
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<SpriteVertex> vertices{kMemTempAlloc}; // version 1
    dynamic_array<uint16_t> indices{kMemTempAlloc};      // version 1
    SubMeshList subMeshes{kMemTempAlloc};                // version 2
    dynamic_array<uint8_t> indexBuffer{kMemTempAlloc};   // version 2
    VertexData vertexData;                               // version 2
    dynamic_array<Matrix4x4f> bindPoses{kMemTempAlloc};  // version 2
    dynamic_array<SpriteSkinRecord> skin{kMemTempAlloc}; // version 2
    SpriteRect textureRect;
    Vector2f textureRectOffset;
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    uint32_t settingsRaw = 0;
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        if (version <= 1)
        {
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
        }
        else
        {
            transfer.Transfer(subMeshes, "m_SubMeshes");
            transfer.Transfer(indexBuffer, "m_IndexBuffer");
            transfer.Transfer(vertexData, "m_VertexData");
            transfer.Transfer(bindPoses, "m_Bindpose");
            transfer.Align();
            transfer.Transfer(skin, "m_SourceSkin");
        }
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(atlasRectOffset, "atlasRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    }
};
