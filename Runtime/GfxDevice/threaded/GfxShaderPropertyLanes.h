#pragma once
// A shader property sheet as a flat run of 32-bit lanes, for the command stream: the property count,
// then each property in set order as name, kind, element count and its payload (the value lanes, a
// texture's ID and dimension, or a buffer handle in two lanes).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"

class ShaderPropertySheet;

// Most properties one recorded sheet may carry.
inline constexpr int kGfxMaxRecordedShaderProperties = 1 << 16;

// Appends the sheet's lanes to out. False (nothing appended) when it has more properties than the
// stream takes.
bool GfxWriteShaderPropertyLanes(const ShaderPropertySheet& sheet, dynamic_array<uint32_t>& out);
// Rebuilds a sheet from lanes written above; out is cleared first. False, with an error logged, when
// the lanes end early, run on, or name a kind or count no sheet has.
bool GfxReadShaderPropertyLanes(const uint32_t* lanes, size_t laneCount, ShaderPropertySheet& out);
