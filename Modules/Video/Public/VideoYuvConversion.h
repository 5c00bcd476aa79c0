#pragma once
// The CPU conversion of a 4:2:0 frame to RGBA: with c = 74 × Y, R = (c + 102 × V − 14240) >> 6,
// G = (c − 52 × V − 25 × U + 8672) >> 6, B = (c + 127 × U − 17440) >> 6, each clamped to 0..255; two
// pixels share a chroma sample and chroma rows advance every second row. Alpha comes from an alpha
// plane, from the luma bytes that follow the row (split alpha: the picture's right half), or is
// 255. Rows are converted sixteen pixels at a time with AVX2 where the machine has it, then eight at a
// time with SSE2, and the rest by the scalar routine; every path gives the same bytes.

#include <cstdint>

struct VideoYuvFrame
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    const uint8_t* alpha = nullptr; // may be null
    int yStride = 0, uStride = 0, vStride = 0, alphaStride = 0;
    int width = 0, height = 0; // the output size
    bool splitAlpha = false;
    bool flip = false; // output rows run bottom-up
};

// Writes width × height RGBA pixels, rows `stride` bytes apart.
void ConvertYuvToRgba(const VideoYuvFrame& frame, uint8_t* rgba, int stride);
// One row by the scalar routine alone (for tests of the vector path against it).
void ConvertYuvRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha,
                         int begin, int end, uint8_t* rgba);
// The row with the widest vector path the machine has.
void ConvertYuvRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha, int width,
                   uint8_t* rgba);
// The row with steps of at most `widestStep` pixels (16, 8 or 1), for tests of each path.
void ConvertYuvRowUpTo(int widestStep, const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* alpha,
                       int width, uint8_t* rgba);
