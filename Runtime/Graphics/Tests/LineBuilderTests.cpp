/*
 * Checks line strip geometry from its inputs to its packed vertices: how many vertices a parameter
 * record asks for, where they land, and what happens on short, coincident or non-finite input.
 * Most tests fill a fixture's parameter record, build points into a buffer of exactly the
 * predicted size, then read vertices back by index. A few call the preparation step directly to
 * look at the perpendiculars it hands to later stages. The rest cover the fast trigonometry and
 * the copying of shared records.
 */
#include "Runtime/Graphics/LineBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
// A non-zero fill, so that stray zero bytes show up as well as stray data.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

// Mirrors the unlit vertex byte for byte: 12 bytes of position, 4 of packed colour, 8 of texture
// coordinates, 24 in all. The static_assert below ties that sum to the builder's constant, so a
// layout change has to be made here too.
struct PlainVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// A record of its own for each test: plain vertices in the XY plane unless a test changes it.
struct LineFixture
{
    // The fixture holds one reference from creation and gives it back in its destructor.
    LineParameters* params = CreateLineParameters(kMemDefault);
    std::vector<uint8_t> buffer;
    size_t written = 0;

    LineFixture() { params->alignment = LineAlignment::kTransformZ; }
    ~LineFixture() { params->Release(); }
    // A copy would hold the same pointer without a reference of its own, and both destructors
    // would release it.
    LineFixture(const LineFixture&) = delete;
    LineFixture& operator=(const LineFixture&) = delete;

    // Builds into a buffer of exactly the computed size followed by guard bytes.
    size_t Build(const std::vector<Vector3f>& points, bool loop, const float* widths = nullptr,
                 const Matrix4x4f& build = Identity(), const Matrix4x4f& output = Identity())
    {
        const size_t count = LineGeometryVertexCount(*params, static_cast<int64_t>(points.size()), loop);
        // The stride comes from the record because lit vertices are larger than plain ones.
        // Parameters must therefore be set before Build.
        const size_t bytes = count * LineVertexStride(*params);
        // Assigning refills the whole buffer, so results of an earlier Build on the same fixture
        // cannot pass for new ones.
        buffer.assign(bytes + kGuardBytes, kGuard);
        uint8_t* cursor = buffer.data();
        // The builder is told of the exact size without the guard, so a count that is too low
        // shows either as a refusal or as a damaged guard byte.
        written = BuildLineGeometry(cursor, bytes, *params, build, output, points.data(), widths,
                                    static_cast<int64_t>(points.size()), loop);
        // The builder moves the caller's cursor past what it wrote, which lets a caller append
        // further geometry behind it.
        EXPECT_EQ(cursor, buffer.data() + written * LineVertexStride(*params));
        for (size_t i = bytes; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], kGuard) << "guard byte " << i - bytes;
        return written;
    }
    // Steps by the plain stride, so it suits unlit builds; the lit test reads the raw buffer
    // instead. The index must be below the vertex count. memcpy avoids reading a float struct
    // through a byte pointer.
    PlainVertex Vertex(size_t index) const
    {
        PlainVertex vertex;
        std::memcpy(&vertex, buffer.data() + index * kLineVertexBytes, sizeof(vertex));
        return vertex;
    }
};

// The plain distance in two dimensions, not its square.
float Distance2(float ax, float ay, float bx, float by)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}
} // namespace

static_assert(sizeof(PlainVertex) == kLineVertexBytes);

TEST(LineBuilderTest, VertexCountFollowsPointsCornersCapsAndLoop)
{
    struct Case
    {
        int64_t points;
        bool loop;
        int32_t corners;
        int32_t caps;
        size_t expected; // by the counting rule: 2 a point, 2(c + 1) a corner point, 2(caps + 2) a cap
    };
    // Five open points with three corner vertices: the two ends give 2 · 2 and the three inner
    // points 3 · 2 · 4, so 28. On the four-point loop with two corner vertices, one point gets a
    // plain pair and the other three get six each, so 20. The last row shows negative settings
    // counting as zero.
    const Case cases[] = {
        {0, false, 0, 0, 0},
        {1, false, 0, 0, 0},
        {1, true, 0, 0, 0},
        {2, false, 0, 0, 4},
        {5, false, 0, 0, 10},
        {5, false, 3, 0, 2 * 2 + 3 * 2 * 4},
        {5, false, 0, 2, 10 + 2 * 2 * 4},
        {3, false, 1, 1, 2 * 2 + 1 * 2 * 2 + 2 * 2 * 3},
        {2, true, 0, 0, 4},
        {4, true, 0, 0, 8},
        {4, true, 2, 0, 2 + 3 * 2 * 3},
        {4, true, 0, 5, 8}, // no caps on a loop
        {5, false, -4, -1, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.points << " points, loop " << c.loop << ", corners " << c.corners
                                        << ", caps " << c.caps);
        LineFixture line;
        line.params->numCornerVertices = c.corners;
        line.params->numCapVertices = c.caps;
        EXPECT_EQ(LineGeometryVertexCount(*line.params, c.points, c.loop), c.expected);
        // A zigzag, so neighbours never coincide and inner points of an open line are real turns.
        // With zero points, data() may be null, so that row may also hand the builder a null
        // pointer.
        std::vector<Vector3f> points;
        for (int64_t i = 0; i < c.points; ++i)
            points.emplace_back(float(i) * 3.0f, float(i % 2) * 2.0f, 0.0f);
        // Build sizes its buffer with the same counting function, so the returned number is what
        // shows that the builder agrees with the count.
        EXPECT_EQ(line.Build(points, c.loop), c.expected);
    }
}

// One point is a valid request with an empty result, and it stays silent in the log, unlike the
// refusals in the next test.
TEST(LineBuilderTest, TooFewPointsBuildNothingWithoutAnError)
{
    LogCapture capture;
    LineFixture line;
    const std::vector<Vector3f> one = {Vector3f(1, 2, 3)};
    for (bool loop : {false, true})
    {
        // Room for more than the four plain vertices of a two-point line, so a result of zero
        // cannot come from lack of space.
        uint8_t bytes[256];
        std::memset(bytes, kGuard, sizeof(bytes));
        uint8_t* cursor = bytes;
        EXPECT_EQ(BuildLineGeometry(cursor, sizeof(bytes), *line.params, Identity(), Identity(), one.data(),
                                    nullptr, 1, loop),
                  0u);
        EXPECT_EQ(cursor, bytes);
        for (uint8_t b : bytes)
            ASSERT_EQ(b, kGuard);
    }
    EXPECT_TRUE(capture.entries().empty());
}

TEST(LineBuilderTest, SmallBufferOrNegativeCountIsRefusedBeforeAnyWrite)
{
    LogCapture capture;
    LineFixture line;
    line.params->numCornerVertices = 4;
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)};
    // Two end pairs and one corner of five pairs make 14 vertices, 336 bytes. The first call
    // offers 335, so a check that is off by one byte would fail here.
    const size_t needed = LineGeometryVertexCount(*line.params, 3, false) * kLineVertexBytes;
    std::vector<uint8_t> bytes(needed, kGuard);
    uint8_t* cursor = bytes.data();
    EXPECT_EQ(BuildLineGeometry(cursor, needed - 1, *line.params, Identity(), Identity(), points.data(),
                                nullptr, 3, false),
              0u);
    EXPECT_EQ(cursor, bytes.data());
    for (uint8_t b : bytes)
        ASSERT_EQ(b, kGuard);
    // Matches on part of the message, so rewording the builder's log text means changing this
    // string.
    EXPECT_EQ(capture.Count("do not fit"), 1u);

    // The full size is offered this time, leaving the negative count as the sole reason to refuse.
    EXPECT_EQ(BuildLineGeometry(cursor, needed, *line.params, Identity(), Identity(), points.data(), nullptr,
                                -3, false),
              0u);
    EXPECT_EQ(capture.Count("negative point count"), 1u);
    EXPECT_EQ(cursor, bytes.data());
}

TEST(LineBuilderTest, CoincidentPointsFallBackToTheXAxis)
{
    LineFixture line;
    const std::vector<Vector3f> points = {Vector3f(2, 3, 0), Vector3f(2, 3, 0)};
    ASSERT_EQ(line.Build(points, false), 4u);

    LinePreparation prep;
    // Point count and alignment are set before the allocation, and the perpendiculars are read
    // before the block is freed. The other tests that use a preparation directly follow the same
    // order.
    prep.pointCount = 2;
    prep.alignment = LineAlignment::kTransformZ;
    void* block = AllocateLinePreparation(prep);
    ASSERT_NE(block, nullptr);
    // Starting from −1 shows that the call sets the total rather than adding to it.
    float total = -1.0f;
    PrepareLinePoints(prep, total, Identity(), points.data(), 1.0f);
    // A zero-length line still reports a tiny positive length, so dividing a distance by the total
    // cannot become 0 / 0.
    EXPECT_FLOAT_EQ(total, 1e-6f);
    // Direction (1, 0, 0): the in-plane perpendicular is (0, −1).
    for (size_t j = 0; j < 2; ++j)
    {
        EXPECT_FLOAT_EQ(prep.perpendiculars[j * 2 + 0], 0.0f);
        // This is the opposite of the (0, 1) that a line running toward +x gets, because there the
        // difference is taken from the later point to the earlier one and points to −x.
        EXPECT_FLOAT_EQ(prep.perpendiculars[j * 2 + 1], -1.0f);
    }
    FreeLinePreparation(block);

    for (size_t i = 0; i < 4; ++i)
    {
        const PlainVertex v = line.Vertex(i);
        EXPECT_TRUE(std::isfinite(v.u));
        EXPECT_FLOAT_EQ(v.x, 2.0f);
    }
    EXPECT_FLOAT_EQ(line.Vertex(0).y, 3.5f); // p − q with q = (0, −1)·half
    EXPECT_FLOAT_EQ(line.Vertex(1).y, 2.5f);
}

TEST(LineBuilderTest, StraightJoinLiesExactlyAcrossTheLine)
{
    LineFixture line;
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(10, 0, 0)};
    ASSERT_EQ(line.Build(points, false), 6u);
    // Without corners or caps, point i owns vertices 2i and 2i + 1, so the middle point has 2 and
    // 3.
    const PlainVertex upper = line.Vertex(2);
    const PlainVertex lower = line.Vertex(3);
    EXPECT_FLOAT_EQ(upper.x, 5.0f);
    EXPECT_FLOAT_EQ(lower.x, 5.0f);
    // The incoming perpendicular is (0, 1), the join offset its negation.
    EXPECT_FLOAT_EQ(upper.y, -0.5f);
    EXPECT_FLOAT_EQ(lower.y, 0.5f);
    EXPECT_FLOAT_EQ(upper.v, 1.0f);
    EXPECT_FLOAT_EQ(lower.v, 0.0f);
    // The end pairs keep the same sides.
    EXPECT_FLOAT_EQ(line.Vertex(0).y, -0.5f);
    EXPECT_FLOAT_EQ(line.Vertex(5).y, 0.5f);
}

TEST(LineBuilderTest, HairpinJoinStaysNearTheNegatedIncomingPerpendicular)
{
    LineFixture line;
    line.params->widthMultiplier = 0.1f;
    // Doubles back with a tiny angle: the mitre point would lie about 2000 units away.
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 0.01f, 0)};
    ASSERT_EQ(line.Build(points, false), 6u);
    // Half of the 0.1 width; the tolerance below is then 0.15 · 0.05 = 0.0075 units.
    const float half = 0.05f;
    const PlainVertex upper = line.Vertex(2);
    // −b = (0, −1): the first vertex of the pair sits near (10, −half).
    EXPECT_LT(Distance2(upper.x, upper.y, 10.0f, -half), 0.15f * half);
    const PlainVertex lower = line.Vertex(3);
    EXPECT_LT(Distance2(lower.x, lower.y, 10.0f, half), 0.15f * half);
}

TEST(LineBuilderTest, TextureModesGiveTheirCoordinates)
{
    // Unequal lengths keep the modes apart: the middle point is at 3 / 7 by length but at 1 / 2 by
    // point. Both vertices of a pair share one u.
    struct Case
    {
        LineTextureMode mode;
        float u[3];
    };
    // Segments of lengths 3 and 4.
    const Case cases[] = {
        {LineTextureMode::kStretchByLength, {0.0f, 3.0f / 7.0f, 1.0f}},
        {LineTextureMode::kDistance, {0.0f, 3.0f, 7.0f}},
        {LineTextureMode::kStretchByPoint, {0.0f, 0.5f, 1.0f}},
        {LineTextureMode::kPointIndex, {0.0f, 1.0f, 2.0f}},
    };
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(3, 4, 0)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        LineFixture line;
        line.params->textureMode = c.mode;
        ASSERT_EQ(line.Build(points, false), 6u);
        for (size_t point = 0; point < 3; ++point)
            for (size_t side = 0; side < 2; ++side)
                EXPECT_NEAR(line.Vertex(point * 2 + side).u, c.u[point], 1e-5f) << "point " << point;
    }
}

TEST(LineBuilderTest, LoopClosesOverAllButTheLastGivenPoint)
{
    LineFixture line;
    // The fifth point lies far outside the square, so any use of its position would throw a vertex
    // well past the limit of 10 checked below.
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 4, 0),
                                          Vector3f(0, 4, 0), Vector3f(99, 99, 0)};
    // Four corner pairs plus a closing pair that repeats the first, so the count still equals two
    // for each given point.
    ASSERT_EQ(line.Build(points, true), 10u);
    const PlainVertex firstA = line.Vertex(0), firstB = line.Vertex(1);
    const PlainVertex lastA = line.Vertex(8), lastB = line.Vertex(9);
    EXPECT_FLOAT_EQ(firstA.x, lastA.x);
    EXPECT_FLOAT_EQ(firstA.y, lastA.y);
    EXPECT_FLOAT_EQ(firstB.x, lastB.x);
    EXPECT_FLOAT_EQ(firstB.y, lastB.y);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_LT(std::fabs(line.Vertex(i).x), 10.0f) << "vertex " << i << " reaches the unused point";
    // The square's corners lie between their pairs.
    const float corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (size_t k = 0; k < 4; ++k)
    {
        const PlainVertex a = line.Vertex(k * 2), b = line.Vertex(k * 2 + 1);
        EXPECT_NEAR(0.5f * (a.x + b.x), corners[k][0], 1e-4f);
        EXPECT_NEAR(0.5f * (a.y + b.y), corners[k][1], 1e-4f);
    }
}

TEST(LineBuilderTest, ShortSegmentsShareOnePerpendicular)
{
    // The last segment (length 0.5) is shorter than the width multiplier 1; the first (5) is not.
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(5.3f, 0.4f, 0)};
    // With a width of 1, the second segment's own perpendicular is (−0.8, 0.6). Its length of 0.5
    // is short enough for a full pull, so points 1 and 2 both take the normalized mean of (0, 1)
    // and (−0.8, 0.6), about (−0.447, 0.894).
    LinePreparation prep;
    prep.pointCount = 3;
    prep.alignment = LineAlignment::kTransformZ;
    void* block = AllocateLinePreparation(prep);
    ASSERT_NE(block, nullptr);
    float total = 0.0f;
    PrepareLinePoints(prep, total, Identity(), points.data(), 1.0f);
    EXPECT_NEAR(total, 5.5f, 1e-5f);
    // Entry j holds x and y for point j, taken from the segment that ends there, so indices 2 to 5
    // belong to points 1 and 2.
    EXPECT_FLOAT_EQ(prep.perpendiculars[2], prep.perpendiculars[4]);
    EXPECT_FLOAT_EQ(prep.perpendiculars[3], prep.perpendiculars[5]);
    // The bare mean would have length 0.894; without the second normalization the strip would
    // narrow at these points.
    EXPECT_NEAR(std::hypot(prep.perpendiculars[4], prep.perpendiculars[5]), 1.0f, 1e-5f);
    // The long first segment keeps its own perpendicular.
    EXPECT_FLOAT_EQ(prep.perpendiculars[0], 0.0f);
    EXPECT_FLOAT_EQ(prep.perpendiculars[1], 1.0f);
    FreeLinePreparation(block);
}

// A chain of short segments, some pulled fully and some partly toward their neighbour's
// perpendicular, each step after the one before: checked against a plain model of the rule.
TEST(LineBuilderTest, ChainsOfShortSegmentsAverageStepByStep)
{
    std::vector<Vector3f> points;
    float angle = 0.0f;
    Vector3f at(0, 0, 0);
    for (int i = 0; i < 40; ++i)
    {
        points.push_back(at);
        // Lengths 0.3 to 1.9 against a width of 1.6: ratios below and above one half.
        const float length = 0.3f + 0.2f * float(i % 9);
        // The turns repeat every five steps and the lengths every nine, so no pairing of the two
        // recurs within 40 points. The turns sum to zero over five steps, which keeps the chain
        // from curling up.
        angle += 0.35f * float((i % 5) - 2);
        at = at + Vector3f(length * std::cos(angle), length * std::sin(angle), 0.0f);
    }
    const float width = 0.8f;
    LinePreparation prep;
    prep.pointCount = points.size();
    prep.alignment = LineAlignment::kTransformZ;
    void* block = AllocateLinePreparation(prep);
    ASSERT_NE(block, nullptr);
    float total = 0.0f;
    PrepareLinePoints(prep, total, Identity(), points.data(), width);

    const size_t n = points.size();
    std::vector<float> model(2 * n);
    auto normalize = [](float& x, float& y)
    {
        const float len = std::sqrt(x * x + y * y);
        if (len > 0.0f)
            x /= len, y /= len;
    };
    int partial = 0, full = 0;
    for (size_t j = 0; j < n; ++j)
    {
        // Point 0 has no incoming segment and borrows that of point 1.
        const size_t k = std::max<size_t>(j, 1);
        const float dx = points[k - 1].x - points[k].x, dy = points[k - 1].y - points[k].y;
        float px = dy, py = -dx;
        normalize(px, py);
        model[2 * j] = px;
        model[2 * j + 1] = py;
        const float length = std::hypot(dx, dy);
        // A segment at least twice the width long leaves both perpendiculars alone. Point 0 is
        // skipped because it has no earlier neighbour to average with.
        if (j == 0 || !(length < 2.0f * width))
            continue;
        // Points into the model itself, so the previous step's result feeds this one. Averaging
        // from untouched copies would give other values along a run of short segments.
        float* a = &model[2 * (j - 1)];
        float* b = &model[2 * j];
        const float mx = 0.5f * (a[0] + b[0]), my = 0.5f * (a[1] + b[1]);
        // How much of its own direction each side keeps. Length 0.7 gives 0.4375 − 0.5, clamped to
        // 0, a full merge; length 1.1 gives (0.6875 − 0.5) · 2 = 0.375; at 1.6 it reaches 1, so
        // the rule joins the untouched case without a jump.
        const float f = std::max(length / (2.0f * width) - 0.5f, 0.0f) * 2.0f;
        // The mean was taken beforehand, so rewriting the first side does not disturb the second.
        for (float* q : {a, b})
        {
            float x = mx + f * (q[0] - mx), y = my + f * (q[1] - my);
            normalize(x, y);
            q[0] = x;
            q[1] = y;
        }
        ++(f == 0.0f ? full : partial);
    }
    // Keeps the test meaningful if the chain is edited: both branches must really occur. As built,
    // 15 segments merge fully and 16 partly.
    EXPECT_GT(full, 3);
    EXPECT_GT(partial, 3);
    for (size_t i = 0; i < 2 * n; ++i)
        EXPECT_NEAR(prep.perpendiculars[i], model[i], 2e-5f) << i / 2;
    FreeLinePreparation(block);
}

TEST(LineBuilderTest, ViewFacingStripIsPerpendicularToTheViewRay)
{
    LineFixture line;
    line.params->alignment = LineAlignment::kView;
    // A line across the view at depth −10 (looking down −z): its strip opens along y.
    const std::vector<Vector3f> points = {Vector3f(-1, 0, -10), Vector3f(1, 0, -10)};
    // The line and the rays from the origin to its ends all lie in the plane y = 0, so the
    // direction across both is y. Its sign is left open by comparing absolute values.
    ASSERT_EQ(line.Build(points, false), 4u);
    const PlainVertex a = line.Vertex(0), b = line.Vertex(1);
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(std::fabs(a.y - b.y), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(a.z, -10.0f);
}

TEST(LineBuilderTest, WidthCurveFactorsAndGradientReachEachPoint)
{
    LineFixture line;
    line.params->widthMultiplier = 2.0f;
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    GradientSetKeys(line.params->colorGradient, colors, 2, alphas, 2);
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(10, 0, 0)};
    // One factor a point, multiplied by the width multiplier: 2 · 1 = 2 at the start and 2 · 0.25
    // = 0.5 at the end.
    const float widths[2] = {1.0f, 0.25f};
    ASSERT_EQ(line.Build(points, false, widths), 4u);
    EXPECT_FLOAT_EQ(std::fabs(line.Vertex(0).y - line.Vertex(1).y), 2.0f);
    EXPECT_FLOAT_EQ(std::fabs(line.Vertex(2).y - line.Vertex(3).y), 0.5f);
    EXPECT_EQ(line.Vertex(0).color, 0xFF0000FFu); // red, packed r | g << 8 | b << 16 | a << 24
    EXPECT_EQ(line.Vertex(3).color, 0xFFFF0000u); // blue
}

TEST(LineBuilderTest, CornerArcSweepsAtFullWidthAroundAFixedInnerVertex)
{
    LineFixture line;
    line.params->numCornerVertices = 4;
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 10, 0)};
    // Each end gives a pair and the corner gives 4 + 1 pairs, so the arc occupies vertices 2 to
    // 11.
    ASSERT_EQ(line.Build(points, false), 4u + 2u * 5u);
    const PlainVertex first = line.Vertex(2);
    const PlainVertex second = line.Vertex(3);
    // Which of the pair is inner depends on the turn's sign; the inner vertex repeats in every pair.
    const bool innerFirst = Distance2(first.x, first.y, line.Vertex(4).x, line.Vertex(4).y) < 1e-5f;
    for (size_t pair = 0; pair < 5; ++pair)
    {
        const PlainVertex inner = line.Vertex(2 + pair * 2 + (innerFirst ? 0 : 1));
        const PlainVertex outer = line.Vertex(2 + pair * 2 + (innerFirst ? 1 : 0));
        const PlainVertex reference = innerFirst ? first : second;
        EXPECT_NEAR(inner.x, reference.x, 1e-5f);
        EXPECT_NEAR(inner.y, reference.y, 1e-5f);
        // The outer vertex circles the inner one at the full width of 1, not at half the width
        // around the given point.
        EXPECT_NEAR(Distance2(inner.x, inner.y, outer.x, outer.y), 1.0f, 1e-3f) << "pair " << pair;
        // The v coordinate belongs to the slot within the pair, whichever of the two is the inner
        // vertex.
        EXPECT_FLOAT_EQ(line.Vertex(2 + pair * 2).v, 1.0f);
        EXPECT_FLOAT_EQ(line.Vertex(3 + pair * 2).v, 0.0f);
    }
}

TEST(LineBuilderTest, CapsRunHalfTurnsWithCentreOrderByEndAndDepth)
{
    struct Case
    {
        float z;
        bool startCentreFirst;
        bool endCentreFirst;
    };
    // The two ends order their centres oppositely, and a positive z swaps both. Zero goes with the
    // negative side.
    const Case cases[] = {{0.0f, false, true}, {-2.0f, false, true}, {2.0f, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        LineFixture line;
        line.params->numCapVertices = 3;
        const std::vector<Vector3f> points = {Vector3f(0, 0, c.z), Vector3f(10, 0, c.z)};
        const size_t capVertices = 2 * (3 + 2);
        // The start cap fills vertices 0 to 9, the line itself 10 to 13 and the end cap 14 to 23,
        // which is why the end cap's base is capVertices + 4.
        ASSERT_EQ(line.Build(points, false), 4 + 2 * capVertices);
        // A rim vertex also reaches v = 0.5 halfway round, but at the base of a cap the rim has v
        // = 0, so the test on the first vertex is clear.
        auto centreFirst = [&](size_t base)
        {
            return line.Vertex(base).x == points[base == 0 ? 0 : 1].x && line.Vertex(base).v == 0.5f &&
                   line.Vertex(base).y == 0.0f;
        };
        EXPECT_EQ(centreFirst(0), c.startCentreFirst);
        EXPECT_EQ(centreFirst(capVertices + 4), c.endCentreFirst);
        for (size_t cap = 0; cap < 2; ++cap)
        {
            const size_t base = cap == 0 ? 0 : capVertices + 4;
            const float cx = cap == 0 ? 0.0f : 10.0f;
            for (size_t j = 0; j < 5; ++j)
            {
                const bool centreSlotFirst = cap == 0 ? c.startCentreFirst : c.endCentreFirst;
                const PlainVertex rim = line.Vertex(base + j * 2 + (centreSlotFirst ? 1 : 0));
                EXPECT_NEAR(Distance2(rim.x, rim.y, cx, 0.0f), 0.5f, 1e-4f);
                // Three cap vertices give five rim positions, with v at 0, 0.25, 0.5, 0.75 and 1
                // across the half turn.
                EXPECT_NEAR(rim.v, float(j) / 4.0f, 1e-6f);
            }
        }
    }
}

TEST(LineBuilderTest, LitVerticesCarryTheOutputAxesAndTangent)
{
    LineFixture line;
    line.params->generateLightingData = true;
    Matrix4x4f output;
    // A different scale on each axis shows which axis a value came from, and that normal and
    // tangent keep the matrix's length: 4 and 2 rather than 1.
    Matrix4x4fSetScale(output, Vector3f(2, 3, 4));
    // A translation along x. It must move the position but leave the normal's and tangent's x at 0
    // and 2.
    output.m_Data[12] = 1.0f;
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(10, 0, 0)};
    ASSERT_EQ(line.Build(points, false, nullptr, Identity(), output), 4u);
    // Position takes slots 0 to 2, normal 3 to 5, tangent 6 to 9, then colour, u and v. The colour
    // slot holds packed bits, not a number, and is not compared.
    float values[13];
    std::memcpy(values, line.buffer.data(), sizeof(values));
    // Position O·(p − q): p = 0, q = (0, 1)·0.5.
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], -1.5f);
    EXPECT_FLOAT_EQ(values[3], 0.0f); // normal: O's z axis
    EXPECT_FLOAT_EQ(values[4], 0.0f);
    EXPECT_FLOAT_EQ(values[5], 4.0f);
    EXPECT_FLOAT_EQ(values[6], 2.0f); // tangent O·(pᵧ, −pₓ, 0) for p = (0, 1)
    EXPECT_FLOAT_EQ(values[7], 0.0f);
    EXPECT_FLOAT_EQ(values[9], 1.0f);
    EXPECT_FLOAT_EQ(values[12], 1.0f); // v after the packed colour
}

TEST(LineBuilderTest, NonFinitePointsGiveNonFiniteVerticesInsideTheCount)
{
    const float nan = std::nanf("");
    const float inf = __builtin_inff();
    for (LineAlignment alignment : {LineAlignment::kView, LineAlignment::kTransformZ})
    {
        LineFixture line;
        line.params->alignment = alignment;
        line.params->numCornerVertices = 2;
        line.params->numCapVertices = 2;
        // The bad values sit on the inner points, where corners are made, while the caps stand on
        // finite ones.
        const std::vector<Vector3f> points = {Vector3f(0, 0, -1), Vector3f(nan, 1, -1), Vector3f(inf, 2, -1),
                                              Vector3f(3, 3, -1)};
        // The count follows from settings and point count, not from coordinates: 4 for the ends,
        // 12 for two corners and 16 for two caps, 32 in all. Build's guard bytes check that
        // nothing lands beyond it.
        EXPECT_EQ(line.Build(points, false), LineGeometryVertexCount(*line.params, 4, false));
        bool anyNonFinite = false;
        for (size_t i = 0; i < line.written; ++i)
            anyNonFinite |= !std::isfinite(line.Vertex(i).x);
        EXPECT_TRUE(anyNonFinite);
    }
}

TEST(LineBuilderTest, FastTrigonometryFollowsTheLibrary)
{
    // The range passes a full turn both ways, so the reduction of large angles is exercised too.
    for (float angle = -7.0f; angle <= 7.0f; angle += 0.173f)
    {
        float s, c;
        LineFastSinCos(angle, s, c);
        EXPECT_NEAR(s, std::sin(angle), 2e-5f) << angle;
        EXPECT_NEAR(c, std::cos(angle), 2e-5f) << angle;
        // Unequal factors make the arguments differ from a plain sine and cosine, and the sweep
        // visits all four quadrants.
        const float y = std::sin(angle) * 3.0f, x = std::cos(angle) * 2.0f;
        EXPECT_NEAR(LineFastAtan2(y, x), std::atan2(y, x), 2e-5f) << angle;
    }
    // With x = 0 the ratio y / x has no value, so the axis and the origin are checked by
    // themselves.
    EXPECT_FLOAT_EQ(LineFastAtan2(1.0f, 0.0f), 1.5707964f);
    EXPECT_FLOAT_EQ(LineFastAtan2(0.0f, 0.0f), 0.0f);
}

TEST(LineBuilderTest, MakeUniqueCopiesASharedRecordOnly)
{
    LineParameters* params = CreateLineParameters(kMemDefault);
    LineParameters* original = params;
    // With one reference nothing is copied and the pointer stays as it was.
    EXPECT_EQ(MakeLineParametersUnique(params), original);
    EXPECT_EQ(params->GetRefCount(), 1);

    params->widthMultiplier = 3.0f;
    params->numCornerVertices = 5;
    AnimationCurveAddKey(params->widthCurve, CurveKeyInit(1.0f, 0.5f));
    params->Retain(); // a geometry job's reference
    // The count was two. The call moves this holder's reference to the copy and redirects params,
    // leaving the original with the job's reference alone.
    LineParameters* copy = MakeLineParametersUnique(params);
    ASSERT_NE(copy, original);
    EXPECT_EQ(params, copy);
    EXPECT_EQ(original->GetRefCount(), 1);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->widthMultiplier, 3.0f);
    EXPECT_EQ(copy->numCornerVertices, 5);
    ASSERT_EQ(copy->widthCurve.GetKeyCount(), 2u);
    // Separate key storage matters as much as equal values: a shared array would let an edit to
    // one record change the other's curve.
    EXPECT_NE(copy->widthCurve.m_Curve.data(), original->widthCurve.m_Curve.data());
    copy->widthMultiplier = 7.0f;
    EXPECT_EQ(original->widthMultiplier, 3.0f);
    // Each record is down to one reference, so both need their own release.
    original->Release();
    copy->Release();
}

TEST(LineBuilderTest, OneColourGradientGivesItsColourEverywhere)
{
    LineFixture line;
    const GradientColorKey colors[3] = {
        {ColorRGBAf(0, 1, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.3f}, {ColorRGBAf(0, 1, 0, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.5f, 0.0f}, {0.5f, 1.0f}};
    GradientSetKeys(line.params->colorGradient, colors, 3, alphas, 2);
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    uint32_t expected[4];
    // The expected colour comes from the gradient's own evaluation, so the test does not depend on
    // how an alpha of 0.5 is rounded to a byte.
    GradientEvaluate4(line.params->colorGradient, times, expected);
    ASSERT_EQ(expected[0], expected[3]);
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 1, 0),
                                          Vector3f(4, 1, 0)};
    ASSERT_EQ(line.Build(points, false), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(line.Vertex(i).color, expected[0]) << "vertex " << i;
}
