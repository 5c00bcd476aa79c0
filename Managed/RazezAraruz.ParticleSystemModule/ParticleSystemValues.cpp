// The value types nested in RazezAraruz.ParticleSystem (see ParticleSystemValues.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"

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

namespace
{
void DescribeMinMaxCurve(scripting::ClassBuilder<ParticleSystemMinMaxCurve>& builder)
{
    SCRIPTING_FIELD(m_Mode, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_CurveMultiplier, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_CurveMin, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_CurveMax, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ConstantMin, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ConstantMax, scripting::kFieldPrivate);
}

void DescribeMinMaxGradient(scripting::ClassBuilder<ParticleSystemMinMaxGradient>& builder)
{
    SCRIPTING_FIELD(m_Mode, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_GradientMin, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_GradientMax, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ColorMin, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ColorMax, scripting::kFieldPrivate);
}

void DescribeParticle(scripting::ClassBuilder<ParticleSystemParticle>& builder)
{
    SCRIPTING_FIELD(m_Position, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Velocity, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_AnimatedVelocity, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_InitialVelocity, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_AxisOfRotation, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Rotation, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_AngularVelocity, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartSize, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartColor, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_RandomSeed, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Lifetime, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartLifetime, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_EmitAccumulator0, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_EmitAccumulator1, scripting::kFieldPrivate);
}

void DescribeEmitParams(scripting::ClassBuilder<ParticleSystemEmitParams>& builder)
{
    SCRIPTING_FIELD(m_Particle, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_PositionSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_VelocitySet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_AxisOfRotationSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_RotationSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_AngularVelocitySet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartSizeSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartColorSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_RandomSeedSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartLifetimeSet, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_ApplyShapeToPosition, scripting::kFieldPrivate);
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
