#pragma once
// Geometry plumbing every device shares: the index buffers that draw quads as triangles, and the index
// helpers of dynamic batching (rebasing a mesh's indices into a batch, joining triangle strips with
// degenerate triangles, turning quads into triangles).
//
// The quad index buffers belong to the device they were made on (through its CreateBuffer) and are
// deleted by ReleaseQuadIndexBuffers, which DestroyGfxDevice calls before the device goes. The device's
// thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Quads the 16-bit buffer covers (98,304 indices).
inline constexpr uint32_t kQuadIndexBuffer16Quads = 16384;

// An index buffer drawing quadCount quads as triangles: quad q uses vertices 4q..4q+3 as (4q, 4q+1,
// 4q+2) and (4q, 4q+2, 4q+3). Up to 16,384 quads the shared 16-bit buffer; beyond, a 32-bit buffer of
// at least quadCount quads (remade larger when needed), or null when the device has no 32-bit
// indices or the buffer cannot be made (logged).
GfxBuffer* GetQuadIndexBuffer(GfxDevice& device, uint32_t quadCount);
void ReleaseQuadIndexBuffers(GfxDevice& device);
// Counts draws made without the device's own draw calls counting them (procedural draws): draw
// calls, batches and vertices added to the frame statistics.
void GfxDeviceAddDrawStats(GfxDevice& device, uint64_t drawCalls, uint64_t batches, uint64_t vertices);
// Writes quadCount quads' worth of the pattern: 6 indices per quad, starting at vertex 0.
void FillQuadIndices16(uint16_t* out, uint32_t quadCount);
void FillQuadIndices32(uint32_t* out, uint32_t quadCount);

// Copies count indices rebased by dstBaseVertex - srcFirstVertex. A strip appended after earlier geometry
// (dstBaseVertex not 0) starts with the previous index written (dst[-1]) and its own first index again (a
// degenerate join), and an odd count ends with its last index once more, so the next join keeps the
// winding. Answers the indices written. The caller makes sure every source index is at least
// srcFirstVertex and every rebased index fits 16 bits.
uint32_t AppendIndices(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t srcFirstVertex,
                       uint32_t dstBaseVertex, bool isStrip);
// (a, b, c, d) of each whole quad as (a, b, c, a, c, d); a trailing partial quad is dropped. Answers
// the indices written (count / 4 * 6).
uint32_t ConvertQuadIndicesToTriangles(const uint16_t* quads, uint32_t count, uint16_t* out);

// WaitOnPendingJobFences of the current device; nothing without one (used before deleting textures).
void WaitOnPendingJobFencesOfCurrentDevice();
