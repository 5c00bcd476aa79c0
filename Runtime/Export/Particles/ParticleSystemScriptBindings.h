#pragma once
// What every internal call of the particle system shares: finding the native system behind a
// managed reference (three entry kinds), the wait for the system's update job before a write, the
// change flag of a scripted write, the managed curve and gradient values and their conversions, the
// curve rules of the setters, and object references kept as instance IDs.
//
// Entry kinds. A module call receives the module struct's m_ParticleSystem (null for a struct that
// was not obtained from a system). The checked entry (setters, curve and gradient getters) raises
// NullReferenceException kParticleModuleMissingSystemMessage for a missing system; the lenient entry
// (plain getters) answers null and the getter its zero value; the plain entry (the system's own calls,
// the sub-emitter list) raises a NullReferenceException without a message. A wrapper whose native
// object is gone, or is not a particle system, counts as missing. Every check comes before the first
// write, so a raise leaves the system as it was.
//
// Threads: main thread, from managed code.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Scripting/ScriptingTypes.h"

template <class T>
struct AnimationCurveTpl;
template <class T>
struct KeyframeTpl;
class Object;
struct Gradient;
class MinMaxGradient;
struct RuntimeTypeRecord;

inline constexpr const char* kParticleModuleMissingSystemMessage =
    "Do not create your own module instances, get them from a ParticleSystem instance";

// The managed ParticleSystem/MinMaxCurve value as it crosses a call (by reference).
struct ScriptingMinMaxCurve
{
    int32_t mode;
    float curveMultiplier;
    ScriptingObjectPtr minCurve; // RazezAraruz.AnimationCurve or null
    ScriptingObjectPtr maxCurve;
    float constantMin;
    float constantMax;
};

// The managed ParticleSystem/MinMaxGradient value as it crosses a call (by reference).
struct ScriptingMinMaxGradient
{
    int32_t mode;
    ScriptingObjectPtr minGradient; // RazezAraruz.Gradient or null
    ScriptingObjectPtr maxGradient;
    ColorRGBAf minColor;
    ColorRGBAf maxColor;
};

// ---- Entries ----

// The plain entry: the native system; a missing one raises NullReferenceException (empty message).
ParticleSystem& ParticleSystemFromModuleStruct(ScriptingObjectPtr system);
// The checked entry: a missing system raises kParticleModuleMissingSystemMessage.
ParticleSystem& ParticleSystemFromModuleStructChecked(ScriptingObjectPtr system);
// The lenient entry: null for a missing system, nothing raised.
ParticleSystem* ParticleSystemFromModuleStructLenient(ScriptingObjectPtr system);

// Completes the system's pending update job and waits for the manager's jobs.
void ParticleScriptWait(ParticleSystem& system);
// Marks the system as changed by a script (it is then never culled).
void ParticleScriptChanged(ParticleSystem& system);
// The checked entry and the wait: what a setter does before it writes.
ParticleSystem& ParticleSetterEntry(ScriptingObjectPtr system);

// ---- Curves and gradients ----

// The curve rule a setter applies after writing.
enum class ParticleCurveRule
{
    kNone,    // the optimized flag is rebuilt only
    kAtLeast, // both scalars raised to the bound
    kClamped, // both scalars clamped to [lo, hi]
};
struct ParticleCurveLimits
{
    ParticleCurveRule rule = ParticleCurveRule::kNone;
    float lo = 0.0f;
    float hi = 0.0f;
};
inline constexpr ParticleCurveLimits kCurveAnyValue{};
inline constexpr ParticleCurveLimits CurveAtLeast(float lo)
{
    return ParticleCurveLimits{ParticleCurveRule::kAtLeast, lo, 0.0f};
}
inline constexpr ParticleCurveLimits CurveClamped(float lo, float hi)
{
    return ParticleCurveLimits{ParticleCurveRule::kClamped, lo, hi};
}
void ApplyParticleCurveRule(MinMaxCurve& curve, const ParticleCurveLimits& limits);

// Overwrites the native curve from the managed value (the curves the mode does not use, and
// minScalar in modes 0 to 2, are kept); ends by rebuilding the optimized flag. A mode outside 0..3
// becomes mode 3.
// Replaces every key by the one key (invalid keys dropped) and resets the evaluation caches.
void AnimationCurveSetSingleKey(AnimationCurveTpl<float>& curve, const KeyframeTpl<float>& key);

void MinMaxCurveFromScripting(const ScriptingMinMaxCurve& value, MinMaxCurve& curve);
// Fills the managed value; the curve modes hand out new managed curves holding copies.
void MinMaxCurveToScripting(ScriptingMinMaxCurve& value, const MinMaxCurve& curve);
void MinMaxGradientFromScripting(const ScriptingMinMaxGradient& value, MinMaxGradient& gradient);
void MinMaxGradientToScripting(ScriptingMinMaxGradient& value, const MinMaxGradient& gradient);

// The shared shapes of curve properties: the checked entry, the wait, the conversion or the
// multiplier store, the rule, the change flag.
void SetParticleCurve(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&),
                      const ScriptingMinMaxCurve* value, const ParticleCurveLimits& limits);
void GetParticleCurve(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&),
                      ScriptingMinMaxCurve* out);
void SetParticleCurveMultiplier(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&),
                                float value, const ParticleCurveLimits& limits);
float GetParticleCurveMultiplier(ScriptingObjectPtr system, MinMaxCurve& (*field)(ParticleSystem&));
void SetParticleGradient(ScriptingObjectPtr system, MinMaxGradient& (*field)(ParticleSystem&),
                         const ScriptingMinMaxGradient* value);
void GetParticleGradient(ScriptingObjectPtr system, MinMaxGradient& (*field)(ParticleSystem&),
                         ScriptingMinMaxGradient* out);

// A curve property of a module: Set/Get take the managed value, the multiplier pair the scalar.
template <MinMaxCurve& (*Field)(ParticleSystem&), const ParticleCurveLimits& Limits>
struct ParticleCurveProperty
{
    static void Set(ScriptingObjectPtr self, ScriptingMinMaxCurve* value)
    {
        SetParticleCurve(self, Field, value, Limits);
    }
    static void Get(ScriptingObjectPtr self, ScriptingMinMaxCurve* out)
    {
        GetParticleCurve(self, Field, out);
    }
    static void SetMultiplier(ScriptingObjectPtr self, float value)
    {
        SetParticleCurveMultiplier(self, Field, value, Limits);
    }
    static float GetMultiplier(ScriptingObjectPtr self) { return GetParticleCurveMultiplier(self, Field); }
};

// A gradient property of a module: Set/Get take the managed value, converted only.
template <MinMaxGradient& (*Field)(ParticleSystem&)>
struct ParticleGradientProperty
{
    static void Set(ScriptingObjectPtr self, ScriptingMinMaxGradient* value)
    {
        SetParticleGradient(self, Field, value);
    }
    static void Get(ScriptingObjectPtr self, ScriptingMinMaxGradient* out)
    {
        GetParticleGradient(self, Field, out);
    }
};

// A module of the system's set by its member, the module as its base (for its switch), and one
// field of it: the accessors the property shapes take.
template <class M, M ParticleModuleSet::*Member>
M& ParticleModuleOf(ParticleSystem& system)
{
    return system.GetModules().*Member;
}
template <class M, M ParticleModuleSet::*Member>
ParticleSystemModule& ParticleModuleBaseOf(ParticleSystem& system)
{
    return ParticleModuleOf<M, Member>(system);
}
template <class M, M ParticleModuleSet::*Member, class T, T M::*Field>
T& ParticleModuleFieldOf(ParticleSystem& system)
{
    return ParticleModuleOf<M, Member>(system).*Field;
}

// A plain value of a module: the setter stores Rule(value), the getter answers the field (the zero
// value for a missing system).
template <class T>
T ParticleStoredAsGiven(T value)
{
    return value;
}
template <class T, T& (*Field)(ParticleSystem&), T (*Rule)(T) = ParticleStoredAsGiven<T>>
struct ParticleValueProperty
{
    static void Set(ScriptingObjectPtr self, T value)
    {
        ParticleSystem& system = ParticleSetterEntry(self);
        Field(system) = Rule(value);
        ParticleScriptChanged(system);
    }
    static T Get(ScriptingObjectPtr self)
    {
        ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
        return system != nullptr ? Field(*system) : T{};
    }
};

// Rules several modules' values share: a fraction in [0, 1], an amount never below zero, a count
// never below none.
inline float ParticleUnitRule(float value)
{
    return ClampParticleFloat(value, 0.0f, 1.0f);
}
inline float ParticleNotNegativeRule(float value)
{
    return ClampParticleFloatMin(value, 0.0f);
}
inline int32_t ParticleNotNegativeCountRule(int32_t value)
{
    return value < 0 ? 0 : value;
}

// The "enabled" switch of a module, stored as 0 or 1.
template <ParticleSystemModule& (*Module)(ParticleSystem&)>
struct ParticleModuleSwitch
{
    static void Set(ScriptingObjectPtr self, bool value)
    {
        ParticleSystem& system = ParticleSetterEntry(self);
        Module(system).SetEnabled(value);
        ParticleScriptChanged(system);
    }
    static bool Get(ScriptingObjectPtr self)
    {
        ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
        return system != nullptr && Module(*system).GetEnabled();
    }
};

// ---- Object references ----

// The instance ID of the wrapper's native object; 0 for null or a destroyed object.
int32_t ParticleObjectReferenceID(ScriptingObjectPtr object);
// The managed object of the stored ID when it resolves to an object of the type; null otherwise.
ScriptingObjectPtr ParticleObjectReferenceToScripting(int32_t instanceID, const RuntimeTypeRecord* type);
