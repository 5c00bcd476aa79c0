// The JSON save of a particle system against RapidJSON writing the same keys and values:
//   SaveParticleSystem  Engine: SaveKit3Writer storing a system with every module (the particle
//                       system's serializer, each module's, the curve and gradient records);
//                       RapidJsonWriter: the same keys in the same order, every value read through
//                       the same module calls, through rapidjson::Writer
// Both sides call the same getters for every value, so the difference is the format's own.
#include <benchmark/benchmark.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
namespace RA = RazezAraruz;
using System = RA::ParticleSystem*;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// ---- the RapidJSON side ----

template <typename T>
void PutScalar(JsonWriter& w, T value)
{
    // The test for bool comes first because bool would otherwise reach the last branch and be
    // written as 0 or 1. Enums are not floating point, so they go through the cast and appear as
    // numbers.
    if constexpr (std::is_same_v<T, bool>)
        w.Bool(value);
    else if constexpr (std::is_floating_point_v<T>)
        w.Double(value);
    else
        w.Int(static_cast<int>(value));
}

// An object of float members, in order.
void PutFloats(JsonWriter& w, std::initializer_list<std::pair<const char*, float>> members)
{
    // An initializer list keeps its order, so the members appear in the output exactly as the
    // caller lists them.
    w.StartObject();
    for (const auto& [key, value] : members)
    {
        w.Key(key);
        // The float is widened to double before it is formatted, so 0.5 stays 0.5 but 0.1f comes
        // out as 0.10000000149011612. Values must be finite, because the writer's default flags
        // refuse NaN and infinity.
        w.Double(value);
    }
    w.EndObject();
}

void PutColor(JsonWriter& w, const RA::Color& c)
{
    PutFloats(w, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}

void PutCurve(JsonWriter& w, RA::AnimationCurve* curve)
{
    // A missing curve still produces a value. The caller has already written the key, and a key
    // without a value would break the JSON.
    if (curve == nullptr)
    {
        w.Null();
        return;
    }
    // The key array is fetched once and kept, so the getter is not called again for each element.
    scripting::Array* keys = curve->get_keys();
    w.StartObject();
    w.Key("keys");
    w.StartArray();
    for (std::size_t i = 0; i < scripting::ArrayLength(keys); ++i)
    {
        // The keyframes are stored in the array by value, so this refers to the element in place
        // and copies nothing. The element type must match the array's, since the cast is
        // unchecked.
        const auto& key = *static_cast<const RA::Keyframe*>(scripting::ArrayElementAddress(keys, i));
        w.StartObject();
        w.Key("time");
        w.Double(key.m_Time);
        w.Key("value");
        w.Double(key.m_Value);
        w.Key("inTangent");
        w.Double(key.m_InTangent);
        w.Key("outTangent");
        w.Double(key.m_OutTangent);
        w.EndObject();
    }
    w.EndArray();
    w.Key("preWrapMode");
    // The wrap modes are written as numbers after the key array. An empty curve therefore still
    // gives an object, with an empty keys array and both modes.
    w.Int(curve->get_preWrapMode());
    w.Key("postWrapMode");
    w.Int(curve->get_postWrapMode());
    w.EndObject();
}

void PutGradient(JsonWriter& w, RA::Gradient* gradient)
{
    // Follows the same rule as PutCurve: null stands in for a missing gradient, so the key already
    // written gets its value.
    if (gradient == nullptr)
    {
        w.Null();
        return;
    }
    // Both arrays are read before anything is written. Colour and alpha keys are separate lists
    // with their own lengths and times, so they get a loop each.
    scripting::Array* colors = gradient->get_colorKeys();
    scripting::Array* alphas = gradient->get_alphaKeys();
    w.StartObject();
    w.Key("colorKeys");
    w.StartArray();
    for (std::size_t i = 0; i < scripting::ArrayLength(colors); ++i)
    {
        const auto& key =
            *static_cast<const RA::GradientColorKey*>(scripting::ArrayElementAddress(colors, i));
        w.StartObject();
        w.Key("color");
        // The colour is a nested object of r, g, b and a. A red key at time 0 has the shape color
        // {r 1, g 0, b 0, a 1} followed by time 0.
        PutColor(w, key.color);
        w.Key("time");
        w.Double(key.time);
        w.EndObject();
    }
    w.EndArray();
    w.Key("alphaKeys");
    w.StartArray();
    for (std::size_t i = 0; i < scripting::ArrayLength(alphas); ++i)
    {
        const auto& key =
            *static_cast<const RA::GradientAlphaKey*>(scripting::ArrayElementAddress(alphas, i));
        w.StartObject();
        w.Key("alpha");
        w.Double(key.alpha);
        w.Key("time");
        w.Double(key.time);
        w.EndObject();
    }
    w.EndArray();
    w.Key("mode");
    w.Int(gradient->get_mode());
    w.EndObject();
}

// Writes all the fields whatever the mode is, so a curve held as constants also writes its curve
// keys, as null where there is no curve object.
void Put(JsonWriter& w, const RA::ParticleSystemMinMaxCurve& c)
{
    w.StartObject();
    w.Key("mode");
    w.Int(static_cast<int>(c.m_Mode));
    w.Key("curveMultiplier");
    w.Double(c.m_CurveMultiplier);
    w.Key("curveMax");
    PutCurve(w, c.m_CurveMax);
    w.Key("curveMin");
    PutCurve(w, c.m_CurveMin);
    w.Key("constantMax");
    w.Double(c.m_ConstantMax);
    w.Key("constantMin");
    w.Double(c.m_ConstantMin);
    // Repeats the maximum constant under a second key, so constantMax and constant carry the same
    // number.
    w.Key("constant");
    w.Double(c.m_ConstantMax);
    w.Key("curve");
    // Walks the maximum curve a second time, so its keyframes are fetched and formatted twice.
    // Dropping the repeat would make this side do less work than the format calls for.
    PutCurve(w, c.m_CurveMax);
    w.EndObject();
}

// Like the curve overload, this writes both gradients and both colours whatever the mode.
void Put(JsonWriter& w, const RA::ParticleSystemMinMaxGradient& g)
{
    w.StartObject();
    w.Key("mode");
    w.Int(static_cast<int>(g.m_Mode));
    w.Key("gradientMax");
    PutGradient(w, g.m_GradientMax);
    w.Key("gradientMin");
    PutGradient(w, g.m_GradientMin);
    w.Key("colorMax");
    PutColor(w, g.m_ColorMax);
    w.Key("colorMin");
    PutColor(w, g.m_ColorMin);
    // The last two keys repeat the maximum colour and the maximum gradient. A gradient in the
    // maximum slot is thus written out twice in full.
    w.Key("color");
    PutColor(w, g.m_ColorMax);
    w.Key("gradient");
    PutGradient(w, g.m_GradientMax);
    w.EndObject();
}

void Put(JsonWriter& w, const RA::Vector2& v)
{
    PutFloats(w, {{"x", v.x}, {"y", v.y}});
}

void Put(JsonWriter& w, const RA::Vector3& v)
{
    PutFloats(w, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
}

template <typename T>
void Plain(JsonWriter& w, const char* key, T (*get)(System), System s)
{
    // T is deduced from the getter's return type, and PutScalar picks the JSON form from it: a
    // getter returning bool gives true or false, one returning an enum gives a number.
    const T value = get(s);
    w.Key(key);
    PutScalar(w, value);
}

template <typename T>
void Filled(JsonWriter& w, const char* key, void (*get)(System, T*), System s)
{
    // T comes from the getter's out parameter and selects the Put overload for a curve, a gradient
    // or a vector. The value is cleared first, so object pointers in it are null unless the getter
    // sets them.
    T value{};
    get(s, &value);
    w.Key(key);
    Put(w, value);
}

// For getters that answer whether the space is world space. The format holds a number here, so
// true becomes 1 and false 0, where Plain would write true or false.
void Space(JsonWriter& w, const char* key, bool (*get)(System), System s)
{
    const bool world = get(s);
    w.Key(key);
    w.Int(world ? 1 : 0);
}

template <typename T>
void Reference(JsonWriter& w, const char* key, T* (*get)(System), System s)
{
    // The referenced object's contents are not saved. The output tells only whether there is one:
    // an empty object if so, null if not.
    T* object = get(s);
    w.Key(key);
    // Asks IsAlive instead of comparing with null, so an object that is no longer alive is written
    // as null too.
    if (!RA::Object::IsAlive(object))
        w.Null();
    else
    {
        w.StartObject();
        w.EndObject();
    }
}

void WriteCollisionModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemCollisionModule;
    // The module writers share one pattern: open an object, write the keys in a fixed order, close
    // it. The caller writes the module's own key first, so each of them must produce exactly one
    // value.
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "type", &M::GetType, s);
    Plain(w, "mode", &M::GetMode, s);
    // A curve and its multiplier are two separate getter calls and two separate keys, even though
    // the curve record also holds a multiplier of its own.
    Filled(w, "dampen", &M::GetDampen, s);
    Plain(w, "dampenMultiplier", &M::GetDampenMultiplier, s);
    Filled(w, "bounce", &M::GetBounce, s);
    Plain(w, "bounceMultiplier", &M::GetBounceMultiplier, s);
    Filled(w, "lifetimeLoss", &M::GetLifetimeLoss, s);
    Plain(w, "lifetimeLossMultiplier", &M::GetLifetimeLossMultiplier, s);
    Plain(w, "minKillSpeed", &M::GetMinKillSpeed, s);
    Plain(w, "maxKillSpeed", &M::GetMaxKillSpeed, s);
    Plain(w, "collidesWith", &M::GetCollidesWith, s);
    Plain(w, "enableDynamicColliders", &M::GetEnableDynamicColliders, s);
    Plain(w, "maxCollisionShapes", &M::GetMaxCollisionShapes, s);
    Plain(w, "quality", &M::GetQuality, s);
    Plain(w, "voxelSize", &M::GetVoxelSize, s);
    Plain(w, "radiusScale", &M::GetRadiusScale, s);
    // The key and the getter have different names here. The key is what reaches the output, so it
    // must not be renamed to follow the getter.
    Plain(w, "sendCollisionMessages", &M::GetUsesCollisionMessages, s);
    w.EndObject();
}

void WriteColorBySpeedModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemColorBySpeedModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Filled(w, "color", &M::GetColor, s);
    // The range getter fills a value through a pointer, so it goes through Filled like the curves
    // and gradients do.
    Filled(w, "range", &M::INTERNAL_CALL_GetRange, s);
    w.EndObject();
}

void WriteColorOverLifetimeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemColorOverLifetimeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Filled(w, "color", &M::GetColor, s);
    w.EndObject();
}

void WriteEmissionModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemEmissionModule;
    // Writes the two rates and their multipliers only; no list of bursts is among the keys.
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Filled(w, "rateOverTime", &M::GetRateOverTime, s);
    Plain(w, "rateOverTimeMultiplier", &M::GetRateOverTimeMultiplier, s);
    Filled(w, "rateOverDistance", &M::GetRateOverDistance, s);
    Plain(w, "rateOverDistanceMultiplier", &M::GetRateOverDistanceMultiplier, s);
    w.EndObject();
}

void WriteExternalForcesModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemExternalForcesModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "multiplier", &M::GetMultiplier, s);
    w.EndObject();
}

void WriteForceOverLifetimeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemForceOverLifetimeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    // The three axes come first and their multipliers after them, while the rotation and size
    // modules alternate the two. The order is part of the comparison, so the modules should not be
    // made uniform.
    Filled(w, "x", &M::GetX, s);
    Filled(w, "y", &M::GetY, s);
    Filled(w, "z", &M::GetZ, s);
    Plain(w, "xMultiplier", &M::GetXMultiplier, s);
    Plain(w, "yMultiplier", &M::GetYMultiplier, s);
    Plain(w, "zMultiplier", &M::GetZMultiplier, s);
    // The world-space flag becomes 1 or 0 under the key space.
    Space(w, "space", &M::GetWorldSpace, s);
    Plain(w, "randomized", &M::GetRandomized, s);
    w.EndObject();
}

void WriteInheritVelocityModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemInheritVelocityModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "mode", &M::GetMode, s);
    // The module has a single curve, so its record is nested under the key curve, and that record
    // has a curve key of its own inside it.
    Filled(w, "curve", &M::GetCurve, s);
    Plain(w, "curveMultiplier", &M::GetCurveMultiplier, s);
    w.EndObject();
}

void WriteLightsModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemLightsModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "ratio", &M::GetRatio, s);
    Plain(w, "useRandomDistribution", &M::GetUseRandomDistribution, s);
    // The light is only referenced: a live one gives an empty object, and none of its settings are
    // written.
    Reference(w, "light", &M::GetLightPrefab, s);
    Plain(w, "useParticleColor", &M::GetUseParticleColor, s);
    Plain(w, "sizeAffectsRange", &M::GetSizeAffectsRange, s);
    Plain(w, "alphaAffectsIntensity", &M::GetAlphaAffectsIntensity, s);
    Filled(w, "range", &M::GetRange, s);
    Plain(w, "rangeMultiplier", &M::GetRangeMultiplier, s);
    Filled(w, "intensity", &M::GetIntensity, s);
    Plain(w, "intensityMultiplier", &M::GetIntensityMultiplier, s);
    Plain(w, "maxLights", &M::GetMaxLights, s);
    w.EndObject();
}

void WriteLimitVelocityOverLifetimeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemLimitVelocityOverLifetimeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    // The per-axis limits read the X, Y and Z getters, while the plain limit further down reads
    // the magnitude getter. Unlike the size keys of other modules, limit is not a copy of the X
    // value.
    Filled(w, "limitX", &M::GetX, s);
    Plain(w, "limitXMultiplier", &M::GetXMultiplier, s);
    Filled(w, "limitY", &M::GetY, s);
    Plain(w, "limitYMultiplier", &M::GetYMultiplier, s);
    Filled(w, "limitZ", &M::GetZ, s);
    Plain(w, "limitZMultiplier", &M::GetZMultiplier, s);
    Filled(w, "limit", &M::GetMagnitude, s);
    Plain(w, "limitMultiplier", &M::GetMagnitudeMultiplier, s);
    Plain(w, "dampen", &M::GetDampen, s);
    Plain(w, "separateAxes", &M::GetSeparateAxes, s);
    Space(w, "space", &M::GetWorldSpace, s);
    w.EndObject();
}

void WriteMainModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemMainModule;
    // The longest of the writers. It has no enabled key, unlike the other modules that hold
    // settings.
    w.StartObject();
    Plain(w, "duration", &M::GetDuration, s);
    Plain(w, "loop", &M::GetLoop, s);
    Plain(w, "prewarm", &M::GetPrewarm, s);
    Filled(w, "startDelay", &M::GetStartDelay, s);
    Plain(w, "startDelayMultiplier", &M::GetStartDelayMultiplier, s);
    Filled(w, "startLifetime", &M::GetStartLifetime, s);
    Plain(w, "startLifetimeMultiplier", &M::GetStartLifetimeMultiplier, s);
    Filled(w, "startSpeed", &M::GetStartSpeed, s);
    Plain(w, "startSpeedMultiplier", &M::GetStartSpeedMultiplier, s);
    Plain(w, "startSize3D", &M::GetStartSize3D, s);
    // startSize and startSizeX both read the X getter, so the same curve is fetched and written
    // twice, and so is its multiplier.
    Filled(w, "startSize", &M::GetStartSizeX, s);
    Plain(w, "startSizeMultiplier", &M::GetStartSizeXMultiplier, s);
    Filled(w, "startSizeX", &M::GetStartSizeX, s);
    Plain(w, "startSizeXMultiplier", &M::GetStartSizeXMultiplier, s);
    Filled(w, "startSizeY", &M::GetStartSizeY, s);
    Plain(w, "startSizeYMultiplier", &M::GetStartSizeYMultiplier, s);
    Filled(w, "startSizeZ", &M::GetStartSizeZ, s);
    Plain(w, "startSizeZMultiplier", &M::GetStartSizeZMultiplier, s);
    Plain(w, "startRotation3D", &M::GetStartRotation3D, s);
    // The plain startRotation reads the Z getter, not X as startSize does. Its value therefore
    // equals startRotationZ further down.
    Filled(w, "startRotation", &M::GetStartRotationZ, s);
    Plain(w, "startRotationMultiplier", &M::GetStartRotationZMultiplier, s);
    Filled(w, "startRotationX", &M::GetStartRotationX, s);
    Plain(w, "startRotationXMultiplier", &M::GetStartRotationXMultiplier, s);
    Filled(w, "startRotationY", &M::GetStartRotationY, s);
    Plain(w, "startRotationYMultiplier", &M::GetStartRotationYMultiplier, s);
    Filled(w, "startRotationZ", &M::GetStartRotationZ, s);
    Plain(w, "startRotationZMultiplier", &M::GetStartRotationZMultiplier, s);
    // Another key whose getter has a different name: the value comes from GetFlipRotation.
    Plain(w, "randomizeRotationDirection", &M::GetFlipRotation, s);
    Filled(w, "startColor", &M::GetStartColor, s);
    Filled(w, "gravityModifier", &M::GetGravityModifier, s);
    Plain(w, "gravityModifierMultiplier", &M::GetGravityModifierMultiplier, s);
    Plain(w, "simulationSpace", &M::GetSimulationSpace, s);
    // The custom space is an object reference, so a system without one writes null here.
    Reference(w, "customSimulationSpace", &M::GetCustomSimulationSpace, s);
    Plain(w, "simulationSpeed", &M::GetSimulationSpeed, s);
    Plain(w, "scalingMode", &M::GetScalingMode, s);
    Plain(w, "playOnAwake", &M::GetPlayOnAwake, s);
    Plain(w, "maxParticles", &M::GetMaxParticles, s);
    w.EndObject();
}

void WriteNoiseModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemNoiseModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "separateAxes", &M::GetSeparateAxes, s);
    // strength repeats strengthX, and both read the X getter. The remap keys below follow the same
    // scheme.
    Filled(w, "strength", &M::GetStrengthX, s);
    Plain(w, "strengthMultiplier", &M::GetStrengthXMultiplier, s);
    Filled(w, "strengthX", &M::GetStrengthX, s);
    Plain(w, "strengthXMultiplier", &M::GetStrengthXMultiplier, s);
    Filled(w, "strengthY", &M::GetStrengthY, s);
    Plain(w, "strengthYMultiplier", &M::GetStrengthYMultiplier, s);
    Filled(w, "strengthZ", &M::GetStrengthZ, s);
    Plain(w, "strengthZMultiplier", &M::GetStrengthZMultiplier, s);
    Plain(w, "frequency", &M::GetFrequency, s);
    Plain(w, "damping", &M::GetDamping, s);
    Plain(w, "octaveCount", &M::GetOctaveCount, s);
    Plain(w, "octaveMultiplier", &M::GetOctaveMultiplier, s);
    Plain(w, "octaveScale", &M::GetOctaveScale, s);
    Plain(w, "quality", &M::GetQuality, s);
    Filled(w, "scrollSpeed", &M::GetScrollSpeed, s);
    Plain(w, "scrollSpeedMultiplier", &M::GetScrollSpeedMultiplier, s);
    Plain(w, "remapEnabled", &M::GetRemapEnabled, s);
    // remap and remapX again share the X getter. With the Y and Z curves, the module writes four
    // remap records from three distinct curves.
    Filled(w, "remap", &M::GetRemapX, s);
    Plain(w, "remapMultiplier", &M::GetRemapXMultiplier, s);
    Filled(w, "remapX", &M::GetRemapX, s);
    Plain(w, "remapXMultiplier", &M::GetRemapXMultiplier, s);
    Filled(w, "remapY", &M::GetRemapY, s);
    Plain(w, "remapYMultiplier", &M::GetRemapYMultiplier, s);
    Filled(w, "remapZ", &M::GetRemapZ, s);
    Plain(w, "remapZMultiplier", &M::GetRemapZMultiplier, s);
    w.EndObject();
}

void WriteRotationBySpeedModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemRotationBySpeedModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Filled(w, "x", &M::GetX, s);
    Plain(w, "xMultiplier", &M::GetXMultiplier, s);
    Filled(w, "y", &M::GetY, s);
    Plain(w, "yMultiplier", &M::GetYMultiplier, s);
    Filled(w, "z", &M::GetZ, s);
    Plain(w, "zMultiplier", &M::GetZMultiplier, s);
    Plain(w, "separateAxes", &M::GetSeparateAxes, s);
    // The range key is what sets this module's output apart from rotation over lifetime, whose
    // keys are otherwise the same and in the same order.
    Filled(w, "range", &M::INTERNAL_CALL_GetRange, s);
    w.EndObject();
}

void WriteRotationOverLifetimeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemRotationOverLifetimeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    // Each axis is followed directly by its multiplier. All three are written even when
    // separateAxes is false.
    Filled(w, "x", &M::GetX, s);
    Plain(w, "xMultiplier", &M::GetXMultiplier, s);
    Filled(w, "y", &M::GetY, s);
    Plain(w, "yMultiplier", &M::GetYMultiplier, s);
    Filled(w, "z", &M::GetZ, s);
    Plain(w, "zMultiplier", &M::GetZMultiplier, s);
    Plain(w, "separateAxes", &M::GetSeparateAxes, s);
    w.EndObject();
}

void WriteSizeBySpeedModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemSizeBySpeedModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    // size and x come from the same getter and carry the same curve, so the module writes four
    // curve records for three axes.
    Filled(w, "size", &M::GetX, s);
    Plain(w, "sizeMultiplier", &M::GetXMultiplier, s);
    Filled(w, "x", &M::GetX, s);
    Plain(w, "xMultiplier", &M::GetXMultiplier, s);
    Filled(w, "y", &M::GetY, s);
    Plain(w, "yMultiplier", &M::GetYMultiplier, s);
    Filled(w, "z", &M::GetZ, s);
    Plain(w, "zMultiplier", &M::GetZMultiplier, s);
    Plain(w, "separateAxes", &M::GetSeparateAxes, s);
    // Comes after separateAxes, at the very end. The size-over-lifetime writer below has the same
    // keys without it.
    Filled(w, "range", &M::INTERNAL_CALL_GetRange, s);
    w.EndObject();
}

void WriteSizeOverLifetimeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemSizeOverLifetimeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    // Reads the X getter for size and again for x, as the by-speed module does.
    Filled(w, "size", &M::GetX, s);
    Plain(w, "sizeMultiplier", &M::GetXMultiplier, s);
    Filled(w, "x", &M::GetX, s);
    Plain(w, "xMultiplier", &M::GetXMultiplier, s);
    Filled(w, "y", &M::GetY, s);
    Plain(w, "yMultiplier", &M::GetYMultiplier, s);
    Filled(w, "z", &M::GetZ, s);
    Plain(w, "zMultiplier", &M::GetZMultiplier, s);
    Plain(w, "separateAxes", &M::GetSeparateAxes, s);
    w.EndObject();
}

void WriteShapeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemShapeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "shapeType", &M::GetShapeType, s);
    Plain(w, "randomDirectionAmount", &M::GetRandomDirectionAmount, s);
    Plain(w, "sphericalDirectionAmount", &M::GetSphericalDirectionAmount, s);
    Plain(w, "alignToDirection", &M::GetAlignToDirection, s);
    Plain(w, "radius", &M::GetRadius, s);
    Plain(w, "angle", &M::GetAngle, s);
    Plain(w, "length", &M::GetLength, s);
    // The key box takes its value from the scale getter, which fills a vector through a pointer.
    Filled(w, "box", &M::INTERNAL_CALL_GetScale, s);
    Plain(w, "meshShapeType", &M::GetMeshShapeType, s);
    // The mesh and the two renderers are separate references and all three are written, so a shape
    // that uses none of them gives three nulls in a row.
    Reference(w, "mesh", &M::GetMesh, s);
    Reference(w, "meshRenderer", &M::GetMeshRenderer, s);
    Reference(w, "skinnedMeshRenderer", &M::GetSkinnedMeshRenderer, s);
    Plain(w, "useMeshMaterialIndex", &M::GetUseMeshMaterialIndex, s);
    Plain(w, "meshMaterialIndex", &M::GetMeshMaterialIndex, s);
    Plain(w, "useMeshColors", &M::GetUseMeshColors, s);
    Plain(w, "normalOffset", &M::GetNormalOffset, s);
    Plain(w, "arc", &M::GetArc, s);
    w.EndObject();
}

void WriteTextureSheetAnimationModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemTextureSheetAnimationModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "numTilesX", &M::GetNumTilesX, s);
    Plain(w, "numTilesY", &M::GetNumTilesY, s);
    // The enum getters need no special handling: Plain deduces the type, and PutScalar writes the
    // number.
    Plain(w, "animation", &M::GetAnimationType, s);
    Plain(w, "useRandomRow", &M::GetUseRandomRow, s);
    Filled(w, "frameOverTime", &M::GetFrameOverTime, s);
    Plain(w, "frameOverTimeMultiplier", &M::GetFrameOverTimeMultiplier, s);
    Filled(w, "startFrame", &M::GetStartFrame, s);
    Plain(w, "startFrameMultiplier", &M::GetStartFrameMultiplier, s);
    Plain(w, "cycleCount", &M::GetCycleCount, s);
    Plain(w, "rowIndex", &M::GetRowIndex, s);
    Plain(w, "uvChannelMask", &M::GetUVChannelMask, s);
    Plain(w, "flipU", &M::GetFlipU, s);
    Plain(w, "flipV", &M::GetFlipV, s);
    w.EndObject();
}

void WriteTrailModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemTrailModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Plain(w, "ratio", &M::GetRatio, s);
    Filled(w, "lifetime", &M::GetLifetime, s);
    Plain(w, "lifetimeMultiplier", &M::GetLifetimeMultiplier, s);
    Plain(w, "minVertexDistance", &M::GetMinVertexDistance, s);
    Plain(w, "textureMode", &M::GetTextureMode, s);
    // Stays a plain true or false, although it is also a world-space getter. The velocity, force
    // and limit modules turn theirs into a number under the key space.
    Plain(w, "worldSpace", &M::GetWorldSpace, s);
    Plain(w, "dieWithParticles", &M::GetDieWithParticles, s);
    Plain(w, "sizeAffectsWidth", &M::GetSizeAffectsWidth, s);
    Plain(w, "sizeAffectsLifetime", &M::GetSizeAffectsLifetime, s);
    Plain(w, "inheritParticleColor", &M::GetInheritParticleColor, s);
    // The trail has two gradients, one over the particle's lifetime and one along the trail. Each
    // is written as a full gradient record.
    Filled(w, "colorOverLifetime", &M::GetColorOverLifetime, s);
    Filled(w, "widthOverTrail", &M::GetWidthOverTrail, s);
    Plain(w, "widthOverTrailMultiplier", &M::GetWidthOverTrailMultiplier, s);
    Filled(w, "colorOverTrail", &M::GetColorOverTrail, s);
    w.EndObject();
}

void WriteTriggerModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemTriggerModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    // The four trigger settings are scalars, so this module writes no nested records.
    Plain(w, "inside", &M::GetInside, s);
    Plain(w, "outside", &M::GetOutside, s);
    Plain(w, "enter", &M::GetEnter, s);
    Plain(w, "exit", &M::GetExit, s);
    Plain(w, "radiusScale", &M::GetRadiusScale, s);
    w.EndObject();
}

void WriteVelocityOverLifetimeModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemVelocityOverLifetimeModule;
    w.StartObject();
    Plain(w, "enabled", &M::GetEnabled, s);
    Filled(w, "x", &M::GetX, s);
    Filled(w, "y", &M::GetY, s);
    Filled(w, "z", &M::GetZ, s);
    // The multipliers follow the three curves as a group, in the same order as in the force
    // module.
    Plain(w, "xMultiplier", &M::GetXMultiplier, s);
    Plain(w, "yMultiplier", &M::GetYMultiplier, s);
    Plain(w, "zMultiplier", &M::GetZMultiplier, s);
    Space(w, "space", &M::GetWorldSpace, s);
    w.EndObject();
}

void WriteSubEmittersModule(JsonWriter& w, System s)
{
    using M = RA::ParticleSystemSubEmittersModule;
    // The output wants three parallel arrays, but the getters work one sub-emitter at a time. One
    // pass collects the values, and entry i of each array then belongs to the same sub-emitter.
    std::vector<int> properties, types, systems;
    for (int i = 0; i < M::GetSubEmittersCount(s); ++i)
    {
        properties.push_back(M::GetSubEmitterProperties(s, i));
        // Only presence is kept, as 1 or 0, because a sub-emitter's own contents are not written.
        // This is a plain null test, without the IsAlive check that Reference makes.
        systems.push_back(M::GetSubEmitterSystem(s, i) != nullptr ? 1 : 0);
        types.push_back(M::GetSubEmitterType(s, i));
    }
    // Writing begins after all the getters have run. With no sub-emitters the result is still an
    // object, holding three empty arrays.
    w.StartObject();
    w.Key("properties");
    w.StartArray();
    for (int p : properties)
        w.Int(p);
    w.EndArray();
    w.Key("systems");
    w.StartArray();
    for (int present : systems)
    {
        // A missing system writes null and does not skip its entry, since skipping would shift the
        // later entries against properties and types.
        if (present == 0)
            w.Null();
        else
        {
            w.StartObject();
            w.EndObject();
        }
    }
    w.EndArray();
    w.Key("types");
    w.StartArray();
    for (int t : types)
        w.Int(t);
    w.EndArray();
    w.EndObject();
}

void WriteSystem(JsonWriter& w, System s)
{
    // Three objects are nested here: the document, the entry named system with its type name, and
    // the value that holds the fields and modules.
    w.StartObject();
    w.Key("system");
    w.StartObject();
    w.Key("__type");
    // Written as fixed text, with the type and its assembly separated by a comma. It does not
    // follow a renamed type by itself.
    w.String("RazezAraruz.ParticleSystem,RazezAraruz.ParticleSystemModule");
    w.Key("value");
    w.StartObject();
    w.Key("time");
    w.Double(s->get_time());
    w.Key("hideFlags");
    w.Int(static_cast<int>(s->get_hideFlags()));
    w.Key("collision");
    // Each module key is followed directly by its writer call. The pairs must stay together and in
    // this order, because both sides are meant to produce the same keys in the same sequence.
    WriteCollisionModule(w, s);
    w.Key("colorBySpeed");
    WriteColorBySpeedModule(w, s);
    w.Key("colorOverLifetime");
    WriteColorOverLifetimeModule(w, s);
    w.Key("emission");
    WriteEmissionModule(w, s);
    w.Key("externalForces");
    WriteExternalForcesModule(w, s);
    w.Key("forceOverLifetime");
    WriteForceOverLifetimeModule(w, s);
    w.Key("inheritVelocity");
    WriteInheritVelocityModule(w, s);
    w.Key("lights");
    WriteLightsModule(w, s);
    w.Key("limitVelocityOverLifetime");
    WriteLimitVelocityOverLifetimeModule(w, s);
    w.Key("main");
    WriteMainModule(w, s);
    w.Key("noise");
    WriteNoiseModule(w, s);
    // The key is output data, so its spelling counts. Changing it on this side alone would change
    // both the key and the byte count.
    w.Key("rotatonBySpeed");
    WriteRotationBySpeedModule(w, s);
    w.Key("rotationOverLifetime");
    WriteRotationOverLifetimeModule(w, s);
    w.Key("shape");
    WriteShapeModule(w, s);
    w.Key("sizeBySpeed");
    WriteSizeBySpeedModule(w, s);
    w.Key("sizeOverLifetime");
    WriteSizeOverLifetimeModule(w, s);
    w.Key("subEmitters");
    WriteSubEmittersModule(w, s);
    w.Key("textureSheetAnimation");
    WriteTextureSheetAnimationModule(w, s);
    w.Key("trails");
    WriteTrailModule(w, s);
    w.Key("trigger");
    WriteTriggerModule(w, s);
    w.Key("useAutoRandomSeed");
    w.Bool(s->get_useAutoRandomSeed());
    w.Key("velocityOverLifetime");
    WriteVelocityOverLifetimeModule(w, s);
    // The three play states are read separately from the system, after the modules, and none is
    // worked out from another.
    w.Key("isPaused");
    w.Bool(s->get_isPaused());
    w.Key("isPlaying");
    w.Bool(s->get_isPlaying());
    w.Key("isStopped");
    w.Bool(s->get_isStopped());
    // Closes the three objects from the inside out: the value, the system entry, then the
    // document.
    w.EndObject();
    w.EndObject();
    w.EndObject();
}

// ---- the system ----

// A system on its own game object with a curve start size, a gradient start colour and a sub-emitter,
// made once.
System TheSystem()
{
    // Runs once, on the first call, and both benchmarks then share the system. A failure is
    // remembered as well: a null result is returned to later callers without another try.
    static System system = []() -> System
    {
        // The managed scene is started by main, with the particle module's assembly.
        SaveKit3RegisterEngineTypes();
        auto make = [](const char* name)
        {
            // The component names are a variable argument list, and the final nullptr marks its
            // end. Without it the call would read past the arguments.
            GameObject* native =
                CreateGameObjectWithComponentsFlags(name, true, 0, "Transform", "ParticleSystem", nullptr);
            auto* object = static_cast<RA::GameObject*>(ManagedObjectForNative(native));
            // Returns null when there is no managed object for the native one, so the caller has
            // one test for both kinds of failure.
            return object != nullptr ? object->GetComponent<RA::ParticleSystem>() : nullptr;
        };
        System made = make("saved");
        System sub = make("sub");
        // Tested before the sub-emitter is added, because the calls below need both systems.
        if (made == nullptr || sub == nullptr)
            return nullptr;
        // Gives the saved system one sub-emitter, so the sub-emitter writer has an entry to put in
        // each of its arrays.
        RA::ParticleSystemSubEmittersModule::AddSubEmitter(made, sub, 0, 1);
        // The start colour is set in the two-colour mode, red and blue, and no gradient object is
        // passed with it.
        RA::ParticleSystemMinMaxGradient color{RA::ParticleSystemGradientMode::TwoColors, nullptr, nullptr,
                                               RA::Color{1, 0, 0, 1}, RA::Color{0, 0, 1, 1}};
        RA::ParticleSystemMainModule::SetStartColor(made, &color);
        // The start size is set as two constants, 0.5 and 2.0, with a multiplier of 1 and no curve
        // objects.
        RA::ParticleSystemMinMaxCurve size{
            RA::ParticleSystemCurveMode::TwoConstants, 1.0f, nullptr, nullptr, 0.5f, 2.0f};
        RA::ParticleSystemMainModule::SetStartSizeX(made, &size);
        return made;
    }();
    // The pointer is handed out for the rest of the run, and nothing here destroys the system or
    // its sub-emitter.
    return system;
}

// Selects memory as the location, so the engine side is timed without writing a file. It is called
// inside the timed loop, so building the settings counts toward the engine's time.
SaveKit3Settings MemorySettings()
{
    SaveKit3Settings settings(false);
    settings.location = SaveKit3Location::kMemory;
    return settings;
}

void BM_SaveParticleSystem_Engine(benchmark::State& state)
{
    // Fetched before the loop, so making the scene objects is not timed, whichever benchmark runs
    // first.
    System system = TheSystem();
    // The function must return after reporting the error, since the loop below would use the null
    // system.
    if (system == nullptr)
    {
        state.SkipWithError("the managed scene or its particle system could not be made");
        return;
    }
    // Lives outside the loop so that the size from the last iteration can be reported once timing
    // ends.
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // Each iteration makes a new writer over a new stream, so the output starts empty and
        // bytes is the size of one save. The cost of making them is part of the measurement.
        std::unique_ptr<SaveKit3Writer> writer =
            SaveKit3Writer::Create(std::make_unique<SaveKit3Stream>(), MemorySettings(), true, false);
        // The key must be the same as the outer key in WriteSystem, or the two outputs would
        // differ.
        writer->Write("system", system);
        // The size is read after Save, once the writer has been told to finish its output.
        writer->Save(false);
        bytes = writer->Stream().Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    // Both benchmarks report this counter under the same name, so the sizes of the two outputs can
    // be compared beside their times.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveParticleSystem_Engine)->Name("BM_SaveParticleSystem/Engine");

void BM_SaveParticleSystem_RapidJsonWriter(benchmark::State& state)
{
    System system = TheSystem();
    if (system == nullptr)
    {
        state.SkipWithError("the managed scene or its particle system could not be made");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // A new buffer each time mirrors the new stream on the engine side, and growing it from
        // empty is timed as well. It is declared before the writer, which keeps a reference to it.
        rapidjson::StringBuffer buffer;
        JsonWriter writer(buffer);
        WriteSystem(writer, system);
        // The size is that of the JSON text itself, without a terminating zero. Passing it to
        // DoNotOptimize keeps the result in use.
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveParticleSystem_RapidJsonWriter)->Name("BM_SaveParticleSystem/RapidJsonWriter");
} // namespace
