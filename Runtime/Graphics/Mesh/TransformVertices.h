#pragma once
// TransformVertices: writes a run of vertices baked into world space in the interleaved layout that
// dynamic batching draws from. Positions go through the 4x4 matrix as points, normals and tangents
// through the normal matrix; constant normal, constant tangent, colour and padding are written as
// flagged, and a block of per-vertex words is copied unchanged from a second stream.
//
// Source vertex: position (3 floats), then a normal (3 floats) when kTransformNormal or
// kTransformSkipNormal is set, then a tangent (4 floats) when kTransformTangent is set.
// Destination vertex, in order: position (3 floats); the transformed normal (kTransformNormal) or the
// constant normal (kTransformConstantNormal); the transformed tangent (kTransformTangent); the
// constant tangent (kTransformConstantTangent); the colour (4 bytes, kTransformColor); extraSize / 4
// words of the extra stream (when one is given); 8 zero bytes (kTransformPadding). Vertices are
// written back to back.
//
// Common layouts go to the vector kernels of SkinningKernels.h (the sprite kernels and the position
// kernels); everything else to the portable loops. Threads: stateless; any thread. No allocation.

#include <cstdint>

struct Matrix4x4f;

enum TransformVertexFlags : uint32_t
{
    kTransformNormal = 0x001,
    kTransformTangent = 0x002,
    kTransformSkipNormal = 0x004,
    // ± the third column of the normal matrix, negative with kTransformNegate.
    kTransformConstantNormal = 0x008,
    kTransformColor = 0x010,
    kTransformPadding = 0x020,
    // The matrix's first column with w = -1 under kTransformNegate, else +1.
    kTransformConstantTangent = 0x040,
    // Normal matrix = inverse transpose of the upper 3x3 (otherwise the upper 3x3 itself).
    kTransformInverseTranspose = 0x080,
    kTransformNegate = 0x100,
    kTransformMirrorX = 0x200,
    kTransformMirrorY = 0x400,
};

// Bytes one destination vertex takes for the flags and extra size (extra words counted only when
// hasExtra).
uint32_t TransformedVertexSize(uint32_t flags, uint32_t extraSize, bool hasExtra);

// destination: where the first vertex goes; matrix: column-major; source: the first vertex;
// extraSource: the first vertex's extra words or null. Returns the bytes written.
uint32_t TransformVertices(float* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                           const uint8_t* source, uint32_t sourceStride, const uint8_t* extraSource,
                           uint32_t extraStride, uint32_t extraSize, uint32_t flags, uint32_t color);

// Which loop TransformVertices takes for these arguments (tests and statistics).
enum class TransformVerticesPath
{
    kSpriteKernel,
    kPositionKernel,
    kPortable,
};
TransformVerticesPath ChooseTransformVerticesPath(uint32_t sourceStride, const uint8_t* source,
                                                  const uint8_t* extraSource, uint32_t extraStride,
                                                  uint32_t extraSize, uint32_t flags);
