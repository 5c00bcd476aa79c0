#pragma once
// Writes the compiled-program half of a stored shader: each platform's platform blob (a UInt32 entry
// count, (offset, length) UInt32 pairs counted from the blob's start, then the entries' bytes in
// index order) and the table of LZ4-compressed chunks, one per platform in the order given, that a
// shader's stored form carries after its parsed form. Used by the data builder, the tests, the fuzz
// seeds and the benchmarks; the engine only reads these.
//
// The chunks are compressed with LZ4's high-compression block coder, which the engine's LZ4 decoder
// reads. One thread at a time per call; no state.

#include <cstdint>
#include <vector>

#include "Runtime/Shaders/ShaderPlatformBlob.h"

using ShaderBlobBytes = std::vector<uint8_t>;

// One platform's programs: entry i holds the code of every sub-program whose blob index is i.
struct ShaderPlatformPrograms
{
    uint32_t platform = 0;
    std::vector<ShaderBlobBytes> entries;
};

// The platform blob of the entries.
ShaderBlobBytes BuildShaderPlatformBlob(const std::vector<ShaderBlobBytes>& entries);

// Compresses every platform's blob into table (replaced). False when a blob cannot be compressed
// (larger than LZ4 takes); the table is then empty.
bool BuildShaderBlobTable(const std::vector<ShaderPlatformPrograms>& programs, ShaderBlobTable& table);

// The same from blobs already built (a test's damaged blob, say): platform i gets blobs[i].
bool BuildShaderBlobTableFromBlobs(const std::vector<uint32_t>& platforms, const std::vector<ShaderBlobBytes>& blobs,
                                   ShaderBlobTable& table);

class Shader;

// The stored bytes of a shader object: the shader's own streamed write (with options), with the
// blob table in place of the empty one the engine writes. Empty when the shader's write does not
// have the expected shape (logged).
std::vector<uint8_t> WriteShaderObjectBytes(Shader& shader, const ShaderBlobTable& table, uint32_t options);
