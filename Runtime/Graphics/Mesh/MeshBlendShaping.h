#pragma once
// Blend shapes at run time on the CPU: channel weights turned into weighted frames and the frames'
// deltas added to vertex data (for CPU skinning and for sampling points on a skinned mesh), channel
// look-up by name hash, and the name hash itself (CRC-32 of the name's bytes).
//
// Weights: a channel whose weight is 1e-4 or less is skipped; below its first frame's full weight
// (or with one frame) the first frame is applied with weight / fullWeight; otherwise the two frames
// around the weight are blended linearly. A frame's weight is capped at 1 and a frame of weight 1e-4
// or less costs nothing. Nothing is renormalised.
//
// The shape data is read without locks and is not trusted: frames and channels whose runs leave the
// arrays are skipped, as are deltas naming a vertex outside the context's vertices.
//
// Threads: the routines only read the shapes and write the caller's destination; jobs run them
// concurrently on different renderers.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshBlendShape.h"

// What a caller hands the application routines.
struct BlendShapeApplyContext
{
    const uint8_t* sourceVertices = nullptr; // position at offset 0, normal at 12, tangent at 24
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    bool wantNormals = false;
    bool wantTangents = false;
    const float* weights = nullptr; // one per channel
    uint32_t weightCount = 0;
    const BlendShapeData* shapes = nullptr;
};

inline constexpr float kBlendShapeWeightEpsilon = 1e-4f;

// Copies vertexCount x vertexStride bytes from the source, then adds every channel's weighted frames.
void BlendShapesApply(const BlendShapeApplyContext& context, uint8_t* destination);
// Adds one frame's deltas (frameIndex into shapes.shapes) times weight into destination.
void BlendShapeFrameApply(uint32_t frameIndex, const BlendShapeData& shapes, float weight,
                          const BlendShapeApplyContext& context, uint8_t* destination);
// The same selection for four vertices: the deltas are added to positions and normals laid out by
// component (x of the four, then y, then z), found by binary search in each frame.
void BlendShapesApplyToFour(const BlendShapeApplyContext& context, const uint32_t (&vertices)[4],
                            float (&positions)[12], float (&normals)[12]);

// The first channel with that name hash, or -1.
int32_t BlendShapeFindChannel(const BlendShapeData& shapes, uint32_t nameHash);
// The channel's name; an empty string for an index out of range.
const core::string& BlendShapeChannelName(const BlendShapeData& shapes, int32_t index);
// The name hash a channel stores as nameHash: CRC-32 of the bytes (no terminator).
uint32_t BlendShapeNameHash(const char* name, size_t length);
