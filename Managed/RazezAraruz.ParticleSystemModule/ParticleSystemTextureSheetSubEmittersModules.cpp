// The texture sheet animation and sub-emitters module structs over their internal calls (see
// ParticleSystemTextureSheetSubEmittersModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetSubEmittersModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/Definitions/ParticleSystemCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_SheetSetEnabled, icall::ParticleSystem::TextureSheetAnimationModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SheetGetEnabled, icall::ParticleSystem::TextureSheetAnimationModule::GetEnabled,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetNumTilesX, icall::ParticleSystem::TextureSheetAnimationModule::SetNumTilesX,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SheetGetNumTilesX, icall::ParticleSystem::TextureSheetAnimationModule::GetNumTilesX,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetNumTilesY, icall::ParticleSystem::TextureSheetAnimationModule::SetNumTilesY,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SheetGetNumTilesY, icall::ParticleSystem::TextureSheetAnimationModule::GetNumTilesY,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetAnimationType,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetAnimationType,
                        void(ParticleSystem*, ParticleSystemAnimationType));
SCRIPTING_INTERNAL_CALL(g_SheetGetAnimationType,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetAnimationType,
                        ParticleSystemAnimationType(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetUseRandomRow,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetUseRandomRow,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SheetGetUseRandomRow,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetUseRandomRow,
                        bool(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetFrameOverTime,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetFrameOverTime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SheetGetFrameOverTime,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetFrameOverTime,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SheetSetFrameOverTimeMultiplier,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetFrameOverTimeMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SheetGetFrameOverTimeMultiplier,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetFrameOverTimeMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetStartFrame,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetStartFrame,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SheetGetStartFrame,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetStartFrame,
                        void(ParticleSystem*, ParticleSystemMinMaxCurve*));
SCRIPTING_INTERNAL_CALL(g_SheetSetStartFrameMultiplier,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetStartFrameMultiplier,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SheetGetStartFrameMultiplier,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetStartFrameMultiplier,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetCycleCount,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetCycleCount,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SheetGetCycleCount,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetCycleCount,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetRowIndex, icall::ParticleSystem::TextureSheetAnimationModule::SetRowIndex,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SheetGetRowIndex, icall::ParticleSystem::TextureSheetAnimationModule::GetRowIndex,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetUVChannelMask,
                        icall::ParticleSystem::TextureSheetAnimationModule::SetUVChannelMask,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SheetGetUVChannelMask,
                        icall::ParticleSystem::TextureSheetAnimationModule::GetUVChannelMask,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetFlipU, icall::ParticleSystem::TextureSheetAnimationModule::SetFlipU,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SheetGetFlipU, icall::ParticleSystem::TextureSheetAnimationModule::GetFlipU,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SheetSetFlipV, icall::ParticleSystem::TextureSheetAnimationModule::SetFlipV,
                        void(ParticleSystem*, float));
SCRIPTING_INTERNAL_CALL(g_SheetGetFlipV, icall::ParticleSystem::TextureSheetAnimationModule::GetFlipV,
                        float(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SubEmittersSetEnabled, icall::ParticleSystem::SubEmittersModule::SetEnabled,
                        void(ParticleSystem*, bool));
SCRIPTING_INTERNAL_CALL(g_SubEmittersGetSubEmittersCount,
                        icall::ParticleSystem::SubEmittersModule::GetSubEmittersCount,
                        std::int32_t(ParticleSystem*));
SCRIPTING_INTERNAL_CALL(g_SubEmittersAddSubEmitter, icall::ParticleSystem::SubEmittersModule::AddSubEmitter,
                        void(ParticleSystem*, ParticleSystem*, std::int32_t, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SubEmittersRemoveSubEmitter,
                        icall::ParticleSystem::SubEmittersModule::RemoveSubEmitter,
                        void(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SubEmittersGetSubEmitterSystem,
                        icall::ParticleSystem::SubEmittersModule::GetSubEmitterSystem,
                        ParticleSystem*(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SubEmittersGetSubEmitterType,
                        icall::ParticleSystem::SubEmittersModule::GetSubEmitterType,
                        std::int32_t(ParticleSystem*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SubEmittersGetSubEmitterProperties,
                        icall::ParticleSystem::SubEmittersModule::GetSubEmitterProperties,
                        std::int32_t(ParticleSystem*, std::int32_t));
} // namespace

void ParticleSystemTextureSheetAnimationModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_SheetSetEnabled(system, value);
}
bool ParticleSystemTextureSheetAnimationModule::GetEnabled(ParticleSystem* system)
{
    return g_SheetGetEnabled(system);
}
void ParticleSystemTextureSheetAnimationModule::SetNumTilesX(ParticleSystem* system, std::int32_t value)
{
    g_SheetSetNumTilesX(system, value);
}
std::int32_t ParticleSystemTextureSheetAnimationModule::GetNumTilesX(ParticleSystem* system)
{
    return g_SheetGetNumTilesX(system);
}
void ParticleSystemTextureSheetAnimationModule::SetNumTilesY(ParticleSystem* system, std::int32_t value)
{
    g_SheetSetNumTilesY(system, value);
}
std::int32_t ParticleSystemTextureSheetAnimationModule::GetNumTilesY(ParticleSystem* system)
{
    return g_SheetGetNumTilesY(system);
}
void ParticleSystemTextureSheetAnimationModule::SetAnimationType(ParticleSystem* system,
                                                                 ParticleSystemAnimationType value)
{
    g_SheetSetAnimationType(system, value);
}
ParticleSystemAnimationType
ParticleSystemTextureSheetAnimationModule::GetAnimationType(ParticleSystem* system)
{
    return g_SheetGetAnimationType(system);
}
void ParticleSystemTextureSheetAnimationModule::SetUseRandomRow(ParticleSystem* system, bool value)
{
    g_SheetSetUseRandomRow(system, value);
}
bool ParticleSystemTextureSheetAnimationModule::GetUseRandomRow(ParticleSystem* system)
{
    return g_SheetGetUseRandomRow(system);
}
void ParticleSystemTextureSheetAnimationModule::SetFrameOverTime(ParticleSystem* system,
                                                                 ParticleSystemMinMaxCurve* value)
{
    g_SheetSetFrameOverTime(system, value);
}
void ParticleSystemTextureSheetAnimationModule::GetFrameOverTime(ParticleSystem* system,
                                                                 ParticleSystemMinMaxCurve* value)
{
    g_SheetGetFrameOverTime(system, value);
}
void ParticleSystemTextureSheetAnimationModule::SetFrameOverTimeMultiplier(ParticleSystem* system,
                                                                           float value)
{
    g_SheetSetFrameOverTimeMultiplier(system, value);
}
float ParticleSystemTextureSheetAnimationModule::GetFrameOverTimeMultiplier(ParticleSystem* system)
{
    return g_SheetGetFrameOverTimeMultiplier(system);
}
void ParticleSystemTextureSheetAnimationModule::SetStartFrame(ParticleSystem* system,
                                                              ParticleSystemMinMaxCurve* value)
{
    g_SheetSetStartFrame(system, value);
}
void ParticleSystemTextureSheetAnimationModule::GetStartFrame(ParticleSystem* system,
                                                              ParticleSystemMinMaxCurve* value)
{
    g_SheetGetStartFrame(system, value);
}
void ParticleSystemTextureSheetAnimationModule::SetStartFrameMultiplier(ParticleSystem* system, float value)
{
    g_SheetSetStartFrameMultiplier(system, value);
}
float ParticleSystemTextureSheetAnimationModule::GetStartFrameMultiplier(ParticleSystem* system)
{
    return g_SheetGetStartFrameMultiplier(system);
}
void ParticleSystemTextureSheetAnimationModule::SetCycleCount(ParticleSystem* system, std::int32_t value)
{
    g_SheetSetCycleCount(system, value);
}
std::int32_t ParticleSystemTextureSheetAnimationModule::GetCycleCount(ParticleSystem* system)
{
    return g_SheetGetCycleCount(system);
}
void ParticleSystemTextureSheetAnimationModule::SetRowIndex(ParticleSystem* system, std::int32_t value)
{
    g_SheetSetRowIndex(system, value);
}
std::int32_t ParticleSystemTextureSheetAnimationModule::GetRowIndex(ParticleSystem* system)
{
    return g_SheetGetRowIndex(system);
}
void ParticleSystemTextureSheetAnimationModule::SetUVChannelMask(ParticleSystem* system, std::int32_t value)
{
    g_SheetSetUVChannelMask(system, value);
}
std::int32_t ParticleSystemTextureSheetAnimationModule::GetUVChannelMask(ParticleSystem* system)
{
    return g_SheetGetUVChannelMask(system);
}
void ParticleSystemTextureSheetAnimationModule::SetFlipU(ParticleSystem* system, float value)
{
    g_SheetSetFlipU(system, value);
}
float ParticleSystemTextureSheetAnimationModule::GetFlipU(ParticleSystem* system)
{
    return g_SheetGetFlipU(system);
}
void ParticleSystemTextureSheetAnimationModule::SetFlipV(ParticleSystem* system, float value)
{
    g_SheetSetFlipV(system, value);
}
float ParticleSystemTextureSheetAnimationModule::GetFlipV(ParticleSystem* system)
{
    return g_SheetGetFlipV(system);
}
void ParticleSystemSubEmittersModule::SetEnabled(ParticleSystem* system, bool value)
{
    g_SubEmittersSetEnabled(system, value);
}
std::int32_t ParticleSystemSubEmittersModule::GetSubEmittersCount(ParticleSystem* system)
{
    return g_SubEmittersGetSubEmittersCount(system);
}
void ParticleSystemSubEmittersModule::AddSubEmitter(ParticleSystem* system, ParticleSystem* subEmitter,
                                                    std::int32_t type, std::int32_t properties)
{
    g_SubEmittersAddSubEmitter(system, subEmitter, type, properties);
}
void ParticleSystemSubEmittersModule::RemoveSubEmitter(ParticleSystem* system, std::int32_t index)
{
    g_SubEmittersRemoveSubEmitter(system, index);
}
ParticleSystem* ParticleSystemSubEmittersModule::GetSubEmitterSystem(ParticleSystem* system,
                                                                     std::int32_t index)
{
    return g_SubEmittersGetSubEmitterSystem(system, index);
}
std::int32_t ParticleSystemSubEmittersModule::GetSubEmitterType(ParticleSystem* system, std::int32_t index)
{
    return g_SubEmittersGetSubEmitterType(system, index);
}
std::int32_t ParticleSystemSubEmittersModule::GetSubEmitterProperties(ParticleSystem* system,
                                                                      std::int32_t index)
{
    return g_SubEmittersGetSubEmitterProperties(system, index);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemAnimationType;
using RazezAraruz::ParticleSystemSubEmittersModule;
using RazezAraruz::ParticleSystemTextureSheetAnimationModule;

SCRIPTING_VALUE_TYPE(ParticleSystemAnimationType, "RazezAraruz", "ParticleSystemAnimationType",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("FullSheet", static_cast<std::int64_t>(ParticleSystemAnimationType::FullSheet));
    builder.Value("OneRow", static_cast<std::int64_t>(ParticleSystemAnimationType::OneRow));
}

namespace
{
void DescribeTextureSheetAnimationModule(
    scripting::ClassBuilder<ParticleSystemTextureSheetAnimationModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetEnabled);
    SCRIPTING_METHOD(SetNumTilesX);
    SCRIPTING_METHOD(GetNumTilesX);
    SCRIPTING_METHOD(SetNumTilesY);
    SCRIPTING_METHOD(GetNumTilesY);
    SCRIPTING_METHOD(SetAnimationType);
    SCRIPTING_METHOD(GetAnimationType);
    SCRIPTING_METHOD(SetUseRandomRow);
    SCRIPTING_METHOD(GetUseRandomRow);
    SCRIPTING_METHOD(SetFrameOverTime);
    SCRIPTING_METHOD(GetFrameOverTime);
    SCRIPTING_METHOD(SetFrameOverTimeMultiplier);
    SCRIPTING_METHOD(GetFrameOverTimeMultiplier);
    SCRIPTING_METHOD(SetStartFrame);
    SCRIPTING_METHOD(GetStartFrame);
    SCRIPTING_METHOD(SetStartFrameMultiplier);
    SCRIPTING_METHOD(GetStartFrameMultiplier);
    SCRIPTING_METHOD(SetCycleCount);
    SCRIPTING_METHOD(GetCycleCount);
    SCRIPTING_METHOD(SetRowIndex);
    SCRIPTING_METHOD(GetRowIndex);
    SCRIPTING_METHOD(SetUVChannelMask);
    SCRIPTING_METHOD(GetUVChannelMask);
    SCRIPTING_METHOD(SetFlipU);
    SCRIPTING_METHOD(GetFlipU);
    SCRIPTING_METHOD(SetFlipV);
    SCRIPTING_METHOD(GetFlipV);
}
void DescribeSubEmittersModule(scripting::ClassBuilder<ParticleSystemSubEmittersModule>& builder)
{
    SCRIPTING_FIELD(m_ParticleSystem, scripting::kFieldPrivate);
    SCRIPTING_METHOD(SetEnabled);
    SCRIPTING_METHOD(GetSubEmittersCount);
    SCRIPTING_METHOD(AddSubEmitter);
    SCRIPTING_METHOD(RemoveSubEmitter);
    SCRIPTING_METHOD(GetSubEmitterSystem);
    SCRIPTING_METHOD(GetSubEmitterType);
    SCRIPTING_METHOD(GetSubEmitterProperties);
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTextureSheetAnimationModule,
                                  DescribeTextureSheetAnimationModule, "TextureSheetAnimationModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemSubEmittersModule, DescribeSubEmittersModule,
                                  "SubEmittersModule");
