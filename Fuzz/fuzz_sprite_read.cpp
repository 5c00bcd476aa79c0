// Feeds arbitrary bytes to the sprite's readers: the first byte picks the streamed read or the
// type-checked read (bit 0; bit 1 reads the bytes as a file of the other byte order) and, for the
// checked read, the stored form (bits 2-3: the current one, version-1 vertex arrays, version-2 skin
// records); bit 4 reads a sprite atlas instead; the rest is the stored object. A sprite that loads
// then has its texture coordinates generated, its mesh uploaded to the null device, its outline and
// its bounds taken, so a mesh that slipped past the read's check would read or write outside its
// buffers. An atlas that loads has
// every stored key looked up and a sprite bound to each entry's data. Any crash or sanitizer report
// is a finding; a dropped mesh is normal.
//
// SPRITE_SEED_DIR=DIR writes the seed corpus (sprites with quads, tight meshes, borders, atlas tags,
// bones and physics shapes, written by the sprite's own writer, older render-data forms, and atlases
// written by the atlas's writer) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
// The older stored forms of the render data, as their writers laid them out.

// A sprite whose render data has an older form; the rest as the sprite stores it.
class OldSprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(OldSprite, NamedObject)
    DECLARE_OBJECT_TRANSFER(OldSprite)
public:
    OldSprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    SpriteRenderDataOldForm renderData;
};

template <class TransferFunction>
void OldSprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    SpriteRect rect{0, 0, 16, 16};
    Vector2f offset, pivot{0.5f, 0.5f};
    Vector4f border;
    float pixelsToUnits = 100.0f;
    uint32_t extrude = 1;
    bool polygon = false;
    SpriteRenderDataKey key;
    dynamic_array<core::string> tags(kMemTempAlloc);
    PPtr<Object> atlas;
    SpritePathList shape(kMemTempAlloc);
    dynamic_array<SpriteBone> bones(kMemTempAlloc);
    transfer.Transfer(rect, "m_Rect");
    transfer.Transfer(offset, "m_Offset");
    transfer.Transfer(border, "m_Border");
    transfer.Transfer(pixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(pivot, "m_Pivot");
    transfer.Transfer(extrude, "m_Extrude");
    transfer.Transfer(polygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(key, "m_RenderDataKey");
    transfer.Transfer(tags, "m_AtlasTags");
    transfer.TransferWithTypeString(atlas, "m_SpriteAtlas", "PPtr<SpriteAtlas>");
    transfer.Align();
    transfer.Transfer(renderData, "m_RD");
    transfer.Align();
    transfer.Transfer(shape, "m_PhysicsShape");
    transfer.Transfer(bones, "m_Bones");
}

IMPLEMENT_OBJECT_CLASS(OldSprite, 9871, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(OldSprite)

constexpr int kForms = 3;
constexpr uint8_t kAtlasModeBit = 1u << 4;
TypeTree* g_Trees[kForms] = {};
TypeTree* g_AtlasTree = nullptr;
Texture2D* g_Texture = nullptr;

template <class T>
T* New()
{
    return static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

void WriteSeed(const char* folder, int& index, Object& object, uint8_t mode)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, index++, mode, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void WriteSeeds(const char* folder)
{
    int index = 0;
    struct Seed
    {
        SpriteRect rect;
        SpriteMeshType meshType;
        Vector4f border;
        bool physics;
    };
    const Seed seeds[] = {{{0, 0, 16, 16}, SpriteMeshType::kFullRect, {0, 0, 0, 0}, false},
                          {{4, 4, 40, 40}, SpriteMeshType::kTight, {2, 2, 2, 2}, true},
                          {{0, 0, 64, 32}, SpriteMeshType::kFullRect, {8, 4, 8, 4}, true}};
    for (const Seed& seed : seeds)
    {
        Sprite* sprite = CreateSprite(g_Texture, seed.rect, Vector2f(0.5f, 0.25f), 50.0f, 1, seed.meshType,
                                      seed.border, seed.physics);
        sprite->SetName("seed");
        sprite->GetAtlasTags().push_back(core::string("atlas"));
        SpriteBone bone;
        bone.name = "bone";
        sprite->GetBones().push_back(bone);
        WriteSeed(folder, index, *sprite, 0);
        WriteSeed(folder, index, *sprite, 1);
        WriteSeed(folder, index, *sprite, 3);
        DeleteObjectInternal(sprite);
    }
    OldSprite* old = New<OldSprite>();
    old->renderData.vertices = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}};
    old->renderData.indices = {0, 1, 2};
    WriteSeed(folder, index, *old, 1 | (1 << 2));
    old->renderData.version = 2;
    Sprite* quad = CreateSprite(g_Texture, SpriteRect{0, 0, 16, 16}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
    const SharedMeshData& mesh = quad->GetRenderData().GetSharedMesh();
    old->renderData.subMeshes = mesh.subMeshes;
    old->renderData.indexBuffer = mesh.indexBuffer;
    old->renderData.vertexData = mesh.vertexData;
    old->renderData.skin.resize(4);
    WriteSeed(folder, index, *old, 1 | (2 << 2));
    DeleteObjectInternal(quad);
    DeleteObjectInternal(old);

    for (uint32_t entries : {0u, 1u, 5u})
    {
        SpriteAtlas* atlas = New<SpriteAtlas>();
        atlas->SetName("atlas");
        atlas->SetTag("ui");
        atlas->GetPackedSpriteNames().push_back(core::string("seed"));
        atlas->GetPackedSprites().push_back(PPtr<Sprite>());
        for (uint32_t i = 0; i < entries; ++i)
        {
            SpriteRenderDataKey key;
            key.first.data[0] = i + 1;
            key.second = int64_t(i) - 2;
            SpriteAtlasData data;
            data.texture = PPtr<Texture2D>(g_Texture);
            data.textureRect = SpriteRect{float(i) * 8, 4, 8, 8};
            data.settingsRaw = kSpriteSettingPacked | (i << kSpriteSettingRotationShift);
            atlas->AddRenderData(key, data);
        }
        WriteSeed(folder, index, *atlas, kAtlasModeBit);
        WriteSeed(folder, index, *atlas, kAtlasModeBit | 1);
        WriteSeed(folder, index, *atlas, kAtlasModeBit | 3);
        DeleteObjectInternal(atlas);
    }
}

void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    Sprite::RegisterClass("Core");
    SpriteAtlas::RegisterClass("Core");
    OldSprite::RegisterClass("Core");
    InitializeAllRuntimeTypes();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npot = 1;
    caps.maxTextureSize = 16384;
    SetGfxDevice(new GfxDeviceNull());
    // One readable texture every read sprite may name (its instance ID is stable for the run): an
    // opaque diamond with a transparent hole, so outlines and tight meshes have corners and holes.
    g_Texture = New<Texture2D>();
    g_Texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1);
    uint8_t* pixels = g_Texture->GetSharedData()->imageData.data();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const int distance = std::abs(x - 32) + std::abs(y - 32);
            std::memset(pixels + (size_t(y) * 64 + size_t(x)) * 4, distance < 28 && distance > 6 ? 255 : 0,
                        4);
        }
    Sprite* prototype = New<Sprite>();
    OldSprite* old = New<OldSprite>();
    for (int form = 0; form < kForms; ++form)
    {
        g_Trees[form] = new TypeTree();
        old->renderData.version = int16_t(form);
        if (form == 0)
            BuildObjectTypeTree(*prototype, *g_Trees[form], 0);
        else
            BuildObjectTypeTree(*old, *g_Trees[form], 0);
    }
    DeleteObjectInternal(prototype);
    DeleteObjectInternal(old);
    g_AtlasTree = FuzzTypeTreeOf(New<SpriteAtlas>());
    FuzzWriteSeedsIfAsked("SPRITE_SEED_DIR", WriteSeeds);
}

void Use(Sprite& sprite)
{
    sprite.PrepareRenderData();
    sprite.GetBounds(true, false, true);
    sprite.GetOuterUVs();
    sprite.GetInnerUVs();
    SpritePathList paths(kMemTempAlloc);
    sprite.GenerateOutline(0.5f, 10, true, paths, 1);
    sprite.SetIsPolygon(true);
    sprite.GenerateOutline(0.5f, 10, true, paths, 1);
}
// Every stored key is found again, and a sprite bound to each entry draws from its data.
void Use(SpriteAtlas& atlas)
{
    Sprite* sprite = CreateSprite(g_Texture, SpriteRect{0, 0, 16, 16}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                  SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
    for (const auto& entry : atlas.GetRenderDataMap())
    {
        if (atlas.FindRenderData(entry.first) != &entry.second)
            std::abort();
        sprite->GetRenderDataKey() = entry.first;
        sprite->SetAtlas(atlas.GetInstanceID());
        Use(*sprite);
    }
    DeleteObjectInternal(sprite);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    if ((mode & kAtlasModeBit) != 0)
    {
        FuzzReadUseDelete(data, size, *g_AtlasTree, New<SpriteAtlas>, [](SpriteAtlas& atlas) { Use(atlas); });
        return 0;
    }
    const int form = (mode & 1) != 0 ? ((mode >> 2) & 3) % kForms : 0;
    FuzzReadUseDelete(data, size, *g_Trees[form], New<Sprite>, [](Sprite& sprite) { Use(sprite); });
    return 0;
}
