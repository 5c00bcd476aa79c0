#pragma once
// The engine's own GI records read from the data files beside the kit's: GIImage32, an image of
// 32-bit texels (the "ecm" chart ids, texels under the label GI), and ProbeSetPositions, the
// positions of a probe set's probes (x, y, z, 1), a growable array of 16-byte elements under the
// label "DynamicArray" whose record lives in kit memory ("ProbeSetPositions").
//
// Both are owned by the per-system and per-probe-set records (RadiosityData.h) and freed with
// the functions below. One thread at a time.

#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

struct GIImage32
{
    uint32_t* texels = nullptr; // width × height, 16-aligned, label GI; null when empty
    int32_t width = 0;
    int32_t height = 0;
};

// A new empty image under the label GI, and its release (texels, then the record).
GIImage32* CreateGIImage32();
void FreeGIImage32(GIImage32* image);

struct alignas(16) ProbePosition
{
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;
};
static_assert(sizeof(ProbePosition) == 16, "a stored probe position is 16 bytes");

struct ProbeSetPositions
{
    dynamic_array<ProbePosition> positions{kMemDynamicArray};
};

// Null when the kit's allocator refuses.
ProbeSetPositions* CreateProbeSetPositions();
void FreeProbeSetPositions(ProbeSetPositions* positions);
