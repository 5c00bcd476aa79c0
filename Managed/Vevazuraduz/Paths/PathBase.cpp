// PathBase, PathAppearance, PositionUnits and the spline helpers (see PathBase.h).

#include "Managed/Vevazuraduz/Paths/PathBase.h"

#include <cmath>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// The length below which a path counts as a single point.
constexpr float kShortestPath = 0.0001f;

// Measures positions on a path and converts between path units, distance and a normalized 0 to 1.
// A path kind supplies the curve through its virtual slots; everything here calls the dispatchers,
// so a replaced slot is used throughout. Distances come from two tables that get_PathLength fills
// on demand through ResamplePath and that InvalidateDistanceCache drops. ToPathUnits and
// FromPathUnits read those tables, so they ask for the length first. An unfilled abstract slot
// logs an error through this function and returns a neutral value.
void LogMissingSlot(PathBase* path, const char* slot)
{
    std::string text = "PathBase: the path kind ";
    text += path->m_Class != nullptr ? path->m_Class->m_Name : std::string("?");
    text += " has no ";
    text += slot;
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
// A value that is not a number fails both comparisons and is returned as it is; callers that must
// not pass it on test for it themselves.
float Clamp(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}
float Clamp01(float v)
{
    return Clamp(v, 0.0f, 1.0f);
}
// t is held to 0 to 1, so the result stays between a and b even when rounding puts t slightly
// outside.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
Vector3 Lerp(Vector3 a, Vector3 b, float t)
{
    t = Clamp01(t);
    return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
float SquaredLength(Vector3 v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
float DistanceBetween(Vector3 a, Vector3 b)
{
    return std::sqrt(SquaredLength(a - b));
}
// Round half to even, as the stored search and table sizes are rounded.
float RoundHalfEven(float v)
{
    // nearbyint follows the current rounding mode, whose default is half to even: 2.5 gives 2 and
    // 3.5 gives 4.
    return std::nearbyint(v);
}
// A null table counts as empty, so one check on the count covers both a missing and a too short
// table.
std::size_t TableLength(const scripting::Array* table)
{
    return table != nullptr ? scripting::ArrayLength(table) : 0u;
}
} // namespace

// Blends the four points with weights that add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
// The curve starts at p0 and ends at p3, and p1 and p2 only pull it.
Vector3 CubicBezier(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3)
{
    t = Clamp01(t);
    const float d = 1.0f - t;
    return d * d * d * p0 + 3.0f * d * d * t * p1 + 3.0f * d * t * t * p2 + t * t * t * p3;
}
// The derivative of CubicBezier by t. It is 3 * (p1 - p0) at the start and 3 * (p3 - p2) at the
// end, and it is not normalized.
Vector3 CubicBezierTangent(float t, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3)
{
    t = Clamp01(t);
    return (-3.0f * p0 + 9.0f * p1 - 9.0f * p2 + 3.0f * p3) * (t * t) +
           (6.0f * p0 - 12.0f * p1 + 6.0f * p2) * t - 3.0f * p0 + 3.0f * p1;
}
float CubicBezierScalar(float t, float p0, float p1, float p2, float p3)
{
    t = Clamp01(t);
    const float d = 1.0f - t;
    return d * d * d * p0 + 3.0f * d * d * t * p1 + 3.0f * d * t * t * p2 + t * t * t * p3;
}
// Projects the point on the segment and returns how far along it lies, 0 at a and 1 at b;
// projections beyond an end are held to that end.
float ClosestPointOnSegment(Vector3 point, Vector3 a, Vector3 b)
{
    const Vector3 s = b - a;
    const float len2 = SquaredLength(s);
    // A segment shorter than 0.01 (0.0001 squared) has no useful direction, and at length 0 the
    // division below would fail, so its start is the answer.
    if (len2 < 0.0001f)
        return 0.0f;
    const Vector3 ap = point - a;
    return Clamp01((ap.x * s.x + ap.y * s.y + ap.z * s.z) / len2);
}
bool AlmostZero(Vector3 v)
{
    // Compares squared values and so needs no square root; kPathZeroSquared is a squared length
    // too.
    return SquaredLength(v) < kPathZeroSquared;
}

void PathAppearance::Construct()
{
    m_ActiveColor = RazezAraruz::Color{0.0f, 1.0f, 0.0f, 1.0f};
    m_InactiveColor = RazezAraruz::Color{0.5f, 0.5f, 0.5f, 1.0f};
    m_Width = 0.2f;
}

void PathBase::Construct()
{
    m_Resolution = 20;
    m_Appearance = static_cast<PathAppearance*>(scripting::ObjectNew(PathAppearance::ManagedClass()));
    // The allocation can give null, in which case the path is left without an appearance.
    if (m_Appearance != nullptr)
        m_Appearance->Construct();
}

// The slot dispatchers.
float PathBase::MinPosition()
{
    if (Virtuals().get_MinPosition == nullptr)
        return MinPositionBody();
    return Virtuals().get_MinPosition(this);
}
float PathBase::MaxPosition()
{
    if (Virtuals().get_MaxPosition == nullptr)
        return MaxPositionBody();
    return Virtuals().get_MaxPosition(this);
}
bool PathBase::IsLooped()
{
    if (Virtuals().get_IsLooped == nullptr)
        return IsLoopedBody();
    return Virtuals().get_IsLooped(this);
}
float PathBase::WrapPosition(float position)
{
    if (Virtuals().WrapPosition == nullptr)
        return WrapPositionBody(position);
    return Virtuals().WrapPosition(this, position);
}
Vector3 PathBase::PositionAt(float position)
{
    if (Virtuals().PositionAt == nullptr)
        return PositionAtBody(position);
    return Virtuals().PositionAt(this, position);
}
Vector3 PathBase::TangentAt(float position)
{
    if (Virtuals().TangentAt == nullptr)
        return TangentAtBody(position);
    return Virtuals().TangentAt(this, position);
}
Quaternion PathBase::OrientationAt(float position)
{
    if (Virtuals().OrientationAt == nullptr)
        return OrientationAtBody(position);
    return Virtuals().OrientationAt(this, position);
}
float PathBase::FindClosestPoint(Vector3 point, std::int32_t startSegment, std::int32_t searchRadius,
                                 std::int32_t stepsPerSegment)
{
    if (Virtuals().FindClosestPoint == nullptr)
        return FindClosestPointBody(point, startSegment, searchRadius, stepsPerSegment);
    return Virtuals().FindClosestPoint(this, point, startSegment, searchRadius, stepsPerSegment);
}
float PathBase::WrapUnit(float position, PositionUnits units)
{
    if (Virtuals().WrapUnit == nullptr)
        return WrapUnitBody(position, units);
    return Virtuals().WrapUnit(this, position, units);
}
std::int32_t PathBase::SamplesPerSegment()
{
    if (Virtuals().get_SamplesPerSegment == nullptr)
        return SamplesPerSegmentBody();
    return Virtuals().get_SamplesPerSegment(this);
}
void PathBase::InvalidateDistanceCache()
{
    if (Virtuals().InvalidateDistanceCache == nullptr)
        InvalidateDistanceCacheBody();
    else
        Virtuals().InvalidateDistanceCache(this);
}
std::int32_t PathBase::DistanceTableSize() const
{
    return static_cast<std::int32_t>(TableLength(m_PosToDistance));
}

// The abstract slots' bodies.
float PathBase::MinPositionBody()
{
    LogMissingSlot(this, "MinPosition");
    return 0.0f;
}
float PathBase::MaxPositionBody()
{
    LogMissingSlot(this, "MaxPosition");
    return 0.0f;
}
bool PathBase::IsLoopedBody()
{
    LogMissingSlot(this, "IsLooped");
    return false;
}
Vector3 PathBase::PositionAtBody(float)
{
    LogMissingSlot(this, "PositionAt");
    return Vector3{0.0f, 0.0f, 0.0f};
}
Vector3 PathBase::TangentAtBody(float)
{
    LogMissingSlot(this, "TangentAt");
    // A unit vector along z, not zero, so code that takes a direction from it still has one.
    return Vector3{0.0f, 0.0f, 1.0f};
}
Quaternion PathBase::OrientationAtBody(float)
{
    LogMissingSlot(this, "OrientationAt");
    return Quaternion::get_identity();
}
std::int32_t PathBase::SamplesPerSegmentBody()
{
    LogMissingSlot(this, "SamplesPerSegment");
    // With 0 samples get_PathLength returns 0 before it builds any table.
    return 0;
}

// Brings a position in path units onto the path: around on a loop, held to the ends otherwise. The
// slot can be replaced, so a path kind may use other rules.
float PathBase::WrapPositionBody(float position)
{
    const float maxPosition = MaxPosition();
    // An empty range has one place only, and fmod by 0 would give a value that is not a number.
    if (maxPosition == 0.0f)
        return 0.0f;
    float wrapped;
    if (IsLooped())
    {
        // fmod keeps the sign of its first argument: with a maximum of 4, -1 stays -1 and needs
        // the addition to become 3. A position of exactly 4 becomes 0, the same point on the loop.
        wrapped = std::fmod(position, maxPosition);
        if (wrapped < 0.0f)
            wrapped += maxPosition;
    }
    else
    {
        wrapped = Clamp(position, 0.0f, maxPosition);
    }
    // A position that is not a number (or an infinite one on a loop) has no place on the path.
    return std::isnan(wrapped) ? 0.0f : wrapped;
}
float PathBase::WrapUnitBody(float position, PositionUnits units)
{
    switch (units)
    {
        case PositionUnits::Distance:
            return WrapDistance(position);
        case PositionUnits::Normalized:
        {
            const float length = get_PathLength();
            if (length < kShortestPath)
                return 0.0f;
            // Scales to a distance, wraps there and scales back. On a loop of length 8, 1.25
            // becomes 10, then 2, then 0.25; on an open path it ends at 1. The check above keeps
            // the division away from lengths near 0.
            return WrapDistance(length * position) / length;
        }
        case PositionUnits::PathUnits:
            break;
    }
    return WrapPosition(position);
}
// Leaves the two step sizes alone; the null tables and the sample count of 0 are what mark the
// cache as empty. The length must go back to 0 because ResamplePath adds to it.
void PathBase::InvalidateDistanceCacheBody()
{
    m_DistanceToPos = nullptr;
    m_PosToDistance = nullptr;
    m_CachedSampleSteps = 0;
    m_PathLength = 0.0f;
}

// Distance and normalized positions start at 0 whatever the path's own first position is.
float PathBase::MinUnit(PositionUnits units)
{
    return units == PositionUnits::PathUnits ? MinPosition() : 0.0f;
}
float PathBase::MaxUnit(PositionUnits units)
{
    switch (units)
    {
        case PositionUnits::Normalized:
            return 1.0f;
        case PositionUnits::Distance:
            return get_PathLength();
        case PositionUnits::PathUnits:
            break;
    }
    return MaxPosition();
}
Vector3 PathBase::PositionAtUnit(float position, PositionUnits units)
{
    return PositionAt(ToPathUnits(position, units));
}
Vector3 PathBase::TangentAtUnit(float position, PositionUnits units)
{
    return TangentAt(ToPathUnits(position, units));
}
Quaternion PathBase::OrientationAtUnit(float position, PositionUnits units)
{
    return OrientationAt(ToPathUnits(position, units));
}
// Builds the distance tables on first use, so a simple length query can cost a full resampling.
// Callers that read the tables rely on this call having filled them.
float PathBase::get_PathLength()
{
    const std::int32_t samples = SamplesPerSegment();
    if (samples < 1)
        return 0.0f;
    if (!DistanceCacheIsValid())
        ResamplePath(samples);
    return m_PathLength;
}
bool PathBase::DistanceCacheIsValid()
{
    // With an empty range there is nothing to sample, so the cache counts as valid and no
    // resampling is started.
    if (MaxPosition() == MinPosition())
        return true;
    // Compares the sample count but not the shape of the path. Whoever moves a path's points has
    // to call InvalidateDistanceCache, or the old length and tables stay in use.
    return m_DistanceToPos != nullptr && m_PosToDistance != nullptr && m_CachedSampleSteps > 0 &&
           m_CachedSampleSteps == SamplesPerSegment();
}
// Wraps or holds a distance in the same way as a position: on a loop of length 10, 23 becomes 3
// and -1 becomes 9.
float PathBase::WrapDistance(float distance)
{
    const float length = get_PathLength();
    if (length < 0.00001f)
        return 0.0f;
    if (IsLooped())
    {
        distance = std::fmod(distance, length);
        if (distance < 0.0f)
            distance += length;
    }
    // Also applied on a loop, where adding the length to a tiny negative remainder could round. A
    // distance that is not a number passes through.
    return Clamp(distance, 0.0f, length);
}

// Fills two tables of equal size: the distance travelled at equal steps of position, and from it
// the position offset at equal steps of distance.
void PathBase::ResamplePath(std::int32_t stepsPerSegment)
{
    // Comes first so the length starts from 0 and every early return leaves an empty cache.
    InvalidateDistanceCache();
    // The table size follows the samples per segment, so they are held to the stored range.
    if (stepsPerSegment < 1 || stepsPerSegment > 100)
    {
        const std::int32_t clamped = stepsPerSegment < 1 ? 1 : 100;
        RazezAraruz::Debug::LogError(
            scripting::StringNew(("PathBase: samples per segment " + std::to_string(stepsPerSegment) +
                                  " held to " + std::to_string(clamped))
                                     .c_str()));
        stepsPerSegment = clamped;
    }
    const float minPosition = MinPosition();
    const float maxPosition = MaxPosition();
    const float stepSize = 1.0f / static_cast<float>(stepsPerSegment);
    const float span = (maxPosition - minPosition) / stepSize;
    // Path positions are whole waypoint counts, so the span is finite and non-negative; anything
    // else leaves the cache empty.
    if (!(span >= 0.0f) || span > 2.0e8f)
    {
        RazezAraruz::Debug::LogError(
            scripting::StringNew("PathBase: the path's position range cannot be sampled"));
        return;
    }
    // Three segments at 4 steps give a span of 12 and 13 entries, since both ends are stored.
    // Rounding matters where the step is not exact: a span of 8.9999 still counts as 9 steps,
    // where a plain cast would lose the last one.
    const std::int32_t count = static_cast<std::int32_t>(RoundHalfEven(span)) + 1;

    scripting::ClassRecord* floatClass = scripting::ManagedClassOf<float>::Get();
    scripting::Array* posToDistance = scripting::ArrayNew(floatClass, count, nullptr);
    if (posToDistance == nullptr)
        return;
    m_PosToDistance = posToDistance;
    m_CachedSampleSteps = stepsPerSegment;
    m_cachedPosStepSize = stepSize;

    float* toDistance = scripting::ArrayData<float>(posToDistance);
    Vector3 previous = PositionAt(0.0f);
    toDistance[0] = 0.0f;
    float position = minPosition;
    for (std::int32_t i = 1; i < count; ++i)
    {
        position += stepSize;
        const Vector3 next = PositionAt(position);
        // Sums straight chords, so a curved path measures slightly short; more samples bring the
        // sum closer to the curve.
        m_PathLength += DistanceBetween(previous, next);
        toDistance[i] = m_PathLength;
        previous = next;
    }

    scripting::Array* distanceToPos = scripting::ArrayNew(floatClass, count, nullptr);
    if (distanceToPos == nullptr)
    {
        // Drops the first table again, so that the cache is not left with one of its two halves.
        InvalidateDistanceCache();
        return;
    }
    m_DistanceToPos = distanceToPos;
    float* toPosition = scripting::ArrayData<float>(distanceToPos);
    toPosition[0] = 0.0f;
    // With a single entry there are no steps, and the division below would be by 0. The readers
    // refuse tables of fewer than two entries for the same reason.
    if (count < 2)
        return;
    m_cachedDistanceStepSize = m_PathLength / static_cast<float>(count - 1);
    float distance = 0.0f;
    std::int32_t j = 1;
    for (std::int32_t i = 1; i < count; ++i)
    {
        distance += m_cachedDistanceStepSize;
        // Distances only grow, so j moves forward and both tables are gone through once. The bound
        // keeps j on the last entry when rounding takes the distance slightly past the end.
        while (j < count - 1 && toDistance[j] < distance)
            ++j;
        const float d0 = toDistance[j - 1];
        const float d1 = toDistance[j];
        const float interval = d1 - d0;
        // An interval of length 0 (coincident samples) stores its start.
        const float t = interval > 0.0f ? (distance - d0) / interval : 0.0f;
        // With distances {0, 1, 4} and a position step of 0.5 the distance step is 2. Distance 2
        // lies a third of the way from 1 to 4, so its offset is 0.5 * (1/3 + 1), about 0.667;
        // distance 4 gives 1. The offsets count from the path's minimum, which ToPathUnits adds.
        toPosition[i] = stepSize * (t + static_cast<float>(j - 1));
    }
}

// Turns a distance or normalized position into path units by interpolating in the distance table.
// Path units are returned unchanged, without wrapping.
float PathBase::ToPathUnits(float position, PositionUnits units)
{
    if (units == PositionUnits::PathUnits)
        return position;
    if (SamplesPerSegment() < 1 || get_PathLength() < kShortestPath)
        return MinPosition();
    // From here on the position is a distance: 0.75 on a path of length 4 becomes 3.
    if (units == PositionUnits::Normalized)
        position *= get_PathLength();
    const std::size_t count = TableLength(m_DistanceToPos);
    // The negated comparison refuses a step of 0 as well as one that is not a number, before it is
    // used as a divisor.
    if (count < 2 || !(m_cachedDistanceStepSize > 0.0f))
        return MinPosition();
    const float x = WrapDistance(position) / m_cachedDistanceStepSize;
    // Has to come before the cast to an index below, which is undefined for such a value.
    if (std::isnan(x))
        return x;
    // The last entry has no successor to interpolate towards, so the end is answered directly.
    if (x >= static_cast<float>(count - 1))
        return MaxPosition();
    const std::size_t i = static_cast<std::size_t>(std::floor(x));
    // Repeats the bound on the integer index, because a large count can be rounded when it is
    // turned into a float.
    if (i >= count - 1)
        return MaxPosition();
    const float* toPosition = scripting::ArrayData<float>(m_DistanceToPos);
    // With the offsets {0, 0.667, 1} and a distance step of 2, distance 3 gives x = 1.5, halfway
    // between 0.667 and 1, so about 0.833 past the minimum.
    return MinPosition() + Lerp(toPosition[i], toPosition[i + 1], x - static_cast<float>(i));
}
// The way back from ToPathUnits, read from the table of distances by position. With distances {0,
// 1, 4} and a step of 0.5, position 0.75 gives x = 1.5 and a distance of 2.5, or 0.625 normalized.
float PathBase::FromPathUnits(float position, PositionUnits units)
{
    if (units == PositionUnits::PathUnits)
        return position;
    const float length = get_PathLength();
    if (length < kShortestPath || SamplesPerSegment() < 1)
        return 0.0f;
    const std::size_t count = TableLength(m_PosToDistance);
    if (count < 2 || !(m_cachedPosStepSize > 0.0f))
        return 0.0f;
    const float x = WrapPosition(position) / m_cachedPosStepSize;
    float distance;
    // The test for a value that is not a number stands first, so the index cast is not reached
    // with one; it gets the full length, as the path's end does.
    if (std::isnan(x) || x >= static_cast<float>(count - 1))
    {
        distance = m_PathLength;
    }
    else
    {
        const std::size_t i = static_cast<std::size_t>(std::floor(x));
        const float* toDistance = scripting::ArrayData<float>(m_PosToDistance);
        distance =
            i >= count - 1 ? m_PathLength : Lerp(toDistance[i], toDistance[i + 1], x - static_cast<float>(i));
    }
    return units == PositionUnits::Normalized ? distance / length : distance;
}

// Searches by chords from coarse to fine: each pass finds the nearest chord in its window, and the
// next looks around that place with a smaller step. The result is in path units and is not
// wrapped, so on a loop it can lie outside the path's range.
float PathBase::FindClosestPointBody(Vector3 point, std::int32_t startSegment, std::int32_t searchRadius,
                                     std::int32_t stepsPerSegment)
{
    float start = MinPosition();
    float end = MaxPosition();
    const bool looped = IsLooped();
    // A negative radius searches the whole path; otherwise the window covers the start segment and
    // up to half segments on each side.
    if (searchRadius >= 0)
    {
        // Half the range is the limit, so a window does not go far round a loop twice. With a
        // range of 5 and a radius of 4, half is 2; from segment 3 the window runs from 1 to 6, and
        // an open path cuts it at 5.
        const float half = std::floor(std::fmin(static_cast<float>(searchRadius), (end - start) * 0.5f));
        start = static_cast<float>(startSegment) - half;
        end = static_cast<float>(startSegment) + half + 1.0f;
        if (!looped)
        {
            start = std::fmax(start, MinPosition());
            end = std::fmin(end, MaxPosition());
        }
    }
    const float clampedSteps = Clamp(static_cast<float>(stepsPerSegment), 1.0f, 100.0f);
    const std::int32_t steps = static_cast<std::int32_t>(RoundHalfEven(clampedSteps));
    // With one step per segment the step size would not shrink, so further passes would gain
    // nothing.
    const int passes = steps == 1 ? 1 : 3;
    // The answer if no chord gets measured.
    float best = static_cast<float>(startSegment);
    float bestDistance = std::numeric_limits<float>::max();
    float step = 1.0f;
    for (int pass = 0; pass < passes; ++pass)
    {
        // Each pass measures its own finer chords: a coarse chord on the inside of a bend lies
        // nearer the point than the curve does, so a distance carried over from it would stop the
        // refinement short.
        if (pass > 0)
            bestDistance = std::numeric_limits<float>::max();
        Vector3 a = PositionAt(start);
        // Shrinks with each pass: with 10 steps it is 0.1, then 0.01, then 0.001.
        step /= static_cast<float>(steps);
        // The samples are counted, not summed: f = start + k × step while f ≤ end.
        const double span =
            (static_cast<double>(end) - static_cast<double>(start)) / static_cast<double>(step);
        // The window is shorter than one step, or its size is not a number, so there is no chord
        // to measure. The window is set around the best place so far and the next pass tries with
        // a finer step.
        if (!(span >= 1.0))
        {
            start = best - step;
            end = best + step;
            if (!looped)
            {
                start = std::fmax(start, MinPosition());
                end = std::fmin(end, MaxPosition());
            }
            continue;
        }
        // One more than the whole steps, to allow for rounding; the check against end drops it if
        // it lies outside. The cap bounds the work on very long ranges.
        const std::int64_t samples = span > 1.0e7 ? 10000000 : static_cast<std::int64_t>(span) + 1;
        for (std::int64_t k = 1; k <= samples; ++k)
        {
            const float f = start + static_cast<float>(k) * step;
            if (!(f <= end))
                break;
            const Vector3 b = PositionAt(f);
            const float t = ClosestPointOnSegment(point, a, b);
            const float e = SquaredLength(point - Lerp(a, b, t));
            // Strictly nearer, so of several equally near chords the first one is kept.
            if (e < bestDistance)
            {
                bestDistance = e;
                // f is the chord's end, so the found place lies (1 - t) steps before it: with f =
                // 2.3, a step of 0.1 and t = 0.25 it is 2.225.
                best = f - (1.0f - t) * step;
            }
            a = b;
        }
        // One step to each side covers the neighbouring chords too, as the nearest point of the
        // curve may lie just across a sample.
        start = best - step;
        end = best + step;
        // An open path ends where it ends: the refinement stays on it, as the first pass does.
        if (!looped)
        {
            start = std::fmax(start, MinPosition());
            end = std::fmin(end, MaxPosition());
        }
    }
    return best;
}

#define SCRIPTING_MEMBERS_DEFINE PathAppearance
#include "Managed/Vevazuraduz/Paths/PathAppearance.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PathBase
#include "Managed/Vevazuraduz/Paths/PathBase.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::PositionUnits, Vevazuraduz::kVevazuraduzNamespace, "PositionUnits",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("PathUnits", 0);
    builder.Value("Distance", 1);
    builder.Value("Normalized", 2);
}
SCRIPTING_CLASS(Vevazuraduz::PathAppearance, Vevazuraduz::kVevazuraduzNamespace, "PathAppearance",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::PathAppearance;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/PathAppearance.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::PathBase, Vevazuraduz::kVevazuraduzNamespace, "PathBase",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::PathBase;
    // Marked abstract for the scripting side; in this code the abstract slots still have bodies,
    // which log.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/PathBase.members.inc"
}
