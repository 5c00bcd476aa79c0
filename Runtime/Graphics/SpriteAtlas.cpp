/*
 * Moves a sprite atlas to and from its stored form and looks up packed sprite data by render-data
 * key. One Transfer template serves reading, writing and reference remapping, and only the map of
 * packed data is handled differently between them. A look-up by sprite takes the sprite's key and
 * goes through the look-up by key, which relies on the hash defined here to place and find
 * entries.
 */
#include "Runtime/Graphics/SpriteAtlas.h"

#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// The type-tree flag the two offset vectors of SpriteAtlasData carry in the stored form.
constexpr uint32_t kMetaFlowMappingStyle = 0x200000;
} // namespace

template <class TransferFunction>
void SpriteAtlasData::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the field order of the stored entry, so moving one changes the
    // layout.
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", kMetaFlowMappingStyle);
    transfer.Transfer(atlasRectOffset, "atlasRectOffset", kMetaFlowMappingStyle);
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
    transfer.Transfer(settingsRaw, "settingsRaw");
}

uint32_t SpriteRenderDataKeyHash(const SpriteRenderDataKey& key)
{
    // The key is packed by hand, 16 GUID bytes and then the 8 bytes of the number, so the hash
    // does not depend on how std::pair lays out its members. Equal keys give equal bytes and so
    // equal hashes, as the table needs.
    unsigned char bytes[24];
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    uint64_t seed1 = 0, seed2 = 0;
    SpookyHashV2Hash128(bytes, sizeof(bytes), &seed1, &seed2);
    // Folds 128 bits to 32. For example, seed1 = 0x0000000500000003 with seed2 = 0 gives 3 ^ 5 =
    // 6.
    return uint32_t(seed1) ^ uint32_t(seed1 >> 32) ^ uint32_t(seed2) ^ uint32_t(seed2 >> 32);
}

IMPLEMENT_OBJECT_CLASS(SpriteAtlas, kSpriteAtlasClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(SpriteAtlas)

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_RenderDataMap(kMemSpriteAtlas), m_PackedSprites(kMemDynamicArray),
      m_PackedSpriteNamesToIndex(kMemDynamicArray)
{
}

SpriteAtlas::~SpriteAtlas() = default;

template <class TransferFunction>
void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackedSprites, "m_PackedSprites");
    transfer.Align();
    transfer.Transfer(m_PackedSpriteNamesToIndex, "m_PackedSpriteNamesToIndex");
    transfer.Align();
    // Remapping must reach the references held in the map itself, since changes made to a
    // temporary list would be lost. The keys are not touched, so each entry stays where its hash
    // put it.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the references: each entry's texture, then its alpha texture, in place.
        for (auto& entry : m_RenderDataMap)
        {
            transfer.Transfer(entry.second.texture, "texture");
            transfer.Transfer(entry.second.alphaTexture, "alphaTexture");
        }
    }
    else
    {
        // The map goes through a plain list of entries: written in table order, read in stream order
        // into an emptied map where the first of two equal keys wins.
        dynamic_array<SpriteAtlasEntry> entries(kMemTempAlloc);
        // When reading, the list starts empty and the transfer fills it.
        if constexpr (!TransferFunction::IsReading())
        {
            entries.reserve(m_RenderDataMap.size());
            for (const auto& entry : m_RenderDataMap)
                entries.push_back(SpriteAtlasEntry{entry.first, entry.second});
        }
        transfer.TransferWithTypeString(entries, "m_RenderDataMap", CommonString::kMap);
        if constexpr (TransferFunction::IsReading())
        {
            m_RenderDataMap.ClearAndFree();
            for (const SpriteAtlasEntry& entry : entries)
                m_RenderDataMap.insert(entry.first, entry.second);
        }
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsVariant, "m_IsVariant");
    transfer.Align();
}

const SpriteAtlasData* SpriteAtlas::FindRenderData(const SpriteRenderDataKey& key) const
{
    const auto found = m_RenderDataMap.Find(key);
    return found != m_RenderDataMap.end() ? &found->second : nullptr;
}

const SpriteAtlasData* SpriteAtlas::FindRenderData(const Sprite& sprite) const
{
    return FindRenderData(sprite.GetRenderDataKey());
}

bool SpriteAtlas::CanBindTo(const Sprite* sprite) const
{
    // The null test must come first, because the look-up takes the sprite by reference.
    return sprite != nullptr && FindRenderData(*sprite) != nullptr;
}

bool SpriteAtlas::AddRenderData(const SpriteRenderDataKey& key, const SpriteAtlasData& data)
{
    return m_RenderDataMap.insert(key, data).second;
}
