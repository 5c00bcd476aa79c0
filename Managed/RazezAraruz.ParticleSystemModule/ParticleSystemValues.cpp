// The value types nested in RazezAraruz.ParticleSystem (see ParticleSystemValues.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemValues.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

using RazezAraruz::AnimationCurve;
using RazezAraruz::Color;
using RazezAraruz::Color32;
using RazezAraruz::Gradient;
using RazezAraruz::ParticleSystemCurveMode;
using RazezAraruz::ParticleSystemEmitParams;
using RazezAraruz::ParticleSystemGradientMode;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemParticle;
using RazezAraruz::Vector3;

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
namespace
{
// Mathf.Lerp: the factor clamped to 0..1.
float LerpClamped(float a, float b, float t)
{
    return a + (b - a) * vectormath::Clamp01(t);
}
float EvaluateCurve(AnimationCurve* curve, float time)
{
    if (curve == nullptr)
        scripting::RaiseNullReference();
    return curve->Evaluate(time);
}
} // namespace

#define PARTICLE_VALUE_ACCESSOR(Type, T, name, field)                                                        \
    T Type::get_##name() const                                                                               \
    {                                                                                                        \
        return field;                                                                                        \
    }                                                                                                        \
    void Type::set_##name(T value)                                                                           \
    {                                                                                                        \
        field = value;                                                                                       \
    }
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxCurve, ParticleSystemCurveMode, mode, m_Mode)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxCurve, float, curveMultiplier, m_CurveMultiplier)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxCurve, AnimationCurve*, curveMax, m_CurveMax)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxCurve, AnimationCurve*, curveMin, m_CurveMin)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxCurve, float, constantMax, m_ConstantMax)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxCurve, float, constantMin, m_ConstantMin)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxGradient, ParticleSystemGradientMode, mode, m_Mode)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxGradient, Gradient*, gradientMax, m_GradientMax)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxGradient, Gradient*, gradientMin, m_GradientMin)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxGradient, Color, colorMax, m_ColorMax)
PARTICLE_VALUE_ACCESSOR(ParticleSystemMinMaxGradient, Color, colorMin, m_ColorMin)
#undef PARTICLE_VALUE_ACCESSOR

float ParticleSystemMinMaxCurve::Evaluate(float time) const
{
    return Evaluate(time, 1.0f);
}

// By mode: two constants are blended without the multiplier; two curves are evaluated lower first
// (so a missing upper curve raises only after it), blended and multiplied; a constant is itself;
// any other code reads the single curve.
float ParticleSystemMinMaxCurve::Evaluate(float time, float lerpFactor) const
{
    switch (m_Mode)
    {
        case ParticleSystemCurveMode::TwoConstants:
            return LerpClamped(m_ConstantMin, m_ConstantMax, lerpFactor);
        case ParticleSystemCurveMode::TwoCurves:
        {
            const float lower = EvaluateCurve(m_CurveMin, time);
            const float upper = EvaluateCurve(m_CurveMax, time);
            return LerpClamped(lower, upper, lerpFactor) * m_CurveMultiplier;
        }
        case ParticleSystemCurveMode::Constant:
            return m_ConstantMax;
        default:
            return EvaluateCurve(m_CurveMax, time) * m_CurveMultiplier;
    }
}

// The particle's write-only accessors: angles arrive in degrees and are kept in radians.
void ParticleSystemParticle::set_legacyLifetime(float value)
{
    remainingLifetime = value;
}
void ParticleSystemParticle::set_position(Vector3 value)
{
    position = value;
}
void ParticleSystemParticle::set_linearVelocity(Vector3 value)
{
    linearVelocity = value;
}
void ParticleSystemParticle::set_remainingLifetime(float value)
{
    remainingLifetime = value;
}
void ParticleSystemParticle::set_startLifetime(float value)
{
    startLifetime = value;
}
void ParticleSystemParticle::set_startColor(Color32 value)
{
    startColor = value;
}
void ParticleSystemParticle::set_randomSeed(std::uint32_t value)
{
    randomSeed = value;
}
void ParticleSystemParticle::set_startSize(float value)
{
    startSize3D = Vector3{value, value, value};
}
void ParticleSystemParticle::set_rotation3D(Vector3 value)
{
    rotation3D = value * kParticleDegreesToRadians;
}
void ParticleSystemParticle::set_angularSpeed3D(Vector3 value)
{
    angularSpeed3D = value * kParticleDegreesToRadians;
}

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
