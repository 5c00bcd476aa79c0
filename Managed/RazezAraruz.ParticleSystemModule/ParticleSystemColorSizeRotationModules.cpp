// The colour, size and rotation module structs over their internal calls (see
// ParticleSystemColorSizeRotationModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorSizeRotationModules.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// The properties of ColorOverLifetimeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemColorOverLifetimeModule::get_enabled() const
{
    // The unqualified s_GetEnabled resolves to this struct's own static member. The other modules
    // spell theirs the same way, so a body pasted from one struct to another still compiles but
    // then reaches the module it landed in.
    return s_GetEnabled(m_ParticleSystem);
}
// This can be const because the struct holds only a pointer: the write changes the particle
// system, not the handle. Every copy of the handle that holds the same system therefore sees the
// new state at once.
void ParticleSystemColorOverLifetimeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// Returns a snapshot by value. Assigning to a field of the result leaves the module as it was
// until the whole gradient is handed back through set_color.
ParticleSystemMinMaxGradient ParticleSystemColorOverLifetimeModule::get_color() const
{
    ParticleSystemMinMaxGradient value{};
    // The gradient comes back through the second argument rather than as a return value, so the
    // local has to exist first. If the call leaves it unwritten, the caller gets the
    // value-initialised gradient.
    s_GetColor(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemColorOverLifetimeModule::set_color(ParticleSystemMinMaxGradient value) const
{
    // The address is that of the by-value parameter, which dies when this method returns. It is
    // good only for the length of the call, and the caller's own gradient cannot be altered
    // through it.
    s_SetColor(m_ParticleSystem, &value);
}

// The macro names the struct whose members the table is to define and must be set before the
// include. The same table is read in declare mode inside the struct and in register mode further
// down, so an entry added there takes effect in all three places, while a new property still needs
// its body written above. The later blocks set this macro to other names, which needs it to be
// undefined in between.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemColorOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorOverLifetimeModule.members.inc"
// The properties of ColorBySpeedModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemColorBySpeedModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemColorBySpeedModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

ParticleSystemMinMaxGradient ParticleSystemColorBySpeedModule::get_color() const
{
    ParticleSystemMinMaxGradient value{};
    s_GetColor(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemColorBySpeedModule::set_color(ParticleSystemMinMaxGradient value) const
{
    // Replaces the gradient in one call. To change part of it, read it with get_color, edit the
    // copy and pass the whole struct back here.
    s_SetColor(m_ParticleSystem, &value);
}

// Static, with the system as an argument, so it works without a module instance. It turns the
// pointer-style internal call into one that returns a Vector2, and get_range is a thin wrapper
// over it.
Vector2 ParticleSystemColorBySpeedModule::GetRange(ParticleSystem* system)
{
    Vector2 value{};
    s_INTERNAL_CALL_GetRange(system, &value);
    return value;
}
void ParticleSystemColorBySpeedModule::SetRange(ParticleSystem* system, Vector2 value)
{
    // The two components travel together behind one pointer. Nothing here orders them: a value of
    // (5, 1) reaches the internal call as x = 5, y = 1, not swapped.
    s_INTERNAL_CALL_SetRange(system, &value);
}
Vector2 ParticleSystemColorBySpeedModule::get_range() const
{
    // Goes through the static helper instead of the internal call, so the out-parameter handling
    // for the range is written once.
    return GetRange(m_ParticleSystem);
}
void ParticleSystemColorBySpeedModule::set_range(Vector2 value) const
{
    // Both ends are replaced together. To move just one, read get_range first: going from (0, 1)
    // to (0, 4) means passing 0 again along with the 4.
    SetRange(m_ParticleSystem, value);
}

// This include sits inside the RazezAraruz namespace, as the struct does. Out-of-class definitions
// of its static members have to be in a namespace that encloses the struct, so the block cannot
// move down into the unnamed one.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemColorBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorBySpeedModule.members.inc"
// The properties of SizeOverLifetimeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemSizeOverLifetimeModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemSizeOverLifetimeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// The x, y and z curves are each read by a separate internal call. Reading all three takes three
// calls, and the results are independent copies.
ParticleSystemMinMaxCurve ParticleSystemSizeOverLifetimeModule::get_x() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
// Writes the x curve alone; y and z keep whatever they had. To give the three axes the same curve,
// call all three setters.
void ParticleSystemSizeOverLifetimeModule::set_x(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemSizeOverLifetimeModule::get_y() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
// Does not look at separateAxes first: the curve is forwarded whether that flag is on or off, and
// the flag is not switched on as a side effect.
void ParticleSystemSizeOverLifetimeModule::set_y(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemSizeOverLifetimeModule::get_z() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemSizeOverLifetimeModule::set_z(ParticleSystemMinMaxCurve value) const
{
    s_SetZ(m_ParticleSystem, &value);
}

// Has its own internal call and passes a plain float by value, so a caller that wants just the
// number avoids copying a whole ParticleSystemMinMaxCurve.
float ParticleSystemSizeOverLifetimeModule::get_xMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemSizeOverLifetimeModule::set_xMultiplier(float value) const
{
    // No curve is fetched, scaled and written back on this side. Any effect on what get_x later
    // returns is up to the native call.
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemSizeOverLifetimeModule::get_yMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemSizeOverLifetimeModule::set_yMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemSizeOverLifetimeModule::get_zMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemSizeOverLifetimeModule::set_zMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

// The flag is read from the system on each call and is not cached in the handle, so a change made
// through another copy is seen here.
bool ParticleSystemSizeOverLifetimeModule::get_separateAxes() const
{
    return s_GetSeparateAxes(m_ParticleSystem);
}
void ParticleSystemSizeOverLifetimeModule::set_separateAxes(bool value) const
{
    // Only the flag is sent. The curves and multipliers are not rewritten here, so a caller
    // switching axes on should set the y and z values it wants as well.
    s_SetSeparateAxes(m_ParticleSystem, value);
}

// Only the struct's static side comes from this expansion; the property bodies above are written
// by hand and must match the signatures the table declares.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemSizeOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeOverLifetimeModule.members.inc"
// The properties of SizeBySpeedModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemSizeBySpeedModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemSizeBySpeedModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemSizeBySpeedModule::get_x() const
{
    // The braces matter: without them the curve's plain fields could hold indeterminate values
    // whenever the call returns without filling them.
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemSizeBySpeedModule::set_x(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemSizeBySpeedModule::get_y() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemSizeBySpeedModule::set_y(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemSizeBySpeedModule::get_z() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemSizeBySpeedModule::set_z(ParticleSystemMinMaxCurve value) const
{
    s_SetZ(m_ParticleSystem, &value);
}

float ParticleSystemSizeBySpeedModule::get_xMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemSizeBySpeedModule::set_xMultiplier(float value) const
{
    // The float goes across as given, so zero, negative and NaN values are not filtered on this
    // side.
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemSizeBySpeedModule::get_yMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemSizeBySpeedModule::set_yMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemSizeBySpeedModule::get_zMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemSizeBySpeedModule::set_zMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

bool ParticleSystemSizeBySpeedModule::get_separateAxes() const
{
    return s_GetSeparateAxes(m_ParticleSystem);
}
void ParticleSystemSizeBySpeedModule::set_separateAxes(bool value) const
{
    s_SetSeparateAxes(m_ParticleSystem, value);
}

// Repeats the pattern of the colour-by-speed module but calls this struct's own
// s_INTERNAL_CALL_GetRange. The size and colour ranges are thus read separately, and setting one
// does not go through the other.
Vector2 ParticleSystemSizeBySpeedModule::GetRange(ParticleSystem* system)
{
    Vector2 value{};
    s_INTERNAL_CALL_GetRange(system, &value);
    return value;
}
// Takes the Vector2 by value and passes its address on, so callers can hand in a temporary.
void ParticleSystemSizeBySpeedModule::SetRange(ParticleSystem* system, Vector2 value)
{
    s_INTERNAL_CALL_SetRange(system, &value);
}
Vector2 ParticleSystemSizeBySpeedModule::get_range() const
{
    return GetRange(m_ParticleSystem);
}
void ParticleSystemSizeBySpeedModule::set_range(Vector2 value) const
{
    SetRange(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemSizeBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeBySpeedModule.members.inc"
// The properties of RotationOverLifetimeModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemRotationOverLifetimeModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemRotationOverLifetimeModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// The rotation curves use the same ParticleSystemMinMaxCurve type as the size curves, so the
// compiler will not catch a size curve assigned to a rotation axis. No unit conversion happens
// here in either direction.
ParticleSystemMinMaxCurve ParticleSystemRotationOverLifetimeModule::get_x() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemRotationOverLifetimeModule::set_x(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemRotationOverLifetimeModule::get_y() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemRotationOverLifetimeModule::set_y(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemRotationOverLifetimeModule::get_z() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemRotationOverLifetimeModule::set_z(ParticleSystemMinMaxCurve value) const
{
    // Sends the z curve only, whatever separateAxes says; x and y are left to their own setters.
    s_SetZ(m_ParticleSystem, &value);
}

float ParticleSystemRotationOverLifetimeModule::get_xMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemRotationOverLifetimeModule::set_xMultiplier(float value) const
{
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemRotationOverLifetimeModule::get_yMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemRotationOverLifetimeModule::set_yMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemRotationOverLifetimeModule::get_zMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemRotationOverLifetimeModule::set_zMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

// None of the axis accessors here consult this flag, so a caller that cares whether x and y apply
// has to ask for it itself.
bool ParticleSystemRotationOverLifetimeModule::get_separateAxes() const
{
    return s_GetSeparateAxes(m_ParticleSystem);
}
void ParticleSystemRotationOverLifetimeModule::set_separateAxes(bool value) const
{
    s_SetSeparateAxes(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemRotationOverLifetimeModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationOverLifetimeModule.members.inc"
// The properties of RotationBySpeedModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemRotationBySpeedModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemRotationBySpeedModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemRotationBySpeedModule::get_x() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemRotationBySpeedModule::set_x(ParticleSystemMinMaxCurve value) const
{
    s_SetX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemRotationBySpeedModule::get_y() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemRotationBySpeedModule::set_y(ParticleSystemMinMaxCurve value) const
{
    s_SetY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemRotationBySpeedModule::get_z() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetZ(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemRotationBySpeedModule::set_z(ParticleSystemMinMaxCurve value) const
{
    s_SetZ(m_ParticleSystem, &value);
}

float ParticleSystemRotationBySpeedModule::get_xMultiplier() const
{
    return s_GetXMultiplier(m_ParticleSystem);
}
void ParticleSystemRotationBySpeedModule::set_xMultiplier(float value) const
{
    // Multiplier and curve are set by separate calls, so a change to both is two steps, with the
    // system holding the new one and the old one in between.
    s_SetXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemRotationBySpeedModule::get_yMultiplier() const
{
    return s_GetYMultiplier(m_ParticleSystem);
}
void ParticleSystemRotationBySpeedModule::set_yMultiplier(float value) const
{
    s_SetYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemRotationBySpeedModule::get_zMultiplier() const
{
    return s_GetZMultiplier(m_ParticleSystem);
}
void ParticleSystemRotationBySpeedModule::set_zMultiplier(float value) const
{
    s_SetZMultiplier(m_ParticleSystem, value);
}

bool ParticleSystemRotationBySpeedModule::get_separateAxes() const
{
    return s_GetSeparateAxes(m_ParticleSystem);
}
void ParticleSystemRotationBySpeedModule::set_separateAxes(bool value) const
{
    s_SetSeparateAxes(m_ParticleSystem, value);
}

Vector2 ParticleSystemRotationBySpeedModule::GetRange(ParticleSystem* system)
{
    Vector2 value{};
    s_INTERNAL_CALL_GetRange(system, &value);
    return value;
}
// Any system can be passed, not just the one a module handle came from, because no instance is
// involved.
void ParticleSystemRotationBySpeedModule::SetRange(ParticleSystem* system, Vector2 value)
{
    s_INTERNAL_CALL_SetRange(system, &value);
}
Vector2 ParticleSystemRotationBySpeedModule::get_range() const
{
    return GetRange(m_ParticleSystem);
}
void ParticleSystemRotationBySpeedModule::set_range(Vector2 value) const
{
    SetRange(m_ParticleSystem, value);
}

// Last use of define mode. The includes below run the same tables in register mode, so each table
// is expanded once per mode for its struct.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemRotationBySpeedModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationBySpeedModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemColorBySpeedModule;
using RazezAraruz::ParticleSystemColorOverLifetimeModule;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemRotationBySpeedModule;
using RazezAraruz::ParticleSystemRotationOverLifetimeModule;
using RazezAraruz::ParticleSystemSizeBySpeedModule;
using RazezAraruz::ParticleSystemSizeOverLifetimeModule;
using RazezAraruz::Vector2;

namespace
{
// The body is nothing but the expanded table, so whatever uses the builder does so from inside
// that include and relies on the parameter being called builder. The using declarations above let
// the table's type names resolve here, outside RazezAraruz.
void DescribeColorOverLifetimeModule(scripting::ClassBuilder<ParticleSystemColorOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorOverLifetimeModule.members.inc"
}
void DescribeColorBySpeedModule(scripting::ClassBuilder<ParticleSystemColorBySpeedModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemColorBySpeedModule.members.inc"
}
void DescribeSizeOverLifetimeModule(scripting::ClassBuilder<ParticleSystemSizeOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeOverLifetimeModule.members.inc"
}
void DescribeSizeBySpeedModule(scripting::ClassBuilder<ParticleSystemSizeBySpeedModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemSizeBySpeedModule.members.inc"
}
// The builder's template argument, the included table and the struct named in the registration
// below must all agree. The three are matched by hand, so change them together.
void DescribeRotationOverLifetimeModule(
    scripting::ClassBuilder<ParticleSystemRotationOverLifetimeModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationOverLifetimeModule.members.inc"
}
void DescribeRotationBySpeedModule(scripting::ClassBuilder<ParticleSystemRotationBySpeedModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemRotationBySpeedModule.members.inc"
}
} // namespace

// Ties the C++ struct to its describer and to the name given as a string, which drops the
// ParticleSystem prefix: ParticleSystemColorOverLifetimeModule goes in as ColorOverLifetimeModule.
// The describer has to be declared above this line.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemColorOverLifetimeModule, DescribeColorOverLifetimeModule,
                                  "ColorOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemColorBySpeedModule, DescribeColorBySpeedModule,
                                  "ColorBySpeedModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemSizeOverLifetimeModule, DescribeSizeOverLifetimeModule,
                                  "SizeOverLifetimeModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemSizeBySpeedModule, DescribeSizeBySpeedModule,
                                  "SizeBySpeedModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemRotationOverLifetimeModule,
                                  DescribeRotationOverLifetimeModule, "RotationOverLifetimeModule");
// The string is not checked against the struct's name by the compiler, so renaming the struct
// leaves the name given here as it was.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemRotationBySpeedModule, DescribeRotationBySpeedModule,
                                  "RotationBySpeedModule");
