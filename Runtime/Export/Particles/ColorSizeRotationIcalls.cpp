// Internal calls of the six modules that shape a particle's colour, size and rotation over its
// lifetime and by its speed. The colour modules convert their gradient only; the size and rotation
// modules take their curves and multipliers as given (the optimized flag rebuilt, nothing clamped).
// The size modules keep their X axis in "curve", the rotation modules their Z axis; the speed ranges
// keep each end at 0 or above, independently, so the lower end may lie above the upper one. Setters
// take the checked entry, wait for the system's update job, write and mark the system as changed by
// a script; curve and gradient getters take the checked entry, the other getters the lenient one (0,
// false or the zero vector for a missing system). Getters never wait: jobs only read settings.
//
// Threads: main thread, from managed code.

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Export/Particles/ParticleSystemScriptBindings.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/ColorModule.h"
#include "Runtime/ParticleSystem/modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/RotationModule.h"
#include "Runtime/ParticleSystem/modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/modules/SizeModule.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
template <class M, M ParticleModuleSet::*Member>
using Switch = ParticleModuleSwitch<ParticleModuleBaseOf<M, Member>>;
template <class M, M ParticleModuleSet::*Member, class T, T M::*Field>
constexpr T& (*FieldOf)(ParticleSystem&) = ParticleModuleFieldOf<M, Member, T, Field>;

// A speed range: each end kept at 0 or above on its own; the zero vector for a missing system.
template <Vector2f& (*Field)(ParticleSystem&)>
struct ParticleSpeedRange
{
    static void Set(ScriptingObjectPtr self, Vector2f* value)
    {
        ParticleSystem& system = ParticleSetterEntry(self);
        if (value == nullptr) [[unlikely]]
            ThrowNullReferenceException();
        Vector2f& range = Field(system);
        range.x = ClampParticleFloatMin(value->x, 0.0f);
        range.y = ClampParticleFloatMin(value->y, 0.0f);
        ParticleScriptChanged(system);
    }
    static void Get(ScriptingObjectPtr self, Vector2f* out)
    {
        ParticleSystem* system = ParticleSystemFromModuleStructLenient(self);
        if (out == nullptr) [[unlikely]]
            return;
        *out = system != nullptr ? Field(*system) : Vector2f(0.0f, 0.0f);
    }
};

// ---- Colour over lifetime and colour by speed ----

using ColorSwitch = Switch<ColorModule, &ParticleModuleSet::color>;
using ColorGradient = ParticleGradientProperty<
    FieldOf<ColorModule, &ParticleModuleSet::color, MinMaxGradient, &ColorModule::gradient>>;

using ColorBySpeedSwitch = Switch<ColorBySpeedModule, &ParticleModuleSet::colorBySpeed>;
using ColorBySpeedGradient =
    ParticleGradientProperty<FieldOf<ColorBySpeedModule, &ParticleModuleSet::colorBySpeed, MinMaxGradient,
                                     &ColorBySpeedModule::gradient>>;
using ColorBySpeedRange = ParticleSpeedRange<
    FieldOf<ColorBySpeedModule, &ParticleModuleSet::colorBySpeed, Vector2f, &ColorBySpeedModule::range>>;

// ---- Size over lifetime and size by speed ----

template <class M, M ParticleModuleSet::*Member, MinMaxCurve M::*Field>
using AxisCurve = ParticleCurveProperty<FieldOf<M, Member, MinMaxCurve, Field>, kCurveAnyValue>;
template <class M, M ParticleModuleSet::*Member>
using SeparateAxes = ParticleValueProperty<bool, FieldOf<M, Member, bool, &M::separateAxes>>;

using SizeSwitch = Switch<SizeModule, &ParticleModuleSet::size>;
using SizeX = AxisCurve<SizeModule, &ParticleModuleSet::size, &SizeModule::curve>;
using SizeY = AxisCurve<SizeModule, &ParticleModuleSet::size, &SizeModule::y>;
using SizeZ = AxisCurve<SizeModule, &ParticleModuleSet::size, &SizeModule::z>;
using SizeSeparateAxes = SeparateAxes<SizeModule, &ParticleModuleSet::size>;

using SizeBySpeedSwitch = Switch<SizeBySpeedModule, &ParticleModuleSet::sizeBySpeed>;
using SizeBySpeedX = AxisCurve<SizeBySpeedModule, &ParticleModuleSet::sizeBySpeed, &SizeBySpeedModule::curve>;
using SizeBySpeedY = AxisCurve<SizeBySpeedModule, &ParticleModuleSet::sizeBySpeed, &SizeBySpeedModule::y>;
using SizeBySpeedZ = AxisCurve<SizeBySpeedModule, &ParticleModuleSet::sizeBySpeed, &SizeBySpeedModule::z>;
using SizeBySpeedSeparateAxes = SeparateAxes<SizeBySpeedModule, &ParticleModuleSet::sizeBySpeed>;
using SizeBySpeedRange = ParticleSpeedRange<
    FieldOf<SizeBySpeedModule, &ParticleModuleSet::sizeBySpeed, Vector2f, &SizeBySpeedModule::range>>;

// ---- Rotation over lifetime and rotation by speed ----

using RotationSwitch = Switch<RotationModule, &ParticleModuleSet::rotation>;
using RotationX = AxisCurve<RotationModule, &ParticleModuleSet::rotation, &RotationModule::x>;
using RotationY = AxisCurve<RotationModule, &ParticleModuleSet::rotation, &RotationModule::y>;
using RotationZ = AxisCurve<RotationModule, &ParticleModuleSet::rotation, &RotationModule::curve>;
using RotationSeparateAxes = SeparateAxes<RotationModule, &ParticleModuleSet::rotation>;

using RotationBySpeedSwitch = Switch<RotationBySpeedModule, &ParticleModuleSet::rotationBySpeed>;
using RotationBySpeedX =
    AxisCurve<RotationBySpeedModule, &ParticleModuleSet::rotationBySpeed, &RotationBySpeedModule::x>;
using RotationBySpeedY =
    AxisCurve<RotationBySpeedModule, &ParticleModuleSet::rotationBySpeed, &RotationBySpeedModule::y>;
using RotationBySpeedZ =
    AxisCurve<RotationBySpeedModule, &ParticleModuleSet::rotationBySpeed, &RotationBySpeedModule::curve>;
using RotationBySpeedSeparateAxes = SeparateAxes<RotationBySpeedModule, &ParticleModuleSet::rotationBySpeed>;
using RotationBySpeedRange =
    ParticleSpeedRange<FieldOf<RotationBySpeedModule, &ParticleModuleSet::rotationBySpeed, Vector2f,
                               &RotationBySpeedModule::range>>;
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemRotationBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationBySpeedModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemRotationOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationOverLifetimeModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemSizeBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeBySpeedModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemSizeOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeOverLifetimeModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemColorBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorBySpeedModule.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES ParticleSystemColorOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorOverLifetimeModule.members.inc"
