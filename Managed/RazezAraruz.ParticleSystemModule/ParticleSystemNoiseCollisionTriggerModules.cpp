// The noise, collision and trigger module structs over their internal calls (see
// ParticleSystemNoiseCollisionTriggerModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseCollisionTriggerModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_NoiseSetEnabled, icall::ParticleSystem::NoiseModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_NoiseGetEnabled, icall::ParticleSystem::NoiseModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetSeparateAxes, icall::ParticleSystem::NoiseModule::SetSeparateAxes,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_NoiseGetSeparateAxes, icall::ParticleSystem::NoiseModule::GetSeparateAxes,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetStrengthX, icall::ParticleSystem::NoiseModule::SetStrengthX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetStrengthX, icall::ParticleSystem::NoiseModule::GetStrengthX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetStrengthY, icall::ParticleSystem::NoiseModule::SetStrengthY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetStrengthY, icall::ParticleSystem::NoiseModule::GetStrengthY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetStrengthZ, icall::ParticleSystem::NoiseModule::SetStrengthZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetStrengthZ, icall::ParticleSystem::NoiseModule::GetStrengthZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetStrengthXMultiplier,
                        icall::ParticleSystem::NoiseModule::SetStrengthXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetStrengthXMultiplier,
                        icall::ParticleSystem::NoiseModule::GetStrengthXMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetStrengthYMultiplier,
                        icall::ParticleSystem::NoiseModule::SetStrengthYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetStrengthYMultiplier,
                        icall::ParticleSystem::NoiseModule::GetStrengthYMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetStrengthZMultiplier,
                        icall::ParticleSystem::NoiseModule::SetStrengthZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetStrengthZMultiplier,
                        icall::ParticleSystem::NoiseModule::GetStrengthZMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetFrequency, icall::ParticleSystem::NoiseModule::SetFrequency,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetFrequency, icall::ParticleSystem::NoiseModule::GetFrequency,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetDamping, icall::ParticleSystem::NoiseModule::SetDamping,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_NoiseGetDamping, icall::ParticleSystem::NoiseModule::GetDamping,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetOctaveCount, icall::ParticleSystem::NoiseModule::SetOctaveCount,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_NoiseGetOctaveCount, icall::ParticleSystem::NoiseModule::GetOctaveCount,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetOctaveMultiplier, icall::ParticleSystem::NoiseModule::SetOctaveMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetOctaveMultiplier, icall::ParticleSystem::NoiseModule::GetOctaveMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetOctaveScale, icall::ParticleSystem::NoiseModule::SetOctaveScale,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetOctaveScale, icall::ParticleSystem::NoiseModule::GetOctaveScale,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetQuality, icall::ParticleSystem::NoiseModule::SetQuality,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_NoiseGetQuality, icall::ParticleSystem::NoiseModule::GetQuality,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetScrollSpeed, icall::ParticleSystem::NoiseModule::SetScrollSpeed,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetScrollSpeed, icall::ParticleSystem::NoiseModule::GetScrollSpeed,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetScrollSpeedMultiplier,
                        icall::ParticleSystem::NoiseModule::SetScrollSpeedMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetScrollSpeedMultiplier,
                        icall::ParticleSystem::NoiseModule::GetScrollSpeedMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapEnabled, icall::ParticleSystem::NoiseModule::SetRemapEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapEnabled, icall::ParticleSystem::NoiseModule::GetRemapEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapX, icall::ParticleSystem::NoiseModule::SetRemapX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapX, icall::ParticleSystem::NoiseModule::GetRemapX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapY, icall::ParticleSystem::NoiseModule::SetRemapY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapY, icall::ParticleSystem::NoiseModule::GetRemapY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapZ, icall::ParticleSystem::NoiseModule::SetRemapZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapZ, icall::ParticleSystem::NoiseModule::GetRemapZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapXMultiplier, icall::ParticleSystem::NoiseModule::SetRemapXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapXMultiplier, icall::ParticleSystem::NoiseModule::GetRemapXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapYMultiplier, icall::ParticleSystem::NoiseModule::SetRemapYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapYMultiplier, icall::ParticleSystem::NoiseModule::GetRemapYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_NoiseSetRemapZMultiplier, icall::ParticleSystem::NoiseModule::SetRemapZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_NoiseGetRemapZMultiplier, icall::ParticleSystem::NoiseModule::GetRemapZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetEnabled, icall::ParticleSystem::CollisionModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_CollisionGetEnabled, icall::ParticleSystem::CollisionModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetType, icall::ParticleSystem::CollisionModule::SetType,
                        void(ParticleSystem*, ParticleSystemCollisionType));
SCRIPTING_INTERNAL_CALL(g_CollisionGetType, icall::ParticleSystem::CollisionModule::GetType,
                        ParticleSystemCollisionType(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetMode, icall::ParticleSystem::CollisionModule::SetMode,
                        void(ParticleSystem*, ParticleSystemCollisionMode));
SCRIPTING_INTERNAL_CALL(g_CollisionGetMode, icall::ParticleSystem::CollisionModule::GetMode,
                        ParticleSystemCollisionMode(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetDampen, icall::ParticleSystem::CollisionModule::SetDampen,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_CollisionGetDampen, icall::ParticleSystem::CollisionModule::GetDampen,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetDampenMultiplier,
                        icall::ParticleSystem::CollisionModule::SetDampenMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetDampenMultiplier,
                        icall::ParticleSystem::CollisionModule::GetDampenMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetBounce, icall::ParticleSystem::CollisionModule::SetBounce,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_CollisionGetBounce, icall::ParticleSystem::CollisionModule::GetBounce,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetBounceMultiplier,
                        icall::ParticleSystem::CollisionModule::SetBounceMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetBounceMultiplier,
                        icall::ParticleSystem::CollisionModule::GetBounceMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetLifetimeLoss, icall::ParticleSystem::CollisionModule::SetLifetimeLoss,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_CollisionGetLifetimeLoss, icall::ParticleSystem::CollisionModule::GetLifetimeLoss,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetLifetimeLossMultiplier,
                        icall::ParticleSystem::CollisionModule::SetLifetimeLossMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetLifetimeLossMultiplier,
                        icall::ParticleSystem::CollisionModule::GetLifetimeLossMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetMinKillSpeed, icall::ParticleSystem::CollisionModule::SetMinKillSpeed,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetMinKillSpeed, icall::ParticleSystem::CollisionModule::GetMinKillSpeed,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetMaxKillSpeed, icall::ParticleSystem::CollisionModule::SetMaxKillSpeed,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetMaxKillSpeed, icall::ParticleSystem::CollisionModule::GetMaxKillSpeed,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetCollidesWith, icall::ParticleSystem::CollisionModule::SetCollidesWith,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_CollisionGetCollidesWith, icall::ParticleSystem::CollisionModule::GetCollidesWith,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetEnableDynamicColliders,
                        icall::ParticleSystem::CollisionModule::SetEnableDynamicColliders,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_CollisionGetEnableDynamicColliders,
                        icall::ParticleSystem::CollisionModule::GetEnableDynamicColliders,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetMaxCollisionShapes,
                        icall::ParticleSystem::CollisionModule::SetMaxCollisionShapes,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_CollisionGetMaxCollisionShapes,
                        icall::ParticleSystem::CollisionModule::GetMaxCollisionShapes,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetQuality, icall::ParticleSystem::CollisionModule::SetQuality,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_CollisionGetQuality, icall::ParticleSystem::CollisionModule::GetQuality,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetVoxelSize, icall::ParticleSystem::CollisionModule::SetVoxelSize,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetVoxelSize, icall::ParticleSystem::CollisionModule::GetVoxelSize,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetRadiusScale, icall::ParticleSystem::CollisionModule::SetRadiusScale,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_CollisionGetRadiusScale, icall::ParticleSystem::CollisionModule::GetRadiusScale,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_CollisionSetUsesCollisionMessages,
                        icall::ParticleSystem::CollisionModule::SetUsesCollisionMessages,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_CollisionGetUsesCollisionMessages,
                        icall::ParticleSystem::CollisionModule::GetUsesCollisionMessages,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TriggerSetEnabled, icall::ParticleSystem::TriggerModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_TriggerGetEnabled, icall::ParticleSystem::TriggerModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TriggerSetInside, icall::ParticleSystem::TriggerModule::SetInside,
                        void(ParticleSystem*, ParticleSystemOverlapAction));
SCRIPTING_INTERNAL_CALL(g_TriggerGetInside, icall::ParticleSystem::TriggerModule::GetInside,
                        ParticleSystemOverlapAction(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TriggerSetOutside, icall::ParticleSystem::TriggerModule::SetOutside,
                        void(ParticleSystem*, ParticleSystemOverlapAction));
SCRIPTING_INTERNAL_CALL(g_TriggerGetOutside, icall::ParticleSystem::TriggerModule::GetOutside,
                        ParticleSystemOverlapAction(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TriggerSetEnter, icall::ParticleSystem::TriggerModule::SetEnter,
                        void(ParticleSystem*, ParticleSystemOverlapAction));
SCRIPTING_INTERNAL_CALL(g_TriggerGetEnter, icall::ParticleSystem::TriggerModule::GetEnter,
                        ParticleSystemOverlapAction(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TriggerSetExit, icall::ParticleSystem::TriggerModule::SetExit,
                        void(ParticleSystem*, ParticleSystemOverlapAction));
SCRIPTING_INTERNAL_CALL(g_TriggerGetExit, icall::ParticleSystem::TriggerModule::GetExit,
                        ParticleSystemOverlapAction(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_TriggerSetRadiusScale, icall::ParticleSystem::TriggerModule::SetRadiusScale,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_TriggerGetRadiusScale, icall::ParticleSystem::TriggerModule::GetRadiusScale,
                        float(ParticleSystem*));
} // namespace

void ParticleSystemNoiseModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_NoiseSetEnabled(system, value);
}
bool ParticleSystemNoiseModule::GetEnabled(ParticleSystem* system)
{
    return g_NoiseGetEnabled(system);
}
void ParticleSystemNoiseModule::SetSeparateAxes(ParticleSystem* system, bool value)
{
    g_NoiseSetSeparateAxes(system, value);
}
bool ParticleSystemNoiseModule::GetSeparateAxes(ParticleSystem* system)
{
    return g_NoiseGetSeparateAxes(system);
}
void ParticleSystemNoiseModule::SetStrengthX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetStrengthX(system, value);
}
void ParticleSystemNoiseModule::GetStrengthX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetStrengthX(system, value);
}
void ParticleSystemNoiseModule::SetStrengthY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetStrengthY(system, value);
}
void ParticleSystemNoiseModule::GetStrengthY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetStrengthY(system, value);
}
void ParticleSystemNoiseModule::SetStrengthZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetStrengthZ(system, value);
}
void ParticleSystemNoiseModule::GetStrengthZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetStrengthZ(system, value);
}
void ParticleSystemNoiseModule::SetStrengthXMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetStrengthXMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetStrengthXMultiplier(ParticleSystem* system)
{
    return g_NoiseGetStrengthXMultiplier(system);
}
void ParticleSystemNoiseModule::SetStrengthYMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetStrengthYMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetStrengthYMultiplier(ParticleSystem* system)
{
    return g_NoiseGetStrengthYMultiplier(system);
}
void ParticleSystemNoiseModule::SetStrengthZMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetStrengthZMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetStrengthZMultiplier(ParticleSystem* system)
{
    return g_NoiseGetStrengthZMultiplier(system);
}
void ParticleSystemNoiseModule::SetFrequency(ParticleSystem* system, float value)
{
    g_NoiseSetFrequency(system, value);
}
float ParticleSystemNoiseModule::GetFrequency(ParticleSystem* system)
{
    return g_NoiseGetFrequency(system);
}
void ParticleSystemNoiseModule::SetDamping(ParticleSystem* system, bool value)
{
    g_NoiseSetDamping(system, value);
}
bool ParticleSystemNoiseModule::GetDamping(ParticleSystem* system)
{
    return g_NoiseGetDamping(system);
}
void ParticleSystemNoiseModule::SetOctaveCount(ParticleSystem* system, std::int32_t value)
{
    g_NoiseSetOctaveCount(system, value);
}
std::int32_t ParticleSystemNoiseModule::GetOctaveCount(ParticleSystem* system)
{
    return g_NoiseGetOctaveCount(system);
}
void ParticleSystemNoiseModule::SetOctaveMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetOctaveMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetOctaveMultiplier(ParticleSystem* system)
{
    return g_NoiseGetOctaveMultiplier(system);
}
void ParticleSystemNoiseModule::SetOctaveScale(ParticleSystem* system, float value)
{
    g_NoiseSetOctaveScale(system, value);
}
float ParticleSystemNoiseModule::GetOctaveScale(ParticleSystem* system)
{
    return g_NoiseGetOctaveScale(system);
}
void ParticleSystemNoiseModule::SetQuality(ParticleSystem* system, std::int32_t value)
{
    g_NoiseSetQuality(system, value);
}
std::int32_t ParticleSystemNoiseModule::GetQuality(ParticleSystem* system)
{
    return g_NoiseGetQuality(system);
}
void ParticleSystemNoiseModule::SetScrollSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetScrollSpeed(system, value);
}
void ParticleSystemNoiseModule::GetScrollSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetScrollSpeed(system, value);
}
void ParticleSystemNoiseModule::SetScrollSpeedMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetScrollSpeedMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetScrollSpeedMultiplier(ParticleSystem* system)
{
    return g_NoiseGetScrollSpeedMultiplier(system);
}
void ParticleSystemNoiseModule::SetRemapEnabled(ParticleSystem* system, bool value)
{
    g_NoiseSetRemapEnabled(system, value);
}
bool ParticleSystemNoiseModule::GetRemapEnabled(ParticleSystem* system)
{
    return g_NoiseGetRemapEnabled(system);
}
void ParticleSystemNoiseModule::SetRemapX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetRemapX(system, value);
}
void ParticleSystemNoiseModule::GetRemapX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetRemapX(system, value);
}
void ParticleSystemNoiseModule::SetRemapY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetRemapY(system, value);
}
void ParticleSystemNoiseModule::GetRemapY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetRemapY(system, value);
}
void ParticleSystemNoiseModule::SetRemapZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseSetRemapZ(system, value);
}
void ParticleSystemNoiseModule::GetRemapZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_NoiseGetRemapZ(system, value);
}
void ParticleSystemNoiseModule::SetRemapXMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetRemapXMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetRemapXMultiplier(ParticleSystem* system)
{
    return g_NoiseGetRemapXMultiplier(system);
}
void ParticleSystemNoiseModule::SetRemapYMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetRemapYMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetRemapYMultiplier(ParticleSystem* system)
{
    return g_NoiseGetRemapYMultiplier(system);
}
void ParticleSystemNoiseModule::SetRemapZMultiplier(ParticleSystem* system, float value)
{
    g_NoiseSetRemapZMultiplier(system, value);
}
float ParticleSystemNoiseModule::GetRemapZMultiplier(ParticleSystem* system)
{
    return g_NoiseGetRemapZMultiplier(system);
}
void ParticleSystemCollisionModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_CollisionSetEnabled(system, value);
}
bool ParticleSystemCollisionModule::GetEnabled(ParticleSystem* system)
{
    return g_CollisionGetEnabled(system);
}
void ParticleSystemCollisionModule::SetType(ParticleSystem* system, ParticleSystemCollisionType value)
{
    g_CollisionSetType(system, value);
}
ParticleSystemCollisionType ParticleSystemCollisionModule::GetType(ParticleSystem* system)
{
    return g_CollisionGetType(system);
}
void ParticleSystemCollisionModule::SetMode(ParticleSystem* system, ParticleSystemCollisionMode value)
{
    g_CollisionSetMode(system, value);
}
ParticleSystemCollisionMode ParticleSystemCollisionModule::GetMode(ParticleSystem* system)
{
    return g_CollisionGetMode(system);
}
void ParticleSystemCollisionModule::SetDampen(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_CollisionSetDampen(system, value);
}
void ParticleSystemCollisionModule::GetDampen(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_CollisionGetDampen(system, value);
}
void ParticleSystemCollisionModule::SetDampenMultiplier(ParticleSystem* system, float value)
{
    g_CollisionSetDampenMultiplier(system, value);
}
float ParticleSystemCollisionModule::GetDampenMultiplier(ParticleSystem* system)
{
    return g_CollisionGetDampenMultiplier(system);
}
void ParticleSystemCollisionModule::SetBounce(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_CollisionSetBounce(system, value);
}
void ParticleSystemCollisionModule::GetBounce(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_CollisionGetBounce(system, value);
}
void ParticleSystemCollisionModule::SetBounceMultiplier(ParticleSystem* system, float value)
{
    g_CollisionSetBounceMultiplier(system, value);
}
float ParticleSystemCollisionModule::GetBounceMultiplier(ParticleSystem* system)
{
    return g_CollisionGetBounceMultiplier(system);
}
void ParticleSystemCollisionModule::SetLifetimeLoss(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_CollisionSetLifetimeLoss(system, value);
}
void ParticleSystemCollisionModule::GetLifetimeLoss(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_CollisionGetLifetimeLoss(system, value);
}
void ParticleSystemCollisionModule::SetLifetimeLossMultiplier(ParticleSystem* system, float value)
{
    g_CollisionSetLifetimeLossMultiplier(system, value);
}
float ParticleSystemCollisionModule::GetLifetimeLossMultiplier(ParticleSystem* system)
{
    return g_CollisionGetLifetimeLossMultiplier(system);
}
void ParticleSystemCollisionModule::SetMinKillSpeed(ParticleSystem* system, float value)
{
    g_CollisionSetMinKillSpeed(system, value);
}
float ParticleSystemCollisionModule::GetMinKillSpeed(ParticleSystem* system)
{
    return g_CollisionGetMinKillSpeed(system);
}
void ParticleSystemCollisionModule::SetMaxKillSpeed(ParticleSystem* system, float value)
{
    g_CollisionSetMaxKillSpeed(system, value);
}
float ParticleSystemCollisionModule::GetMaxKillSpeed(ParticleSystem* system)
{
    return g_CollisionGetMaxKillSpeed(system);
}
void ParticleSystemCollisionModule::SetCollidesWith(ParticleSystem* system, std::int32_t value)
{
    g_CollisionSetCollidesWith(system, value);
}
std::int32_t ParticleSystemCollisionModule::GetCollidesWith(ParticleSystem* system)
{
    return g_CollisionGetCollidesWith(system);
}
void ParticleSystemCollisionModule::SetEnableDynamicColliders(ParticleSystem* system, bool value)
{
    g_CollisionSetEnableDynamicColliders(system, value);
}
bool ParticleSystemCollisionModule::GetEnableDynamicColliders(ParticleSystem* system)
{
    return g_CollisionGetEnableDynamicColliders(system);
}
void ParticleSystemCollisionModule::SetMaxCollisionShapes(ParticleSystem* system, std::int32_t value)
{
    g_CollisionSetMaxCollisionShapes(system, value);
}
std::int32_t ParticleSystemCollisionModule::GetMaxCollisionShapes(ParticleSystem* system)
{
    return g_CollisionGetMaxCollisionShapes(system);
}
void ParticleSystemCollisionModule::SetQuality(ParticleSystem* system, std::int32_t value)
{
    g_CollisionSetQuality(system, value);
}
std::int32_t ParticleSystemCollisionModule::GetQuality(ParticleSystem* system)
{
    return g_CollisionGetQuality(system);
}
void ParticleSystemCollisionModule::SetVoxelSize(ParticleSystem* system, float value)
{
    g_CollisionSetVoxelSize(system, value);
}
float ParticleSystemCollisionModule::GetVoxelSize(ParticleSystem* system)
{
    return g_CollisionGetVoxelSize(system);
}
void ParticleSystemCollisionModule::SetRadiusScale(ParticleSystem* system, float value)
{
    g_CollisionSetRadiusScale(system, value);
}
float ParticleSystemCollisionModule::GetRadiusScale(ParticleSystem* system)
{
    return g_CollisionGetRadiusScale(system);
}
void ParticleSystemCollisionModule::SetUsesCollisionMessages(ParticleSystem* system, bool value)
{
    g_CollisionSetUsesCollisionMessages(system, value);
}
bool ParticleSystemCollisionModule::GetUsesCollisionMessages(ParticleSystem* system)
{
    return g_CollisionGetUsesCollisionMessages(system);
}
void ParticleSystemTriggerModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_TriggerSetEnabled(system, value);
}
bool ParticleSystemTriggerModule::GetEnabled(ParticleSystem* system)
{
    return g_TriggerGetEnabled(system);
}
void ParticleSystemTriggerModule::SetInside(ParticleSystem* system, ParticleSystemOverlapAction value)
{
    g_TriggerSetInside(system, value);
}
ParticleSystemOverlapAction ParticleSystemTriggerModule::GetInside(ParticleSystem* system)
{
    return g_TriggerGetInside(system);
}
void ParticleSystemTriggerModule::SetOutside(ParticleSystem* system, ParticleSystemOverlapAction value)
{
    g_TriggerSetOutside(system, value);
}
ParticleSystemOverlapAction ParticleSystemTriggerModule::GetOutside(ParticleSystem* system)
{
    return g_TriggerGetOutside(system);
}
void ParticleSystemTriggerModule::SetEnter(ParticleSystem* system, ParticleSystemOverlapAction value)
{
    g_TriggerSetEnter(system, value);
}
ParticleSystemOverlapAction ParticleSystemTriggerModule::GetEnter(ParticleSystem* system)
{
    return g_TriggerGetEnter(system);
}
void ParticleSystemTriggerModule::SetExit(ParticleSystem* system, ParticleSystemOverlapAction value)
{
    g_TriggerSetExit(system, value);
}
ParticleSystemOverlapAction ParticleSystemTriggerModule::GetExit(ParticleSystem* system)
{
    return g_TriggerGetExit(system);
}
void ParticleSystemTriggerModule::SetRadiusScale(ParticleSystem* system, float value)
{
    g_TriggerSetRadiusScale(system, value);
}
float ParticleSystemTriggerModule::GetRadiusScale(ParticleSystem* system)
{
    return g_TriggerGetRadiusScale(system);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemCollisionMode;
using RazezAraruz::ParticleSystemCollisionModule;
using RazezAraruz::ParticleSystemCollisionType;
using RazezAraruz::ParticleSystemNoiseModule;
using RazezAraruz::ParticleSystemOverlapAction;
using RazezAraruz::ParticleSystemTriggerModule;

SCRIPTING_VALUE_TYPE(ParticleSystemCollisionType, "RazezAraruz", "ParticleSystemCollisionType",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Planes", static_cast<std::int64_t>(ParticleSystemCollisionType::Planes));
    builder.Value("World", static_cast<std::int64_t>(ParticleSystemCollisionType::World));
}

SCRIPTING_VALUE_TYPE(ParticleSystemCollisionMode, "RazezAraruz", "ParticleSystemCollisionMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Collision3D", static_cast<std::int64_t>(ParticleSystemCollisionMode::Collision3D));
    builder.Value("Collision2D", static_cast<std::int64_t>(ParticleSystemCollisionMode::Collision2D));
}

SCRIPTING_VALUE_TYPE(ParticleSystemOverlapAction, "RazezAraruz", "ParticleSystemOverlapAction",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Ignore", static_cast<std::int64_t>(ParticleSystemOverlapAction::Ignore));
    builder.Value("Kill", static_cast<std::int64_t>(ParticleSystemOverlapAction::Kill));
    builder.Value("Callback", static_cast<std::int64_t>(ParticleSystemOverlapAction::Callback));
}

namespace
{
void DescribeNoiseModule(scripting::ClassBuilder<ParticleSystemNoiseModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetSeparateAxes);
    SCRIPTING_METHOD(GetSeparateAxes);
    SCRIPTING_METHOD(SetStrengthX);
    SCRIPTING_METHOD(GetStrengthX);
    SCRIPTING_METHOD(SetStrengthY);
    SCRIPTING_METHOD(GetStrengthY);
    SCRIPTING_METHOD(SetStrengthZ);
    SCRIPTING_METHOD(GetStrengthZ);
    SCRIPTING_METHOD(SetStrengthXMultiplier);
    SCRIPTING_METHOD(GetStrengthXMultiplier);
    SCRIPTING_METHOD(SetStrengthYMultiplier);
    SCRIPTING_METHOD(GetStrengthYMultiplier);
    SCRIPTING_METHOD(SetStrengthZMultiplier);
    SCRIPTING_METHOD(GetStrengthZMultiplier);
    SCRIPTING_METHOD(SetFrequency);
    SCRIPTING_METHOD(GetFrequency);
    SCRIPTING_METHOD(SetDamping);
    SCRIPTING_METHOD(GetDamping);
    SCRIPTING_METHOD(SetOctaveCount);
    SCRIPTING_METHOD(GetOctaveCount);
    SCRIPTING_METHOD(SetOctaveMultiplier);
    SCRIPTING_METHOD(GetOctaveMultiplier);
    SCRIPTING_METHOD(SetOctaveScale);
    SCRIPTING_METHOD(GetOctaveScale);
    SCRIPTING_METHOD(SetQuality);
    SCRIPTING_METHOD(GetQuality);
    SCRIPTING_METHOD(SetScrollSpeed);
    SCRIPTING_METHOD(GetScrollSpeed);
    SCRIPTING_METHOD(SetScrollSpeedMultiplier);
    SCRIPTING_METHOD(GetScrollSpeedMultiplier);
    SCRIPTING_METHOD(SetRemapEnabled);
    SCRIPTING_METHOD(GetRemapEnabled);
    SCRIPTING_METHOD(SetRemapX);
    SCRIPTING_METHOD(GetRemapX);
    SCRIPTING_METHOD(SetRemapY);
    SCRIPTING_METHOD(GetRemapY);
    SCRIPTING_METHOD(SetRemapZ);
    SCRIPTING_METHOD(GetRemapZ);
    SCRIPTING_METHOD(SetRemapXMultiplier);
    SCRIPTING_METHOD(GetRemapXMultiplier);
    SCRIPTING_METHOD(SetRemapYMultiplier);
    SCRIPTING_METHOD(GetRemapYMultiplier);
    SCRIPTING_METHOD(SetRemapZMultiplier);
    SCRIPTING_METHOD(GetRemapZMultiplier);
}
void DescribeCollisionModule(scripting::ClassBuilder<ParticleSystemCollisionModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetType);
    SCRIPTING_METHOD(GetType);
    SCRIPTING_METHOD(SetMode);
    SCRIPTING_METHOD(GetMode);
    SCRIPTING_METHOD(SetDampen);
    SCRIPTING_METHOD(GetDampen);
    SCRIPTING_METHOD(SetDampenMultiplier);
    SCRIPTING_METHOD(GetDampenMultiplier);
    SCRIPTING_METHOD(SetBounce);
    SCRIPTING_METHOD(GetBounce);
    SCRIPTING_METHOD(SetBounceMultiplier);
    SCRIPTING_METHOD(GetBounceMultiplier);
    SCRIPTING_METHOD(SetLifetimeLoss);
    SCRIPTING_METHOD(GetLifetimeLoss);
    SCRIPTING_METHOD(SetLifetimeLossMultiplier);
    SCRIPTING_METHOD(GetLifetimeLossMultiplier);
    SCRIPTING_METHOD(SetMinKillSpeed);
    SCRIPTING_METHOD(GetMinKillSpeed);
    SCRIPTING_METHOD(SetMaxKillSpeed);
    SCRIPTING_METHOD(GetMaxKillSpeed);
    SCRIPTING_METHOD(SetCollidesWith);
    SCRIPTING_METHOD(GetCollidesWith);
    SCRIPTING_METHOD(SetEnableDynamicColliders);
    SCRIPTING_METHOD(GetEnableDynamicColliders);
    SCRIPTING_METHOD(SetMaxCollisionShapes);
    SCRIPTING_METHOD(GetMaxCollisionShapes);
    SCRIPTING_METHOD(SetQuality);
    SCRIPTING_METHOD(GetQuality);
    SCRIPTING_METHOD(SetVoxelSize);
    SCRIPTING_METHOD(GetVoxelSize);
    SCRIPTING_METHOD(SetRadiusScale);
    SCRIPTING_METHOD(GetRadiusScale);
    SCRIPTING_METHOD(SetUsesCollisionMessages);
    SCRIPTING_METHOD(GetUsesCollisionMessages);
}
void DescribeTriggerModule(scripting::ClassBuilder<ParticleSystemTriggerModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetInside);
    SCRIPTING_METHOD(GetInside);
    SCRIPTING_METHOD(SetOutside);
    SCRIPTING_METHOD(GetOutside);
    SCRIPTING_METHOD(SetEnter);
    SCRIPTING_METHOD(GetEnter);
    SCRIPTING_METHOD(SetExit);
    SCRIPTING_METHOD(GetExit);
    SCRIPTING_METHOD(SetRadiusScale);
    SCRIPTING_METHOD(GetRadiusScale);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemNoiseModule, DescribeNoiseModule, "NoiseModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemCollisionModule, DescribeCollisionModule, "CollisionModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTriggerModule, DescribeTriggerModule, "TriggerModule");
