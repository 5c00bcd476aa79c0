#pragma once
// The handles on a particle system's velocity and force modules: velocity over lifetime, limit
// velocity over lifetime, inherit velocity, force over lifetime and external forces. Each struct's
// one field is the system it was obtained from; every call is a static member taking that system
// first, one internal call each, so a module made without a system passes null and the native side
// refuses it. The properties over these calls come with the managed properties of the module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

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
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetXMultiplier(ParticleSystem* system, float value);
    static float GetXMultiplier(ParticleSystem* system);
    static void SetYMultiplier(ParticleSystem* system, float value);
    static float GetYMultiplier(ParticleSystem* system);
    static void SetZMultiplier(ParticleSystem* system, float value);
    static float GetZMultiplier(ParticleSystem* system);
    static void SetWorldSpace(ParticleSystem* system, bool value);
    static bool GetWorldSpace(ParticleSystem* system);
};

struct ParticleSystemLimitVelocityOverLifetimeModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetXMultiplier(ParticleSystem* system, float value);
    static float GetXMultiplier(ParticleSystem* system);
    static void SetYMultiplier(ParticleSystem* system, float value);
    static float GetYMultiplier(ParticleSystem* system);
    static void SetZMultiplier(ParticleSystem* system, float value);
    static float GetZMultiplier(ParticleSystem* system);
    static void SetMagnitude(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetMagnitude(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetMagnitudeMultiplier(ParticleSystem* system, float value);
    static float GetMagnitudeMultiplier(ParticleSystem* system);
    static void SetDampen(ParticleSystem* system, float value);
    static float GetDampen(ParticleSystem* system);
    static void SetSeparateAxes(ParticleSystem* system, bool value);
    static bool GetSeparateAxes(ParticleSystem* system);
    static void SetWorldSpace(ParticleSystem* system, bool value);
    static bool GetWorldSpace(ParticleSystem* system);
};

struct ParticleSystemInheritVelocityModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetMode(ParticleSystem* system, ParticleSystemInheritVelocityMode value);
    static ParticleSystemInheritVelocityMode GetMode(ParticleSystem* system);
    static void SetCurve(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetCurve(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetCurveMultiplier(ParticleSystem* system, float value);
    static float GetCurveMultiplier(ParticleSystem* system);
};

struct ParticleSystemForceOverLifetimeModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetXMultiplier(ParticleSystem* system, float value);
    static float GetXMultiplier(ParticleSystem* system);
    static void SetYMultiplier(ParticleSystem* system, float value);
    static float GetYMultiplier(ParticleSystem* system);
    static void SetZMultiplier(ParticleSystem* system, float value);
    static float GetZMultiplier(ParticleSystem* system);
    static void SetWorldSpace(ParticleSystem* system, bool value);
    static bool GetWorldSpace(ParticleSystem* system);
    static void SetRandomized(ParticleSystem* system, bool value);
    static bool GetRandomized(ParticleSystem* system);
};

struct ParticleSystemExternalForcesModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetMultiplier(ParticleSystem* system, float value);
    static float GetMultiplier(ParticleSystem* system);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemInheritVelocityMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemVelocityOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemInheritVelocityModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemForceOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemExternalForcesModule)
