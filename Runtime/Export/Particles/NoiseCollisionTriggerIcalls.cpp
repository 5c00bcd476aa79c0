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

#include "Runtime/Definitions/ParticleSystemCalls.h"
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

namespace noi = icall::ParticleSystem::NoiseModule;
namespace col = icall::ParticleSystem::CollisionModule;
namespace trg = icall::ParticleSystem::TriggerModule;

ICALL_LIST(
    ParticleNoiseModuleIcalls, ICALL_ENTRY_FOR(noi::SetEnabled, NoiseSwitch::Set),
    ICALL_ENTRY_FOR(noi::GetEnabled, NoiseSwitch::Get),
    ICALL_ENTRY_FOR(noi::SetSeparateAxes, NoiseSeparateAxes::Set),
    ICALL_ENTRY_FOR(noi::GetSeparateAxes, NoiseSeparateAxes::Get),
    ICALL_ENTRY_FOR(noi::SetStrengthX, NoiseStrengthX::Set),
    ICALL_ENTRY_FOR(noi::GetStrengthX, NoiseStrengthX::Get),
    ICALL_ENTRY_FOR(noi::SetStrengthY, NoiseStrengthY::Set),
    ICALL_ENTRY_FOR(noi::GetStrengthY, NoiseStrengthY::Get),
    ICALL_ENTRY_FOR(noi::SetStrengthZ, NoiseStrengthZ::Set),
    ICALL_ENTRY_FOR(noi::GetStrengthZ, NoiseStrengthZ::Get),
    ICALL_ENTRY_FOR(noi::SetStrengthXMultiplier, NoiseStrengthX::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetStrengthXMultiplier, NoiseStrengthX::GetMultiplier),
    ICALL_ENTRY_FOR(noi::SetStrengthYMultiplier, NoiseStrengthY::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetStrengthYMultiplier, NoiseStrengthY::GetMultiplier),
    ICALL_ENTRY_FOR(noi::SetStrengthZMultiplier, NoiseStrengthZ::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetStrengthZMultiplier, NoiseStrengthZ::GetMultiplier),
    ICALL_ENTRY_FOR(noi::SetFrequency, NoiseFrequency::Set),
    ICALL_ENTRY_FOR(noi::GetFrequency, NoiseFrequency::Get),
    ICALL_ENTRY_FOR(noi::SetDamping, NoiseDamping::Set), ICALL_ENTRY_FOR(noi::GetDamping, NoiseDamping::Get),
    ICALL_ENTRY_FOR(noi::SetOctaveCount, NoiseOctaveCount::Set),
    ICALL_ENTRY_FOR(noi::GetOctaveCount, NoiseOctaveCount::Get),
    ICALL_ENTRY_FOR(noi::SetOctaveMultiplier, NoiseOctaveMultiplier::Set),
    ICALL_ENTRY_FOR(noi::GetOctaveMultiplier, NoiseOctaveMultiplier::Get),
    ICALL_ENTRY_FOR(noi::SetOctaveScale, NoiseOctaveScale::Set),
    ICALL_ENTRY_FOR(noi::GetOctaveScale, NoiseOctaveScale::Get),
    ICALL_ENTRY_FOR(noi::SetQuality, NoiseQuality::Set), ICALL_ENTRY_FOR(noi::GetQuality, NoiseQuality::Get),
    ICALL_ENTRY_FOR(noi::SetScrollSpeed, NoiseScrollSpeed::Set),
    ICALL_ENTRY_FOR(noi::GetScrollSpeed, NoiseScrollSpeed::Get),
    ICALL_ENTRY_FOR(noi::SetScrollSpeedMultiplier, NoiseScrollSpeed::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetScrollSpeedMultiplier, NoiseScrollSpeed::GetMultiplier),
    ICALL_ENTRY_FOR(noi::SetRemapEnabled, NoiseRemapEnabled::Set),
    ICALL_ENTRY_FOR(noi::GetRemapEnabled, NoiseRemapEnabled::Get),
    ICALL_ENTRY_FOR(noi::SetRemapX, NoiseRemapX::Set), ICALL_ENTRY_FOR(noi::GetRemapX, NoiseRemapX::Get),
    ICALL_ENTRY_FOR(noi::SetRemapY, NoiseRemapY::Set), ICALL_ENTRY_FOR(noi::GetRemapY, NoiseRemapY::Get),
    ICALL_ENTRY_FOR(noi::SetRemapZ, NoiseRemapZ::Set), ICALL_ENTRY_FOR(noi::GetRemapZ, NoiseRemapZ::Get),
    ICALL_ENTRY_FOR(noi::SetRemapXMultiplier, NoiseRemapX::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetRemapXMultiplier, NoiseRemapX::GetMultiplier),
    ICALL_ENTRY_FOR(noi::SetRemapYMultiplier, NoiseRemapY::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetRemapYMultiplier, NoiseRemapY::GetMultiplier),
    ICALL_ENTRY_FOR(noi::SetRemapZMultiplier, NoiseRemapZ::SetMultiplier),
    ICALL_ENTRY_FOR(noi::GetRemapZMultiplier, NoiseRemapZ::GetMultiplier));

ICALL_LIST(ParticleCollisionModuleIcalls, ICALL_ENTRY_FOR(col::SetEnabled, CollisionSwitch::Set),
           ICALL_ENTRY_FOR(col::GetEnabled, CollisionSwitch::Get),
           ICALL_ENTRY_FOR(col::SetType, CollisionType::Set),
           ICALL_ENTRY_FOR(col::GetType, CollisionType::Get),
           ICALL_ENTRY_FOR(col::SetMode, CollisionMode::Set),
           ICALL_ENTRY_FOR(col::GetMode, CollisionMode::Get),
           ICALL_ENTRY_FOR(col::SetDampen, CollisionDampen::Set),
           ICALL_ENTRY_FOR(col::GetDampen, CollisionDampen::Get),
           ICALL_ENTRY_FOR(col::SetDampenMultiplier, CollisionDampen::SetMultiplier),
           ICALL_ENTRY_FOR(col::GetDampenMultiplier, CollisionDampen::GetMultiplier),
           ICALL_ENTRY_FOR(col::SetBounce, CollisionBounce::Set),
           ICALL_ENTRY_FOR(col::GetBounce, CollisionBounce::Get),
           ICALL_ENTRY_FOR(col::SetBounceMultiplier, CollisionBounce::SetMultiplier),
           ICALL_ENTRY_FOR(col::GetBounceMultiplier, CollisionBounce::GetMultiplier),
           ICALL_ENTRY_FOR(col::SetLifetimeLoss, CollisionLifetimeLoss::Set),
           ICALL_ENTRY_FOR(col::GetLifetimeLoss, CollisionLifetimeLoss::Get),
           ICALL_ENTRY_FOR(col::SetLifetimeLossMultiplier, CollisionLifetimeLoss::SetMultiplier),
           ICALL_ENTRY_FOR(col::GetLifetimeLossMultiplier, CollisionLifetimeLoss::GetMultiplier),
           ICALL_ENTRY_FOR(col::SetMinKillSpeed, CollisionMinKillSpeed::Set),
           ICALL_ENTRY_FOR(col::GetMinKillSpeed, CollisionMinKillSpeed::Get),
           ICALL_ENTRY_FOR(col::SetMaxKillSpeed, CollisionMaxKillSpeed::Set),
           ICALL_ENTRY_FOR(col::GetMaxKillSpeed, CollisionMaxKillSpeed::Get),
           ICALL_ENTRY_FOR(col::SetCollidesWith, SetCollidesWith),
           ICALL_ENTRY_FOR(col::GetCollidesWith, GetCollidesWith),
           ICALL_ENTRY_FOR(col::SetEnableDynamicColliders, CollisionDynamicColliders::Set),
           ICALL_ENTRY_FOR(col::GetEnableDynamicColliders, CollisionDynamicColliders::Get),
           ICALL_ENTRY_FOR(col::SetMaxCollisionShapes, CollisionMaxShapes::Set),
           ICALL_ENTRY_FOR(col::GetMaxCollisionShapes, CollisionMaxShapes::Get),
           ICALL_ENTRY_FOR(col::SetQuality, CollisionQuality::Set),
           ICALL_ENTRY_FOR(col::GetQuality, CollisionQuality::Get),
           ICALL_ENTRY_FOR(col::SetVoxelSize, CollisionVoxelSize::Set),
           ICALL_ENTRY_FOR(col::GetVoxelSize, CollisionVoxelSize::Get),
           ICALL_ENTRY_FOR(col::SetRadiusScale, CollisionRadiusScale::Set),
           ICALL_ENTRY_FOR(col::GetRadiusScale, CollisionRadiusScale::Get),
           ICALL_ENTRY_FOR(col::SetUsesCollisionMessages, CollisionMessages::Set),
           ICALL_ENTRY_FOR(col::GetUsesCollisionMessages, CollisionMessages::Get));

ICALL_LIST(ParticleTriggerModuleIcalls, ICALL_ENTRY_FOR(trg::SetEnabled, TriggerSwitch::Set),
           ICALL_ENTRY_FOR(trg::GetEnabled, TriggerSwitch::Get),
           ICALL_ENTRY_FOR(trg::SetInside, TriggerInside::Set),
           ICALL_ENTRY_FOR(trg::GetInside, TriggerInside::Get),
           ICALL_ENTRY_FOR(trg::SetOutside, TriggerOutside::Set),
           ICALL_ENTRY_FOR(trg::GetOutside, TriggerOutside::Get),
           ICALL_ENTRY_FOR(trg::SetEnter, TriggerEnter::Set),
           ICALL_ENTRY_FOR(trg::GetEnter, TriggerEnter::Get), ICALL_ENTRY_FOR(trg::SetExit, TriggerExit::Set),
           ICALL_ENTRY_FOR(trg::GetExit, TriggerExit::Get),
           ICALL_ENTRY_FOR(trg::SetRadiusScale, TriggerRadiusScale::Set),
           ICALL_ENTRY_FOR(trg::GetRadiusScale, TriggerRadiusScale::Get));
