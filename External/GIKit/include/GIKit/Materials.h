#pragma once

// The kit's material side of a system: the dynamic material workspace (which materials have a
// dynamic emissive colour, and the colour), the per-cluster albedo and emissive buffers the solver
// reads, and the operations that fill them from the engine's captured textures.
//
// - Sizes first, then create in caller memory of that size (16-aligned); a create answers null
//   when the record it is given fails its validation (Records.h), with one kit log line.
// - Albedo textures hold 4 bytes a texel (sRGB, made linear here); emissive textures four 16-bit
//   floats a texel (linear). The record's cluster texels are at output level 0; a texture given at
//   level L is sampled at (x >> L, y >> L). A cluster's value is the average over its texels.
// - A material marked dynamic has its colour replace its clusters' emission whenever the emissive
//   buffer is initialised or updated.
// - Material ids are the material-id GUIDs of the cluster-material record. The two further ids of
//   the dynamic operations narrow the match to one instance and one mesh; all ones matches every
//   one (the only form the engine passes).
//
// Threads: one caller per workspace and buffer at a time.

#include <cstddef>
#include <cstdint>

#include "GIKit/GeoBase.h"
#include "GIKit/Records.h"

namespace GIKit
{
class DynamicMaterialWorkspace;
class AlbedoBuffer;
class EmissiveBuffer;

struct TextureParams
{
    const void* texels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerRow = 0;
};

// The output size at the level: the meta data's size shifted right by level, at least 1. False
// for a null core, a stored size that is not positive, or a level outside 0..15.
bool GetTextureSize(const RadSystemCore* core, int32_t level, int32_t& width, int32_t& height);

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
DynamicMaterialWorkspace*
CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* inputWorkspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* inputWorkspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* inputWorkspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* inputWorkspace, void* memory);

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureParams& texture, int32_t level, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureParams& texture, int32_t level, EmissiveBuffer* buffer);

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const GeoGuid& materialId, const GeoGuid& instanceId,
                                         const GeoGuid& meshId, void* lookupWorkspace);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData,
                               const GeoGuid& materialId, const GeoGuid& instanceId, const GeoGuid& meshId,
                               const float colour[4], void* lookupWorkspace);

// Rebuild the buffers' solver values from their captured values (and, for emission, the
// workspace's dynamic colours).
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace,
                        const ClusterAlbedoWorkspaceMaterialData* materialData, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materialData, EmissiveBuffer* buffer);

// What the solver reads: clusterCount RGBA values (linear), null for a null buffer.
uint32_t GetAlbedoBufferClusterCount(const AlbedoBuffer* buffer);
const float* GetAlbedoBufferValues(const AlbedoBuffer* buffer);
uint32_t GetEmissiveBufferClusterCount(const EmissiveBuffer* buffer);
const float* GetEmissiveBufferValues(const EmissiveBuffer* buffer);

// The kit's colour conversions.
float SrgbToLinear(float value);
float HalfToFloat(uint16_t half);
uint16_t FloatToHalf(float value);
} // namespace GIKit
