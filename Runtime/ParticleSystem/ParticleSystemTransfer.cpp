/*
 * Sends one field order, version, main parameters, then modules, through every kind of transfer,
 * so that writing, reading, reference remapping and type tree building agree on the layout.
 * Writes, the remap and the type tree use the shared template directly. Reads wrap it in steps
 * that compare values from before and after, convert an old velocity multiplier and report through
 * flags, which the caller has to carry into the run-time state.
 */
#include "Runtime/ParticleSystem/ParticleSystemTransfer.h"

#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
template <class TransferFunction>
void TransferContents(TransferFunction& transfer, ParticleSystemParameters& parameters,
                      ParticleModuleSet& modules)
{
    transfer.SetVersion(kParticleSystemTransferVersion);
    parameters.Transfer(transfer);
    modules.Transfer(transfer);
}

template <class TransferFunction>
void ReadContents(TransferFunction& transfer, ParticleSystemParameters& parameters,
                  ParticleModuleSet& modules, ParticleSystemReadFlags& flags)
{
    // Taken before the transfer overwrites them; the comparison at the end has no other record of
    // the old values.
    const int32_t space = parameters.moveWithTransform;
    const int32_t scaling = parameters.scalingMode;
    // Cleared so that a value left from before cannot pass for one found in the data.
    modules.initial.legacyInheritVelocity = 0.0f;
    TransferContents(transfer, parameters, modules);
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // Old data kept the emitter-velocity multiplier in the main module. NaN stays as read.
        const float inherited = modules.initial.legacyInheritVelocity;
        // A stored 0.5 enables the module with a constant 0.5; with 0 or a negative value the
        // module stays as it was read.
        if (inherited > 0.0f)
        {
            modules.inheritVelocity.enabled = true;
            modules.inheritVelocity.SetConstantMultiplier(inherited);
        }
    }
    // Dropped whether or not it was converted, so the multiplier does not outlast the read.
    modules.initial.legacyInheritVelocity = 0.0f;
    // Has to follow the conversion above, which may just have enabled a module.
    flags.proceduralCapable = ComputeProceduralCapable(parameters, modules);
    flags.ParticleStateChangedByScript = true;
    // Only ever raises the flag, so a refresh requested earlier survives a read that changes
    // neither value.
    if (parameters.moveWithTransform != space || parameters.scalingMode != scaling)
        flags.rendererNeedsRefresh = true;
}
} // namespace

void ParticleSystemTransferWrite(StreamedBinaryWrite& transfer, ParticleSystemParameters& parameters,
                                 ParticleModuleSet& modules)
{
    TransferContents(transfer, parameters, modules);
}

void ParticleSystemTransferRead(StreamedBinaryRead& transfer, ParticleSystemParameters& parameters,
                                ParticleModuleSet& modules, ParticleSystemReadFlags& flags)
{
    ReadContents(transfer, parameters, modules, flags);
}

void ParticleSystemTransferRemap(ReferenceRemapTransfer& transfer, ParticleSystemParameters& parameters,
                                 ParticleModuleSet& modules)
{
    TransferContents(transfer, parameters, modules);
}

void ParticleSystemTransferTypeTree(TypeTreeBuilder& transfer, ParticleSystemParameters& parameters,
                                    ParticleModuleSet& modules)
{
    TransferContents(transfer, parameters, modules);
}

void ParticleSystemTransferSafeRead(TypeTreeReader& transfer, ParticleSystemParameters& parameters,
                                    ParticleModuleSet& modules, ParticleSystemReadFlags& flags)
{
    ReadContents(transfer, parameters, modules, flags);
}

void ParticleSystemTransferWrite(JSONWrite& transfer, ParticleSystemParameters& parameters,
                                 ParticleModuleSet& modules)
{
    TransferContents(transfer, parameters, modules);
}

void ParticleSystemTransferRead(JSONRead& transfer, ParticleSystemParameters& parameters,
                                ParticleModuleSet& modules, ParticleSystemReadFlags& flags)
{
    ReadContents(transfer, parameters, modules, flags);
}
