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
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetRatio(ParticleSystem* system, float value);
    static float GetRatio(ParticleSystem* system);
    static void SetUseRandomDistribution(ParticleSystem* system, bool value);
    static bool GetUseRandomDistribution(ParticleSystem* system);
    static void SetLightPrefab(ParticleSystem* system, Light* value);
    static Light* GetLightPrefab(ParticleSystem* system);
    static void SetUseParticleColor(ParticleSystem* system, bool value);
    static bool GetUseParticleColor(ParticleSystem* system);
    static void SetSizeAffectsRange(ParticleSystem* system, bool value);
    static bool GetSizeAffectsRange(ParticleSystem* system);
    static void SetAlphaAffectsIntensity(ParticleSystem* system, bool value);
    static bool GetAlphaAffectsIntensity(ParticleSystem* system);
    static void SetRange(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetRange(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetRangeMultiplier(ParticleSystem* system, float value);
    static float GetRangeMultiplier(ParticleSystem* system);
    static void SetIntensity(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetIntensity(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetIntensityMultiplier(ParticleSystem* system, float value);
    static float GetIntensityMultiplier(ParticleSystem* system);
    static void SetMaxLights(ParticleSystem* system, std::int32_t value);
    static std::int32_t GetMaxLights(ParticleSystem* system);
};

struct ParticleSystemTrailModule
{
    ParticleSystem* m_ParticleSystem;

    static void SetEnabled(ParticleSystem* system, bool value);
    static bool GetEnabled(ParticleSystem* system);
    static void SetRatio(ParticleSystem* system, float value);
    static float GetRatio(ParticleSystem* system);
    static void SetLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetLifetimeMultiplier(ParticleSystem* system, float value);
    static float GetLifetimeMultiplier(ParticleSystem* system);
    static void SetMinVertexDistance(ParticleSystem* system, float value);
    static float GetMinVertexDistance(ParticleSystem* system);
    static void SetTextureMode(ParticleSystem* system, ParticleSystemTrailTextureMode value);
    static ParticleSystemTrailTextureMode GetTextureMode(ParticleSystem* system);
    static void SetWorldSpace(ParticleSystem* system, bool value);
    static bool GetWorldSpace(ParticleSystem* system);
    static void SetDieWithParticles(ParticleSystem* system, bool value);
    static bool GetDieWithParticles(ParticleSystem* system);
    static void SetSizeAffectsWidth(ParticleSystem* system, bool value);
    static bool GetSizeAffectsWidth(ParticleSystem* system);
    static void SetSizeAffectsLifetime(ParticleSystem* system, bool value);
    static bool GetSizeAffectsLifetime(ParticleSystem* system);
    static void SetInheritParticleColor(ParticleSystem* system, bool value);
    static bool GetInheritParticleColor(ParticleSystem* system);
    static void SetColorOverLifetime(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void GetColorOverLifetime(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void SetWidthOverTrail(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void GetWidthOverTrail(ParticleSystem* system, ParticleSystemMinMaxCurve* value);
    static void SetWidthOverTrailMultiplier(ParticleSystem* system, float value);
    static float GetWidthOverTrailMultiplier(ParticleSystem* system);
    static void SetColorOverTrail(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
    static void GetColorOverTrail(ParticleSystem* system, ParticleSystemMinMaxGradient* value);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTrailTextureMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemLightsModule)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemTrailModule)
