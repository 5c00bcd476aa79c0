#pragma once
// The render pipeline's pool of constant buffers and its per-material constant-buffer switch, as
// materials use them: a material whose shader keeps its values in one per-material buffer uploads
// them into a pooled device buffer when it is prepared for rendering (MaterialRendering.h), and gives
// the buffer back when its record goes.
//
// Buffers are device buffers of the current device, kept by size; a released buffer is handed out
// again for the same size. ConstantBufferPoolClear deletes every pooled buffer, and must run before
// the device goes (buffers still held by records are the holders' to release first).
//
// The switch is off by default. Threads: the main thread; the pool is guarded by a mutex so render
// jobs may release.

#include <cstddef>
#include <cstdint>

class GfxDevice;
struct GfxBuffer;

// A buffer of size bytes from the pool (made on the current device when none is free); null for a
// size of 0 or when the device makes none.
GfxBuffer* ConstantBufferPoolAcquire(uint32_t size);
// Gives a buffer back; null is ignored.
void ConstantBufferPoolRelease(GfxBuffer* buffer);
// Deletes the free buffers through the device and forgets them.
void ConstantBufferPoolClear(GfxDevice& device);
size_t ConstantBufferPoolFreeCount();

bool GetPerMaterialConstantBufferMode();
void SetPerMaterialConstantBufferMode(bool enabled);
