/*
 * Creates and releases the two record types, each through the allocator it came from, so the free
 * functions are not interchangeable.
 */
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include "GIKit/GeoBase.h"
#include "Runtime/Allocator/MemoryMacros.h"

GIImage32* CreateGIImage32()
{
    return NEW_WITH_LABEL(GIImage32, kMemGI)();
}

void FreeGIImage32(GIImage32* image)
{
    if (image == nullptr)
        return;
    // The texels are a raw pointer, so deleting the record alone would leak them.
    if (image->texels != nullptr)
        FREE_WITH_LABEL(kMemGI, image->texels);
    image->texels = nullptr;
    DeleteWithLabel(image, kMemGI);
}

ProbeSetPositions* CreateProbeSetPositions()
{
    return GEO_NEW(ProbeSetPositions, "ProbeSetPositions");
}

void FreeProbeSetPositions(ProbeSetPositions* positions)
{
    // The record is kit memory, so DeleteWithLabel must not release it.
    GEO_DELETE(positions, "ProbeSetPositions ptr");
}
