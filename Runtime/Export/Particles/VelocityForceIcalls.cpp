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

#include "Runtime/Definitions/ParticleSystemCalls.h"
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

namespace vel = icall::ParticleSystem::VelocityOverLifetimeModule;
namespace lim = icall::ParticleSystem::LimitVelocityOverLifetimeModule;
namespace inh = icall::ParticleSystem::InheritVelocityModule;
namespace frc = icall::ParticleSystem::ForceOverLifetimeModule;
namespace ext = icall::ParticleSystem::ExternalForcesModule;

ICALL_LIST(ParticleVelocityOverLifetimeModuleIcalls,
           ICALL_ENTRY_FOR(vel::SetEnabled, ParticleModuleSwitch<VelocityBase>::Set),
           ICALL_ENTRY_FOR(vel::GetEnabled, ParticleModuleSwitch<VelocityBase>::Get),
           ICALL_ENTRY_FOR(vel::SetX, VelocityX::Set), ICALL_ENTRY_FOR(vel::GetX, VelocityX::Get),
           ICALL_ENTRY_FOR(vel::SetY, VelocityY::Set), ICALL_ENTRY_FOR(vel::GetY, VelocityY::Get),
           ICALL_ENTRY_FOR(vel::SetZ, VelocityZ::Set), ICALL_ENTRY_FOR(vel::GetZ, VelocityZ::Get),
           ICALL_ENTRY_FOR(vel::SetXMultiplier, VelocityX::SetMultiplier),
           ICALL_ENTRY_FOR(vel::GetXMultiplier, VelocityX::GetMultiplier),
           ICALL_ENTRY_FOR(vel::SetYMultiplier, VelocityY::SetMultiplier),
           ICALL_ENTRY_FOR(vel::GetYMultiplier, VelocityY::GetMultiplier),
           ICALL_ENTRY_FOR(vel::SetZMultiplier, VelocityZ::SetMultiplier),
           ICALL_ENTRY_FOR(vel::GetZMultiplier, VelocityZ::GetMultiplier),
           ICALL_ENTRY_FOR(vel::SetWorldSpace, VelocityWorldSpace::Set),
           ICALL_ENTRY_FOR(vel::GetWorldSpace, VelocityWorldSpace::Get));

ICALL_LIST(ParticleLimitVelocityOverLifetimeModuleIcalls,
           ICALL_ENTRY_FOR(lim::SetEnabled, ParticleModuleSwitch<LimitBase>::Set),
           ICALL_ENTRY_FOR(lim::GetEnabled, ParticleModuleSwitch<LimitBase>::Get),
           ICALL_ENTRY_FOR(lim::SetX, LimitX::Set), ICALL_ENTRY_FOR(lim::GetX, LimitX::Get),
           ICALL_ENTRY_FOR(lim::SetY, LimitY::Set), ICALL_ENTRY_FOR(lim::GetY, LimitY::Get),
           ICALL_ENTRY_FOR(lim::SetZ, LimitZ::Set), ICALL_ENTRY_FOR(lim::GetZ, LimitZ::Get),
           ICALL_ENTRY_FOR(lim::SetXMultiplier, LimitX::SetMultiplier),
           ICALL_ENTRY_FOR(lim::GetXMultiplier, LimitX::GetMultiplier),
           ICALL_ENTRY_FOR(lim::SetYMultiplier, LimitY::SetMultiplier),
           ICALL_ENTRY_FOR(lim::GetYMultiplier, LimitY::GetMultiplier),
           ICALL_ENTRY_FOR(lim::SetZMultiplier, LimitZ::SetMultiplier),
           ICALL_ENTRY_FOR(lim::GetZMultiplier, LimitZ::GetMultiplier),
           ICALL_ENTRY_FOR(lim::SetMagnitude, LimitMagnitude::Set),
           ICALL_ENTRY_FOR(lim::GetMagnitude, LimitMagnitude::Get),
           ICALL_ENTRY_FOR(lim::SetMagnitudeMultiplier, LimitMagnitude::SetMultiplier),
           ICALL_ENTRY_FOR(lim::GetMagnitudeMultiplier, LimitMagnitude::GetMultiplier),
           ICALL_ENTRY_FOR(lim::SetDampen, LimitDampen::Set),
           ICALL_ENTRY_FOR(lim::GetDampen, LimitDampen::Get),
           ICALL_ENTRY_FOR(lim::SetSeparateAxes, LimitSeparateAxes::Set),
           ICALL_ENTRY_FOR(lim::GetSeparateAxes, LimitSeparateAxes::Get),
           ICALL_ENTRY_FOR(lim::SetWorldSpace, LimitWorldSpace::Set),
           ICALL_ENTRY_FOR(lim::GetWorldSpace, LimitWorldSpace::Get));

ICALL_LIST(ParticleInheritVelocityModuleIcalls,
           ICALL_ENTRY_FOR(inh::SetEnabled, ParticleModuleSwitch<InheritBase>::Set),
           ICALL_ENTRY_FOR(inh::GetEnabled, ParticleModuleSwitch<InheritBase>::Get),
           ICALL_ENTRY_FOR(inh::SetMode, InheritMode::Set), ICALL_ENTRY_FOR(inh::GetMode, InheritMode::Get),
           ICALL_ENTRY_FOR(inh::SetCurve, InheritCurve::Set),
           ICALL_ENTRY_FOR(inh::GetCurve, InheritCurve::Get),
           ICALL_ENTRY_FOR(inh::SetCurveMultiplier, InheritCurve::SetMultiplier),
           ICALL_ENTRY_FOR(inh::GetCurveMultiplier, InheritCurve::GetMultiplier));

ICALL_LIST(ParticleForceOverLifetimeModuleIcalls,
           ICALL_ENTRY_FOR(frc::SetEnabled, ParticleModuleSwitch<ForceBase>::Set),
           ICALL_ENTRY_FOR(frc::GetEnabled, ParticleModuleSwitch<ForceBase>::Get),
           ICALL_ENTRY_FOR(frc::SetX, ForceX::Set), ICALL_ENTRY_FOR(frc::GetX, ForceX::Get),
           ICALL_ENTRY_FOR(frc::SetY, ForceY::Set), ICALL_ENTRY_FOR(frc::GetY, ForceY::Get),
           ICALL_ENTRY_FOR(frc::SetZ, ForceZ::Set), ICALL_ENTRY_FOR(frc::GetZ, ForceZ::Get),
           ICALL_ENTRY_FOR(frc::SetXMultiplier, ForceX::SetMultiplier),
           ICALL_ENTRY_FOR(frc::GetXMultiplier, ForceX::GetMultiplier),
           ICALL_ENTRY_FOR(frc::SetYMultiplier, ForceY::SetMultiplier),
           ICALL_ENTRY_FOR(frc::GetYMultiplier, ForceY::GetMultiplier),
           ICALL_ENTRY_FOR(frc::SetZMultiplier, ForceZ::SetMultiplier),
           ICALL_ENTRY_FOR(frc::GetZMultiplier, ForceZ::GetMultiplier),
           ICALL_ENTRY_FOR(frc::SetWorldSpace, ForceWorldSpace::Set),
           ICALL_ENTRY_FOR(frc::GetWorldSpace, ForceWorldSpace::Get),
           ICALL_ENTRY_FOR(frc::SetRandomized, ForceRandomized::Set),
           ICALL_ENTRY_FOR(frc::GetRandomized, ForceRandomized::Get));

ICALL_LIST(ParticleExternalForcesModuleIcalls,
           ICALL_ENTRY_FOR(ext::SetEnabled, ParticleModuleSwitch<ExternalBase>::Set),
           ICALL_ENTRY_FOR(ext::GetEnabled, ParticleModuleSwitch<ExternalBase>::Get),
           ICALL_ENTRY_FOR(ext::SetMultiplier, ExternalMultiplier::Set),
           ICALL_ENTRY_FOR(ext::GetMultiplier, ExternalMultiplier::Get));
