// RazezAraruz.ParticleSystem: one internal call per member (see ParticleSystemModule.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"

#include <string>

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorSizeRotationModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsTrailModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseCollisionTriggerModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemShapeModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTextureSheetSubEmittersModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemVelocityModules.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// The properties of EmissionModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemEmissionModule::get_enabled() const
{
    // The s_ functions belong to the struct, not to an instance, so the stored system has to be
    // passed as the first argument of each call.
    return s_GetEnabled(m_ParticleSystem);
}
// The setter is const because it changes the particle system, not the handle. A temporary
// therefore works: get_emission().set_enabled(false) reaches the system although the handle is
// dropped at once.
void ParticleSystemEmissionModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemEmissionModule::get_rateOverTime() const
{
    // A curve is a struct, so it comes back through a pointer and not as the call's return value.
    // The braces give every field a defined value before the call fills it.
    ParticleSystemMinMaxCurve value{};
    s_GetRateOverTime(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemEmissionModule::set_rateOverTime(ParticleSystemMinMaxCurve value) const
{
    // The pointer names this function's own copy, which ends with the function; the call must have
    // finished with it by the time it returns.
    s_SetRateOverTime(m_ParticleSystem, &value);
}

// A plain float travels by value in both directions, so the multiplier needs no local and does not
// read the curve here.
float ParticleSystemEmissionModule::get_rateOverTimeMultiplier() const
{
    return s_GetRateOverTimeMultiplier(m_ParticleSystem);
}
void ParticleSystemEmissionModule::set_rateOverTimeMultiplier(float value) const
{
    s_SetRateOverTimeMultiplier(m_ParticleSystem, value);
}

// The result is a copy. Assigning one of its fields leaves the system as it was until the edited
// curve goes back through set_rateOverDistance.
ParticleSystemMinMaxCurve ParticleSystemEmissionModule::get_rateOverDistance() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetRateOverDistance(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemEmissionModule::set_rateOverDistance(ParticleSystemMinMaxCurve value) const
{
    s_SetRateOverDistance(m_ParticleSystem, &value);
}

float ParticleSystemEmissionModule::get_rateOverDistanceMultiplier() const
{
    return s_GetRateOverDistanceMultiplier(m_ParticleSystem);
}
void ParticleSystemEmissionModule::set_rateOverDistanceMultiplier(float value) const
{
    s_SetRateOverDistanceMultiplier(m_ParticleSystem, value);
}

// The same member list is expanded three ways: declared inside the struct, defined here and
// registered with the class at the end. A member added to the list appears in all three, so the
// expansions cannot disagree. The macro gets a new value for each class below without an #undef
// between them, so the include has to clear it.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemEmissionModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmissionModule.members.inc"

#define SCRIPTING_MEMBERS_DEFINE ParticleSystem
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemRenderer
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRenderer.members.inc"
// Only the fixed-step flag is filled in here: Simulate(0.5f, true, false) ends as s_Simulate(this,
// 0.5f, true, false, true).
void ParticleSystem::Simulate(float t, bool withChildren, bool restart)
{
    Simulate(t, withChildren, restart, true);
}
// The bool argument selects the one-parameter overload, so this does not call itself. Children are
// played too; Play(false) limits the request to this system.
void ParticleSystem::Play()
{
    Play(true);
}
void ParticleSystem::Pause()
{
    Pause(true);
}
// Both Simulate forms end in this call. The time and the flags go on without a range check, so a
// negative t is left to the native side.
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
// The parameterless Stop in the header arrives here with true and StopEmitting, so live particles
// play out. Removing them at once needs StopAndClear passed explicitly.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    ParticleSystem::s_Stop(this, withChildren, stopBehavior);
}
void ParticleSystem::Clear(bool withChildren)
{
    ParticleSystem::s_Clear(this, withChildren);
}
// The Emit overloads reach three differently named internal calls; only the two that take particle
// data share one. The name used here must stay paired with the count-only form.
void ParticleSystem::Emit(std::int32_t count)
{
    ParticleSystem::s_INTERNAL_CALL_Emit(this, count);
}
// emitParams is already a copy, so whatever the call does through the pointer cannot alter the
// fields of the caller's struct.
void ParticleSystem::Emit(ParticleSystemEmitParams emitParams, std::int32_t count)
{
    ParticleSystem::s_Internal_Emit(this, &emitParams, count);
}
// Builds a complete particle from the loose arguments, then makes the same internal call as the
// overload that takes a particle.
void ParticleSystem::Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
{
    // Value-initialisation matters because the whole struct is handed over: a field not set below
    // would otherwise carry an indeterminate value.
    ParticleSystemParticle particle{};
    particle.set_position(position);
    particle.set_linearVelocity(velocity);
    // The single size is spread over three axes, so a size of 2 gives (2, 2, 2).
    particle.startSize3D = Vector3{size, size, size};
    // Both lifetimes get the same number so that the particle starts unaged: with a lifetime of 3
    // it has 3 of 3 left.
    particle.set_remainingLifetime(lifetime);
    particle.set_startLifetime(lifetime);
    particle.set_rotation3D(Vector3::get_zero());
    particle.set_angularSpeed3D(Vector3::get_zero());
    particle.set_startColor(color);
    // Every particle made by this overload carries the same seed. A caller who needs differing
    // seeds fills a particle and uses the overload below.
    particle.set_randomSeed(kEmitWithParametersSeed);
    ParticleSystem::s_Internal_EmitOld(this, &particle);
}
// Nothing is filled in here: fields the caller left at zero, lifetimes included, are passed on as
// zero.
void ParticleSystem::Emit(ParticleSystemParticle particle)
{
    ParticleSystem::s_Internal_EmitOld(this, &particle);
}

// ---- Module values have no plain native form ----

namespace
{
// The managed name of a module value, for the refusal's text.
template <class Module>
const char* ModuleName()
{
    return scripting::ClassGetName(scripting::ManagedClassOf<Module>::Get());
}
} // namespace

// Both directions raise the same error and ignore their arguments, because the struct holds an
// object reference. The argument must be the bare struct name, since it serves as both the class
// qualifier and the template argument.
#define PARTICLE_MODULE_NO_NATIVE_FORM(Module)                                                             \
    void Module::ConvertToNative(const Module&, void*)                                                     \
    {                                                                                                      \
        scripting::RaiseReferenceFieldNotMarshalable("m_ParticleSystem", ModuleName<Module>());            \
    }                                                                                                      \
    void Module::ConvertFromNative(const void*, Module&)                                                   \
    {                                                                                                      \
        scripting::RaiseReferenceFieldNotMarshalable("m_ParticleSystem", ModuleName<Module>());            \
    }
// The list also covers modules whose accessors are defined in other sources. Each module needs
// exactly one line here: a second would define the two functions twice, and without one a use of
// them would not link.
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemCollisionModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemColorBySpeedModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemColorOverLifetimeModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemEmissionModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemExternalForcesModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemForceOverLifetimeModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemInheritVelocityModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemLightsModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemLimitVelocityOverLifetimeModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemMainModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemNoiseModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemRotationBySpeedModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemRotationOverLifetimeModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemShapeModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemSizeBySpeedModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemSizeOverLifetimeModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemSubEmittersModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemTextureSheetAnimationModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemTrailModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemTriggerModule)
PARTICLE_MODULE_NO_NATIVE_FORM(ParticleSystemVelocityOverLifetimeModule)
#undef PARTICLE_MODULE_NO_NATIVE_FORM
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
    // The text is the name registered for the enumerator and the number comes from the C++ enum,
    // so renumbering needs no edit here, while a new enumerator needs its own line.
    builder.Value("StopAndClear", static_cast<std::int64_t>(ParticleSystemStopBehavior::StopAndClear));
    builder.Value("StopEmitting", static_cast<std::int64_t>(ParticleSystemStopBehavior::StopEmitting));
}

namespace
{
// The full forms' parameter names and the defaults their short forms pass: children included, a
// restarted fixed-step simulation, stop emitting.
void DeclareParticleSystemDefaults(scripting::ClassRecord& klass)
{
    using scripting::DefaultOf;
    using scripting::Param;
    using RazezAraruz::ParticleSystemStopBehavior;
    // One address serves each parameter that defaults to true. A Param without a second argument,
    // such as simulationTime, gets no default.
    const auto yes = &DefaultOf<true>;
    for (const auto& method : klass.m_Methods)
    {
        // Overloads share a name, so the parameter count tells the full form from the short ones:
        // Simulate is matched with 4 parameters and skipped with 3. If a signature's count changes
        // in the member list, its branch stops matching without any error.
        const std::string& name = method->m_Name;
        const std::size_t arity = method->m_Parameters.size();
        if (name == "Simulate" && arity == 4)
            scripting::MethodDeclareParameters(*method, {Param("simulationTime"), Param("includeChildren", yes),
                                                         Param("restartFirst", yes), Param("useFixedStep", yes)});
        else if ((name == "Play" || name == "Pause" || name == "Clear") && arity == 1)
            scripting::MethodDeclareParameters(*method, {Param("includeChildren", yes)});
        else if (name == "Stop" && arity == 2)
            scripting::MethodDeclareParameters(
                *method, {Param("includeChildren", yes),
                          Param("stopMode", &DefaultOf<ParticleSystemStopBehavior::StopEmitting>)});
    }
}
} // namespace

SCRIPTING_CLASS(ParticleSystem, "RazezAraruz", "ParticleSystem", RazezAraruz::kParticleSystemModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystem.members.inc"
    // Must follow the member list, because it walks the methods already in the record; run
    // earlier, it would not find the overloads it describes.
    DeclareParticleSystemDefaults(builder.Record());
}

SCRIPTING_CLASS(ParticleSystemRenderer, "RazezAraruz", "ParticleSystemRenderer",
                RazezAraruz::kParticleSystemModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRenderer.members.inc"
}

namespace
{
// The parameter is called builder, as in the class bodies above, because the member list is
// expanded inside this function in the same way.
void DescribeEmissionModule(scripting::ClassBuilder<ParticleSystemEmissionModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemEmissionModule.members.inc"
}
} // namespace

// A value type nested in ParticleSystem: the kit's value-type macro makes top-level types only.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemEmissionModule, DescribeEmissionModule, "EmissionModule");
