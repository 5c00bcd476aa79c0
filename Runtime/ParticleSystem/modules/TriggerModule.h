#pragma once
// The trigger volumes module of a particle system. So far it carries the module switch only; its settings
// join this class, in place, as the module's behaviour is built.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class TriggerModule : public ParticleSystemModule
{
public:
    explicit TriggerModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "TriggerModule"; }

    // The defaults: switched off.
    void Reset() { enabled = false; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
