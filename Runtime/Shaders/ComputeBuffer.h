#pragma once
// ComputeBuffer: a typed device buffer for compute shaders (count elements of stride bytes), its
// compute-buffer identity taken from the device on first need. Every live buffer is on one global
// list (main thread).
//
// Type bits: 1 raw, 2 append, 4 counter, 0x100 indirect arguments; other bits pass through. The
// device buffer carries the type in its target bits (raw, append and counter three bits up,
// indirect arguments at bit 6, and bit 2, structured, unless raw or indirect arguments).

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/ComputeBufferTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The device buffer's target bits for a buffer type.
uint32_t ComputeBufferTargetBits(uint32_t type);

// Stores the fields, links the buffer and, where the device runs compute shaders, makes its device
// buffer (no data). A count or stride of 0, or a size past 2 GiB, makes no device buffer (logged).
void ComputeBufferInit(ComputeBuffer& buffer, uint32_t count, uint32_t stride, uint32_t type);
// Deletes the device buffer, gives the identity back and unlinks the buffer. Safe to repeat.
void ComputeBufferDestroy(ComputeBuffer& buffer);
// Writes whole elements at a byte offset that is a multiple of the stride below the buffer's size:
// at most what fits, rounded down to whole elements (less than one element writes nothing).
void ComputeBufferSetData(ComputeBuffer& buffer, const void* data, size_t length, size_t offset);
// Append and counter buffers only.
void ComputeBufferSetCounterValue(ComputeBuffer& buffer, uint32_t value);
// The source's counter into the destination at a byte offset that must be a multiple of 4 (else
// logged, nothing copied); only from append or counter buffers.
void ComputeBufferCopyCount(ComputeBuffer& source, ComputeBuffer& destination, uint32_t offset);

// The first buffer of the global list (then follow `next`).
ComputeBuffer* ComputeBufferListHead();
