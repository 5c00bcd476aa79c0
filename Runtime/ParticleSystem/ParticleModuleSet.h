#pragma once
// The 22 modules of one particle system, by value, in their memory order. The set is built and
// destroyed whole with its system (members are destroyed in reverse order); code reaches a module
// as a member.
//
// The stored form lists the modules as named nodes in file order, which differs from the memory
// order in one place: "TrailModule" follows "LightsModule". A checked read leaves a module that the
// data lacks as constructed, so older files load with the newer modules at their defaults.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorModule.h"
#include "Runtime/ParticleSystem/modules/CustomDataModule.h"
#include "Runtime/ParticleSystem/modules/EmissionModule.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/modules/ForceModule.h"
#include "Runtime/ParticleSystem/modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"
#include "Runtime/ParticleSystem/modules/LightsModule.h"
#include "Runtime/ParticleSystem/modules/NoiseModule.h"
#include "Runtime/ParticleSystem/modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/RotationModule.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/ParticleSystem/modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/SizeModule.h"
#include "Runtime/ParticleSystem/modules/SubModule.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"
#include "Runtime/ParticleSystem/modules/TriggerModule.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/ParticleSystem/modules/VelocityModule.h"

inline constexpr size_t kParticleModuleCount = 22;

struct ParticleModuleSet
{
    // Every module constructed with the label, in memory order.
    explicit ParticleModuleSet(MemLabelId label);
    ParticleModuleSet(const ParticleModuleSet&) = delete;
    ParticleModuleSet& operator=(const ParticleModuleSet&) = delete;

    MemLabelId label;
    InitialModule initial;
    ShapeModule shape;
    EmissionModule emission;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    InheritVelocityModule inheritVelocity;
    ForceModule force;
    ExternalForcesModule externalForces;
    ClampVelocityModule clampVelocity;
    NoiseModule noise;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    TrailModule trail;
    TriggerModule trigger;
    SubModule sub;
    LightsModule lights;
    CustomDataModule customData;

    // The modules as named nodes in file order, each node named and typed by its class.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The set allocated under the label and constructed.
ParticleModuleSet* ParticleModuleSetCreate(MemLabelId label);
// Destroys the modules in reverse memory order and frees the set; null is ignored.
void ParticleModuleSetDestroy(ParticleModuleSet* set);

// The base "enabled" switches in memory order.
void ParticleModuleSetGetEnabled(const ParticleModuleSet& set, bool enabled[kParticleModuleCount]);
