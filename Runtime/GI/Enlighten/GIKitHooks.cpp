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

void InstallGIKitHooks()
{
    const GIKit::GeoAllocator allocator{&AllocateForKit, &FreeForKit, nullptr};
    GIKit::SetGeoAllocator(&allocator);
    GIKit::SetGeoLogHandler(&LogForKit, nullptr);
}

void RemoveGIKitHooks()
{
    GIKit::SetGeoAllocator(nullptr);
    GIKit::SetGeoLogHandler(nullptr, nullptr);
}
