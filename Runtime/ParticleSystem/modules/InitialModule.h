#pragma once
// The main module: start values and the particle limit module of a particle system. So far it carries the
// module switch only; its settings join this class, in place, as the module's behaviour is built.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class InitialModule : public ParticleSystemModule
{
public:
    explicit InitialModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "InitialModule"; }

    // The defaults: switched on.
    void Reset() { enabled = true; }

    // The main module always runs: its switch reads and writes as on.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enabled = true;
        TransferEnabled(transfer);
        enabled = true;
    }
};
