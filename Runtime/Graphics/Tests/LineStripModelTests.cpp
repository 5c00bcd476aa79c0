// The builder against an independent double-precision model of the strip: every alignment, texture
// mode, loop, corner and cap count. The model follows the strip's rules step by step without the
// builder's shortcuts (no fast trigonometry, no carried slopes, no four-point batches); only the
// texture parameter, the colour and the width come from float arithmetic in the rule's own order,
// so u and the colour must match exactly and positions within 1e-5.
#include "Runtime/Graphics/LineBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Offsets from the line are worked out in the XY plane of line space only, so two components are
// enough; a point's z is carried along unchanged.
struct V2
{
    double x = 0.0, y = 0.0;
};
V2 operator+(V2 a, V2 b)
{
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b)
{
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(double s, V2 a)
{
    return {s * a.x, s * a.y};
}
V2 Normalized(V2 a)
{
    const double len = std::sqrt(a.x * a.x + a.y * a.y);
    // Only an exact zero length takes this branch. The fallback (0, 1) is part of the strip's
    // rules and not just protection against dividing by zero: the last test expects it for a
    // segment along z.
    if (len == 0.0)
        return {0.0, 1.0};
    return {a.x / len, a.y / len};
}
// Positive angles turn from +x towards +y.
V2 Rotated(V2 a, double angle)
{
    return {a.x * std::cos(angle) - a.y * std::sin(angle), a.x * std::sin(angle) + a.y * std::cos(angle)};
}

// Doubles, apart from the colour and u, which are compared for exact equality with the builder's
// output.
struct ModelVertex
{
    double x, y, z;
    uint32_t color;
    float u;
    double v;
    double normal[3];
    double tangent[3];
};

struct Point3
{
    double x, y, z;
};

// Applies the upper three rows, with the translation in column 3. The bottom row is left out, so
// the matrix must be affine.
Point3 Apply(const Matrix4x4f& m, double x, double y, double z)
{
    auto e = [&](int row, int column) { return double(m.Get(row, column)); };
    return {e(0, 0) * x + e(0, 1) * y + e(0, 2) * z + e(0, 3),
            e(1, 0) * x + e(1, 1) * y + e(1, 2) * z + e(1, 3),
            e(2, 0) * x + e(2, 1) * y + e(2, 2) * z + e(2, 3)};
}

// An infinite input ends up at a bound, which the slopes below depend on. NaN passes through
// unchanged.
double Clamp(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

// Written so that NaN fails the first comparison and becomes 0.
float Clamp01f(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// The strip of stored positions (the line-space matrix is the identity) written through output.
std::vector<ModelVertex> ModelStrip(const LineParameters& params, const std::vector<Vector3f>& stored,
                                    bool loop, const Matrix4x4f& output)
{
    // A loop gets its last point in front and its first two behind, so each point to be built has
    // a neighbour on both sides. Six stored points A..F become F A B C D E F A B; indices 1 to 7
    // are built, ending on A again. At least two stored points are required.
    std::vector<Vector3f> p;
    if (loop)
    {
        p.push_back(stored.back());
        p.insert(p.end(), stored.begin(), stored.end());
        p.push_back(stored[0]);
        p.push_back(stored[1]);
    }
    else
        p = stored;
    const size_t count = p.size();
    const size_t last = count - 1;
    const size_t firstBuilt = loop ? 1 : 0;
    const size_t lastBuilt = loop ? last - 1 : last;
    const double w = params.widthMultiplier;

    // Segments: float lengths for the texture parameter, doubles for the geometry.
    std::vector<float> entries(count);
    std::vector<double> lengths(count), ratios(count);
    std::vector<Point3> d(count);
    for (size_t j = 0; j < count; ++j)
    {
        // Segment j runs from point j - 1 to point j, and d holds the previous point minus the
        // current one, so it points backwards. Entry 0 repeats segment 1, because nothing comes
        // before point 0.
        const size_t a = j == 0 ? 0 : j - 1;
        const size_t b = j == 0 ? 1 : j;
        const float dx = p[a].x - p[b].x, dy = p[a].y - p[b].y, dz = p[a].z - p[b].z;
        entries[j] = std::sqrt(dx * dx + dy * dy + dz * dz);
        d[j] = {double(p[a].x) - p[b].x, double(p[a].y) - p[b].y, double(p[a].z) - p[b].z};
        lengths[j] = std::sqrt(d[j].x * d[j].x + d[j].y * d[j].y + d[j].z * d[j].z);
        // Length in the XY plane measured in units of twice the width multiplier: 1 means the
        // segment is as long as two full widths. The multiplier must not be 0.
        ratios[j] = std::sqrt(d[j].x * d[j].x + d[j].y * d[j].y) / (2.0 * w);
    }
    // No segment ends at point 0, so the copy made above must not count towards the length.
    entries[0] = 0.0f;
    if (loop)
        entries[1] = entries[last] = 0.0f;
    float total = 0.0f;
    // Float addition depends on its order, so the sum is taken front to back, as in the rule, to
    // keep u exact.
    for (float e : entries)
        total += e;
    // Keeps the division below defined when the points coincide.
    total = std::max(total, 1e-6f);

    // Segment normals; point 0 takes the first segment's direction.
    std::vector<V2> n(count);
    for (size_t j = 0; j < count; ++j)
    {
        const Point3 dir = d[std::max<size_t>(j, 1)];
        // Facing the view, the normal is the XY part of the cross product of the point and the
        // segment direction. The viewer sits at the origin, so the point itself is the viewing
        // direction.
        if (params.alignment == LineAlignment::kView)
        {
            // Moves each coordinate at least 0.01 away from zero while keeping its sign. The first
            // test point, (0, 0, -5), is treated as (0.01, 0.01, -5).
            auto push = [](double v) { return std::copysign(std::max(std::fabs(v), 0.01), v); };
            const double qx = push(p[j].x), qy = push(p[j].y), qz = push(p[j].z);
            n[j] = Normalized({qy * dir.z - qz * dir.y, qz * dir.x - qx * dir.z});
        }
        else
            n[j] = Normalized({dir.y, -dir.x});
    }
    // Softens the normals at both ends of a segment shorter than two widths. It works in place and
    // in order: a step starts from n[j - 1] as the step before left it, so running it backwards or
    // from a copy would give other values. In a loop it stops before the last two segments.
    for (size_t j = 1; j < count && (!loop || j + 1 < last); ++j)
    {
        if (!(lengths[j] < 2.0 * w))
            continue;
        const V2 a = 0.5 * (n[j - 1] + n[j]);
        // The share of the difference that is kept. A ratio of 0.5 or less gives 0 and both
        // normals become their average; 0.75 gives 0.5; near 1 the normals are almost unchanged,
        // so there is no jump at the cutoff.
        const double f = 2.0 * std::max(0.0, ratios[j] - 0.5);
        n[j - 1] = Normalized(a + f * (n[j - 1] - a));
        n[j] = Normalized(a + f * (n[j] - a));
    }

    // Join vectors of the interior points.
    std::vector<V2> m(count);
    // The first and last entries stay zero, as they lack a segment on one side. Open lines use a
    // segment normal there, and loops don't build those points.
    for (size_t k = 1; k < last; ++k)
    {
        // n1 belongs to the segment arriving at point k, n2 to the one leaving it.
        const V2 n1 = n[k], n2 = n[k + 1];
        // The slope of the strip's edge, which is perpendicular to the normal. A normal of (±1, 0)
        // divides by zero and gives an infinity, which the clamp turns into ±100000.
        const double l1 = Clamp(-n1.x / n1.y, -100000.0, 100000.0);
        const double l2 = Clamp(-n2.x / n2.y, -100000.0, 100000.0);
        // The answer for parallel edges, where the intersection below would divide by almost zero.
        V2 join = {-n1.x, -n1.y};
        if (!(std::fabs(l1 - l2) < 1e-5))
        {
            // Intersects the edge lines through -n1 and -n2, a mitre. For n1 = (0, 1) and n2 = (1,
            // 0) the slopes are 0 and -100000, the intercepts -1 and -100000, and the lines meet
            // at about (-1, -1).
            const double i1 = -n1.y + l1 * n1.x, i2 = -n2.y + l2 * n2.x;
            const double x = (i2 - i1) / (l1 - l2);
            const V2 at = {x, l1 * x + i1};
            const V2 dm = n2 - n1, dp = n2 + n1;
            // Fades from the intersection to -n1 as the normals become nearly equal or nearly
            // opposite, where the intersection is unstable or far away. The intersection counts in
            // full once both squared lengths reach 0.02, which is about 8 degrees from either
            // extreme.
            const double g = std::min(Clamp(50.0 * (dm.x * dm.x + dm.y * dm.y), 0.0, 1.0),
                                      Clamp(50.0 * (dp.x * dp.x + dp.y * dp.y), 0.0, 1.0));
            join = g * at - (1.0 - g) * n1;
        }
        // Join vectors are in units of half a width, and their length is capped at between 1 and
        // 3. The cap follows the ratio with index k - 1; for k = 1 that is the copy of the first
        // segment's.
        const double limit = std::max(1.0, 3.0 * Clamp(ratios[k - 1], 0.0, 1.0));
        const double len = std::sqrt(join.x * join.x + join.y * join.y);
        if (len > limit)
            join = (limit / len) * join;
        m[k] = join;
    }

    const bool perPoint = params.textureMode == LineTextureMode::kStretchByPoint ||
                          params.textureMode == LineTextureMode::kPointIndex;
    const int corners = std::max(0, params.numCornerVertices);
    // A loop has no ends, so its cap count is ignored. Negative counts act as 0.
    const int caps = loop ? 0 : std::max(0, params.numCapVertices);
    std::vector<ModelVertex> out;
    float running = 0.0f;
    for (size_t i = 0; i <= lastBuilt; ++i)
    {
        // Added before the skip so that the sum covers the entries in order. In a loop the first
        // two are 0, so the first built point starts at length 0.
        running += entries[i];
        if (i < firstBuilt)
            continue;
        const size_t j = i - firstBuilt;
        // The per-point modes space t evenly whatever the distances: six open points give steps of
        // 1/5, and the same six as a loop have seven built points and steps of 1/6.
        const float t = perPoint ? float(j) / float(lastBuilt - firstBuilt) : running / total;
        float u = t;
        if (params.textureMode == LineTextureMode::kDistance)
            u = t * total;
        else if (params.textureMode == LineTextureMode::kPointIndex)
            u = float(j);
        // Colour and width are sampled at the clamped parameter, while u keeps the unclamped one.
        const float tc = Clamp01f(t);
        // The evaluator takes four times at once. The same time fills each slot and only the first
        // colour is used.
        const float times[4] = {tc, tc, tc, tc};
        uint32_t colors[4];
        GradientEvaluate4(params.colorGradient, times, colors);
        AnimationCurve curve = params.widthCurve;
        // The product stays in float and in this order, and is widened only after halving, so the
        // half width carries the same rounding as the rule.
        const float width = AnimationCurveEvaluate(curve, tc) * params.widthMultiplier * 1.0f;
        const double h = double(width * 0.5f);
        const V2 pt = {p[i].x, p[i].y};
        const double z = p[i].z;
        // Normal of the segment leaving this point. The last point has none and reuses the segment
        // that arrives.
        const V2 after = n[std::min(i + 1, last)];
        auto emit = [&](V2 at, double v)
        {
            ModelVertex vertex;
            const Point3 world = Apply(output, at.x, at.y, z);
            vertex.x = world.x;
            vertex.y = world.y;
            vertex.z = world.z;
            vertex.color = colors[0];
            vertex.u = u;
            vertex.v = v;
            for (int r = 0; r < 3; ++r)
            {
                vertex.normal[r] = output.Get(r, 2);
                // The normal turned back by a quarter, expressed in the output matrix's X and Y
                // axes; for a plain (d.y, -d.x) normal this points along the line. Neither this
                // nor the normal is normalised, so the matrix scale remains in both.
                vertex.tangent[r] = double(output.Get(r, 0)) * after.y - double(output.Get(r, 1)) * after.x;
            }
            out.push_back(vertex);
        };
        // Emits a half disc as pairs of the centre and a rim point. The rim makes half a turn in
        // caps + 1 steps, from pt + h * normal to pt - h * normal. Three caps mean 45 degree
        // steps, five pairs and so 10 vertices.
        auto cap = [&](V2 normal, bool end)
        {
            bool e = end;
            // Above the XY plane the arc turns the other way, and with it the order of rim and
            // centre in each pair is swapped.
            if (z > 0.0)
                e = !e;
            const double delta = (e ? -kPi : kPi) / (caps + 1);
            for (int q = 0; q <= caps + 1; ++q)
            {
                const V2 rim = pt + h * Rotated(normal, q * delta);
                const double v = double(q) / (caps + 1);
                if (!e)
                {
                    emit(rim, v);
                    emit(pt, 0.5);
                }
                else
                {
                    emit(pt, 0.5);
                    emit(rim, v);
                }
            }
        };
        const bool end = !loop && (i == 0 || i == last);
        if (end)
        {
            const V2 normal = i == 0 ? n[1] : n[last];
            // The start cap precedes the end pair and the last cap follows its pair, so a cap
            // always lies outside the line's body.
            if (i == 0 && caps > 0)
                cap(normal, false);
            emit(pt - h * normal, 1.0);
            emit(pt + h * normal, 0.0);
            if (i == last && caps > 0)
                cap(normal, true);
        }
        else if (corners == 0)
        {
            // The join vector points to the side opposite the normals, so v = 1 lands on the same
            // edge here as in the pairs at the ends of an open line.
            emit(pt + h * m[i], 1.0);
            emit(pt - h * m[i], 0.0);
        }
        else
        {
            // The signed turn between the two normals, brought into -pi..pi so that the arc takes
            // the short way. Angles of 170 and -170 degrees differ by -340, which becomes 20.
            double delta = std::atan2(n[i + 1].y, n[i + 1].x) - std::atan2(n[i].y, n[i].x);
            if (delta > kPi)
                delta -= 2.0 * kPi;
            else if (delta < -kPi)
                delta += 2.0 * kPi;
            double sigma = delta >= 0.0 ? 1.0 : -1.0;
            if (z > 0.0)
                sigma = -sigma;
            // The inner corner stays put while the outer one sweeps around it at a full width's
            // distance, from the direction of n[i] at q = 0 to that of n[i + 1] at q = corners.
            const V2 inner = pt + (sigma * h) * m[i];
            // An interior point emits corners + 1 pairs. The first point of a loop emits just the
            // last of them, because the closing copy of that point at the end of the strip draws
            // the whole arc.
            for (int q = (loop && i == firstBuilt) ? corners : 0; q <= corners; ++q)
            {
                const V2 outer = inner + (2.0 * h * sigma) * Rotated(n[i], q * delta / corners);
                // Which side is inner depends on the turn, so the roles are swapped to keep v = 1
                // and v = 0 on their own edges along the strip.
                emit(sigma > 0.0 ? inner : outer, 1.0);
                emit(sigma > 0.0 ? outer : inner, 0.0);
            }
        }
    }
    return out;
}

// One decoded form for both vertex layouts, so that the tests compare fields without caring about
// the stride.
struct Layout
{
    float position[3];
    float normal[3];
    float tangent[4];
    uint32_t color;
    float u, v;
};

void ReadVertex(const uint8_t* at, bool lit, Layout& out)
{
    // A plain vertex has no normal or tangent; clearing first leaves them as zeros instead of
    // stale values.
    std::memset(&out, 0, sizeof(out));
    std::memcpy(out.position, at, 12);
    if (lit)
    {
        std::memcpy(out.normal, at + 12, 12);
        std::memcpy(out.tangent, at + 24, 16);
        std::memcpy(&out.color, at + 40, 4);
        // Eight bytes, filling u and the v declared right after it.
        std::memcpy(&out.u, at + 44, 8);
    }
    else
    {
        // Without lighting data the colour follows the position directly, so the decoded part ends
        // at byte 24 instead of 52.
        std::memcpy(&out.color, at + 12, 4);
        std::memcpy(&out.u, at + 16, 8);
    }
}

double Tolerance(double v)
{
    // Absolute up to magnitude 1 and relative beyond it: at -8 the allowance is 8e-5.
    return 1e-5 * std::max(1.0, std::fabs(v));
}

// The positions of the model cases: one set in front of a viewer at the origin, one lying partly
// above the XY plane (the arcs and caps turn the other way there). Both hold two short segments.
std::vector<Vector3f> PointsInFront()
{
    // With the multiplier of 0.4 used below, the limit for a short segment is 0.8. The third and
    // fourth segments, about 0.56 and 0.78 long, fall under it and exercise the averaging of
    // normals.
    return {{0.0f, 0.0f, -5.0f},  {1.0f, 0.3f, -5.2f}, {1.6f, 1.4f, -4.8f},
            {1.2f, 1.65f, -5.1f}, {0.7f, 2.1f, -5.5f}, {-0.4f, 1.7f, -5.0f}};
}
std::vector<Vector3f> PointsAboveAndBelow()
{
    std::vector<Vector3f> points = PointsInFront();
    for (size_t i = 0; i < points.size(); ++i)
        points[i].z = (i % 2) ? 0.5f : -0.25f;
    return points;
}
} // namespace

TEST(LineStripModelTest, BuilderMatchesTheModelForEveryShape)
{
    // The identity keeps stored positions and line space the same, which the model assumes. The
    // output matrix has a scale and an offset, so a builder that skipped either would be caught.
    Matrix4x4f build;
    Matrix4x4fSetIdentity(build);
    Matrix4x4f output;
    Matrix4x4fSetScale(output, Vector3f(1.5f, 1.5f, 1.5f));
    output.Get(0, 3) = 1.0f;
    output.Get(1, 3) = -2.0f;
    output.Get(2, 3) = 3.0f;

    struct PointSet
    {
        LineAlignment alignment;
        std::vector<Vector3f> points;
    };
    // The set that crosses the plane is used with the transform alignment only. For the viewing
    // alignment the points stay in front of the viewer, at negative z.
    const PointSet sets[] = {{LineAlignment::kView, PointsInFront()},
                             {LineAlignment::kTransformZ, PointsInFront()},
                             {LineAlignment::kTransformZ, PointsAboveAndBelow()}};
    const LineTextureMode modes[] = {LineTextureMode::kStretchByLength, LineTextureMode::kDistance,
                                     LineTextureMode::kStretchByPoint, LineTextureMode::kPointIndex};
    const int32_t cornerCounts[] = {0, 1, 4};
    const int32_t capCounts[] = {0, 3};

    size_t checked = 0;
    for (size_t set = 0; set < std::size(sets); ++set)
        for (LineTextureMode mode : modes)
            for (bool loop : {false, true})
                for (int32_t corners : cornerCounts)
                    for (int32_t caps : capCounts)
                        for (bool lit : {false, true})
                        {
                            SCOPED_TRACE(testing::Message()
                                         << "set " << set << ", mode " << int(mode) << ", loop " << loop
                                         << ", corners " << corners << ", caps " << caps << ", lit " << lit);
                            LineParameters* params = CreateLineParameters(kMemDefault);
                            params->alignment = sets[set].alignment;
                            params->textureMode = mode;
                            params->numCornerVertices = corners;
                            params->numCapVertices = caps;
                            params->generateLightingData = lit;
                            // Full width 0.4 at the start, falling to half of that at the end, so
                            // the width has to be sampled at the right parameter for the positions
                            // to match.
                            params->widthMultiplier = 0.4f;
                            AnimationCurveAddKey(params->widthCurve, CurveKeyInit(1.0f, 0.5f));
                            const GradientColorKey colorKeys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f},
                                                                   {ColorRGBAf(0, 0.5f, 1, 1), 1.0f}};
                            const GradientAlphaKey alphaKeys[2] = {{1.0f, 0.0f}, {0.25f, 1.0f}};
                            GradientSetKeys(params->colorGradient, colorKeys, 2, alphaKeys, 2);

                            const std::vector<Vector3f>& stored = sets[set].points;
                            // The builder expects a loop's first point repeated at the end,
                            // whereas the model takes the stored points and does its own wrapping.
                            // The count function also starts from the stored size and must arrive
                            // at the longer one.
                            std::vector<Vector3f> given = stored;
                            if (loop)
                                given.push_back(stored[0]);
                            const LineRendererVertexCount count =
                                LineRendererGetVertexCount(*params, stored.size(), loop);
                            ASSERT_EQ(count.positionCount, given.size());
                            const size_t stride = LineVertexStride(*params);
                            // Sized to exactly the predicted count, so the prediction is tested as
                            // well. The checks below index from the buffer's start and not from
                            // cursor.
                            std::vector<uint8_t> buffer(count.vertexCount * stride);
                            uint8_t* cursor = buffer.data();
                            const size_t written =
                                BuildLineGeometry(cursor, buffer.size(), *params, build, output, given.data(),
                                                  nullptr, static_cast<int64_t>(given.size()), loop);
                            ASSERT_EQ(written, count.vertexCount);

                            const std::vector<ModelVertex> model = ModelStrip(*params, stored, loop, output);
                            ASSERT_EQ(model.size(), written);
                            for (size_t i = 0; i < written; ++i)
                            {
                                SCOPED_TRACE(testing::Message() << "vertex " << i);
                                Layout got;
                                ReadVertex(buffer.data() + i * stride, lit, got);
                                const ModelVertex& want = model[i];
                                EXPECT_NEAR(got.position[0], want.x, Tolerance(want.x));
                                EXPECT_NEAR(got.position[1], want.y, Tolerance(want.y));
                                EXPECT_NEAR(got.position[2], want.z, Tolerance(want.z));
                                EXPECT_EQ(got.color, want.color);
                                EXPECT_EQ(got.u, want.u);
                                EXPECT_NEAR(got.v, want.v, 1e-6);
                                if (lit)
                                {
                                    for (int r = 0; r < 3; ++r)
                                    {
                                        // The model holds the matrix's float values in doubles, so
                                        // converting back loses nothing and equality is fair. The
                                        // tangent is computed, hence its tolerance.
                                        EXPECT_EQ(got.normal[r], float(want.normal[r]));
                                        EXPECT_NEAR(got.tangent[r], want.tangent[r],
                                                    Tolerance(want.tangent[r]));
                                    }
                                    EXPECT_EQ(got.tangent[3], 1.0f);
                                }
                            }
                            checked += written;
                            params->Release();
                        }
    // Guards against a run in which the loops compared no vertices and the test passed empty.
    EXPECT_GT(checked, 0u);
}

TEST(LineStripModelTest, LitAndPlainLayoutsWriteTheSamePositions)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    for (int32_t corners : {0, 2})
        for (bool loop : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "corners " << corners << ", loop " << loop);
            std::vector<Vector3f> given = PointsAboveAndBelow();
            if (loop)
                given.push_back(given[0]);
            // Index 0 receives the plain layout and index 1 the lit one; everything else in the
            // two builds is the same.
            std::vector<uint8_t> layouts[2];
            for (int lit = 0; lit < 2; ++lit)
            {
                LineParameters* params = CreateLineParameters(kMemDefault);
                params->alignment = LineAlignment::kTransformZ;
                params->numCornerVertices = corners;
                params->numCapVertices = 2;
                params->generateLightingData = lit != 0;
                // Takes the number of positions handed to the builder, with the closing point of a
                // loop already included.
                const size_t count = LineGeometryVertexCount(*params, int64_t(given.size()), loop);
                layouts[lit].resize(count * LineVertexStride(*params));
                uint8_t* cursor = layouts[lit].data();
                EXPECT_EQ(BuildLineGeometry(cursor, layouts[lit].size(), *params, identity, identity,
                                            given.data(), nullptr, int64_t(given.size()), loop),
                          count);
                params->Release();
            }
            // The count is recovered from the plain buffer, and the lit buffer must then hold the
            // same number at its own stride before the two are walked together.
            const size_t count = layouts[0].size() / kLineVertexBytes;
            ASSERT_EQ(layouts[1].size(), count * kLitLineVertexBytes);
            for (size_t i = 0; i < count; ++i)
            {
                Layout plain, lit;
                ReadVertex(layouts[0].data() + i * kLineVertexBytes, false, plain);
                ReadVertex(layouts[1].data() + i * kLitLineVertexBytes, true, lit);
                // A bitwise comparison: lighting data may add fields but must not alter the
                // position by even a rounding step.
                EXPECT_EQ(std::memcmp(plain.position, lit.position, sizeof(plain.position)), 0) << i;
                EXPECT_EQ(plain.color, lit.color) << i;
                EXPECT_EQ(plain.u, lit.u) << i;
                EXPECT_EQ(plain.v, lit.v) << i;
            }
        }
}

// Vertical segments lying in the building space's XY plane have normals (±1, 0): both slopes are
// infinite, and the join is the negated incoming normal, never a point far out on the clamped
// slopes. A zero-length normal ((x, y) of the direction both 0) takes (0, 1). Width 0.2: h = 0.1.
TEST(LineStripModelTest, InfiniteSlopesAndZeroNormalsGiveFiniteJoins)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    struct Case
    {
        const char* what;
        std::vector<Vector3f> points;
        float wantX, wantY; // the interior point's first vertex
    };
    const Case cases[] = {
        // Straight up: n = (d.y, -d.x) = (-1, 0) for both segments; m = (1, 0).
        {"straight up", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, 0.1f, 1.0f},
        // Up and back down: normals (-1, 0) and (1, 0); the hairpin join is -N1 = (1, 0).
        {"hairpin", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 0.1f, 1.0f},
        // Along z only: no (x, y) direction, normal (0, 1), the join (0, -1).
        {"along z", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, 0.0f, -0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LineParameters* params = CreateLineParameters(kMemDefault);
        params->alignment = LineAlignment::kTransformZ;
        params->widthMultiplier = 0.2f; // segments longer than twice the width: no averaging
        // Three positions with a pair each; the default record has no corners and no caps.
        std::vector<uint8_t> buffer(6 * kLineVertexBytes);
        uint8_t* cursor = buffer.data();
        ASSERT_EQ(BuildLineGeometry(cursor, buffer.size(), *params, identity, identity, c.points.data(),
                                    nullptr, 3, false),
                  6u);
        params->Release();
        for (size_t i = 0; i < 6; ++i)
        {
            Layout v;
            ReadVertex(buffer.data() + i * kLineVertexBytes, false, v);
            EXPECT_TRUE(std::isfinite(v.position[0]) && std::isfinite(v.position[1])) << i;
            // A join that ran out along a clamped slope would be finite yet enormous, so the size
            // is checked as well as finiteness.
            EXPECT_LE(std::fabs(v.position[0]), 1.0f) << i;
        }
        Layout interior;
        // Vertices 0 and 1 belong to the first point, so the middle point starts at 2. Its first
        // vertex is the point plus h times the join: for the straight line (0, 1) + 0.1 * (1, 0) =
        // (0.1, 1).
        ReadVertex(buffer.data() + 2 * kLineVertexBytes, false, interior);
        EXPECT_NEAR(interior.position[0], c.wantX, 1e-6f);
        EXPECT_NEAR(interior.position[1], c.wantY, 1e-6f);
    }
}
