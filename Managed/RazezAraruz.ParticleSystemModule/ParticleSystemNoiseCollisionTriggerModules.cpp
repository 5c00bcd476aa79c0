// The noise, collision and trigger module structs over their internal calls (see
// ParticleSystemNoiseCollisionTriggerModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseCollisionTriggerModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// The properties of NoiseModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemNoiseModule::get_enabled() const
{
    // The noise, collision and trigger structs each have their own s_GetEnabled. Class scope picks
    // the right one, so an accessor body moved to another struct would still compile but act on a
    // different module.
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// This flag and the per-axis curves are independent at this level: no accessor below looks at it
// before reading or writing an axis.
bool ParticleSystemNoiseModule::get_separateAxes() const
{
    return s_GetSeparateAxes(m_ParticleSystem);
}
// Turning the flag on does not copy the X curve to Y and Z here; a caller who wants equal axes
// sets each of them.
void ParticleSystemNoiseModule::set_separateAxes(bool value) const
{
    s_SetSeparateAxes(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_strengthX() const
{
    // The local is filled through its address, so it must be initialised before the call and
    // returned after it.
    ParticleSystemMinMaxCurve value{};
    s_GetStrengthX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemNoiseModule::set_strengthX(ParticleSystemMinMaxCurve value) const
{
    // The address of the by-value parameter is valid only until this function returns, so the
    // internal call cannot keep it for later use.
    s_SetStrengthX(m_ParticleSystem, &value);
}

// The three axis pairs differ in a single letter and have identical types. A wrong letter would
// compile and silently move another axis, so check both the accessor and the call when copying
// one.
ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_strengthY() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStrengthY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemNoiseModule::set_strengthY(ParticleSystemMinMaxCurve value) const
{
    s_SetStrengthY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_strengthZ() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetStrengthZ(m_ParticleSystem, &value);
    return value;
}
// Writes the Z curve alone. Setting all three axes takes three separate calls, and the system
// holds a mix of old and new curves between them.
void ParticleSystemNoiseModule::set_strengthZ(ParticleSystemMinMaxCurve value) const
{
    s_SetStrengthZ(m_ParticleSystem, &value);
}

// The value is asked for directly and not worked out from get_strengthX, so reading it does not
// copy a curve.
float ParticleSystemNoiseModule::get_strengthXMultiplier() const
{
    return s_GetStrengthXMultiplier(m_ParticleSystem);
}
// Takes the number alone, so a caller can adjust it without reading the curve, editing it and
// writing it back.
void ParticleSystemNoiseModule::set_strengthXMultiplier(float value) const
{
    s_SetStrengthXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemNoiseModule::get_strengthYMultiplier() const
{
    return s_GetStrengthYMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_strengthYMultiplier(float value) const
{
    s_SetStrengthYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemNoiseModule::get_strengthZMultiplier() const
{
    return s_GetStrengthZMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_strengthZMultiplier(float value) const
{
    s_SetStrengthZMultiplier(m_ParticleSystem, value);
}

// No limit is applied on either path: zero, a negative number or NaN given to the setter is passed
// on as it stands.
float ParticleSystemNoiseModule::get_frequency() const
{
    return s_GetFrequency(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_frequency(float value) const
{
    s_SetFrequency(m_ParticleSystem, value);
}

bool ParticleSystemNoiseModule::get_damping() const
{
    return s_GetDamping(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_damping(bool value) const
{
    s_SetDamping(m_ParticleSystem, value);
}

// The count is a signed 32-bit integer and is not clamped here, so 0 or -1 also goes through to
// the internal call.
std::int32_t ParticleSystemNoiseModule::get_octaveCount() const
{
    return s_GetOctaveCount(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_octaveCount(std::int32_t value) const
{
    s_SetOctaveCount(m_ParticleSystem, value);
}

// Count, multiplier and scale are three separate settings. Changing one issues one call and does
// not recompute the other two here.
float ParticleSystemNoiseModule::get_octaveMultiplier() const
{
    return s_GetOctaveMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_octaveMultiplier(float value) const
{
    s_SetOctaveMultiplier(m_ParticleSystem, value);
}

float ParticleSystemNoiseModule::get_octaveScale() const
{
    return s_GetOctaveScale(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_octaveScale(float value) const
{
    s_SetOctaveScale(m_ParticleSystem, value);
}

// Quality is a bare integer, unlike the collision type and mode, which have their own enums. The
// compiler therefore cannot reject a number that has no meaning as a quality level.
std::int32_t ParticleSystemNoiseModule::get_quality() const
{
    return s_GetQuality(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_quality(std::int32_t value) const
{
    s_SetQuality(m_ParticleSystem, value);
}

// Scroll speed is a single curve with no per-axis variants, so separateAxes has no counterpart to
// choose between here.
ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_scrollSpeed() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetScrollSpeed(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemNoiseModule::set_scrollSpeed(ParticleSystemMinMaxCurve value) const
{
    s_SetScrollSpeed(m_ParticleSystem, &value);
}

float ParticleSystemNoiseModule::get_scrollSpeedMultiplier() const
{
    return s_GetScrollSpeedMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_scrollSpeedMultiplier(float value) const
{
    s_SetScrollSpeedMultiplier(m_ParticleSystem, value);
}

// Switching remapping on or off makes no call on the remap curves, so this layer requires no order
// between the flag and the curves.
bool ParticleSystemNoiseModule::get_remapEnabled() const
{
    return s_GetRemapEnabled(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_remapEnabled(bool value) const
{
    s_SetRemapEnabled(m_ParticleSystem, value);
}

// Remap repeats the strength layout, a curve and a multiplier for each axis, but through its own
// internal calls; a strength curve is not reused here.
ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_remapX() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetRemapX(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemNoiseModule::set_remapX(ParticleSystemMinMaxCurve value) const
{
    s_SetRemapX(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_remapY() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetRemapY(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemNoiseModule::set_remapY(ParticleSystemMinMaxCurve value) const
{
    s_SetRemapY(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemNoiseModule::get_remapZ() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetRemapZ(m_ParticleSystem, &value);
    return value;
}
// The caller's struct is copied on entry, so assigning its fields after this call has no effect on
// the system until it is set again.
void ParticleSystemNoiseModule::set_remapZ(ParticleSystemMinMaxCurve value) const
{
    s_SetRemapZ(m_ParticleSystem, &value);
}

// As with strength, the multiplier has its own call; this getter neither fetches nor evaluates the
// remap curve.
float ParticleSystemNoiseModule::get_remapXMultiplier() const
{
    return s_GetRemapXMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_remapXMultiplier(float value) const
{
    s_SetRemapXMultiplier(m_ParticleSystem, value);
}

float ParticleSystemNoiseModule::get_remapYMultiplier() const
{
    return s_GetRemapYMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_remapYMultiplier(float value) const
{
    s_SetRemapYMultiplier(m_ParticleSystem, value);
}

float ParticleSystemNoiseModule::get_remapZMultiplier() const
{
    return s_GetRemapZMultiplier(m_ParticleSystem);
}
void ParticleSystemNoiseModule::set_remapZMultiplier(float value) const
{
    s_SetRemapZMultiplier(m_ParticleSystem, value);
}

// The accessors above can name the s_ members before this point because the struct has already
// declared them; this expansion supplies the definitions. It must stay inside the namespace, where
// the struct lives.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemNoiseModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseModule.members.inc"
// The properties of CollisionModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemCollisionModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// The enum passes without a cast, so the internal call itself is typed with it. Changing the
// enum's underlying type would change what crosses that boundary.
ParticleSystemCollisionType ParticleSystemCollisionModule::get_type() const
{
    return s_GetType(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_type(ParticleSystemCollisionType value) const
{
    s_SetType(m_ParticleSystem, value);
}

ParticleSystemCollisionMode ParticleSystemCollisionModule::get_mode() const
{
    return s_GetMode(m_ParticleSystem);
}
// Mode and type are set separately, and neither setter consults the other, so a combination is not
// checked here.
void ParticleSystemCollisionModule::set_mode(ParticleSystemCollisionMode value) const
{
    s_SetMode(m_ParticleSystem, value);
}

// Dampen, bounce and lifetime loss follow one pattern: the curve goes through a pointer, its
// multiplier as a float by value.
ParticleSystemMinMaxCurve ParticleSystemCollisionModule::get_dampen() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetDampen(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemCollisionModule::set_dampen(ParticleSystemMinMaxCurve value) const
{
    s_SetDampen(m_ParticleSystem, &value);
}

float ParticleSystemCollisionModule::get_dampenMultiplier() const
{
    return s_GetDampenMultiplier(m_ParticleSystem);
}
// Passing 0.5 sends just that number; the stored curve is not read or rewritten by this function.
void ParticleSystemCollisionModule::set_dampenMultiplier(float value) const
{
    s_SetDampenMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemCollisionModule::get_bounce() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetBounce(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemCollisionModule::set_bounce(ParticleSystemMinMaxCurve value) const
{
    s_SetBounce(m_ParticleSystem, &value);
}

float ParticleSystemCollisionModule::get_bounceMultiplier() const
{
    return s_GetBounceMultiplier(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_bounceMultiplier(float value) const
{
    s_SetBounceMultiplier(m_ParticleSystem, value);
}

// Each read makes a fresh internal call, with no caching in the handle, so code that needs the
// curve several times should hold on to the returned copy.
ParticleSystemMinMaxCurve ParticleSystemCollisionModule::get_lifetimeLoss() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetLifetimeLoss(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemCollisionModule::set_lifetimeLoss(ParticleSystemMinMaxCurve value) const
{
    s_SetLifetimeLoss(m_ParticleSystem, &value);
}

float ParticleSystemCollisionModule::get_lifetimeLossMultiplier() const
{
    return s_GetLifetimeLossMultiplier(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_lifetimeLossMultiplier(float value) const
{
    s_SetLifetimeLossMultiplier(m_ParticleSystem, value);
}

// The two kill speeds are not compared with each other. A minimum of 5 with a maximum of 2 is
// forwarded as given, which also lets a caller change the pair in either order.
float ParticleSystemCollisionModule::get_minKillSpeed() const
{
    return s_GetMinKillSpeed(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_minKillSpeed(float value) const
{
    s_SetMinKillSpeed(m_ParticleSystem, value);
}

float ParticleSystemCollisionModule::get_maxKillSpeed() const
{
    return s_GetMaxKillSpeed(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_maxKillSpeed(float value) const
{
    s_SetMaxKillSpeed(m_ParticleSystem, value);
}

// This pair does convert: the internal call works with a plain integer, so the getter wraps it
// with FromInt and the setter unwraps it with ToInt. Keep both halves in step if the mask's
// representation changes.
LayerMask ParticleSystemCollisionModule::get_collidesWith() const
{
    return LayerMask::FromInt(s_GetCollidesWith(m_ParticleSystem));
}
void ParticleSystemCollisionModule::set_collidesWith(LayerMask value) const
{
    s_SetCollidesWith(m_ParticleSystem, LayerMask::ToInt(value));
}

bool ParticleSystemCollisionModule::get_enableDynamicColliders() const
{
    return s_GetEnableDynamicColliders(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_enableDynamicColliders(bool value) const
{
    s_SetEnableDynamicColliders(m_ParticleSystem, value);
}

// The limit is signed and unchecked here; a negative count is not turned into zero before the
// call.
std::int32_t ParticleSystemCollisionModule::get_maxCollisionShapes() const
{
    return s_GetMaxCollisionShapes(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_maxCollisionShapes(std::int32_t value) const
{
    s_SetMaxCollisionShapes(m_ParticleSystem, value);
}

// Shares its name and its integer type with the noise module's quality, yet it is a different
// setting reached through this struct's own call.
std::int32_t ParticleSystemCollisionModule::get_quality() const
{
    return s_GetQuality(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_quality(std::int32_t value) const
{
    s_SetQuality(m_ParticleSystem, value);
}

// The size is forwarded without a lower bound, so zero and negative sizes are not caught at this
// level.
float ParticleSystemCollisionModule::get_voxelSize() const
{
    return s_GetVoxelSize(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_voxelSize(float value) const
{
    s_SetVoxelSize(m_ParticleSystem, value);
}

// The trigger module has a radiusScale too; the two are read and written independently.
float ParticleSystemCollisionModule::get_radiusScale() const
{
    return s_GetRadiusScale(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_radiusScale(float value) const
{
    s_SetRadiusScale(m_ParticleSystem, value);
}

// The property and its internal call have different names: sendCollisionMessages is served by
// UsesCollisionMessages. The meaning is not inverted, so true stays true; search for the second
// name when tracing the call.
bool ParticleSystemCollisionModule::get_sendCollisionMessages() const
{
    return s_GetUsesCollisionMessages(m_ParticleSystem);
}
void ParticleSystemCollisionModule::set_sendCollisionMessages(bool value) const
{
    s_SetUsesCollisionMessages(m_ParticleSystem, value);
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSystemCollisionModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemCollisionModule.members.inc"
// The properties of TriggerModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemTriggerModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemTriggerModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

// Inside, outside, enter and exit share one enum type, so a call to the wrong one of the four
// would still compile. Each accessor must keep the call that bears its own name.
ParticleSystemOverlapAction ParticleSystemTriggerModule::get_inside() const
{
    return s_GetInside(m_ParticleSystem);
}
void ParticleSystemTriggerModule::set_inside(ParticleSystemOverlapAction value) const
{
    s_SetInside(m_ParticleSystem, value);
}

ParticleSystemOverlapAction ParticleSystemTriggerModule::get_outside() const
{
    return s_GetOutside(m_ParticleSystem);
}
void ParticleSystemTriggerModule::set_outside(ParticleSystemOverlapAction value) const
{
    s_SetOutside(m_ParticleSystem, value);
}

ParticleSystemOverlapAction ParticleSystemTriggerModule::get_enter() const
{
    return s_GetEnter(m_ParticleSystem);
}
// Sets the action for entering alone; the inside action keeps its own value and is not derived
// from this one.
void ParticleSystemTriggerModule::set_enter(ParticleSystemOverlapAction value) const
{
    s_SetEnter(m_ParticleSystem, value);
}

ParticleSystemOverlapAction ParticleSystemTriggerModule::get_exit() const
{
    return s_GetExit(m_ParticleSystem);
}
void ParticleSystemTriggerModule::set_exit(ParticleSystemOverlapAction value) const
{
    s_SetExit(m_ParticleSystem, value);
}

float ParticleSystemTriggerModule::get_radiusScale() const
{
    return s_GetRadiusScale(m_ParticleSystem);
}
void ParticleSystemTriggerModule::set_radiusScale(float value) const
{
    s_SetRadiusScale(m_ParticleSystem, value);
}

// Last of the three expansions in this namespace. The macro's value must name the same struct as
// the member list under it.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemTriggerModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTriggerModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::LayerMask;
using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemCollisionMode;
using RazezAraruz::ParticleSystemCollisionModule;
using RazezAraruz::ParticleSystemCollisionType;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemNoiseModule;
using RazezAraruz::ParticleSystemOverlapAction;
using RazezAraruz::ParticleSystemTriggerModule;

// The enum is registered under the module's file name constant, the same one used for
// ParticleSystem, so a renamed module is changed in one place.
SCRIPTING_VALUE_TYPE(ParticleSystemCollisionType, "RazezAraruz", "ParticleSystemCollisionType",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Planes", static_cast<std::int64_t>(ParticleSystemCollisionType::Planes));
    builder.Value("World", static_cast<std::int64_t>(ParticleSystemCollisionType::World));
}

SCRIPTING_VALUE_TYPE(ParticleSystemCollisionMode, "RazezAraruz", "ParticleSystemCollisionMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    // The strings are typed by hand and nothing ties them to the enumerators: renaming an
    // enumerator does not rename what is registered here.
    builder.Value("Collision3D", static_cast<std::int64_t>(ParticleSystemCollisionMode::Collision3D));
    builder.Value("Collision2D", static_cast<std::int64_t>(ParticleSystemCollisionMode::Collision2D));
}

SCRIPTING_VALUE_TYPE(ParticleSystemOverlapAction, "RazezAraruz", "ParticleSystemOverlapAction",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    // These names serve all four trigger conditions. A further action needs a line here as well as
    // an enumerator, or it has no registered name.
    builder.Value("Ignore", static_cast<std::int64_t>(ParticleSystemOverlapAction::Ignore));
    builder.Value("Kill", static_cast<std::int64_t>(ParticleSystemOverlapAction::Kill));
    builder.Value("Callback", static_cast<std::int64_t>(ParticleSystemOverlapAction::Callback));
}

namespace
{
// The three describe functions are local to this source and differ only in struct and member list.
// Each builder is typed for one struct, so its list must be the one that defined that struct's
// members above.
void DescribeNoiseModule(scripting::ClassBuilder<ParticleSystemNoiseModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemNoiseModule.members.inc"
}
void DescribeCollisionModule(scripting::ClassBuilder<ParticleSystemCollisionModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemCollisionModule.members.inc"
}
void DescribeTriggerModule(scripting::ClassBuilder<ParticleSystemTriggerModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTriggerModule.members.inc"
}
} // namespace

// Each line ties a struct to its describe function and to its short name within ParticleSystem.
// The managed name is therefore NoiseModule, not the longer C++ name, and changing the string
// changes the registered type name.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemNoiseModule, DescribeNoiseModule, "NoiseModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemCollisionModule, DescribeCollisionModule, "CollisionModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTriggerModule, DescribeTriggerModule, "TriggerModule");
