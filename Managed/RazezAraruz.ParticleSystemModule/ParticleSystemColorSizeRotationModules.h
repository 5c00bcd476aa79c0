#pragma once
// The handles on a particle system's colour, size and rotation modules: colour over lifetime and by
// speed, size over lifetime and by speed, rotation over lifetime and by speed. Each struct's one field
// is the system it was obtained from; every call is a static member taking that system first, one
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

struct ParticleSystemColorOverLifetimeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorOverLifetimeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemColorOverLifetimeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemColorOverLifetimeModule& module);
};

struct ParticleSystemColorBySpeedModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorBySpeedModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemColorBySpeedModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemColorBySpeedModule& module);
};

struct ParticleSystemSizeOverLifetimeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeOverLifetimeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemSizeOverLifetimeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemSizeOverLifetimeModule& module);
};

struct ParticleSystemSizeBySpeedModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeBySpeedModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemSizeBySpeedModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemSizeBySpeedModule& module);
};

struct ParticleSystemRotationOverLifetimeModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationOverLifetimeModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemRotationOverLifetimeModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemRotationOverLifetimeModule& module);
};

struct ParticleSystemRotationBySpeedModule
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationBySpeedModule.members.inc"
    // No plain native form either way: MarshalDirectiveException naming m_ParticleSystem.
    static void ConvertToNative(const ParticleSystemRotationBySpeedModule& module, void* native);
    static void ConvertFromNative(const void* native, ParticleSystemRotationBySpeedModule& module);
};

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemColorOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemColorBySpeedModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSizeOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSizeBySpeedModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemRotationOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemRotationBySpeedModule)
