// The colour, size and rotation module structs over their internal calls (see
// ParticleSystemColorSizeRotationModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorSizeRotationModules.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_ColorOverLifetimeSetEnabled,
                        icall::ParticleSystem::ColorOverLifetimeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ColorOverLifetimeGetEnabled,
                        icall::ParticleSystem::ColorOverLifetimeModule::GetEnabled, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ColorOverLifetimeSetColor, icall::ParticleSystem::ColorOverLifetimeModule::SetColor,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_ColorOverLifetimeGetColor, icall::ParticleSystem::ColorOverLifetimeModule::GetColor,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_ColorBySpeedSetEnabled, icall::ParticleSystem::ColorBySpeedModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_ColorBySpeedGetEnabled, icall::ParticleSystem::ColorBySpeedModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_ColorBySpeedSetColor, icall::ParticleSystem::ColorBySpeedModule::SetColor,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_ColorBySpeedGetColor, icall::ParticleSystem::ColorBySpeedModule::GetColor,
                        void(ParticleSystem*, ParticleSystemMinMaxGradient*));
SCRIPTING_INTERNAL_CALL(g_ColorBySpeedINTERNAL_CALL_SetRange,
                        icall::ParticleSystem::ColorBySpeedModule::INTERNAL_CALL_SetRange,
                        void(ParticleSystem*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_ColorBySpeedINTERNAL_CALL_GetRange,
                        icall::ParticleSystem::ColorBySpeedModule::INTERNAL_CALL_GetRange,
                        void(ParticleSystem*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetEnabled,
                        icall::ParticleSystem::SizeOverLifetimeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetEnabled,
                        icall::ParticleSystem::SizeOverLifetimeModule::GetEnabled, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetX, icall::ParticleSystem::SizeOverLifetimeModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetX, icall::ParticleSystem::SizeOverLifetimeModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetY, icall::ParticleSystem::SizeOverLifetimeModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetY, icall::ParticleSystem::SizeOverLifetimeModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetZ, icall::ParticleSystem::SizeOverLifetimeModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetZ, icall::ParticleSystem::SizeOverLifetimeModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetXMultiplier,
                        icall::ParticleSystem::SizeOverLifetimeModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetXMultiplier,
                        icall::ParticleSystem::SizeOverLifetimeModule::GetXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetYMultiplier,
                        icall::ParticleSystem::SizeOverLifetimeModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetYMultiplier,
                        icall::ParticleSystem::SizeOverLifetimeModule::GetYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetZMultiplier,
                        icall::ParticleSystem::SizeOverLifetimeModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetZMultiplier,
                        icall::ParticleSystem::SizeOverLifetimeModule::GetZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeSetSeparateAxes,
                        icall::ParticleSystem::SizeOverLifetimeModule::SetSeparateAxes,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SizeOverLifetimeGetSeparateAxes,
                        icall::ParticleSystem::SizeOverLifetimeModule::GetSeparateAxes,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetEnabled, icall::ParticleSystem::SizeBySpeedModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetEnabled, icall::ParticleSystem::SizeBySpeedModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetX, icall::ParticleSystem::SizeBySpeedModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetX, icall::ParticleSystem::SizeBySpeedModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetY, icall::ParticleSystem::SizeBySpeedModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetY, icall::ParticleSystem::SizeBySpeedModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetZ, icall::ParticleSystem::SizeBySpeedModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetZ, icall::ParticleSystem::SizeBySpeedModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetXMultiplier, icall::ParticleSystem::SizeBySpeedModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetXMultiplier, icall::ParticleSystem::SizeBySpeedModule::GetXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetYMultiplier, icall::ParticleSystem::SizeBySpeedModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetYMultiplier, icall::ParticleSystem::SizeBySpeedModule::GetYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetZMultiplier, icall::ParticleSystem::SizeBySpeedModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetZMultiplier, icall::ParticleSystem::SizeBySpeedModule::GetZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedSetSeparateAxes,
                        icall::ParticleSystem::SizeBySpeedModule::SetSeparateAxes,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedGetSeparateAxes,
                        icall::ParticleSystem::SizeBySpeedModule::GetSeparateAxes, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedINTERNAL_CALL_SetRange,
                        icall::ParticleSystem::SizeBySpeedModule::INTERNAL_CALL_SetRange,
                        void(ParticleSystem*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_SizeBySpeedINTERNAL_CALL_GetRange,
                        icall::ParticleSystem::SizeBySpeedModule::INTERNAL_CALL_GetRange,
                        void(ParticleSystem*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetEnabled,
                        icall::ParticleSystem::RotationOverLifetimeModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetEnabled,
                        icall::ParticleSystem::RotationOverLifetimeModule::GetEnabled, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetX, icall::ParticleSystem::RotationOverLifetimeModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetX, icall::ParticleSystem::RotationOverLifetimeModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetY, icall::ParticleSystem::RotationOverLifetimeModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetY, icall::ParticleSystem::RotationOverLifetimeModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetZ, icall::ParticleSystem::RotationOverLifetimeModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetZ, icall::ParticleSystem::RotationOverLifetimeModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetXMultiplier,
                        icall::ParticleSystem::RotationOverLifetimeModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetXMultiplier,
                        icall::ParticleSystem::RotationOverLifetimeModule::GetXMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetYMultiplier,
                        icall::ParticleSystem::RotationOverLifetimeModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetYMultiplier,
                        icall::ParticleSystem::RotationOverLifetimeModule::GetYMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetZMultiplier,
                        icall::ParticleSystem::RotationOverLifetimeModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetZMultiplier,
                        icall::ParticleSystem::RotationOverLifetimeModule::GetZMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeSetSeparateAxes,
                        icall::ParticleSystem::RotationOverLifetimeModule::SetSeparateAxes,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_RotationOverLifetimeGetSeparateAxes,
                        icall::ParticleSystem::RotationOverLifetimeModule::GetSeparateAxes,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetEnabled, icall::ParticleSystem::RotationBySpeedModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetEnabled, icall::ParticleSystem::RotationBySpeedModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetX, icall::ParticleSystem::RotationBySpeedModule::SetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetX, icall::ParticleSystem::RotationBySpeedModule::GetX,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetY, icall::ParticleSystem::RotationBySpeedModule::SetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetY, icall::ParticleSystem::RotationBySpeedModule::GetY,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetZ, icall::ParticleSystem::RotationBySpeedModule::SetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetZ, icall::ParticleSystem::RotationBySpeedModule::GetZ,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetXMultiplier,
                        icall::ParticleSystem::RotationBySpeedModule::SetXMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetXMultiplier,
                        icall::ParticleSystem::RotationBySpeedModule::GetXMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetYMultiplier,
                        icall::ParticleSystem::RotationBySpeedModule::SetYMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetYMultiplier,
                        icall::ParticleSystem::RotationBySpeedModule::GetYMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetZMultiplier,
                        icall::ParticleSystem::RotationBySpeedModule::SetZMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetZMultiplier,
                        icall::ParticleSystem::RotationBySpeedModule::GetZMultiplier, float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedSetSeparateAxes,
                        icall::ParticleSystem::RotationBySpeedModule::SetSeparateAxes,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedGetSeparateAxes,
                        icall::ParticleSystem::RotationBySpeedModule::GetSeparateAxes, bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedINTERNAL_CALL_SetRange,
                        icall::ParticleSystem::RotationBySpeedModule::INTERNAL_CALL_SetRange,
                        void(ParticleSystem*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_RotationBySpeedINTERNAL_CALL_GetRange,
                        icall::ParticleSystem::RotationBySpeedModule::INTERNAL_CALL_GetRange,
                        void(ParticleSystem*, Vector2*));
} // namespace

void ParticleSystemColorOverLifetimeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_ColorOverLifetimeSetEnabled(system, value);
}
bool ParticleSystemColorOverLifetimeModule::GetEnabled(ParticleSystem* system)
{
    return g_ColorOverLifetimeGetEnabled(system);
}
void ParticleSystemColorOverLifetimeModule::SetColor(ParticleSystem* system,
                                                     ParticleSystemMinMaxGradient* value)
{
    g_ColorOverLifetimeSetColor(system, value);
}
void ParticleSystemColorOverLifetimeModule::GetColor(ParticleSystem* system,
                                                     ParticleSystemMinMaxGradient* value)
{
    g_ColorOverLifetimeGetColor(system, value);
}
void ParticleSystemColorBySpeedModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_ColorBySpeedSetEnabled(system, value);
}
bool ParticleSystemColorBySpeedModule::GetEnabled(ParticleSystem* system)
{
    return g_ColorBySpeedGetEnabled(system);
}
void ParticleSystemColorBySpeedModule::SetColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value)
{
    g_ColorBySpeedSetColor(system, value);
}
void ParticleSystemColorBySpeedModule::GetColor(ParticleSystem* system, ParticleSystemMinMaxGradient* value)
{
    g_ColorBySpeedGetColor(system, value);
}
void ParticleSystemColorBySpeedModule::INTERNAL_CALL_SetRange(ParticleSystem* system, Vector2* value)
{
    g_ColorBySpeedINTERNAL_CALL_SetRange(system, value);
}
void ParticleSystemColorBySpeedModule::INTERNAL_CALL_GetRange(ParticleSystem* system, Vector2* value)
{
    g_ColorBySpeedINTERNAL_CALL_GetRange(system, value);
}
void ParticleSystemSizeOverLifetimeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_SizeOverLifetimeSetEnabled(system, value);
}
bool ParticleSystemSizeOverLifetimeModule::GetEnabled(ParticleSystem* system)
{
    return g_SizeOverLifetimeGetEnabled(system);
}
void ParticleSystemSizeOverLifetimeModule::SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeOverLifetimeSetX(system, value);
}
void ParticleSystemSizeOverLifetimeModule::GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeOverLifetimeGetX(system, value);
}
void ParticleSystemSizeOverLifetimeModule::SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeOverLifetimeSetY(system, value);
}
void ParticleSystemSizeOverLifetimeModule::GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeOverLifetimeGetY(system, value);
}
void ParticleSystemSizeOverLifetimeModule::SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeOverLifetimeSetZ(system, value);
}
void ParticleSystemSizeOverLifetimeModule::GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeOverLifetimeGetZ(system, value);
}
void ParticleSystemSizeOverLifetimeModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_SizeOverLifetimeSetXMultiplier(system, value);
}
float ParticleSystemSizeOverLifetimeModule::GetXMultiplier(ParticleSystem* system)
{
    return g_SizeOverLifetimeGetXMultiplier(system);
}
void ParticleSystemSizeOverLifetimeModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_SizeOverLifetimeSetYMultiplier(system, value);
}
float ParticleSystemSizeOverLifetimeModule::GetYMultiplier(ParticleSystem* system)
{
    return g_SizeOverLifetimeGetYMultiplier(system);
}
void ParticleSystemSizeOverLifetimeModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_SizeOverLifetimeSetZMultiplier(system, value);
}
float ParticleSystemSizeOverLifetimeModule::GetZMultiplier(ParticleSystem* system)
{
    return g_SizeOverLifetimeGetZMultiplier(system);
}
void ParticleSystemSizeOverLifetimeModule::SetSeparateAxes(ParticleSystem* system, bool value)
{
    g_SizeOverLifetimeSetSeparateAxes(system, value);
}
bool ParticleSystemSizeOverLifetimeModule::GetSeparateAxes(ParticleSystem* system)
{
    return g_SizeOverLifetimeGetSeparateAxes(system);
}
void ParticleSystemSizeBySpeedModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_SizeBySpeedSetEnabled(system, value);
}
bool ParticleSystemSizeBySpeedModule::GetEnabled(ParticleSystem* system)
{
    return g_SizeBySpeedGetEnabled(system);
}
void ParticleSystemSizeBySpeedModule::SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeBySpeedSetX(system, value);
}
void ParticleSystemSizeBySpeedModule::GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeBySpeedGetX(system, value);
}
void ParticleSystemSizeBySpeedModule::SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeBySpeedSetY(system, value);
}
void ParticleSystemSizeBySpeedModule::GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeBySpeedGetY(system, value);
}
void ParticleSystemSizeBySpeedModule::SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeBySpeedSetZ(system, value);
}
void ParticleSystemSizeBySpeedModule::GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_SizeBySpeedGetZ(system, value);
}
void ParticleSystemSizeBySpeedModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_SizeBySpeedSetXMultiplier(system, value);
}
float ParticleSystemSizeBySpeedModule::GetXMultiplier(ParticleSystem* system)
{
    return g_SizeBySpeedGetXMultiplier(system);
}
void ParticleSystemSizeBySpeedModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_SizeBySpeedSetYMultiplier(system, value);
}
float ParticleSystemSizeBySpeedModule::GetYMultiplier(ParticleSystem* system)
{
    return g_SizeBySpeedGetYMultiplier(system);
}
void ParticleSystemSizeBySpeedModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_SizeBySpeedSetZMultiplier(system, value);
}
float ParticleSystemSizeBySpeedModule::GetZMultiplier(ParticleSystem* system)
{
    return g_SizeBySpeedGetZMultiplier(system);
}
void ParticleSystemSizeBySpeedModule::SetSeparateAxes(ParticleSystem* system, bool value)
{
    g_SizeBySpeedSetSeparateAxes(system, value);
}
bool ParticleSystemSizeBySpeedModule::GetSeparateAxes(ParticleSystem* system)
{
    return g_SizeBySpeedGetSeparateAxes(system);
}
void ParticleSystemSizeBySpeedModule::INTERNAL_CALL_SetRange(ParticleSystem* system, Vector2* value)
{
    g_SizeBySpeedINTERNAL_CALL_SetRange(system, value);
}
void ParticleSystemSizeBySpeedModule::INTERNAL_CALL_GetRange(ParticleSystem* system, Vector2* value)
{
    g_SizeBySpeedINTERNAL_CALL_GetRange(system, value);
}
void ParticleSystemRotationOverLifetimeModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_RotationOverLifetimeSetEnabled(system, value);
}
bool ParticleSystemRotationOverLifetimeModule::GetEnabled(ParticleSystem* system)
{
    return g_RotationOverLifetimeGetEnabled(system);
}
void ParticleSystemRotationOverLifetimeModule::SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationOverLifetimeSetX(system, value);
}
void ParticleSystemRotationOverLifetimeModule::GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationOverLifetimeGetX(system, value);
}
void ParticleSystemRotationOverLifetimeModule::SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationOverLifetimeSetY(system, value);
}
void ParticleSystemRotationOverLifetimeModule::GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationOverLifetimeGetY(system, value);
}
void ParticleSystemRotationOverLifetimeModule::SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationOverLifetimeSetZ(system, value);
}
void ParticleSystemRotationOverLifetimeModule::GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationOverLifetimeGetZ(system, value);
}
void ParticleSystemRotationOverLifetimeModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_RotationOverLifetimeSetXMultiplier(system, value);
}
float ParticleSystemRotationOverLifetimeModule::GetXMultiplier(ParticleSystem* system)
{
    return g_RotationOverLifetimeGetXMultiplier(system);
}
void ParticleSystemRotationOverLifetimeModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_RotationOverLifetimeSetYMultiplier(system, value);
}
float ParticleSystemRotationOverLifetimeModule::GetYMultiplier(ParticleSystem* system)
{
    return g_RotationOverLifetimeGetYMultiplier(system);
}
void ParticleSystemRotationOverLifetimeModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_RotationOverLifetimeSetZMultiplier(system, value);
}
float ParticleSystemRotationOverLifetimeModule::GetZMultiplier(ParticleSystem* system)
{
    return g_RotationOverLifetimeGetZMultiplier(system);
}
void ParticleSystemRotationOverLifetimeModule::SetSeparateAxes(ParticleSystem* system, bool value)
{
    g_RotationOverLifetimeSetSeparateAxes(system, value);
}
bool ParticleSystemRotationOverLifetimeModule::GetSeparateAxes(ParticleSystem* system)
{
    return g_RotationOverLifetimeGetSeparateAxes(system);
}
void ParticleSystemRotationBySpeedModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_RotationBySpeedSetEnabled(system, value);
}
bool ParticleSystemRotationBySpeedModule::GetEnabled(ParticleSystem* system)
{
    return g_RotationBySpeedGetEnabled(system);
}
void ParticleSystemRotationBySpeedModule::SetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationBySpeedSetX(system, value);
}
void ParticleSystemRotationBySpeedModule::GetX(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationBySpeedGetX(system, value);
}
void ParticleSystemRotationBySpeedModule::SetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationBySpeedSetY(system, value);
}
void ParticleSystemRotationBySpeedModule::GetY(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationBySpeedGetY(system, value);
}
void ParticleSystemRotationBySpeedModule::SetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationBySpeedSetZ(system, value);
}
void ParticleSystemRotationBySpeedModule::GetZ(ParticleSystem* system, ParticleSystemMinMaxCurve* value)
{
    g_RotationBySpeedGetZ(system, value);
}
void ParticleSystemRotationBySpeedModule::SetXMultiplier(ParticleSystem* system, float value)
{
    g_RotationBySpeedSetXMultiplier(system, value);
}
float ParticleSystemRotationBySpeedModule::GetXMultiplier(ParticleSystem* system)
{
    return g_RotationBySpeedGetXMultiplier(system);
}
void ParticleSystemRotationBySpeedModule::SetYMultiplier(ParticleSystem* system, float value)
{
    g_RotationBySpeedSetYMultiplier(system, value);
}
float ParticleSystemRotationBySpeedModule::GetYMultiplier(ParticleSystem* system)
{
    return g_RotationBySpeedGetYMultiplier(system);
}
void ParticleSystemRotationBySpeedModule::SetZMultiplier(ParticleSystem* system, float value)
{
    g_RotationBySpeedSetZMultiplier(system, value);
}
float ParticleSystemRotationBySpeedModule::GetZMultiplier(ParticleSystem* system)
{
    return g_RotationBySpeedGetZMultiplier(system);
}
void ParticleSystemRotationBySpeedModule::SetSeparateAxes(ParticleSystem* system, bool value)
{
    g_RotationBySpeedSetSeparateAxes(system, value);
}
bool ParticleSystemRotationBySpeedModule::GetSeparateAxes(ParticleSystem* system)
{
    return g_RotationBySpeedGetSeparateAxes(system);
}
void ParticleSystemRotationBySpeedModule::INTERNAL_CALL_SetRange(ParticleSystem* system, Vector2* value)
{
    g_RotationBySpeedINTERNAL_CALL_SetRange(system, value);
}
void ParticleSystemRotationBySpeedModule::INTERNAL_CALL_GetRange(ParticleSystem* system, Vector2* value)
{
    g_RotationBySpeedINTERNAL_CALL_GetRange(system, value);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemColorBySpeedModule;
using RazezAraruz::ParticleSystemColorOverLifetimeModule;
using RazezAraruz::ParticleSystemRotationBySpeedModule;
using RazezAraruz::ParticleSystemRotationOverLifetimeModule;
using RazezAraruz::ParticleSystemSizeBySpeedModule;
using RazezAraruz::ParticleSystemSizeOverLifetimeModule;

namespace
{
void DescribeColorOverLifetimeModule(scripting::ClassBuilder<ParticleSystemColorOverLifetimeModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetColor);
    SCRIPTING_METHOD(GetColor);
}
void DescribeColorBySpeedModule(scripting::ClassBuilder<ParticleSystemColorBySpeedModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetColor);
    SCRIPTING_METHOD(GetColor);
    SCRIPTING_METHOD(INTERNAL_CALL_SetRange);
    SCRIPTING_METHOD(INTERNAL_CALL_GetRange);
}
void DescribeSizeOverLifetimeModule(scripting::ClassBuilder<ParticleSystemSizeOverLifetimeModule>& builder)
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
    SCRIPTING_METHOD(SetSeparateAxes);
    SCRIPTING_METHOD(GetSeparateAxes);
}
void DescribeSizeBySpeedModule(scripting::ClassBuilder<ParticleSystemSizeBySpeedModule>& builder)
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
    SCRIPTING_METHOD(SetSeparateAxes);
    SCRIPTING_METHOD(GetSeparateAxes);
    SCRIPTING_METHOD(INTERNAL_CALL_SetRange);
    SCRIPTING_METHOD(INTERNAL_CALL_GetRange);
}
void DescribeRotationOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemRotationOverLifetimeModule>& builder)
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
    SCRIPTING_METHOD(SetSeparateAxes);
    SCRIPTING_METHOD(GetSeparateAxes);
}
void DescribeRotationBySpeedModule(scripting::ClassBuilder<ParticleSystemRotationBySpeedModule>& builder)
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
    SCRIPTING_METHOD(SetSeparateAxes);
    SCRIPTING_METHOD(GetSeparateAxes);
    SCRIPTING_METHOD(INTERNAL_CALL_SetRange);
    SCRIPTING_METHOD(INTERNAL_CALL_GetRange);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemColorOverLifetimeModule, DescribeColorOverLifetimeModule,
                                  "ColorOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemColorBySpeedModule, DescribeColorBySpeedModule,
                                  "ColorBySpeedModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemSizeOverLifetimeModule, DescribeSizeOverLifetimeModule,
                                  "SizeOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemSizeBySpeedModule, DescribeSizeBySpeedModule,
                                  "SizeBySpeedModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemRotationOverLifetimeModule,
                                  DescribeRotationOverLifetimeModule, "RotationOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemRotationBySpeedModule, DescribeRotationBySpeedModule,
                                  "RotationBySpeedModule");
