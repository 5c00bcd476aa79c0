#pragma once
// The value types nested in RazezAraruz.ParticleSystem that cross its internal calls by reference:
// MinMaxCurve (a constant, a curve, two curves or two constants), MinMaxGradient (a colour, a
// gradient, two colours, two gradients or a random point of one gradient), Particle (one particle as
// the engine exchanges it, 120 bytes) and EmitParams (a particle and a flag per property to keep).
// Their layouts are the ones the native side reads and writes; the bindings' tests hold them to it.
// The curve and gradient objects a value holds are the caller's: the native side copies what it is
// given and hands out new objects.
//
// Threads: plain values; the main thread uses them with the calls.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// Degrees to radians as the particle's angle accessors multiply (a 32-bit float).
inline constexpr float kParticleDegreesToRadians = 0.017453292f;
// The note of the deprecated Particle.legacyLifetime (a warning): it writes remainingLifetime.
inline constexpr const char* kParticleLegacyLifetimeNote =
    "Please use Particle.remainingLifetime instead. (DurezUpgradable) -> "
    "RazezAraruz.ParticleSystem/Particle.remainingLifetime";
// The notes of the two deprecated ParticleSystem.Emit forms (warnings): the five-argument one and the
// one that takes a single Particle.
inline constexpr const char* kEmitWithParametersNote =
    "Emit with specific parameters is deprecated. Pass a ParticleSystem.EmitParams parameter instead, "
    "which allows you to override some/all of the emission properties";
inline constexpr const char* kEmitWithParticleNote =
    "Emit with a single particle structure is deprecated. Pass a ParticleSystem.EmitParams parameter "
    "instead, which allows you to override some/all of the emission properties";
// The seed the five-argument Emit gives its particle (fixed: neither 0 nor a random value).
inline constexpr std::uint32_t kEmitWithParametersSeed = 5;
// The native type name the binding layer knows the particle by.
inline constexpr const char* kParticleNativeTypeName = "particleSystemParticle";

// The modes of a MinMaxCurve value.
enum class ParticleSystemCurveMode : std::int32_t
{
    Constant = 0,
    Curve = 1,
    TwoCurves = 2,
    TwoConstants = 3,
};

// The modes of a MinMaxGradient value.
enum class ParticleSystemGradientMode : std::int32_t
{
    Color = 0,
    Gradient = 1,
    TwoColors = 2,
    TwoGradients = 3,
    RandomColor = 4,
};

struct ParticleSystemMinMaxCurve
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMinMaxCurve.members.inc"
};

struct ParticleSystemMinMaxGradient
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMinMaxGradient.members.inc"
};

struct ParticleSystemParticle
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemParticle.members.inc"
};
static_assert(sizeof(ParticleSystemParticle) == 120, "the exchanged particle is 120 bytes");

struct ParticleSystemEmitParams
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmitParams.members.inc"
};
// The record of a public value type T nested in ParticleSystem (the kit's value-type macro makes
// top-level types only), described by Describe.
template <class T, void (*Describe)(scripting::ClassBuilder<T>&)>
scripting::ClassRecord* RegisterParticleSystemNestedValueType(const char* name,
                                                              scripting::ClassRecord* declaringType)
{
    scripting::detail::ClassShell shell;
    shell.name = name;
    shell.declaringType = declaringType;
    shell.kind = scripting::ClassKind::kValueType;
    shell.parent = scripting::ValueTypeClass();
    shell.elementType = scripting::ElementType::kValueType;
    shell.flags = scripting::kTypeNestedPublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout;
    shell.instanceSize = scripting::kBoxedDataOffset + sizeof(T);
    shell.elementSize = sizeof(T);
    shell.describe = &scripting::ClassBuilder<T>::template DescribeThunk<Describe>;
    return scripting::detail::RegisterClassShell(shell);
}

// The managed class of a module struct T nested in ParticleSystem under NAME, described by DESCRIBE,
// and its registration at start-up.
#define PARTICLE_SYSTEM_NESTED_VALUE_TYPE(T, DESCRIBE, NAME)                                                 \
    scripting::ClassRecord* scripting::ManagedClassOf<T>::Get()                                              \
    {                                                                                                        \
        static scripting::ClassRecord* const record =                                                        \
            RazezAraruz::RegisterParticleSystemNestedValueType<T, &DESCRIBE>(                                \
                NAME, ParticleSystem::ManagedClass());                                                       \
        return record;                                                                                       \
    }                                                                                                        \
    [[maybe_unused]] static scripting::ClassRecord* const s_Registrar##T = scripting::ManagedClassOf<T>::Get()

} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemCurveMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemGradientMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemMinMaxCurve)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemMinMaxGradient)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemParticle)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ParticleSystemEmitParams)
