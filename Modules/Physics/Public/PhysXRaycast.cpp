#include "Modules/Physics/Public/PhysXRaycast.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
PhysXRaycast* s_Raycast = nullptr;
}

void PhysXRaycast::Create()
{
    if (s_Raycast != nullptr)
        return;
    s_Raycast = NEW_WITH_LABEL(PhysXRaycast, kMemPhysics)();
    SetIRaycast(s_Raycast);
}

void PhysXRaycast::Destroy()
{
    if (s_Raycast == nullptr)
        return;
    if (GetIRaycast() == s_Raycast)
        SetIRaycast(nullptr);
    DeleteWithLabel(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
}

PhysXRaycast* PhysXRaycast::Get()
{
    return s_Raycast;
}
