#pragma once
// The handles on a particle system's lights and trail modules. Each struct's one field is the system
// it was obtained from; every call is a static member taking that system first, one internal call
// each, so a module made without a system passes null and the native side refuses it. The
// properties over these calls come with the managed properties of the module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct ParticleSystem;

// How the texture's u coordinate runs along a trail: stretched over it or tiled by length, over the
// whole trail or per segment.
enum class ParticleSystemTrailTextureMode : std::int32_t
{
    Stretch = 0,
    Tile = 1,
    StretchPerSegment = 2,
    TilePerSegment = 3,
};

struct ParticleSystemLightsModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemLightsModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemLightsModule& module);
};

struct ParticleSystemTrailModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTrailModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemTrailModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemTrailModule& module);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTrailTextureMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemLightsModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTrailModule)
