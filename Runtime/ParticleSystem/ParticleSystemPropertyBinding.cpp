/*
 * Lets animation clips read and write single numeric settings of a particle system's modules, each
 * addressed by the CRC-32 of its property path. A table per module maps small indices to names,
 * types and get/set functions, and a thin class per table registers its names as entries. The
 * binding object collects the entries once, sorts them by hash and buckets them, then looks them
 * up when a clip is bound and again at every read or write. A write waits for the system's jobs
 * before it touches the module. Position alone links a name array to the index numbers in its
 * getters and setters, so they must change together.
 */
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// ---- Shared rules ---------------------------------------------------------------------------------

inline bool SwitchFromValue(float value)
{
    // Interpolated curves can stop just short of a whole number, so a small band around 0 counts
    // as off: 0.5 and -1 are on, 0.001 itself is off. NaN is off too, because both comparisons
    // fail for it.
    return value > 0.001f || value < -0.001f;
}

// Reads give exactly 0 or 1, so a switch does not return the value written to it: 0.5 goes in as
// on and comes back as 1.
inline float SwitchValue(bool on)
{
    return on ? 1.0f : 0.0f;
}

// Toward zero; NaN and negative values give 0, values past the int range its largest value.
int32_t NonNegativeIntFromValue(float value)
{
    // The negated test is what catches NaN, since every ordered comparison with NaN is false.
    // Testing value <= 0 would let NaN through to the cast below, which is undefined for it.
    if (!(value > 0.0f))
        return 0;
    // The int maximum 2147483647 has no exact float and rounds up to 2147483648, the first value
    // that does not fit, so the test must include equality. The next float below it, 2147483520,
    // converts without overflow.
    if (value >= float(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// The constant a curve-constant property addresses: properties first .. first + 2n - 1 cover n
// curves, the scalar of each before its minScalar.
struct CurveConstant
{
    // Null means that the index addresses no curve constant. Reading and storing dereference the
    // pointer untested, so callers rule that case out first.
    MinMaxCurve* curve = nullptr;
    bool minSide = false;
};

// With first = 1, index 4 has offset 3: 3 / 2 picks curves[1] and the odd offset picks its
// minScalar. For the rotation module that is y.minScalar, matching the fifth name of its array.
CurveConstant CurveConstantAt(MinMaxCurve* const* curves, int32_t curveCount, int32_t first, int32_t index)
{
    const int32_t offset = index - first;
    // Index 0, the module's switch, lands here with offset -1 when first is 1, as do indices past
    // the curves, such as a speed range. Both get a null curve instead of a read outside the
    // array.
    if (offset < 0 || offset >= 2 * curveCount)
        return {};
    return {curves[offset / 2], (offset & 1) != 0};
}

// Needs a non-null curve. The constant is returned as stored, whatever mode the curve is in.
float ReadCurveConstant(const CurveConstant& c)
{
    return c.minSide ? c.curve->minScalar : c.curve->scalar;
}

// Stores the constant; a scalar rebuilds the optimized flag (a minScalar alone serves only the
// two-constants mode, which has no optimized form).
void StoreCurveConstant(const CurveConstant& c, float value)
{
    if (c.minSide)
        c.curve->minScalar = value;
    else
        c.curve->scalar = value;
    // Must follow the store, so that the update works from the new constant and not from the one
    // it replaces.
    MinMaxCurveUpdateOptimized(*c.curve);
}

// Channels 0 to 3 are minColor's r, g, b, a and 4 to 7 are maxColor's. Channel 6 picks maxColor,
// and 6 & 3 = 2 steps from r to b.
float* ColorChannel(MinMaxGradient& gradient, int32_t channel)
{
    // The casts give both branches one lvalue type, so the reference binds to the gradient's own
    // colour. With differing types the conditional could yield a temporary, and the returned
    // pointer would dangle.
    ColorRGBAf& color = channel < 4 ? static_cast<ColorRGBAf&>(gradient.minColor)
                                    : static_cast<ColorRGBAf&>(gradient.maxColor);
    // Relies on r, g, b and a being four consecutive floats in that order.
    return &color.r + (channel & 3);
}

// ---- The module tables ----------------------------------------------------------------------------

// One module class's properties: count, names and types by index, and the read and write of the
// module's fields. get and set see only indices below count; set runs after the system's job.
struct ModulePropertyTable
{
    // Handed out unchanged by GetModuleClassName; the property paths in the name arrays spell the
    // same prefix out themselves and are not built from it.
    const char* moduleClassName;
    // Exclusive upper bound of the indices. Where names are in a local array it is taken from the
    // array's size, so a new name is registered at once and needs its get and set case in the same
    // change.
    int32_t count;
    // Called during registration, where the returned path is hashed and not kept.
    const char* (*name)(int32_t index);
    // Picks the value type under which the property is registered. Reads and writes pass a float
    // for both types, with switches translated by SwitchValue and SwitchFromValue.
    bool (*isBool)(int32_t index);
    float (*get)(const ParticleSystem& system, int32_t index);
    // Applies the module's limits as well as storing, so a later get may return a different value
    // from the one set.
    void (*set)(ParticleSystem& system, int32_t index, float value);
};

// For modules whose one switch is the enabled flag at index 0. A module with further switches
// needs its own test, or they would be registered as floats.
bool OnlyEnabledIsBool(int32_t index)
{
    return index == 0;
}

// The two overloads carry the system's constness over to its modules. Getters that share an
// address helper with their setter cast that constness away again and must therefore do nothing
// but read.
const ParticleModuleSet& Modules(const ParticleSystem& system)
{
    return system.GetModules();
}
ParticleModuleSet& Modules(ParticleSystem& system)
{
    return system.GetModules();
}

// Modules whose property functions live with the module.

constexpr ModulePropertyTable kClampVelocityTable{
    "ClampVelocityModule",
    kClampVelocityModulePropertyCount,
    &ClampVelocityModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    { return ClampVelocityModulePropertyGet(Modules(s).clampVelocity, i); },
    [](ParticleSystem& s, int32_t i, float v)
    { ClampVelocityModulePropertySet(Modules(s).clampVelocity, i, v); }};

// Index 9 is a second switch beside enabled. The number refers to the order used by the module's
// own property functions, so a change of that order has to be repeated here.
constexpr ModulePropertyTable kCollisionTable{
    "CollisionModule",
    kCollisionModulePropertyCount,
    &CollisionModulePropertyName,
    [](int32_t i) { return i == 0 || i == 9; },
    [](const ParticleSystem& s, int32_t i) { return CollisionModulePropertyGet(Modules(s).collision, i); },
    [](ParticleSystem& s, int32_t i, float v) { CollisionModulePropertySet(Modules(s).collision, i, v); }};

constexpr ModulePropertyTable kColorBySpeedTable{
    "ColorBySpeedModule",
    kColorBySpeedModulePropertyCount,
    &ColorBySpeedModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    { return ColorBySpeedModulePropertyGet(Modules(s).colorBySpeed, i); },
    [](ParticleSystem& s, int32_t i, float v)
    { ColorBySpeedModulePropertySet(Modules(s).colorBySpeed, i, v); }};

constexpr ModulePropertyTable kColorTable{
    "ColorModule",
    kColorModulePropertyCount,
    &ColorModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i) { return ColorModulePropertyGet(Modules(s).color, i); },
    [](ParticleSystem& s, int32_t i, float v) { ColorModulePropertySet(Modules(s).color, i, v); }};

constexpr ModulePropertyTable kCustomDataTable{
    "CustomDataModule",
    kCustomDataModulePropertyCount,
    &CustomDataModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i) { return CustomDataModulePropertyGet(Modules(s).customData, i); },
    [](ParticleSystem& s, int32_t i, float v) { CustomDataModulePropertySet(Modules(s).customData, i, v); }};

constexpr ModulePropertyTable kExternalForcesTable{
    "ExternalForcesModule",
    kExternalForcesModulePropertyCount,
    &ExternalForcesModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    { return ExternalForcesModulePropertyGet(Modules(s).externalForces, i); },
    [](ParticleSystem& s, int32_t i, float v)
    { ExternalForcesModulePropertySet(Modules(s).externalForces, i, v); }};

// The emission functions take unsigned indices. The casts cannot wrap, because registration counts
// up from 0 and the binding class turns negative indices away before calling get or set.
constexpr ModulePropertyTable kEmissionTable{
    "EmissionModule",
    int32_t(kEmissionModulePropertyCount),
    [](int32_t i) { return EmissionModulePropertyName(size_t(i)); },
    [](int32_t i) { return EmissionModulePropertyIsBool(size_t(i)); },
    [](const ParticleSystem& s, int32_t i)
    { return EmissionModuleGetProperty(Modules(s).emission, size_t(i)); },
    [](ParticleSystem& s, int32_t i, float v)
    { EmissionModuleSetProperty(Modules(s).emission, size_t(i), v); }};

// Indices 0 and 7 are switches, the others floats. As with collision, the numbers must follow the
// order of the module's own property functions.
constexpr ModulePropertyTable kForceTable{
    "ForceModule",
    kForceModulePropertyCount,
    &ForceModulePropertyName,
    [](int32_t i) { return i == 0 || i == 7; },
    [](const ParticleSystem& s, int32_t i) { return ForceModulePropertyGet(Modules(s).force, i); },
    [](ParticleSystem& s, int32_t i, float v) { ForceModulePropertySet(Modules(s).force, i, v); }};

constexpr ModulePropertyTable kInheritVelocityTable{
    "InheritVelocityModule",
    kInheritVelocityModulePropertyCount,
    &InheritVelocityModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    { return InheritVelocityModulePropertyGet(Modules(s).inheritVelocity, i); },
    [](ParticleSystem& s, int32_t i, float v)
    { InheritVelocityModulePropertySet(Modules(s).inheritVelocity, i, v); }};

// The main module's binding also serves the system's looping switch, speed and start delay
// (indices 0 to 2).
constexpr ModulePropertyTable kInitialTable{
    "InitialModule",
    kInitialModulePropertyCount,
    &InitialModulePropertyName,
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    { return InitialModulePropertyGet(Modules(s).initial, s.GetParameters(), i); },
    [](ParticleSystem& s, int32_t i, float v)
    { InitialModulePropertySet(Modules(s).initial, s.GetParameters(), i, v); }};

// The noise module supplies its own switch test, so its switch positions are kept with its other
// property functions and not repeated here.
constexpr ModulePropertyTable kNoiseTable{
    "NoiseModule",
    kNoiseModulePropertyCount,
    &NoiseModulePropertyName,
    &NoiseModulePropertyIsBool,
    [](const ParticleSystem& s, int32_t i) { return NoiseModulePropertyGet(Modules(s).noise, i); },
    [](ParticleSystem& s, int32_t i, float v) { NoiseModulePropertySet(Modules(s).noise, i, v); }};

// Lights. The module so far carries only its switch: the other nine properties resolve (clips
// binding them stay valid) but read 0 and ignore writes until the module's settings exist.

constexpr const char* kLightsNames[] = {
    "LightsModule.enabled",
    "LightsModule.ratio",
    "LightsModule.randomDistribution",
    "LightsModule.useParticleColor",
    "LightsModule.sizeAffectsRange",
    "LightsModule.alphaAffectsIntensity",
    "LightsModule.rangeCurve.scalar",
    "LightsModule.rangeCurve.minScalar",
    "LightsModule.intensityCurve.scalar",
    "LightsModule.intensityCurve.minScalar",
};

// The switch test covers 0 and 2 to 5, leaving out ratio at index 1. The four curve constants from
// 6 on are floats.
constexpr ModulePropertyTable kLightsTable{"LightsModule",
                                           int32_t(std::size(kLightsNames)),
                                           [](int32_t i) { return kLightsNames[i]; },
                                           [](int32_t i) { return i <= 5 && i != 1; },
                                           [](const ParticleSystem& s, int32_t i)
                                           { return i == 0 ? SwitchValue(Modules(s).lights.enabled) : 0.0f; },
                                           [](ParticleSystem& s, int32_t i, float v)
                                           {
                                               // Writes to the other indices end here without
                                               // effect, which matches the getter's fixed 0 for
                                               // them.
                                               if (i == 0)
                                                   Modules(s).lights.enabled = SwitchFromValue(v);
                                           }};

// Rotation over lifetime: x, y and the z curve.

constexpr const char* kRotationNames[] = {
    "RotationModule.enabled",         "RotationModule.x.scalar",    "RotationModule.x.minScalar",
    "RotationModule.y.scalar",        "RotationModule.y.minScalar", "RotationModule.curve.scalar",
    "RotationModule.curve.minScalar",
};

// Indices 1 and 2 address x, 3 and 4 y, 5 and 6 the z curve. The order of this array has to match
// the order of the names.
CurveConstant RotationCurve(RotationModule& m, int32_t index)
{
    MinMaxCurve* const curves[] = {&m.x, &m.y, &m.curve};
    return CurveConstantAt(curves, 3, 1, index);
}

constexpr ModulePropertyTable kRotationTable{
    "RotationModule",
    int32_t(std::size(kRotationNames)),
    [](int32_t i) { return kRotationNames[i]; },
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    {
        // The cast lets the getter share RotationCurve with the setter, since that helper hands
        // out mutable pointers. Nothing is written through it here.
        RotationModule& m = const_cast<RotationModule&>(Modules(s).rotation);
        // Index 0 has to be split off first: RotationCurve gives a null curve for it, which
        // ReadCurveConstant would dereference.
        return i == 0 ? SwitchValue(m.enabled) : ReadCurveConstant(RotationCurve(m, i));
    },
    [](ParticleSystem& s, int32_t i, float v)
    {
        RotationModule& m = Modules(s).rotation;
        // The constants are stored without a clamp, so negative rotation goes through as written.
        if (i == 0)
            m.enabled = SwitchFromValue(v);
        else
            StoreCurveConstant(RotationCurve(m, i), v);
    }};

// Rotation by speed: x, y, the z curve, then the speed range (kept at 0 or above).

constexpr const char* kRotationBySpeedNames[] = {
    "RotationBySpeedModule.enabled",         "RotationBySpeedModule.x.scalar",
    "RotationBySpeedModule.x.minScalar",     "RotationBySpeedModule.y.scalar",
    "RotationBySpeedModule.y.minScalar",     "RotationBySpeedModule.curve.scalar",
    "RotationBySpeedModule.curve.minScalar", "RotationBySpeedModule.range.x",
    "RotationBySpeedModule.range.y",
};

// Covers indices 1 to 6. For the range at 7 and 8 the offsets are 6 and 7, past the three curves,
// and the result is a null curve, so get and set must test for the range before calling this.
CurveConstant RotationBySpeedCurve(RotationBySpeedModule& m, int32_t index)
{
    MinMaxCurve* const curves[] = {&m.x, &m.y, &m.curve};
    return CurveConstantAt(curves, 3, 1, index);
}

// Any index other than first reads y, so callers pass only first and first + 1.
float ReadRange(const Vector2f& range, int32_t index, int32_t first)
{
    return index == first ? range.x : range.y;
}

void StoreRange(Vector2f& range, int32_t index, int32_t first, float value)
{
    (index == first ? range.x : range.y) = value;
    // Both ends are clamped whichever was written, so a negative value already present in the
    // other end is corrected by the same write.
    range.x = ClampParticleFloatMin(range.x, 0.0f);
    range.y = ClampParticleFloatMin(range.y, 0.0f);
}

constexpr ModulePropertyTable kRotationBySpeedTable{
    "RotationBySpeedModule",
    int32_t(std::size(kRotationBySpeedNames)),
    [](int32_t i) { return kRotationBySpeedNames[i]; },
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    {
        // Cast for the shared curve helper; the getter only reads through it.
        RotationBySpeedModule& m = const_cast<RotationBySpeedModule&>(Modules(s).rotationBySpeed);
        if (i == 0)
            return SwitchValue(m.enabled);
        // Has to come before the curve read, because indices 7 and 8 have no curve. Index 7 is
        // range.x and 8 is range.y.
        if (i >= 7)
            return ReadRange(m.range, i, 7);
        return ReadCurveConstant(RotationBySpeedCurve(m, i));
    },
    [](ParticleSystem& s, int32_t i, float v)
    {
        RotationBySpeedModule& m = Modules(s).rotationBySpeed;
        // The same three-way split as in the getter: switch at 0, range from 7, curves between.
        // Moving a name means changing both functions alike.
        if (i == 0)
            m.enabled = SwitchFromValue(v);
        else if (i >= 7)
            StoreRange(m.range, i, 7, v);
        else
            StoreCurveConstant(RotationBySpeedCurve(m, i), v);
    }};

// Size over lifetime: the x (or uniform) curve, y and z.

constexpr const char* kSizeNames[] = {
    "SizeModule.enabled",     "SizeModule.curve.scalar", "SizeModule.curve.minScalar", "SizeModule.y.scalar",
    "SizeModule.y.minScalar", "SizeModule.z.scalar",     "SizeModule.z.minScalar",
};

// The first curve is the one named curve, not x: indices 1 and 2 address it, 3 and 4 y, 5 and 6 z.
// Index 5 gives offset 4, hence curves[2] and its scalar.
CurveConstant SizeCurve(SizeModule& m, int32_t index)
{
    MinMaxCurve* const curves[] = {&m.curve, &m.y, &m.z};
    return CurveConstantAt(curves, 3, 1, index);
}

constexpr ModulePropertyTable kSizeTable{"SizeModule",
                                         int32_t(std::size(kSizeNames)),
                                         [](int32_t i) { return kSizeNames[i]; },
                                         &OnlyEnabledIsBool,
                                         [](const ParticleSystem& s, int32_t i)
                                         {
                                             // Read through the mutable helper only; the module is
                                             // left unchanged.
                                             SizeModule& m = const_cast<SizeModule&>(Modules(s).size);
                                             return i == 0 ? SwitchValue(m.enabled)
                                                           : ReadCurveConstant(SizeCurve(m, i));
                                         },
                                         [](ParticleSystem& s, int32_t i, float v)
                                         {
                                             SizeModule& m = Modules(s).size;
                                             // The switch is handled apart because SizeCurve has
                                             // no curve for index 0. The other indices, 1 to 6,
                                             // all fall on one of its three curves.
                                             if (i == 0)
                                                 m.enabled = SwitchFromValue(v);
                                             else
                                                 StoreCurveConstant(SizeCurve(m, i), v);
                                         }};

// Size by speed: the x (or uniform) curve, y, z, then the speed range (kept at 0 or above).

constexpr const char* kSizeBySpeedNames[] = {
    "SizeBySpeedModule.enabled",     "SizeBySpeedModule.curve.scalar", "SizeBySpeedModule.curve.minScalar",
    "SizeBySpeedModule.y.scalar",    "SizeBySpeedModule.y.minScalar",  "SizeBySpeedModule.z.scalar",
    "SizeBySpeedModule.z.minScalar", "SizeBySpeedModule.range.x",      "SizeBySpeedModule.range.y",
};

// Same layout as SizeCurve for indices 1 to 6. The speed range at 7 and 8 lies outside it and
// gives a null curve.
CurveConstant SizeBySpeedCurve(SizeBySpeedModule& m, int32_t index)
{
    MinMaxCurve* const curves[] = {&m.curve, &m.y, &m.z};
    return CurveConstantAt(curves, 3, 1, index);
}

constexpr ModulePropertyTable kSizeBySpeedTable{"SizeBySpeedModule",
                                                int32_t(std::size(kSizeBySpeedNames)),
                                                [](int32_t i) { return kSizeBySpeedNames[i]; },
                                                &OnlyEnabledIsBool,
                                                [](const ParticleSystem& s, int32_t i)
                                                {
                                                    SizeBySpeedModule& m = const_cast<SizeBySpeedModule&>(
                                                        Modules(s).sizeBySpeed);
                                                    if (i == 0)
                                                        return SwitchValue(m.enabled);
                                                    // Keeps indices 7 and 8 away from the curve read
                                                    // below, which would meet a null curve.
                                                    if (i >= 7)
                                                        return ReadRange(m.range, i, 7);
                                                    return ReadCurveConstant(SizeBySpeedCurve(m, i));
                                                },
                                                [](ParticleSystem& s, int32_t i, float v)
                                                {
                                                    SizeBySpeedModule& m = Modules(s).sizeBySpeed;
                                                    // A negative range end is stored as 0 by StoreRange,
                                                    // while the curve constants between the switch and
                                                    // the range are stored as given.
                                                    if (i == 0)
                                                        m.enabled = SwitchFromValue(v);
                                                    else if (i >= 7)
                                                        StoreRange(m.range, i, 7, v);
                                                    else
                                                        StoreCurveConstant(SizeBySpeedCurve(m, i), v);
                                                }};

// Shape.

constexpr const char* kShapeNames[] = {
    "ShapeModule.enabled",
    "ShapeModule.radius.value",
    "ShapeModule.radius.spread",
    "ShapeModule.radius.speed.scalar",
    "ShapeModule.radius.speed.minScalar",
    "ShapeModule.radiusThickness",
    "ShapeModule.angle",
    "ShapeModule.length",
    "ShapeModule.boxThickness.x",
    "ShapeModule.boxThickness.y",
    "ShapeModule.boxThickness.z",
    "ShapeModule.arc.value",
    "ShapeModule.arc.spread",
    "ShapeModule.arc.speed.scalar",
    "ShapeModule.arc.speed.minScalar",
    "ShapeModule.m_MeshMaterialIndex",
    "ShapeModule.m_MeshNormalOffset",
    "ShapeModule.alignToDirection",
    "ShapeModule.randomDirectionAmount",
    "ShapeModule.sphericalDirectionAmount",
    "ShapeModule.randomPositionAmount",
    "ShapeModule.m_UseMeshMaterialIndex",
    "ShapeModule.m_UseMeshColors",
    "ShapeModule.m_Position.x",
    "ShapeModule.m_Position.y",
    "ShapeModule.m_Position.z",
    "ShapeModule.m_Rotation.x",
    "ShapeModule.m_Rotation.y",
    "ShapeModule.m_Rotation.z",
    "ShapeModule.m_Scale.x",
    "ShapeModule.m_Scale.y",
    "ShapeModule.m_Scale.z",
    "ShapeModule.m_TextureClipThreshold",
};

// The plain float field of a shape property; null for the others.
float* ShapeFloat(ShapeModule& m, int32_t index)
{
    // Returning the address lets ShapeGet and ShapeSet share one mapping. The case numbers are
    // positions in kShapeNames, so a name inserted in the middle shifts the later cases here, in
    // ShapeSwitch, ShapeCurve and ShapeSet, and in the table's switch test.
    switch (index)
    {
        case 1:
            return &m.radius.value;
        case 2:
            return &m.radius.spread;
        case 5:
            return &m.radiusThickness;
        case 6:
            return &m.angle;
        case 7:
            return &m.length;
        case 8:
        case 9:
        case 10:
            // Three consecutive names map to the three axes: index 9 gives 9 - 8 = 1, the y
            // component. Position, rotation and scale below work the same way from their own first
            // index.
            return &m.boxThickness[index - 8];
        case 11:
            return &m.arc.value;
        case 12:
            return &m.arc.spread;
        case 16:
            return &m.m_MeshNormalOffset;
        case 18:
            return &m.randomDirectionAmount;
        case 19:
            return &m.sphericalDirectionAmount;
        case 20:
            return &m.randomPositionAmount;
        case 23:
        case 24:
        case 25:
            return &m.m_Position[index - 23];
        case 26:
        case 27:
        case 28:
            return &m.m_Rotation[index - 26];
        case 29:
        case 30:
        case 31:
            return &m.m_Scale[index - 29];
        case 32:
            return &m.m_TextureClipThreshold;
        default:
            return nullptr;
    }
}

// The four indices listed here must be the same ones the shape table reports as switches.
// Otherwise a property would be registered with one type and stored as the other.
bool* ShapeSwitch(ShapeModule& m, int32_t index)
{
    switch (index)
    {
        case 0:
            return &m.enabled;
        case 17:
            return &m.alignToDirection;
        case 21:
            return &m.m_UseMeshMaterialIndex;
        case 22:
            return &m.m_UseMeshColors;
        default:
            return nullptr;
    }
}

// The two speed curves are not adjacent in the name list, so they are matched by index pair
// instead of through CurveConstantAt. The second index of each pair is the minScalar.
CurveConstant ShapeCurve(ShapeModule& m, int32_t index)
{
    if (index == 3 || index == 4)
        return {&m.radius.speed, index == 4};
    if (index == 13 || index == 14)
        return {&m.arc.speed, index == 14};
    return {};
}

// Asks for each kind of field in turn. The helpers claim separate indices, so the order of the
// tests does not affect the result, and together with index 15 they cover the whole name list.
float ShapeGet(const ParticleSystem& s, int32_t i)
{
    // The helpers take a mutable module so that the setter can use them too; here their pointers
    // are only read.
    ShapeModule& m = const_cast<ShapeModule&>(Modules(s).shape);
    if (const bool* on = ShapeSwitch(m, i))
        return SwitchValue(*on);
    if (const float* field = ShapeFloat(m, i))
        return *field;
    // The one integer field, so it has no float address to share. Floats hold whole numbers
    // exactly up to 16777216, and larger indices may read back rounded.
    if (i == 15)
        return float(m.m_MeshMaterialIndex);
    const CurveConstant c = ShapeCurve(m, i);
    return c.curve != nullptr ? ReadCurveConstant(c) : 0.0f;
}

// Switches and curve constants are stored first and return. What remains are plain fields, which
// the switch statement sorts by the range each may hold.
void ShapeSet(ParticleSystem& s, int32_t i, float v)
{
    ShapeModule& m = Modules(s).shape;
    if (bool* on = ShapeSwitch(m, i))
    {
        *on = SwitchFromValue(v);
        return;
    }
    const CurveConstant c = ShapeCurve(m, i);
    if (c.curve != nullptr)
    {
        // The radius and arc speeds are stored without a clamp, so a negative speed stays
        // negative.
        StoreCurveConstant(c, v);
        return;
    }
    switch (i)
    {
        // The lower limit is a shape constant and not 0, so a clip that animates the radius down
        // to 0 ends at kShapeMinRadius.
        case 1:
            m.radius.value = ClampParticleFloatMin(v, kShapeMinRadius);
            return;
        // Fractions held to 0 to 1, so a curve that overshoots to 1.2 stores 1. The pointer is
        // used without a null test, which holds because ShapeFloat has a case for each index in
        // this group; an index added here needs one there.
        case 2:
        case 5:
        case 12:
        case 18:
        case 19:
        case 32:
            *ShapeFloat(m, i) = ClampParticleFloat(v, 0.0f, 1.0f);
            return;
        case 6:
            m.angle = ClampParticleFloat(v, 0.0f, kShapeMaxAngle);
            return;
        // Length and the random position amount have a lower limit of 0 and no upper one. Both
        // have a case in ShapeFloat, so the pointer is not null.
        case 7:
        case 20:
            *ShapeFloat(m, i) = ClampParticleFloatMin(v, 0.0f);
            return;
        case 8:
        case 9:
        case 10:
            m.boxThickness[i - 8] = v;
            // All three axes are clamped after a write to one, so an out-of-range value already
            // stored in another axis is corrected too. Writing 2 to y, for example, leaves y at 1
            // and the others within 0 to 1.
            for (int axis = 0; axis < 3; ++axis)
                m.boxThickness[axis] = ClampParticleFloat(m.boxThickness[axis], 0.0f, 1.0f);
            return;
        // In degrees, up to a full circle: 400 is stored as 360 and does not wrap to 40.
        case 11:
            m.arc.value = ClampParticleFloat(v, 0.0f, 360.0f);
            return;
        // The fraction is dropped, so an interpolated 1.9 still selects index 1. Negative values
        // and NaN select 0.
        case 15:
            m.m_MeshMaterialIndex = NonNegativeIntFromValue(v);
            return;
        case 29:
        case 30:
        case 31:
            m.m_Scale[i - 29] = v;
            // As with the box thickness, a write to one axis applies the lower limit to all three.
            // There is no upper limit.
            for (int axis = 0; axis < 3; ++axis)
                m.m_Scale[axis] = ClampParticleFloatMin(m.m_Scale[axis], 0.0f);
            return;
        // Reached by the mesh normal offset and by position and rotation, which may take any
        // value, negative ones included.
        default:
            // The null test covers an index that has neither a case above nor a float field; such
            // a write is dropped.
            if (float* field = ShapeFloat(m, i))
                *field = v;
            return;
    }
}

// The switch indices repeat those of ShapeSwitch, because registration asks for the type without
// having a module at hand.
constexpr ModulePropertyTable kShapeTable{"ShapeModule",
                                          int32_t(std::size(kShapeNames)),
                                          [](int32_t i) { return kShapeNames[i]; },
                                          [](int32_t i) { return i == 0 || i == 17 || i == 21 || i == 22; },
                                          &ShapeGet,
                                          &ShapeSet};

// Trails.

constexpr const char* kTrailNames[] = {
    "TrailModule.enabled",
    "TrailModule.ratio",
    "TrailModule.lifetime.scalar",
    "TrailModule.lifetime.minScalar",
    "TrailModule.minVertexDistance",
    "TrailModule.dieWithParticles",
    "TrailModule.sizeAffectsWidth",
    "TrailModule.sizeAffectsLifetime",
    "TrailModule.inheritParticleColor",
    "TrailModule.colorOverLifetime.minColor.r",
    "TrailModule.colorOverLifetime.minColor.g",
    "TrailModule.colorOverLifetime.minColor.b",
    "TrailModule.colorOverLifetime.minColor.a",
    "TrailModule.colorOverLifetime.maxColor.r",
    "TrailModule.colorOverLifetime.maxColor.g",
    "TrailModule.colorOverLifetime.maxColor.b",
    "TrailModule.colorOverLifetime.maxColor.a",
    "TrailModule.widthOverTrail.scalar",
    "TrailModule.widthOverTrail.minScalar",
    "TrailModule.colorOverTrail.minColor.r",
    "TrailModule.colorOverTrail.minColor.g",
    "TrailModule.colorOverTrail.minColor.b",
    "TrailModule.colorOverTrail.minColor.a",
    "TrailModule.colorOverTrail.maxColor.r",
    "TrailModule.colorOverTrail.maxColor.g",
    "TrailModule.colorOverTrail.maxColor.b",
    "TrailModule.colorOverTrail.maxColor.a",
};

// Index 0 and the run 5 to 8 are the switches; the trail table's type test lists the same ones.
bool* TrailSwitch(TrailModule& m, int32_t index)
{
    switch (index)
    {
        case 0:
            return &m.enabled;
        case 5:
            return &m.dieWithParticles;
        case 6:
            return &m.sizeAffectsWidth;
        case 7:
            return &m.sizeAffectsLifetime;
        case 8:
            return &m.inheritParticleColor;
        default:
            return nullptr;
    }
}

// Two blocks of eight channels, separated by the width constants at 17 and 18. Index 15 gives
// channel 6, the blue of colorOverLifetime's maxColor, as the name list has it.
float* TrailColor(TrailModule& m, int32_t index)
{
    if (index >= 9 && index <= 16)
        return ColorChannel(m.colorOverLifetime, index - 9);
    if (index >= 19 && index <= 26)
        return ColorChannel(m.colorOverTrail, index - 19);
    return nullptr;
}

// Lifetime is at 2 and 3, the width at 17 and 18; the higher index of each pair is the minScalar.
// Other indices give a null curve, which both callers test for.
CurveConstant TrailCurve(TrailModule& m, int32_t index)
{
    if (index == 2 || index == 3)
        return {&m.lifetime, index == 3};
    if (index == 17 || index == 18)
        return {&m.widthOverTrail, index == 18};
    return {};
}

// The same classification as in TrailSet, so that a property is read from the field it is written
// to. The final 0 is for an index that no kind claims.
float TrailGet(const ParticleSystem& s, int32_t i)
{
    TrailModule& m = const_cast<TrailModule&>(Modules(s).trail);
    if (const bool* on = TrailSwitch(m, i))
        return SwitchValue(*on);
    if (const float* channel = TrailColor(m, i))
        return *channel;
    if (i == 1)
        return m.ratio;
    if (i == 4)
        return m.minVertexDistance;
    const CurveConstant c = TrailCurve(m, i);
    return c.curve != nullptr ? ReadCurveConstant(c) : 0.0f;
}

// Colour channels are stored unclamped, so values above 1 are kept. The ratio is held to 0 to 1
// and the vertex distance at 0 or above.
void TrailSet(ParticleSystem& s, int32_t i, float v)
{
    TrailModule& m = Modules(s).trail;
    if (bool* on = TrailSwitch(m, i))
        *on = SwitchFromValue(v);
    else if (float* channel = TrailColor(m, i))
        *channel = v;
    else if (i == 1)
        m.ratio = ClampParticleFloat(v, 0.0f, 1.0f);
    else if (i == 4)
        m.minVertexDistance = ClampParticleFloatMin(v, 0.0f);
    else if (const CurveConstant c = TrailCurve(m, i); c.curve != nullptr)
    {
        // The store comes first and the limit is applied to the curve afterwards, so the limit
        // sees the new constant. Reversing the two would leave the written value unlimited.
        StoreCurveConstant(c, v);
        // TrailCurve returns the address of the module's own field, so comparing pointers tells
        // the two curves apart. Lifetime and width have different limits: the unit range for one,
        // at least 0 for the other.
        if (c.curve == &m.lifetime)
            MinMaxCurveSetScalarClampedUnit(m.lifetime);
        else
            MinMaxCurveSetScalarAtLeast(m.widthOverTrail, 0.0f);
    }
}

// The type test has to agree with TrailSwitch: index 0 and the four flags from 5 to 8.
constexpr ModulePropertyTable kTrailTable{"TrailModule",
                                          int32_t(std::size(kTrailNames)),
                                          [](int32_t i) { return kTrailNames[i]; },
                                          [](int32_t i) { return i == 0 || (i >= 5 && i <= 8); },
                                          &TrailGet,
                                          &TrailSet};

// Triggers.

constexpr const char* kTriggerNames[] = {"TriggerModule.enabled", "TriggerModule.radiusScale"};

constexpr ModulePropertyTable kTriggerTable{"TriggerModule",
                                            int32_t(std::size(kTriggerNames)),
                                            [](int32_t i) { return kTriggerNames[i]; },
                                            &OnlyEnabledIsBool,
                                            [](const ParticleSystem& s, int32_t i)
                                            {
                                                const TriggerModule& m = Modules(s).trigger;
                                                // With two properties, every index other than 0 is
                                                // the radius scale. A third name would need its own
                                                // branch here and in the setter.
                                                return i == 0 ? SwitchValue(m.enabled) : m.radiusScale;
                                            },
                                            [](ParticleSystem& s, int32_t i, float v)
                                            {
                                                TriggerModule& m = Modules(s).trigger;
                                                // The scale has a small positive minimum, so a clip
                                                // that writes 0 stores 0.0001 and the scale stays
                                                // above zero.
                                                if (i == 0)
                                                    m.enabled = SwitchFromValue(v);
                                                else
                                                    m.radiusScale = ClampParticleFloatMin(v, 0.0001f);
                                            }};

// Texture sheet animation: the frame curves stay within [0, 0.9999].

constexpr const char* kUVNames[] = {
    "UVModule.enabled",           "UVModule.frameOverTime.scalar", "UVModule.frameOverTime.minScalar",
    "UVModule.startFrame.scalar", "UVModule.startFrame.minScalar",
};

// Two curves at indices 1 to 4: index 4 has offset 3 and so means startFrame's minScalar.
CurveConstant UVCurve(UVModule& m, int32_t index)
{
    MinMaxCurve* const curves[] = {&m.frameOverTime, &m.startFrame};
    return CurveConstantAt(curves, 2, 1, index);
}

constexpr ModulePropertyTable kUVTable{"UVModule",
                                       int32_t(std::size(kUVNames)),
                                       [](int32_t i) { return kUVNames[i]; },
                                       &OnlyEnabledIsBool,
                                       [](const ParticleSystem& s, int32_t i)
                                       {
                                           // The cast serves the shared helper UVCurve; the getter
                                           // changes nothing.
                                           UVModule& m = const_cast<UVModule&>(Modules(s).uv);
                                           return i == 0 ? SwitchValue(m.enabled)
                                                         : ReadCurveConstant(UVCurve(m, i));
                                       },
                                       [](ParticleSystem& s, int32_t i, float v)
                                       {
                                           UVModule& m = Modules(s).uv;
                                           if (i == 0)
                                           {
                                               m.enabled = SwitchFromValue(v);
                                               // The switch needs no clamp, so it returns before
                                               // the second wait. It also keeps index 0 away from
                                               // UVCurve, which has no curve for it.
                                               return;
                                           }
                                           // Kept in a variable because the curve is needed twice,
                                           // for the store and then for the clamp. Its pointer is
                                           // set for indices 1 to 4, the only ones left at this
                                           // point.
                                           const CurveConstant c = UVCurve(m, i);
                                           StoreCurveConstant(c, v);
                                           // Waits again before the clamp rebuilds the curve: no
                                           // update of the system may read it half rebuilt.
                                           ParticleSystemSyncJobs(s, true);
                                           // Works on the whole curve after the store, so it
                                           // limits the constant just written. Clamping before the
                                           // store would let an out-of-range frame through.
                                           UVModuleClampFrameCurve(*c.curve);
                                       }};

// Velocity over lifetime: eleven curves in the module's field order, unclamped.

constexpr const char* kVelocityNames[] = {
    "VelocityModule.enabled",
    "VelocityModule.x.scalar",
    "VelocityModule.x.minScalar",
    "VelocityModule.y.scalar",
    "VelocityModule.y.minScalar",
    "VelocityModule.z.scalar",
    "VelocityModule.z.minScalar",
    "VelocityModule.orbitalX.scalar",
    "VelocityModule.orbitalX.minScalar",
    "VelocityModule.orbitalY.scalar",
    "VelocityModule.orbitalY.minScalar",
    "VelocityModule.orbitalZ.scalar",
    "VelocityModule.orbitalZ.minScalar",
    "VelocityModule.orbitalOffsetX.scalar",
    "VelocityModule.orbitalOffsetX.minScalar",
    "VelocityModule.orbitalOffsetY.scalar",
    "VelocityModule.orbitalOffsetY.minScalar",
    "VelocityModule.orbitalOffsetZ.scalar",
    "VelocityModule.orbitalOffsetZ.minScalar",
    "VelocityModule.radial.scalar",
    "VelocityModule.radial.minScalar",
    "VelocityModule.speedModifier.scalar",
    "VelocityModule.speedModifier.minScalar",
};

// Indices 1 to 22 cover the eleven curves in the order of Curves(). Index 20 has offset 19, so it
// means curve 9 and its minScalar, which the name list calls radial.minScalar.
CurveConstant VelocityCurve(VelocityModule& m, int32_t index)
{
    // The array is a local copy, but its elements point into the module. CurveConstantAt copies
    // one of those pointers out, so the result stays valid after the array is gone.
    const std::array<MinMaxCurve*, VelocityModule::kCurveCount> curves = m.Curves();
    return CurveConstantAt(curves.data(), int32_t(curves.size()), 1, index);
}

constexpr ModulePropertyTable kVelocityTable{
    "VelocityModule",
    int32_t(std::size(kVelocityNames)),
    [](int32_t i) { return kVelocityNames[i]; },
    &OnlyEnabledIsBool,
    [](const ParticleSystem& s, int32_t i)
    {
        VelocityModule& m = const_cast<VelocityModule&>(Modules(s).velocity);
        return i == 0 ? SwitchValue(m.enabled) : ReadCurveConstant(VelocityCurve(m, i));
    },
    [](ParticleSystem& s, int32_t i, float v)
    {
        VelocityModule& m = Modules(s).velocity;
        // A curve added to the module's Curves() must also get its two names at the matching
        // place, or later indices would write to the wrong curve.
        if (i == 0)
            m.enabled = SwitchFromValue(v);
        else
            StoreCurveConstant(VelocityCurve(m, i), v);
    }};

// ---- The module bindings --------------------------------------------------------------------------

template <const ModulePropertyTable& kTable>
class TableModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    // Each entry stores this as the object to call back, so the instance must outlive the list.
    // The constant instances below have static storage and meet that.
    void RegisterProperties(ParticleSystemPropertyList& entries) const override
    {
        // The loop counter becomes the entry's index, the same number that get and set receive
        // later.
        for (int32_t i = 0; i < kTable.count; ++i)
            ModulePropertyListAppend(entries, kTable.name(i), this,
                                     kTable.isBool(i) ? &kAnimationBoolType : &kAnimationFloatType, i);
    }
    float GetPropertyValue(const ParticleSystem& system, int32_t index) const override
    {
        // This check is what allows the table functions to index their arrays and use curves
        // unchecked. An index outside the table reads as 0.
        return index >= 0 && index < kTable.count ? kTable.get(system, index) : 0.0f;
    }
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) const override
    {
        // Returns before the wait below, so an invalid index does not stall on the system's jobs.
        if (index < 0 || index >= kTable.count)
            return;
        // Running jobs may still be reading the module's fields, so they have to finish before a
        // field changes. Doing this here covers every table, and a new setter need not repeat it.
        ParticleSystemSyncJobs(system, true);
        kTable.set(system, index, value);
    }
    const char* GetModuleClassName() const override { return kTable.moduleClassName; }
};

// This class and those after it add no behaviour; each only names the table its base works from.
// The tables are template arguments by reference, which is why they must be objects with static
// storage.
class ClampVelocityModulePropertyBindings final : public TableModulePropertyBindings<kClampVelocityTable>
{
};
class CollisionModulePropertyBindings final : public TableModulePropertyBindings<kCollisionTable>
{
};
class ColorBySpeedModulePropertyBindings final : public TableModulePropertyBindings<kColorBySpeedTable>
{
};
class ColorModulePropertyBindings final : public TableModulePropertyBindings<kColorTable>
{
};
class CustomDataModulePropertyBindings final : public TableModulePropertyBindings<kCustomDataTable>
{
};
class ExternalForcesModulePropertyBindings final : public TableModulePropertyBindings<kExternalForcesTable>
{
};
class EmissionModulePropertyBindings final : public TableModulePropertyBindings<kEmissionTable>
{
};
class ForceModulePropertyBindings final : public TableModulePropertyBindings<kForceTable>
{
};
class InheritVelocityModulePropertyBindings final : public TableModulePropertyBindings<kInheritVelocityTable>
{
};
class InitialModulePropertyBindings final : public TableModulePropertyBindings<kInitialTable>
{
};
class LightsModulePropertyBindings final : public TableModulePropertyBindings<kLightsTable>
{
};
class NoiseModulePropertyBindings final : public TableModulePropertyBindings<kNoiseTable>
{
};
class RotationBySpeedModulePropertyBindings final : public TableModulePropertyBindings<kRotationBySpeedTable>
{
};
class RotationModulePropertyBindings final : public TableModulePropertyBindings<kRotationTable>
{
};
class ShapeModulePropertyBindings final : public TableModulePropertyBindings<kShapeTable>
{
};
class SizeBySpeedModulePropertyBindings final : public TableModulePropertyBindings<kSizeBySpeedTable>
{
};
class SizeModulePropertyBindings final : public TableModulePropertyBindings<kSizeTable>
{
};
class TrailModulePropertyBindings final : public TableModulePropertyBindings<kTrailTable>
{
};
class TriggerModulePropertyBindings final : public TableModulePropertyBindings<kTriggerTable>
{
};
class UVModulePropertyBindings final : public TableModulePropertyBindings<kUVTable>
{
};
class VelocityModulePropertyBindings final : public TableModulePropertyBindings<kVelocityTable>
{
};

// The module bindings hold nothing but their virtual tables: one constant instance of each serves
// every binding.
const ClampVelocityModulePropertyBindings kClampVelocityBindings;
const CollisionModulePropertyBindings kCollisionBindings;
const ColorBySpeedModulePropertyBindings kColorBySpeedBindings;
const ColorModulePropertyBindings kColorBindings;
const CustomDataModulePropertyBindings kCustomDataBindings;
const ExternalForcesModulePropertyBindings kExternalForcesBindings;
const EmissionModulePropertyBindings kEmissionBindings;
const ForceModulePropertyBindings kForceBindings;
const InheritVelocityModulePropertyBindings kInheritVelocityBindings;
const InitialModulePropertyBindings kInitialBindings;
const LightsModulePropertyBindings kLightsBindings;
const NoiseModulePropertyBindings kNoiseBindings;
const RotationBySpeedModulePropertyBindings kRotationBySpeedBindings;
const RotationModulePropertyBindings kRotationBindings;
const ShapeModulePropertyBindings kShapeBindings;
const SizeBySpeedModulePropertyBindings kSizeBySpeedBindings;
const SizeModulePropertyBindings kSizeBindings;
const TrailModulePropertyBindings kTrailBindings;
const TriggerModulePropertyBindings kTriggerBindings;
const UVModulePropertyBindings kUVBindings;
const VelocityModulePropertyBindings kVelocityBindings;

// The order here is the registration order, which decides which entry comes first if two paths
// share a hash. The list must fill the declared count: a missing element would become a null
// pointer, and the binding's constructor would call through it.
const IParticleSystemModulePropertyBindings* const kModuleBindings[kParticleSystemModuleBindingCount] = {
    &kClampVelocityBindings,   &kCollisionBindings,  &kColorBySpeedBindings,
    &kColorBindings,           &kCustomDataBindings, &kExternalForcesBindings,
    &kEmissionBindings,        &kForceBindings,      &kInheritVelocityBindings,
    &kInitialBindings,         &kLightsBindings,     &kNoiseBindings,
    &kRotationBySpeedBindings, &kRotationBindings,   &kShapeBindings,
    &kSizeBySpeedBindings,     &kSizeBindings,       &kTrailBindings,
    &kTriggerBindings,         &kUVBindings,         &kVelocityBindings,
};

// The one shared instance, owned by the create and destroy functions below; null before the first
// and after the second.
ParticleSystemPropertyBinding* s_Binding = nullptr;

// The checked cast used when a clip is bound. Null input and objects of other classes both give
// null, so the caller needs one test.
ParticleSystem* AsParticleSystem(Object* object)
{
    return object != nullptr && object->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
}
} // namespace

// Hashes the characters without the terminating zero. The 0 returned for null is not reserved and
// could equal a real path's hash, so a caller that may hold null must test the name as well.
uint32_t ParticlePropertyAttribute(const char* path)
{
    return path != nullptr ? ComputeCrc32(path, std::strlen(path)) : 0u;
}

// Only the hash of the path is kept, so the string need not outlive the call. The binding and
// value type are kept as pointers and must.
void ModulePropertyListAppend(ParticleSystemPropertyList& entries, const char* path,
                              const IParticleSystemModulePropertyBindings* binding,
                              const AnimationValueType* valueType, int32_t index)
{
    entries.push_back({ParticlePropertyAttribute(path), binding, valueType, index});
}

// Orders by the hash read as a signed number, so 0x80000000 and above come before 0. The lookups
// depend on the same order. The sort is stable, so entries with equal hashes stay in registration
// order and the first one registered is found.
void SortParticlePropertyEntries(ParticleSystemPropertyList& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ParticleSystemPropertyEntry& a, const ParticleSystemPropertyEntry& b)
                     { return int32_t(a.attribute) < int32_t(b.attribute); });
}

// Needs a list already sorted by SortParticlePropertyEntries. The result points into the list and
// is lost once the list grows or is reordered.
const ParticleSystemPropertyEntry* FindParticlePropertyEntry(const ParticleSystemPropertyList& entries,
                                                             uint32_t attribute)
{
    // The comparison has to be signed like the sort; with an unsigned one the list would not be in
    // order for the search, and entries could be missed.
    const auto it = std::lower_bound(entries.begin(), entries.end(), int32_t(attribute),
                                     [](const ParticleSystemPropertyEntry& entry, int32_t wanted)
                                     { return int32_t(entry.attribute) < wanted; });
    // The lower bound is merely the first entry not below the wanted one, so it can be a different
    // attribute or the end. The end must be tested before it is dereferenced.
    return it != entries.end() && it->attribute == attribute ? &*it : nullptr;
}

// Builds the entries and their bucket index in one go. Buckets hold positions in the sorted list,
// so registration, sorting and indexing must run in this order, and a later change to the list
// would need the index rebuilt.
ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    m_Entries.reserve(kParticleSystemPropertyCount);
    for (const IParticleSystemModulePropertyBindings* module : kModuleBindings)
        module->RegisterProperties(m_Entries);
    SortParticlePropertyEntries(m_Entries);
    // The entries are in signed order, so their buckets (the top bits with the sign flipped) never
    // decrease along the array.
    size_t e = 0;
    for (size_t bucket = 0; bucket < kAttributeBuckets; ++bucket)
    {
        // Positions are stored in 16 bits, so the list must stay below 65536 entries. An empty
        // bucket starts where the next one does: with two entries in the first bucket and none in
        // the second, the starts are 0, 2, 2.
        m_BucketStart[bucket] = uint16_t(e);
        // Passes over the bucket's entries, leaving e at the start of the next. One pass over the
        // list is enough, because the bucket numbers do not decrease along it.
        while (e < m_Entries.size() && AttributeBucket(m_Entries[e].attribute) == bucket)
            ++e;
    }
    // One extra element holds the end of the last bucket, so Find can read bucket + 1 for every
    // bucket.
    m_BucketStart[kAttributeBuckets] = uint16_t(m_Entries.size());
}

// Returns the first element of an array of kParticleSystemModuleBindingCount pointers. The caller
// takes the length from that constant, as there is no terminator.
const IParticleSystemModulePropertyBindings* const* ParticleSystemPropertyBinding::GetModuleBindings()
{
    return kModuleBindings;
}

// Gives null for an attribute that no entry has. The result points into the binding's own list, so
// it lasts no longer than the binding.
const ParticleSystemPropertyEntry* ParticleSystemPropertyBinding::Find(uint32_t attribute) const
{
    // The lower bound within the attribute's bucket: a binary search over all entries is a chain of
    // nine dependent loads, the bucket a couple of entries scanned in order (the first of equal
    // attributes is met first).
    const size_t bucket = AttributeBucket(attribute);
    // For an empty bucket this equals the start, and the loop does not run.
    const size_t end = m_BucketStart[bucket + 1];
    for (size_t e = m_BucketStart[bucket]; e < end; ++e)
    {
        const ParticleSystemPropertyEntry& entry = m_Entries[e];
        if (entry.attribute == attribute)
            return &entry;
        // Entries ascend within the bucket, so once a greater one appears the attribute cannot
        // follow and the scan can stop.
        if (int32_t(entry.attribute) > int32_t(attribute))
            break;
    }
    return nullptr;
}

// A bound property's target is the particle system BindAttribute checked and stored: reads and
// writes run once per animated value each evaluation and do not test its class again.
float ParticleSystemPropertyBinding::GetValue(const BoundCurve& bound) const
{
    // Despite its name, bindingIndex holds the attribute hash that BindAttribute stored, not a
    // position. Casting back to unsigned restores the same 32 bits.
    const ParticleSystemPropertyEntry* entry = Find(uint32_t(bound.bindingIndex));
    // An unchecked cast: it is valid only for a BoundCurve that BindAttribute has filled with a
    // particle system.
    const ParticleSystem* system = static_cast<const ParticleSystem*>(bound.targetObject);
    // An unknown attribute or a missing target reads as 0, which a caller cannot tell from a
    // stored 0.
    if (entry == nullptr || system == nullptr)
        return 0.0f;
    return entry->binding->GetPropertyValue(*system, entry->index);
}

// Finds the entry as GetValue does and passes the value to the module's binding, which waits for
// the system's jobs and applies the limits. The call can therefore block.
void ParticleSystemPropertyBinding::SetValue(const BoundCurve& bound, float value) const
{
    const ParticleSystemPropertyEntry* entry = Find(uint32_t(bound.bindingIndex));
    ParticleSystem* system = static_cast<ParticleSystem*>(bound.targetObject);
    // With no entry or no target the write is dropped without a report.
    if (entry == nullptr || system == nullptr)
        return;
    entry->binding->SetPropertyValue(*system, entry->index, value);
}

// Does nothing, as the properties here are numbers and switches. BindAttribute refuses object
// reference curves, so none is bound through this class.
void ParticleSystemPropertyBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t ParticleSystemPropertyBinding::GetObjectValue(const BoundCurve&) const
{
    return 0;
}

// Turns a path into the hash a clip stores and tells whether a property has it. No target is
// consulted, so a known path resolves whatever object it is later bound to.
bool ParticleSystemPropertyBinding::ResolveAttribute(const char* propertyName, bool,
                                                     GenericBinding& out) const
{
    // Written before the outcome is known, so out changes even when the result is false.
    out.attribute = ParticlePropertyAttribute(propertyName);
    // The null test is separate because null hashes to 0, and an entry with that hash would
    // otherwise count as a match.
    return propertyName != nullptr && Find(out.attribute) != nullptr;
}

// Checks the class and attribute once, so that the per-frame reads and writes can skip the class
// test. Null means the binding was refused, and out is then left untouched.
const AnimationValueType* ParticleSystemPropertyBinding::BindAttribute(Object& target,
                                                                       const GenericBinding& binding,
                                                                       BoundCurve& out) const
{
    // Object reference curves carry no number, so there is nothing here they could drive.
    if (binding.isPPtrCurve != 0)
        return nullptr;
    ParticleSystem* system = AsParticleSystem(&target);
    const ParticleSystemPropertyEntry* entry = Find(binding.attribute);
    if (system == nullptr || entry == nullptr)
        return nullptr;
    // Stores the hash and not the entry's position, which makes each later access look the entry
    // up again through Find.
    out.bindingIndex = int32_t(binding.attribute);
    out.targetObject = system;
    // Tells the caller whether the property is a switch or a float; GetValue and SetValue exchange
    // floats for both.
    return entry->valueType;
}

// Gives an empty string for every input; this binding offers no translation from serialized paths
// to attributes.
core::string ParticleSystemPropertyBinding::SerializedPropertyPathToCurveAttribute(Object&, const char*) const
{
    return core::string(kMemString);
}

// Also empty for every input. The entries keep hashes and not paths, and a hash cannot be turned
// back into its path.
core::string
ParticleSystemPropertyBinding::CurveAttributeToSerializedPropertyPath(Object&, const GenericBinding&) const
{
    return core::string(kMemString);
}

// Calling it again while the binding exists does nothing and reports success, so there is one
// instance at a time. False means that the allocation failed.
bool CreateParticleSystemPropertyBinding()
{
    if (s_Binding != nullptr)
        return true;
    s_Binding = NEW_WITH_LABEL(ParticleSystemPropertyBinding, kMemParticles)();
    if (s_Binding == nullptr)
        return false;
    // Without an animation module the binding is still created and the result is still true, just
    // with nothing registered. The module should be in place before the first call, since later
    // calls return at the top.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterBindingInterface(ParticleSystem::GetClassRuntimeType(), kParticleSystemBindingKind,
                                            s_Binding);
    return true;
}

// Does nothing when no binding exists, so it may be called twice.
void DestroyParticleSystemPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    // Uses the same memory label as the allocation; the two must match.
    DeleteWithLabel(s_Binding, kMemParticles);
    // Clearing the pointer lets a later create call build a new binding, and makes the getter
    // below return null instead of a dangling pointer.
    s_Binding = nullptr;
}

// Null until the binding is created and again after it is destroyed. Ownership stays here, so
// callers must not delete the result or hold it past destruction.
ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return s_Binding;
}
