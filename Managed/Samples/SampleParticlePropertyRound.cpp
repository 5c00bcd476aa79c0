// The particle driver's property round (see SampleParticlePropertyRound.h): each row writes through a
// module value's property, reads back, logs both, and writes the setting it found back.
#include "Managed/Samples/SampleParticlePropertyRound.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

void Log(const std::string& text)
{
    RA::Debug::Log(scripting::StringNew(text.c_str()));
}

// The Text overloads turn each property type into log text. They must stand above Round, whose
// lookup would not find later ones for a float or a RazezAraruz type. With %g, 12.0f prints as
// "12" and 0.5f as "0.5".
std::string Text(float value)
{
    return FormatText("%g", static_cast<double>(value));
}
std::string Text(std::int32_t value)
{
    return FormatText("%d", value);
}
// Without this overload a bool would promote to int32 and print as 1 or 0.
std::string Text(bool value)
{
    return value ? "true" : "false";
}
std::string Text(RA::LayerMask value)
{
    return Text(RA::LayerMask::ToInt(value));
}
std::string Text(RA::Vector2 value)
{
    return "(" + Text(value.x) + ", " + Text(value.y) + ")";
}
std::string Text(RA::Vector3 value)
{
    return "(" + Text(value.x) + ", " + Text(value.y) + ", " + Text(value.z) + ")";
}
// Scoped enums do not convert to an integer by themselves, so this one prints their number. The
// constraint keeps it out of the way of the other types.
template <class E>
requires std::is_enum_v<E> std::string Text(E value)
{
    return Text(static_cast<std::int32_t>(value));
}

// Getter and Setter are both const members, so Round can take the module by const reference and
// accept a temporary such as the result of get_emission().
template <class Module, class T>
using Getter = T (Module::*)() const;
template <class Module, class T>
using Setter = void (Module::*)(T) const;

// Writes `written` through the property, logs what the property reads back, restores the setting.
template <class Module, class T>
void Round(const char* name, const Module& module, Getter<Module, T> get, Setter<Module, T> set, T written)
{
    // Read before the write so the setting can be put back. For example, the driver's Start sets
    // Fountain's rate multiplier to 60 before this round; the emission row then writes 12, logs
    // what it reads back and writes 60 again.
    const T original = (module.*get)();
    (module.*set)(written);
    Log(FormatText(kPropertyRoundFormat, name, Text(written).c_str(), Text((module.*get)()).c_str()));
    (module.*set)(original);
}

// The float a module value's managed getter `managedName` answers, called by that name as a script
// calls it: second names have no C++ member of their own.
template <class Module>
float ReadNamed(const Module& module, const char* managedName)
{
    // Looks for a method of that name with no parameters. When there is none, the answer is 0,
    // which the log cannot tell from a real 0.
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(scripting::ManagedClassOf<Module>::Get(), managedName, 0);
    if (method == nullptr)
        return 0.0f;
    // RuntimeInvoke takes an object pointer, with a value's data kBoxedDataOffset bytes after it.
    // Stepping back by that offset makes the data position fall exactly on module, so no boxed
    // copy is made.
    void* target = const_cast<char*>(reinterpret_cast<const char*>(&module)) - scripting::kBoxedDataOffset;
    scripting::Object* box = scripting::RuntimeInvoke(method, target, nullptr, 0, nullptr);
    float value = 0.0f;
    // The result comes back boxed, with the float after the same offset. Only methods that return
    // a float fit here, since exactly sizeof(float) bytes are taken.
    std::memcpy(&value, reinterpret_cast<const char*>(box) + scripting::kBoxedDataOffset, sizeof value);
    return value;
}

// Runs one row for each property. Round deduces T from the getter, the setter and the value
// together, so each literal must have the property's exact type: std::int32_t{-3} or 0.0f, not a
// plain double. Every row restores its setting before the next, so rows do not affect one another.
void Clamps(RA::ParticleSystem* system)
{
    using Space = RA::ParticleSystemSimulationSpace;
    const RA::ParticleSystemMainModule main = system->get_main();
    Round("Main.maxParticles", main, &RA::ParticleSystemMainModule::get_maxParticles,
          &RA::ParticleSystemMainModule::set_maxParticles, std::int32_t{-3});
    Round("Main.duration", main, &RA::ParticleSystemMainModule::get_duration,
          &RA::ParticleSystemMainModule::set_duration, 0.0f);
    Round("Emission.rateOverTimeMultiplier", system->get_emission(),
          &RA::ParticleSystemEmissionModule::get_rateOverTimeMultiplier,
          &RA::ParticleSystemEmissionModule::set_rateOverTimeMultiplier, 12.0f);

    const RA::ParticleSystemShapeModule shape = system->get_shape();
    Round("Shape.radius", shape, &RA::ParticleSystemShapeModule::get_radius,
          &RA::ParticleSystemShapeModule::set_radius, 0.0f);
    // 400 is more than a full turn of 360 degrees, so the log shows what the setter makes of an
    // arc that is too large.
    Round("Shape.arc", shape, &RA::ParticleSystemShapeModule::get_arc,
          &RA::ParticleSystemShapeModule::set_arc, 400.0f);
    // Mixes negative and positive components in one write, so the log shows how each is treated.
    Round("Shape.box", shape, &RA::ParticleSystemShapeModule::get_box,
          &RA::ParticleSystemShapeModule::set_box, RA::Vector3{-1.0f, -2.0f, 3.0f});

    Round("VelocityOverLifetime.space", system->get_velocityOverLifetime(),
          &RA::ParticleSystemVelocityOverLifetimeModule::get_space,
          &RA::ParticleSystemVelocityOverLifetimeModule::set_space, Space::Custom);
    Round("LimitVelocityOverLifetime.space", system->get_limitVelocityOverLifetime(),
          &RA::ParticleSystemLimitVelocityOverLifetimeModule::get_space,
          &RA::ParticleSystemLimitVelocityOverLifetimeModule::set_space, Space::World);
    Round("InheritVelocity.curveMultiplier", system->get_inheritVelocity(),
          &RA::ParticleSystemInheritVelocityModule::get_curveMultiplier,
          &RA::ParticleSystemInheritVelocityModule::set_curveMultiplier, 0.5f);
    Round("ForceOverLifetime.space", system->get_forceOverLifetime(),
          &RA::ParticleSystemForceOverLifetimeModule::get_space,
          &RA::ParticleSystemForceOverLifetimeModule::set_space, Space::Custom);
    Round("ExternalForces.multiplier", system->get_externalForces(),
          &RA::ParticleSystemExternalForcesModule::get_multiplier,
          &RA::ParticleSystemExternalForcesModule::set_multiplier, 2.0f);

    Round("ColorOverLifetime.enabled", system->get_colorOverLifetime(),
          &RA::ParticleSystemColorOverLifetimeModule::get_enabled,
          &RA::ParticleSystemColorOverLifetimeModule::set_enabled, false);
    Round("ColorBySpeed.range", system->get_colorBySpeed(), &RA::ParticleSystemColorBySpeedModule::get_range,
          &RA::ParticleSystemColorBySpeedModule::set_range, RA::Vector2{-1.0f, 2.0f});
    Round("SizeOverLifetime.xMultiplier", system->get_sizeOverLifetime(),
          &RA::ParticleSystemSizeOverLifetimeModule::get_xMultiplier,
          &RA::ParticleSystemSizeOverLifetimeModule::set_xMultiplier, 2.0f);
    // The second bound is both negative and below the first, unlike the ColorBySpeed row, where
    // only the first bound is negative.
    Round("SizeBySpeed.range", system->get_sizeBySpeed(), &RA::ParticleSystemSizeBySpeedModule::get_range,
          &RA::ParticleSystemSizeBySpeedModule::set_range, RA::Vector2{3.0f, -4.0f});
    Round("RotationOverLifetime.zMultiplier", system->get_rotationOverLifetime(),
          &RA::ParticleSystemRotationOverLifetimeModule::get_zMultiplier,
          &RA::ParticleSystemRotationOverLifetimeModule::set_zMultiplier, 1.5f);
    Round("RotationBySpeed.separateAxes", system->get_rotationBySpeed(),
          &RA::ParticleSystemRotationBySpeedModule::get_separateAxes,
          &RA::ParticleSystemRotationBySpeedModule::set_separateAxes, true);

    const RA::ParticleSystemNoiseModule noise = system->get_noise();
    // Two rows for the same property try a low and a high count, 0 and then 9. The first restores
    // the setting before the second reads it.
    Round("Noise.octaveCount", noise, &RA::ParticleSystemNoiseModule::get_octaveCount,
          &RA::ParticleSystemNoiseModule::set_octaveCount, std::int32_t{0});
    Round("Noise.octaveCount", noise, &RA::ParticleSystemNoiseModule::get_octaveCount,
          &RA::ParticleSystemNoiseModule::set_octaveCount, std::int32_t{9});
    {
        // Written out by hand because Round reads back through the property it wrote. Here the
        // value is written as strengthXMultiplier and read through get_strengthMultiplier, so the
        // log shows whether both names reach the same setting.
        const float original = noise.get_strengthXMultiplier();
        noise.set_strengthXMultiplier(250000.0f);
        Log(FormatText(kPropertyRoundFormat, "Noise.strengthXMultiplier", Text(250000.0f).c_str(),
                       ("strengthMultiplier " + Text(ReadNamed(noise, "get_strengthMultiplier"))).c_str()));
        noise.set_strengthXMultiplier(original);
    }

    const RA::ParticleSystemCollisionModule collision = system->get_collision();
    // Mask 0 has no layer bit set and the next row's -1 has all 32 set, so the two rows cover both
    // extremes.
    Round("Collision.collidesWith", collision, &RA::ParticleSystemCollisionModule::get_collidesWith,
          &RA::ParticleSystemCollisionModule::set_collidesWith, RA::LayerMask::FromInt(0));
    Round("Collision.collidesWith", collision, &RA::ParticleSystemCollisionModule::get_collidesWith,
          &RA::ParticleSystemCollisionModule::set_collidesWith, RA::LayerMask::FromInt(-1));
    // The cast writes the number 5 whether or not the enum has a name for it, and the enum
    // overload of Text logs what comes back as a number.
    Round("Collision.type", collision, &RA::ParticleSystemCollisionModule::get_type,
          &RA::ParticleSystemCollisionModule::set_type, static_cast<RA::ParticleSystemCollisionType>(5));
    Round("Trigger.radiusScale", system->get_trigger(), &RA::ParticleSystemTriggerModule::get_radiusScale,
          &RA::ParticleSystemTriggerModule::set_radiusScale, 0.0f);

    const RA::ParticleSystemTextureSheetAnimationModule sheet = system->get_textureSheetAnimation();
    Round("TextureSheetAnimation.cycleCount", sheet,
          &RA::ParticleSystemTextureSheetAnimationModule::get_cycleCount,
          &RA::ParticleSystemTextureSheetAnimationModule::set_cycleCount, std::int32_t{0});
    Round("TextureSheetAnimation.numTilesX", sheet,
          &RA::ParticleSystemTextureSheetAnimationModule::get_numTilesX,
          &RA::ParticleSystemTextureSheetAnimationModule::set_numTilesX, std::int32_t{-3});
    Round("TextureSheetAnimation.frameOverTimeMultiplier", sheet,
          &RA::ParticleSystemTextureSheetAnimationModule::get_frameOverTimeMultiplier,
          &RA::ParticleSystemTextureSheetAnimationModule::set_frameOverTimeMultiplier, 1.0f);
    Round("Lights.maxLights", system->get_lights(), &RA::ParticleSystemLightsModule::get_maxLights,
          &RA::ParticleSystemLightsModule::set_maxLights, std::int32_t{3});
    Round("Trails.ratio", system->get_trails(), &RA::ParticleSystemTrailModule::get_ratio,
          &RA::ParticleSystemTrailModule::set_ratio, 2.0f);
}

// One saved row of the sub-emitter list, holding the values AddSubEmitter needs to make it again.
struct SubEmitterEntry
{
    RA::ParticleSystem* system;
    std::int32_t type;
    std::int32_t properties;
};

// Three more sub-emitters, the first of the list removed, then the list rebuilt as it was.
void SubEmitterRound(RA::ParticleSystem* system)
{
    const RA::ParticleSystemSubEmittersModule subEmitters = system->get_subEmitters();
    std::vector<SubEmitterEntry> original;
    // Taken before any change, because the log line below shows it as the starting count.
    const std::int32_t count = subEmitters.get_subEmittersCount();
    for (std::int32_t i = 0; i < count; ++i)
        original.push_back({subEmitters.GetSubEmitterSystem(i), subEmitters.GetSubEmitterType(i),
                            subEmitters.GetSubEmitterProperties(i)});
    // The added entries reuse the first entry's system, so an empty list ends the round here with
    // nothing changed and nothing logged.
    if (original.empty())
        return;
    // Adds types 0, 1 and 2, each with properties 0. A list of 2 grows to 5, and removing index 0
    // leaves 4, so the log sets "2 + 3 - RemoveSubEmitter(0)" against the count read back.
    for (std::int32_t i = 0; i < 3; ++i)
        subEmitters.AddSubEmitter(original[0].system, i, 0);
    subEmitters.RemoveSubEmitter(0);
    Log(FormatText(kPropertyRoundFormat, "SubEmitters.subEmittersCount",
                   (Text(count) + " + 3 - RemoveSubEmitter(0)").c_str(),
                   Text(subEmitters.get_subEmittersCount()).c_str()));
    // Removing at index 0 keeps the index valid for as long as the list has entries. The loop ends
    // only when the count reads 0.
    while (subEmitters.get_subEmittersCount() > 0)
        subEmitters.RemoveSubEmitter(0);
    // Added in the saved order, so each entry gets its old index back.
    for (const SubEmitterEntry& entry : original)
        subEmitters.AddSubEmitter(entry.system, entry.type, entry.properties);
}

// The refusal of an index on an empty sub-emitter list, logged with its message.
void EmptyListRound(RA::ParticleSystem* emptyList)
{
    const RA::ParticleSystemSubEmittersModule subEmitters = emptyList->get_subEmitters();
    // On an empty list, 0 is the first index past the end and -1 lies before the start, so both
    // are out of range.
    for (std::int32_t index : {0, -1})
    {
        // Stays as the logged text when the call returns normally. A managed exception replaces it
        // with its own message, while other C++ exceptions pass through to the caller.
        std::string message = "no error";
        try
        {
            (void)subEmitters.GetSubEmitterType(index);
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            scripting::StringToUtf8(scripting::ExceptionGetMessage(carrier.Get()), message);
        }
        Log(FormatText(kPropertyRoundFormat, "SubEmitters.GetSubEmitterType", Text(index).c_str(),
                       message.c_str()));
    }
}
} // namespace

// Changes settings on system and puts them back before returning; without a system nothing runs.
// emptyList is only read, and must have no sub-emitters for its index 0 to be out of range. It may
// be null, as when the driver's own object has no particle system, and then only that last part is
// skipped.
void RunParticlePropertyRound(RA::ParticleSystem* system, RA::ParticleSystem* emptyList)
{
    if (system == nullptr)
        return;
    Clamps(system);
    SubEmitterRound(system);
    if (emptyList != nullptr)
        EmptyListRound(emptyList);
}
} // namespace Samples
