#pragma once
// The handles on a particle system's noise, collision and trigger modules. Each struct's one field is
// the system it was obtained from; every call is a static member taking that system first, one
// internal call each, so a module made without a system passes null and the native side refuses it.
//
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

// What collides with the particles: the module's planes, or the colliders of the physics world.
enum class ParticleSystemCollisionType : std::int32_t
{
    Planes = 0,
    World = 1,
};

// Which physics world collision uses.
enum class ParticleSystemCollisionMode : std::int32_t
{
    Collision3D = 0,
    Collision2D = 1,
};

// What becomes of a particle in one of the trigger situations (inside, outside, entering, leaving).
enum class ParticleSystemOverlapAction : std::int32_t
{
    Ignore = 0,
    Kill = 1,
    Callback = 2,
};

struct ParticleSystemNoiseModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemNoiseModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemNoiseModule& module);
};

struct ParticleSystemCollisionModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemCollisionModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemCollisionModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemCollisionModule& module);
};

struct ParticleSystemTriggerModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTriggerModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemTriggerModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemTriggerModule& module);
};

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCollisionType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCollisionMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemOverlapAction)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemNoiseModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCollisionModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTriggerModule)
