#pragma once
// ParticleSystem.MainModule: the handle on a particle system's main settings (duration, looping, start
// values, simulation space and speed, the particle cap). The struct's one field is the system it was
// obtained from; every call is a static member taking that system first, one internal call each, so
// a module made without a system passes null and the native side refuses it. The properties over
// these calls come with the managed properties of the module structs.
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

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
    ParticleSystem* m_ParticleSystem;

    static void SetDuration(ParticleSystem* system, float value);
    static float GetDuration(ParticleSystem* system);
    static void SetLoop(ParticleSystem* system, bool value);
    static bool GetLoop(ParticleSystem* system);
    static void SetPrewarm(ParticleSystem* system, bool value);
    static bool GetPrewarm(ParticleSystem* system);
    static void SetStartDelay(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartDelay(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartDelayMultiplier(ParticleSystem* system, float value);
    static float GetStartDelayMultiplier(ParticleSystem* system);
    static void SetSimulationSpace(ParticleSystem* system, ParticleSystemSimulationSpace value);
    static ParticleSystemSimulationSpace GetSimulationSpace(ParticleSystem* system);
    static void SetCustomSimulationSpace(ParticleSystem* system, Transform* value);
    static Transform* GetCustomSimulationSpace(ParticleSystem* system);
    static void SetSimulationSpeed(ParticleSystem* system, float value);
    static float GetSimulationSpeed(ParticleSystem* system);
    static void SetScalingMode(ParticleSystem* system, ParticleSystemScalingMode value);
    static ParticleSystemScalingMode GetScalingMode(ParticleSystem* system);
    static void SetPlayOnAwake(ParticleSystem* system, bool value);
    static bool GetPlayOnAwake(ParticleSystem* system);
    static void SetMaxParticles(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetMaxParticles(ParticleSystem* system);
    static void SetStartLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartLifetimeMultiplier(ParticleSystem* system, float value);
    static float GetStartLifetimeMultiplier(ParticleSystem* system);
    static void SetStartSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartSpeedMultiplier(ParticleSystem* system, float value);
    static float GetStartSpeedMultiplier(ParticleSystem* system);
    static void SetStartSize3D(ParticleSystem* system, bool value);
    static bool GetStartSize3D(ParticleSystem* system);
    static void SetStartSizeX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartSizeX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartSizeXMultiplier(ParticleSystem* system, float value);
    static float GetStartSizeXMultiplier(ParticleSystem* system);
    static void SetStartSizeY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartSizeY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartSizeYMultiplier(ParticleSystem* system, float value);
    static float GetStartSizeYMultiplier(ParticleSystem* system);
    static void SetStartSizeZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartSizeZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartSizeZMultiplier(ParticleSystem* system, float value);
    static float GetStartSizeZMultiplier(ParticleSystem* system);
    static void SetStartRotation3D(ParticleSystem* system, bool value);
    static bool GetStartRotation3D(ParticleSystem* system);
    static void SetStartRotationX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartRotationX(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartRotationXMultiplier(ParticleSystem* system, float value);
    static float GetStartRotationXMultiplier(ParticleSystem* system);
    static void SetStartRotationY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartRotationY(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartRotationYMultiplier(ParticleSystem* system, float value);
    static float GetStartRotationYMultiplier(ParticleSystem* system);
    static void SetStartRotationZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetStartRotationZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetStartRotationZMultiplier(ParticleSystem* system, float value);
    static float GetStartRotationZMultiplier(ParticleSystem* system);
    static void SetFlipRotation(ParticleSystem* system, float value);
    static float GetFlipRotation(ParticleSystem* system);
    static void SetStartColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void GetStartColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void SetGravityModifier(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetGravityModifier(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetGravityModifierMultiplier(ParticleSystem* system, float value);
    static float GetGravityModifierMultiplier(ParticleSystem* system);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemSimulationSpace)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemScalingMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemMainModule)
