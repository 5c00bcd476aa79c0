#pragma once
// The kinds of GI system textures (what the GI kit needs or produces, and the baked results and
// diagnostics) and BuildSystemTexture, the one routine that makes a texture of a kind: named
// "Durez GI (<w>x<h>)" with the kind's suffix, in the kind's format, lightmap format and colour
// space, clamped, point-sampled where the kind says so, single level, zero-filled and uploaded.
//
// Value 8 is no kind: it and values outside 0..13 are reported and made with the last row of the
// table (format 4, colour space 1, default filtering, no suffix). The irradiance kind takes the
// shared-exponent RGB9e5 format when the device samples graphics format 73, RGBM in four 8-bit
// channels otherwise.
//
// Main thread (textures are main-thread objects). The caller owns the texture object.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class Texture2D;

enum GITextureType : int32_t
{
    GITextureCharting = 0,
    GITextureAlbedo = 1,
    GITextureEmissiveFP16 = 2,
    GITextureIrradiance = 3,
    GITextureRealtimeDirectionality = 4,
    GITextureBaked = 5,
    GITextureBakedDirectional = 6,
    GITextureInputWorkspace = 7,
    GITextureBakedAlbedo = 9,
    GITextureBakedEmissiveFP16 = 10,
    GITextureBakedCharting = 11,
    GITextureBakedTexelValidity = 12,
    GITextureBakedUVOverlap = 13,
};

// The graphics format whose sampling support selects the RGB9e5 irradiance row.
inline constexpr int kGIGraphicsFormatRGB9e5 = 73;

// One row of the kinds' table.
struct GITextureTypeRow
{
    const char* suffix;
    int32_t textureFormat;
    int32_t lightmapFormat;
    int32_t colorSpace;
    bool pointSampling;
    uint32_t optionBits;
};

// The row of the kind; rgb9e5Supported chooses between the two irradiance rows. Null for 8 and
// values outside 0..13.
const GITextureTypeRow* FindGITextureTypeRow(int32_t kind, bool rgb9e5Supported);
// Whether the device samples graphics format 73.
bool IsRGB9e5SupportedForGI();

// Kinds laid out in the baked lightmap UV set: 5, 6, 8, 9, 10, 11, 12 and 13.
bool IsBakedGITextureType(int32_t kind);

// Null when the texture cannot be initialised (the texture class logs why). memoryLabel: the label
// of the texture object, "BaseObject" when none is given; a given label also holds the texels (a
// fresh texel record whose bytes are allocated under it replaces the one initialisation made).
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind,
                              const MemLabelId* memoryLabel = nullptr);
