// Metal program blobs from shader data: the header, the entry-name and source offsets, the remap
// preamble and the kit's declaration scan. Checks what the reader promises: a parsed blob's entry
// name ends inside the blob and its source runs exactly to the end; a program is either created
// (stage 1 or 2) or never created (stage -1); every remap key compiles at most one function more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/FuzzEntry.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
bool Setup()
{
    SetConsoleHook(&FuzzQuietConsole);
    mtl::KitSetEnabled(true);
    return InitMetalRendering(16, 16, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static const bool ready = Setup();
    if (!ready || size > 65536)
        return 0;
    // The input is the blob; its last bytes also pick the stage and a remap key.
    const int type = (size & 1) ? kGpuProgramTypeMetalVertex : kGpuProgramTypeMetalFragment;
    MetalRemapKey key;
    if (size >= 8)
    {
        std::memcpy(&key.inputRemap, bytes + size - 8, 4);
        std::memcpy(&key.outputRemap, bytes + size - 4, 4);
    }
    const uint8_t* blob = bytes;
    const size_t blobSize = size;

    MetalShaderBlob parts;
    if (MetalParseShaderBlob(blob, blobSize, parts))
    {
        const uint8_t* name = reinterpret_cast<const uint8_t*>(parts.entryName);
        FuzzRequire(name >= blob && name < blob + blobSize);
        FuzzRequire(std::memchr(name, 0, size_t(blob + blobSize - name)) != nullptr);
        FuzzRequire(reinterpret_cast<const uint8_t*>(parts.source) + parts.sourceLength == blob + blobSize);
    }
    GpuProgramMetal* program = CreateGpuProgramMetal(type, blob, blobSize);
    FuzzRequire(program->first == -1 || program->first == 1 || program->first == 2);
    if (program->first != -1)
    {
        const size_t before = program->FunctionCount();
        program->GetFunction(key);
        FuzzRequire(program->FunctionCount() <= before + 1);
    }
    delete program;
    return 0;
}
