/*
 * Builds, stores and frees the modules of one particle system as a single object, and reports
 * which of them are switched on. ParticleModuleSetCreate passes one label to both the allocation
 * and the constructor, and the set keeps it so that ParticleModuleSetDestroy can release the
 * memory with it. Two orders live side by side here: construction and the enabled list follow the
 * memory order, while Transfer follows the stored order. A new module needs a place in each of
 * them.
 */
#include "Runtime/ParticleSystem/ParticleModuleSet.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"

// Members are initialised in the order the struct declares them, whatever the order of this list,
// so the two are kept the same.
ParticleModuleSet::ParticleModuleSet(MemLabelId inLabel)
    : label(inLabel), initial(inLabel), shape(inLabel), emission(inLabel), size(inLabel), rotation(inLabel),
      color(inLabel), uv(inLabel), velocity(inLabel), inheritVelocity(inLabel), force(inLabel),
      externalForces(inLabel), clampVelocity(inLabel), noise(inLabel), sizeBySpeed(inLabel),
      rotationBySpeed(inLabel), colorBySpeed(inLabel), collision(inLabel), trail(inLabel), trigger(inLabel),
      sub(inLabel), lights(inLabel), customData(inLabel)
{
}

// The node names are part of the stored format. A changed string no longer matches data saved
// under the old one, and the module then stays at its defaults on a read.
template <class TransferFunction>
void ParticleModuleSet::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(initial, "InitialModule");
    transfer.Transfer(shape, "ShapeModule");
    transfer.Transfer(emission, "EmissionModule");
    transfer.Transfer(size, "SizeModule");
    transfer.Transfer(rotation, "RotationModule");
    transfer.Transfer(color, "ColorModule");
    transfer.Transfer(uv, "UVModule");
    transfer.Transfer(velocity, "VelocityModule");
    transfer.Transfer(inheritVelocity, "InheritVelocityModule");
    transfer.Transfer(force, "ForceModule");
    transfer.Transfer(externalForces, "ExternalForcesModule");
    transfer.Transfer(clampVelocity, "ClampVelocityModule");
    transfer.Transfer(noise, "NoiseModule");
    transfer.Transfer(sizeBySpeed, "SizeBySpeedModule");
    transfer.Transfer(rotationBySpeed, "RotationBySpeedModule");
    transfer.Transfer(colorBySpeed, "ColorBySpeedModule");
    transfer.Transfer(collision, "CollisionModule");
    transfer.Transfer(trigger, "TriggerModule");
    transfer.Transfer(sub, "SubModule");
    transfer.Transfer(lights, "LightsModule");
    // Stored after the lights although it sits before the triggers in memory.
    transfer.Transfer(trail, "TrailModule");
    transfer.Transfer(customData, "CustomDataModule");
}

// The body of Transfer lives in this source file, so the versions other files link against are
// instantiated here.
INSTANTIATE_TRANSFER(ParticleModuleSet)

ParticleModuleSet* ParticleModuleSetCreate(MemLabelId label)
{
    // The label is used twice: for the allocation, and as the constructor argument that ends up in
    // the set.
    return NEW_WITH_LABEL(ParticleModuleSet, label)(label);
}

void ParticleModuleSetDestroy(ParticleModuleSet* set)
{
    if (set == nullptr)
        return;
    // The label comes out of the set itself, so callers need not remember which one they created
    // it with.
    DeleteWithLabel(set, set->label);
}

void ParticleModuleSetGetEnabled(const ParticleModuleSet& set, bool enabled[kParticleModuleCount])
{
    // Each position is an index into the caller's array: trail is 17, trigger 18 and customData
    // 21. An entry missing from this list would leave a null pointer at the end, which the loop
    // below dereferences.
    const ParticleSystemModule* modules[kParticleModuleCount] = {&set.initial,
                                                                 &set.shape,
                                                                 &set.emission,
                                                                 &set.size,
                                                                 &set.rotation,
                                                                 &set.color,
                                                                 &set.uv,
                                                                 &set.velocity,
                                                                 &set.inheritVelocity,
                                                                 &set.force,
                                                                 &set.externalForces,
                                                                 &set.clampVelocity,
                                                                 &set.noise,
                                                                 &set.sizeBySpeed,
                                                                 &set.rotationBySpeed,
                                                                 &set.colorBySpeed,
                                                                 &set.collision,
                                                                 &set.trail,
                                                                 &set.trigger,
                                                                 &set.sub,
                                                                 &set.lights,
                                                                 &set.customData};
    for (size_t i = 0; i < kParticleModuleCount; ++i)
        enabled[i] = modules[i]->enabled;
}
