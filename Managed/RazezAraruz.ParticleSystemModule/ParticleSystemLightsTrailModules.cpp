// The lights and trail module structs over their internal calls (see
// ParticleSystemLightsTrailModules.h).

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsTrailModules.h"

#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace RazezAraruz
{
// The properties of LightsModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemLightsModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
// Const although it writes: only the native system behind m_ParticleSystem changes, while the
// struct's own pointer stays as it was. Copies of the module that hold the same pointer therefore
// act on one system, so changing a copy is as effective as changing the module it came from.
void ParticleSystemLightsModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

float ParticleSystemLightsModule::get_ratio() const
{
    return s_GetRatio(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_ratio(float value) const
{
    s_SetRatio(m_ParticleSystem, value);
}

bool ParticleSystemLightsModule::get_useRandomDistribution() const
{
    return s_GetUseRandomDistribution(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_useRandomDistribution(bool value) const
{
    s_SetUseRandomDistribution(m_ParticleSystem, value);
}

// The property is called light, but its two calls use the stem LightPrefab, so a search for the
// property name alone misses them. The pointer comes back untested, and a caller has to be ready
// for null.
Light* ParticleSystemLightsModule::get_light() const
{
    return s_GetLightPrefab(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_light(Light* value) const
{
    s_SetLightPrefab(m_ParticleSystem, value);
}

bool ParticleSystemLightsModule::get_useParticleColor() const
{
    return s_GetUseParticleColor(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_useParticleColor(bool value) const
{
    s_SetUseParticleColor(m_ParticleSystem, value);
}

bool ParticleSystemLightsModule::get_sizeAffectsRange() const
{
    return s_GetSizeAffectsRange(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_sizeAffectsRange(bool value) const
{
    s_SetSizeAffectsRange(m_ParticleSystem, value);
}

bool ParticleSystemLightsModule::get_alphaAffectsIntensity() const
{
    return s_GetAlphaAffectsIntensity(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_alphaAffectsIntensity(bool value) const
{
    s_SetAlphaAffectsIntensity(m_ParticleSystem, value);
}

// A curve is too large to come back as a plain scalar, so the call receives the address of a local
// to fill and the local is returned by value. The result is a detached copy: editing it changes
// nothing in the system until it is handed to set_range.
ParticleSystemMinMaxCurve ParticleSystemLightsModule::get_range() const
{
    // The braces matter: without them a call that left part of the struct unwritten would return
    // indeterminate data to the caller.
    ParticleSystemMinMaxCurve value{};
    s_GetRange(m_ParticleSystem, &value);
    return value;
}
// The parameter is this method's own copy, and the call gets that copy's address. The address is
// good only until the method returns, so the call must take what it needs before then. The
// caller's curve cannot be altered through it.
void ParticleSystemLightsModule::set_range(ParticleSystemMinMaxCurve value) const
{
    s_SetRange(m_ParticleSystem, &value);
}

// Has its own internal call instead of being worked out from get_range, so reading or writing the
// multiplier moves a single float and no curve struct is built.
float ParticleSystemLightsModule::get_rangeMultiplier() const
{
    return s_GetRangeMultiplier(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_rangeMultiplier(float value) const
{
    s_SetRangeMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxCurve ParticleSystemLightsModule::get_intensity() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetIntensity(m_ParticleSystem, &value);
    return value;
}
// Same by-value pattern as set_range. Changing one field of the curve takes three steps:
// get_intensity, edit the copy, then this call with the whole curve. Skipping the last step loses
// the edit.
void ParticleSystemLightsModule::set_intensity(ParticleSystemMinMaxCurve value) const
{
    s_SetIntensity(m_ParticleSystem, &value);
}

float ParticleSystemLightsModule::get_intensityMultiplier() const
{
    return s_GetIntensityMultiplier(m_ParticleSystem);
}
void ParticleSystemLightsModule::set_intensityMultiplier(float value) const
{
    s_SetIntensityMultiplier(m_ParticleSystem, value);
}

std::int32_t ParticleSystemLightsModule::get_maxLights() const
{
    return s_GetMaxLights(m_ParticleSystem);
}
// The count is signed and has no range test here: a value of -1 reaches the internal call as -1.
void ParticleSystemLightsModule::set_maxLights(std::int32_t value) const
{
    s_SetMaxLights(m_ParticleSystem, value);
}

// The member table is expanded in three ways: the header uses DECLARE inside the struct, this
// define gives the struct's name for the definitions, and DescribeLightsModule uses REGISTER. The
// define has to stand right before the include and inside the namespace. The macro name must be
// free again before the trail module's define further down, because redefining it with a different
// body is ill-formed.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemLightsModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsModule.members.inc"
// The properties of TrailModule: each forwards m_ParticleSystem and the value unchanged.
bool ParticleSystemTrailModule::get_enabled() const
{
    return s_GetEnabled(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_enabled(bool value) const
{
    s_SetEnabled(m_ParticleSystem, value);
}

float ParticleSystemTrailModule::get_ratio() const
{
    return s_GetRatio(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_ratio(float value) const
{
    s_SetRatio(m_ParticleSystem, value);
}

// Fills a zeroed local through its address and returns it, as the curve reads of the lights module
// do. The multiplier below is read by a separate call and is not applied to this result here.
ParticleSystemMinMaxCurve ParticleSystemTrailModule::get_lifetime() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetLifetime(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemTrailModule::set_lifetime(ParticleSystemMinMaxCurve value) const
{
    s_SetLifetime(m_ParticleSystem, &value);
}

float ParticleSystemTrailModule::get_lifetimeMultiplier() const
{
    return s_GetLifetimeMultiplier(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_lifetimeMultiplier(float value) const
{
    s_SetLifetimeMultiplier(m_ParticleSystem, value);
}

float ParticleSystemTrailModule::get_minVertexDistance() const
{
    return s_GetMinVertexDistance(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_minVertexDistance(float value) const
{
    s_SetMinVertexDistance(m_ParticleSystem, value);
}

ParticleSystemTrailTextureMode ParticleSystemTrailModule::get_textureMode() const
{
    return s_GetTextureMode(m_ParticleSystem);
}
// The enum travels as its own type and is not tested against the four named values, so an integer
// cast to the enum by a caller goes through as it is.
void ParticleSystemTrailModule::set_textureMode(ParticleSystemTrailTextureMode value) const
{
    s_SetTextureMode(m_ParticleSystem, value);
}

bool ParticleSystemTrailModule::get_worldSpace() const
{
    return s_GetWorldSpace(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_worldSpace(bool value) const
{
    s_SetWorldSpace(m_ParticleSystem, value);
}

bool ParticleSystemTrailModule::get_dieWithParticles() const
{
    return s_GetDieWithParticles(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_dieWithParticles(bool value) const
{
    s_SetDieWithParticles(m_ParticleSystem, value);
}

bool ParticleSystemTrailModule::get_sizeAffectsWidth() const
{
    return s_GetSizeAffectsWidth(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_sizeAffectsWidth(bool value) const
{
    s_SetSizeAffectsWidth(m_ParticleSystem, value);
}

bool ParticleSystemTrailModule::get_sizeAffectsLifetime() const
{
    return s_GetSizeAffectsLifetime(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_sizeAffectsLifetime(bool value) const
{
    s_SetSizeAffectsLifetime(m_ParticleSystem, value);
}

bool ParticleSystemTrailModule::get_inheritParticleColor() const
{
    return s_GetInheritParticleColor(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_inheritParticleColor(bool value) const
{
    s_SetInheritParticleColor(m_ParticleSystem, value);
}

// Same out-parameter pattern as the curve reads, with a gradient struct. The local's type must
// match what this call writes, since only an address is passed.
ParticleSystemMinMaxGradient ParticleSystemTrailModule::get_colorOverLifetime() const
{
    ParticleSystemMinMaxGradient value{};
    s_GetColorOverLifetime(m_ParticleSystem, &value);
    return value;
}
// Passes the address of the by-value parameter, which ends with this method, so the internal call
// may not hold on to it.
void ParticleSystemTrailModule::set_colorOverLifetime(ParticleSystemMinMaxGradient value) const
{
    s_SetColorOverLifetime(m_ParticleSystem, &value);
}

ParticleSystemMinMaxCurve ParticleSystemTrailModule::get_widthOverTrail() const
{
    ParticleSystemMinMaxCurve value{};
    s_GetWidthOverTrail(m_ParticleSystem, &value);
    return value;
}
void ParticleSystemTrailModule::set_widthOverTrail(ParticleSystemMinMaxCurve value) const
{
    s_SetWidthOverTrail(m_ParticleSystem, &value);
}

// Scalar companion of widthOverTrail. It goes through its own pair of calls, and this setter does
// not touch the curve on the C++ side.
float ParticleSystemTrailModule::get_widthOverTrailMultiplier() const
{
    return s_GetWidthOverTrailMultiplier(m_ParticleSystem);
}
void ParticleSystemTrailModule::set_widthOverTrailMultiplier(float value) const
{
    s_SetWidthOverTrailMultiplier(m_ParticleSystem, value);
}

ParticleSystemMinMaxGradient ParticleSystemTrailModule::get_colorOverTrail() const
{
    ParticleSystemMinMaxGradient value{};
    s_GetColorOverTrail(m_ParticleSystem, &value);
    return value;
}
// Differs from set_colorOverLifetime only in the call it reaches. Both take the same gradient
// type, so mixing up the two calls would compile without complaint.
void ParticleSystemTrailModule::set_colorOverTrail(ParticleSystemMinMaxGradient value) const
{
    s_SetColorOverTrail(m_ParticleSystem, &value);
}

// Names the trail struct for the second table. The property bodies above are written by hand, so a
// property listed in the table also needs its body in this file, or the link fails.
#define SCRIPTING_MEMBERS_DEFINE ParticleSystemTrailModule
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTrailModule.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Light;
using RazezAraruz::ParticleSystem;
using RazezAraruz::ParticleSystemLightsModule;
using RazezAraruz::ParticleSystemMinMaxCurve;
using RazezAraruz::ParticleSystemMinMaxGradient;
using RazezAraruz::ParticleSystemTrailModule;
using RazezAraruz::ParticleSystemTrailTextureMode;

// Registers the enum under its managed name; the macro supplies the builder used in the body. Each
// entry pairs a hand-written string with an enumerator, and the compiler does not compare the two,
// so a renamed or added enumerator must be carried over here as well.
SCRIPTING_VALUE_TYPE(ParticleSystemTrailTextureMode, "RazezAraruz", "ParticleSystemTrailTextureMode",
                     RazezAraruz::kParticleSystemModuleFileName)
{
    builder.Value("Stretch", static_cast<std::int64_t>(ParticleSystemTrailTextureMode::Stretch));
    builder.Value("Tile", static_cast<std::int64_t>(ParticleSystemTrailTextureMode::Tile));
    // The cast is needed because a scoped enum does not convert to an integer by itself.
    // StretchPerSegment is 2 in the header, so the name is registered with the 64-bit value 2.
    builder.Value("StretchPerSegment",
                  static_cast<std::int64_t>(ParticleSystemTrailTextureMode::StretchPerSegment));
    builder.Value("TilePerSegment",
                  static_cast<std::int64_t>(ParticleSystemTrailTextureMode::TilePerSegment));
}

namespace
{
// The whole body comes from the member table, whose rows expand inside this function. It stands
// outside the RazezAraruz namespace, which is why the using-declarations above bring in type names
// such as Light that appear nowhere else in this part.
void DescribeLightsModule(scripting::ClassBuilder<ParticleSystemLightsModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemLightsModule.members.inc"
}
void DescribeTrailModule(scripting::ClassBuilder<ParticleSystemTrailModule>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemTrailModule.members.inc"
}
} // namespace

// The describe function must be defined before this line, as it is passed by name. The string is
// the short managed name, without the ParticleSystem prefix that the flat C++ name carries for the
// enclosing class.
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemLightsModule, DescribeLightsModule, "LightsModule");
PARTICLE_SYSTEM_NESTED_VALUE_TYPE(ParticleSystemTrailModule, DescribeTrailModule, "TrailModule");
