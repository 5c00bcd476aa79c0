// The noise, collision and trigger module structs over their internal calls (see
// ParticleSystemNoiseCollisionTriggerModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseCollisionTriggerModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemNoiseModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemCollisionModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemCollisionModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemTriggerModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTriggerModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemCollisionMode;
using RazezAraruz::ParticleSystemCollisionModule;
using RazezAraruz::ParticleSystemCollisionType;
using RazezAraruz::ParticleSystemMinMaxCurve;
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
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseModule.members.inc"
}
void DescribeCollisionModule(scripting::ClassBuilder<ParticleSystemCollisionModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemCollisionModule.members.inc"
}
void DescribeTriggerModule(scripting::ClassBuilder<ParticleSystemTriggerModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTriggerModule.members.inc"
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemNoiseModule, DescribeNoiseModule, "NoiseModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemCollisionModule, DescribeCollisionModule, "CollisionModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTriggerModule, DescribeTriggerModule, "TriggerModule");
