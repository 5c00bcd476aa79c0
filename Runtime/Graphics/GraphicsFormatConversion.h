#pragma once
// Conversion of whole images between graphics formats, through their texture formats: a compressed
// source is decoded, any other is blitted row by row. Any thread.

#include <cstdint>

// Converts `depth` slices of width × height. Source rows are ComputeGraphicsFormatRowSize long;
// destination rows dstRowBytes (the second form: the destination format's row size). False, with a
// logged error and nothing written, when the pair has no texture-format path, a pointer is null, or a
// size is below 1 or too large.
bool ConvertGraphicsFormatImage(int srcFormat, const void* src, int dstFormat, void* dst, int dstRowBytes, int width,
                                int height, int depth);
bool ConvertGraphicsFormatImage(int srcFormat, const void* src, int dstFormat, void* dst, int width, int height,
                                int depth);
