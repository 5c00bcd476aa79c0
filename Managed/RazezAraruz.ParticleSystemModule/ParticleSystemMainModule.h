#pragma once
// ParticleSystem.MainModule: the handle on a particle system's main settings (duration, looping, start
// values, simulation space and speed, the particle cap). The struct's one field is the system it was
// obtained from; every call is a static member taking that system first, one internal call each, so
// a module made without a system passes null and the native side refuses it.
// Each property forwards m_ParticleSystem and the value to its two calls unchanged (stems and second
// names as the tables give them; a curve or colour read starts from a zero value and a write passes a
// copy), adding no check: the native side clamps, and refuses a missing system.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct ParticleSystem;

enum class ParticleSystemSimulationSpace : std::int32_t
{
    Local = 0,
    World = 1,
    Custom = 2,
};

enum class ParticleSystemScalingMode : std::int32_t
{
    Hierarchy = 0,
    Local = 1,
    Shape = 2,
};

struct ParticleSystemMainModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemMainModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemMainModule& module);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSimulationSpace)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemScalingMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemMainModule)
