#pragma once
// The lights module of a particle system. So far it carries the module switch only; its settings
// join this class, in place, as the module's behaviour is built.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "LightsModule"; }

    // The defaults: switched off.
    void Reset() { enabled = false; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
