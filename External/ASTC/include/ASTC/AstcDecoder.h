#pragma once
// The ASTC decoder kit: decodes a level of ASTC blocks (LDR, linear) into 8-bit RGBA. It stands on
// the system's ASTC codec library when the build found one; without it the kit is absent and every
// decode answers false. One decoding context per block size and thread is made on first use under a
// mutex and kept for the process. Any thread.

#include <cstdint>

using AstcErrorHook = void (*)(const char* file, int line);

// Whether decoding is available in this build.
bool AstcDecoderAvailable();
// Makes the calling thread's six decoding contexts now instead of on first use, so that the first
// decode pays nothing and the contexts exist before a caller takes stock of memory (the test
// programs do). False when absent or when the library fails (reported through the hook).
bool AstcPrepareThreadContexts(AstcErrorHook hook);
// Decodes ceil(height / blockY) rows of ceil(width / blockX) 16-byte blocks; writes min(width,
// dstWidth) pixels of min(height, dstHeight) rows into a dstWidth-wide RGBA8 destination. Library
// errors are reported through the hook. False when absent, for a block size outside the six square
// ones, a side over 65536, or when the library fails.
bool AstcDecodeImage(const uint8_t* blocks, int blockX, int blockY, int width, int height, uint8_t* dst,
                     int dstWidth, int dstHeight, AstcErrorHook hook);
