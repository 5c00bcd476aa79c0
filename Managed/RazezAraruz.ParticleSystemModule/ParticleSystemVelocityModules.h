#pragma once
// The handles on a particle system's velocity and force modules: velocity over lifetime, limit
// velocity over lifetime, inherit velocity, force over lifetime and external forces. Each struct's
// one field is the system it was obtained from; every call is a static member taking that system
// first, one internal call each, so a module made without a system passes null and the native side
// refuses it.
// Each property forwards m_ParticleSystem and the value to its two calls unchanged (stems and second
// names as the tables give them; a curve or colour read starts from a zero value and a write passes a
// copy), adding no check: the native side clamps, and refuses a missing system.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct ParticleSystem;

// Which velocity of the emitter a new particle takes on: the one at its birth, or the current one
// throughout its life.
enum class ParticleSystemInheritVelocityMode : std::int32_t
{
    Initial = 0,
    Current = 1,
};

struct ParticleSystemVelocityOverLifetimeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityOverLifetimeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemVelocityOverLifetimeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemVelocityOverLifetimeModule& module);
};

struct ParticleSystemLimitVelocityOverLifetimeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLimitVelocityOverLifetimeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemLimitVelocityOverLifetimeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemLimitVelocityOverLifetimeModule& module);
};

struct ParticleSystemInheritVelocityModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemInheritVelocityModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemInheritVelocityModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemInheritVelocityModule& module);
};

struct ParticleSystemForceOverLifetimeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemForceOverLifetimeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemForceOverLifetimeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemForceOverLifetimeModule& module);
};

struct ParticleSystemExternalForcesModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemExternalForcesModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemExternalForcesModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemExternalForcesModule& module);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemInheritVelocityMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemVelocityOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemInheritVelocityModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemForceOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemExternalForcesModule)
