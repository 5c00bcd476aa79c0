// The value types nested in RazezAraruz.ParticleSystem (see ParticleSystemValues.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

using RazezAraruz::ParticleSystemCurveMode;
using RazezAraruz::ParticleSystemEmitParams;
using RazezAraruz::ParticleSystemGradientMode;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemParticle;

SCRIPTING_VALUE_TYPE(ParticleSystemCurveMode, "RazezAraruz", "ParticleSystemCurveMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Constant", static_cast<std::int64_t>(ParticleSystemCurveMode::Constant));
    builder.Value("Curve", static_cast<std::int64_t>(ParticleSystemCurveMode::Curve));
    builder.Value("TwoCurves", static_cast<std::int64_t>(ParticleSystemCurveMode::TwoCurves));
    builder.Value("TwoConstants", static_cast<std::int64_t>(ParticleSystemCurveMode::TwoConstants));
}

SCRIPTING_VALUE_TYPE(ParticleSystemGradientMode, "RazezAraruz", "ParticleSystemGradientMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Color", static_cast<std::int64_t>(ParticleSystemGradientMode::Color));
    builder.Value("Gradient", static_cast<std::int64_t>(ParticleSystemGradientMode::Gradient));
    builder.Value("TwoColors", static_cast<std::int64_t>(ParticleSystemGradientMode::TwoColors));
    builder.Value("TwoGradients", static_cast<std::int64_t>(ParticleSystemGradientMode::TwoGradients));
    builder.Value("RandomColor", static_cast<std::int64_t>(ParticleSystemGradientMode::RandomColor));
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemMinMaxCurve
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMinMaxCurve.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemMinMaxGradient
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMinMaxGradient.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemParticle
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemParticle.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemEmitParams
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmitParams.members.inc"
} // namespace RazezAraruz

namespace
{
void DescribeMinMaxCurve(scripting::ClassBuilder<ParticleSystemMinMaxCurve>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMinMaxCurve.members.inc"
}

void DescribeMinMaxGradient(scripting::ClassBuilder<ParticleSystemMinMaxGradient>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMinMaxGradient.members.inc"
}

void DescribeParticle(scripting::ClassBuilder<ParticleSystemParticle>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemParticle.members.inc"
}

void DescribeEmitParams(scripting::ClassBuilder<ParticleSystemEmitParams>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmitParams.members.inc"
}

} // namespace

scripting::ClassRecord* scripting::ManagedClassOf<ParticleSystemMinMaxCurve>::Get()
{
    static scripting::ClassRecord* const record =
        RazezAraruz::RegisterParticleSystemNestedValueType<ParticleSystemMinMaxCurve, &DescribeMinMaxCurve>(
            "MinMaxCurve", RazezAraruz::ParticleSystem::ManagedClass());
    return record;
}
scripting::ClassRecord* scripting::ManagedClassOf<ParticleSystemMinMaxGradient>::Get()
{
    static scripting::ClassRecord* const record =
        RazezAraruz::RegisterParticleSystemNestedValueType<ParticleSystemMinMaxGradient,
                                                           &DescribeMinMaxGradient>(
            "MinMaxGradient", RazezAraruz::ParticleSystem::ManagedClass());
    return record;
}
scripting::ClassRecord* scripting::ManagedClassOf<ParticleSystemParticle>::Get()
{
    static scripting::ClassRecord* const record =
        RazezAraruz::RegisterParticleSystemNestedValueType<ParticleSystemParticle, &DescribeParticle>(
            "Particle", RazezAraruz::ParticleSystem::ManagedClass());
    return record;
}
scripting::ClassRecord* scripting::ManagedClassOf<ParticleSystemEmitParams>::Get()
{
    static scripting::ClassRecord* const record =
        RazezAraruz::RegisterParticleSystemNestedValueType<ParticleSystemEmitParams, &DescribeEmitParams>(
            "EmitParams", RazezAraruz::ParticleSystem::ManagedClass());
    return record;
}
[[maybe_unused]] static scripting::ClassRecord* const s_ValueTypeRegistrars[] = {
    scripting::ManagedClassOf<ParticleSystemMinMaxCurve>::Get(),
    scripting::ManagedClassOf<ParticleSystemMinMaxGradient>::Get(),
    scripting::ManagedClassOf<ParticleSystemParticle>::Get(),
    scripting::ManagedClassOf<ParticleSystemEmitParams>::Get(),
};
