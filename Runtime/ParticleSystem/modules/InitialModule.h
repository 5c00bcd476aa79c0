#pragma once
// The main module: start values and the particle limit module of a particle system. So far it carries the
// module switch and the inherit-velocity value of old data; its settings join this class, in place, as the
// module's behaviour is built.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

inline constexpr int kInitialModuleTransferVersion = 3;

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
    void Reset()
    {
        enabled = true;
        legacyInheritVelocity = 0.0f;
    }

    // The main module always runs: its switch reads and writes as on. Data of version 1 or older
    // keeps the emitter-velocity multiplier here; the system's checked read moves it into the
    // inherit-velocity module once every module is read.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kInitialModuleTransferVersion);
        enabled = true;
        TransferEnabled(transfer);
        enabled = true;
        if constexpr (TransferFunction::IsTypeCheckedRead())
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
        }
    }

    // Not stored in the current form: filled by a checked read of old data only, and set back to 0
    // by the system's read once it has been moved.
    float legacyInheritVelocity = 0.0f;
};
