// Internal calls of RazezAraruz.ParticleSystem/MainModule: the main settings kept in the system's
// parameters ("lengthInSec" to "playOnAwake") and the start values of the initial module. Setters take
// the checked entry, wait for the system's update job, write with the property's clamp and mark the
// system as changed by a script; curve and gradient getters take the checked entry, the other getters
// the lenient one (0, false or null for a missing system). Getters never wait: jobs only read settings.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/modules/InitialModule.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// Gives managed code read and write access to settings held in a system's parameters and its
// initial module. Small accessor functions each return a reference to one field, and templates
// take such an accessor as an argument, so one body serves several properties; settings with a
// rule of their own have handwritten setters. A setter resolves the system, writes through the
// reference and then reports the change. Getters return what is stored without clamping it again.
constexpr float kMinDuration = 0.05f;
constexpr float kMaxDuration = 100000.0f;
constexpr float kMaxSimulationSpeed = 100.0f;
constexpr int32_t kMaxSimulationSpace = 2;
constexpr int32_t kMaxScalingMode = 2;

// Returned by reference, so an assignment through it changes the system's own settings and not a
// copy.
ParticleSystemParameters& Parameters(ParticleSystem& system)
{
    return system.GetParameters();
}
InitialModule& Initial(ParticleSystem& system)
{
    return system.GetModules().initial;
}

// ---- Settings in the parameters ----

void SetDuration(ScriptingObjectPtr self, float value)
{
    // The order holds for every setter here: this entry waits for the update job, which reads the
    // settings, so the write has to come after it, and the change is reported once the new value
    // is in place.
    ParticleSystem& system = ParticleSetterEntry(self);
    // A duration can't reach zero: 0 is stored as 0.05 and 200000 as 100000.
    Parameters(system).lengthInSec = ClampParticleFloat(value, kMinDuration, kMaxDuration);
    ParticleScriptChanged(system);
}
float GetDuration(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    // A duration stored by the setter is at least 0.05, so 0 can't be mistaken for one.
    return system != nullptr ? Parameters(*system).lengthInSec : 0.0f;
}

// A bool field of the parameters or the initial module: stored as 0 or 1.
template <bool& (*Field)(ParticleSystem&)>
void SetFlag(ScriptingObjectPtr self, bool value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // The accessor is a template argument, so each flag gets its own instantiation with the plain
    // signature of object and value.
    Field(system) = value;
    ParticleScriptChanged(system);
}
template <bool& (*Field)(ParticleSystem&)>
bool GetFlag(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    // The null test has to stay on the left: && then skips the accessor, which would dereference
    // the missing system.
    return system != nullptr && Field(*system);
}
bool& LoopField(ParticleSystem& system)
{
    return Parameters(system).looping;
}
bool& PrewarmField(ParticleSystem& system)
{
    return Parameters(system).prewarm;
}
bool& Size3DField(ParticleSystem& system)
{
    return Initial(system).size3D;
}
bool& Rotation3DField(ParticleSystem& system)
{
    return Initial(system).rotation3D;
}

// An integer field clamped to [Lo, Hi].
template <int32_t& (*Field)(ParticleSystem&), int32_t Lo, int32_t Hi>
void SetClampedInt(ScriptingObjectPtr self, int32_t value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // Both bounds are inclusive. With the simulation space's 0 and 2, a value of 5 is stored as 2
    // and -1 as 0.
    Field(system) = ClampParticleInt(value, Lo, Hi);
    ParticleScriptChanged(system);
}
template <int32_t& (*Field)(ParticleSystem&)>
int32_t GetInt(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    // For a missing system the result equals a valid stored 0, so a caller can't tell the two
    // apart.
    return system != nullptr ? Field(*system) : 0;
}
int32_t& SimulationSpaceField(ParticleSystem& system)
{
    // Despite a name that reads like a flag, this field is an integer holding the simulation
    // space, 0 to 2 when set from here.
    return Parameters(system).moveWithTransform;
}
int32_t& ScalingModeField(ParticleSystem& system)
{
    return Parameters(system).scalingMode;
}
int32_t& MaxParticlesField(ParticleSystem& system)
{
    return Initial(system).maxNumParticles;
}

void SetSimulationSpace(ScriptingObjectPtr self, int32_t value)
{
    // The template already does the entry, the write and the report, so nothing is added around
    // it.
    SetClampedInt<SimulationSpaceField, 0, kMaxSimulationSpace>(self, value);
}
void SetScalingMode(ScriptingObjectPtr self, int32_t value)
{
    SetClampedInt<ScalingModeField, 0, kMaxScalingMode>(self, value);
}

// Negative counts become 0.
void SetMaxParticles(ScriptingObjectPtr self, int32_t value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // There is no upper limit at this point: any count from 0 to the largest int32_t is stored as
    // given.
    MaxParticlesField(system) = value < 0 ? 0 : value;
    ParticleScriptChanged(system);
}

void SetCustomSimulationSpace(ScriptingObjectPtr self, ScriptingObjectPtr transform)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // Only the instance ID is kept, so the settings hold no pointer that could dangle once the
    // transform is destroyed.
    Parameters(system).moveWithCustomTransform.SetInstanceID(ParticleObjectReferenceID(transform));
    ParticleScriptChanged(system);
}
ScriptingObjectPtr GetCustomSimulationSpace(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    if (system == nullptr)
        return nullptr;
    // The object is looked up from its ID on each read, with Transform as the expected type.
    return ParticleObjectReferenceToScripting(Parameters(*system).moveWithCustomTransform.GetInstanceID(),
                                              Transform::GetClassRuntimeType());
}

void SetSimulationSpeed(ScriptingObjectPtr self, float value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // Zero is allowed, unlike for the duration; -1 becomes 0 and 250 becomes 100.
    Parameters(system).simulationSpeed = ClampParticleFloat(value, 0.0f, kMaxSimulationSpeed);
    ParticleScriptChanged(system);
}
float GetSimulationSpeed(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    return system != nullptr ? Parameters(*system).simulationSpeed : 0.0f;
}

// The whole effect: the topmost system of the chain of parents with systems and every system
// reachable from it through systems.
void SetPlayOnAwake(ScriptingObjectPtr self, bool value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // Goes through the system's method instead of writing the field, because more systems than
    // this one are set. The report below is passed this system only.
    system.SetPlayOnAwake(value);
    ParticleScriptChanged(system);
}
bool GetPlayOnAwake(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    // Reads this system's own flag and doesn't consult the rest of the effect.
    return system != nullptr && Parameters(*system).playOnAwake;
}

void SetFlipRotation(ScriptingObjectPtr self, float value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    // Kept as a fraction, so 1.5 is stored as 1 and -0.5 as 0.
    Initial(system).randomizeRotationDirection = ClampParticleFloat(value, 0.0f, 1.0f);
    ParticleScriptChanged(system);
}
float GetFlipRotation(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    return system != nullptr ? Initial(*system).randomizeRotationDirection : 0.0f;
}

// ---- Curves ----

template <MinMaxCurve& (*Field)(ParticleSystem&), const ParticleCurveLimits& Limits>
using CurveProperty = ParticleCurveProperty<Field, Limits>;

// These limits must be named objects with static storage, because CurveProperty takes them by
// reference as a template argument; a temporary can't be used there.
constexpr ParticleCurveLimits kAtLeastZero = CurveAtLeast(0.0f);
constexpr ParticleCurveLimits kLifetimeLimits = CurveAtLeast(kInitialModuleMinLifetime);
// Symmetric around zero, since start speed and gravity modifier may be negative. The sizes share
// the upper bound but use the next constant, which stops at 0.
constexpr ParticleCurveLimits kSignedLimits =
    CurveClamped(-kParticleCurveSignedLimit, kParticleCurveSignedLimit);
constexpr ParticleCurveLimits kPositiveLimits = CurveClamped(0.0f, kParticleCurveSignedLimit);
constexpr ParticleCurveLimits kRotationLimits =
    CurveClamped(-kParticleCurveRotationLimit, kParticleCurveRotationLimit);

// The start delay is the one curve here that lives in the parameters; the others belong to the
// initial module.
MinMaxCurve& StartDelayField(ParticleSystem& system)
{
    return Parameters(system).startDelay;
}
MinMaxCurve& StartLifetimeField(ParticleSystem& system)
{
    return Initial(system).startLifetime;
}
MinMaxCurve& StartSpeedField(ParticleSystem& system)
{
    return Initial(system).startSpeed;
}
// The X axis is the field without a suffix, while Y and Z have their own.
MinMaxCurve& StartSizeXField(ParticleSystem& system)
{
    return Initial(system).startSize;
}
MinMaxCurve& StartSizeYField(ParticleSystem& system)
{
    return Initial(system).startSizeY;
}
MinMaxCurve& StartSizeZField(ParticleSystem& system)
{
    return Initial(system).startSizeZ;
}
MinMaxCurve& StartRotationXField(ParticleSystem& system)
{
    return Initial(system).startRotationX;
}
MinMaxCurve& StartRotationYField(ParticleSystem& system)
{
    return Initial(system).startRotationY;
}
// For rotation it is the Z axis that uses the field without a suffix, so the size pattern must not
// be copied here.
MinMaxCurve& StartRotationZField(ParticleSystem& system)
{
    return Initial(system).startRotation;
}
MinMaxCurve& GravityModifierField(ParticleSystem& system)
{
    return Initial(system).gravityModifier;
}

using StartDelay = CurveProperty<StartDelayField, kAtLeastZero>;
using StartLifetime = CurveProperty<StartLifetimeField, kLifetimeLimits>;
using StartSpeed = CurveProperty<StartSpeedField, kSignedLimits>;
using StartSizeX = CurveProperty<StartSizeXField, kPositiveLimits>;
using StartSizeY = CurveProperty<StartSizeYField, kPositiveLimits>;
using StartSizeZ = CurveProperty<StartSizeZField, kPositiveLimits>;
using StartRotationX = CurveProperty<StartRotationXField, kRotationLimits>;
using StartRotationY = CurveProperty<StartRotationYField, kRotationLimits>;
using StartRotationZ = CurveProperty<StartRotationZField, kRotationLimits>;
using GravityModifier = CurveProperty<GravityModifierField, kSignedLimits>;

// ---- The start colour ----

MinMaxGradient& StartColorField(ParticleSystem& system)
{
    return Initial(system).startColor;
}
void SetStartColor(ScriptingObjectPtr self, ScriptingMinMaxGradient* value)
{
    // The accessor is passed as an ordinary argument, and the helper resolves the system from
    // self.
    SetParticleGradient(self, StartColorField, value);
}
void GetStartColor(ScriptingObjectPtr self, ScriptingMinMaxGradient* out)
{
    GetParticleGradient(self, StartColorField, out);
}
} // namespace

// The names above sit in an unnamed namespace and can't be reached from another source file, so a
// list that refers to them has to be included here, below them.
#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemMainModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemMainModule.members.inc"
