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
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemTextureSheetAnimationModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetAnimationModule.members.inc"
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
