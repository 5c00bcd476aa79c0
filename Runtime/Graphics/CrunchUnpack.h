#pragma once
// Transcodes crunched texture data (the crunched DXT and ETC formats) to its block format through
// the Crunch kit: the requested levels of every face into one new buffer, faces one after another,
// each a full mip chain from the first level. Any thread (the kit's operations must allow it).

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/TextureFormat.h"

// `size` in: the crunched bytes; out: the output's bytes. `format` in: the crunched format; out: the
// block format. Returns a 16-byte aligned buffer under `label` that the caller frees, or null (with a
// logged error) on failure, leaving `size` and `format` as they were.
void* CrunchUnpack(const void* data, uint64_t& size, TextureFormat& format, int mipCount, int width, int height,
                   int faceCount, MemLabelId label, int firstLevel);
