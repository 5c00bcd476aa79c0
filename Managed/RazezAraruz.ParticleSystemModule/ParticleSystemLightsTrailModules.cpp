// The lights and trail module structs over their internal calls (see
// ParticleSystemLightsTrailModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsTrailModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemLightsModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemTrailModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTrailModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Light;
using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemLightsModule;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemTrailModule;
using RazezAraruz::ParticleSystemTrailTextureMode;

SCRIPTING_VALUE_TYPE(ParticleSystemTrailTextureMode, "RazezAraruz", "ParticleSystemTrailTextureMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Stretch", static_cast<std::int64_t>(ParticleSystemTrailTextureMode::Stretch));
    builder.Value("Tile", static_cast<std::int64_t>(ParticleSystemTrailTextureMode::Tile));
    builder.Value("StretchPerSegment",
                  static_cast<std::int64_t>(ParticleSystemTrailTextureMode::StretchPerSegment));
    builder.Value("TilePerSegment",
                  static_cast<std::int64_t>(ParticleSystemTrailTextureMode::TilePerSegment));
}

namespace
{
void DescribeLightsModule(scripting::ClassBuilder<ParticleSystemLightsModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsModule.members.inc"
}
void DescribeTrailModule(scripting::ClassBuilder<ParticleSystemTrailModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTrailModule.members.inc"
}
} // namespace

PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemLightsModule, DescribeLightsModule, "LightsModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTrailModule, DescribeTrailModule, "TrailModule");
