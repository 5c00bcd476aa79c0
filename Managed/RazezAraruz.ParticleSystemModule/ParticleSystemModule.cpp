// RazezAraruz.ParticleSystem: one internal call per member (see ParticleSystemModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"

#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetIsPlaying, icall::ParticleSystem::get_isPlaying, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_GetIsStopped, icall::ParticleSystem::get_isStopped, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_GetIsPaused, icall::ParticleSystem::get_isPaused, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_GetTime, icall::ParticleSystem::get_time, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SetTime, icall::ParticleSystem::set_time, void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_GetRandomSeed, icall::ParticleSystem::get_randomSeed,
                        std::uint32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SetRandomSeed, icall::ParticleSystem::set_randomSeed,
                        void(ParticleSystem*, std::uint32_t));
SCRIPTING_INTERNAL_CALL(g_GetUseAutoRandomSeed, icall::ParticleSystem::get_useAutoRandomSeed,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SetUseAutoRandomSeed, icall::ParticleSystem::set_useAutoRandomSeed,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_Simulate, icall::ParticleSystem::Simulate,
                        void(ParticleSystem*, float, bool, bool, bool));
SCRIPTING_INTERNAL_CALL(g_Play, icall::ParticleSystem::Play, void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_Pause, icall::ParticleSystem::Pause, void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_Stop, icall::ParticleSystem::Stop,
                        void(ParticleSystem*, bool, ParticleSystemStopBehavior));
SCRIPTING_INTERNAL_CALL(g_Clear, icall::ParticleSystem::Clear, void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_Emit, icall::ParticleSystem::INTERNAL_CALL_Emit,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EmitOld, icall::ParticleSystem::Internal_EmitOld,
                        void(ParticleSystem*, ParticleSystemParticle*));
SCRIPTING_INTERNAL_CALL(g_EmitWithParams, icall::ParticleSystem::Internal_Emit,
                        void(ParticleSystem*, ParticleSystemEmitParams*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EmissionSetEnabled, icall::ParticleSystem::EmissionModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_EmissionGetEnabled, icall::ParticleSystem::EmissionModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_EmissionSetRateOverTime, icall::ParticleSystem::EmissionModule::SetRateOverTime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_EmissionGetRateOverTime, icall::ParticleSystem::EmissionModule::GetRateOverTime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_EmissionSetRateOverTimeMultiplier,
                        icall::ParticleSystem::EmissionModule::SetRateOverTimeMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_EmissionGetRateOverTimeMultiplier,
                        icall::ParticleSystem::EmissionModule::GetRateOverTimeMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_EmissionSetRateOverDistance,
                        icall::ParticleSystem::EmissionModule::SetRateOverDistance,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_EmissionGetRateOverDistance,
                        icall::ParticleSystem::EmissionModule::GetRateOverDistance,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_EmissionSetRateOverDistanceMultiplier,
                        icall::ParticleSystem::EmissionModule::SetRateOverDistanceMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_EmissionGetRateOverDistanceMultiplier,
                        icall::ParticleSystem::EmissionModule::GetRateOverDistanceMultiplier,
                        float(ParticleSystem*));

ParticleSystem* OwnerOrRaise(ParticleSystem* system)
{
    if (system == nullptr)
        scripting::RaiseNullReference();
    return system;
}
} // namespace

bool ParticleSystemEmissionModule::get_enabled() const
{
    return g_EmissionGetEnabled(OwnerOrRaise(m_ParticleSystem));
}
void ParticleSystemEmissionModule::set_enabled(bool value) const
{
    g_EmissionSetEnabled(OwnerOrRaise(m_ParticleSystem), value);
}

void ParticleSystemEmissionModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_EmissionSetEnabled(system, value);
}
bool ParticleSystemEmissionModule::GetEnabled(ParticleSystem* system)
{
    return g_EmissionGetEnabled(system);
}
void ParticleSystemEmissionModule::SetRateOverTime(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_EmissionSetRateOverTime(system, value);
}
void ParticleSystemEmissionModule::GetRateOverTime(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_EmissionGetRateOverTime(system, value);
}
void ParticleSystemEmissionModule::SetRateOverTimeMultiplier(ParticleSystem* system, float value)
{
    g_EmissionSetRateOverTimeMultiplier(system, value);
}
float ParticleSystemEmissionModule::GetRateOverTimeMultiplier(ParticleSystem* system)
{
    return g_EmissionGetRateOverTimeMultiplier(system);
}
void ParticleSystemEmissionModule::SetRateOverDistance(ParticleSystem* system,
                                                       ParticleSystemMinMaxCurve* value)
{
    g_EmissionSetRateOverDistance(system, value);
}
void ParticleSystemEmissionModule::GetRateOverDistance(ParticleSystem* system,
                                                       ParticleSystemMinMaxCurve* value)
{
    g_EmissionGetRateOverDistance(system, value);
}
void ParticleSystemEmissionModule::SetRateOverDistanceMultiplier(ParticleSystem* system, float value)
{
    g_EmissionSetRateOverDistanceMultiplier(system, value);
}
float ParticleSystemEmissionModule::GetRateOverDistanceMultiplier(ParticleSystem* system)
{
    return g_EmissionGetRateOverDistanceMultiplier(system);
}

bool ParticleSystem::get_isPlaying()
{
    return g_GetIsPlaying(this);
}
bool ParticleSystem::get_isStopped()
{
    return g_GetIsStopped(this);
}
bool ParticleSystem::get_isPaused()
{
    return g_GetIsPaused(this);
}
float ParticleSystem::get_time()
{
    return g_GetTime(this);
}
void ParticleSystem::set_time(float value)
{
    g_SetTime(this, value);
}
std::uint32_t ParticleSystem::get_randomSeed()
{
    return g_GetRandomSeed(this);
}
void ParticleSystem::set_randomSeed(std::uint32_t value)
{
    g_SetRandomSeed(this, value);
}
bool ParticleSystem::get_useAutoRandomSeed()
{
    return g_GetUseAutoRandomSeed(this);
}
void ParticleSystem::set_useAutoRandomSeed(bool value)
{
    g_SetUseAutoRandomSeed(this, value);
}
void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    g_Simulate(this, t, withChildren, restart, fixedTimeStep);
}
void ParticleSystem::Play(bool withChildren)
{
    g_Play(this, withChildren);
}
void ParticleSystem::Pause(bool withChildren)
{
    g_Pause(this, withChildren);
}
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    g_Stop(this, withChildren, stopBehavior);
}
void ParticleSystem::Clear(bool withChildren)
{
    g_Clear(this, withChildren);
}
void ParticleSystem::Emit(std::int32_t count)
{
    g_Emit(this, count);
}
void ParticleSystem::Emit(ParticleSystemEmitParams emitParams, std::int32_t count)
{
    g_EmitWithParams(this, &emitParams, count);
}
void ParticleSystem::Emit(ParticleSystemParticle particle)
{
    g_EmitOld(this, &particle);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemEmissionModule;
using RazezAraruz::ParticleSystemEmitParams;
using RazezAraruz::ParticleSystemParticle;
using RazezAraruz::ParticleSystemStopBehavior;

SCRIPTING_IMAGE(RazezAraruz::kParticleSystemModuleFileName)

SCRIPTING_VALUE_TYPE(ParticleSystemStopBehavior, "RazezAraruz", "ParticleSystemStopBehavior",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("StopAndClear", static_cast<std::int64_t>(ParticleSystemStopBehavior::StopAndClear));
    builder.Value("StopEmitting", static_cast<std::int64_t>(ParticleSystemStopBehavior::StopEmitting));
}

SCRIPTING_CLASS(ParticleSystem, "RazezAraruz", "ParticleSystem", RazezAraruz::kParticleSystemModuleFileName)
{
    SCRIPTING_METHOD(get_isPlaying);
    SCRIPTING_METHOD(get_isStopped);
    SCRIPTING_METHOD(get_isPaused);
    SCRIPTING_METHOD(get_time);
    SCRIPTING_METHOD(set_time);
    SCRIPTING_METHOD(get_randomSeed);
    SCRIPTING_METHOD(set_randomSeed);
    SCRIPTING_METHOD(get_useAutoRandomSeed);
    SCRIPTING_METHOD(set_useAutoRandomSeed);
    SCRIPTING_OVERLOAD(Simulate, void(float, bool, bool, bool));
    SCRIPTING_OVERLOAD(Simulate, void(float, bool, bool));
    SCRIPTING_OVERLOAD(Play, void(bool));
    SCRIPTING_OVERLOAD(Play, void());
    SCRIPTING_OVERLOAD(Pause, void(bool));
    SCRIPTING_OVERLOAD(Pause, void());
    builder.Method<static_cast<void (ParticleSystem::*)(bool, ParticleSystemStopBehavior)>(
        &ParticleSystem::Stop)>("Stop");
    SCRIPTING_OVERLOAD(Stop, void());
    SCRIPTING_OVERLOAD(Clear, void(bool));
    SCRIPTING_OVERLOAD(Clear, void());
    SCRIPTING_OVERLOAD(Emit, void(std::int32_t));
    SCRIPTING_OVERLOAD(Emit, void(ParticleSystemEmitParams, std::int32_t));
    SCRIPTING_OVERLOAD(Emit, void(ParticleSystemParticle));
    SCRIPTING_METHOD(get_emission);
    SCRIPTING_METHOD(get_main);
    SCRIPTING_METHOD(get_shape);
    SCRIPTING_METHOD(get_velocityOverLifetime);
    SCRIPTING_METHOD(get_limitVelocityOverLifetime);
    SCRIPTING_METHOD(get_inheritVelocity);
    SCRIPTING_METHOD(get_forceOverLifetime);
    SCRIPTING_METHOD(get_externalForces);
    SCRIPTING_METHOD(get_colorOverLifetime);
    SCRIPTING_METHOD(get_colorBySpeed);
    SCRIPTING_METHOD(get_sizeOverLifetime);
    SCRIPTING_METHOD(get_sizeBySpeed);
    SCRIPTING_METHOD(get_rotationOverLifetime);
    SCRIPTING_METHOD(get_rotationBySpeed);
    SCRIPTING_METHOD(get_noise);
    SCRIPTING_METHOD(get_collision);
    SCRIPTING_METHOD(get_trigger);
    SCRIPTING_METHOD(get_textureSheetAnimation);
    SCRIPTING_METHOD(get_subEmitters);
    SCRIPTING_METHOD(get_lights);
    SCRIPTING_METHOD(get_trails);
}

namespace
{
void DescribeEmissionModule(scripting::ClassBuilder<ParticleSystemEmissionModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_enabled);
    SCRIPTING_METHOD(set_enabled);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetRateOverTime);
    SCRIPTING_METHOD(GetRateOverTime);
    SCRIPTING_METHOD(SetRateOverTimeMultiplier);
    SCRIPTING_METHOD(GetRateOverTimeMultiplier);
    SCRIPTING_METHOD(SetRateOverDistance);
    SCRIPTING_METHOD(GetRateOverDistance);
    SCRIPTING_METHOD(SetRateOverDistanceMultiplier);
    SCRIPTING_METHOD(GetRateOverDistanceMultiplier);
}
} // namespace

// A value type nested in ParticleSystem: the kit's value-type macro makes top-level types only.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemEmissionModule, DescribeEmissionModule, "EmissionModule");
