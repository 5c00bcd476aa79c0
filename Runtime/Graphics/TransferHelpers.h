#pragma once
// Small pieces beside the graphics code that serve the streamed transfer and the device's matrix
// state: the streamed binary write of a colour, and a matrix stack with its reset.
//
// Threads: the caller's; no shared state.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

class StreamedBinaryWrite;

// Appends r, g, b and a as 32-bit floats in host byte order, no padding. Each component takes the
// writer's fast path only when more than its four bytes remain in the block; one that would end
// exactly at the block end (or straddles it) goes through the writer's general write, which moves on
// to the next block. Either way the stream holds the same 16 bytes.
void ColorRGBAfTransferWrite(const ColorRGBAf& color, StreamedBinaryWrite& transfer);

inline constexpr int32_t kMatrixStackCapacity = 16;

// Entry 0 is the bottom; depth is the number of entries in use (1 after a reset, at most 16).
struct MatrixStack
{
    Matrix4x4f entries[kMatrixStackCapacity];
    int32_t depth = 0;
};

// Depth 1 and the identity in entry 0; entries 1 to 15 are left as they are. Returns entry 0.
Matrix4x4f& MatrixStackReset(MatrixStack& stack);
