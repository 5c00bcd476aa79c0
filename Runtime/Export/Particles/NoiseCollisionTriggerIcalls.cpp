// Internal calls of the noise, collision and trigger modules. Noise curves (strength, scroll speed,
// remap) are held in the signed range and its settings in their stored ranges; the collision
// module's dampen and lifetime loss lie in [0, 1], its bounce in [0, 2], its speeds never below
// zero (each clamped on its own, so a minimum above the maximum is kept), its layer mask taken as
// given; the trigger module's four actions lie in [ignore, callback] and its radius scale never
// vanishes. Setters take the checked entry, wait for the system's update job, write with the
// property's rule and mark the system as changed by a script; curve getters take the checked entry,
// the other getters the lenient one (0 or false for a missing system). Getters never wait: jobs only
// read settings.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/modules/CollisionModule.h"
#include "Runtime/ParticleSystem/modules/NoiseModule.h"
#include "Runtime/ParticleSystem/modules/TriggerModule.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr ParticleCurveLimits kSignedCurve =
    CurveClamped(-kParticleCurveSignedLimit, kParticleCurveSignedLimit);
constexpr ParticleCurveLimits kUnitCurve = CurveClamped(0.0f, 1.0f);
constexpr ParticleCurveLimits kBounceCurve = CurveClamped(0.0f, kParticleCurveBounceLimit);
// The smallest voxel and radius scale kept.
constexpr float kCollisionMinSize = 0.0001f;

constexpr CollisionModule& (*Collision)(ParticleSystem&) =
    ParticleModuleOf<CollisionModule, &ParticleModuleSet::collision>;
using NoiseSwitch = ParticleModuleSwitch<ParticleModuleBaseOf<NoiseModule, &ParticleModuleSet::noise>>;
using CollisionSwitch =
    ParticleModuleSwitch<ParticleModuleBaseOf<CollisionModule, &ParticleModuleSet::collision>>;
using TriggerSwitch = ParticleModuleSwitch<ParticleModuleBaseOf<TriggerModule, &ParticleModuleSet::trigger>>;

template <MinMaxCurve NoiseModule::*Field>
using NoiseCurve =
    ParticleCurveProperty<ParticleModuleFieldOf<NoiseModule, &ParticleModuleSet::noise, MinMaxCurve, Field>,
                          kSignedCurve>;
template <class T, T NoiseModule::*Field, T (*Rule)(T) = ParticleStoredAsGiven<T>>
using NoiseValue =
    ParticleValueProperty<T, ParticleModuleFieldOf<NoiseModule, &ParticleModuleSet::noise, T, Field>, Rule>;
template <MinMaxCurve CollisionModule::*Field, const ParticleCurveLimits& Limits>
using CollisionCurve = ParticleCurveProperty<
    ParticleModuleFieldOf<CollisionModule, &ParticleModuleSet::collision, MinMaxCurve, Field>, Limits>;
template <class T, T CollisionModule::*Field, T (*Rule)(T) = ParticleStoredAsGiven<T>>
using CollisionValue =
    ParticleValueProperty<T, ParticleModuleFieldOf<CollisionModule, &ParticleModuleSet::collision, T, Field>,
                          Rule>;
template <class T, T TriggerModule::*Field, T (*Rule)(T) = ParticleStoredAsGiven<T>>
using TriggerValue =
    ParticleValueProperty<T, ParticleModuleFieldOf<TriggerModule, &ParticleModuleSet::trigger, T, Field>,
                          Rule>;

// ---- Rules ----

float FrequencyRule(float value)
{
    return ClampParticleFloat(value, kNoiseMinFrequency, kNoiseMaxFrequency);
}
int32_t OctaveCountRule(int32_t value)
{
    return ClampParticleInt(value, 1, 4);
}
float OctaveScaleRule(float value)
{
    return ClampParticleFloat(value, 1.0f, 4.0f);
}
int32_t QualityRule(int32_t value)
{
    return ClampParticleInt(value, 0, 2);
}
int32_t CollisionKindRule(int32_t value)
{
    return ClampParticleInt(value, 0, 1);
}
float CollisionSizeRule(float value)
{
    return ClampParticleFloatMin(value, kCollisionMinSize);
}
int32_t OverlapActionRule(int32_t value)
{
    return ClampParticleInt(value, kOverlapActionIgnore, kOverlapActionCallback);
}
float TriggerRadiusRule(float value)
{
    return ClampParticleFloatMin(value, kTriggerMinRadiusScale);
}

// ---- Noise ----

using NoiseSeparateAxes = NoiseValue<bool, &NoiseModule::separateAxes>;
using NoiseStrengthX = NoiseCurve<&NoiseModule::strength>;
using NoiseStrengthY = NoiseCurve<&NoiseModule::strengthY>;
using NoiseStrengthZ = NoiseCurve<&NoiseModule::strengthZ>;
using NoiseFrequency = NoiseValue<float, &NoiseModule::frequency, FrequencyRule>;
using NoiseDamping = NoiseValue<bool, &NoiseModule::damping>;
using NoiseOctaveCount = NoiseValue<int32_t, &NoiseModule::octaves, OctaveCountRule>;
using NoiseOctaveMultiplier = NoiseValue<float, &NoiseModule::octaveMultiplier, ParticleUnitRule>;
using NoiseOctaveScale = NoiseValue<float, &NoiseModule::octaveScale, OctaveScaleRule>;
using NoiseQuality = NoiseValue<int32_t, &NoiseModule::quality, QualityRule>;
using NoiseScrollSpeed = NoiseCurve<&NoiseModule::scrollSpeed>;
using NoiseRemapEnabled = NoiseValue<bool, &NoiseModule::remapEnabled>;
using NoiseRemapX = NoiseCurve<&NoiseModule::remap>;
using NoiseRemapY = NoiseCurve<&NoiseModule::remapY>;
using NoiseRemapZ = NoiseCurve<&NoiseModule::remapZ>;

// ---- Collision ----

using CollisionType = CollisionValue<int32_t, &CollisionModule::type, CollisionKindRule>;
using CollisionMode = CollisionValue<int32_t, &CollisionModule::collisionMode, CollisionKindRule>;
using CollisionDampen = CollisionCurve<&CollisionModule::m_Dampen, kUnitCurve>;
using CollisionBounce = CollisionCurve<&CollisionModule::m_Bounce, kBounceCurve>;
using CollisionLifetimeLoss = CollisionCurve<&CollisionModule::m_EnergyLossOnCollision, kUnitCurve>;
using CollisionMinKillSpeed = CollisionValue<float, &CollisionModule::minKillSpeed, ParticleNotNegativeRule>;
using CollisionMaxKillSpeed = CollisionValue<float, &CollisionModule::maxKillSpeed, ParticleNotNegativeRule>;
using CollisionDynamicColliders = CollisionValue<bool, &CollisionModule::collidesWithDynamic>;
using CollisionMaxShapes =
    CollisionValue<int32_t, &CollisionModule::maxCollisionShapes, ParticleNotNegativeCountRule>;
using CollisionQuality = CollisionValue<int32_t, &CollisionModule::quality, QualityRule>;
using CollisionVoxelSize = CollisionValue<float, &CollisionModule::voxelSize, CollisionSizeRule>;
using CollisionRadiusScale = CollisionValue<float, &CollisionModule::radiusScale, CollisionSizeRule>;
using CollisionMessages = CollisionValue<bool, &CollisionModule::collisionMessages>;

// The layer mask crosses as a signed int and is kept as its bits.
void SetCollidesWith(ScriptingObjectPtr self, int32_t value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    Collision(system).collidesWith = uint32_t(value);
    ParticleScriptChanged(system);
}
int32_t GetCollidesWith(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    return system != nullptr ? int32_t(Collision(*system).collidesWith) : 0;
}

// ---- Trigger ----

using TriggerInside = TriggerValue<int32_t, &TriggerModule::inside, OverlapActionRule>;
using TriggerOutside = TriggerValue<int32_t, &TriggerModule::outside, OverlapActionRule>;
using TriggerEnter = TriggerValue<int32_t, &TriggerModule::enter, OverlapActionRule>;
using TriggerExit = TriggerValue<int32_t, &TriggerModule::exit, OverlapActionRule>;
using TriggerRadiusScale = TriggerValue<float, &TriggerModule::radiusScale, TriggerRadiusRule>;
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemTriggerModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTriggerModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemCollisionModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemCollisionModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemNoiseModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseModule.members.inc"
