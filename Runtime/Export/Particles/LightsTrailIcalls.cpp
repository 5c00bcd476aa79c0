// Internal calls of the lights and trail modules. The lights' ratio lies in [0, 1], their range and
// intensity curves never fall below zero and their light count never below none; the prefab light is
// kept as its instance ID (0 for null or a destroyed light) and read back as its managed object, null
// when it no longer resolves to a light. The trail's ratio and lifetime (a fraction of the particle's
// lifetime) lie in [0, 1], its vertex distance and width curve never fall below zero, its texture
// mode lies in [stretch, last]; its gradients convert only. Setters take the checked entry, wait for
// the system's update job, write with the property's rule and mark the system as changed by a script;
// curve and gradient getters take the checked entry, the other getters the lenient one. Getters never
// wait: jobs only read settings.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/modules/LightsModule.h"
#include "Runtime/ParticleSystem/modules/TrailModule.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
constexpr ParticleCurveLimits kNotNegativeCurve = CurveAtLeast(0.0f);
constexpr ParticleCurveLimits kUnitCurve = CurveClamped(0.0f, 1.0f);

constexpr LightsModule& (*Lights)(ParticleSystem&) =
    ParticleModuleOf<LightsModule, &ParticleModuleSet::lights>;
constexpr TrailModule& (*Trail)(ParticleSystem&) = ParticleModuleOf<TrailModule, &ParticleModuleSet::trail>;
using LightsSwitch = ParticleModuleSwitch<ParticleModuleBaseOf<LightsModule, &ParticleModuleSet::lights>>;
using TrailSwitch = ParticleModuleSwitch<ParticleModuleBaseOf<TrailModule, &ParticleModuleSet::trail>>;

template <MinMaxCurve LightsModule::*Field>
using LightsCurve =
    ParticleCurveProperty<ParticleModuleFieldOf<LightsModule, &ParticleModuleSet::lights, MinMaxCurve, Field>,
                          kNotNegativeCurve>;
template <class T, T LightsModule::*Field, T (*Rule)(T) = ParticleStoredAsGiven<T>>
using LightsValue =
    ParticleValueProperty<T, ParticleModuleFieldOf<LightsModule, &ParticleModuleSet::lights, T, Field>, Rule>;
template <MinMaxCurve TrailModule::*Field, const ParticleCurveLimits& Limits>
using TrailCurve =
    ParticleCurveProperty<ParticleModuleFieldOf<TrailModule, &ParticleModuleSet::trail, MinMaxCurve, Field>,
                          Limits>;
template <MinMaxGradient TrailModule::*Field>
using TrailGradient = ParticleGradientProperty<
    ParticleModuleFieldOf<TrailModule, &ParticleModuleSet::trail, MinMaxGradient, Field>>;
template <class T, T TrailModule::*Field, T (*Rule)(T) = ParticleStoredAsGiven<T>>
using TrailValue =
    ParticleValueProperty<T, ParticleModuleFieldOf<TrailModule, &ParticleModuleSet::trail, T, Field>, Rule>;

// ---- Rules ----

int32_t TextureModeRule(int32_t value)
{
    return ClampParticleInt(value, 0, kTrailTextureModeLast);
}

// ---- Lights ----

using LightsRatio = LightsValue<float, &LightsModule::ratio, ParticleUnitRule>;
using LightsRandomDistribution = LightsValue<bool, &LightsModule::randomDistribution>;
using LightsParticleColor = LightsValue<bool, &LightsModule::useParticleColor>;
using LightsSizeAffectsRange = LightsValue<bool, &LightsModule::sizeAffectsRange>;
using LightsAlphaAffectsIntensity = LightsValue<bool, &LightsModule::alphaAffectsIntensity>;
using LightsRange = LightsCurve<&LightsModule::rangeCurve>;
using LightsIntensity = LightsCurve<&LightsModule::intensityCurve>;
using LightsMaxLights = LightsValue<int32_t, &LightsModule::maxLights, ParticleNotNegativeCountRule>;

void SetLightPrefab(ScriptingObjectPtr self, ScriptingObjectPtr light)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    Lights(system).light.SetInstanceID(ParticleObjectReferenceID(light));
    ParticleScriptChanged(system);
}
ScriptingObjectPtr GetLightPrefab(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    if (system == nullptr)
        return nullptr;
    return ParticleObjectReferenceToScripting(Lights(*system).light.GetInstanceID(),
                                              Light::GetClassRuntimeType());
}

// ---- Trail ----

using TrailRatio = TrailValue<float, &TrailModule::ratio, ParticleUnitRule>;
using TrailLifetime = TrailCurve<&TrailModule::lifetime, kUnitCurve>;
using TrailMinVertexDistance = TrailValue<float, &TrailModule::minVertexDistance, ParticleNotNegativeRule>;
using TrailTextureMode = TrailValue<int32_t, &TrailModule::textureMode, TextureModeRule>;
using TrailDieWithParticles = TrailValue<bool, &TrailModule::dieWithParticles>;
using TrailSizeAffectsWidth = TrailValue<bool, &TrailModule::sizeAffectsWidth>;
using TrailSizeAffectsLifetime = TrailValue<bool, &TrailModule::sizeAffectsLifetime>;
using TrailInheritParticleColor = TrailValue<bool, &TrailModule::inheritParticleColor>;
using TrailColorOverLifetime = TrailGradient<&TrailModule::colorOverLifetime>;
using TrailWidthOverTrail = TrailCurve<&TrailModule::widthOverTrail, kNotNegativeCurve>;
using TrailColorOverTrail = TrailGradient<&TrailModule::colorOverTrail>;

// As when stored data changes the space: the trails drawn so far are in the old space and go.
void SetWorldSpace(ScriptingObjectPtr self, bool value)
{
    ParticleSystem& system = ParticleSetterEntry(self);
    TrailModule& trail = Trail(system);
    if (trail.worldSpace != value)
        trail.needsReset = true;
    trail.worldSpace = value;
    ParticleScriptChanged(system);
}
bool GetWorldSpace(ScriptingObjectPtr self)
{
    ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
    return system != nullptr && Trail(*system).worldSpace;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemTrailModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTrailModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemLightsModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsModule.members.inc"
