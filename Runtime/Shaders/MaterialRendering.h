#pragma once
// Drawing with a material: choosing a pass of its shader and setting it up on the device with the
// material's properties and keywords, the material's tag overrides, and the hand-over of its shared
// record to rendering code (with the per-material texture table and constant buffer that shaders
// with a per-material constant layout read when that mode is on, ConstantBufferPool.h).
//
// A material whose shader resolves to nothing draws with the error shader's passes.
//
// Threads: the main thread (the thread recording rendering commands). A record handed out by
// MaterialAcquireForRendering or MaterialPeekForRendering carries one extra reference, so render
// jobs may read it while the main thread makes private copies for further edits; the holder
// releases it (SharedMaterialData::Release).

#include <cstdint>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

class GfxDevice;
class Material;
class Shader;
struct SharedMaterialData;
struct ShaderConstantLayout;
namespace ShaderScript
{
class SubProgram;
struct Pass;
} // namespace ShaderScript

// The passes of the active sub-shader of the material's shader (the error shader's when it has
// none); 0 when not even the error shader exists.
int MaterialGetPassCount(const Material& material);

// Sets pass passIndex of sub-shader subShaderIndex up on the device (MaterialApplyPass). An index
// outside its list answers false and logs once (per kind of index), touching nothing. out, when
// given, receives the six stage variants chosen.
bool MaterialSetPass(GfxDevice& device, Material& material, int passIndex, ShaderKeywordSet& keywordState,
                     int subShaderIndex, ShaderScript::SubProgram** out = nullptr);

// keywordState gets the material's keywords for the application and its own words back afterwards;
// the properties are built and the shader state recomputed first when needed. Answers the vertex
// variant's input channels, -1 when there is none.
int32_t MaterialApplyPass(GfxDevice& device, Material& material, ShaderScript::Pass& pass,
                          ShaderKeywordSet& keywordState, Shader* shader, int passIndex,
                          ShaderScript::SubProgram** out = nullptr);

// The same for a record the caller prepared (nothing is built or recomputed).
int32_t MaterialApplyPassWithSharedData(GfxDevice& device, SharedMaterialData& data, ShaderScript::Pass& pass,
                                        ShaderKeywordSet& keywordState, ShaderScript::SubProgram** out = nullptr);

// Value 0 (the empty name) removes the tag's override; any other value sets it (one entry per tag).
void MaterialSetOverrideTag(Material& material, ShaderTagID tag, ShaderTagID value);

// The pass-type index of a pass from its "LIGHTMODE" tag: the default without the tag, the value's
// position in the light-mode table, 13 (never executed) for a value the table lacks.
int MaterialPassLightModeIndex(const ShaderTagMap& tags, int defaultIndex);

// The record with properties built and shader state current, one reference added; in per-material
// constant-buffer mode, for a shader with a per-material layout, the texture table and the buffer
// are refreshed when dirty.
SharedMaterialData* MaterialAcquireForRendering(Material& material);
// The record with one reference added, or null when something is still to prepare (properties not
// built, shader state pending, or in per-material mode a dirty table or buffer).
SharedMaterialData* MaterialPeekForRendering(Material& material);

// Entry i of the texture table: the sheet's texture of slot i, or the default texture of the slot's
// kind when the sheet has none.
void MaterialRefreshTextureTable(SharedMaterialData& data, const ShaderConstantLayout& layout);
// Packs the sheet's values by the layout and uploads the whole block into the record's pooled buffer
// (taken from the pool on first use). Nothing for a layout without a buffer.
void MaterialRefreshConstantBuffer(GfxDevice& device, SharedMaterialData& data, const ShaderConstantLayout& layout);
