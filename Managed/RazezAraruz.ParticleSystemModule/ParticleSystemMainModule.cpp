// ParticleSystem.MainModule over its internal calls (see ParticleSystemMainModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_MainSetDuration, icall::ParticleSystem::MainModule::SetDuration,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetDuration, icall::ParticleSystem::MainModule::GetDuration,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetLoop, icall::ParticleSystem::MainModule::SetLoop,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_MainGetLoop, icall::ParticleSystem::MainModule::GetLoop, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetPrewarm, icall::ParticleSystem::MainModule::SetPrewarm,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_MainGetPrewarm, icall::ParticleSystem::MainModule::GetPrewarm,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartDelay, icall::ParticleSystem::MainModule::SetStartDelay,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartDelay, icall::ParticleSystem::MainModule::GetStartDelay,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartDelayMultiplier,
                        icall::ParticleSystem::MainModule::SetStartDelayMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartDelayMultiplier,
                        icall::ParticleSystem::MainModule::GetStartDelayMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetSimulationSpace, icall::ParticleSystem::MainModule::SetSimulationSpace,
                        void(ParticleSystem*, ParticleSystemSimulationSpace));
SCRIPTING_INTERNAL_CALL(g_MainGetSimulationSpace, icall::ParticleSystem::MainModule::GetSimulationSpace,
                        ParticleSystemSimulationSpace(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetCustomSimulationSpace,
                        icall::ParticleSystem::MainModule::SetCustomSimulationSpace,
                        void(ParticleSystem*, Transform*));
SCRIPTING_INTERNAL_CALL(g_MainGetCustomSimulationSpace,
                        icall::ParticleSystem::MainModule::GetCustomSimulationSpace,
                        Transform*(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetSimulationSpeed, icall::ParticleSystem::MainModule::SetSimulationSpeed,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetSimulationSpeed, icall::ParticleSystem::MainModule::GetSimulationSpeed,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetScalingMode, icall::ParticleSystem::MainModule::SetScalingMode,
                        void(ParticleSystem*, ParticleSystemScalingMode));
SCRIPTING_INTERNAL_CALL(g_MainGetScalingMode, icall::ParticleSystem::MainModule::GetScalingMode,
                        ParticleSystemScalingMode(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetPlayOnAwake, icall::ParticleSystem::MainModule::SetPlayOnAwake,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_MainGetPlayOnAwake, icall::ParticleSystem::MainModule::GetPlayOnAwake,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetMaxParticles, icall::ParticleSystem::MainModule::SetMaxParticles,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_MainGetMaxParticles, icall::ParticleSystem::MainModule::GetMaxParticles,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartLifetime, icall::ParticleSystem::MainModule::SetStartLifetime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartLifetime, icall::ParticleSystem::MainModule::GetStartLifetime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartLifetimeMultiplier,
                        icall::ParticleSystem::MainModule::SetStartLifetimeMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartLifetimeMultiplier,
                        icall::ParticleSystem::MainModule::GetStartLifetimeMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSpeed, icall::ParticleSystem::MainModule::SetStartSpeed,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSpeed, icall::ParticleSystem::MainModule::GetStartSpeed,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSpeedMultiplier,
                        icall::ParticleSystem::MainModule::SetStartSpeedMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSpeedMultiplier,
                        icall::ParticleSystem::MainModule::GetStartSpeedMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSize3D, icall::ParticleSystem::MainModule::SetStartSize3D,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSize3D, icall::ParticleSystem::MainModule::GetStartSize3D,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSizeX, icall::ParticleSystem::MainModule::SetStartSizeX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSizeX, icall::ParticleSystem::MainModule::GetStartSizeX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSizeXMultiplier,
                        icall::ParticleSystem::MainModule::SetStartSizeXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSizeXMultiplier,
                        icall::ParticleSystem::MainModule::GetStartSizeXMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSizeY, icall::ParticleSystem::MainModule::SetStartSizeY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSizeY, icall::ParticleSystem::MainModule::GetStartSizeY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSizeYMultiplier,
                        icall::ParticleSystem::MainModule::SetStartSizeYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSizeYMultiplier,
                        icall::ParticleSystem::MainModule::GetStartSizeYMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSizeZ, icall::ParticleSystem::MainModule::SetStartSizeZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSizeZ, icall::ParticleSystem::MainModule::GetStartSizeZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartSizeZMultiplier,
                        icall::ParticleSystem::MainModule::SetStartSizeZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartSizeZMultiplier,
                        icall::ParticleSystem::MainModule::GetStartSizeZMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotation3D, icall::ParticleSystem::MainModule::SetStartRotation3D,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotation3D, icall::ParticleSystem::MainModule::GetStartRotation3D,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotationX, icall::ParticleSystem::MainModule::SetStartRotationX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotationX, icall::ParticleSystem::MainModule::GetStartRotationX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotationXMultiplier,
                        icall::ParticleSystem::MainModule::SetStartRotationXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotationXMultiplier,
                        icall::ParticleSystem::MainModule::GetStartRotationXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotationY, icall::ParticleSystem::MainModule::SetStartRotationY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotationY, icall::ParticleSystem::MainModule::GetStartRotationY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotationYMultiplier,
                        icall::ParticleSystem::MainModule::SetStartRotationYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotationYMultiplier,
                        icall::ParticleSystem::MainModule::GetStartRotationYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotationZ, icall::ParticleSystem::MainModule::SetStartRotationZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotationZ, icall::ParticleSystem::MainModule::GetStartRotationZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartRotationZMultiplier,
                        icall::ParticleSystem::MainModule::SetStartRotationZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetStartRotationZMultiplier,
                        icall::ParticleSystem::MainModule::GetStartRotationZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetFlipRotation, icall::ParticleSystem::MainModule::SetFlipRotation,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetFlipRotation, icall::ParticleSystem::MainModule::GetFlipRotation,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_MainSetStartColor, icall::ParticleSystem::MainModule::SetStartColor,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_MainGetStartColor, icall::ParticleSystem::MainModule::GetStartColor,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_MainSetGravityModifier, icall::ParticleSystem::MainModule::SetGravityModifier,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainGetGravityModifier, icall::ParticleSystem::MainModule::GetGravityModifier,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_MainSetGravityModifierMultiplier,
                        icall::ParticleSystem::MainModule::SetGravityModifierMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_MainGetGravityModifierMultiplier,
                        icall::ParticleSystem::MainModule::GetGravityModifierMultiplier,
                        float(ParticleSystem*));
} // namespace

void ParticleSystemMainModule::SetDuration(ParticleSystem* system, float value)
{
    g_MainSetDuration(system, value);
}
float ParticleSystemMainModule::GetDuration(ParticleSystem* system)
{
    return g_MainGetDuration(system);
}
void ParticleSystemMainModule::SetLoop(ParticleSystem* system, bool value)
{
    g_MainSetLoop(system, value);
}
bool ParticleSystemMainModule::GetLoop(ParticleSystem* system)
{
    return g_MainGetLoop(system);
}
void ParticleSystemMainModule::SetPrewarm(ParticleSystem* system, bool value)
{
    g_MainSetPrewarm(system, value);
}
bool ParticleSystemMainModule::GetPrewarm(ParticleSystem* system)
{
    return g_MainGetPrewarm(system);
}
void ParticleSystemMainModule::SetStartDelay(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartDelay(system, value);
}
void ParticleSystemMainModule::GetStartDelay(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartDelay(system, value);
}
void ParticleSystemMainModule::SetStartDelayMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartDelayMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartDelayMultiplier(ParticleSystem* system)
{
    return g_MainGetStartDelayMultiplier(system);
}
void ParticleSystemMainModule::SetSimulationSpace(ParticleSystem* system, ParticleSystemSimulationSpace value)
{
    g_MainSetSimulationSpace(system, value);
}
ParticleSystemSimulationSpace ParticleSystemMainModule::GetSimulationSpace(ParticleSystem* system)
{
    return g_MainGetSimulationSpace(system);
}
void ParticleSystemMainModule::SetCustomSimulationSpace(ParticleSystem* system, Transform* value)
{
    g_MainSetCustomSimulationSpace(system, value);
}
Transform* ParticleSystemMainModule::GetCustomSimulationSpace(ParticleSystem* system)
{
    return g_MainGetCustomSimulationSpace(system);
}
void ParticleSystemMainModule::SetSimulationSpeed(ParticleSystem* system, float value)
{
    g_MainSetSimulationSpeed(system, value);
}
float ParticleSystemMainModule::GetSimulationSpeed(ParticleSystem* system)
{
    return g_MainGetSimulationSpeed(system);
}
void ParticleSystemMainModule::SetScalingMode(ParticleSystem* system, ParticleSystemScalingMode value)
{
    g_MainSetScalingMode(system, value);
}
ParticleSystemScalingMode ParticleSystemMainModule::GetScalingMode(ParticleSystem* system)
{
    return g_MainGetScalingMode(system);
}
void ParticleSystemMainModule::SetPlayOnAwake(ParticleSystem* system, bool value)
{
    g_MainSetPlayOnAwake(system, value);
}
bool ParticleSystemMainModule::GetPlayOnAwake(ParticleSystem* system)
{
    return g_MainGetPlayOnAwake(system);
}
void ParticleSystemMainModule::SetMaxParticles(ParticleSystem* system, std::int32_t value)
{
    g_MainSetMaxParticles(system, value);
}
std::int32_t ParticleSystemMainModule::GetMaxParticles(ParticleSystem* system)
{
    return g_MainGetMaxParticles(system);
}
void ParticleSystemMainModule::SetStartLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartLifetime(system, value);
}
void ParticleSystemMainModule::GetStartLifetime(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartLifetime(system, value);
}
void ParticleSystemMainModule::SetStartLifetimeMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartLifetimeMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartLifetimeMultiplier(ParticleSystem* system)
{
    return g_MainGetStartLifetimeMultiplier(system);
}
void ParticleSystemMainModule::SetStartSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartSpeed(system, value);
}
void ParticleSystemMainModule::GetStartSpeed(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartSpeed(system, value);
}
void ParticleSystemMainModule::SetStartSpeedMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartSpeedMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartSpeedMultiplier(ParticleSystem* system)
{
    return g_MainGetStartSpeedMultiplier(system);
}
void ParticleSystemMainModule::SetStartSize3D(ParticleSystem* system, bool value)
{
    g_MainSetStartSize3D(system, value);
}
bool ParticleSystemMainModule::GetStartSize3D(ParticleSystem* system)
{
    return g_MainGetStartSize3D(system);
}
void ParticleSystemMainModule::SetStartSizeX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartSizeX(system, value);
}
void ParticleSystemMainModule::GetStartSizeX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartSizeX(system, value);
}
void ParticleSystemMainModule::SetStartSizeXMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartSizeXMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartSizeXMultiplier(ParticleSystem* system)
{
    return g_MainGetStartSizeXMultiplier(system);
}
void ParticleSystemMainModule::SetStartSizeY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartSizeY(system, value);
}
void ParticleSystemMainModule::GetStartSizeY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartSizeY(system, value);
}
void ParticleSystemMainModule::SetStartSizeYMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartSizeYMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartSizeYMultiplier(ParticleSystem* system)
{
    return g_MainGetStartSizeYMultiplier(system);
}
void ParticleSystemMainModule::SetStartSizeZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartSizeZ(system, value);
}
void ParticleSystemMainModule::GetStartSizeZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartSizeZ(system, value);
}
void ParticleSystemMainModule::SetStartSizeZMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartSizeZMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartSizeZMultiplier(ParticleSystem* system)
{
    return g_MainGetStartSizeZMultiplier(system);
}
void ParticleSystemMainModule::SetStartRotation3D(ParticleSystem* system, bool value)
{
    g_MainSetStartRotation3D(system, value);
}
bool ParticleSystemMainModule::GetStartRotation3D(ParticleSystem* system)
{
    return g_MainGetStartRotation3D(system);
}
void ParticleSystemMainModule::SetStartRotationX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartRotationX(system, value);
}
void ParticleSystemMainModule::GetStartRotationX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartRotationX(system, value);
}
void ParticleSystemMainModule::SetStartRotationXMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartRotationXMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartRotationXMultiplier(ParticleSystem* system)
{
    return g_MainGetStartRotationXMultiplier(system);
}
void ParticleSystemMainModule::SetStartRotationY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartRotationY(system, value);
}
void ParticleSystemMainModule::GetStartRotationY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartRotationY(system, value);
}
void ParticleSystemMainModule::SetStartRotationYMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartRotationYMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartRotationYMultiplier(ParticleSystem* system)
{
    return g_MainGetStartRotationYMultiplier(system);
}
void ParticleSystemMainModule::SetStartRotationZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetStartRotationZ(system, value);
}
void ParticleSystemMainModule::GetStartRotationZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetStartRotationZ(system, value);
}
void ParticleSystemMainModule::SetStartRotationZMultiplier(ParticleSystem* system, float value)
{
    g_MainSetStartRotationZMultiplier(system, value);
}
float ParticleSystemMainModule::GetStartRotationZMultiplier(ParticleSystem* system)
{
    return g_MainGetStartRotationZMultiplier(system);
}
void ParticleSystemMainModule::SetFlipRotation(ParticleSystem* system, float value)
{
    g_MainSetFlipRotation(system, value);
}
float ParticleSystemMainModule::GetFlipRotation(ParticleSystem* system)
{
    return g_MainGetFlipRotation(system);
}
void ParticleSystemMainModule::SetStartColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value)
{
    g_MainSetStartColor(system, value);
}
void ParticleSystemMainModule::GetStartColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value)
{
    g_MainGetStartColor(system, value);
}
void ParticleSystemMainModule::SetGravityModifier(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainSetGravityModifier(system, value);
}
void ParticleSystemMainModule::GetGravityModifier(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_MainGetGravityModifier(system, value);
}
void ParticleSystemMainModule::SetGravityModifierMultiplier(ParticleSystem* system, float value)
{
    g_MainSetGravityModifierMultiplier(system, value);
}
float ParticleSystemMainModule::GetGravityModifierMultiplier(ParticleSystem* system)
{
    return g_MainGetGravityModifierMultiplier(system);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemMainModule;
using RazezAraruz::ParticleSystemScalingMode;
using RazezAraruz::ParticleSystemSimulationSpace;

SCRIPTING_VALUE_TYPE(ParticleSystemSimulationSpace, "RazezAraruz", "ParticleSystemSimulationSpace",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Local", static_cast<std::int64_t>(ParticleSystemSimulationSpace::Local));
    builder.Value("World", static_cast<std::int64_t>(ParticleSystemSimulationSpace::World));
    builder.Value("Custom", static_cast<std::int64_t>(ParticleSystemSimulationSpace::Custom));
}

SCRIPTING_VALUE_TYPE(ParticleSystemScalingMode, "RazezAraruz", "ParticleSystemScalingMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Hierarchy", static_cast<std::int64_t>(ParticleSystemScalingMode::Hierarchy));
    builder.Value("Local", static_cast<std::int64_t>(ParticleSystemScalingMode::Local));
    builder.Value("Shape", static_cast<std::int64_t>(ParticleSystemScalingMode::Shape));
}

namespace
{
void DescribeMainModule(scripting::ClassBuilder<ParticleSystemMainModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetDuration);
    SCRIPTING_METHOD(GetDuration);
    SCRIPTING_METHOD(SetLoop);
    SCRIPTING_METHOD(GetLoop);
    SCRIPTING_METHOD(SetPrewarm);
    SCRIPTING_METHOD(GetPrewarm);
    SCRIPTING_METHOD(SetStartDelay);
    SCRIPTING_METHOD(GetStartDelay);
    SCRIPTING_METHOD(SetStartDelayMultiplier);
    SCRIPTING_METHOD(GetStartDelayMultiplier);
    SCRIPTING_METHOD(SetSimulationSpace);
    SCRIPTING_METHOD(GetSimulationSpace);
    SCRIPTING_METHOD(SetCustomSimulationSpace);
    SCRIPTING_METHOD(GetCustomSimulationSpace);
    SCRIPTING_METHOD(SetSimulationSpeed);
    SCRIPTING_METHOD(GetSimulationSpeed);
    SCRIPTING_METHOD(SetScalingMode);
    SCRIPTING_METHOD(GetScalingMode);
    SCRIPTING_METHOD(SetPlayOnAwake);
    SCRIPTING_METHOD(GetPlayOnAwake);
    SCRIPTING_METHOD(SetMaxParticles);
    SCRIPTING_METHOD(GetMaxParticles);
    SCRIPTING_METHOD(SetStartLifetime);
    SCRIPTING_METHOD(GetStartLifetime);
    SCRIPTING_METHOD(SetStartLifetimeMultiplier);
    SCRIPTING_METHOD(GetStartLifetimeMultiplier);
    SCRIPTING_METHOD(SetStartSpeed);
    SCRIPTING_METHOD(GetStartSpeed);
    SCRIPTING_METHOD(SetStartSpeedMultiplier);
    SCRIPTING_METHOD(GetStartSpeedMultiplier);
    SCRIPTING_METHOD(SetStartSize3D);
    SCRIPTING_METHOD(GetStartSize3D);
    SCRIPTING_METHOD(SetStartSizeX);
    SCRIPTING_METHOD(GetStartSizeX);
    SCRIPTING_METHOD(SetStartSizeXMultiplier);
    SCRIPTING_METHOD(GetStartSizeXMultiplier);
    SCRIPTING_METHOD(SetStartSizeY);
    SCRIPTING_METHOD(GetStartSizeY);
    SCRIPTING_METHOD(SetStartSizeYMultiplier);
    SCRIPTING_METHOD(GetStartSizeYMultiplier);
    SCRIPTING_METHOD(SetStartSizeZ);
    SCRIPTING_METHOD(GetStartSizeZ);
    SCRIPTING_METHOD(SetStartSizeZMultiplier);
    SCRIPTING_METHOD(GetStartSizeZMultiplier);
    SCRIPTING_METHOD(SetStartRotation3D);
    SCRIPTING_METHOD(GetStartRotation3D);
    SCRIPTING_METHOD(SetStartRotationX);
    SCRIPTING_METHOD(GetStartRotationX);
    SCRIPTING_METHOD(SetStartRotationXMultiplier);
    SCRIPTING_METHOD(GetStartRotationXMultiplier);
    SCRIPTING_METHOD(SetStartRotationY);
    SCRIPTING_METHOD(GetStartRotationY);
    SCRIPTING_METHOD(SetStartRotationYMultiplier);
    SCRIPTING_METHOD(GetStartRotationYMultiplier);
    SCRIPTING_METHOD(SetStartRotationZ);
    SCRIPTING_METHOD(GetStartRotationZ);
    SCRIPTING_METHOD(SetStartRotationZMultiplier);
    SCRIPTING_METHOD(GetStartRotationZMultiplier);
    SCRIPTING_METHOD(SetFlipRotation);
    SCRIPTING_METHOD(GetFlipRotation);
    SCRIPTING_METHOD(SetStartColor);
    SCRIPTING_METHOD(GetStartColor);
    SCRIPTING_METHOD(SetGravityModifier);
    SCRIPTING_METHOD(GetGravityModifier);
    SCRIPTING_METHOD(SetGravityModifierMultiplier);
    SCRIPTING_METHOD(GetGravityModifierMultiplier);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemMainModule, DescribeMainModule, "MainModule");
