// Internal calls of the five modules that act on particle velocity: velocity over lifetime and force
// over lifetime (their X, Y and Z curves take any value), limit velocity over lifetime (its curves
// never below zero, the dampening in [0, 1]), inherit velocity (its mode and its curve held in the
// signed range) and external forces (the multiplier stored as given). Setters take the checked entry,
// wait for the system's update job, write with the property's rule and mark the system as changed by
// a script; curve getters take the checked entry, the other getters the lenient one (0 or false for
// a missing system). Getters never wait: jobs only read settings.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/modules/ForceModule.h"
#include "Runtime/ParticleSystem/modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/modules/VelocityModule.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr ParticleCurveLimits kLimitCurveLimits = CurveAtLeast(0.0f);
constexpr ParticleCurveLimits kInheritCurveLimits =
    CurveClamped(-kParticleCurveSignedLimit, kParticleCurveSignedLimit);
constexpr int32_t kInheritVelocityModeLast = kInheritVelocityCurrent;

int32_t InheritModeRule(int32_t value)
{
    return ClampParticleInt(value, 0, kInheritVelocityModeLast);
}

// The modules, as themselves and as switches.
VelocityModule& Velocity(ParticleSystem& system)
{
    return system.GetModules().velocity;
}
ClampVelocityModule& Limit(ParticleSystem& system)
{
    return system.GetModules().clampVelocity;
}
InheritVelocityModule& Inherit(ParticleSystem& system)
{
    return system.GetModules().inheritVelocity;
}
ForceModule& Force(ParticleSystem& system)
{
    return system.GetModules().force;
}
ExternalForcesModule& External(ParticleSystem& system)
{
    return system.GetModules().externalForces;
}
ParticleSystemModule& VelocityBase(ParticleSystem& system)
{
    return Velocity(system);
}
ParticleSystemModule& LimitBase(ParticleSystem& system)
{
    return Limit(system);
}
ParticleSystemModule& InheritBase(ParticleSystem& system)
{
    return Inherit(system);
}
ParticleSystemModule& ForceBase(ParticleSystem& system)
{
    return Force(system);
}
ParticleSystemModule& ExternalBase(ParticleSystem& system)
{
    return External(system);
}

// ---- Velocity over lifetime ----

MinMaxCurve& VelocityXField(ParticleSystem& system)
{
    return Velocity(system).x;
}
MinMaxCurve& VelocityYField(ParticleSystem& system)
{
    return Velocity(system).y;
}
MinMaxCurve& VelocityZField(ParticleSystem& system)
{
    return Velocity(system).z;
}
bool& VelocityWorldSpaceField(ParticleSystem& system)
{
    return Velocity(system).inWorldSpace;
}
using VelocityX = ParticleCurveProperty<VelocityXField, kCurveAnyValue>;
using VelocityY = ParticleCurveProperty<VelocityYField, kCurveAnyValue>;
using VelocityZ = ParticleCurveProperty<VelocityZField, kCurveAnyValue>;
using VelocityWorldSpace = ParticleValueProperty<bool, VelocityWorldSpaceField>;

// ---- Limit velocity over lifetime ----

MinMaxCurve& LimitXField(ParticleSystem& system)
{
    return Limit(system).x;
}
MinMaxCurve& LimitYField(ParticleSystem& system)
{
    return Limit(system).y;
}
MinMaxCurve& LimitZField(ParticleSystem& system)
{
    return Limit(system).z;
}
MinMaxCurve& LimitMagnitudeField(ParticleSystem& system)
{
    return Limit(system).magnitude;
}
float& LimitDampenField(ParticleSystem& system)
{
    return Limit(system).dampen;
}
bool& LimitSeparateAxesField(ParticleSystem& system)
{
    return Limit(system).separateAxis;
}
bool& LimitWorldSpaceField(ParticleSystem& system)
{
    return Limit(system).inWorldSpace;
}
using LimitX = ParticleCurveProperty<LimitXField, kLimitCurveLimits>;
using LimitY = ParticleCurveProperty<LimitYField, kLimitCurveLimits>;
using LimitZ = ParticleCurveProperty<LimitZField, kLimitCurveLimits>;
using LimitMagnitude = ParticleCurveProperty<LimitMagnitudeField, kLimitCurveLimits>;
using LimitDampen = ParticleValueProperty<float, LimitDampenField, ParticleUnitRule>;
using LimitSeparateAxes = ParticleValueProperty<bool, LimitSeparateAxesField>;
using LimitWorldSpace = ParticleValueProperty<bool, LimitWorldSpaceField>;

// ---- Inherit velocity ----

int32_t& InheritModeField(ParticleSystem& system)
{
    return Inherit(system).m_Mode;
}
MinMaxCurve& InheritCurveField(ParticleSystem& system)
{
    return Inherit(system).m_Curve;
}
using InheritMode = ParticleValueProperty<int32_t, InheritModeField, InheritModeRule>;
using InheritCurve = ParticleCurveProperty<InheritCurveField, kInheritCurveLimits>;

// ---- Force over lifetime ----

MinMaxCurve& ForceXField(ParticleSystem& system)
{
    return Force(system).x;
}
MinMaxCurve& ForceYField(ParticleSystem& system)
{
    return Force(system).y;
}
MinMaxCurve& ForceZField(ParticleSystem& system)
{
    return Force(system).z;
}
bool& ForceWorldSpaceField(ParticleSystem& system)
{
    return Force(system).inWorldSpace;
}
bool& ForceRandomizedField(ParticleSystem& system)
{
    return Force(system).randomizePerFrame;
}
using ForceX = ParticleCurveProperty<ForceXField, kCurveAnyValue>;
using ForceY = ParticleCurveProperty<ForceYField, kCurveAnyValue>;
using ForceZ = ParticleCurveProperty<ForceZField, kCurveAnyValue>;
using ForceWorldSpace = ParticleValueProperty<bool, ForceWorldSpaceField>;
using ForceRandomized = ParticleValueProperty<bool, ForceRandomizedField>;

// ---- External forces ----

float& ExternalMultiplierField(ParticleSystem& system)
{
    return External(system).multiplier;
}
using ExternalMultiplier = ParticleValueProperty<float, ExternalMultiplierField>;
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemExternalForcesModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemExternalForcesModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemForceOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemForceOverLifetimeModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemInheritVelocityModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemInheritVelocityModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemLimitVelocityOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLimitVelocityOverLifetimeModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemVelocityOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityOverLifetimeModule.members.inc"
