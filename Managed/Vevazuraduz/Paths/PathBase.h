#pragma once
// Vevazuraduz.PathBase: the abstract base of camera paths. A path is a curve in its object's local
// space, evaluated in world space, whose native parameter is the path unit (0 the first waypoint, 1
// the second, fractions between). The base adds distance along the path and a normalised 0..1
// position by sampling the path into a distance cache (built lazily when the length is first
// needed, rebuilt when the samples per segment change, dropped by InvalidateDistanceCache), and a
// closest-point search in up to three refining passes.
//
// Virtual slots, in order: MinPosition, MaxPosition, IsLooped, WrapPosition, PositionAt, TangentAt,
// OrientationAt, FindClosestPoint, WrapUnit, SamplesPerSegment, InvalidateDistanceCache. The
// abstract ones log that the path kind lacks them when reached through an empty slot and answer 0,
// false, zero or identity.
//
// Sound forms: a sample interval of length 0 met while building the distance-to-position table
// stores the interval's start instead of a non-finite entry; a position that is not a number wraps
// to 0; the closest-point search counts its samples with an integer, so a long path at a fine step
// cannot stall on a float that no longer grows, and each refining pass starts its own best
// distance (a coarse chord inside a bend is nearer than the curve and would end the refinement); conversions
// of a non-number stay a non-number without indexing the tables.
//
// Also here: PathAppearance (the editor's drawing options), PositionUnits, and the spline helpers
// the paths and dollies share (CubicBezier, CubicBezierTangent, ClosestPointOnSegment, AlmostZero).
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace Vevazuraduz
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

enum class PositionUnits : std::int32_t
{
    PathUnits = 0,
    Distance = 1,
    Normalized = 2,
};

// The squared length below which a vector counts as zero (the float nearest to 1e-4 squared).
inline constexpr float kPathZeroSquared = 9.999999e-9f;

struct PathAppearance : scripting::Object
{
    SCRIPTING_OBJECT(PathAppearance, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/PathAppearance.members.inc"
};

struct PathBaseVirtuals
{
    float (*get_MinPosition)(scripting::Object*);
    float (*get_MaxPosition)(scripting::Object*);
    bool (*get_IsLooped)(scripting::Object*);
    float (*WrapPosition)(scripting::Object*, float);
    Vector3 (*PositionAt)(scripting::Object*, float);
    Vector3 (*TangentAt)(scripting::Object*, float);
    Quaternion (*OrientationAt)(scripting::Object*, float);
    float (*FindClosestPoint)(scripting::Object*, Vector3, std::int32_t, std::int32_t, std::int32_t);
    float (*WrapUnit)(scripting::Object*, float, PositionUnits);
    std::int32_t (*get_SamplesPerSegment)(scripting::Object*);
    void (*InvalidateDistanceCache)(scripting::Object*);
};

struct PathBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PathBase, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/PathBase.members.inc"

    const PathBaseVirtuals& Virtuals() const
    {
        return scripting::VirtualsOf<PathBaseVirtuals>(this);
    }
    // The slots, each checked for an empty entry first.
    float MinPosition();
    float MaxPosition();
    bool IsLooped();
    float WrapPosition(float position);
    Vector3 PositionAt(float position);
    Vector3 TangentAt(float position);
    Quaternion OrientationAt(float position);
    float FindClosestPoint(Vector3 point, std::int32_t startSegment, std::int32_t searchRadius,
                           std::int32_t stepsPerSegment);
    float WrapUnit(float position, PositionUnits units);
    std::int32_t SamplesPerSegment();
    void InvalidateDistanceCache();

    // The number of entries in each distance table (0 when none).
    std::int32_t DistanceTableSize() const;
};

// The shared spline helpers.
Vector3 CubicBezier(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);
Vector3 CubicBezierTangent(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3);
float CubicBezierScalar(float t, float p0, float p1, float p2, float p3);
float ClosestPointOnSegment(Vector3 point, Vector3 a, Vector3 b);
bool AlmostZero(Vector3 v);
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::PositionUnits)
