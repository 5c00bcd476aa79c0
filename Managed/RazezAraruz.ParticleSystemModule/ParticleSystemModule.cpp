// RazezAraruz.ParticleSystem: one internal call per member (see ParticleSystemModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
namespace
{

ParticleSystem* OwnerOrRaise(ParticleSystem* system)
{
    if (system == nullptr)
        scripting::RaiseNullReference();
    return system;
}
} // namespace

bool ParticleSystemEmissionModule::get_enabled() const
{
    return ParticleSystemEmissionModule::s_GetEnabled(OwnerOrRaise(m_ParticleSystem));
}
void ParticleSystemEmissionModule::set_enabled(bool value) const
{
    ParticleSystemEmissionModule::s_SetEnabled(OwnerOrRaise(m_ParticleSystem), value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemEmissionModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmissionModule.members.inc"

#define SCRIPTING_MEMBERS_DEFINE ParticleSystem
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemRenderer
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRenderer.members.inc"
void ParticleSystem::Simulate(float t, bool withChildren, bool restart)
{
    Simulate(t, withChildren, restart, true);
}
void ParticleSystem::Play()
{
    Play(true);
}
void ParticleSystem::Pause()
{
    Pause(true);
}
void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    ParticleSystem::s_Simulate(this, t, withChildren, restart, fixedTimeStep);
}
void ParticleSystem::Play(bool withChildren)
{
    ParticleSystem::s_Play(this, withChildren);
}
void ParticleSystem::Pause(bool withChildren)
{
    ParticleSystem::s_Pause(this, withChildren);
}
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    ParticleSystem::s_Stop(this, withChildren, stopBehavior);
}
void ParticleSystem::Clear(bool withChildren)
{
    ParticleSystem::s_Clear(this, withChildren);
}
void ParticleSystem::Emit(std::int32_t count)
{
    ParticleSystem::s_INTERNAL_CALL_Emit(this, count);
}
void ParticleSystem::Emit(ParticleSystemEmitParams emitParams, std::int32_t count)
{
    ParticleSystem::s_Internal_Emit(this, &emitParams, count);
}
void ParticleSystem::Emit(ParticleSystemParticle particle)
{
    ParticleSystem::s_Internal_EmitOld(this, &particle);
}
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemEmissionModule;
using RazezAraruz::ParticleSystemEmitParams;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemParticle;
using RazezAraruz::ParticleSystemRenderer;
using RazezAraruz::ParticleSystemStopBehavior;

SCRIPTING_IMAGE(RazezAraruz::kParticleSystemModuleFileName)

SCRIPTING_VALUE_TYPE(ParticleSystemStopBehavior, "RazezAraruz", "ParticleSystemStopBehavior",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("StopAndClear", static_cast<std::int64_t>(ParticleSystemStopBehavior::StopAndClear));
    builder.Value("StopEmitting", static_cast<std::int64_t>(ParticleSystemStopBehavior::StopEmitting));
}

SCRIPTING_CLASS(ParticleSystem, "RazezAraruz", "ParticleSystem", RazezAraruz::kParticleSystemModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystem.members.inc"
}

SCRIPTING_CLASS(ParticleSystemRenderer, "RazezAraruz", "ParticleSystemRenderer",
                RazezAraruz::kParticleSystemModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRenderer.members.inc"
}

namespace
{
void DescribeEmissionModule(scripting::ClassBuilder<ParticleSystemEmissionModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmissionModule.members.inc"
}
} // namespace

// A value type nested in ParticleSystem: the kit's value-type macro makes top-level types only.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemEmissionModule, DescribeEmissionModule, "EmissionModule");
