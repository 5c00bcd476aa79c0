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

#include "Runtime/Definitions/ParticleSystemCalls.h"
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

namespace col = icall::ParticleSystem::ColorOverLifetimeModule;
namespace cbs = icall::ParticleSystem::ColorBySpeedModule;
namespace siz = icall::ParticleSystem::SizeOverLifetimeModule;
namespace sbs = icall::ParticleSystem::SizeBySpeedModule;
namespace rot = icall::ParticleSystem::RotationOverLifetimeModule;
namespace rbs = icall::ParticleSystem::RotationBySpeedModule;

ICALL_LIST(ParticleColorOverLifetimeModuleIcalls, ICALL_ENTRY_FOR(col::SetEnabled, ColorSwitch::Set),
           ICALL_ENTRY_FOR(col::GetEnabled, ColorSwitch::Get),
           ICALL_ENTRY_FOR(col::SetColor, ColorGradient::Set),
           ICALL_ENTRY_FOR(col::GetColor, ColorGradient::Get));

ICALL_LIST(ParticleColorBySpeedModuleIcalls, ICALL_ENTRY_FOR(cbs::SetEnabled, ColorBySpeedSwitch::Set),
           ICALL_ENTRY_FOR(cbs::GetEnabled, ColorBySpeedSwitch::Get),
           ICALL_ENTRY_FOR(cbs::SetColor, ColorBySpeedGradient::Set),
           ICALL_ENTRY_FOR(cbs::GetColor, ColorBySpeedGradient::Get),
           ICALL_ENTRY_FOR(cbs::INTERNAL_CALL_SetRange, ColorBySpeedRange::Set),
           ICALL_ENTRY_FOR(cbs::INTERNAL_CALL_GetRange, ColorBySpeedRange::Get));

ICALL_LIST(ParticleSizeOverLifetimeModuleIcalls, ICALL_ENTRY_FOR(siz::SetEnabled, SizeSwitch::Set),
           ICALL_ENTRY_FOR(siz::GetEnabled, SizeSwitch::Get), ICALL_ENTRY_FOR(siz::SetX, SizeX::Set),
           ICALL_ENTRY_FOR(siz::GetX, SizeX::Get), ICALL_ENTRY_FOR(siz::SetY, SizeY::Set),
           ICALL_ENTRY_FOR(siz::GetY, SizeY::Get), ICALL_ENTRY_FOR(siz::SetZ, SizeZ::Set),
           ICALL_ENTRY_FOR(siz::GetZ, SizeZ::Get), ICALL_ENTRY_FOR(siz::SetXMultiplier, SizeX::SetMultiplier),
           ICALL_ENTRY_FOR(siz::GetXMultiplier, SizeX::GetMultiplier),
           ICALL_ENTRY_FOR(siz::SetYMultiplier, SizeY::SetMultiplier),
           ICALL_ENTRY_FOR(siz::GetYMultiplier, SizeY::GetMultiplier),
           ICALL_ENTRY_FOR(siz::SetZMultiplier, SizeZ::SetMultiplier),
           ICALL_ENTRY_FOR(siz::GetZMultiplier, SizeZ::GetMultiplier),
           ICALL_ENTRY_FOR(siz::SetSeparateAxes, SizeSeparateAxes::Set),
           ICALL_ENTRY_FOR(siz::GetSeparateAxes, SizeSeparateAxes::Get));

ICALL_LIST(ParticleSizeBySpeedModuleIcalls, ICALL_ENTRY_FOR(sbs::SetEnabled, SizeBySpeedSwitch::Set),
           ICALL_ENTRY_FOR(sbs::GetEnabled, SizeBySpeedSwitch::Get),
           ICALL_ENTRY_FOR(sbs::SetX, SizeBySpeedX::Set), ICALL_ENTRY_FOR(sbs::GetX, SizeBySpeedX::Get),
           ICALL_ENTRY_FOR(sbs::SetY, SizeBySpeedY::Set), ICALL_ENTRY_FOR(sbs::GetY, SizeBySpeedY::Get),
           ICALL_ENTRY_FOR(sbs::SetZ, SizeBySpeedZ::Set), ICALL_ENTRY_FOR(sbs::GetZ, SizeBySpeedZ::Get),
           ICALL_ENTRY_FOR(sbs::SetXMultiplier, SizeBySpeedX::SetMultiplier),
           ICALL_ENTRY_FOR(sbs::GetXMultiplier, SizeBySpeedX::GetMultiplier),
           ICALL_ENTRY_FOR(sbs::SetYMultiplier, SizeBySpeedY::SetMultiplier),
           ICALL_ENTRY_FOR(sbs::GetYMultiplier, SizeBySpeedY::GetMultiplier),
           ICALL_ENTRY_FOR(sbs::SetZMultiplier, SizeBySpeedZ::SetMultiplier),
           ICALL_ENTRY_FOR(sbs::GetZMultiplier, SizeBySpeedZ::GetMultiplier),
           ICALL_ENTRY_FOR(sbs::SetSeparateAxes, SizeBySpeedSeparateAxes::Set),
           ICALL_ENTRY_FOR(sbs::GetSeparateAxes, SizeBySpeedSeparateAxes::Get),
           ICALL_ENTRY_FOR(sbs::INTERNAL_CALL_SetRange, SizeBySpeedRange::Set),
           ICALL_ENTRY_FOR(sbs::INTERNAL_CALL_GetRange, SizeBySpeedRange::Get));

ICALL_LIST(ParticleRotationOverLifetimeModuleIcalls, ICALL_ENTRY_FOR(rot::SetEnabled, RotationSwitch::Set),
           ICALL_ENTRY_FOR(rot::GetEnabled, RotationSwitch::Get), ICALL_ENTRY_FOR(rot::SetX, RotationX::Set),
           ICALL_ENTRY_FOR(rot::GetX, RotationX::Get), ICALL_ENTRY_FOR(rot::SetY, RotationY::Set),
           ICALL_ENTRY_FOR(rot::GetY, RotationY::Get), ICALL_ENTRY_FOR(rot::SetZ, RotationZ::Set),
           ICALL_ENTRY_FOR(rot::GetZ, RotationZ::Get),
           ICALL_ENTRY_FOR(rot::SetXMultiplier, RotationX::SetMultiplier),
           ICALL_ENTRY_FOR(rot::GetXMultiplier, RotationX::GetMultiplier),
           ICALL_ENTRY_FOR(rot::SetYMultiplier, RotationY::SetMultiplier),
           ICALL_ENTRY_FOR(rot::GetYMultiplier, RotationY::GetMultiplier),
           ICALL_ENTRY_FOR(rot::SetZMultiplier, RotationZ::SetMultiplier),
           ICALL_ENTRY_FOR(rot::GetZMultiplier, RotationZ::GetMultiplier),
           ICALL_ENTRY_FOR(rot::SetSeparateAxes, RotationSeparateAxes::Set),
           ICALL_ENTRY_FOR(rot::GetSeparateAxes, RotationSeparateAxes::Get));

ICALL_LIST(ParticleRotationBySpeedModuleIcalls, ICALL_ENTRY_FOR(rbs::SetEnabled, RotationBySpeedSwitch::Set),
           ICALL_ENTRY_FOR(rbs::GetEnabled, RotationBySpeedSwitch::Get),
           ICALL_ENTRY_FOR(rbs::SetX, RotationBySpeedX::Set),
           ICALL_ENTRY_FOR(rbs::GetX, RotationBySpeedX::Get),
           ICALL_ENTRY_FOR(rbs::SetY, RotationBySpeedY::Set),
           ICALL_ENTRY_FOR(rbs::GetY, RotationBySpeedY::Get),
           ICALL_ENTRY_FOR(rbs::SetZ, RotationBySpeedZ::Set),
           ICALL_ENTRY_FOR(rbs::GetZ, RotationBySpeedZ::Get),
           ICALL_ENTRY_FOR(rbs::SetXMultiplier, RotationBySpeedX::SetMultiplier),
           ICALL_ENTRY_FOR(rbs::GetXMultiplier, RotationBySpeedX::GetMultiplier),
           ICALL_ENTRY_FOR(rbs::SetYMultiplier, RotationBySpeedY::SetMultiplier),
           ICALL_ENTRY_FOR(rbs::GetYMultiplier, RotationBySpeedY::GetMultiplier),
           ICALL_ENTRY_FOR(rbs::SetZMultiplier, RotationBySpeedZ::SetMultiplier),
           ICALL_ENTRY_FOR(rbs::GetZMultiplier, RotationBySpeedZ::GetMultiplier),
           ICALL_ENTRY_FOR(rbs::SetSeparateAxes, RotationBySpeedSeparateAxes::Set),
           ICALL_ENTRY_FOR(rbs::GetSeparateAxes, RotationBySpeedSeparateAxes::Get),
           ICALL_ENTRY_FOR(rbs::INTERNAL_CALL_SetRange, RotationBySpeedRange::Set),
           ICALL_ENTRY_FOR(rbs::INTERNAL_CALL_GetRange, RotationBySpeedRange::Get));
