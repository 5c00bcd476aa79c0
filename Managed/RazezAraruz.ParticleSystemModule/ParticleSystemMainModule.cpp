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
// The properties of MainModule: each forwards m_ParticleSystem and the value unchanged.
float ParticleSystemMainModule::get_duration() const
{
    // Each read makes a fresh call, since the struct holds no setting of its own. Code that needs
    // one consistent value across several steps should keep the result in a local.
    return s_GetDuration(m_ParticleSystem);
}
// Const because the struct itself is not changed, only the system it points to. The setter works
// equally on a temporary module, since the pointer is all it needs.
void ParticleSystemMainModule::set_duration(float value) const
{
    s_SetDuration(m_ParticleSystem, value);
}

bool ParticleSystemMainModule::get_loop() const
{
    return s_GetLoop(m_ParticleSystem);
}
void ParticleSystemMainModule::set_loop(bool value) const
{
    s_SetLoop(m_ParticleSystem, value);
}

bool ParticleSystemMainModule::get_prewarm() const
{
    return s_GetPrewarm(m_ParticleSystem);
}
// Written independently of loop: neither setter calls the other or reads the other's state, so how
// the two combine is not decided here.
void ParticleSystemMainModule::set_prewarm(bool value) const
{
    s_SetPrewarm(m_ParticleSystem, value);
}

// The call writes the curve into a local through its address, and the local goes back by value.
// Changes to the returned curve stay with the caller until set_startDelay is called with it.
ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startDelay() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartDelay(m_ParticleSystem, &value);
    return value;
}
// Taking the curve by value gives the call an address that belongs to this method alone. That
// storage ends on return, so it must not be kept beyond the call.
void ParticleSystemMainModule::set_startDelay(ParticleSystemMinMaxCurve value) const
{
    s_SetStartDelay(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startDelayMultiplier() const
{
    return s_GetStartDelayMultiplier(m_ParticleSystem);
}
// Sends one float through its own call. No curve is read, scaled and written back on the C++ side.
void ParticleSystemMainModule::set_startDelayMultiplier(float value) const
{
    s_SetStartDelayMultiplier(m_ParticleSystem, value);
}

ParticleSystemSimulationSpace ParticleSystemMainModule::get_simulationSpace() const
{
    return s_GetSimulationSpace(m_ParticleSystem);
}
// Only the mode is forwarded. Choosing Custom, which is 2, does not supply a transform; that goes
// through set_customSimulationSpace.
void ParticleSystemMainModule::set_simulationSpace(ParticleSystemSimulationSpace value) const
{
    s_SetSimulationSpace(m_ParticleSystem, value);
}

Transform* ParticleSystemMainModule::get_customSimulationSpace() const
{
    return s_GetCustomSimulationSpace(m_ParticleSystem);
}
// Stores the transform without touching the mode: this method makes no call to
// set_simulationSpace, so a caller who wants the custom space sets both. The pointer is forwarded
// untested, null included.
void ParticleSystemMainModule::set_customSimulationSpace(Transform* value) const
{
    s_SetCustomSimulationSpace(m_ParticleSystem, value);
}

float ParticleSystemMainModule::get_simulationSpeed() const
{
    return s_GetSimulationSpeed(m_ParticleSystem);
}
// A plain pass-through: 0, a negative number or NaN is not filtered at this level.
void ParticleSystemMainModule::set_simulationSpeed(float value) const
{
    s_SetSimulationSpeed(m_ParticleSystem, value);
}

ParticleSystemScalingMode ParticleSystemMainModule::get_scalingMode() const
{
    return s_GetScalingMode(m_ParticleSystem);
}
// Takes ParticleSystemScalingMode, which also has an enumerator named Local. Being scoped enums,
// this type and the simulation space cannot be swapped by accident, although both are 32-bit
// integers underneath.
void ParticleSystemMainModule::set_scalingMode(ParticleSystemScalingMode value) const
{
    s_SetScalingMode(m_ParticleSystem, value);
}

bool ParticleSystemMainModule::get_playOnAwake() const
{
    return s_GetPlayOnAwake(m_ParticleSystem);
}
void ParticleSystemMainModule::set_playOnAwake(bool value) const
{
    s_SetPlayOnAwake(m_ParticleSystem, value);
}

std::int32_t ParticleSystemMainModule::get_maxParticles() const
{
    return s_GetMaxParticles(m_ParticleSystem);
}
// The cap is signed, and a negative value is sent on as given. To learn what was actually stored,
// read it back with get_maxParticles, because the argument may have been clamped on the native
// side.
void ParticleSystemMainModule::set_maxParticles(std::int32_t value) const
{
    s_SetMaxParticles(m_ParticleSystem, value);
}

// The zeroed local keeps the result defined even in fields the call does not write.
ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startLifetime() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartLifetime(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startLifetime(ParticleSystemMinMaxCurve value) const
{
    s_SetStartLifetime(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startLifetimeMultiplier() const
{
    return s_GetStartLifetimeMultiplier(m_ParticleSystem);
}
// Goes to a different internal call from set_startLifetime, so the two can be set separately, and
// where both are used the order of the calls is the caller's choice.
void ParticleSystemMainModule::set_startLifetimeMultiplier(float value) const
{
    s_SetStartLifetimeMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startSpeed() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartSpeed(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startSpeed(ParticleSystemMinMaxCurve value) const
{
    s_SetStartSpeed(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startSpeedMultiplier() const
{
    return s_GetStartSpeedMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_startSpeedMultiplier(float value) const
{
    s_SetStartSpeedMultiplier(m_ParticleSystem, value);
}

bool ParticleSystemMainModule::get_startSize3D() const
{
    return s_GetStartSize3D(m_ParticleSystem);
}
// Writes the flag alone. The X, Y and Z size curves below have their own calls, and none of those
// setters looks at this flag or turns it on.
void ParticleSystemMainModule::set_startSize3D(bool value) const
{
    s_SetStartSize3D(m_ParticleSystem, value);
}

// The three axes follow one pattern and differ only in the letter of the call they use. All take
// the same curve type, so a wrong letter would compile and quietly address another axis.
ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startSizeX() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartSizeX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startSizeX(ParticleSystemMinMaxCurve value) const
{
    s_SetStartSizeX(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startSizeXMultiplier() const
{
    return s_GetStartSizeXMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_startSizeXMultiplier(float value) const
{
    s_SetStartSizeXMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startSizeY() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartSizeY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startSizeY(ParticleSystemMinMaxCurve value) const
{
    s_SetStartSizeY(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startSizeYMultiplier() const
{
    return s_GetStartSizeYMultiplier(m_ParticleSystem);
}
// Touches the Y axis only. Scaling a size evenly through the multipliers takes three calls, one
// for each axis, with nothing here that groups them.
void ParticleSystemMainModule::set_startSizeYMultiplier(float value) const
{
    s_SetStartSizeYMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startSizeZ() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartSizeZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startSizeZ(ParticleSystemMinMaxCurve value) const
{
    s_SetStartSizeZ(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startSizeZMultiplier() const
{
    return s_GetStartSizeZMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_startSizeZMultiplier(float value) const
{
    s_SetStartSizeZMultiplier(m_ParticleSystem, value);
}

bool ParticleSystemMainModule::get_startRotation3D() const
{
    return s_GetStartRotation3D(m_ParticleSystem);
}
// Like startSize3D, this is a bare flag: setting it does not copy or reset the curves of the
// separate rotation axes on the C++ side.
void ParticleSystemMainModule::set_startRotation3D(bool value) const
{
    s_SetStartRotation3D(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startRotationX() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartRotationX(m_ParticleSystem, &value);
    return value;
}
// The curve goes through as it is, with no conversion of angle units on the way, so reads and
// writes use whatever unit the internal call uses.
void ParticleSystemMainModule::set_startRotationX(ParticleSystemMinMaxCurve value) const
{
    s_SetStartRotationX(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startRotationXMultiplier() const
{
    return s_GetStartRotationXMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_startRotationXMultiplier(float value) const
{
    s_SetStartRotationXMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startRotationY() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartRotationY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startRotationY(ParticleSystemMinMaxCurve value) const
{
    s_SetStartRotationY(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startRotationYMultiplier() const
{
    return s_GetStartRotationYMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_startRotationYMultiplier(float value) const
{
    s_SetStartRotationYMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_startRotationZ() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStartRotationZ(m_ParticleSystem, &value);
    return value;
}
// Passes the address of the local copy for the duration of the call, as the X and Y setters do.
void ParticleSystemMainModule::set_startRotationZ(ParticleSystemMinMaxCurve value) const
{
    s_SetStartRotationZ(m_ParticleSystem, &value);
}

float ParticleSystemMainModule::get_startRotationZMultiplier() const
{
    return s_GetStartRotationZMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_startRotationZMultiplier(float value) const
{
    s_SetStartRotationZMultiplier(m_ParticleSystem, value);
}

// The property and its call have different names: randomizeRotationDirection is served by the
// FlipRotation pair. The value is a float despite a name that reads like a switch, so a fraction
// such as 0.5 passes through unrounded.
float ParticleSystemMainModule::get_randomizeRotationDirection() const
{
    return s_GetFlipRotation(m_ParticleSystem);
}
void ParticleSystemMainModule::set_randomizeRotationDirection(float value) const
{
    s_SetFlipRotation(m_ParticleSystem, value);
}

// The one gradient among these properties; the rest of the struct-valued ones are curves. The
// local is declared with that type because the call writes through its address.
ParticleSystemMinMaxGradient ParticleSystemMainModule::get_startColor() const
{
    ParticleSystemMinMaxGradient value{};
    s_GetStartColor(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_startColor(ParticleSystemMinMaxGradient value) const
{
    s_SetStartColor(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemMainModule::get_gravityModifier() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetGravityModifier(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemMainModule::set_gravityModifier(ParticleSystemMinMaxCurve value) const
{
    s_SetGravityModifier(m_ParticleSystem, &value);
}

// Reads the scalar through its own call, so the gravity curve is not fetched first.
float ParticleSystemMainModule::get_gravityModifierMultiplier() const
{
    return s_GetGravityModifierMultiplier(m_ParticleSystem);
}
void ParticleSystemMainModule::set_gravityModifierMultiplier(float value) const
{
    s_SetGravityModifierMultiplier(m_ParticleSystem, value);
}

// Expands the member table a second time, now for the definitions; the header has already expanded
// it inside the struct to declare them. The struct name given here qualifies those definitions,
// and the expansion must stay inside the namespace for that name to resolve.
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

// Makes the enum known under its managed name, with one entry for each of the three enumerators in
// the header. The numbers are taken from the enumerators by the casts, so only the strings can
// drift from the C++ side.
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
    // Local is 1 in this enum but 0 in ParticleSystemSimulationSpace. Copying the entry from the
    // block above without changing the enum in the cast would register the wrong number.
    builder.Value("Local", static_cast<std::int64_t>(ParticleSystemScalingMode::Local));
    builder.Value("Shape", static_cast<std::int64_t>(ParticleSystemScalingMode::Shape));
}

namespace
{
// Third expansion of the table, this time as statements that work on the builder. The anonymous
// namespace keeps the function private to this source file, and the using-declarations above let
// unqualified type names resolve here.
void DescribeMainModule(scripting::ClassBuilder<ParticleSystemMainModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.members.inc"
}
} // namespace

// Ties together the C++ struct, the function that describes its members and the short managed
// name. The struct is flat in C++ but nested in ParticleSystem on the managed side, hence
// MainModule without the prefix.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemMainModule, DescribeMainModule, "MainModule");
