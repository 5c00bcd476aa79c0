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
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemVelocityOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityOverLifetimeModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemLimitVelocityOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLimitVelocityOverLifetimeModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemInheritVelocityModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemInheritVelocityModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemForceOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemForceOverLifetimeModule.members.inc"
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
using RazezAraruz::ParticleSystemVelocityOverLifetimeModule;

SCRIPTING_VALUE_TYPE(ParticleSystemInheritVelocityMode, "RazezAraruz", "ParticleSystemInheritVelocityMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Initial", static_cast<std::int64_t>(ParticleSystemInheritVelocityMode::Initial));
    builder.Value("Current", static_cast<std::int64_t>(ParticleSystemInheritVelocityMode::Current));
}

namespace
{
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

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemVelocityOverLifetimeModule,
                                  DescribeVelocityOverLifetimeModule, "VelocityOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemLimitVelocityOverLifetimeModule,
                                  DescribeLimitVelocityOverLifetimeModule, "LimitVelocityOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemInheritVelocityModule, DescribeInheritVelocityModule,
                                  "InheritVelocityModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemForceOverLifetimeModule, DescribeForceOverLifetimeModule,
                                  "ForceOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemExternalForcesModule, DescribeExternalForcesModule,
                                  "ExternalForcesModule");
