#pragma once
// The generic CPU skinning routines: what a skin job falls back to when the vector kernels of
// SkinningKernels.h decline (a record with tangents but no normals, a source whose stride is not the
// packed record size). Each routine skins vertexCount records of `stride` bytes whose position,
// normal and tangent sit at offsets 0, 12 and 24; the destination has the same layout and any bytes
// of a record past the skinned channels are copied unchanged.
//
// The main loop uses whole 16-byte loads and stores; the last vertex goes through a local copy of its
// record (or, for the one-bone position routine, exact 12-byte accesses), so nothing past the last
// source or destination record is touched. The destination must not overlap the source.
//
// Threads: stateless; skin jobs run them on workers and on the render thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/SkinningKernels.h"

struct SkinJobRecord;

using SkinGenericFunc = void (*)(const Matrix4x4f* matrices, const uint8_t* source, uint8_t* destination,
                                 const void* influences, uint32_t vertexCount, uint32_t stride);

void SkinGenericPosition1(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t, uint32_t);
void SkinGenericPosition2(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t, uint32_t);
void SkinGenericPosition4(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t, uint32_t);
void SkinGenericPositionNormal1(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t, uint32_t);
void SkinGenericPositionNormal2(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t, uint32_t);
void SkinGenericPositionNormal4(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t, uint32_t);
void SkinGenericPositionNormalTangent1(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t,
                                       uint32_t);
void SkinGenericPositionNormalTangent2(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t,
                                       uint32_t);
void SkinGenericPositionNormalTangent4(const Matrix4x4f*, const uint8_t*, uint8_t*, const void*, uint32_t,
                                       uint32_t);

// The routine for 1, 2 or 4 bones and the channels; null for any other bone count.
SkinGenericFunc GetSkinGenericRoutine(int bonesPerVertex, SkinChannels channels);

// The channels the generic path skins for a record's flags: position only without normals (also
// when tangents are set), else position and normal, with tangents the three.
SkinChannels SkinGenericChannels(bool hasNormals, bool hasTangents);

// Skins the record's vertices with the routine its flags select. A source stride below the records
// the flags ask for is refused with an error (nothing written); other bone counts do nothing.
void SkinGeneric(const SkinJobRecord& record);
void SkinGeneric(const SkinJobRecord& record, const void* sourceVertices);
