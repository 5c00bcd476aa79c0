// The velocity and force module structs over their internal calls (see ParticleSystemVelocityModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// The properties of VelocityOverLifetimeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemVelocityOverLifetimeModule::get_enabled() const
{
    // Nothing is cached in the module: the read goes straight to this struct's own s_GetEnabled
    // slot with the one pointer the module holds. Copies of the module taken from one system
    // therefore ask about that same system.
    return s_GetEnabled(m_ParticleSystem);
}
// The setters are const because they change only native state and leave m_ParticleSystem alone. A
// caller can therefore write through a const module, or through the temporary an accessor returns,
// and still reach the system.
void ParticleSystemVelocityOverLifetimeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// A curve comes back through an out pointer, not as the call's result. The local is zeroed first,
// so a part the native side leaves unwritten reads as zero and not as stack garbage.
ParticleSystemMinMaxCurve ParticleSystemVelocityOverLifetimeModule::get_x() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
// The parameter is taken by value because the slot wants a pointer. The address passed is that of
// this function's own copy, so a native write through it cannot reach the caller's curve, and the
// pointer is valid only until the call returns.
void ParticleSystemVelocityOverLifetimeModule::set_x(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemVelocityOverLifetimeModule::get_y() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemVelocityOverLifetimeModule::set_y(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemVelocityOverLifetimeModule::get_z() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemVelocityOverLifetimeModule::set_z(ParticleSystemMinMaxCurve value) const
{
    s_SetZ(m_ParticleSystem, &value);
}

// The multiplier has its own pair of slots and crosses as a plain float. Reading or writing it
// does not fetch or send the whole curve as get_x and set_x do.
float ParticleSystemVelocityOverLifetimeModule::get_xMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemVelocityOverLifetimeModule::set_xMultiplier(float value) const
{
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemVelocityOverLifetimeModule::get_yMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemVelocityOverLifetimeModule::set_yMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemVelocityOverLifetimeModule::get_zMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemVelocityOverLifetimeModule::set_zMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

// Space is the translated property of this module: the native call answers with a bool, and true
// becomes World, false becomes Local. No third value can come out of this getter.
ParticleSystemSimulationSpace ParticleSystemVelocityOverLifetimeModule::get_space() const
{
    return s_GetWorldSpace(m_ParticleSystem) ? ParticleSystemSimulationSpace::World
                                             : ParticleSystemSimulationSpace::Local;
}
// The enum is reduced to the native flag by one comparison. World sends true; Local, and every
// other value of the enum, sends false without an error.
void ParticleSystemVelocityOverLifetimeModule::set_space(ParticleSystemSimulationSpace value) const
{
    s_SetWorldSpace(m_ParticleSystem, value == ParticleSystemSimulationSpace::World);
}

// The member table is included here in its defining mode, for the struct the macro names; the
// header includes the same table to declare the members. The macro gets another struct's name
// further down with no #undef in between, so the include has to clear it.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemVelocityOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityOverLifetimeModule.members.inc"
// The properties of LimitVelocityOverLifetimeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemLimitVelocityOverLifetimeModule::get_enabled() const
{
    // The slot name is the same as in the velocity module, but s_GetEnabled here is a static
    // member of this struct. The two switches go through different slots and must be registered
    // separately.
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// The property is called limitX while its slot uses the shorter stem X, and Y and Z follow the
// same pattern. Search for the slot's name, not the property's, when tracing a call to the native
// side.
ParticleSystemMinMaxCurve ParticleSystemLimitVelocityOverLifetimeModule::get_limitX() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitX(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemLimitVelocityOverLifetimeModule::get_limitY() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitY(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemLimitVelocityOverLifetimeModule::get_limitZ() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitZ(ParticleSystemMinMaxCurve value) const
{
    s_SetZ(m_ParticleSystem, &value);
}

// Here too the stem loses the word limit: limitXMultiplier goes through the XMultiplier pair. The
// float is handed on as it is, with no range check on this side.
float ParticleSystemLimitVelocityOverLifetimeModule::get_limitXMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitXMultiplier(float value) const
{
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemLimitVelocityOverLifetimeModule::get_limitYMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitYMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemLimitVelocityOverLifetimeModule::get_limitZMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitZMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

// The single limit for all axes goes through the Magnitude slots, apart from the X, Y and Z ones.
// Writing it here does not touch the axis limits through any call made by this struct.
ParticleSystemMinMaxCurve ParticleSystemLimitVelocityOverLifetimeModule::get_limit() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetMagnitude(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limit(ParticleSystemMinMaxCurve value) const
{
    s_SetMagnitude(m_ParticleSystem, &value);
}

// This belongs to the Magnitude curve of get_limit, not to any axis. The axis multipliers have
// slots of their own.
float ParticleSystemLimitVelocityOverLifetimeModule::get_limitMultiplier() const
{
    return s_GetMagnitudeMultiplier(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_limitMultiplier(float value) const
{
    s_SetMagnitudeMultiplier(m_ParticleSystem, value);
}

// No clamping happens here: a dampen of 1.5 is sent as 1.5, and what a later read returns is up to
// the native side.
float ParticleSystemLimitVelocityOverLifetimeModule::get_dampen() const
{
    return s_GetDampen(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_dampen(float value) const
{
    s_SetDampen(m_ParticleSystem, value);
}

// The switch is only forwarded. None of the accessors above looks at it, so limit and limitX,
// limitY and limitZ can all be read and written whichever way it is set.
bool ParticleSystemLimitVelocityOverLifetimeModule::get_separateAxes() const
{
    return s_GetSeparateAxes(m_ParticleSystem);
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_separateAxes(bool value) const
{
    s_SetSeparateAxes(m_ParticleSystem, value);
}

// The same bool to enum translation as in the velocity module, but asked of this struct's own
// s_GetWorldSpace, so the two modules can report different spaces for one system.
ParticleSystemSimulationSpace ParticleSystemLimitVelocityOverLifetimeModule::get_space() const
{
    return s_GetWorldSpace(m_ParticleSystem) ? ParticleSystemSimulationSpace::World
                                             : ParticleSystemSimulationSpace::Local;
}
void ParticleSystemLimitVelocityOverLifetimeModule::set_space(ParticleSystemSimulationSpace value) const
{
    s_SetWorldSpace(m_ParticleSystem, value == ParticleSystemSimulationSpace::World);
}

// The table must follow the struct's name exactly, since it supplies the definitions of the static
// slots that the functions above call.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemLimitVelocityOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLimitVelocityOverLifetimeModule.members.inc"
// The properties of InheritVelocityModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemInheritVelocityModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemInheritVelocityModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// Unlike space, the mode crosses as the enum itself, with no bool in between. Its underlying type
// is a 32-bit integer, so the numbers 0 and 1 are what the native side exchanges.
ParticleSystemInheritVelocityMode ParticleSystemInheritVelocityModule::get_mode() const
{
    return s_GetMode(m_ParticleSystem);
}
void ParticleSystemInheritVelocityModule::set_mode(ParticleSystemInheritVelocityMode value) const
{
    s_SetMode(m_ParticleSystem, value);
}

// This module has one curve for the whole velocity and not one per axis, hence a single curve slot
// pair and a single multiplier.
ParticleSystemMinMaxCurve ParticleSystemInheritVelocityModule::get_curve() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetCurve(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemInheritVelocityModule::set_curve(ParticleSystemMinMaxCurve value) const
{
    s_SetCurve(m_ParticleSystem, &value);
}

float ParticleSystemInheritVelocityModule::get_curveMultiplier() const
{
    return s_GetCurveMultiplier(m_ParticleSystem);
}
void ParticleSystemInheritVelocityModule::set_curveMultiplier(float value) const
{
    s_SetCurveMultiplier(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemInheritVelocityModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemInheritVelocityModule.members.inc"
// The properties of ForceOverLifetimeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemForceOverLifetimeModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemForceOverLifetimeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// The same slot names as the velocity module serve forces here. The curve protocol is also the
// same: a zeroed local is filled for a read, and the address of a by-value copy is sent for a
// write.
ParticleSystemMinMaxCurve ParticleSystemForceOverLifetimeModule::get_x() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemForceOverLifetimeModule::set_x(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemForceOverLifetimeModule::get_y() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemForceOverLifetimeModule::set_y(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemForceOverLifetimeModule::get_z() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemForceOverLifetimeModule::set_z(ParticleSystemMinMaxCurve value) const
{
    s_SetZ(m_ParticleSystem, &value);
}

float ParticleSystemForceOverLifetimeModule::get_xMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemForceOverLifetimeModule::set_xMultiplier(float value) const
{
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemForceOverLifetimeModule::get_yMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemForceOverLifetimeModule::set_yMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemForceOverLifetimeModule::get_zMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemForceOverLifetimeModule::set_zMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

// The bool means world space when true, so a false answer reads as Local.
ParticleSystemSimulationSpace ParticleSystemForceOverLifetimeModule::get_space() const
{
    return s_GetWorldSpace(m_ParticleSystem) ? ParticleSystemSimulationSpace::World
                                             : ParticleSystemSimulationSpace::Local;
}
// Only World yields true in this comparison; the native side never sees the enum's number.
void ParticleSystemForceOverLifetimeModule::set_space(ParticleSystemSimulationSpace value) const
{
    s_SetWorldSpace(m_ParticleSystem, value == ParticleSystemSimulationSpace::World);
}

// A plain switch passed on with no effect on the other accessors: the curves and multipliers go
// through the same slots whether it is on or off.
bool ParticleSystemForceOverLifetimeModule::get_randomized() const
{
    return s_GetRandomized(m_ParticleSystem);
}
void ParticleSystemForceOverLifetimeModule::set_randomized(bool value) const
{
    s_SetRandomized(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemForceOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemForceOverLifetimeModule.members.inc"
// The properties of ExternalForcesModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemExternalForcesModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemExternalForcesModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// A bare float with no curve beside it, so this module needs no out pointer at all.
float ParticleSystemExternalForcesModule::get_multiplier() const
{
    return s_GetMultiplier(m_ParticleSystem);
}
void ParticleSystemExternalForcesModule::set_multiplier(float value) const
{
    s_SetMultiplier(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemExternalForcesModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemExternalForcesModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemExternalForcesModule;
using RazezAraruz::ParticleSystemForceOverLifetimeModule;
using RazezAraruz::ParticleSystemInheritVelocityMode;
using RazezAraruz::ParticleSystemInheritVelocityModule;
using RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemSimulationSpace;
using RazezAraruz::ParticleSystemVelocityOverLifetimeModule;

// The mode is a top-level type in the RazezAraruz namespace, so it uses the general value-type
// macro. The module structs below are nested in ParticleSystem and need the other one.
SCRIPTING_VALUE_TYPE(ParticleSystemInheritVelocityMode, "RazezAraruz", "ParticleSystemInheritVelocityMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    // Each name is registered with the number of its C++ enumerator, Initial as 0 and Current as
    // 1. The cast takes the number from the enum itself, so the managed and C++ values cannot
    // drift apart.
    builder.Value("Initial", static_cast<std::int64_t>(ParticleSystemInheritVelocityMode::Initial));
    builder.Value("Current", static_cast<std::int64_t>(ParticleSystemInheritVelocityMode::Current));
}

namespace
{
// The third use of the member table: in this mode it expands inside a function body and registers
// the members on the parameter, which the table expects to be called builder. Reflection thus
// lists the same members that the header declares.
void DescribeVelocityOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemVelocityOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityOverLifetimeModule.members.inc"
}
void DescribeLimitVelocityOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemLimitVelocityOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLimitVelocityOverLifetimeModule.members.inc"
}
void DescribeInheritVelocityModule(scripting::ClassBuilder<ParticleSystemInheritVelocityModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemInheritVelocityModule.members.inc"
}
// The five describe functions have the same shape and differ only in the struct and its table. A
// new module needs its own function, because its address becomes a template argument of the
// registration below.
void DescribeForceOverLifetimeModule(scripting::ClassBuilder<ParticleSystemForceOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemForceOverLifetimeModule.members.inc"
}
void DescribeExternalForcesModule(scripting::ClassBuilder<ParticleSystemExternalForcesModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemExternalForcesModule.members.inc"
}
} // namespace

// The macro defines a member of a scripting template, so it must stand outside RazezAraruz, and it
// pastes the type's name into a variable's name, so the type must be written unqualified. The
// using lines above make both possible. The record is made once, on first use or at start-up,
// after ParticleSystem's own class has been fetched as the declaring type.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemVelocityOverLifetimeModule,
                                  DescribeVelocityOverLifetimeModule, "VelocityOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemLimitVelocityOverLifetimeModule,
                                  DescribeLimitVelocityOverLifetimeModule, "LimitVelocityOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemInheritVelocityModule, DescribeInheritVelocityModule,
                                  "InheritVelocityModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemForceOverLifetimeModule, DescribeForceOverLifetimeModule,
                                  "ForceOverLifetimeModule");
// The string is the managed name and lacks the ParticleSystem prefix of the C++ struct, because
// nesting already supplies it. Marshalling errors quote this short name.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemExternalForcesModule, DescribeExternalForcesModule,
                                  "ExternalForcesModule");
