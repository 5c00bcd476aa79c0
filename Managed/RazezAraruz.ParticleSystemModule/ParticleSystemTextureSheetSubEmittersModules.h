#pragma once
// The handles on a particle system's texture sheet animation and sub-emitters modules. Each struct's
// one field is the system it was obtained from; every call is a static member taking that system
// first, one internal call each, so a module made without a system passes null and the native side
// refuses it (the sub-emitter list calls refuse a missing system without a message, and a null
// sub-emitter before that).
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

// How a particle runs through the sheet's tiles: the whole grid, or one row of it.
enum class ParticleSystemAnimationType : std::int32_t
{
    FullSheet = 0,
    OneRow = 1,
};

struct ParticleSystemTextureSheetAnimationModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetAnimationModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemTextureSheetAnimationModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemTextureSheetAnimationModule& module);
};

struct ParticleSystemSubEmittersModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSubEmittersModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemSubEmittersModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemSubEmittersModule& module);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemAnimationType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTextureSheetAnimationModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSubEmittersModule)
