// Feeds arbitrary bytes to the stored shader's program half: the first byte picks the renderer
// (null device, OpenGL ES 2, OpenGL ES 3, Metal), the rest is the blob table as a shader stores it
// (platforms, offsets, compressed and decompressed lengths, the compressed chunks). The renderer's
// chunk is kept and every entry of its entry table is asked for through ShaderGetSubProgramBlob and
// read whole, so a table that slipped through would read past the blob. A refused chunk is normal.
//
// SHADER_BLOB_SEED_DIR=DIR writes the seed corpus (tables of one to three platforms with several
// entry counts, written by the shader writer) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPlatformBlob.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"

namespace
{
constexpr GfxDeviceRenderer kRenderers[] = {GfxDeviceRenderer::Null, GfxDeviceRenderer::OpenGLES20,
                                            GfxDeviceRenderer::OpenGLES3, GfxDeviceRenderer::Metal};
// Entries asked for past the first ones: the count is outside data.
constexpr uint32_t kMaxEntriesAsked = 4096;

void WriteSeed(const char* folder, int index, uint8_t mode, const std::vector<ShaderPlatformPrograms>& programs)
{
    ShaderBlobTable table;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!BuildShaderBlobTable(programs, table) || !WriteValueToMemory(table, bytes))
        std::exit(1);
    FuzzWriteSeed(folder, index, mode, bytes);
}

ShaderBlobBytes Program(const std::string& text)
{
    return ShaderBlobBytes(text.begin(), text.end());
}

void WriteSeeds(const char* folder)
{
    std::vector<ShaderBlobBytes> many;
    for (int i = 0; i < 16; ++i)
        many.push_back(Program("void main() { gl_FragColor = vec4(" + std::to_string(i) + ".0); }"));
    WriteSeed(folder, 0, 0, {{kShaderCompPlatformGLES20, {Program("attribute vec4 p;")}}});
    WriteSeed(folder, 1, 2, {{kShaderCompPlatformGLES3Plus, many}, {kShaderCompPlatformMetal, many}});
    WriteSeed(folder, 2, 3, {{kShaderCompPlatformGLES3Plus, many}, {kShaderCompPlatformMetal, {Program("kernel")}}});
    WriteSeed(folder, 3, 1,
              {{kShaderCompPlatformGLES20, many}, {kShaderCompPlatformGLES3Plus, many}, {kShaderCompPlatformMetal, {}}});
    WriteSeed(folder, 4, 1, {{kShaderCompPlatformMetal, {Program(""), Program("x")}}});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("SHADER_BLOB_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data + 1, data + size);
    ShaderBlobTable table;
    ReadValueFromMemory(table, stored);
    ShaderPlatformBlob blob;
    ShaderKeepPlatformBlob(table, kRenderers[data[0] % 4], blob, "Fuzz/Shader");
    volatile uint32_t sum = 0;
    for (uint32_t index = 0; index < kMaxEntriesAsked; ++index)
    {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!ShaderGetSubProgramBlob(blob, index, &bytes, &length, "Fuzz/Shader"))
            break;
        for (uint32_t i = 0; i < length; ++i)
            sum = sum + bytes[i];
    }
    return 0;
}
