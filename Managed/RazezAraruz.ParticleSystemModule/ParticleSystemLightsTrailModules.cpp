// The lights and trail module structs over their internal calls (see
// ParticleSystemLightsTrailModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsTrailModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_LightsSetEnabled, icall::ParticleSystem::LightsModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LightsGetEnabled, icall::ParticleSystem::LightsModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetRatio, icall::ParticleSystem::LightsModule::SetRatio,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LightsGetRatio, icall::ParticleSystem::LightsModule::GetRatio,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetUseRandomDistribution,
                        icall::ParticleSystem::LightsModule::SetUseRandomDistribution,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LightsGetUseRandomDistribution,
                        icall::ParticleSystem::LightsModule::GetUseRandomDistribution, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetLightPrefab, icall::ParticleSystem::LightsModule::SetLightPrefab,
                        void(ParticleSystem*, Light*));
SCRIPTING_INTERNAL_CALL(g_LightsGetLightPrefab, icall::ParticleSystem::LightsModule::GetLightPrefab,
                        Light*(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetUseParticleColor, icall::ParticleSystem::LightsModule::SetUseParticleColor,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LightsGetUseParticleColor, icall::ParticleSystem::LightsModule::GetUseParticleColor,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetSizeAffectsRange, icall::ParticleSystem::LightsModule::SetSizeAffectsRange,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LightsGetSizeAffectsRange, icall::ParticleSystem::LightsModule::GetSizeAffectsRange,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetAlphaAffectsIntensity,
                        icall::ParticleSystem::LightsModule::SetAlphaAffectsIntensity,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LightsGetAlphaAffectsIntensity,
                        icall::ParticleSystem::LightsModule::GetAlphaAffectsIntensity, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetRange, icall::ParticleSystem::LightsModule::SetRange,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LightsGetRange, icall::ParticleSystem::LightsModule::GetRange,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LightsSetRangeMultiplier, icall::ParticleSystem::LightsModule::SetRangeMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LightsGetRangeMultiplier, icall::ParticleSystem::LightsModule::GetRangeMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetIntensity, icall::ParticleSystem::LightsModule::SetIntensity,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LightsGetIntensity, icall::ParticleSystem::LightsModule::GetIntensity,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LightsSetIntensityMultiplier,
                        icall::ParticleSystem::LightsModule::SetIntensityMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LightsGetIntensityMultiplier,
                        icall::ParticleSystem::LightsModule::GetIntensityMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LightsSetMaxLights, icall::ParticleSystem::LightsModule::SetMaxLights,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_LightsGetMaxLights, icall::ParticleSystem::LightsModule::GetMaxLights,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetEnabled, icall::ParticleSystem::TrailModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TrailGetEnabled, icall::ParticleSystem::TrailModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetRatio, icall::ParticleSystem::TrailModule::SetRatio,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_TrailGetRatio, icall::ParticleSystem::TrailModule::GetRatio,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetLifetime, icall::ParticleSystem::TrailModule::SetLifetime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_TrailGetLifetime, icall::ParticleSystem::TrailModule::GetLifetime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_TrailSetLifetimeMultiplier,
                        icall::ParticleSystem::TrailModule::SetLifetimeMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_TrailGetLifetimeMultiplier,
                        icall::ParticleSystem::TrailModule::GetLifetimeMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetMinVertexDistance, icall::ParticleSystem::TrailModule::SetMinVertexDistance,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_TrailGetMinVertexDistance, icall::ParticleSystem::TrailModule::GetMinVertexDistance,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetTextureMode, icall::ParticleSystem::TrailModule::SetTextureMode,
                        void(ParticleSystem*, ParticleSystemTrailTextureMode));
SCRIPTING_INTERNAL_CALL(g_TrailGetTextureMode, icall::ParticleSystem::TrailModule::GetTextureMode,
                        ParticleSystemTrailTextureMode(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetWorldSpace, icall::ParticleSystem::TrailModule::SetWorldSpace,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TrailGetWorldSpace, icall::ParticleSystem::TrailModule::GetWorldSpace,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetDieWithParticles, icall::ParticleSystem::TrailModule::SetDieWithParticles,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TrailGetDieWithParticles, icall::ParticleSystem::TrailModule::GetDieWithParticles,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetSizeAffectsWidth, icall::ParticleSystem::TrailModule::SetSizeAffectsWidth,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TrailGetSizeAffectsWidth, icall::ParticleSystem::TrailModule::GetSizeAffectsWidth,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetSizeAffectsLifetime,
                        icall::ParticleSystem::TrailModule::SetSizeAffectsLifetime,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TrailGetSizeAffectsLifetime,
                        icall::ParticleSystem::TrailModule::GetSizeAffectsLifetime, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetInheritParticleColor,
                        icall::ParticleSystem::TrailModule::SetInheritParticleColor,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TrailGetInheritParticleColor,
                        icall::ParticleSystem::TrailModule::GetInheritParticleColor, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetColorOverLifetime, icall::ParticleSystem::TrailModule::SetColorOverLifetime,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_TrailGetColorOverLifetime, icall::ParticleSystem::TrailModule::GetColorOverLifetime,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_TrailSetWidthOverTrail, icall::ParticleSystem::TrailModule::SetWidthOverTrail,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_TrailGetWidthOverTrail, icall::ParticleSystem::TrailModule::GetWidthOverTrail,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_TrailSetWidthOverTrailMultiplier,
                        icall::ParticleSystem::TrailModule::SetWidthOverTrailMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_TrailGetWidthOverTrailMultiplier,
                        icall::ParticleSystem::TrailModule::GetWidthOverTrailMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TrailSetColorOverTrail, icall::ParticleSystem::TrailModule::SetColorOverTrail,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_TrailGetColorOverTrail, icall::ParticleSystem::TrailModule::GetColorOverTrail,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
} // namespace

void ParticleSystemLightsModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_LightsSetEnabled(system, value);
}
bool ParticleSystemLightsModule::GetEnabled(ParticleSystem* system)
{
    return g_LightsGetEnabled(system);
}
void ParticleSystemLightsModule::SetRatio(ParticleSystem* system, float value)
{
    g_LightsSetRatio(system, value);
}
float ParticleSystemLightsModule::GetRatio(ParticleSystem* system)
{
    return g_LightsGetRatio(system);
}
void ParticleSystemLightsModule::SetUseRandomDistribution(ParticleSystem* system, bool value)
{
    g_LightsSetUseRandomDistribution(system, value);
}
bool ParticleSystemLightsModule::GetUseRandomDistribution(ParticleSystem* system)
{
    return g_LightsGetUseRandomDistribution(system);
}
void ParticleSystemLightsModule::SetLightPrefab(ParticleSystem* system, Light* value)
{
    g_LightsSetLightPrefab(system, value);
}
Light* ParticleSystemLightsModule::GetLightPrefab(ParticleSystem* system)
{
    return g_LightsGetLightPrefab(system);
}
void ParticleSystemLightsModule::SetUseParticleColor(ParticleSystem* system, bool value)
{
    g_LightsSetUseParticleColor(system, value);
}
bool ParticleSystemLightsModule::GetUseParticleColor(ParticleSystem* system)
{
    return g_LightsGetUseParticleColor(system);
}
void ParticleSystemLightsModule::SetSizeAffectsRange(ParticleSystem* system, bool value)
{
    g_LightsSetSizeAffectsRange(system, value);
}
bool ParticleSystemLightsModule::GetSizeAffectsRange(ParticleSystem* system)
{
    return g_LightsGetSizeAffectsRange(system);
}
void ParticleSystemLightsModule::SetAlphaAffectsIntensity(ParticleSystem* system, bool value)
{
    g_LightsSetAlphaAffectsIntensity(system, value);
}
bool ParticleSystemLightsModule::GetAlphaAffectsIntensity(ParticleSystem* system)
{
    return g_LightsGetAlphaAffectsIntensity(system);
}
void ParticleSystemLightsModule::SetRange(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_LightsSetRange(system, value);
}
void ParticleSystemLightsModule::GetRange(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_LightsGetRange(system, value);
}
void ParticleSystemLightsModule::SetRangeMultiplier(ParticleSystem* system, float value)
{
    g_LightsSetRangeMultiplier(system, value);
}
float ParticleSystemLightsModule::GetRangeMultiplier(ParticleSystem* system)
{
    return g_LightsGetRangeMultiplier(system);
}
void ParticleSystemLightsModule::SetIntensity(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_LightsSetIntensity(system, value);
}
void ParticleSystemLightsModule::GetIntensity(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_LightsGetIntensity(system, value);
}
void ParticleSystemLightsModule::SetIntensityMultiplier(ParticleSystem* system, float value)
{
    g_LightsSetIntensityMultiplier(system, value);
}
float ParticleSystemLightsModule::GetIntensityMultiplier(ParticleSystem* system)
{
    return g_LightsGetIntensityMultiplier(system);
}
void ParticleSystemLightsModule::SetMaxLights(ParticleSystem* system, std::int32_t value)
{
    g_LightsSetMaxLights(system, value);
}
std::int32_t ParticleSystemLightsModule::GetMaxLights(ParticleSystem* system)
{
    return g_LightsGetMaxLights(system);
}
void ParticleSystemTrailModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_TrailSetEnabled(system, value);
}
bool ParticleSystemTrailModule::GetEnabled(ParticleSystem* system)
{
    return g_TrailGetEnabled(system);
}
void ParticleSystemTrailModule::SetRatio(ParticleSystem* system, float value)
{
    g_TrailSetRatio(system, value);
}
float ParticleSystemTrailModule::GetRatio(ParticleSystem* system)
{
    return g_TrailGetRatio(system);
}
void ParticleSystemTrailModule::SetLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_TrailSetLifetime(system, value);
}
void ParticleSystemTrailModule::GetLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_TrailGetLifetime(system, value);
}
void ParticleSystemTrailModule::SetLifetimeMultiplier(ParticleSystem* system, float value)
{
    g_TrailSetLifetimeMultiplier(system, value);
}
float ParticleSystemTrailModule::GetLifetimeMultiplier(ParticleSystem* system)
{
    return g_TrailGetLifetimeMultiplier(system);
}
void ParticleSystemTrailModule::SetMinVertexDistance(ParticleSystem* system, float value)
{
    g_TrailSetMinVertexDistance(system, value);
}
float ParticleSystemTrailModule::GetMinVertexDistance(ParticleSystem* system)
{
    return g_TrailGetMinVertexDistance(system);
}
void ParticleSystemTrailModule::SetTextureMode(ParticleSystem* system, ParticleSystemTrailTextureMode value)
{
    g_TrailSetTextureMode(system, value);
}
ParticleSystemTrailTextureMode ParticleSystemTrailModule::GetTextureMode(ParticleSystem* system)
{
    return g_TrailGetTextureMode(system);
}
void ParticleSystemTrailModule::SetWorldSpace(ParticleSystem* system, bool value)
{
    g_TrailSetWorldSpace(system, value);
}
bool ParticleSystemTrailModule::GetWorldSpace(ParticleSystem* system)
{
    return g_TrailGetWorldSpace(system);
}
void ParticleSystemTrailModule::SetDieWithParticles(ParticleSystem* system, bool value)
{
    g_TrailSetDieWithParticles(system, value);
}
bool ParticleSystemTrailModule::GetDieWithParticles(ParticleSystem* system)
{
    return g_TrailGetDieWithParticles(system);
}
void ParticleSystemTrailModule::SetSizeAffectsWidth(ParticleSystem* system, bool value)
{
    g_TrailSetSizeAffectsWidth(system, value);
}
bool ParticleSystemTrailModule::GetSizeAffectsWidth(ParticleSystem* system)
{
    return g_TrailGetSizeAffectsWidth(system);
}
void ParticleSystemTrailModule::SetSizeAffectsLifetime(ParticleSystem* system, bool value)
{
    g_TrailSetSizeAffectsLifetime(system, value);
}
bool ParticleSystemTrailModule::GetSizeAffectsLifetime(ParticleSystem* system)
{
    return g_TrailGetSizeAffectsLifetime(system);
}
void ParticleSystemTrailModule::SetInheritParticleColor(ParticleSystem* system, bool value)
{
    g_TrailSetInheritParticleColor(system, value);
}
bool ParticleSystemTrailModule::GetInheritParticleColor(ParticleSystem* system)
{
    return g_TrailGetInheritParticleColor(system);
}
void ParticleSystemTrailModule::SetColorOverLifetime(ParticleSystem* system,
                                                     ParticleSystemMinMaxGradient* value)
{
    g_TrailSetColorOverLifetime(system, value);
}
void ParticleSystemTrailModule::GetColorOverLifetime(ParticleSystem* system,
                                                     ParticleSystemMinMaxGradient* value)
{
    g_TrailGetColorOverLifetime(system, value);
}
void ParticleSystemTrailModule::SetWidthOverTrail(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_TrailSetWidthOverTrail(system, value);
}
void ParticleSystemTrailModule::GetWidthOverTrail(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_TrailGetWidthOverTrail(system, value);
}
void ParticleSystemTrailModule::SetWidthOverTrailMultiplier(ParticleSystem* system, float value)
{
    g_TrailSetWidthOverTrailMultiplier(system, value);
}
float ParticleSystemTrailModule::GetWidthOverTrailMultiplier(ParticleSystem* system)
{
    return g_TrailGetWidthOverTrailMultiplier(system);
}
void ParticleSystemTrailModule::SetColorOverTrail(ParticleSystem* system, ParticleSystemMinMaxGradient* value)
{
    g_TrailSetColorOverTrail(system, value);
}
void ParticleSystemTrailModule::GetColorOverTrail(ParticleSystem* system, ParticleSystemMinMaxGradient* value)
{
    g_TrailGetColorOverTrail(system, value);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemLightsModule;
using RazezAraruz::ParticleSystemTrailModule;
using RazezAraruz::ParticleSystemTrailTextureMode;

SCRIPTING_VALUE_TYPE(ParticleSystemTrailTextureMode, "RazezAraruz", "ParticleSystemTrailTextureMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Stretch", static_cast<std::int64_t>(ParticleSystemTrailTextureMode::Stretch));
    builder.Value("Tile", static_cast<std::int64_t>(ParticleSystemTrailTextureMode::Tile));
    builder.Value("StretchPerSegment",
                  static_cast<std::int64_t>(ParticleSystemTrailTextureMode::StretchPerSegment));
    builder.Value("TilePerSegment",
                  static_cast<std::int64_t>(ParticleSystemTrailTextureMode::TilePerSegment));
}

namespace
{
void DescribeLightsModule(scripting::ClassBuilder<ParticleSystemLightsModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetRatio);
    SCRIPTING_METHOD(GetRatio);
    SCRIPTING_METHOD(SetUseRandomDistribution);
    SCRIPTING_METHOD(GetUseRandomDistribution);
    SCRIPTING_METHOD(SetLightPrefab);
    SCRIPTING_METHOD(GetLightPrefab);
    SCRIPTING_METHOD(SetUseParticleColor);
    SCRIPTING_METHOD(GetUseParticleColor);
    SCRIPTING_METHOD(SetSizeAffectsRange);
    SCRIPTING_METHOD(GetSizeAffectsRange);
    SCRIPTING_METHOD(SetAlphaAffectsIntensity);
    SCRIPTING_METHOD(GetAlphaAffectsIntensity);
    SCRIPTING_METHOD(SetRange);
    SCRIPTING_METHOD(GetRange);
    SCRIPTING_METHOD(SetRangeMultiplier);
    SCRIPTING_METHOD(GetRangeMultiplier);
    SCRIPTING_METHOD(SetIntensity);
    SCRIPTING_METHOD(GetIntensity);
    SCRIPTING_METHOD(SetIntensityMultiplier);
    SCRIPTING_METHOD(GetIntensityMultiplier);
    SCRIPTING_METHOD(SetMaxLights);
    SCRIPTING_METHOD(GetMaxLights);
}
void DescribeTrailModule(scripting::ClassBuilder<ParticleSystemTrailModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetRatio);
    SCRIPTING_METHOD(GetRatio);
    SCRIPTING_METHOD(SetLifetime);
    SCRIPTING_METHOD(GetLifetime);
    SCRIPTING_METHOD(SetLifetimeMultiplier);
    SCRIPTING_METHOD(GetLifetimeMultiplier);
    SCRIPTING_METHOD(SetMinVertexDistance);
    SCRIPTING_METHOD(GetMinVertexDistance);
    SCRIPTING_METHOD(SetTextureMode);
    SCRIPTING_METHOD(GetTextureMode);
    SCRIPTING_METHOD(SetWorldSpace);
    SCRIPTING_METHOD(GetWorldSpace);
    SCRIPTING_METHOD(SetDieWithParticles);
    SCRIPTING_METHOD(GetDieWithParticles);
    SCRIPTING_METHOD(SetSizeAffectsWidth);
    SCRIPTING_METHOD(GetSizeAffectsWidth);
    SCRIPTING_METHOD(SetSizeAffectsLifetime);
    SCRIPTING_METHOD(GetSizeAffectsLifetime);
    SCRIPTING_METHOD(SetInheritParticleColor);
    SCRIPTING_METHOD(GetInheritParticleColor);
    SCRIPTING_METHOD(SetColorOverLifetime);
    SCRIPTING_METHOD(GetColorOverLifetime);
    SCRIPTING_METHOD(SetWidthOverTrail);
    SCRIPTING_METHOD(GetWidthOverTrail);
    SCRIPTING_METHOD(SetWidthOverTrailMultiplier);
    SCRIPTING_METHOD(GetWidthOverTrailMultiplier);
    SCRIPTING_METHOD(SetColorOverTrail);
    SCRIPTING_METHOD(GetColorOverTrail);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemLightsModule, DescribeLightsModule, "LightsModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTrailModule, DescribeTrailModule, "TrailModule");
