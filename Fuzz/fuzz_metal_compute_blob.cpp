// Metal compute blobs from shader data: the kernel source and the 12-byte thread-group tail, with
// the kit's declaration scan. Checks what the device promises: a blob without room for its tail
// makes no program, and a program that is made can be prepared, dispatched and destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/FuzzEntry.h"
#include "PlatformDependent/Linux/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
GfxDeviceMetal* Setup()
{
    SetConsoleHook(&FuzzQuietConsole);
    mtl::KitSetEnabled(true);
    return MakeMetalDevice();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static GfxDeviceMetal* device = Setup();
    if (device == nullptr || size > 65536)
        return 0;
    ComputeProgramHandle program = device->CreateComputeProgram(bytes, size, "fuzz");
    if (size < 12)
        FuzzRequire(program == 0);
    if (program != 0)
    {
        device->PrepareComputeProgram(program);
        device->UpdateComputeResources(GfxComputeResourceLists{});
        device->DispatchComputeProgram(program, 1, 1, 1);
        device->DestroyComputeProgram(program);
        FuzzRequire(program == 0);
    }
    return 0;
}
