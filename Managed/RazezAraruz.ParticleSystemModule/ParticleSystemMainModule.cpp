// ParticleSystem.MainModule over its internal calls (see ParticleSystemMainModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemMainModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemMainModule;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemScalingMode;
using RazezAraruz::ParticleSystemSimulationSpace;
using RazezAraruz::Transform;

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
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.members.inc"
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemMainModule, DescribeMainModule, "MainModule");
