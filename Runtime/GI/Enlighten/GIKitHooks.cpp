/*
 * Adapts the kit's allocate, free and log callbacks to the engine's memory label and log
 * functions. Installing sets both hooks and removing passes null for both, so blocks handed out by
 * AllocateForKit should go back through FreeForKit before the hooks are removed.
 */
#include "Runtime/GI/Enlighten/GIKitHooks.h"

#include "GIKit/GeoBase.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void* AllocateForKit(void*, size_t size, size_t alignment, const char* file, int line, const char*)
{
    return AllocateWithLabel(size, alignment, kMemGI, kAllocateOptionNone, file, line);
}

// The label must be the one AllocateForKit used, since the block is returned to that label.
void FreeForKit(void*, void* block, const char*, int, const char*)
{
    FreeWithLabel(block, kMemGI);
}

void LogForKit(void*, uint32_t type, const char* message)
{
    if (type == GIKit::kGeoLogMessageError)
        ErrorString(message);
    else if (type == GIKit::kGeoLogMessageWarning)
        WarningString(message);
    else
        LogString(message);
}
} // namespace

GIKit::GeoAllocator GetGIKitAllocator()
{
    return GIKit::GeoAllocator{&AllocateForKit, &FreeForKit, nullptr};
}

void InstallGIKitLogHandler()
{
    GIKit::SetGeoLogHandler(&LogForKit, nullptr);
}

void InstallGIKitHooks()
{
    const GIKit::GeoAllocator allocator = GetGIKitAllocator();
    GIKit::SetGeoAllocator(&allocator);
    InstallGIKitLogHandler();
}

void RemoveGIKitHooks()
{
    GIKit::SetGeoAllocator(nullptr);
    GIKit::SetGeoLogHandler(nullptr, nullptr);
}
