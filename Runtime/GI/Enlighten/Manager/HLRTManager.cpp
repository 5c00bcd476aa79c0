/*
 * Constructs each kit system as an AtlasedSystem in kit memory, or returns null when the
 * allocation fails.
 */
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"

#include <new>

#include "Runtime/GI/Enlighten/Manager/AtlasedSystem.h"

GIKit::CpuSystem* HLRTManager::CreateSystemObject()
{
    void* memory = GIKit::GeoAllocate(sizeof(AtlasedSystem), 8, __FILE__, __LINE__, "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem() : nullptr;
}
