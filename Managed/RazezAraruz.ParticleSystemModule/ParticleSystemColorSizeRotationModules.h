#pragma once
// The handles on a particle system's colour, size and rotation modules: colour over lifetime and by
// speed, size over lifetime and by speed, rotation over lifetime and by speed. Each struct's one field
// is the system it was obtained from; every call is a static member taking that system first, one
// internal call each, so a module made without a system passes null and the native side refuses it.
// The properties over these calls come with the managed properties of the module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

namespace RazezAraruz
{
struct ParticleSystem;

struct ParticleSystemColorOverLifetimeModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void GetColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
};

struct ParticleSystemColorBySpeedModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void GetColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void INTERNAL_CALL_SetRange(ParticleSystem* system, Vector2* value);
    static void INTERNAL_CALL_GetRange(ParticleSystem* system, Vector2* value);
};

struct ParticleSystemSizeOverLifetimeModule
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
    static void SetSeparateAxes(ParticleSystem* system, bool value);
    static bool GetSeparateAxes(ParticleSystem* system);
};

struct ParticleSystemSizeBySpeedModule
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
    static void SetSeparateAxes(ParticleSystem* system, bool value);
    static bool GetSeparateAxes(ParticleSystem* system);
    static void INTERNAL_CALL_SetRange(ParticleSystem* system, Vector2* value);
    static void INTERNAL_CALL_GetRange(ParticleSystem* system, Vector2* value);
};

struct ParticleSystemRotationOverLifetimeModule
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
    static void SetSeparateAxes(ParticleSystem* system, bool value);
    static bool GetSeparateAxes(ParticleSystem* system);
};

struct ParticleSystemRotationBySpeedModule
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
    static void SetSeparateAxes(ParticleSystem* system, bool value);
    static bool GetSeparateAxes(ParticleSystem* system);
    static void INTERNAL_CALL_SetRange(ParticleSystem* system, Vector2* value);
    static void INTERNAL_CALL_GetRange(ParticleSystem* system, Vector2* value);
};

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemColorOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemColorBySpeedModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSizeOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSizeBySpeedModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemRotationOverLifetimeModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemRotationBySpeedModule)
