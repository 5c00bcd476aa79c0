#pragma once
// The stored form of a particle system after its component fields: version 5, the main parameters
// inline, then the 22 modules as named nodes in file order. The component transfers its base fields
// and then calls the function of the kind at hand.
//
// After either read the system's procedural capability is computed again, it counts as changed by
// script, and its renderer must refresh when the simulation space or the scaling mode differ from
// their values before the read. A checked read of data whose main module still holds an
// emitter-velocity multiplier above 0 switches the inherit-velocity module on with that constant.

struct ParticleModuleSet;
struct ParticleSystemParameters;
class StreamedBinaryWrite;
class StreamedBinaryRead;
class ReferenceRemapTransfer;
class TypeTreeBuilder;
class TypeTreeReader;
class JSONWrite;
class JSONRead;

inline constexpr int kParticleSystemTransferVersion = 5;

// What a read tells the system's run-time state; flags already set stay set.
struct ParticleSystemReadFlags
{
    bool proceduralCapable = true;
    bool ParticleStateChangedByScript = false;
    bool rendererNeedsRefresh = false;
};

void ParticleSystemTransferWrite(StreamedBinaryWrite& transfer, ParticleSystemParameters& parameters,
                                 ParticleModuleSet& modules);
void ParticleSystemTransferRead(StreamedBinaryRead& transfer, ParticleSystemParameters& parameters,
                                ParticleModuleSet& modules, ParticleSystemReadFlags& flags);
void ParticleSystemTransferRemap(ReferenceRemapTransfer& transfer, ParticleSystemParameters& parameters,
                                 ParticleModuleSet& modules);
void ParticleSystemTransferTypeTree(TypeTreeBuilder& transfer, ParticleSystemParameters& parameters,
                                    ParticleModuleSet& modules);
void ParticleSystemTransferSafeRead(TypeTreeReader& transfer, ParticleSystemParameters& parameters,
                                    ParticleModuleSet& modules, ParticleSystemReadFlags& flags);
void ParticleSystemTransferWrite(JSONWrite& transfer, ParticleSystemParameters& parameters,
                                 ParticleModuleSet& modules);
void ParticleSystemTransferRead(JSONRead& transfer, ParticleSystemParameters& parameters,
                                ParticleModuleSet& modules, ParticleSystemReadFlags& flags);
