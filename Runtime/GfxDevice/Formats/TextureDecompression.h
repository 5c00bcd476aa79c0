#pragma once
// Software decoding of block-compressed levels into uncompressed pixels, for devices that cannot
// sample a format and for scripts that read pixels: ETC1/ETC2 (with punch-through), EAC, PVRTC
// (whole images with power-of-two sides) and ASTC (when the ASTC decoder kit is present). DXT and
// BC have no CPU decoder here.
//
// The source must hold ComputeImageSize(width, height, srcFormat) bytes; callers check that against
// what they hold. The destination is a tightly packed dstWidth × dstHeight image of the decoded
// format; nothing is written outside it. Re-entrant; any thread.

#include <cstdint>

#include "Runtime/GfxDevice/Formats/TextureFormat.h"

// True when the source format has a decoder here (see the table in the source).
bool DecompressTextureBlocks(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height,
                             const void* src, int dstWidth, int dstHeight, void* dst);
// The format a decoder writes for a requested one: RGBA32 unless the family has the requested
// narrower target (RGB565, RGBA4444, R8, RG16); kTexFormatNone when the source has no decoder or
// the request is refused.
TextureFormat GetDecompressedFormat(TextureFormat srcFormat, TextureFormat dstFormat);
// One console line when the device falls back to decoding a texture of this format.
void PrintDecompressionWarning(TextureFormat format);
// The ASTC decoder's error hook: prints "ASTCenc: Internal error: File=%s Line=%d".
void ASTCInternalErrorHook(const char* file, int line);

// The 4 x 4 block drivers. A decoder gets the block word, the block's top-left destination pixel,
// the destination row pitch in bytes, the block size, the columns and rows to write and the pixel
// size.
using BlockWordGetter = uint64_t (*)(const uint8_t* src, int blockIndex);
using BlockDecoder = void (*)(uint64_t word, uint8_t* dst, int pitch, int blockWidth, int blockHeight, int columns,
                              int rows, int pixelSize);
uint64_t GetBlockWord8(const uint8_t* src, int blockIndex);
uint64_t GetBlockWordFirstHalf(const uint8_t* src, int blockIndex);
uint64_t GetBlockWordSecondHalf(const uint8_t* src, int blockIndex);
uint64_t GetNoBlockWord(const uint8_t* src, int blockIndex);
void DecodeNothing(uint64_t word, uint8_t* dst, int pitch, int blockWidth, int blockHeight, int columns, int rows,
                   int pixelSize);
void DecodeBlocks16(BlockWordGetter getColourWord, BlockDecoder decodeColour, BlockWordGetter getSecondWord,
                    BlockDecoder decodeSecond, void* dst, const void* src, int width, int height, int dstWidth,
                    int dstHeight);
void DecodeBlocks32(BlockWordGetter getColourWord, BlockDecoder decodeColour, BlockWordGetter getSecondWord,
                    BlockDecoder decodeSecond, void* dst, const void* src, int width, int height, int dstWidth,
                    int dstHeight);
