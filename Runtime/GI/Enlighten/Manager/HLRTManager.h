#pragma once
// HLRTManager: the engine's kit update manager. It adds nothing to the kit's manager but its
// system factory, which makes every system an AtlasedSystem (its atlas and textures null) in the
// kit's memory. Created and ended by the realtime GI manager, before and after its thread group.
//
// Threads: as the kit's manager (one caller at a time).

#include "GIKit/MultithreadCpuUpdateManager.h"

class HLRTManager : public GIKit::MultithreadCpuUpdateManager
{
public:
    // The kit's default properties on this thread group.
    explicit HLRTManager(GIKit::IThreadGroup* group) : GIKit::MultithreadCpuUpdateManager(group) {}
    explicit HLRTManager(const GIKit::UpdateManagerProperties& properties)
        : GIKit::MultithreadCpuUpdateManager(properties)
    {
    }

protected:
    GIKit::CpuSystem* CreateSystemObject() override;
};
