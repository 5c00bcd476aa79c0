#pragma once
// The items of a batched draw (GfxDevice::DrawBufferBatch).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct VertexDeclaration;

// One item of a batched draw: GfxBatchDesc::draws holds drawCount of them and its per-item data,
// when given, instanceDataSize bytes for each item in order. An item is a whole draw: its geometry
// and ranges, its texture bindings (stage after stage, textureCounts[s] of them for engine stage s),
// whether its transform mirrors (drawn with the user backface mode), and the constant buffer (by
// name, 0 for none) of the bound programs that its data fills. Read during the call only.
struct GfxBatchItem
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    const DrawBuffersRange* ranges = nullptr;
    VertexDeclaration* declaration = nullptr;
    const GfxTextureParam* textures = nullptr;
    int32_t streamCount = 0;
    int32_t rangeCount = 0;
    uint8_t textureCounts[kGfxProgramStageSlots] = {};
    bool mirrored = false;
    int32_t dataBufferName = 0;
};
