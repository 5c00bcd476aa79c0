// The colour, size and rotation module structs over their internal calls (see
// ParticleSystemColorSizeRotationModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorSizeRotationModules.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemColorOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorOverLifetimeModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemColorBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorBySpeedModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemSizeOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeOverLifetimeModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemSizeBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeBySpeedModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemRotationOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationOverLifetimeModule.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemRotationBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationBySpeedModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemColorBySpeedModule;
using RazezAraruz::ParticleSystemColorOverLifetimeModule;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemRotationBySpeedModule;
using RazezAraruz::ParticleSystemRotationOverLifetimeModule;
using RazezAraruz::ParticleSystemSizeBySpeedModule;
using RazezAraruz::ParticleSystemSizeOverLifetimeModule;
using RazezAraruz::Vector2;

namespace
{
void DescribeColorOverLifetimeModule(scripting::ClassBuilder<ParticleSystemColorOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorOverLifetimeModule.members.inc"
}
void DescribeColorBySpeedModule(scripting::ClassBuilder<ParticleSystemColorBySpeedModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorBySpeedModule.members.inc"
}
void DescribeSizeOverLifetimeModule(scripting::ClassBuilder<ParticleSystemSizeOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeOverLifetimeModule.members.inc"
}
void DescribeSizeBySpeedModule(scripting::ClassBuilder<ParticleSystemSizeBySpeedModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeBySpeedModule.members.inc"
}
void DescribeRotationOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemRotationOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationOverLifetimeModule.members.inc"
}
void DescribeRotationBySpeedModule(scripting::ClassBuilder<ParticleSystemRotationBySpeedModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationBySpeedModule.members.inc"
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
