// The velocity and force module structs over their internal calls (see ParticleSystemVelocityModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_VelocitySetEnabled, icall::ParticleSystem::VelocityOverLifetimeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_VelocityGetEnabled, icall::ParticleSystem::VelocityOverLifetimeModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetX, icall::ParticleSystem::VelocityOverLifetimeModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_VelocityGetX, icall::ParticleSystem::VelocityOverLifetimeModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetY, icall::ParticleSystem::VelocityOverLifetimeModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_VelocityGetY, icall::ParticleSystem::VelocityOverLifetimeModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetZ, icall::ParticleSystem::VelocityOverLifetimeModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_VelocityGetZ, icall::ParticleSystem::VelocityOverLifetimeModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetXMultiplier,
                        icall::ParticleSystem::VelocityOverLifetimeModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_VelocityGetXMultiplier,
                        icall::ParticleSystem::VelocityOverLifetimeModule::GetXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetYMultiplier,
                        icall::ParticleSystem::VelocityOverLifetimeModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_VelocityGetYMultiplier,
                        icall::ParticleSystem::VelocityOverLifetimeModule::GetYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetZMultiplier,
                        icall::ParticleSystem::VelocityOverLifetimeModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_VelocityGetZMultiplier,
                        icall::ParticleSystem::VelocityOverLifetimeModule::GetZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_VelocitySetWorldSpace,
                        icall::ParticleSystem::VelocityOverLifetimeModule::SetWorldSpace,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_VelocityGetWorldSpace,
                        icall::ParticleSystem::VelocityOverLifetimeModule::GetWorldSpace,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetEnabled,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetEnabled,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetX, icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetX, icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetY, icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetY, icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetZ, icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetZ, icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetXMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetXMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetYMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetYMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetZMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetZMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetMagnitude,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetMagnitude,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetMagnitude,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetMagnitude,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetMagnitudeMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetMagnitudeMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetMagnitudeMultiplier,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetMagnitudeMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetDampen,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetDampen,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetDampen,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetDampen,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetSeparateAxes,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetSeparateAxes,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetSeparateAxes,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetSeparateAxes,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_LimitVelocitySetWorldSpace,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::SetWorldSpace,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_LimitVelocityGetWorldSpace,
                        icall::ParticleSystem::LimitVelocityOverLifetimeModule::GetWorldSpace,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_InheritVelocitySetEnabled, icall::ParticleSystem::InheritVelocityModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_InheritVelocityGetEnabled, icall::ParticleSystem::InheritVelocityModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_InheritVelocitySetMode, icall::ParticleSystem::InheritVelocityModule::SetMode,
                        void(ParticleSystem*, ParticleSystemInheritVelocityMode));
SCRIPTING_INTERNAL_CALL(g_InheritVelocityGetMode, icall::ParticleSystem::InheritVelocityModule::GetMode,
                        ParticleSystemInheritVelocityMode(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_InheritVelocitySetCurve, icall::ParticleSystem::InheritVelocityModule::SetCurve,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_InheritVelocityGetCurve, icall::ParticleSystem::InheritVelocityModule::GetCurve,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_InheritVelocitySetCurveMultiplier,
                        icall::ParticleSystem::InheritVelocityModule::SetCurveMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_InheritVelocityGetCurveMultiplier,
                        icall::ParticleSystem::InheritVelocityModule::GetCurveMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ForceSetEnabled, icall::ParticleSystem::ForceOverLifetimeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ForceGetEnabled, icall::ParticleSystem::ForceOverLifetimeModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ForceSetX, icall::ParticleSystem::ForceOverLifetimeModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_ForceGetX, icall::ParticleSystem::ForceOverLifetimeModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_ForceSetY, icall::ParticleSystem::ForceOverLifetimeModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_ForceGetY, icall::ParticleSystem::ForceOverLifetimeModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_ForceSetZ, icall::ParticleSystem::ForceOverLifetimeModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_ForceGetZ, icall::ParticleSystem::ForceOverLifetimeModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_ForceSetXMultiplier, icall::ParticleSystem::ForceOverLifetimeModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ForceGetXMultiplier, icall::ParticleSystem::ForceOverLifetimeModule::GetXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ForceSetYMultiplier, icall::ParticleSystem::ForceOverLifetimeModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ForceGetYMultiplier, icall::ParticleSystem::ForceOverLifetimeModule::GetYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ForceSetZMultiplier, icall::ParticleSystem::ForceOverLifetimeModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ForceGetZMultiplier, icall::ParticleSystem::ForceOverLifetimeModule::GetZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ForceSetWorldSpace, icall::ParticleSystem::ForceOverLifetimeModule::SetWorldSpace,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ForceGetWorldSpace, icall::ParticleSystem::ForceOverLifetimeModule::GetWorldSpace,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ForceSetRandomized, icall::ParticleSystem::ForceOverLifetimeModule::SetRandomized,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ForceGetRandomized, icall::ParticleSystem::ForceOverLifetimeModule::GetRandomized,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ExternalForcesSetEnabled, icall::ParticleSystem::ExternalForcesModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ExternalForcesGetEnabled, icall::ParticleSystem::ExternalForcesModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ExternalForcesSetMultiplier,
                        icall::ParticleSystem::ExternalForcesModule::SetMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_ExternalForcesGetMultiplier,
                        icall::ParticleSystem::ExternalForcesModule::GetMultiplier, float(ParticleSystem*));
} // namespace

void ParticleSystemVelocityOverLifetimeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_VelocitySetEnabled(system, value);
}
bool ParticleSystemVelocityOverLifetimeModule::GetEnabled(ParticleSystem* system)
{
    return g_VelocityGetEnabled(system);
}
void ParticleSystemVelocityOverLifetimeModule::SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_VelocitySetX(system, value);
}
void ParticleSystemVelocityOverLifetimeModule::GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_VelocityGetX(system, value);
}
void ParticleSystemVelocityOverLifetimeModule::SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_VelocitySetY(system, value);
}
void ParticleSystemVelocityOverLifetimeModule::GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_VelocityGetY(system, value);
}
void ParticleSystemVelocityOverLifetimeModule::SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_VelocitySetZ(system, value);
}
void ParticleSystemVelocityOverLifetimeModule::GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_VelocityGetZ(system, value);
}
void ParticleSystemVelocityOverLifetimeModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_VelocitySetXMultiplier(system, value);
}
float ParticleSystemVelocityOverLifetimeModule::GetXMultiplier(ParticleSystem* system)
{
    return g_VelocityGetXMultiplier(system);
}
void ParticleSystemVelocityOverLifetimeModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_VelocitySetYMultiplier(system, value);
}
float ParticleSystemVelocityOverLifetimeModule::GetYMultiplier(ParticleSystem* system)
{
    return g_VelocityGetYMultiplier(system);
}
void ParticleSystemVelocityOverLifetimeModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_VelocitySetZMultiplier(system, value);
}
float ParticleSystemVelocityOverLifetimeModule::GetZMultiplier(ParticleSystem* system)
{
    return g_VelocityGetZMultiplier(system);
}
void ParticleSystemVelocityOverLifetimeModule::SetWorldSpace(ParticleSystem* system, bool value)
{
    g_VelocitySetWorldSpace(system, value);
}
bool ParticleSystemVelocityOverLifetimeModule::GetWorldSpace(ParticleSystem* system)
{
    return g_VelocityGetWorldSpace(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_LimitVelocitySetEnabled(system, value);
}
bool ParticleSystemLimitVelocityOverLifetimeModule::GetEnabled(ParticleSystem* system)
{
    return g_LimitVelocityGetEnabled(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetX(ParticleSystem* system,
                                                         ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocitySetX(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::GetX(ParticleSystem* system,
                                                         ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocityGetX(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetY(ParticleSystem* system,
                                                         ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocitySetY(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::GetY(ParticleSystem* system,
                                                         ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocityGetY(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetZ(ParticleSystem* system,
                                                         ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocitySetZ(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::GetZ(ParticleSystem* system,
                                                         ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocityGetZ(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_LimitVelocitySetXMultiplier(system, value);
}
float ParticleSystemLimitVelocityOverLifetimeModule::GetXMultiplier(ParticleSystem* system)
{
    return g_LimitVelocityGetXMultiplier(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_LimitVelocitySetYMultiplier(system, value);
}
float ParticleSystemLimitVelocityOverLifetimeModule::GetYMultiplier(ParticleSystem* system)
{
    return g_LimitVelocityGetYMultiplier(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_LimitVelocitySetZMultiplier(system, value);
}
float ParticleSystemLimitVelocityOverLifetimeModule::GetZMultiplier(ParticleSystem* system)
{
    return g_LimitVelocityGetZMultiplier(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetMagnitude(ParticleSystem* system,
                                                                 ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocitySetMagnitude(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::GetMagnitude(ParticleSystem* system,
                                                                 ParticleSystemMinMaxCurve* value)
{
    g_LimitVelocityGetMagnitude(system, value);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetMagnitudeMultiplier(ParticleSystem* system,
                                                                           float value)
{
    g_LimitVelocitySetMagnitudeMultiplier(system, value);
}
float ParticleSystemLimitVelocityOverLifetimeModule::GetMagnitudeMultiplier(ParticleSystem* system)
{
    return g_LimitVelocityGetMagnitudeMultiplier(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetDampen(ParticleSystem* system, float value)
{
    g_LimitVelocitySetDampen(system, value);
}
float ParticleSystemLimitVelocityOverLifetimeModule::GetDampen(ParticleSystem* system)
{
    return g_LimitVelocityGetDampen(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetSeparateAxes(ParticleSystem* system, bool value)
{
    g_LimitVelocitySetSeparateAxes(system, value);
}
bool ParticleSystemLimitVelocityOverLifetimeModule::GetSeparateAxes(ParticleSystem* system)
{
    return g_LimitVelocityGetSeparateAxes(system);
}
void ParticleSystemLimitVelocityOverLifetimeModule::SetWorldSpace(ParticleSystem* system, bool value)
{
    g_LimitVelocitySetWorldSpace(system, value);
}
bool ParticleSystemLimitVelocityOverLifetimeModule::GetWorldSpace(ParticleSystem* system)
{
    return g_LimitVelocityGetWorldSpace(system);
}
void ParticleSystemInheritVelocityModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_InheritVelocitySetEnabled(system, value);
}
bool ParticleSystemInheritVelocityModule::GetEnabled(ParticleSystem* system)
{
    return g_InheritVelocityGetEnabled(system);
}
void ParticleSystemInheritVelocityModule::SetMode(ParticleSystem* system,
                                                  ParticleSystemInheritVelocityMode value)
{
    g_InheritVelocitySetMode(system, value);
}
ParticleSystemInheritVelocityMode ParticleSystemInheritVelocityModule::GetMode(ParticleSystem* system)
{
    return g_InheritVelocityGetMode(system);
}
void ParticleSystemInheritVelocityModule::SetCurve(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_InheritVelocitySetCurve(system, value);
}
void ParticleSystemInheritVelocityModule::GetCurve(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_InheritVelocityGetCurve(system, value);
}
void ParticleSystemInheritVelocityModule::SetCurveMultiplier(ParticleSystem* system, float value)
{
    g_InheritVelocitySetCurveMultiplier(system, value);
}
float ParticleSystemInheritVelocityModule::GetCurveMultiplier(ParticleSystem* system)
{
    return g_InheritVelocityGetCurveMultiplier(system);
}
void ParticleSystemForceOverLifetimeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_ForceSetEnabled(system, value);
}
bool ParticleSystemForceOverLifetimeModule::GetEnabled(ParticleSystem* system)
{
    return g_ForceGetEnabled(system);
}
void ParticleSystemForceOverLifetimeModule::SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_ForceSetX(system, value);
}
void ParticleSystemForceOverLifetimeModule::GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_ForceGetX(system, value);
}
void ParticleSystemForceOverLifetimeModule::SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_ForceSetY(system, value);
}
void ParticleSystemForceOverLifetimeModule::GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_ForceGetY(system, value);
}
void ParticleSystemForceOverLifetimeModule::SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_ForceSetZ(system, value);
}
void ParticleSystemForceOverLifetimeModule::GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_ForceGetZ(system, value);
}
void ParticleSystemForceOverLifetimeModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_ForceSetXMultiplier(system, value);
}
float ParticleSystemForceOverLifetimeModule::GetXMultiplier(ParticleSystem* system)
{
    return g_ForceGetXMultiplier(system);
}
void ParticleSystemForceOverLifetimeModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_ForceSetYMultiplier(system, value);
}
float ParticleSystemForceOverLifetimeModule::GetYMultiplier(ParticleSystem* system)
{
    return g_ForceGetYMultiplier(system);
}
void ParticleSystemForceOverLifetimeModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_ForceSetZMultiplier(system, value);
}
float ParticleSystemForceOverLifetimeModule::GetZMultiplier(ParticleSystem* system)
{
    return g_ForceGetZMultiplier(system);
}
void ParticleSystemForceOverLifetimeModule::SetWorldSpace(ParticleSystem* system, bool value)
{
    g_ForceSetWorldSpace(system, value);
}
bool ParticleSystemForceOverLifetimeModule::GetWorldSpace(ParticleSystem* system)
{
    return g_ForceGetWorldSpace(system);
}
void ParticleSystemForceOverLifetimeModule::SetRandomized(ParticleSystem* system, bool value)
{
    g_ForceSetRandomized(system, value);
}
bool ParticleSystemForceOverLifetimeModule::GetRandomized(ParticleSystem* system)
{
    return g_ForceGetRandomized(system);
}
void ParticleSystemExternalForcesModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_ExternalForcesSetEnabled(system, value);
}
bool ParticleSystemExternalForcesModule::GetEnabled(ParticleSystem* system)
{
    return g_ExternalForcesGetEnabled(system);
}
void ParticleSystemExternalForcesModule::SetMultiplier(ParticleSystem* system, float value)
{
    g_ExternalForcesSetMultiplier(system, value);
}
float ParticleSystemExternalForcesModule::GetMultiplier(ParticleSystem* system)
{
    return g_ExternalForcesGetMultiplier(system);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemExternalForcesModule;
using RazezAraruz::ParticleSystemForceOverLifetimeModule;
using RazezAraruz::ParticleSystemInheritVelocityMode;
using RazezAraruz::ParticleSystemInheritVelocityModule;
using RazezAraruz::ParticleSystemLimitVelocityOverLifetimeModule;
using RazezAraruz::ParticleSystemVelocityOverLifetimeModule;

SCRIPTING_VALUE_TYPE(ParticleSystemInheritVelocityMode, "RazezAraruz", "ParticleSystemInheritVelocityMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Initial", static_cast<std::int64_t>(ParticleSystemInheritVelocityMode::Initial));
    builder.Value("Current", static_cast<std::int64_t>(ParticleSystemInheritVelocityMode::Current));
}

namespace
{
void DescribeVelocityOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemVelocityOverLifetimeModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetX);
    SCRIPTING_METHOD(GetX);
    SCRIPTING_METHOD(SetY);
    SCRIPTING_METHOD(GetY);
    SCRIPTING_METHOD(SetZ);
    SCRIPTING_METHOD(GetZ);
    SCRIPTING_METHOD(SetXMultiplier);
    SCRIPTING_METHOD(GetXMultiplier);
    SCRIPTING_METHOD(SetYMultiplier);
    SCRIPTING_METHOD(GetYMultiplier);
    SCRIPTING_METHOD(SetZMultiplier);
    SCRIPTING_METHOD(GetZMultiplier);
    SCRIPTING_METHOD(SetWorldSpace);
    SCRIPTING_METHOD(GetWorldSpace);
}
void DescribeLimitVelocityOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemLimitVelocityOverLifetimeModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetX);
    SCRIPTING_METHOD(GetX);
    SCRIPTING_METHOD(SetY);
    SCRIPTING_METHOD(GetY);
    SCRIPTING_METHOD(SetZ);
    SCRIPTING_METHOD(GetZ);
    SCRIPTING_METHOD(SetXMultiplier);
    SCRIPTING_METHOD(GetXMultiplier);
    SCRIPTING_METHOD(SetYMultiplier);
    SCRIPTING_METHOD(GetYMultiplier);
    SCRIPTING_METHOD(SetZMultiplier);
    SCRIPTING_METHOD(GetZMultiplier);
    SCRIPTING_METHOD(SetMagnitude);
    SCRIPTING_METHOD(GetMagnitude);
    SCRIPTING_METHOD(SetMagnitudeMultiplier);
    SCRIPTING_METHOD(GetMagnitudeMultiplier);
    SCRIPTING_METHOD(SetDampen);
    SCRIPTING_METHOD(GetDampen);
    SCRIPTING_METHOD(SetSeparateAxes);
    SCRIPTING_METHOD(GetSeparateAxes);
    SCRIPTING_METHOD(SetWorldSpace);
    SCRIPTING_METHOD(GetWorldSpace);
}
void DescribeInheritVelocityModule(scripting::ClassBuilder<ParticleSystemInheritVelocityModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetMode);
    SCRIPTING_METHOD(GetMode);
    SCRIPTING_METHOD(SetCurve);
    SCRIPTING_METHOD(GetCurve);
    SCRIPTING_METHOD(SetCurveMultiplier);
    SCRIPTING_METHOD(GetCurveMultiplier);
}
void DescribeForceOverLifetimeModule(scripting::ClassBuilder<ParticleSystemForceOverLifetimeModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetX);
    SCRIPTING_METHOD(GetX);
    SCRIPTING_METHOD(SetY);
    SCRIPTING_METHOD(GetY);
    SCRIPTING_METHOD(SetZ);
    SCRIPTING_METHOD(GetZ);
    SCRIPTING_METHOD(SetXMultiplier);
    SCRIPTING_METHOD(GetXMultiplier);
    SCRIPTING_METHOD(SetYMultiplier);
    SCRIPTING_METHOD(GetYMultiplier);
    SCRIPTING_METHOD(SetZMultiplier);
    SCRIPTING_METHOD(GetZMultiplier);
    SCRIPTING_METHOD(SetWorldSpace);
    SCRIPTING_METHOD(GetWorldSpace);
    SCRIPTING_METHOD(SetRandomized);
    SCRIPTING_METHOD(GetRandomized);
}
void DescribeExternalForcesModule(scripting::ClassBuilder<ParticleSystemExternalForcesModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetMultiplier);
    SCRIPTING_METHOD(GetMultiplier);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemVelocityOverLifetimeModule,
                                  DescribeVelocityOverLifetimeModule, "VelocityOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemLimitVelocityOverLifetimeModule,
                                  DescribeLimitVelocityOverLifetimeModule, "LimitVelocityOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemInheritVelocityModule, DescribeInheritVelocityModule,
                                  "InheritVelocityModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemForceOverLifetimeModule, DescribeForceOverLifetimeModule,
                                  "ForceOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemExternalForcesModule, DescribeExternalForcesModule,
                                  "ExternalForcesModule");
