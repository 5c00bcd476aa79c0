#pragma once
// The emitter shape module of a particle system. So far it carries the module switch only; its settings
// join this class, in place, as the module's behaviour is built.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

class ShapeModule : public ParticleSystemModule
{
public:
    explicit ShapeModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "ShapeModule"; }

    // The defaults: switched on.
    void Reset() { enabled = true; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
