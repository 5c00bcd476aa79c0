/*
 * Computes normals, areas, fitted planes, extremes, averages and tolerant comparisons from the
 * arguments alone, keeping no state between calls, so no call order matters. The public methods
 * are mostly thin fronts over templates and helpers in the unnamed namespace, which hold the loops
 * and the rules for ties, empty lists and tolerances. Index lists are read through one checked
 * accessor, so a bad entry raises instead of reading outside the span. Normals go through the
 * cross product of the first three corners, either once or as a mean over triples.
 */
#include "Managed/ZuvEvovado/Math/GeometryMath.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

// The position is a signed 64-bit value so that a negative index is caught before the cast turns
// it into a huge unsigned one. The read below the test relies on the raise not returning, because
// a span's own operator[] does no checking that can be counted on.
template <class T>
const T& At(std::span<const T> values, std::int64_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= values.size())
        RaiseIndexError(kIndexMessage);
    return values[static_cast<std::size_t>(position)];
}

Vector3 Normalized(Vector3 v)
{
    return Vector3::Normalize(v);
}

// (p1 - p0) x (p2 - p0): zero below the smallest float, else normalised.
Vector3 NormalOfFirstThree(Vector3 p0, Vector3 p1, Vector3 p2)
{
    const Vector3 n = Vector3::Cross(p1 - p0, p2 - p0);
    // Catches coincident and exactly collinear points. A small triangle passes this test but can
    // still come out as zero from the engine's normalisation: two perpendicular legs of 0.001 give
    // a cross product of length 1e-6, under its 1e-5 limit.
    if (n.get_magnitude() < GeometryMath::kSmallestFloat)
        return Vector3{0.0f, 0.0f, 0.0f};
    return Normalized(n);
}

// Sums unit normals, so a sliver and a large triangle weigh the same, and opposite windings cancel
// out. The position callback takes a corner number, which lets plain points and indexed vertices
// share the loop.
template <class Get>
Vector3 MeanTriangleNormal(std::size_t count, Get position)
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    // Written as i + 2 < count because count is unsigned and count - 2 would wrap round for fewer
    // than two corners.
    for (std::size_t i = 0; i + 2 < count; i += 3)
        sum = sum + GeometryMath::TriangleNormal(position(i), position(i + 1), position(i + 2));
    return Normalized(sum / static_cast<float>(count / 3));
}

// Works on x and y separately, so the result need not be one of the inputs: the smallest of (1, 5)
// and (3, 2) is (1, 2). The first element is the seed and is read before the count is looked at,
// so with the checked accessors passed in below an empty list raises the index error.
template <class T, class Pick>
Vector2 Extreme(std::span<const Vector2> values, std::size_t count, T at, Pick pick)
{
    Vector2 result = at(0);
    for (std::size_t i = 1; i < count; ++i)
    {
        const Vector2 v = at(i);
        result.x = pick(result.x, v.x);
        result.y = pick(result.y, v.y);
    }
    (void)values;
    return result;
}

// A tie keeps a. A not-a-number b loses the comparison and is skipped, while a not-a-number a
// stays, so in a running extreme only a bad first element spoils the result. Greater behaves the
// same way.
float Lesser(float a, float b)
{
    return b < a ? b : a;
}

float Greater(float a, float b)
{
    return b > a ? b : a;
}

template <class V>
V MeanOf(std::span<const V> values)
{
    V sum{};
    for (const V& v : values)
        sum = sum + v;
    return sum / static_cast<float>(values.size());
}

// An index listed twice is added twice and counted twice, which makes repetition act as a weight:
// indexes 0, 0, 1 over values 3 and 9 give (3 + 3 + 9) / 3 = 5.
template <class V>
V MeanOf(std::span<const V> values, IndexSpan indexes)
{
    V sum{};
    for (std::int32_t index : indexes)
        sum = sum + At(values, index);
    return sum / static_cast<float>(indexes.size());
}

// Alpha is summed like the other channels and nothing is clamped, because partial sums go above 1
// before the division brings them back.
Color ColorSum(Color a, Color b)
{
    return Color{a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

Color ColorDivided(Color c, float d)
{
    return Color{c.r / d, c.g / d, c.b / d, c.a / d};
}

// Strictly less than, so a delta of zero or below matches nothing, not even equal values, and a
// not-a-number on either side fails.
bool Near(float a, float b, float delta)
{
    return std::fabs(a - b) < delta;
}

// A magnitude exactly equal to delta counts as zero, and so does not-a-number.
float MaskOf(float value, float delta)
{
    return std::fabs(value) > delta ? 1.0f : 0.0f;
}
} // namespace

void GeometryMath::Difference(Vector3 a, Vector3 b, Vector3& out)
{
    out = Vector3{b.x - a.x, b.y - a.y, b.z - a.z};
}

// Both operands arrive by value, so out may be the very variable passed as a or b.
void GeometryMath::Cross(Vector3 a, Vector3 b, Vector3& out)
{
    out = Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void GeometryMath::Cross(Vector3 a, Vector3 b, float& x, float& y, float& z)
{
    x = a.y * b.z - a.z * b.y;
    y = a.z * b.x - a.x * b.z;
    z = a.x * b.y - a.y * b.x;
}

float GeometryMath::Secant(float radians)
{
    return 1.0f / std::cos(radians);
}

// Leaves out the square root, so compare the result with a squared limit: (0, 0, 0) to (1, 2, 2)
// gives 9, for a distance of 3.
float GeometryMath::SqrDistance(Vector3 a, Vector3 b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

Vector3 GeometryMath::TriangleNormal(Vector3 p0, Vector3 p1, Vector3 p2)
{
    return NormalOfFirstThree(p0, p1, p2);
}

// Six points are read as two separate triangles and averaged, but four points use only the first
// three. Fewer than three give zero here, whereas the vertex overload raises.
Vector3 GeometryMath::Normal(std::span<const Vector3> points)
{
    if (points.size() < 3)
        return Vector3{0.0f, 0.0f, 0.0f};
    if (points.size() % 3 == 0)
        return MeanTriangleNormal(points.size(), [&](std::size_t i) { return points[i]; });
    return NormalOfFirstThree(points[0], points[1], points[2]);
}

Vector3 GeometryMath::Normal(std::span<const ModelVertex> vertices)
{
    return NormalOfFirstThree(At(vertices, 0).position, At(vertices, 1).position, At(vertices, 2).position);
}

Vector3 GeometryMath::Normal(std::span<const ModelVertex> vertices, IndexSpan indexes)
{
    // A list that does not divide into triangles is ignored as a whole, not cut short. An empty
    // list does divide by three, so it takes the mean path and never falls back to the vertices.
    if (indexes.size() % 3 != 0)
        return Normal(vertices);
    return MeanTriangleNormal(indexes.size(),
                              [&](std::size_t i) { return At(vertices, indexes[i]).position; });
}

// Fits by least squares: sums the products of the offsets from the centroid, then solves for a
// normal with one component fixed at 1. The points must span a plane, since collinear ones leave
// all three determinants at zero and no usable divisor.
Plane GeometryMath::FindBestPlane(std::span<const Vector3> points, IndexSpan indexes)
{
    const bool listed = !indexes.empty();
    const std::size_t count = listed ? indexes.size() : points.size();
    auto point = [&](std::size_t i) { return listed ? At(points, indexes[i]) : points[i]; };
    Vector3 centroid{0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < count; ++i)
        centroid = centroid + point(i);
    centroid = centroid / static_cast<float>(count);
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const Vector3 d = point(i) - centroid;
        xx += d.x * d.x;
        xy += d.x * d.y;
        xz += d.x * d.z;
        yy += d.y * d.y;
        yz += d.y * d.z;
        zz += d.z * d.z;
    }
    // Each determinant tells how well the points spread when seen along that axis. Dividing by the
    // largest keeps the solution stable. The square (0, 0), (1, 0), (1, 1), (0, 1) at z = 0 has xx
    // = yy = 1 and the other sums zero, so detZ = 1 wins and the normal is (0, 0, 1).
    const float detX = yy * zz - yz * yz;
    const float detY = xx * zz - xz * xz;
    const float detZ = xx * yy - xy * xy;
    Vector3 direction;
    if (detX > detY && detX > detZ)
        direction = Vector3{1.0f, (xz * yz - xy * zz) / detX, (xy * yz - xz * yy) / detX};
    else if (detY > detZ)
        direction = Vector3{(yz * xz - xy * zz) / detY, 1.0f, (xy * xz - yz * xx) / detY};
    else
        direction = Vector3{(yz * xy - xz * yy) / detZ, (xy * xz - yz * xx) / detZ, 1.0f};
    Plane plane{};
    // The fixed component is +1, so the normal faces the positive side of the chosen axis whatever
    // the order of the points. Callers that need it to follow the winding must compare and flip it
    // themselves.
    plane.Construct(Normalized(direction), centroid);
    return plane;
}

// The absolute dot product accepts both directions of an axis. Epsilon bounds 1 - cos(angle), not
// the angle: 0.01 admits about 8 degrees.
bool GeometryMath::IsCardinalAxis(Vector3 v, float epsilon)
{
    const Vector3 n = Normalized(v);
    return 1.0f - std::fabs(Vector3::Dot(n, Vector3::get_up())) < epsilon ||
           1.0f - std::fabs(Vector3::Dot(n, Vector3::get_forward())) < epsilon ||
           1.0f - std::fabs(Vector3::Dot(n, Vector3::get_right())) < epsilon;
}

float GeometryMath::TriangleArea(Vector3 p0, Vector3 p1, Vector3 p2)
{
    const float u = (p0 - p2).get_sqrMagnitude();
    const float v = (p2 - p1).get_sqrMagnitude();
    const float w = (p1 - p0).get_sqrMagnitude();
    // Heron's formula in squared side lengths, which needs just one root; 0.0625 is 1/16. For
    // sides 3, 4, 5 the squares 9, 16, 25 give 1538 - 962 = 576, times 0.0625 is 36, and the area
    // is 6.
    return std::sqrt((2.0f * u * v + 2.0f * v * w + 2.0f * w * u - u * u - v * v - w * w) * 0.0625f);
}

// Adds unsigned areas, so overlapping triangles count twice and winding has no effect. One or two
// indexes left over at the end are neither used nor checked.
float GeometryMath::PolygonArea(std::span<const Vector3> points, IndexSpan indexes)
{
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
        area += TriangleArea(At(points, indexes[i]), At(points, indexes[i + 1]), At(points, indexes[i + 2]));
    return area;
}

float GeometryMath::Max(float a, float b)
{
    // When the comparison fails b is returned, so a not-a-number passes through from b but not
    // from a.
    return a > b ? a : b;
}

float GeometryMath::Max(float a, float b, float c)
{
    // The largest of the three, ties included.
    return Max(Max(a, b), c);
}

Vector2 GeometryMath::SmallestVector2(std::span<const Vector2> values)
{
    return Extreme(
        values, values.size(), [&](std::size_t i) { return At(values, static_cast<std::int64_t>(i)); },
        Lesser);
}

// Two checked reads per step: the position in the index list, then the index found there.
Vector2 GeometryMath::SmallestVector2(std::span<const Vector2> values, IndexSpan indexes)
{
    return Extreme(
        values, indexes.size(),
        [&](std::size_t i) { return At(values, At(indexes, static_cast<std::int64_t>(i))); }, Lesser);
}

Vector2 GeometryMath::LargestVector2(std::span<const Vector2> values)
{
    return Extreme(
        values, values.size(), [&](std::size_t i) { return At(values, static_cast<std::int64_t>(i)); },
        Greater);
}

Vector2 GeometryMath::LargestVector2(std::span<const Vector2> values, IndexSpan indexes)
{
    return Extreme(
        values, indexes.size(),
        [&](std::size_t i) { return At(values, At(indexes, static_cast<std::int64_t>(i))); }, Greater);
}

// The middle of the bounding box, not the mean: x values 0, 0 and 9 give 4.5 rather than 3.
Vector3 GeometryMath::BoundsCenter(std::span<const Vector3> points)
{
    if (points.empty())
        return Vector3{0.0f, 0.0f, 0.0f};
    Vector3 low = points[0];
    Vector3 high = points[0];
    for (const Vector3& p : points)
    {
        low = Vector3{Lesser(low.x, p.x), Lesser(low.y, p.y), Lesser(low.z, p.z)};
        high = Vector3{Greater(high.x, p.x), Greater(high.y, p.y), Greater(high.z, p.z)};
    }
    return Vector3{(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, (low.z + high.z) / 2.0f};
}

Vector2 GeometryMath::Average(std::span<const Vector2> values)
{
    return MeanOf(values);
}

Vector2 GeometryMath::Average(std::span<const Vector2> values, IndexSpan indexes)
{
    return MeanOf(values, indexes);
}

Vector3 GeometryMath::Average(std::span<const Vector3> values)
{
    return MeanOf(values);
}

Vector3 GeometryMath::Average(std::span<const Vector3> values, IndexSpan indexes)
{
    return MeanOf(values, indexes);
}

Vector4 GeometryMath::Average(std::span<const Vector4> values)
{
    return MeanOf(values);
}

Vector4 GeometryMath::Average(std::span<const Vector4> values, IndexSpan indexes)
{
    return MeanOf(values, indexes);
}

Color GeometryMath::Average(std::span<const Color> values)
{
    // The sum starts with the first summand; an empty list reads nothing and is not a number.
    if (values.empty())
        return ColorDivided(Color{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
    Color sum = values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        sum = ColorSum(sum, values[i]);
    return ColorDivided(sum, static_cast<float>(values.size()));
}

Color GeometryMath::Average(std::span<const Color> values, IndexSpan indexes)
{
    // Must come before the seed below, which reads indexes[0] without a check.
    if (indexes.empty())
        return ColorDivided(Color{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
    Color sum = At(values, indexes[0]);
    for (std::size_t i = 1; i < indexes.size(); ++i)
        sum = ColorSum(sum, At(values, indexes[i]));
    return ColorDivided(sum, static_cast<float>(indexes.size()));
}

// Takes the absolute value of delta, so -0.1 acts as 0.1 here, unlike in the vector and colour
// versions.
bool GeometryMath::Approx(float a, float b, float delta)
{
    return std::fabs(b - a) < std::fabs(delta);
}

bool GeometryMath::Approx2(Vector2 a, Vector2 b, float delta)
{
    return Near(a.x, b.x, delta) && Near(a.y, b.y, delta);
}

bool GeometryMath::Approx3(Vector3 a, Vector3 b, float delta)
{
    return Near(a.x, b.x, delta) && Near(a.y, b.y, delta) && Near(a.z, b.z, delta);
}

bool GeometryMath::Approx4(Vector4 a, Vector4 b, float delta)
{
    return Near(a.x, b.x, delta) && Near(a.y, b.y, delta) && Near(a.z, b.z, delta) && Near(a.w, b.w, delta);
}

bool GeometryMath::ApproxColor(Color a, Color b, float delta)
{
    return Near(a.r, b.r, delta) && Near(a.g, b.g, delta) && Near(a.b, b.b, delta) && Near(a.a, b.a, delta);
}

std::int32_t GeometryMath::Wrap(std::int32_t value, std::int32_t lower, std::int32_t upper)
{
    // In 64 bits so that no range or step overflows; an empty range (upper < lower) wraps nothing.
    const std::int64_t range = static_cast<std::int64_t>(upper) - lower + 1;
    if (range <= 0)
        return value;
    std::int64_t v = value;
    // The remainder of a negative number is negative in C++, so the value is first lifted to lower
    // or above by whole ranges. Wrap(-7, 0, 4) has range 5, adds 5 * (7 / 5 + 1) = 10 and returns
    // 3. Any range added too many disappears in the remainder.
    if (v < lower)
        v += range * ((lower - v) / range + 1);
    return static_cast<std::int32_t>(lower + (v - lower) % range);
}

// The lower limit is tested first, so with crossed limits Clamp(3, 5, 1) gives 5 and Clamp(7, 5,
// 1) gives 1.
std::int32_t GeometryMath::Clamp(std::int32_t value, std::int32_t lower, std::int32_t upper)
{
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

Vector2 GeometryMath::ToMask(Vector2 v, float delta)
{
    return Vector2{MaskOf(v.x, delta), MaskOf(v.y, delta)};
}

Vector3 GeometryMath::ToMask(Vector3 v, float delta)
{
    return Vector3{MaskOf(v.x, delta), MaskOf(v.y, delta), MaskOf(v.z, delta)};
}

Vector3 GeometryMath::ToSignedMask(Vector3 v, float delta)
{
    // For a delta of zero or more the strict test keeps zero away from the division, which leaves
    // exactly -1 or 1 for finite components.
    auto sign = [delta](float c) { return std::fabs(c) > delta ? c / std::fabs(c) : 0.0f; };
    return Vector3{sign(v.x), sign(v.y), sign(v.z)};
}

Vector3 GeometryMath::Abs(Vector3 v)
{
    return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Signs are dropped before truncating, so (-1.7, 2.9, 0.2) gives 1 + 2 + 0 = 3.
std::int32_t GeometryMath::SumTruncated(Vector3 v)
{
    // Each truncation saturates, so a huge or non-finite component cannot overflow the sum's parts.
    auto truncated = [](float c) -> std::int64_t
    {
        const double a = std::fabs(static_cast<double>(c));
        // The negated test also catches not-a-number, which a == a then tells apart and maps to 0.
        if (!(a < 2147483647.0))
            return a == a ? 2147483647 : 0;
        return static_cast<std::int64_t>(a);
    };
    // The 64-bit sum is reduced to its low 32 bits on purpose: two saturated components and a zero
    // add up to 4294967294, which comes back as -2.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(truncated(v.x) + truncated(v.y) + truncated(v.z)));
}
} // namespace ZuvEvovado
