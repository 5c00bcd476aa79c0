// The realtime GI manager's system textures: one system's captured albedo or emission, or its
// solved irradiance or directionality out of the atlas, made into an ordinary texture for
// inspection, with a content key that moves when the data does.

#include <cstring>
#include <vector>

#include "GIKit/Materials.h"
#include "GIKit/Records.h"
#include "Runtime/GI/Enlighten/Manager/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Manager/RealtimeGIModule.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/Textures/GITextureType.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
// The float output format of the irradiance atlas.
constexpr int32_t kGIFloatOutputFormat = 22;

// The bytes are copied unchanged, so the hash and the kit id must share one layout; memcpy avoids
// reading one type through a pointer to the other.
GIKit::GeoGuid GuidOf(const Hash128& hash)
{
    GIKit::GeoGuid id;
    std::memcpy(&id, hash.u32, sizeof(id));
    return id;
}

// Null when there are no lightmap settings or they have no mapping, so callers test the result
// once.
const EnlightenSceneMapping* MappingOfSettings()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? GetEnlightenSceneMapping(*settings) : nullptr;
}

uint8_t HalfToByte(uint16_t half)
{
    const float value = HalfToFloat(half);
    // Written as a negated test so that NaN becomes 0 along with zero and negative values.
    if (!(value > 0.0f))
        return 0;
    // Rounds to the nearest step: 0.5 gives 127.5 + 0.5, stored as 128. Testing against 1 first
    // keeps larger values and infinity out of the conversion, where they would not fit a byte.
    return value >= 1.0f ? uint8_t(255) : uint8_t(value * 255.0f + 0.5f);
}
} // namespace

// The id's two halves seed the hash, then the kind and one update counter are chained into it.
// Albedo and emission follow m_MaterialUpdateCount; irradiance, directionality and the input
// workspace follow m_OutputUpdateCount. A kind in neither group, such as charting, gets a key that
// depends on id and kind alone and stays the same across updates. A caller that keeps the last key
// can compare it to decide on a rebuild.
Hash128 EnlightenRuntimeManager::MakeGITextureContentKey(const Hash128& id, int32_t kind) const
{
    uint64_t seed[2];
    std::memcpy(seed, id.u32, sizeof(seed));
    SpookyHashV2Hash128(&kind, sizeof(kind), &seed[0], &seed[1]);
    if (kind == GITextureAlbedo || kind == GITextureEmissiveFP16)
        SpookyHashV2Hash128(&m_MaterialUpdateCount, sizeof(m_MaterialUpdateCount), &seed[0], &seed[1]);
    else if (kind == GITextureIrradiance || kind == GITextureRealtimeDirectionality ||
             kind == GITextureInputWorkspace)
        SpookyHashV2Hash128(&m_OutputUpdateCount, sizeof(m_OutputUpdateCount), &seed[0], &seed[1]);
    Hash128 key;
    std::memcpy(key.u32, seed, sizeof(seed));
    return key;
}

// Gives the size of one system's texture, before any terrain chunks are joined. Use width and
// height only after a true result.
bool EnlightenRuntimeManager::GetSystemTextureSize(const Hash128& id, int32_t kind, int32_t& width,
                                                   int32_t& height)
{
    const GIKit::GeoGuid guid = GuidOf(id);
    const RadiosityData* rad = nullptr;
    // The map leads from hash to system id, so a lookup by id has to scan it; the last match
    // visited decides rad.
    for (const auto& [hash, systemId] : m_SystemIdByHash)
        if (systemId == guid)
            rad = m_DataStore.FindSystemData(hash);
    if (rad == nullptr || rad->systemCore == nullptr)
        return false;
    switch (kind)
    {
        case GITextureAlbedo:
        case GITextureEmissiveFP16:
        {
            // The size of a captured texture is reported only once its data exists, so a system
            // without a capture fails here, before a texture is built for it.
            const uint8_t* data = kind == GITextureAlbedo ? rad->GetAlbedoTextureDataIfMade()
                                                          : rad->GetEmissiveTextureDataIfMade();
            return data != nullptr && rad->GetOutputTextureSize(width, height);
        }
        case GITextureCharting:
        case GITextureIrradiance:
        case GITextureRealtimeDirectionality:
            // Solver outputs take their size from the precomputed core, so this succeeds even
            // before anything has been solved; the atlas read in FillGISystemTexture is what can
            // fail later.
            width = rad->systemCore->m_MetaData.m_OutputWidth;
            height = rad->systemCore->m_MetaData.m_OutputHeight;
            return width > 0 && height > 0;
        default:
            return false;
    }
}

// Writes one system's captured albedo or emission as 8-bit colours. The count is the destination's
// capacity in texels, and every failure returns before the first write.
bool EnlightenRuntimeManager::CreateEnlightenRuntimeTextureJob(const Hash128& id, int32_t kind,
                                                               ColorRGBA32* destination, size_t count)
{
    if (destination == nullptr || (kind != GITextureAlbedo && kind != GITextureEmissiveFP16))
        return false;
    const GIKit::GeoGuid guid = GuidOf(id);
    const RadiosityData* rad = nullptr;
    for (const auto& [hash, systemId] : m_SystemIdByHash)
        if (systemId == guid)
            rad = m_DataStore.FindSystemData(hash);
    int32_t width = 0;
    int32_t height = 0;
    // The order matters: the core is tested before GetTextureSize reads it, and width and height
    // are valid only once that call has succeeded.
    if (rad == nullptr || rad->systemCore == nullptr ||
        !GIKit::GetTextureSize(rad->systemCore, kGIMaterialTextureLevel, width, height) ||
        size_t(width) * size_t(height) > count)
        return false;
    const size_t texels = size_t(width) * size_t(height);
    if (kind == GITextureAlbedo)
    {
        const uint8_t* data = rad->GetAlbedoTextureDataIfMade();
        if (data == nullptr)
            return false;
        // Captured albedo already holds four bytes per texel, so it needs no conversion.
        std::memcpy(destination, data, texels * 4);
        return true;
    }
    const uint8_t* data = rad->GetEmissiveTextureDataIfMade();
    if (data == nullptr)
        return false;
    for (size_t i = 0; i < texels; ++i)
    {
        // Emission holds four halves, eight bytes per texel. They are copied out first because a
        // byte pointer promises no alignment for 16-bit reads. HalfToByte clamps, so an emission
        // of 2.0 ends as 255.
        uint16_t half[4];
        std::memcpy(half, data + i * 8, sizeof(half));
        destination[i] =
            ColorRGBA32(HalfToByte(half[0]), HalfToByte(half[1]), HalfToByte(half[2]), HalfToByte(half[3]));
    }
    return true;
}

// Returns 0 on success, 2 without a size, 3 without a mapping entry, 4 when the atlas cannot be
// read, 5 when captured data is not available in this form, and 6 when the target is null or
// refuses the pixels. Charting passes the size test but has no pixel source here, so it ends with
// 5.
int32_t EnlightenRuntimeManager::FillGISystemTexture(const Hash128& id, int32_t kind, Texture2D* texture)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!GetSystemTextureSize(id, kind, width, height))
        return 2;
    const EnlightenSceneMapping* mapping = MappingOfSettings();
    const EnlightenSystemInformation* info = mapping != nullptr ? mapping->SystemByInputHash(id) : nullptr;
    if (info == nullptr)
        return 3;
    const bool atlasKind = kind == GITextureIrradiance || kind == GITextureRealtimeDirectionality;
    int32_t chunksX = 1;
    int32_t chunksY = 1;
    // A non-null info proves that mapping is non-null as well.
    const bool chunked = mapping->TerrainChunksByInputHash(id, chunksX, chunksY);
    // Three chunks of 64 texels across give 3 * 63 + 1 = 190. GetGISystemTexture repeats this sum
    // when it sizes the target, so the two must change together.
    if (chunked && atlasKind)
    {
        // Neighbouring chunks share their edge texels.
        width = chunksX * (width - 1) + 1;
        height = chunksY * (height - 1) + 1;
    }
    Texture2D* source =
        atlasKind ? GetSystemAtlasTexture(info->radiositySystemHash, kind == GITextureIrradiance ? 0 : 1)
                  : nullptr;
    const size_t texels = size_t(width) * size_t(height);
    // Only emission and irradiance can hold values above 1 worth keeping, so they alone take the
    // float path, and only when the output format is the float one. Otherwise they go through
    // 8-bit colours like the other kinds.
    const bool floatPath = (kind == GITextureEmissiveFP16 || kind == GITextureIrradiance) &&
                           GIOutputTextureFormat == kGIFloatOutputFormat;
    if (floatPath)
    {
        std::vector<ColorRGBAf> colours(texels);
        if (kind == GITextureIrradiance)
        {
            // The atlas is shared between systems, so just this system's rectangle is read,
            // starting at its offset.
            if (source == nullptr || !Texture2DGetPixels(*source, info->atlasOffsetX, info->atlasOffsetY,
                                                         width, height, 0, colours.data(), 0))
                return 4;
        }
        else
        {
            const RadiosityData* rad = nullptr;
            for (const auto& [hash, systemId] : m_SystemIdByHash)
                if (systemId == GuidOf(id))
                    rad = m_DataStore.FindSystemData(hash);
            if (chunked || rad == nullptr || rad->GetEmissiveTextureDataIfMade() == nullptr)
                return 5;
            const uint8_t* data = rad->GetEmissiveTextureDataIfMade();
            for (size_t i = 0; i < texels; ++i)
            {
                uint16_t half[4];
                std::memcpy(half, data + i * 8, sizeof(half));
                // Unlike the 8-bit path, nothing is clamped here: a half of 2.0 stays 2.0.
                colours[i] = ColorRGBAf(HalfToFloat(half[0]), HalfToFloat(half[1]), HalfToFloat(half[2]),
                                        HalfToFloat(half[3]));
            }
        }
        // The target is tested after the source has been read, so a source failure is reported as
        // 4 or 5 even when the texture is null.
        if (texture == nullptr)
            return 6;
        return Texture2DSetPixels(*texture, 0, 0, width, height, colours.data(), int64_t(texels), 0, 0) ? 0
                                                                                                        : 6;
    }

    std::vector<ColorRGBA32> colours(texels);
    if (atlasKind)
    {
        if (source == nullptr || !Texture2DGetPixels32Block(*source, info->atlasOffsetX, info->atlasOffsetY,
                                                            width, height, 0, colours.data(), 0))
            return 4;
    }
    else if (chunked || !CreateEnlightenRuntimeTextureJob(id, kind, colours.data(), texels))
    {
        // No terrain class exists here, so chunked systems have no chunk rectangles to assemble.
        return 5;
    }
    if (texture == nullptr)
        return 6;
    return Texture2DSetPixels32(*texture, colours.data(), int64_t(texels), 0) ? 0 : 6;
}

// Sizes, builds and fills a new texture and returns its instance id, or 0 on any failure. On
// success the texture stays alive and the caller has to destroy it.
int32_t EnlightenRuntimeManager::GetGISystemTexture(const Hash128& id, int32_t kind)
{
    int32_t width = 0;
    int32_t height = 0;
    const EnlightenSceneMapping* mapping = MappingOfSettings();
    // These tests come before BuildSystemTexture, so an unknown system or kind costs no texture.
    if (mapping == nullptr || mapping->SystemByInputHash(id) == nullptr ||
        !GetSystemTextureSize(id, kind, width, height))
        return 0;
    int32_t chunksX = 1;
    int32_t chunksY = 1;
    if (mapping->TerrainChunksByInputHash(id, chunksX, chunksY))
    {
        const bool atlasKind = kind == GITextureIrradiance || kind == GITextureRealtimeDirectionality;
        width = atlasKind ? chunksX * (width - 1) + 1 : width * chunksX;
        height = atlasKind ? chunksY * (height - 1) + 1 : height * chunksY;
    }
    Texture2D* texture = BuildSystemTexture(width, height, kind);
    if (texture == nullptr)
        return 0;
    if (FillGISystemTexture(id, kind, texture) != 0)
    {
        // Nothing else holds the texture; left alive it would outlive every sweep.
        DeleteObjectInternal(texture);
        return 0;
    }
    // Applied only after a successful fill, so a partly prepared texture is never passed on.
    Texture2DApply(*texture, false, false);
    return texture->GetInstanceID();
}
