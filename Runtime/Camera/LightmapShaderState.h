#pragma once
// The lightmap state of a renderer as the render loops set it before drawing: the lightmap keywords
// and the device's built-in lightmap textures from the renderer's two lightmap indices (the static
// baked one and the dynamic realtime one), the decode values of the frame's lightmaps, and the
// keyword push around special draws (blits, command-buffer draws).
//
// The settings are read from the shared lightmap settings record (LightmapSettings.h): its texture
// table holds the static lightmaps, its second table the dynamic ones. An index at or beyond a
// table's count reads an all-zero entry (no texture).
//
// Threads: the thread that records rendering commands; the textures go to the current device.

#include <cstdint>

#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class ShaderPropertySheet;

// 0xFFFF: no lightmap; 0xFFFE: reserved, also no lightmap.
inline constexpr uint16_t kLightmapIndexNone = 0xFFFF;
inline constexpr uint16_t kLightmapIndexReserved = 0xFFFE;
inline bool IsValidLightmapIndex(uint16_t index)
{
    return index < kLightmapIndexReserved;
}

struct RendererLightmapIndices
{
    uint16_t staticIndex = kLightmapIndexNone;
    uint16_t dynamicIndex = kLightmapIndexNone;
};

// One table of lightmap entries (colour, directionality, shadow mask).
struct LightmapTextureSet
{
    const LightmapTextureIDs* entries = nullptr;
    uint32_t count = 0;

    // The entry, or the all-zero entry for an index at or beyond the count.
    LightmapTextureIDs EntryAt(uint32_t index) const
    {
        return entries != nullptr && index < count ? entries[index] : LightmapTextureIDs();
    }
};
LightmapTextureSet GetStaticLightmaps(const SharedLightmapSettingsData& settings);
LightmapTextureSet GetDynamicLightmaps(const SharedLightmapSettingsData& settings);
// The settings' directional flag (kept in the record's runtime setting, 1 by default).
int32_t GetLightmapDirectionalFlag(const SharedLightmapSettingsData& settings);

// What a pass is set up with: the keyword state its variant is chosen for.
struct GlobalShaderPassState
{
    ShaderKeywordSet keywords;
};

// "DIRLIGHTMAP_COMBINED" when either index is valid, the lightmaps mode is not 2 and the directional
// flag is 1; "LIGHTMAP_ON" with "durez_Lightmap" and "durez_LightmapInd" for a valid static index;
// "DYNAMICLIGHTMAP_ON" with "durez_DynamicLightmap" (and "durez_DynamicDirectionality" when the
// directional flag is set) for a valid dynamic index. The textures go to the current device's
// built-in slots as 2D textures, unless keywordsOnly (or there is no device).
void SetupRendererLightmaps(const SharedLightmapSettingsData& settings, RendererLightmapIndices indices,
                            GlobalShaderPassState& context, bool keywordsOnly);
// The same on a given device's built-in slots: the render loops draw on the device they are handed.
void SetupRendererLightmaps(const SharedLightmapSettingsData& settings, RendererLightmapIndices indices,
                            GlobalShaderPassState& context, bool keywordsOnly, GfxDevice& device);
// The indices of a render node's 32-bit lightmap word: static in the low half, dynamic in the high.
inline RendererLightmapIndices RendererLightmapIndicesFromWord(uint32_t word)
{
    return RendererLightmapIndices{uint16_t(word & 0xFFFFu), uint16_t(word >> 16)};
}

// The keywords of a set as they were before PushShaderKeywords; PopShaderKeywords puts them back.
struct ShaderKeywordsSavedState
{
    ShaderKeywordSet saved;
    ShaderKeywordSet* set = nullptr;
};
// Saves the set's 256 bits and the set into state, then ORs mask (eight 32-bit words) into the set.
void PushShaderKeywords(ShaderKeywordsSavedState& state, const uint32_t mask[8], ShaderKeywordSet& set);
void PopShaderKeywords(ShaderKeywordsSavedState& state);

// Sets "durez_Lightmap_HDR" and "durez_DynamicLightmap_HDR" on the sheet.
void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode,
                             ShaderPropertySheet& target);
// The render loops' step before they draw: the current lighting settings' baked and realtime decode
// vectors (GetLightmapDecodeValues, GetRealtimeLightmapDecodeValues) on the sheet; nothing without
// lighting settings.
void ApplyLightmapDecodeValues(ShaderPropertySheet& target);
