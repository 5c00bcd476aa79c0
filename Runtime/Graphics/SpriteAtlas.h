#pragma once
// SpriteAtlas: an asset that records which sprites were packed into shared atlas textures and, for
// each packed sprite, where it lies in them. A sprite that names atlas tags finds its atlas through
// the sprite atlas manager (SpriteAtlasManager.h) and copies the render data stored here under its
// render-data key over its own texture references and rectangles (Sprite::BindToAtlas). The atlas
// draws nothing and holds no device resources.
//
// Stored form (after the named object's "m_Name"): "m_PackedSprites" (vector of PPtr<Sprite>,
// align), "m_PackedSpriteNamesToIndex" (vector of string, align), "m_RenderDataMap" ("map" of
// pair(pair(GUID, SInt64), SpriteAtlasData)), "m_Tag" (string), "m_IsVariant" (bool, align). Reading
// the map empties it first and keeps the first of two entries with the same key; writing walks it
// in table order, so a written atlas need not list its entries in the order they were read.
//
// The map is the engine's open-addressing table; a key hashes as SpookyHash V2 (128 bits, both
// seeds 0) of its 24 bytes folded to 32 bits by XOR of the four words. A SpriteAtlasData returned by
// a look-up points into the map and stays valid until the atlas is read again.
//
// Threads: read on the loading thread, used on the main thread; no locks (a look-up must not run
// while the same atlas is being read).

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/HashTable.h"

class Texture2D;

inline constexpr int32_t kSpriteAtlasClassID = 687078895;

// Where one packed sprite lies in the atlas pages.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture; // null when the page has no separate alpha
    SpriteRect textureRect;       // in the page's pixels
    Vector2f textureRectOffset{0.0f, 0.0f};
    Vector2f atlasRectOffset{0.0f, 0.0f};
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteAtlasData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The 32-bit hash of a render-data key (SpookyHash V2 of its 24 bytes, words XORed).
uint32_t SpriteRenderDataKeyHash(const SpriteRenderDataKey& key);

struct SpriteRenderDataKeyHasher
{
    size_t operator()(const SpriteRenderDataKey& key) const { return SpriteRenderDataKeyHash(key); }
};
struct SpriteRenderDataKeyEqual
{
    bool operator()(const SpriteRenderDataKey& a, const SpriteRenderDataKey& b) const
    {
        return a.first.data[0] == b.first.data[0] && a.first.data[1] == b.first.data[1] &&
               a.first.data[2] == b.first.data[2] && a.first.data[3] == b.first.data[3] &&
               a.second == b.second;
    }
};

using SpriteAtlasRenderDataMap =
    HashTable<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHasher, SpriteRenderDataKeyEqual>;

// One stored map entry ("pair": the key as "first", the data as "second").
struct SpriteAtlasEntry
{
    SpriteRenderDataKey first;
    SpriteAtlasData second;
};

class SpriteAtlas : public NamedObject
{
    DECLARE_OBJECT_CLASS(SpriteAtlas, NamedObject)
    DECLARE_OBJECT_TRANSFER(SpriteAtlas)
public:
    SpriteAtlas(MemLabelId label, ObjectCreationMode mode);
    ~SpriteAtlas() override;

    // The data stored under the sprite's render-data key, or null.
    const SpriteAtlasData* FindRenderData(const Sprite& sprite) const;
    const SpriteAtlasData* FindRenderData(const SpriteRenderDataKey& key) const;
    // Whether the map holds the sprite's key (false for no sprite).
    bool CanBindTo(const Sprite* sprite) const;

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = tag; }
    bool IsVariant() const { return m_IsVariant; }
    void SetIsVariant(bool variant) { m_IsVariant = variant; }
    const SpriteAtlasRenderDataMap& GetRenderDataMap() const { return m_RenderDataMap; }
    // Adds the data under the key; an existing entry is kept (false).
    bool AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data);
    dynamic_array<PPtr<Sprite>>& GetPackedSprites() { return m_PackedSprites; }
    dynamic_array<core::string>& GetPackedSpriteNames() { return m_PackedSpriteNamesToIndex; }

private:
    SpriteAtlasRenderDataMap m_RenderDataMap;
    dynamic_array<PPtr<Sprite>> m_PackedSprites;
    dynamic_array<core::string> m_PackedSpriteNamesToIndex;
    core::string m_Tag;
    bool m_IsVariant = false;
};

// The fewest stored bytes of an entry: the 24-byte key and every SpriteAtlasData field.
inline constexpr size_t kSpriteAtlasEntryMinStoredBytes = 24 + 2 * 12 + 16 + 2 * 8 + 16 + 4 + 4;

template <>
struct SerializeTraits<SpriteAtlasEntry>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowBulkCopy = false;
    static constexpr bool kMightContainPPtr = true;
    static constexpr size_t kMinStoredBytes = kSpriteAtlasEntryMinStoredBytes;
    static const char* GetTypeString() { return CommonString::kPair; }
    template <class TransferFunction>
    static void Transfer(SpriteAtlasEntry& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, CommonString::kFirst);
        transfer.Transfer(data.second, CommonString::kSecond);
    }
};
