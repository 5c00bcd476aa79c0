// The texture sheet animation and sub-emitters module structs over their internal calls (see
// ParticleSystemTextureSheetSubEmittersModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetSubEmittersModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// The properties of TextureSheetAnimationModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemTextureSheetAnimationModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

std::int32_t ParticleSystemTextureSheetAnimationModule::get_numTilesX() const
{
    return s_GetNumTilesX(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_numTilesX(std::int32_t value) const
{
    s_SetNumTilesX(m_ParticleSystem, value);
}

std::int32_t ParticleSystemTextureSheetAnimationModule::get_numTilesY() const
{
    return s_GetNumTilesY(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_numTilesY(std::int32_t value) const
{
    s_SetNumTilesY(m_ParticleSystem, value);
}

ParticleSystemAnimationType ParticleSystemTextureSheetAnimationModule::get_animation() const
{
    return s_GetAnimationType(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_animation(ParticleSystemAnimationType value) const
{
    s_SetAnimationType(m_ParticleSystem, value);
}

bool ParticleSystemTextureSheetAnimationModule::get_useRandomRow() const
{
    return s_GetUseRandomRow(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_useRandomRow(bool value) const
{
    s_SetUseRandomRow(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemTextureSheetAnimationModule::get_frameOverTime() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetFrameOverTime(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemTextureSheetAnimationModule::set_frameOverTime(ParticleSystemMinMaxCurve value) const
{
    s_SetFrameOverTime(m_ParticleSystem, &value);
}

float ParticleSystemTextureSheetAnimationModule::get_frameOverTimeMultiplier() const
{
    return s_GetFrameOverTimeMultiplier(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_frameOverTimeMultiplier(float value) const
{
    s_SetFrameOverTimeMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemTextureSheetAnimationModule::get_startFrame() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartFrame(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemTextureSheetAnimationModule::set_startFrame(ParticleSystemMinMaxCurve value) const
{
    s_SetStartFrame(m_ParticleSystem, &value);
}

float ParticleSystemTextureSheetAnimationModule::get_startFrameMultiplier() const
{
    return s_GetStartFrameMultiplier(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_startFrameMultiplier(float value) const
{
    s_SetStartFrameMultiplier(m_ParticleSystem, value);
}

std::int32_t ParticleSystemTextureSheetAnimationModule::get_cycleCount() const
{
    return s_GetCycleCount(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_cycleCount(std::int32_t value) const
{
    s_SetCycleCount(m_ParticleSystem, value);
}

std::int32_t ParticleSystemTextureSheetAnimationModule::get_rowIndex() const
{
    return s_GetRowIndex(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_rowIndex(std::int32_t value) const
{
    s_SetRowIndex(m_ParticleSystem, value);
}

std::int32_t ParticleSystemTextureSheetAnimationModule::get_uvChannelMask() const
{
    return s_GetUVChannelMask(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_uvChannelMask(std::int32_t value) const
{
    s_SetUVChannelMask(m_ParticleSystem, value);
}

float ParticleSystemTextureSheetAnimationModule::get_flipU() const
{
    return s_GetFlipU(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_flipU(float value) const
{
    s_SetFlipU(m_ParticleSystem, value);
}

float ParticleSystemTextureSheetAnimationModule::get_flipV() const
{
    return s_GetFlipV(m_ParticleSystem);
}
void ParticleSystemTextureSheetAnimationModule::set_flipV(float value) const
{
    s_SetFlipV(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemTextureSheetAnimationModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetAnimationModule.members.inc"
// The sub-emitter members: each forwards m_ParticleSystem and its arguments unchanged.
void ParticleSystemSubEmittersModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}
std::int32_t ParticleSystemSubEmittersModule::get_subEmittersCount() const
{
    return s_GetSubEmittersCount(m_ParticleSystem);
}
void ParticleSystemSubEmittersModule::AddSubEmitter(ParticleSystem* subEmitter, std::int32_t type,
                                                    std::int32_t properties) const
{
    s_AddSubEmitter(m_ParticleSystem, subEmitter, type, properties);
}
void ParticleSystemSubEmittersModule::RemoveSubEmitter(std::int32_t index) const
{
    s_RemoveSubEmitter(m_ParticleSystem, index);
}
ParticleSystem* ParticleSystemSubEmittersModule::GetSubEmitterSystem(std::int32_t index) const
{
    return s_GetSubEmitterSystem(m_ParticleSystem, index);
}
std::int32_t ParticleSystemSubEmittersModule::GetSubEmitterType(std::int32_t index) const
{
    return s_GetSubEmitterType(m_ParticleSystem, index);
}
std::int32_t ParticleSystemSubEmittersModule::GetSubEmitterProperties(std::int32_t index) const
{
    return s_GetSubEmitterProperties(m_ParticleSystem, index);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemSubEmittersModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSubEmittersModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemAnimationType;
using RazezAraruz::ParticleSystemMinMaxCurve;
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
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetAnimationModule.members.inc"
}
void DescribeSubEmittersModule(scripting::ClassBuilder<ParticleSystemSubEmittersModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSubEmittersModule.members.inc"
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTextureSheetAnimationModule,
                                  DescribeTextureSheetAnimationModule, "TextureSheetAnimationModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemSubEmittersModule, DescribeSubEmittersModule,
                                  "SubEmittersModule");
