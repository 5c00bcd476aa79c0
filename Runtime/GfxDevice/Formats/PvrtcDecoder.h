#pragma once
// Decoding of PVRTC images (2 and 4 bits per pixel) into RGBA8, after the published format. Unlike
// the 4 x 4 block formats a pixel depends on up to four neighbouring blocks, so whole images are
// decoded. Blocks are 4 x 4 (4 bpp) or 8 x 4 (2 bpp) pixels, stored in twiddled order over a grid
// of max(2, width ÷ block width) × max(2, height ÷ 4) blocks that wraps at its edges. Pure
// functions; any thread.

#include <cstdint>

// A block colour at 5-bit colour and 4-bit alpha precision: r, g, b, a.
struct PvrtcColour
{
    int c[4];
};
// The two colours of a block's colour word (its second 32 bits): B in bits 16..31, 5:5:5 opaque
// when its top bit is set, else 3:4:4:4; A in bits 1..15, 5:5:4 opaque or 3:4:4:3; narrower
// fields widened by repeating their high bits.
PvrtcColour PvrtcUnpackColourA(uint32_t colourWord);
PvrtcColour PvrtcUnpackColourB(uint32_t colourWord);

// The index of block (x, y) in a grid of width × height blocks: bits of y at even and of x at odd
// positions up to the smaller dimension, the rest of the larger one's bits above.
uint32_t PvrtcTwiddleIndex(uint32_t gridWidth, uint32_t gridHeight, uint32_t x, uint32_t y);
// The grid's block counts for an image; false (logged) unless both sides are powers of two.
bool PvrtcBlockGrid(int width, int height, bool twoBitsPerPixel, int& gridWidth, int& gridHeight);
// Writes min(width, dstWidth) × min(height, dstHeight) pixels, rows dstWidth × 4 bytes apart. The
// source holds gridWidth × gridHeight 8-byte blocks. False (logged) for a refused size.
bool DecodePvrtcImage(const uint8_t* src, int width, int height, bool twoBitsPerPixel, uint8_t* dst, int dstWidth,
                      int dstHeight);
